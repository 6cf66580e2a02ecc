// The client vertex arrays of the strips and the normal lines: sized and
// re-created at every load, appended to as ranges are first drawn, and the
// reflection coordinates of a range filled for the current view at each draw.
#include "render/render.h"
#include "render/render_local.h"

#include "core/alloc.h"

#include <GL/gl.h>
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Scratch coordinates of mdlEnvMapCoordsArray, 3 floats per vertex.
static float *mdlEnvScratch;
static int mdlEnvScratchCapacity;

// Vertices that the loader's count leaves out: a layer whose image slot 1 is
// missing while later slots exist also draws an untextured pass 1.
static long long missingPassVertices(Model *model) {
    long long n = 0;
    for (Layer *layer = (Layer *)nivoTableFirst(&model->layers, nullptr); layer;
         layer = (Layer *)nivoTableNext(&model->layers, nullptr)) {
        if (nivoTableCount(&layer->images) == 0 || nivoTableFind(&layer->images, 1)) continue;
        long long points = 0;
        for (Strip *s = (Strip *)nivoTableFirst(&layer->strips, nullptr); s;
             s = (Strip *)nivoTableNext(&layer->strips, nullptr))
            points += s->count;
        n += layer->mirror == 1 ? 2 * points : points;
    }
    for (ChildLink *link = (ChildLink *)nivoTableFirst(&model->children, nullptr); link;
         link = (ChildLink *)nivoTableNext(&model->children, nullptr))
        if (link->model) n += missingPassVertices(link->model);
    return n;
}

static int clampCount(long long n) {
    if (n < 0) return 0;
    return n > INT_MAX / 4 ? INT_MAX / 4 : (int)n;
}

static float *allocFloats(int vertices, int perVertex) {
    return (float *)nivoCalloc((size_t)vertices * (size_t)perVertex, sizeof(float));
}

void mdlBuildArrays(Renderer *renderer) {
    if (!renderer) return;
    long long n = 0, m = 0;
    for (ModelEntry *e = (ModelEntry *)nivoTableFirst(&renderer->models, nullptr); e;
         e = (ModelEntry *)nivoTableNext(&renderer->models, nullptr)) {
        if (e->overlay || !e->model) continue;
        mdlResetRenderCaches(e->model);
        int triangles = 0, segments = 0, links = 0, stripVertices = 0;
        mdlGatherStatistics(e->model, 0, &triangles, &segments, &links, &stripVertices);
        n += mdlCountRenderVertices(e->model) + missingPassVertices(e->model);
        // Two vertices for every strip point: one normal line each.
        m += 2LL * stripVertices;
    }
    free(renderer->arrayPositions);
    free(renderer->arrayColors);
    free(renderer->arrayNormals);
    free(renderer->arrayTexCoords);
    free(renderer->arrayReflectCoords);
    renderer->arrayPositions = renderer->arrayColors = renderer->arrayNormals = nullptr;
    renderer->arrayTexCoords = renderer->arrayReflectCoords = nullptr;
    free(renderer->normalLinePositions);
    free(renderer->normalLineColors);
    renderer->normalLinePositions = renderer->normalLineColors = nullptr;

    int vertices = clampCount(n), lineVertices = clampCount(m);
    if (vertices > 0) {
        renderer->arrayPositions = allocFloats(vertices, 3);
        renderer->arrayColors = allocFloats(vertices, 4);
        renderer->arrayNormals = allocFloats(vertices, 3);
        renderer->arrayTexCoords = allocFloats(vertices, 2);
        renderer->arrayReflectCoords = allocFloats(vertices, 3);
        glVertexPointer(3, GL_FLOAT, 0, renderer->arrayPositions);
        glColorPointer(4, GL_FLOAT, 0, renderer->arrayColors);
        glNormalPointer(GL_FLOAT, 0, renderer->arrayNormals);
        glTexCoordPointer(2, GL_FLOAT, 0, renderer->arrayTexCoords);
    }
    if (lineVertices > 0) {
        renderer->normalLinePositions = allocFloats(lineVertices, 3);
        renderer->normalLineColors = allocFloats(lineVertices, 4);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);

    renderer->arrayUsed = 0;
    renderer->arrayCapacity = vertices;
    renderer->arraysBuilding = 1;
    renderer->normalLinesUsed = 0;
    renderer->normalLinesCapacity = lineVertices;
    renderer->normalLinesBuilding = 1;
    for (ModelInstance *inst = (ModelInstance *)nivoTableFirst(&renderer->instances, nullptr); inst;
         inst = (ModelInstance *)nivoTableNext(&renderer->instances, nullptr)) {
        inst->normalLinesDirty = 1;
        inst->normalLinesStart = 0;
        inst->normalLinesCount = 0;
    }
}

