/*
 * Draws anti-aliased shapes on a floating-point RGBA picture and saves it as TGA. Shapes are
 * collected as contours in a Path, kgMaskPath turns the path into coverage from 0 to 1 in a Mask,
 * and the paint functions blend a colour through that mask onto the Canvas. kgFill, kgFillWith and
 * kgShadow run this chain with a temporary mask. Colours are kept unmultiplied by alpha, and y
 * grows downwards. Canvases, masks and paths own their memory and need their matching free call.
 */
#include "tools/kitgen/kg_canvas.h"

#include "core/alloc.h"
#include "tools/kitgen/kg_io.h"
#include "tools/kitgen/kg_math.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// Sample lines in each pixel row. Vertical coverage therefore comes in steps of a fifth, while
// horizontal coverage is computed exactly.
#define KG_SUBROWS 5

Rgba kgHex(unsigned hex, float a) {
    return kgRgba(((hex >> 16) & 255) / 255.0f, ((hex >> 8) & 255) / 255.0f, (hex & 255) / 255.0f,
                  a);
}

Rgba kgMix(Rgba a, Rgba b, float t) {
    return kgRgba(kgLerp(a.r, b.r, t), kgLerp(a.g, b.g, t), kgLerp(a.b, b.b, t),
                  kgLerp(a.a, b.a, t));
}

// Factors above 1 lighten until a channel reaches 1; alpha is left alone.
Rgba kgShade(Rgba c, float f) {
    return kgRgba(kgClamp(c.r * f, 0, 1), kgClamp(c.g * f, 0, 1), kgClamp(c.b * f, 0, 1), c.a);
}

Canvas kgCanvasNew(int width, int height, Rgba fill) {
    Canvas c;
    c.width = width;
    c.height = height;
    c.px = (float *)nivoMalloc((size_t)width * height * 4 * sizeof(float));
    for (int i = 0; i < width * height; i++) {
        c.px[i * 4] = fill.r, c.px[i * 4 + 1] = fill.g, c.px[i * 4 + 2] = fill.b;
        c.px[i * 4 + 3] = fill.a;
    }
    return c;
}

void kgCanvasFree(Canvas *c) {
    free(c->px);
    memset(c, 0, sizeof *c);
}

// Assigning a Canvas shares its pixels, so an independent picture needs this copy, which the
// caller frees.
Canvas kgCanvasCopy(const Canvas *c) {
    Canvas r = *c;
    size_t bytes = (size_t)c->width * c->height * 4 * sizeof(float);
    r.px = (float *)nivoMalloc(bytes);
    memcpy(r.px, c->px, bytes);
    return r;
}

static int wrap(int v, int n) {
    // The remainder keeps the sign of v in C: with n = 8, -1 gives -1 and is lifted to 7.
    v %= n;
    return v < 0 ? v + n : v;
}

// Reading wraps round at the edges, so a canvas works as a repeating texture. Writing with kgPut
// or kgBlend drops positions outside instead.
Rgba kgPixel(const Canvas *c, int x, int y) {
    const float *p = c->px + ((size_t)wrap(y, c->height) * c->width + wrap(x, c->width)) * 4;
    return kgRgba(p[0], p[1], p[2], p[3]);
}

void kgPut(Canvas *c, int x, int y, Rgba v) {
    if (x < 0 || y < 0 || x >= c->width || y >= c->height) return;
    float *p = c->px + ((size_t)y * c->width + x) * 4;
    p[0] = v.r, p[1] = v.g, p[2] = v.b, p[3] = v.a;
}

// Source-over blending for unmultiplied colours. Half coverage of an opaque colour on a clear
// pixel keeps the full colour at alpha 0.5; on an opaque pixel it gives an even mix at alpha 1.
void kgBlend(Canvas *c, int x, int y, Rgba v, float coverage) {
    if (x < 0 || y < 0 || x >= c->width || y >= c->height) return;
    float sa = v.a * coverage;
    if (sa <= 0) return;
    float *p = c->px + ((size_t)y * c->width + x) * 4;
    float da = p[3] * (1 - sa), oa = sa + da;
    if (oa <= 0) return;
    p[0] = (v.r * sa + p[0] * da) / oa;
    p[1] = (v.g * sa + p[1] * da) / oa;
    p[2] = (v.b * sa + p[2] * da) / oa;
    p[3] = oa;
}

