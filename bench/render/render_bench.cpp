// Times the renderer on grid models of 10k, 100k and 1M triangles in an
// off-screen context (run it under xvfb-run with Mesa's software renderer):
// opening a model with its build frame, the build frame alone, and one frame of mdlDrawScene
// against the bare glDrawArrays calls of the same stored vertices, which is as fast as strips drawn
// from client arrays can be on this OpenGL; frames of line strips alone; and
// frames of many short strips that reflect a sphere map or a cube map; and
// start-up, one part after another, as the game loads a kit.
#include "bench/suite/suite.h"
#include "render/render_local.h"
#include "tests/support/gl_scene.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// One strip of 50 quads: 100 triangles, 102 points, so that a data line stays
// within the 1,023 characters of the token reader.
const int gridColumns = 50;

std::string tempPath(const std::string &name) {
    return "/tmp/tessary_render_bench_" + std::to_string(getpid()) + "_" + name;
}

// The points section: rows of gridColumns + 1 points, numbered row by row
// from 1, the rows a 1.8 / spacing apart from the bottom of the view.
void writePointRows(FILE *f, int rows, int spacing) {
    fprintf(f, "points\n");
    for (int y = 0; y < rows; y++)
        for (int x = 0; x <= gridColumns; x++)
            fprintf(f, "%d %.5f %.5f 0\n", y * (gridColumns + 1) + x + 1,
                    -0.9 + 1.8 * x / gridColumns, -0.9 + 1.8 * y / spacing);
}

// A grid over the view: one strip per row of quads, lit and coloured per point.
std::string writeGrid(int triangles) {
    int rows = triangles / (2 * gridColumns);
    std::string path = tempPath("grid" + std::to_string(triangles) + ".mod");
    FILE *f = fopen(path.c_str(), "wb");
    writePointRows(f, rows + 1, rows);
    fprintf(f, "layer grid 0.8 0.6 0.2 doublesided\ntriangles\n");
    for (int y = 0; y < rows; y++) {
        fprintf(f, "2");
        for (int x = 0; x <= gridColumns; x++)
            fprintf(f, " %d %d", (y + 1) * (gridColumns + 1) + x + 1,
                    y * (gridColumns + 1) + x + 1);
        fprintf(f, "\n");
    }
    fclose(f);
    return path;
}

const std::string &gridPath(int triangles) {
    static std::map<int, std::string> paths;
    auto it = paths.find(triangles);
    if (it == paths.end()) it = paths.emplace(triangles, writeGrid(triangles)).first;
    return it->second;
}

Renderer renderer{};

double seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Opens the grid as the only model and draws its build frame.
int openGrid(int triangles) {
    mdlReset(&renderer, 0);
    int id = mdlOpenModel(&renderer, gridPath(triangles).c_str(), 0, nullptr);
    glSceneDraw(&renderer);
    return id;
}

void BM_OpenModel(benchmark::State &state) {
    const int triangles = (int)state.range(0);
    gridPath(triangles);
    for (auto _ : state) {
        if (!openGrid(triangles)) state.SkipWithError("the grid did not load");
    }
    state.SetItemsProcessed(state.iterations() * triangles);
}

// The renderer's share of a load: the arrays sized again and the build frame,
// which fills every strip's range from the model records.
void BM_BuildFrame(benchmark::State &state) {
    const int triangles = (int)state.range(0);
    if (!openGrid(triangles)) {
        state.SkipWithError("the grid did not load");
        return;
    }
    for (auto _ : state) {
        mdlBuildArrays(&renderer);
        glSceneDraw(&renderer);
    }
    if (renderer.arrayUsed != triangles / (2 * gridColumns) * (2 * gridColumns + 2))
        state.SkipWithError("not every strip was stored");
    state.SetItemsProcessed(state.iterations() * triangles);
}

