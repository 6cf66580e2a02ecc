// internal: what the application's own files share beyond the interface of
// app/app.h: the operations they call in one another (the kit application is
// one layer whose files call each other in both directions), the layout
// units of its screens, the walks over the kit tree and the game's
// constants. Only the files of app/ include it.
// Needs: app/app.h.
#pragma once

#include "app/app.h"

// ---- Start-up and paths (app.cpp) ----

// The folder, "/", sub, "/", file (or without file: folder, "/", sub), from
// appFolder or modelFolder; the other path helpers rest on them.
const char *appAppPath(const char *sub, const char *file);
const char *appModelPath(const char *sub, const char *file);

// ---- Kit database (kitdb.cpp) ----

// A walk over a list of records and all their descendants, in pre-order (a
// record, its subtree, then its next sibling) or post-order (the subtree,
// then the record). The record handed out may be freed before the next step.
typedef struct KitWalk {
    KitRecord **stack; // records to come back to
    int depth, capacity;
    KitRecord *next;
    int postOrder;
} KitWalk;

KitRecord *appWalkStart(KitWalk *walk, KitRecord *first, int postOrder);
KitRecord *appWalkNext(KitWalk *walk);
// Releases the walk's stack; needed only when a walk stops early, as the
// last step frees it.
void appWalkEnd(KitWalk *walk);

// ---- The build game (game.cpp) ----

#define APP_GIZMO_SCALE_FLOOR  0.25f
#define APP_GIZMO_SCALE_FACTOR 1.25f
#define APP_HANDLE_FACTOR      1.2f
#define APP_SCATTER_RADIUS     0.7f
#define APP_SNAP_TOLERANCE     0.01f

// Moves to a record, or, with null, runs one step of the load queue.
void appGoTo(KitRecord *record, int reload);
// Closes every model and gives the renderer the application's view options
// and every action its start again; the view is left as it is.
void appClearScene(void);
// Shows the loading bar while record loads anew, then the pending bar
// (a PendingBar; the parts bar shows barRecord).
void appLoadThenBar(KitRecord *record, int bar, KitRecord *barRecord);
void appLoadQueued(KitRecord *record);
void appStartPart(KitRecord *record);
void appMoveModel(int modelId, float dx, float dy, float dz);
// 1 while a part is started and not yet glued: only then does appDragPart
// move anything.
int appIsPlacing(void);
// Ends placing a part without a glue (a restart, another record, a reload,
// a cleared scene): back to rotating the view, no saved drag mode, no axis
// in place, the sticky buttons and the glue tick hidden. Nothing when no
// part is being placed.
void appEndPlacing(void);

// ---- Events and the frame (frame.cpp) ----

#define APP_DIM_ALPHA  0.45f
#define APP_FULL_ALPHA 1.0f

void appResetCamera(void);
void appFitView(void);
void appResetScene(void);

// ---- Fixed screens, splash and menu (screens.cpp) ----
// The two web pages of the menu, TESSARY_WEB_ADDRESS_1 and _2, are build
// settings (app/CMakeLists.txt). Each is also its button's name.

// Layout units from the window width w: m' = w / 1024 x 10, m = trunc(m'),
// b = appButtonSize(w / 1024 x 128), s = appButtonSize(w / 1024 x 64); and
// two positions every bar shares: the bar row y0 = trunc(h - b - m') and
// x0 = trunc(b + 2m'), where the kit button and the menu's row begin.
typedef struct AppLayout {
    float mp;
    int m, b, s;
    int x0, y0;
} AppLayout;

AppLayout appLayout(void);
int appButtonSize(float v);
void appAddStartButton(void);
void appFullScreenButton(const char *name);
void appLeaveFullScreen(void);
void appExit(const char *name);

// ---- Bottom bar and mode buttons (bars.cpp) ----
// The bar "bottom" in its loading and parts forms, and the three mode
// buttons every form carries at its left end.

void appAddModeButtons(Screen *screen);
void appShowLoadingBar(void);
void appBuildPartsBar(KitRecord *record);
void appRebuildBar(void);
void appNoAction(const char *name);
// The root's button "toplevel" that every form of the bar carries after the
// mode buttons; kept in the root's record. Null without a root.
Button *appAddKitButton(Screen *screen, int x, int y, void (*action)(const char *name));
// Deletes "bottom" and forgets every button of it that `app` kept.
void appDeleteBottomScreen(void);
// Deletes "bottom" and makes it anew at the bar row with the mode buttons.
Screen *appNewBottomScreen(void);

// ---- View options (options.cpp) ----

void appBuildOptionsBar(void);

// ---- Actions (actions.cpp) ----

void appBuildPlayBar(void);

// ---- Paint mode (paint.cpp) ----

void appBuildPaintBar(void);
void appOpenBucket(void);
int appCountImages(const char *folder);
void appFillBucket(const char *folder, int *x, int *y);
void appPickBonus(const char *name);
