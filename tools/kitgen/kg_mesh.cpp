/*
 * Builds meshes in memory, derives ghosts and bounds from them, and writes them out as model text.
 * Points are numbered from 1 in the order they are added, and strips, lines, colours, normals and
 * texture coordinates refer to them by that number. Strips and lines share one packed form, a
 * count followed by that many point numbers, which the ghost, bounds and writing code all step
 * through. A mesh starts with kgMeshInit or kgMeshGhost, is filled by direct calls or through
 * kgSurface, may be turned once by kgMeshUpright, and ends with kgMeshFree.
 */
#include "tools/kitgen/kg_mesh.h"

#include "core/alloc.h"
#include "tools/kitgen/kg_io.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Strips longer than this are cut (a data line holds at most 256 tokens).
#define MESH_STRIP_MAX 120

// The destination must have room for MESH_NAME bytes. Longer names are cut to MESH_NAME - 1
// characters, and a null source gives an empty name.
static void copyName(char *dst, const char *src) {
    size_t n = src ? strlen(src) : 0;
    if (n > MESH_NAME - 1) n = MESH_NAME - 1;
    if (n) memcpy(dst, src, n);
    dst[n] = 0;
}

// Overwrites whatever was there without freeing it, so a mesh that holds data must go through
// kgMeshFree first.
void kgMeshInit(Mesh *m, const char *name) {
    memset(m, 0, sizeof *m);
    copyName(m->name, name);
}

// Leaves the layer's own pointers in place; the memset at the end of kgMeshFree clears them.
static void freeLayer(MeshLayer *l) {
    kgIntFree(&l->strips);
    kgIntFree(&l->lines);
    free(l->colors);
    free(l->normals);
    for (int i = 0; i < l->imageCount; i++) free(l->images[i].uv);
}

void kgMeshFree(Mesh *m) {
    free(m->points);
    free(m->colors);
    free(m->normals);
    for (int i = 0; i < m->layerCount; i++) freeLayer(&m->layers[i]);
    kgTextFree(&m->notes);
    memset(m, 0, sizeof *m);
}

// Returns the count after adding, which is the new point's number: the first point is 1, stored at
// index 0.
int kgMeshPoint(Mesh *m, Vec3 p) {
    kgGrow(&m->points, &m->pointCapacity, m->pointCount + 1);
    m->points[m->pointCount++] = p;
    return m->pointCount;
}

// A number outside 1 to pointCount gives the origin instead of reading past the array.
Vec3 kgMeshPointAt(const Mesh *m, int number) {
    return number >= 1 && number <= m->pointCount ? m->points[number - 1] : v3(0, 0, 0);
}

// The result points into the mesh itself, so it must not be used once the mesh is freed. When the
// layers are full a failure is counted and the last layer is returned, so callers get a usable
// pointer and need no null test. The colour's alpha is not used: transparency starts at 0 and is
// set by the caller afterwards.
MeshLayer *kgMeshLayer(Mesh *m, const char *name, Rgba c, int singleSided, int mirrorAxis) {
    if (m->layerCount >= MESH_LAYERS) {
        kgFail("model %s has too many layers", m->name);
        return &m->layers[MESH_LAYERS - 1];
    }
    MeshLayer *l = &m->layers[m->layerCount++];
    memset(l, 0, sizeof *l);
    copyName(l->name, name);
    l->color[0] = c.r, l->color[1] = c.g, l->color[2] = c.b;
    l->singleSided = singleSided;
    l->mirrorAxis = mirrorAxis;
    return l;
}

static MeshColor colorOf(int point, Rgba c) {
    MeshColor r;
    r.point = point;
    r.r = (unsigned char)lrintf(kgClamp(c.r, 0, 1) * 255);
    r.g = (unsigned char)lrintf(kgClamp(c.g, 0, 1) * 255);
    r.b = (unsigned char)lrintf(kgClamp(c.b, 0, 1) * 255);
    r.a = (unsigned char)lrintf(kgClamp(c.a, 0, 1) * 255);
    return r;
}

// The vector is stored at unit length whichever form is asked for; angles just selects how
// writeNormals prints it.
static MeshNormal normalOf(int point, Vec3 n, int angles) {
    MeshNormal r;
    r.point = point;
    r.n = v3norm(n);
    r.angles = angles;
    return r;
}

// Mesh-wide colours and normals serve as the fallback for layers that have none of their own for a
// point. Entries are appended without looking for duplicates, and the lookup functions take the
// first match.
void kgMeshColor(Mesh *m, int point, Rgba c) {
    kgGrow(&m->colors, &m->colorCapacity, m->colorCount + 1);
    m->colors[m->colorCount++] = colorOf(point, c);
}

