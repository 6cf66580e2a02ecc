#include "model/build.h"

#include "core/alloc.h"
#include "core/str.h"
#include "model/bounds.h"
#include "model/image.h"
#include "model/slots.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// The counters are shared by all models, and strips and line strips draw from the same one. They
// start at 1, so that an id of 0 can mean refused.
int mdlStripSerial = 1;
int mdlLinkSerial = 1;
int mdlCollideSerial = 1;

static const float mdlIdentity3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Above 1 becomes 1; below 0, or not a number, becomes 0.
static float mdlClamp01(float v) {
    if (v > 1.0f) v = 1.0f;
    // Written as a negated comparison because every comparison with NaN is false, which sends NaN
    // to 0 here.
    if (!(v >= 0.0f)) v = 0.0f;
    return v;
}

static int mdlZeroOrNaN(float v) {
    return v == 0.0f || isnan(v);
}

// Widens lo..hi by p as mdlWidenBox does (a NaN coordinate leaves its side as
// it is, and -0 does not replace 0), written as selects, which compile to
// min and max instructions without branches: every point of a load goes
// through here.
static inline void mdlWiden(float *lo, float *hi, const float *p) {
    for (int i = 0; i < 3; i++) {
        lo[i] = p[i] < lo[i] ? p[i] : lo[i];
        hi[i] = p[i] > hi[i] ? p[i] : hi[i];
    }
}

// ---- layers ------------------------------------------------------------------

int mdlAddLayer(Model *model, const char *name, float r, float g, float b, int singleSided,
                int mirror, int mirrorAxis) {
    if (!model || !name) return 0;
    char cut[MDL_NAME_SIZE];
    const char *key = mdlFieldName(name, cut);
    if (nivoTableFind(&model->layers, key)) {
        mdlSetError("duplicate layer name not allowed");
        return 0;
    }
    mdlTreeChanged(model);
    mdlSetError(nullptr);
    Layer *layer = (Layer *)nivoTableAdd(&model->layers, key);
    memset(layer, 0, sizeof *layer);
    nivoStrCopy(key, layer->name);
    layer->color[0] = r;
    layer->color[1] = g;
    layer->color[2] = b;
    layer->alpha = 1.0f;
    layer->singleSided = singleSided;
    layer->mirror = mirror;
    layer->mirrorAxis = mirrorAxis;
    nivoTableInit(&layer->strips, sizeof(Strip), TABLE_INT_KEY);
    nivoTableInit(&layer->lineStrips, sizeof(LineStrip), TABLE_INT_KEY);
    nivoTableInit(&layer->images, sizeof(Image), TABLE_INT_KEY);
    nivoTableInit(&layer->colors, sizeof(PointColor), TABLE_INT_KEY);
    nivoTableInit(&layer->normals, sizeof(PointNormal), TABLE_INT_KEY);
    nivoTableInit(&layer->surfaceNormals, sizeof(PointNormal), TABLE_INT_KEY);
    nivoTableInit(&layer->shaders, sizeof(Shader), TABLE_NAME_KEY);
    return 1;
}

int mdlSetLayerTransparency(Model *model, const char *layerName, float transparency) {
    // The negated comparison also refuses NaN.
    if (!model || !layerName || !(transparency >= 0.0f) || transparency > 1.0f) return 0;
    Layer *layer = mdlFindLayer(model, layerName);
    if (!layer) return 0;
    layer->alpha = 1.0f - transparency;
    // A transparency of 0.25 stores alpha 0.75 and sets the flag. A later call with 0 restores
    // alpha 1 but keeps the flag, because translucent point colours set it as well.
    if (layer->alpha != 1.0f) layer->transparent = 1;
    return 1;
}

int mdlAddShader(Model *model, const char *layerName, const char *typeWord,
                 const char *shaderName) {
    if (!model || !layerName || !typeWord || !shaderName) return 0;
    Layer *layer = mdlFindLayer(model, layerName);
    if (!layer) return 0;
    int type;
    if (strcmp(typeWord, "pixel") == 0) {
        layer->hasPixelShader = 1;
        type = SHADER_PIXEL;
    } else if (strcmp(typeWord, "vertex") == 0) {
        type = SHADER_VERTEX;
    } else {
        return 0;
    }
    char cut[MDL_NAME_SIZE];
    const char *key = mdlFieldName(shaderName, cut);
    // The name alone is the key, so adding a name again in the same layer reuses its record, with
    // the new type and the handle back at 0.
    Shader *shader = (Shader *)nivoTableAdd(&layer->shaders, key);
    shader->type = type;
    nivoStrCopy(key, shader->name);
    shader->handle = 0;
    return 1;
}

