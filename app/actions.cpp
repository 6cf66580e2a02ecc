// actions: the kit's actions read from "actions.tcl", the play bar with one
// toggle per action, and the per-frame animation of their steps.
#include "app/internal.h"
#include "core/alloc.h"
#include "core/str.h"
#include "core/tok.h"
#include "toolkit/toolkit.h"

#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// The reader of "actions.tcl" carries these from one line to the next;
// appStartActions sets them back.
// The index of the action being read: -1 before the first header.
static int appActionIndex = -1;
// The step appended last, after which the next step of the action is linked.
static ActionStep *appStepTail = nullptr;
// The four numbers of the last delay line; zero at start and after any line
// but a "set" line, a header or a delay line.
static float appDelays[4] = {0, 0, 0, 0};

void appStartActions(void) {
    appActionIndex = -1;
    appStepTail = nullptr;
    for (float &d : appDelays) d = 0;
}

// The kind of a step line and the token count it must have; 0 when the line
// is no step.
static int stepKind(int *tokensOut) {
    static const struct {
        const char *word;
        int kind, tokens;
    } kinds[] = {{"xyz", STEP_XYZ, 10},  {"txyz", STEP_TXYZ, 11},          {"axis", STEP_AXIS, 12},
                 {"also", STEP_ALSO, 4}, {"noreverse", STEP_NOREVERSE, 4}, {"move", STEP_MOVE, 10}};
    for (const auto &k : kinds)
        if (tokIs(k.word, 1)) {
            *tokensOut = k.tokens;
            return k.kind;
        }
    return 0;
}

static void addStep(App *a, int kind) {
    ActionStep *s = (ActionStep *)nivoCalloc(1, sizeof(ActionStep));
    s->kind = kind;
    s->state = STEP_AT_START;
    s->objectName = nivoStrDup(tokString(2));
    if (kind == STEP_XYZ || kind == STEP_TXYZ || kind == STEP_AXIS || kind == STEP_MOVE) {
        s->x = tokFloat(3);
        s->y = tokFloat(4);
        s->z = tokFloat(5);
    }
    if (kind == STEP_TXYZ || kind == STEP_AXIS) s->p = tokFloat(9);
    if (kind == STEP_AXIS) s->q = tokFloat(10);
    s->delayForward = appDelays[0];
    s->delayBackward = appDelays[2];
    if (!a->actions[appActionIndex]) {
        a->actions[appActionIndex] = s;
        a->actionCount++;
    } else {
        appStepTail->next = s;
    }
    appStepTail = s;
}

void appActionsLine(void *user) {
    App *a = (App *)user;
    int count = tokCount();
    if (tokIs("set", 0)) return;
    if (tokIs("{", 0) && count == 4 && tokIsInt(3) && tokInt(3) > 0) {
        appActionIndex++;
        return;
    }
    if (tokIs("delay", 1) && count == 7) {
        for (int i = 0; i < 4; i++) appDelays[i] = tokFloat(2 + i);
        return;
    }
    int needed = 0;
    int kind = stepKind(&needed);
    // Steps before the first header, and beyond the sixteenth action, have
    // no list to go to.
    if (kind && count == needed && appActionIndex >= 0 && appActionIndex < APP_MAX_ACTIONS)
        addStep(a, kind);
    for (float &d : appDelays) d = 0;
}

void appFreeActions(void) {
    for (int i = 0; i < APP_MAX_ACTIONS; i++) {
        ActionStep *s = app.actions[i];
        while (s) {
            ActionStep *next = s->next;
            free(s->objectName);
            free(s);
            s = next;
        }
        app.actions[i] = nullptr;
    }
    app.actionCount = 0;
}

void appScaleActionDelays(void) {
    for (int i = 0; i < APP_MAX_ACTIONS; i++) {
        for (ActionStep *s = app.actions[i]; s; s = s->next) {
            float m = fmaxf(fabsf(s->x), fmaxf(fabsf(s->y), fabsf(s->z)));
            if (m > 0) {
                s->delayForward *= 1.0f / m;
                s->delayBackward *= 1.0f / m;
            }
        }
    }
}

void appResetActions(void) {
    for (int i = 0; i < APP_MAX_ACTIONS; i++)
        for (ActionStep *s = app.actions[i]; s; s = s->next) {
            s->state = STEP_AT_START;
            s->progress = 0;
        }
}

void appBuildPlayBar(void) {
    AppLayout l = appLayout();
    int x = l.x0, y = (int)(app.height - (l.b + l.mp));
    appDeleteBottomScreen();
    Screen *s = nivoCreateScreen("bottom", x, y, 0, l.b, l.b);
    nivoSetScreenMargin(s, l.m);
    app.bottom = s;
    appAddModeButtons(s);
    appResetActions();
    appAddKitButton(s, x, y, appActionButton);
    x = (int)(x + l.b + l.mp);
    for (int i = 0; i < app.actionCount; i++) {
        char name[16], offName[32], onName[32], off[APP_PATH_SIZE], on[APP_PATH_SIZE];
        snprintf(name, sizeof name, "%d", i);
        snprintf(offName, sizeof offName, "off_action%d", i + 1);
        snprintf(onName, sizeof onName, "on_action%d", i + 1);
        nivoStrCopyN(appKitImagePath(offName), off, sizeof off);
        nivoStrCopyN(appKitImagePath(onName), on, sizeof on);
        Button *b = nivoCreateToggleButton(s, name, x, y, 0, l.b, l.b, off, on, appActionButton, 0);
        nivoSetButtonAlpha(b, APP_FULL_ALPHA);
        nivoSlideButtonInRandom(b);
        x = (int)(x + l.b + l.mp);
    }
    nivoLayoutScreen(s);
}