Rgba kgSample(const Canvas *c, float u, float v) {
    // Pixel centres lie at half positions. At u = 0 the sample falls midway between column -1,
    // which wraps to the last one, and column 0, so the texture tiles without a seam.
    float fx = u * c->width - 0.5f, fy = v * c->height - 0.5f;
    int x = (int)floorf(fx), y = (int)floorf(fy);
    float tx = fx - x, ty = fy - y;
    Rgba a = kgMix(kgPixel(c, x, y), kgPixel(c, x + 1, y), tx);
    Rgba b = kgMix(kgPixel(c, x, y + 1), kgPixel(c, x + 1, y + 1), tx);
    return kgMix(a, b, ty);
}

// Averages blocks of f by f pixels; columns and rows left over at the right and bottom are
// dropped.
Canvas kgDownsample(const Canvas *c, int f) {
    Canvas r = kgCanvasNew(c->width / f, c->height / f, kgRgba(0, 0, 0, 0));
    for (int y = 0; y < r.height; y++)
        for (int x = 0; x < r.width; x++) {
            float s[4] = {0, 0, 0, 0};
            for (int j = 0; j < f; j++)
                for (int i = 0; i < f; i++) {
                    const float *p = c->px + ((size_t)(y * f + j) * c->width + x * f + i) * 4;
                    // Colour is weighted by alpha so that clear pixels do not tint the result. One
                    // opaque red pixel among three clear ones gives pure red at alpha 0.25.
                    s[0] += p[0] * p[3], s[1] += p[1] * p[3], s[2] += p[2] * p[3], s[3] += p[3];
                }
            float *o = r.px + ((size_t)y * r.width + x) * 4;
            if (s[3] > 0) o[0] = s[0] / s[3], o[1] = s[1] / s[3], o[2] = s[2] / s[3];
            o[3] = s[3] / (f * f);
        }
    return r;
}

void kgFlipLeftRight(Canvas *c) {
    // Only half of each row is visited, or every pair would be swapped back; the middle column of
    // an odd width stays put.
    for (int y = 0; y < c->height; y++)
        for (int x = 0; x < c->width / 2; x++) {
            float *a = c->px + ((size_t)y * c->width + x) * 4;
            float *b = c->px + ((size_t)y * c->width + c->width - 1 - x) * 4;
            for (int k = 0; k < 4; k++) {
                float t = a[k];
                a[k] = b[k];
                b[k] = t;
            }
        }
}

void kgDraw(Canvas *dst, const Canvas *src, int x0, int y0) {
    for (int y = 0; y < src->height; y++)
        for (int x = 0; x < src->width; x++) {
            const float *p = src->px + ((size_t)y * src->width + x) * 4;
            kgBlend(dst, x0 + x, y0 + y, kgRgba(p[0], p[1], p[2], p[3]), 1);
        }
}

static unsigned char byteOf(float v) {
    // The added half rounds to the nearest value, so 0.5 becomes 128.
    return (unsigned char)(kgClamp(v, 0, 1) * 255.0f + 0.5f);
}

int kgSaveTGA(const char *relative, const Canvas *c, int bits) {
    int bpp = bits / 8;
    size_t size = 18 + (size_t)c->width * c->height * bpp;
    unsigned char *out = (unsigned char *)nivoCalloc(size, 1);
    // Type 2 is uncompressed true colour. The header takes 18 bytes, and fields not set here stay
    // zero from the allocation.
    out[2] = 2;
    out[12] = (unsigned char)(c->width & 255), out[13] = (unsigned char)(c->width >> 8);
    out[14] = (unsigned char)(c->height & 255), out[15] = (unsigned char)(c->height >> 8);
    out[16] = (unsigned char)bits;
    out[17] = bits == 32 ? 8 : 0; // alpha bits; origin bottom left
    unsigned char *o = out + 18;
    // Rows go out from the lowest upwards to match the bottom-left origin, with each pixel in
    // blue, green, red order.
    for (int y = c->height - 1; y >= 0; y--)
        for (int x = 0; x < c->width; x++) {
            const float *p = c->px + ((size_t)y * c->width + x) * 4;
            float k = bits == 32 ? 1.0f : p[3]; // without alpha the picture lies on black
            *o++ = byteOf(p[2] * k);
            *o++ = byteOf(p[1] * k);
            *o++ = byteOf(p[0] * k);
            if (bits == 32) *o++ = byteOf(p[3]);
        }
    int ok = kgWrite(relative, out, size);
    free(out);
    return ok;
}

