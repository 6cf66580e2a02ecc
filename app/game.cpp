// game: the build game: the load queue, starting, dragging, snapping and
// gluing a part, and the going-to that paint and play mode share.
#include "app/internal.h"
#include "core/matrix.h"
#include "model/bounds.h"
#include "toolkit/toolkit.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

// The next record whose model the load queue loads, one a frame; null when
// the queue is empty.
static KitRecord *appLoadQueue = nullptr;

KitRecord *appQueuedRecord(void) {
    return appLoadQueue;
}

// The model path of a record: its loose model "l_KEY.mod" or its placed
// model "KEY.mod". Empty when it would not fit (then it names no file).
static const char *modelPath(const KitRecord *record, int placed) {
    static char path[APP_PATH_SIZE]; // valid until the next call
    int size = (int)sizeof path;
    int n = placed ? snprintf(path, size, "%s.mod", appKitPath(record->key))
                   : snprintf(path, size, "%s%s.mod", appKitPath("l_"), record->key);
    if (n < 0 || n >= size) path[0] = 0;
    return path;
}

static int openKitModel(const char *path) {
    if (!path[0]) return 0;
    return mdlOpenModel(&app.renderer, path, 0, appKitPath(nullptr));
}

// Opens a model of the kit and, when it loaded, widens the view to the scene
// it has grown.
static int openKitModelInView(const char *path) {
    int id = openKitModel(path);
    if (id > 0) {
        mdlRecomputeSceneSize(&app.renderer);
        appFitView();
    }
    return id;
}

// Turns the view about c, the home the part's offsets are measured from.
static void centreViewOn(MdlVec3 c) {
    nivoSetViewCentre(c.x, c.y, c.z);
    app.home[0] = c.x, app.home[1] = c.y, app.home[2] = c.z;
}

static float largestExtent(MdlVec3 size) {
    return fmaxf(size.x, fmaxf(size.y, size.z));
}

void appClearScene(void) {
    // After the reset, whose defaults the view options then replace.
    mdlReset(&app.renderer, 1);
    appDefaultViewOptions();
    appResetActions();
}

// Clears the scene for an assembly or a part shown alone; a reload also
// turns the view back to its start.
static void resetScene(int reload) {
    if (reload)
        appResetScene();
    else
        appClearScene();
}

void appGoTo(KitRecord *record, int reload) {
    if (!record) {
        if (appLoadQueue) {
            appLoadQueued(appLoadQueue);
            appLoadQueue = appLoadQueue->nextSibling;
        } else if (app.pendingBar) {
            app.loading = 0;
            if (app.splash) appAddStartButton();
            int bar = app.pendingBar;
            app.pendingBar = PENDING_NONE;
            if (bar == PENDING_PARTS)
                appBuildPartsBar(app.pendingRecord);
            else if (bar == PENDING_OPTIONS)
                appBuildOptionsBar();
            else if (bar == PENDING_PLAY)
                appBuildPlayBar();
            // Unattended runs (scripts/valgrind) end here, as Esc would, once
            // the first load is complete.
            if (app.exitAfterLoad) {
                printf("Loaded: exiting (TESSARY_EXIT_AFTER_LOAD)\n");
                appExit(nullptr);
            }
        }
        return;
    }

    if (app.axisModel) {
        mdlCloseModel(&app.renderer, app.axisModel);
        app.axisModel = 0;
    }
    int allPlaced = appUnplacedCount(record) == 0;
    if (record == app.root) allPlaced = 0, reload = 1;
    if (app.mode == APP_MODE_BUILD && record == app.assembly) allPlaced = 0;

    if (record->firstChild && !allPlaced) {
        resetScene(reload);
        appLoadQueue = record->firstChild;
        app.loading = 1;
        return;
    }
    if (app.mode == APP_MODE_PAINT) resetScene(reload);
    appStartPart(record);
    if (app.mode == APP_MODE_PAINT) appBuildPaintBar();
    if (app.mode == APP_MODE_PLAY) appBuildPlayBar();
}

