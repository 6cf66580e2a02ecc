// gl_support: the window that the display tests draw into. The first test of
// a program opens it through nivoInit (640 x 480, not full screen); later
// tests reuse it. Without a display every such test is skipped.
// Needs: toolkit, freeglut, OpenGL, GoogleTest.
#pragma once

#include "tests/toolkit/toolkit_support.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#define GL_TEST_WIDTH  640
#define GL_TEST_HEIGHT 480

// Opens the window once; false when there is no display.
bool openTestWindow(void);
// Runs GLUT's event processing for about ms milliseconds, or until done()
// says so.
void pumpEvents(int ms, bool (*done)(void) = nullptr);

// The colour of a window pixel (top-left origin) in the back buffer, as
// drawn since the last clear.
struct Pixel {
    int r, g, b, a;
};
Pixel pixelAt(int x, int y);
// Clears to the colour and draws every screen, as a frame does before its swap.
void drawFrame(float r, float g, float b);

// The bounding columns and rows of the pixels in the rectangle whose red
// channel exceeds the threshold; false when there are none.
bool brightBox(int x0, int y0, int x1, int y1, int threshold, int *minX, int *minY, int *maxX,
               int *maxY);

::testing::AssertionResult near(Pixel p, int r, int g, int b, int tolerance = 3);

struct Display : ::testing::Test {
    void SetUp() override;
    void TearDown() override;
};