// Paths

void kgPathFree(Path *p) {
    kgFloatFree(&p->xy);
    kgIntFree(&p->start);
}

void kgPathClear(Path *p) {
    // The memory is kept, so one path can be refilled many times without allocating again.
    p->xy.count = 0;
    p->start.count = 0;
}

void kgPathMove(Path *p, float x, float y) {
    // Contour starts are counted in points, not floats, hence the half.
    kgIntPush(&p->start, p->xy.count / 2);
    kgFloatPush(&p->xy, x);
    kgFloatPush(&p->xy, y);
}

void kgPathLine(Path *p, float x, float y) {
    // A line without a move before it opens the first contour itself.
    if (!p->start.count) kgIntPush(&p->start, 0);
    kgFloatPush(&p->xy, x);
    kgFloatPush(&p->xy, y);
}

// Sets the direction of the last contour; no closing edge is stored, since kgMaskPath joins the
// last point to the first. Outlines get a positive area and holes a negative one, so that their
// windings cancel.
void kgPathClose(Path *p, int hole) {
    if (!p->start.count) return;
    int first = p->start.v[p->start.count - 1], last = p->xy.count / 2;
    float *v = p->xy.v;
    double area = 0;
    for (int i = first; i < last; i++) {
        int j = i + 1 < last ? i + 1 : first;
        // Twice the signed area: a 10 by 10 square listed as (0,0), (10,0), (10,10), (0,10) gives
        // 200 and is reversed only when it is to be a hole.
        area += (double)v[i * 2] * v[j * 2 + 1] - (double)v[j * 2] * v[i * 2 + 1];
    }
    if ((area < 0) != (hole != 0)) {
        for (int i = first, j = last - 1; i < j; i++, j--) {
            float tx = v[i * 2], ty = v[i * 2 + 1];
            v[i * 2] = v[j * 2], v[i * 2 + 1] = v[j * 2 + 1];
            v[j * 2] = tx, v[j * 2 + 1] = ty;
        }
    }
}

void kgPathRect(Path *p, float x, float y, float w, float h) {
    kgPathMove(p, x, y);
    kgPathLine(p, x + w, y);
    kgPathLine(p, x + w, y + h);
    kgPathLine(p, x, y + h);
    kgPathClose(p, 0);
}

static int arcSteps(float r, float degrees) {
    // A full circle gets at least 24 steps, or about one for every 1.5 pixels of its length:
    // radius 100 gives 418, and a quarter of it 104.
    int n = (int)(fabsf(degrees) / 360.0f * fmaxf(24.0f, 2 * KG_PI * r / 1.5f));
    return n < 4 ? 4 : n;
}

static void arcPoints(Path *p, float cx, float cy, float r, float a0, float a1, int first) {
    int n = arcSteps(r, a1 - a0);
    for (int i = 0; i <= n; i++) {
        float a = kgRad(a0 + (a1 - a0) * i / n);
        // Subtracting the sine makes angles run counter-clockwise as seen, although y points down.
        float x = cx + r * cosf(a), y = cy - r * sinf(a);
        if (first && i == 0)
            kgPathMove(p, x, y);
        else
            kgPathLine(p, x, y);
    }
}

void kgPathRoundRect(Path *p, float x, float y, float w, float h, float r) {
    // The radius is held to half the shorter side so that the corners can't overlap: 100 by 20
    // with radius 30 is drawn with 10.
    r = fminf(r, fminf(w, h) / 2);
    arcPoints(p, x + w - r, y + r, r, 0, 90, 1);
    arcPoints(p, x + r, y + r, r, 90, 180, 0);
    arcPoints(p, x + r, y + h - r, r, 180, 270, 0);
    arcPoints(p, x + w - r, y + h - r, r, 270, 360, 0);
    kgPathClose(p, 0);
}