void kgMeshNormal(Mesh *m, int point, Vec3 n, int angles) {
    kgGrow(&m->normals, &m->normalCapacity, m->normalCount + 1);
    m->normals[m->normalCount++] = normalOf(point, n, angles);
}

// A mesh takes at most 16 children, and a further one is ignored without counting a failure.
void kgMeshChild(Mesh *m, const char *name) {
    if (m->childCount >= 16) return;
    MeshChild *c = &m->children[m->childCount++];
    copyName(c->name, name);
    c->position = v3(0, 0, 0);
}

void kgMeshCollide(Mesh *m, const char *name, const char *shape, Vec3 position, Vec3 size) {
    if (m->collideCount >= 4) return;
    MeshCollide *c = &m->collides[m->collideCount++];
    copyName(c->name, name);
    // Only the pointer is kept, so the shape string must outlive the mesh; the name is copied.
    c->shape = shape;
    c->position = position;
    c->size = size;
}

// Stores the count and then the points: 7, 8, 9 becomes 3, 7, 8, 9.
static void pushRun(IntArray *a, const int *points, int count) {
    kgIntPush(a, count);
    for (int i = 0; i < count; i++) kgIntPush(a, points[i]);
}

// Cuts a run longer than a record holds into runs that share their last
// `shared` points with the next, so no triangle or segment is lost at a cut.
static void pushRuns(IntArray *a, const int *points, int count, int shared) {
    // With 200 points and 2 shared, the first run holds indices 0 to 119 and the second starts at
    // 118 and holds the remaining 82. With 1 shared, the second starts at 119 and holds 81.
    int start = 0;
    while (count - start > MESH_STRIP_MAX) {
        pushRun(a, points + start, MESH_STRIP_MAX);
        start += MESH_STRIP_MAX - shared;
    }
    pushRun(a, points + start, count - start);
}

// Each cut moves on by MESH_STRIP_MAX - 2, here 118, so MESH_STRIP_MAX has to stay even. Runs of
// fewer than three points hold no triangle and are dropped, which kgSurface relies on between
// neighbouring holes.
void kgLayerStrip(MeshLayer *l, const int *points, int count) {
    if (count < 3) return;
    // A strip cut at an even vertex keeps the winding of its triangles.
    pushRuns(&l->strips, points, count, 2);
}

void kgLayerLine(MeshLayer *l, const int *points, int count) {
    if (count < 2) return;
    pushRuns(&l->lines, points, count, 1);
}

void kgLayerColor(MeshLayer *l, int point, Rgba c) {
    kgGrow(&l->colors, &l->colorCapacity, l->colorCount + 1);
    l->colors[l->colorCount++] = colorOf(point, c);
}

void kgLayerNormal(MeshLayer *l, int point, Vec3 n, int angles) {
    kgGrow(&l->normals, &l->normalCapacity, l->normalCount + 1);
    l->normals[l->normalCount++] = normalOf(point, n, angles);
}

// The order of calls fixes the slot: kgMeshWrite numbers a layer's images from 1 in the order they
// were added. When the images are full it behaves as kgMeshLayer does, counting a failure and
// returning the last one.
MeshImage *kgLayerImage(MeshLayer *l, const char *file, int kind, int axisU, int axisV,
                        float strength) {
    if (l->imageCount >= MESH_IMAGES) {
        kgFail("layer %s has too many images", l->name);
        return &l->images[MESH_IMAGES - 1];
    }
    MeshImage *im = &l->images[l->imageCount++];
    memset(im, 0, sizeof *im);
    copyName(im->file, file);
    im->kind = kind;
    im->axisU = axisU;
    im->axisV = axisV;
    im->strength = strength;
    return im;
}

void kgImageUv(MeshImage *im, int point, float u, float v) {
    kgGrow(&im->uv, &im->uvCapacity, im->uvCount + 1);
    MeshUv *t = &im->uv[im->uvCount++];
    t->point = point, t->u = u, t->v = v;
}

void kgImageKey(MeshImage *im, unsigned char r, unsigned char g, unsigned char b) {
    // A flag of its own is needed because 0, 0, 0 is a valid key colour.
    im->keyed = 1;
    im->key[0] = r, im->key[1] = g, im->key[2] = b;
}

