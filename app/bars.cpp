// bars: the bottom bar "bottom" in its loading and parts forms, the mode
// buttons every form carries, and the actions of the mode, drag-mode,
// axis-handle and restart buttons.
#include "app/internal.h"
#include "toolkit/toolkit.h"

#include <string.h>

// The record whose parts the last parts bar showed, null at start: a parts
// bar asked for with no record shows it again.
static KitRecord *appBarRecord = nullptr;

// The index is the mode number less one, so entry i belongs to mode i + 1. The name is also the
// button's name, by which appModeButton finds the mode again.
static const struct {
    const char *name, *image;
} modes[3] = {{"build", "buildmode.tga"}, {"paint", "paintmode.tga"}, {"play", "playmode.tga"}};

// Stacks the three buttons upward from the bar row: with y0 630, b 128 and mp 10 the rows are 630,
// 492 and 354. A mode out of range adds none.
void appAddModeButtons(Screen *screen) {
    if (app.mode < APP_MODE_BUILD || app.mode > APP_MODE_PLAY) return;
    AppLayout l = appLayout();
    int y0 = l.y0;
    int y1 = (int)(y0 - l.b - l.mp);
    int y2 = (int)(y1 - l.b - l.mp);
    int ys[3] = {y0, y1, y2};
    for (int k = 0; k < 3; k++) {
        // In paint mode (2), i runs 1, 2, 0: paint, play, build.
        int i = (app.mode - 1 + k) % 3; // the current mode first, then cyclic
        Button *b =
            nivoCreateRadioButton(screen, "playmode", modes[i].name, l.m, ys[k], 0, l.b, l.b,
                                  appUiPath(modes[i].image), nullptr, appModeButton, k == 0);
        // Stored by mode, not by row, as collapseModeButtons and dimButtons index the array by
        // mode.
        app.modeButtons[i] = b;
        nivoSetButtonAlpha(b, k == 0 ? APP_FULL_ALPHA : APP_DIM_ALPHA);
        nivoShowButton(b, k == 0);
        nivoSetButtonScrolls(b, k == 0);
    }
}

void appDeleteBottomScreen(void) {
    nivoDeleteScreen("bottom");
    // Deleting the screen freed its buttons: nothing may point at them.
    app.bottom = nullptr;
    app.barGlueButton = nullptr;
    // Taken by reference, so the null reaches the array and not a copy.
    for (Button *&b : app.modeButtons) b = nullptr;
}

Screen *appNewBottomScreen(void) {
    AppLayout l = appLayout();
    // Must come before appAddModeButtons, as it clears the app.modeButtons entries that call
    // fills.
    appDeleteBottomScreen();
    Screen *s = nivoCreateScreen("bottom", 0, l.y0, 0, app.width, app.height);
    nivoSetScreenMargin(s, l.m);
    appAddModeButtons(s);
    app.bottom = s;
    return s;
}

Button *appAddKitButton(Screen *screen, int x, int y, void (*action)(const char *name)) {
    if (!app.root) return nullptr;
    AppLayout l = appLayout();
    app.root->button = nivoCreateButton(screen, "toplevel", x, y, 0, l.b, l.b,
                                        appKitImagePath(app.root->key), nullptr, action);
    nivoSetButtonAlpha(app.root->button, APP_FULL_ALPHA);
    return app.root->button;
}

// With app.placing at 0, appDragPart moves nothing and updateHandles leaves the handles hidden.
// Under the splash this still happens, but no bar is made.
void appShowLoadingBar(void) {
    appMenuButton("close");
    app.placing = 0;
    for (Button *b : app.stickyButtons) nivoShowButton(b, 0);
    if (app.splash) return;
    AppLayout l = appLayout();
    Screen *s = appNewBottomScreen();
    appAddKitButton(s, l.x0, l.y0, appNoAction);
}

// The record's key names the button, and appPartButton looks the record up by that name.
static Button *partButton(Screen *s, KitRecord *r, int x, int y, const AppLayout &l, float alpha) {
    r->button = nivoCreateButton(s, r->key, x, y, 0, l.b, l.b, appKitImagePath(r->key), nullptr,
                                 appPartButton);
    nivoSetButtonAlpha(r->button, alpha);
    return r->button;
}

