// gl_support: the window that the display tests draw into. The first test of
// a program opens it through nivoInit (640 x 480, not full screen); later
// tests reuse it. Without a display every such test is skipped.
// Needs: toolkit, tests/support/gl_window (events and pixels), freeglut,
// OpenGL, GoogleTest.
#pragma once

#include "tests/support/gl_window.h"
#include "tests/support/pixel_check.h"
#include "tests/toolkit/toolkit_support.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#define GL_TEST_WIDTH  640
#define GL_TEST_HEIGHT 480

// Opens the window once; false when there is no display.
bool openTestWindow(void);

// Clears to the colour and draws every screen, as a frame does before its swap.
void drawFrame(float r, float g, float b);

// The bounding columns and rows of the pixels in the rectangle whose red
// channel exceeds the threshold; false when there are none.
bool brightBox(int x0, int y0, int x1, int y1, int threshold, int *minX, int *minY, int *maxX,
               int *maxY);

struct Display : ::testing::Test {
    void SetUp() override;
    void TearDown() override;
};
