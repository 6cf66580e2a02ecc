// The Falvane's nose and undercarriage: the flat-four engine, its cowling,
// the wooden propeller and its spinner, the main gear, the wheels, the tail
// wheel and the aerial mast; and the axis gizmo.
#include "tools/kitgen/kg_plane.h"
#include "tools/kitgen/kg_plane_parts.h"

#include "core/alloc.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

// Builds the nose, undercarriage, aerial and axis gizmo as named layers of a Mesh that the caller
// supplies. Each kgBuild function adds a note, makes its layers, fills them with tubes, lathed
// profiles, swept surfaces or lines, and colours or textures them. The small static helpers make a
// patch of points, colour it if asked and free it before returning. No state passes between the
// builders except constant tables, so parts meet just because their coordinates agree: a moved
// wheel, pipe or shaft has to be moved in its neighbours too.
static void colourAll(MeshLayer *l, const Patch *p, Rgba c) {
    for (int i = 0; i < p->nu * p->nv; i++) kgLayerColor(l, p->point[i], c);
}

// A null colour leaves the layer's points uncoloured, as the crankcase needs for its image and the
// mast for toModel. The patch is freed last because colourAll reads the point numbers from it.
static void tube(Mesh *m, MeshLayer *l, Tube t, int nt, int nphi, const Rgba *colour) {
    Patch p = kgTube(m, l, &t, nt, nphi);
    if (colour) colourAll(l, &p, *colour);
    kgPatchFree(&p);
}

static void rod(Mesh *m, MeshLayer *l, Vec3 a, Vec3 b, float r, Rgba c) {
    Tube t = {a, b, v3(0, 1, 0), r, r, r, r, 2, 0};
    tube(m, l, t, 2, 11, &c);
}

// The profile is a list of pairs, position along the axis and then radius, and count is the number
// of pairs, not of floats. The sweep parameter is the pair index, hence its end at count - 1.
// Callers pass facing 1 for a surface seen from the positive end of its axis (the intake), -1 from
// the negative end (the backplate) and 0 for one seen from the side.
static void lathe(Mesh *m, MeshLayer *l, const Lathe *shape, int nt, int nphi, float facing,
                  const Rgba *colour, int angles) {
    Patch p = kgLathe(m, l, shape, 0, (float)(shape->count - 1), nt, 0, 360, nphi, facing, angles);
    if (colour) colourAll(l, &p, *colour);
    kgPatchFree(&p);
}

// A layer of one colour turned about the propeller shaft (the x axis).
static MeshLayer *shaftLathe(Mesh *m, const char *name, unsigned hex, const float *profile,
                             int count, int nt, int nphi, float facing) {
    MeshLayer *l = kgMeshLayer(m, name, kgHex(hex, 1), 1, 0);
    Lathe shape = {profile, count, v3(0, 0, 0), v3(1, 0, 0), v3(0, 1, 0)};
    Rgba colour = kgHex(hex, 1);
    lathe(m, l, &shape, nt, nphi, facing, &colour, 0);
    return l;
}

