// render: the model renderer. Opens and closes models by id through the
// loader, keeps each model's placement, the selection with its move, rotate
// and scale operations, and draws every open model each frame with OpenGL:
// client vertex arrays for the strips, one pass per image slot (an untextured
// base pass beneath a first image of less than full strength), mirrored
// passes, reflection and cube-map textures, and transparent layers drawn far
// to near through 2,048 depth buckets, under the view options.
//
// All state lives in one Renderer record (the application embeds it) apart
// from the drawing guard mdlDrawing and the reflection scratch block.
// Results follow the project's rule: 1 success, 0 failure; ids or 0; a null
// renderer makes a setter do nothing and a query return 0. Drawing operations
// return the triangles they drew.
//
// Needs: model/ (the records, the loader, bounds and counts, and of the
// image slots only the answer whether a cube map's faces can go up; nothing
// of the image cache), core/table, core/matrix, core/file, core/str,
// core/alloc, OpenGL 1.1 with GL_EXT_texture_cube_map, GLU.
// glMultiDrawArrays of OpenGL 1.4 draws a layer pass's strips in one call
// when the context's version has it, checked once (at mdlInit when a context
// is current, else at the first strip pass); without it every strip is drawn
// with its own glDrawArrays, to the same pixels.
#pragma once

#include "core/matrix.h"
#include "core/table.h"
#include "model/bounds.h"
#include "model/load.h"
#include "model/model.h"

#define MDL_DEPTH_BUCKETS 2048
#define MDL_STRIP_PASSES  4
#define MDL_STATUS_SIZE   256
#define MDL_TEXTURE_NAMES                                                                          \
    6 // per image slot: 0 the main picture (or cube faces), 1 the mirror picture

// Range states kept in Strip.cacheSlots besides a first vertex index (0 or
// more). Line strips keep no range: they are drawn from the model records.
#define MDL_RANGE_UNFILLED (-1) // not in the arrays yet: filled at its next draw
#define MDL_RANGE_REFUSED  (-2) // did not fit the arrays: not drawn until the next load

// One transparent layer pass put off to the sorted pass of the frame.
typedef struct TransparentItem {
    Model *model;
    Layer *layer;
    int mirrorPass;
    float depth;                  // larger is farther
    float modelview[16];          // OpenGL column order, without the mirror scale
    struct TransparentItem *next; // next item of the same depth bucket
} TransparentItem;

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

typedef struct Renderer {
    // registry
    Table models; // ModelEntry, integer key = Model.id
    // sort
    Table transparentItems; // TransparentItem, plain
    int transparentCount;   // items deferred in this frame: the first ones of
                            // transparentItems, whose storage later frames reuse
    TransparentItem *depthBuckets[MDL_DEPTH_BUCKETS];
    // placement
    Table instances;      // ModelInstance, integer key = Model.id
    Table childInstances; // ChildInstance, integer key = child Model.id
    // options
    int wireframe;
    int points;
    int triangles;
    int mirror;
    int textures;
    int normals;
    int transparency;
    int showBackFaces;
    int lighting;
    int optionA;
    int optionB;
    int optionC;
    int vertexColors;
    int pointNumbers;
    int optionD;
    int fullChildren;
    int level;
    int reflect;
    int lines;
    int immediateMode;
    int noCubeMap;
    // frame
    float *cameraMatrix;
    int frameTriangles;
    int frameUploads;
    // textures: one OpenGL texture for every plain picture (cached pixels
    // shown as they are) however many image slots show it, with its users
    Table sharedTextures; // SharedTexture, name key = the pixels and their format
    // scene
    float sceneSize;
    float pointColor[4];
    float sceneCentre[3];
    // arrays
    int arraysBuilding;
    int arrayUsed;
    int arrayCapacity;
    float *arrayPositions;     // 3 per vertex
    float *arrayColors;        // 4 per vertex
    float *arrayNormals;       // 3 per vertex
    float *arrayTexCoords;     // 2 per vertex
    float *arrayReflectCoords; // 3 per vertex: s, t and the r of a cube map
    int *rangeFirsts;          // a layer pass's strip ranges, for one draw call
    int *rangeCounts;
    int rangeCapacity;
    int multiDraw; // glMultiDrawArrays: 1 the context has it, 0 it has not (each
                   // strip gets its own glDrawArrays), -1 not known before a context
    int normalLinesBuilding;
    int normalLinesUsed;
    int normalLinesCapacity;
    float *normalLinePositions; // 3 per vertex
    float *normalLineColors;    // 4 per vertex
    // selection
    int selectedId;
    float dragOrigin[3];
    float dragVector[3];
    // status
    const char *statusText;
    char statusBuffer[MDL_STATUS_SIZE]; // statusText points here once set
} Renderer;

