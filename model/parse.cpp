#include "model/parse.h"

#include "core/matrix.h"
#include "core/str.h"
#include "core/tok.h"
#include "model/bounds.h"
#include "model/build.h"
#include "model/image.h"

#include <limits.h>
#include <math.h>
#include <string.h>

// The section of the data lines that follow.
enum ParseMode {
    PARSE_NONE = 0,
    PARSE_POINTS = 1,
    PARSE_COLORS = 2,
    PARSE_TRIANGLES = 4,
    PARSE_UVEES = 8,
    PARSE_NORMALS = 16,
    PARSE_LINES = 32,
    PARSE_WEIGHTS = 64
};

typedef struct ParseState {
    Model *model;
    int mode;     // ParseMode
    int surface;  // 0 after "normals", 1 after "surface"
    int uveeSlot; // the slot that uvee lines fill
    char layerName[256];
    char jointName[256];
    // Slot + 1 of the current layer in the model's layers once a data line
    // has found it; 0 until then. Layers are never removed while a file is
    // read, so the slot holds until the next layer line.
    int layerSlot;
    // The current layer's record while no keyword line has come since it was
    // found: only keyword lines add layers (and so move them).
    Layer *layer;
    // The table that the section's data lines fill, sized at its first data
    // line from the bytes left in the file and trimmed at the section's end
    // (the next keyword that opens or closes a section, or the file's end):
    // no data line adds a layer or an image, so the table stays where it is
    // until then. sectionSized: the section's first data line has been read.
    Table *reserved;
    int sectionSized;
    long long reserveBudget; // bytes that reserves may still take; -1 before the first
} ParseState;

// The TokenLineHandler and TokenValuesHandler; user is the ParseState.
static void mdlParseLine(void *state);
static int mdlParseValues(void *user, const TokenValues *line);
static Layer *mdlCurrentLayer(ParseState *state);

static const float mdlByteScale = 0.003921569f; // nearest single-precision value to 1/255

// A failing line: its message becomes the last one and the parse stops.
static void mdlFail(const char *message) {
    // The message is set while the failing line is still current, because mdlSetError adds the
    // file and line to it.
    mdlSetError(message);
    tokAbort();
}

// A failing line that leaves the last message as it was.
static void mdlFailSilently(void) {
    // For a model call that has refused its input: a message which that call recorded stays
    // readable instead of being replaced by a vaguer one.
    tokAbort();
}

static void mdlFailUnless(int ok) {
    if (!ok) mdlFailSilently();
}

// Both spellings count, so a coordinate may be written as 2 or as 2.0.
static int mdlIsNumber(int i) {
    return tokIsInt(i) || tokIsFloat(i);
}

static int mdlFastLinesWanted = 1;

int mdlUseFastLines(int on) {
    int before = mdlFastLinesWanted;
    mdlFastLinesWanted = on ? 1 : 0;
    return before;
}

// ---- the file ----------------------------------------------------------------

static void mdlInitParseState(Model *model, ParseState *state) {
    mdlSetError(nullptr);
    if (!state) return;
    memset(state, 0, sizeof *state);
    state->model = model;
    state->mode = PARSE_NONE;
    if (model) model->version = 1.0f;
}

// The table that the current section's data lines add to, or null.
static Table *mdlSectionTable(ParseState *state) {
    Model *model = state->model;
    Layer *layer = state->layerName[0] ? mdlCurrentLayer(state) : nullptr;
    switch (state->mode) {
        case PARSE_POINTS:
            return &model->points;
        case PARSE_NORMALS:
            if (layer) return state->surface ? &layer->surfaceNormals : &layer->normals;
            if (state->layerName[0]) return nullptr;
            return state->surface ? &model->surfaceNormals : &model->normals;
        case PARSE_UVEES: {
            if (!layer) return nullptr;
            Image *image = (Image *)nivoTableFind(&layer->images, state->uveeSlot);
            if (image) return &image->uvees;
            return mdlPendingUvees.elementSize ? &mdlPendingUvees : nullptr;
        }
        case PARSE_TRIANGLES:
            return layer ? &layer->strips : nullptr;
        default:
            return nullptr;
    }
}

