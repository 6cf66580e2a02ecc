// Selection and manipulation: one open model or child model is selected by
// id, and moves, turns (about the drag origin and along the drag vector) and
// scalings act on its placement. Also the selection and scene centres and the
// window position of a 3-D point.
#include "render/render.h"
#include "render/render_local.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <math.h>
#include <string.h>

// Passed as the first of the three points in each mdlPlaneNormal call of axisFrame. As it is the
// origin, the other two points can be read as direction vectors.
static const float mdlAxisBase[3] = {0.0f, 0.0f, 0.0f};
static const float mdlAxisUp[3] = {0.0f, 0.0f, 1.0f};
// The second reference of the axis frame, for a drag vector along z.
static const float mdlAxisSide[3] = {1.0f, 0.0f, 0.0f};

static MdlVec3 vec3(float x, float y, float z) {
    MdlVec3 v;
    v.x = x, v.y = y, v.z = z;
    return v;
}

// A component that is not a finite number counts as 0.
static float component(float value) {
    return isfinite(value) ? value : 0.0f;
}

// A copy with its components cleaned; 1 when one of them is not 0.
static int vectorSet(const float *v, float *out) {
    for (int i = 0; i < 3; i++) out[i] = component(v[i]);
    return out[0] != 0.0f || out[1] != 0.0f || out[2] != 0.0f;
}

// axisFrame uses this to tell a usable plane normal from one that came out of three points on a
// line.
static int finite3(MdlVec3 v) {
    return isfinite(v.x) && isfinite(v.y) && isfinite(v.z);
}

// Ids below 1 are refused because a selectedId of 0 stands for no selection. A failed call leaves
// the former selection in place. Only the id changes here; marks set on the parts of the former
// model stay, so call mdlClearSelection first when they should go.
int mdlSelect(Renderer *renderer, int id) {
    if (!renderer || id < 1) return 0;
    if (!mdlFindModel(renderer, id) && !mdlFindChild(renderer, id)) return 0;
    renderer->selectedId = id;
    return 1;
}

// The id is resolved afresh at every call and no model pointer is kept, so a selection whose model
// can no longer be found gives null. Top-level models are tried before child models.
Model *mdlSelectedModel(Renderer *renderer) {
    if (!renderer || renderer->selectedId == 0) return nullptr;
    Model *model = mdlFindModel(renderer, renderer->selectedId);
    if (model) return model;
    ChildLink *link = mdlFindChild(renderer, renderer->selectedId);
    return link ? link->model : nullptr;
}

// Succeeds even when nothing is selected. The marks are reset in the selected model's own tables;
// the models behind its child links are not entered, only the links lose their highlight.
int mdlClearSelection(Renderer *renderer) {
    if (!renderer) return 0;
    // Must come before selectedId is zeroed below, since the id is the only way to the model.
    Model *m = mdlSelectedModel(renderer);
    if (m) {
        for (Point *p = (Point *)nivoTableFirst(&m->points, nullptr); p;
             p = (Point *)nivoTableNext(&m->points, nullptr))
            p->selected = 0;
        for (Joint *j = (Joint *)nivoTableFirst(&m->joints, nullptr); j;
             j = (Joint *)nivoTableNext(&m->joints, nullptr))
            j->selected = 0;
        for (Layer *layer = (Layer *)nivoTableFirst(&m->layers, nullptr); layer;
             layer = (Layer *)nivoTableNext(&m->layers, nullptr)) {
            // Only the value 1 is taken back for strips and line strips; another value of
            // highlighted survives the clearing.
            for (Strip *s = (Strip *)nivoTableFirst(&layer->strips, nullptr); s;
                 s = (Strip *)nivoTableNext(&layer->strips, nullptr))
                if (s->highlighted == 1) s->highlighted = 0;
            for (LineStrip *ls = (LineStrip *)nivoTableFirst(&layer->lineStrips, nullptr); ls;
                 ls = (LineStrip *)nivoTableNext(&layer->lineStrips, nullptr))
                if (ls->highlighted == 1) ls->highlighted = 0;
        }
        for (ChildLink *link = (ChildLink *)nivoTableFirst(&m->children, nullptr); link;
             link = (ChildLink *)nivoTableNext(&m->children, nullptr))
            link->highlighted = 0;
        for (CollideObject *c = (CollideObject *)nivoTableFirst(&m->collides, nullptr); c;
             c = (CollideObject *)nivoTableNext(&m->collides, nullptr))
            c->selected = 0;
    }
    // Zeroed drag fields count as not set in mdlRotateSelected, so the next selection does not
    // turn about a point left over from this one.
    renderer->selectedId = 0;
    memset(renderer->dragOrigin, 0, sizeof(renderer->dragOrigin));
    memset(renderer->dragVector, 0, sizeof(renderer->dragVector));
    return 1;
}

