// app: the kit application's interface, the one that main, the tests, the
// fuzzers and the benchmarks use: the state record `app` with its
// enumerations, the kit's records and action steps, and the operations
// outside callers reach, grouped by the file of the folder that holds them.
// What only the folder's own files share is in app/internal.h.
// Needs: render (Renderer), toolkit (Screen, Button), core.
#pragma once

#include "render/render.h"

struct Button;
struct Screen;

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

// ---- Kit records (kitdb.cpp) ----

#define KIT_TEXT_MAX 63

// One record of "database.tcl": the root is the whole model, inner records
// are assemblies, leaves single parts.
typedef struct KitRecord {
    char *name;            // display name
    char *key;             // names the part's model files, its button and its icon
    char *parentKey;       // key of the record it was placed under; "root" for the root
    Button *button;        // its part button in the current bar, or null
    float scatter[3];      // how far it was scattered when last started, per axis
    int placed;            // 1 once glued; kept in the saved state
    int modelId;           // renderer id of its model in the scene, 0 for none
    int declaredCount;     // parts its line announces; 0 for a single part
    KitRecord *firstChild; // its parts, in file order
    KitRecord *nextSibling;
} KitRecord;

// ---- Action steps (actions.cpp) ----

enum ActionStepKind {
    STEP_XYZ = 1,
    STEP_TXYZ = 2,
    STEP_AXIS = 3,
    STEP_ALSO = 4,
    STEP_NOREVERSE = 5,
    STEP_MOVE = 6
};

enum ActionStepState { STEP_AT_START = 1, STEP_FORWARDS = 2, STEP_AT_END = 3, STEP_BACKWARDS = 4 };

// One timed motion of an action of "actions.tcl".
typedef struct ActionStep {
    int kind;
    int state;
    float x, y, z; // amounts at full progress: distance (move) or degrees
    float p;       // point turned about (txyz, axis)
    float q;       // point giving the axis direction from p (axis)
    float lastTime;
    float progress;
    float waited;
    float delayForward;
    float delayBackward;
    char *objectName;
    ActionStep *next;
} ActionStep;

// ---- Saved state and sounds (state.cpp) ----

#define APP_STATE_FILE        "saved_state.dat"
#define APP_STATE_SIZE        1024
#define APP_STATE_MAX_RECORDS (APP_STATE_SIZE - 3) // the root's flag is packed, not stored
#define APP_SOUND_CACHE_SIZE  12

enum SoundEffect { SOUND_SELECT = 0, SOUND_MOVED = 1, SOUND_DONE = 2, SOUND_INPLACE = 3 };

typedef struct SoundCache {
    int count;
    char *paths[APP_SOUND_CACHE_SIZE];
    unsigned char *images[APP_SOUND_CACHE_SIZE];
    int sizes[APP_SOUND_CACHE_SIZE];
} SoundCache;

// ---- View options (options.cpp) ----

#define APP_VIEW_OPTIONS 10

// The options' places in App.viewOptions (not the order of their bar).
enum ViewOption {
    VIEW_WIREFRAME = 0,
    VIEW_TEXTURES,
    VIEW_TRANSPARENCY,
    VIEW_LIGHTING,
    VIEW_NORMALS,
    VIEW_REFLECT,
    VIEW_MIRROR,
    VIEW_POINTS,
    VIEW_TRIANGLES,
    VIEW_LINES
};

// ---- The state record ----

