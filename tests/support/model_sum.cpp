/*
 * Walks a loaded model tree depth first and folds each value it reads into the hash of one part,
 * then folds the part hashes into a total. The caller takes mdlSumStart before the load and hands
 * the result to mdlSumLoad after it, so that ids can be hashed as distances from those counters.
 * One Summer goes by reference through model, layer and the table helpers, and child models add to
 * the same hashes as their parents. The order of the calls is therefore part of the result:
 * swapping two of them changes the sums even when the data is the same.
 */
#include "tests/support/model_sum.h"

#include "model/build.h"
#include "model/image.h"
#include "model/slots.h"

#include <stdio.h>
#include <string.h>

namespace {

// FNV-1a over the bytes handed to it, one hash per part.
struct Hasher {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void *data, size_t n) {
        const unsigned char *p = (const unsigned char *)data;
        for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 1099511628211ull;
    }
    // Takes the int's bytes as they lie in memory, so sums compare only between machines of the
    // same byte order and int size.
    void i32(int v) { bytes(&v, sizeof v); }
    // The bits of the float, so that -0.0 and NaNs count as they are.
    void f32(float v) { bytes(&v, sizeof v); }
    void floats(const float *v, int n) {
        for (int i = 0; i < n; i++) f32(v[i]);
    }
    // The leading 1 or 0 keeps a null string apart from an empty one. The terminator is hashed
    // too, so "ab" then "c" differs from "a" then "bc".
    void text(const char *s) {
        i32(s ? 1 : 0);
        if (s) bytes(s, strlen(s) + 1);
    }
};

struct Summer {
    Hasher part[MDL_SUM_PARTS];
    MdlSumStart start;
};

// The table's shape: what the keyed table's rules make observable (not the
// element size, which follows the records' layout).
void tableShape(Hasher &h, const Table *t) {
    h.i32(t->kind);
    h.i32(nivoTableCount(t));
    // Two tables with equal elements but different capacities give different sums.
    h.i32(t->capacity);
}

// Every used slot of an integer-keyed table: its slot, its key, and what
// each reads from the element.
// The table's own walk gives each slot's key; no other walk of these tables
// runs meanwhile. Keys that are ids count from keyBase.
template <typename E, typename F>
void intTable(Hasher &h, const Table *table, F each, int keyBase = 0) {
    // The walk takes a table it can write to, as it keeps its place in the cursor; the elements
    // themselves are only read.
    Table *t = (Table *)table;
    tableShape(h, t);
    TableKey key;
    for (E *e = (E *)nivoTableFirst(t, &key); e; e = (E *)nivoTableNext(t, &key)) {
        h.i32(t->cursor);
        // With a keyBase of 40, key 42 is hashed as 2, whatever ran earlier in the process.
        h.i32(key.key - keyBase);
        each(e);
    }
}

void points(Hasher &h, const Table *t) {
    intTable<Point>(h, t, [&](Point *p) {
        h.f32(p->x), h.f32(p->y), h.f32(p->z);
        h.i32(p->selected);
    });
}

void normals(Hasher &h, const Table *t) {
    intTable<PointNormal>(h, t, [&](PointNormal *n) { h.f32(n->x), h.f32(n->y), h.f32(n->z); });
}

void colors(Hasher &h, const Table *t) {
    intTable<PointColor>(
        h, t, [&](PointColor *c) { h.f32(c->r), h.f32(c->g), h.f32(c->b), h.f32(c->a); });
}

void uvees(Hasher &h, const Table *t) {
    intTable<Uvee>(h, t, [&](Uvee *u) {
        h.i32(u->point);
        h.f32(u->u), h.f32(u->v);
    });
}

void picture(Hasher &h, const ImageData *d) {
    h.text(d->fileName);
    h.i32(d->width), h.i32(d->height);
    // Pixels are hashed only where a buffer exists, so which buffers exist is hashed first. Of
    // cube only the presence counts.
    h.i32(d->rgb != nullptr), h.i32(d->rgba != nullptr), h.i32(d->cube != nullptr);
    // The cast comes first so that the whole product is worked out in size_t, not int. A 4 x 4
    // picture gives 48 bytes here and 64 for rgba.
    if (d->rgb) h.bytes(d->rgb, (size_t)d->width * d->height * 3);
    if (d->rgba) h.bytes(d->rgba, (size_t)d->width * d->height * 4);
}