// The selected model and its placement record, or 0.
static int selection(Renderer *renderer, Model **model, ModelInstance **inst) {
    *model = mdlSelectedModel(renderer);
    if (!*model) return 0;
    *inst = mdlGetInstance(renderer, *model);
    return *inst != nullptr;
}

// With a translation of 2 and x of 3, a relative move gives 5 and an absolute one 3. The matrix
// has to be rebuilt after the change, because mdlSelectedCentre and mdlSceneCentre work from
// inst->matrix and not from the translation.
int mdlMoveSelected(Renderer *renderer, float x, float y, float z, int relative) {
    Model *m;
    ModelInstance *inst;
    if (!renderer || !selection(renderer, &m, &inst)) return 0;
    const float d[3] = {x, y, z};
    for (int i = 0; i < 3; i++)
        inst->translation[i] = relative ? inst->translation[i] + d[i] : d[i];
    mdlUpdateInstanceMatrix(inst);
    mdlGrowSceneSize(renderer, m);
    return 1;
}

// A relative scaling multiplies: a scale of 2 and a factor of 3 give 6, where an absolute one
// gives 3. Once a component is 0, relative scalings keep it at 0 and only an absolute one brings
// it back.
int mdlScaleSelected(Renderer *renderer, float x, float y, float z, int relative) {
    Model *m;
    ModelInstance *inst;
    if (!renderer || !selection(renderer, &m, &inst)) return 0;
    const float s[3] = {x, y, z};
    for (int i = 0; i < 3; i++) inst->scale[i] = relative ? inst->scale[i] * s[i] : s[i];
    mdlUpdateInstanceMatrix(inst);
    mdlGrowSceneSize(renderer, m);
    return 1;
}

// The frame whose z axis is the drag vector v (rows lift, side, v). For v
// along z the usual side direction v x z vanishes, and x takes the place of z.
static void axisFrame(const float *v, float *b) {
    MdlVec3 side = mdlPlaneNormal(mdlAxisBase[0], mdlAxisBase[1], mdlAxisBase[2], mdlAxisUp[0],
                                  mdlAxisUp[1], mdlAxisUp[2], v[0], v[1], v[2]);
    if (!finite3(side))
        side = mdlPlaneNormal(mdlAxisBase[0], mdlAxisBase[1], mdlAxisBase[2], mdlAxisSide[0],
                              mdlAxisSide[1], mdlAxisSide[2], v[0], v[1], v[2]);
    // Taken from side and v, so it is perpendicular to both; with side already perpendicular to v,
    // the three rows stand at right angles to each other.
    MdlVec3 lift = mdlPlaneNormal(mdlAxisBase[0], mdlAxisBase[1], mdlAxisBase[2], side.x, side.y,
                                  side.z, v[0], v[1], v[2]);
    float unit[3] = {v[0], v[1], v[2]};
    mdlNormalize(unit);
    // The loop below writes only elements 0 to 2, 4 to 6 and 8 to 10. The identity supplies the
    // rest, so the frame carries no translation.
    nivoMatrixIdentity(b);
    const float rows[3][3] = {
        {lift.x, lift.y, lift.z}, {side.x, side.y, side.z}, {unit[0], unit[1], unit[2]}};
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) b[4 * r + c] = rows[r][c];
}

static int matrixFinite(const float *m) {
    for (int i = 0; i < 16; i++)
        if (!isfinite(m[i])) return 0;
    return 1;
}

