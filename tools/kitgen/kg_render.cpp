#include "tools/kitgen/kg_render.h"

#include "core/alloc.h"
#include "tools/kitgen/kg_pictures.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Interpolated attributes of a vertex: world position, normal, colour and
// the texture coordinates of three image slots.
enum { A_P = 0, A_N = 3, A_C = 6, A_UV = 10, ATTRS = 16 };

typedef struct Vert {
    float sx, sy; // pixel position in the enlarged picture
    float z;      // distance along the view
    float a[ATTRS];
} Vert;

// What shade needs to know of a layer, with its pictures found beforehand by image slot. The
// pointers are borrowed and deferred triangles carry a copy of this struct, so the mesh and its
// pictures have to stay in place until kgRenderFinish.
typedef struct Shader {
    const MeshLayer *layer;
    const Canvas *main[MESH_IMAGES], *mirror[MESH_IMAGES], *alpha[MESH_IMAGES];
    const Canvas *cube[MESH_IMAGES][6];
    int mirrorPass;
    int blended;   // drawn after the opaque surfaces, far to near
    int alphaTest; // colour-keyed: pixels of the key are cut out
} Shader;

struct RenderTri {
    Vert v[3];
    Shader shader;
    float key; // mean distance, for the far-to-near order
};

// Allocates the picture at scale times the wanted size. The memset also leaves the queue of
// deferred triangles empty, with no storage.
Render kgRenderNew(int width, int height, int scale, const Canvas *background) {
    Render r;
    memset(&r, 0, sizeof r);
    r.scale = scale;
    r.width = width * scale, r.height = height * scale;
    size_t n = (size_t)r.width * r.height;
    r.rgba = (float *)nivoMalloc(n * 4 * sizeof(float));
    r.depth = (float *)nivoMalloc(n * sizeof(float));
    for (int y = 0; y < r.height; y++)
        for (int x = 0; x < r.width; x++) {
            // The whole-number division spreads one background pixel over a block: with scale 3,
            // columns 0 to 2 read its column 0.
            Rgba c = background ? kgPixel(background, x / scale, y / scale) : kgRgba(0, 0, 0, 1);
            float *p = r.rgba + ((size_t)y * r.width + x) * 4;
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
            // A depth beyond that of real surfaces marks an empty pixel, so the first surface to
            // arrive passes the depth test.
            r.depth[(size_t)y * r.width + x] = 1e30f;
        }
    // Counted in pixels of the final picture; drawLine multiplies it by the scale.
    r.lineWidth = 1.0f;
    return r;
}

void kgRenderFree(Render *r) {
    free(r->rgba);
    free(r->depth);
    free(r->deferred);
    // Zeroing the struct clears the pointers, so a second call frees nothing twice.
    memset(r, 0, sizeof *r);
}

void kgRenderCamera(Render *r, Camera c) {
    r->camera = c;
    r->forward = v3norm(v3sub(c.target, c.eye));
    r->right = v3norm(v3cross(r->forward, c.up));
    // The camera's up vector need only be roughly upright, because it is rebuilt here at right
    // angles to the other two. It must not be parallel to the view, or the cross product for right
    // vanishes.
    r->up = v3cross(r->right, r->forward);
    // The field of view is the vertical one: 60 degrees gives 1 / tan 30 = 1.73. The horizontal
    // extent follows from the aspect in project.
    r->focal = 1.0f / tanf(kgRad(c.fovY) / 2);
    r->aspect = (float)r->width / r->height;
}

// Textures

static const Canvas *picture(const char *file) {
    // An empty name means an unused slot and passes silently, while a picture that is named but
    // not found is reported. Both yield null, which the callers have to handle: shade skips such a
    // slot and cubeTexel falls back on light grey.
    if (!file || !file[0]) return NULL;
    const Canvas *c = kgPictureFind(file);
    if (!c) printf("kitgen: a model names the missing picture %s\n", file);
    return c;
}

static Rgba texel(const Canvas *c, float u, float v, int nearest) {
    if (nearest) {
        // Coordinates wrap, so the picture repeats: 1.25 and -0.75 both read at 0.25.
        int x = (int)floorf((u - floorf(u)) * c->width),
            y = (int)floorf((v - floorf(v)) * c->height);
        return kgPixel(c, x, y);
    }
    return kgSample(c, u - floorf(u), v - floorf(v));
}