void appLoadThenBar(KitRecord *record, int bar, KitRecord *barRecord) {
    appShowLoadingBar();
    app.pendingBar = bar;
    app.pendingRecord = barRecord;
    appGoTo(record, 1);
}

void appLoadQueued(KitRecord *record) {
    if (!record) return;
    record->modelId = openKitModelInView(modelPath(record, record->placed));
    centreViewOn(mdlSceneCentre(&app.renderer));
}

void appStartPart(KitRecord *record) {
    Renderer *r = &app.renderer;
    if (!record || record == app.root || record == app.part) return;

    if (app.mode == APP_MODE_PAINT) {
        app.partModel = openKitModelInView(modelPath(record, 1));
        mdlClearSelection(r);
        mdlSelect(r, app.partModel);
        centreViewOn(mdlSelectedCentre(r));
        app.part = record;
        return;
    }

    mdlClearSelection(r);
    if (!app.axisModel) app.axisModel = openKitModel(appKitPath("axis.mod"));
    app.partModel = openKitModelInView(modelPath(record, 1));
    mdlSelect(r, app.partModel);
    centreViewOn(mdlSelectedCentre(r));
    float partSize = largestExtent(mdlGetTreeSize(mdlSelectedModel(r), nullptr));

    mdlClearSelection(r);
    mdlSelect(r, app.axisModel);
    float gizmoSize = largestExtent(mdlGetTreeSize(mdlSelectedModel(r), nullptr));
    // A part smaller than the gizmo gets a smaller gizmo (never below a
    // quarter of the ratio floor); a failed load of either leaves scale 1.
    float k = gizmoSize > 0 ? partSize / gizmoSize : 1.0f;
    if (k < 1) {
        k = fmaxf(k, APP_GIZMO_SCALE_FLOOR) * APP_GIZMO_SCALE_FACTOR;
        mdlScaleSelected(r, k, k, k, 0);
    } else {
        k = 1;
    }
    mdlSetSelectedLighting(r, 0);
    mdlMoveSelected(r, app.home[0], app.home[1], app.home[2], 1);
    MdlVec3 at = mdlSelectedPosition(r);
    app.offset[0] = at.x - app.home[0];
    app.offset[1] = at.y - app.home[1];
    app.offset[2] = at.z - app.home[2];

    MdlBox box = mdlGetTreeBounds(mdlSelectedModel(r), nivoIdentity);
    app.unit = box.max[0] * APP_HANDLE_FACTOR * k;

    float s[3] = {0, 0, 0};
    float radius = app.unit * APP_SCATTER_RADIUS;
    for (int a = 0; a < 3; a++) {
        app.inPlace[a] = 1;
        if (app.difficulty > a) {
            s[a] = appRandomRange(-radius, radius);
            app.inPlace[a] = 0;
        }
    }
    record->scatter[0] = s[0], record->scatter[1] = s[1], record->scatter[2] = s[2];
    appMoveModel(app.partModel, s[0], s[1], s[2]);
    appMoveModel(app.axisModel, s[0], s[1], s[2]);
    for (int a = 0; a < 3; a++) app.offset[a] += s[a];

    for (Button *h : app.axisHandles) nivoSlideButtonInRandom(h);
    app.placing = 1;
    for (Button *b : app.stickyButtons) nivoShowButton(b, 1);
    nivoShowButton(app.barGlueButton, 1);
    app.part = record;
}

float appRandomRange(float a, float b) {
    float lo = a < b ? a : b, hi = a < b ? b : a;
    // The generator is never seeded, so a run repeats the previous run's scatters.
    return lo + (hi - lo) * (float)((double)rand() / RAND_MAX);
}

void appMoveModel(int modelId, float dx, float dy, float dz) {
    mdlClearSelection(&app.renderer);
    mdlSelect(&app.renderer, modelId);
    mdlMoveSelected(&app.renderer, dx, dy, dz, 1);
}

