/*
 * Drives the real GLUT window: the init hook, resizing, going in and out of full screen, and the
 * callbacks that turn GLUT's input into toolkit events. Window changes are only requests, so a
 * test sets a target size, makes the request and pumps the event loop until the window and the
 * view have both caught up. Tests that change the size put it back at the end, because others
 * expect the GL_TEST_WIDTH x GL_TEST_HEIGHT window.
 */
#include "tests/toolkit/gl_support.h"
#include "tests/toolkit/xwindow_support.h"

#include "platform/plat_time.h"

#include <GL/freeglut.h>

namespace {

using ToolkitWindow = Display;

TEST_F(ToolkitWindow, TheInitHookSetsUpGLAndTheView) {
    // Zoom and pan are set to other values first, so finding the defaults afterwards shows that
    // the init hook resets the view.
    nivoView.zoom = 3;
    nivoView.panX = 5;
    nivoGLInit(nullptr);
    EXPECT_FLOAT_EQ(nivoView.zoom, 1.2f);
    EXPECT_FLOAT_EQ(nivoView.panX, 0);
    EXPECT_FLOAT_EQ(nivoView.distance, 2 * GL_TEST_HEIGHT);
    EXPECT_EQ(nivoView.width, GL_TEST_WIDTH);
    EXPECT_EQ(nivoView.height, GL_TEST_HEIGHT);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], GL_TEST_WIDTH);
    EXPECT_EQ(viewport[3], GL_TEST_HEIGHT);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    GLint value = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LEQUAL);
    glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &value);
    EXPECT_EQ(value, 1);
    glGetIntegerv(GL_SHADE_MODEL, &value);
    EXPECT_EQ(value, GL_SMOOTH);
    GLfloat colour[4];
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.25f);
    glGetMaterialfv(GL_BACK, GL_SPECULAR, colour);
    EXPECT_FLOAT_EQ(colour[0], 0);
    glGetLightfv(GL_LIGHT0, GL_AMBIENT, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.1f);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    // Colour components are clamped to 0..1 when read from this state's usual setting, so a sum of
    // 0 means that red, green and blue are each 0.
    EXPECT_FLOAT_EQ(colour[0] + colour[1] + colour[2], 0);
}

TEST_F(ToolkitWindow, TheWindowKeepsItsHooksAndWindowedSize) {
    EXPECT_EQ(nivoWindow.input, nivoInputHook);
    EXPECT_EQ(nivoWindow.display, nivoDisplayHook);
    EXPECT_EQ(nivoWindow.reshape, nivoReshapeHook);
    EXPECT_EQ(nivoWindow.idle, nivoIdleHook);
    EXPECT_EQ(nivoWindow.init, nivoGLInit);
    EXPECT_EQ(nivoWindow.fullScreen, 0);
    EXPECT_EQ(nivoWindow.windowedWidth, GL_TEST_WIDTH);
    EXPECT_EQ(nivoWindow.windowedHeight, GL_TEST_HEIGHT);
    int w = 0, h = 0;
    nivoGetWindowSize(&w, &h);
    EXPECT_EQ(w, GL_TEST_WIDTH);
    EXPECT_EQ(h, GL_TEST_HEIGHT);
}

bool sizeIs(int w, int h) {
    return glutGet(GLUT_WINDOW_WIDTH) == w && glutGet(GLUT_WINDOW_HEIGHT) == h;
}

// The wanted size is kept in globals because reachedTarget is handed to pumpEvents as a plain
// function and can take no arguments.
int targetW, targetH;
bool reachedTarget() {
    if (!sizeIs(targetW, targetH)) return false;
    // The window's size alone is not enough: the reshape must also have gone through the toolkit,
    // which shows as an event in the log and a new view width.
    for (auto &e : toolkitEvents)
        if (e.type == APP_EVENT_RESHAPE && nivoView.width == targetW) return true;
    return false;
}

// This only waits; the caller makes the request beforehand. The events are cleared first so that
// an older reshape cannot end the wait.
void resizeAndWait(int w, int h) {
    targetW = w;
    targetH = h;
    toolkitEvents.clear();
    pumpEvents(3000, reachedTarget);
}

