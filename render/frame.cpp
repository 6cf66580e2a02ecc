// One frame: every open model tree under its placement, the transparent
// layers put off during it drawn far to near through the depth buckets, the
// end of the build frame and the overlay pass.
#include "render/render.h"
#include "render/render_local.h"

#include <GL/gl.h>
#include <math.h>

// Opaque layers are drawn while the model trees are walked; a transparent one is only recorded
// there as a TransparentItem with its modelview matrix. mdlFillDepthBuckets then chains the
// recorded items by depth, and mdlDrawSorted draws the chains. That cycle runs twice a frame, for
// the scene and then for the overlay models, over the same list in the renderer, so
// transparentCount is set back to 0 before each. The overlay pass comes last because it replaces
// both the projection and the modelview matrix.
int mdlDrawing = 0;

// mdlDrawing turns a nested call into a no-op, since a second frame begun inside the first would
// reset the item list in use.
void mdlDrawScene(Renderer *renderer) {
    if (!renderer || mdlDrawing == 1) return;
    mdlDrawing = 1;
    renderer->frameTriangles = 0;
    renderer->frameUploads = 0;
    renderer->transparentCount = 0;
    mdlDrawText(renderer, nullptr);
    for (ModelEntry *e = (ModelEntry *)nivoTableFirst(&renderer->models, nullptr); e;
         e = (ModelEntry *)nivoTableNext(&renderer->models, nullptr))
        if (e->overlay == 0) renderer->frameTriangles += mdlDrawModel(renderer, e->model);
    renderer->frameTriangles += mdlDrawSorted(renderer);
    if (renderer->selectedId != 0) mdlDrawSelection(renderer, mdlSelectedModel(renderer));
    // From here mdlAddVertex returns -1, until mdlBuildArrays sets the flag again. Overlay models
    // come after it because mdlBuildArrays leaves them out of its vertex count.
    renderer->arraysBuilding = 0;
    renderer->frameTriangles += mdlDrawOverlayModels(renderer);
    mdlDrawMessages(renderer);
    mdlDrawing = 0;
}

// The stored index counts only if the record there still carries the model's id. On null, callers
// draw without a placement of the model's own.
static ModelInstance *existingInstance(Renderer *r, Model *model) {
    if (model->instance == -1) return nullptr;
    ModelInstance *inst = (ModelInstance *)nivoTableGetAt(&r->instances, model->instance, 0);
    return inst && inst->id == model->id ? inst : nullptr;
}

// Returns the triangles drawn now, children included; a deferred layer adds 0 here and is counted
// by mdlDrawSorted.
int mdlDrawModel(Renderer *renderer, Model *model) {
    if (!renderer || !model) return 0;
    Renderer *r = renderer;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    ModelInstance *inst = existingInstance(r, model);
    if (inst) glMultMatrixf(inst->glMatrix);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_NORMALIZE);
    glShadeModel(GL_SMOOTH);
    if (r->points && (r->selectedId == 0 || r->selectedId == model->id)) mdlDrawPoints(r, model);
    // Must follow mdlDrawPoints, which leaves GL_LIGHTING on.
    if (r->lighting && !(inst && inst->lighting == 0))
        glEnable(GL_LIGHTING);
    else
        glDisable(GL_LIGHTING);

    int triangles = 0;
    for (Layer *layer = (Layer *)nivoTableFirst(&model->layers, nullptr); layer;
         layer = (Layer *)nivoTableNext(&model->layers, nullptr)) {
        triangles += mdlDrawLayer(r, model, layer, 0, 1);
        if (layer->mirror == 1) triangles += mdlDrawLayer(r, model, layer, 1, 1);
    }
    for (ChildLink *link = (ChildLink *)nivoTableFirst(&model->children, nullptr); link;
         link = (ChildLink *)nivoTableNext(&model->children, nullptr)) {
        if (!link->model) continue;
        glPushMatrix();
        ChildInstance *ci = mdlGetChildInstance(r, link);
        // The link's placement applies first; the recursive call then multiplies in the child
        // model's own.
        if (ci) glMultMatrixf(ci->glMatrix);
        if (r->fullChildren)
            triangles += mdlDrawModel(r, link->model);
        else
            mdlDrawModelBox(r, link->model);
        glPopMatrix();
    }
    // Under the model's own placement, so the lines stay on its surface when
    // it is moved, turned or scaled.
    if (r->normals && r->selectedId == 0) mdlDrawNormals(r, model);
    glPopMatrix();
    return triangles;
}

