/*
 * Gives the benchmarks their clock, statistics, scratch folders and child processes, and generates
 * the grid they measure with. A mesh holds only its row count, triangle count and strips of point
 * numbers; coordinates are computed from a point's number whenever a writer needs them, so the
 * model and OBJ files describe the same grid. A benchmark makes a mesh and a scratch folder,
 * writes the files there, measures, and removes the folder. Nothing depends on the time or a
 * random seed, so the generated files repeat from run to run.
 */
#include "suite.h"

#include <dirent.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

// Only differences between two calls mean anything; setting the system's time of day does not make
// this clock jump.
double benchNow() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// Takes a copy, so sorting leaves the caller's order alone. An even count averages the middle two:
// 4, 1, 3, 2 gives 2.5.
double benchMedian(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

int benchRuns() {
    const char *text = getenv("TESSARY_BENCH_RUNS");
    int runs = text ? atoi(text) : 5;
    // atoi gives 0 for text that is no number, so "abc", "0" and "-3" all fall back to 5.
    return runs >= 1 ? runs : 5;
}

std::string benchScratch(const char *tag) {
    std::string pattern = std::string("/tmp/tessary_bench_") + tag + "_XXXXXX";
    // mkdtemp writes the chosen name over the six X's, so it needs a writable, zero-terminated
    // copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (!mkdtemp(buffer.data())) {
        perror("mkdtemp");
        exit(1);
    }
    return buffer.data();
}

// Goes one level deep: unlink does not remove a subfolder, and rmdir then leaves the folder
// standing.
void benchRemoveFolder(const std::string &folder) {
    DIR *d = opendir(folder.c_str());
    if (!d) return;
    while (dirent *e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        unlink((folder + "/" + e->d_name).c_str());
    }
    closedir(d);
    rmdir(folder.c_str());
}

long long benchFileBytes(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (long long)st.st_size : 0;
}

// Returns what the child wrote to stdout, or "" if it could not be started, was killed or exited
// with anything but 0. Its stderr is not captured and still reaches the user.
std::string benchRunSelf(const std::vector<std::string> &arguments) {
    int fds[2];
    if (pipe(fds) != 0) return "";
    pid_t pid = fork();
    if (pid < 0) return "";
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        std::vector<char *> argv;
        static char self[] = "/proc/self/exe";
        argv.push_back(self);
        for (const std::string &a : arguments) argv.push_back((char *)a.c_str());
        argv.push_back(nullptr);
        execv(self, argv.data());
        _exit(127);
    }
    // The parent's write end must be closed, or read would never see the end of the output.
    close(fds[1]);
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, (size_t)n);
    close(fds[0]);
    int status = 0;
    // Waited for only after reading to the end: a child with more output than the pipe holds would
    // otherwise block while the parent waits for it.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : "";
}

double benchPeakBytes() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return (double)u.ru_maxrss * 1024.0; // kilobytes on Linux
}

// ---- the mesh ----------------------------------------------------------------

BenchMesh benchMakeMesh(int triangles) {
    BenchMesh mesh;
    // Rounds up to whole rows of two triangles a quad, so the mesh has at least the triangles
    // asked for.
    mesh.rows = (triangles + 2 * BENCH_ROW_QUADS - 1) / (2 * BENCH_ROW_QUADS);
    mesh.triangles = 0;
    int columns = BENCH_ROW_QUADS + 1;
    for (int r = 0; r < mesh.rows; r++) {
        // The lengths 3..19 in a scattered order, a different start each row.
        int c = 0;
        for (int k = 0; k < 17; k++) {
            // 7 and 17 share no factor, so k from 0 to 16 gives each remainder once and a row
            // always adds up to 187 quads. Row 0 starts 3, 10, 17, 7; row 1 starts 10, 17, 7.
            int quads = 3 + (7 * (k + r)) % 17;
            std::vector<int> strip;
            // Both ends are included: 3 quads take 4 columns, so 8 points and 6 triangles. The
            // next strip begins on the column where this one ends, which leaves no gap.
            for (int i = c; i <= c + quads; i++) {
                strip.push_back((r + 1) * columns + i + 1);
                strip.push_back(r * columns + i + 1);
            }
            c += quads;
            mesh.triangles += (int)strip.size() - 2;
            mesh.strips.push_back(strip);
        }
    }
    return mesh;
}