static Rgba cubeTexel(const Shader *s, int slot, Vec3 d) {
    float ax = fabsf(d.x), ay = fabsf(d.y), az = fabsf(d.z), u, v;
    int face;
    // The largest component picks the face, and dividing by it brings the other two into -1 to 1.
    // For d = (2, 1, 0) that is face 0 with u = 0 and v = -0.5, read at 0.5, 0.25. The face
    // numbers follow the order of the names in kgRenderMesh.
    if (ax >= ay && ax >= az)
        face = d.x > 0 ? 0 : 1, u = d.z / ax * (d.x > 0 ? -1 : 1), v = -d.y / ax;
    else if (ay >= az)
        face = d.y > 0 ? 4 : 5, u = d.x / ay, v = d.z / ay * (d.y > 0 ? 1 : -1);
    else
        face = d.z > 0 ? 3 : 2, u = d.x / az * (d.z > 0 ? 1 : -1), v = -d.y / az;
    const Canvas *c = s->cube[slot][face];
    return c ? kgSample(c, (u + 1) / 2, (v + 1) / 2) : kgRgba(0.8f, 0.8f, 0.8f, 1);
}

// A pixel's lighting, which the image passes build on.
typedef struct Lighting {
    Vec3 n, view;    // the normal turned to the eye, and the way to the eye
    Rgba base;       // the point colour
    Rgba lit;        // the point colour lit
    float light;     // the light's strength
    float highlight; // before its glossiness
} Lighting;

static Lighting lighting(const Render *r, const float *a) {
    Lighting g;
    Vec3 n = v3norm(v3(a[A_N], a[A_N + 1], a[A_N + 2]));
    Vec3 p = v3(a[A_P], a[A_P + 1], a[A_P + 2]);
    Vec3 view = v3norm(v3sub(r->camera.eye, p));
    if (v3dot(n, view) < 0) n = v3scale(n, -1); // both sides are lit
    Vec3 key = v3norm(
        v3add(v3add(v3scale(r->right, -0.55f), v3scale(r->up, 0.8f)), v3scale(r->forward, -0.45f)));
    g.light = 0.32f + 0.42f * fmaxf(0, v3dot(n, view)) + 0.5f * fmaxf(0, v3dot(n, key));
    Vec3 half = v3norm(v3add(key, view));
    g.highlight = powf(fmaxf(0, v3dot(n, half)), 36);
    g.base = kgRgba(a[A_C], a[A_C + 1], a[A_C + 2], a[A_C + 3]);
    g.lit = kgRgba(g.base.r * g.light, g.base.g * g.light, g.base.b * g.light, g.base.a);
    g.n = n, g.view = view;
    return g;
}

// A decal or smooth image of slot k: the texel, and how much of it shows
// (a colour key cuts it out, an alpha picture thins it); 0 without a picture.
static int surfaceTexel(const Shader *s, int k, const float *a, Rgba *t, float *texAlpha) {
    const MeshImage *im = &s->layer->images[k];
    const Canvas *c = s->mirrorPass && s->mirror[k] ? s->mirror[k] : s->main[k];
    if (!c) return 0;
    float u = a[A_UV + 2 * k], v = a[A_UV + 2 * k + 1];
    *t = texel(c, u, v, im->kind == IMAGE_DECAL);
    if (im->keyed) {
        Rgba raw = texel(c, u, v, 1);
        int hit = lrintf(raw.r * 255) == im->key[0] && lrintf(raw.g * 255) == im->key[1] &&
                  lrintf(raw.b * 255) == im->key[2];
        if (hit) *texAlpha = 0;
        *t = raw;
    }
    if (s->alpha[k]) *texAlpha *= texel(s->alpha[k], u, v, 0).r;
    return 1;
}

