// screens: the splash, the fixed screens "screen", "topleft" and
// "topright", the layout units, the menu and its buttons' actions.
#include "app/internal.h"
#include "platform/plat_web.h"
#include "toolkit/toolkit.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Clamps to 64..128 and drops the fraction, so buttons keep a usable size in narrow and wide
// windows: 50 gives 64, 100.7 gives 100, 160 gives 128.
int appButtonSize(float v) {
    if (v > 128) return 128;
    if (v < 64) return 64;
    return (int)v;
}

// Works from app.width and app.height as last stored, so nivoGetWindowSize must have filled them
// first. For 1280 x 720, k is 1.25: mp = 12.5, m = 12, b = 128 (160 clamped), s = 80, x0 = 153 and
// y0 = 579 (579.5 truncated).
AppLayout appLayout(void) {
    AppLayout l;
    float k = app.width / 1024.0f;
    l.mp = k * 10;
    l.m = (int)l.mp;
    l.b = appButtonSize(k * 128);
    l.s = appButtonSize(k * 64);
    l.x0 = (int)(l.b + 2 * l.mp);
    l.y0 = (int)(app.height - l.b - l.mp);
    return l;
}

// APP_SPLASH_PENDING is a non-null marker and no real screen, so it has to be ruled out before
// app.splash is used as one.
static int splashUp(void) {
    return app.splash && app.splash != APP_SPLASH_PENDING;
}

// The window size is stored even in device mode, where the function returns before it makes a
// splash or touches app.splash.
void appShowSplash(void) {
    nivoGetWindowSize(&app.width, &app.height);
    if (app.smallDevice) return;
    int w = app.width, h = app.height;
    nivoDeleteScreen("splash");
    Screen *s = nivoCreateScreen("splash", 0, 0, 0, w, h);
    nivoSetScreenMargin(s, 0);
    app.splash = s;
    nivoCreateImage(s, "white", 0, 0, 0, w, h, appUiPath("solid_white.tga"));
    // Fits a 4:3 picture to the shorter window side and centres it. 1280 x 720 gives 959 x 720 at
    // (160, 0); 600 x 800 gives 600 x 450 at (0, 175).
    float base, kx, ky;
    if (w >= h)
        base = (float)h, kx = 1.3333f, ky = 1;
    else
        base = (float)w, kx = 1, ky = 0.75f;
    float bw = base * kx, bh = base * ky;
    int x = (int)(w / 2 - bw / 2), y = (int)(h / 2 - bh / 2);
    nivoCreateButton(s, "welcome", x, y, 0, (int)bw, (int)bh, appKitImagePath("splash"), nullptr,
                     appCloseSplash);
}

// Does nothing unless a real splash is up. The button shares its action with the splash picture,
// so pressing either one goes on to the kit.
void appAddStartButton(void) {
    if (!splashUp()) return;
    AppLayout l = appLayout();
    nivoCreateButton(app.splash, "start", l.m, l.y0, 0, l.b, l.b, appUiPath("buildmode.tga"),
                     nullptr, appCloseSplash);
}

// The order matters: app.splash must be null before appBuildScreens, which returns at once while
// it is set, and appRestart runs once the screens exist.
void appCloseSplash(const char *name) {
    (void)name;
    nivoDeleteScreen("splash");
    app.splash = nullptr;
    appBuildScreens();
    appRestart();
}

static Button *pushButton(Screen *s, const char *name, int x, int y, int size, const char *image,
                          ButtonAction action) {
    Button *b = nivoCreateButton(s, name, x, y, 0, size, size, appUiPath(image), nullptr, action);
    nivoSetButtonAlpha(b, APP_FULL_ALPHA);
    return b;
}

// The menu's column under the menu button: full screen and the two web
// pages (none in device mode).
static void addMenuColumn(Screen *tl, const AppLayout &l) {
    // Cleared before the device-mode return, so after a rebuild these never point at buttons of
    // the deleted screen.
    app.fullScreenButton = nullptr;
    app.webButtons[0] = app.webButtons[1] = nullptr;
    if (app.smallDevice) return;
    // Each entry sits b + m below the one before. At width 1024 (m = 10, b = 128) the column
    // starts at 148, 286 and 424.
    int y = l.m + l.b + l.m;
    // The toggle starts from app.fullScreen, so a rebuilt menu shows the current state.
    app.fullScreenButton = nivoCreateToggleButton(
        tl, "fullscreen", l.m, y, 0, l.b, l.b, appUiPath("on_fullscreen.tga"),
        appUiPath("off_fullscreen.tga"), appFullScreenButton, app.fullScreen);
    nivoSetButtonAlpha(app.fullScreenButton, APP_FULL_ALPHA);
    y += l.b + l.m;
    app.webButtons[0] =
        pushButton(tl, TESSARY_WEB_ADDRESS_1, l.m, y, l.b, "button_tessary.tga", appOpenWeb);
    y += l.b + l.m;
    app.webButtons[1] =
        pushButton(tl, TESSARY_WEB_ADDRESS_2, l.m, y, l.b, "button_glimmerway.tga", appOpenWeb);
}

