// frame: the application's event handler (drags, mouse buttons, keys,
// reshapes, the display and idle events) and the drawing of one frame, with
// the small camera helpers.
#include "app/internal.h"
#include "core/matrix.h"
#include "platform/plat_signal.h"
#include "toolkit/toolkit.h"

#include <GL/gl.h>
#include <math.h>
#include <stdio.h>

// The two keys the handler acts on, by character code.
#define APP_KEY_ESCAPE 27 // ends the program
#define APP_KEY_SPACE  32 // full screen on and off

// The pointer of the previous drag or mouse-button event, from which a drag
// measures its step; 0 at start.
static int appLastX = 0, appLastY = 0;
// nivoGetTime at the previous event of any type; 0 at start, so the first
// event sees a very large dt, which only widens the rotate limit.
static float appLastEventTime = 0;

static void drag(const AppEvent *e, float dt) {
    if (e->button == 0) return;
    float dx = (float)(e->x - appLastX), dy = (float)(e->y - appLastY);
    switch (app.dragMode) {
        case DRAG_ROTATE: {
            // Limits the turn by the time since the last event of any kind. A clock step of 10
            // gives dt = 0.15 and a limit of 18, so a move of 50 pixels, halved to 25, turns by
            // 18.
            float limit = 120 * dt;
            dx = fmaxf(-limit, fminf(limit, dx * 0.5f));
            dy = fmaxf(-limit, fminf(limit, dy * 0.5f));
            nivoRotateView(dx, dy);
            break;
        }
        case DRAG_PAN:
            nivoPanView(dx * 0.5f, dy * 0.5f);
            break;
        case DRAG_ZOOM:
            nivoZoomView(dy * 0.5f);
            break;
        case DRAG_MOVE_X:
        case DRAG_MOVE_Y:
        case DRAG_MOVE_Z: {
            // The pointer movement projected onto the screen image of the
            // world axis; the screen's y runs downward.
            int a = app.dragMode - DRAG_MOVE_X;
            float m[16];
            nivoGetModelviewMatrix(m);
            // With m[0] = 1, m[4] = 0 and zoom 2, moving 10 pixels right along x gives 10 * 2 *
            // 1.5 = 30. appDragPart then cuts this to its largest step, 0.05 of app.unit.
            float d = (m[a] * dx - m[4 + a] * dy) * nivoGetZoom() * 1.5f;
            // The other two amounts stay exactly 0: appDragPart skips those axes and leaves their
            // in-place state alone.
            float amount[3] = {0, 0, 0};
            amount[a] = d;
            appDragPart(app.partModel, amount[0], amount[1], amount[2]);
            break;
        }
        default:
            break;
    }
}

// Gives back the drag mode a pan, a zoom or a handle interrupted.
static void restoreDragMode(void) {
    // Relies on DRAG_NONE being zero. Clearing the saved mode makes a second release harmless.
    if (app.savedDragMode) {
        app.dragMode = app.savedDragMode;
        app.savedDragMode = DRAG_NONE;
    }
}

static void mouseButton(const AppEvent *e) {
    // The first drag after a press is measured from the press, not from where an earlier drag
    // ended.
    appLastX = e->x;
    appLastY = e->y;
    // Button 0 reports the release.
    if (e->button == 0) {
        restoreDragMode();
        return;
    }
    // While an axis move is active, buttons 2 and 3 do not switch to pan or zoom.
    if (app.dragMode >= DRAG_MOVE_X) return;
    if (e->button == 2 || e->button == 3) {
        app.savedDragMode = app.dragMode;
        app.dragMode = e->button == 2 ? DRAG_PAN : DRAG_ZOOM;
    }
}

