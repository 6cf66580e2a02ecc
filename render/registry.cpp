// The renderer record: the registry of open models, their placements, the
// scene size, the extension test and the view options.
#include "render/render.h"
#include "render/render_local.h"

#include "core/alloc.h"
#include "core/file.h"
#include "core/str.h"
#include "model/image.h"

#include <GL/gl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Models enter through mdlOpenModel or mdlAddModel, are keyed by id in the renderer's table, and
// belong to it until mdlCloseModel or mdlCloseAll releases their renderer data and then frees
// them. Placement records sit in tables of their own, built on first request and reached through
// an index cached in the model or child link. Searches cover the opened models and, by recursion,
// the children linked below them. The scene size starts at a fixed minimum and only grows as
// models come in, until it is reset or recomputed. mdlInit must come before the rest, with an
// OpenGL context current, because it asks OpenGL for its version and extensions.
#define MDL_SCENE_SIZE 100.0f

// Run from mdlReset when its defaults argument is nonzero, so a reset with 0 keeps the user's view
// options while still closing the models.
static void setDefaultOptions(Renderer *r) {
    r->wireframe = 0;
    r->points = 0;
    r->triangles = 1;
    r->mirror = 1;
    r->textures = 1;
    r->normals = 0;
    r->transparency = 1;
    r->showBackFaces = 1;
    r->lighting = 1;
    r->optionA = 1;
    r->optionB = 0;
    r->optionC = 1;
    r->vertexColors = 0;
    r->pointNumbers = 0;
    r->optionD = 0;
    r->fullChildren = 1;
    r->level = 1;
    r->reflect = 1;
    r->lines = 1;
    r->immediateMode = 0;
    // The sense is inverted: 1 means cube maps are missing. When glGetString gives nothing, the
    // extension test returns 0 and this becomes 1.
    r->noCubeMap = mdlHasExtension("GL_EXT_texture_cube_map") ? 0 : 1;
}

// Expects a record that owns nothing yet: the memset drops pointers and tables without freeing
// them. To set up a used record again, run mdlShutdown on it first.
void mdlInit(Renderer *renderer) {
    if (!renderer) return;
    fileInitSlots();
    memset(renderer, 0, sizeof(*renderer));
    nivoTableInit(&renderer->models, sizeof(ModelEntry), TABLE_INT_KEY);
    nivoTableInit(&renderer->transparentItems, sizeof(TransparentItem), TABLE_PLAIN);
    nivoTableInit(&renderer->instances, sizeof(ModelInstance), TABLE_INT_KEY);
    nivoTableInit(&renderer->childInstances, sizeof(ChildInstance), TABLE_INT_KEY);
    nivoTableInit(&renderer->sharedTextures, sizeof(SharedTexture), TABLE_NAME_KEY);
    mdlClearSelection(renderer);
    renderer->pointColor[0] = 1.0f;
    renderer->pointColor[1] = 1.0f;
    renderer->pointColor[2] = 0.0f;
    renderer->pointColor[3] = 1.0f;
    // -1 stands for not yet determined. It survives mdlCheckMultiDraw when OpenGL reports no
    // version string; otherwise it becomes 0 or 1.
    renderer->multiDraw = -1;
    mdlCheckMultiDraw(renderer);
    // A slot whose pictures change or go hands its textures back here.
    mdlTextureRelease = mdlGiveBackTextures;
    // There is one hook for the whole program, so the renderer initialised last receives the
    // textures handed back.
    mdlTextureReleaseContext = renderer;
    printf("Rendering with OpenGL (direct mode)\n");
    // Has to follow the table setup, since the reset walks and clears those tables.
    mdlReset(renderer, 1);
}