TEST_F(ToolkitWindow, AReshapeReachesTheHandlerAsType5) {
    targetW = 400;
    targetH = 300;
    nivoSetWindowSize(400, 300);
    pumpEvents(3000, reachedTarget);
    ASSERT_TRUE(reachedTarget());
    const AppEvent *reshape = nullptr;
    // The loop runs to the end and keeps the last reshape, as a single request can produce more
    // than one.
    for (auto &e : toolkitEvents)
        if (e.type == APP_EVENT_RESHAPE) reshape = &e;
    ASSERT_NE(reshape, nullptr);
    EXPECT_EQ(reshape->x, 0); // the size is not in the event
    EXPECT_EQ(reshape->button, 0);
    int w = 0, h = 0;
    nivoQueryWindowSize(&w, &h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);
    EXPECT_EQ(nivoView.height, 300);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 400);
    EXPECT_EQ(nivoWindow.windowedWidth, 400);
    // Setting the size also centres the window: the left edge is half of what the screen has left
    // over beside 400 pixels.
    EXPECT_EQ(glutGet(GLUT_WINDOW_X), (glutGet(GLUT_SCREEN_WIDTH) - 400) / 2);
    EXPECT_EQ(glutGet(GLUT_WINDOW_Y), (glutGet(GLUT_SCREEN_HEIGHT) - 300) / 2);
    nivoSetWindowSize(GL_TEST_WIDTH, GL_TEST_HEIGHT);
    resizeAndWait(GL_TEST_WIDTH, GL_TEST_HEIGHT);
    EXPECT_TRUE(sizeIs(GL_TEST_WIDTH, GL_TEST_HEIGHT));
}

TEST_F(ToolkitWindow, LeavingFullScreenRestoresTheWindowedSize) {
    int screenW = glutGet(GLUT_SCREEN_WIDTH), screenH = glutGet(GLUT_SCREEN_HEIGHT);
    // The screen has to be wider than the test window, or going full screen would not change the
    // width and the checks would prove nothing.
    ASSERT_GT(screenW, GL_TEST_WIDTH);
    targetW = screenW;
    targetH = screenH;
    toolkitEvents.clear();
    nivoSetFullScreen(1);
    pumpEvents(3000, reachedTarget);
    ASSERT_TRUE(sizeIs(screenW, screenH));
    EXPECT_EQ(nivoWindow.fullScreen, 1);
    EXPECT_EQ(nivoView.width, screenW);
    // The full-screen reshape leaves the remembered size alone, as does a
    // second request.
    EXPECT_EQ(nivoWindow.windowedWidth, GL_TEST_WIDTH);
    nivoSetFullScreen(1);
    // Pumping gives a late reshape the chance to arrive, so the remembered size is checked after
    // any effect the second request has.
    pumpEvents(100);
    EXPECT_EQ(nivoWindow.windowedWidth, GL_TEST_WIDTH);
    EXPECT_EQ(nivoWindow.windowedHeight, GL_TEST_HEIGHT);

    nivoSetFullScreen(0);
    // The flag drops as soon as the request is made, while the window itself only changes when the
    // events are pumped below.
    EXPECT_EQ(nivoWindow.fullScreen, 0);
    resizeAndWait(GL_TEST_WIDTH, GL_TEST_HEIGHT);
    ASSERT_TRUE(sizeIs(GL_TEST_WIDTH, GL_TEST_HEIGHT));
    EXPECT_EQ(nivoWindow.windowedWidth, GL_TEST_WIDTH);
    EXPECT_EQ(glutGet(GLUT_WINDOW_X), (screenW - GL_TEST_WIDTH) / 2);
    EXPECT_EQ(glutGet(GLUT_WINDOW_Y), (screenH - GL_TEST_HEIGHT) / 2);
}

// Both the X server and GLUT are asked, since GLUT's idea of the position can differ from where
// the window is. Starting at -1 means that values left unset do not pass for the corner.
bool atOrigin() {
    int x = -1, y = -1;
    xWindowOnScreen(&x, &y);
    return x == 0 && y == 0 && glutGet(GLUT_WINDOW_X) == 0 && glutGet(GLUT_WINDOW_Y) == 0;
}

