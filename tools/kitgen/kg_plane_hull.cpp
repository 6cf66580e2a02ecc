// The fuselage family: the shell, the cabin windows and the cabin door all
// lie on one parametric hull, so their edges meet exactly.
#include "tools/kitgen/kg_plane_parts.h"

#include "core/alloc.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Sections of the hull at key stations (x forward, in millimetres): the
// height of the top, of the widest line and of the bottom, the half width and
// the superellipse power of the section (2 is round, more is boxier).
static const float kHullX[] = {-445, -380, -200, -40, 40, 180, 230, 270};
static const float kHullTop[] = {36, 42, 58, 76, 76, 76, 70, 58};
static const float kHullWide[] = {28, 30, 18, 8, 6, 4, 2, 0};
static const float kHullBottom[] = {22, 16, -22, -56, -62, -62, -60, -58};
static const float kHullHalf[] = {4, 13, 36, 54, 56, 56, 57, 58};
static const float kHullPower[] = {2.0f, 2.2f, 2.5f, 2.8f, 2.9f, 2.9f, 2.6f, 2.0f};
#define HULL_KEYS 8

// Grid stations; every edge of a window, the door and the windscreen is one.
static const float kStations[] = {-445, -430, -410, -390, -370, -350, -325, -300, -275, -250, -225,
                                  -200, -175, -150, -125, -100, -80,  -60,  -40,  -25,  -10,  8,
                                  24,   40,   58,   70,   80,   96,   112,  128,  140,  152,  168,
                                  178,  188,  200,  212,  224,  236,  247,  258,  264,  270};
#define STATIONS ((int)(sizeof kStations / sizeof kStations[0]))

Vec3 kgHullPoint(float x, float theta) {
    float top = kgMonotone(kHullX, kHullTop, HULL_KEYS, x);
    float wide = kgMonotone(kHullX, kHullWide, HULL_KEYS, x);
    float bottom = kgMonotone(kHullX, kHullBottom, HULL_KEYS, x);
    float half = kgMonotone(kHullX, kHullHalf, HULL_KEYS, x);
    float power = kgMonotone(kHullX, kHullPower, HULL_KEYS, x);
    float c = cosf(kgRad(theta)), s = sinf(kgRad(theta));
    float y = wide + (c >= 0 ? top - wide : wide - bottom) * kgSuper(c, power);
    return v3(x, y, half * kgSuper(s, power));
}

Vec3 kgHullNormal(float x, float theta) {
    Vec3 px = v3sub(kgHullPoint(x + 0.5f, theta), kgHullPoint(x - 0.5f, theta));
    Vec3 pt = v3sub(kgHullPoint(x, theta + 0.2f), kgHullPoint(x, theta - 0.2f));
    return v3norm(v3cross(pt, px));
}

float kgHullZ(float x, float y) {
    float lo = 0, hi = 180; // y falls from the top (0) to the bottom (180)
    for (int i = 0; i < 40; i++) {
        float mid = (lo + hi) / 2;
        if (kgHullPoint(x, mid).y > y)
            lo = mid;
        else
            hi = mid;
    }
    return kgHullPoint(x, (lo + hi) / 2).z;
}

float kgHullTop(float x) {
    return kgMonotone(kHullX, kHullTop, HULL_KEYS, x);
}

float kgHullBottom(float x) {
    return kgMonotone(kHullX, kHullBottom, HULL_KEYS, x);
}

// A run of stations: the surface parameter u counts stations.
typedef struct Hull {
    const float *x;
    int count;
} Hull;

static Hull hullBetween(float xa, float xb) {
    Hull h = {kStations, STATIONS};
    int first = 0, last = STATIONS - 1;
    while (first < STATIONS && kStations[first] < xa - 0.01f) first++;
    while (last > 0 && kStations[last] > xb + 0.01f) last--;
    h.x = kStations + first;
    h.count = last - first + 1;
    return h;
}

static float hullX(const Hull *h, float u) {
    if (u <= 0) return h->x[0] + (h->x[1] - h->x[0]) * u;
    if (u >= h->count - 1) {
        int n = h->count;
        return h->x[n - 1] + (h->x[n - 1] - h->x[n - 2]) * (u - (n - 1));
    }
    int i = (int)u;
    return kgLerp(h->x[i], h->x[i + 1], u - i);
}

static Vec3 hullFn(float u, float v, const void *user) {
    return kgHullPoint(hullX((const Hull *)user, u), v);
}

