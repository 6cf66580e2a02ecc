/*
 * Turns the built meshes and the kgKit and kgActions tables into the files below "falvane/". Each
 * writer gathers its text in a TextBuffer or a Mesh, hands it to kg_io and frees it, so the
 * writers share no state and may run in any order. The models passed in are only read, and must
 * have been built before kgWriteModels and kgWriteDatabase. Failed writes are not handled here;
 * kgWrite counts them.
 */
#include "tools/kitgen/kg_kitfiles.h"

#include "tools/kitgen/kg_actions.h"
#include "tools/kitgen/kg_io.h"
#include "tools/kitgen/kg_plane.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

static void writeMesh(const Mesh *m, const char *file) {
    char path[128];
    snprintf(path, sizeof path, "falvane/%s", file);
    kgMeshWrite(m, path);
}

void kgWriteModels(const KitModels *k) {
    for (int i = 0; i < kgKitSize; i++) {
        char file[96];
        if (k->built[i]) {
            snprintf(file, sizeof file, "%s.mod", kgKit[i].key);
            writeMesh(&k->part[i], file);
            snprintf(file, sizeof file, "l_%s.mod", kgKit[i].key);
            // A shallow copy: the point and layer arrays still belong to k, and only the notes are
            // new. So only the notes are freed below; kgMeshFree on this copy would release arrays
            // that k still uses.
            Mesh ghost = k->ghost[i];
            // The ghost says what it stands for.
            TextBuffer notes = {};
            kgTextAdd(&notes, "# Loose model of %s: its shape as a translucent ghost at home.\n",
                      kgKit[i].name);
            ghost.notes = notes;
            writeMesh(&ghost, file);
            kgTextFree(&notes);
            continue;
        }
        // An assembly, or the whole kit: links to the models of its records.
        for (int loose = 0; loose < 2; loose++) {
            // Runs twice, first for the placed model and then for the loose one. Both have the
            // same children; only the "l_" prefix on the file and on each child name differs.
            Mesh m;
            kgMeshInit(&m, kgKit[i].key);
            kgTextAdd(&m.notes, "# %s model of %s: its parts, each at home.\n",
                      loose ? "Loose" : "Placed", kgKit[i].name);
            for (int c = 0; c < kgKitSize; c++) {
                // Takes direct children only. A child that is an assembly is linked by its own
                // model, so deeper records come in through that one and are not listed twice.
                if (!kgKit[c].parent || strcmp(kgKit[c].parent, kgKit[i].key) != 0) continue;
                char child[96];
                snprintf(child, sizeof child, "%s%s", loose ? "l_" : "", kgKit[c].key);
                kgMeshChild(&m, child);
            }
            snprintf(file, sizeof file, "%s%s.mod", loose ? "l_" : "", kgKit[i].key);
            writeMesh(&m, file);
            kgMeshFree(&m);
        }
    }
    Mesh axis;
    kgMeshInit(&axis, "axis");
    kgBuildAxis(&axis);
    writeMesh(&axis, "axis.mod");
    kgMeshFree(&axis);
}

// The box of every single part at or below a record.
static int recordBox(const KitModels *k, int index, Vec3 *lo, Vec3 *hi) {
    int any = 0;
    for (int i = 0; i < kgKitSize; i++) {
        if (!k->built[i]) continue;
        // Climbs from the part towards the root until it meets the wanted record. It ends at index
        // when the part is that record or lies below it, and at -1 when the root is passed without
        // a match.
        int j = i;
        while (j >= 0 && j != index) j = kgKit[j].parent ? kgKitFind(kgKit[j].parent) : -1;
        if (j != index) continue;
        Vec3 a, b;
        // A part without strips or lines leaves a and b unset, so it must be skipped before they
        // are read.
        if (!kgMeshBounds(&k->part[i], &a, &b)) continue;
        if (!any) {
            *lo = a, *hi = b, any = 1;
            continue;
        }
        *lo = v3(fminf(lo->x, a.x), fminf(lo->y, a.y), fminf(lo->z, a.z));
        *hi = v3(fmaxf(hi->x, b.x), fmaxf(hi->y, b.y), fmaxf(hi->z, b.z));
    }
    return any;
}