// 1 while mdlDrawScene runs: a frame started from within a frame draws nothing.
extern int mdlDrawing;

// ---- lifecycle and registry ------------------------------------------------

void mdlInit(Renderer *renderer);
void mdlReset(Renderer *renderer, int defaults);
// Closes every model and gives back the tables and arrays; the record can be
// initialised again. The application never needs it (its renderer lives as
// long as the process); tests and tools do.
void mdlShutdown(Renderer *renderer);
int mdlOpenModel(Renderer *renderer, const char *path, int reserved, const char *folder);
int mdlAddModel(Renderer *renderer, Model *model);
int mdlCloseModel(Renderer *renderer, int id);
int mdlCloseAll(Renderer *renderer);
int mdlReleaseModel(Renderer *renderer, Model *model);
Model *mdlFindModel(Renderer *renderer, int id);
ChildLink *mdlFindChild(Renderer *renderer, int id);
ChildLink *mdlFindChildIn(Model *model, int id);
int mdlFindIdByName(Renderer *renderer, const char *name);
int mdlFindChildByNameIn(Model *model, const char *name);
Point *mdlGetPoint(Renderer *renderer, Model *model, int number);

// ---- placement -------------------------------------------------------------

ModelInstance *mdlGetInstance(Renderer *renderer, Model *model);
void mdlUpdateInstanceMatrix(ModelInstance *instance);
ChildInstance *mdlGetChildInstance(Renderer *renderer, ChildLink *link);

// ---- scene size ------------------------------------------------------------

void mdlGrowSceneSize(Renderer *renderer, Model *model);
void mdlSetSceneSize(Renderer *renderer, float size);
void mdlSetSceneCentre(Renderer *renderer, float x, float y, float z);
float mdlSceneSize(Renderer *renderer);
void mdlRecomputeSceneSize(Renderer *renderer);

// ---- others and options ----------------------------------------------------

int mdlHasExtension(const char *name);
// 1 when an OpenGL version text ("major.minor" first, as GL_VERSION gives it)
// names at least major.minor; 0 for anything else, null included.
int mdlVersionAtLeast(const char *version, int major, int minor);
int mdlSetCameraMatrix(Renderer *renderer, float *matrix);
void mdlSetStatus(Renderer *renderer, const char *text);
void mdlSetWireframe(Renderer *renderer, int value);
void mdlSetPoints(Renderer *renderer, int value);
void mdlSetTriangles(Renderer *renderer, int value);
void mdlSetImmediateMode(Renderer *renderer, int value);
void mdlSetMirror(Renderer *renderer, int value);
void mdlSetTextures(Renderer *renderer, int value);
void mdlSetNormals(Renderer *renderer, int value);
void mdlSetTransparency(Renderer *renderer, int value);
void mdlSetShowBackFaces(Renderer *renderer, int value);
void mdlSetLighting(Renderer *renderer, int value);
void mdlSetOptionA(Renderer *renderer, int value);
void mdlSetOptionB(Renderer *renderer, int value);
void mdlSetOptionC(Renderer *renderer, int value);
void mdlSetOptionD(Renderer *renderer, int value);
void mdlSetLevel(Renderer *renderer, int value); // clamped to 0..6
void mdlSetReflect(Renderer *renderer, int value);
void mdlSetLines(Renderer *renderer, int value);
void mdlSetColors(Renderer *renderer, int value);
void mdlSetPointNumbers(Renderer *renderer, int value);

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

void mdlDrawScene(Renderer *renderer);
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

// ---- selection and manipulation --------------------------------------------

int mdlSelect(Renderer *renderer, int id);
Model *mdlSelectedModel(Renderer *renderer);
int mdlClearSelection(Renderer *renderer);
int mdlMoveSelected(Renderer *renderer, float x, float y, float z, int relative);
int mdlScaleSelected(Renderer *renderer, float x, float y, float z, int relative);
int mdlRotateSelected(Renderer *renderer, const char *s0, const char *s1, const char *s2,
                      int relative);
int mdlSetSelectedLighting(Renderer *renderer, int on);
int mdlSetDragOrigin(Renderer *renderer, float x, float y, float z);
MdlVec3 mdlGetDragOrigin(Renderer *renderer);
int mdlDragTo(Renderer *renderer, float x, float y, float z);
int mdlDragOriginAtPoint(Renderer *renderer, int number);
int mdlDragToPoint(Renderer *renderer, int number, float *x, float *y, float *z);
MdlVec3 mdlSelectedPosition(Renderer *renderer);
MdlVec3 mdlSelectedCentre(Renderer *renderer);
MdlVec3 mdlSceneCentre(Renderer *renderer);
// Window position of a 3-D point under the current matrices and viewport:
// x from the left, y from the top, z the window depth.
void mdlProject(const float *p, float *out);
