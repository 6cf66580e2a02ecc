// app: the kit application's one state record `app`, its enumerations, the
// start-up, the end on a quit signal, and the path helpers with which every
// part of the application names a file under the application's folders.
// Needs: render (Renderer), toolkit (Screen, Button), core, POSIX signals.
#pragma once

#include "render/render.h"

struct Button;
struct Screen;
struct KitRecord;
struct ActionStep;

#define APP_NAME        "Tessary"
#define APP_EDITION     "Falvane"
#define APP_VERSION     "6.2"
#define APP_MAX_ACTIONS 16
#define APP_PATH_SIZE   1024

enum AppMode { APP_MODE_BUILD = 1, APP_MODE_PAINT = 2, APP_MODE_PLAY = 3 };

enum DragMode {
    DRAG_NONE = 0,
    DRAG_ROTATE = 1,
    DRAG_PAN = 2,
    DRAG_ZOOM = 3,
    DRAG_MOVE_X = 4,
    DRAG_MOVE_Y = 5,
    DRAG_MOVE_Z = 6
};

enum PendingBar { PENDING_NONE = 0, PENDING_PARTS = 1, PENDING_OPTIONS = 2, PENDING_PLAY = 3 };

// The splash field holds this marker while the splash is still to be shown.
#define APP_SPLASH_PENDING ((Screen *)1)

typedef struct App {
    const char *appFolder;
    const char *modelFolder;
    const char *uiFolder;
    float background[3];
    int axisModel;
    int partModel;
    Button *axisHandles[6];
    Button *menuButton;
    Button *rotateButton;
    Button *panButton;
    Button *zoomButton;
    Button *webButtons[2];
    Button *diffButtons[4];
    Button *exitButton;
    Button *fullScreenButton;
    Button *stickyButtons[3];
    Button *barGlueButton;
    Button *modeButtons[3];
    int placing;
    int fullScreen;
    int menuOpen;
    int modeButtonsExpanded;
    int smallDevice;
    float unit;
    float offset[3];
    float home[3];
    int inPlace[3];
    int loading;
    int width;
    int height;
    int barNextX;
    int difficulty;
    int dragMode;
    int savedDragMode;
    int viewOptions[10];
    KitRecord *root;
    KitRecord *assembly;
    KitRecord *part;
    char *paintImage;
    Renderer renderer;
    Screen *splash;
    Screen *screen;
    Screen *topLeft;
    Screen *topRight;
    Screen *bottom;
    int mode;
    int pendingBar;
    KitRecord *pendingRecord;
    Screen *bucketScreen;
    int bucketCount;
    int bucketRows;
    int bucketX;
    int bucketY;
    int bucketIndex;
    int bucketStep;
    int bucketRowX;
    int actionCount;
    ActionStep *actions[APP_MAX_ACTIONS];
} App;

extern App app;

// Start-up: fills `app`, reads the command line, opens the window, checks
// for the kit and reads its three data files. Ends the process with code 1
// when the kit's "database.tcl" is missing.
void appInit(int argc, char **argv);
// The first step of appInit: every field zero, then the initial values.
void appSetDefaults(void);
// The command-line step of appInit on its own: device options and the full
// screen flags.
void appReadCommandLine(int argc, char **argv);
// Reads the kit's data files from the kit folder (database, custom, actions)
// and scales the action delays.
void appReadKitFiles(void);

// Paths in two rotating buffers each: a result stays valid until the
// second-next call of the same function. A path that would not fit its
// buffer gives "" (names no file) rather than a cut name.
const char *appAppPath(const char *sub, const char *file);
const char *appModelPath(const char *sub, const char *file);
const char *appUiPath(const char *file);
const char *appAudioPath(const char *file);
const char *appKitPath(const char *file);
const char *appKitImagePath(const char *name);

// SIGTERM and SIGINT end the program as Esc does (exit code 0; the progress
// is saved after every glue). The handlers only note the signal: the next
// event, and frames run continuously, ends the program.
void appWatchQuitSignals(void);
// The signal noted since appWatchQuitSignals, or 0.
int appQuitRequested(void);

// The application's clock in milliseconds.
double appNow(void);