// Closes every model and empties the placement tables. The shared texture table is not cleared
// here: its entries leave one by one as their last users release them.
void mdlReset(Renderer *renderer, int defaults) {
    if (!renderer) return;
    mdlCloseAll(renderer);
    nivoTableClear(&renderer->models);
    nivoTableClear(&renderer->instances);
    nivoTableClear(&renderer->childInstances);
    // Deferred items hold bare model and layer pointers, which the close above has left dangling.
    // The table and its count must be emptied together.
    nivoTableClear(&renderer->transparentItems);
    renderer->transparentCount = 0;
    renderer->selectedId = 0;
    if (defaults) setDefaultOptions(renderer);
    mdlSetSceneSize(renderer, MDL_SCENE_SIZE);
}

// The models go first, while the texture hook, the placement tables and the shared texture table
// still exist, because releasing a model uses them. Textures are deleted on the way, so the OpenGL
// context must still be current.
void mdlShutdown(Renderer *renderer) {
    if (!renderer) return;
    mdlCloseAll(renderer);
    // Another renderer may have taken the hook since; its registration must survive this shutdown.
    if (mdlTextureReleaseContext == renderer) {
        mdlTextureRelease = nullptr;
        mdlTextureReleaseContext = nullptr;
    }
    nivoTableFree(&renderer->models);
    nivoTableFree(&renderer->instances);
    nivoTableFree(&renderer->childInstances);
    nivoTableFree(&renderer->transparentItems);
    // Closing every model gave every shared texture back to its last user.
    nivoTableFree(&renderer->sharedTextures);
    free(renderer->arrayPositions);
    free(renderer->arrayColors);
    free(renderer->arrayNormals);
    free(renderer->arrayTexCoords);
    free(renderer->arrayReflectCoords);
    free(renderer->rangeFirsts);
    free(renderer->rangeCounts);
    free(renderer->normalLinePositions);
    free(renderer->normalLineColors);
    // Leaves no pointer to the freed arrays behind. The record needs mdlInit before it is used
    // again.
    memset(renderer, 0, sizeof(*renderer));
}

// ---- registry --------------------------------------------------------------

int mdlOpenModel(Renderer *renderer, const char *path, int reserved, const char *folder) {
    (void)reserved;
    if (!renderer || !path) return 0;
    mdlDrawText(renderer, "Loading...");
    Model *model = mdlLoadModel(path, 0, folder);
    // Read whether or not the load succeeded, so a model that did load can still leave a message
    // in the status.
    const char *message = mdlGetLastError();
    if (message) mdlSetStatus(renderer, message);
    if (!model) {
        mdlSetStatus(renderer, "Load failed");
        return 0;
    }
    // This call already creates the model's placement record, with zero translation, so a newly
    // loaded model is measured where it stands.
    mdlGrowSceneSize(renderer, model);
    int id = mdlAddModel(renderer, model);
    // Comes after mdlAddModel, which resets the model's render caches; ranges built earlier would
    // be discarded by that reset.
    mdlBuildArrays(renderer);
    mdlDrawText(renderer, "Ready");
    return id;
}

// On success the registry owns the model and closing it will free it. A return of 0 means it was
// not registered and remains the caller's.
int mdlAddModel(Renderer *renderer, Model *model) {
    if (!renderer || !model) return 0;
    ModelEntry *entry = (ModelEntry *)nivoTableAdd(&renderer->models, model->id);
    if (!entry) return 0;
    entry->model = model;
    entry->overlay = 0;
    // None of its ranges is in the arrays yet, whatever the strips were given.
    mdlResetRenderCaches(model);
    // Called for its side effect, the creation of the record. The pointer is not kept, because a
    // later add may grow the table and move its records.
    mdlGetInstance(renderer, model);
    return model->id;
}

// Returns 1 when a model was closed, 0 for an unknown id. The scene size stays as it was;
// mdlRecomputeSceneSize brings it down.
int mdlCloseModel(Renderer *renderer, int id) {
    if (!renderer || id < 1) return 0;
    ModelEntry *entry = (ModelEntry *)nivoTableFind(&renderer->models, id);
    if (!entry) return 0;
    Model *model = entry->model;
    // Release before free: the texture names and placement indexes to give back are stored in the
    // model's own layers, images and links.
    mdlReleaseModel(renderer, model);
    mdlFreeModel(model);
    nivoTableRemove(&renderer->models, id);
    return 1;
}

