// The Falvane's flying surfaces: the wing halves (one drawn, one mirrored),
// their struts, and the tail: tail plane, elevator, fin and rudder.
#include "tools/kitgen/kg_plane_parts.h"

#include <math.h>
#include <stdio.h>

static float sq(float v) {
    return v * v;
}

// Rounds a planform: 1 inside, falling along a quarter ellipse to 0 over the
// last `length` millimetres before `end` (or after `start` for a negative
// length).
static float roundOff(float at, float end, float length) {
    // d runs from 0 where the rounding starts to 1 at the end. roundOff(470, 500, 60) has d = 30 /
    // 60 = 0.5 and gives sqrt(0.75), about 0.87; a negative length works the other way, so
    // roundOff(18, 14, -8) gives the same.
    float d = length > 0 ? (at - (end - length)) / length : ((end - length) - at) / -length;
    if (d <= 0) return 1;
    // Capping d at 1 makes stations beyond the end give 0 rather than the root of a negative
    // number.
    return sqrtf(fmaxf(0, 1 - sq(fminf(d, 1))));
}

// A point of an aerofoil section: xi is the fraction of the chord behind the leading edge, and the
// sign of v picks the upper side (negative) or the lower. z stays 0 for the caller to fill in.
static Vec3 section(float le, float chord, float xi, float v, float camber, float thickness) {
    // x along the chord aft, y up: the caller places it.
    float yc = kgAerofoilCamber(xi, camber, 0.4f), yt = kgAerofoilThickness(xi, thickness);
    return v3(le - xi * chord, chord * (yc + (v < 0 ? yt : -yt)), 0);
}

// Wing: leading edge at x 150, chord 170, four-digit section with 4 per cent
// camber and 12 per cent thickness, 2 degrees of dihedral, rounded tips.
#define WING_CHORD 170.0f
#define WING_MID   65.0f
#define WING_SPAN  500.0f

// The chord shrinks about its middle at x 65, so both edges curve in at the tip: at z 470 it is
// about 147 mm instead of 170. At z 500 it is 0 and the whole loop falls on one point. The slope
// of 0.035 lifts the tip by 17.5 mm.
static Vec3 wingFn(float z, float v, const void *user) {
    (void)user;
    float s = roundOff(z, WING_SPAN, 60);
    float c = WING_CHORD * s;
    Vec3 p = section(WING_MID + c / 2, c, kgChordAt(v), v, 0.04f, 0.12f);
    return v3(p.x, 79 + 0.035f * z + p.y, z);
}

// Gives the point on the underside at x and z, where the struts attach. It measures xi on the full
// chord, so z must not exceed 440, where the tip rounding begins; x 105 gives xi = 45 / 170, about
// 0.26.
Vec3 kgWingLowerPoint(float x, float z) {
    float xi = (WING_MID + WING_CHORD / 2 - x) / WING_CHORD;
    return wingFn(z, kgLoopAt(xi, 1), NULL);
}

void kgBuildWing(Mesh *m) {
    kgTextAdd(&m->notes,
              "# Falvane wing panels: the left half, mirrored across the centre line.\n");
    MeshLayer *fabric = kgMeshLayer(m, "fabric", kgRgba(1, 1, 1, 1), 1, AXIS_Z);
    Surface s = kgSurfaceNew(wingFn, NULL, 0, 440, 23, -1, 1, 41);
    Patch p = kgSurface(m, fabric, &s);
    MeshImage *canvas = kgLayerImage(fabric, "wing_canvas.tga", IMAGE_SMOOTH, AXIS_Z, AXIS_X, 1);
    kgPatchUv(&p, &s, canvas, 0, 4, 0, 2);
    kgPatchFree(&p);

    MeshLayer *tips = kgMeshLayer(m, "wing_tips", kgHex(0xA8161C, 1), 1, AXIS_Z);
    // The tips start at z 440 with the same 41 points round the section as the fabric, so the two
    // edges coincide.
    Surface t = kgSurfaceNew(wingFn, NULL, 440, WING_SPAN, 9, -1, 1, 41);
    p = kgSurface(m, tips, &t);
    for (int i = 0; i < p.nu * p.nv; i++) kgLayerColor(tips, p.point[i], kgHex(0xA8161C, 1));
    kgPatchFree(&p);
    MeshImage *gloss = kgLayerImage(tips, "sky_reflect.tga", IMAGE_REFLECT, 0, 0, 0.3f);
    gloss->asStatement = 1;

    // The aileron's outline on the upper side: trailing edge, hinge line,
    // trailing edge.
    MeshLayer *lines = kgMeshLayer(m, "aileron_lines", kgHex(0x5E5646, 1), 1, AXIS_Z);
    IntArray run = {};
    float hinge = kgLoopAt(0.75f, -1);
    float path[][2] = {{250, -1}, {250, hinge}, {430, hinge}, {430, -1}};
    // A leg omits its own end point because the next leg starts there; this avoids doubled
    // corners. The hinge leg is 180 mm long and gets 12 steps of 15 mm.
    for (int k = 0; k < 3; k++) {
        int steps = k == 1 ? 12 : 4;
        for (int i = 0; i < steps; i++) {
            float f = (float)i / steps;
            float z = kgLerp(path[k][0], path[k + 1][0], f),
                  v = kgLerp(path[k][1], path[k + 1][1], f);
            Vec3 q = v3add(wingFn(z, v, NULL), v3scale(kgSurfaceNormal(&s, z, v), 0.4f));
            kgIntPush(&run, kgMeshPoint(m, q));
            kgLayerColor(lines, run.v[run.count - 1], kgHex(0x5E5646, 1));
        }
    }
    // The last leg stops short of its end, so the closing point is added here, just off the
    // trailing edge.
    Vec3 end = v3add(wingFn(430, -0.999f, NULL), v3(0, 0.4f, 0));
    kgIntPush(&run, kgMeshPoint(m, end));
    kgLayerLine(lines, run.v, run.count);
    kgIntFree(&run);
}