// At a section's first data line, room for as many entries as lines of this
// length would fill the rest of the file, in the table the section fills
// while it is empty: a large section then takes its table's room once
// instead of doubling into it. The room past the table's capacity is not
// touched, and the section's end gives it back. All the reserves of a file
// together take at most a few times its size, however many sections it has.
static void mdlSizeSection(ParseState *state) {
    if (state->sectionSized) return;
    state->sectionSized = 1;
    Table *table = mdlSectionTable(state);
    int lineBytes = tokLineBytes();
    if (!table || table->elementSize < 1 || nivoTableCount(table) > 0 || lineBytes < 1) return;
    long long left = tokBytesLeft();
    if (state->reserveBudget < 0) state->reserveBudget = 4 * (left + lineBytes);
    long long n = left / lineBytes + 1, most = state->reserveBudget / table->elementSize;
    if (n > most) n = most;
    if (n > INT_MAX / 2) n = INT_MAX / 2;
    if (n <= 16 || !nivoTableReserve(table, (int)n)) return; // the first add takes 16
    state->reserveBudget -= (long long)table->room * table->elementSize;
    state->reserved = table;
}

static void mdlEndSection(ParseState *state) {
    if (state->reserved) nivoTableTrim(state->reserved);
    state->reserved = nullptr;
    state->sectionSized = 0;
}

int mdlParseFile(Model *model, const char *path) {
    return mdlParseFileWithin(model, path, 0, nullptr);
}

int mdlParseFileWithin(Model *model, const char *path, long long maxBytes, long long *bytesRead) {
    if (bytesRead) *bytesRead = 0;
    if (!model || !path) return 0;
    mdlTreeChanged(model); // the parse writes the model's records as it goes
    ParseState state;
    mdlInitParseState(model, &state);
    state.reserveBudget = -1;
    int ok = tokParseFileWithin(path, "#", 1, mdlParseLine,
                                mdlFastLinesWanted ? mdlParseValues : nullptr, &state, maxBytes,
                                bytesRead) != 0;
    mdlEndSection(&state);
    if (ok) mdlRefreshLayerBounds(model);
    return ok;
}

// The current layer, or null while the model has no layer of that name: the
// line then goes to the named operation, which reports as it always does.
static Layer *mdlCurrentLayer(ParseState *state) {
    if (state->layer) return state->layer;
    Table *layers = &state->model->layers;
    if (!state->layerSlot) {
        char cut[MDL_NAME_SIZE];
        int slot = nivoTableIndexOf(layers, mdlFieldName(state->layerName, cut), 0);
        if (slot < 0) return nullptr;
        state->layerSlot = slot + 1;
    }
    state->layer = (Layer *)nivoTableGetAt(layers, state->layerSlot - 1, 0);
    return state->layer;
}

// ---- statements --------------------------------------------------------------

// The ImageAxis of token i; 0 and a failed line for any other word.
static int mdlParseImageAxis(int tokenIndex) {
    static const char *const words[] = {MDL_WORD_X,     MDL_WORD_Y,     MDL_WORD_Z,
                                        MDL_WORD_NEG_X, MDL_WORD_NEG_Y, MDL_WORD_NEG_Z};
    for (int i = 0; i < 6; i++)
        if (tokIs(words[i], tokenIndex)) return i + 1;
    mdlFail("Bad image axis definition");
    return AXIS_NONE;
}

static void mdlParseLayer(ParseState *state) {
    int n = tokCount();
    if (n < 6) {
        mdlFail("Bad layer definition");
        return;
    }
    nivoStrCopyN(tokString(1), state->layerName, sizeof state->layerName);
    state->layerSlot = 0;
    float r = tokFloat(2), g = tokFloat(3), b = tokFloat(4);
    int singleSided = tokIs(MDL_WORD_SINGLESIDED, 5);
    int mirror = 0, axis = AXIS_X;
    if (n == 8 && tokIs(MDL_WORD_MIRROR, 6)) {
        mirror = 1;
        axis = mdlParseImageAxis(7);
        if (!axis) return;
    }
    mdlFailUnless(mdlAddLayer(state->model, state->layerName, r, g, b, singleSided, mirror, axis));
}