// The range tests come before the cast, because converting an out-of-range double to int is
// undefined. Minus infinity, clipDepth's value for points at or behind the eye, lands in bucket 0
// and is drawn last; NaN is drawn first.
int mdlDepthBucket(float depth, float min, float scale) {
    if (isnan(depth)) return MDL_DEPTH_BUCKETS - 1;
    if (isinf(depth)) return depth < 0.0f ? 0 : MDL_DEPTH_BUCKETS - 1;
    double b = ((double)depth - (double)min) * (double)scale;
    if (!(b >= 0.0)) return 0;
    if (b >= MDL_DEPTH_BUCKETS - 1) return MDL_DEPTH_BUCKETS - 1;
    return (int)b;
}

// Emptying the list keeps its storage: the table only grows, to the most
// items one frame has deferred, and its slot i holds the frame's item i.
TransparentItem *mdlAddTransparentItem(Renderer *renderer) {
    if (!renderer) return nullptr;
    Table *items = &renderer->transparentItems;
    TransparentItem *item = (TransparentItem *)nivoTableGetAt(items, renderer->transparentCount, 0);
    if (!item) item = (TransparentItem *)nivoTableAdd(items, 0);
    // Counted only when an item exists, so each index below transparentCount has one and
    // frameItem's callers need no null test.
    if (item) renderer->transparentCount++;
    return item;
}

static TransparentItem *frameItem(Renderer *renderer, int i) {
    return (TransparentItem *)nivoTableGetAt(&renderer->transparentItems, i, 0);
}

// With no items the buckets keep their earlier chains, so test the result before walking them.
int mdlFillDepthBuckets(Renderer *renderer) {
    if (!renderer) return 0;
    int count = renderer->transparentCount;
    if (count == 0) return 0;
    // Appending at the tail keeps items of one bucket in the order they were deferred.
    TransparentItem *tails[MDL_DEPTH_BUCKETS];
    for (int b = 0; b < MDL_DEPTH_BUCKETS; b++) renderer->depthBuckets[b] = tails[b] = nullptr;

    int any = 0;
    float min = 0.0f, max = 0.0f;
    for (int i = 0; i < count; i++) {
        TransparentItem *it = frameItem(renderer, i);
        // One infinite depth would make the range infinite and spoil the scale for the rest.
        if (!isfinite(it->depth)) continue;
        if (!any) {
            min = max = it->depth;
            any = 1;
        } else if (it->depth < min) {
            min = it->depth;
        } else if (it->depth > max) {
            max = it->depth;
        }
    }
    float range = max - min;
    // Depths 0.5 to 1.0 give scale 4094: 0.75 falls in bucket 1023 (1023.5 cut off) and 1.0 in
    // 2047. Equal depths give scale 0 and share bucket 0.
    float scale = range > 0.0f ? 2047.0f / range : 0.0f;
    // Two finite floats of opposite sign can differ by more than a float holds; the double
    // difference still gives a usable scale.
    if (!isfinite(range)) scale = (float)(2047.0 / ((double)max - (double)min));

    for (int i = 0; i < count; i++) {
        TransparentItem *it = frameItem(renderer, i);
        int b = mdlDepthBucket(it->depth, min, scale);
        it->next = nullptr;
        if (tails[b])
            tails[b]->next = it;
        else
            renderer->depthBuckets[b] = it;
        tails[b] = it;
    }
    return count;
}

