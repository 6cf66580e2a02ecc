// pixel_check: the GoogleTest check of a pixel read back against a colour,
// shared by the drawing tests of the renderer and of the toolkit.
// Needs: tests/support/gl_window, GoogleTest.
#pragma once

#include "tests/support/gl_window.h"

#include <gtest/gtest.h>

#include <stdlib.h>

// Every channel within tolerance of (r, g, b).
inline ::testing::AssertionResult near(Rgb c, int r, int g, int b, int tolerance = 3) {
    if (abs(c.r - r) <= tolerance && abs(c.g - g) <= tolerance && abs(c.b - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << describe(c) << " is not within " << tolerance << " of " << describe({r, g, b});
}
