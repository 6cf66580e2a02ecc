/*
 * Renders the kit's models into pictures and hands each finished canvas to kgPictureAdd.
 * kgBuildKitModels must run first, because the picture makers read the meshes and the built flags
 * it fills, and kgFreeKitModels comes last. Icons and action pictures both go through scene, which
 * takes two chooser callbacks, one for the parts in full colour and one for the parts the camera
 * is framed on, and returns a picture on a clear ground to lay over a tile. The title picture is
 * painted in layers from back to front on one canvas.
 */
#include "tools/kitgen/kg_icons.h"

#include "tools/kitgen/kg_actions.h"
#include "tools/kitgen/kg_noise.h"
#include "tools/kitgen/kg_pictures.h"
#include "tools/kitgen/kg_plane.h"
#include "tools/kitgen/kg_render.h"
#include "tools/kitgen/kg_shapes.h"
#include "tools/kitgen/kg_text.h"
#include "tools/kitgen/kg_ui.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

// Clearing the whole struct first leaves built at 0 for records without a build function, and the
// other functions here test that flag before they touch a mesh. Each part is turned upright before
// its two ghosts are made, since kgMeshGhost copies the points as they stand and would otherwise
// keep the modelling axes.
void kgBuildKitModels(KitModels *k) {
    memset(k, 0, sizeof *k);
    for (int i = 0; i < kgKitSize && i < KIT_MAX; i++) {
        if (!kgKit[i].build) continue;
        kgMeshInit(&k->part[i], kgKit[i].key);
        kgKit[i].build(&k->part[i]);
        kgMeshUpright(&k->part[i]);
        char ghost[80];
        snprintf(ghost, sizeof ghost, "l_%s", kgKit[i].key);
        kgMeshGhost(&k->part[i], &k->ghost[i], ghost, kgHex(0xA8D4FF, 1), 0.68f);
        kgMeshGhost(&k->part[i], &k->faint[i], ghost, kgHex(0xC4E2FF, 1), 0.9f);
        k->built[i] = 1;
    }
}

// Relies on the built flags, so the struct must have been through kgBuildKitModels.
void kgFreeKitModels(KitModels *k) {
    for (int i = 0; i < KIT_MAX; i++)
        if (k->built[i]) {
            kgMeshFree(&k->part[i]);
            kgMeshFree(&k->ghost[i]);
            kgMeshFree(&k->faint[i]);
        }
}

// 1 when the record `index` is `ancestor` or lies below it.
static int under(int index, int ancestor) {
    // Climbs by parent key, one lookup a level. A record without a parent gives -1, which ends the
    // loop, and a negative index passed in gives 0 at once.
    while (index >= 0) {
        if (index == ancestor) return 1;
        index = kgKit[index].parent ? kgKitFind(kgKit[index].parent) : -1;
    }
    return 0;
}

// The direction the camera looks in for a record's pictures.
static Vec3 viewFor(const char *key) {
    static const struct {
        const char *key;
        float x, y, z;
    } views[] = {
        {"cabin_door", -0.35f, -0.15f, -1}, {"propeller", -1, -0.3f, -0.7f},
        {"spinner", -1, -0.3f, -0.7f},      {"cowling", -1, -0.35f, -0.75f},
        {"engine", -1, -0.35f, -0.75f},     {"engine_block", -0.8f, -0.6f, -1},
        {"main_wheels", -0.9f, -0.2f, -1},  {"main_gear", -0.9f, -0.15f, -1},
        {"gear", -0.9f, -0.15f, -1},        {"tail_wheel", -0.5f, -0.2f, -1},
        {"radio_mast", -0.45f, -0.3f, -1},  {"fin", -0.4f, -0.25f, -1},
        {"rudder", -0.4f, -0.25f, -1},      {"wing_struts", -0.7f, 0.12f, -1},
        {"stabiliser", -0.8f, -0.8f, -1},   {"elevator", -0.8f, -0.8f, -1},
    };
    // The directions are written in the modelling axes, so they take the same turn as the meshes.
    // The default (-1, -0.45, -1.1) becomes (-1, 1.1, -0.45).
    for (size_t i = 0; i < sizeof views / sizeof views[0]; i++)
        if (strcmp(views[i].key, key) == 0)
            return kgUpright(v3(views[i].x, views[i].y, views[i].z));
    return kgUpright(v3(-1, -0.45f, -1.1f));
}

