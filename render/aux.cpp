// Drawing beside the triangle strips: model points, normal lines, line
// strips, and the text, message and selection hooks, which draw nothing in
// this system.
#include "render/render.h"
#include "render/render_local.h"

#include <GL/gl.h>
#include <math.h>

void mdlDrawPoints(Renderer *renderer, Model *model) {
    if (!renderer || !model || !renderer->points) return;
    glDisable(GL_LIGHTING);
    glPointSize(2.0f);
    glColor4fv(renderer->pointColor);
    glBegin(GL_POINTS);
    glVertex3f(0.0f, 0.0f, 0.0f);
    for (Point *p = (Point *)nivoTableFirst(&model->points, nullptr); p;
         p = (Point *)nivoTableNext(&model->points, nullptr))
        glVertex3f(p->x, p->y, p->z);
    glEnd();
    glPointSize(1.0f);
    glEnable(GL_LIGHTING);
}

void mdlDrawNormals(Renderer *renderer, Model *model) {
    if (!renderer || !model) return;
    ModelInstance *inst = mdlGetInstance(renderer, model);
    if (!inst) return;
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    if (inst->normalLinesDirty == 1) {
        int sum = 0;
        for (Layer *layer = (Layer *)nivoTableFirst(&model->layers, nullptr); layer;
             layer = (Layer *)nivoTableNext(&model->layers, nullptr))
            sum += mdlBuildNormals(renderer, model, layer);
        // The build may have grown the instance table: fetch the record again.
        inst = mdlGetInstance(renderer, model);
        if (sum >= 1) {
            inst->normalLinesCount = sum;
            inst->normalLinesStart = renderer->normalLinesUsed - sum;
            inst->normalLinesDirty = 0;
        }
        return;
    }
    if (inst->normalLinesCount < 2 ||
        inst->normalLinesStart + inst->normalLinesCount > renderer->normalLinesUsed)
        return;
    glVertexPointer(3, GL_FLOAT, 0, renderer->normalLinePositions);
    glColorPointer(4, GL_FLOAT, 0, renderer->normalLineColors);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glDrawArrays(GL_LINES, inst->normalLinesStart, inst->normalLinesCount);
    // Client state left on would colour later array drawing with these lines.
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
}

float mdlTriangleSize(const float *p0, const float *p1, const float *p2) {
    const float *a[3] = {p0, p1, p2}, *b[3] = {p1, p2, p0};
    float sum = 0.0f;
    for (int e = 0; e < 3; e++) {
        float dx = b[e][0] - a[e][0], dy = b[e][1] - a[e][1], dz = b[e][2] - a[e][2];
        sum += (float)sqrt((double)dx * dx + (double)dy * dy + (double)dz * dz);
    }
    return (float)(sum / 3.0);
}

// One line from a strip point along its normal; both vertices or neither.
static int addNormalLine(Renderer *r, const float *p, const float *n, float length) {
    float red = fabsf(n[0]), green = fabsf(n[1]), blue = fabsf(n[2]);
    if (mdlAddNormalVertex(r, p[0], p[1], p[2], red, green, blue) < 0) return 0;
    if (mdlAddNormalVertex(r, p[0] + length * n[0], p[1] + length * n[1], p[2] + length * n[2], red,
                           green, blue) < 0) {
        r->normalLinesUsed--;
        return 0;
    }
    return 1;
}

int mdlBuildNormals(Renderer *renderer, Model *model, Layer *layer) {
    if (!renderer || !model || !layer) return 0;
    int before = renderer->normalLinesUsed;
    for (Strip *s = (Strip *)nivoTableFirst(&layer->strips, nullptr); s;
         s = (Strip *)nivoTableNext(&layer->strips, nullptr)) {
        float position[3][3], normal[3][3], factor[3];
        for (int i = 0; i < s->count; i++) {
            int n = s->points[i], slot = i % 3;
            Point *p = mdlGetPoint(renderer, model, n);
            float *pos = position[slot], *nor = normal[slot];
            pos[0] = p ? p->x : 0.0f, pos[1] = p ? p->y : 0.0f, pos[2] = p ? p->z : 0.0f;
            const PointNormal *pn = mdlLayerNormal(model, layer, n);
            nor[0] = pn ? pn->x : 0.0f, nor[1] = pn ? pn->y : 0.0f, nor[2] = pn ? pn->z : 1.0f;
            factor[slot] = nivoTableFind(&layer->normals, n) ? 1.0f : 0.75f;
            if (i < 2) continue;
            float size = mdlTriangleSize(position[(i - 2) % 3], position[(i - 1) % 3], pos);
            for (int k = i == 2 ? 0 : i; k <= i; k++) {
                int q = k % 3;
                addNormalLine(renderer, position[q], normal[q], factor[q] * size);
            }
        }
    }
    return renderer->normalLinesUsed - before;
}

// Vertex by vertex from the model records every time: no range in the
// shared arrays to run out of, and the current colour ends as the last
// point's, as the per-point colours leave it.
void mdlDrawLineStrips(Renderer *renderer, Model *model, Layer *layer) {
    if (!renderer || !model || !layer) return;
    GLboolean lit = glIsEnabled(GL_LIGHTING), textured = glIsEnabled(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    for (LineStrip *ls = (LineStrip *)nivoTableFirst(&layer->lineStrips, nullptr); ls;
         ls = (LineStrip *)nivoTableNext(&layer->lineStrips, nullptr)) {
        if (ls->count < 1 || !ls->points) continue;
        glBegin(GL_LINE_STRIP);
        for (int i = 0; i < ls->count; i++) {
            int n = ls->points[i];
            Point *p = mdlGetPoint(renderer, model, n);
            if (!p) continue;
            // Without per-point colours the lines take the colour the layer pass set.
            if (renderer->vertexColors) {
                const PointColor *c = mdlLayerColor(model, layer, n);
                glColor4f(c->r, c->g, c->b, c->a);
            }
            glVertex3f(p->x, p->y, p->z);
        }
        glEnd();
    }
    if (lit) glEnable(GL_LIGHTING);
    if (textured) glEnable(GL_TEXTURE_2D);
}

void mdlDrawText(Renderer *renderer, const char *text) {
    (void)renderer;
    (void)text;
}

void mdlDrawMessages(Renderer *renderer) {
    (void)renderer;
}

void mdlDrawSelection(Renderer *renderer, Model *model) {
    (void)renderer;
    (void)model;
}
