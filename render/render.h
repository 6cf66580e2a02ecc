// render: the model renderer, and here all of it that the application calls.
// Opens and closes models by id through the loader, keeps each model's
// placement, the selection with its move, rotate and scale operations, and
// draws every open model each frame with OpenGL: client vertex arrays for
// the strips, one pass per image slot (an untextured base pass beneath a
// first image of less than full strength), mirrored passes, reflection and
// cube-map textures, and transparent layers drawn far to near through 2,048
// depth buckets, under the view options. What only the renderer's own files
// (and its tests) call is in render/render_local.h: the registry's look-ups,
// the placements, the vertex arrays, the strip and layer passes, the sort
// and the auxiliary drawing.
//
// All state lives in one Renderer record (the application embeds it) apart
// from the drawing guard mdlDrawing and the reflection scratch block.
// Results follow the project's rule: 1 success, 0 failure; ids or 0; a null
// renderer makes a setter do nothing and a query return 0. Drawing operations
// return the triangles they drew.
//
// Needs: model/model (the records), core/table. The renderer's sources need
// more: see render/render_local.h.
#pragma once

#include "core/table.h"
#include "model/model.h"

#define MDL_DEPTH_BUCKETS 2048
#define MDL_STATUS_SIZE   256

// One transparent layer pass put off to the sorted pass of the frame
// (render/render_local.h).
typedef struct TransparentItem TransparentItem;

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

// ---- lifecycle and registry ------------------------------------------------

void mdlInit(Renderer *renderer);
void mdlReset(Renderer *renderer, int defaults);
int mdlOpenModel(Renderer *renderer, const char *path, int reserved, const char *folder);
int mdlCloseModel(Renderer *renderer, int id);
int mdlFindIdByName(Renderer *renderer, const char *name);

// ---- scene size ------------------------------------------------------------

void mdlSetSceneSize(Renderer *renderer, float size);
void mdlSetSceneCentre(Renderer *renderer, float x, float y, float z);
float mdlSceneSize(Renderer *renderer);
void mdlRecomputeSceneSize(Renderer *renderer);

// ---- camera and options ----------------------------------------------------

int mdlSetCameraMatrix(Renderer *renderer, float *matrix);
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

// ---- frame -----------------------------------------------------------------

void mdlDrawScene(Renderer *renderer);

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