void appBuildPartsBar(KitRecord *record) {
    if (app.splash) return;
    if (!record) record = appBarRecord;
    if (!record) return;
    // Kept before the mode is looked at, so a record asked for in play mode is also the one a
    // later null brings back.
    appBarRecord = record;
    if (app.bucketScreen) nivoShowScreen(app.bucketScreen, 0);
    int unplaced = appUnplacedCount(record);
    app.barGlueButton = nullptr;
    if (app.mode == APP_MODE_PLAY) {
        appBuildPlayBar();
        return;
    }
    if (app.mode == APP_MODE_BUILD && unplaced == 0 && record == app.root) {
        appBuildOptionsBar();
        return;
    }
    Screen *s = appNewBottomScreen();
    AppLayout l = appLayout();
    int y0 = l.y0;
    float x0 = (float)l.x0;

    // Ancestors, the root leftmost, the parent right before the record.
    int n = 0;
    // The root, whose parent key is "root", gives n = 0, its child 1, its grandchild 2. The cap
    // ends the count should parent keys form a ring.
    for (KitRecord *r = record; r && strcmp(r->parentKey, "root") != 0 && n < 4096;
         r = appFindRecord(&app, r->parentKey))
        n++;
    int x;
    if (n > 0) {
        // Starts at the parent and steps left to the root. With n = 2, x0 148, b 128 and mp 10,
        // the parent is at 286 and the root at 148.
        float fx = (float)(int)(x0 + (n - 1) * (l.b + l.mp));
        KitRecord *a = appFindRecord(&app, record->parentKey);
        for (int i = 0; i < n && a; i++) {
            partButton(s, a, (int)fx, y0, l, APP_DIM_ALPHA);
            fx = (float)(int)(fx - l.b - l.mp);
            if (strcmp(a->parentKey, "root") == 0) break;
            a = appFindRecord(&app, a->parentKey);
        }
        // The loop leaves fx one step left of the root, so n + 1 steps lead to the place after the
        // parent: 10 + 3 * 138 = 424 in the example above.
        x = (int)(fx + (n + 1) * (l.b + l.mp));
    } else {
        x = (int)x0;
    }

    partButton(s, record, x, y0, l, APP_FULL_ALPHA);
    for (KitRecord *c = record->firstChild; c; c = c->nextSibling) {
        // Only build mode leaves out placed parts; paint mode lists them too.
        if (app.mode == APP_MODE_BUILD && c->placed) continue;
        x += l.b + l.m;
        nivoSlideButtonIn(partButton(s, c, x, y0, l, APP_DIM_ALPHA), (float)x, 0, 0.85f);
    }
    // A finished root has already left for the options bar, so the tick is for a record below it.
    if (app.mode == APP_MODE_BUILD && unplaced == 0) {
        x += l.b + l.m;
        app.barGlueButton = nivoCreateButton(s, "glue", x, y0, 0, l.s, l.s,
                                             appUiPath("button_tick.tga"), nullptr, appGluePart);
        nivoSetButtonAlpha(app.barGlueButton, APP_FULL_ALPHA);
        nivoShowButton(app.barGlueButton, 0);
    }
    // The first free place, one button and margin past the last: 562 when the record stands alone
    // at 424 and m is 10.
    app.barNextX = x + l.b + l.m;
    if (app.mode == APP_MODE_PAINT) appBuildPaintBar();
}

// After a glue app.part is null, and the parts bar then falls back on the last record it showed.
void appRebuildBar(void) {
    if (app.mode == APP_MODE_PLAY)
        appBuildPlayBar();
    else
        appBuildPartsBar(app.part);
}

// Folds the mode buttons back to the current mode's one.
static void collapseModeButtons(void) {
    for (int i = 0; i < 3; i++)
        if (i + 1 != app.mode) nivoShowButton(app.modeButtons[i], 0);
    app.modeButtonsExpanded = 0;
}

