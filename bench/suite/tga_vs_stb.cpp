// Reading uncompressed TGA files of 512 x 512 and 2048 x 2048 pixels at 24 and
// 32 bits: nivoReadTGA against stb_image's stbi_load of the same files, both
// giving RGB bytes with the top row first (stb_image asked for 3 channels, as
// nivoReadTGA drops alpha). The outputs are compared byte for byte first. The
// files are read once before timing, so both read from the page cache.
// nivoReadTGA is timed twice: with its byte shuffles, as the program runs it,
// and byte by byte, the way it converts on processors without them.
#include "suite.h"

#include "core/tga.h"

#include <stb_image.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

const double kGoal = 0.25; // nivo / stb at every size

double readOurs(const std::string &path, int calls, int shuffles) {
    int before = nivoTgaUseShuffles(shuffles);
    double start = benchNow();
    for (int i = 0; i < calls; i++) {
        std::string p = path; // the reader fixes separators in place
        const char *error = nullptr;
        TgaImage *image = nivoReadTGA(&p[0], &error);
        if (!image) {
            fprintf(stderr, "%s: %s\n", path.c_str(), error);
            exit(1);
        }
        nivoFreeTGA(image);
    }
    double seconds = (benchNow() - start) / calls;
    nivoTgaUseShuffles(before);
    return seconds;
}

double readStb(const std::string &path, int calls) {
    double start = benchNow();
    for (int i = 0; i < calls; i++) {
        int w, h, n;
        unsigned char *pixels = stbi_load(path.c_str(), &w, &h, &n, 3);
        if (!pixels) {
            fprintf(stderr, "%s: %s\n", path.c_str(), stbi_failure_reason());
            exit(1);
        }
        stbi_image_free(pixels);
    }
    return (benchNow() - start) / calls;
}

bool samePixels(const std::string &path, int shuffles) {
    std::string p = path;
    const char *error = nullptr;
    int before = nivoTgaUseShuffles(shuffles);
    TgaImage *ours = nivoReadTGA(&p[0], &error);
    nivoTgaUseShuffles(before);
    int w = 0, h = 0, n = 0;
    unsigned char *theirs = stbi_load(path.c_str(), &w, &h, &n, 3);
    bool same = ours && theirs && ours->width == w && ours->height == h &&
                memcmp(ours->pixels, theirs, (size_t)ours->rgbSize) == 0;
    nivoFreeTGA(ours);
    stbi_image_free(theirs);
    return same;
}

} // namespace

int main() {
    int runs = benchRuns();
    std::string folder = benchScratch("tga");
    printf("### Images: nivoReadTGA against stb_image (stbi_load, 3 channels)\n\n");
    printf("Medians of %d runs; a run is the mean of several reads of the same file. Byte by\n"
           "byte: nivoReadTGA without its byte shuffles (%s on this processor).\n\n",
           runs, nivoTgaShufflesAvailable() ? "available" : "not available");
    printf("| image | bits | MB | nivoReadTGA ms | byte by byte ms | stb_image ms | nivo / stb | "
           "byte by byte / stb |\n");
    printf("|---|---:|---:|---:|---:|---:|---:|---:|\n");
    int slower = 0, offGoal = 0;
    for (int side : {512, 2048}) {
        for (int bits : {24, 32}) {
            std::string path =
                folder + "/" + std::to_string(side) + "_" + std::to_string(bits) + ".tga";
            benchWriteTga(path, side, bits);
            if (!samePixels(path, 1) || !samePixels(path, 0)) {
                fprintf(stderr, "%s: the two readers give different pixels\n", path.c_str());
                return 1;
            }
            int calls = side == 512 ? 40 : 4;
            std::vector<double> ours, plain, stb;
            readOurs(path, 1, 1), readOurs(path, 1, 0), readStb(path, 1);
            for (int i = 0; i < runs; i++) {
                // Taking turns evens out what the machine does meanwhile.
                if (i % 2) {
                    ours.push_back(readOurs(path, calls, 1));
                    plain.push_back(readOurs(path, calls, 0));
                    stb.push_back(readStb(path, calls));
                } else {
                    stb.push_back(readStb(path, calls));
                    plain.push_back(readOurs(path, calls, 0));
                    ours.push_back(readOurs(path, calls, 1));
                }
            }
            double a = benchMedian(ours), p = benchMedian(plain), b = benchMedian(stb);
            slower |= a > b;
            offGoal |= a > kGoal * b;
            printf("| %d x %d | %d | %.1f | %.3f | %.3f | %.3f | %.2f | %.2f |\n", side, side, bits,
                   benchFileBytes(path) / 1e6, a * 1e3, p * 1e3, b * 1e3, a / b, p / b);
            fflush(stdout);
        }
    }
    printf("\nNo slower than stb_image at every size: %s. Goal, nivo / stb at most %.2f at "
           "every size: %s.\n\n",
           slower ? "no" : "yes", kGoal, offGoal ? "missed" : "met");
    benchRemoveFolder(folder);
    return 0;
}
