// Reading time of generated "database.tcl" files of growing size, in the
// shapes that stress the reader most: a chain, in which every record declares
// one child (the tree is as deep as it is large); a flat list under a root
// that declares them all; and a climb, in which keys repeat so that every
// second record hangs below a chain of full records and climbs back through
// it. The time per record shows whether reading stays linear; each read also
// walks the tree once, as saving the state does.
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

enum Layout { CHAIN, FLAT, CLIMB };

// records in all: the root and records - 1 below it. The climb's records
// after the root are "top", which declares more than the file holds, then
// k1 declaring none, then pairs: a twin of k<n> declaring one, k<n+1>
// declaring none. Each k<n+1> goes below the first k<n>, which is full.
void writeKit(const std::string &path, int records, Layout layout) {
    FILE *f = fopen(path.c_str(), "w");
    if (!f) abort();
    writeRecord(f, "Kit", 0, layout == CHAIN ? 1 : layout == FLAT ? records - 1 : 1);
    for (int i = 1; i < records; i++) {
        if (layout == CLIMB && i == 1)
            writeRecord(f, "Top", 1, 1000000000);
        else if (layout == CLIMB && i % 2 == 1)
            fprintf(f, "{ {Twin} k%d 0 0 0 0 0 0 0 0 0 0 0 0 1\n", i - 1);
        else
            writeRecord(f, "Part", i, layout == CHAIN && i + 1 < records ? 1 : 0);
    }
    fclose(f);
}

void readKit(benchmark::State &state, Layout layout) {
    int records = (int)state.range(0);
    std::string path = scratchFile();
    writeKit(path, records, layout);
    for (auto _ : state) {
        appStartDatabase();
        tokParseFile(path.c_str(), "#", 1, appDatabaseLine, &app);
        int counted = appRecordCount(app.root);
        int lastKey = layout == CLIMB && records % 2 == 0 ? records - 2 : records - 1;
        KitRecord *last = appFindRecord(&app, ("k" + std::to_string(lastKey)).c_str());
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
    readKit(state, CHAIN);
}

void readFlatList(benchmark::State &state) {
    readKit(state, FLAT);
}

void readClimb(benchmark::State &state) {
    readKit(state, CLIMB);
}

BENCHMARK(readChain)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(readFlatList)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(readClimb)->Arg(4000)->Arg(40000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
