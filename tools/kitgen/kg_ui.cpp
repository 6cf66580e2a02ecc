/*
 * Draws the button images and hands each finished canvas to the picture registry, which main saves
 * later. Two tables drive it: kButtons pairs a file name with a background, a pictogram function
 * and a label, and kViewOptions gives the toggles that viewOptions draws in three forms each. An
 * image is built back to front: tile or black ground, pictogram, label, then save. Pictograms
 * collect shapes in a Path and mostly paint it through ink, which also lays the shadow or outline
 * beneath. The lettering must be set up by kgTextInit before kgMakeInterface runs, since the
 * labels are measured and drawn here.
 */
#include "tools/kitgen/kg_ui.h"

#include "tools/kitgen/kg_canvas.h"
#include "tools/kitgen/kg_math.h"
#include "tools/kitgen/kg_pictures.h"
#include "tools/kitgen/kg_text.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

// The tile's side as a float. The canvases are created with a literal 128 and the pictograms use
// fixed coordinates for that size, so this value cannot change alone.
#define S 128.0f

// The nearest to black that a keyed image may use: pure black is cut out.
static const unsigned kInk = 0x101218;

static Rgba white(float a) {
    return kgRgba(1, 1, 1, a);
}

// A tile: the whole square in a vertical gradient, a darker rim, a lighter
// line inside it and a gloss over the upper half.
Canvas kgTile(unsigned top, unsigned bottom) {
    // The canvas starts opaque in the bottom colour, and the gradient then covers the whole
    // square, so the corners outside the rounded rim are tile-coloured too.
    Canvas c = kgCanvasNew(128, 128, kgHex(bottom, 1));
    Path p = {};
    kgPathRect(&p, 0, 0, S, S);
    kgFillGradient(&c, &p, Gradient{0, 0, 0, S, kgHex(top, 1), kgHex(bottom, 1), 0});
    // The rim: the square less a rounded square inside it.
    kgPathClear(&p);
    kgPathFrame(&p, S, S, 3, 16);
    kgFill(&c, &p, kgRgba(0, 0, 0, 0.35f));
    kgPathClear(&p);
    // The gloss runs from y = 5 to 5 + 58 = 63, the same span as its gradient, so it has faded to
    // 2% white where the shape ends.
    kgPathRoundRect(&p, 5, 5, S - 10, 58, 14);
    kgFillGradient(&c, &p, Gradient{0, 5, 0, 63, white(0.22f), white(0.02f), 0});
    kgPathFree(&p);
    return c;
}

// Starts from size 19 and shrinks the text until it is at most 116 wide, which leaves 6 pixels on
// either side of the 128. The keyed outline adds 2 pixels around that and still fits. It is
// painted in kInk, because pure black would be cut out with the ground.
void kgLabel(Canvas *c, const char *text, int keyed) {
    float size = kgTextFit(text, 19, 116);
    if (keyed) {
        kgTextOutlined(c, text, 64, 119, size, kgHex(0xF4F6F8, 1), kgHex(kInk, 1), 2);
    } else {
        // The shadow is the same text one pixel lower, and has to be drawn first so that the white
        // text covers it.
        kgTextCentred(c, text, 64, 120, size, kgRgba(0, 0, 0, 0.45f));
        kgTextCentred(c, text, 64, 119, size, kgHex(0xFFFFFF, 1));
    }
}

// Draws the path in a colour over a soft shadow (on tiles) or a dark outline
// (on black, for keyed images).
static void ink(Canvas *c, const Path *p, Rgba colour, int keyed) {
    // The path's coverage is grown by 3 pixels and painted in kInk, then the path itself is filled
    // on top, so just the grown border stays visible. Shapes gathered in one path share a single
    // outline or shadow; inking them separately lets a later shape's border fall on an earlier
    // one.
    if (keyed) {
        Mask m = kgMaskNew(c->width, c->height);
        kgMaskPath(&m, p);
        kgMaskDilate(&m, 3);
        kgPaintMask(c, &m, kgHex(kInk, 1), 0, 0);
        kgMaskFree(&m);
    } else {
        kgShadow(c, p, kgRgba(0, 0, 0, 0.45f), 3, 1.5f, 2.5f);
    }
    kgFill(c, p, colour);
}