// ---- points, colours, normals ------------------------------------------------

int mdlStorePoint(Model *model, int number, float x, float y, float z) {
    if (!model || number < 1) return 0;
    mdlTreeChanged(model);
    // A point stored again widens the box from its old position too.
    int count = nivoTableCount(&model->points);
    Point *p = (Point *)nivoTableAdd(&model->points, number);
    int first = count == 0;
    if (nivoTableCount(&model->points) == count && (p->x != x || p->y != y || p->z != z))
        model->layerBoundsStale = 1;
    p->x = x;
    p->y = y;
    p->z = z;
    p->selected = 0;
    const float at[3] = {x, y, z};
    // The first point is the box (widening by it again changes nothing).
    if (first) {
        memcpy(model->boundsMin, at, sizeof at);
        memcpy(model->boundsMax, at, sizeof at);
    } else {
        mdlWiden(model->boundsMin, model->boundsMax, at);
    }
    return 1;
}

// A named layer (a non-empty name) that is missing: 1, with the lookup's
// message. Otherwise 0, and *layer is the layer or null for the model.
static int mdlMissingLayer(Model *model, const char *layerName, Layer **layer) {
    *layer = nullptr;
    if (!layerName || !layerName[0]) return 0;
    *layer = mdlFindLayer(model, layerName);
    return *layer == nullptr;
}

int mdlStoreColor(Model *model, const char *layerName, int number, float r, float g, float b,
                  float a) {
    Layer *layer = nullptr;
    // The point is checked first: its message comes before the layer's.
    if (model && number >= 1 && mdlFindPoint(model, number) &&
        mdlMissingLayer(model, layerName, &layer))
        return 0;
    return mdlStoreColorIn(model, layer, number, r, g, b, a);
}

int mdlStoreColorIn(Model *model, Layer *layer, int number, float r, float g, float b, float a) {
    if (!model || number < 1) return 0;
    if (!mdlFindPoint(model, number)) {
        mdlSetError("colour defined for an undefined point");
        return 0;
    }
    int translucent = !(a >= 1.0f);
    PointColor *c;
    if (layer) {
        c = (PointColor *)nivoTableAdd(&layer->colors, number);
        if (translucent) layer->transparent = 1;
    } else {
        c = (PointColor *)nivoTableAdd(&model->colors, number);
        // Marking walks the layers' strips, which add no entry to the colour
        // table, so c stays valid.
        if (translucent) mdlMarkLayersUsingPoint(model, number);
    }
    c->r = mdlClamp01(r);
    c->g = mdlClamp01(g);
    c->b = mdlClamp01(b);
    c->a = mdlClamp01(a);
    return 1;
}

static int mdlUsesPoint(int count, const int *points, int number) {
    for (int i = 0; i < count; i++)
        if (points[i] == number) return 1;
    return 0;
}

// One template serves both strip types because it needs only their count and points fields. It
// stops at the first strip that holds the point.
template <typename S> static int mdlStripsUsePoint(const Table *strips, int number) {
    MDL_FOR_EACH(S, s, strips) {
        if (mdlUsesPoint(s->count, s->points, number)) return 1;
    }
    return 0;
}

void mdlMarkLayersUsingPoint(Model *model, int number) {
    if (!model) return;
    MDL_FOR_EACH(Layer, layer, &model->layers) {
        // Layers already marked are skipped, which saves walking their strips. The search sees
        // only strips stored by the time of the call, and the flag is set here but not cleared.
        if (!layer->transparent && (mdlStripsUsePoint<Strip>(&layer->strips, number) ||
                                    mdlStripsUsePoint<LineStrip>(&layer->lineStrips, number)))
            layer->transparent = 1;
    }
}

int mdlStoreNormal(Model *model, const char *layerName, int surface, int number, float x, float y,
                   float z) {
    Layer *layer = nullptr;
    if (model && number >= 1 && mdlMissingLayer(model, layerName, &layer)) return 0;
    return mdlStoreNormalIn(model, layer, surface, number, x, y, z);
}

