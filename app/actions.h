// actions: the kit's scripted animations from "actions.tcl": at most 16
// actions, each a list of timed steps that turn or slide a model of the
// scene; the play bar with one toggle per action; the per-frame animation.
// Needs: app, kitdb, bars, frame, game, render, toolkit, core/tok.
#pragma once

#include "app/app.h"

enum ActionStepKind {
    STEP_XYZ = 1,
    STEP_TXYZ = 2,
    STEP_AXIS = 3,
    STEP_ALSO = 4,
    STEP_NOREVERSE = 5,
    STEP_MOVE = 6
};

enum ActionStepState { STEP_AT_START = 1, STEP_FORWARDS = 2, STEP_AT_END = 3, STEP_BACKWARDS = 4 };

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

// Starts a new read of "actions.tcl" (no action, no pending delays).
void appStartActions(void);
void appActionsLine(void *user);
// Releases every action's steps and leaves no action (a kit read again, the
// tests and the fuzzers).
void appFreeActions(void);
void appScaleActionDelays(void);
void appBuildPlayBar(void);
void appActionButton(const char *name);
void appAnimateActions(void);
void appResetActions(void);
