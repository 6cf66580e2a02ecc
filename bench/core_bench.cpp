// Times the token reader over a large generated model-like file and the TGA
// reader over a large image, so that later changes can be compared.
#include "core/tga.h"
#include "core/tok.h"

#include <benchmark/benchmark.h>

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

} // namespace

BENCHMARK_MAIN();