// A reflection of slot k (a sphere map or a cube map) at the pixel; 0
// without a picture.
static int glossTexel(const Render *r, const Shader *s, int k, const Lighting *g, float px,
                      float py, Rgba *out) {
    const MeshImage *im = &s->layer->images[k];
    Vec3 n = g->n, view = g->view;
    Rgba t, base = g->base;
    if (im->kind == IMAGE_CUBEMAP) {
        Vec3 d = v3sub(v3scale(n, 2 * v3dot(n, view)), view);
        t = cubeTexel(s, k, d);
    } else {
        const Canvas *c = s->main[k];
        if (!c) return 0;
        float ex = v3dot(n, r->right), ey = v3dot(n, r->up);
        float dx = (px / r->width) * 2 - 1, dy = 1 - (py / r->height) * 2;
        float dl = sqrtf(dx * dx + dy * dy);
        if (dl > 0) dx /= dl, dy /= dl;
        t = texel(c, 1.5f + 0.375f * ex + 0.125f * dx, 1.5f - (0.375f * ey + 0.125f * dy), 0);
    }
    // Reflections tint little: the colour of the paint shows through a
    // varnish rather than modulating the whole sky.
    t = kgMix(t, kgRgba(t.r * base.r, t.g * base.g, t.b * base.b, 1), 0.35f);
    *out = kgShade(t, 0.75f + 0.35f * g->light);
    return 1;
}

// One pixel of a surface: lighting of the point colour, then the image
// passes in slot order as the program blends them.
static Rgba shade(const Render *r, const Shader *s, const float *a, float px, float py) {
    const MeshLayer *l = s->layer;
    Lighting g = lighting(r, a);
    Rgba base = g.base, lit = g.lit;
    float rgb[3] = {lit.r, lit.g, lit.b}, alpha = lit.a;
    int glossy = 0;
    if (l->imageCount) {
        const MeshImage *first = &l->images[0];
        int basePass = first->strength < 1.0f;
        if (!basePass) alpha = 0;
        for (int k = 0; k < l->imageCount; k++) {
            const MeshImage *im = &l->images[k];
            Rgba t;
            float texAlpha = 1;
            if (im->kind == IMAGE_DECAL || im->kind == IMAGE_SMOOTH) {
                if (!surfaceTexel(s, k, a, &t, &texAlpha)) continue;
            } else {
                glossy = 1;
                if (!glossTexel(r, s, k, &g, px, py, &t)) continue;
            }
            float pa = base.a * im->strength * texAlpha;
            float pc[3] = {lit.r * t.r, lit.g * t.g, lit.b * t.b};
            if (im->kind == IMAGE_REFLECT || im->kind == IMAGE_CUBEMAP ||
                im->kind == IMAGE_ADDITIVE)
                pc[0] = t.r, pc[1] = t.g, pc[2] = t.b;
            if (im->kind == IMAGE_ADDITIVE) {
                for (int c = 0; c < 3; c++) rgb[c] += pc[c] * pa;
            } else {
                for (int c = 0; c < 3; c++) rgb[c] = pc[c] * pa + rgb[c] * (1 - pa);
                alpha = pa + alpha * (1 - pa);
            }
        }
    }
    float shine = g.highlight * (glossy ? 0.45f : 0.12f);
    return kgRgba(kgClamp(rgb[0] + shine, 0, 1), kgClamp(rgb[1] + shine, 0, 1),
                  kgClamp(rgb[2] + shine, 0, 1), kgClamp(alpha, 0, 1));
}

static void blendPixel(Render *r, int x, int y, Rgba c) {
    float *p = r->rgba + ((size_t)y * r->width + x) * 4;
    p[0] = c.r * c.a + p[0] * (1 - c.a);
    p[1] = c.g * c.a + p[1] * (1 - c.a);
    p[2] = c.b * c.a + p[2] * (1 - c.a);
    p[3] = c.a + p[3] * (1 - c.a);
}

