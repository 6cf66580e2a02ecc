// render_local: what the renderer's own source files share and its public
// interface (render/render.h) leaves out. Tests and tools that drive the
// renderer's parts one by one include it too. Here: the records behind the
// Renderer's tables, the drawing guard, the registry's look-ups, the
// placements, the vertex arrays, the strip and layer passes, the frame's
// sort, the auxiliary drawing; and how a pass's image takes its texture
// coordinates, appending a vertex outside a build frame, the check for
// glMultiDrawArrays, the colour and normal look-ups for a layer in hand, the
// view of the matrices that the strips of a reflecting pass share, and the
// textures that image slots share.
//
// Needs: render/render, model/ (the records, the loader, bounds and counts,
// and of the image slots only the answer whether a cube map's faces can go
// up; nothing of the image cache), core/table, core/matrix, core/file,
// core/str, core/alloc, OpenGL 1.1 with GL_EXT_texture_cube_map, GLU.
// glMultiDrawArrays of OpenGL 1.4 draws a layer pass's strips in one call
// when the context's version has it, checked once (at mdlInit when a context
// is current, else at the first strip pass); without it every strip is drawn
// with its own glDrawArrays, to the same pixels.
#pragma once

#include "core/matrix.h"
#include "model/bounds.h"
#include "model/counts.h"
#include "model/load.h"
#include "render/render.h"

#define MDL_STRIP_PASSES 4
#define MDL_TEXTURE_NAMES                                                                          \
    6 // per image slot: 0 the main picture (or cube faces), 1 the mirror picture
#define MDL_SHARE_KEY_SIZE 96 // a shared texture's key: what it shows, by the cache's ids

// Range states kept in Strip.cacheSlots besides a first vertex index (0 or
// more). Line strips keep no range: they are drawn from the model records.
#define MDL_RANGE_UNFILLED (-1) // not in the arrays yet: filled at its next draw
#define MDL_RANGE_REFUSED  (-2) // did not fit the arrays: not drawn until the next load

// One transparent layer pass put off to the sorted pass of the frame.
struct TransparentItem {
    Model *model;
    Layer *layer;
    int mirrorPass;
    float depth;                  // larger is farther
    float modelview[16];          // OpenGL column order, without the mirror scale
    struct TransparentItem *next; // next item of the same depth bucket
};

// One open top-level model.
typedef struct ModelEntry {
    Model *model; // owned by the registry
    int overlay;  // non-zero: drawn in the overlay pass (nothing sets it)
} ModelEntry;

// A model's placement: a point p is drawn at rotation x (translation + scale x p).
typedef struct ModelInstance {
    int id;
    int lighting;
    float translation[3];
    float scale[3];
    Matrix matrix; // rotation x translate(translation) x scale(scale)
    Matrix rotation;
    float glMatrix[16]; // matrix in OpenGL column order
    int normalLinesDirty;
    int normalLinesStart;
    int normalLinesCount;
} ModelInstance;

// The placement of one child link, made the first time the link is drawn.
typedef struct ChildInstance {
    int id;        // the child Model's id
    Matrix matrix; // translate(position) x rotation x scale(scale)
    float glMatrix[16];
} ChildInstance;

// 1 while mdlDrawScene runs: a frame started from within a frame draws nothing.
extern int mdlDrawing;

// ---- lifecycle and registry ------------------------------------------------

// Closes every model and gives back the tables and arrays; the record can be
// initialised again. The application never needs it (its renderer lives as
// long as the process); tests and tools do.
void mdlShutdown(Renderer *renderer);
int mdlAddModel(Renderer *renderer, Model *model);
int mdlCloseAll(Renderer *renderer);
int mdlReleaseModel(Renderer *renderer, Model *model);
Model *mdlFindModel(Renderer *renderer, int id);
ChildLink *mdlFindChild(Renderer *renderer, int id);
ChildLink *mdlFindChildIn(Model *model, int id);
int mdlFindChildByNameIn(Model *model, const char *name);
Point *mdlGetPoint(Renderer *renderer, Model *model, int number);

// ---- placement -------------------------------------------------------------

ModelInstance *mdlGetInstance(Renderer *renderer, Model *model);
void mdlUpdateInstanceMatrix(ModelInstance *instance);
ChildInstance *mdlGetChildInstance(Renderer *renderer, ChildLink *link);

// ---- scene size ------------------------------------------------------------

void mdlGrowSceneSize(Renderer *renderer, Model *model);

// ---- others ----------------------------------------------------------------

int mdlHasExtension(const char *name);
// 1 when an OpenGL version text ("major.minor" first, as GL_VERSION gives it)
// names at least major.minor; 0 for anything else, null included.
int mdlVersionAtLeast(const char *version, int major, int minor);
void mdlSetStatus(Renderer *renderer, const char *text);

// ---- vertex arrays ---------------------------------------------------------

// Sizes and re-creates both array sets for the open models and starts a
// build frame; every strip range becomes unfilled.
void mdlBuildArrays(Renderer *renderer);
// Appends one vertex while a build frame runs and returns its index; -1 when
// it is refused (no build frame, no arrays, or the arrays are full), so a
// caller can tell a refusal from the first vertex.
int mdlAddVertex(Renderer *renderer, float x, float y, float z, float r, float g, float b, float a,
                 float nx, float ny, float nz, float u, float v);
