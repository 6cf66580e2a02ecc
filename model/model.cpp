#include "model/model.h"

#include "core/alloc.h"
#include "core/str.h"
#include "core/tok.h"
#include "model/bounds.h"
#include "model/load.h"
#include "model/image.h"
#include "model/slots.h"
#include "platform/plat_fs.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int mdlModelSerial = 1;
int mdlLiveModels;
long long mdlLiveFileBytes;
long long mdlLiveCopyBytes;
const PointColor mdlDefaultColor = {0.5f, 0.5f, 0.5f, 1.0f};

static char *mdlLastError;
static char mdlNameBuffer[MDL_PATH_LIMIT];
static char mdlPathBuffer[MDL_PATH_SIZE];

// A file path inside a message keeps at most this many characters, its tail,
// so the line number always fits the message.
#define MDL_MESSAGE_PATH_MAX 120

const char *mdlFieldName(const char *name, char *buffer) {
    if (!name || strlen(name) < MDL_NAME_SIZE) return name;
    nivoStrCopyN(name, buffer, MDL_NAME_SIZE);
    return buffer;
}

// ---- lookups -----------------------------------------------------------------

static Layer *mdlLayerNamed(Model *model, const char *layerName) {
    if (!model || !layerName) return nullptr;
    char cut[MDL_NAME_SIZE];
    return (Layer *)nivoTableFind(&model->layers, mdlFieldName(layerName, cut));
}

Layer *mdlFindLayer(Model *model, const char *layerName) {
    if (!model || !layerName) return nullptr;
    Layer *layer = mdlLayerNamed(model, layerName);
    if (!layer) mdlSetError("layer does not exist");
    return layer;
}

Joint *mdlFindJoint(Model *model, const char *jointName) {
    if (!model || !jointName || strcmp(jointName, "world") == 0) return nullptr;
    char cut[MDL_NAME_SIZE];
    return (Joint *)nivoTableFind(&model->joints, mdlFieldName(jointName, cut));
}

Point *mdlFindPointInTree(Model *model, int number) {
    if (!model) return nullptr;
    Point *p = mdlFindPoint(model, number);
    if (p) return p;
    MDL_FOR_EACH(ChildLink, link, &model->children) {
        if (!link->model) continue;
        p = mdlFindPointInTree(link->model, number);
        if (p) return p;
    }
    return nullptr;
}

PointNormal *mdlFindNormal(Model *model, const char *layerName, int number) {
    if (!model) return nullptr;
    if (layerName) {
        Layer *layer = mdlFindLayer(model, layerName);
        PointNormal *n = layer ? (PointNormal *)nivoTableFind(&layer->normals, number) : nullptr;
        if (n) return n;
    }
    return (PointNormal *)nivoTableFind(&model->normals, number);
}

const PointColor *mdlFindColor(Model *model, const char *layerName, int number) {
    if (!model) return nullptr;
    Layer *layer = layerName ? mdlFindLayer(model, layerName) : nullptr;
    PointColor *c = layer ? (PointColor *)nivoTableFind(&layer->colors, number) : nullptr;
    if (c) return c;
    c = (PointColor *)nivoTableFind(&model->colors, number);
    if (c) return c;
    // color and alpha lie side by side and read as one PointColor.
    if (layer) return (const PointColor *)layer->color;
    return &mdlDefaultColor;
}
static_assert(offsetof(Layer, alpha) == offsetof(Layer, color) + 3 * sizeof(float),
              "a layer's color and alpha read as one PointColor");

int mdlPointCount(Model *model) {
    return model ? nivoTableCount(&model->points) : 0;
}

int mdlHasCollideObjects(Model *model) {
    return model && nivoTableCount(&model->collides) > 0;
}

Model *mdlGetParent(Model *model) {
    return model ? model->parent : nullptr;
}

int mdlImageCount(Model *model, const char *layerName) {
    Layer *layer = mdlLayerNamed(model, layerName);
    return layer ? nivoTableCount(&layer->images) : 0;
}