// "topleft": the menu button, the menu's column and its row of the four
// restarts and the exit (none in device mode).
static void buildMenu(const AppLayout &l) {
    Screen *tl = nivoCreateScreen("topleft", 0, 0, 0, app.width, (int)(l.b + l.mp));
    nivoSetScreenMargin(tl, l.m);
    app.topLeft = tl;
    app.menuButton = pushButton(tl, "menu", l.m, l.m, l.b, "button_tsy.tga", appMenuButton);
    nivoSetButtonInvisibleColor(app.menuButton, 0, 0, 0);

    app.exitButton = nullptr;
    addMenuColumn(tl, l);
    // The loop leaves x one step past the last restart, which is where the exit button goes. At
    // width 1024 the restarts stand at 148, 286, 424 and 562, and exit at 700.
    int x = l.x0;
    static const char *diffNames[4] = {"diff0", "diff1", "diff2", "diff3"};
    static const char *diffImages[4] = {"button_restart_d0.tga", "button_restart_d1.tga",
                                        "button_restart_d2.tga", "button_restart_d3.tga"};
    for (int i = 0; i < 4; i++, x += l.b + l.m)
        app.diffButtons[i] =
            pushButton(tl, diffNames[i], x, l.m, l.b, diffImages[i], appRestartButton);
    if (!app.smallDevice)
        app.exitButton = pushButton(tl, "cancel", x, l.m, l.b, "button_exit.tga", appExit);
}

// "topright": the drag-mode buttons from the right edge leftwards: zoom,
// pan, rotate (selected), then the sticky moves along z, y and x.
static void buildTouchButtons(const AppLayout &l) {
    Screen *tr = nivoCreateScreen("topright", 0, 0, 5, app.width, (int)(l.b + l.mp));
    app.topRight = tr;
    static const struct {
        const char *name, *image;
        int selected;
    } touch[6] = {{"zoom", "button_zoom.tga", 0},
                  {"pan", "button_pan.tga", 0},
                  {"rotate", "button_rotate.tga", 1},
                  {"stickyblue", "button_move_blue.tga", 0},
                  {"stickygreen", "button_move_green.tga", 0},
                  {"stickyred", "button_move_red.tga", 0}};
    Button *made[6];
    float tx = (float)app.width;
    for (int i = 0; i < 6; i++) {
        // Truncated at each step, so positions stay whole pixels. At width 1280 (b = 128, mp =
        // 12.5) the first three are 1139, 998 and 857.
        tx = (float)(int)(tx - l.b - l.mp);
        made[i] = nivoCreateRadioButton(tr, "touchmode", touch[i].name, (int)tx, l.m, 0, l.b, l.b,
                                        appUiPath(touch[i].image), nullptr, appTouchButton,
                                        touch[i].selected);
        nivoSetButtonAlpha(made[i], APP_DIM_ALPHA);
        nivoSetButtonInvisibleColor(made[i], 0, 0, 0);
    }
    // The table runs in screen order, right to left, while stickyButtons is indexed by axis x, y,
    // z; hence the reversed indices. Reordering the table means changing these assignments too.
    app.zoomButton = made[0];
    app.panButton = made[1];
    app.rotateButton = made[2];
    app.stickyButtons[2] = made[3];
    app.stickyButtons[1] = made[4];
    app.stickyButtons[0] = made[5];
}

// On "screen": the two handles of each axis, hidden until a part is placed;
// they act on the press.
static void buildAxisHandles(const AppLayout &l) {
    static const char *handleNames[6] = {"red", "red", "green", "green", "blue", "blue"};
    static const char *handleImages[3] = {"button_move_red.tga", "button_move_green.tga",
                                          "button_move_blue.tga"};
    // Handles come in pairs per axis: i / 2 picks the image, so 0 and 1 are red, 2 and 3 green, 4
    // and 5 blue. Both handles of a pair carry the same name.
    for (int i = 0; i < 6; i++) {
        app.axisHandles[i] =
            nivoCreateButton(app.screen, handleNames[i], 0, 0, 0, l.s, l.s,
                             appUiPath(handleImages[i / 2]), nullptr, appTouchButton);
        nivoSetButtonAlpha(app.axisHandles[i], APP_DIM_ALPHA);
        nivoSetButtonActOnPress(app.axisHandles[i], 1);
    }
    for (Button *b : app.axisHandles) nivoSetButtonInvisibleColor(b, 0, 0, 0);
    for (Button *b : app.axisHandles) nivoShowButton(b, 0);
}