// The whole turn is built in r and checked before the placement is touched, so a refused turn
// leaves the model as it was. In nivoMatrixMultiply the first argument acts first and the third
// receives the result, which may also be one of the operands.
int mdlRotateSelected(Renderer *renderer, const char *s0, const char *s1, const char *s2,
                      int relative) {
    Model *m;
    ModelInstance *inst;
    if (!renderer || !selection(renderer, &m, &inst)) return 0;
    Matrix r;
    nivoMatrixRotateParse(r, s0, s1, s2);
    float o[3], v[3];
    // Three zeros count as not set, and a component that is not finite becomes 0 first. The vector
    // is used only inside the branch for a set origin.
    int originSet = vectorSet(renderer->dragOrigin, o);
    int vectorIsSet = vectorSet(renderer->dragVector, v);
    if (originSet) {
        // The steps act in this order: move the drag origin to zero, enter the axis frame if there
        // is a vector, turn, leave the frame, move back. With an origin of (5, 0, 0), the point
        // (5, 0, 0) goes to zero, is not moved by the turn and returns to (5, 0, 0), so the drag
        // origin stays fixed.
        Matrix t, b, bInverse;
        nivoMatrixIdentity(t);
        nivoMatrixTranslate(t, -o[0], -o[1], -o[2]);
        if (vectorIsSet) {
            axisFrame(v, b);
            nivoMatrixInvert(b, bInverse);
            nivoMatrixMultiply(t, b, t);
        }
        nivoMatrixMultiply(t, r, r);
        if (vectorIsSet) nivoMatrixMultiply(r, bInverse, r);
        // t still holds the way in, so it is started again before it becomes the move back.
        nivoMatrixIdentity(t);
        nivoMatrixTranslate(t, o[0], o[1], o[2]);
        nivoMatrixMultiply(r, t, r);
    }
    // A turn that came out not a number would keep the model from being drawn.
    if (!matrixFinite(r)) return 0;
    // A relative turn acts after the rotation gathered so far; an absolute one replaces it.
    if (relative)
        nivoMatrixMultiply(inst->rotation, r, inst->rotation);
    else
        nivoMatrixCopy(r, inst->rotation);
    mdlUpdateInstanceMatrix(inst);
    return 1;
}

int mdlSetSelectedLighting(Renderer *renderer, int on) {
    Model *m;
    ModelInstance *inst;
    if (!renderer || !selection(renderer, &m, &inst)) return 0;
    inst->lighting = on;
    return 1;
}

// The values are stored unchecked, as mdlRotateSelected cleans its own copy. A drag vector set
// earlier is not recomputed, so set the origin before calling mdlDragTo.
int mdlSetDragOrigin(Renderer *renderer, float x, float y, float z) {
    if (!renderer) return 0;
    renderer->dragOrigin[0] = x;
    renderer->dragOrigin[1] = y;
    renderer->dragOrigin[2] = z;
    return 1;
}

MdlVec3 mdlGetDragOrigin(Renderer *renderer) {
    if (!renderer) return vec3(0.0f, 0.0f, 0.0f);
    return vec3(renderer->dragOrigin[0], renderer->dragOrigin[1], renderer->dragOrigin[2]);
}

// Keeps only the direction of the drag: from the origin (1, 0, 0) to (4, 4, 0) the difference (3,
// 4, 0) becomes (0.6, 0.8, 0). A drag to the origin itself has no direction; vectorSet takes zeros
// and components that are not finite as no vector.
int mdlDragTo(Renderer *renderer, float x, float y, float z) {
    if (!renderer) return 0;
    float *v = renderer->dragVector;
    v[0] = x - renderer->dragOrigin[0];
    v[1] = y - renderer->dragOrigin[1];
    v[2] = z - renderer->dragOrigin[2];
    mdlNormalize(v);
    return 1;
}

// The point's stored coordinates are used as they are, without the instance matrix. A null
// renderer is caught by mdlSelectedModel.
int mdlDragOriginAtPoint(Renderer *renderer, int number) {
    Model *m = mdlSelectedModel(renderer);
    if (!m) return 0;
    Point *p = mdlFindPointInTree(m, number);
    if (!p) return 0;
    return mdlSetDragOrigin(renderer, p->x, p->y, p->z);
}

// Any of x, y and z may be null, and they are left unwritten when the call returns 0.
int mdlDragToPoint(Renderer *renderer, int number, float *x, float *y, float *z) {
    Model *m = mdlSelectedModel(renderer);
    if (!m) return 0;
    Point *p = mdlFindPointInTree(m, number);
    if (!p) return 0;
    mdlDragTo(renderer, p->x, p->y, p->z);
    if (x) *x = p->x;
    if (y) *y = p->y;
    if (z) *z = p->z;
    return 1;
}

