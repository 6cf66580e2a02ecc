// counts: what the renderer asks of a model tree to size and refill its
// vertex arrays: the totals of triangles, strip vertices, line segments and
// child links, the vertices its arrays need, the line strips of a layer, and
// the reset of every strip's array positions (the fields the renderer owns
// in the loader's records).
// Needs: model/model, core/table.
#pragma once

#include "model/model.h"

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