// The layer's own normals win over the mesh-wide ones, and l may be null to search just the
// latter. When nothing matches it returns 0 and leaves out untouched. Each call is a linear
// search.
int kgFindNormal(const Mesh *m, const MeshLayer *l, int point, Vec3 *out) {
    for (int i = 0; l && i < l->normalCount; i++)
        if (l->normals[i].point == point) return *out = l->normals[i].n, 1;
    for (int i = 0; i < m->normalCount; i++)
        if (m->normals[i].point == point) return *out = m->normals[i].n, 1;
    return 0;
}

static Rgba fromColor(const MeshColor *c) {
    return kgRgba(c->r / 255.0f, c->g / 255.0f, c->b / 255.0f, c->a / 255.0f);
}

// Looks in the layer, then in the mesh, then falls back to the layer's base colour with its
// transparency turned into alpha, so 0.8 gives 0.2. Unlike in kgFindNormal, the layer must not be
// null.
Rgba kgFindColor(const Mesh *m, const MeshLayer *l, int point) {
    for (int i = 0; i < l->colorCount; i++)
        if (l->colors[i].point == point) return fromColor(&l->colors[i]);
    for (int i = 0; i < m->colorCount; i++)
        if (m->colors[i].point == point) return fromColor(&m->colors[i]);
    return kgRgba(l->color[0], l->color[1], l->color[2], 1 - l->transparency);
}

// Surfaces

static Vec3 evalAt(const Surface *s, float u, float v) {
    return s->f(u, v, s->user);
}

// Crosses two central differences taken a thousandth of the range to either side. At the patch's
// edges this samples slightly outside u0..u1 and v0..v1, so the surface function must accept such
// values. The result is not normalised, because its length tells kgSurfaceNormal whether the spot
// is degenerate. An outward of 0 counts as 1.
static Vec3 rawNormal(const Surface *s, float u, float v) {
    float du = (s->u1 - s->u0) * 1e-3f, dv = (s->v1 - s->v0) * 1e-3f;
    Vec3 pu = v3sub(evalAt(s, u + du, v), evalAt(s, u - du, v));
    Vec3 pv = v3sub(evalAt(s, u, v + dv), evalAt(s, u, v - dv));
    return v3scale(v3cross(pu, pv), s->outward != 0 ? s->outward : 1.0f);
}

Vec3 kgSurfaceNormal(const Surface *s, float u, float v) {
    Vec3 n = rawNormal(s, u, v);
    // The limit grows with the patch's size, so small and large surfaces are judged alike. A flat
    // 1 by 1 patch has a raw normal of length about 4e-6 against a limit of about 4e-9. The small
    // constant keeps the limit above zero when both spans vanish, as for a surface shrunk to a
    // point.
    float scale = v3len(v3sub(evalAt(s, s->u1, v), evalAt(s, s->u0, v))) +
                  v3len(v3sub(evalAt(s, u, s->v1), evalAt(s, u, s->v0))) + 1e-6f;
    if (v3len(n) > scale * scale * 1e-9f) return v3norm(n);
    // A pole (a radius that shrinks to nothing): take the normal just inside.
    float mu = (s->u0 + s->u1) / 2, mv = (s->v0 + s->v1) / 2;
    // Moves 1 to 4 per cent of the way towards the middle of the range, trying u and then v at
    // each step, and takes the first usable normal.
    for (int k = 1; k <= 4; k++) {
        float t = 0.01f * k;
        n = rawNormal(s, u + (mu - u) * t, v);
        if (v3len(n) > scale * scale * 1e-9f) return v3norm(n);
        n = rawNormal(s, u, v + (mv - v) * t);
        if (v3len(n) > scale * scale * 1e-9f) return v3norm(n);
    }
    return v3(0, 0, 1);
}

// Gives the direction that normals at p should roughly follow. Orient 2 measures from the line
// through ref along refAxis, by removing the part of the vector along the axis. Other positive
// values measure from the point ref, and a negative value points towards it.
static Vec3 awayFrom(const Surface *s, Vec3 p) {
    Vec3 d = v3sub(p, s->ref);
    if (s->orient == 2) {
        Vec3 a = v3norm(s->refAxis);
        d = v3sub(d, v3scale(a, v3dot(d, a)));
    }
    return s->orient < 0 ? v3scale(d, -1) : d;
}