// Draws the parts that `chosen` selects in colour, framed, and (with
// context) every other part as a ghost; poses may be null.
typedef int (*Chooser)(int index, const void *user);

// The poses array is indexed by kit record, while framed and places are packed lists of the n
// focus parts. A part can therefore be coloured without widening the view, or widen the view while
// it is drawn as a ghost. The caller frees the returned canvas.
static Canvas scene(const KitModels *k, int width, int height, Vec3 view, Chooser chosen,
                    Chooser focus, const void *user, int context, const Mat4 *poses, float margin) {
    const Mesh *framed[KIT_MAX];
    Mat4 places[KIT_MAX];
    int n = 0;
    for (int i = 0; i < kgKitSize; i++)
        if (k->built[i] && focus(i, user)) {
            framed[n] = &k->part[i];
            places[n++] = poses ? poses[i] : m4identity();
        }
    Canvas clear = kgCanvasNew(width, height, kgRgba(0, 0, 0, 0));
    Render r = kgRenderNew(width, height, 3, &clear);
    // The background is freed as soon as the renderer exists, so the renderer must not hold on to
    // this canvas.
    kgCanvasFree(&clear);
    // The cast keeps the aspect ratio a fraction: 128 by 100 gives 1.28, where integer division
    // would give 1.
    kgRenderCamera(&r, kgFrameMeshes(framed, places, n, view, 28, (float)width / height, margin));
    for (int i = 0; i < kgKitSize; i++) {
        if (!k->built[i]) continue;
        Mat4 place = poses ? poses[i] : m4identity();
        if (chosen(i, user))
            kgRenderMesh(&r, &k->part[i], &place);
        else if (context)
            kgRenderMesh(&r, &k->faint[i], &place);
    }
    Canvas out = kgRenderFinish(&r);
    kgRenderFree(&r);
    return out;
}

// Here user points to the record index itself. kgMakeIcons passes this function as both choosers,
// so an assembly's icon is framed on everything below it.
static int chooseUnder(int index, const void *user) {
    return under(index, *(const int *)user);
}

void kgMakeIcons(const KitModels *k) {
    for (int i = 0; i < kgKitSize; i++) {
        Canvas c = kgTile(0x4E6384, 0x222D40);
        // Record 0 is drawn without context; the other records show the rest of the kit as faint
        // ghosts.
        Canvas view = scene(k, 128, 100, viewFor(kgKit[i].key), chooseUnder, chooseUnder, &i,
                            i != 0, NULL, 0.06f);
        // The view covers rows 2 to 101 of the tile, and the label is drawn after it so that it
        // stays on top.
        kgDraw(&c, &view, 0, 2);
        kgCanvasFree(&view);
        kgLabel(&c, kgKit[i].label, 0);
        char name[128];
        snprintf(name, sizeof name, "falvane/nivo/%s.tga", kgKit[i].key);
        kgPictureAdd(name, c, 24);
    }
}

// Action pictures

typedef struct ActionChoice {
    // Borrowed, not owned: the choosers receive this struct through their untyped user pointer and
    // read the action's key lists from it.
    const ActionDef *action;
} ActionChoice;

// The key list must end with a null pointer, which is what stops the loop.
static int named(int index, const char *const *keys) {
    for (int f = 0; keys[f]; f++)
        if (strcmp(kgKit[index].key, keys[f]) == 0) return 1;
    return 0;
}

static int chooseShown(int index, const void *user) {
    return named(index, ((const ActionChoice *)user)->action->shown);
}

static int chooseFocus(int index, const void *user) {
    return named(index, ((const ActionChoice *)user)->action->focus);
}