// The stored range of every strip of the open model, in drawing order.
std::vector<std::pair<int, int>> storedRanges(int id) {
    std::vector<std::pair<int, int>> ranges;
    Model *m = mdlFindModel(&renderer, id);
    for (Layer *l = (Layer *)nivoTableFirst(&m->layers, nullptr); l;
         l = (Layer *)nivoTableNext(&m->layers, nullptr))
        for (Strip *s = (Strip *)nivoTableFirst(&l->strips, nullptr); s;
             s = (Strip *)nivoTableNext(&l->strips, nullptr))
            ranges.push_back({s->cacheSlots[1], s->count});
    return ranges;
}

// The same vertices with the same client state and lighting, without the
// renderer: one glDrawArrays per strip.
void drawBare(const std::vector<std::pair<int, int>> &ranges) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_LIGHTING);
    glVertexPointer(3, GL_FLOAT, 0, renderer.arrayPositions);
    glColorPointer(4, GL_FLOAT, 0, renderer.arrayColors);
    glNormalPointer(GL_FLOAT, 0, renderer.arrayNormals);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    for (const auto &r : ranges) glDrawArrays(GL_TRIANGLE_STRIP, r.first, r.second);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glFinish();
}

// Each iteration draws one renderer frame (the time reported) and one bare
// frame of the same vertices; the counters give both and their ratio.
void BM_DrawSceneAgainstBare(benchmark::State &state) {
    const int triangles = (int)state.range(0);
    int id = openGrid(triangles);
    if (!id) {
        state.SkipWithError("the grid did not load");
        return;
    }
    std::vector<std::pair<int, int>> ranges = storedRanges(id);
    double scene = 0.0, bare = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        glSceneDraw(&renderer);
        double s = seconds(start);
        glSceneOrtho();
        start = std::chrono::steady_clock::now();
        drawBare(ranges);
        bare += seconds(start);
        scene += s;
        state.SetIterationTime(s);
    }
    if (renderer.frameTriangles != triangles) state.SkipWithError("not every triangle was drawn");
    double n = (double)state.iterations();
    state.counters["scene_ms"] = scene / n * 1e3;
    state.counters["bare_ms"] = bare / n * 1e3;
    state.counters["ratio"] = bare > 0.0 ? scene / bare : 0.0;
    state.SetItemsProcessed(state.iterations() * triangles);
}

// A layer of line strips over the view, 50 segments each, and nothing else.
std::string writeLines(int segments) {
    int strips = segments / gridColumns;
    std::string path = tempPath("lines" + std::to_string(segments) + ".mod");
    FILE *f = fopen(path.c_str(), "wb");
    writePointRows(f, strips, strips);
    fprintf(f, "layer rails 0.8 0.6 0.2 doublesided\nlines\n");
    for (int y = 0; y < strips; y++) {
        fprintf(f, "2");
        for (int x = 0; x <= gridColumns; x++) fprintf(f, " %d", y * (gridColumns + 1) + x + 1);
        fprintf(f, "\n");
    }
    fclose(f);
    return path;
}

// Line strips are drawn point by point from the model records every frame.
void BM_DrawLineStrips(benchmark::State &state) {
    const int segments = (int)state.range(0);
    std::string path = writeLines(segments);
    mdlReset(&renderer, 0);
    if (!mdlOpenModel(&renderer, path.c_str(), 0, nullptr)) {
        state.SkipWithError("the lines did not load");
        remove(path.c_str());
        return;
    }
    for (auto _ : state) glSceneDraw(&renderer);
    mdlReset(&renderer, 0);
    remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * segments);
}