// Another mode's name switches and restarts, "close" folds the buttons without sound or redraw,
// and anything else, the current mode included, toggles between folded and unfolded.
void appModeButton(const char *name) {
    if (app.splash) {
        appCloseSplash(nullptr);
    }
    if (app.bucketScreen) nivoShowScreen(app.bucketScreen, 0);
    int requested = 0;
    for (int i = 0; i < 3; i++)
        if (name && strcmp(name, modes[i].name) == 0) requested = i + 1;
    if (name && strcmp(name, "close") == 0) {
        collapseModeButtons();
        return;
    }
    appPlaySound(SOUND_SELECT);
    if (requested && requested != app.mode) {
        // Set before the restart, since the new bar's buttons and the loading read app.mode.
        app.mode = requested;
        appRestart();
        app.modeButtonsExpanded = 0;
    } else if (!app.modeButtonsExpanded) {
        for (Button *b : app.modeButtons) nivoShowButton(b, 1);
        app.modeButtonsExpanded = 1;
        // Indexed by mode; the current mode's entry goes unused, as its button is already in view.
        float from[3] = {(float)app.width, 3.0f * app.width, 6.0f * app.width};
        for (int i = 0; i < 3; i++)
            if (i + 1 != app.mode) nivoSlideButtonIn(app.modeButtons[i], from[i], 0, 0.5f);
    } else {
        collapseModeButtons();
    }
    appMenuButton("close");
    appDisplay();
}

void appTouchButton(const char *name) {
    appPlaySound(SOUND_SELECT);
    // View modes forget a saved mode. Handles keep the mode they interrupt
    // for the release to give back; sticky buttons keep theirs until
    // another drag-mode button.
    enum { VIEW, HANDLE, STICKY };
    static const struct {
        const char *name;
        int mode, kind;
    } buttons[] = {{"rotate", DRAG_ROTATE, VIEW},      {"pan", DRAG_PAN, VIEW},
                   {"zoom", DRAG_ZOOM, VIEW},          {"red", DRAG_MOVE_X, HANDLE},
                   {"green", DRAG_MOVE_Y, HANDLE},     {"blue", DRAG_MOVE_Z, HANDLE},
                   {"stickyred", DRAG_MOVE_X, STICKY}, {"stickygreen", DRAG_MOVE_Y, STICKY},
                   {"stickyblue", DRAG_MOVE_Z, STICKY}};
    // An unknown or null name keeps the drag mode as it is.
    int kind = HANDLE, mode = app.dragMode;
    for (const auto &b : buttons)
        if (name && strcmp(name, b.name) == 0) kind = b.kind, mode = b.mode;
    // From rotate, "red" saves rotate for restoreDragMode to give back on release. "stickyred"
    // saves it too, but the next line drops it, so moving along x outlasts the release.
    if (kind != VIEW && app.dragMode >= DRAG_ROTATE && app.dragMode <= DRAG_ZOOM)
        app.savedDragMode = app.dragMode;
    if (kind != HANDLE) app.savedDragMode = DRAG_NONE;
    app.dragMode = mode;
    appDisplay();
}

void appRestartButton(const char *name) {
    appPlaySound(SOUND_SELECT);
    static const char *names[4] = {"diff0", "diff1", "diff2", "diff3"};
    // The difficulty is the number of axes appStartPart scatters: "diff2" scatters x and y and
    // leaves z in place. Other names keep the current one.
    for (int i = 0; i < 4; i++)
        if (name && strcmp(name, names[i]) == 0) app.difficulty = i;
    // Comes before the restart because appLoadQueued picks the loose or the placed model by each
    // record's placed flag.
    appClearPlaced(app.root);
    appMenuButton("close");
    // Resets the unfolded flag; left set, it would make the next press fold the new bar's buttons
    // instead of showing them.
    appModeButton("close");
    appRestart();
}

// Gives the kit button of the loading bar an action that leaves the load undisturbed.
void appNoAction(const char *name) {
    (void)name;
}
