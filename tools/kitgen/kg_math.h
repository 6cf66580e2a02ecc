// kg_math: the small vector and matrix arithmetic of the kit generator:
// three-component vectors and 4x4 transforms (row order, points as column
// vectors, as the rest of the system writes them) for placing geometry and
// cameras. Everything is inline and works on values.
// Needs: the C math library.
#pragma once

#include <math.h>

#define KG_PI 3.14159265358979f

typedef struct Vec3 {
    float x, y, z;
} Vec3;

typedef struct Mat4 {
    float m[16]; // row order; translation in elements 3, 7 and 11
} Mat4;

static inline Vec3 v3(float x, float y, float z) {
    Vec3 v = {x, y, z};
    return v;
}
static inline Vec3 v3add(Vec3 a, Vec3 b) {
    return v3(a.x + b.x, a.y + b.y, a.z + b.z);
}
static inline Vec3 v3sub(Vec3 a, Vec3 b) {
    return v3(a.x - b.x, a.y - b.y, a.z - b.z);
}
static inline Vec3 v3scale(Vec3 a, float s) {
    return v3(a.x * s, a.y * s, a.z * s);
}
static inline Vec3 v3mul(Vec3 a, Vec3 b) {
    return v3(a.x * b.x, a.y * b.y, a.z * b.z);
}
static inline float v3dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
static inline Vec3 v3cross(Vec3 a, Vec3 b) {
    return v3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
static inline float v3len(Vec3 a) {
    return sqrtf(v3dot(a, a));
}
static inline Vec3 v3norm(Vec3 a) {
    float l = v3len(a);
    return l > 1e-20f ? v3scale(a, 1.0f / l) : v3(0, 0, 1);
}
static inline Vec3 v3lerp(Vec3 a, Vec3 b, float t) {
    return v3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}
static inline float kgLerp(float a, float b, float t) {
    return a + (b - a) * t;
}
static inline float kgClamp(float v, float lo, float hi) {
    return v < lo ? lo : v > hi ? hi : v;
}
static inline float kgSmooth(float t) {
    t = kgClamp(t, 0, 1);
    return t * t * (3 - 2 * t);
}
static inline float kgRad(float degrees) {
    return degrees * KG_PI / 180.0f;
}

static inline Mat4 m4identity(void) {
    Mat4 r = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    return r;
}
static inline Mat4 m4mul(Mat4 a, Mat4 b) { // a x b: b is applied first
    Mat4 r;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            float s = 0;
            for (int k = 0; k < 4; k++) s += a.m[i * 4 + k] * b.m[k * 4 + j];
            r.m[i * 4 + j] = s;
        }
    return r;
}
static inline Mat4 m4translate(Vec3 t) {
    Mat4 r = m4identity();
    r.m[3] = t.x, r.m[7] = t.y, r.m[11] = t.z;
    return r;
}
// A turn by the angle (degrees, right-handed) about the axis through the
// origin along the unit direction a.
static inline Mat4 m4rotate(Vec3 a, float degrees) {
    float c = cosf(kgRad(degrees)), s = sinf(kgRad(degrees)), t = 1 - c;
    Mat4 r = m4identity();
    r.m[0] = t * a.x * a.x + c, r.m[1] = t * a.x * a.y - s * a.z, r.m[2] = t * a.x * a.z + s * a.y;
    r.m[4] = t * a.x * a.y + s * a.z, r.m[5] = t * a.y * a.y + c, r.m[6] = t * a.y * a.z - s * a.x;
    r.m[8] = t * a.x * a.z - s * a.y, r.m[9] = t * a.y * a.z + s * a.x, r.m[10] = t * a.z * a.z + c;
    return r;
}
// The same turn about the line through the point p.
static inline Mat4 m4rotateAbout(Vec3 p, Vec3 axis, float degrees) {
    return m4mul(m4translate(p),
                 m4mul(m4rotate(v3norm(axis), degrees), m4translate(v3scale(p, -1))));
}
static inline Vec3 m4point(const Mat4 *m, Vec3 p) {
    const float *a = m->m;
    return v3(a[0] * p.x + a[1] * p.y + a[2] * p.z + a[3],
              a[4] * p.x + a[5] * p.y + a[6] * p.z + a[7],
              a[8] * p.x + a[9] * p.y + a[10] * p.z + a[11]);
}
static inline Vec3 m4dir(const Mat4 *m, Vec3 p) {
    const float *a = m->m;
    return v3(a[0] * p.x + a[1] * p.y + a[2] * p.z, a[4] * p.x + a[5] * p.y + a[6] * p.z,
              a[8] * p.x + a[9] * p.y + a[10] * p.z);
}