// Every button and screen pointer is null until its screen is made; the
// toolkit's setters ignore null. What only one file keeps between calls (a
// reader's place in its file, the path buffers, the load queue, the last
// event) stays out of App, in that file's own globals beside its includes,
// so that appSetDefaults leaves it as it is.
typedef struct App {
    // start-up (app.cpp): folders and the command line
    const char *appFolder;   // the application's own data: button images, sounds, the kit
    const char *modelFolder; // the folder that holds the kit folder
    const char *uiFolder;    // sub-folder of appFolder with the button images
    int smallDevice;         // a device option was given: no splash, no full-screen,
                             // web or exit button
    int exitAfterLoad;       // TESSARY_EXIT_AFTER_LOAD was set at start-up: the program
                             // ends once its first load is complete

    // window (app.cpp, frame.cpp on a reshape or Space, screens.cpp)
    int width, height;   // window size in pixels, read back from the toolkit
    int fullScreen;      // 1 while the window covers the screen
    float background[3]; // clear colour red, green, blue, set with the fixed screens

    // fixed screens and the menu (screens.cpp)
    Screen *splash;           // APP_SPLASH_PENDING, then the splash while it is up, then
                              // null (at once in device mode)
    Screen *screen;           // "screen", the full window, holding the axis handles
    Screen *topLeft;          // "topleft": the menu button, the menu's row and column
    Screen *topRight;         // "topright": the drag-mode buttons
    Button *menuButton;       // "menu", opens and closes the menu
    Button *fullScreenButton; // the menu's full-screen toggle (none in device mode)
    Button *webButtons[2];    // the menu's two web pages (none in device mode)
    Button *diffButtons[4];   // restart at difficulty 0 to 3 ("diff0" to "diff3")
    Button *exitButton;       // "cancel", ends the program (none in device mode)
    Button *rotateButton;     // drag modes of the view: rotate, pan, zoom
    Button *panButton;
    Button *zoomButton;
    Button *stickyButtons[3]; // sticky drag modes moving the part along x, y, z
    Button *axisHandles[6];   // on "screen": minus and plus end of x, then y, then z
    int menuOpen;             // 1 while the menu's row and column are shown

    // bottom bar and modes (bars.cpp)
    Screen *bottom;          // "bottom" in its current form
    Button *modeButtons[3];  // "build", "paint", "play"
    int modeButtonsExpanded; // 1 while the two other modes show above the current one
    Button *barGlueButton;   // the parts bar's hidden "glue" tick, or null
    int barNextX;            // x behind the parts bar's last button, where paint goes on
    int mode;                // AppMode

    // kit tree (kitdb.cpp) and the build game (game.cpp)
    KitRecord *root;          // the whole kit; null until "database.tcl" is read
    KitRecord *assembly;      // the assembly whose parts the parts bar offers
    KitRecord *part;          // the record being placed, painted, or last started
    int difficulty;           // 0 to 3: axes a started part is scattered along; saved
    int loading;              // 1 from queuing an assembly's parts to its pending bar
    int pendingBar;           // PendingBar: built when the load queue runs dry
    KitRecord *pendingRecord; // whose parts bar the pending bar shows
    int axisModel;            // renderer id of the gizmo "axis.mod", 0 for none
    int partModel;            // renderer id of the part placed or painted, 0 for none
    int placing;              // 1 from starting a part until the next loading bar
    float unit;               // handle distance; a part snaps within 1 per cent of it
    float offset[3];          // how far the part stands from its home, per axis
    float home[3];            // where the view turns about and the part belongs
    int inPlace[3];           // 1 for each axis along which the part is home

    // drags (frame.cpp, bars.cpp, game.cpp)
    int dragMode;      // DragMode: what a drag with the mouse does
    int savedDragMode; // given back when a held button or handle is let go

    // view options (options.cpp)
    int viewOptions[APP_VIEW_OPTIONS]; // by ViewOption; the renderer draws with them

    // paint mode (paint.cpp)
    char *paintImage;     // the texture chosen in the paint bar (own copy)
    Screen *bucketScreen; // "bucket", the grid of replacement images
    int bucketCount;      // images the bucket offers
    int bucketRows;       // rows of the grid
    int bucketX, bucketY; // the grid's placement
    int bucketIndex;      // the next button's place in its row
    int bucketStep;       // distance from one button to the next
    int bucketRowX;       // x at which a row begins

    // actions (actions.cpp)
    int actionCount;                      // actions that received a first step
    ActionStep *actions[APP_MAX_ACTIONS]; // first step of each, in file order

    // the renderer's whole state; its address goes to every renderer call
    Renderer renderer;
} App;

extern App app;

// ---- Start-up, paths and the clock (app.cpp) ----

// Start-up: fills `app`, reads the command line, opens the window, checks
// for the kit and reads its three data files. Ends the process with code 1
// when the kit's "database.tcl" is missing.
// With the environment variable TESSARY_EXIT_AFTER_LOAD set (not empty) at
// start-up the program ends with code 0 once its first load is complete,
// for unattended runs such as the memory check of scripts/valgrind.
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
const char *appUiPath(const char *file);
const char *appAudioPath(const char *file);
const char *appKitPath(const char *file);
const char *appKitImagePath(const char *name);

// The application's clock in milliseconds.
double appNow(void);

// ---- Kit database (kitdb.cpp) ----
// The kit's tree of records read from "database.tcl". Beside the tree the
// reader keeps an index of its keys, so reading and finding stay linear
// however large or deep the kit is; and walks over a tree keep what they
// still have to visit on the heap, never on the call stack. Also the reader
// of "custom.tcl", from which nothing is taken.

// Starts a new read of "database.tcl": the next record goes under the root.
void appStartDatabase(void);
// Line handlers for tokParseFile; the user pointer is the App.
void appDatabaseLine(void *user);
void appCustomLine(void *user);

// Releases the records of a list, their subtrees and texts; the caller
// clears its pointer (a kit read again, the tests and the fuzzers).
void appFreeRecords(KitRecord *first);

int appIsRecordFull(const KitRecord *record);
// The first record with the key in a walk of the tree that takes a record,
// its subtree, then its next sibling; "root" names the root.
KitRecord *appFindRecord(App *a, const char *key);
KitRecord *appFindRecordFrom(KitRecord *record, const char *key);
int appChildCount(const KitRecord *record);
int appUnplacedCount(const KitRecord *record);
// Records in the subtree of a list: the list's records and their descendants.
int appRecordCount(const KitRecord *first);
// A statistic of the key index of the tree last read: the most places a
// lookup of one key reads (1 when every key sits where it hashes); 0 with no
// index.
int appKitIndexLongestProbe(void);
// A statistic of the reading since the last appStartDatabase: the steps the
// climbs from full records took, counted in records passed or in rotations
// of the index's trees. It grows with the records read, times a logarithm of
// their number, however the keys repeat.
long long appKitIndexClimbWork(void);

