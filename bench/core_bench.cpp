// Times the token reader over a large generated model-like file, the TGA
// reader over a large image, and the keyed table's adds and finds for keys
// as model files number them beside keys chosen to collide, so that later
// changes can be compared.
#include "core/table.h"
#include "core/tga.h"
#include "core/tok.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

std::string tempPath(const char *name) {
    return "/tmp/tessary_bench_" + std::to_string(getpid()) + "_" + name;
}

void countTokens(void *user) {
    *(long *)user += tokCount();
}

void BM_TokParseFile(benchmark::State &state) {
    const int lines = (int)state.range(0);
    std::string path = tempPath("tok.mod");
    FILE *f = fopen(path.c_str(), "wb");
    fprintf(f, "# generated\nmodel bench\npoints\n");
    for (int i = 0; i < lines; i++)
        fprintf(f, "%d %.4f %.4f %.4f \"n %d\"\n", i, i * 0.5, i * 0.25, -i * 0.125, i);
    fclose(f);
    long tokens = 0;
    for (auto _ : state) {
        tokens = 0;
        tokParseFile(path.c_str(), "#", 1, countTokens, &tokens);
        benchmark::DoNotOptimize(tokens);
    }
    state.SetItemsProcessed(state.iterations() * lines);
    state.counters["tokens"] = (double)tokens;
    remove(path.c_str());
}
BENCHMARK(BM_TokParseFile)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ReadTGA(benchmark::State &state) {
    const int side = (int)state.range(0);
    std::string path = tempPath("img.tga");
    std::vector<unsigned char> b(18, 0);
    b[2] = 2;
    b[12] = side & 255, b[13] = side >> 8, b[14] = side & 255, b[15] = side >> 8, b[16] = 32;
    b.resize(18 + (size_t)side * side * 4, 0x5A);
    FILE *f = fopen(path.c_str(), "wb");
    fwrite(b.data(), 1, b.size(), f);
    fclose(f);
    for (auto _ : state) {
        std::string p = path;
        const char *err = nullptr;
        TgaImage *img = nivoReadTGA(&p[0], &err);
        benchmark::DoNotOptimize(img);
        nivoFreeTGA(img);
    }
    state.SetBytesProcessed(state.iterations() * (long)b.size());
    remove(path.c_str());
}
BENCHMARK(BM_ReadTGA)->Arg(512)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

// The table's index as it once hashed integers: runs of 16 keys shared a
// scattered base that a multiply and a shift gave, the same in every run.
// Keys crafted against it are what a hostile model file would hold.
uint32_t unseededIntHash(int key) {
    uint32_t k = (uint32_t)key;
    uint32_t h = (k >> 4) * 0x9E3779B1u;
    h ^= h >> 15;
    return (h << 4) | (k & 15u);
}

// n keys in runs of 16 whose runs all start on one place of an index of
// 2^bits entries under that hash.
std::vector<int> craftedKeys(int n, int bits) {
    std::vector<int> keys;
    uint32_t mask = (1u << bits) - 1;
    for (uint32_t run = 1; (int)keys.size() < n && run < (1u << 27); run++)
        if ((unseededIntHash((int)(run << 4)) & mask) == 0)
            for (int i = 0; i < 16 && (int)keys.size() < n; i++)
                keys.push_back((int)(run << 4) + i);
    return keys;
}

// The key sets side by side: 0 points numbered 1 to n (the table needs no
// index), 1 keys crafted against the old hash, 2 multiples of 65536, 3
// multiples of 4096 (both far apart: through the index), 4 the numbers n
// down to 1 and 5 the numbers 1 to n but 2 (close together but not in slot
// order: through the map of their span).
std::vector<int> benchKeys(int pattern, int n) {
    std::vector<int> keys;
    if (pattern == 1) {
        int bits = 5; // the index that n keys end in: a power of two of at least 3n
        while ((1 << bits) < 3 * (n + 1)) bits++;
        return craftedKeys(n, bits);
    }
    for (int i = 1; i <= n; i++) {
        uint32_t k = pattern == 2 ? (uint32_t)i * 65536u : pattern == 3 ? (uint32_t)i * 4096u : i;
        keys.push_back(pattern == 4 ? n + 1 - i : pattern == 5 && i > 1 ? (int)k + 1 : (int)k);
    }
    return keys;
}

const char *const kPatternNames[] = {"sequential", "crafted",    "x65536",
                                     "x4096",      "descending", "gap"};

// How many places a lookup reads, the mean and the most, beside the time.
void reportProbes(benchmark::State &state, const Table *t) {
    state.counters["meanProbe"] = nivoTableMeanProbe(t);
    state.counters["longestProbe"] = nivoTableLongestProbe(t);
}

void BM_TableAddFind(benchmark::State &state) {
    const int pattern = (int)state.range(0), n = (int)state.range(1);
    std::vector<int> keys = benchKeys(pattern, n);
    for (auto _ : state) {
        Table t;
        nivoTableInit(&t, 16, TABLE_INT_KEY);
        for (int k : keys) benchmark::DoNotOptimize(nivoTableAdd(&t, k));
        for (int k : keys) benchmark::DoNotOptimize(nivoTableFind(&t, k));
        state.PauseTiming();
        reportProbes(state, &t);
        state.ResumeTiming();
        nivoTableFree(&t);
    }
    state.SetLabel(kPatternNames[pattern]);
    state.SetItemsProcessed(state.iterations() * (long)keys.size());
}
BENCHMARK(BM_TableAddFind)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {1000, 16000, 65000}})
    ->Args({0, 1000000})
    ->Args({3, 1000000})
    ->Args({4, 1000000})
    ->Args({5, 1000000})
    ->Unit(benchmark::kMillisecond);

// Names as a model names its layers and images, beside names whose old
// hash fell on one place of the index.
uint32_t unseededNameHash(const char *name) {
    uint32_t h = 2166136261u;
    for (const unsigned char *p = (const unsigned char *)name; *p; p++) h = (h ^ *p) * 16777619u;
    return h;
}

void BM_TableNames(benchmark::State &state) {
    const int crafted = (int)state.range(0), n = (int)state.range(1);
    int bits = 5;
    while ((1 << bits) < 3 * (n + 1)) bits++;
    std::vector<std::string> names;
    char name[32];
    for (unsigned i = 0; (int)names.size() < n; i++) {
        snprintf(name, sizeof name, "layer_%u", i);
        if (!crafted || (unseededNameHash(name) & ((1u << bits) - 1)) == 0) names.push_back(name);
    }
    for (auto _ : state) {
        Table t;
        nivoTableInit(&t, 16, TABLE_NAME_KEY);
        for (const std::string &s : names) benchmark::DoNotOptimize(nivoTableAdd(&t, s.c_str()));
        for (const std::string &s : names) benchmark::DoNotOptimize(nivoTableFind(&t, s.c_str()));
        state.PauseTiming();
        reportProbes(state, &t);
        state.ResumeTiming();
        nivoTableFree(&t);
    }
    state.SetLabel(crafted ? "crafted" : "ordinary");
    state.SetItemsProcessed(state.iterations() * (long)names.size());
}
BENCHMARK(BM_TableNames)->ArgsProduct({{0, 1}, {1000, 4000}})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