int mdlAppendVertex(Renderer *renderer, const float *position, const float *color,
                    const float *normal, float u, float v) {
    if (!renderer->arrayPositions) return -1;
    if (renderer->arrayUsed >= renderer->arrayCapacity) {
        printf("woops vert limit reached = %d\n", renderer->arrayCapacity);
        return -1;
    }
    int i = renderer->arrayUsed;
    memcpy(renderer->arrayPositions + 3 * i, position, 3 * sizeof(float));
    memcpy(renderer->arrayColors + 4 * i, color, 4 * sizeof(float));
    memcpy(renderer->arrayNormals + 3 * i, normal, 3 * sizeof(float));
    renderer->arrayTexCoords[2 * i] = u;
    renderer->arrayTexCoords[2 * i + 1] = v;
    float *reflect = renderer->arrayReflectCoords + 3 * i;
    reflect[0] = reflect[1] = reflect[2] = 0.0f;
    renderer->arrayUsed = i + 1;
    return i;
}

int mdlAddVertex(Renderer *renderer, float x, float y, float z, float r, float g, float b, float a,
                 float nx, float ny, float nz, float u, float v) {
    if (!renderer || !renderer->arraysBuilding) return -1;
    const float position[3] = {x, y, z}, color[4] = {r, g, b, a}, normal[3] = {nx, ny, nz};
    return mdlAppendVertex(renderer, position, color, normal, u, v);
}

int mdlAddNormalVertex(Renderer *renderer, float x, float y, float z, float r, float g, float b) {
    if (!renderer || !renderer->normalLinesBuilding || !renderer->normalLinePositions) return -1;
    if (renderer->normalLinesUsed < renderer->normalLinesCapacity) {
        int i = renderer->normalLinesUsed;
        float *p = renderer->normalLinePositions + 3 * i;
        float *c = renderer->normalLineColors + 4 * i;
        p[0] = x, p[1] = y, p[2] = z;
        c[0] = r, c[1] = g, c[2] = b, c[3] = 1.0f;
        renderer->normalLinesUsed = i + 1;
        return i;
    }
    printf("woops normal limit reached = %d\n", renderer->normalLinesCapacity);
    if (renderer->normalLinesUsed == renderer->normalLinesCapacity)
        renderer->normalLinesBuilding = 0;
    return -1;
}

// The direction from the centre of the view to the projected point: the
// clip-space x and y divided by the point's own w, which only turns them
// round for a point behind the eye (one w for all points, from the matrix
// alone, would turn every direction of a near view round). (0, 0) at the
// centre and wherever the projection gives no finite direction.
static void viewDirection(const float *q, const float *p, float *dx, float *dy) {
    double x = (double)q[0] * p[0] + (double)q[1] * p[1] + (double)q[2] * p[2] + q[3];
    double y = (double)q[4] * p[0] + (double)q[5] * p[1] + (double)q[6] * p[2] + q[7];
    double w = (double)q[12] * p[0] + (double)q[13] * p[1] + (double)q[14] * p[2] + q[15];
    if (w < 0.0) x = -x, y = -y;
    double length = sqrt(x * x + y * y);
    if (!(length > 0.0) || !isfinite(length)) {
        *dx = *dy = 0.0f;
        return;
    }
    *dx = (float)(x / length);
    *dy = (float)(y / length);
}

