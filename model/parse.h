// parse: the grammar of ".mod" model files. The line token reader hands each
// line to mdlParseLine, which runs a statement or, for a line that starts with
// an integer, a data line of the section that the last section keyword
// opened, through the construction and image operations. The first failing
// line stops the parse; the last message says why, with file and line.
// Needs: model/model, model/build, model/image, core/tok, core/matrix.
#pragma once

#include "model/model.h"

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
} ParseState;

// 1 when the whole file was read without a failing line.
int mdlParseFile(Model *model, const char *path);
void mdlInitParseState(Model *model, ParseState *state);
// The TokenLineHandler; user is the ParseState.
void mdlParseLine(void *state);

// Statement and data-line readers of the current line.
void mdlParseLayer(ParseState *state);
void mdlParseTransparency(ParseState *state);
void mdlParseShader(ParseState *state);
void mdlParseReflect(ParseState *state);
void mdlParseInvisible(ParseState *state);
void mdlParseJoint(ParseState *state);
void mdlParseImage(ParseState *state, int mirrorForm);
void mdlParseChild(ParseState *state);
void mdlParseCollide(ParseState *state);
void mdlParseDataLine(ParseState *state);
// The ImageAxis of token i; 0 and a failed line for any other word.
int mdlParseImageAxis(int tokenIndex);
