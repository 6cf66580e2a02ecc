// Loading a generated mesh of 10k, 100k and 1M triangles: mdlLoadModel of the
// ".mod" model against tinyobjloader's LoadObj of the same mesh as OBJ. Each
// load runs in a fresh process of its own, which times the call and reports
// its peak resident memory; the table gives medians, and the peak of an idle
// process is taken off both. Run it with no arguments.
#include "suite.h"

#include "model/counts.h"
#include "model/load.h"

#include <tiny_obj_loader.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

// In the child: one load, then "seconds peak-bytes triangles".
int loadOnce(const char *kind, const char *path) {
    // The clock starts before kind is looked at. A kind that matches neither branch, such as the
    // "none" main passes, loads nothing and reports 0 seconds, 0 triangles and the peak of a bare
    // process.
    double start = benchNow(), seconds = 0.0;
    long long triangles = 0;
    if (strcmp(kind, "tessary") == 0) {
        Model *m = mdlLoadModel(path, 0, nullptr);
        // Stopped before the result is checked and the triangles are gathered, so neither counts
        // as loading time.
        seconds = benchNow() - start;
        if (!m) {
            fprintf(stderr, "%s: %s\n", path, mdlGetLastError() ? mdlGetLastError() : "not loaded");
            return 1;
        }
        int t = 0, segments = 0, links = 0, vertices = 0;
        mdlGatherStatistics(m, 0, &t, &segments, &links, &vertices);
        triangles = t;
    } else if (strcmp(kind, "tinyobj") == 0) {
        tinyobj::attrib_t attrib;
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warn, err;
        // The last argument asks for triangulated faces, so num_face_vertices below has one entry
        // a triangle and its size is the triangle count.
        bool ok = tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, path, nullptr, true);
        seconds = benchNow() - start;
        if (!ok) {
            fprintf(stderr, "%s: %s\n", path, err.c_str());
            return 1;
        }
        for (const tinyobj::shape_t &s : shapes)
            triangles += (long long)s.mesh.num_face_vertices.size();
    }
    // runChild reads these three back in this order with sscanf. The peak is a high-water mark, so
    // it still covers the tinyobj containers already destroyed at the end of their branch.
    printf("%.9f %.0f %lld\n", seconds, benchPeakBytes(), triangles);
    return 0;
}

// mdl / tinyobj at 10k, and at 100k and 1M; per triangle, 1M against 10k;
// the peak of the 1M load.
const double kRatioGoalSmall = 0.21, kRatioGoal = 0.20, kLinearGoal = 1.1, kPeakGoalMB = 30;

struct Sample {
    double seconds, peak;
    long long triangles;
};

// Starts this same program again with "--load", which main hands to loadOnce, and parses the line
// it prints. An empty or short answer ends the whole benchmark, so a failed load never enters a
// median.
Sample runChild(const char *kind, const std::string &path) {
    std::string out = benchRunSelf({"--load", kind, path});
    Sample s{0.0, 0.0, 0};
    if (out.empty() ||
        sscanf(out.c_str(), "%lf %lf %lld", &s.seconds, &s.peak, &s.triangles) != 3) {
        fprintf(stderr, "the %s load of %s failed\n", kind, path.c_str());
        exit(1);
    }
    return s;
}

struct Result {
    double seconds, peakMB;
    long long triangles;
};

} // namespace

