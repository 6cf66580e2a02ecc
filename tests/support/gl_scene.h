// gl_scene: an off-screen OpenGL context for the renderer's drawing tests,
// the drawing fuzzer and the benchmarks (a GLX pbuffer on the current
// display, Mesa's software renderer), the GL state that the toolkit sets up
// for the application (its own lighting), known projections, one-frame
// drawing and pixel read-back. No test framework: the fuzzers and the
// benchmarks link it in builds without the tests.
// Needs: render/render, toolkit/view (the lighting), tests/support/gl_window
// (the pixel reader), X11 and GLX.
#pragma once

#include "render/render.h"
#include "tests/support/gl_window.h"

#define GL_SCENE_SIZE 64

// Creates the process's context once (later calls reuse it) and makes it
// current; false when there is no display, so the caller can skip.
bool glSceneOpen();
// The toolkit's start-up state: colour tracking, depth test with GL_LEQUAL,
// smooth shading, the material and the two lights, a black clear colour.
void glSceneDefaultState();
// Orthographic view of the box -1..1 on x and y, z from -10 to 10 (nearer
// is larger z), modelview identity.
void glSceneOrtho();
// The application's kind of view: a 30-degree perspective with the eye
// offset (0, 0, distance) kept in the projection, modelview identity.
void glScenePerspective(float distance);
// Clears, then draws one frame through mdlDrawScene.
void glSceneDraw(Renderer *renderer);
// The pixel at a point of the orthographic view's x, y plane.
Rgb glScenePixelAt(float x, float y);
// Pixels of the whole frame that differ from the clear colour.
int glSceneLitPixels();

// The view options the application sets (back faces culled, point colours).
void applyApplicationOptions(Renderer *renderer);
// The usual start of a drawing test: the context, the default state, the
// orthographic view, and the renderer initialised (its banner swallowed)
// with the application's options. False without a display.
bool glSceneStart(Renderer *renderer);
