/*
 * Computes bounding boxes for models, layers and whole trees of linked models, and keeps tree
 * results on the model so that repeated questions skip the walk. A recomputation starts from the
 * model's points, adds mirrored ones, then widens by the placed children, whose own stored boxes
 * must already be up to date. A model marked fresh has only fresh models below it, so a change has
 * to clear the mark upwards through the parents. Kept results also depend on the model's stored
 * box having the same bits as when they were kept. Even the queries write these kept fields, so
 * they modify the model they are asked about.
 */
#include "model/bounds.h"

#include "model/slots.h"

#include <math.h>
#include <string.h>

// ---- box maintenance ---------------------------------------------------------

void mdlWidenBox(float *lo, float *hi, const float *p) {
    // A NaN coordinate fails both comparisons and leaves that axis as it was.
    for (int i = 0; i < 3; i++) {
        if (p[i] < lo[i]) lo[i] = p[i];
        if (p[i] > hi[i]) hi[i] = p[i];
    }
}

// Collapses the box to a single point, which later widening grows from. Whatever point is given
// here stays inside the box.
void mdlSetBounds(Model *model, float x, float y, float z) {
    if (!model) return;
    mdlTreeChanged(model);
    model->boundsMin[0] = model->boundsMax[0] = x;
    model->boundsMin[1] = model->boundsMax[1] = y;
    model->boundsMin[2] = model->boundsMax[2] = z;
}

void mdlExtendBounds(Model *model, float x, float y, float z) {
    if (!model) return;
    mdlTreeChanged(model);
    const float p[3] = {x, y, z};
    mdlWidenBox(model->boundsMin, model->boundsMax, p);
}

// Widens one axis of the box by the negated coordinate of every point.
static int mdlWidenMirrored(Model *model, int axis, int count, const int *points, float *lo,
                            float *hi) {
    // On the X axis, a point with x = 3 gives v = -3, so lo[0] drops to -3 if it was higher; the
    // other two axes stay untouched. With an axis outside X to Z nothing widens, but a missing
    // point still makes the result 0.
    for (int i = 0; i < count; i++) {
        Point *p = mdlFindPoint(model, points[i]);
        if (!p) return 0;
        const float c[3] = {p->x, p->y, p->z};
        if (axis < AXIS_X || axis > AXIS_Z) continue;
        float v = -c[axis - 1];
        if (v < lo[axis - 1]) lo[axis - 1] = v;
        if (v > hi[axis - 1]) hi[axis - 1] = v;
    }
    return 1;
}

int mdlExtendBoundsMirrored(Model *model) {
    if (!model) return 0;
    mdlTreeChanged(model);
    // The work is done on copies because a missing point can turn up after some points have
    // already widened them. The model's box is written only once every strip has passed.
    float lo[3], hi[3];
    memcpy(lo, model->boundsMin, sizeof lo);
    memcpy(hi, model->boundsMax, sizeof hi);
    MDL_FOR_EACH(Layer, layer, &model->layers) {
        if (layer->mirror != 1) continue;
        MDL_FOR_EACH(Strip, s, &layer->strips) {
            if (!mdlWidenMirrored(model, layer->mirrorAxis, s->count, s->points, lo, hi)) return 0;
        }
        MDL_FOR_EACH(LineStrip, s, &layer->lineStrips) {
            if (!mdlWidenMirrored(model, layer->mirrorAxis, s->count, s->points, lo, hi)) return 0;
        }
    }
    memcpy(model->boundsMin, lo, sizeof lo);
    memcpy(model->boundsMax, hi, sizeof hi);
    return 1;
}

// ---- kept results ------------------------------------------------------------

enum { MDL_KEPT_RECOMPUTED = 1, MDL_KEPT_UNPLACED = 2, MDL_KEPT_PLACED = 4 };

long long mdlBoundsWork;

void mdlTreeChangedFrom(Model *model) {
    // A model that is not fresh has no fresh model above it: the walk ends there.
    for (Model *m = model; m && m->kept.fresh; m = m->parent) {
        // Clearing the bits along with the mark drops all kept results of this model at once.
        m->kept.fresh = 0;
        m->kept.what = 0;
    }
}

static void mdlOwnBox(const Model *model, float *own) {
    memcpy(own, model->boundsMin, sizeof model->boundsMin);
    memcpy(own + 3, model->boundsMax, sizeof model->boundsMax);
}