// Struts: a vee from one fitting low on the fuselage side to the front and
// rear spars, with a jury strut on each.
static void strut(Mesh *m, MeshLayer *l, Vec3 a, Vec3 b, float chord, float thickness) {
    Vec3 d = v3norm(v3sub(b, a));
    // The strut overshoots both points by 4 mm, which buries its ends in the parts they meet.
    Tube t = {v3sub(a, v3scale(d, 4)),
              v3add(b, v3scale(d, 4)),
              v3(1, 0, 0),
              chord,
              chord * 0.85f,
              thickness,
              thickness * 0.85f,
              2.2f,
              0};
    Patch p = kgTube(m, l, &t, 2, 17);
    kgPatchFree(&p);
}

void kgBuildStruts(Mesh *m) {
    kgTextAdd(&m->notes, "# Falvane wing struts: the left vee and its jury struts, mirrored.\n");
    MeshLayer *l = kgMeshLayer(m, "struts", kgRgba(1, 1, 1, 1), 1, AXIS_Z);
    // The foot sits 2 mm inside the hull's skin, and the upper ends 2 mm above the wing's
    // underside, so no gap shows at the joints.
    Vec3 foot = v3(60, -38, kgHullZ(60, -38) - 2);
    Vec3 front = v3add(kgWingLowerPoint(105, 300), v3(0, 2, 0));
    Vec3 rear = v3add(kgWingLowerPoint(25, 300), v3(0, 2, 0));
    strut(m, l, foot, front, 7, 2.8f);
    strut(m, l, foot, rear, 7, 2.8f);
    strut(m, l, v3lerp(foot, front, 0.55f), v3add(kgWingLowerPoint(100, 196), v3(0, 1, 0)), 3,
          1.6f);
    strut(m, l, v3lerp(foot, rear, 0.55f), v3add(kgWingLowerPoint(30, 196), v3(0, 1, 0)), 3, 1.6f);
    kgLayerImage(l, "wing_struts_metal.tga", IMAGE_SMOOTH, AXIS_Z, AXIS_Y, 1);

    MeshLayer *fit = kgMeshLayer(m, "fittings", kgHex(0x2A2D33, 1), 1, AXIS_Z);
    Vec3 ends[3] = {foot, front, rear};
    for (int i = 0; i < 3; i++) {
        // The foot minus itself has no direction to normalise, so its fitting lies along x; the
        // other two follow their struts.
        Vec3 d = i == 0 ? v3(1, 0, 0) : v3norm(v3sub(ends[i], foot));
        Tube t = {v3sub(ends[i], v3scale(d, 7)),
                  v3add(ends[i], v3scale(d, 7)),
                  v3(0, 1, 0),
                  4.5f,
                  4.5f,
                  4.5f,
                  4.5f,
                  2,
                  0.45f};
        Patch p = kgTube(m, fit, &t, 9, 13);
        kgPatchFree(&p);
    }
}

// Tail plane and elevator meet at the hinge line x = -392, at height 30.
#define HINGE_X -392.0f
#define TAIL_Y  30.0f

