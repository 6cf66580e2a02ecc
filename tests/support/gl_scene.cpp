/*
 * Keeps one off-screen pbuffer and its context in static variables and draws renderer frames into
 * them. glSceneStart takes the steps in the order they need: the context first, since GL calls
 * need a current one, then the fixed state, the view, mdlInit and the options. After glSceneDraw
 * the frame is read back whole or by the pixel.
 */
#include "tests/support/gl_scene.h"

#include "toolkit/view.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glx.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

// The context lives until the process ends: tearing Mesa down before the
// leak check runs would hide its own blocks behind unloaded modules.
static Display *sceneDisplay;
static GLXContext sceneContext;
static GLXPbuffer scenePbuffer;
// Set before the first attempt, so a failure is remembered too and later calls return false at
// once.
static bool sceneTried;
static bool sceneReady;
// The view of the next frames: 0 orthographic, else the eye distance of the
// perspective. A frame leaves the overlay's projection behind, as it does in
// the application, so every frame sets its view again.
static float sceneEyeDistance;

bool glSceneOpen() {
    if (sceneTried) {
        // Another context may have become current since the last call.
        if (sceneReady)
            glXMakeContextCurrent(sceneDisplay, scenePbuffer, scenePbuffer, sceneContext);
        return sceneReady;
    }
    sceneTried = true;
    // The last argument 0 keeps a value already in the environment. Mesa reads the variable when
    // it loads, so it is set before the first GLX call.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    sceneDisplay = XOpenDisplay(nullptr);
    if (!sceneDisplay) return false;
    // Without a double buffer, drawing and reading both use the front buffer and no swap is
    // needed.
    const int attributes[] = {GLX_DRAWABLE_TYPE,
                              GLX_PBUFFER_BIT,
                              GLX_RENDER_TYPE,
                              GLX_RGBA_BIT,
                              GLX_RED_SIZE,
                              8,
                              GLX_GREEN_SIZE,
                              8,
                              GLX_BLUE_SIZE,
                              8,
                              GLX_DEPTH_SIZE,
                              24,
                              GLX_DOUBLEBUFFER,
                              False,
                              None};
    int count = 0;
    GLXFBConfig *configs =
        glXChooseFBConfig(sceneDisplay, DefaultScreen(sceneDisplay), attributes, &count);
    if (!configs || count < 1) return false;
    const int size[] = {GLX_PBUFFER_WIDTH, GL_SCENE_SIZE, GLX_PBUFFER_HEIGHT, GL_SCENE_SIZE, None};
    scenePbuffer = glXCreatePbuffer(sceneDisplay, configs[0], size);
    sceneContext = glXCreateNewContext(sceneDisplay, configs[0], GLX_RGBA_TYPE, nullptr, True);
    XFree(configs);
    if (!sceneContext || !scenePbuffer) return false;
    if (!glXMakeContextCurrent(sceneDisplay, scenePbuffer, scenePbuffer, sceneContext))
        return false;
    sceneReady = true;
    glViewport(0, 0, GL_SCENE_SIZE, GL_SCENE_SIZE);
    return true;
}

void glSceneDefaultState() {
    glViewport(0, 0, GL_SCENE_SIZE, GL_SCENE_SIZE);
    glShadeModel(GL_SMOOTH);
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_DEPTH_TEST);
    // Rows of texture data then follow each other without padding: 5 RGB pixels take 15 bytes, not
    // 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The toolkit gives its light's direction under the identity modelview.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    nivoSetupLighting();
    glClearColor(0, 0, 0, 0);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

static void applyView() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (sceneEyeDistance > 0.0f) {
        // The eye offset goes into the projection, which leaves the modelview at identity. At
        // distance 5 the plane z = 0 shows about 1.34 units each way from the centre (5 * tan 15
        // degrees).
        gluPerspective(30, 1, 1, 100);
        glTranslatef(0, 0, -sceneEyeDistance);
    } else {
        glOrtho(-1, 1, -1, 1, -10, 10);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void glSceneOrtho() {
    sceneEyeDistance = 0.0f;
    applyView();
}

// A distance of 0 or less selects the orthographic view.
void glScenePerspective(float distance) {
    sceneEyeDistance = distance;
    applyView();
}

void glSceneDraw(Renderer *renderer) {
    applyView();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    mdlDrawScene(renderer);
    glPopMatrix();
    glFinish();
}

// Maps -1..1 to 0..63: 0 gives 32, and 1 gives 64, which is pulled back to 63. Only the upper end
// is limited, so x and y must not be below -1.
Rgb glScenePixelAt(float x, float y) {
    int px = (int)((x + 1.0f) * 0.5f * GL_SCENE_SIZE);
    int py = (int)((y + 1.0f) * 0.5f * GL_SCENE_SIZE);
    if (px >= GL_SCENE_SIZE) px = GL_SCENE_SIZE - 1;
    if (py >= GL_SCENE_SIZE) py = GL_SCENE_SIZE - 1;
    return readPixel(px, py);
}

// A row is 64 * 3 = 192 bytes, a multiple of 8, so no pack alignment adds padding and the pixels
// lie end to end in p.
int glSceneLitPixels() {
    static unsigned char p[GL_SCENE_SIZE * GL_SCENE_SIZE * 3];
    glReadPixels(0, 0, GL_SCENE_SIZE, GL_SCENE_SIZE, GL_RGB, GL_UNSIGNED_BYTE, p);
    int lit = 0;
    for (int i = 0; i < GL_SCENE_SIZE * GL_SCENE_SIZE; i++)
        if (p[3 * i] || p[3 * i + 1] || p[3 * i + 2]) lit++;
    return lit;
}

void applyApplicationOptions(Renderer *r) {
    mdlSetLevel(r, 1);
    mdlSetTransparency(r, 1);
    mdlSetShowBackFaces(r, 0);
    mdlSetOptionA(r, 1);
    mdlSetOptionC(r, 1);
    mdlSetLighting(r, 1);
    mdlSetMirror(r, 1);
    mdlSetNormals(r, 0);
    mdlSetPoints(r, 0);
    mdlSetTriangles(r, 1);
    mdlSetWireframe(r, 0);
    mdlSetTextures(r, 1);
    mdlSetOptionB(r, 0);
    mdlSetOptionD(r, 0);
    mdlSetLines(r, 1);
    mdlSetReflect(r, 1);
    mdlSetColors(r, 1);
    mdlSetPointNumbers(r, 0);
    mdlSetImmediateMode(r, 0);
}

// mdlInit with standard output sent to /dev/null for the while: its banner
// is no part of what the callers look at.
static void initQuietly(Renderer *renderer) {
    // Text buffered earlier must leave before the switch, and the banner before the switch back,
    // or each would reach the wrong place.
    fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // If standard output was closed, open may return its number; closing that would undo the
    // redirection.
    if (quiet >= 0 && quiet != STDOUT_FILENO) {
        dup2(quiet, STDOUT_FILENO);
        close(quiet);
    }
    mdlInit(renderer);
    fflush(stdout);
    if (saved >= 0) {
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
}

bool glSceneStart(Renderer *renderer) {
    if (!glSceneOpen()) return false;
    glSceneDefaultState();
    glSceneOrtho();
    initQuietly(renderer);
    applyApplicationOptions(renderer);
    return true;
}