// Takes the bare file name and puts the folder in front. Callers hand over the canvas here and do
// not use it afterwards.
static void save(const char *name, Canvas c) {
    char path[128];
    snprintf(path, sizeof path, "ui/%s", name);
    kgPictureAdd(path, c, 24);
}

// Pictograms, drawn about the centre (64, 52) of the picture's upper part.
// Each takes its button's one setting (the arrows' way, a level, an axis);
// most have none.

// Red, green and blue: the axes x, y and z, as the program colours them.
static const unsigned kAxisColours[3] = {0xF0463C, 0x3CC850, 0x4678FF};

// Appends a spanner centred on (cx, cy) to the path; the caller paints it. The angle is in
// degrees, anticlockwise on screen, hence the negated sine with y growing downwards. The handle
// stops 12 short of the large end, inside that end's circle of radius 14, so no gap shows.
static void wrench(Path *p, float cx, float cy, float angle, float len) {
    float a = kgRad(angle), dx = cosf(a), dy = -sinf(a);
    float x0 = cx - dx * len / 2, y0 = cy - dy * len / 2, x1 = cx + dx * len / 2,
          y1 = cy + dy * len / 2;
    float handle[4] = {x0, y0, x1 - dx * 12, y1 - dy * 12};
    kgPathStroke(p, handle, 2, 11, 0);
    kgPathCircle(p, x1, y1, 14);
    kgPathCircle(p, x0, y0, 9);
}

// The unnamed int is the setting that UiButton's draw pointer passes to every pictogram; functions
// without a setting ignore it but must keep the signature.
static void drawBuild(Canvas *c, int) {
    Path p = {};
    // Two bricks stacked and a spanner across them.
    kgPathRoundRect(&p, 30, 52, 34, 22, 4);
    kgPathRoundRect(&p, 64, 52, 34, 22, 4);
    kgPathRoundRect(&p, 47, 28, 34, 22, 4);
    ink(c, &p, kgHex(0xFFE3B0, 1), 0);
    kgPathClear(&p);
    // The bricks' studs, two on each, centred 2 pixels above the top edge. They are filled rather
    // than inked, so they cast no shadow on the bricks they belong to.
    for (int i = 0; i < 3; i++) {
        float bx[3] = {38, 72, 55}, by[3] = {52, 52, 28};
        kgPathCircle(&p, bx[i] + 6, by[i] - 2, 4);
        kgPathCircle(&p, bx[i] + 18, by[i] - 2, 4);
    }
    kgFill(c, &p, kgHex(0xFFE3B0, 1));
    kgPathClear(&p);
    wrench(&p, 66, 66, 35, 64);
    ink(c, &p, kgHex(0xF2F4F6, 1), 0);
    kgPathClear(&p);
    float a = kgRad(35);
    // The angle 35 and the 32 (half the length 64) repeat the wrench call above and must change
    // with it. The large end's centre is near (92, 48), and the spot of radius 6 lies 5 pixels
    // from it, inside the head. It is paint, not a hole: its orange lies between this tile's two
    // gradient colours.
    kgPathCircle(&p, 66 + cosf(a) * 32 + 4, 66 - sinf(a) * 32 - 3, 6);
    kgFill(c, &p, kgHex(0xC26A12, 1)); // the jaw's opening
    kgPathFree(&p);
}

static void drawPaint(Canvas *c, int) {
    Path p = {};
    // A brush: handle, ferrule and a loaded tip, and a drop of paint.
    float handle[4] = {86, 18, 62, 50};
    kgPathStroke(&p, handle, 2, 10, 0);
    ink(c, &p, kgHex(0xE9C48A, 1), 0);
    kgPathClear(&p);
    float ferrule[8] = {58, 46, 68, 54, 62, 62, 52, 54};
    kgPathPolygon(&p, ferrule, 4);
    ink(c, &p, kgHex(0xD9DDE2, 1), 0);
    kgPathClear(&p);
    float tip[8] = {52, 54, 62, 62, 44, 80, 38, 72};
    kgPathPolygon(&p, tip, 4);
    kgPathCircle(&p, 40, 78, 6);
    ink(c, &p, kgHex(0xFF5A7A, 1), 0);
    kgPathClear(&p);
    // The drop is a circle of radius 9 with a triangle on top. At y = 76 the circle is about 8.8
    // wide to each side of x = 82, so the triangle's base at 82 - 8.5 to 82 + 8.5 ends just inside
    // it and the two join without a step.
    kgPathEllipse(&p, 82, 78, 9, 9, 0);
    float drop[6] = {73.5f, 76, 90.5f, 76, 82, 60};
    kgPathPolygon(&p, drop, 3);
    ink(c, &p, kgHex(0x5AD2FF, 1), 0);
    kgPathFree(&p);
}

