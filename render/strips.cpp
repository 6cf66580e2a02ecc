// Strip drawing: each strip's range of the vertex arrays is filled the first
// time the strip is drawn in a pass after a load, with its colours, normals
// and texture coordinates frozen there, and drawn from then on from the
// arrays alone: a layer pass's strips with one glMultiDrawArrays, or one
// glDrawArrays a strip where the context is older than OpenGL 1.4. The
// reflection coordinates of a pass's strips follow the view, so they are
// worked out at every draw, under one read-back of the matrices per pass.
#include "render/render.h"
#include "render/render_local.h"

#include "core/alloc.h"

#define GL_GLEXT_PROTOTYPES 1 // glMultiDrawArrays, OpenGL 1.4
#include <GL/gl.h>
#include <GL/glext.h>

int mdlImageGroup(const Image *image) {
    if (!image) return IMAGE_GROUP_NONE;
    if (image->kind == IMAGE_DECAL || image->kind == IMAGE_SMOOTH) return IMAGE_GROUP_MAPPED;
    if (image->kind == IMAGE_CUBEMAP) return IMAGE_GROUP_CUBE;
    return IMAGE_GROUP_ENV;
}

const PointColor *mdlLayerColor(Model *model, Layer *layer, int number) {
    const PointColor *c = (const PointColor *)nivoTableFind(&layer->colors, number);
    if (!c) c = (const PointColor *)nivoTableFind(&model->colors, number);
    return c ? c : (const PointColor *)layer->color;
}

const PointNormal *mdlLayerNormal(Model *model, Layer *layer, int number) {
    const PointNormal *n = (const PointNormal *)nivoTableFind(&layer->normals, number);
    return n ? n : (const PointNormal *)nivoTableFind(&model->normals, number);
}