// Appends one normal-line vertex (alpha 1.0) and returns its index; -1 when
// it is refused.
int mdlAddNormalVertex(Renderer *renderer, float x, float y, float z, float r, float g, float b);
// Fills the reflection coordinates of a stored range for the current view;
// count, or 0 when the range is refused.
int mdlComputeReflectCoords(Renderer *renderer, int first, int count, int cube);
// Coordinates of count vertices, 3 floats each, in a shared scratch block
// that the next call overwrites.
float *mdlEnvMapCoordsArray(Renderer *renderer, const float *positions, const float *normals,
                            int count, int cube);

// ---- strips, layers and frame ----------------------------------------------

int mdlDrawLayerStrips(Renderer *renderer, Model *model, Layer *layer, Image *image, int pass);
int mdlDrawStrip(Renderer *renderer, Model *model, Layer *layer, Strip *strip, Image *image,
                 int pass);
int mdlDrawLayer(Renderer *renderer, Model *model, Layer *layer, int mirrorPass, int mode);
int mdlBindImage(Renderer *renderer, Image *image, int mirrorPass, float alpha);

int mdlDrawModel(Renderer *renderer, Model *model);
int mdlDrawSorted(Renderer *renderer);
int mdlDrawOverlayModels(Renderer *renderer);
int mdlDrawModelBox(Renderer *renderer, Model *model);
// Appends one item to the frame's transparent list in storage that earlier
// frames left, so a steady frame allocates nothing; its fields are the
// caller's to set. Null only for a null renderer.
TransparentItem *mdlAddTransparentItem(Renderer *renderer);
// Chains the deferred items into depthBuckets (index 0 nearest, 2047
// farthest) and returns how many there are; mdlDrawSorted draws them.
int mdlFillDepthBuckets(Renderer *renderer);
// The bucket of a depth for the smallest depth and the scale of the frame:
// (depth - min) x scale truncated, kept within 0..2047. A depth that is not
// a finite number goes to the nearest bucket when it is minus infinity and
// to the farthest otherwise.
int mdlDepthBucket(float depth, float min, float scale);

// ---- auxiliary drawing -----------------------------------------------------

void mdlDrawPoints(Renderer *renderer, Model *model);
void mdlDrawNormals(Renderer *renderer, Model *model);
int mdlBuildNormals(Renderer *renderer, Model *model, Layer *layer);
float mdlTriangleSize(const float *p0, const float *p1, const float *p2);
void mdlDrawLineStrips(Renderer *renderer, Model *model, Layer *layer);
void mdlDrawText(Renderer *renderer, const char *text);
void mdlDrawMessages(Renderer *renderer);
void mdlDrawSelection(Renderer *renderer, Model *model);

// How a pass of an image takes its texture coordinates.
enum ImageGroup {
    IMAGE_GROUP_NONE = 0,   // no image: untextured
    IMAGE_GROUP_MAPPED = 1, // decal, smooth: the slot's coordinates
    IMAGE_GROUP_CUBE = 2,   // cube map: reflection coordinates with three components
    IMAGE_GROUP_ENV = 3     // every other kind: sphere reflection coordinates
};

int mdlImageGroup(const Image *image);

// Appends one vertex whether or not a build frame runs; its index, or -1 at
// the limit (with the limit message) or without arrays.
int mdlAppendVertex(Renderer *renderer, const float *position, const float *color,
                    const float *normal, float u, float v);

// What the reflection coordinates of every strip drawn under one modelview
// and projection share: read back from OpenGL once for a layer pass rather
// than once a strip.
typedef struct ReflectView {
    int cube;
    Matrix rotation; // the modelview's rotation; for a cube map turned 90 degrees about x
    Matrix toClip;   // projection x modelview; unused for a cube map
} ReflectView;

// The view of the current matrices, for a cube map (cube 1) or a sphere map.
void mdlReadReflectView(ReflectView *view, int cube);
// mdlComputeReflectCoords under a view read for the whole pass: the same
// refusals and message, the same coordinates.
int mdlFillReflectCoords(Renderer *renderer, const ReflectView *view, int first, int count);

// One texture that several image slots show: slots whose pictures are the
// same pixels of the image cache (its files' pixels, a shared keyed or
// merged copy, or the same six cube faces) hold the same name, uploaded once.
typedef struct SharedTexture {
    unsigned int name; // the OpenGL texture name
    int users;         // texture-name entries of image slots that hold it
} SharedTexture;

// Gives back the texture names of an image slot: a shared texture loses one
// user and is deleted with its last, a slot's own texture is deleted; the
// block is freed and the slot holds none again.
void mdlReleaseImageTextures(Renderer *renderer, Image *image);
// The same for the image cache, which calls it before a slot's pictures
// change or go (renderer: the Renderer that mdlInit handed it).
void mdlGiveBackTextures(void *renderer, Image *image);

// Records in multiDraw whether the current context offers glMultiDrawArrays
// (OpenGL 1.4); without a context it stays as it was.
void mdlCheckMultiDraw(Renderer *renderer);

// mdlFindColor and mdlFindNormal for a layer already in hand: the same
// choice (the layer's entry, else the model's, else the layer's own colour
// or no normal) without looking the layer up by its name for every vertex.
const PointColor *mdlLayerColor(Model *model, Layer *layer, int number);
const PointNormal *mdlLayerNormal(Model *model, Layer *layer, int number);