static void drawPlay(Canvas *c, int) {
    Path p = {};
    kgPathCircle(&p, 64, 52, 34);
    ink(c, &p, white(0.95f), 0);
    kgPathClear(&p);
    float tri[6] = {54, 34, 54, 70, 84, 52};
    kgPathPolygon(&p, tri, 3);
    kgFill(c, &p, kgHex(0x2E8C3A, 1));
    kgPathFree(&p);
}

// The Tessary mark: a cube of three rhombi, the tessera of the name.
static void drawLogo(Canvas *c, int) {
    Path p = {};
    float cx = 64, cy = 52, r = 38;
    // The hexagon's corners run anticlockwise from the top: 0 is at (64, 14), 1 at the upper left,
    // 3 at the bottom.
    float px[6], py[6];
    for (int i = 0; i < 6; i++) {
        float a = kgRad(90 + 60.0f * i);
        px[i] = cx + r * cosf(a), py[i] = cy - r * sinf(a);
    }
    for (int k = 0; k < 3; k++) {
        // Each rhombus is the centre, an even corner a and its two neighbours d and b. For k = 0
        // these are corners 5, 0 and 1, the top face; k = 1 gives the left face and k = 2 the
        // right. Adding 5 modulo 6 steps back one corner without going negative. Inking each face
        // separately leaves dark seams between them.
        int a = (k * 2) % 6, b = (k * 2 + 1) % 6, d = (k * 2 + 5) % 6;
        float rh[8] = {cx, cy, px[d], py[d], px[a], py[a], px[b], py[b]};
        kgPathClear(&p);
        kgPathPolygon(&p, rh, 4);
        ink(c, &p, kgHex(kAxisColours[k], 1), 1);
    }
    kgPathFree(&p);
}

static void cornerArrows(Canvas *c, int outwards) {
    Path p = {};
    for (int k = 0; k < 4; k++) {
        // Bit 0 of k picks right or left and bit 1 lower or upper. For k = 3 the arrow joins (74,
        // 60) and (102, 84).
        float sx = k & 1 ? 1 : -1, sy = k & 2 ? 1 : -1;
        float inner[2] = {64 + sx * 10, 52 + sy * 8}, outer[2] = {64 + sx * 38, 52 + sy * 32};
        if (outwards)
            kgPathArrow(&p, inner[0], inner[1], outer[0], outer[1], 8, 18);
        else
            kgPathArrow(&p, outer[0], outer[1], inner[0], inner[1], 8, 18);
    }
    ink(c, &p, white(0.96f), 0);
    kgPathFree(&p);
}

static void globe(Canvas *c, unsigned sea, int sparkle) {
    Path p = {};
    kgPathCircle(&p, 64, 52, 34);
    // The steps of ink written out, because the disc needs a gradient where ink fills with one
    // flat colour.
    kgShadow(c, &p, kgRgba(0, 0, 0, 0.45f), 3, 1.5f, 2.5f);
    kgFillGradient(c, &p, Gradient{52, 38, 64, 52, kgHex(0xB8E6FF, 1), kgHex(sea, 1), 1});
    kgPathClear(&p);
    // Meridians and parallels.
    for (int k = -1; k <= 1; k++) {
        // Each meridian is a pair of ellipses whose half axes differ by 3, the line's thickness.
        // The middle one has half widths 4.08 and 1.08, so it looks almost straight; the outer one
        // has 20.4 and 17.4.
        kgPathEllipse(&p, 64, 52, 34 * (k == 0 ? 0.12f : 0.6f), 34, 0);
        kgPathEllipse(&p, 64, 52, 34 * (k == 0 ? 0.12f : 0.6f) - 3, 31, 1);
    }
    kgFill(c, &p, white(0.55f));
    kgPathClear(&p);
    for (int k = -1; k <= 1; k++) {
        // w is half the chord of the radius 34 circle at that height, so the parallels end on the
        // globe's edge: 17 above or below the centre it is sqrt(1156 - 289), about 29.4.
        float y = 52 + k * 17, w = sqrtf(34 * 34 - (float)(k * 17) * (k * 17));
        kgPathRect(&p, 64 - w, y - 1.3f, 2 * w, 2.6f);
    }
    kgFill(c, &p, white(0.55f));
    if (sparkle) {
        kgPathClear(&p);
        float star[16];
        for (int i = 0; i < 8; i++) {
            // Radii 15 and 4 alternate over eight points, which makes a star with four tips.
            float a = kgRad(45.0f * i), r = i & 1 ? 4 : 15;
            star[i * 2] = 92 + cosf(a) * r, star[i * 2 + 1] = 24 - sinf(a) * r;
        }
        kgPathPolygon(&p, star, 8);
        ink(c, &p, kgHex(0xFFF0A0, 1), 0);
    }
    kgPathFree(&p);
}