// Samples the surface on an nu by nv grid, adds a new point and normal for every node, and joins
// the nodes into strips that run along v. Node (i, j) sits at index i * nv + j throughout. Both
// counts must be at least 2, as the parameter steps divide by the count less one. The caller
// releases the returned patch with kgPatchFree.
Patch kgSurface(Mesh *m, MeshLayer *l, const Surface *s) {
    Patch p;
    p.nu = s->nu, p.nv = s->nv;
    int total = p.nu * p.nv;
    p.point = (int *)nivoMalloc(sizeof(int) * total);
    p.u = (float *)nivoMalloc(sizeof(float) * p.nu);
    p.v = (float *)nivoMalloc(sizeof(float) * p.nv);
    Vec3 *normal = (Vec3 *)nivoMalloc(sizeof(Vec3) * total);
    Vec3 *position = (Vec3 *)nivoMalloc(sizeof(Vec3) * total);
    for (int i = 0; i < p.nu; i++) p.u[i] = kgLerp(s->u0, s->u1, (float)i / (p.nu - 1));
    for (int j = 0; j < p.nv; j++) p.v[j] = kgLerp(s->v0, s->v1, (float)j / (p.nv - 1));
    double side = 0;
    for (int i = 0; i < p.nu; i++)
        for (int j = 0; j < p.nv; j++) {
            int k = i * p.nv + j;
            normal[k] = kgSurfaceNormal(s, p.u[i], p.v[j]);
            position[k] = evalAt(s, p.u[i], p.v[j]);
            // All nodes vote together, so a few normals that lean the wrong way cannot flip the
            // patch. The vote uses positions before the offset is added, so ref is in the
            // surface's own coordinates.
            if (s->orient) side += v3dot(normal[k], awayFrom(s, position[k]));
        }
    if (s->orient && side < 0)
        for (int k = 0; k < total; k++) normal[k] = v3scale(normal[k], -1);
    for (int i = 0; i < p.nu; i++)
        for (int j = 0; j < p.nv; j++) {
            int k = i * p.nv + j;
            // Lifting comes after any flip above, so that a positive lift moves the surface
            // towards its final outside.
            Vec3 q = v3add(v3add(position[k], s->offset), v3scale(normal[k], s->lift));
            int number = kgMeshPoint(m, q);
            p.point[k] = number;
            if (s->modelNormals)
                kgMeshNormal(m, number, normal[k], s->angleNormals);
            else
                kgLayerNormal(l, number, normal[k], s->angleNormals);
        }
    free(position);
    // Which of the two strip orders puts the outside clockwise, judged over
    // the whole patch so that a pole's thin triangles cannot mislead.
    double sense = 0;
    for (int i = 0; i + 1 < p.nu; i++)
        for (int j = 0; j + 1 < p.nv; j++) {
            Vec3 a = kgMeshPointAt(m, p.point[i * p.nv + j]);
            Vec3 b = kgMeshPointAt(m, p.point[(i + 1) * p.nv + j]);
            Vec3 c = kgMeshPointAt(m, p.point[i * p.nv + j + 1]);
            // Positive when a, b, c turn counter-clockwise seen from the side the normal points
            // to. Strips that began with a would then show that winding, so swap puts b first.
            sense += v3dot(v3cross(v3sub(b, a), v3sub(c, a)), normal[i * p.nv + j]);
        }
    int swap = sense > 0;
    // Room for the longest run, one whole row of cells without a hole at two points a column.
    int *run = (int *)nivoMalloc(sizeof(int) * 2 * p.nv);
    for (int i = 0; i + 1 < p.nu; i++) {
        int n = 0;
        for (int j = 0; j < p.nv; j++) {
            int open = 1;
            if (j + 1 < p.nv && s->hole) {
                float uc = (p.u[i] + p.u[i + 1]) / 2, vc = (p.v[j] + p.v[j + 1]) / 2;
                // The hole test is made at the middle of the cell, so a cell is either kept or
                // left out whole.
                open = !s->hole(uc, vc, s->holeUser);
            }
            int a = p.point[i * p.nv + j], b = p.point[(i + 1) * p.nv + j];
            run[n++] = swap ? b : a;
            run[n++] = swap ? a : b;
            // A hole ends the strip at this column, and the next begins afresh at the column after
            // it. With five columns and a hole between the third and fourth, the strips have 6 and
            // 4 points. Two hole cells in a row leave a run of just 2 points, which kgLayerStrip
            // drops.
            if (!open || j + 1 == p.nv) {
                kgLayerStrip(l, run, n);
                n = 0;
            }
        }
    }
    free(run);
    free(normal);
    return p;
}

// The point numbers go, but the points themselves stay in the mesh.
void kgPatchFree(Patch *p) {
    free(p->point);
    free(p->u);
    free(p->v);
    memset(p, 0, sizeof *p);
}

