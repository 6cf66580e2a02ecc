// Loading time of generated models of growing size: points, one layer, a
// texture with a coordinate for every point, and triangle strips over a grid,
// so the time per triangle shows whether loading stays linear. Also trees of
// tiny files that would hold far more models than any kit: each level links
// twice to the next, or a deep chain ends in a wide fan; the load stops at the
// loader's bound on models, and the counters show how many came in.
#include "model/counts.h"
#include "model/load.h"
#include "model/model.h"

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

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

// Loads the file once an iteration, timing the load alone; inspect sees each
// tree before it is freed.
template <typename Inspect>
void timeLoads(benchmark::State &state, const std::string &path, Inspect inspect) {
    for (auto _ : state) {
        Model *m = mdlLoadModel(path.c_str(), 0, nullptr);
        if (!m) {
            state.SkipWithError(mdlGetLastError() ? mdlGetLastError() : "load failed");
            break;
        }
        state.PauseTiming();
        inspect(m);
        mdlFreeModel(m);
        state.ResumeTiming();
    }
}

void loadGrid(benchmark::State &state, int storedAgain) {
    std::string folder = scratchFolder();
    std::string path = folder + "/grid.mod";
    writeTexture(folder + "/tex.tga");
    int triangles = writeModel(path, (int)state.range(0), storedAgain);
    timeLoads(state, path, [](Model *) {});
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

void writeText(const std::string &path, const std::string &text) {
    FILE *f = fopen(path.c_str(), "w");
    if (!f) abort();
    fputs(text.c_str(), f);
    fclose(f);
}

std::string childLine(const std::string &name) {
    return "child " + name + " 0 0 0 1 1 1 x0 y0 z0\n";
}

const char *const kTriangle = "points\n1 0 0 0\n2 1 0 0\n3 0 1 0\n"
                              "layer skin 1 1 1 singlesided\ntriangles\n0 1 2 3\n";

// Files "<prefix>1.mod" to "<prefix><levels>.mod" where each links `fan`
// times to the next and the last holds one triangle; the names are returned
// so that the caller can remove them.
std::vector<std::string> writeChain(const std::string &folder, const std::string &prefix,
                                    int levels, int fan) {
    std::vector<std::string> files;
    for (int level = 1; level <= levels; level++) {
        std::string text = level == levels ? kTriangle : "";
        std::string next = prefix + std::to_string(level + 1);
        for (int i = 0; i < fan && level < levels; i++) text += childLine(next);
        files.push_back(folder + "/" + prefix + std::to_string(level) + ".mod");
        writeText(files.back(), text);
    }
    return files;
}

void loadTree(benchmark::State &state, const std::string &folder,
              const std::vector<std::string> &files) {
    int models = 0, triangles = 0;
    timeLoads(state, files.front(), [&](Model *m) {
        int segments, links, vertices;
        mdlGatherStatistics(m, 0, &triangles, &segments, &links, &vertices);
        models = links + 1;
    });
    state.counters["models"] = models;
    state.counters["triangles"] = triangles;
    state.counters["per_model"] = benchmark::Counter(
        models, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    for (const std::string &f : files) unlink(f.c_str());
    rmdir(folder.c_str());
}

// The top links twice to d1, d1 twice to d2, and so on: 2^(levels + 1) - 1
// models from levels + 1 small files, were the tree not cut.
void loadDoublingTree(benchmark::State &state) {
    std::string folder = scratchFolder();
    int levels = (int)state.range(0);
    std::vector<std::string> files = writeChain(folder, "d", levels + 1, 2);
    loadTree(state, folder, files);
}

// A chain as deep as the loader follows whose last model links `range`
// times to one leaf: every ancestor's loop check walks the whole fan.
void loadDeepFan(benchmark::State &state) {
    std::string folder = scratchFolder();
    std::vector<std::string> files = writeChain(folder, "c", 63, 1);
    std::string last = files.back();
    std::string text;
    for (int i = 0; i < state.range(0); i++) text += childLine("leaf");
    writeText(last, text);
    files.push_back(folder + "/leaf.mod");
    writeText(files.back(), kTriangle);
    loadTree(state, folder, files);
}

BENCHMARK(loadModel)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(loadModelPointsStoredAgain)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
// 11 levels is one model short of the bound; 20 would be 2 million models.
BENCHMARK(loadDoublingTree)->Arg(10)->Arg(11)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(loadDeepFan)
    ->Arg(1000)
    ->Arg(MDL_LOAD_MODELS_MAX - 64)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