static void mdlParseTransparency(ParseState *state) {
    if (tokCount() != 2) {
        mdlFail("Bad transparency data");
        return;
    }
    mdlFailUnless(mdlSetLayerTransparency(state->model, state->layerName, tokFloat(1)));
}

static void mdlParseShader(ParseState *state) {
    if (tokCount() != 3) {
        mdlFail("Bad shader definition");
        return;
    }
    mdlFailUnless(mdlAddShader(state->model, state->layerName, tokString(1), tokString(2)));
}

static void mdlParseReflect(ParseState *state) {
    if (tokCount() < 3) {
        mdlFail("Bad reflection map definition");
        return;
    }
    int kind = tokIs(MDL_WORD_ADD, 3) ? IMAGE_ADDITIVE : IMAGE_REFLECT;
    int slot = mdlImageCount(state->model, state->layerName) + 1;
    mdlFailUnless(
        mdlSetImage(state->model, state->layerName, slot, tokString(1), kind, 0, 0, tokFloat(2)));
}

static void mdlParseInvisible(ParseState *state) {
    if (tokCount() < 4) {
        mdlFail("Bad invisible data");
        return;
    }
    float r = tokFloat(1), g = tokFloat(2), b = tokFloat(3);
    int slot = tokCount() >= 5 ? tokInt(4) : 1;
    // Colours may be written as 0..255 or as 0..1.
    if (r > 1.0f || g > 1.0f || b > 1.0f) r *= mdlByteScale, g *= mdlByteScale, b *= mdlByteScale;
    mdlFailUnless(mdlSetInvisibleColor(state->model, state->layerName, slot, r, g, b));
}

static void mdlParseJoint(ParseState *state) {
    int n = tokCount();
    if (n < 6) {
        mdlFail("Bad joint definition");
        return;
    }
    float a = 1.0f, b = 1.0f, c = 1.0f;
    if (n >= 7) a = tokFloat(6), b = tokFloat(7), c = tokFloat(8);
    if (!mdlSetJoint(state->model, tokString(1), tokFloat(2), tokFloat(3), tokFloat(4),
                     tokString(5), a, b, c)) {
        mdlFailSilently();
        return;
    }
    nivoStrCopyN(tokString(1), state->jointName, sizeof state->jointName);
}

// "none" as a file names no picture: the line leaves the slot as it is and
// the load goes on.
static int mdlNoFile(const char *file) {
    return file && strcmp(file, MDL_WORD_NONE) == 0;
}

static void mdlParseSlotImage(ParseState *state, int slot) {
    int n = tokCount();
    const char *file = tokString(2);
    int kind = IMAGE_SMOOTH, axisU = AXIS_NONE, axisV = AXIS_NONE;
    float strength = 1.0f;
    int axes = 0, strengthToken = 0, needed = 4;
    if (tokIs(MDL_WORD_SMOOTH, 3) || tokIs(MDL_WORD_DECAL, 3)) {
        kind = tokIs(MDL_WORD_SMOOTH, 3) ? IMAGE_SMOOTH : IMAGE_DECAL;
        axes = 1, needed = 6;
        if (n > 6) strengthToken = 6;
    } else if (tokIs(MDL_WORD_REFLECT, 3) || tokIs(MDL_WORD_ADDITIVE, 3) ||
               tokIs(MDL_WORD_NORMAL, 3) || tokIs(MDL_WORD_CUBEMAP, 3)) {
        kind = tokIs(MDL_WORD_REFLECT, 3)    ? IMAGE_REFLECT
               : tokIs(MDL_WORD_ADDITIVE, 3) ? IMAGE_ADDITIVE
               : tokIs(MDL_WORD_NORMAL, 3)   ? IMAGE_NORMAL
                                             : IMAGE_CUBEMAP;
        if (n > 4) strengthToken = 4;
    } else if (tokIs(MDL_WORD_DISPLACE, 3)) {
        kind = IMAGE_DISPLACE;
        axes = 1, needed = 7, strengthToken = 6;
    } else if (tokIs(MDL_WORD_MIRROR, 3)) {
        kind = IMAGE_MIRROR;
    } else if (tokIs(MDL_WORD_ALPHA, 3)) {
        kind = IMAGE_ALPHA;
    }
    if (n < needed) {
        mdlFail("Bad image definition");
        return;
    }
    if (axes) {
        if (!(axisU = mdlParseImageAxis(4))) return;
        if (!(axisV = mdlParseImageAxis(5))) return;
    }
    if (strengthToken) strength = tokFloat(strengthToken);
    if (tokIs(MDL_WORD_INVISIBLE, 2)) {
        mdlFailUnless(mdlSetInvisibleColor(state->model, state->layerName, slot, tokFloat(3),
                                           tokFloat(4), tokFloat(5)));
        return;
    }
    if (mdlNoFile(file)) return;
    mdlFailUnless(
        mdlSetImage(state->model, state->layerName, slot, file, kind, axisU, axisV, strength));
}

