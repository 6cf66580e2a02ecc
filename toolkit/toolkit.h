// toolkit: the system's own user-interface library over GLUT, OpenGL and
// FTGL: one window, its hooks and main loop, input turned into application
// events, the 3-D view (projection, pan, zoom, rotation that spins on),
// named screens of image, push, radio, toggle and text buttons drawn over the
// scene, a texture registry fed by the TGA reader, TrueType text, time,
// random numbers and an error history. Everything runs on the one thread of
// GLUT's callbacks.
// Needs: core, platform (time, fonts), freeglut, OpenGL, GLU, FTGL.
#pragma once

#include "toolkit/clock.h"
#include "toolkit/draw.h"
#include "toolkit/font.h"
#include "toolkit/history.h"
#include "toolkit/screen.h"
#include "toolkit/texture.h"
#include "toolkit/view.h"
#include "toolkit/window.h"