// Maps the patch's own parameter range onto uA..uB and vA..vB, so s must be the surface the patch
// was made from. Giving the larger value first mirrors the picture.
void kgPatchUv(const Patch *p, const Surface *s, MeshImage *image, float uA, float uB, float vA,
               float vB) {
    for (int i = 0; i < p->nu; i++)
        for (int j = 0; j < p->nv; j++) {
            float tu = (p->u[i] - s->u0) / (s->u1 - s->u0);
            float tv = (p->v[j] - s->v0) / (s->v1 - s->v0);
            kgImageUv(image, p->point[i * p->nv + j], kgLerp(uA, uB, tu), kgLerp(vA, vB, tv));
        }
}

// Upright

Vec3 kgUpright(Vec3 v) {
    return v3(v.x, -v.z, v.y);
}

// An axis code after the turn: y becomes z; z becomes -y, which reverses a
// planar coordinate along it.
static int uprightAxis(int code) {
    // Indexed by the axis code, so its order must follow the values of the AXIS_ constants. Codes
    // outside 0 to 6 are passed through unchanged.
    static const int turned[7] = {AXIS_NONE,  AXIS_X,     AXIS_Z, AXIS_NEG_Y,
                                  AXIS_NEG_X, AXIS_NEG_Z, AXIS_Y};
    return code >= 0 && code <= 6 ? turned[code] : code;
}

// Must be applied once to a mesh, as a second call would turn it a further quarter. Child
// positions are left alone: kgMeshChild puts them at the origin, which the turn does not move.
void kgMeshUpright(Mesh *m) {
    for (int i = 0; i < m->pointCount; i++) m->points[i] = kgUpright(m->points[i]);
    for (int i = 0; i < m->normalCount; i++) m->normals[i].n = kgUpright(m->normals[i].n);
    for (int k = 0; k < m->layerCount; k++) {
        MeshLayer *l = &m->layers[k];
        for (int i = 0; i < l->normalCount; i++) l->normals[i].n = kgUpright(l->normals[i].n);
        // Mirroring negates a coordinate, whatever its sign: y and z swap.
        if (l->mirrorAxis == AXIS_Y || l->mirrorAxis == AXIS_Z) l->mirrorAxis ^= AXIS_Y ^ AXIS_Z;
        for (int i = 0; i < l->imageCount; i++) {
            l->images[i].axisU = uprightAxis(l->images[i].axisU);
            l->images[i].axisV = uprightAxis(l->images[i].axisV);
        }
    }
    for (int i = 0; i < m->collideCount; i++) {
        MeshCollide *c = &m->collides[i];
        c->position = kgUpright(c->position);
        // Sizes are extents without a sign, so y and z change places and nothing is negated.
        c->size = v3(c->size.x, c->size.z, c->size.y);
    }
}

// Ghosts

static void runsInto(IntArray *to, const IntArray *from) {
    for (int i = 0; i < from->count; i++) kgIntPush(to, from->v[i]);
}

