#include "toolkit/window.h"

#include "core/str.h"
#include "platform/plat_time.h"
#include "toolkit/draw.h"
#include "toolkit/font.h"
#include "toolkit/screen.h"
#include "toolkit/view.h"

#include <GL/freeglut.h>

#include <stdlib.h>
#include <string.h>

WindowHooks nivoWindow;
DragState nivoDrag;
AppEventHandler nivoAppHandler;

// How far the pointer may move between press and release for a click.
#define NIVO_CLICK_SLOP 5

void nivoInit(const char *title, int width, int height, int fullScreen, AppEventHandler handler) {
    nivoSetViewSize(width, height);
    nivoScreens = nullptr;
    nivoAppHandler = handler;
    nivoCreateWindow(title, nivoGLInit, nivoDisplayHook, nivoReshapeHook, nivoInputHook,
                     nivoIdleHook, width, height, fullScreen);
    nivoFontInit();
    nivoFontLoad(1, "Arial", 36);
    nivoFontSetScale(1, 1, 1, 1);
    nivoMatrixIdentity(nivoView.rotation);
}

void nivoGlutMainLoop(void) {
    glutMainLoop();
}

void nivoMainLoop(void) {
    nivoGlutMainLoop();
}

void nivoCreateWindow(const char *title, WindowHook init, WindowHook display, WindowHook reshape,
                      WindowHook input, WindowHook idle, int width, int height, int fullScreen) {
    static int created;
    if (!created) memset(&nivoWindow, 0, sizeof nivoWindow);
    created = 1;
    nivoWindow.init = init;
    nivoWindow.display = display;
    nivoWindow.reshape = reshape;
    nivoWindow.input = input;
    nivoWindow.idle = idle;

    // GLUT sees no command line of the program's: only the title.
    static char programName[256];
    static char *argv[2] = {programName, nullptr};
    int argc = 1;
    nivoStrCopyN(title ? title : "", programName, sizeof programName);
    glutInit(&argc, argv);
    // Closing the window ends the process.
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_EXIT);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(width, height);
    glutCreateWindow(programName);

    glutDisplayFunc(nivoGlutDisplay);
    glutReshapeFunc(nivoGlutReshape);
    glutKeyboardFunc(nivoGlutKeyboard);
    glutSpecialFunc(nivoGlutSpecial);
    glutMouseFunc(nivoGlutMouse);
    glutMotionFunc(nivoGlutMotion);
    glutPassiveMotionFunc(nivoGlutMotion);
    glutIdleFunc(nivoGlutIdle);

    nivoWindow.windowedWidth = glutGet(GLUT_WINDOW_WIDTH);
    nivoWindow.windowedHeight = glutGet(GLUT_WINDOW_HEIGHT);
    nivoWindow.fullScreen = 0;
    if (fullScreen) nivoSetFullScreen(1);
    if (nivoWindow.init) nivoWindow.init(nullptr);
}

void nivoQueryWindowSize(int *width, int *height) {
    if (width) *width = glutGet(GLUT_WINDOW_WIDTH);
    if (height) *height = glutGet(GLUT_WINDOW_HEIGHT);
}

void nivoGetWindowSize(int *width, int *height) {
    nivoQueryWindowSize(width, height);
}

void nivoSetFullScreen(int on) {
    if (on) {
        // Asked again while already full screen, the windowed size stays.
        if (!nivoWindow.fullScreen) {
            nivoWindow.windowedWidth = glutGet(GLUT_WINDOW_WIDTH);
            nivoWindow.windowedHeight = glutGet(GLUT_WINDOW_HEIGHT);
            // Without a window manager freeglut makes full screen itself, by
            // moving the window to minus its present position (meant to take
            // off a frame) at the screen's size, so a centred window would
            // end up partly off the screen; the move to the origin, done
            // after it, puts it back. Not while full screen already: any
            // move leaves full screen.
            glutPositionWindow(0, 0);
        }
        nivoWindow.fullScreen = 1;
        glutFullScreen();
        // The same freeglut leaves full screen in two turns of its loop, the
        // second giving the window its old size back. A request between the
        // two would be shrunk by that second turn: asking for the screen's
        // size replaces it.
        if (!glutGet(GLUT_FULL_SCREEN))
            glutReshapeWindow(glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT));
    } else {
        nivoWindow.fullScreen = 0;
        nivoSetWindowSize(nivoWindow.windowedWidth, nivoWindow.windowedHeight);
    }
}