// Fills out for every kit record, so that scene can index it by record. kgActionPose is given the
// packed list of all built meshes with their keys, not just the one being posed, so the list has
// to be complete before the second loop starts. Records without a mesh get the identity.
static void poses(const KitModels *k, const ActionDef *a, float progress, Mat4 *out) {
    const Mesh *meshes[KIT_MAX];
    const char *keys[KIT_MAX];
    int n = 0;
    for (int i = 0; i < kgKitSize; i++)
        if (k->built[i]) meshes[n] = &k->part[i], keys[n++] = kgKit[i].key;
    for (int i = 0; i < kgKitSize; i++)
        out[i] =
            k->built[i] ? kgActionPose(a, kgKit[i].key, meshes, keys, n, progress) : m4identity();
}

// Draws a disc at the top right with a white sign on it: two triangles pointing left while
// playing, otherwise one pointing right. The disc is centred on (106, 22) with radius 15 and so
// spans x 91 to 121 and y 7 to 37.
static void badge(Canvas *c, int playing) {
    Path p = {};
    kgPathCircle(&p, 106, 22, 15);
    kgShadow(c, &p, kgRgba(0, 0, 0, 0.5f), 3, 1, 2);
    kgFill(c, &p, playing ? kgHex(0xF2B233, 1) : kgHex(0x3FAE4A, 1));
    // Without this the disc would still be in the path and the white fill below would cover it.
    kgPathClear(&p);
    if (playing) { // back to the start
        float a[6] = {98, 22, 106, 15, 106, 29}, b[6] = {106, 22, 114, 15, 114, 29};
        kgPathPolygon(&p, a, 3);
        kgPathPolygon(&p, b, 3);
    } else {
        float t[6] = {101, 14, 101, 30, 115, 22};
        kgPathPolygon(&p, t, 3);
    }
    kgFill(c, &p, kgHex(0xFFFFFF, 1));
    kgPathFree(&p);
}

// Makes two pictures an action, off at progress 0 and on at the later pose, both with the same
// view direction. File numbers start at 1, so the action at index 0 gives off_action1.tga and
// on_action1.tga.
void kgMakeActionPictures(const KitModels *k) {
    for (int a = 0; a < kgActionCount; a++) {
        const ActionDef *action = &kgActions[a];
        ActionChoice choice = {action};
        Vec3 view = kgUpright(v3(action->view[0], action->view[1], action->view[2]));
        for (int on = 0; on < 2; on++) {
            Mat4 pose[KIT_MAX];
            // The propeller is shown part of a turn round, the others at
            // the end of their motion.
            poses(k, action, on ? (a == 0 ? 0.125f / 3 : 1.0f) : 0.0f, pose);
            Canvas c = on ? kgTile(0x7A6A3A, 0x3A2E12) : kgTile(0x4E6384, 0x222D40);
            Canvas v = scene(k, 128, 100, view, chooseShown, chooseFocus, &choice, 1, pose, 0.08f);
            kgDraw(&c, &v, 0, 2);
            kgCanvasFree(&v);
            if (on) {
                // A bright frame round the picture of a played action.
                Path p = {};
                kgPathFrame(&p, 128, 128, 4, 14);
                kgFill(&c, &p, kgHex(0xF2C24A, 1));
                kgPathFree(&p);
            }
            badge(&c, on);
            kgLabel(&c, action->label, 0);
            char name[128];
            snprintf(name, sizeof name, "falvane/nivo/%s_action%d.tga", on ? "on" : "off", a + 1);
            kgPictureAdd(name, c, 24);
        }
    }
}

// The title picture