// Copies all points in order, so the source's point numbers stay valid in the ghost. Layers are
// merged by mirror axis and sidedness into at most eight, all in the one colour and transparency.
// Colours, images, notes and collision shapes are not carried over. The ghost is initialised here
// and must not already hold data.
void kgMeshGhost(const Mesh *src, Mesh *ghost, const char *name, Rgba colour, float transparency) {
    kgMeshInit(ghost, name);
    for (int i = 0; i < src->pointCount; i++) kgMeshPoint(ghost, src->points[i]);
    // One entry more than there are points, because the arrays are indexed by point numbers that
    // start at 1.
    Vec3 *normal = (Vec3 *)nivoCalloc((size_t)src->pointCount + 1, sizeof(Vec3));
    char *has = (char *)nivoCalloc((size_t)src->pointCount + 1, 1);
    for (int i = 0; i < src->normalCount; i++) {
        int p = src->normals[i].point;
        if (p >= 1 && p <= src->pointCount) normal[p] = src->normals[i].n, has[p] = 1;
    }
    char *written = (char *)nivoCalloc((size_t)src->pointCount + 1, 1);
    static const char *names[4][2] = {{"ghost_open", "ghost"},
                                      {"ghost_mirror_x_open", "ghost_mirror_x"},
                                      {"ghost_mirror_y_open", "ghost_mirror_y"},
                                      {"ghost_mirror_z_open", "ghost_mirror_z"}};
    // The axis value is compared with mirrorAxis and also picks the name, and sided is compared
    // exactly, so singleSided must be 0 or 1 for a layer to be picked up.
    for (int axis = 0; axis <= 3; axis++)
        for (int sided = 1; sided >= 0; sided--) {
            MeshLayer *g = NULL;
            // Normals are written per merged layer, so a point shared by two of them needs one in
            // each.
            memset(written, 0, (size_t)src->pointCount + 1);
            for (int k = 0; k < src->layerCount; k++) {
                const MeshLayer *l = &src->layers[k];
                if (l->mirrorAxis != axis || l->singleSided != sided) continue;
                if (!l->strips.count && !l->lines.count) continue;
                // Made on the first layer that matches, so combinations without geometry add no
                // empty layer.
                if (!g) {
                    g = kgMeshLayer(ghost, names[axis][sided], colour, sided, axis);
                    g->transparency = transparency;
                }
                runsInto(&g->strips, &l->strips);
                runsInto(&g->lines, &l->lines);
                // Layer normals go in first because they take precedence over mesh-wide ones, and
                // the first layer to name a point decides. The strip loop below then fills in the
                // remaining points from the mesh-wide normals, which the ghost does not carry as
                // such.
                for (int i = 0; i < l->normalCount; i++) {
                    int p = l->normals[i].point;
                    if (p < 1 || p > src->pointCount || written[p]) continue;
                    kgLayerNormal(g, p, l->normals[i].n, l->normals[i].angles);
                    written[p] = 1;
                }
                // Steps from one count to the next: after a run of 3 at index 0, the next count is
                // at index 4.
                for (int i = 0; i < l->strips.count; i += l->strips.v[i] + 1)
                    for (int j = 1; j <= l->strips.v[i]; j++) {
                        int p = l->strips.v[i + j];
                        if (written[p] || !has[p]) continue;
                        kgLayerNormal(g, p, normal[p], 0);
                        written[p] = 1;
                    }
            }
        }
    for (int i = 0; i < src->childCount; i++) {
        // Two extra bytes hold the prefix in front of the longest name; kgMeshChild then cuts the
        // result to the usual length.
        char child[MESH_NAME + 2];
        snprintf(child, sizeof child, "l_%s", src->children[i].name);
        kgMeshChild(ghost, child);
    }
    free(normal);
    free(has);
    free(written);
}

// The first point sets both corners, so the caller need not initialise them.
static void widen(Vec3 *low, Vec3 *high, Vec3 p, int *first) {
    if (*first) {
        *low = *high = p;
        *first = 0;
        return;
    }
    low->x = fminf(low->x, p.x), low->y = fminf(low->y, p.y), low->z = fminf(low->z, p.z);
    high->x = fmaxf(high->x, p.x), high->y = fmaxf(high->y, p.y), high->z = fmaxf(high->z, p.z);
}

static Vec3 mirrored(Vec3 p, int axis) {
    if (axis == AXIS_X) p.x = -p.x;
    if (axis == AXIS_Y) p.y = -p.y;
    if (axis == AXIS_Z) p.z = -p.z;
    return p;
}

// Counts just the points that a strip or line uses, and for mirrored layers their reflections too,
// so unused points do not widen the box. Returns 0 and leaves both corners untouched when no strip
// or line exists.
int kgMeshBounds(const Mesh *m, Vec3 *low, Vec3 *high) {
    int first = 1;
    for (int k = 0; k < m->layerCount; k++) {
        const MeshLayer *l = &m->layers[k];
        const IntArray *runs[2] = {&l->strips, &l->lines};
        for (int r = 0; r < 2; r++)
            for (int i = 0; i < runs[r]->count; i += runs[r]->v[i] + 1)
                for (int j = 1; j <= runs[r]->v[i]; j++) {
                    Vec3 p = kgMeshPointAt(m, runs[r]->v[i + j]);
                    widen(low, high, p, &first);
                    if (l->mirrorAxis) widen(low, high, mirrored(p, l->mirrorAxis), &first);
                }
    }
    return !first;
}

// Writing

static const char *axisWord(int axis) {
    static const char *const words[] = {MDL_WORD_X,     MDL_WORD_X,     MDL_WORD_Y,    MDL_WORD_Z,
                                        MDL_WORD_NEG_X, MDL_WORD_NEG_Y, MDL_WORD_NEG_Z};
    // No axis, or a code out of range, is written as x.
    return axis >= 1 && axis <= 6 ? words[axis] : MDL_WORD_X;
}