void appDragPart(int modelId, float dx, float dy, float dz) {
    if (!appIsPlacing()) return; // no part: nothing to move, snap or glue
    float tolerance = app.unit * APP_SNAP_TOLERANCE;
    float step = 5 * fabsf(tolerance);
    float d[3] = {fmaxf(-step, fminf(step, dx)), fmaxf(-step, fminf(step, dy)),
                  fmaxf(-step, fminf(step, dz))};
    for (int a = 0; a < 3; a++) {
        if (d[a] == 0) continue;
        app.inPlace[a] = 0;
        float to = app.offset[a] + d[a];
        if (-tolerance < to && to < tolerance) {
            d[a] = -app.offset[a];
            app.inPlace[a] = 1;
            if (app.inPlace[0] && app.inPlace[1] && app.inPlace[2])
                appGluePart(nullptr);
            else
                appPlaySound(SOUND_INPLACE);
        } else {
            appPlaySound(SOUND_MOVED);
        }
    }
    appMoveModel(modelId, d[0], d[1], d[2]);
    appMoveModel(app.axisModel, d[0], d[1], d[2]);
    for (int a = 0; a < 3; a++) app.offset[a] += d[a];
}

int appIsPlacing(void) {
    return app.placing && app.part && app.part != app.root;
}

void appEndPlacing(void) {
    if (!appIsPlacing()) return;
    // As a glue leaves them: nothing of the part that was being placed may
    // steer a later drag, and its buttons go with it.
    app.placing = 0;
    app.dragMode = DRAG_ROTATE;
    app.savedDragMode = DRAG_NONE;
    for (int &a : app.inPlace) a = 0;
    for (Button *b : app.stickyButtons) nivoShowButton(b, 0);
    nivoShowButton(app.barGlueButton, 0);
}

void appGluePart(const char *name) {
    (void)name;
    KitRecord *part = app.part;
    // The root stands for the whole kit and is never placed itself.
    if (!part || part == app.root) return;
    appPlaySound(SOUND_DONE);
    part->placed = 1;
    mdlCloseModel(&app.renderer, part->modelId);
    if (app.axisModel) {
        mdlClearSelection(&app.renderer);
        mdlCloseModel(&app.renderer, app.axisModel);
        app.axisModel = 0;
    }
    if (app.assembly && appUnplacedCount(app.assembly) == 0) {
        app.assembly = appFindRecord(&app, app.assembly->parentKey);
        if (!app.assembly) app.assembly = app.root;
    }
    appBuildPartsBar(app.assembly);
    app.part = nullptr;
    app.partModel = 0;
    app.dragMode = DRAG_ROTATE;
    app.savedDragMode = DRAG_NONE;
    appSaveState();
    appDisplay();
}

void appRestart(void) {
    appEndPlacing();
    app.part = app.root;
    app.assembly = app.root;
    appLoadThenBar(app.root, PENDING_PARTS, app.root);
}

void appReloadPart(void) {
    KitRecord *p = app.part;
    appEndPlacing();
    app.part = app.root;
    appLoadThenBar(p, PENDING_PARTS, p);
}

void appPartButton(const char *name) {
    KitRecord *r = appFindRecord(&app, name);
    if (!r) return;
    if (r == app.part && r != app.root) return; // already the current part
    appEndPlacing();
    if (r == app.root) {
        appPlaySound(SOUND_SELECT);
        app.part = nullptr;
        app.assembly = nullptr;
        appLoadThenBar(app.root, PENDING_PARTS, app.root);
        return;
    }
    appPlaySound(SOUND_SELECT);
    app.part = nullptr;
    appMenuButton("close");
    if (r != app.assembly) {
        appLoadThenBar(r, PENDING_PARTS, r);
        app.assembly = r;
    } else {
        appGoTo(r, 1);
    }
}
