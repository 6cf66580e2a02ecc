// xwindow_support: where the current GL window lies on the screen, as the X
// server has it (Xlib's names clash with the toolkit's, so it stands apart).
// Needs: GLX, Xlib; a current GL context.
#pragma once

// The window's top-left corner in screen pixels; false without a context.
bool xWindowOnScreen(int *x, int *y);