static void reshape(void) {
    int w = 0, h = 0;
    nivoQueryWindowSize(&w, &h);
    printf("Width: %d, Height: %d\n", w, h);
    // appShowLoadingBar below clears app.placing, so it is kept here to resume the part
    // afterwards.
    int wasPlacing = app.placing;
    if (app.splash) {
        appShowSplash();
        appAddStartButton();
    } else {
        appBuildScreens();
    }
    appDefaultViewOptions();
    appShowLoadingBar();
    // During a load the loading bar stays, and appGoTo builds the pending bar when the queue is
    // empty.
    if (!app.loading) {
        appRebuildBar();
        if (wasPlacing) {
            // Shows all three sticky buttons; the next appDisplay hides those whose axis is
            // already in place.
            app.placing = 1;
            if (!app.menuOpen)
                for (Button *b : app.stickyButtons) nivoShowButton(b, 1);
        }
    }
}

void appHandleEvent(AppEvent *event) {
    // A quit signal was noted; frames run continuously, so this comes soon.
    if (platQuitRequested()) appExit(nullptr);
    float now = (float)nivoGetTime();
    float dt = (now - appLastEventTime) * 0.015f;
    appLastEventTime = now;
    switch (event->type) {
        case APP_EVENT_DRAG:
            drag(event, dt);
            appLastX = event->x;
            appLastY = event->y;
            break;
        case APP_EVENT_MOUSE:
            mouseButton(event);
            break;
        case APP_EVENT_KEY:
            if (event->key == APP_KEY_ESCAPE) appExit(nullptr);
            if (event->key == APP_KEY_SPACE) {
                app.fullScreen = !app.fullScreen;
                nivoSetFullScreen(app.fullScreen);
            }
            break;
        case APP_EVENT_RESHAPE:
            reshape();
            break;
        case APP_EVENT_DISPLAY:
        case APP_EVENT_IDLE:
            appDisplay();
            break;
        case APP_EVENT_GESTURE:
            if (event->value == 0) {
                restoreDragMode();
            } else {
                nivoZoomView(event->value * 0.5f);
                if (app.dragMode != DRAG_ZOOM) app.savedDragMode = app.dragMode;
                app.dragMode = DRAG_ZOOM;
            }
            break;
        case APP_EVENT_GESTURE_A:
            app.dragMode = app.dragMode == DRAG_ROTATE ? DRAG_PAN : DRAG_ROTATE;
            break;
        case APP_EVENT_GESTURE_C:
            appResetScene();
            break;
        case APP_EVENT_GESTURE_D:
            appRestart();
            break;
        default:
            break;
    }
}

// Places each axis handle over one end of its axis, unit beyond the part.
static void placeHandles(void) {
    // Half a handle's size, subtracted below to centre the button on the projected point.
    int h = appButtonSize(app.width / 1024.0f * 64) >> 1;
    for (int a = 0; a < 3; a++) {
        for (int end = 0; end < 2; end++) {
            // Measured from app.home, as app.offset is, and not from the scene's origin.
            float p[3] = {app.offset[0], app.offset[1], app.offset[2]};
            p[a] += end ? app.unit : -app.unit;
            float w[3];
            mdlProject(p, w);
            // Each axis owns two neighbouring handles, the negative end first: x has 0 and 1, y 2
            // and 3, z 4 and 5.
            nivoSetButtonPosition(app.axisHandles[2 * a + end], (int)w[0] - h, (int)w[1] - h, 3);
        }
    }
}

// Every mode and drag-mode button dimmed, the sticky buttons of the axes in
// place hidden.
static void dimButtons(void) {
    for (int i = 0; i < 3; i++)
        nivoSetButtonAlpha(app.modeButtons[i], i + 1 == app.mode ? APP_FULL_ALPHA : APP_DIM_ALPHA);
    nivoSetButtonAlpha(app.rotateButton, APP_DIM_ALPHA);
    nivoSetButtonAlpha(app.panButton, APP_DIM_ALPHA);
    nivoSetButtonAlpha(app.zoomButton, APP_DIM_ALPHA);
    for (int a = 0; a < 3; a++) {
        nivoSetButtonAlpha(app.stickyButtons[a], APP_DIM_ALPHA);
        if (app.inPlace[a]) nivoShowButton(app.stickyButtons[a], 0);
    }
}