// The openings of the hull, by station and angle (0 the top, +90 the left
// side with the door).
static int inside(float x, float t, float x0, float x1, float t0, float t1) {
    return x > x0 && x < x1 && t > t0 && t < t1;
}

static float angleOf(float t) {
    while (t > 180) t -= 360;
    while (t <= -180) t += 360;
    return t;
}

int kgHullOpening(float x, float theta, int withDoor) {
    float t = angleOf(theta);
    if (inside(x, t, 188, 258, -52, 52)) return 1;            // windscreen
    if (withDoor && inside(x, t, 70, 178, 24, 148)) return 1; // door
    if (inside(x, t, -10, 58, 28, 76) || inside(x, t, -10, 58, -76, -28)) return 1;
    if (inside(x, t, 80, 168, -76, -28)) return 1; // the right front window
    return 0;
}

typedef struct HoleUser {
    const Hull *hull;
    int withDoor;
    int doorWindowOnly;
} HoleUser;

static int hullHole(float u, float v, const void *user) {
    const HoleUser *h = (const HoleUser *)user;
    float x = hullX(h->hull, u);
    if (h->doorWindowOnly) return inside(x, angleOf(v), 80, 168, 28, 76);
    return kgHullOpening(x, v, h->withDoor);
}

typedef struct HullPatch {
    Patch patch;
    Hull hull;
    Surface surface;
} HullPatch;

// A part of the hull from xa to xb and from angle ta to tb (4-degree steps).
// lift moves it off the surface (negative: inwards); inward turns it to face
// the cabin. holes: 0 none, 1 the openings, 2 the openings but the door, 3
// the door's window.
static HullPatch hullPatch(Mesh *m, MeshLayer *l, float xa, float xb, float ta, float tb,
                           float lift, int inward, int holes) {
    HullPatch h;
    h.hull = hullBetween(xa, xb);
    static HoleUser hole;
    hole.hull = &h.hull;
    hole.withDoor = holes == 1;
    hole.doorWindowOnly = holes == 3;
    h.surface = kgSurfaceNew(hullFn, &h.hull, 0, (float)(h.hull.count - 1), h.hull.count, ta, tb,
                             (int)lrintf((tb - ta) / 4) + 1);
    h.surface.outward = inward ? 1 : -1;
    h.surface.lift = inward ? -lift : lift;
    if (holes) {
        h.surface.hole = hullHole;
        h.surface.holeUser = &hole;
    }
    h.patch = kgSurface(m, l, &h.surface);
    return h;
}

static float hullPatchX(const HullPatch *h, int i) {
    return hullX(&h->hull, h->patch.u[i]);
}

// The skin's planar texture box, which the door's coordinates follow so
// that its paint continues the fuselage's.
static void skinBox(float *ymin, float *ymax) {
    *ymin = 1e9f, *ymax = -1e9f;
    for (int i = 0; i < STATIONS; i++)
        for (float t = -96; t <= 96; t += 4) {
            float y = kgHullPoint(kStations[i], t).y;
            *ymin = fminf(*ymin, y), *ymax = fmaxf(*ymax, y);
        }
}

static void skinUv(const HullPatch *h, MeshImage *image) {
    float ymin, ymax;
    skinBox(&ymin, &ymax);
    for (int i = 0; i < h->patch.nu; i++)
        for (int j = 0; j < h->patch.nv; j++) {
            Vec3 p = kgHullPoint(hullPatchX(h, i), h->patch.v[j]);
            float u = (p.x - kStations[0]) / (kStations[STATIONS - 1] - kStations[0]);
            kgImageUv(image, h->patch.point[i * h->patch.nv + j], u,
                      1 - (p.y - ymin) / (ymax - ymin));
        }
}

static void stripeUv(const HullPatch *h, MeshImage *image, int flip) {
    for (int i = 0; i < h->patch.nu; i++)
        for (int j = 0; j < h->patch.nv; j++) {
            float t = (float)j / (h->patch.nv - 1);
            kgImageUv(image, h->patch.point[i * h->patch.nv + j], (hullPatchX(h, i) + 445) / 120,
                      flip ? 1 - t : t);
        }
}

static Rgba bellyColour(float x, float theta) {
    Rgba base = kgHex(0xC9C6BC, 1);
    // Exhaust soot streams back along the belly from the stubs.
    float along = kgSmooth((x - 40) / 220), across = expf(-powf((theta - 180) / 38, 2));
    return kgMix(base, kgHex(0x4A423A, 1), along * across * 0.75f);
}