int mdlCloseAll(Renderer *renderer) {
    if (!renderer) return 0;
    mdlDrawText(renderer, "Closing currently open Model file");
    for (ModelEntry *e = (ModelEntry *)nivoTableFirst(&renderer->models, nullptr); e;
         e = (ModelEntry *)nivoTableNext(&renderer->models, nullptr)) {
        mdlReleaseModel(renderer, e->model);
        mdlFreeModel(e->model);
        // Entries stay in the table until the walk ends, so each is cleared to keep it from
        // pointing at a freed model meanwhile.
        e->model = nullptr;
    }
    nivoTableClear(&renderer->models);
    mdlSetSceneSize(renderer, MDL_SCENE_SIZE);
    mdlDrawText(renderer, "Ready");
    return 1;
}

// Gives back what the renderer holds for a model and its whole child tree: textures and placement
// records. The model data itself is untouched, so the caller still has to free it.
int mdlReleaseModel(Renderer *renderer, Model *model) {
    if (!renderer || !model) return 0;
    for (Layer *layer = (Layer *)nivoTableFirst(&model->layers, nullptr); layer;
         layer = (Layer *)nivoTableNext(&model->layers, nullptr)) {
        for (Image *image = (Image *)nivoTableFirst(&layer->images, nullptr); image;
             image = (Image *)nivoTableNext(&layer->images, nullptr))
            mdlReleaseImageTextures(renderer, image);
    }
    for (ChildLink *link = (ChildLink *)nivoTableFirst(&model->children, nullptr); link;
         link = (ChildLink *)nivoTableNext(&model->children, nullptr)) {
        if (link->model) mdlReleaseModel(renderer, link->model);
        if (link->instance != -1) {
            ChildInstance *ci =
                (ChildInstance *)nivoTableGetAt(&renderer->childInstances, link->instance, 0);
            if (ci) nivoTableRemove(&renderer->childInstances, ci->id);
            // -1 means no record. Without it the next mdlGetChildInstance would look up an index
            // whose record has been removed.
            link->instance = -1;
        }
    }
    if (model->instance != -1) {
        ModelInstance *inst =
            (ModelInstance *)nivoTableGetAt(&renderer->instances, model->instance, 0);
        if (inst) nivoTableRemove(&renderer->instances, inst->id);
        model->instance = -1;
    }
    return 1;
}

// Sees opened models only; a model that exists just as a child is found through mdlFindChild.
Model *mdlFindModel(Renderer *renderer, int id) {
    if (!renderer || id < 1) return nullptr;
    ModelEntry *entry = (ModelEntry *)nivoTableFind(&renderer->models, id);
    return entry ? entry->model : nullptr;
}

// Depth first: a child's own descendants are searched before its next sibling, and the first match
// wins. The link is returned rather than the model because the link carries the child's position,
// rotation and scale. Links without a model are passed over.
ChildLink *mdlFindChildIn(Model *model, int id) {
    if (!model) return nullptr;
    for (ChildLink *link = (ChildLink *)nivoTableFirst(&model->children, nullptr); link;
         link = (ChildLink *)nivoTableNext(&model->children, nullptr)) {
        if (!link->model) continue;
        if (link->model->id == id) return link;
        ChildLink *hit = mdlFindChildIn(link->model, id);
        if (hit) return hit;
    }
    return nullptr;
}

// An opened model's own id is not matched here, only ids below it.
ChildLink *mdlFindChild(Renderer *renderer, int id) {
    if (!renderer || id < 1) return nullptr;
    for (ModelEntry *e = (ModelEntry *)nivoTableFirst(&renderer->models, nullptr); e;
         e = (ModelEntry *)nivoTableNext(&renderer->models, nullptr)) {
        ChildLink *hit = mdlFindChildIn(e->model, id);
        if (hit) return hit;
    }
    return nullptr;
}

