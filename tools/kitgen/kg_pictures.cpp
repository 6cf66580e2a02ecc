#include "tools/kitgen/kg_pictures.h"

#include "core/alloc.h"
#include "tools/kitgen/kg_io.h"
#include "tools/kitgen/kg_math.h"
#include "tools/kitgen/kg_noise.h"
#include "tools/kitgen/kg_text.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// One list entry. It owns its canvas until kgPicturesFree; bits is the pixel depth handed to the
// TGA writer.
typedef struct Picture {
    char relative[128];
    Canvas canvas;
    int bits;
} Picture;

static Picture *kgPictures;
static int kgPictureTotal, kgPictureCapacity;

// Takes over the canvas: the struct is copied into the list and kgPicturesFree frees it, so the
// caller must not. Paths are not compared, so adding one twice makes two entries, of which
// kgPictureFind returns the first.
void kgPictureAdd(const char *relative, Canvas c, int bits) {
    kgGrow(&kgPictures, &kgPictureCapacity, kgPictureTotal + 1);
    Picture *p = &kgPictures[kgPictureTotal++];
    snprintf(p->relative, sizeof p->relative, "%s", relative);
    p->canvas = c;
    p->bits = bits;
}

// The name is taken relative to the kit's folder, so "glass.tga" finds "falvane/glass.tga"; an
// unknown name gives NULL. The pointer leads into the list's array, so use it before the next add,
// which may grow that array, and before kgPicturesFree.
const Canvas *kgPictureFind(const char *kitFile) {
    char want[160];
    snprintf(want, sizeof want, "falvane/%s", kitFile);
    for (int i = 0; i < kgPictureTotal; i++)
        if (strcmp(kgPictures[i].relative, want) == 0) return &kgPictures[i].canvas;
    return NULL;
}

int kgPictureCount(void) {
    return kgPictureTotal;
}

int kgPicturesSave(void) {
    int ok = 1;
    // The loop does not stop at a failed save, so the remaining pictures are still attempted; ok
    // stays 1 only if the saves return 1.
    for (int i = 0; i < kgPictureTotal; i++)
        ok &= kgSaveTGA(kgPictures[i].relative, &kgPictures[i].canvas, kgPictures[i].bits);
    return ok;
}

void kgPicturesFree(void) {
    for (int i = 0; i < kgPictureTotal; i++) kgCanvasFree(&kgPictures[i].canvas);
    free(kgPictures);
    // Clearing the pointer together with both counts leaves an empty list that can be filled
    // again.
    kgPictures = NULL;
    kgPictureTotal = kgPictureCapacity = 0;
}

// Pictures made pixel by pixel from a function of (u, v) in 0..1.
typedef Rgba (*TexelFn)(float u, float v, int x, int y, const void *user);

// Samples at pixel centres: at width 128 the first column has u = 0.5 / 128 and the last 127.5 /
// 128, so neither 0 nor 1 is hit and the two edge columns of a repeating pattern are one normal
// step apart. The spec behind user is needed only during the call, so it may live on the caller's
// stack.
static Canvas texels(int w, int h, TexelFn f, const void *user) {
    Canvas c = kgCanvasNew(w, h, kgRgba(0, 0, 0, 1));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) kgPut(&c, x, y, f((x + 0.5f) / w, (y + 0.5f) / h, x, y, user));
    return c;
}

// Adds the same amount to red, green and blue and clamps them; a negative d darkens. Alpha passes
// through.
static Rgba lift(Rgba c, float d) {
    return kgRgba(kgClamp(c.r + d, 0, 1), kgClamp(c.g + d, 0, 1), kgClamp(c.b + d, 0, 1), c.a);
}

static float fract(float v) {
    return v - floorf(v);
}

// Distance in pixels from coordinate t (0..1 over n pixels) to the nearest
// of `count` evenly spaced lines, the first at `phase`.
static float lineDistance(float t, int count, float phase, int n) {
    // Lines lie at t = (k + phase) / count, and the half added and taken off again centres the
    // result on the nearest one. With 6 lines, phase 0 and 128 pixels, t = 0.25 gives -0.5, hence
    // 10.7 pixels, half the spacing. The count must not be 0.
    float d = fract(t * count - phase + 0.5f) - 0.5f;
    return fabsf(d) * n / count;
}

// Painted metal