// The trailing edge stays on the hinge line and the tip rounding pulls back the leading edge
// alone, so the elevator meets a straight edge. At z 100 the leading edge is at -317 and the chord
// is 75 mm.
static Vec3 stabiliserFn(float z, float v, const void *user) {
    (void)user;
    float le = -300 - 0.17f * z;
    float c = (le - HINGE_X) * roundOff(z, 170, 40);
    Vec3 p = section(HINGE_X + c, c, kgChordAt(v), v, 0, 0.09f);
    return v3(p.x, TAIL_Y + p.y, z);
}

// The leading edge lies on the hinge line. The product of two roundings closes the outline at the
// tip and also at z 14, which leaves a gap at the centre line for the rudder.
static Vec3 elevatorFn(float z, float v, const void *user) {
    (void)user;
    float c = 63 * roundOff(z, 170, 40) * roundOff(z, 14, -8);
    Vec3 p = section(HINGE_X, c, kgChordAt(v), v, 0, 0.11f);
    return v3(p.x, TAIL_Y + p.y, z);
}

// Fin and rudder meet at the rudder hinge, leaning back 4 degrees from the
// upright (a turn about an exactly upright line cannot be framed).
static float rudderX(float y) {
    // The hinge is at x -428 at height 90 and moves aft 0.07 mm for each millimetre of height.
    // Fin, rudder, badge and the rudder's hinge points share this line, so a change here moves
    // them together.
    return -428 - (y - 90) * 0.07f;
}

// The leading edge sweeps from x -330 at height 34 to -392 at height 150, while the trailing edge
// stays on the rudder's hinge. badgeFn repeats this sweep and must change with it.
static Vec3 finFn(float y, float v, const void *user) {
    (void)user;
    float le = -330 - (y - 34) * 62 / 116;
    float c = (le - rudderX(y)) * roundOff(y, 168, 28);
    Vec3 p = section(rudderX(y) + c, c, kgChordAt(v), v, 0, 0.09f);
    return v3(p.x, y, p.y); // the section's thickness lies across z
}

static Vec3 rudderFn(float y, float v, const void *user) {
    (void)user;
    float c = 52 * roundOff(y, 172, 22) * roundOff(y, 12, -12);
    Vec3 p = section(rudderX(y), c, kgChordAt(v), v, 0, 0.1f);
    return v3(p.x, y, p.y);
}

// A point on the leading edge 8 mm below the tip, where the chord is still about 25 mm.
Vec3 kgFinTop(void) {
    return finFn(160, 0, NULL);
}

// Each part of the tail wears a copy of the tail's paint of its own, so that
// painting one leaves the others as they are.
static void paintTail(MeshLayer *l, const char *file, int axisU, int axisV) {
    kgLayerImage(l, file, IMAGE_SMOOTH, axisU, axisV, 1);
}

void kgBuildStabiliser(Mesh *m) {
    kgTextAdd(&m->notes, "# Falvane tail plane, left half mirrored, with its bracing wires.\n");
    MeshLayer *l = kgMeshLayer(m, "paint", kgRgba(1, 1, 1, 1), 1, AXIS_Z);
    Surface s = kgSurfaceNew(stabiliserFn, NULL, 0, 170, 18, -1, 1, 31);
    Patch p = kgSurface(m, l, &s);
    kgPatchFree(&p);
    paintTail(l, "stabiliser_paint.tga", AXIS_X, AXIS_NEG_Z);

    MeshLayer *w = kgMeshLayer(m, "wires", kgHex(0x202226, 1), 1, AXIS_Z);
    // Chord fraction of the wire's end at x -348, z 100: 31 / 75, about 0.41. It repeats the
    // leading edge of stabiliserFn and holds because the tip rounding starts farther out, at z
    // 130.
    float xi = (-300 - 0.17f * 100 + 348) / (-300 - 0.17f * 100 - HINGE_X);
    Vec3 top = stabiliserFn(100, kgLoopAt(xi, -1), NULL);
    Vec3 bottom = stabiliserFn(100, kgLoopAt(xi, 1), NULL);
    // Negative v is the fin's left side, the side of the half drawn here; the mirrored wire gets
    // the right side.
    Vec3 fin = finFn(120, kgLoopAt(0.25f, -1), NULL);
    Vec3 keel = v3(-330, kgHullBottom(-330) + 1, 3);
    int upper[2] = {kgMeshPoint(m, top), kgMeshPoint(m, fin)};
    int lower[2] = {kgMeshPoint(m, bottom), kgMeshPoint(m, keel)};
    kgLayerLine(w, upper, 2);
    kgLayerLine(w, lower, 2);
    for (int i = 0; i < 2; i++) {
        kgLayerColor(w, upper[i], kgHex(0x202226, 1));
        kgLayerColor(w, lower[i], kgHex(0x202226, 1));
    }
}

