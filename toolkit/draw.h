// draw: the 2-D pass that draws every visible screen's buttons over the
// scene at the end of a frame: the window-pixel projection, the textured
// quads of the image kinds, the text and caret of text buttons, the screens'
// scroll offsets, and the slide-in animation that lets buttons glide to
// their places.
// Needs: screen, texture, font, view, clock, OpenGL and the window's GL
// context for drawing.
#pragma once

struct Screen;
struct Button;

void nivoDrawScreens(struct Screen *first);
void nivoDrawScreen(struct Screen *screen);
void nivoDrawButtonList(struct Button *first);
void nivoDrawButton(struct Button *button);
// One animation step for each button of the list, shown or not.
void nivoAnimateButtonList(struct Button *first);
// One slide-in step covering the given milliseconds.
void nivoSlideButton(struct Button *button, double elapsed);
// Milliseconds since the button's previous animation step; 0 for its first.
double nivoButtonElapsed(struct Button *button);
// The same for a step at the time now (milliseconds of nivoGetTime's clock).
double nivoButtonElapsedAt(struct Button *button, double now);
// The scroll offset that drawing and hit tests apply to scrolling buttons.
void nivoSetScrollOffset(int x, int y);