typedef struct PaintRecipe {
    Rgba base;
    unsigned seed;
    int panelsU, panelsV; // seams across the picture
    float gloss;          // strength of the broad highlight
    int size;
} PaintRecipe;

static Rgba paintTexel(float u, float v, int x, int y, const void *user) {
    const PaintRecipe *s = (const PaintRecipe *)user;
    Rgba c = s->base;
    float mottle = kgFbm(u * 6, v * 6, 6, 4, s->seed) - 0.5f;
    float speck = kgHashFloat(x, y, s->seed + 7) - 0.5f;
    c = kgShade(c, 1 + mottle * 0.10f + speck * 0.035f);
    float band = kgSmooth(1 - fabsf((u + v * 0.6f) - 0.75f) * 3.0f);
    c = lift(c, band * s->gloss);
    float du = s->panelsU ? lineDistance(u, s->panelsU, 0, s->size) : 1e9f;
    float dv = s->panelsV ? lineDistance(v, s->panelsV, 0.5f, s->size) : 1e9f;
    float d = fminf(du, dv);
    if (d < 0.6f)
        c = kgShade(c, 0.62f);
    else if (d < 1.6f)
        c = lift(c, 0.05f);
    // Rivet rows beside the seams, lit from the top left.
    float rivetSpacing = 6.0f;
    float along = du < dv ? v * s->size : u * s->size;
    float across = du < dv ? du : dv;
    float ra = fract(along / rivetSpacing) * rivetSpacing - rivetSpacing / 2;
    float rb = across - 3.2f;
    float rr = sqrtf(ra * ra + rb * rb);
    if (rr < 1.1f) c = lift(c, ra + rb < 0 ? 0.10f : -0.10f);
    c.a = 1;
    return c;
}

static Canvas paintedMetal(Rgba base, unsigned seed, int panelsU, int panelsV, float gloss) {
    PaintRecipe s = {base, seed, panelsU, panelsV, gloss, 128};
    return texels(128, 128, paintTexel, &s);
}

// Doped canvas with rib tapes along v

typedef struct FabricRecipe {
    Rgba base;
    unsigned seed;
    int tapes;
    int size;
} FabricRecipe;

static Rgba fabricTexel(float u, float v, int x, int y, const void *user) {
    const FabricRecipe *s = (const FabricRecipe *)user;
    float weave = sinf(x * KG_PI) * sinf(y * KG_PI); // threads one pixel apart
    float mottle = kgFbm(u * 5, v * 5, 5, 4, s->seed) - 0.5f;
    Rgba c = kgShade(s->base, 1 + weave * 0.035f + mottle * 0.08f +
                                  (kgHashFloat(x, y, s->seed) - 0.5f) * 0.03f);
    if (s->tapes) {
        // Pinked edges: a zigzag of period 4 pixels.
        float zig = fabsf(fract(v * s->size / 4.0f) - 0.5f) * 2.0f;
        float d = lineDistance(u, s->tapes, 0.5f, s->size);
        float halfWidth = 4.5f + zig * 1.2f;
        if (d < halfWidth) {
            c = kgShade(c, 1.06f);
            if (d > halfWidth - 1) c = kgShade(c, 0.9f);
            if (d < 0.7f && fract(v * s->size / 5.0f) < 0.4f) c = kgShade(c, 0.85f);
        } else if (d < halfWidth + 1.5f) {
            c = kgShade(c, 0.93f); // the tape's soft shadow
        }
    }
    c.a = 1;
    return c;
}

static Canvas fabric(Rgba base, unsigned seed, int tapes) {
    FabricRecipe s = {base, seed, tapes, 128};
    return texels(128, 128, fabricTexel, &s);
}

// Wood: grain along u, rings across v

typedef struct WoodRecipe {
    Rgba light, dark;
    unsigned seed;
    float rings;   // ring lines across the picture
    int laminated; // 1: bands of two woods glued together, as a propeller's
} WoodRecipe;