// ---- Saved state and sounds (state.cpp) ----
// The build game's progress in "saved_state.dat" (a version byte, an 8-bit
// sum, the difficulty and the placed flag of every record below the root in
// post-order), and the four sound effects with their cache of file images.

void appClearPlaced(KitRecord *first);
int appPackPlaced(const KitRecord *first, unsigned char *buffer);
int appUnpackPlaced(KitRecord *first, const unsigned char *buffer);
// Writes the state through a temporary file and a rename, so an interrupted
// write never leaves a half file. 1 when written. A kit of more records than
// the state holds is not saved (said once on the console). A write that
// fails (a read-only folder, a full disk) keeps the old file whole; the
// console says so at the first failure ("Cannot save progress to %s") and
// again when saving works once more ("Progress saved again to %s").
int appSaveState(void);
void appLoadState(void);

void appPlaySound(int effect);
int appPlayWav(const char *path, int useCache);
void appStopSound(void);
// The cache of sound files, null before the first sound.
const SoundCache *appSoundCacheState(void);
// How many times an effect was asked for since the program started.
int appSoundCount(int effect);

// ---- The build game (game.cpp) ----
// The user works inside one assembly whose parts load into the scene one per
// frame; a chosen part is shown scattered from its home with the axis gizmo
// and handles, dragged back axis by axis, snapped within 1 per cent of the
// handle distance, and glued; a finished assembly hands over to its parent.

float appRandomRange(float a, float b);
// Moves the part being placed and its gizmo; snaps and glues.
void appDragPart(int modelId, float dx, float dy, float dz);
void appGluePart(const char *name);
void appRestart(void);
void appReloadPart(void);
void appPartButton(const char *name);
// The next record the load queue loads, or null.
KitRecord *appQueuedRecord(void);

// ---- Events and the frame (frame.cpp) ----

struct AppEvent;

void appHandleEvent(AppEvent *event);
void appDisplay(void);
void appSetProjection(void);

// ---- Fixed screens, splash and menu (screens.cpp) ----

void appShowSplash(void);
void appCloseSplash(const char *name);
void appBuildScreens(void);
void appMenuButton(const char *name);
void appOpenWeb(const char *name);
void appLockedOptionButton(const char *name);

// ---- Bottom bar and mode buttons (bars.cpp) ----

void appModeButton(const char *name);
void appTouchButton(const char *name);
void appRestartButton(const char *name);

// ---- View options (options.cpp) ----

// One view option. A toggle's state stands for a departure from the
// option's default: state 0 ("off_" image) always gives defaultValue, state
// 1 ("on_" image) gives onValue.
typedef struct ViewOptionEntry {
    const char *name;                           // its button, and its images after the prefix
    int index;                                  // its place in App.viewOptions (ViewOption)
    void (*set)(Renderer *renderer, int value); // the renderer's setter
    int defaultValue;                           // the value at start, after a reshape and a reload
    int level;                                  // the lowest difficulty that offers it
    int onValue;                                // the value its toggle's state 1 gives
} ViewOptionEntry;

// The option names in the order of the options bar, which differs from the
// order of App.viewOptions, followed by a null entry that ends the list.
extern const char *const appViewOptionNames[APP_VIEW_OPTIONS + 1];
// The view options in the same order, which the kit generator's images of
// them follow too; each entry's name is the one of appViewOptionNames.
extern const ViewOptionEntry appViewOptionTable[APP_VIEW_OPTIONS];

// 1 when the option at bar position i is locked at the difficulty: below
// its level it is shown locked, and pressing it opens the menu.
int appViewOptionLocked(int position, int difficulty);
void appViewOptionButton(const char *name);
void appDefaultViewOptions(void);

// ---- Actions (actions.cpp) ----
// The kit's scripted animations from "actions.tcl": at most 16 actions, each
// a list of timed steps that turn or slide a model of the scene, played from
// the play bar's toggles and advanced every frame.

// Starts a new read of "actions.tcl" (no action, no pending delays).
void appStartActions(void);
void appActionsLine(void *user);
// Releases every action's steps and leaves no action (a kit read again, the
// tests and the fuzzers).
void appFreeActions(void);
void appScaleActionDelays(void);
void appActionButton(const char *name);
void appAnimateActions(void);
void appResetActions(void);

// ---- Paint mode (paint.cpp) ----
// The texture images of a single part appear at the end of the parts bar;
// pressing one opens the "bucket" of replacement images from the kit's
// "textures" and "bonus" folders; a pick copies that image over the part's
// texture file in the kit folder and shows the part again.

void appPaintImageButton(const char *name);
void appPickTexture(const char *name);
// Copies folder/file over the kit's texture file `target` and prints the
// three copy lines, and a fourth with the reason when the copy failed (the
// texture then stays whole). A target that would leave the kit folder is
// refused. 1 when the file was replaced.
int appCopyImage(const char *folder, const char *file, int reserved, const char *target);