void kgPathFrame(Path *p, float w, float h, float inset, float radius) {
    kgPathRect(p, 0, 0, w, h);
    kgPathRoundRect(p, inset, inset, w - 2 * inset, h - 2 * inset, radius);
    // The inner contour becomes the hole.
    int first = p->start.v[p->start.count - 1], last = p->xy.count / 2;
    float *v = p->xy.v;
    for (int i = first, j = last - 1; i < j; i++, j--) {
        float tx = v[i * 2], ty = v[i * 2 + 1];
        v[i * 2] = v[j * 2], v[i * 2 + 1] = v[j * 2 + 1];
        v[j * 2] = tx, v[j * 2 + 1] = ty;
    }
}

void kgPathEllipse(Path *p, float cx, float cy, float rx, float ry, int hole) {
    int n = arcSteps(fmaxf(rx, ry), 360);
    // The end point is left out because closing the contour joins back to the first.
    for (int i = 0; i < n; i++) {
        float a = 2 * KG_PI * i / n;
        float x = cx + rx * cosf(a), y = cy - ry * sinf(a);
        if (i == 0)
            kgPathMove(p, x, y);
        else
            kgPathLine(p, x, y);
    }
    kgPathClose(p, hole);
}

void kgPathCircle(Path *p, float cx, float cy, float r) {
    kgPathEllipse(p, cx, cy, r, r, 0);
}

void kgPathArc(Path *p, float cx, float cy, float r0, float r1, float a0, float a1) {
    // The outer arc runs from a0 to a1 and the inner one back from a1 to a0, so the outline does
    // not cross itself. With no inner radius it goes through the centre and gives a pie slice.
    arcPoints(p, cx, cy, r1, a0, a1, 1);
    if (r0 > 0)
        arcPoints(p, cx, cy, r0, a1, a0, 0);
    else
        kgPathLine(p, cx, cy);
    kgPathClose(p, 0);
}

void kgPathPolygon(Path *p, const float *xy, int n) {
    for (int i = 0; i < n; i++) {
        if (i == 0)
            kgPathMove(p, xy[0], xy[1]);
        else
            kgPathLine(p, xy[i * 2], xy[i * 2 + 1]);
    }
    kgPathClose(p, 0);
}

static void segmentQuad(Path *p, float x0, float y0, float x1, float y1, float w) {
    float dx = x1 - x0, dy = y1 - y0, l = sqrtf(dx * dx + dy * dy);
    // A segment of no length has no direction, and dividing by its length would fail.
    if (l <= 0) return;
    float nx = -dy / l * w / 2, ny = dx / l * w / 2;
    float q[8] = {x0 + nx, y0 + ny, x1 + nx, y1 + ny, x1 - nx, y1 - ny, x0 - nx, y0 - ny};
    kgPathPolygon(p, q, 4);
}

// Each segment and each point becomes its own contour, the discs giving round joins and ends. All
// have the same direction, so where they overlap the winding only grows and the union is filled
// evenly.
void kgPathStroke(Path *p, const float *xy, int n, float width, int closed) {
    int segments = closed ? n : n - 1;
    for (int i = 0; i < segments; i++) {
        int j = (i + 1) % n;
        segmentQuad(p, xy[i * 2], xy[i * 2 + 1], xy[j * 2], xy[j * 2 + 1], width);
    }
    for (int i = 0; i < n; i++) kgPathCircle(p, xy[i * 2], xy[i * 2 + 1], width / 2);
}

void kgPathArrow(Path *p, float x0, float y0, float x1, float y1, float width, float head) {
    float dx = x1 - x0, dy = y1 - y0, l = sqrtf(dx * dx + dy * dy);
    if (l <= 0) return;
    dx /= l, dy /= l;
    float bx = x1 - dx * head, by = y1 - dy * head;
    // The shaft reaches half a pixel into the head, so no gap shows between them.
    segmentQuad(p, x0, y0, bx + dx * 0.5f, by + dy * 0.5f, width);
    // The head is one and a half times as wide as it is long: a length of 10 gives 7.5 to each
    // side.
    float nx = -dy * head * 0.75f, ny = dx * head * 0.75f;
    float t[6] = {x1, y1, bx + nx, by + ny, bx - nx, by - ny};
    kgPathPolygon(p, t, 3);
}