// Size and position can change in separate steps, so waiting for the size alone could end before
// the window has reached the corner.
bool fullScreenAtOrigin() {
    return reachedTarget() && atOrigin();
}

// Unlike resizeAndWait this makes the request itself, after setting the target and clearing the
// events. It asserts nothing, so callers check the size on return.
void enterFullScreen() {
    targetW = glutGet(GLUT_SCREEN_WIDTH);
    targetH = glutGet(GLUT_SCREEN_HEIGHT);
    toolkitEvents.clear();
    nivoSetFullScreen(1);
    pumpEvents(3000, fullScreenAtOrigin);
}

::testing::AssertionResult centred() {
    int x = -1, y = -1;
    xWindowOnScreen(&x, &y);
    // The expected corner is worked out from the screen at hand: on one 1000 pixels wider than the
    // window, x would have to be 500.
    int wantX = (glutGet(GLUT_SCREEN_WIDTH) - GL_TEST_WIDTH) / 2;
    int wantY = (glutGet(GLUT_SCREEN_HEIGHT) - GL_TEST_HEIGHT) / 2;
    if (sizeIs(GL_TEST_WIDTH, GL_TEST_HEIGHT) && x == wantX && y == wantY)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << glutGet(GLUT_WINDOW_WIDTH) << " x " << glutGet(GLUT_WINDOW_HEIGHT) << " at (" << x
           << ", " << y << "), not " << GL_TEST_WIDTH << " x " << GL_TEST_HEIGHT << " at (" << wantX
           << ", " << wantY << ")";
}

// Run with no window manager (as under xvfb-run), where freeglut moves the
// window itself to make full screen.
TEST_F(ToolkitWindow, FullScreenCoversTheScreenFromItsCornerEveryTime) {
    // One round would not show a position or size left over from leaving full screen; the second
    // and third start from that state.
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        enterFullScreen();
        EXPECT_TRUE(sizeIs(targetW, targetH));
        int x = -1, y = -1;
        xWindowOnScreen(&x, &y);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        EXPECT_EQ(glutGet(GLUT_WINDOW_X), 0);
        EXPECT_EQ(glutGet(GLUT_WINDOW_Y), 0);
        nivoSetFullScreen(0);
        resizeAndWait(GL_TEST_WIDTH, GL_TEST_HEIGHT);
        EXPECT_TRUE(centred());
    }
}

// Leaving full screen takes freeglut two turns of its loop when it has no
// window manager: the second gives the window its old size back. Asked for
// full screen again between the two, as a quick second Space can be, the
// window still ends up covering the screen.
TEST_F(ToolkitWindow, FullScreenAskedForWhileTheLeavingIsHalfDoneCoversTheScreen) {
    enterFullScreen();
    ASSERT_TRUE(sizeIs(targetW, targetH));
    nivoSetFullScreen(0);
    // Exactly one turn of the loop stops halfway through the leaving. Calling pumpEvents here
    // could finish it and miss the case.
    glutMainLoopEvent();
    enterFullScreen();
    EXPECT_TRUE(sizeIs(targetW, targetH));
    EXPECT_TRUE(atOrigin());
    // GLUT's own state and the toolkit's flag are both checked, since either could be left saying
    // windowed after the interrupted change.
    EXPECT_EQ(glutGet(GLUT_FULL_SCREEN), 1);
    EXPECT_EQ(nivoWindow.fullScreen, 1);
    nivoSetFullScreen(0);
    resizeAndWait(GL_TEST_WIDTH, GL_TEST_HEIGHT);
    EXPECT_TRUE(centred());
}