// The engine: crankcase, four finned cylinders (the left pair mirrored),
// red rocker covers, the shaft and the exhaust pipes.
void kgBuildEngine(Mesh *m) {
    kgTextAdd(&m->notes, "# Falvane flat-four engine, seen when the cowling slides off.\n");
    MeshLayer *cas = kgMeshLayer(m, "crankcase", kgHex(0xD0D3D6, 1), 1, 0);
    Tube crank = {v3(276, 2, 0), v3(352, 2, 0), v3(0, 1, 0), 25, 25, 21, 21, 4, 0.1f};
    tube(m, cas, crank, 24, 29, NULL);
    kgLayerImage(cas, "engine_metal.tga", IMAGE_SMOOTH, AXIS_X, AXIS_Y, 0.85f);

    // Layers given AXIS_Z are modelled on the +z side alone and mirrored; parts lying on the
    // centre line pass 0 instead.
    MeshLayer *cyl = kgMeshLayer(m, "cylinders", kgHex(0x505458, 1), 1, AXIS_Z);
    float profile[2 * 72];
    int n = 0;
    for (int i = 0; i < 72; i++) {
        float z = 18 + 25.0f * i / 71;
        // The cosine has a period of 4.4 and its negative halves are cut to zero, so ridges stand
        // 4.4 apart with bare barrel between them. The fourth power narrows them. With 72 samples
        // about 0.35 apart, a ridge and its gap get some twelve rows; far fewer would lose the
        // fins.
        float fin = z > 21 && z < 40 ? powf(fmaxf(0, cosf((z - 21) / 2.2f * KG_PI)), 4) : 0;
        profile[n * 2] = z;
        profile[n * 2 + 1] = 11.5f + 5 * fin;
        n++;
    }
    for (int k = 0; k < 2; k++) {
        float xc = k ? 326 : 294;
        Lathe barrel = {profile, n, v3(xc, 2, 0), v3(0, 0, 1), v3(1, 0, 0)};
        // Asking for n rows over n profile pairs puts row i exactly on pair i. The colouring below
        // depends on it when it looks up the radius by row.
        Patch p = kgLathe(m, cyl, &barrel, 0, (float)(n - 1), n, 0, 360, 21, 0, 0);
        for (int i = 0; i < p.nu; i++)
            for (int j = 0; j < p.nv; j++) {
                float r = profile[i * 2 + 1];
                // The radius runs from 11.5 at the barrel to 16.5 on a ridge, so this fraction
                // gets back the fin height from 0 to 1: dark in the grooves, light on the crests.
                kgLayerColor(cyl, p.point[i * p.nv + j],
                             kgMix(kgHex(0x3A3D42, 1), kgHex(0x9FA4AA, 1), (r - 11.5f) / 5));
            }
        kgPatchFree(&p);
    }
    MeshLayer *heads = kgMeshLayer(m, "rocker_covers", kgHex(0xB01E1A, 1), 1, AXIS_Z);
    Rgba red = kgHex(0xB01E1A, 1);
    for (int k = 0; k < 2; k++) {
        float xc = k ? 326 : 294;
        Tube head = {v3(xc, 2, 40), v3(xc, 2, 52), v3(1, 0, 0), 13, 13, 12, 12, 4, 0.25f};
        tube(m, heads, head, 14, 25, &red);
    }
    kgLayerImage(heads, "sky_reflect.tga", IMAGE_REFLECT, 0, 0, 0.3f);

    MeshLayer *shaft = kgMeshLayer(m, "shaft", kgHex(0x8E949B, 1), 1, 0);
    // Both ends overlap their neighbours: the crankcase reaches x = 352 and the propeller hub
    // begins at x = 372.
    rod(m, shaft, v3(350, 0, 0), v3(373, 0, 0), 7, kgHex(0x8E949B, 1));

    MeshLayer *pipes = kgMeshLayer(m, "exhaust_pipes", kgHex(0x7A4A2A, 1), 1, AXIS_Z);
    for (int k = 0; k < 2; k++) {
        float xc = k ? 326 : 294;
        // Point c is the same for both cylinders, so their pipes merge there. The cowling's
        // exhaust stub starts within a few units of it and must follow if it moves.
        Vec3 a = v3(xc, -9, 46), b = v3(xc - 6, -36, 32), c = v3(305, -51, 20);
        rod(m, pipes, a, b, 3.5f, kgHex(0x7A4A2A, 1));
        rod(m, pipes, b, c, 3.5f, kgHex(0x6B3F22, 1));
    }
}