int mdlStoreNormalIn(Model *model, Layer *layer, int surface, int number, float x, float y,
                     float z) {
    if (!model || number < 1) return 0;
    if (isnan(x) || isnan(y) || isnan(z)) x = 0.0f, y = 0.0f, z = 1.0f;
    Table *table;
    if (layer) {
        table = surface ? &layer->surfaceNormals : &layer->normals;
    } else {
        table = surface ? &model->surfaceNormals : &model->normals;
    }
    float v[3] = {x, y, z};
    mdlNormalize(v);
    // A zero (or endless) vector has no direction; a NaN normal would light
    // the point at random, so it faces +z as a normal that is not a number does.
    if (!isfinite(v[0]) || !isfinite(v[1]) || !isfinite(v[2])) v[0] = 0, v[1] = 0, v[2] = 1;
    PointNormal *n = (PointNormal *)nivoTableAdd(table, number);
    n->x = v[0];
    n->y = v[1];
    n->z = v[2];
    return 1;
}

// ---- strips ------------------------------------------------------------------

// The boxes a new strip or line strip gives its layer and its model.
typedef struct MdlStripBoxes {
    // The boxes are worked out here in full before anything is stored, so a strip refused at its
    // last point has changed neither the layer nor the model.
    float layerMin[3], layerMax[3];
    float modelMin[3], modelMax[3];
} MdlStripBoxes;

// Checks a strip and works out the boxes it makes, finding each point once
// (point lookups are most of the cost of a large load). 0 when the strip is
// refused.
static int mdlCheckStrip(Model *model, Layer *layer, int count, const int *pointNumbers, int code,
                         MdlStripBoxes *boxes) {
    if (!model || !layer) return 0;
    if (count < 1 || count > INT16_MAX || !pointNumbers || code < 0 || code > 4) return 0;
    // The layer's first strip or line strip starts its box.
    int started = nivoTableCount(&layer->strips) + nivoTableCount(&layer->lineStrips) > 0;
    memcpy(boxes->layerMin, layer->boundsMin, sizeof boxes->layerMin);
    memcpy(boxes->layerMax, layer->boundsMax, sizeof boxes->layerMax);
    memcpy(boxes->modelMin, model->boundsMin, sizeof boxes->modelMin);
    memcpy(boxes->modelMax, model->boundsMax, sizeof boxes->modelMax);
    int axis = layer->mirror == 1 ? layer->mirrorAxis : 0;
    for (int i = 0; i < count; i++) {
        Point *p = mdlFindPoint(model, pointNumbers[i]);
        if (!p) return 0;
        float c[3] = {p->x, p->y, p->z};
        if (!started) {
            memcpy(boxes->layerMin, c, sizeof c);
            memcpy(boxes->layerMax, c, sizeof c);
            started = 1;
        }
        mdlWiden(boxes->layerMin, boxes->layerMax, c);
        // A mirror layer widens the model's box by its mirrored points; its
        // own points are model points, already inside.
        if (layer->mirror != 1) continue;
        if (axis >= AXIS_X && axis <= AXIS_Z) c[axis - 1] = -c[axis - 1];
        mdlWiden(boxes->modelMin, boxes->modelMax, c);
    }
    return 1;
}

static int *mdlCopyPoints(int count, const int *pointNumbers) {
    // The strip gets an array of its own, so the caller may reuse or free the numbers it passed.
    // The count is at least 1 here, as mdlCheckStrip refuses less.
    int *copy = (int *)nivoMalloc(sizeof(int) * (size_t)count);
    memcpy(copy, pointNumbers, sizeof(int) * (size_t)count);
    return copy;
}

// Strips and line strips begin with the same fields. The layer's box grows by
// the new strip alone, which equals recomputing it over all its strips as
// long as no point of the layer has been moved meanwhile, and keeps a load
// linear in its size; a moved point marks the model, and the load recomputes
// the boxes once at its end (mdlRefreshLayerBounds).
template <typename S>
static int mdlAddStripTo(Model *model, Layer *layer, int count, const int *pointNumbers, int code,
                         Table Layer::*table) {
    MdlStripBoxes boxes;
    if (!mdlCheckStrip(model, layer, count, pointNumbers, code, &boxes)) return 0;
    mdlTreeChanged(model);
    int id = mdlStripSerial++;
    S *s = (S *)nivoTableAdd(&(layer->*table), id);
    memset(s, 0, sizeof *s);
    s->points = mdlCopyPoints(count, pointNumbers);
    memcpy(model->boundsMin, boxes.modelMin, sizeof boxes.modelMin);
    memcpy(model->boundsMax, boxes.modelMax, sizeof boxes.modelMax);
    s->code = (int16_t)code;
    s->count = (int16_t)count;
    s->id = id;
    s->cacheIndex = -1;
    memcpy(layer->boundsMin, boxes.layerMin, sizeof boxes.layerMin);
    memcpy(layer->boundsMax, boxes.layerMax, sizeof boxes.layerMax);
    mdlSetLayerCentre(layer);
    return id;
}

