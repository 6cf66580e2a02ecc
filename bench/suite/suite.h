// suite: what the side-by-side benchmarks share. Medians of timed runs, a
// child process run for a clean measure of peak memory, scratch folders, and
// the generated grid mesh (positions, normals, texture coordinates, strips of
// 8 to 40 points) written as a ".mod" model and as an OBJ file.
// Needs: the C++ standard library and POSIX.
#pragma once

#include <string>
#include <vector>

double benchNow();
double benchMedian(std::vector<double> values);
// Timed runs per measure: TESSARY_BENCH_RUNS, or 5.
int benchRuns();
// A new empty folder under /tmp; benchRemoveFolder takes it and its files away.
std::string benchScratch(const char *tag);
void benchRemoveFolder(const std::string &folder);
long long benchFileBytes(const std::string &path);
// Runs this program again with the arguments and returns what it printed;
// empty when it could not run or failed.
std::string benchRunSelf(const std::vector<std::string> &arguments);
// Peak resident memory of this process so far, in bytes.
double benchPeakBytes();

// Quads per row: every strip length from 3 to 19 quads once (8 to 40 points).
#define BENCH_ROW_QUADS 187

typedef struct BenchMesh {
    int rows; // rows of quads; rows + 1 rows of BENCH_ROW_QUADS + 1 points
    int triangles;
    // Each strip: its point numbers (from 1, row by row), in strip order.
    std::vector<std::vector<int>> strips;
} BenchMesh;

// The smallest grid of whole rows with at least the triangles.
BenchMesh benchMakeMesh(int triangles);
// Point n's position, normal and texture coordinates.
void benchPoint(const BenchMesh &mesh, int n, float *position, float *normal, float *uv);
// The model: points, normals, one lit layer with the texture's coordinates
// for every point, the strips. textureName is the picture's file name.
void benchWriteMod(const BenchMesh &mesh, const std::string &path, const char *textureName);
// The same mesh as OBJ: v, vn, vt lines with the same numbers, and each
// strip's triangles as f lines in their drawing order.
void benchWriteObj(const BenchMesh &mesh, const std::string &path);
// An uncompressed TGA of side x side pixels at 24 or 32 bits, bottom-left
// origin, with varied bytes.
void benchWriteTga(const std::string &path, int side, int bits);