// Fills one triangle, testing the pixels of its bounding box. Either winding works here; culling
// is the business of kgRenderMesh.
static void rasterise(Render *r, const Vert *v, const Shader *s) {
    float minX = fminf(v[0].sx, fminf(v[1].sx, v[2].sx)),
          maxX = fmaxf(v[0].sx, fmaxf(v[1].sx, v[2].sx));
    float minY = fminf(v[0].sy, fminf(v[1].sy, v[2].sy)),
          maxY = fmaxf(v[0].sy, fmaxf(v[1].sy, v[2].sy));
    // Clipping the box to the picture keeps the pixel index in range. A triangle wholly outside
    // gives an empty range and draws nothing.
    int x0 = (int)fmaxf(0, floorf(minX)), x1 = (int)fminf((float)r->width - 1, ceilf(maxX));
    int y0 = (int)fmaxf(0, floorf(minY)), y1 = (int)fminf((float)r->height - 1, ceilf(maxY));
    float area =
        (v[1].sx - v[0].sx) * (v[2].sy - v[0].sy) - (v[2].sx - v[0].sx) * (v[1].sy - v[0].sy);
    // A triangle seen edge-on covers no pixels, and its area is the divisor below.
    if (fabsf(area) < 1e-8f) return;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            float px = x + 0.5f, py = y + 0.5f;
            // The weight of a corner is 1 at that corner and 0 on the opposite edge. Dividing by
            // the signed area makes the weights positive inside for both windings.
            float w0 = ((v[1].sx - px) * (v[2].sy - py) - (v[2].sx - px) * (v[1].sy - py)) / area;
            float w1 = ((v[2].sx - px) * (v[0].sy - py) - (v[0].sx - px) * (v[2].sy - py)) / area;
            float w2 = 1 - w0 - w1;
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            // On the screen 1 / z varies evenly, but z does not, so the weights are divided by the
            // distance first. Halfway between distances 10 and 30 this gives a depth of 15, not
            // 20. project rejects distances below 1, so there is no division by zero.
            float q0 = w0 / v[0].z, q1 = w1 / v[1].z, q2 = w2 / v[2].z, qs = q0 + q1 + q2;
            float depth = 1 / qs;
            size_t at = (size_t)y * r->width + x;
            // Tested before shading, which is the costly part. At equal depth the surface drawn
            // first stays.
            if (depth >= r->depth[at]) continue;
            float a[ATTRS];
            for (int k = 0; k < ATTRS; k++)
                a[k] = (v[0].a[k] * q0 + v[1].a[k] * q1 + v[2].a[k] * q2) / qs;
            Rgba c = shade(r, s, a, px, py);
            // Translucent pixels leave the depth alone. They are hidden by nearer opaque surfaces
            // but do not hide one another.
            if (s->blended) {
                blendPixel(r, x, y, c);
            } else {
                // A cut-out pixel has to leave before the depth is written, or it would hide what
                // lies behind the hole.
                if (s->alphaTest && c.a < 0.5f) continue;
                float *p = r->rgba + at * 4;
                p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 1;
                r->depth[at] = depth;
            }
        }
}

// Per-point data of one layer, gathered once per drawing.
typedef struct LayerData {
    Vec3 *normal;
    Rgba *colour;
    float *uv[MESH_IMAGES]; // 2 floats a point, or null
} LayerData;

// Turns a position into a texture coordinate from 0 to 1 across the layer's box. Y and Z run
// backwards, since picture rows count downwards: in a box from 0 to 10, y = 10 gives 0, the top
// row. A box without extent in the chosen direction counts as 0 before that reversal, which avoids
// a division by zero.
static float axisValue(Vec3 p, const Vec3 *lo, const Vec3 *hi, int code) {
    float t;
    switch (code) {
        case AXIS_X:
            return hi->x > lo->x ? (p.x - lo->x) / (hi->x - lo->x) : 0;
        case AXIS_Y:
            t = hi->y > lo->y ? (p.y - lo->y) / (hi->y - lo->y) : 0;
            return 1 - t;
        case AXIS_Z:
            t = hi->z > lo->z ? (p.z - lo->z) / (hi->z - lo->z) : 0;
            return 1 - t;
        case AXIS_NEG_X:
            return 1 - (hi->x > lo->x ? (p.x - lo->x) / (hi->x - lo->x) : 0);
        case AXIS_NEG_Y:
            return hi->y > lo->y ? (p.y - lo->y) / (hi->y - lo->y) : 0;
        case AXIS_NEG_Z:
            return hi->z > lo->z ? (p.z - lo->z) / (hi->z - lo->z) : 0;
    }
    return 0;
}