static void mdlParsePlainImage(ParseState *state) {
    char file[TOK_TOKEN_SIZE];
    nivoStrCopyN(tokString(1), file, sizeof file);
    int axisU = mdlParseImageAxis(2);
    if (!axisU) return;
    int axisV = mdlParseImageAxis(3);
    if (!axisV) return;
    if (mdlNoFile(file)) return;
    Model *model = state->model;
    const char *layer = state->layerName;
    int slot = mdlImageCount(model, layer) + 1;
    if (slot > 1) {
        int kind, oldU, oldV;
        float oldStrength;
        ImageData *before =
            mdlGetImageInfo(model, layer, slot - 1, &kind, &oldU, &oldV, &oldStrength);
        if (before && !before->fileName) {
            slot = slot - 1;
        } else if (before && kind == IMAGE_REFLECT) {
            // The reflection map moves up behind the plain image.
            char reflection[MDL_NAME_SIZE];
            nivoStrCopy(before->fileName, reflection);
            if (!mdlSetImage(model, layer, slot - 1, file, IMAGE_SMOOTH, axisU, axisV, 1.0f) ||
                !mdlSetImage(model, layer, slot, reflection, IMAGE_REFLECT, oldU, oldV,
                             oldStrength))
                mdlFailSilently();
            return;
        }
    }
    mdlFailUnless(mdlSetImage(model, layer, slot, file, IMAGE_SMOOTH, axisU, axisV, 1.0f));
}

static void mdlParseImage(ParseState *state, int mirrorForm) {
    if (mirrorForm) {
        mdlFailUnless(
            mdlSetImage(state->model, state->layerName, 1, tokString(1), IMAGE_MIRROR, 0, 0, 1.0f));
        return;
    }
    if (tokCount() < 4) {
        mdlFail("Bad image definition");
        return;
    }
    int slot = tokInt(1);
    if (slot >= 1 && slot <= 9)
        mdlParseSlotImage(state, slot);
    else
        mdlParsePlainImage(state);
}

static void mdlParseChild(ParseState *state) {
    int n = tokCount();
    if (n < 11) {
        mdlFail("Bad child data");
        return;
    }
    for (int i = 2; i <= 7; i++) {
        if (!mdlIsNumber(i)) {
            mdlFail("Bad child data");
            return;
        }
    }
    float rotation[9], scale[3];
    const char *joint = nullptr;
    if (n == 11) {
        for (int i = 0; i < 3; i++) scale[i] = tokFloat(5 + i);
        Matrix m;
        // A rotation text is read whole, however long.
        if (!nivoMatrixRotateParse(m, tokString(8), tokString(9), tokString(10))) {
            mdlFail("Bad child data");
            return;
        }
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++) rotation[3 * r + c] = m[4 * r + c];
    } else {
        if (n < 17) {
            mdlFail("Bad child data");
            return;
        }
        for (int i = 0; i < 9; i++) rotation[i] = tokFloat(5 + i);
        for (int i = 0; i < 3; i++) scale[i] = tokFloat(14 + i);
        if (n > 17) joint = tokString(17);
    }
    mdlFailUnless(mdlAddChildLink(state->model, nullptr, tokString(1), tokFloat(2), tokFloat(3),
                                  tokFloat(4), scale[0], scale[1], scale[2], rotation, joint,
                                  1.0f));
}