void kgBuildCowling(Mesh *m) {
    kgTextAdd(&m->notes, "# Falvane engine cowling: painted shell, polished lip with a\n"
                         "# cube-mapped shine, dark intake, exhaust stubs and louvres.\n");
    // The three profiles form one continuous outline. The shell ends at (369, 47.5) where the lip
    // begins, and the lip ends at (369, 34.5) where the intake begins; the intake then closes at
    // radius 0. Change a shared pair in both arrays or a gap opens.
    static const float outer[] = {270,   58.2f, 285,   58.8f, 305, 58.6f, 330,
                                  57.2f, 350,   54.5f, 362,   51,  369,   47.5f};
    static const float lip[] = {369,    47.5f, 372.5f, 46,    374.5f, 43,
                                374.5f, 39.5f, 372.5f, 36.5f, 369,    34.5f};
    static const float intake[] = {369, 34.5f, 366.5f, 31.5f, 364.5f, 27.5f,
                                   364, 22,    364,    10,    364,    0};
    Vec3 o = v3(0, 0, 0), ax = v3(1, 0, 0), up = v3(0, 1, 0);
    MeshLayer *paint = kgMeshLayer(m, "paint", kgRgba(1, 1, 1, 1), 1, 0);
    Lathe shell = {outer, 7, o, ax, up};
    lathe(m, paint, &shell, 25, 49, 0, NULL, 0);
    kgLayerImage(paint, "cowling_paint.tga", IMAGE_SMOOTH, AXIS_X, AXIS_Y, 1);
    MeshImage *shine = kgLayerImage(paint, "sky_reflect.tga", IMAGE_REFLECT, 0, 0, 0.3f);
    shine->asStatement = 1;

    MeshLayer *ring = shaftLathe(m, "lip", 0xC8CDD2, lip, 6, 11, 49, 0);
    kgLayerImage(ring, "chrome", IMAGE_CUBEMAP, 0, 0, 0.65f);

    MeshLayer *in = kgMeshLayer(m, "intake", kgHex(0x1A1B1E, 1), 1, 0);
    Lathe mouth = {intake, 6, o, ax, up};
    Patch p = kgLathe(m, in, &mouth, 0, 5, 11, 0, 360, 33, 1, 0);
    for (int i = 0; i < p.nu; i++)
        for (int j = 0; j < p.nv; j++)
            kgLayerColor(in, p.point[i * p.nv + j],
                         kgMix(kgHex(0x3A3C40, 1), kgHex(0x0E0F11, 1), (float)i / (p.nu - 1)));
    kgPatchFree(&p);

    MeshLayer *stubs = kgMeshLayer(m, "exhaust_stubs", kgHex(0x6B3F22, 1), 1, AXIS_Z);
    Rgba rust = kgHex(0x6B3F22, 1);
    tube(m, stubs,
         Tube{v3(303, -50, 20), v3(328, -66, 22), v3(1, 0, 0), 4.2f, 4.2f, 4.2f, 4.2f, 2, 0}, 2, 13,
         &rust);

    MeshLayer *louvres = kgMeshLayer(m, "louvres", kgHex(0x0F1633, 1), 1, AXIS_Z);
    for (int k = 0; k < 5; k++) {
        float phi = kgRad(112 + k * 7.0f);
        int run[2];
        for (int e = 0; e < 2; e++) {
            float x = e ? 332 : 304;
            // Follows the taper of the shell a little outside it, so that the lines are not buried
            // in the paint. At x = 304 this gives 58.96 against about 58.6 for the shell, and at x
            // = 332 about 57.4 against 57. A new outer profile needs a new slope here.
            float rad = 58.9f - (x - 305) * 0.055f;
            run[e] = kgMeshPoint(m, v3(x, rad * cosf(phi), rad * sinf(phi)));
            kgLayerColor(louvres, run[e], kgHex(0x0F1633, 1));
        }
        kgLayerLine(louvres, run, 2);
    }
}

// The propeller: two laminated blades of 330 millimetres' diameter, their
// tips painted yellow, turning right-handed about +x in the plane x = 386.
static const float kBladeR[] = {18, 30, 55, 100, 140, 150}, kBladeC[] = {17, 24, 30, 27, 21, 19};

// Scales chord and thickness by a quarter ellipse over the last 15 units: 1 at r = 150, 0.87 at
// 157.5 and 0 at 165, where the blade closes. The fmaxf keeps rounding from giving sqrtf a
// negative number.
static float bladeTip(float r) {
    return r > 150 ? sqrtf(fmaxf(0, 1 - (r - 150) * (r - 150) / 225.0f)) : 1;
}

