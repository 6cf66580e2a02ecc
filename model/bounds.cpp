/*
 * Works out axis-aligned boxes in two ways: step by step as points arrive, and afresh from the
 * stored points, mirror layers and child links. The fresh path takes the model's own points, then
 * the mirrored ones, and last calls mdlGetTreeBounds, which reads the box just stored and joins
 * the children's boxes under their link matrices. The totals, vertex counts, cache reset and image
 * names walk the same tree: a model's own layers first, then its child links. Image names gather
 * in one static buffer, so a later listing overwrites an earlier one.
 */
#include "model/bounds.h"

#include "model/slots.h"

#include <ctype.h>
#include <math.h>
#include <string.h>

#define MDL_IMAGE_LIST_SIZE 1024

static char mdlImageListBuffer[MDL_IMAGE_LIST_SIZE];

// ---- box maintenance ---------------------------------------------------------

void mdlWidenBox(float *lo, float *hi, const float *p) {
    // The box must already hold a start value. A coordinate that is NaN fails both comparisons and
    // leaves its axis as it was.
    for (int i = 0; i < 3; i++) {
        if (p[i] < lo[i]) lo[i] = p[i];
        if (p[i] > hi[i]) hi[i] = p[i];
    }
}

void mdlSetBounds(Model *model, float x, float y, float z) {
    if (!model) return;
    model->boundsMin[0] = model->boundsMax[0] = x;
    model->boundsMin[1] = model->boundsMax[1] = y;
    model->boundsMin[2] = model->boundsMax[2] = z;
}

void mdlExtendBounds(Model *model, float x, float y, float z) {
    if (!model) return;
    const float p[3] = {x, y, z};
    mdlWidenBox(model->boundsMin, model->boundsMax, p);
}