void appActionButton(const char *name) {
    appPlaySound(SOUND_SELECT);
    if (name && strcmp(name, "toplevel") == 0) {
        appResetActions();
        appLoadThenBar(app.root, PENDING_PLAY, nullptr);
        return;
    }
    int n = name ? atoi(name) : -1;
    if (n >= 0 && n < app.actionCount) {
        for (ActionStep *s = app.actions[n]; s; s = s->next) {
            if (s->state == STEP_AT_START || s->state == STEP_BACKWARDS)
                s->state = STEP_FORWARDS;
            else
                s->state = STEP_BACKWARDS;
            s->lastTime = (float)appNow();
            s->waited = 0;
        }
    }
    appDisplay();
}

// What the step applied last did, repeated by an also step.
typedef struct AppliedMotion {
    int kind;
    float amounts[3];
    char texts[3][16];
    MdlVec3 origin;
    float axisPoint[3];
} AppliedMotion;

// The whole part of an amount or a point number as an int: a file may write
// numbers beyond the int range (or infinite ones), which would not convert.
static int wholePart(float v) {
    if (v != v) return 0;
    if (v >= 2147483647.0f) return INT_MAX;
    if (v <= -2147483648.0f) return INT_MIN;
    return (int)v;
}

static int stepModel(const ActionStep *s) {
    if (!s->objectName) return 0;
    int id = mdlFindIdByName(&app.renderer, s->objectName);
    if (!id) {
        char loose[APP_PATH_SIZE];
        snprintf(loose, sizeof loose, "l_%s", s->objectName);
        id = mdlFindIdByName(&app.renderer, loose);
    }
    return id;
}

// Every step runs from progress 0 to 1 in about 667 ms, whatever its amount.
static const float kProgressPerMs = 0.0015f;

// Advances a playing step to the time now: first through its wait, then its
// progress, ending at its end (or, under noReverse, back at its start) or,
// played backwards, at its start. 0 when no time has passed since its last
// update: then there is nothing new to apply.
static int advanceStep(ActionStep *s, float now, int noReverse) {
    float direction = s->state == STEP_FORWARDS ? 1.0f : -1.0f;
    float dt = (now - s->lastTime) * kProgressPerMs;
    s->lastTime = now;
    if (dt == 0) return 0;
    dt *= direction;
    if (s->state == STEP_FORWARDS) {
        if (s->waited < s->delayForward)
            s->waited += dt;
        else
            s->progress += dt;
    } else {
        if (s->waited < s->delayBackward)
            s->waited -= dt;
        else
            s->progress += dt;
    }
    if (s->progress > 1) {
        s->progress = noReverse ? 0 : 1;
        s->state = noReverse ? STEP_AT_START : STEP_AT_END;
    }
    if (s->progress < 0) {
        s->progress = 0;
        s->state = STEP_AT_START;
    }
    return 1;
}

// Gives the selected model the pose of the step at its progress (absolute,
// not added), and keeps that motion in last for an also step to repeat.
static void applyStep(Renderer *r, const ActionStep *s, AppliedMotion *last) {
    int k = s->kind;
    if (k == STEP_ALSO) {
        // An also step repeats the motion applied just before it; with none
        // before it there is nothing to repeat.
        k = last->kind;
        if (!k) return;
        if (k == STEP_TXYZ || k == STEP_AXIS)
            mdlSetDragOrigin(r, last->origin.x, last->origin.y, last->origin.z);
        if (k == STEP_AXIS)
            mdlDragTo(r, last->axisPoint[0], last->axisPoint[1], last->axisPoint[2]);
    } else {
        last->amounts[0] = s->x * s->progress;
        last->amounts[1] = s->y * s->progress;
        last->amounts[2] = s->z * s->progress;
        for (int a = 0; a < 3; a++)
            snprintf(last->texts[a], sizeof last->texts[a], "%d", wholePart(last->amounts[a]));
        if (k == STEP_TXYZ || k == STEP_AXIS) mdlDragOriginAtPoint(r, wholePart(s->p));
        if (k == STEP_AXIS)
            mdlDragToPoint(r, wholePart(s->q), &last->axisPoint[0], &last->axisPoint[1],
                           &last->axisPoint[2]);
    }
    if (k == STEP_MOVE)
        mdlMoveSelected(r, last->amounts[0], last->amounts[1], last->amounts[2], 0);
    else
        mdlRotateSelected(r, last->texts[0], last->texts[1], last->texts[2], 0);
    last->kind = k;
    last->origin = mdlGetDragOrigin(r);
}

void appAnimateActions(void) {
    Renderer *r = &app.renderer;
    AppliedMotion last = {};
    for (int i = 0; i < app.actionCount; i++) {
        int noReverse = 0;
        for (ActionStep *s = app.actions[i]; s; s = s->next) {
            if (s->kind == STEP_NOREVERSE) {
                noReverse = 1;
                continue;
            }
            if (s->state != STEP_FORWARDS && s->state != STEP_BACKWARDS) continue;
            int id = stepModel(s);
            if (!id) continue;
            float now = (float)appNow();
            // Selected before the clock is looked at: a step with no time
            // passed leaves its model selected all the same.
            mdlClearSelection(r);
            mdlSelect(r, id);
            if (advanceStep(s, now, noReverse)) applyStep(r, s, &last);
        }
    }
}
