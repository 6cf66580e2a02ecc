/*
 * Runs freeglut's events by hand for a limited time and reads single pixels back from OpenGL.
 */
#include "tests/support/gl_window.h"

#include "platform/plat_time.h"
#include "toolkit/toolkit.h"

#include <GL/freeglut.h>

#include <stdio.h>

void pumpEvents(int ms, bool (*done)(void)) {
    double start = nivoGetTime();
    while (nivoGetTime() - start < ms) {
        glutMainLoopEvent();
        if (done && done()) return;
        platSleep(2);
    }
}

Rgb readPixel(int x, int y) {
    unsigned char rgb[3] = {0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return {rgb[0], rgb[1], rgb[2]};
}

Rgb windowPixel(int x, int y) {
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Window rows count from the top and OpenGL's from the bottom: in a window 100 high, y 0 is
    // row 99.
    return readPixel(x, glutGet(GLUT_WINDOW_HEIGHT) - 1 - y);
}

std::string describe(Rgb c) {
    char text[64];
    snprintf(text, sizeof(text), "(%d, %d, %d)", c.r, c.g, c.b);
    return text;
}