// Appends the strip's vertices for one pass; the first index, or -1 when the
// arrays cannot hold the whole strip (nothing of it is then kept).
static int fillStripRange(Renderer *r, Model *model, Layer *layer, Strip *strip, Image *image,
                          int pass) {
    int start = r->arrayUsed;
    int mapped = mdlImageGroup(image) == IMAGE_GROUP_MAPPED;
    for (int i = 0; i < strip->count; i++) {
        int n = strip->points[i];
        float position[3] = {0.0f, 0.0f, 0.0f}, normal[3] = {0.0f, 0.0f, 1.0f};
        float color[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        Point *p = mdlGetPoint(r, model, n);
        if (p) position[0] = p->x, position[1] = p->y, position[2] = p->z;
        if (r->lighting) {
            const PointNormal *pn = mdlLayerNormal(model, layer, n);
            if (pn) normal[0] = pn->x, normal[1] = pn->y, normal[2] = pn->z;
        }
        if (r->vertexColors) {
            const PointColor *c = mdlLayerColor(model, layer, n);
            if (c) color[0] = c->r, color[1] = c->g, color[2] = c->b, color[3] = c->a;
        }
        if (image) color[3] = color[3] - (1.0f - image->strength) * color[3];
        float u = 0.0f, v = 0.0f;
        if (mapped) {
            Uvee *uv = (Uvee *)nivoTableFind(&image->uvees, n);
            if (uv) u = uv->u, v = uv->v;
        }
        if (mdlAppendVertex(r, position, color, normal, u, v) < 0) {
            r->arrayUsed = start;
            strip->cacheSlots[pass] = MDL_RANGE_REFUSED;
            return -1;
        }
    }
    strip->cacheSlots[pass] = start;
    return start;
}

// The strip's stored range for the pass, filled now when it is not stored
// yet; -1 when there is none to draw.
static int stripRange(Renderer *r, Model *model, Layer *layer, Strip *strip, Image *image,
                      int pass) {
    int first = strip->cacheSlots[pass];
    if (first >= 0) return (long long)first + strip->count <= r->arrayUsed ? first : -1;
    if (first != MDL_RANGE_UNFILLED) return -1;
    return fillStripRange(r, model, layer, strip, image, pass);
}

// Whether strips drawn with the image show anything in this pass.
static int imageDrawn(const Renderer *renderer, const Image *image) {
    if (!image) return 1;
    if (!(image->strength >= 0.0001f)) return 0;
    int group = mdlImageGroup(image);
    return !((group == IMAGE_GROUP_CUBE || group == IMAGE_GROUP_ENV) && !renderer->reflect &&
             image->strength < 1.0f);
}

static int reflects(const Renderer *renderer, const Image *image) {
    int group = mdlImageGroup(image);
    return (group == IMAGE_GROUP_CUBE || group == IMAGE_GROUP_ENV) && renderer->reflect &&
           image->kind != IMAGE_DISPLACE;
}

// The first vertex of the strip's range with its reflection coordinates
// worked out when the pass needs them, under the pass's view when one is
// given, else under the matrices read back for this strip alone; -1 when
// the strip draws nothing.
static int drawnRange(Renderer *r, Model *model, Layer *layer, Strip *strip, Image *image, int pass,
                      const ReflectView *view) {
    if (strip->count < 3 || !strip->points) return -1;
    int first = stripRange(r, model, layer, strip, image, pass);
    if (first < 0) return -1;
    if (!reflects(r, image)) return first;
    int filled = view ? mdlFillReflectCoords(r, view, first, strip->count)
                      : mdlComputeReflectCoords(r, first, strip->count,
                                                mdlImageGroup(image) == IMAGE_GROUP_CUBE);
    return filled ? first : -1;
}

// Texturing itself is left as mdlBindImage set it, so a pass that it left
// untextured (a displacement image, a picture without pixels) never samples
// whatever texture happens to be bound.
static void enableArrays(Renderer *renderer, const Image *image) {
    if (mdlImageGroup(image) == IMAGE_GROUP_MAPPED && renderer->textures) {
        glTexCoordPointer(2, GL_FLOAT, 0, renderer->arrayTexCoords);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    } else if (reflects(renderer, image)) {
        if (mdlImageGroup(image) == IMAGE_GROUP_CUBE)
            glTexCoordPointer(3, GL_FLOAT, 0, renderer->arrayReflectCoords);
        else
            glTexCoordPointer(2, GL_FLOAT, 3 * sizeof(float), renderer->arrayReflectCoords);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glVertexPointer(3, GL_FLOAT, 0, renderer->arrayPositions);
    glColorPointer(4, GL_FLOAT, 0, renderer->arrayColors);
    glNormalPointer(GL_FLOAT, 0, renderer->arrayNormals);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    if (renderer->lighting) glEnableClientState(GL_NORMAL_ARRAY);
}

static void disableArrays(void) {
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

static GLenum stripMode(const Renderer *renderer) {
    return renderer->wireframe ? GL_LINE_STRIP : GL_TRIANGLE_STRIP;
}

static int drawStrip(Renderer *renderer, Model *model, Layer *layer, Strip *strip, Image *image,
                     int pass, const ReflectView *view) {
    if (!renderer || !model || !layer || !strip) return 0;
    if (pass < 0 || pass >= MDL_STRIP_PASSES) return 0;
    if (!imageDrawn(renderer, image)) return 0;
    int first = drawnRange(renderer, model, layer, strip, image, pass, view);
    if (first < 0) return 0;
    int count = strip->count;
    enableArrays(renderer, image);
    if (renderer->triangles) glDrawArrays(stripMode(renderer), first, count);
    if (renderer->points) {
        glDisableClientState(GL_NORMAL_ARRAY);
        glPointSize(3.0f);
        glDrawArrays(GL_POINTS, first, count);
    }
    disableArrays();
    return count - 2;
}

int mdlDrawStrip(Renderer *renderer, Model *model, Layer *layer, Strip *strip, Image *image,
                 int pass) {
    return drawStrip(renderer, model, layer, strip, image, pass, nullptr);
}

static void reserveRanges(Renderer *r, int n) {
    if (n <= r->rangeCapacity) return;
    int capacity = r->rangeCapacity ? r->rangeCapacity : 64;
    while (capacity < n) capacity *= 2;
    r->rangeFirsts = (int *)nivoRealloc(r->rangeFirsts, sizeof(int) * (size_t)capacity);
    r->rangeCounts = (int *)nivoRealloc(r->rangeCounts, sizeof(int) * (size_t)capacity);
    r->rangeCapacity = capacity;
}

static void drawRanges(Renderer *r, int n) {
    GLenum mode = stripMode(r);
    if (r->multiDraw == 1) {
        glMultiDrawArrays(mode, r->rangeFirsts, r->rangeCounts, n);
        return;
    }
    for (int i = 0; i < n; i++) glDrawArrays(mode, r->rangeFirsts[i], r->rangeCounts[i]);
}

int mdlDrawLayerStrips(Renderer *renderer, Model *model, Layer *layer, Image *image, int pass) {
    if (!renderer || !layer) return 0;
    if (renderer->multiDraw < 0) mdlCheckMultiDraw(renderer);
    int triangles = 0;
    // Nothing changes the matrices between the strips of a pass, so they
    // share one view of them.
    ReflectView view, *passView = nullptr;
    if (reflects(renderer, image) && imageDrawn(renderer, image)) {
        mdlReadReflectView(&view, mdlImageGroup(image) == IMAGE_GROUP_CUBE);
        passView = &view;
    }
    // Points go over each strip right after its triangles, so that order
    // (which decides what a tie in depth shows) keeps one call per strip.
    if (renderer->points || !model || pass < 0 || pass >= MDL_STRIP_PASSES) {
        for (Strip *s = (Strip *)nivoTableFirst(&layer->strips, nullptr); s;
             s = (Strip *)nivoTableNext(&layer->strips, nullptr))
            triangles += drawStrip(renderer, model, layer, s, image, pass, passView);
        return triangles;
    }
    if (!imageDrawn(renderer, image)) return 0;
    // Every strip of the pass shares its state: one call draws them all, as
    // the same strips drawn one after another would.
    reserveRanges(renderer, nivoTableCount(&layer->strips));
    int n = 0;
    for (Strip *s = (Strip *)nivoTableFirst(&layer->strips, nullptr); s;
         s = (Strip *)nivoTableNext(&layer->strips, nullptr)) {
        int first = drawnRange(renderer, model, layer, s, image, pass, passView);
        if (first < 0) continue;
        renderer->rangeFirsts[n] = first;
        renderer->rangeCounts[n++] = s->count;
        triangles += s->count - 2;
    }
    if (!n) return 0;
    enableArrays(renderer, image);
    if (renderer->triangles) drawRanges(renderer, n);
    disableArrays();
    return triangles;
}