// The adjustment below means that black, 0 0 0, is written as 2 0 0, a difference too small to
// see.
static void writeColors(TextBuffer *b, const MeshColor *c, int count) {
    if (!count) return;
    kgTextAdd(b, MDL_WORD_COLORS "\n");
    for (int i = 0; i < count; i++) {
        int r = c[i].r, g = c[i].g, bl = c[i].b;
        // Values of 1 and less would read as fractions of one: keep them bytes.
        if (r <= 1 && g <= 1 && bl <= 1) r = 2;
        kgTextAdd(b, "%d %d %d %d %d\n", c[i].point, r, g, bl, c[i].a);
    }
}

static void writeNormals(TextBuffer *b, const MeshNormal *n, int count) {
    if (!count) return;
    kgTextAdd(b, MDL_WORD_NORMALS "\n");
    for (int i = 0; i < count; i++) {
        kgTextAdd(b, "%d ", n[i].point);
        // The azimuth turns from x towards y and the elevation rises towards z, both in degrees:
        // (0, 1, 0) gives 90 and 0, and (0, 0, 1) gives 0 and 90.
        if (n[i].angles) {
            float azimuth = atan2f(n[i].n.y, n[i].n.x) * 180 / KG_PI;
            // Rounding can leave a unit vector's z just past 1, where asinf would give NaN; hence
            // the clamp.
            float elevation = asinf(kgClamp(n[i].n.z, -1, 1)) * 180 / KG_PI;
            kgTextNumber(b, azimuth, 2);
            kgTextAdd(b, " ");
            kgTextNumber(b, elevation, 2);
        } else {
            kgTextNumber(b, n[i].n.x, 4);
            kgTextAdd(b, " ");
            kgTextNumber(b, n[i].n.y, 4);
            kgTextAdd(b, " ");
            kgTextNumber(b, n[i].n.z, 4);
        }
        kgTextAdd(b, "\n");
    }
}

// Each run becomes one line that starts with a form number. The strip 5, 6, 7 is written as "0 5 6
// 7", while a line through the same points keeps the general form, "2 5 6 7".
static void writeRuns(TextBuffer *b, const char *keyword, const IntArray *runs, int triangles) {
    if (!runs->count) return;
    kgTextAdd(b, "%s\n", keyword);
    for (int i = 0; i < runs->count; i += runs->v[i] + 1) {
        int n = runs->v[i];
        // The short forms of three- and four-point strips read the same.
        kgTextAdd(b, "%d", triangles && n == 3 ? 0 : triangles && n == 4 ? 1 : 2);
        for (int j = 1; j <= n; j++) kgTextAdd(b, " %d", runs->v[i + j]);
        kgTextAdd(b, "\n");
    }
}

static void writeImage(TextBuffer *b, const MeshImage *im, int slot) {
    // Mirror and alpha pictures first: setting them resets the slot's
    // strength, which the main picture then sets for good.
    if (im->mirrorFile[0]) {
        if (slot == 1)
            kgTextAdd(b, MDL_WORD_MIRRORIMAGE " %s\n", im->mirrorFile);
        else
            kgTextAdd(b, MDL_WORD_IMAGE " %d %s " MDL_WORD_MIRROR "\n", slot, im->mirrorFile);
    }
    if (im->alphaFile[0])
        kgTextAdd(b, MDL_WORD_IMAGE " %d %s " MDL_WORD_ALPHA "\n", slot, im->alphaFile);
    // Decal and smooth images leave out a strength of 1; the other kinds write theirs whatever it
    // is. Of these, only reflect and additive images have the form without a slot number, chosen
    // by asStatement.
    switch (im->kind) {
        case IMAGE_DECAL:
        case IMAGE_SMOOTH:
            kgTextAdd(b, MDL_WORD_IMAGE " %d %s %s %s %s", slot, im->file,
                      im->kind == IMAGE_DECAL ? MDL_WORD_DECAL : MDL_WORD_SMOOTH,
                      axisWord(im->axisU), axisWord(im->axisV));
            if (im->strength != 1.0f) {
                kgTextAdd(b, " ");
                kgTextNumber(b, im->strength, 3);
            }
            kgTextAdd(b, "\n");
            break;
        case IMAGE_REFLECT:
        case IMAGE_ADDITIVE:
            if (im->asStatement) {
                kgTextAdd(b, MDL_WORD_REFLECT " %s ", im->file);
                kgTextNumber(b, im->strength, 3);
                kgTextAdd(b, im->kind == IMAGE_ADDITIVE ? " " MDL_WORD_ADD "\n" : "\n");
            } else {
                kgTextAdd(b, MDL_WORD_IMAGE " %d %s %s ", slot, im->file,
                          im->kind == IMAGE_ADDITIVE ? MDL_WORD_ADDITIVE : MDL_WORD_REFLECT);
                kgTextNumber(b, im->strength, 3);
                kgTextAdd(b, "\n");
            }
            break;
        case IMAGE_CUBEMAP:
            kgTextAdd(b, MDL_WORD_IMAGE " %d %s " MDL_WORD_CUBEMAP " ", slot, im->file);
            kgTextNumber(b, im->strength, 3);
            kgTextAdd(b, "\n");
            break;
    }
    if (im->keyed)
        kgTextAdd(b, MDL_WORD_INVISIBLE " %d %d %d %d\n", im->key[0], im->key[1], im->key[2], slot);
    if (im->uvCount) {
        kgTextAdd(b, MDL_WORD_UVEES " %d\n", slot);
        for (int i = 0; i < im->uvCount; i++) {
            kgTextAdd(b, "%d ", im->uv[i].point);
            kgTextNumber(b, im->uv[i].u, 4);
            kgTextAdd(b, " ");
            kgTextNumber(b, im->uv[i].v, 4);
            kgTextAdd(b, "\n");
        }
    }
}