static Layer *mdlFindLayerOrNull(Model *model, const char *layerName) {
    return model && layerName ? mdlFindLayer(model, layerName) : nullptr;
}

int mdlAddStrip(Model *model, const char *layerName, int count, const int *pointNumbers, int code) {
    return mdlAddStripIn(model, mdlFindLayerOrNull(model, layerName), count, pointNumbers, code);
}

int mdlAddStripIn(Model *model, Layer *layer, int count, const int *pointNumbers, int code) {
    return mdlAddStripTo<Strip>(model, layer, count, pointNumbers, code, &Layer::strips);
}

int mdlAddLineStrip(Model *model, const char *layerName, int count, const int *pointNumbers,
                    int code) {
    return mdlAddLineStripIn(model, mdlFindLayerOrNull(model, layerName), count, pointNumbers,
                             code);
}

int mdlAddLineStripIn(Model *model, Layer *layer, int count, const int *pointNumbers, int code) {
    return mdlAddStripTo<LineStrip>(model, layer, count, pointNumbers, code, &Layer::lineStrips);
}

// ---- texture coordinates -----------------------------------------------------

int mdlAddUvee(Model *model, const char *layerName, int slot, int number, float u, float v) {
    if (!model || !layerName) return 0;
    Layer *layer = mdlFindLayer(model, layerName);
    if (!layer) {
        mdlSetError("cannot find layer for uvee");
        return 0;
    }
    return mdlAddUveeIn(model, layer, slot, number, u, v);
}

int mdlAddUveeIn(Model *model, Layer *layer, int slot, int number, float u, float v) {
    if (!model || !layer) return 0;
    if (!mdlFindPoint(model, number)) {
        mdlSetError("uvee point not found in model");
        return 0;
    }
    Image *image = (Image *)nivoTableFind(&layer->images, slot);
    Uvee *e;
    if (image) {
        e = (Uvee *)nivoTableAdd(&image->uvees, number);
        image->explicitUvees = 1;
    } else {
        if (mdlPendingUvees.elementSize == 0)
            nivoTableInit(&mdlPendingUvees, sizeof(Uvee), TABLE_INT_KEY);
        e = (Uvee *)nivoTableAdd(&mdlPendingUvees, number);
    }
    e->point = number;
    e->u = u;
    e->v = v;
    return 1;
}

// ---- joints ------------------------------------------------------------------

int mdlSetJoint(Model *model, const char *name, float x, float y, float z, const char *parentName,
                float a, float b, float c) {
    if (!model || !name) return 0;
    char cutName[MDL_NAME_SIZE], cutParent[MDL_NAME_SIZE];
    const char *key = mdlFieldName(name, cutName);
    // A missing parent is stored as an empty name. The parent is not looked up here, so a joint
    // may be stored before its parent.
    const char *parent = mdlFieldName(parentName ? parentName : "", cutParent);
    if (strcmp(parent, key) == 0) {
        mdlSetError("Bad joint parent");
        return 0;
    }
    a = mdlClamp01(a), b = mdlClamp01(b), c = mdlClamp01(c);
    // A joint that is found keeps its weights, scale and rotation. Only the parent, position,
    // values, rest position and matrices are set again below.
    Joint *joint = mdlFindJoint(model, key);
    if (!joint) {
        // "world" is never found, but a record of that name may be there: it
        // is set up afresh, and its weights (it can have none) released.
        joint = (Joint *)nivoTableFind(&model->joints, key);
        // The weights must be released before the record is cleared, since clearing wipes the
        // table's hold on its memory.
        if (joint)
            nivoTableFree(&joint->weights);
        else
            joint = (Joint *)nivoTableAdd(&model->joints, key);
        memset(joint, 0, sizeof *joint);
        nivoStrCopy(key, joint->name);
        nivoTableInit(&joint->weights, sizeof(Weight), TABLE_INT_KEY);
        joint->scale[0] = joint->scale[1] = joint->scale[2] = 1.0f;
        memcpy(joint->rotation, mdlIdentity3, sizeof joint->rotation);
    }
    nivoStrCopy(parent, joint->parentName);
    joint->position[0] = x, joint->position[1] = y, joint->position[2] = z;
    joint->values[0] = a, joint->values[1] = b, joint->values[2] = c;
    memcpy(joint->restPosition, joint->position, sizeof joint->restPosition);
    // All five matrices are reset first; doing this after the inversion would wipe the result in
    // matrices[2].
    for (int i = 0; i < 5; i++) nivoMatrixIdentity(joint->matrices[i]);
    Matrix bind;
    nivoMatrixIdentity(bind);
    nivoMatrixTranslate(bind, x, y, z);
    // The inverse of the placement carries the joint's own position to the origin. For a joint at
    // (1, 2, 3) it moves points by (-1, -2, -3).
    nivoMatrixInvert(bind, joint->matrices[2]);
    return 1;
}