// Can be called again to rebuild for a new window size. Any non-null app.splash blocks it, the
// pending marker included.
void appBuildScreens(void) {
    if (app.splash) return;
    nivoGetWindowSize(&app.width, &app.height);
    AppLayout l = appLayout();
    // The three screens are made together, so app.screen alone tells whether there are old ones to
    // delete.
    if (app.screen) {
        nivoDeleteScreen("screen");
        nivoDeleteScreen("topleft");
        nivoDeleteScreen("topright");
    }
    app.screen = nivoCreateScreen("screen", 0, 0, 10, app.width, app.height);
    buildMenu(l);
    nivoSetClearColor(app.background[0], app.background[1], app.background[2]);
    buildTouchButtons(l);
    buildAxisHandles(l);
    for (Button *b : app.stickyButtons) nivoShowButton(b, 0);
    // A null name keeps app.menuOpen as it was and applies it to the new buttons, so this call
    // must come after all of them are built. It also shows the sticky buttons again if a part is
    // being placed and the menu is closed.
    appMenuButton(nullptr);
}

// "open" and "close" set the state silently; any other name, such as the menu button's own "menu",
// plays the sound and flips it; null only reapplies it. The bucket is hidden in every case.
void appMenuButton(const char *name) {
    if (app.bucketScreen) nivoShowScreen(app.bucketScreen, 0);
    if (name) {
        if (strcmp(name, "open") == 0) {
            app.menuOpen = 1;
        } else if (strcmp(name, "close") == 0) {
            app.menuOpen = 0;
        } else {
            appPlaySound(SOUND_SELECT);
            app.menuOpen = !app.menuOpen;
        }
    }
    Button *column[3] = {app.fullScreenButton, app.webButtons[0], app.webButtons[1]};
    Button *row[5] = {app.diffButtons[0], app.diffButtons[1], app.diffButtons[2],
                      app.diffButtons[3], app.exitButton};
    Button *touch[3] = {app.rotateButton, app.panButton, app.zoomButton};
    if (app.menuOpen) {
        // The drag-mode buttons and the menu's row share the strip at y = m, so one group is
        // hidden whenever the other is shown.
        for (Button *b : touch) nivoShowButton(b, 0);
        for (Button *b : row) nivoShowButton(b, 1);
        for (Button *b : app.stickyButtons) nivoShowButton(b, 0);
        nivoShowButton(app.barGlueButton, 0);
        if (!app.smallDevice)
            for (Button *b : column) {
                nivoShowButton(b, 1);
                nivoSlideButtonInRandom(b);
            }
        for (Button *b : row) nivoSlideButtonInRandom(b);
    } else {
        for (Button *b : touch) nivoShowButton(b, 1);
        for (Button *b : row) nivoShowButton(b, 0);
        // Without a part being placed the sticky buttons are left as they are, since opening the
        // menu and building the screens both hide them.
        if (app.placing)
            for (Button *b : app.stickyButtons) nivoShowButton(b, 1);
        if (!app.smallDevice)
            for (Button *b : column) nivoShowButton(b, 0);
    }
    // Skipped for "close" and null, so a caller that wants both menus shut calls appModeButton
    // itself, as appLeaveFullScreen does.
    if (name && strcmp(name, "close") != 0) appModeButton("close");
    nivoLayoutScreens();
}

void appFullScreenButton(const char *name) {
    (void)name;
    appPlaySound(SOUND_SELECT);
    app.fullScreen = app.fullScreen ? 0 : 1;
    nivoSetFullScreen(app.fullScreen);
    appMenuButton("close");
    appModeButton("close");
}

// May be called in either state: the window is switched only when it is full screen, but both
// menus are closed regardless.
void appLeaveFullScreen(void) {
    if (app.fullScreen) {
        app.fullScreen = 0;
        nivoSetFullScreen(0);
    }
    appMenuButton("close");
    appModeButton("close");
}

// The button's name is the address to open. Full screen is left first, so the window is already
// back to normal when the page is requested.
void appOpenWeb(const char *name) {
    appLeaveFullScreen();
    // Without an opener the press would otherwise do nothing visible at all.
    if (!platOpenWeb(name)) printf("Cannot open the web page %s\n", name ? name : "");
}

void appExit(const char *name) {
    (void)name;
    // Does not return to the toolkit; exit still runs registered handlers and flushes the standard
    // streams.
    exit(0);
}

void appLockedOptionButton(const char *name) {
    (void)name;
    // "toggle" has no case of its own in appMenuButton, so it takes the flipping branch: a press
    // on a locked option plays the sound, opens or shuts the menu and closes the mode menu.
    appMenuButton("toggle");
}
