// kg_plane: the Falvane, a strut-braced high-wing cabin monoplane of the
// nineteen-thirties, modelled at 1:10 in millimetres (a metre of span). Its
// parts are drawn here with x forward along the propeller shaft, y up and z to
// the left wing, and written turned upright (z up, y to the right wing; see
// kgMeshUpright). Here are its tree of kit records and, for every single
// part, the geometry, colours, textures and texture coordinates of its placed
// model, built at its home in the assembled kit so that placed parts fit
// together; and the axis gizmo.
// Needs: kg_mesh, kg_shapes, kg_pictures (texture names).
#pragma once

#include "tools/kitgen/kg_mesh.h"

typedef void (*PartBuilder)(Mesh *m);

typedef struct KitEntry {
    const char *key;    // lower-case; names the model files and the icon
    const char *name;   // display name of several words
    const char *label;  // the short caption of its icon
    const char *parent; // key of the record above; null for the root
    PartBuilder build;  // the placed model of a single part; null otherwise
} KitEntry;

// The records in file order: each followed by all its descendants.
extern const KitEntry kgKit[];
extern const int kgKitSize;

int kgKitFind(const char *key);
int kgKitChildCount(int index);

// The hinge and pivot points that the actions turn parts about are the
// first two points of the door, the rudder and the elevator.
#define KG_HINGE_FIRST  1
#define KG_HINGE_SECOND 2

// Length of each arrow of the axis gizmo.
#define KG_AXIS_LENGTH 360.0f
void kgBuildAxis(Mesh *m);
