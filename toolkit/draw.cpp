#include "toolkit/draw.h"

#include "toolkit/clock.h"
#include "toolkit/font.h"
#include "toolkit/screen.h"
#include "toolkit/texture.h"
#include "toolkit/view.h"

#include <GL/gl.h>

// Offsets closer to 0 than this snap to it.
#define NIVO_SLIDE_SNAP 3.0f

void nivoSetScrollOffset(int x, int y) {
    nivoView.scrollX = x;
    nivoView.scrollY = y;
}

void nivoDrawScreens(Screen *first) {
    for (Screen *s = first; s; s = s->next) nivoDrawScreen(s);
}

void nivoDrawScreen(Screen *screen) {
    if (!screen || !screen->visible) return;
    nivoSetScrollOffset(screen->scrollX, screen->scrollY);
    nivoDrawButtonList(screen->buttons);
    nivoSetScrollOffset(0, 0);
}

void nivoDrawButtonList(Button *first) {
    nivoAnimateButtonList(first);
    for (Button *b = first; b; b = b->next) nivoDrawButton(b);
}

static void drawImageQuad(const Button *b, float px, float py) {
    nivoBindTexture(b->state ? b->imageOn : b->image);
    if (b->alpha < 1) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    float w = (float)b->width, h = (float)b->height;
    glColor4f(1, 1, 1, b->alpha);
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(0, 0);
    glVertex3f(px, py, 0);
    glTexCoord2f(0, 1);
    glVertex3f(px, py + h, 0);
    glTexCoord2f(1, 0);
    glVertex3f(px + w, py, 0);
    glTexCoord2f(1, 1);
    glVertex3f(px + w, py + h, 0);
    glEnd();
}

static void drawText(const Button *b, float px, float py) {
    nivoSetFont(0);
    nivoSetTextPosition(px, py, 0);
    nivoSetTextAlign(b->align);
    if (b->text) nivoDrawText(b->text);
    if (!b->caret) return;
    float w = 0, h = 0;
    nivoGetTextSize(b->text, &w, &h);
    float offset = b->align == TEXT_ALIGN_RIGHT ? 0 : b->align == TEXT_ALIGN_CENTRE ? w / 2 : w;
    nivoSetTextPosition(px + offset + 2, py, 0);
    nivoDrawText("|");
}

void nivoDrawButton(Button *button) {
    if (!button || !button->visible) return;
    // A window of no area has no pixels to draw into (and no projection).
    if (nivoView.width <= 0 || nivoView.height <= 0) return;
    float W = (float)nivoView.width, H = (float)nivoView.height;
    float px = (float)button->x + button->slideX, py = (float)button->y + button->slideY;
    if (button->scrolls) {
        px -= (float)nivoView.scrollX;
        py -= (float)nivoView.scrollY;
    }
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);

    // Window pixels, y down, for the image kinds; for text y points up from
    // the top edge, which the text drawing meets by negating its y.
    int text = button->kind == BUTTON_TEXT;
    float h = text ? H : -H;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glScalef(2 / W, 2 / h, 1);
    glTranslatef(-W / 2, h / 2, 0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    if (text)
        drawText(button, px, py);
    else
        drawImageQuad(button, px, py);
    glPopMatrix();
}

static float slideStep(float offset, float speed, float dt) {
    if (offset == 0) return 0;
    // A step long enough to take the whole offset (a stalled frame) lands the
    // button: going on would carry it past its place, and a step of more than
    // twice that would throw it further out every frame, so that on a slow
    // machine it never arrived.
    if (speed * dt >= 1) return 0;
    offset -= offset * speed * dt;
    return (offset > -NIVO_SLIDE_SNAP && offset < NIVO_SLIDE_SNAP) ? 0 : offset;
}

void nivoSlideButton(Button *button, double elapsed) {
    if (!button) return;
    float dt = (float)(elapsed * 0.01);
    button->slideX = slideStep(button->slideX, button->slideSpeed, dt);
    button->slideY = slideStep(button->slideY, button->slideSpeed, dt);
}

void nivoAnimateButtonList(Button *first) {
    for (Button *b = first; b; b = b->next) nivoSlideButton(b, nivoButtonElapsed(b));
}

double nivoButtonElapsedAt(Button *button, double now) {
    if (!button) return 0;
    // A double: the clock counts from the system's start, and after a week a
    // float of it steps by 64 ms, more than a frame.
    double previous = button->lastTime;
    button->lastTime = now;
    return previous == 0 ? 0 : now - previous;
}

double nivoButtonElapsed(Button *button) {
    return button ? nivoButtonElapsedAt(button, nivoGetTime()) : 0;
}