template <typename S> void strips(Summer &s, const Table *t) {
    Hasher &h = s.part[MDL_SUM_STRIPS];
    intTable<S>(
        h, t,
        [&](S *strip) {
            h.i32(strip->id - s.start.strip);
            h.i32(strip->highlighted);
            h.i32(strip->count), h.i32(strip->code);
            // A negative count would turn into a huge size_t, so it hashes no points. The count
            // itself went in just before, which marks where the points end.
            h.bytes(strip->points, sizeof(int) * (size_t)(strip->count > 0 ? strip->count : 0));
            h.i32(strip->cacheIndex);
        },
        s.start.strip);
}

// Spreads one layer over several parts. Its colours and normals follow the model's own in the same
// hashes, and the shape that opens each table keeps neighbouring tables apart.
void layer(Summer &s, Layer *l) {
    Hasher &h = s.part[MDL_SUM_LAYERS];
    h.text(l->name);
    h.floats(l->color, 3);
    h.f32(l->alpha);
    h.i32(l->singleSided), h.i32(l->mirror), h.i32(l->mirrorAxis), h.i32(l->transparent);
    h.i32(l->hasPixelShader);
    Hasher &box = s.part[MDL_SUM_BOXES];
    box.floats(l->centre, 3);
    box.floats(l->boundsMin, 3);
    box.floats(l->boundsMax, 3);
    strips<Strip>(s, &l->strips);
    strips<LineStrip>(s, &l->lineStrips);
    colors(s.part[MDL_SUM_COLORS], &l->colors);
    normals(s.part[MDL_SUM_NORMALS], &l->normals);
    normals(s.part[MDL_SUM_NORMALS], &l->surfaceNormals);
    tableShape(h, &l->shaders);
    MDL_FOR_EACH(Shader, shader, &l->shaders) {
        h.text(shader->name);
        h.i32(shader->type), h.i32(shader->handle);
    }
    Hasher &slot = s.part[MDL_SUM_SLOTS];
    intTable<Image>(slot, &l->images, [&](Image *image) {
        slot.i32(image->kind), slot.i32(image->dirty);
        picture(slot, &image->main);
        slot.i32(image->axisU), slot.i32(image->axisV);
        slot.i32(image->explicitUvees);
        slot.f32(image->strength);
        picture(slot, &image->mirror);
        slot.i32(image->alphaMode);
        slot.floats(image->key, 3);
        picture(slot, &image->alpha);
        // This inner walk runs on the image's own table, so the cursor of the outer walk over the
        // images stays where it is.
        uvees(s.part[MDL_SUM_UVEES], &image->uvees);
    });
}