static void layerBox(const Mesh *m, const MeshLayer *l, Vec3 *lo, Vec3 *hi) {
    // Both arrays hold runs one after another, a count followed by that many point numbers, so the
    // next run starts count + 1 further on. A layer without runs leaves lo and hi as the caller
    // set them.
    int first = 1;
    const IntArray *runs[2] = {&l->strips, &l->lines};
    for (int r = 0; r < 2; r++)
        for (int i = 0; i < runs[r]->count; i += runs[r]->v[i] + 1)
            for (int j = 1; j <= runs[r]->v[i]; j++) {
                Vec3 p = kgMeshPointAt(m, runs[r]->v[i + j]);
                if (first) *lo = *hi = p, first = 0;
                lo->x = fminf(lo->x, p.x), lo->y = fminf(lo->y, p.y), lo->z = fminf(lo->z, p.z);
                hi->x = fmaxf(hi->x, p.x), hi->y = fmaxf(hi->y, p.y), hi->z = fmaxf(hi->z, p.z);
            }
}

static LayerData gather(const Mesh *m, const MeshLayer *l) {
    LayerData d;
    int n = m->pointCount + 1;
    d.normal = (Vec3 *)nivoCalloc((size_t)n, sizeof(Vec3));
    d.colour = (Rgba *)nivoMalloc(sizeof(Rgba) * n);
    // The order of the steps below sets the precedence: the layer's own colour first, then the
    // model's values, then the layer's point values, with later writes replacing earlier ones.
    Rgba own = kgRgba(l->color[0], l->color[1], l->color[2], 1 - l->transparency);
    for (int i = 0; i < n; i++) d.colour[i] = own, d.normal[i] = v3(0, 0, 1);
    for (int i = 0; i < m->normalCount; i++) d.normal[m->normals[i].point] = m->normals[i].n;
    for (int i = 0; i < l->normalCount; i++) d.normal[l->normals[i].point] = l->normals[i].n;
    for (int i = 0; i < m->colorCount; i++) {
        const MeshColor *c = &m->colors[i];
        d.colour[c->point] = kgRgba(c->r / 255.0f, c->g / 255.0f, c->b / 255.0f, c->a / 255.0f);
    }
    for (int i = 0; i < l->colorCount; i++) {
        const MeshColor *c = &l->colors[i];
        d.colour[c->point] = kgRgba(c->r / 255.0f, c->g / 255.0f, c->b / 255.0f, c->a / 255.0f);
    }
    Vec3 lo = v3(0, 0, 0), hi = v3(0, 0, 0);
    layerBox(m, l, &lo, &hi);
    for (int k = 0; k < MESH_IMAGES; k++) {
        d.uv[k] = NULL;
        if (k >= l->imageCount) continue;
        const MeshImage *im = &l->images[k];
        // Reflections and the remaining kinds get their coordinates in shade from the normal and
        // the view, so their slot stays null.
        if (im->kind != IMAGE_DECAL && im->kind != IMAGE_SMOOTH) continue;
        d.uv[k] = (float *)nivoCalloc((size_t)n * 2, sizeof(float));
        // Projects the points along the image's axes; the explicit coordinates in the loop after
        // this one then overwrite theirs, and so must come second.
        for (int i = 1; i < n; i++) {
            Vec3 p = m->points[i - 1];
            d.uv[k][i * 2] = axisValue(p, &lo, &hi, im->axisU);
            d.uv[k][i * 2 + 1] = axisValue(p, &lo, &hi, im->axisV);
        }
        for (int i = 0; i < im->uvCount; i++) {
            d.uv[k][im->uv[i].point * 2] = im->uv[i].u;
            d.uv[k][im->uv[i].point * 2 + 1] = im->uv[i].v;
        }
    }
    return d;
}

static void release(LayerData *d) {
    free(d->normal);
    free(d->colour);
    // Slots without coordinates are null, which free accepts.
    for (int k = 0; k < MESH_IMAGES; k++) free(d->uv[k]);
}

static Vec3 mirrored(Vec3 p, int axis) {
    // Axis 0, used in the first pass, leaves the vector as it is. The same function serves points
    // and normals, so the lighting follows the mirrored shape.
    if (axis == AXIS_X) p.x = -p.x;
    if (axis == AXIS_Y) p.y = -p.y;
    if (axis == AXIS_Z) p.z = -p.z;
    return p;
}

