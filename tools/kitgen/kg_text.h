// kg_text: lettering for the generator's pictures through FreeType. One
// bold sans-serif face is found through fontconfig (Liberation Sans first,
// the face every Debian desktop of this project installs), or given by path;
// without a usable face the generator stops, since every button carries a
// label. Text is laid out on a baseline with kerning and drawn as coverage.
// Needs: FreeType, fontconfig, kg_canvas.
#pragma once

#include "tools/kitgen/kg_canvas.h"

// Opens the face at the path, or finds one when path is null. 0 with a
// printed message when no face can be opened.
int kgTextInit(const char *path);
const char *kgTextFontPath(void);
void kgTextDone(void);

float kgTextWidth(const char *text, float size);
// The largest size up to `size` at which the text is at most maxWidth wide.
float kgTextFit(const char *text, float size, float maxWidth);
// Adds the text's coverage to the mask; x is the left end of the baseline.
// hard: coverage is cut to 0 or 1 (for pictures keyed by one colour).
void kgTextMask(Mask *m, const char *text, float x, float baseline, float size, int hard);
void kgText(Canvas *c, const char *text, float x, float baseline, float size, Rgba colour);
void kgTextCentred(Canvas *c, const char *text, float cx, float baseline, float size, Rgba colour);
// Centred text with an outline of the given width around it.
void kgTextOutlined(Canvas *c, const char *text, float cx, float baseline, float size, Rgba fill,
                    Rgba outline, int width);