static void mdlParseCollide(ParseState *state) {
    static const char *const shapes[] = {MDL_WORD_BOX,      MDL_WORD_SPHERE, MDL_WORD_CAPSULE,
                                         MDL_WORD_CYLINDER, MDL_WORD_MESH,   MDL_WORD_PLANE};
    int n = tokCount();
    int shape = 0;
    for (int i = 0; i < 6 && n >= 18; i++)
        if (tokIs(shapes[i], 2)) shape = i + 1;
    if (!shape) {
        mdlFail("Bad collide object definition");
        return;
    }
    float rotation[9];
    for (int i = 0; i < 9; i++) rotation[i] = tokFloat(9 + i);
    float param1 = n > 18 ? tokFloat(18) : 1.0f;
    float param2 = n > 19 ? tokFloat(19) : 0.0f;
    float param3 = n > 20 ? tokFloat(20) : 0.0f; // nothing reads it
    int param4 = n > 21 ? tokInt(21) : 1;
    mdlFailUnless(mdlAddCollideObject(state->model, tokString(1), shape, tokFloat(3), tokFloat(4),
                                      tokFloat(5), tokFloat(6), tokFloat(7), tokFloat(8), rotation,
                                      param1, param2, param3, param4));
}

// ---- data lines --------------------------------------------------------------

// A data line reads its values by index, as the accessors give them: 0 for
// a token the line does not have.
static inline int lineInt(const TokenValues *line, int i) {
    return i < line->count ? line->intValue[i] : 0;
}
static inline float lineFloat(const TokenValues *line, int i) {
    return i < line->count ? line->floatValue[i] : 0.0f;
}

static void mdlParsePoint(ParseState *state, const TokenValues *line, int n) {
    if (line->count < 4) {
        mdlFail("Bad point definition");
        return;
    }
    mdlFailUnless(
        mdlStorePoint(state->model, n, lineFloat(line, 1), lineFloat(line, 2), lineFloat(line, 3)));
}

// A colour value keeps the low 8 bits of its whole part: 256 reads 0, -1 255.
static float mdlColorByte(float v) {
    // Infinity and NaN have no whole part to take a remainder of, so they read as 0.
    if (!isfinite(v)) return 0.0f;
    double b = fmod(trunc((double)v), 256.0);
    // fmod keeps the sign of its first argument: -1 stays -1 and becomes 255 here.
    if (b < 0) b += 256.0;
    return (float)b;
}

static void mdlParseColor(ParseState *state, const TokenValues *line, int n) {
    if (line->count != 5) {
        mdlFail("Bad color definition");
        return;
    }
    float c[4];
    for (int i = 0; i < 4; i++) c[i] = mdlColorByte(lineFloat(line, 1 + i));
    if (c[0] > 1.0f || c[1] > 1.0f || c[2] > 1.0f)
        for (int i = 0; i < 4; i++) c[i] *= mdlByteScale;
    Layer *layer = state->layerName[0] ? mdlCurrentLayer(state) : nullptr;
    if (layer || !state->layerName[0])
        mdlFailUnless(mdlStoreColorIn(state->model, layer, n, c[0], c[1], c[2], c[3]));
    else
        mdlFailUnless(mdlStoreColor(state->model, state->layerName, n, c[0], c[1], c[2], c[3]));
}

// Reads k point numbers from token first on; 0 when k is out of range.
static int mdlReadPointNumbers(const TokenValues *line, int first, int k, int *points) {
    if (k < 1 || k > MDL_STRIP_MAX) return 0;
    for (int i = 0; i < k; i++) points[i] = lineInt(line, first + i);
    return 1;
}

static void mdlParseTriangles(ParseState *state, const TokenValues *line, int form) {
    int n = line->count;
    int first = 1, k, code, needed;
    switch (form) {
        case 0:
            k = 3, code = 0, needed = 4;
            break;
        case 1:
            k = 4, code = 0, needed = 5;
            break;
        case 2:
            k = n - 1, code = 0, needed = 4;
            break;
        case 3:
            k = 3, code = n > 4 ? lineInt(line, 4) : 3, needed = 4;
            break;
        case 4:
            k = 4, code = n > 5 ? lineInt(line, 5) : 4, needed = 5;
            break;
        case 5:
            first = 2, k = n - 2, code = lineInt(line, 1), needed = 5;
            break;
        default:
            mdlFail("Bad triangle definition");
            return;
    }
    int points[MDL_STRIP_MAX];
    if (n < needed || !mdlReadPointNumbers(line, first, k, points)) {
        mdlFail("Bad triangle definition");
        return;
    }
    // A refused strip is left out and the load goes on.
    Layer *layer = mdlCurrentLayer(state);
    if (layer)
        mdlAddStripIn(state->model, layer, k, points, code);
    else
        mdlAddStrip(state->model, state->layerName, k, points, code);
}