static int project(const Render *r, Vec3 p, float *sx, float *sy, float *z) {
    Vec3 q = v3sub(p, r->camera.eye);
    float x = v3dot(q, r->right), y = v3dot(q, r->up);
    *z = v3dot(q, r->forward);
    // Refuses points behind the eye or closer than one unit in front of it, which also keeps the
    // divisions below sound. sx and sy are then left unset, so a caller must not use them after a
    // 0.
    if (*z < 1) return 0;
    // Scales to -1 to 1 across the picture. A point on the view axis gives 0, 0 and lands in the
    // middle; y is flipped below because rows count downwards.
    float nx = r->focal * x / (*z * r->aspect), ny = r->focal * y / *z;
    *sx = (nx + 1) / 2 * r->width;
    *sy = (1 - ny) / 2 * r->height;
    return 1;
}

// Fills one vertex from the gathered data. A return of 0 makes the caller drop the whole triangle
// or segment, as nothing is clipped at the near limit.
static int makeVert(const Render *r, const Mesh *m, const LayerData *d, int point, int mirrorAxis,
                    const Mat4 *place, Vert *out) {
    // The mirroring comes before the placement, so the mirror plane is the mesh's own and moves
    // along with it.
    Vec3 p = mirrored(kgMeshPointAt(m, point), mirrorAxis);
    Vec3 n = mirrored(d->normal[point], mirrorAxis);
    p = m4point(place, p);
    n = m4dir(place, n);
    if (!project(r, p, &out->sx, &out->sy, &out->z)) return 0;
    out->a[A_P] = p.x, out->a[A_P + 1] = p.y, out->a[A_P + 2] = p.z;
    out->a[A_N] = n.x, out->a[A_N + 1] = n.y, out->a[A_N + 2] = n.z;
    Rgba c = d->colour[point];
    out->a[A_C] = c.r, out->a[A_C + 1] = c.g, out->a[A_C + 2] = c.b, out->a[A_C + 3] = c.a;
    for (int k = 0; k < MESH_IMAGES; k++) {
        out->a[A_UV + 2 * k] = d->uv[k] ? d->uv[k][point * 2] : 0;
        out->a[A_UV + 2 * k + 1] = d->uv[k] ? d->uv[k][point * 2 + 1] : 0;
    }
    return 1;
}

static void defer(Render *r, const Vert *v, const Shader *s) {
    // The vertices and the shader are copied because the caller reuses both for the next triangle.
    // The copied attributes also allow the layer's gathered data to be released before the queue
    // is drawn.
    kgGrow(&r->deferred, &r->deferredCapacity, r->deferredCount + 1);
    RenderTri *t = &r->deferred[r->deferredCount++];
    memcpy(t->v, v, sizeof t->v);
    t->shader = *s;
    t->key = (v[0].z + v[1].z + v[2].z) / 3;
}

static void drawLine(Render *r, const Vert *a, const Vert *b, Rgba c) {
    // Half the line's width in enlarged pixels: a width of 1 at scale 4 gives 2.
    float w = r->lineWidth * r->scale / 2;
    int x0 = (int)fmaxf(0, floorf(fminf(a->sx, b->sx) - w - 1));
    int x1 = (int)fminf((float)r->width - 1, ceilf(fmaxf(a->sx, b->sx) + w + 1));
    int y0 = (int)fmaxf(0, floorf(fminf(a->sy, b->sy) - w - 1));
    int y1 = (int)fminf((float)r->height - 1, ceilf(fmaxf(a->sy, b->sy) + w + 1));
    float dx = b->sx - a->sx, dy = b->sy - a->sy, l2 = dx * dx + dy * dy;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            float px = x + 0.5f - a->sx, py = y + 0.5f - a->sy;
            // The nearest place on the segment to this pixel, 0 at a and 1 at b. The clamp gives
            // the line round ends, and a segment of no length counts as a dot.
            float t = l2 > 0 ? kgClamp((px * dx + py * dy) / l2, 0, 1) : 0;
            float ex = px - t * dx, ey = py - t * dy;
            // Full cover inside the line, fading out over one pixel at its edge. For w = 2 it is 1
            // at distance 1.5, 0.5 at 2 and 0 at 2.5.
            float cover = kgClamp(w + 0.5f - sqrtf(ex * ex + ey * ey), 0, 1);
            if (cover <= 0) continue;
            float z = kgLerp(a->z, b->z, t);
            size_t at = (size_t)y * r->width + x;
            // Lines often lie on a surface, so they may be slightly behind it and still show. At
            // depth 1000 the limit is 1002.5.
            if (z > r->depth[at] * 1.002f + 0.5f) continue;
            Rgba k = c;
            k.a *= cover;
            blendPixel(r, x, y, k);
        }
}