static int floorHalf(int v) {
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

void nivoSetWindowSize(int width, int height) {
    glutReshapeWindow(width, height);
    glutPositionWindow(floorHalf(glutGet(GLUT_SCREEN_WIDTH) - width),
                       floorHalf(glutGet(GLUT_SCREEN_HEIGHT) - height));
    nivoWindow.windowedWidth = glutGet(GLUT_WINDOW_WIDTH);
    nivoWindow.windowedHeight = glutGet(GLUT_WINDOW_HEIGHT);
    nivoWindow.fullScreen = 0;
}

void nivoSwapBuffers(void) {
    nivoWindow.frameCount++;
    glutSwapBuffers();
}

void nivoDrawOverlay(void) {
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    nivoDrawScreens(nivoScreens);
    glFlush();
}

void nivoEndFrame(void) {
    nivoDrawOverlay();
    nivoSwapBuffers();
    platSleep(30);
}

static void sendEvent(int type) {
    if (!nivoAppHandler) return;
    AppEvent event;
    memset(&event, 0, sizeof event);
    event.type = type;
    nivoAppHandler(&event);
}

void nivoSendDisplayEvent(void) {
    sendEvent(APP_EVENT_DISPLAY);
}

void nivoDragForgetScreen(Screen *screen) {
    if (screen && nivoDrag.screen == screen) nivoDrag.screen = nullptr;
}

void nivoGetDeviceSize(int *width, int *height) {
    if (width) *width = nivoWindow.deviceWidth;
    if (height) *height = nivoWindow.deviceHeight;
}

// GLUT callbacks.

void nivoGlutDisplay(void) {
    if (nivoWindow.display) nivoWindow.display(nullptr);
}

void nivoGlutIdle(void) {
    if (nivoWindow.idle) nivoWindow.idle(nullptr);
}

void nivoGlutReshape(int width, int height) {
    if (!nivoWindow.fullScreen) {
        nivoWindow.windowedWidth = width;
        nivoWindow.windowedHeight = height;
    }
    if (nivoWindow.reshape) nivoWindow.reshape(nullptr);
}

// GLUT's button states pass through as they are.
static_assert(GLUT_DOWN == INPUT_DOWN && GLUT_UP == INPUT_UP, "GLUT button states");

static void sendInput(InputEvent *event) {
    if (nivoWindow.input) nivoWindow.input(event);
}

void nivoGlutMouse(int button, int state, int x, int y) {
    // freeglut reports the wheel as buttons 3 and 4 (and more for tilting);
    // a wheel turn is not a click, so it does not reach the buttons.
    if (button < GLUT_LEFT_BUTTON || button > GLUT_RIGHT_BUTTON) return;
    InputEvent event;
    memset(&event, 0, sizeof event);
    event.modifiers = glutGetModifiers();
    event.button = button + 1;
    event.state = state;
    event.x = x;
    event.y = y;
    sendInput(&event);
}

// Motion and keys: an InputEvent with the key (0 for motion) and the position.
static void sendKeyOrMotion(int key, int x, int y) {
    InputEvent event;
    memset(&event, 0, sizeof event);
    event.key = key;
    event.x = x;
    event.y = y;
    sendInput(&event);
}

void nivoGlutMotion(int x, int y) {
    sendKeyOrMotion(0, x, y);
}

void nivoGlutKeyboard(unsigned char key, int x, int y) {
    sendKeyOrMotion(key, x, y);
}

// Special keys share the key field with characters: the two are not told apart.
void nivoGlutSpecial(int key, int x, int y) {
    sendKeyOrMotion(key, x, y);
}

// Hooks.

void nivoGLInit(InputEvent *event) {
    (void)event;
    nivoViewDefaults();
    int width = 0, height = 0;
    nivoQueryWindowSize(&width, &height);
    glViewport(0, 0, width, height);
    nivoSetViewSize(width, height);
    nivoInitViewExtent(width, height);
    glClearColor(nivoView.clearR, nivoView.clearG, nivoView.clearB, 0);

    glShadeModel(GL_SMOOTH);
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_DEPTH_TEST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    nivoSetupLighting();
}

void nivoDisplayHook(InputEvent *event) {
    (void)event;
    sendEvent(APP_EVENT_DISPLAY);
}

void nivoIdleHook(InputEvent *event) {
    (void)event;
    sendEvent(APP_EVENT_IDLE);
}

void nivoReshapeHook(InputEvent *event) {
    (void)event;
    int width = glutGet(GLUT_WINDOW_WIDTH), height = glutGet(GLUT_WINDOW_HEIGHT);
    if (width <= 0) return;
    nivoSetViewSize(width, height);
    glViewport(0, 0, width, height);
    sendEvent(APP_EVENT_RESHAPE);
}

static void pressButtonAt(int x, int y) {
    Button *button = nivoButtonAt(x, y);
    if (button) nivoPressButton(button->name);
}

// A gesture becomes its own event; nothing else happens for it.
static AppEvent gestureEvent(const InputEvent *e) {
    AppEvent out = {};
    out.type = APP_EVENT_GESTURE + (e->state - INPUT_GESTURE);
    if (e->state == INPUT_GESTURE) out.value = e->value;
    return out;
}

// Every press or release forgets the drag before it. A release that ends no
// drag presses the button under it; a press starts a drag and fires a button
// that acts on the press.
static AppEvent buttonEvent(const InputEvent *e) {
    AppEvent out = {};
    if (e->state == INPUT_UP) {
        nivoDrag.mouseButton = 0;
        if (!nivoDrag.dragged) pressButtonAt(e->x, e->y);
        out.type = APP_EVENT_MOUSE;
        out.x = e->x;
        out.y = e->y;
    }
    nivoDrag.screen = nullptr;
    nivoDrag.dragged = 0;
    nivoDrag.pressOnScreen = 0;
    if (e->state == INPUT_DOWN) {
        nivoDrag.mouseButton = e->button;
        nivoDrag.screen = nivoScreenAt(e->x, e->y);
        if (nivoDrag.screen) {
            nivoDrag.pressOnScreen = 1;
            nivoDrag.startX = e->x;
            nivoDrag.startY = e->y;
        }
        Button *front = nivoButtonAt(e->x, e->y);
        // The action may delete screens, the one under the press included;
        // the drag then forgets it (nivoDragForgetScreen).
        if (front && front->actOnPress) nivoPressButton(front->name);
        out.type = APP_EVENT_MOUSE;
        out.x = e->x;
        out.y = e->y;
        out.button = e->button;
    }
    return out;
}

// Motion (or a key) while a button is held is a drag. Once the pointer has
// gone more than the click distance from a press on a screen, that screen's
// content follows it; *scrolled tells whether the screen could scroll.
static AppEvent motionEvent(const InputEvent *e, int *scrolled) {
    AppEvent out = {};
    // Without a handler there is no drag either: only clicks are resolved.
    if (!nivoAppHandler || !nivoDrag.mouseButton || e->state != INPUT_DOWN) return out;
    out.type = APP_EVENT_DRAG;
    out.x = e->x;
    out.y = e->y;
    out.button = nivoDrag.mouseButton;
    if (!nivoDrag.dragged && nivoDrag.pressOnScreen &&
        (abs(nivoDrag.startX - e->x) > NIVO_CLICK_SLOP ||
         abs(nivoDrag.startY - e->y) > NIVO_CLICK_SLOP))
        nivoDrag.dragged = 1;
    if (nivoDrag.dragged) {
        // Content follows the pointer on both axes; a deleted screen (null
        // here) scrolls no more.
        *scrolled =
            nivoScrollScreen(nivoDrag.screen, nivoDrag.startX - e->x, nivoDrag.startY - e->y);
        nivoDrag.startX = e->x;
        nivoDrag.startY = e->y;
    }
    return out;
}

static AppEvent keyEvent(const InputEvent *e) {
    AppEvent out = {};
    out.type = APP_EVENT_KEY;
    out.x = e->x;
    out.y = e->y;
    out.key = e->key;
    return out;
}

void nivoInputHook(InputEvent *event) {
    if (!event) return;
    AppEvent out;
    int scrolled = 0;
    switch (event->state) {
        case INPUT_GESTURE:
        case INPUT_GESTURE_A:
        case INPUT_GESTURE_B:
        case INPUT_GESTURE_C:
        case INPUT_GESTURE_D:
            out = gestureEvent(event);
            break;
        default:
            out = event->button ? buttonEvent(event) : motionEvent(event, &scrolled);
            // A key is a key, whatever else came with it; a drag it made
            // still scrolls.
            if (event->key) out = keyEvent(event);
            break;
    }
    if (!nivoAppHandler) return;
    if (scrolled)
        nivoSendDisplayEvent();
    else
        nivoAppHandler(&out);
}