// Widens one axis of the box by the negated coordinate of every point.
static int mdlWidenMirrored(Model *model, int axis, int count, const int *points, float *lo,
                            float *hi) {
    // The point is looked up before the axis is checked, so a missing point gives 0 even when the
    // axis is out of range. With such an axis the box stays as it is and the result is 1.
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
    // The widening runs on copies that are written back only at the end, so a missing point found
    // half-way leaves the model's box untouched.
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

int mdlRecomputeBounds(Model *model) {
    if (!model) return 0;
    mdlSetBounds(model, 0.0f, 0.0f, 0.0f);
    // The box restarts at the first stored point. Otherwise the origin would stay inside it: a
    // single point at x = 10 would give 0..10 instead of 10..10.
    Point *first = (Point *)mdlFirstSlot(&model->points);
    if (first) mdlSetBounds(model, first->x, first->y, first->z);
    MDL_FOR_EACH(Point, p, &model->points) mdlExtendBounds(model, p->x, p->y, p->z);
    mdlExtendBoundsMirrored(model);
    // This must come after the points and mirrored points, because the tree query reads the
    // model's stored box as its own share. With a null matrix it joins the children in this
    // model's coordinates. The children's stored boxes are used as they stand and not recomputed.
    MdlBox box = mdlGetTreeBounds(model, nullptr);
    memcpy(model->boundsMin, box.min, sizeof box.min);
    memcpy(model->boundsMax, box.max, sizeof box.max);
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
        // The flag belongs to the caller and is carried from strip to strip, so only the very
        // first point of the layer starts the box and later strips widen it.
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

int mdlComputeLayerBounds(Model *model, const char *layerName) {
    if (!model || !layerName) return 0;
    Layer *layer = mdlFindLayer(model, layerName);
    if (!layer) return 0;
    if (!nivoTableCount(&layer->strips) && !nivoTableCount(&layer->lineStrips)) return 0;
    // Both corners stay unset until a point has been read, which is why they are copied to the
    // layer only after the check of started. On each failure the layer keeps its former box and
    // centre.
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
    // A layer without strips gets no new box and keeps its old one, which does not stop the
    // others.
    MDL_FOR_EACH(Layer, layer, &model->layers) {
        mdlComputeLayerBounds(model, layer->name);
    }
    model->layerBoundsStale = 0;
}

// ---- tree queries ------------------------------------------------------------

static void mdlSortCorners(MdlBox *box) {
    // A rotation or a negative scale can swap the order of the two transformed corners. For
    // example x from 1 to 3 under scale -1 becomes min -1 and max -3, which is put right to
    // -3..-1.
    for (int i = 0; i < 3; i++) {
        if (box->max[i] < box->min[i]) {
            float t = box->max[i];
            box->max[i] = box->min[i];
            box->min[i] = t;
        }
    }
}

// On entry m must hold the parent's placement, since the link's steps are multiplied onto it. A
// child's point is thus scaled first, then rotated, then moved; another order would also scale or
// turn the link's position.
void mdlLinkMatrix(const ChildLink *link, float *m) {
    Matrix r;
    nivoMatrixIdentity(r);
    nivoMatrixFrom3x3(r, link->rotation);
    nivoMatrixTranslate(m, link->position[0], link->position[1], link->position[2]);
    nivoMatrixMultiply(r, m, m);
    nivoMatrixScale(m, link->scale[0], link->scale[1], link->scale[2]);
}

// Recurses with no depth limit, so the child links must not lead back to a model above them.
MdlBox mdlGetTreeBounds(Model *model, const float *matrix) {
    MdlBox box = {{0, 0, 0}, {0, 0, 0}};
    if (!model) return box;
    Matrix m;
    nivoMatrixCopy(matrix ? matrix : nivoIdentity, m);
    nivoMatrixTransformPoint(m, model->boundsMin, box.min);
    nivoMatrixTransformPoint(m, model->boundsMax, box.max);
    mdlSortCorners(&box);
    // A model without points has no box of its own worth joining. Its first child then replaces
    // the box: a child at 5..6 gives 5..6, not 0..6.
    int set = mdlPointCount(model) > 0;
    MDL_FOR_EACH(ChildLink, link, &model->children) {
        if (!link->model) continue;
        Matrix c;
        // Each link starts from a fresh copy of this model's matrix; multiplying onto m itself
        // would add the placement of one child to the next.
        nivoMatrixCopy(m, c);
        mdlLinkMatrix(link, c);
        MdlBox child = mdlGetTreeBounds(link->model, c);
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

MdlVec3 mdlGetTreeSize(Model *model, const float *matrix) {
    MdlBox b = mdlGetTreeBounds(model, matrix);
    MdlVec3 size = {b.max[0] - b.min[0], b.max[1] - b.min[1], b.max[2] - b.min[2]};
    return size;
}

// ---- renderer queries --------------------------------------------------------

static void mdlGatherInto(Model *model, int *triangles, int *lineSegments, int *childLinks,
                          int *stripVertices) {
    MDL_FOR_EACH(Layer, layer, &model->layers) {
        // A strip of n points makes n - 2 triangles, and a mirror layer is drawn twice. A strip of
        // 5 points there adds 6 triangles and 10 strip vertices, and a line strip of 5 points adds
        // 8 segments.
        int times = layer->mirror == 1 ? 2 : 1;
        MDL_FOR_EACH(Strip, s, &layer->strips) {
            *triangles += (s->count - 2) * times;
            *stripVertices += s->count * times;
        }
        MDL_FOR_EACH(LineStrip, s, &layer->lineStrips) *lineSegments += (s->count - 1) * times;
    }
    // A link counts even when it has no model, and a model linked twice has its totals added
    // twice.
    MDL_FOR_EACH(ChildLink, link, &model->children) {
        if (link->model)
            mdlGatherInto(link->model, triangles, lineSegments, childLinks, stripVertices);
        (*childLinks)++;
    }
}

void mdlGatherStatistics(Model *model, int reserved, int *triangles, int *lineSegments,
                         int *childLinks, int *stripVertices) {
    (void)reserved;
    // All four results must be given, or none is written. A null model still sets them to 0.
    if (!triangles || !lineSegments || !childLinks || !stripVertices) return;
    *triangles = *lineSegments = *childLinks = *stripVertices = 0;
    if (model) mdlGatherInto(model, triangles, lineSegments, childLinks, stripVertices);
}

int mdlCountRenderVertices(Model *model) {
    if (!model) return 0;
    int total = 0;
    MDL_FOR_EACH(Layer, layer, &model->layers) {
        // Strips need their vertices once per image, and once when there is no image. A slot 1
        // image with strength below 1 adds one pass, unless it is a displacement. With two images,
        // the first at 0.5, a strip of 4 points needs 12 vertices; a line strip of 3 adds 3,
        // giving 15, or 30 when mirrored.
        int passes = nivoTableCount(&layer->images);
        if (passes == 0) passes = 1;
        Image *first = (Image *)nivoTableFind(&layer->images, 1);
        if (first && first->kind != IMAGE_NONE && first->strength < 1.0f &&
            first->kind != IMAGE_DISPLACE)
            passes++;
        int vertices = 0;
        MDL_FOR_EACH(Strip, s, &layer->strips) vertices += s->count * passes;
        MDL_FOR_EACH(LineStrip, s, &layer->lineStrips) vertices += s->count;
        total += layer->mirror == 1 ? 2 * vertices : vertices;
    }
    MDL_FOR_EACH(ChildLink, link, &model->children) total += mdlCountRenderVertices(link->model);
    return total;
}

int mdlCountLineStrips(Model *model, const char *layerName) {
    if (!model) return 0;
    if (layerName) {
        Layer *layer = mdlFindLayer(model, layerName);
        return layer ? nivoTableCount(&layer->lineStrips) : 0;
    }
    int total = 0;
    MDL_FOR_EACH(Layer, layer, &model->layers) total += nivoTableCount(&layer->lineStrips);
    return total;
}

int mdlResetRenderCaches(Model *model) {
    if (!model) return 0;
    MDL_FOR_EACH(Layer, layer, &model->layers) {
        MDL_FOR_EACH(Strip, s, &layer->strips) {
            // The value -1 means no position yet, the same cacheIndex that mdlAddStripTo gives a
            // new strip.
            s->cacheIndex = -1;
            for (int i = 0; i < 4; i++) s->cacheSlots[i] = -1;
        }
        MDL_FOR_EACH(LineStrip, s, &layer->lineStrips) s->cacheIndex = -1;
    }
    MDL_FOR_EACH(ChildLink, link, &model->children) mdlResetRenderCaches(link->model);
    return 1;
}

// ---- image list --------------------------------------------------------------

int mdlIsContainedName(const char *fileName) {
    if (!fileName || !fileName[0]) return 0;
    if (fileName[0] == '/' || fileName[0] == '\\') return 0;
    // The cast matters because isalpha is undefined for negative values, which a plain char above
    // 127 can have.
    if (isalpha((unsigned char)fileName[0]) && fileName[1] == ':') return 0;
    for (const char *p = fileName; *p; p++)
        if (*p == ' ' || *p == '\t') return 0;
    // No step may be "..".
    const char *step = fileName;
    // The loop also handles the closing zero byte, so that the last step is tested too.
    // "a/../b.tga" and "tex/.." are refused, while "a..b.tga" passes because its step is longer
    // than two characters.
    for (const char *p = fileName;; p++) {
        if (*p == 0 || *p == '/' || *p == '\\') {
            if (p - step == 2 && step[0] == '.' && step[1] == '.') return 0;
            if (*p == 0) break;
            step = p + 1;
        }
    }
    return 1;
}

static void mdlAppendImageName(const ImageData *picture, int *length) {
    if (!picture->rgb || !mdlIsContainedName(picture->fileName)) return;
    int n = (int)strlen(picture->fileName);
    // Room is needed for the blank, the name and the zero byte. At length 1000 a name of 20
    // characters still fits, one of 21 is left out, and a shorter name may follow later.
    if (*length + n + 3 >= MDL_IMAGE_LIST_SIZE) return;
    mdlImageListBuffer[*length] = ' ';
    // The copy includes the zero byte, so the list is a complete string after each name. The
    // length advances without counting that byte, and the next blank overwrites it.
    memcpy(mdlImageListBuffer + *length + 1, picture->fileName, (size_t)n + 1);
    *length += n + 1;
}

const char *mdlCollectImageFiles(Model *model, int *length) {
    if (!model || !length) return nullptr;
    MDL_FOR_EACH(Layer, layer, &model->layers) {
        MDL_FOR_EACH(Image, image, &layer->images) {
            mdlAppendImageName(&image->main, length);
            mdlAppendImageName(&image->mirror, length);
        }
    }
    // The children's results are ignored because they append to the same buffer through the same
    // length. A link without a model returns at once and leaves the length alone.
    MDL_FOR_EACH(ChildLink, link, &model->children) mdlCollectImageFiles(link->model, length);
    return *length > 0 ? mdlImageListBuffer : nullptr;
}

const char *mdlListImageFiles(Model *model) {
    int length = 0;
    return mdlCollectImageFiles(model, &length);
}

// ---- vector helpers ----------------------------------------------------------

void mdlNormalize(float *v) {
    if (!v) return;
    // For {3, 0, 4} the factor is 1/5, giving {0.6, 0, 0.8}. For a zero vector it is infinite, and
    // zero times infinity is NaN; mdlStoreNormal tests for that result.
    float s = 1.0f / sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    v[0] *= s;
    v[1] *= s;
    v[2] *= s;
}

MdlVec3 mdlPlaneNormal(float x0, float y0, float z0, float x1, float y1, float z1, float x2,
                       float y2, float z2) {
    float a[3] = {x1 - x0, y1 - y0, z1 - z0};
    float b[3] = {x2 - x0, y2 - y0, z2 - z0};
    mdlNormalize(a);
    mdlNormalize(b);
    // The order is b x a, so (0,0,0), (1,0,0), (0,1,0) give (0,0,-1); swapping the last two points
    // turns the normal round. The product of two unit edges has the sine of their angle as its
    // length, hence the last normalizing.
    float n[3] = {b[1] * a[2] - b[2] * a[1], b[2] * a[0] - b[0] * a[2], b[0] * a[1] - b[1] * a[0]};
    mdlNormalize(n);
    MdlVec3 r = {n[0], n[1], n[2]};
    return r;
}