// Gives the blade's surface point at radius r; v goes round the section from -1 to 1, its sign
// choosing the side of the camber line.
static Vec3 bladeFn(float r, float v, const void *user) {
    float sign = *(const float *)user;
    static const float rs[] = {18, 40, 100, 165}, ts[] = {13, 8, 5, 3};
    float c = kgMonotone(kBladeR, kBladeC, 6, r) * bladeTip(r);
    float t = kgMonotone(rs, ts, 4, r) * bladeTip(r);
    // The angle at which each radius would advance 350 units in a turn: about 29 degrees at r =
    // 100 and 19 at the tip. Near the root it would pass 70, so it is held at 50 degrees inside
    // roughly r = 47.
    float beta = fminf(kgRad(50), atanf(350 / (2 * KG_PI * fmaxf(r, 1))));
    float xi = kgChordAt(v);
    float half = t / 2 * kgAerofoilThickness(xi, 1) / 0.5f;
    float X = (0.3f - xi) * c, Y = c * kgAerofoilCamber(xi, 0.03f, 0.4f) + (v < 0 ? half : -half);
    // The sign reverses both directions, which is a half turn about the shaft and not a mirror
    // image. Both blades therefore keep the same handedness and twist.
    Vec3 radial = v3(0, sign, 0), along = v3(0, 0, sign);
    Vec3 lead = v3add(v3scale(along, cosf(beta)), v3scale(v3(1, 0, 0), sinf(beta)));
    Vec3 face = v3add(v3scale(along, -sinf(beta)), v3scale(v3(1, 0, 0), cosf(beta)));
    return v3add(v3add(v3(386, 0, 0), v3scale(radial, r)),
                 v3add(v3scale(lead, X), v3scale(face, Y)));
}

void kgBuildPropeller(Mesh *m) {
    kgTextAdd(&m->notes, "# Falvane propeller: two blades about the x axis through the origin.\n");
    MeshLayer *wood = kgMeshLayer(m, "wood", kgRgba(1, 1, 1, 1), 1, 0);
    MeshLayer *tips = kgMeshLayer(m, "tips", kgHex(0xF2C230, 1), 1, 0);
    MeshImage *grain = kgLayerImage(wood, "propeller_wood.tga", IMAGE_SMOOTH, AXIS_Y, AXIS_Z, 1);
    static float signs[2] = {1, -1};
    for (int b = 0; b < 2; b++) {
        Surface s = kgSurfaceNew(bladeFn, &signs[b], 18, 140, 25, -1, 1, 25);
        s.orient = 2;
        s.ref = v3(386, 0, 0);
        s.refAxis = v3(0, 1, 0);
        Patch p = kgSurface(m, wood, &s);
        kgPatchUv(&p, &s, grain, 0, 2, 0, 1);
        kgPatchFree(&p);
        // The tip is the same surface continued from r = 140 with the same 25 steps round the
        // section, so its first row coincides with the last row of the wood. Change the limit in
        // both places.
        Surface t = s;
        t.u0 = 140, t.u1 = 165, t.nu = 10;
        p = kgSurface(m, tips, &t);
        colourAll(tips, &p, kgHex(0xF2C230, 1));
        kgPatchFree(&p);
    }
    MeshLayer *hub = kgMeshLayer(m, "hub", kgHex(0x2E3035, 1), 1, 0);
    Rgba dark = kgHex(0x2E3035, 1);
    tube(m, hub, Tube{v3(372, 0, 0), v3(402, 0, 0), v3(0, 1, 0), 14, 14, 14, 14, 2, 0.2f}, 12, 17,
         &dark);
}

void kgBuildSpinner(Mesh *m) {
    kgTextAdd(&m->notes,
              "# Falvane spinner: red shell with a sky reflection, polished backplate.\n");
    // The shell starts at (366, 24.6), the last pair of the backplate, so the two close without a
    // seam. In the blade plane x = 386 its radius is about 22, enough to hide the blade roots at
    // 18.
    static const float cone[] = {366, 24.6f, 380, 23.5f, 395, 19.5f, 408, 13, 418, 6.2f, 425, 0};
    static const float back[] = {363, 0, 363, 12, 363, 24.2f, 364.5f, 24.7f, 366, 24.6f};
    MeshLayer *shell = shaftLathe(m, "shell", 0xB3181E, cone, 6, 21, 33, 0);
    kgLayerImage(shell, "sky_reflect.tga", IMAGE_REFLECT, 0, 0, 0.5f);
    shaftLathe(m, "backplate", 0xBFC4C9, back, 5, 9, 33, -1);
}

