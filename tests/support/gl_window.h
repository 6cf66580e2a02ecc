// gl_window: what the tests that draw share, in one place: the window
// system's events run for a while (pumpEvents), and one reader of the pixels
// OpenGL drew, for the test window's back buffer and for any context's
// current read buffer (the off-screen scene's included). No test framework.
// Needs: toolkit (the clock), freeglut, OpenGL.
#pragma once

#include <string>

// One pixel read back, a channel 0..255.
struct Rgb {
    int r, g, b;
};

// Handles window-system events for about ms milliseconds, or until done()
// says so; checked after every round of events.
void pumpEvents(int ms, bool (*done)(void) = nullptr);

// The colour at (x, y) of the current context's read buffer, y counted from
// the bottom row as OpenGL counts.
Rgb readPixel(int x, int y);
// The colour at a window position (top-left origin) of the current window's
// back buffer: the frame drawn since the last swap.
Rgb windowPixel(int x, int y);

// "(r, g, b)", for failure messages.
std::string describe(Rgb c);