static void bellyColours(const HullPatch *h, MeshLayer *l) {
    for (int i = 0; i < h->patch.nu; i++)
        for (int j = 0; j < h->patch.nv; j++)
            kgLayerColor(l, h->patch.point[i * h->patch.nv + j],
                         bellyColour(hullPatchX(h, i), h->patch.v[j]));
}

// A cap across the hull at one station: a fan from the centre line.
typedef struct HullCap {
    float x, inset;
} HullCap;

static Vec3 capFn(float t, float theta, const void *user) {
    const HullCap *c = (const HullCap *)user;
    Vec3 rim = kgHullPoint(c->x, theta);
    rim = v3sub(rim, v3scale(kgHullNormal(c->x, theta), c->inset));
    Vec3 centre = v3(c->x, kgMonotone(kHullX, kHullWide, HULL_KEYS, c->x), 0);
    return v3lerp(centre, rim, t);
}

static void hullCap(Mesh *m, MeshLayer *l, float x, float inset, float facing) {
    HullCap c = {x, inset};
    Surface s = kgSurfaceNew(capFn, &c, 0, 1, 3, 0, 360, 46);
    s.orient = 1;
    s.ref = v3(x - facing * 1e5f, 0, 0);
    Patch p = kgSurface(m, l, &s);
    kgPatchFree(&p);
}

// The letters of the registration on the left side; mirrored to the right.
static Vec3 lettersFn(float x, float y, const void *user) {
    (void)user;
    return v3(x, y, kgHullZ(x, y));
}

// The glass of one part (a picture of its own) with the shared sky added.
static void glassImages(MeshLayer *g, const char *file) {
    g->transparency = 0.5f;
    kgLayerImage(g, file, IMAGE_SMOOTH, AXIS_X, AXIS_Y, 1);
    kgLayerImage(g, "sky_reflect.tga", IMAGE_ADDITIVE, 0, 0, 0.45f);
}

void kgBuildFuselage(Mesh *m) {
    kgTextAdd(&m->notes,
              "# Falvane fuselage shell: skin, cheat line, belly, registration,\n"
              "# cabin lining, firewall and tail cap. Openings take the windows and door.\n");
    MeshLayer *skin = kgMeshLayer(m, "skin", kgRgba(1, 1, 1, 1), 1, 0);
    HullPatch h = hullPatch(m, skin, -445, 270, -96, 96, 0, 0, 1);
    kgLayerImage(skin, "fuselage_paint.tga", IMAGE_SMOOTH, AXIS_X, AXIS_Y, 1);
    kgPatchFree(&h.patch);

    MeshLayer *stripe = kgMeshLayer(m, "cheat_line", kgRgba(1, 1, 1, 1), 1, 0);
    MeshImage *trim = kgLayerImage(stripe, "trim_stripe.tga", IMAGE_DECAL, AXIS_X, AXIS_Y, 1);
    h = hullPatch(m, stripe, -445, 270, 96, 108, 0, 0, 1);
    stripeUv(&h, trim, 0);
    kgPatchFree(&h.patch);
    h = hullPatch(m, stripe, -445, 270, 252, 264, 0, 0, 1);
    stripeUv(&h, trim, 1);
    kgPatchFree(&h.patch);

    MeshLayer *belly = kgMeshLayer(m, "belly", kgHex(0xC9C6BC, 1), 1, 0);
    h = hullPatch(m, belly, -445, 270, 108, 252, 0, 0, 1);
    bellyColours(&h, belly);
    kgPatchFree(&h.patch);

    MeshLayer *letters = kgMeshLayer(m, "registration", kgRgba(1, 1, 1, 1), 1, AXIS_Z);
    Surface ls = kgSurfaceNew(lettersFn, NULL, -230, -50, 19, 18, 48, 7);
    ls.lift = 0.8f;
    Patch lp = kgSurface(m, letters, &ls);
    kgPatchFree(&lp);
    MeshImage *li = kgLayerImage(letters, "letters.tga", IMAGE_DECAL, AXIS_X, AXIS_Y, 1);
    snprintf(li->mirrorFile, sizeof li->mirrorFile, "letters_mirror.tga");
    kgImageKey(li, 255, 0, 255);

    MeshLayer *lining = kgMeshLayer(m, "cabin_lining", kgHex(0x4A3C30, 1), 1, 0);
    h = hullPatch(m, lining, -40, 264, -96, 264, -1.5f, 1, 2);
    kgPatchFree(&h.patch);
    hullCap(m, lining, -40, 1.5f, 1); // the baggage bulkhead, facing the cabin
    MeshLayer *panel = kgMeshLayer(m, "instrument_panel", kgHex(0x22252A, 1), 1, 0);
    hullCap(m, panel, 262, 1.5f, -1);
    MeshLayer *firewall = kgMeshLayer(m, "firewall", kgHex(0x8A9096, 1), 1, 0);
    hullCap(m, firewall, 269.5f, 0.5f, 1);
    MeshLayer *cap = kgMeshLayer(m, "tail_post", kgHex(0x9C9A92, 1), 1, 0);
    hullCap(m, cap, -445, 0, -1);

    kgMeshCollide(m, "hull", MDL_WORD_BOX, v3(-87, 7, 0), v3(715, 138, 116));
}