int mdlSetWeight(Model *model, const char *jointName, int number, float weight) {
    if (!model || !jointName) return 0;
    Joint *joint = mdlFindJoint(model, jointName);
    if (!joint) {
        mdlSetError("cannot find joint");
        return 0;
    }
    // A weight of zero or NaN is not stored but removes the point's entry, and the result is 1
    // whether or not there was one. Negative weights are kept, and the point itself is not looked
    // up.
    if (mdlZeroOrNaN(weight)) {
        nivoTableRemove(&joint->weights, number);
        return 1;
    }
    Weight *w = (Weight *)nivoTableAdd(&joint->weights, number);
    w->point = number;
    w->weight = weight;
    return 1;
}

// ---- child links and collide objects -----------------------------------------

static int mdlPlacementRefused(const char *name, float sx, float sy, float sz) {
    // The null test comes first because strlen needs a real string. Scales of zero or NaN are
    // refused while negative ones pass. A name that is too long is refused, not cut, as it has to
    // fit MDL_NAME_SIZE with its zero byte.
    return !name || mdlZeroOrNaN(sx) || mdlZeroOrNaN(sy) || mdlZeroOrNaN(sz) ||
           strlen(name) >= MDL_NAME_SIZE;
}

int mdlAddChildLink(Model *model, Model *childModel, const char *name, float x, float y, float z,
                    float sx, float sy, float sz, const float *rotation, const char *jointName,
                    float weight) {
    if (!model || mdlPlacementRefused(name, sx, sy, sz)) return 0;
    mdlTreeChanged(model);
    int id = mdlLinkSerial++;
    ChildLink *link = (ChildLink *)nivoTableAdd(&model->children, id);
    memset(link, 0, sizeof *link);
    nivoStrCopy(name, link->name);
    link->model = childModel;
    link->position[0] = x, link->position[1] = y, link->position[2] = z;
    link->scale[0] = sx, link->scale[1] = sy, link->scale[2] = sz;
    memcpy(link->rotation, rotation ? rotation : mdlIdentity3, sizeof link->rotation);
    if (jointName) nivoStrCopyN(jointName, link->jointName, sizeof link->jointName);
    link->weight = weight;
    link->instance = -1;
    link->id = id;
    return id;
}

int mdlAddCollideObject(Model *model, const char *name, int shape, float x, float y, float z,
                        float sx, float sy, float sz, const float *rotation, float param1,
                        float param2, float param3, int param4) {
    if (!model || mdlPlacementRefused(name, sx, sy, sz)) return 0;
    // Collide objects count on their own, so an id here can equal that of a child link or a strip
    // and means something only within its own table.
    int id = mdlCollideSerial++;
    CollideObject *o = (CollideObject *)nivoTableAdd(&model->collides, id);
    memset(o, 0, sizeof *o);
    nivoStrCopy(name, o->name);
    o->shape = shape;
    o->position[0] = x, o->position[1] = y, o->position[2] = z;
    o->size[0] = sx, o->size[1] = sy, o->size[2] = sz;
    memcpy(o->rotation, rotation ? rotation : mdlIdentity3, sizeof o->rotation);
    // The four parameters are stored as given, with no check of their range or of the shape they
    // go with.
    o->param1 = param1;
    o->param2 = param2;
    o->param3 = param3;
    o->param4 = param4;
    o->id = id;
    return id;
}