// This is the translation of the placement, not the middle of the shape; see mdlSelectedCentre for
// that. No selection gives zeros, the same as a model that was never moved.
MdlVec3 mdlSelectedPosition(Renderer *renderer) {
    Model *m;
    ModelInstance *inst;
    if (!renderer || !selection(renderer, &m, &inst)) return vec3(0.0f, 0.0f, 0.0f);
    return vec3(inst->translation[0], inst->translation[1], inst->translation[2]);
}

// Each axis is put in order first, so a box with min and max exchanged has the same centre. From 6
// and -2 come a = -2 and b = 6, and -2 + 8 * 0.5 = 2.
static MdlVec3 boxCentre(MdlBox box) {
    const float lo[3] = {box.min[0], box.min[1], box.min[2]};
    const float hi[3] = {box.max[0], box.max[1], box.max[2]};
    float c[3];
    for (int i = 0; i < 3; i++) {
        float a = lo[i] < hi[i] ? lo[i] : hi[i], b = lo[i] < hi[i] ? hi[i] : lo[i];
        c[i] = a + (b - a) * 0.5f;
    }
    return vec3(c[0], c[1], c[2]);
}

MdlVec3 mdlSelectedCentre(Renderer *renderer) {
    Model *m;
    ModelInstance *inst;
    if (!renderer || !selection(renderer, &m, &inst)) return vec3(0.0f, 0.0f, 0.0f);
    return boxCentre(mdlGetTreeBounds(m, inst->matrix));
}

// Gives the centre of the box around all models, not the mean of their centres: x ranges of 0 to 2
// and 4 to 10 join to 0 to 10 and give 5. The result is also stored in the renderer, as zeros when
// there is no model to measure.
MdlVec3 mdlSceneCentre(Renderer *renderer) {
    if (!renderer) return vec3(0.0f, 0.0f, 0.0f);
    mdlRecomputeSceneSize(renderer);
    int any = 0;
    MdlBox box;
    memset(&box, 0, sizeof(box));
    for (ModelEntry *e = (ModelEntry *)nivoTableFirst(&renderer->models, nullptr); e;
         e = (ModelEntry *)nivoTableNext(&renderer->models, nullptr)) {
        ModelInstance *inst = mdlGetInstance(renderer, e->model);
        if (!inst) continue;
        MdlBox b = mdlGetTreeBounds(e->model, inst->matrix);
        // The first box is taken whole. Growing the zeroed box instead would pull the world origin
        // in: a lone model from 4 to 6 would give 3 instead of 5.
        if (!any) {
            box = b;
            any = 1;
            continue;
        }
        for (int i = 0; i < 3; i++) {
            if (b.min[i] < box.min[i]) box.min[i] = b.min[i];
            if (b.max[i] > box.max[i]) box.max[i] = b.max[i];
        }
    }
    MdlVec3 c = vec3(0.0f, 0.0f, 0.0f);
    if (any) {
        c.x = box.min[0] + (box.max[0] - box.min[0]) * 0.5f;
        c.y = box.min[1] + (box.max[1] - box.min[1]) * 0.5f;
        c.z = box.min[2] + (box.max[2] - box.min[2]) * 0.5f;
    }
    mdlSetSceneCentre(renderer, c.x, c.y, c.z);
    return c;
}

// Reads the viewport and both matrices from OpenGL, so a context must be current and the view
// already set up. The third value of out is the window depth.
void mdlProject(const float *p, float *out) {
    if (!p || !out) return;
    GLint viewport[4] = {0, 0, 0, 0};
    GLfloat viewportF[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    GLdouble modelview[16], projection[16];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetFloatv(GL_VIEWPORT, viewportF);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    GLdouble wx = 0.0, wy = 0.0, wz = 0.0;
    // gluProject fails for a point whose clip w is 0, and the outputs are then reset.
    if (gluProject(p[0], p[1], p[2], modelview, projection, viewport, &wx, &wy, &wz) != GL_TRUE)
        wx = wy = wz = 0.0;
    out[0] = (float)wx;
    // OpenGL counts window rows from the bottom, while callers get them from the top: with a
    // height of 768, a wy of 700 becomes 68.
    out[1] = viewportF[3] - (float)wy;
    out[2] = (float)wz;
}
