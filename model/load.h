// load: the loader's entry point. Reads one ".mod" file and every child file
// it names, directly or through its children, into one Model tree, guards
// against children that would make the tree endless, and widens each model's
// box by its placed children. Nothing of a failed load remains but the message.
// One load builds at most MDL_LOAD_MODELS_MAX models and reads at most
// MDL_LOAD_CHILD_BYTES_MAX bytes of child files, and all the models alive
// hold at most MDL_SCENE_MODELS_MAX models and MDL_SCENE_BYTES_MAX bytes.
// Needs: model/model, model/parse, model/bounds, core/file (a file's check, and
// its identity, by which a child's file is told apart from its ancestors'),
// core/matrix.
#pragma once

#include "model/model.h"

// Most models that one mdlLoadModel builds, the top and every child. A few
// files that each link twice to the next would otherwise unfold into millions
// of models; the largest real trees hold a few dozen, and a tree at the bound
// still loads in a fraction of a second. Further links are left out as
// looping ones are: the models above them load, and the last message names
// the last link left out.
#define MDL_LOAD_MODELS_MAX 4096

// Most bytes of child files that one mdlLoadModel reads, over the whole tree
// (the top file is not counted). The bound on models leaves one file linked
// thousands of times: a kit of a few megabytes would read gigabytes and keep
// them. A child past the bound is left out as above.
#define MDL_LOAD_CHILD_BYTES_MAX (256LL * 1024 * 1024)

// The bounds of the whole scene: what all the models alive hold together,
// however many loads made them. A kit can give thousands of its parts one
// key, so that each part loads the same tree or the same big file; each load
// keeps inside its own bounds, and only these keep the sum in hand. A child
// that would pass one of them is left out as above, and a picture that
// would pass the second is not read, so the model that shows it does not
// load. The demo kit holds a hundred-odd models and a few megabytes; a scene
// at these bounds still starts in seconds and a few hundred megabytes.
#define MDL_SCENE_MODELS_MAX 4096
// Bytes of child files and of pictures (the image cache's pixels and the
// copies made from them; one picture shown by many slots counts once).
#define MDL_SCENE_BYTES_MAX (256LL * 1024 * 1024)
// Bytes of copies: files loaded alone while another living model holds the
// same file (each file's first load is the kit's own and counts for none).
// A copy past the bound is not loaded. Parts that share a model file are
// copies of it: a thousand parts of a hundred thousand points stay inside.
#define MDL_SCENE_COPY_BYTES_MAX (1024LL * 1024 * 1024)

// The bytes the scene's bound on child files and pictures leaves.
long long mdlSceneRoom(void);
// Gives back the count of the file a model being freed was loaded from.
void mdlForgetFile(Model *model);

// The tree (the caller frees it with mdlFreeModel) or null. folder, when not
// null, replaces the folder of the path. reserved is not read. After the call
// mdlGetLastError gives the last failure, also when a tree came back.
Model *mdlLoadModel(const char *path, int reserved, const char *folder);
Model *mdlLoadModelFile(const char *path, Model *parent, int reserved, const char *folder);
void mdlResolveChildren(Model *model);
// Links passed over before a link of that exact name, depth first; -1 for none.
int mdlFindLinkName(Model *model, const char *name);
int mdlFindLinkNameIn(ChildLink *link, const char *name, int *count);
