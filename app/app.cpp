// app: start-up (defaults, command line, the window, the kit's data files),
// the path helpers and the clock.
#include "app/internal.h"
#include "core/file.h"
#include "core/str.h"
#include "core/tok.h"
#include "platform/plat_fs.h"
#include "toolkit/toolkit.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Start-up works on one shared record, `app`: appInit resets it, lets the command line override
// the defaults, opens the window from the result and then has the kit files parsed into it. The
// path helpers read the folders kept there, so they depend on the defaults being set, and fall
// back to fixed names when a folder is null. Quit signals take a separate route, through a flag
// that is set asynchronously and polled by appQuitRequested.
App app;

// appAppPath's two buffers, written in turn so that a result stays valid
// until the second-next call; the toggle names the buffer written last.
static char appAppPathBuffers[2][APP_PATH_SIZE];
static int appAppPathToggle = 0;
// appModelPath's two buffers and toggle, used the same way.
static char appModelPathBuffers[2][APP_PATH_SIZE];
static int appModelPathToggle = 0;

// Joins the pieces with the platform separator; a null file leaves out the last separator too, so
// "." and "ui" give just the folder path.
static const char *formatPath(char (*buffers)[APP_PATH_SIZE], int *toggle, const char *folder,
                              const char *sub, const char *file) {
    *toggle ^= 1;
    char *out = buffers[*toggle];
    // snprintf returns the length the whole path needs: 1023 characters still fit with the
    // terminator, 1024 are refused.
    int n;
    if (file)
        n = snprintf(out, APP_PATH_SIZE, "%s%s%s%s%s", folder, PLAT_SEPARATOR_TEXT, sub,
                     PLAT_SEPARATOR_TEXT, file);
    else
        n = snprintf(out, APP_PATH_SIZE, "%s%s%s", folder, PLAT_SEPARATOR_TEXT, sub);
    if (n < 0 || n >= APP_PATH_SIZE) out[0] = 0; // refused: a cut path would name another file
    return out;
}

const char *appAppPath(const char *sub, const char *file) {
    return formatPath(appAppPathBuffers, &appAppPathToggle, app.appFolder ? app.appFolder : ".",
                      sub ? sub : "", file);
}

const char *appModelPath(const char *sub, const char *file) {
    return formatPath(appModelPathBuffers, &appModelPathToggle,
                      app.modelFolder ? app.modelFolder : ".", sub ? sub : "", file);
}

const char *appUiPath(const char *file) {
    return appAppPath(app.uiFolder ? app.uiFolder : "ui", file);
}
const char *appAudioPath(const char *file) {
    return appAppPath("audio", file);
}
const char *appKitPath(const char *file) {
    return appModelPath("falvane", file);
}

// Looks under appFolder, whereas appKitPath looks under modelFolder.
const char *appKitImagePath(const char *name) {
    char inner[256];
    int n =
        snprintf(inner, sizeof inner, "%s%s%s.tga", "nivo", PLAT_SEPARATOR_TEXT, name ? name : "");
    if (n < 0 || n >= (int)sizeof inner) return ""; // refused, as formatPath refuses
    return appAppPath("falvane", inner);
}

double appNow(void) {
    return nivoGetTime();
}

void appReadCommandLine(int argc, char **argv) {
    static const struct {
        const char *option;
        int device, width, height;
    } devices[] = {{"-ipad", 1, 1024, 768},
                   {"-iphone", 1, 480, 320},
                   {"-iphone4s", 1, 960, 640},
                   {"-iphone5", 1, 1136, 640}};
    // Unknown arguments are skipped, and a later device option wins: "-ipad -iphone" leaves 480 by
    // 320.
    for (int i = 0; i < argc; i++) {
        const char *arg = argv[i];
        if (!arg || !arg[0]) continue;
        // The program always starts full screen: "-window" asks for nothing else.
        if (strcmp(arg, "-fullscreen") == 0 || strcmp(arg, "-window") == 0) app.fullScreen = 1;
        for (const auto &d : devices) {
            if (strcmp(arg, d.option) != 0) continue;
            app.smallDevice = 1;
            app.width = d.width;
            app.height = d.height;
        }
    }
}

// Before a repeated read, appFreeActions must run: appStartActions forgets the last step but keeps
// the lists, and addStep would then append through a null tail.
void appReadKitFiles(void) {
    static const struct {
        const char *file;
        TokenLineHandler handler;
    } files[] = {{"database.tcl", appDatabaseLine},
                 {"custom.tcl", appCustomLine},
                 {"actions.tcl", appActionsLine}};
    appStartDatabase();
    appStartActions();
    for (const auto &f : files) {
        char buffer[APP_PATH_SIZE];
        // The local copy keeps the path intact even if the rotating buffers are reused during
        // parsing.
        nivoStrCopyN(appKitPath(f.file), buffer, sizeof buffer);
        tokParseFile(buffer, "#", 1, f.handler, &app);
    }
    // Scales in place, so once per read: a delay of 2 on a step of 90, 0, 0 becomes 2/90, about
    // 0.022.
    appScaleActionDelays();
}

void appSetDefaults(void) {
    // Drops every pointer without freeing it, so anything `app` owns must be released beforehand.
    memset(&app, 0, sizeof app);
    // The folders point at string literals and must not be freed.
    app.appFolder = ".";
    app.modelFolder = ".";
    app.uiFolder = "ui";
    app.background[0] = app.background[1] = app.background[2] = 0.25f;
    app.dragMode = DRAG_ROTATE;
    app.width = 1024;
    app.height = 768;
    app.fullScreen = 1;
    app.difficulty = 2;
    app.mode = APP_MODE_BUILD;
    app.splash = APP_SPLASH_PENDING;
}

void appInit(int argc, char **argv) {
    appSetDefaults();
    // The fonts are the toolkit's: nivoInit loads them, once, with the window.
    fileInitSlots();
    // After the defaults, which would wipe the options, and before nivoInit, which takes the size
    // they choose.
    appReadCommandLine(argc, argv);
    if (app.smallDevice) {
        printf("iOS mode enabled\n");
        app.splash = nullptr;
    }
    // Once: the load queue runs dry after every load, not only the first.
    const char *exitAfterLoad = getenv("TESSARY_EXIT_AFTER_LOAD");
    app.exitAfterLoad = exitAfterLoad && exitAfterLoad[0];
    mdlInit(&app.renderer); // clears the renderer: its options are set after it
    appDefaultViewOptions();
    nivoInit(APP_NAME, app.width, app.height, app.fullScreen, appHandleEvent);
    nivoSetZoomLimits(0.6f, 2.0f);
    nivoGetWindowSize(&app.width, &app.height);
    printf("App folder %s\n", app.appFolder);
    printf("Model folder %s\n", app.modelFolder);

    const char *database = appKitPath("database.tcl");
    if (!fileExists(database)) {
        printf("%s data files are not found...\n", APP_EDITION);
        printf("%s\n", database);
        exit(1);
    }
    appReadKitFiles();
}