// Same order of search as mdlFindChildIn, with an exact, case-sensitive comparison. 0 means no
// match.
int mdlFindChildByNameIn(Model *model, const char *name) {
    if (!model || !name) return 0;
    for (ChildLink *link = (ChildLink *)nivoTableFirst(&model->children, nullptr); link;
         link = (ChildLink *)nivoTableNext(&model->children, nullptr)) {
        if (!link->model) continue;
        if (strcmp(link->model->name, name) == 0) return link->model->id;
        int id = mdlFindChildByNameIn(link->model, name);
        if (id) return id;
    }
    return 0;
}

// Each opened model is tested first, then its whole tree, before the next one. With duplicates
// this decides: if the first model has a child "wheel" with id 7 and the second is itself named
// "wheel" with id 9, the result is 7.
int mdlFindIdByName(Renderer *renderer, const char *name) {
    if (!renderer || !name) return 0;
    for (ModelEntry *e = (ModelEntry *)nivoTableFirst(&renderer->models, nullptr); e;
         e = (ModelEntry *)nivoTableNext(&renderer->models, nullptr)) {
        if (!e->model) continue;
        if (strcmp(e->model->name, name) == 0) return e->model->id;
        int id = mdlFindChildByNameIn(e->model, name);
        if (id) return id;
    }
    return 0;
}

// Can return null for a number the model lacks; the drawing code tests for that.
Point *mdlGetPoint(Renderer *renderer, Model *model, int number) {
    (void)renderer;
    return mdlFindPoint(model, number);
}

// ---- placement -------------------------------------------------------------

ModelInstance *mdlGetInstance(Renderer *renderer, Model *model) {
    if (!renderer || !model) return nullptr;
    if (model->instance != -1) {
        ModelInstance *inst =
            (ModelInstance *)nivoTableGetAt(&renderer->instances, model->instance, 0);
        // The cached index is only a shortcut. The id is compared because the slot may by now hold
        // another model's record; on a mismatch a record is added below.
        if (inst && inst->id == model->id) return inst;
    }
    ModelInstance *inst = (ModelInstance *)nivoTableAdd(&renderer->instances, model->id);
    if (!inst) return nullptr;
    model->instance = nivoTableIndexOf(&renderer->instances, model->id, 0);
    // The wipe clears the id too, and the check above relies on it, so it is written back at once.
    memset(inst, 0, sizeof(*inst));
    inst->id = model->id;
    inst->lighting = 1;
    inst->scale[0] = inst->scale[1] = inst->scale[2] = 1.0f;
    nivoMatrixIdentity(inst->rotation);
    nivoMatrixIdentity(inst->matrix);
    nivoMatrixIdentity(inst->glMatrix);
    // Makes the first mdlDrawNormals build the lines instead of drawing an empty range.
    inst->normalLinesDirty = 1;
    return inst;
}

// Call it after changing rotation, translation or scale, since both matrices are derived from
// them. The rotation goes in before the translation, the reverse of mdlGetChildInstance, so the
// steps are not interchangeable.
void mdlUpdateInstanceMatrix(ModelInstance *instance) {
    if (!instance) return;
    float *m = instance->matrix;
    nivoMatrixIdentity(m);
    nivoMatrixMultiply(instance->rotation, m, m);
    nivoMatrixTranslate(m, instance->translation[0], instance->translation[1],
                        instance->translation[2]);
    nivoMatrixScale(m, instance->scale[0], instance->scale[1], instance->scale[2]);
    // The working matrix is in row order; OpenGL takes columns, hence the transposed copy.
    nivoMatrixTranspose(m, instance->glMatrix);
}

