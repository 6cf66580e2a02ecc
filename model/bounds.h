// bounds: bounding boxes of models and layers, kept up to date while a file
// loads and recomputed on request, and the box and size of a whole tree
// under a placement, kept until the tree changes. The totals that the renderer asks are
// model/counts.h, the image files that paint mode offers model/image.h, the vector helpers
// model/model.h.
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

// A tree keeps what mdlRecomputeBounds and mdlGetTreeBounds gave it (the
// latter under no matrix and under the last other one) until something in
// it changes, so that asking for the boxes of every open model after each
// load costs nothing for the models that did not change. Every operation of
// the loader that changes a model's points, boxes, layers or links tells the
// tree through mdlTreeChanged; a box written from outside is noticed by
// comparing it with the box the results were kept for.
void mdlTreeChangedFrom(Model *model);
// Points and models that box computations have gone over since the start of
// the process: what keeping the results saves shows here.
extern long long mdlBoundsWork;
static inline void mdlTreeChanged(Model *model) {
    if (model && model->kept.fresh) mdlTreeChangedFrom(model);
}