// Main gear: sprung steel legs from the belly to the axles, brake lines.
void kgBuildMainGear(Mesh *m) {
    kgTextAdd(&m->notes, "# Falvane main gear legs, the left one mirrored.\n");
    MeshLayer *legs = kgMeshLayer(m, "legs", kgRgba(1, 1, 1, 1), 1, AXIS_Z);
    Tube leg = {v3(110, -50, 30), v3(110, -140, 124), v3(1, 0, 0), 9, 6.5f, 3, 2.5f, 5, 0};
    Patch p = kgTube(m, legs, &leg, 2, 25);
    kgPatchFree(&p);
    kgLayerImage(legs, "main_gear_metal.tga", IMAGE_SMOOTH, AXIS_Y, AXIS_Z, 1);
    MeshLayer *axle = kgMeshLayer(m, "axle", kgHex(0x9DA3AA, 1), 1, AXIS_Z);
    // Passes through the foot of the leg at z = 124 and on into the inner hub cap.
    rod(m, axle, v3(110, -140, 119), v3(110, -140, 131), 5, kgHex(0x9DA3AA, 1));
    MeshLayer *brake = kgMeshLayer(m, "brake_lines", kgHex(0x141414, 1), 1, AXIS_Z);
    int run[7];
    for (int i = 0; i < 7; i++) {
        // The offset from the leg's centre line at x = 110 shrinks from 9.5 to 6.5, much as the
        // leg narrows from 9 to 6.5, which keeps the line along its front edge.
        Vec3 q = v3lerp(v3(119.5f, -56, 33), v3(116.5f, -136, 122), i / 6.0f);
        run[i] = kgMeshPoint(m, q);
        kgLayerColor(brake, run[i], kgHex(0x141414, 1));
    }
    kgLayerLine(brake, run, 7);
}

// Wheels: a tyre swept round the axle (normals written as azimuth and
// elevation about it) and domed hub caps on both faces.
typedef struct Wheel {
    Vec3 centre;
    float ring, radial, axial; // distance of the tyre section's centre, its half sizes
} Wheel;

// At psi = 0 the point is on the tread, at 90 degrees either way on a sidewall, and beyond that it
// curls in towards the hub. The main tyre has a tread radius of 33 + 12 = 45.
static Vec3 tyreFn(float phi, float psi, const void *user) {
    const Wheel *w = (const Wheel *)user;
    float rho = w->ring + w->radial * cosf(kgRad(psi));
    return v3add(w->centre,
                 v3(rho * cosf(kgRad(phi)), rho * sinf(kgRad(phi)), w->axial * sinf(kgRad(psi))));
}

// With textured set, the tyre layer must already hold its image, since images[0] is read here. The
// angle psi says how far the tyre wraps on either side: at 115 degrees the main tyre ends at
// radius 27.9, inside the hub cap's edge at 29.2, so no gap shows.
static void wheel(Mesh *m, Wheel w, MeshLayer *tyre, MeshLayer *hub, float psi, int textured,
                  float scale) {
    Surface s = kgSurfaceNew(tyreFn, &w, 0, 360, 49, -psi, psi, 15);
    s.angleNormals = 1;
    s.orient = 2;
    s.ref = w.centre;
    s.refAxis = v3(0, 0, 1);
    Patch p = kgSurface(m, tyre, &s);
    if (textured)
        kgPatchUv(&p, &s, &tyre->images[0], 0, 3, 0, 1);
    else
        colourAll(tyre, &p, kgHex(0x1E1E20, 1));
    kgPatchFree(&p);
    float outer[] = {16, 0, 15.6f, 8, 14.5f, 16, 13, 22, 12.3f, 26, 11.9f, 29.2f};
    float inner[12];
    for (int i = 0; i < 12; i++) {
        // Scaling comes first so that the inner cap copies scaled values. Even entries are axial
        // positions and change sign; odd ones are radii and do not. At scale 0.3 the pair (16, 0)
        // becomes (4.8, 0) outside and (-4.8, 0) inside.
        outer[i] *= scale;
        inner[i] = i % 2 ? outer[i] : -outer[i];
    }
    Rgba silver = kgHex(0xC9CDD2, 1);
    Lathe a = {outer, 6, w.centre, v3(0, 0, 1), v3(1, 0, 0)};
    Lathe b = {inner, 6, w.centre, v3(0, 0, 1), v3(1, 0, 0)};
    lathe(m, hub, &a, 9, 25, 1, &silver, 1);
    lathe(m, hub, &b, 9, 25, -1, &silver, 1);
}