// Moves on to the next axis not yet in place, and to rotate when all are.
static void advanceDragMode(void) {
    if (app.dragMode == DRAG_MOVE_X && app.inPlace[0]) app.dragMode = DRAG_MOVE_Y;
    if (app.dragMode == DRAG_MOVE_Y && app.inPlace[1]) app.dragMode = DRAG_MOVE_Z;
    if (app.dragMode == DRAG_MOVE_Z && app.inPlace[2]) app.dragMode = DRAG_MOVE_X;
    if (app.dragMode == DRAG_MOVE_X && app.inPlace[0]) app.dragMode = DRAG_MOVE_Y;
    if (app.dragMode == DRAG_MOVE_Y && app.inPlace[1]) app.dragMode = DRAG_ROTATE;
}

// The button of the current drag mode at full alpha.
static void highlightDragMode(void) {
    Button *current[7] = {nullptr,
                          app.rotateButton,
                          app.panButton,
                          app.zoomButton,
                          app.stickyButtons[0],
                          app.stickyButtons[1],
                          app.stickyButtons[2]};
    if (app.dragMode >= DRAG_ROTATE && app.dragMode <= DRAG_MOVE_Z)
        nivoSetButtonAlpha(current[app.dragMode], APP_FULL_ALPHA);
}

static void drawScene(void) {
    appSetProjection();
    glPushMatrix();
    nivoTranslateToCentre();
    mdlSetCameraMatrix(&app.renderer, nivoGetRotationMatrix());
    mdlDrawScene(&app.renderer);
    glPopMatrix();
}

// The handles hidden and dimmed; while a part is placed, those of the axes
// not in place shown (the current axis's at full alpha) and placed, and the
// part glued once every axis is in place.
static void updateHandles(void) {
    for (Button *h : app.axisHandles) {
        nivoShowButton(h, 0);
        nivoSetButtonAlpha(h, APP_DIM_ALPHA);
    }
    if (!app.placing) return;
    for (int a = 0; a < 3; a++) {
        if (app.inPlace[a]) continue;
        for (int end = 0; end < 2; end++) {
            nivoShowButton(app.axisHandles[2 * a + end], 1);
            if (app.dragMode == DRAG_MOVE_X + a)
                nivoSetButtonAlpha(app.axisHandles[2 * a + end], APP_FULL_ALPHA);
        }
    }
    appSetProjection();
    placeHandles();
    if (app.inPlace[0] && app.inPlace[1] && app.inPlace[2]) appGluePart(nullptr);
}

void appDisplay(void) {
    nivoSpinView(0.9f);
    appAnimateActions();
    nivoClearScreen();
    appGoTo(nullptr, 1);
    dimButtons();
    advanceDragMode();
    highlightDragMode();
    drawScene();
    updateHandles();
    nivoEndFrame();
}

// Sets the toolkit's view and the renderer's scene to the same size and centre; change them
// together.
void appResetCamera(void) {
    nivoSetViewRadius(100, 0);
    mdlSetSceneSize(&app.renderer, 100);
    nivoSetViewCentre(0, 0, 0);
    mdlSetSceneCentre(&app.renderer, 0, 0, 0);
}

// Uses the stored scene size, so mdlRecomputeSceneSize has to run first when models were added.
void appFitView(void) {
    nivoSetViewRadius(mdlSceneSize(&app.renderer), 0);
}

void appSetProjection(void) {
    nivoSetProjection();
}

// The full reset, view included; appGoTo uses appClearScene alone when the view should stay as the
// user turned it.
void appResetScene(void) {
    appEndPlacing(); // its gizmo and model close with every other
    nivoResetView();
    appResetCamera();
    appClearScene(); // the view options after the renderer's reset
}
