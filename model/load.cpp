#include "model/load.h"

#include "core/file.h"
#include "model/bounds.h"
#include "model/image.h"
#include "model/parse.h"
#include "model/slots.h"
#include "platform/plat_fs.h"

#include <stdio.h>
#include <string.h>

#define MDL_MESSAGE_BUFFER 1024

// Deepest chain of models loading inside one another. Kits nest a handful of
// levels; the limit keeps a file from taking the stack with it.
#define MDL_LOAD_DEPTH_MAX 64

static const char *const mdlLoopText = "Child in child endless loop";
static const char *const mdlTooManyText = "Too many models in one load, child left out: %s";
static const char *const mdlTooLargeText = "Child files too large for one load, child left out: %s";
static const char *const mdlSceneFullText = "Too many models in the scene, child left out: %s";
static const char *const mdlSceneLargeText = "Scene too large, child left out: %s";
static const char *const mdlCopyLargeText = "Too many copies in the scene, model left out: %s";

// Models built so far by the current load, failed ones too, and the bytes of
// the child files it has read.
static int mdlLoadModels;
static long long mdlLoadChildBytes;

// The files that living models were loaded from, and how many models hold
// each.
static Table mdlLiveFiles;

static void mdlHoldFile(Model *model, const PlatFileId *id) {
    fileHoldAdd(&mdlLiveFiles, id->device, id->inode);
    model->fileDevice = id->device;
    model->fileInode = id->inode;
    model->fileHeld = 1;
}

void mdlForgetFile(Model *model) {
    if (!model || !model->fileHeld) return;
    fileHoldRelease(&mdlLiveFiles, model->fileDevice, model->fileInode);
    model->fileHeld = 0;
}

long long mdlSceneRoom(void) {
    return MDL_SCENE_BYTES_MAX - mdlLiveFileBytes - mdlLivePictureBytes;
}

// The files of the models being loaded, outermost first: the ancestors of the
// model whose children are being resolved. A child whose file is one of them
// would load without end, whatever name its link gives it ("./a", "sub/../a").
static PlatFileId mdlLoadChain[MDL_LOAD_DEPTH_MAX];
static int mdlLoadDepth;

static int mdlFileInChain(const PlatFileId *id) {
    for (int i = 0; i < mdlLoadDepth; i++)
        if (platSameFile(&mdlLoadChain[i], id)) return 1;
    return 0;
}

static void mdlSetFormatted(const char *format, const char *a, const char *b) {
    char message[MDL_MESSAGE_BUFFER];
    if (b)
        snprintf(message, sizeof message, format, a, b);
    else
        snprintf(message, sizeof message, format, a);
    mdlSetError(message);
}

static void mdlSetLoopError(const char *linkName) {
    mdlSetFormatted("%s: %s", mdlLoopText, linkName);
}

Model *mdlLoadModel(const char *path, int reserved, const char *folder) {
    mdlSetError(nullptr);
    // Coordinates that an earlier load left waiting for a slot belong to
    // that load's models, never to this one's.
    if (mdlPendingUvees.elementSize) nivoTableClear(&mdlPendingUvees);
    mdlLoadModels = 0;
    mdlLoadChildBytes = 0;
    return mdlLoadModelFile(path, nullptr, reserved, folder);
}

// Loads a file that has passed its check (fileIdentity gave id): the path is
// looked at once before the parse opens it. A file that the scene counts
// (maxBytes, the room the bounds leave it, above 0; 0: not counted) counts
// its bytes as its parse reads them, so a file that grows after its size was
// taken stops at the bound all the same; *bytesRead gets what the parse
// read, more than maxBytes when the file held more. They count before the
// model's own children are loaded, which see them.
static Model *mdlLoadCheckedFile(const char *path, const PlatFileId *id, Model *parent,
                                 const char *folder, long long maxBytes, long long *bytesRead) {
    long long read = 0;
    if (bytesRead) *bytesRead = 0;
    Model *model = mdlCreateModel(path, parent, folder);
    if (!model) {
        mdlSetFormatted("path too long: %s", path, nullptr);
        return nullptr;
    }
    mdlHoldFile(model, id);
    mdlLoadModels++;
    int parsed = mdlParseFileWithin(model, path, maxBytes, &read);
    if (bytesRead) *bytesRead = read;
    if (!parsed) {
        mdlFreeModel(model);
        return nullptr;
    }
    if (maxBytes > 0) {
        model->fileBytes = read;
        if (parent) {
            mdlLoadChildBytes += read;
            mdlLiveFileBytes += read;
        } else {
            mdlLiveCopyBytes += read; // a copy: model/model.h
        }
    }
    int pushed = mdlLoadDepth < MDL_LOAD_DEPTH_MAX;
    if (pushed) mdlLoadChain[mdlLoadDepth++] = *id;
    mdlResolveChildren(model);
    if (pushed) mdlLoadDepth--;
    return model;
}

// mdlLoadCheckedFile of a file the scene counts, within room bytes: a file
// past the room, by its size or by what its parse reads, is not loaded and
// the message names it (tooLarge formed with name).
static Model *mdlLoadWithin(const char *path, const PlatFileId *id, Model *parent,
                            const char *folder, long long room, const char *tooLarge,
                            const char *name) {
    long long read = 0;
    // A bound of 0 is none: an empty file in a full scene reads within 1.
    Model *model = id->size > room
                       ? nullptr
                       : mdlLoadCheckedFile(path, id, parent, folder, room > 0 ? room : 1, &read);
    if (id->size > room || read > room) mdlSetFormatted(tooLarge, name, nullptr);
    return model;
}