void kgBuildMainWheels(Mesh *m) {
    kgTextAdd(&m->notes, "# Falvane main wheels: treaded tyres and polished hubs, mirrored.\n");
    MeshLayer *tyre = kgMeshLayer(m, "tyres", kgRgba(1, 1, 1, 1), 1, AXIS_Z);
    kgLayerImage(tyre, "tyre.tga", IMAGE_SMOOTH, AXIS_X, AXIS_Y, 1);
    MeshLayer *hub = kgMeshLayer(m, "hubs", kgHex(0xC9CDD2, 1), 1, AXIS_Z);
    Wheel w = {v3(110, -140, 140), 33, 12, 13};
    wheel(m, w, tyre, hub, 115, 1, 1);
    MeshImage *gloss = kgLayerImage(hub, "sky_reflect.tga", IMAGE_REFLECT, 0, 0, 0.55f);
    gloss->asStatement = 1;
    // The size is the tyre's full extent: twice 33 + 12 across and twice 13 along the axle. It has
    // to be changed by hand with the Wheel values.
    kgMeshCollide(m, "tyre", MDL_WORD_CYLINDER, w.centre, v3(90, 90, 26));
}

void kgBuildTailWheel(Mesh *m) {
    kgTextAdd(&m->notes, "# Falvane tail wheel on its leaf spring.\n");
    MeshLayer *spring = kgMeshLayer(m, "spring", kgRgba(1, 1, 1, 1), 1, 0);
    Tube leaf = {v3(-392, 15, 0), v3(-434, -24, 0), v3(0, 0, 1), 5, 4, 1.8f, 1.6f, 5, 0};
    Patch p = kgTube(m, spring, &leaf, 2, 21);
    kgPatchFree(&p);
    kgLayerImage(spring, "tail_wheel_metal.tga", IMAGE_SMOOTH, AXIS_X, AXIS_Y, 1);
    MeshLayer *fork = kgMeshLayer(m, "fork", kgHex(0x9DA3AA, 1), 1, 0);
    Rgba steel = kgHex(0x9DA3AA, 1);
    // These layers are not mirrored, so both fork sides are made here. Their inner faces lie at
    // 6.5 - 1.6 = 4.9, just clear of the hub caps, which reach 4.8.
    for (int s = -1; s <= 1; s += 2)
        rod(m, fork, v3(-434, -24, 6.5f * s), v3(-440, -38, 6.5f * s), 1.6f, steel);
    rod(m, fork, v3(-434, -24, -7), v3(-434, -24, 7), 2.4f, steel);
    rod(m, fork, v3(-440, -38, -7.5f), v3(-440, -38, 7.5f), 1.4f, steel);
    MeshLayer *tyre = kgMeshLayer(m, "tyre", kgHex(0x1E1E20, 1), 1, 0);
    MeshLayer *hub = kgMeshLayer(m, "hub", kgHex(0xE2E4E6, 1), 1, 0);
    Wheel w = {v3(-440, -38, 0), 10, 5.5f, 4.5f};
    wheel(m, w, tyre, hub, 120, 0, 0.3f);
    kgLayerImage(hub, "sky_reflect.tga", IMAGE_REFLECT, 0, 0, 0.5f);
}

// The aerial mast on the cabin roof and its wire to the fin. Its colours and
// normals belong to the model rather than to its layers.
static void toModel(Mesh *m, MeshLayer *l, Rgba colour) {
    for (int i = 0; i < l->normalCount; i++)
        kgMeshNormal(m, l->normals[i].point, l->normals[i].n, l->normals[i].angles);
    for (int i = 0; i < l->normalCount; i++) kgMeshColor(m, l->normals[i].point, colour);
    l->normalCount = 0;
}