// Makes the tree fresh once a walk has gone over all of it. Its fresh
// subtrees keep what they hold: nothing in them changed.
static void mdlMarkFresh(Model *model) {
    if (model->kept.fresh) return;
    model->kept.fresh = 1;
    model->kept.what = 0;
    MDL_FOR_EACH(ChildLink, link, &model->children) {
        if (link->model) mdlMarkFresh(link->model);
    }
}

// What the model keeps that still holds, as MDL_KEPT_* bits.
static int mdlKeptNow(Model *model) {
    MdlKeptBounds *k = &model->kept;
    if (!k->fresh || !k->what) return 0;
    float own[6];
    mdlOwnBox(model, own);
    // This compares bits, not values: -0 against 0 counts as a change, while a NaN with the same
    // bits does not. A mismatch discards every kept result, since they all came from the same
    // stored box.
    if (memcmp(own, k->own, sizeof own) != 0) k->what = 0;
    return k->what;
}

// Keeps a result that a walk over the whole tree gave (what: its bit).
static void mdlKeep(Model *model, int what) {
    MdlKeptBounds *k = &model->kept;
    if (!k->fresh) mdlMarkFresh(model);
    // The box is recorded only with the first result. When bits are already set, mdlKeptNow has
    // just confirmed that the recorded box still matches, so callers must ask it before they get
    // here.
    if (!k->what) mdlOwnBox(model, k->own);
    k->what |= what;
}

// ---- recomputing --------------------------------------------------------------

static MdlBox mdlWalkTreeBounds(Model *model, const float *matrix);

int mdlRecomputeBounds(Model *model) {
    if (!model) return 0;
    if (mdlKeptNow(model) & MDL_KEPT_RECOMPUTED) return 1; // the box is that result
    mdlSetBounds(model, 0.0f, 0.0f, 0.0f);
    // Starting again from the first point keeps the origin out of the box. Points at x = 5 and x =
    // 8 give 5..8, where starting from zero would give 0..8. A model without points stays at zero
    // until the walk below.
    Point *first = (Point *)mdlFirstSlot(&model->points);
    if (first) mdlSetBounds(model, first->x, first->y, first->z);
    MDL_FOR_EACH(Point, p, &model->points) mdlExtendBounds(model, p->x, p->y, p->z);
    mdlBoundsWork += nivoTableCount(&model->points);
    mdlExtendBoundsMirrored(model);
    // The walk reads the box just built from the points, and the children's stored boxes as they
    // stand; it does not recompute the children.
    MdlBox box = mdlWalkTreeBounds(model, nullptr);
    memcpy(model->boundsMin, box.min, sizeof box.min);
    memcpy(model->boundsMax, box.max, sizeof box.max);
    model->kept.recomputed = box;
    // This must follow the writing of the new box, because mdlKeep records the box as it is now.
    // Recorded earlier, it would not match at the next call if children had widened it.
    mdlKeep(model, MDL_KEPT_RECOMPUTED);
    return 1;
}

// Widens lo..hi by every point; the first point starts the box when started
// is 0. 0 when a point is missing.
static int mdlWidenByPoints(Model *model, int count, const int *points, float *lo, float *hi,
                            int *started) {
    for (int i = 0; i < count; i++) {
        Point *p = mdlFindPoint(model, points[i]);
        if (!p) return 0;
        const float c[3] = {p->x, p->y, p->z};
        if (!*started) {
            memcpy(lo, c, sizeof c);
            memcpy(hi, c, sizeof c);
            *started = 1;
        }
        mdlWidenBox(lo, hi, c);
    }
    return 1;
}

void mdlSetLayerCentre(Layer *layer) {
    for (int i = 0; i < 3; i++)
        layer->centre[i] = layer->boundsMin[i] + (layer->boundsMax[i] - layer->boundsMin[i]) * 0.5f;
}

// The layer's box and centre are replaced only on success. An unknown layer, one without strip
// points, or a strip naming a missing point gives 0 and leaves the earlier values.
int mdlComputeLayerBounds(Model *model, const char *layerName) {
    if (!model || !layerName) return 0;
    Layer *layer = mdlFindLayer(model, layerName);
    if (!layer) return 0;
    if (!nivoTableCount(&layer->strips) && !nivoTableCount(&layer->lineStrips)) return 0;
    float lo[3], hi[3];
    int started = 0;
    MDL_FOR_EACH(Strip, s, &layer->strips) {
        if (!mdlWidenByPoints(model, s->count, s->points, lo, hi, &started)) return 0;
    }
    MDL_FOR_EACH(LineStrip, s, &layer->lineStrips) {
        if (!mdlWidenByPoints(model, s->count, s->points, lo, hi, &started)) return 0;
    }
    if (!started) return 0; // strips without points
    memcpy(layer->boundsMin, lo, sizeof lo);
    memcpy(layer->boundsMax, hi, sizeof hi);
    mdlSetLayerCentre(layer);
    return 1;
}

