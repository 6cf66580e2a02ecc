// kg_shapes: the building blocks of the kit's smooth shapes, on top of the
// surface patches of kg_mesh: smooth interpolation of key values (monotone
// cubic, so profiles never overshoot their keys), bodies of revolution from
// a profile (spinner, cowling, wheels), tubes with superelliptic sections
// along a segment (struts, legs, pipes, arrows) and the four-digit aerofoil
// sections of the wings, tail and propeller.
// Needs: kg_mesh, kg_math.
#pragma once

#include "tools/kitgen/kg_mesh.h"

// Monotone cubic through (xs[i], ys[i]), xs ascending; clamped outside.
float kgMonotone(const float *xs, const float *ys, int n, float x);
// sign(t) |t| ^ (2 / power): the superellipse's rounding of a cosine.
float kgSuper(float t, float power);

// A body of revolution: the profile holds (axial position, radius) pairs,
// passed through smoothly by a Catmull-Rom curve with t from 0 to count - 1.
typedef struct Lathe {
    const float *profile;
    int count;
    Vec3 origin, axis, zero; // zero: the direction of angle 0 (normal to axis)
} Lathe;

Vec3 kgLathePoint(float t, float degrees, const void *lathe);
// The lathe's part from t0 to t1 between the angles phi0 and phi1. facing 0:
// outside is away from the axis; +1 or -1: the part is a face across the
// axis whose outside looks along +axis or -axis.
Patch kgLathe(Mesh *m, MeshLayer *l, const Lathe *lathe, float t0, float t1, int nt, float phi0,
              float phi1, int nphi, float facing, int angleNormals);

// A tube from a to b with a superelliptic section of half sizes ra (along
// `side`) and rb, tapering linearly; endRound above 0 closes both ends with
// rounded caps that take that fraction of the length.
typedef struct Tube {
    Vec3 a, b, side;
    float ra0, ra1, rb0, rb1;
    float power;
    float endRound;
} Tube;

Vec3 kgTubePoint(float t, float degrees, const void *tube);
Patch kgTube(Mesh *m, MeshLayer *l, const Tube *tube, int nt, int nphi);
// A round tube of one radius along the segment, open at both ends.
void kgRod(Mesh *m, MeshLayer *l, Vec3 a, Vec3 b, float radius, int nphi);

// Four-digit aerofoil: half thickness and camber as fractions of the chord
// at the chord position xi (0 at the leading edge).
float kgAerofoilThickness(float xi, float thickness);
float kgAerofoilCamber(float xi, float camber, float camberAt);
// The chord position of the loop parameter v in -1..1 (v < 0 the upper
// side, running from the trailing edge over the nose to the trailing edge),
// spaced closely at both edges.
float kgChordAt(float v);
// The loop parameter of a chord position on the upper (-1) or lower (+1) side.
float kgLoopAt(float xi, int side);

// A surface with the common defaults (outward +1, no holes, no lift).
Surface kgSurfaceNew(SurfaceFn f, const void *user, float u0, float u1, int nu, float v0, float v1,
                     int nv);