static Rgba woodTexel(float u, float v, int x, int y, const void *user) {
    const WoodRecipe *s = (const WoodRecipe *)user;
    // Grain runs along u: the noise that bends the rings is stretched that way.
    float warp = kgFbm(u * 1, v * 4, 1, 4, s->seed) * 1.6f;
    float r = fract(v * s->rings + warp);
    float ring = powf(fabsf(r - 0.5f) * 2, 3.0f);
    float fibre = kgNoise(u * 90, v * 3, 0, s->seed + 3) - 0.5f;
    Rgba c = kgMix(s->light, s->dark, ring * 0.65f + 0.1f);
    if (s->laminated) {
        int layer = (int)floorf(v * 9 + kgNoise(u * 4, 0.5f, 4, s->seed + 9) * 0.3f);
        if (layer & 1) c = kgMix(c, s->dark, 0.35f);
        float edge = fabsf(fract(v * 9 + kgNoise(u * 4, 0.5f, 4, s->seed + 9) * 0.3f) - 0.5f);
        if (edge > 0.46f) c = kgShade(c, 0.8f);
    }
    c = kgShade(c, 1 + fibre * 0.12f + (kgHashFloat(x, y, s->seed) - 0.5f) * 0.03f);
    float varnish = kgSmooth(1 - fabsf(v - 0.35f) * 4);
    c = lift(c, varnish * 0.06f);
    c.a = 1;
    return c;
}

static Canvas wood(Rgba light, Rgba dark, unsigned seed, float rings, int laminated) {
    WoodRecipe s = {light, dark, seed, rings, laminated};
    return texels(128, 128, woodTexel, &s);
}

// Brushed or cast metal

typedef struct MetalRecipe {
    Rgba base;
    unsigned seed;
    int brushed; // 1: streaks along u; 0: cast, with pits
} MetalRecipe;

static Rgba metalTexel(float u, float v, int x, int y, const void *user) {
    const MetalRecipe *s = (const MetalRecipe *)user;
    Rgba c = s->base;
    if (s->brushed) {
        float streak = kgNoise(u * 2, v * 128, 0, s->seed) - 0.5f;
        float broad = kgFbm(u * 3, v * 3, 3, 3, s->seed + 1) - 0.5f;
        c = kgShade(c, 1 + streak * 0.16f + broad * 0.12f);
        c = lift(c, kgSmooth(1 - fabsf(v - 0.4f) * 3) * 0.08f);
    } else {
        float grain = kgFbm(u * 16, v * 16, 16, 3, s->seed) - 0.5f;
        float speck = kgHashFloat(x, y, s->seed + 1);
        c = kgShade(c, 1 + grain * 0.22f);
        if (speck > 0.985f) c = kgShade(c, 0.6f);
        if (speck < 0.02f) c = lift(c, 0.08f);
    }
    c.a = 1;
    return c;
}

static Canvas metal(Rgba base, unsigned seed, int brushed) {
    MetalRecipe s = {base, seed, brushed};
    return texels(128, 128, metalTexel, &s);
}

// Sky for sphere reflections: sky above, horizon, fields below, a sun.

static Rgba skyTexel(float u, float v, int x, int y, const void *user) {
    (void)x, (void)y, (void)user;
    // Height above the horizon: 1 at the top edge, 0 in the middle, -1 at the bottom. Each branch
    // below passes powf a value that is not negative, as a negative base with a fractional
    // exponent gives NaN.
    float e = (0.5f - v) * 2;
    Rgba c;
    if (e > 0) {
        c = kgMix(kgHex(0xDCE8F2, 1), kgHex(0x2E5FA8, 1), powf(e, 0.55f));
        float cloud = kgFbm(u * 4, v * 6, 4, 5, 41);
        // Clouds appear where the noise exceeds 0.52, and the factor in e fades them out towards
        // the horizon, starting at e = 0.25.
        float amount = kgSmooth((cloud - 0.52f) * 5) * kgSmooth(e * 4) * 0.85f;
        c = kgMix(c, kgHex(0xFAFBFD, 1), amount);
    } else {
        float fields = kgFbm(u * 8, v * 10, 8, 4, 77);
        Rgba ground = kgMix(kgHex(0x59633A, 1), kgHex(0x2B3320, 1), fields);
        c = kgMix(kgHex(0xB9C0B4, 1), ground, powf(-e, 0.45f));
    }
    float glow = expf(-fabsf(e) * 14);
    c = lift(c, glow * 0.22f);
    // The horizontal distance to the sun is measured round the picture's edge, so its glow
    // continues from one side to the other: u = 0.98 is 0.70 away directly but 0.30 by way of the
    // edge.
    float du = fminf(fabsf(u - 0.28f), 1 - fabsf(u - 0.28f)), dv = v - 0.2f;
    float sun = expf(-(du * du + dv * dv) * 180);
    c = lift(c, sun * 0.8f);
    c.a = 1;
    return c;
}

