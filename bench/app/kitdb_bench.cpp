// Reading time of generated "database.tcl" files of growing size, in the
// shapes that stress the reader most: a chain, in which every record declares
// one child (the tree is as deep as it is large); a flat list under a root
// that declares them all; and a climb, in which keys repeat so that every
// second record hangs below a chain of full records and climbs back through
// it. The time per record shows whether reading stays linear; each read also
// walks the tree once, as saving the state does. With --table it prints the
// medians as a table for scripts/bench instead, beside the goal.
#include "app/app.h"
#include "bench/suite/suite.h"
#include "core/tok.h"

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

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

// Reads the file and walks the tree; 0 when the tree is not the one written.
int readOnce(const std::string &path, int records, Layout layout) {
    appStartDatabase();
    tokParseFile(path.c_str(), "#", 1, appDatabaseLine, &app);
    int counted = appRecordCount(app.root);
    int lastKey = layout == CLIMB && records % 2 == 0 ? records - 2 : records - 1;
    KitRecord *last = appFindRecord(&app, ("k" + std::to_string(lastKey)).c_str());
    return counted == records && last;
}

void freeKit() {
    appFreeRecords(app.root);
    app.root = nullptr;
}

void readKit(benchmark::State &state, Layout layout) {
    int records = (int)state.range(0);
    std::string path = scratchFile();
    writeKit(path, records, layout);
    for (auto _ : state) {
        if (!readOnce(path, records, layout)) {
            state.SkipWithError("the tree read is not the tree written");
            break;
        }
        state.PauseTiming();
        freeKit();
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

// The medians, in microseconds a record, of the reads of one layout and size.
double microsecondsPerRecord(Layout layout, int records) {
    std::string path = scratchFile();
    writeKit(path, records, layout);
    std::vector<double> times;
    for (int run = 0; run < benchRuns(); run++) {
        double start = benchNow();
        int ok = readOnce(path, records, layout);
        times.push_back(benchNow() - start);
        freeKit();
        if (!ok) {
            fprintf(stderr, "the tree read is not the tree written\n");
            exit(1);
        }
    }
    unlink(path.c_str());
    return benchMedian(times) * 1e6 / records;
}

const double kFlatGoal = 0.6; // microseconds a record, at every size

void printTable() {
    printf("### Kit database: reading \"database.tcl\"\n\n"
           "Medians of %d reads; each read also walks the tree once. Chain: every record "
           "declares one child; flat: the root declares them all; climb: keys repeat so "
           "that every second record climbs a chain of full records.\n\n",
           benchRuns());
    printf("| layout | records | us a record |\n|---|---:|---:|\n");
    const struct {
        const char *name;
        Layout layout;
        int sizes[3];
    } rows[] = {{"chain", CHAIN, {10000, 100000, 1000000}},
                {"flat", FLAT, {10000, 100000, 1000000}},
                {"climb", CLIMB, {4000, 40000, 1000000}}};
    double flatWorst = 0, growth[3];
    for (int r = 0; r < 3; r++) {
        double first = 0, last = 0;
        for (int i = 0; i < 3; i++) {
            double us = microsecondsPerRecord(rows[r].layout, rows[r].sizes[i]);
            printf("| %s | %d | %.3f |\n", rows[r].name, rows[r].sizes[i], us);
            if (i == 0) first = us;
            last = us;
            if (rows[r].layout == FLAT && us > flatWorst) flatWorst = us;
        }
        growth[r] = last / first;
    }
    printf("\nPer record, the largest file against the smallest: chain %.2f, flat %.2f, "
           "climb %.2f. Goal, flat at most %.1f us a record at every size: %s.\n\n",
           growth[0], growth[1], growth[2], kFlatGoal, flatWorst <= kFlatGoal ? "met" : "missed");
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 2 && strcmp(argv[1], "--table") == 0) {
        printTable();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
