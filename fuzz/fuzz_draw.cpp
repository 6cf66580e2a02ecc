#include "fuzz/fuzz_draw.h"

#include "core/file.h"
#include "fuzz/fuzz_entries.h"
#include "model/image.h"
#include "model/slots.h"
#include "render/render_local.h"
#include "tests/support/gl_scene.h"

#include <GL/gl.h>
#include <string.h>

#include <vector>

int fuzzDrawReady(void) {
    return glSceneOpen() ? 1 : 0;
}

// The texture names the renderer holds for the tree's image slots.
static void collectTextures(Model *model, std::vector<unsigned int> *names) {
    MDL_FOR_EACH(Layer, layer, &model->layers) {
        MDL_FOR_EACH(Image, image, &layer->images) {
            // Neither null nor the MDL_NO_TEXTURES marker is an array of names, so both are passed
            // over before indexing.
            if (!image->textureNames || image->textureNames == MDL_NO_TEXTURES) continue;
            for (int i = 0; i < MDL_TEXTURE_NAMES; i++)
                if (image->textureNames[i]) names->push_back(image->textureNames[i]);
        }
    }
    MDL_FOR_EACH(ChildLink, link, &model->children) {
        if (link->model) collectTextures(link->model, names);
    }
}

static int glInteger(GLenum name) {
    // A failed query leaves the variable untouched, so -1 remains and fails each depth check.
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

// A frame leaves no OpenGL error and every stack as it found it.
static void drawFrame(Renderer *renderer) {
    glSceneDraw(renderer);
    FUZZ_CHECK(mdlDrawing == 0);
    FUZZ_CHECK(glGetError() == GL_NO_ERROR);
    // A matrix stack at rest holds one matrix, an attribute stack none; hence 1 here and 0 below.
    FUZZ_CHECK(glInteger(GL_MODELVIEW_STACK_DEPTH) == 1);
    FUZZ_CHECK(glInteger(GL_PROJECTION_STACK_DEPTH) == 1);
    FUZZ_CHECK(glInteger(GL_TEXTURE_STACK_DEPTH) == 1);
    FUZZ_CHECK(glInteger(GL_ATTRIB_STACK_DEPTH) == 0);
    FUZZ_CHECK(glInteger(GL_CLIENT_ATTRIB_STACK_DEPTH) == 0);
}

int fuzzDraw(const uint8_t *data, size_t size) {
    static const char *const faces[] = {"right", "left", "back", "front", "top", "bottom"};
    // The first zero byte parts model from picture and belongs to neither: 5 bytes with the zero
    // at offset 2 give 2 and 2. Without one, all of it is model and the picture is empty.
    const uint8_t *zero = (const uint8_t *)memchr(data, 0, size);
    size_t modelSize = zero ? (size_t)(zero - data) : size;
    const uint8_t *picture = zero ? zero + 1 : data + size;
    size_t pictureSize = size - modelSize - (zero ? 1 : 0);
    fuzzWriteFile("draw/fuzz.mod", data, modelSize);
    fuzzWriteFile("draw/fuzz.tga", picture, pictureSize);
    for (const char *face : faces) {
        char name[64];
        snprintf(name, sizeof name, "draw/fuzz_%s.tga", face);
        fuzzWriteFile(name, picture, pictureSize);
    }

    FUZZ_CHECK(glSceneOpen());
    glSceneDefaultState();
    glScenePerspective(4.0f);
    // What the context set-up left in the error flags is not this frame's.
    while (glGetError() != GL_NO_ERROR) {}
    static Renderer renderer;
    mdlInit(&renderer);
    applyApplicationOptions(&renderer);
    // Normal lines and points too, so that their arrays are built and drawn.
    mdlSetNormals(&renderer, 1);
    mdlSetPoints(&renderer, 1);
    int id = mdlOpenModel(&renderer, fuzzScratchPath("draw/fuzz.mod"), 0, nullptr);
    std::vector<unsigned int> textures;
    // An input that does not open as a model draws nothing, yet still goes through the shutdown
    // and the checks after it.
    if (id) {
        FUZZ_CHECK(mdlFindModel(&renderer, id) != nullptr);
        drawFrame(&renderer);
        drawFrame(&renderer);
        // Copied before the shutdown, because the check that the textures are gone needs their
        // names afterwards.
        collectTextures(mdlFindModel(&renderer, id), &textures);
    }
    mdlShutdown(&renderer);
    for (unsigned int name : textures) FUZZ_CHECK(!glIsTexture(name));
    FUZZ_CHECK(nivoTableCount(&mdlImageCache) == 0);
    FUZZ_CHECK(fileOpenFiles() == 0);
    return 0;
}
