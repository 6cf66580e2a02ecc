// bounds: bounding boxes of models and layers, the box and size of a whole
// tree under a placement, the totals with which the renderer sizes its
// vertex arrays, the reset of its per-strip array positions, the list of
// image files that paint mode offers, and two vector helpers.
// Needs: model/model, core/matrix, core/table.
#pragma once

#include "model/model.h"

// Box maintenance; a null model changes nothing (and gives 0).
void mdlSetBounds(Model *model, float x, float y, float z);
void mdlExtendBounds(Model *model, float x, float y, float z);
// Widens the model's box by the mirrored points of its mirror layers; 0 (box
// unchanged) when a strip names a point the model lacks.
int mdlExtendBoundsMirrored(Model *model);
// The box of the points, the mirrored points and the placed children.
int mdlRecomputeBounds(Model *model);
// A layer's box and centre over the points of its strips and line strips.
int mdlComputeLayerBounds(Model *model, const char *layerName);
// Recomputes every layer's box and centre when a point was moved after
// strips used it (the model's layerBoundsStale); a load does it at the end
// of each file. No result.
void mdlRefreshLayerBounds(Model *model);

// lo..hi := the box of lo..hi and the point p (three floats each).
void mdlWidenBox(float *lo, float *hi, const float *p);
// centre := the middle of the layer's box.
void mdlSetLayerCentre(Layer *layer);
// m := m x translate(position) x rotation x scale(scale) of the link.
void mdlLinkMatrix(const ChildLink *link, float *m);

// The box of the tree under the matrix (null: identity). Only the two stored
// corners of each box are transformed.
MdlBox mdlGetTreeBounds(Model *model, const float *matrix);
MdlVec3 mdlGetTreeSize(Model *model, const float *matrix);

// Totals over the tree, started at 0: triangles and strip vertices (twice in
// mirror layers), line segments and child links. reserved is not read.
void mdlGatherStatistics(Model *model, int reserved, int *triangles, int *lineSegments,
                         int *childLinks, int *stripVertices);
// Vertices the renderer's arrays need for the tree.
int mdlCountRenderVertices(Model *model);
// Line strips of a layer, or of all the model's own layers for a null name.
int mdlCountLineStrips(Model *model, const char *layerName);
// Every strip and line strip of the tree: not yet placed in the arrays.
int mdlResetRenderCaches(Model *model);

// " a.tga b.tga ...": the files of the tree's pictures that hold pixels, each
// after one blank, in a shared buffer of 1,024 characters; null when none.
// Names that lead out of the kit folder (absolute, a drive letter, a ".."
// step) or hold a blank are left out: paint mode writes over the listed files.
const char *mdlListImageFiles(Model *model);
// The recursive step: appends at *length and advances it.
const char *mdlCollectImageFiles(Model *model, int *length);
// 1 when a file name read from a model file stays inside the model's folder.
int mdlIsContainedName(const char *fileName);

// The unit normal (b - p0) x (a - p0) of three points; NaN for points on one line.
MdlVec3 mdlPlaneNormal(float x0, float y0, float z0, float x1, float y1, float z1, float x2,
                       float y2, float z2);
// Scales v[0..2] to unit length in place; a zero vector becomes NaN, which the
// renderer's drag takes as "not set".
void mdlNormalize(float *v);
