// window: the toolkit's one GLUT window and the way input reaches the
// application. GLUT calls small callbacks that fill an InputEvent and call one
// of five window hooks (init, display, reshape, input, idle); the hooks that
// nivoInit installs do the toolkit's work and hand the application's handler
// an AppEvent. On the way, clicks on buttons are resolved here (a release
// that was not a drag presses the front-most button under the pointer; some
// buttons also fire on the press) and a drag inside a screen scrolls it.
// Also full screen and back to a window of remembered size, and the end of a
// frame: the screens drawn over the scene, the buffers swapped, a 30 ms pause.
// Needs: screen, view, font, draw, platform/plat_time, freeglut, OpenGL.
#pragma once

struct Screen;

enum AppEventType {
    APP_EVENT_NONE = 0,    // pointer moved with no button held, or key 0
    APP_EVENT_DRAG = 1,    // the pointer moved while a mouse button is held
    APP_EVENT_MOUSE = 2,   // a mouse button went down (button set) or up (button 0)
    APP_EVENT_KEY = 3,     // a character or a special key, in the same field
    APP_EVENT_UNUSED = 4,  // never sent
    APP_EVENT_RESHAPE = 5, // the window size changed; read it with nivoQueryWindowSize
    APP_EVENT_DISPLAY = 6, // draw a frame
    APP_EVENT_IDLE = 7,    // draw a frame
    APP_EVENT_GESTURE = 8, // a gesture with a value
    // Gestures without a value (input states 3 to 6); no window-system
    // input produces them.
    APP_EVENT_GESTURE_A = 9,
    APP_EVENT_GESTURE_B = 10,
    APP_EVENT_GESTURE_C = 11,
    APP_EVENT_GESTURE_D = 12
};

// Handed to the application's handler, zeroed before each use.
typedef struct AppEvent {
    int type;    // AppEventType
    int x, y;    // pointer position in window pixels for types 1, 2 and 3
    int key;     // type 3: character code 0..255 or GLUT special-key code
    float value; // type 8: the gesture value
    int button;  // 1 left, 2 middle, 3 right; 0 none
} AppEvent;

typedef void (*AppEventHandler)(AppEvent *event);

// What an InputEvent says happened. Pointer motion and keys come as
// INPUT_DOWN with button 0; the gestures map one to one onto the
// application's gesture events, which no window-system input produces.
enum InputState {
    INPUT_DOWN = 0,      // a mouse button went down (GLUT_DOWN)
    INPUT_UP = 1,        // a mouse button came up (GLUT_UP)
    INPUT_GESTURE = 2,   // a gesture with a value: APP_EVENT_GESTURE
    INPUT_GESTURE_A = 3, // and so on up to APP_EVENT_GESTURE_D
    INPUT_GESTURE_B = 4,
    INPUT_GESTURE_C = 5,
    INPUT_GESTURE_D = 6
};

// Filled by a GLUT callback and handed to the input hook.
typedef struct InputEvent {
    int reserved;  // 0
    int key;       // character 0..255 or special-key code; 0 for the mouse
    int modifiers; // mouse buttons: glutGetModifiers(); not passed on
    int button;    // mouse buttons: GLUT's number + 1; 0 otherwise
    int state;     // InputState
    int x, y;
    float value; // gesture value
} InputEvent;

typedef void (*WindowHook)(InputEvent *event);

typedef struct WindowHooks {
    WindowHook init, display, reshape, input, idle;
    int frameCount;                    // +1 on every buffer swap
    int windowedWidth, windowedHeight; // what leaving full screen restores
    int deviceWidth, deviceHeight;     // a device's screen; never set on the desktop
    int fullScreen;
} WindowHooks;

// The input hook's memory of the current press.
typedef struct DragState {
    struct Screen *screen; // the screen under the press, or null
    int startX, startY;    // the press, then the last scroll step
    int dragged;           // 1 once the pointer moved more than 5 pixels
    int mouseButton;       // the held button as in InputEvent.button; 0 none
    // 1 when the press lay on a screen, kept when that screen is deleted: a
    // long move is still a drag, not a click on whatever lies under the
    // release.
    int pressOnScreen;
} DragState;

extern WindowHooks nivoWindow;
extern DragState nivoDrag;
extern AppEventHandler nivoAppHandler;

// Opens the window with the toolkit's hooks, sets up GL, the view and the
// fonts. Called once.
void nivoInit(const char *title, int width, int height, int fullScreen, AppEventHandler handler);
// Runs GLUT's main loop; does not return.
void nivoMainLoop(void);
void nivoGlutMainLoop(void);
void nivoCreateWindow(const char *title, WindowHook init, WindowHook display, WindowHook reshape,
                      WindowHook input, WindowHook idle, int width, int height, int fullScreen);
void nivoQueryWindowSize(int *width, int *height);
void nivoGetWindowSize(int *width, int *height);
void nivoSetFullScreen(int on);
// Resizes the window and centres it on the screen.
void nivoSetWindowSize(int width, int height);
void nivoSwapBuffers(void);
void nivoSendDisplayEvent(void);

// Draws every screen over the scene, swaps the buffers and pauses 30 ms.
void nivoEndFrame(void);
// The drawing part of nivoEndFrame, up to (not including) the swap.
void nivoDrawOverlay(void);

// What the screens ask of the window; they leave its records alone.
// The drag stops following a screen that is being deleted.
void nivoDragForgetScreen(struct Screen *screen);
// The device's screen size; 0 x 0 on the desktop, where nothing sets it.
void nivoGetDeviceSize(int *width, int *height);

// GLUT callbacks.
void nivoGlutDisplay(void);
void nivoGlutReshape(int width, int height);
void nivoGlutKeyboard(unsigned char key, int x, int y);
void nivoGlutSpecial(int key, int x, int y);
void nivoGlutMouse(int button, int state, int x, int y);
void nivoGlutMotion(int x, int y);
void nivoGlutIdle(void);

// The hooks nivoInit installs.
void nivoGLInit(InputEvent *event);
void nivoDisplayHook(InputEvent *event);
void nivoReshapeHook(InputEvent *event);
void nivoInputHook(InputEvent *event);
void nivoIdleHook(InputEvent *event);
