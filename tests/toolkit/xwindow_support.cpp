/*
 * Asks the X server to translate the current drawable's origin into root-window coordinates,
 * failing when GLX has none.
 */
#include "tests/toolkit/xwindow_support.h"

#include <GL/glx.h>

bool xWindowOnScreen(int *x, int *y) {
    Display *display = glXGetCurrentDisplay();
    GLXDrawable window = glXGetCurrentDrawable();
    if (!display || !window) return false;
    Window child;
    return XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, x, y, &child) !=
           0;
}