static int layerBlended(const MeshLayer *l) {
    // One translucent point colour or one alpha picture sends the whole layer to the queue.
    if (l->transparency > 0) return 1;
    for (int k = 0; k < l->imageCount; k++)
        if (l->images[k].alphaFile[0]) return 1;
    for (int i = 0; i < l->colorCount; i++)
        if (l->colors[i].a < 255) return 1;
    return 0;
}

void kgRenderMesh(Render *r, const Mesh *m, const Mat4 *place) {
    // The order has to match the face numbers that cubeTexel returns.
    static const char *faces[6] = {"right", "left", "back", "front", "top", "bottom"};
    for (int k = 0; k < m->layerCount; k++) {
        const MeshLayer *l = &m->layers[k];
        LayerData d = gather(m, l);
        Shader s;
        memset(&s, 0, sizeof s);
        s.layer = l;
        s.blended = layerBlended(l);
        for (int i = 0; i < l->imageCount; i++) {
            const MeshImage *im = &l->images[i];
            if (im->kind == IMAGE_CUBEMAP) {
                for (int f = 0; f < 6; f++) {
                    char name[MESH_NAME + 16];
                    snprintf(name, sizeof name, "%s_%s.tga", im->file, faces[f]);
                    s.cube[i][f] = picture(name);
                }
            } else {
                s.main[i] = picture(im->file);
            }
            s.mirror[i] = picture(im->mirrorFile);
            s.alpha[i] = picture(im->alphaFile);
            if (im->keyed) s.alphaTest = 1;
        }
        // A layer with a mirror axis is drawn a second time with its points reflected, so half a
        // shape is enough in the mesh. Strips precede lines in a pass, so that the lines are
        // tested against the surface they lie on.
        for (int pass = 0; pass < (l->mirrorAxis ? 2 : 1); pass++) {
            int axis = pass ? l->mirrorAxis : 0;
            s.mirrorPass = pass;
            for (int i = 0; i < l->strips.count; i += l->strips.v[i] + 1) {
                int count = l->strips.v[i];
                const int *pts = &l->strips.v[i + 1];
                // A strip of n points gives n - 2 triangles, and one with fewer than three gives
                // none.
                for (int t = 0; t + 2 < count; t++) {
                    Vert v[3];
                    int ok = 1;
                    for (int e = 0; e < 3; e++)
                        ok &= makeVert(r, m, &d, pts[t + e], axis, place, &v[e]);
                    if (!ok) continue;
                    if (t & 1) { // odd triangles of a strip turn the other way
                        Vert tmp = v[0];
                        v[0] = v[1];
                        v[1] = tmp;
                    }
                    // Front faces wind clockwise on screen (y up), the other
                    // way in the mirrored pass; y grows downwards here.
                    float area = (v[1].sx - v[0].sx) * (v[2].sy - v[0].sy) -
                                 (v[2].sx - v[0].sx) * (v[1].sy - v[0].sy);
                    // For example, the corners (0, 0), (1, 0), (0, 1) run clockwise when y grows
                    // downwards, and their area is +1. Reflection reverses the turn, hence the
                    // other sign in the mirrored pass.
                    int front = pass ? area < 0 : area > 0;
                    if (l->singleSided && !front) continue;
                    if (s.blended)
                        defer(r, v, &s);
                    else
                        rasterise(r, v, &s);
                }
            }
            for (int i = 0; i < l->lines.count; i += l->lines.v[i] + 1) {
                int count = l->lines.v[i];
                const int *pts = &l->lines.v[i + 1];
                for (int t = 0; t + 1 < count; t++) {
                    Vert a, b;
                    if (!makeVert(r, m, &d, pts[t], axis, place, &a)) continue;
                    if (!makeVert(r, m, &d, pts[t + 1], axis, place, &b)) continue;
                    // A segment has one flat colour, that of its first point; lines are neither
                    // lit nor textured.
                    Rgba c = d.colour[pts[t]];
                    drawLine(r, &a, &b, c);
                }
            }
        }
        release(&d);
    }
}