// Masks

Mask kgMaskNew(int width, int height) {
    Mask m;
    m.width = width, m.height = height;
    m.v = (float *)nivoCalloc((size_t)width * height, sizeof(float));
    // The box of touched pixels starts inside out, so painting an empty mask visits nothing and
    // the first path sets all four sides.
    m.x0 = width, m.y0 = height, m.x1 = 0, m.y1 = 0;
    return m;
}

void kgMaskFree(Mask *m) {
    free(m->v);
    memset(m, 0, sizeof *m);
}

void kgMaskClear(Mask *m) {
    memset(m->v, 0, (size_t)m->width * m->height * sizeof(float));
    m->x0 = m->width, m->y0 = m->height, m->x1 = 0, m->y1 = 0;
}

// An edge stored with y0 above y1; dir remembers whether the contour ran down (1) or up (-1).
typedef struct Edge {
    float x0, y0, x1, y1;
    int dir;
} Edge;

typedef struct Crossing {
    float x;
    int dir;
} Crossing;

static int byX(const void *a, const void *b) {
    float d = ((const Crossing *)a)->x - ((const Crossing *)b)->x;
    // Returning the difference as an int would make crossings less than a pixel apart look equal.
    return d < 0 ? -1 : d > 0;
}

// Adds a span to a row, weighted by how much of each pixel it covers. From 2.25 to 4.5 with weight
// 0.2, pixel 2 gets 0.15, pixel 3 gets 0.2 and pixel 4 gets 0.1.
static void addSpan(float *acc, int width, float xa, float xb, float w) {
    xa = kgClamp(xa, 0, (float)width);
    xb = kgClamp(xb, 0, (float)width);
    if (xb <= xa) return;
    int ia = (int)xa, ib = (int)xb;
    if (ia == ib) {
        acc[ia] += (xb - xa) * w;
        return;
    }
    acc[ia] += (ia + 1 - xa) * w;
    for (int i = ia + 1; i < ib; i++) acc[i] += w;
    // A span that reaches the right border ends at width, where there is no pixel left to fill.
    if (ib < width) acc[ib] += (xb - ib) * w;
}

