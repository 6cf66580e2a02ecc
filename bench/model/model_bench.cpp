// Loading time of generated models of growing size: points, one layer, a
// texture with a coordinate for every point, and triangle strips over a grid,
// so the time per triangle shows whether loading stays linear.
#include "model/load.h"
#include "model/model.h"

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace {

// Quads per strip: a strip line lists 2 x (kQuads + 1) points.
const int kQuads = 31;

std::string scratchFolder() {
    char pattern[] = "/tmp/tessary_model_bench_XXXXXX";
    const char *made = mkdtemp(pattern);
    if (!made) abort();
    return made;
}

void writeTexture(const std::string &path) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) abort();
    unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 64, 0, 24, 0};
    fwrite(header, 1, sizeof header, f);
    for (int i = 0; i < 64 * 64; i++) {
        unsigned char bgr[3] = {(unsigned char)i, (unsigned char)(i >> 4), 200};
        fwrite(bgr, 1, 3, f);
    }
    fclose(f);
}

// A grid of strips with at least `triangles` triangles; returns the count.
// With storedAgain, a second points section after the strips moves every
// point, so the layer's box is recomputed at the end of the load.
int writeModel(const std::string &path, int triangles, int storedAgain) {
    FILE *f = fopen(path.c_str(), "w");
    if (!f) abort();
    int perStrip = 2 * kQuads;
    int rows = (triangles + perStrip - 1) / perStrip;
    int columns = kQuads + 1;
    fprintf(f, "# generated: %d rows of %d quads\npoints\n", rows, kQuads);
    for (int r = 0; r <= rows; r++)
        for (int c = 0; c < columns; c++)
            fprintf(f, "%d %d.5 %d.25 0.0\n", r * columns + c + 1, c, r);
    fprintf(f, "layer skin 0.8 0.8 0.8 singlesided\nimage 1 tex.tga smooth x y\nuvees\n");
    for (int r = 0; r <= rows; r++)
        for (int c = 0; c < columns; c++)
            fprintf(f, "%d %.4f %.4f\n", r * columns + c + 1, (float)c / kQuads, (float)r / rows);
    fprintf(f, "triangles\n");
    for (int r = 0; r < rows; r++) {
        fprintf(f, "2");
        for (int c = 0; c < columns; c++)
            fprintf(f, " %d %d", r * columns + c + 1, (r + 1) * columns + c + 1);
        fprintf(f, "\n");
    }
    if (storedAgain) {
        fprintf(f, "points\n");
        for (int r = 0; r <= rows; r++)
            for (int c = 0; c < columns; c++)
                fprintf(f, "%d %d.5 %d.25 1.0\n", r * columns + c + 1, c, r);
    }
    fclose(f);
    return rows * perStrip;
}

void loadGrid(benchmark::State &state, int storedAgain) {
    std::string folder = scratchFolder();
    std::string path = folder + "/grid.mod";
    writeTexture(folder + "/tex.tga");
    int triangles = writeModel(path, (int)state.range(0), storedAgain);
    for (auto _ : state) {
        Model *m = mdlLoadModel(path.c_str(), 0, nullptr);
        if (!m) {
            state.SkipWithError(mdlGetLastError() ? mdlGetLastError() : "load failed");
            break;
        }
        state.PauseTiming();
        mdlFreeModel(m);
        state.ResumeTiming();
    }
    state.counters["triangles"] = triangles;
    state.counters["per_triangle"] = benchmark::Counter(
        triangles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    unlink(path.c_str());
    unlink((folder + "/tex.tga").c_str());
    rmdir(folder.c_str());
}

void loadModel(benchmark::State &state) {
    loadGrid(state, 0);
}

void loadModelPointsStoredAgain(benchmark::State &state) {
    loadGrid(state, 1);
}

BENCHMARK(loadModel)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(loadModelPointsStoredAgain)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