static void writeVector(TextBuffer *b, Vec3 v, int decimals) {
    kgTextNumber(b, v.x, decimals);
    kgTextAdd(b, " ");
    kgTextNumber(b, v.y, decimals);
    kgTextAdd(b, " ");
    kgTextNumber(b, v.z, decimals);
}

// Builds the whole text in memory and writes it in one call. Mesh-wide colours and normals come
// before the first layer statement, and what belongs to a layer follows its own statement.
int kgMeshWrite(const Mesh *m, const char *relative) {
    TextBuffer b = {};
    if (m->notes.length) kgTextAdd(&b, "%s", m->notes.text);
    kgTextAdd(&b, MDL_WORD_VERSION " 1.0\n");
    if (m->pointCount) {
        kgTextAdd(&b, MDL_WORD_POINTS "\n");
        for (int i = 0; i < m->pointCount; i++) {
            // Numbers by position, which matches what kgMeshPoint returned. Coordinates keep two
            // decimals, so points closer than that can coincide in the file.
            kgTextAdd(&b, "%d ", i + 1);
            writeVector(&b, m->points[i], 2);
            kgTextAdd(&b, "\n");
        }
    }
    writeColors(&b, m->colors, m->colorCount);
    writeNormals(&b, m->normals, m->normalCount);
    for (int k = 0; k < m->layerCount; k++) {
        const MeshLayer *l = &m->layers[k];
        kgTextAdd(&b, MDL_WORD_LAYER " %s ", l->name);
        for (int c = 0; c < 3; c++) {
            kgTextNumber(&b, l->color[c], 3);
            kgTextAdd(&b, " ");
        }
        kgTextAdd(&b, "%s", l->singleSided ? MDL_WORD_SINGLESIDED : MDL_WORD_DOUBLESIDED);
        if (l->mirrorAxis) kgTextAdd(&b, " " MDL_WORD_MIRROR " %s", axisWord(l->mirrorAxis));
        kgTextAdd(&b, "\n");
        // A fully opaque layer gets no transparency line.
        if (l->transparency > 0) {
            kgTextAdd(&b, MDL_WORD_TRANSPARENCY " ");
            kgTextNumber(&b, l->transparency, 3);
            kgTextAdd(&b, "\n");
        }
        writeRuns(&b, MDL_WORD_TRIANGLES, &l->strips, 1);
        writeRuns(&b, MDL_WORD_LINES, &l->lines, 0);
        writeColors(&b, l->colors, l->colorCount);
        writeNormals(&b, l->normals, l->normalCount);
        for (int i = 0; i < l->imageCount; i++) writeImage(&b, &l->images[i], i + 1);
    }
    for (int i = 0; i < m->childCount; i++) {
        kgTextAdd(&b, MDL_WORD_CHILD " %s ", m->children[i].name);
        writeVector(&b, m->children[i].position, 2);
        kgTextAdd(&b, " 1 1 1 x0 y0 z0\n");
    }
    for (int i = 0; i < m->collideCount; i++) {
        const MeshCollide *c = &m->collides[i];
        kgTextAdd(&b, MDL_WORD_COLLIDE " %s %s ", c->name, c->shape);
        writeVector(&b, c->position, 2);
        kgTextAdd(&b, " ");
        writeVector(&b, c->size, 2);
        kgTextAdd(&b, " 1 0 0 0 1 0 0 0 1\n");
    }
    // The buffer is released whether or not the write worked; kgWrite has already counted and
    // reported a failure.
    int ok = kgWriteText(relative, &b);
    kgTextFree(&b);
    return ok;
}