// The two web pages: the program's own, and the other with a sparkle.
static void drawWebPage(Canvas *c, int other) {
    globe(c, other ? 0x4B3FA8 : 0x1E6FB8, other);
}

static void drawRestart(Canvas *c, int level) {
    Path p = {};
    kgPathArc(&p, 64, 46, 20, 29, 110, 400);
    // The arc runs from 110 to 400 degrees, leaving a gap between 40 and 110. The arrowhead sits
    // at the 110 end, on the ring's middle radius (20 + 29) / 2 = 24.5.
    float a = kgRad(110), x = 64 + cosf(a) * 24.5f, y = 46 - sinf(a) * 24.5f;
    float head[6] = {x - 12, y - 4, x + 10, y - 10, x + 2, y + 12};
    kgPathPolygon(&p, head, 3);
    ink(c, &p, white(0.96f), 0);
    kgPathClear(&p);
    // One pip for each axis the parts are scattered along.
    for (int k = 0; k < 3; k++) {
        // The path is emptied for every pip because each has its own colour; otherwise a later pip
        // would repaint the earlier ones. Level 2 lights the red and green pips and leaves the
        // third as a dim spot.
        kgPathClear(&p);
        kgPathCircle(&p, 44 + k * 20, 90, 7);
        if (k < level)
            ink(c, &p, kgHex(kAxisColours[k], 1), 0);
        else
            kgFill(c, &p, kgRgba(0, 0, 0, 0.3f));
    }
    kgPathFree(&p);
}

static void drawPower(Canvas *c, int) {
    Path p = {};
    // From 120 to 420 degrees the ring leaves a 60 degree gap centred on the top, where the bar
    // passes through.
    kgPathArc(&p, 64, 54, 22, 31, 120, 420);
    float bar[4] = {64, 20, 64, 52};
    kgPathStroke(&p, bar, 2, 9, 0);
    ink(c, &p, white(0.96f), 0);
    kgPathFree(&p);
}

static void drawZoom(Canvas *c, int) {
    Path p = {};
    kgPathArc(&p, 56, 44, 20, 28, 0, 360);
    float handle[4] = {76, 64, 96, 84};
    kgPathStroke(&p, handle, 2, 12, 0);
    float plus[8] = {46, 44, 66, 44, 56, 34, 56, 54};
    kgPathStroke(&p, plus, 2, 6, 0);
    // The array holds two separate segments; plus + 4 skips the two points of the first. Stroking
    // all four points at once would draw a diagonal between the bars.
    kgPathStroke(&p, plus + 4, 2, 6, 0);
    ink(c, &p, kgHex(0xF2F4F6, 1), 1);
    kgPathFree(&p);
}

static void drawPan(Canvas *c, int) {
    Path p = {};
    float ends[4][2] = {{64, 12}, {64, 92}, {22, 52}, {106, 52}};
    for (int k = 0; k < 4; k++) kgPathArrow(&p, 64, 52, ends[k][0], ends[k][1], 9, 20);
    kgPathCircle(&p, 64, 52, 9);
    ink(c, &p, kgHex(0xF2F4F6, 1), 1);
    kgPathFree(&p);
}

