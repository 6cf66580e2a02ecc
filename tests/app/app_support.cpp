/*
 * Starts the application inside the test process and drives it by hand, drawing frames and pumping
 * events when a test asks. The first start goes through appInit; later ones reset the shared app
 * global in place, and both then build the screens, load the saved state and restart. Parts are
 * still queued when startApp returns, so tests call finishLoading before relying on loaded models.
 */
#include "tests/app/app_support.h"

#include "tests/app/testkit.h"

#include "app/app.h"
#include "core/file.h"
#include "toolkit/toolkit.h"

#include <GL/freeglut.h>

#include <stdlib.h>
#include <unistd.h>

static bool windowOpen;

bool startApp(const std::string &kitRoot, std::vector<std::string> args, bool splash) {
    if (!getenv("DISPLAY")) return false;
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (chdir(kitRoot.c_str()) != 0) return false;
    std::vector<char *> argv;
    std::string self = "tessary";
    // The pointers refer to self and the by-value args, so they hold only until this call returns.
    // One argument gives three entries with the closing null, and argc 2.
    argv.push_back(&self[0]);
    for (std::string &a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    int argc = (int)argv.size() - 1;
    if (!windowOpen) {
        appInit(argc, argv.data());
        windowOpen = true;
    } else {
        // What appInit does but for the window and the renderer, which stay.
        const char *names[] = {"splash", "screen", "topleft", "topright", "bottom", "bucket"};
        for (const char *n : names) nivoDeleteScreen(n);
        mdlReset(&app.renderer, 1);
        appFreeRecords(app.root);
        appFreeActions();
        // Copied after mdlReset, so what goes back is the reset renderer, not the last test's
        // scene.
        Renderer keep = app.renderer;
        appSetDefaults();
        app.renderer = keep;
        appReadCommandLine(argc, argv.data());
        if (app.smallDevice) app.splash = nullptr;
        appDefaultViewOptions();
        nivoResetView();
        nivoGetWindowSize(&app.width, &app.height);
        if (!fileExists(appKitPath("database.tcl"))) return false;
        appReadKitFiles();
    }
    pumpEvents(300);
    appShowSplash();
    appBuildScreens();
    appLoadState();
    appRestart();
    if (!splash && app.splash) appCloseSplash(nullptr);
    return true;
}

// Kept in statics because atTarget, passed to pumpEvents as a plain function, takes no arguments.
static int targetWidth, targetHeight;

static bool atTarget(void) {
    return glutGet(GLUT_WINDOW_WIDTH) == targetWidth &&
           glutGet(GLUT_WINDOW_HEIGHT) == targetHeight && app.width == targetWidth &&
           app.height == targetHeight;
}

bool resizeWindow(int width, int height) {
    targetWidth = width;
    targetHeight = height;
    if (app.fullScreen) {
        app.fullScreen = 0;
        nivoSetFullScreen(0);
        pumpEvents(500);
    }
    nivoSetWindowSize(width, height);
    pumpEvents(3000, atTarget);
    return atTarget();
}

void runFrames(int n) {
    for (int i = 0; i < n; i++) appDisplay();
}

void finishLoading(void) {
    // One model loads per frame and the bar follows, so four parts need five frames; the cap of
    // 200 stops a stuck load from hanging the test.
    for (int i = 0; i < 200 && (appQueuedRecord() || app.pendingBar); i++) appDisplay();
}

void projectPoint(float x, float y, float z, int *wx, int *wy) {
    appSetProjection();
    float p[3] = {x, y, z}, w[3];
    mdlProject(p, w);
    *wx = (int)w[0];
    *wy = (int)w[1];
}

void KitWindow::SetUp() {
    writeTestKit(dir.path);
    if (!startApp(dir.path)) GTEST_SKIP() << "no display";
    ASSERT_TRUE(resizeWindow(1024, 768));
    finishLoading();
}
