/*
 * Holds the table of scripted movements and works out where a part stands at a given progress of
 * one of them. kgActionPose walks an action's steps in order and picks the motion for the asked
 * part; stepPose scales that motion's amounts by the progress and builds the matrix. meshOf
 * supplies the mesh whose numbered points serve as pivot or hinge line. No state is kept between
 * calls.
 */
#include "tools/kitgen/kg_actions.h"

#include <string.h>

// The count after each step list is written by hand and must match the steps given, because
// kgActionPose reads exactly that many.
const ActionDef kgActions[] = {
    {"Spin the propeller",
     "Propeller",
     {{STEP_NOREVERSE, "propeller", 0, 0, 0, 0, 0, 0, {0, 0, 0, 0}},
      {STEP_XYZ, "propeller", 1080, 0, 0, 0, 0, 0, {0, 0, 0, 0}},
      {STEP_ALSO, "spinner", 0, 0, 0, 0, 0, 0, {0, 0, 0, 0}}},
     3,
     {"cowling", "propeller", "spinner", NULL},
     {"cowling", "propeller", "spinner", NULL},
     {-1, -0.3f, -0.7f}},
    {"Open the cabin door",
     "Door",
     {{STEP_AXIS, "cabin_door", 0, 0, 70, 1, 2, 1, {7, 0, 35, 0}}},
     1,
     {"cabin_door", "fuselage_shell", "cabin_glass", NULL},
     {"cabin_door", NULL},
     {-0.9f, -0.35f, -1}},
    {"Work the rudder and the elevator",
     "Tail",
     {{STEP_AXIS, "rudder", 0, 0, 25, 1, 2, 0, {0, 0, 0, 0}},
      {STEP_TXYZ, "elevator", 0, 20, 0, 1, 0, 1, {25, 0, 0, 0}}},
     2,
     {"rudder", "elevator", "fin", "stabiliser", NULL},
     {"rudder", "elevator", "fin", "stabiliser", NULL},
     {-0.6f, -0.45f, -1}},
    {"Slide the cowling off the engine",
     "Cowling",
     {{STEP_MOVE, "cowling", 160, 0, 0, 0, 0, 1, {40, 0, 0, 0}},
      {STEP_ALSO, "propeller", 0, 0, 0, 0, 0, 0, {0, 0, 0, 0}},
      {STEP_ALSO, "spinner", 0, 0, 0, 0, 0, 0, {0, 0, 0, 0}}},
     3,
     {"cowling", "engine_block", "propeller", "spinner", NULL},
     {"cowling", "engine_block", "propeller", "spinner", NULL},
     {-0.8f, -0.35f, -1}},
};
const int kgActionCount = (int)(sizeof kgActions / sizeof kgActions[0]);

static const Mesh *meshOf(const char *key, const Mesh *const *meshes, const char *const *keys,
                          int count) {
    for (int i = 0; i < count; i++)
        if (strcmp(keys[i], key) == 0) return meshes[i];
    return NULL;
}

static Mat4 stepPose(const ActionStepDef *s, const Mesh *m, float t) {
    // Without a mesh the pivot falls back to the model's origin, and a hinge line to the y axis
    // through it.
    Vec3 o = m ? kgMeshPointAt(m, s->p) : v3(0, 0, 0);
    switch (s->kind) {
        case STEP_XYZ:
        case STEP_TXYZ: {
            // Turns about x, then y, then z, as the program composes them.
            Mat4 r = m4mul(m4rotate(v3(1, 0, 0), s->x * t),
                           m4mul(m4rotate(v3(0, 1, 0), s->y * t), m4rotate(v3(0, 0, 1), s->z * t)));
            if (s->kind == STEP_XYZ) return r;
            return m4mul(m4translate(o), m4mul(r, m4translate(v3scale(o, -1))));
        }
        case STEP_AXIS: {
            // The program turns a z amount about the line from p to q the
            // other way round from the right-hand rule.
            Vec3 q = m ? kgMeshPointAt(m, s->q) : v3(0, 1, 0);
            // The amount is negated for that reason: the door's 70 degrees at progress 0.5 become
            // a turn of -35.
            return m4rotateAbout(o, v3sub(q, o), -s->z * t);
        }
        case STEP_MOVE:
            return m4translate(v3(s->x * t, s->y * t, s->z * t));
    }
    return m4identity();
}

Mat4 kgActionPose(const ActionDef *a, const char *object, const Mesh *const *meshes,
                  const char *const *keys, int count, float progress) {
    // The last step that was a motion of its own. Several repeats in a row all refer to it, so the
    // propeller and the spinner both follow the cowling's slide.
    const ActionStepDef *previous = NULL;
    Mat4 pose = m4identity();
    for (int i = 0; i < a->stepCount; i++) {
        const ActionStepDef *s = &a->steps[i];
        if (s->kind == STEP_NOREVERSE) continue;
        const ActionStepDef *motion = s->kind == STEP_ALSO ? previous : s;
        // The points come from the mesh of the motion's own part, so a repeating part turns about
        // the same pivot. A later matching step replaces the pose and is not combined with it.
        if (motion && strcmp(s->object, object) == 0)
            pose = stepPose(motion, meshOf(motion->object, meshes, keys, count), progress);
        if (s->kind != STEP_ALSO) previous = s;
    }
    return pose;
}