void mdlRefreshLayerBounds(Model *model) {
    if (!model || !model->layerBoundsStale) return;
    MDL_FOR_EACH(Layer, layer, &model->layers) {
        mdlComputeLayerBounds(model, layer->name);
    }
    model->layerBoundsStale = 0;
}

// ---- tree queries ------------------------------------------------------------

static void mdlSortCorners(MdlBox *box) {
    for (int i = 0; i < 3; i++) {
        if (box->max[i] < box->min[i]) {
            float t = box->max[i];
            box->max[i] = box->min[i];
            box->min[i] = t;
        }
    }
}

// Works in place: m must already hold the parent's placement, and comes back as the child's.
void mdlLinkMatrix(const ChildLink *link, float *m) {
    Matrix r;
    nivoMatrixIdentity(r);
    nivoMatrixFrom3x3(r, link->rotation);
    nivoMatrixTranslate(m, link->position[0], link->position[1], link->position[2]);
    nivoMatrixMultiply(r, m, m);
    nivoMatrixScale(m, link->scale[0], link->scale[1], link->scale[2]);
}

static MdlBox mdlWalkTreeBounds(Model *model, const float *matrix) {
    MdlBox box = {{0, 0, 0}, {0, 0, 0}};
    if (!model) return box;
    mdlBoundsWork++;
    Matrix m;
    nivoMatrixCopy(matrix ? matrix : nivoIdentity, m);
    nivoMatrixTransformPoint(m, model->boundsMin, box.min);
    nivoMatrixTransformPoint(m, model->boundsMax, box.max);
    mdlSortCorners(&box);
    // Without points of its own, a model's stored box is no real extent, so the first child's box
    // replaces it instead of widening it. A pointless model with one child at 5..6 gives 5..6, not
    // 0..6.
    int set = mdlPointCount(model) > 0;
    MDL_FOR_EACH(ChildLink, link, &model->children) {
        if (!link->model) continue;
        // Each child gets its own copy, since mdlLinkMatrix changes the matrix it is given and one
        // link's placement would otherwise carry over to the next.
        Matrix c;
        nivoMatrixCopy(m, c);
        mdlLinkMatrix(link, c);
        MdlBox child = mdlWalkTreeBounds(link->model, c);
        if (set) {
            mdlWidenBox(box.min, box.max, child.min);
            mdlWidenBox(box.min, box.max, child.max);
        } else {
            box = child;
            set = 1;
        }
    }
    return box;
}

MdlBox mdlGetTreeBounds(Model *model, const float *matrix) {
    // A null model has to leave before its kept fields are touched; the walk gives it a zero box.
    if (!model) return mdlWalkTreeBounds(model, matrix);
    // The same bits as identity give the same box as no matrix.
    int unplaced = !matrix || memcmp(matrix, nivoIdentity, sizeof(Matrix)) == 0;
    MdlKeptBounds *k = &model->kept;
    int kept = mdlKeptNow(model);
    if (unplaced && (kept & MDL_KEPT_UNPLACED)) return k->unplaced;
    // There is room for one placement only, so a caller that alternates between two different
    // matrices walks the tree every time.
    if (!unplaced && (kept & MDL_KEPT_PLACED) && memcmp(matrix, k->matrix, sizeof k->matrix) == 0)
        return k->placed;
    MdlBox box = mdlWalkTreeBounds(model, unplaced ? nullptr : matrix);
    if (unplaced) {
        k->unplaced = box;
        mdlKeep(model, MDL_KEPT_UNPLACED);
    } else {
        memcpy(k->matrix, matrix, sizeof k->matrix);
        k->placed = box;
        mdlKeep(model, MDL_KEPT_PLACED);
    }
    return box;
}

MdlVec3 mdlGetTreeSize(Model *model, const float *matrix) {
    MdlBox b = mdlGetTreeBounds(model, matrix);
    MdlVec3 size = {b.max[0] - b.min[0], b.max[1] - b.min[1], b.max[2] - b.min[2]};
    return size;
}