static void drawRotate(Canvas *c, int) {
    Path p = {};
    for (int k = 0; k < 2; k++) {
        // Two arcs of 130 degrees half a turn apart, 30 to 160 and 210 to 340, leave gaps of 50
        // degrees for the arrowheads.
        float a0 = k ? 210 : 30, a1 = a0 + 130;
        kgPathArc(&p, 64, 52, 26, 34, a0, a1);
        float a = kgRad(a1), x = 64 + cosf(a) * 30, y = 52 - sinf(a) * 30;
        float tx = -sinf(a), ty = -cosf(a); // along the turn, on screen
        // The tip lies 16 pixels ahead along the tangent, and the other two corners 13 pixels to
        // either side of the ring's middle radius 30.
        float head[6] = {x + tx * 16,      y + ty * 16,      x + cosf(a) * 13,
                         y - sinf(a) * 13, x - cosf(a) * 13, y + sinf(a) * 13};
        kgPathPolygon(&p, head, 3);
    }
    kgPathCircle(&p, 64, 52, 8);
    ink(c, &p, kgHex(0xF2F4F6, 1), 1);
    kgPathFree(&p);
}

// The drag along one axis (0 x, 1 y, 2 z) in the axis's colour.
static void drawMove(Canvas *c, int axis) {
    static const char *const letters[3] = {"X", "Y", "Z"};
    // The axis must be 0, 1 or 2, as it indexes both tables.
    unsigned colour = kAxisColours[axis];
    const char *letter = letters[axis];
    Path p = {};
    kgPathArrow(&p, 64, 52, 118, 52, 12, 26);
    kgPathArrow(&p, 64, 52, 10, 52, 12, 26);
    ink(c, &p, kgHex(colour, 1), 1);
    kgPathClear(&p);
    // The disc is inked after the arrows, so its dark outline separates it from their shafts.
    kgPathCircle(&p, 64, 52, 24);
    ink(c, &p, kgHex(colour, 1), 1);
    kgTextOutlined(c, letter, 64, 66, 40, kgHex(0xFFFFFF, 1), kgHex(kInk, 1), 2);
    kgPathFree(&p);
}

static void drawTick(Canvas *c, int) {
    Path p = {};
    kgPathCircle(&p, 64, 52, 36);
    ink(c, &p, white(0.95f), 0);
    kgPathClear(&p);
    float tick[6] = {44, 52, 58, 66, 86, 36};
    kgPathStroke(&p, tick, 3, 11, 0);
    kgFill(c, &p, kgHex(0x2E9C3C, 1));
    kgPathFree(&p);
}

// View-option pictograms in a colour.