ChildInstance *mdlGetChildInstance(Renderer *renderer, ChildLink *link) {
    if (!renderer || !link || !link->model) return nullptr;
    int id = link->model->id;
    if (link->instance != -1) {
        ChildInstance *ci =
            (ChildInstance *)nivoTableGetAt(&renderer->childInstances, link->instance, 0);
        // A valid record is returned as it is, so later changes to the link's position, rotation
        // or scale do not reach its matrix.
        if (ci && ci->id == id) return ci;
    }
    ChildInstance *ci = (ChildInstance *)nivoTableAdd(&renderer->childInstances, id);
    if (!ci) return nullptr;
    link->instance = nivoTableIndexOf(&renderer->childInstances, id, 0);
    float *m = ci->matrix;
    nivoMatrixIdentity(m);
    nivoMatrixTranslate(m, link->position[0], link->position[1], link->position[2]);
    Matrix rotation;
    nivoMatrixIdentity(rotation);
    // Only the 3x3 part comes from the link; the identity set before supplies the rest.
    nivoMatrixFrom3x3(rotation, link->rotation);
    // The second operand stands on the left of the product, as in deferLayer, so the child is
    // scaled first, then rotated, then moved into place.
    nivoMatrixMultiply(rotation, m, m);
    nivoMatrixScale(m, link->scale[0], link->scale[1], link->scale[2]);
    nivoMatrixTranspose(m, ci->glMatrix);
    ci->id = id;
    return ci;
}

// ---- scene size ------------------------------------------------------------

void mdlGrowSceneSize(Renderer *renderer, Model *model) {
    if (!renderer || !model) return;
    MdlVec3 e = mdlGetTreeSize(model, nullptr);
    ModelInstance *inst = mdlGetInstance(renderer, model);
    if (inst) {
        e.x += inst->translation[0];
        e.y += inst->translation[1];
        e.z += inst->translation[2];
    }
    float m = e.x;
    if (e.y > m) m = e.y;
    if (e.z > m) m = e.z;
    // Twice the largest extent, and only ever upwards. From a size of 100, extents of 30, 80 and
    // 20 give 160, while a largest extent of 40 gives 80 and changes nothing.
    if (2.0f * m > renderer->sceneSize) renderer->sceneSize = 2.0f * m;
}

// Also moves the centre back to the origin, so a centre must be set after the size, not before.
void mdlSetSceneSize(Renderer *renderer, float size) {
    if (!renderer) return;
    renderer->sceneSize = size;
    renderer->sceneCentre[0] = renderer->sceneCentre[1] = renderer->sceneCentre[2] = 0.0f;
}

void mdlSetSceneCentre(Renderer *renderer, float x, float y, float z) {
    if (!renderer) return;
    renderer->sceneCentre[0] = x;
    renderer->sceneCentre[1] = y;
    renderer->sceneCentre[2] = z;
}

float mdlSceneSize(Renderer *renderer) {
    return renderer ? renderer->sceneSize : 0.0f;
}

// The way to shrink the scene after a close: it starts again from the minimum, refreshes each
// model's bounds, then grows. A centre set earlier is lost.
void mdlRecomputeSceneSize(Renderer *renderer) {
    if (!renderer) return;
    mdlSetSceneSize(renderer, MDL_SCENE_SIZE);
    for (ModelEntry *e = (ModelEntry *)nivoTableFirst(&renderer->models, nullptr); e;
         e = (ModelEntry *)nivoTableNext(&renderer->models, nullptr)) {
        mdlRecomputeBounds(e->model);
        mdlGrowSceneSize(renderer, e->model);
    }
}

// ---- others ----------------------------------------------------------------

int mdlHasExtension(const char *name) {
    // Compares whole blank-separated words. A plain substring search would find GL_EXT_texture
    // inside GL_EXT_texture_cube_map and report an extension that may be absent.
    if (!name) return 0;
    const char *s = (const char *)glGetString(GL_EXTENSIONS);
    if (!s) return 0;
    const char *p = s;
    while (*p) {
        char word[256];
        int n = 0;
        while (*p && *p != ' ' && n < 255) word[n++] = *p++;
        word[n] = 0;
        if (strcmp(word, name) == 0) return 1;
        if (*p) p++; // the blank, or the first character past a cut word
    }
    return 0;
}