void kgWriteDatabase(const KitModels *k) {
    TextBuffer b = {};
    kgTextAdd(&b, "# Falvane kit records, each followed by the records below it.\n"
                  "# { {display name} key  centre x y z  size x y z  turn x y z  tint r g b"
                  "  number of records below }\n"
                  "# Sizes are in millimetres of the 1:10 model; only the name, the key and the\n"
                  "# count are read.\n");
    for (int i = 0; i < kgKitSize; i++) {
        // A record with no drawable part keeps this zero box, and is written with centre and size
        // 0.
        Vec3 lo = v3(0, 0, 0), hi = v3(0, 0, 0);
        recordBox(k, i, &lo, &hi);
        Vec3 c = v3scale(v3add(lo, hi), 0.5f), s = v3sub(hi, lo);
        int depth = 0;
        // Counts the steps up to the root for the indent, two spaces each: a record two levels
        // down gets four. Each parent key must name a record in kgKit and the links must not form
        // a ring, or this loop has no proper end.
        for (int j = i; kgKit[j].parent; j = kgKitFind(kgKit[j].parent)) depth++;
        kgTextAdd(&b, "%*s{ {%s} %s  %.0f %.0f %.0f  %.0f %.0f %.0f  0 0 0  1 1 1  %d }\n",
                  depth * 2, "", kgKit[i].name, kgKit[i].key, c.x, c.y, c.z, s.x, s.y, s.z,
                  kgKitChildCount(i));
    }
    kgWriteText("falvane/database.tcl", &b);
    kgTextFree(&b);
}

void kgWriteCustom(void) {
    TextBuffer b = {};
    kgTextAdd(&b, "# Falvane kit settings: the colour behind the model.\n"
                  "modelr falvane background 0.16 0.21 0.30\n");
    kgWriteText("falvane/custom.tcl", &b);
    kgTextFree(&b);
}

static void amounts(TextBuffer *b, const ActionStepDef *s) {
    kgTextNumber(b, s->x, 2);
    kgTextAdd(b, " ");
    kgTextNumber(b, s->y, 2);
    kgTextAdd(b, " ");
    kgTextNumber(b, s->z, 2);
    kgTextAdd(b, " 0 0 0");
}

void kgWriteActions(void) {
    TextBuffer b = {};
    kgTextAdd(&b, "# Falvane actions, played from the play bar. Each action lists its steps:\n"
                  "#   { xyz OBJECT x y z 0 0 0 }        turn about the model's origin (degrees)\n"
                  "#   { txyz OBJECT x y z 0 0 0 P }     turn about point P of the model\n"
                  "#   { axis OBJECT x y z 0 0 0 P Q }   turn about the line from point P to Q\n"
                  "#   { move OBJECT x y z 0 0 0 }       slide (millimetres)\n"
                  "#   { also OBJECT }                   the step before, on another model\n"
                  "#   { noreverse OBJECT }              later steps start over at the end\n"
                  "#   { delay F 0 B 0 }                 the next step waits F forwards, B back\n"
                  "set falvane_actions {\n");
    // Indexed by the step's kind, so the order must follow the STEP_ values. The empty first word
    // fills index 0.
    static const char *words[] = {"", "xyz", "txyz", "axis", "also", "noreverse", "move"};
    for (int a = 0; a < kgActionCount; a++) {
        const ActionDef *action = &kgActions[a];
        kgTextAdd(&b, "{ action \"%s\" %d\n", action->title, action->stepCount);
        for (int i = 0; i < action->stepCount; i++) {
            const ActionStepDef *s = &action->steps[i];
            // The delay is a line of its own ahead of the step it holds back, because it acts on
            // the step that follows it. It is not part of the action's stepCount.
            if (s->delayed) {
                kgTextAdd(&b, "  { delay ");
                for (int d = 0; d < 4; d++) {
                    kgTextNumber(&b, s->delay[d], 2);
                    kgTextAdd(&b, " ");
                }
                kgTextAdd(&b, "}\n");
            }
            kgTextAdd(&b, "  { %s %s", words[s->kind], s->object);
            if (s->kind == STEP_XYZ || s->kind == STEP_TXYZ || s->kind == STEP_AXIS ||
                s->kind == STEP_MOVE) {
                kgTextAdd(&b, " ");
                amounts(&b, s);
            }
            // The turns about a point or a line end with point numbers: one for txyz, two for
            // axis. A slide has amounts only, and also and noreverse stop after the object.
            if (s->kind == STEP_TXYZ || s->kind == STEP_AXIS) kgTextAdd(&b, " %d", s->p);
            if (s->kind == STEP_AXIS) kgTextAdd(&b, " %d", s->q);
            kgTextAdd(&b, " }\n");
        }
    }
    kgTextAdd(&b, "}\n");
    kgWriteText("falvane/actions.tcl", &b);
    kgTextFree(&b);
}