static void mdlParseLines(ParseState *state, const TokenValues *line, int form) {
    int n = line->count;
    int first, k, code, needed;
    if (form == 2) {
        first = 1, k = n - 1, code = 0, needed = 2;
    } else if (form == 5) {
        first = 2, k = n - 2, code = lineInt(line, 1), needed = 4;
    } else {
        return; // another form is passed over
    }
    int points[MDL_STRIP_MAX];
    if (n < needed || !mdlReadPointNumbers(line, first, k, points)) {
        mdlFail("Bad line definition");
        return;
    }
    Layer *layer = mdlCurrentLayer(state);
    if (layer)
        mdlAddLineStripIn(state->model, layer, k, points, code);
    else
        mdlAddLineStrip(state->model, state->layerName, k, points, code);
}

static void mdlParseUvee(ParseState *state, const TokenValues *line, int n) {
    if (line->count != 3) {
        mdlFail("Bad uvee definition");
        return;
    }
    Layer *layer = mdlCurrentLayer(state);
    float u = lineFloat(line, 1), v = lineFloat(line, 2);
    if (layer)
        mdlFailUnless(mdlAddUveeIn(state->model, layer, state->uveeSlot, n, u, v));
    else
        mdlFailUnless(mdlAddUvee(state->model, state->layerName, state->uveeSlot, n, u, v));
}

static void mdlParseNormal(ParseState *state, const TokenValues *line, int n) {
    float x, y, z;
    if (line->count == 4) {
        x = lineFloat(line, 1), y = lineFloat(line, 2), z = lineFloat(line, 3);
    } else if (line->count == 3) {
        // By azimuth and elevation in degrees; the angle constant is the
        // system's own, as in its matrices.
        float a = (float)((double)lineFloat(line, 1) / 360.0 * 6.2831854);
        float b = (float)((double)lineFloat(line, 2) / 360.0 * 6.2831854);
        x = cosf(a), y = sinf(a), z = sinf(b);
        if (z != 0.0f) {
            if (z >= 0.999999f || z <= -0.999999f) {
                x = y = 0.0f;
            } else {
                float cb = cosf(b);
                x *= cb, y *= cb;
            }
        }
    } else {
        mdlFail("Bad normal definition");
        return;
    }
    Layer *layer = state->layerName[0] ? mdlCurrentLayer(state) : nullptr;
    if (layer || !state->layerName[0])
        mdlFailUnless(mdlStoreNormalIn(state->model, layer, state->surface, n, x, y, z));
    else
        mdlFailUnless(mdlStoreNormal(state->model, state->layerName, state->surface, n, x, y, z));
}

static void mdlParseWeight(ParseState *state, const TokenValues *line, int n) {
    if (line->count != 2) {
        mdlFail("Bad weight definition");
        return;
    }
    mdlFailUnless(mdlSetWeight(state->model, state->jointName, n, lineFloat(line, 1)));
}

static void mdlParseDataLine(ParseState *state, const TokenValues *line) {
    mdlSizeSection(state);
    int n = lineInt(line, 0);
    switch (state->mode) {
        case PARSE_POINTS:
            mdlParsePoint(state, line, n);
            break;
        case PARSE_COLORS:
            mdlParseColor(state, line, n);
            break;
        case PARSE_TRIANGLES:
            mdlParseTriangles(state, line, n);
            break;
        case PARSE_UVEES:
            mdlParseUvee(state, line, n);
            break;
        case PARSE_NORMALS:
            mdlParseNormal(state, line, n);
            break;
        case PARSE_LINES:
            mdlParseLines(state, line, n);
            break;
        case PARSE_WEIGHTS:
            mdlParseWeight(state, line, n);
            break;
        default:
            mdlFail("Bad point or triangle data");
            break;
    }
}