int mdlDrawSorted(Renderer *renderer) {
    if (!mdlFillDepthBuckets(renderer)) return 0;
    int triangles = 0;
    glMatrixMode(GL_MODELVIEW);
    for (int b = MDL_DEPTH_BUCKETS - 1; b >= 0; b--) {
        for (TransparentItem *it = renderer->depthBuckets[b]; it; it = it->next) {
            glPushMatrix();
            // Loaded, not multiplied: the saved matrix already holds the whole placement. It lacks
            // the mirror scale, which mdlDrawLayer applies itself.
            glLoadMatrixf(it->modelview);
            // Mode 2 draws the layer; mode 1 would defer it again.
            triangles += mdlDrawLayer(renderer, it->model, it->layer, it->mirrorPass, 2);
            glPopMatrix();
        }
    }
    return triangles;
}

int mdlDrawOverlayModels(Renderer *renderer) {
    if (!renderer) return 0;
    // Otherwise mdlDrawSorted below would draw the scene's items a second time.
    renderer->transparentCount = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    float w = viewport[2] >= 1 ? (float)viewport[2] : 1.0f;
    float h = viewport[3] >= 1 ? (float)viewport[3] : 1.0f;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit becomes one pixel, with the origin at the centre: in a viewport 800 wide, x = 400
    // maps to 1, the right edge.
    glScalef(1.0f / (0.5f * w), 1.0f / (0.5f * h), 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    int triangles = 0;
    for (ModelEntry *e = (ModelEntry *)nivoTableFirst(&renderer->models, nullptr); e;
         e = (ModelEntry *)nivoTableNext(&renderer->models, nullptr))
        if (e->overlay != 0) triangles += mdlDrawModel(renderer, e->model);
    triangles += mdlDrawSorted(renderer);
    return triangles;
}

// Always returns 0, as boxes do not count as triangles.
int mdlDrawModelBox(Renderer *renderer, Model *model) {
    if (!renderer || !model) return 0;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    ModelInstance *inst = existingInstance(renderer, model);
    if (inst) glMultMatrixf(inst->glMatrix);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_NORMALIZE);
    glShadeModel(GL_SMOOTH);
    float lo[3], hi[3];
    for (int i = 0; i < 3; i++) {
        float h = (model->boundsMax[i] - model->boundsMin[i]) * 0.5f;
        float c = model->boundsMin[i] + h;
        lo[i] = c - h;
        hi[i] = c + h;
    }
    glColor4fv(renderer->pointColor);
    // Ten points trace nine edges: the face at lo[2], one edge across, then the face at hi[2]. The
    // GL_LINES block adds the other three.
    glBegin(GL_LINE_STRIP);
    glVertex3f(lo[0], lo[1], lo[2]);
    glVertex3f(lo[0], hi[1], lo[2]);
    glVertex3f(hi[0], hi[1], lo[2]);
    glVertex3f(hi[0], lo[1], lo[2]);
    glVertex3f(lo[0], lo[1], lo[2]);
    glVertex3f(lo[0], lo[1], hi[2]);
    glVertex3f(lo[0], hi[1], hi[2]);
    glVertex3f(hi[0], hi[1], hi[2]);
    glVertex3f(hi[0], lo[1], hi[2]);
    glVertex3f(lo[0], lo[1], hi[2]);
    glEnd();
    glBegin(GL_LINES);
    glVertex3f(lo[0], hi[1], lo[2]);
    glVertex3f(lo[0], hi[1], hi[2]);
    glVertex3f(hi[0], hi[1], lo[2]);
    glVertex3f(hi[0], hi[1], hi[2]);
    glVertex3f(hi[0], lo[1], lo[2]);
    glVertex3f(hi[0], lo[1], hi[2]);
    glEnd();
    for (ChildLink *link = (ChildLink *)nivoTableFirst(&model->children, nullptr); link;
         link = (ChildLink *)nivoTableNext(&model->children, nullptr)) {
        if (!link->model) continue;
        glPushMatrix();
        ChildInstance *ci = mdlGetChildInstance(renderer, link);
        if (ci) glMultMatrixf(ci->glMatrix);
        mdlDrawModelBox(renderer, link->model);
        glPopMatrix();
    }
    glPopMatrix();
    return 0;
}