static void optionWireframe(Canvas *c, Rgba col) {
    Path p = {};
    // Corners 0 to 3 are the front square and 4 to 7 the same square moved by (14, -14), in the
    // same order.
    float f[8][2] = {{40, 40}, {76, 40}, {76, 76}, {40, 76},
                     {54, 26}, {90, 26}, {90, 62}, {54, 62}};
    // Four front edges, four back edges, then the joins from corner i to i + 4.
    int e[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                    {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (int k = 0; k < 12; k++) {
        float s[4] = {f[e[k][0]][0], f[e[k][0]][1], f[e[k][1]][0], f[e[k][1]][1]};
        kgPathStroke(&p, s, 2, 4, 0);
    }
    ink(c, &p, col, 0);
    kgPathFree(&p);
}

static void optionTextures(Canvas *c, Rgba col) {
    Path p = {};
    kgPathRoundRect(&p, 34, 22, 60, 60, 6);
    ink(c, &p, col, 0);
    kgPathClear(&p);
    // Just the odd squares are drawn; the board shows through as the others. Four squares of 14
    // span 36 to 92, leaving a 2 pixel margin inside the board's 34 to 94.
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            if ((x + y) & 1) kgPathRect(&p, 36 + x * 14, 24 + y * 14, 14, 14);
    kgFill(c, &p, kgShade(col, 0.45f));
    kgPathFree(&p);
}

static void optionTransparency(Canvas *c, Rgba col) {
    Path p = {};
    kgPathRoundRect(&p, 28, 20, 46, 46, 6);
    ink(c, &p, kgShade(col, 0.6f), 0);
    kgPathClear(&p);
    kgPathRoundRect(&p, 52, 40, 46, 46, 6);
    // The alpha is changed in a copy. The front pane is filled without a shadow, which would
    // otherwise show through it and dull the pane behind.
    Rgba glass = col;
    glass.a = 0.6f;
    kgFill(c, &p, glass);
    kgPathFree(&p);
}

static void optionLighting(Canvas *c, Rgba col) {
    Path p = {};
    kgPathCircle(&p, 64, 46, 20);
    kgPathRoundRect(&p, 55, 62, 18, 16, 3);
    for (int k = 0; k < 8; k++) {
        float a = kgRad(22.5f + 45 * k);
        // k = 5 and 6 are the rays at 247.5 and 292.5 degrees, which point down at the base, so
        // six rays remain.
        if (k == 6 || k == 5) continue; // no rays into the base
        float s[4] = {64 + cosf(a) * 27, 46 - sinf(a) * 27, 64 + cosf(a) * 37, 46 - sinf(a) * 37};
        kgPathStroke(&p, s, 2, 4.5f, 0);
    }
    ink(c, &p, col, 0);
    kgPathFree(&p);
}

static void optionReflect(Canvas *c, Rgba col) {
    Path p = {};
    kgPathCircle(&p, 64, 52, 32);
    kgShadow(c, &p, kgRgba(0, 0, 0, 0.45f), 3, 1.5f, 2.5f);
    kgFillGradient(c, &p, Gradient{52, 40, 64, 60, col, kgShade(col, 0.35f), 1});
    kgPathClear(&p);
    kgPathEllipse(&p, 52, 38, 10, 6, 0);
    kgFill(c, &p, white(0.9f));
    kgPathFree(&p);
}

static void optionMirror(Canvas *c, Rgba col) {
    Path p = {};
    // The triangles are reflections in x = 64: 58 pairs with 70 and 26 with 102. The dashes, 3
    // wide from 62.5, are centred on the same line.
    float left[6] = {58, 22, 58, 82, 26, 70}, right[6] = {70, 22, 70, 82, 102, 70};
    kgPathPolygon(&p, left, 3);
    ink(c, &p, col, 0);
    kgPathClear(&p);
    kgPathPolygon(&p, right, 3);
    kgFill(c, &p, kgShade(col, 0.6f));
    kgPathClear(&p);
    for (int k = 0; k < 6; k++) kgPathRect(&p, 62.5f, 16 + k * 12, 3, 7);
    kgFill(c, &p, col);
    kgPathFree(&p);
}

static void optionNormals(Canvas *c, Rgba col) {
    Path p = {};
    float curve[18];
    for (int i = 0; i < 9; i++) {
        float t = i / 8.0f;
        curve[i * 2] = 24 + t * 80, curve[i * 2 + 1] = 80 - sinf(t * KG_PI) * 22;
    }
    kgPathStroke(&p, curve, 9, 5, 0);
    for (int k = 0; k < 4; k++) {
        float t = 0.15f + k * 0.233f, x = 24 + t * 80, y = 80 - sinf(t * KG_PI) * 22;
        // The curve's slope is -22 pi cos(pi t) / 80 in screen coordinates, and (slope, -1) is at
        // right angles to (1, slope). At t = 0.15 dx is about -0.77, so the arrow leans left; past
        // the middle it leans right. Dividing by l makes every arrow 40 long.
        float dx = -cosf(t * KG_PI) * 22 * KG_PI / 80, dy = -1; // the curve's outward normal
        float l = sqrtf(dx * dx + dy * dy);
        kgPathArrow(&p, x, y, x + dx / l * 40, y + dy / l * 40, 4, 12);
    }
    ink(c, &p, col, 0);
    kgPathFree(&p);
}

static void optionPoints(Canvas *c, Rgba col) {
    Path p = {};
    // The middle row is shifted 6 to the right, so the dots do not form a plain grid.
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 3; x++) kgPathCircle(&p, 36 + x * 28 + (y & 1) * 6, 26 + y * 26, 6.5f);
    ink(c, &p, col, 0);
    kgPathFree(&p);
}

static void optionTriangles(Canvas *c, Rgba col) {
    Path p = {};
    for (int k = 0; k < 4; k++) {
        // Each triangle is 40 wide and starts 20 after the last, alternately upright and inverted,
        // so neighbours share a slanted side: the first two share the one from (44, 28) to (64,
        // 78). The last ends at x = 124.
        float xa = 24 + k * 20;
        float t[6];
        if (k & 1) {
            float u[6] = {xa, 28, xa + 40, 28, xa + 20, 78};
            memcpy(t, u, sizeof u);
        } else {
            float u[6] = {xa, 78, xa + 20, 28, xa + 40, 78};
            memcpy(t, u, sizeof u);
        }
        kgPathClear(&p);
        kgPathPolygon(&p, t, 3);
        ink(c, &p, kgShade(col, k & 1 ? 0.7f : 1.0f), 0);
    }
    kgPathFree(&p);
}

static void optionLines(Canvas *c, Rgba col) {
    Path p = {};
    float zig[12] = {22, 70, 44, 30, 62, 66, 82, 26, 100, 62, 108, 44};
    kgPathStroke(&p, zig, 6, 6, 0);
    ink(c, &p, col, 0);
    kgPathFree(&p);
}

// The view options in the order of the options bar: the name in the
// files' names, the label, what the program does when the toggle is in its
// first state, and the pictogram.
typedef struct ViewOption {
    // Goes between the form's prefix and ".tga", as in "off_mirror.tga".
    const char *name;
    const char *label;
    // 1 where the effect is active in the first state. The "off_" file then shows a lit lamp, and
    // the "on_" file a dark one: the prefix names the toggle's position, not the effect.
    int firstState;
    void (*draw)(Canvas *c, Rgba col);
} ViewOption;

// The size must match the number of rows: missing rows would be zeroed, and viewOptions would call
// their null draw pointer.
static const ViewOption kViewOptions[10] = {
    {"wireframe", "Wireframe", 0, optionWireframe},
    {"textures", "Textures", 1, optionTextures},
    {"transparency", "Transparency", 1, optionTransparency},
    {"lighting", "Lighting", 1, optionLighting},
    {"reflect", "Reflect", 1, optionReflect},
    {"mirror", "Mirror", 1, optionMirror},
    {"normals", "Normals", 0, optionNormals},
    {"points", "Points", 0, optionPoints},
    {"triangles", "Triangles", 1, optionTriangles},
    {"lines", "Lines", 1, optionLines},
};

static void lamp(Canvas *c, int on) {
    Path p = {};
    kgPathCircle(&p, 108, 20, 8);
    if (on) {
        // A green shadow without an offset spreads evenly round the lamp as a glow.
        kgShadow(c, &p, kgHex(0x7CFF8A, 0.9f), 5, 0, 0);
        kgFillGradient(c, &p,
                       Gradient{105, 17, 108, 20, kgHex(0xE8FFE8, 1), kgHex(0x34C84A, 1), 1});
    } else {
        kgFillGradient(c, &p,
                       Gradient{105, 17, 108, 20, kgHex(0x8A8F96, 1), kgHex(0x3A3E44, 1), 1});
    }
    kgPathFree(&p);
}

static void padlock(Canvas *c) {
    Path p = {};
    kgPathArc(&p, 100, 70, 7, 12, 0, 180);
    kgPathRect(&p, 88, 68, 7, 5);
    kgPathRect(&p, 105, 68, 7, 5);
    kgPathRoundRect(&p, 84, 70, 32, 22, 4);
    ink(c, &p, kgHex(0xE8C04A, 1), 0);
    kgPathClear(&p);
    kgPathCircle(&p, 100, 79, 3.5f);
    kgPathRect(&p, 98.5f, 79, 3, 8);
    kgFill(c, &p, kgHex(0x5A4212, 1));
    kgPathFree(&p);
}

static void viewOptions(void) {
    for (const ViewOption &o : kViewOptions)
        for (int form = 0; form < 3; form++) { // off (first state), on, locked
            // The second form inverts the first state. Wireframe (0) gives 0 then 1, Textures (1)
            // gives 1 then 0. In the locked form the value has no effect, since the colours below
            // test for form 2 first.
            int value = form == 1 ? !o.firstState : o.firstState;
            Canvas c = form == 2 ? kgTile(0x55595F, 0x34373C)
                       : value   ? kgTile(0x3A5A86, 0x1E3150)
                                 : kgTile(0x3B4250, 0x232833);
            Rgba col = form == 2 ? kgHex(0x9A9FA6, 1)
                       : value   ? kgHex(0xBDEBFF, 1)
                                 : kgHex(0x7D8796, 1);
            o.draw(&c, col);
            if (form == 2)
                padlock(&c);
            else
                lamp(&c, value);
            kgLabel(&c, o.label, 0);
            static const char *prefix[3] = {"off_", "on_", "locked_"};
            char name[64];
            snprintf(name, sizeof name, "%s%s.tga", prefix[form], o.name);
            save(name, c);
        }
}

// The ground is opaque black, the colour that is cut out, so nothing meant to stay visible may be
// painted in it.
static Canvas keyed(void) {
    return kgCanvasNew(128, 128, kgRgba(0, 0, 0, 1));
}

// A button image of the "ui" folder: a tile in a gradient from `top` to
// `bottom`, or, keyed, pure black; the pictogram drawn with its one setting;
// the label along the bottom.
typedef struct UiButton {
    const char *file;
    // Chooses the ground and the label's style but is not passed to draw. Each pictogram fixes its
    // own choice of shadow or outline in its calls to ink, so a row's value here has to agree with
    // its function.
    int keyed;
    // Used for tiles; keyed rows leave both at 0.
    unsigned top, bottom;
    void (*draw)(Canvas *c, int setting);
    // Its meaning belongs to the draw function: a direction for cornerArrows, a level from 0 to 3
    // for drawRestart, an axis from 0 to 2 for drawMove.
    int setting;
    const char *label;
} UiButton;

static const UiButton kButtons[] = {
    {"buildmode.tga", 0, 0xF0A23C, 0xA8580E, drawBuild, 0, "Build"},
    {"paintmode.tga", 0, 0xC05AD8, 0x6A1F86, drawPaint, 0, "Paint"},
    {"playmode.tga", 0, 0x4CC05A, 0x1C6A28, drawPlay, 0, "Play"},
    {"button_tsy.tga", 1, 0, 0, drawLogo, 0, "Menu"},
    {"on_fullscreen.tga", 0, 0x4A6C9C, 0x22395E, cornerArrows, 1, "Full screen"},
    {"off_fullscreen.tga", 0, 0x4A6C9C, 0x22395E, cornerArrows, 0, "Window"},
    {"button_tessary.tga", 0, 0x3D8FA8, 0x1B4F62, drawWebPage, 0, "Tessary"},
    {"button_glimmerway.tga", 0, 0x7A6AB8, 0x3C2F74, drawWebPage, 1, "Glimmerway"},
    {"button_restart_d0.tga", 0, 0x3AA39A, 0x18605A, drawRestart, 0, "Level 0"},
    {"button_restart_d1.tga", 0, 0x3AA39A, 0x18605A, drawRestart, 1, "Level 1"},
    {"button_restart_d2.tga", 0, 0x3AA39A, 0x18605A, drawRestart, 2, "Level 2"},
    {"button_restart_d3.tga", 0, 0x3AA39A, 0x18605A, drawRestart, 3, "Level 3"},
    {"button_exit.tga", 0, 0xE0483C, 0x8C1A14, drawPower, 0, "Exit"},
    {"button_zoom.tga", 1, 0, 0, drawZoom, 0, "Zoom"},
    {"button_pan.tga", 1, 0, 0, drawPan, 0, "Pan"},
    {"button_rotate.tga", 1, 0, 0, drawRotate, 0, "Rotate"},
    {"button_move_red.tga", 1, 0, 0, drawMove, 0, "Move X"},
    {"button_move_green.tga", 1, 0, 0, drawMove, 1, "Move Y"},
    {"button_move_blue.tga", 1, 0, 0, drawMove, 2, "Move Z"},
    {"button_tick.tga", 0, 0x5A6E8C, 0x2C3A52, drawTick, 0, "Glue"},
};

void kgMakeInterface(void) {
    // A plain white image, 64 pixels square, without pictogram or label, so it stands outside the
    // table.
    save("solid_white.tga", kgCanvasNew(64, 64, kgRgba(1, 1, 1, 1)));
    for (const UiButton &b : kButtons) {
        Canvas c = b.keyed ? keyed() : kgTile(b.top, b.bottom);
        b.draw(&c, b.setting);
        kgLabel(&c, b.label, b.keyed);
        save(b.file, c);
    }
    viewOptions();
}
