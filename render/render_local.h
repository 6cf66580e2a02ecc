// render_local: what the renderer's own source files share and its interface
// leaves out: how a pass's image takes its texture coordinates, appending a
// vertex outside a build frame, the check for glMultiDrawArrays, the colour
// and normal look-ups for a layer in hand, the view of the matrices that
// the strips of a reflecting pass share, and the textures that image slots
// share.
// Needs: render/render (with core/matrix and the model records).
#pragma once

#include "render/render.h"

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

// One texture that several image slots show: slots whose picture is the
// image cache's pixels as they are (no keyed or merged copy of their own, no
// turned cube faces) hold the same name, uploaded once.
typedef struct SharedTexture {
    unsigned int name; // the OpenGL texture name
    int users;         // texture-name entries of image slots that hold it
} SharedTexture;

// Gives back the texture names of an image slot: a shared texture loses one
// user and is deleted with its last, a slot's own texture is deleted; the
// block is freed and the slot holds none again.
void mdlReleaseImageTextures(Renderer *renderer, Image *image);

// Records in multiDraw whether the current context offers glMultiDrawArrays
// (OpenGL 1.4); without a context it stays as it was.
void mdlCheckMultiDraw(Renderer *renderer);

// mdlFindColor and mdlFindNormal for a layer already in hand: the same
// choice (the layer's entry, else the model's, else the layer's own colour
// or no normal) without looking the layer up by its name for every vertex.
const PointColor *mdlLayerColor(Model *model, Layer *layer, int number);
const PointNormal *mdlLayerNormal(Model *model, Layer *layer, int number);