// Rasterises all contours together under the non-zero winding rule, clipped to the mask. Several
// paths can be added to one mask before it is painted.
void kgMaskPath(Mask *m, const Path *p) {
    int vertices = p->xy.count / 2;
    if (vertices < 3) return;
    Edge *edges = (Edge *)nivoMalloc(sizeof(Edge) * vertices);
    int ne = 0;
    float minY = 1e30f, maxY = -1e30f, minX = 1e30f, maxX = -1e30f;
    for (int c = 0; c < p->start.count; c++) {
        int first = p->start.v[c], last = c + 1 < p->start.count ? p->start.v[c + 1] : vertices;
        for (int i = first; i < last; i++) {
            int j = i + 1 < last ? i + 1 : first;
            float ax = p->xy.v[i * 2], ay = p->xy.v[i * 2 + 1];
            float bx = p->xy.v[j * 2], by = p->xy.v[j * 2 + 1];
            minX = fminf(minX, ax), maxX = fmaxf(maxX, ax);
            minY = fminf(minY, ay), maxY = fmaxf(maxY, ay);
            // Level edges can't cross a level sample line, and would divide by zero below.
            if (ay == by) continue;
            Edge e = ay < by ? Edge{ax, ay, bx, by, 1} : Edge{bx, by, ax, ay, -1};
            edges[ne++] = e;
        }
    }
    int y0 = (int)fmaxf(0, floorf(minY)), y1 = (int)fminf((float)m->height, ceilf(maxY));
    // The extra column keeps the last one a span may touch within the range cleared for each row:
    // a right end at exactly 10 addresses column 10.
    int x0 = (int)fmaxf(0, floorf(minX)), x1 = (int)fminf((float)m->width, ceilf(maxX) + 1);
    float *acc = (float *)nivoCalloc((size_t)m->width + 1, sizeof(float));
    Crossing *cross = (Crossing *)nivoMalloc(sizeof(Crossing) * (ne + 1));
    for (int y = y0; y < y1; y++) {
        for (int x = x0; x < x1; x++) acc[x] = 0;
        for (int s = 0; s < KG_SUBROWS; s++) {
            // The lines lie at 0.1, 0.3, 0.5, 0.7 and 0.9 of the pixel's height.
            float sy = y + (s + 0.5f) / KG_SUBROWS;
            int nc = 0;
            for (int i = 0; i < ne; i++) {
                const Edge *e = &edges[i];
                // The upper end counts and the lower does not, so a corner where one edge ends and
                // the next goes on down is crossed once, not twice.
                if (sy < e->y0 || sy >= e->y1) continue;
                cross[nc].x = e->x0 + (sy - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0);
                cross[nc++].dir = e->dir;
            }
            qsort(cross, (size_t)nc, sizeof(Crossing), byX);
            int winding = 0;
            float spanStart = 0;
            for (int i = 0; i < nc; i++) {
                int before = winding;
                // A span opens when the winding leaves zero and closes when it returns, so
                // overlapping shapes running 0, 1, 2, 1, 0 form one span.
                winding += cross[i].dir;
                if (before == 0 && winding != 0) spanStart = cross[i].x;
                if (before != 0 && winding == 0)
                    addSpan(acc, m->width, spanStart, cross[i].x, 1.0f / KG_SUBROWS);
            }
        }
        float *row = m->v + (size_t)y * m->width;
        for (int x = x0; x < x1; x++) {
            float v = fminf(1, acc[x]);
            // The larger coverage wins, so a shape added twice does not thicken its soft edges.
            if (v > row[x]) row[x] = v;
        }
    }
    if (y1 > y0 && x1 > x0) {
        m->x0 = x0 < m->x0 ? x0 : m->x0, m->y0 = y0 < m->y0 ? y0 : m->y0;
        m->x1 = x1 > m->x1 ? x1 : m->x1, m->y1 = y1 > m->y1 ? y1 : m->y1;
    }
    free(acc);
    free(cross);
    free(edges);
}

static void boxBlur(float *v, int n, int stride, int r, float *tmp) {
    // A running sum makes the cost independent of the radius. Positions past either end repeat the
    // end value, and results go to tmp first because the sum still needs the old values.
    double sum = 0;
    for (int i = -r; i <= r; i++) sum += v[(size_t)kgClamp((float)i, 0, (float)(n - 1)) * stride];
    for (int i = 0; i < n; i++) {
        tmp[i] = (float)(sum / (2 * r + 1));
        int add = i + r + 1 < n ? i + r + 1 : n - 1, drop = i - r > 0 ? i - r : 0;
        sum += v[(size_t)add * stride] - v[(size_t)drop * stride];
    }
    for (int i = 0; i < n; i++) v[(size_t)i * stride] = tmp[i];
}

void kgMaskBlur(Mask *m, float radius) {
    // Three box passes come close to a Gaussian blur. A radius of 17 gives boxes reaching 10
    // pixels each way; the least reach is 1, so even radius 0 softens a little.
    int r = (int)(radius / 1.7f + 0.5f);
    if (r < 1) r = 1;
    float *tmp = (float *)nivoMalloc(sizeof(float) * (m->width > m->height ? m->width : m->height));
    for (int pass = 0; pass < 3; pass++) {
        for (int y = 0; y < m->height; y++)
            boxBlur(m->v + (size_t)y * m->width, m->width, 1, r, tmp);
        for (int x = 0; x < m->width; x++) boxBlur(m->v + x, m->height, m->width, r, tmp);
    }
    free(tmp);
    // Coverage may have spread well past the old box, so the whole mask counts as touched.
    m->x0 = 0, m->y0 = 0, m->x1 = m->width, m->y1 = m->height;
}

