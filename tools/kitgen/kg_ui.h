// kg_ui: the images of the program's own buttons in the "ui" folder: the
// mode buttons, the menu and its entries (full screen, the two web pages,
// restart at each difficulty, exit), the drag-mode and axis buttons, the
// glue tick, and the off, on and locked forms of the ten view options. Each
// is a 128 x 128 pictogram with a short label; those that the program keys
// black out of lie on pure black, with dark outlines so that they read over
// any scene, and never use pure black themselves.
// Needs: kg_canvas, kg_text, kg_pictures (the registry that saves them).
#pragma once

#include "tools/kitgen/kg_canvas.h"

void kgMakeInterface(void);

// The look the kit's own buttons share: a square tile in a vertical
// gradient with a rim and a gloss, and a label along its bottom (keyed: on
// black, outlined).
Canvas kgTile(unsigned top, unsigned bottom);
void kgLabel(Canvas *c, const char *text, int keyed);
