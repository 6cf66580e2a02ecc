// Reading time of generated "database.tcl" files of growing size, in the two
// shapes that stress the reader most: a chain, in which every record declares
// one child (the tree is as deep as it is large), and a flat list under a
// root that declares them all. The time per record shows whether reading
// stays linear; each read also walks the tree once, as saving the state does.
#include "app/app.h"
#include "core/tok.h"

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace {

std::string scratchFile() {
    char pattern[] = "/tmp/tessary_kitdb_bench_XXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0) abort();
    close(fd);
    return pattern;
}

void writeRecord(FILE *f, const char *name, int number, int count) {
    fprintf(f, "{ {%s %d} k%d 0 0 0 0 0 0 0 0 0 0 0 0 %d\n", name, number, number, count);
}

// records in all: the root and records - 1 below it.
void writeKit(const std::string &path, int records, int chain) {
    FILE *f = fopen(path.c_str(), "w");
    if (!f) abort();
    writeRecord(f, "Kit", 0, chain ? 1 : records - 1);
    for (int i = 1; i < records; i++) writeRecord(f, "Part", i, chain && i + 1 < records ? 1 : 0);
    fclose(f);
}

void readKit(benchmark::State &state, int chain) {
    int records = (int)state.range(0);
    std::string path = scratchFile();
    writeKit(path, records, chain);
    for (auto _ : state) {
        appStartDatabase();
        tokParseFile(path.c_str(), "#", 1, appDatabaseLine, &app);
        int counted = appRecordCount(app.root);
        KitRecord *last = appFindRecord(&app, ("k" + std::to_string(records - 1)).c_str());
        if (counted != records || !last) {
            state.SkipWithError("the tree read is not the tree written");
            break;
        }
        state.PauseTiming();
        appFreeRecords(app.root);
        app.root = nullptr;
        state.ResumeTiming();
    }
    state.counters["per_record"] = benchmark::Counter(
        records, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    unlink(path.c_str());
}

void readChain(benchmark::State &state) {
    readKit(state, 1);
}

void readFlatList(benchmark::State &state) {
    readKit(state, 0);
}

BENCHMARK(readChain)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(readFlatList)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
