/*
 * Opens one toolkit window per process, draws frames into it and reads the back buffer to find the
 * box around bright pixels. SetUp opens or reuses the window, then resets the toolkit and fixes
 * the view size; TearDown resets it again.
 */
#include "tests/toolkit/gl_support.h"

#include <GL/freeglut.h>

#include <stdlib.h>

#include <vector>

static bool windowOpen;

bool openTestWindow(void) {
    if (windowOpen) return true;
    if (!getenv("DISPLAY")) return false;
    resetToolkit();
    nivoInit("Tessary", GL_TEST_WIDTH, GL_TEST_HEIGHT, 0, recordEvent);
    windowOpen = true;
    pumpEvents(2000, []() {
        for (auto &e : toolkitEvents)
            if (e.type == APP_EVENT_DISPLAY) return true;
        return false;
    });
    return true;
}

void drawFrame(float r, float g, float b) {
    nivoSetClearColor(r, g, b);
    nivoClearScreen();
    nivoDrawOverlay();
}

bool brightBox(int x0, int y0, int x1, int y1, int threshold, int *minX, int *minY, int *maxX,
               int *maxY) {
    int w = x1 - x0, h = y1 - y0;
    std::vector<unsigned char> rgba((size_t)w * h * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL counts rows from the bottom, callers from the top. With a view 480 high and y1 = 120 the
    // read starts at GL row 360, and row 0 of the result is y = 119.
    glReadPixels(x0, nivoView.height - y1, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    bool any = false;
    for (int row = 0; row < h; row++) {
        for (int col = 0; col < w; col++) {
            if (rgba[((size_t)row * w + col) * 4] <= threshold) continue;
            int x = x0 + col, y = y1 - 1 - row;
            // The first bright pixel sets the four bounds, so the outputs stay untouched when the
            // result is false.
            if (!any) {
                *minX = *maxX = x;
                *minY = *maxY = y;
                any = true;
            }
            if (x < *minX) *minX = x;
            if (x > *maxX) *maxX = x;
            if (y < *minY) *minY = y;
            if (y > *maxY) *maxY = y;
        }
    }
    return any;
}

void Display::SetUp() {
    if (!openTestWindow()) GTEST_SKIP() << "no display";
    resetToolkit();
    nivoSetViewSize(GL_TEST_WIDTH, GL_TEST_HEIGHT);
    ASSERT_EQ(glutGet(GLUT_WINDOW_WIDTH), GL_TEST_WIDTH);
    ASSERT_EQ(glutGet(GLUT_WINDOW_HEIGHT), GL_TEST_HEIGHT);
}

void Display::TearDown() {
    resetToolkit();
}
