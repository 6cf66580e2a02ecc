// One frame of mdlDrawScene against the bare limit, for generated grids of
// 10k, 100k and 1M triangles, textured and lit, in strips of 8 to 40 points.
// The bare frame draws the same stored vertex arrays with the same texture,
// lights and view, one glMultiDrawArrays for the layer's one pass and nothing
// else. Both end with glFinish, so the time includes the drawing itself; the
// two take turns frame by frame. Runs in the drawing tests' off-screen
// context under Xvfb with Mesa's software renderer.
#include "suite.h"

#include "model/slots.h"
#include "render/render_local.h"
#include "tests/support/gl_scene.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <stdio.h>
#include <string.h>

#include <string>

namespace {

Renderer renderer{};

struct Bare {
    std::vector<GLint> firsts;
    std::vector<GLsizei> counts;
    GLuint texture = 0;
};

// The stored range of every strip for the textured pass, and its texture.
bool bareOf(int id, Bare *bare) {
    Model *m = mdlFindModel(&renderer, id);
    if (!m) return false;
    MDL_FOR_EACH(Layer, layer, &m->layers) {
        Image *image = (Image *)nivoTableFind(&layer->images, 1);
        if (!image || !image->textureNames) return false;
        bare->texture = image->textureNames[0];
        MDL_FOR_EACH(Strip, s, &layer->strips) {
            if (s->cacheSlots[1] < 0) return false;
            bare->firsts.push_back(s->cacheSlots[1]);
            bare->counts.push_back(s->count);
        }
    }
    return bare->texture != 0 && !bare->firsts.empty();
}

void drawBare(const Bare &bare) {
    glSceneOrtho();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, bare.texture);
    glColor4f(1, 1, 1, 1);
    glVertexPointer(3, GL_FLOAT, 0, renderer.arrayPositions);
    glColorPointer(4, GL_FLOAT, 0, renderer.arrayColors);
    glNormalPointer(GL_FLOAT, 0, renderer.arrayNormals);
    glTexCoordPointer(2, GL_FLOAT, 0, renderer.arrayTexCoords);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glMultiDrawArrays(GL_TRIANGLE_STRIP, bare.firsts.data(), bare.counts.data(),
                      (GLsizei)bare.firsts.size());
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glFinish();
}

std::vector<unsigned char> picture() {
    std::vector<unsigned char> rgb(GL_SCENE_SIZE * GL_SCENE_SIZE * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, GL_SCENE_SIZE, GL_SCENE_SIZE, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

int differingPixels(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); i += 3) n += memcmp(&a[i], &b[i], 3) != 0;
    return n;
}

} // namespace

int main() {
    if (!glSceneStart(&renderer)) {
        fprintf(stderr, "frame_vs_bare needs an X display: run it under xvfb-run\n");
        return 1;
    }
    int runs = benchRuns();
    printf("### Frame: mdlDrawScene against one glMultiDrawArrays of the same arrays\n\n");
    printf("Textured, lit grid in strips of 8 to 40 points, %d x %d off-screen frame (Mesa "
           "software renderer); medians of %d runs of several frames, each ending in glFinish. "
           "scene / bare is the median over the runs of each run's median of the ratios of "
           "the two draws of one frame.\n\n",
           GL_SCENE_SIZE, GL_SCENE_SIZE, runs);
    printf(
        "| triangles | strips | mdlDrawScene ms | bare ms | scene / bare | pixels differing |\n");
    printf("|---:|---:|---:|---:|---:|---:|\n");
    int missed = 0;
    for (int target : {10000, 100000, 1000000}) {
        BenchMesh mesh = benchMakeMesh(target);
        std::string folder = benchScratch("frame");
        benchWriteTga(folder + "/tex.tga", 64, 24);
        benchWriteMod(mesh, folder + "/grid.mod", "tex.tga");
        mdlReset(&renderer, 0);
        int id = mdlOpenModel(&renderer, (folder + "/grid.mod").c_str(), 0, (folder + "/").c_str());
        glSceneOrtho();
        glSceneDraw(&renderer); // the build frame fills the arrays
        Bare bare;
        if (!id || !bareOf(id, &bare) || renderer.frameTriangles != mesh.triangles) {
            fprintf(stderr, "the %d-triangle grid was not drawn whole\n", mesh.triangles);
            return 1;
        }
        glSceneDraw(&renderer);
        std::vector<unsigned char> scenePicture = picture();
        drawBare(bare);
        int differ = differingPixels(scenePicture, picture());
        int frames = target >= 1000000 ? 3 : target >= 100000 ? 10 : 40;
        std::vector<double> scene, plain, ratios;
        for (int run = 0; run < runs; run++) {
            double s = 0.0, b = 0.0;
            std::vector<double> pairs;
            for (int f = 0; f < frames; f++) {
                // Taking turns at going first evens out what one frame
                // leaves to the next.
                bool sceneFirst = (run + f) % 2 == 0;
                double t0 = benchNow();
                if (sceneFirst)
                    glSceneDraw(&renderer);
                else
                    drawBare(bare);
                double t1 = benchNow();
                if (sceneFirst)
                    drawBare(bare);
                else
                    glSceneDraw(&renderer);
                double t2 = benchNow();
                double sceneTime = sceneFirst ? t1 - t0 : t2 - t1;
                double bareTime = sceneFirst ? t2 - t1 : t1 - t0;
                s += sceneTime, b += bareTime;
                pairs.push_back(sceneTime / bareTime);
            }
            scene.push_back(s / frames), plain.push_back(b / frames);
            ratios.push_back(benchMedian(pairs));
        }
        // The two draws of a frame run back to back, so their ratio holds
        // when the machine's speed drifts; a ratio of the medians of the two
        // columns would not.
        double a = benchMedian(scene), b = benchMedian(plain), ratio = benchMedian(ratios);
        if (target >= 100000 && ratio > 1.2) missed = 1;
        printf("| %d | %zu | %.2f | %.2f | %.2f | %d |\n", mesh.triangles, mesh.strips.size(),
               a * 1e3, b * 1e3, ratio, differ);
        fflush(stdout);
        mdlCloseModel(&renderer, id);
        benchRemoveFolder(folder);
    }
    printf("\nWithin 1.2 x of the bare frame at 100k and 1M: %s.\n\n", missed ? "no" : "yes");
    mdlShutdown(&renderer);
    return 0;
}