static Rgba skyPaint(float x, float y, const void *user) {
    (void)user;
    // Runs from 0 at the top row to 1 at the bottom of the 768 rows.
    float t = y / 768;
    Rgba c = kgMix(kgHex(0x2B5C9E, 1), kgHex(0xBFD8EC, 1), powf(t, 0.8f));
    float cloud = kgFbm(x / 260, y / 110, 0, 6, 97);
    // Noise of 0.5 or less gives clear sky and about 0.72 gives full cloud. The second factor
    // keeps clouds out of the top quarter and lets them in fully from t = 0.58, which is about row
    // 448.
    float amount = kgSmooth((cloud - 0.5f) * 4.5f) * kgSmooth((t - 0.25f) * 3);
    c = kgMix(c, kgHex(0xF7F9FC, 1), amount * 0.85f);
    // A round glow about (170, 120) that has dropped to 1/e, about 0.37, at roughly 95 pixels from
    // its centre.
    float sun = expf(-((x - 170) * (x - 170) + (y - 120) * (y - 120)) / 9000.0f);
    return kgMix(c, kgHex(0xFFFBEA, 1), sun * 0.8f);
}

static Rgba hillsPaint(float x, float y, const void *user) {
    (void)user;
    float shade = kgFbm(x / 90, y / 40, 0, 4, 98);
    return kgMix(kgHex(0x5E7A4A, 1), kgHex(0x3C5534, 1), shade);
}

// The title picture's size.
enum { SPLASH_W = 1024, SPLASH_H = 768 };

// The sky, and far hills along the bottom.
static void splashLandscape(Canvas *c) {
    const int W = SPLASH_W, H = SPLASH_H;
    Path p = {};
    kgPathRect(&p, 0, 0, (float)W, (float)H);
    kgFillWith(c, &p, skyPaint, NULL);
    kgPathClear(&p);
    kgPathMove(&p, 0, (float)H);
    // Steps of 8 divide the width of 1024 exactly, so the last ridge point falls on the right edge
    // and the line down to the corner is vertical.
    for (int x = 0; x <= W; x += 8)
        kgPathLine(&p, (float)x,
                   640 - 40 * kgFbm(x / 220.0f, 0.5f, 0, 4, 99) - 20 * sinf(x / 170.0f));
    kgPathLine(&p, (float)W, (float)H);
    kgPathClose(&p, 0);
    kgFillWith(c, &p, hillsPaint, NULL);
    kgPathFree(&p);
}

// The Falvane banking gently, its propeller a blur.
static void splashPlane(Canvas *c, const KitModels *k) {
    // The right-hand factor acts first: the turn of -6 degrees about y, then the one of -14
    // degrees about x.
    Mat4 place = m4mul(m4rotate(v3(1, 0, 0), -14), m4rotate(v3(0, 1, 0), -6));
    Mat4 poses[KIT_MAX];
    for (int i = 0; i < KIT_MAX; i++) poses[i] = place;
    Canvas plane = kgCanvasNew(760, 520, kgRgba(0, 0, 0, 0));
    Render r = kgRenderNew(760, 520, 2, &plane);
    kgCanvasFree(&plane);
    const Mesh *all[KIT_MAX];
    Mat4 places[KIT_MAX];
    int n = 0;
    int propeller = kgKitFind("propeller");
    for (int i = 0; i < kgKitSize; i++)
        if (k->built[i]) all[n] = &k->part[i], places[n++] = place;
    kgRenderCamera(&r,
                   kgFrameMeshes(all, places, n, v3(-1, -0.32f, -1.25f), 26, 760 / 520.0f, 0.03f));
    // The propeller still counted in the framing above, but it is left out here because the
    // translucent disc below takes its place.
    for (int i = 0; i < kgKitSize; i++)
        if (k->built[i] && i != propeller) kgRenderMesh(&r, &k->part[i], &poses[i]);
    Mesh disc;
    kgMeshInit(&disc, "blur");
    MeshLayer *l = kgMeshLayer(&disc, "blur", kgHex(0xF2EAD8, 1), 0, 0);
    l->transparency = 0.8f;
    static const float blur[] = {0, 20, 0, 90, 0, 165};
    Lathe shape = {blur, 3, v3(388, 0, 0), v3(1, 0, 0), v3(0, 0, 1)};
    Patch bp = kgLathe(&disc, l, &shape, 0, 2, 5, 0, 360, 49, 1, 0);
    // A patch holds just the grid's point numbers and parameters; the points stay in the mesh, so
    // it can go before the disc is rendered.
    kgPatchFree(&bp);
    kgRenderMesh(&r, &disc, &place);
    kgMeshFree(&disc);
    Canvas shot = kgRenderFinish(&r);
    kgRenderFree(&r);
    // At (250, 190) the 760 by 520 picture ends at x 1010 and y 710, inside the title picture.
    kgDraw(c, &shot, 250, 190);
    kgCanvasFree(&shot);
}