ImageData *mdlGetImageInfo(Model *model, const char *layerName, int slot, int *kind, int *axisU,
                           int *axisV, float *strength) {
    if (!kind || !axisU || !axisV || !strength) return nullptr;
    *kind = IMAGE_DECAL;
    *axisU = *axisV = AXIS_NONE;
    *strength = 1.0f;
    Layer *layer = mdlLayerNamed(model, layerName);
    Image *image = layer ? (Image *)nivoTableFind(&layer->images, slot) : nullptr;
    if (!image) return nullptr;
    *kind = image->kind;
    *axisU = image->axisU;
    *axisV = image->axisV;
    *strength = image->strength;
    return &image->main;
}

// ---- the last message --------------------------------------------------------

void mdlSetError(const char *text) {
    free(mdlLastError);
    mdlLastError = nullptr;
    if (!text) return;
    char message[MDL_MESSAGE_MAX + 1];
    const char *file = tokFileName();
    if (!file) {
        nivoStrCopyN(text, message, sizeof message);
    } else {
        char suffix[MDL_MESSAGE_MAX + 1];
        size_t n = strlen(file);
        if (n > MDL_MESSAGE_PATH_MAX)
            snprintf(suffix, sizeof suffix, " (file: ...%s, line: %d)",
                     file + n - (MDL_MESSAGE_PATH_MAX - 3), tokLineNumber());
        else
            snprintf(suffix, sizeof suffix, " (file: %s, line: %d)", file, tokLineNumber());
        size_t room = MDL_MESSAGE_MAX - strlen(suffix);
        size_t t = strlen(text);
        if (t > room) t = room;
        memcpy(message, text, t);
        memcpy(message + t, suffix, strlen(suffix) + 1);
    }
    mdlLastError = nivoStrDup(message);
}

const char *mdlGetLastError(void) {
    return mdlLastError;
}

// ---- paths -------------------------------------------------------------------

static int mdlPathUsable(const char *path) {
    return path && path[0] && strlen(path) < MDL_PATH_LIMIT;
}

const char *mdlNameFromPath(const char *path) {
    if (!mdlPathUsable(path)) return nullptr;
    size_t n = strlen(path);
    if (n <= 4) return path;
    memcpy(mdlNameBuffer, path, n + 1);
    if (mdlNameBuffer[n - 4] == '.') mdlNameBuffer[n - 4] = 0;
    size_t start = 0;
    for (size_t i = 0; i + 5 <= n; i++)
        if (platIsSeparator(mdlNameBuffer[i])) start = i + 1;
    return nivoStrLower(mdlNameBuffer + start);
}

// The folder keeps its letter case: file systems here tell "Kit" from "kit".
const char *mdlFolderFromPath(const char *path) {
    if (!mdlPathUsable(path)) return nullptr;
    size_t n = strlen(path);
    memcpy(mdlNameBuffer, path, n + 1);
    size_t end = 0;
    for (size_t i = 0; i < n; i++)
        if (platIsSeparator(mdlNameBuffer[i])) end = i + 1;
    mdlNameBuffer[end] = 0;
    return mdlNameBuffer;
}

const char *mdlMakeFilePath(Model *model, const char *fileName) {
    memset(mdlPathBuffer, 0, sizeof mdlPathBuffer);
    if (!model || !fileName) return nullptr;
    size_t f = strlen(model->folder);
    int separator = f > 0 && !platIsSeparator(model->folder[f - 1]);
    if (f + (size_t)separator + strlen(fileName) >= sizeof mdlPathBuffer) return nullptr;
    memcpy(mdlPathBuffer, model->folder, f);
    if (separator) mdlPathBuffer[f++] = PLAT_SEPARATOR;
    memcpy(mdlPathBuffer + f, fileName, strlen(fileName) + 1);
    return platFixSeparators(mdlPathBuffer);
}

// ---- creation and freeing ----------------------------------------------------

