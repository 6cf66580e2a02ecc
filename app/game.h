// game: the build game. The user works inside one assembly whose parts load
// into the scene one per frame; a chosen part is shown scattered from its
// home with the axis gizmo and handles, dragged back axis by axis, snapped
// within 1 per cent of the handle distance, and glued; a finished assembly
// hands over to its parent. Also serves paint and play mode's going-to.
// With the environment variable TESSARY_EXIT_AFTER_LOAD set (not empty) the
// program ends with code 0 once its first load is complete, for unattended
// runs such as the memory check of scripts/valgrind.
// Needs: app, kitdb, state, bars, screens, frame, options, actions, paint,
// render, toolkit.
#pragma once

#include "app/kitdb.h"

#define APP_GIZMO_SCALE_FLOOR  0.25f
#define APP_GIZMO_SCALE_FACTOR 1.25f
#define APP_HANDLE_FACTOR      1.2f
#define APP_SCATTER_RADIUS     0.7f
#define APP_SNAP_TOLERANCE     0.01f

void appGoTo(KitRecord *record, int reload);
// Closes every model and gives the renderer the application's view options
// and every action its start again; the view is left as it is.
void appClearScene(void);
// Shows the loading bar while record loads anew, then the pending bar
// (a PendingBar; the parts bar shows barRecord).
void appLoadThenBar(KitRecord *record, int bar, KitRecord *barRecord);
void appLoadQueued(KitRecord *record);
void appStartPart(KitRecord *record);
float appRandomRange(float a, float b);
void appMoveModel(int modelId, float dx, float dy, float dz);
void appDragPart(int modelId, float dx, float dy, float dz);
// 1 while a part is started and not yet glued: only then does appDragPart
// move anything.
int appIsPlacing(void);
// Ends placing a part without a glue (a restart, another record, a reload,
// a cleared scene): back to rotating the view, no saved drag mode, no axis
// in place, the sticky buttons and the glue tick hidden. Nothing when no
// part is being placed.
void appEndPlacing(void);
void appGluePart(const char *name);
void appRestart(void);
void appReloadPart(void);
void appPartButton(const char *name);
// The next record the load queue loads, or null.
KitRecord *appQueuedRecord(void);