void benchPoint(const BenchMesh &mesh, int n, float *position, float *normal, float *uv) {
    int columns = BENCH_ROW_QUADS + 1;
    // Undoes the numbering in benchMakeMesh, where points count from 1 along each row. r reaches
    // mesh.rows, because the grid has one more line of points than rows of quads.
    int r = (n - 1) / columns, c = (n - 1) % columns;
    float u = (float)c / BENCH_ROW_QUADS, v = (float)r / (float)mesh.rows;
    position[0] = -0.95f + 1.9f * u;
    position[1] = -0.95f + 1.9f * v;
    position[2] = 0.05f * (float)((c * 7 + r * 3) % 11) / 11.0f;
    // The tilt runs from -0.2 to 0.2 each way and is not derived from the heights; dividing by
    // length makes it a unit normal.
    float nx = 0.2f * (float)((c % 5) - 2) / 2.0f, ny = 0.2f * (float)((r % 5) - 2) / 2.0f;
    float length = sqrtf(nx * nx + ny * ny + 1.0f);
    normal[0] = nx / length, normal[1] = ny / length, normal[2] = 1.0f / length;
    uv[0] = u, uv[1] = v;
}

static int pointCount(const BenchMesh &mesh) {
    return (mesh.rows + 1) * (BENCH_ROW_QUADS + 1);
}

static FILE *createFile(const std::string &path) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) {
        perror(path.c_str());
        exit(1);
    }
    return f;
}

// One line a point of the attribute (0 position, 1 normal, 2 texture
// coordinates), led by the point's number or, for OBJ, by the keyword.
static void writeAttribute(FILE *f, const BenchMesh &mesh, int attribute, const char *keyword) {
    float values[3][3];
    for (int i = 1; i <= pointCount(mesh); i++) {
        benchPoint(mesh, i, values[0], values[1], values[2]);
        const float *v = values[attribute];
        if (keyword)
            fprintf(f, "%s", keyword);
        else
            fprintf(f, "%d", i);
        if (attribute == 2)
            fprintf(f, " %.5f %.5f\n", v[0], v[1]);
        else
            fprintf(f, " %.5f %.5f %.5f\n", v[0], v[1], v[2]);
    }
}

void benchWriteMod(const BenchMesh &mesh, const std::string &path, const char *textureName) {
    FILE *f = createFile(path);
    fprintf(f, "# generated: %d triangles in strips of 8 to 40 points\npoints\n", mesh.triangles);
    writeAttribute(f, mesh, 0, nullptr);
    fprintf(f, "normals\n");
    writeAttribute(f, mesh, 1, nullptr);
    fprintf(f, "layer skin 1 1 1 doublesided\nimage 1 %s smooth x y\nuvees\n", textureName);
    writeAttribute(f, mesh, 2, nullptr);
    fprintf(f, "triangles\n");
    for (const std::vector<int> &s : mesh.strips) {
        fprintf(f, "2");
        for (int k : s) fprintf(f, " %d", k);
        fprintf(f, "\n");
    }
    fclose(f);
}

void benchWriteObj(const BenchMesh &mesh, const std::string &path) {
    FILE *f = createFile(path);
    fprintf(f, "# generated: %d triangles\no skin\n", mesh.triangles);
    writeAttribute(f, mesh, 0, "v");
    writeAttribute(f, mesh, 1, "vn");
    writeAttribute(f, mesh, 2, "vt");
    for (const std::vector<int> &s : mesh.strips) {
        for (size_t i = 0; i + 2 < s.size(); i++) {
            // Every other triangle of a strip is turned to keep one winding.
            int a = s[i], b = s[i + 1], c = s[i + 2];
            if (i % 2) std::swap(a, b);
            fprintf(f, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, c, c, c);
        }
    }
    fclose(f);
}

void benchWriteTga(const std::string &path, int side, int bits) {
    int bytes = bits / 8;
    std::vector<unsigned char> b(18 + (size_t)side * side * bytes);
    b[2] = 2;
    b[12] = (unsigned char)(side & 255), b[13] = (unsigned char)(side >> 8);
    b[14] = (unsigned char)(side & 255), b[15] = (unsigned char)(side >> 8);
    b[16] = (unsigned char)bits;
    b[17] = bits == 32 ? 8 : 0; // alpha bits; bottom-left origin
    unsigned state = 12345;
    for (size_t i = 18; i < b.size(); i++) {
        // Unsigned arithmetic wraps, so the sequence is well defined and the picture is the same
        // each time. The top byte is used because the low bits of such a generator repeat quickly.
        state = state * 1103515245u + 12345u;
        b[i] = (unsigned char)((i * 7 + (state >> 24)) & 255);
    }
    FILE *f = createFile(path);
    if (fwrite(b.data(), 1, b.size(), f) != b.size()) {
        perror(path.c_str());
        exit(1);
    }
    fclose(f);
}