Model *mdlCreateModel(const char *path, Model *parent, const char *folder) {
    if (!path) return nullptr;
    // A folder cut to fit would name another folder, and a path too long to
    // take the folder from would read files beside the working folder.
    char folderCopy[MDL_FOLDER_SIZE];
    if (folder) {
        if (!nivoStrCopyN(folder, folderCopy, sizeof folderCopy)) return nullptr;
    } else {
        const char *fromPath = mdlFolderFromPath(path);
        if (!fromPath && path[0]) return nullptr;
        if (!nivoStrCopyN(fromPath, folderCopy, sizeof folderCopy)) return nullptr;
    }
    Model *model = (Model *)nivoCalloc(1, sizeof(Model));
    model->parent = parent;
    nivoStrCopyN(mdlNameFromPath(path), model->name, sizeof model->name);
    nivoStrCopy(folderCopy, model->folder);
    mdlSetBounds(model, 0.0f, 0.0f, 0.0f);
    nivoTableInit(&model->points, sizeof(Point), TABLE_INT_KEY);
    nivoTableInit(&model->colors, sizeof(PointColor), TABLE_INT_KEY);
    nivoTableInit(&model->normals, sizeof(PointNormal), TABLE_INT_KEY);
    nivoTableInit(&model->surfaceNormals, sizeof(PointNormal), TABLE_INT_KEY);
    nivoTableInit(&model->layers, sizeof(Layer), TABLE_NAME_KEY);
    nivoTableInit(&model->joints, sizeof(Joint), TABLE_NAME_KEY);
    nivoTableInit(&model->children, sizeof(ChildLink), TABLE_INT_KEY);
    nivoTableInit(&model->collides, sizeof(CollideObject), TABLE_INT_KEY);
    model->instance = -1;
    model->id = mdlModelSerial++;
    model->version = 2.0f;
    mdlLiveModels++;
    return model;
}

static void mdlFreeLayerContents(Model *model, Layer *layer) {
    MDL_FOR_EACH(Image, image, &layer->images) mdlFreeImageSlot(model, image);
    MDL_FOR_EACH(Strip, strip, &layer->strips) {
        free(strip->points);
        strip->points = nullptr;
    }
    MDL_FOR_EACH(LineStrip, line, &layer->lineStrips) {
        free(line->points);
        line->points = nullptr;
    }
    nivoTableFree(&layer->strips);
    nivoTableFree(&layer->lineStrips);
    nivoTableFree(&layer->images);
    nivoTableFree(&layer->colors);
    nivoTableFree(&layer->normals);
    nivoTableFree(&layer->surfaceNormals);
    nivoTableFree(&layer->shaders);
}

int mdlFreeModel(Model *model) {
    if (!model) return 0;
    MDL_FOR_EACH(ChildLink, link, &model->children) {
        mdlFreeModel(link->model);
        link->model = nullptr;
    }
    MDL_FOR_EACH(Layer, layer, &model->layers) mdlFreeLayerContents(model, layer);
    MDL_FOR_EACH(Joint, joint, &model->joints) nivoTableFree(&joint->weights);
    nivoTableFree(&model->points);
    nivoTableFree(&model->colors);
    nivoTableFree(&model->normals);
    nivoTableFree(&model->surfaceNormals);
    nivoTableFree(&model->layers);
    nivoTableFree(&model->joints);
    nivoTableFree(&model->children);
    nivoTableFree(&model->collides);
    mdlLiveModels--;
    if (model->parent)
        mdlLiveFileBytes -= model->fileBytes;
    else
        mdlLiveCopyBytes -= model->fileBytes;
    mdlForgetFile(model);
    free(model);
    return 1;
}

int mdlRemoveLayer(Model *model, const char *layerName) {
    Layer *layer = mdlLayerNamed(model, layerName);
    if (!layer) return 0;
    mdlTreeChanged(model);
    mdlFreeLayerContents(model, layer);
    char cut[MDL_NAME_SIZE];
    nivoTableRemove(&model->layers, mdlFieldName(layerName, cut));
    return 1;
}

// ---- vector helpers ----------------------------------------------------------

MdlVec3 mdlPlaneNormal(float x0, float y0, float z0, float x1, float y1, float z1, float x2,
                       float y2, float z2) {
    float a[3] = {x1 - x0, y1 - y0, z1 - z0};
    float b[3] = {x2 - x0, y2 - y0, z2 - z0};
    mdlNormalize(a);
    mdlNormalize(b);
    float n[3] = {b[1] * a[2] - b[2] * a[1], b[2] * a[0] - b[0] * a[2], b[0] * a[1] - b[1] * a[0]};
    mdlNormalize(n);
    MdlVec3 r = {n[0], n[1], n[2]};
    return r;
}