void kgBuildMast(Mesh *m) {
    kgTextAdd(&m->notes, "# Falvane aerial mast with its wire to the top of the fin.\n");
    // The roof height is taken once, under the mast at x = -93, the middle of the foot, and serves
    // for both ends of the foot.
    float roof = kgHullTop(-93);
    MeshLayer *foot = kgMeshLayer(m, "foot", kgHex(0xEDE4CC, 1), 1, 0);
    tube(m, foot,
         Tube{v3(-80, roof, 0), v3(-106, roof, 0), v3(0, 1, 0), 4, 4, 5.5f, 5.5f, 2.2f, 0.45f}, 13,
         17, NULL);
    toModel(m, foot, kgHex(0xEDE4CC, 1));
    MeshLayer *mast = kgMeshLayer(m, "mast", kgHex(0x202226, 1), 1, 0);
    Vec3 top = v3(-121, 150, 0);
    tube(m, mast, Tube{v3(-93, roof, 0), top, v3(1, 0, 0), 4.5f, 2, 2, 1, 2.2f, 0}, 2, 13, NULL);
    toModel(m, mast, kgHex(0x202226, 1));
    MeshLayer *ball = kgMeshLayer(m, "insulator", kgHex(0xF4F1EA, 1), 1, 0);
    tube(m, ball, Tube{v3(-121.3f, 149, 0), v3(-121.8f, 156, 0), v3(1, 0, 0), 3, 3, 3, 3, 2, 0.5f},
         11, 13, NULL);
    toModel(m, ball, kgHex(0xF4F1EA, 1));
    kgLayerImage(ball, "sky_reflect.tga", IMAGE_REFLECT, 0, 0, 0.4f);
    MeshLayer *wire = kgMeshLayer(m, "aerial_wire", kgHex(0x2A2418, 1), 1, 0);
    Vec3 from = v3(-121.6f, 153, 0), to = kgFinTop();
    int run[13];
    for (int i = 0; i <= 12; i++) {
        float t = i / 12.0f;
        Vec3 q = v3lerp(from, to, t);
        // The factor 4t(1 - t) is 0 at both ends and 1 halfway, so the wire still meets the
        // insulator and the fin, and drops 4.5 at a quarter of its length and 6 in the middle.
        q.y -= 6 * 4 * t * (1 - t); // the wire sags a little
        run[i] = kgMeshPoint(m, q);
        kgMeshColor(m, run[i], kgHex(0x2A2418, 1));
    }
    kgLayerLine(wire, run, 13);
}

// The gizmo: red, green and blue arrows along +x, +y, +z of equal length
// from a grey ball at the origin; the renderer draws it unlit.
void kgBuildAxis(Mesh *m) {
    kgTextAdd(&m->notes, "# Axis gizmo: arrows along +x (red), +y (green) and +z (blue).\n");
    const float L = KG_AXIS_LENGTH, head = 60, shaft = 6, width = 18;
    static const char *names[3] = {"x_arrow", "y_arrow", "z_arrow"};
    Rgba colours[3] = {kgHex(0xF0281E, 1), kgHex(0x2FD23F, 1), kgHex(0x3366FF, 1)};
    Vec3 axes[3] = {v3(1, 0, 0), v3(0, 1, 0), v3(0, 0, 1)};
    // The direction from which each lathe counts its angle; it must not be parallel to the arrow's
    // axis, so every arrow borrows the next axis.
    Vec3 zeros[3] = {v3(0, 1, 0), v3(0, 0, 1), v3(1, 0, 0)};
    for (int a = 0; a < 3; a++) {
        MeshLayer *l = kgMeshLayer(m, names[a], colours[a], 1, 0);
        // The extra unit pushes the shaft through the base of the arrowhead so that no slit shows
        // between them.
        rod(m, l, v3(0, 0, 0), v3scale(axes[a], L - head + 1), shaft, colours[a]);
        // All three pairs share one axial position while the radius grows, which makes a flat disc
        // closing the cone's base.
        float disc[] = {L - head, 0, L - head, width / 2, L - head, width};
        float cone[] = {L - head, width, L - head / 2, width / 2, L, 0};
        Lathe d = {disc, 3, v3(0, 0, 0), axes[a], zeros[a]};
        Lathe c = {cone, 3, v3(0, 0, 0), axes[a], zeros[a]};
        lathe(m, l, &d, 3, 25, -1, &colours[a], 0);
        lathe(m, l, &c, 9, 25, 0, &colours[a], 0);
    }
    MeshLayer *o = kgMeshLayer(m, "origin", kgHex(0xD9DCE0, 1), 1, 0);
    Rgba grey = kgHex(0xD9DCE0, 1);
    // The length of 24 is twice the radius, so the two rounded halves make a ball; it covers the
    // point where the three thinner shafts start.
    tube(m, o, Tube{v3(-12, 0, 0), v3(12, 0, 0), v3(0, 1, 0), 12, 12, 12, 12, 2, 0.5f}, 13, 17,
         &grey);
}