void mdlReadReflectView(ReflectView *view, int cube) {
    float g[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, g);
    Matrix mv;
    nivoMatrixTranspose(g, mv);
    g[12] = g[13] = g[14] = 0.0f;
    g[3] = g[7] = g[11] = 0.0f;
    g[15] = 1.0f;
    view->cube = cube;
    if (cube) {
        Matrix r, x;
        nivoMatrixTranspose(g, r);
        nivoMatrixIdentity(x);
        nivoMatrixRotate(x, 90.0f, 0.0f, 0.0f);
        nivoMatrixMultiply(r, x, view->rotation);
        nivoMatrixIdentity(view->toClip);
        return;
    }
    nivoMatrixTranspose(g, view->rotation);
    float pg[16];
    glGetFloatv(GL_PROJECTION_MATRIX, pg);
    Matrix p;
    nivoMatrixTranspose(pg, p);
    nivoMatrixMultiply(mv, p, view->toClip);
}

// The coordinates of count vertices under the view, 3 floats each into out.
static void reflectCoords(const ReflectView *view, const float *positions, const float *normals,
                          int count, float *out) {
    if (view->cube) {
        for (int i = 0; i < count; i++)
            nivoMatrixTransformPoint(view->rotation, normals + 3 * i, out + 3 * i);
        return;
    }
    for (int i = 0; i < count; i++) {
        float n[3], dx, dy;
        nivoMatrixTransformPoint(view->rotation, normals + 3 * i, n);
        viewDirection(view->toClip, positions + 3 * i, &dx, &dy);
        float *o = out + 3 * i;
        o[0] = 1.5f + (0.375f * n[0] + 0.125f * dx);
        o[1] = 1.5f - (0.375f * n[1] + 0.125f * dy);
        o[2] = 0.0f;
    }
}

float *mdlEnvMapCoordsArray(Renderer *renderer, const float *positions, const float *normals,
                            int count, int cube) {
    (void)renderer;
    if (!mdlEnvScratch) {
        mdlEnvScratchCapacity = 32;
        mdlEnvScratch = allocFloats(mdlEnvScratchCapacity, 3);
    }
    if (count > mdlEnvScratchCapacity) {
        free(mdlEnvScratch);
        mdlEnvScratchCapacity = count;
        mdlEnvScratch = allocFloats(mdlEnvScratchCapacity, 3);
    }
    if (count <= 0 || !positions || !normals) return mdlEnvScratch;
    ReflectView view;
    mdlReadReflectView(&view, cube);
    reflectCoords(&view, positions, normals, count, mdlEnvScratch);
    return mdlEnvScratch;
}

// Whether a stored range may get reflection coordinates; prints the limit
// message for one that reaches past the arrays.
static int reflectRangeFits(const Renderer *renderer, int first, int count) {
    if (!renderer || !renderer->arrayReflectCoords) return 0;
    if (first < 0 || count < 0) return 0;
    if ((long long)first + count > renderer->arrayCapacity) {
        printf("woops reflect limit reached = %d\n", renderer->arrayCapacity);
        return 0;
    }
    return 1;
}

int mdlComputeReflectCoords(Renderer *renderer, int first, int count, int cube) {
    if (!reflectRangeFits(renderer, first, count)) return 0;
    float *c = mdlEnvMapCoordsArray(renderer, renderer->arrayPositions + 3 * first,
                                    renderer->arrayNormals + 3 * first, count, cube);
    if (c) memcpy(renderer->arrayReflectCoords + 3 * first, c, (size_t)count * 3 * sizeof(float));
    return count;
}

// Writes straight into the range: the scratch block is there for callers
// that take the coordinates without a range of their own.
int mdlFillReflectCoords(Renderer *renderer, const ReflectView *view, int first, int count) {
    if (!view || !reflectRangeFits(renderer, first, count)) return 0;
    reflectCoords(view, renderer->arrayPositions + 3 * first, renderer->arrayNormals + 3 * first,
                  count, renderer->arrayReflectCoords + 3 * first);
    return count;
}