// Many short reflecting strips over the view, one quad each, every point
// with a normal of its own, reflecting a picture as a sphere map (cube 0) or
// a cube map (cube 1): each strip's reflection coordinates are worked out
// again at every frame, since they follow the view.
std::string writeReflecting(const std::string &folder, int strips, int cube) {
    int side = 1;
    while (side * side < strips) side++;
    std::string path = folder + "/chrome.mod";
    FILE *f = fopen(path.c_str(), "wb");
    fprintf(f, "points\n");
    double cell = 1.8 / side, quad = cell * 0.8;
    for (int s = 0; s < strips; s++) {
        double x = -0.9 + cell * (s % side), y = -0.9 + cell * (s / side);
        for (int i = 0; i < 4; i++)
            fprintf(f, "%d %.5f %.5f 0\n", 4 * s + i + 1, x + quad * (i / 2), y + quad * (i % 2));
    }
    fprintf(f, "layer chrome 1 1 1 doublesided\nnormals\n");
    for (int s = 0; s < strips; s++)
        for (int i = 0; i < 4; i++)
            fprintf(f, "%d %.5f %.5f 1\n", 4 * s + i + 1, (double)(s % side) / side - 0.5,
                    (double)(s / side + i % 2) / side - 0.5);
    fprintf(f, "triangles\n");
    for (int s = 0; s < strips; s++)
        fprintf(f, "2 %d %d %d %d\n", 4 * s + 1, 4 * s + 2, 4 * s + 3, 4 * s + 4);
    fprintf(f, cube ? "image 1 sky cubemap\n" : "image 1 sky.tga reflect\n");
    fclose(f);
    if (cube) {
        for (const char *face : {"right", "left", "back", "front", "top", "bottom"})
            benchWriteTga(folder + "/sky_" + face + ".tga", 64, 24);
    } else {
        benchWriteTga(folder + "/sky.tga", 64, 24);
    }
    return path;
}

// One frame of the many reflecting strips, their ranges stored already.
void BM_DrawReflectingStrips(benchmark::State &state) {
    const int strips = (int)state.range(0), cube = (int)state.range(1);
    std::string folder = benchScratch("reflect");
    std::string path = writeReflecting(folder, strips, cube);
    mdlReset(&renderer, 0);
    int id = mdlOpenModel(&renderer, path.c_str(), 0, (folder + "/").c_str());
    if (id) glSceneDraw(&renderer); // the build frame, which uploads the picture
    if (!id || renderer.frameTriangles != 2 * strips || renderer.frameUploads != 1) {
        state.SkipWithError("the reflecting strips were not drawn whole");
    } else {
        for (auto _ : state) {
            glSceneDraw(&renderer);
            glFinish();
        }
    }
    mdlReset(&renderer, 0);
    benchRemoveFolder(folder);
    state.SetItemsProcessed(state.iterations() * strips);
}

// Start-up as the game loads a kit's parts, one a frame and without the
// frames: each part (a grid of 20,000 points) opened, then the scene's size
// and centre asked for, as after every load. The time a part takes should
// not grow with the parts already open: compare the two counts of parts.
void BM_StartUpPerPart(benchmark::State &state) {
    int parts = (int)state.range(0);
    const std::string &part = gridPath(39200); // 393 rows of 51 points
    for (auto _ : state) {
        mdlReset(&renderer, 0);
        for (int i = 0; i < parts; i++) {
            if (!mdlOpenModel(&renderer, part.c_str(), 0, nullptr)) {
                state.SkipWithError("the part did not load");
                return;
            }
            mdlRecomputeSceneSize(&renderer);
            benchmark::DoNotOptimize(mdlSceneCentre(&renderer));
        }
    }
    mdlReset(&renderer, 0);
    state.counters["per_part"] = benchmark::Counter(
        (double)parts, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_OpenModel)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUpPerPart)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_BuildFrame)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawSceneAgainstBare)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawLineStrips)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawReflectingStrips)
    ->ArgNames({"strips", "cube"})
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    if (!glSceneStart(&renderer)) {
        printf("render_bench needs an X display: run it under xvfb-run\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    mdlShutdown(&renderer);
    for (int triangles : {10000, 39200, 100000, 1000000}) remove(gridPath(triangles).c_str());
    return 0;
}
