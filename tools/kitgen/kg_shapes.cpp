#include "tools/kitgen/kg_shapes.h"

#include <math.h>
#include <string.h>

// The interval search leaves x between xs[k] and xs[k + 1], and a cubic Hermite piece is evaluated
// there. Equal neighbouring xs would divide by zero.
float kgMonotone(const float *xs, const float *ys, int n, float x) {
    if (x <= xs[0]) return ys[0];
    if (x >= xs[n - 1]) return ys[n - 1];
    int k = 0;
    while (k < n - 2 && x > xs[k + 1]) k++;
    // Fritsch-Carlson slopes at both ends of the interval.
    float slope[2];
    for (int e = 0; e < 2; e++) {
        int i = k + e;
        float left = i > 0 ? (ys[i] - ys[i - 1]) / (xs[i] - xs[i - 1]) : 0;
        float right = i < n - 1 ? (ys[i + 1] - ys[i]) / (xs[i + 1] - xs[i]) : 0;
        if (i == 0) left = right;
        if (i == n - 1) right = left;
        // The harmonic mean leans to the flatter side, so slopes 1 and 3 give 1.5. A peak, a
        // valley or a flat neighbour gives 0, which prevents overshoot and also keeps 1 / left and
        // 1 / right finite.
        slope[e] = left * right <= 0 ? 0 : 2 / (1 / left + 1 / right);
    }
    float h = xs[k + 1] - xs[k], t = (x - xs[k]) / h;
    float t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * ys[k] + (t3 - 2 * t2 + t) * h * slope[0] +
           (-2 * t3 + 3 * t2) * ys[k + 1] + (t3 - t2) * h * slope[1];
}

// Power 2 leaves a cosine unchanged; power 4 turns 0.5 into 0.71 and pushes the section towards a
// box.
float kgSuper(float t, float power) {
    float a = powf(fabsf(t), 2.0f / power);
    return t < 0 ? -a : a;
}

static void profileAt(const Lathe *l, float t, float *axial, float *radius) {
    int n = l->count;
    t = kgClamp(t, 0, (float)(n - 1));
    int i = (int)floorf(t);
    // At the last key t equals n - 1, so the last interval is used with f = 1. The profile needs
    // at least two points.
    if (i > n - 2) i = n - 2;
    float f = t - i;
    const float *p = l->profile;
    // At the ends the missing neighbour is replaced by the end point itself.
    int i0 = i > 0 ? i - 1 : 0, i3 = i + 2 < n ? i + 2 : n - 1;
    float out[2];
    for (int c = 0; c < 2; c++) {
        float p0 = p[i0 * 2 + c], p1 = p[i * 2 + c], p2 = p[(i + 1) * 2 + c], p3 = p[i3 * 2 + c];
        out[c] = 0.5f * (2 * p1 + (-p0 + p2) * f + (2 * p0 - 5 * p1 + 4 * p2 - p3) * f * f +
                         (-p0 + 3 * p1 - 3 * p2 + p3) * f * f * f);
    }
    *axial = out[0];
    *radius = fmaxf(0, out[1]);
}

Vec3 kgLathePoint(float t, float degrees, const void *user) {
    const Lathe *l = (const Lathe *)user;
    float a, r;
    profileAt(l, t, &a, &r);
    // Angles turn from zero towards axis x zero. Both vectors must be of unit length, or the
    // radius would be scaled.
    Vec3 side = v3cross(l->axis, l->zero);
    float c = cosf(kgRad(degrees)), s = sinf(kgRad(degrees));
    return v3add(v3add(l->origin, v3scale(l->axis, a)),
                 v3add(v3scale(l->zero, r * c), v3scale(side, r * s)));
}

Surface kgSurfaceNew(SurfaceFn f, const void *user, float u0, float u1, int nu, float v0, float v1,
                     int nv) {
    Surface s;
    memset(&s, 0, sizeof s);
    s.f = f, s.user = user;
    s.u0 = u0, s.u1 = u1, s.nu = nu;
    s.v0 = v0, s.v1 = v1, s.nv = nv;
    s.outward = 1;
    return s;
}