// ---- the dispatcher ----------------------------------------------------------

static void mdlSectionNormals(ParseState *state) {
    // Both kinds of normals share PARSE_NORMALS, so each of the two keywords has to set the flag;
    // otherwise a "normals" section after a "surface" one would store into the wrong table.
    state->surface = 0;
}
static void mdlSectionSurface(ParseState *state) {
    state->surface = 1;
}
static void mdlSectionUvees(ParseState *state) {
    // "uvees 2" fills slot 2; a bare "uvees" fills slot 1.
    state->uveeSlot = tokCount() == 2 ? tokInt(1) : 1;
}
static void mdlStatementImage(ParseState *state) {
    mdlParseImage(state, 0);
}
static void mdlStatementMirrorImage(ParseState *state) {
    mdlParseImage(state, 1);
}
static void mdlStatementVersion(ParseState *state) {
    state->model->version = tokFloat(1);
}

// mode -1 keeps the section open; run may be null.
typedef struct MdlKeyword {
    const char *word;
    int mode;
    // Called while the keyword's line is current, so it reads its arguments from token 1 on.
    void (*run)(ParseState *state);
} MdlKeyword;

static const MdlKeyword mdlKeywords[] = {
    {MDL_WORD_POINTS, PARSE_POINTS, nullptr},
    {MDL_WORD_NORMALS, PARSE_NORMALS, mdlSectionNormals},
    {MDL_WORD_SURFACE, PARSE_NORMALS, mdlSectionSurface},
    {MDL_WORD_LAYER, PARSE_NONE, mdlParseLayer},
    {MDL_WORD_TRANSPARENCY, PARSE_NONE, mdlParseTransparency},
    {MDL_WORD_SHADER, PARSE_NONE, mdlParseShader},
    {MDL_WORD_REFLECT, PARSE_NONE, mdlParseReflect},
    {MDL_WORD_INVISIBLE, PARSE_NONE, mdlParseInvisible},
    {MDL_WORD_JOINT, PARSE_NONE, mdlParseJoint},
    {MDL_WORD_WEIGHTS, PARSE_WEIGHTS, nullptr},
    {MDL_WORD_TRIANGLES, PARSE_TRIANGLES, nullptr},
    {MDL_WORD_LINES, PARSE_LINES, nullptr},
    {MDL_WORD_GORAUD, PARSE_COLORS, nullptr},
    {MDL_WORD_GOURAUD, PARSE_COLORS, nullptr},
    {MDL_WORD_COLORS, PARSE_COLORS, nullptr},
    {MDL_WORD_UVEES, PARSE_UVEES, mdlSectionUvees},
    {MDL_WORD_IMAGE, PARSE_NONE, mdlStatementImage},
    {MDL_WORD_MIRRORIMAGE, PARSE_NONE, mdlStatementMirrorImage},
    {MDL_WORD_CHILD, PARSE_NONE, mdlParseChild},
    {MDL_WORD_COLLIDE, PARSE_NONE, mdlParseCollide},
    {MDL_WORD_PATH, PARSE_NONE, nullptr},
    {MDL_WORD_VERSION, -1, mdlStatementVersion},
};

static void mdlParseLine(void *user) {
    ParseState *state = (ParseState *)user;
    if (!state || !state->model) return;
    if (tokIsInt(0)) {
        TokenValues line;
        tokLineValues(&line);
        mdlParseDataLine(state, &line);
        return;
    }
    // A keyword line may add a layer, which moves the layers.
    state->layer = nullptr;
    for (const MdlKeyword &k : mdlKeywords) {
        if (!tokIs(k.word, 0)) continue;
        if (k.mode >= 0) {
            mdlEndSection(state);
            state->mode = k.mode;
        }
        if (k.run) k.run(state);
        return;
    }
    // Any other first token (a float too) leaves the line without effect.
}

// A line of plain numbers, read without its tokens: a data line when its
// first number is an integer. A line led by a float is left to the
// dispatcher, which passes it over.
static int mdlParseValues(void *user, const TokenValues *line) {
    ParseState *state = (ParseState *)user;
    if (!state || !state->model || line->kind[0] != TOKEN_INT) return 0;
    mdlParseDataLine(state, line);
    return 1;
}
