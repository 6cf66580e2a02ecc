// kg_canvas: the generator's 2-D pictures. A Canvas holds floating-point
// RGBA pixels (straight alpha, 0..1, top row first); shapes are Paths of
// straight-edged contours, scan-converted with exact horizontal coverage on
// several sub-rows per pixel into a coverage Mask, which is then painted in a
// colour or through a paint function (gradients, patterns). Masks can be
// blurred for soft shadows and glows. Pictures are saved as uncompressed TGA
// files of 24 or 32 bits, bottom row first as the format usually stores them.
// Needs: kg_array, kg_io, kg_math.
#pragma once

#include "tools/kitgen/kg_array.h"

typedef struct Rgba {
    float r, g, b, a;
} Rgba;

static inline Rgba kgRgba(float r, float g, float b, float a) {
    Rgba c = {r, g, b, a};
    return c;
}
// 0xRRGGBB with the given alpha.
Rgba kgHex(unsigned hex, float a);
Rgba kgMix(Rgba a, Rgba b, float t);
Rgba kgShade(Rgba c, float factor); // rgb multiplied, alpha kept

typedef struct Canvas {
    int width, height;
    float *px; // 4 floats a pixel
} Canvas;

Canvas kgCanvasNew(int width, int height, Rgba fill);
void kgCanvasFree(Canvas *c);
Canvas kgCanvasCopy(const Canvas *c);
Rgba kgPixel(const Canvas *c, int x, int y); // coordinates wrap around
void kgPut(Canvas *c, int x, int y, Rgba colour);
// Source-over blend of the colour, its alpha multiplied by the coverage.
void kgBlend(Canvas *c, int x, int y, Rgba colour, float coverage);
// Bilinear sample at (u, v) in 0..1 across the picture, wrapping around.
Rgba kgSample(const Canvas *c, float u, float v);
// A new canvas of the mean of each factor x factor block.
Canvas kgDownsample(const Canvas *c, int factor);
void kgFlipLeftRight(Canvas *c);
// Draws src over dst with its top-left corner at (x, y).
void kgDraw(Canvas *dst, const Canvas *src, int x, int y);
// Saves below the output root; bits is 24 or 32 (the alpha channel).
int kgSaveTGA(const char *relative, const Canvas *c, int bits);

typedef struct Path {
    FloatArray xy;  // x, y of every vertex
    IntArray start; // first vertex of each contour
} Path;

void kgPathFree(Path *p);
void kgPathClear(Path *p);
void kgPathMove(Path *p, float x, float y);
void kgPathLine(Path *p, float x, float y);
// Ends the contour; its orientation is made positive, or negative for a
// hole, so that contours unite and holes cut under the non-zero rule.
void kgPathClose(Path *p, int hole);
void kgPathRect(Path *p, float x, float y, float w, float h);
void kgPathRoundRect(Path *p, float x, float y, float w, float h, float radius);
// A frame: the rectangle (0, 0, w, h) less a rounded rectangle `inset` inside it.
void kgPathFrame(Path *p, float w, float h, float inset, float radius);
void kgPathEllipse(Path *p, float cx, float cy, float rx, float ry, int hole);
void kgPathCircle(Path *p, float cx, float cy, float r);
// A ring segment between the radii, from angle a0 to a1 (degrees,
// counter-clockwise on screen, 0 to the right).
void kgPathArc(Path *p, float cx, float cy, float r0, float r1, float a0, float a1);
void kgPathPolygon(Path *p, const float *xy, int n);
// A stroke of the given width along the points, with round joins and ends.
void kgPathStroke(Path *p, const float *xy, int n, float width, int closed);
// An arrow from (x0, y0) to (x1, y1): a shaft of the width and a head.
void kgPathArrow(Path *p, float x0, float y0, float x1, float y1, float width, float head);

typedef struct Mask {
    int width, height;
    float *v;
    int x0, y0, x1, y1; // the region that holds coverage (x1, y1 exclusive)
} Mask;

typedef Rgba (*KgPaint)(float x, float y, const void *user);

Mask kgMaskNew(int width, int height);
void kgMaskFree(Mask *m);
void kgMaskClear(Mask *m);
// Adds the path's coverage (the larger of old and new at each pixel).
void kgMaskPath(Mask *m, const Path *p);
void kgMaskBlur(Mask *m, float radius);
// Grows the coverage by r pixels (the largest value within that distance).
void kgMaskDilate(Mask *m, int r);
void kgPaintMask(Canvas *c, const Mask *m, Rgba colour, float dx, float dy);
void kgPaintMaskWith(Canvas *c, const Mask *m, KgPaint paint, const void *user);

void kgFill(Canvas *c, const Path *p, Rgba colour);
void kgFillWith(Canvas *c, const Path *p, KgPaint paint, const void *user);
// A soft shadow of the path: blurred, offset and painted before the shape.
void kgShadow(Canvas *c, const Path *p, Rgba colour, float radius, float dx, float dy);

typedef struct Gradient {
    float x0, y0, x1, y1; // colour c0 at the first point, c1 at the second
    Rgba c0, c1;
    int radial; // 1: c0 at the centre (x0, y0), c1 at the distance |p1 - p0|
} Gradient;

Rgba kgGradientPaint(float x, float y, const void *gradient);
void kgFillGradient(Canvas *c, const Path *p, Gradient g);