// A line strip round a rectangle of the hull (stations x0..x1, angles
// t0..t1), lifted off it: top edge forward, front edge down, bottom edge
// back, rear edge up.
static void outline(Mesh *m, MeshLayer *l, const float *q, float lift) {
    Hull hull = hullBetween(q[0], q[1]);
    IntArray run = {};
    float xs[256], ts[256];
    int n = 0;
    for (int i = 0; i < hull.count; i++) xs[n] = hull.x[i], ts[n++] = q[2];
    for (float t = q[2] + 4; t <= q[3]; t += 4) xs[n] = q[1], ts[n++] = t;
    for (int i = hull.count - 2; i >= 0; i--) xs[n] = hull.x[i], ts[n++] = q[3];
    for (float t = q[3] - 4; t >= q[2]; t -= 4) xs[n] = q[0], ts[n++] = t;
    for (int i = 0; i < n; i++) {
        Vec3 p = v3add(kgHullPoint(xs[i], ts[i]), v3scale(kgHullNormal(xs[i], ts[i]), lift));
        kgIntPush(&run, kgMeshPoint(m, p));
        kgLayerColor(l, run.v[run.count - 1], kgRgba(l->color[0], l->color[1], l->color[2], 1));
    }
    kgLayerLine(l, run.v, run.count);
    kgIntFree(&run);
}

void kgBuildCabinGlass(Mesh *m) {
    kgTextAdd(&m->notes, "# Falvane cabin windows: windscreen and side windows, tinted glass\n"
                         "# with an added sky reflection, outlined by their frames.\n");
    MeshLayer *g = kgMeshLayer(m, "glass", kgHex(0xC4DCEC, 1), 0, 0);
    static const float regions[4][4] = {
        {188, 258, -52, 52}, {-10, 58, 28, 76}, {-10, 58, -76, -28}, {80, 168, -76, -28}};
    for (int r = 0; r < 4; r++) {
        HullPatch h =
            hullPatch(m, g, regions[r][0], regions[r][1], regions[r][2], regions[r][3], 0, 0, 0);
        kgPatchFree(&h.patch);
    }
    glassImages(g, "cabin_glass.tga");
    MeshLayer *frames = kgMeshLayer(m, "frames", kgHex(0x1D2A57, 1), 0, 0);
    for (int r = 0; r < 4; r++) outline(m, frames, regions[r], 0.5f);
    // The windscreen's centre post.
    Hull ws = hullBetween(188, 258);
    IntArray post = {};
    for (int i = 0; i < ws.count; i++)
        kgIntPush(&post, kgMeshPoint(m, v3add(kgHullPoint(ws.x[i], 0), v3(0, 0.5f, 0))));
    kgLayerLine(frames, post.v, post.count);
    kgIntFree(&post);
}

// The door's rim between its outer skin and its inner face.
typedef struct Rim {
    float xa, xb, ta, tb; // the rectangle in stations and angles
    float outer, inner;   // offsets of the two faces along the hull normal
} Rim;

static Vec3 rimFn(float u, float v, const void *user) {
    const Rim *r = (const Rim *)user;
    float side = floorf(kgClamp(u, 0, 3.999f)), f = u - side;
    float x, t;
    if (side == 0)
        x = kgLerp(r->xa, r->xb, f), t = r->ta;
    else if (side == 1)
        x = r->xb, t = kgLerp(r->ta, r->tb, f);
    else if (side == 2)
        x = kgLerp(r->xb, r->xa, f), t = r->tb;
    else
        x = r->xa, t = kgLerp(r->tb, r->ta, f);
    return v3add(kgHullPoint(x, t), v3scale(kgHullNormal(x, t), kgLerp(r->outer, r->inner, v)));
}