static int farFirst(const void *a, const void *b) {
    // Subtracting a from b sorts the larger distance first. The sign is returned rather than the
    // difference, since converting that to int would make distances less than 1 apart look equal.
    float d = ((const RenderTri *)b)->key - ((const RenderTri *)a)->key;
    return d < 0 ? -1 : d > 0;
}

Canvas kgRenderFinish(Render *r) {
    // Has to wait until the meshes are drawn, because the translucent triangles are tested against
    // the complete opaque depth.
    qsort(r->deferred, (size_t)r->deferredCount, sizeof(RenderTri), farFirst);
    for (int i = 0; i < r->deferredCount; i++)
        rasterise(r, r->deferred[i].v, &r->deferred[i].shader);
    r->deferredCount = 0;
    Canvas big;
    // big borrows the Render's own pixels, so it is not freed here; kgRenderFree does that.
    big.width = r->width, big.height = r->height, big.px = r->rgba;
    return kgDownsample(&big, r->scale);
}

Camera kgFrameMeshes(const Mesh *const *meshes, const Mat4 *places, int count, Vec3 direction,
                     float fovY, float aspect, float margin) {
    Vec3 corners[64 * 8];
    int n = 0;
    // Takes up to 64 meshes, as many as corners has room for, and skips those without bounds.
    for (int i = 0; i < count && i < 64; i++) {
        Vec3 lo, hi;
        if (!kgMeshBounds(meshes[i], &lo, &hi)) continue;
        for (int c = 0; c < 8; c++) {
            // The three bits of c choose between low and high: c = 5 is high x, low y, high z.
            Vec3 p = v3(c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z);
            corners[n++] = m4point(&places[i], p);
        }
    }
    Camera cam;
    cam.fovY = fovY;
    cam.up = v3(0, 0, 1); // the kit stands with z up
    // The direction may not be vertical, or its cross product with the up vector vanishes.
    Vec3 f = v3norm(direction), right = v3norm(v3cross(f, cam.up)), up = v3cross(right, f);
    Vec3 lo = corners[0], hi = corners[0];
    for (int i = 1; i < n; i++) {
        lo = v3(fminf(lo.x, corners[i].x), fminf(lo.y, corners[i].y), fminf(lo.z, corners[i].z));
        hi = v3(fmaxf(hi.x, corners[i].x), fmaxf(hi.y, corners[i].y), fmaxf(hi.z, corners[i].z));
    }
    Vec3 target = v3scale(v3add(lo, hi), 0.5f);
    // The slopes at which a point reaches the usable edge of the picture. A margin of 0.1 keeps a
    // tenth free on every side and leaves a factor of 0.8, so margin has to stay below 0.5.
    float ty = tanf(kgRad(fovY) / 2) * (1 - 2 * margin), tx = ty * aspect;
    float distance = 0;
    // Moving the target changes the perspective and with it the distance needed, so both are
    // worked out three times, each pass starting from the last target.
    for (int pass = 0; pass < 3; pass++) {
        distance = 0;
        for (int i = 0; i < n; i++) {
            Vec3 q = v3sub(corners[i], target);
            float x = v3dot(q, right), y = v3dot(q, up), z = v3dot(q, f);
            // A corner fits if |x| is at most tx * (distance + z), which is solved here for the
            // distance. With x = 40, tx = 0.5 and z = -10 it needs 90, and (90 - 10) * 0.5 is
            // again 40. The most demanding corner decides.
            distance = fmaxf(distance, fmaxf(fabsf(x) / tx - z, fabsf(y) / ty - z));
        }
        // Centre what the camera sees.
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (int i = 0; i < n; i++) {
            Vec3 q = v3sub(corners[i], target);
            float z = distance + v3dot(q, f);
            float x = v3dot(q, right) / z, y = v3dot(q, up) / z;
            minX = fminf(minX, x), maxX = fmaxf(maxX, x), minY = fminf(minY, y),
            maxY = fmaxf(maxY, y);
        }
        // The middle of the extremes is a slope as seen from the eye. Multiplied by the distance
        // it becomes a shift in model units at the target.
        target = v3add(target, v3add(v3scale(right, (minX + maxX) / 2 * distance),
                                     v3scale(up, (minY + maxY) / 2 * distance)));
    }
    cam.target = target;
    cam.eye = v3sub(target, v3scale(f, distance));
    return cam;
}
