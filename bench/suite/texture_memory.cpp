// The memory that many layers naming one picture cost: a model of N layers,
// each one quad with the same picture as its image, opened and drawn twice,
// against the same N layers without the picture, and against N layers whose
// image slot holds no picture (a colour key alone), which tells the slot
// records' share from the picture's. Each model is opened in a fresh process
// of its own in the drawing tests' off-screen context (Mesa's software
// renderer, under Xvfb), which reports its peak resident memory; the table
// gives medians and the differences. Run it with no arguments.
#include "suite.h"

#include "model/slots.h"
#include "render/render_local.h"
#include "tests/support/gl_scene.h"

#include <GL/gl.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <set>
#include <string>

namespace {

// One quad over the view, its four points shared by every layer; with a
// picture name each layer shows it as a smooth image, with "" each layer has
// an image slot with a colour key and no picture.
void writeLayers(const std::string &path, int layers, const char *picture) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) {
        perror(path.c_str());
        exit(1);
    }
    fprintf(f, "points\n1 -0.9 -0.9 0\n2 -0.9 0.9 0\n3 0.9 -0.9 0\n4 0.9 0.9 0\n");
    for (int i = 0; i < layers; i++) {
        fprintf(f, "layer l%d 1 1 1 doublesided\ntriangles\n2 1 2 3 4\n", i);
        if (picture && picture[0]) fprintf(f, "image 1 %s smooth x y\n", picture);
        if (picture && !picture[0]) fprintf(f, "invisible 0 0 0 1\n");
    }
    fclose(f);
}

// The distinct texture names the model's image slots hold.
int distinctTextures(Model *m) {
    std::set<unsigned int> names;
    MDL_FOR_EACH(Layer, layer, &m->layers) {
        MDL_FOR_EACH(Image, image, &layer->images) {
            if (!image->textureNames || image->textureNames == MDL_NO_TEXTURES) continue;
            for (int i = 0; i < MDL_TEXTURE_NAMES; i++)
                if (image->textureNames[i]) names.insert(image->textureNames[i]);
        }
    }
    return (int)names.size();
}

// In the child: open, draw two frames, then "peak-bytes triangles textures".
int openOnce(const char *path, const char *folder) {
    static Renderer renderer{};
    if (!glSceneStart(&renderer)) {
        fprintf(stderr, "texture_memory needs an X display: run it under xvfb-run\n");
        return 1;
    }
    int id = mdlOpenModel(&renderer, path, 0, folder);
    if (!id) {
        fprintf(stderr, "%s: %s\n", path, mdlGetLastError() ? mdlGetLastError() : "not loaded");
        return 1;
    }
    glSceneDraw(&renderer);
    glSceneDraw(&renderer);
    glFinish();
    printf("%.0f %d %d\n", benchPeakBytes(), renderer.frameTriangles,
           distinctTextures(mdlFindModel(&renderer, id)));
    return 0;
}

struct Sample {
    double peak;
    int triangles, textures;
};

Sample runChild(const std::string &path, const std::string &folder) {
    std::string out = benchRunSelf({"--open", path, folder});
    Sample s{0.0, 0, 0};
    if (out.empty() || sscanf(out.c_str(), "%lf %d %d", &s.peak, &s.triangles, &s.textures) != 3) {
        fprintf(stderr, "opening %s failed\n", path.c_str());
        exit(1);
    }
    return s;
}

struct Case {
    int layers, side;
};

} // namespace

int main(int argc, char **argv) {
    if (argc == 4 && strcmp(argv[1], "--open") == 0) return openOnce(argv[2], argv[3]);
    int runs = benchRuns();
    printf("### Memory of many layers naming one picture\n\n");
    printf("Each layer one quad showing the same picture (24 bits) as a smooth image, against "
           "the same layers without it; opened and drawn twice in a process of its own "
           "(Mesa software renderer); medians of %d runs of the peak resident size. The slot "
           "records' share is what layers whose image slot holds no picture take more.\n\n",
           runs);
    printf("| layers | picture | without MB | with MB | extra MB | extra KB a layer | "
           "of which slot records MB | textures | goal |\n");
    printf("|---:|---:|---:|---:|---:|---:|---:|---:|---|\n");
    int missed = 0;
    for (Case c : {Case{3000, 128}, Case{200, 512}}) {
        std::string folder = benchScratch("texmem");
        std::string plain = folder + "/plain.mod", textured = folder + "/textured.mod",
                    empty = folder + "/empty.mod";
        benchWriteTga(folder + "/tex.tga", c.side, 24);
        writeLayers(plain, c.layers, nullptr);
        writeLayers(textured, c.layers, "tex.tga");
        writeLayers(empty, c.layers, "");
        std::vector<double> without, with, slots;
        int textures = 0;
        for (int i = 0; i < runs; i++) {
            // Taking turns evens out what the machine does meanwhile.
            Sample a = runChild(plain, folder + "/"), b = runChild(textured, folder + "/");
            Sample e = runChild(empty, folder + "/");
            if (a.triangles != 2 * c.layers || b.triangles != 2 * c.layers) {
                fprintf(stderr, "drew %d and %d triangles of %d\n", a.triangles, b.triangles,
                        2 * c.layers);
                return 1;
            }
            without.push_back(a.peak), with.push_back(b.peak), slots.push_back(e.peak);
            textures = b.textures;
        }
        double extra = benchMedian(with) - benchMedian(without);
        // The goal for the common case: at most 30 MB in all, whatever the count.
        const char *goal = "";
        if (c.side == 128) {
            goal = extra <= 30e6 ? "<= 30 MB: met" : "<= 30 MB: missed";
            missed |= extra > 30e6;
        }
        double records = benchMedian(slots) - benchMedian(without);
        printf("| %d | %d x %d | %.1f | %.1f | %.1f | %.1f | %.1f | %d | %s |\n", c.layers, c.side,
               c.side, benchMedian(without) / 1e6, benchMedian(with) / 1e6, extra / 1e6,
               extra / 1e3 / c.layers, records / 1e6, textures, goal);
        fflush(stdout);
        benchRemoveFolder(folder);
    }
    printf("\n");
    return missed;
}
