// Checksums of loaded models, to compare two builds of the loader (or its two
// ways of reading a data line) on the same files:
//   model_checksum [--parts] [--tokens] FILE...   one line a file: the sum
//       of the load (tests/support/model_sum.h), its parts with --parts, and
//       the file, then with --parts the last message; --tokens reads every
//       data line through the token reader.
//   model_checksum --write-edges FOLDER   writes the edge files and their
//       picture (tests/support/model_edges.h) into the folder.
//   model_checksum --write-bench FOLDER   writes the meshes of the loading
//       benchmark (10k, 100k and 1M triangles) as grid_<n>.mod with tex.tga,
//       and as grid_<n>.obj.
// Each load runs in this process one after the other; ids are counted from
// each load's start and the file's folder is cut out of its message.
#include "bench/suite/suite.h"
#include "model/load.h"
#include "tests/support/model_edges.h"
#include "tests/support/model_sum.h"
#ifndef CHECKSUM_ONE_PATH
#include "model/parse.h"
#endif

#include <stdio.h>
#include <string.h>

#include <string>

namespace {

int writeFile(const std::string &path, const std::string &bytes) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        perror(path.c_str());
        return 0;
    }
    return fclose(f) == 0;
}

int writeEdges(const std::string &folder) {
    if (!writeFile(folder + "/edge.tga", mdlEdgeTga())) return 1;
    for (const MdlEdgeFile &f : mdlEdgeFiles())
        if (!writeFile(folder + "/" + f.name, f.bytes)) return 1;
    return 0;
}

int writeBench(const std::string &folder) {
    benchWriteTga(folder + "/tex.tga", 64, 24);
    for (int target : {10000, 100000, 1000000}) {
        BenchMesh mesh = benchMakeMesh(target);
        std::string name = folder + "/grid_" + std::to_string(target);
        benchWriteMod(mesh, name + ".mod", "tex.tga");
        benchWriteObj(mesh, name + ".obj");
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 3 && strcmp(argv[1], "--write-edges") == 0) return writeEdges(argv[2]);
    if (argc == 3 && strcmp(argv[1], "--write-bench") == 0) return writeBench(argv[2]);
    int parts = 0, first = 1;
    for (; first < argc && argv[first][0] == '-'; first++) {
        if (strcmp(argv[first], "--parts") == 0) {
            parts = 1;
        } else if (strcmp(argv[first], "--tokens") == 0) {
#ifndef CHECKSUM_ONE_PATH
            mdlUseFastLines(0);
#endif
        } else {
            fprintf(stderr, "unknown option %s\n", argv[first]);
            return 2;
        }
    }
    for (int i = first; i < argc; i++) {
        std::string path = argv[i];
        size_t slash = path.rfind('/');
        std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
        MdlSumStart start = mdlSumStart();
        Model *m = mdlLoadModel(path.c_str(), 0, nullptr);
        MdlSum sum = mdlSumLoad(m, start, folder.c_str());
        if (m) mdlFreeModel(m);
        const char *message = parts && mdlGetLastError() ? mdlGetLastError() : "";
        printf("%s %s%s%s\n", mdlSumText(sum, parts).c_str(), path.c_str(), parts ? " " : "",
               message);
    }
    return 0;
}