void kgBuildElevator(Mesh *m) {
    kgTextAdd(&m->notes, "# Falvane elevator, hinged on the line through point 1 along z.\n");
    // This point is made before any surface so that it becomes point 1, which the hinge relies on.
    kgMeshPoint(m, v3(HINGE_X, TAIL_Y, 0));
    MeshLayer *l = kgMeshLayer(m, "paint", kgRgba(1, 1, 1, 1), 1, AXIS_Z);
    Surface s = kgSurfaceNew(elevatorFn, NULL, 14, 170, 18, -1, 1, 27);
    Patch p = kgSurface(m, l, &s);
    kgPatchFree(&p);
    paintTail(l, "elevator_paint.tga", AXIS_X, AXIS_NEG_Z);
}

// Lays an upright rectangle on the fin's left side: x and y are kept and z is half the fin's
// thickness there. It ignores the tip rounding, so it fits the fin up to height 140. Over the
// badge, xi stays between about 0.15 and 0.87, clear of both edges.
static Vec3 badgeFn(float x, float y, const void *user) {
    (void)user;
    float le = -330 - (y - 34) * 62 / 116, c = le - rudderX(y);
    float xi = (le - x) / c;
    return v3(x, y, c * kgAerofoilThickness(xi, 0.09f));
}

void kgBuildFin(Mesh *m) {
    kgTextAdd(&m->notes, "# Falvane fin with the falcon badge on both sides.\n");
    // The section's loop covers both sides of the fin, so this layer is not mirrored; the badge is
    // drawn on the left and is.
    MeshLayer *l = kgMeshLayer(m, "paint", kgRgba(1, 1, 1, 1), 1, 0);
    // The root at height 34 is below the hull's top, which is 36 at its lowest, so the open lower
    // edge is hidden inside the fuselage.
    Surface s = kgSurfaceNew(finFn, NULL, 34, 168, 20, -1, 1, 31);
    // finFn swaps the section's y and z, which reverses the surface's facing compared with the
    // wing; this turns it outwards again.
    s.outward = -1;
    Patch p = kgSurface(m, l, &s);
    kgPatchFree(&p);
    paintTail(l, "fin_paint.tga", AXIS_X, AXIS_Y);

    MeshLayer *badge = kgMeshLayer(m, "badge", kgRgba(1, 1, 1, 1), 1, AXIS_Z);
    Surface b = kgSurfaceNew(badgeFn, NULL, -415, -375, 11, 60, 100, 11);
    // Holds the badge clear of the paint beneath it, which has the same shape.
    b.lift = 0.7f;
    p = kgSurface(m, badge, &b);
    kgPatchFree(&p);
    MeshImage *im = kgLayerImage(badge, "fin_badge.tga", IMAGE_SMOOTH, AXIS_X, AXIS_Y, 1);
    snprintf(im->alphaFile, sizeof im->alphaFile, "fin_badge_alpha.tga");
}

void kgBuildRudder(Mesh *m) {
    kgTextAdd(&m->notes, "# Falvane rudder, hinged on the line from point 1 to point 2.\n");
    // Both hinge points come before any surface, so they are numbers 1 and 2. They lie on rudderX,
    // the fin's trailing edge.
    kgMeshPoint(m, v3(rudderX(14), 14, 0));
    kgMeshPoint(m, v3(rudderX(170), 170, 0));
    // The paint covers the front 30 per cent of the chord on both sides, from -split round the
    // nose to split, and the checks take the rest.
    float split = kgLoopAt(0.3f, 1);
    MeshLayer *l = kgMeshLayer(m, "paint", kgRgba(1, 1, 1, 1), 1, 0);
    Surface s = kgSurfaceNew(rudderFn, NULL, 12, 172, 33, -split, split, 13);
    s.outward = -1;
    Patch p = kgSurface(m, l, &s);
    kgPatchFree(&p);
    paintTail(l, "rudder_paint.tga", AXIS_X, AXIS_Y);

    MeshLayer *checks = kgMeshLayer(m, "checks", kgRgba(1, 1, 1, 1), 1, 0);
    for (int side = 0; side < 2; side++) {
        Surface c =
            kgSurfaceNew(rudderFn, NULL, 12, 172, 33, side ? split : -1, side ? 1 : -split, 11);
        c.outward = -1;
        p = kgSurface(m, checks, &c);
        kgPatchFree(&p);
    }
    kgLayerImage(checks, "rudder_checks.tga", IMAGE_DECAL, AXIS_X, AXIS_Y, 1);
}