// The name, lettered large with a shadow and an outline, and the lines
// below it.
static void splashTitle(Canvas *c) {
    const int W = SPLASH_W, H = SPLASH_H;
    const char *name = "Falvane";
    float size = 150, x = 60, base = 190;
    Mask m = kgMaskNew(W, H);
    kgTextMask(&m, name, x, base, size, 0);
    Mask shadow = kgMaskNew(W, H);
    // Works on a copy so that m keeps the letters' own outline for the gold fill, while the copy
    // grows by 3 pixels and shows round them as a dark border.
    memcpy(shadow.v, m.v, sizeof(float) * W * H);
    shadow.x0 = m.x0, shadow.y0 = m.y0, shadow.x1 = m.x1, shadow.y1 = m.y1;
    kgMaskDilate(&shadow, 3);
    Mask soft = kgMaskNew(W, H);
    memcpy(soft.v, shadow.v, sizeof(float) * W * H);
    kgMaskBlur(&soft, 9);
    kgPaintMask(c, &soft, kgRgba(0.05f, 0.08f, 0.16f, 0.55f), 6, 9);
    kgPaintMask(c, &shadow, kgHex(0x15213F, 1), 0, 0);
    // The gradient runs over the height of the capitals: with size 150 and base 190 it goes from y
    // = 82 to y = 190.
    Gradient gold = {0, base - size * 0.72f, 0, base, kgHex(0xFFF6DC, 1), kgHex(0xE3B64A, 1), 0};
    kgPaintMaskWith(c, &m, kgGradientPaint, &gold);
    kgMaskFree(&m);
    kgMaskFree(&shadow);
    kgMaskFree(&soft);
    // The dark copy lies 2 pixels right of and 3 below the white one and must be drawn first.
    kgText(c, "A Tessary model kit", x + 8, base + 46, 34, kgRgba(0.06f, 0.1f, 0.2f, 0.45f));
    kgText(c, "A Tessary model kit", x + 6, base + 43, 34, kgHex(0xFFFFFF, 1));
    int parts = 0;
    // Counts the records that have a build function, so assemblies are left out and the caption
    // follows the kit table.
    for (int i = 0; i < kgKitSize; i++) parts += kgKit[i].build != NULL;
    char line[96];
    snprintf(line, sizeof line, "A 1:10 cabin monoplane in %d parts", parts);
    kgText(c, line, x + 6, base + 82, 24, kgHex(0xE8F0FA, 1));
}

// A reminder of what a click does.
static void splashHint(Canvas *c) {
    const int W = SPLASH_W;
    const char *hint = "Click to start building";
    float hw = kgTextWidth(hint, 26);
    Path p = {};
    // The radius of 23 is half the height of 46, which makes the ends half circles. A text 300
    // wide gives a box from x 338 to 686, centred on 512.
    kgPathRoundRect(&p, (W - hw) / 2 - 24, 690, hw + 48, 46, 23);
    kgShadow(c, &p, kgRgba(0, 0, 0, 0.4f), 6, 0, 3);
    kgFill(c, &p, kgRgba(0.09f, 0.14f, 0.26f, 0.8f));
    kgTextCentred(c, hint, W / 2.0f, 722, 26, kgHex(0xFFFFFF, 1));
    kgPathFree(&p);
}

// The order matters, as each step paints over the one before; the landscape covers the whole
// canvas.
void kgMakeSplash(const KitModels *k) {
    Canvas c = kgCanvasNew(SPLASH_W, SPLASH_H, kgRgba(0, 0, 0, 1));
    splashLandscape(&c);
    splashPlane(&c, k);
    splashTitle(&c);
    splashHint(&c);
    kgPictureAdd("falvane/nivo/splash.tga", c, 24);
}