Model *mdlLoadModelFile(const char *path, Model *parent, int reserved, const char *folder) {
    (void)reserved;
    // Only a regular file that opens is a model file: a folder is none.
    PlatFileId id;
    if (!fileIdentity(path, &id)) {
        mdlSetFormatted("could not find: %s", path ? path : "", nullptr);
        return nullptr;
    }
    // A file another living model holds already is a copy: thousands of
    // parts of one key would otherwise load it thousands of times.
    if (parent || !fileHoldFind(&mdlLiveFiles, id.device, id.inode))
        return mdlLoadCheckedFile(path, &id, parent, folder, 0, nullptr);
    return mdlLoadWithin(path, &id, parent, folder, MDL_SCENE_COPY_BYTES_MAX - mdlLiveCopyBytes,
                         mdlCopyLargeText, path);
}

// Letter case aside (A to Z), as model names are stored lower-cased.
static int mdlSameNameAnyCase(const char *a, const char *b) {
    for (;; a++, b++) {
        char ca = *a >= 'A' && *a <= 'Z' ? (char)(*a - 'A' + 'a') : *a;
        char cb = *b >= 'A' && *b <= 'Z' ? (char)(*b - 'A' + 'a') : *b;
        if (ca != cb) return 0;
        if (!ca) return 1;
    }
}

static int mdlRepeatsAncestor(Model *model, const char *linkName) {
    for (Model *m = model; m; m = mdlGetParent(m))
        if (mdlSameNameAnyCase(linkName, m->name)) return 1;
    return 0;
}

// Loads the link's child; 0 when the link is to be dropped.
static int mdlLoadLinkedChild(Model *model, ChildLink *link) {
    const char *base = mdlMakeFilePath(model, link->name);
    char path[MDL_PATH_SIZE];
    if (!base || snprintf(path, sizeof path, "%s.mod", base) >= (int)sizeof path) return 0;
    PlatFileId id;
    if (!fileIdentity(path, &id)) return 0;
    if (mdlRepeatsAncestor(model, link->name) || mdlFileInChain(&id) ||
        mdlLoadDepth >= MDL_LOAD_DEPTH_MAX) {
        mdlSetLoopError(link->name);
        return 0;
    }
    if (mdlLoadModels >= MDL_LOAD_MODELS_MAX) {
        mdlSetFormatted(mdlTooManyText, link->name, nullptr);
        return 0;
    }
    if (mdlLiveModels >= MDL_SCENE_MODELS_MAX) {
        mdlSetFormatted(mdlSceneFullText, link->name, nullptr);
        return 0;
    }
    // The room the two bounds on bytes leave; the tighter one names the message.
    long long loadRoom = MDL_LOAD_CHILD_BYTES_MAX - mdlLoadChildBytes;
    long long sceneRoom = mdlSceneRoom();
    long long room = loadRoom <= sceneRoom ? loadRoom : sceneRoom;
    const char *tooLarge = loadRoom <= sceneRoom ? mdlTooLargeText : mdlSceneLargeText;
    // The child's own load leaves this model's tables alone, so link stays put.
    link->model = mdlLoadWithin(path, &id, model, nullptr, room, tooLarge, link->name);
    return link->model != nullptr;
}

void mdlResolveChildren(Model *model) {
    if (!model) return;
    mdlTreeChanged(model);
    // One pass: a dropped link is removed in place and the others keep their
    // slots, so starting again from the first link would only repeat the
    // checks already passed.
    MDL_FOR_EACH(ChildLink, link, &model->children) {
        int keep = link->model != nullptr || mdlLoadLinkedChild(model, link);
        for (Model *m = model; keep && m; m = mdlGetParent(m)) {
            if (mdlFindLinkName(link->model, m->name) >= 0) {
                mdlSetLoopError(link->name);
                mdlFreeModel(link->model);
                link->model = nullptr;
                keep = 0;
            }
        }
        if (!keep) nivoTableRemove(&model->children, link->id);
    }
    int first = 1;
    MDL_FOR_EACH(ChildLink, link, &model->children) {
        Matrix m;
        nivoMatrixIdentity(m);
        mdlLinkMatrix(link, m);
        float a[3], b[3];
        nivoMatrixTransformPoint(m, link->model->boundsMin, a);
        nivoMatrixTransformPoint(m, link->model->boundsMax, b);
        if (first && mdlPointCount(model) == 0) mdlSetBounds(model, a[0], a[1], a[2]);
        first = 0;
        mdlExtendBounds(model, a[0], a[1], a[2]);
        mdlExtendBounds(model, b[0], b[1], b[2]);
    }
}

int mdlFindLinkNameIn(ChildLink *link, const char *name, int *count) {
    if (!link || !name || !count) return 0;
    if (strcmp(link->name, name) == 0) return 1;
    (*count)++;
    if (!link->model) return 0;
    MDL_FOR_EACH(ChildLink, inner, &link->model->children) {
        if (mdlFindLinkNameIn(inner, name, count)) return 1;
    }
    return 0;
}

int mdlFindLinkName(Model *model, const char *name) {
    if (!model || !name) return -1;
    int count = 0;
    MDL_FOR_EACH(ChildLink, link, &model->children) {
        if (mdlFindLinkNameIn(link, name, &count)) return count;
    }
    return -1;
}