static void rim(Mesh *m, MeshLayer *l, Rim r, int towardsCentre) {
    Surface s = kgSurfaceNew(rimFn, &r, 0, 4, 4 * 16 + 1, 0, 1, 2);
    Vec3 c = kgHullPoint((r.xa + r.xb) / 2, (r.ta + r.tb) / 2);
    s.orient = towardsCentre ? -1 : 1;
    s.ref = v3sub(c, v3scale(kgHullNormal((r.xa + r.xb) / 2, (r.ta + r.tb) / 2), 30));
    Patch p = kgSurface(m, l, &s);
    kgPatchFree(&p);
}

void kgBuildDoor(Mesh *m) {
    kgTextAdd(&m->notes,
              "# Falvane cabin door, hinged at its front edge between points 1 and 2.\n");
    const float lift = 0.6f, thickness = 2.4f;
    // The hinge line first, so that its points are numbers 1 and 2.
    kgMeshPoint(m, v3add(kgHullPoint(178, 24), v3scale(kgHullNormal(178, 24), lift)));
    kgMeshPoint(m, v3add(kgHullPoint(178, 148), v3scale(kgHullNormal(178, 148), lift)));

    MeshLayer *skin = kgMeshLayer(m, "door_skin", kgRgba(1, 1, 1, 1), 1, 0);
    HullPatch h = hullPatch(m, skin, 70, 178, 24, 96, lift, 0, 3);
    MeshImage *paint = kgLayerImage(skin, "cabin_door_paint.tga", IMAGE_SMOOTH, AXIS_X, AXIS_Y, 1);
    skinUv(&h, paint);
    kgPatchFree(&h.patch);

    MeshLayer *stripe = kgMeshLayer(m, "door_cheat_line", kgRgba(1, 1, 1, 1), 1, 0);
    MeshImage *trim = kgLayerImage(stripe, "cabin_door_stripe.tga", IMAGE_DECAL, AXIS_X, AXIS_Y, 1);
    h = hullPatch(m, stripe, 70, 178, 96, 108, lift, 0, 0);
    stripeUv(&h, trim, 0);
    kgPatchFree(&h.patch);

    MeshLayer *belly = kgMeshLayer(m, "door_belly", kgHex(0xC9C6BC, 1), 1, 0);
    h = hullPatch(m, belly, 70, 178, 108, 148, lift, 0, 0);
    bellyColours(&h, belly);
    kgPatchFree(&h.patch);

    MeshLayer *glass = kgMeshLayer(m, "door_glass", kgHex(0xC4DCEC, 1), 0, 0);
    h = hullPatch(m, glass, 80, 168, 28, 76, lift, 0, 0);
    kgPatchFree(&h.patch);
    glassImages(glass, "cabin_door_glass.tga");

    MeshLayer *inner = kgMeshLayer(m, "door_lining", kgHex(0x5B4636, 1), 1, 0);
    h = hullPatch(m, inner, 70, 178, 24, 148, lift - thickness, 1, 3);
    kgPatchFree(&h.patch);
    MeshLayer *edge = kgMeshLayer(m, "door_edge", kgHex(0xB9B3A2, 1), 1, 0);
    rim(m, edge, Rim{70, 178, 24, 148, lift, lift - thickness}, 0);
    rim(m, edge, Rim{80, 168, 28, 76, lift, lift - thickness}, 1);

    // A dark seam round the door and its window.
    MeshLayer *seam = kgMeshLayer(m, "door_seam", kgHex(0x3B3730, 1), 1, 0);
    static const float outlines[2][4] = {{70, 178, 24, 148}, {80, 168, 28, 76}};
    for (int k = 0; k < 2; k++) outline(m, seam, outlines[k], lift + 0.3f);

    MeshLayer *handle = kgMeshLayer(m, "handle", kgHex(0xD8DADC, 1), 1, 0);
    Vec3 a = v3add(kgHullPoint(146, 92), v3scale(kgHullNormal(146, 92), 4.5f));
    Vec3 b = v3add(kgHullPoint(164, 92), v3scale(kgHullNormal(164, 92), 4.5f));
    Tube grip = {a, b, v3(0, 1, 0), 2.2f, 2.2f, 2.2f, 2.2f, 2, 0.18f};
    Patch hp = kgTube(m, handle, &grip, 12, 13);
    kgPatchFree(&hp);
    kgRod(m, handle, v3add(kgHullPoint(162, 92), v3scale(kgHullNormal(162, 92), 0.5f)),
          v3sub(b, v3(2, 0, 0)), 1.2f, 9);
    kgLayerImage(handle, "sky_reflect.tga", IMAGE_REFLECT, 0, 0, 0.6f);
}