// Calls itself for the model under each child link, so the links must form a tree: a cycle would
// never end.
void model(Summer &s, Model *m) {
    Hasher &box = s.part[MDL_SUM_BOXES];
    box.floats(m->boundsMin, 3);
    box.floats(m->boundsMax, 3);
    Hasher &l = s.part[MDL_SUM_LAYERS];
    l.text(m->name);
    l.f32(m->version);
    l.i32(m->layerBoundsStale);
    points(s.part[MDL_SUM_POINTS], &m->points);
    colors(s.part[MDL_SUM_COLORS], &m->colors);
    normals(s.part[MDL_SUM_NORMALS], &m->normals);
    normals(s.part[MDL_SUM_NORMALS], &m->surfaceNormals);
    tableShape(l, &m->layers);
    MDL_FOR_EACH(Layer, layerRecord, &m->layers) layer(s, layerRecord);
    Hasher &j = s.part[MDL_SUM_JOINTS];
    tableShape(j, &m->joints);
    MDL_FOR_EACH(Joint, joint, &m->joints) {
        j.text(joint->name);
        j.text(joint->parentName);
        j.floats(joint->position, 3);
        j.floats(joint->values, 3);
        j.floats(joint->restPosition, 3);
        // Of the joint's matrices only the one at index 2 is hashed.
        j.floats(joint->matrices[2], 16);
        intTable<Weight>(j, &joint->weights, [&](Weight *w) {
            j.i32(w->point);
            j.f32(w->weight);
        });
    }
    Hasher &k = s.part[MDL_SUM_LINKS];
    intTable<CollideObject>(
        k, &m->collides,
        [&](CollideObject *o) {
            k.text(o->name);
            k.i32(o->id - s.start.collide), k.i32(o->shape);
            k.floats(o->position, 3), k.floats(o->size, 3), k.floats(o->rotation, 9);
            k.f32(o->param1), k.f32(o->param2), k.f32(o->param3);
            k.i32(o->param4);
        },
        s.start.collide);
    tableShape(k, &m->children);
    MDL_FOR_EACH(ChildLink, link, &m->children) {
        k.text(link->name);
        k.i32(link->id - s.start.link);
        k.floats(link->position, 3), k.floats(link->scale, 3), k.floats(link->rotation, 9);
        k.text(link->jointName);
        k.f32(link->weight);
        k.i32(link->instance);
        // Hashed before going down, so that a link without a model leaves a mark of its own.
        k.i32(link->model != nullptr);
        if (link->model) model(s, link->model);
    }
}

// Indexed by MdlSumPart, so the names must keep the order of that enum. A part added there without
// a name here would leave a null pointer that mdlSumText prints from.
const char *const partNames[MDL_SUM_PARTS] = {"boxes",  "points", "normals", "colors",
                                              "layers", "strips", "uvees",   "slots",
                                              "joints", "links",  "message"};

} // namespace

MdlSumStart mdlSumStart(void) {
    return MdlSumStart{mdlStripSerial, mdlLinkSerial, mdlCollideSerial};
}

MdlSum mdlSumLoad(Model *tree, MdlSumStart start, const char *folder) {
    Summer s;
    s.start = start;
    // A failed load still gives a sum: this 0 goes into the layers, and the parts that only the
    // tree feeds keep their starting value.
    s.part[MDL_SUM_LAYERS].i32(tree != nullptr);
    if (tree) model(s, tree);
    // An empty table and none are the same: a load may clear what an earlier
    // one left.
    if (nivoTableCount(&mdlPendingUvees)) uvees(s.part[MDL_SUM_UVEES], &mdlPendingUvees);
    const char *e = mdlGetLastError();
    std::string message = e ? e : "";
    // An empty folder must be kept out, because find("") matches at once every time and the loop
    // would never end. With the folder "/tmp/a", "/tmp/a/x.mod" becomes "<>/x.mod".
    if (folder && *folder)
        for (size_t at; (at = message.find(folder)) != std::string::npos;)
            message.replace(at, strlen(folder), "<>");
    s.part[MDL_SUM_MESSAGE].text(e ? message.c_str() : nullptr);
    MdlSum sum;
    Hasher total;
    for (int i = 0; i < MDL_SUM_PARTS; i++) {
        sum.part[i] = s.part[i].h;
        total.bytes(&sum.part[i], sizeof sum.part[i]);
    }
    sum.total = total.h;
    return sum;
}

const char *mdlSumPartName(int part) {
    return part >= 0 && part < MDL_SUM_PARTS ? partNames[part] : "";
}

std::string mdlSumText(const MdlSum &sum, int parts) {
    // The longest piece is a space, a name of 7 letters, "=", 16 digits and the terminator: 26
    // bytes. A much longer part name would be cut by snprintf.
    char buffer[64];
    snprintf(buffer, sizeof buffer, "%016llx", (unsigned long long)sum.total);
    std::string out = buffer;
    for (int i = 0; parts && i < MDL_SUM_PARTS; i++) {
        snprintf(buffer, sizeof buffer, " %s=%016llx", partNames[i],
                 (unsigned long long)sum.part[i]);
        out += buffer;
    }
    return out;
}