int main(int argc, char **argv) {
    if (argc == 4 && strcmp(argv[1], "--load") == 0) return loadOnce(argv[2], argv[3]);
    // Loads are short and their ratios the noisiest of the suite: three times
    // the runs of the other measures (15 by default), in pairs.
    int runs = 3 * benchRuns();
    std::vector<double> idle;
    for (int i = 0; i < runs; i++) idle.push_back(runChild("none", "-").peak);
    double idlePeak = benchMedian(idle);

    printf("### Loading: mdlLoadModel (.mod) against tinyobjloader LoadObj (.obj)\n\n");
    printf("Medians of %d runs, each load in a process of its own; peak memory is the process's "
           "peak resident size less an idle process's (%.1f MB).\n\n",
           runs, idlePeak / 1e6);
    printf("| triangles | .mod MB | .obj MB | mdlLoadModel ms | tinyobj ms | mdl / tinyobj | "
           "mdl ns/tri | tinyobj ns/tri | mdl peak MB | tinyobj peak MB |\n");
    printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    double perTriangle10k = 0.0, perTriangle1M = 0.0, peak1M = 0.0, worstRatio = 0.0;
    int offGoal = 0;
    int slowerSomewhere = 0;
    for (int target : {10000, 100000, 1000000}) {
        BenchMesh mesh = benchMakeMesh(target);
        std::string folder = benchScratch("load");
        std::string mod = folder + "/grid.mod", obj = folder + "/grid.obj";
        benchWriteTga(folder + "/tex.tga", 64, 24);
        benchWriteMod(mesh, mod, "tex.tga");
        benchWriteObj(mesh, obj);
        std::vector<double> mdlTime, mdlPeak, objTime, objPeak, ratios;
        for (int i = 0; i < runs; i++) {
            Sample a = runChild("tessary", mod), b = runChild("tinyobj", obj);
            if (a.triangles != mesh.triangles || b.triangles != mesh.triangles) {
                fprintf(stderr, "loaded %lld and %lld triangles of %d\n", a.triangles, b.triangles,
                        mesh.triangles);
                return 1;
            }
            mdlTime.push_back(a.seconds), mdlPeak.push_back(a.peak - idlePeak);
            objTime.push_back(b.seconds), objPeak.push_back(b.peak - idlePeak);
            // The two loads run one after the other: their ratio holds when
            // the machine's speed drifts between runs.
            ratios.push_back(a.seconds / b.seconds);
        }
        double mt = benchMedian(mdlTime), ot = benchMedian(objTime), ratio = benchMedian(ratios);
        double mns = mt * 1e9 / mesh.triangles, ons = ot * 1e9 / mesh.triangles;
        if (target == 10000) perTriangle10k = mns;
        if (target == 1000000) {
            perTriangle1M = mns;
            peak1M = benchMedian(mdlPeak);
        }
        slowerSomewhere |= mt > ot;
        if (ratio > worstRatio) worstRatio = ratio;
        offGoal |= ratio > (target == 10000 ? kRatioGoalSmall : kRatioGoal);
        printf("| %d | %.1f | %.1f | %.2f | %.2f | %.2f | %.0f | %.0f | %.1f | %.1f |\n",
               mesh.triangles, benchFileBytes(mod) / 1e6, benchFileBytes(obj) / 1e6, mt * 1e3,
               ot * 1e3, ratio, mns, ons, benchMedian(mdlPeak) / 1e6, benchMedian(objPeak) / 1e6);
        fflush(stdout);
        benchRemoveFolder(folder);
    }
    // The goals: a fraction of tinyobjloader's time at every size, loading
    // that stays linear, and the 1M load's peak memory.
    double linear = perTriangle1M / perTriangle10k;
    printf("\nmdl / tinyobj is the median of the ratios of the runs. "
           "No slower than tinyobjloader at every size: %s.\n"
           "Goal, mdl / tinyobj at most %.2f at 10k and %.2f at 100k and 1M: %s (worst %.2f). "
           "Goal, per triangle 1M against 10k at most %.1f: %s (%.2f). "
           "Goal, peak memory of the 1M load at most %.0f MB: %s (%.1f MB).\n\n",
           slowerSomewhere ? "no" : "yes", kRatioGoalSmall, kRatioGoal, offGoal ? "missed" : "met",
           worstRatio, kLinearGoal, linear <= kLinearGoal ? "met" : "missed", linear, kPeakGoalMB,
           peak1M / 1e6 <= kPeakGoalMB ? "met" : "missed", peak1M / 1e6);
    return 0;
}