// Asked for full screen while in it, the toolkit still remembers the window
// it had before, and leaving gives that back.
TEST_F(ToolkitWindow, ASecondFullScreenRequestKeepsTheWindowToGoBackTo) {
    enterFullScreen();
    ASSERT_TRUE(sizeIs(targetW, targetH));
    nivoSetFullScreen(1);
    pumpEvents(200);
    EXPECT_TRUE(sizeIs(targetW, targetH));
    EXPECT_EQ(glutGet(GLUT_FULL_SCREEN), 1);
    EXPECT_EQ(nivoWindow.fullScreen, 1);
    // If the second request stored the current size, these would hold the screen's size and
    // leaving would have no smaller window to return to.
    EXPECT_EQ(nivoWindow.windowedWidth, GL_TEST_WIDTH);
    EXPECT_EQ(nivoWindow.windowedHeight, GL_TEST_HEIGHT);
    nivoSetFullScreen(0);
    resizeAndWait(GL_TEST_WIDTH, GL_TEST_HEIGHT);
    EXPECT_TRUE(centred());
    EXPECT_EQ(nivoWindow.windowedWidth, GL_TEST_WIDTH);
    EXPECT_EQ(nivoWindow.windowedHeight, GL_TEST_HEIGHT);
}

TEST_F(ToolkitWindow, DisplayAndIdleAskForFrames) {
    nivoGlutDisplay();
    nivoGlutIdle();
    nivoSendDisplayEvent();
    // An assertion that stops the test, because the lines below index into the list and would read
    // past its end.
    ASSERT_EQ(toolkitEvents.size(), 3u);
    EXPECT_EQ(toolkitEvents[0].type, APP_EVENT_DISPLAY);
    EXPECT_EQ(toolkitEvents[1].type, APP_EVENT_IDLE);
    EXPECT_EQ(toolkitEvents[2].type, APP_EVENT_DISPLAY);
    // With no handler installed the callbacks must still run, and the count stays at 3.
    // resetToolkit puts the recording handler back.
    nivoAppHandler = nullptr;
    nivoGlutDisplay();
    nivoGlutIdle();
    EXPECT_EQ(toolkitEvents.size(), 3u);
}

TEST_F(ToolkitWindow, EndingAFrameSwapsAndPauses) {
    int frames = nivoWindow.frameCount;
    double start = nivoGetTime();
    nivoEndFrame();
    // The pause is measured as a minimum only, since the system may always take longer; an upper
    // limit would fail on a busy machine.
    EXPECT_GE(nivoGetTime() - start, 30);
    EXPECT_EQ(nivoWindow.frameCount, frames + 1);
}

TEST_F(ToolkitWindow, MouseButtonsReachTheInputHookButTheWheelDoesNot) {
    Screen *s = nivoCreateScreen("s", 0, 0, 0, 0, 0);
    nivoCreateButton(s, "go", 10, 10, 0, 64, 64, nullptr, nullptr, recordAction);
    // freeglut reports the wheel as buttons 3 and 4. Pressed over the button they must leave the
    // log empty, or scrolling would click it.
    nivoGlutMouse(3, GLUT_DOWN, 20, 20);
    nivoGlutMouse(3, GLUT_UP, 20, 20);
    nivoGlutMouse(4, GLUT_DOWN, 20, 20);
    EXPECT_TRUE(toolkitLog.empty());
    nivoGlutMouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 20, 20);
    // The pointer moves by one pixel and is still inside the button, so the release counts as a
    // click. The action is logged before the last event, which carries button 0.
    nivoGlutMotion(21, 20);
    nivoGlutMouse(GLUT_LEFT_BUTTON, GLUT_UP, 21, 20);
    EXPECT_EQ(toolkitLog, (std::vector<std::string>{"event 2 20 20 1", "event 1 21 20 1",
                                                    "action go", "event 2 21 20 0"}));
    nivoGlutMouse(GLUT_RIGHT_BUTTON, GLUT_DOWN, 300, 300);
    // The toolkit numbers buttons one higher than GLUT: left is 0 there and 1 here, right is 2
    // there and 3 here.
    EXPECT_EQ(toolkitEvents.back().button, 3);
    // The release is sent too, so that no button is left held down at the end of the test.
    nivoGlutMouse(GLUT_RIGHT_BUTTON, GLUT_UP, 300, 300);
}

} // namespace