Patch kgLathe(Mesh *m, MeshLayer *l, const Lathe *lathe, float t0, float t1, int nt, float phi0,
              float phi1, int nphi, float facing, int angleNormals) {
    Surface s = kgSurfaceNew(kgLathePoint, lathe, t0, t1, nt, phi0, phi1, nphi);
    if (facing == 0) {
        s.orient = 2; // outside is away from the axis
        s.ref = lathe->origin;
        s.refAxis = lathe->axis;
    } else {
        s.orient = 1; // a face that looks along the axis: judged from far behind it
        s.ref = v3sub(lathe->origin, v3scale(lathe->axis, facing * 1e5f));
    }
    s.angleNormals = angleNormals;
    return kgSurface(m, l, &s);
}

static void tubeFrame(const Tube *t, Vec3 *d, Vec3 *e1, Vec3 *e2) {
    *d = v3norm(v3sub(t->b, t->a));
    Vec3 side = v3sub(t->side, v3scale(*d, v3dot(t->side, *d)));
    // A side parallel to the tube leaves nothing after the projection, so another axis is taken:
    // y, or x for a nearly vertical tube.
    if (v3len(side) < 1e-4f) side = fabsf(d->y) < 0.9f ? v3(0, 1, 0) : v3(1, 0, 0);
    *e1 = v3norm(v3sub(side, v3scale(*d, v3dot(side, *d))));
    *e2 = v3cross(*d, *e1);
}

Vec3 kgTubePoint(float t, float degrees, const void *user) {
    const Tube *tube = (const Tube *)user;
    Vec3 d, e1, e2;
    tubeFrame(tube, &d, &e1, &e2);
    float ra = kgLerp(tube->ra0, tube->ra1, t), rb = kgLerp(tube->rb0, tube->rb1, t);
    float tc = t;
    if (tube->endRound > 0) {
        // Rounded caps: the section shrinks to a point at both ends.
        float e = tube->endRound, k = 1;
        float tt = kgClamp(t, 0, 1);
        // A quarter ellipse: with e = 0.25 the factor is 0 at t = 0, 0.87 at t = 0.125 and 1 from
        // t = 0.25 on.
        if (tt < e) k = sqrtf(fmaxf(0, 1 - (e - tt) * (e - tt) / (e * e)));
        if (tt > 1 - e) k = sqrtf(fmaxf(0, 1 - (tt - 1 + e) * (tt - 1 + e) / (e * e)));
        ra *= k, rb *= k;
    }
    Vec3 c = v3lerp(tube->a, tube->b, tc);
    float p = tube->power > 0 ? tube->power : 2;
    float co = kgSuper(cosf(kgRad(degrees)), p), si = kgSuper(sinf(kgRad(degrees)), p);
    return v3add(c, v3add(v3scale(e1, ra * co), v3scale(e2, rb * si)));
}

Patch kgTube(Mesh *m, MeshLayer *l, const Tube *tube, int nt, int nphi) {
    Surface s = kgSurfaceNew(kgTubePoint, tube, 0, 1, nt, 0, 360, nphi);
    s.orient = 2;
    s.ref = tube->a;
    s.refAxis = v3sub(tube->b, tube->a);
    return kgSurface(m, l, &s);
}

void kgRod(Mesh *m, MeshLayer *l, Vec3 a, Vec3 b, float radius, int nphi) {
    Tube t = {a, b, v3(0, 1, 0), radius, radius, radius, radius, 2, 0};
    Patch p = kgTube(m, l, &t, 2, nphi);
    kgPatchFree(&p);
}

float kgAerofoilThickness(float xi, float t) {
    xi = kgClamp(xi, 0, 1);
    return 5 * t *
           (0.2969f * sqrtf(xi) - 0.1260f * xi - 0.3516f * xi * xi + 0.2843f * xi * xi * xi -
            0.1036f * xi * xi * xi * xi);
}

// Two parabolas meet at xi = p with the height m and a level slope. p must be below 1.
float kgAerofoilCamber(float xi, float m, float p) {
    xi = kgClamp(xi, 0, 1);
    if (m <= 0) return 0;
    if (xi < p) return m / (p * p) * (2 * p * xi - xi * xi);
    return m / ((1 - p) * (1 - p)) * ((1 - 2 * p) + 2 * p * xi - xi * xi);
}

// v = 0.1 gives only 0.024 of the chord, while v = 0.5 gives 0.5.
float kgChordAt(float v) {
    return (1 - cosf(KG_PI * fabsf(v))) / 2;
}

// Inverts kgChordAt; the clamp keeps acosf within its domain when xi strays slightly outside 0..1.
float kgLoopAt(float xi, int side) {
    float v = acosf(kgClamp(1 - 2 * xi, -1, 1)) / KG_PI;
    return side < 0 ? -v : v;
}