// A photographer's studio for the cube faces: soft boxes on grey.

typedef struct StudioFace {
    int face; // 0 right, 1 left, 2 back, 3 front, 4 top, 5 bottom
} StudioFace;

// Gives 1 inside the rectangle around (cu, cv) with half sizes hu and hv, and a soft fall-off
// outside: a thirtieth of the picture beyond the edge the light is down to about 0.37.
static float softBox(float u, float v, float cu, float cv, float hu, float hv) {
    float du = fmaxf(0, fabsf(u - cu) - hu), dv = fmaxf(0, fabsf(v - cv) - hv);
    return expf(-(du * du + dv * dv) * 900);
}

static Rgba studioTexel(float u, float v, int x, int y, const void *user) {
    const StudioFace *s = (const StudioFace *)user;
    Rgba c;
    float light = 0;
    switch (s->face) {
        case 4: // top: a wide ceiling light
            c = kgMix(kgHex(0xC9CDD3, 1), kgHex(0x8C939C, 1),
                      sqrtf((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) * 1.4f);
            light = softBox(u, v, 0.5f, 0.5f, 0.28f, 0.18f);
            break;
        case 5: // bottom: a dark floor
            c = kgMix(kgHex(0x3A3E44, 1), kgHex(0x1E2024, 1),
                      sqrtf((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) * 1.4f);
            break;
        default: {
            c = kgMix(kgHex(0xB4BAC2, 1), kgHex(0x3C4047, 1), kgSmooth(v * 1.1f));
            float cu = 0.3f + 0.14f * s->face, cv = 0.3f + 0.05f * (s->face & 1);
            light = softBox(u, v, cu, cv, 0.1f + 0.04f * (s->face & 2), 0.2f);
            light += 0.6f * softBox(u, v, 1 - cu, 0.45f, 0.05f, 0.08f);
        }
    }
    c = lift(c, light * 0.75f + (kgHashFloat(x, y, 5 + s->face) - 0.5f) * 0.02f);
    c.a = 1;
    return c;
}

// Tread across v, around the wheel along u.

static Rgba tyreTexel(float u, float v, int x, int y, const void *user) {
    (void)user;
    Rgba c = kgHex(0x1C1C1E, 1);
    // 0 on the tread's centre line and 1 at both borders; below 0.72 is tread, which spans v from
    // 0.14 to 0.86.
    float edge = fabsf(v - 0.5f) * 2;
    if (edge < 0.72f) {
        // Sixteen whole blocks fit round the wheel, so the tread joins itself at u = 1. Folding v
        // about the middle slants the grooves opposite ways on the two halves, which makes them
        // meet as chevrons.
        float blocks = fract(u * 16 + (v < 0.5f ? v : 1 - v) * 1.5f);
        if (blocks < 0.18f) c = kgHex(0x0B0B0C, 1);
        if (fabsf(v - 0.5f) < 0.04f) c = kgHex(0x0B0B0C, 1);
        c = lift(c, 0.035f * (1 - edge));
    } else {
        c = kgHex(0x262628, 1); // the smooth side wall
    }
    c = kgShade(c, 1 + (kgHashFloat(x, y, 12) - 0.5f) * 0.2f);
    c.a = 1;
    return c;
}

// Counts in pixels rather than in u and v, so the pattern has its three by twelve squares only at
// the 96 x 96 size that kgMakeMaterials asks for.
static Rgba checksTexel(float u, float v, int x, int y, const void *user) {
    (void)u, (void)v, (void)user;
    // Three columns of twelve: square checks on the rudder's tall shape.
    int odd = ((x / 32) + (y / 8)) & 1;
    return odd ? kgHex(0xB3181E, 1) : kgHex(0xF4F1E8, 1);
}

// Glass: pale tint with streaks of reflected light.

static Rgba glassTexel(float u, float v, int x, int y, const void *user) {
    (void)x, (void)y, (void)user;
    Rgba c = kgHex(0xCFE2EE, 1);
    // Adding u and v makes the streaks diagonal, and the noise makes them waver. Each repeat
    // carries a broad streak at 0.5 and a much thinner, weaker one at 0.72.
    float streak = fract((u * 0.8f + v) * 2.2f + kgNoise(u * 3, v * 3, 3, 5) * 0.3f);
    float s = kgSmooth(1 - fabsf(streak - 0.5f) * 9) * 0.35f;
    s += kgSmooth(1 - fabsf(streak - 0.72f) * 30) * 0.25f;
    c = lift(c, s);
    float dust = kgFbm(u * 8, v * 8, 8, 3, 19) * kgSmooth((v - 0.6f) * 2.5f);
    c = kgMix(c, kgHex(0xA69C88, 1), dust * 0.35f);
    // Reflections are more opaque than the clear glass: s = 0 gives 0.55 and s = 0.35 gives 0.725.
    // The picture has to be saved with 32 bits to carry this.
    c.a = 0.55f + s * 0.5f;
    return c;
}

// Replacement images

static Rgba camoTexel(float u, float v, int x, int y, const void *user) {
    (void)x, (void)y, (void)user;
    Rgba c = kgHex(0x8A8558, 1);
    // Later patches paint over earlier ones. Each has its own seed, so their outlines are
    // unrelated, and the rising thresholds let every further colour cover less.
    if (kgFbm(u * 3, v * 3, 3, 4, 101) > 0.52f) c = kgHex(0x4B5A2E, 1);
    if (kgFbm(u * 3, v * 3, 3, 4, 202) > 0.58f) c = kgHex(0x5A4630, 1);
    if (kgFbm(u * 4, v * 4, 4, 4, 303) > 0.63f) c = kgHex(0x262B1C, 1);
    return kgShade(c, 1 + (kgFbm(u * 20, v * 20, 20, 2, 9) - 0.5f) * 0.12f);
}

static Rgba carbonTexel(float u, float v, int x, int y, const void *user) {
    (void)u, (void)v, (void)user;
    // Halving cx + cy gives diagonal bands two cells wide, shifted by one cell from row to row.
    // The pattern repeats every 4 cells, or 32 pixels, which divides the 128 pixel picture evenly.
    int cell = 8, cx = x / cell, cy = y / cell;
    int warp = ((cx + cy) / 2) & 1; // a 2/2 twill
    float t = warp ? (x % cell + 0.5f) / cell : (y % cell + 0.5f) / cell;
    // t runs across the thread, so the sine is brightest along its middle and falls to dark at
    // both edges.
    float shine = sinf(t * KG_PI);
    Rgba c = kgMix(kgHex(0x111214, 1), kgHex(0x4A4E55, 1), shine * shine * 0.8f);
    return c;
}

static Rgba tigerTexel(float u, float v, int x, int y, const void *user) {
    (void)x, (void)y, (void)user;
    float wave = sinf((u * 5 + kgFbm(u * 2, v * 2, 2, 4, 55) * 1.6f + v * 0.6f) * 2 * KG_PI);
    Rgba c = kgMix(kgHex(0xE38B1C, 1), kgHex(0xF2B450, 1), kgFbm(u * 4, v * 4, 4, 3, 56));
    // The threshold wanders between 0.30 and 0.80, so the stripes swell and thin out; staying
    // above 0 keeps them narrower than the orange between them.
    if (wave > 0.55f + (kgNoise(u * 8, v * 8, 8, 57) - 0.5f) * 0.5f) c = kgHex(0x17110B, 1);
    return c;
}

static Rgba flamesTexel(float u, float v, int x, int y, const void *user) {
    (void)x, (void)y, (void)user;
    // The length of the flame along u at this v. The sine's absolute value has four humps over the
    // picture, one for each flame, and the power narrows them. Even with the noise at its lowest
    // the length is about 0.2, so the division by it below is sound.
    float tongue = 0.35f + 0.45f * powf(fabsf(sinf(v * KG_PI * 4)), 2.5f) +
                   (kgFbm(u * 4, v * 4, 4, 4, 66) - 0.5f) * 0.3f;
    Rgba c = kgMix(kgHex(0x141A3A, 1), kgHex(0x050716, 1), v);
    if (u < tongue) {
        float t = u / tongue;
        c = t < 0.5f ? kgMix(kgHex(0xFFF3A0, 1), kgHex(0xFFA01E, 1), t * 2)
                     : kgMix(kgHex(0xFFA01E, 1), kgHex(0xC4200E, 1), (t - 0.5f) * 2);
        if (t > 0.93f) c = kgHex(0xF6E8C0, 1); // the pinstripe round each flame
    }
    return c;
}

static Rgba starsTexel(float u, float v, int x, int y, const void *user) {
    (void)user;
    Rgba c = kgMix(kgHex(0x0B1640, 1), kgHex(0x02040F, 1), v);
    float cloud = kgFbm(u * 3, v * 3, 3, 5, 88);
    c = kgMix(c, kgHex(0x4B2F7A, 1), kgSmooth((cloud - 0.5f) * 3) * 0.5f);
    float star = kgHashFloat(x, y, 89);
    // About one pixel in 125 is a star, some 130 in the whole picture. The excess over the
    // threshold, at most 0.008, times 50 raises the weight from 0.6 to 1, which gives stars of
    // differing brightness.
    if (star > 0.992f) c = kgMix(c, kgHex(0xFFFFFF, 1), 0.6f + (star - 0.992f) * 50);
    return c;
}

static Rgba chequerTexel(float u, float v, int x, int y, const void *user) {
    (void)user;
    int odd = ((x / 16) + (y / 16)) & 1;
    Rgba c = odd ? kgHex(0x141414, 1) : kgHex(0xF2F2F2, 1);
    // The shading wave makes two whole turns over u and one over v, so it repeats with the
    // squares.
    return kgShade(c, 0.88f + 0.12f * sinf((u * 2 + v) * KG_PI * 2));
}

static Rgba sunburstTexel(float u, float v, int x, int y, const void *user) {
    (void)x, (void)y, (void)user;
    float a = atan2f(v - 0.5f, u - 0.5f),
          r = sqrtf((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f));
    // Maps the angle from -pi..pi onto ray numbers 0 to 15. The ray count must stay even so that
    // colours alternate across the join at -pi; an angle of exactly pi gives 16, which takes the
    // same colour as ray 0.
    int ray = (int)floorf((a / (2 * KG_PI) + 0.5f) * 16);
    Rgba c = ray & 1 ? kgHex(0xC8141E, 1) : kgHex(0xFFD23C, 1);
    if (r < 0.12f) c = kgHex(0xFFF0B4, 1);
    return c;
}

// Decals

static Canvas lettersPicture(int mirrored) {
    // The patch on the fuselage is about 5.6 times as long as it is high, so
    // the lettering is set that wide and then squeezed into 256 x 64.
    int wide = 356, h = 64;
    Mask m = kgMaskNew(wide, h);
    float size = kgTextFit(KG_REGISTRATION, 52, wide - 16);
    float w = kgTextWidth(KG_REGISTRATION, size);
    kgTextMask(&m, KG_REGISTRATION, (wide - w) / 2, 52, size, 0);
    Canvas c = kgCanvasNew(256, h, kgRgba(1, 0, 1, 1));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < 256; x++) {
            float sum = 0;
            // Each output column averages the mask columns from a up to b. At 356 to 256 that is
            // one or two: column 1 takes only mask column 1, column 2 takes 2 and 3. Since wide is
            // no smaller than 256, b is always above a and the division below never meets 0.
            int a = x * wide / 256, b = (x + 1) * wide / 256;
            for (int i = a; i < b; i++) sum += m.v[(size_t)y * wide + i];
            // One colour keys the background out, so every pixel is either
            // exactly the key or exactly the paint.
            if (sum / (b - a) >= 0.5f) kgPut(&c, x, y, kgHex(0x1D2A57, 1));
        }
    kgMaskFree(&m);
    // Flipping the finished picture keeps the mirrored lettering pixel for pixel the same as the
    // plain one.
    if (mirrored) kgFlipLeftRight(&c);
    return c;
}

// A winged roundel, the same both ways round: the right side of the fin
// shows it mirrored.
static Canvas badgePicture(void) {
    Canvas c = kgCanvasNew(128, 128, kgHex(0x1D2A57, 1));
    Path p = {};
    Gradient g = {64, 40, 64, 110, kgHex(0x2A3D7A, 1), kgHex(0x131C3D, 1), 0};
    kgPathCircle(&p, 64, 64, 62);
    kgFillGradient(&c, &p, g);
    // One path serves all the shapes, so it is emptied before each new one; otherwise the earlier
    // outlines would be filled again.
    kgPathClear(&p);
    kgPathArc(&p, 64, 64, 53, 58, 0, 360);
    kgFill(&c, &p, kgHex(0xE3B64A, 1));
    for (int side = -1; side <= 1; side += 2)
        for (int i = 0; i < 5; i++) {
            // Feathers fanning out and up from the centre.
            float a = kgRad(8 + i * 13.0f), len = 40 - i * 4.0f;
            float bx = 64 + side * 10, by = 66 + i * 2.0f;
            // Canvas y grows downwards, so the sine is subtracted to make the feathers rise. Their
            // angles go from 8 to 60 degrees while their lengths shrink from 40 to 24, and side
            // mirrors the whole wing about x = 64.
            float tx = 64 + side * (10 + cosf(a) * len), ty = by - sinf(a) * len;
            float nx = -sinf(a) * 4.5f, ny = -cosf(a) * 4.5f;
            float xy[8] = {
                bx, by - 3, tx + side * nx * 0.3f, ty + ny * 0.3f, tx - side * nx, ty - ny,
                bx, by + 5};
            kgPathClear(&p);
            kgPathPolygon(&p, xy, 4);
            kgFill(&c, &p, i & 1 ? kgHex(0xF5D27A, 1) : kgHex(0xE3B64A, 1));
        }
    // A five-pointed star in the middle.
    float star[20];
    // Ten corners 36 degrees apart alternate between the outer radius 16 and the inner 6.5.
    // Starting at 90 degrees puts the first tip straight up, at (64, 54).
    for (int i = 0; i < 10; i++) {
        float a = kgRad(90 + i * 36.0f), r = i & 1 ? 6.5f : 16;
        star[i * 2] = 64 + cosf(a) * r, star[i * 2 + 1] = 70 - sinf(a) * r;
    }
    kgPathClear(&p);
    kgPathPolygon(&p, star, 10);
    // The shadow goes down before the fill so that the star covers its inner part.
    kgShadow(&c, &p, kgRgba(0, 0, 0, 0.5f), 2, 1, 2);
    kgFill(&c, &p, kgHex(0xD8262C, 1));
    kgPathFree(&p);
    return c;
}

static Canvas badgeAlpha(void) {
    Canvas c = kgCanvasNew(128, 128, kgRgba(0, 0, 0, 1));
    Path p = {};
    // The radius is one pixel less than that of the disc in badgePicture, so the blurred rim fades
    // largely over painted pixels.
    kgPathCircle(&p, 64, 64, 61);
    Mask m = kgMaskNew(128, 128);
    kgMaskPath(&m, &p);
    kgMaskBlur(&m, 1.5f);
    kgPaintMask(&c, &m, kgRgba(1, 1, 1, 1), 0, 0);
    kgMaskFree(&m);
    kgPathFree(&p);
    return c;
}

static Canvas stripePicture(void) {
    Canvas c = kgCanvasNew(128, 64, kgHex(0x1D2A57, 1));
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 128; x++) {
            // Dividing by 16 spreads the 128 columns over 8 noise cells, which is the period, so
            // the stripe joins end to end. The gold lines at rows 7 to 9 and 54 to 56 mirror each
            // other about the middle.
            Rgba base = kgShade(kgHex(0x1D2A57, 1),
                                1 + (kgFbm(x / 16.0f, y / 16.0f, 8, 3, 31) - 0.5f) * 0.25f);
            if ((y >= 7 && y <= 9) || (y >= 54 && y <= 56)) base = kgHex(0xE3B64A, 1);
            kgPut(&c, x, y, base);
        }
    return c;
}