// Grows the shape by taking the strongest coverage within a disc around each pixel. The result
// needs its own buffer, as neighbours must still be read unchanged; the work rises with the square
// of r.
void kgMaskDilate(Mask *m, int r) {
    float *out = (float *)nivoCalloc((size_t)m->width * m->height, sizeof(float));
    int x0 = m->x0 - r > 0 ? m->x0 - r : 0, y0 = m->y0 - r > 0 ? m->y0 - r : 0;
    int x1 = m->x1 + r < m->width ? m->x1 + r : m->width;
    int y1 = m->y1 + r < m->height ? m->y1 + r : m->height;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            float best = 0;
            for (int j = -r; j <= r; j++)
                for (int i = -r; i <= r; i++) {
                    int sx = x + i, sy = y + j;
                    if (sx < 0 || sy < 0 || sx >= m->width || sy >= m->height) continue;
                    // The disc has a soft rim: with r = 2 the offset (1,1) counts fully, (2,0) by
                    // half and (2,1) by about a quarter.
                    float d = sqrtf((float)(i * i + j * j)) - r;
                    float v = m->v[(size_t)sy * m->width + sx] * kgClamp(0.5f - d, 0, 1);
                    if (v > best) best = v;
                }
            out[(size_t)y * m->width + x] = best;
        }
    free(m->v);
    m->v = out;
    m->x0 = x0, m->y0 = y0, m->x1 = x1, m->y1 = y1;
}

void kgPaintMask(Canvas *c, const Mask *m, Rgba colour, float dx, float dy) {
    // Offsets are rounded to whole pixels; kgBlend drops what lands outside the canvas.
    int ox = (int)lrintf(dx), oy = (int)lrintf(dy);
    for (int y = m->y0; y < m->y1; y++)
        for (int x = m->x0; x < m->x1; x++) {
            float v = m->v[(size_t)y * m->width + x];
            if (v > 0) kgBlend(c, x + ox, y + oy, colour, v);
        }
}

void kgPaintMaskWith(Canvas *c, const Mask *m, KgPaint paint, const void *user) {
    for (int y = m->y0; y < m->y1; y++)
        for (int x = m->x0; x < m->x1; x++) {
            float v = m->v[(size_t)y * m->width + x];
            // The paint function gets the pixel's centre, in the same coordinates as the path.
            if (v > 0) kgBlend(c, x, y, paint(x + 0.5f, y + 0.5f, user), v);
        }
}

void kgFill(Canvas *c, const Path *p, Rgba colour) {
    Mask m = kgMaskNew(c->width, c->height);
    kgMaskPath(&m, p);
    kgPaintMask(c, &m, colour, 0, 0);
    kgMaskFree(&m);
}

void kgFillWith(Canvas *c, const Path *p, KgPaint paint, const void *user) {
    Mask m = kgMaskNew(c->width, c->height);
    kgMaskPath(&m, p);
    kgPaintMaskWith(c, &m, paint, user);
    kgMaskFree(&m);
}

// The mask is no larger than the canvas, so parts of the shape outside it cast no shadow. Draw the
// shadow before the shape that is to lie on it.
void kgShadow(Canvas *c, const Path *p, Rgba colour, float radius, float dx, float dy) {
    Mask m = kgMaskNew(c->width, c->height);
    kgMaskPath(&m, p);
    kgMaskBlur(&m, radius);
    kgPaintMask(c, &m, colour, dx, dy);
    kgMaskFree(&m);
}

// A radial gradient starts at the first point and reaches c1 at the distance of the second. A
// linear one projects onto the line between them: from (0,0) to (0,100), a pixel at y = 25 mixes
// in a quarter of c1. Beyond the ends the end colours continue, and coinciding points give c0.
Rgba kgGradientPaint(float x, float y, const void *user) {
    const Gradient *g = (const Gradient *)user;
    float dx = g->x1 - g->x0, dy = g->y1 - g->y0, t;
    if (g->radial) {
        float l = sqrtf(dx * dx + dy * dy);
        t = l > 0 ? sqrtf((x - g->x0) * (x - g->x0) + (y - g->y0) * (y - g->y0)) / l : 0;
    } else {
        float l2 = dx * dx + dy * dy;
        t = l2 > 0 ? ((x - g->x0) * dx + (y - g->y0) * dy) / l2 : 0;
    }
    return kgMix(g->c0, g->c1, kgClamp(t, 0, 1));
}

void kgFillGradient(Canvas *c, const Path *p, Gradient g) {
    kgFillWith(c, p, kgGradientPaint, &g);
}
