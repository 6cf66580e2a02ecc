// fuzz_draw: the drawing entry of the fuzzers. A model and a picture from the
// fuzzer's bytes are opened by the renderer, the picture as a texture and as
// the six faces of a cube map, and drawn for two frames (the build frame and
// the one after it) in the off-screen OpenGL context of the drawing tests.
// Needs: fuzz_entries (checks, scratch folder), render, model (image cache),
// tests/support/gl_scene (a GLX pbuffer on the X display, Mesa's software
// renderer).
#pragma once

#include <stddef.h>
#include <stdint.h>

// The bytes up to the first zero byte as "fuzz.mod", the rest as "fuzz.tga"
// and as "fuzz_right.tga" ... "fuzz_bottom.tga", so that a model line may
// name the picture as "fuzz.tga" or the cube map as "fuzz"; opened, drawn
// twice and closed. The OpenGL state must come back as it was, every texture
// the renderer made must be gone and the image cache empty.
int fuzzDraw(const uint8_t *data, size_t size);
// 1 when this process can make the OpenGL context (an X display is there).
int fuzzDrawReady(void);
