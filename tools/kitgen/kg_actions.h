// kg_actions: the kit's scripted animations, one table from which both the
// actions file and the pictures of the play buttons are made: the propeller
// spinning with its spinner, the cabin door swinging open about its hinge,
// the rudder and then the elevator deflecting, and the cowling sliding off
// the engine with the propeller. Also the pose a step gives its part, turned
// the way the program's renderer turns it.
// Needs: kg_mesh, kg_math.
#pragma once

#include "tools/kitgen/kg_mesh.h"

enum ActionKind {
    STEP_XYZ = 1,       // turn about the model's origin
    STEP_TXYZ = 2,      // turn about point p
    STEP_AXIS = 3,      // turn about the line from point p to point q
    STEP_ALSO = 4,      // repeat the step before on another model
    STEP_NOREVERSE = 5, // later steps start over instead of running back
    STEP_MOVE = 6       // slide
};

typedef struct ActionStepDef {
    int kind;
    const char *object; // the key of the part it moves
    float x, y, z;      // degrees or millimetres at the end
    int p, q;           // point numbers of the part
    int delayed;        // 1: a delay line comes first
    float delay[4];     // its four values: forward wait, -, backward wait, -
} ActionStepDef;

typedef struct ActionDef {
    const char *title; // read by no one, but kept in the file for its reader
    const char *label; // the caption of the play button
    ActionStepDef steps[6];
    int stepCount;
    const char *shown[5]; // the parts its pictures show in colour (null-ended)
    const char *focus[5]; // the parts they are framed on (null-ended)
    float view[3];        // the direction the pictures look in
} ActionDef;

extern const ActionDef kgActions[];
extern const int kgActionCount;

// The placement that the action gives the part `object` at the progress
// (0..1), with the part's own mesh for its point numbers; identity when the
// action does not move it.
Mat4 kgActionPose(const ActionDef *a, const char *object, const Mesh *const *meshes,
                  const char *const *keys, int count, float progress);