static void add(const char *relative, Canvas c, int bits) {
    kgPictureAdd(relative, c, bits);
}

// One picture for several parts, as a file of each part's own: painting a
// part writes over its file alone. The names end with a null entry.
static void addForEach(const char *const *relatives, Canvas c, int bits) {
    for (int i = 0; relatives[i]; i++)
        add(relatives[i], relatives[i + 1] ? kgCanvasCopy(&c) : c, bits);
}

void kgMakeMaterials(void) {
    // The kit's own textures, beside its models. A texture that several parts
    // wear is a file for each of them; the reflections and the cube map stay
    // shared.
    static const char *const fuselagePaint[] = {"falvane/fuselage_paint.tga",
                                                "falvane/cabin_door_paint.tga", NULL};
    static const char *const tailPaint[] = {"falvane/stabiliser_paint.tga",
                                            "falvane/elevator_paint.tga", "falvane/fin_paint.tga",
                                            "falvane/rudder_paint.tga", NULL};
    static const char *const trimStripe[] = {"falvane/trim_stripe.tga",
                                             "falvane/cabin_door_stripe.tga", NULL};
    static const char *const metalPaint[] = {"falvane/wing_struts_metal.tga",
                                             "falvane/main_gear_metal.tga",
                                             "falvane/tail_wheel_metal.tga", NULL};
    static const char *const glass[] = {"falvane/cabin_glass.tga", "falvane/cabin_door_glass.tga",
                                        NULL};
    addForEach(fuselagePaint, paintedMetal(kgHex(0xEDE4CC, 1), 11, 6, 2, 0.05f), 24);
    addForEach(tailPaint, paintedMetal(kgHex(0xA8161C, 1), 12, 3, 2, 0.09f), 24);
    add("falvane/cowling_paint.tga", paintedMetal(kgHex(0x22336B, 1), 13, 4, 1, 0.10f), 24);
    addForEach(trimStripe, stripePicture(), 24);
    add("falvane/letters.tga", lettersPicture(0), 24);
    add("falvane/letters_mirror.tga", lettersPicture(1), 24);
    add("falvane/wing_canvas.tga", fabric(kgHex(0xEFE6CF, 1), 21, 2), 24);
    add("falvane/propeller_wood.tga", wood(kgHex(0xC98E4F, 1), kgHex(0x6B3B1A, 1), 31, 3.0f, 1),
        32);
    add("falvane/engine_metal.tga", metal(kgHex(0xA7ABAF, 1), 41, 0), 24);
    addForEach(metalPaint, metal(kgHex(0x3C4658, 1), 42, 1), 24);
    add("falvane/tyre.tga", texels(64, 64, tyreTexel, NULL), 24);
    add("falvane/rudder_checks.tga", texels(96, 96, checksTexel, NULL), 24);
    add("falvane/fin_badge.tga", badgePicture(), 24);
    add("falvane/fin_badge_alpha.tga", badgeAlpha(), 24);
    addForEach(glass, texels(128, 128, glassTexel, NULL), 32);
    add("falvane/sky_reflect.tga", texels(256, 256, skyTexel, NULL), 24);
    static const char *faces[6] = {"right", "left", "back", "front", "top", "bottom"};
    for (int i = 0; i < 6; i++) {
        StudioFace s = {i};
        char name[64];
        snprintf(name, sizeof name, "falvane/chrome_%s.tga", faces[i]);
        add(name, texels(128, 128, studioTexel, &s), 24);
    }

    // Replacement images for paint mode.
    add("falvane/textures/red_paint.tga", paintedMetal(kgHex(0xB51E22, 1), 51, 4, 2, 0.1f), 24);
    add("falvane/textures/blue_paint.tga", paintedMetal(kgHex(0x1F4E9C, 1), 52, 4, 2, 0.1f), 24);
    add("falvane/textures/yellow_paint.tga", paintedMetal(kgHex(0xF2C230, 1), 53, 4, 2, 0.08f), 24);
    add("falvane/textures/green_paint.tga", paintedMetal(kgHex(0x2F6B3A, 1), 54, 4, 2, 0.1f), 24);
    add("falvane/textures/polished_aluminium.tga", metal(kgHex(0xC4C9CF, 1), 55, 1), 24);
    add("falvane/textures/oak_wood.tga", wood(kgHex(0xD2A86A, 1), kgHex(0x8A6234, 1), 56, 5, 0),
        24);
    add("falvane/textures/walnut_wood.tga", wood(kgHex(0x8B5A36, 1), kgHex(0x3B2114, 1), 57, 4, 0),
        24);
    add("falvane/textures/linen_canvas.tga", fabric(kgHex(0xE8DDC2, 1), 58, 2), 24);
    add("falvane/textures/olive_canvas.tga", fabric(kgHex(0x6F7343, 1), 59, 2), 24);
    add("falvane/textures/camouflage.tga", texels(128, 128, camoTexel, NULL), 24);
    add("falvane/textures/carbon_weave.tga", texels(128, 128, carbonTexel, NULL), 24);
    add("falvane/bonus/tiger_stripes.tga", texels(128, 128, tigerTexel, NULL), 24);
    add("falvane/bonus/racing_flames.tga", texels(128, 128, flamesTexel, NULL), 24);
    add("falvane/bonus/starry_night.tga", texels(128, 128, starsTexel, NULL), 24);
    add("falvane/bonus/chequered_flag.tga", texels(128, 128, chequerTexel, NULL), 24);
    add("falvane/bonus/sunburst.tga", texels(128, 128, sunburstTexel, NULL), 24);
}
