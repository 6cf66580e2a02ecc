/*
 * Adds up sizes over a model and, by recursion through its child links, the models below it, so a
 * model linked twice counts twice. The line strip count alone stays within the model it is given.
 * The reset walks the same tree but writes -1 into the cache fields of its strips.
 */
#include "model/counts.h"

#include "model/slots.h"

// ---- renderer queries --------------------------------------------------------

static void mdlGatherInto(Model *model, int *triangles, int *lineSegments, int *childLinks,
                          int *stripVertices) {
    MDL_FOR_EACH(Layer, layer, &model->layers) {
        int times = layer->mirror == 1 ? 2 : 1;
        // A strip of n points makes n - 2 triangles: 5 points give 3, or 6 in a mirror layer.
        MDL_FOR_EACH(Strip, s, &layer->strips) {
            *triangles += (s->count - 2) * times;
            *stripVertices += s->count * times;
        }
        MDL_FOR_EACH(LineStrip, s, &layer->lineStrips) *lineSegments += (s->count - 1) * times;
    }
    MDL_FOR_EACH(ChildLink, link, &model->children) {
        // A link without a model still counts as a link. The recursion adds to the same totals, so
        // only the outer caller may zero them.
        if (link->model)
            mdlGatherInto(link->model, triangles, lineSegments, childLinks, stripVertices);
        (*childLinks)++;
    }
}

void mdlGatherStatistics(Model *model, int reserved, int *triangles, int *lineSegments,
                         int *childLinks, int *stripVertices) {
    (void)reserved;
    // One null output refuses the call, leaving the others unwritten.
    if (!triangles || !lineSegments || !childLinks || !stripVertices) return;
    *triangles = *lineSegments = *childLinks = *stripVertices = 0;
    if (model) mdlGatherInto(model, triangles, lineSegments, childLinks, stripVertices);
}

int mdlCountRenderVertices(Model *model) {
    if (!model) return 0;
    int total = 0;
    MDL_FOR_EACH(Layer, layer, &model->layers) {
        int passes = nivoTableCount(&layer->images);
        if (passes == 0) passes = 1;
        // A first slot with strength below 1 costs an extra pass: with two slots that makes 3
        // passes, so a 5-point strip needs 15 vertices, 30 when mirrored.
        Image *first = (Image *)nivoTableFind(&layer->images, 1);
        if (first && first->kind != IMAGE_NONE && first->strength < 1.0f &&
            first->kind != IMAGE_DISPLACE)
            passes++;
        int vertices = 0;
        MDL_FOR_EACH(Strip, s, &layer->strips) vertices += s->count * passes;
        // Line strips are counted once, whatever the number of image passes.
        MDL_FOR_EACH(LineStrip, s, &layer->lineStrips) vertices += s->count;
        total += layer->mirror == 1 ? 2 * vertices : vertices;
    }
    // A link without a model adds 0 through the null check above.
    MDL_FOR_EACH(ChildLink, link, &model->children) total += mdlCountRenderVertices(link->model);
    return total;
}

int mdlCountLineStrips(Model *model, const char *layerName) {
    if (!model) return 0;
    if (layerName) {
        Layer *layer = mdlFindLayer(model, layerName);
        return layer ? nivoTableCount(&layer->lineStrips) : 0;
    }
    int total = 0;
    MDL_FOR_EACH(Layer, layer, &model->layers) total += nivoTableCount(&layer->lineStrips);
    return total;
}

int mdlResetRenderCaches(Model *model) {
    if (!model) return 0;
    MDL_FOR_EACH(Layer, layer, &model->layers) {
        MDL_FOR_EACH(Strip, s, &layer->strips) {
            s->cacheIndex = -1;
            for (int i = 0; i < 4; i++) s->cacheSlots[i] = -1;
        }
        MDL_FOR_EACH(LineStrip, s, &layer->lineStrips) s->cacheIndex = -1;
    }
    MDL_FOR_EACH(ChildLink, link, &model->children) mdlResetRenderCaches(link->model);
    return 1;
}