// Digits of a version number, kept from overflowing; -1 when there are none.
static int versionNumber(const char **text) {
    // The caller's pointer moves past the digits only on success. Once the value reaches 100000
    // further digits are consumed but not added, so it never exceeds 999999.
    const char *p = *text;
    if (*p < '0' || *p > '9') return -1;
    int n = 0;
    for (; *p >= '0' && *p <= '9'; p++)
        if (n < 100000) n = n * 10 + (*p - '0');
    *text = p;
    return n;
}

// Numbers are compared part by part, so 1.10 counts as later than 1.4. "1.4.2" passes for 1 and 4,
// as whatever follows the minor number is ignored. Text that does not begin with digits, a dot and
// digits gives 0.
int mdlVersionAtLeast(const char *version, int major, int minor) {
    if (!version) return 0;
    const char *p = version;
    int a = versionNumber(&p);
    if (a < 0 || *p != '.') return 0;
    p++;
    int b = versionNumber(&p);
    if (b < 0) return 0;
    return a > major || (a == major && b >= minor);
}

void mdlCheckMultiDraw(Renderer *renderer) {
    const char *version = (const char *)glGetString(GL_VERSION);
    // OpenGL 1.4 is the version that made the multi-draw calls part of the core.
    if (version) renderer->multiDraw = mdlVersionAtLeast(version, 1, 4);
}

int mdlSetCameraMatrix(Renderer *renderer, float *matrix) {
    if (!renderer) return 0;
    // The pointer is stored, not the values: the caller's array must outlive its use here, and
    // later changes to it show through.
    renderer->cameraMatrix = matrix;
    return 1;
}

// The text is copied: loader messages handed in here are freed by the next load.
void mdlSetStatus(Renderer *renderer, const char *text) {
    if (!renderer || !text) return;
    nivoStrCopyN(text, renderer->statusBuffer, sizeof(renderer->statusBuffer));
    // Points into the record itself, so a Renderer copied by value would still refer to the
    // original's buffer.
    renderer->statusText = renderer->statusBuffer;
}

// Stores the value unchecked and ignores a null renderer. mdlSetLevel is written out separately
// because it limits its value.
#define MDL_OPTION_SETTER(function, field)                                                         \
    void function(Renderer *renderer, int value) {                                                 \
        if (renderer) renderer->field = value;                                                     \
    }

MDL_OPTION_SETTER(mdlSetWireframe, wireframe)
MDL_OPTION_SETTER(mdlSetPoints, points)
MDL_OPTION_SETTER(mdlSetTriangles, triangles)
MDL_OPTION_SETTER(mdlSetImmediateMode, immediateMode)
MDL_OPTION_SETTER(mdlSetMirror, mirror)
MDL_OPTION_SETTER(mdlSetTextures, textures)
MDL_OPTION_SETTER(mdlSetNormals, normals)
MDL_OPTION_SETTER(mdlSetTransparency, transparency)
MDL_OPTION_SETTER(mdlSetShowBackFaces, showBackFaces)
MDL_OPTION_SETTER(mdlSetLighting, lighting)
MDL_OPTION_SETTER(mdlSetOptionA, optionA)
MDL_OPTION_SETTER(mdlSetOptionB, optionB)
MDL_OPTION_SETTER(mdlSetOptionC, optionC)
MDL_OPTION_SETTER(mdlSetOptionD, optionD)
MDL_OPTION_SETTER(mdlSetReflect, reflect)
MDL_OPTION_SETTER(mdlSetLines, lines)
MDL_OPTION_SETTER(mdlSetColors, vertexColors)
MDL_OPTION_SETTER(mdlSetPointNumbers, pointNumbers)

void mdlSetLevel(Renderer *renderer, int value) {
    if (!renderer) return;
    // Out-of-range levels are clamped, not refused: -2 becomes 0 and 9 becomes 6.
    if (value < 0) value = 0;
    if (value > 6) value = 6;
    renderer->level = value;
}
