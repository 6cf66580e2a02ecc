/*
 * Keeps screens and their buttons in singly linked lists that hang off one global head, and does
 * the geometry and name lookups over them. Creators build a button, append it and lay its screen
 * out again; the layout derives the rectangle and content edges from which scrolling takes its
 * limits. Point searches compare depths through the current scroll offset in nivoView, while
 * presses go by name alone. A change to a button's position or visibility reaches the screen's
 * rectangle only at the next layout. Deleting a screen frees its buttons, and each button closes
 * its textures.
 */
#include "toolkit/screen.h"

#include "core/alloc.h"
#include "core/str.h"
#include "toolkit/clock.h"
#include "toolkit/draw.h"
#include "toolkit/texture.h"
#include "toolkit/view.h"
#include "toolkit/window.h"

#include <stdlib.h>
#include <string.h>

Screen *nivoScreens;

// Null matches nothing, not even another null, so unnamed items and null arguments fall out of
// every search here.
static int sameName(const char *a, const char *b) {
    return a && b && strcmp(a, b) == 0;
}

// Edges included.
static int inRect(int px, int py, int left, int top, int width, int height) {
    // A left of 5 and a width of 10 accept 5 to 15, so two buttons that touch share an edge and
    // depth or list order decides between them.
    return px >= left && px <= left + width && py >= top && py <= top + height;
}

// Rounds towards minus infinity where plain division rounds towards zero: -5 gives -3, not -2. The
// layout can produce negative sizes, so both signs occur.
static int floorHalf(int v) {
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

Screen *nivoFindScreen(const char *name) {
    for (Screen *s = nivoScreens; s; s = s->next)
        if (sameName(s->name, name)) return s;
    return nullptr;
}

Screen *nivoCreateScreen(const char *name, int x, int y, int depth, int width, int height) {
    if (!name) return nullptr;
    Screen *existing = nivoFindScreen(name);
    if (existing) return existing;
    Screen *screen = (Screen *)nivoCalloc(1, sizeof(Screen));
    screen->name = nivoStrDup(name);
    screen->visible = 1;
    // Position and size last only until the first layout, which adding a button already triggers.
    screen->x = x;
    screen->y = y;
    screen->depth = depth;
    screen->width = width;
    screen->height = height;
    screen->margin = 10;
    // The pointer starts at the list head itself, so an empty list needs no special case.
    // Appending keeps creation order, on which name searches (first wins) and equal depths (last
    // wins) depend.
    Screen **tail = &nivoScreens;
    while (*tail) tail = &(*tail)->next;
    *tail = screen;
    return screen;
}

// Hiding takes the screen out of the point searches only; its buttons can still be found and
// pressed by name.
void nivoShowScreen(Screen *screen, int visible) {
    if (screen) screen->visible = visible;
}

void nivoSetScreenMargin(Screen *screen, int margin) {
    // A negative margin is ignored. A new one counts from the next layout.
    if (screen && margin >= 0) screen->margin = margin;
}

void nivoLayoutScreen(Screen *screen) {
    if (!screen) return;
    // The minima start at the window size and the maxima at 0, so any button inside the window
    // replaces them. With no button that counts, an 800 pixel window and a margin of 10 give x 800
    // and width -790, a rectangle that holds no point.
    int minX = nivoView.width, minY = nivoView.height, maxRight = 0, maxBottom = 0;
    int contentRight = 0, contentBottom = 0;
    for (Button *b = screen->buttons; b; b = b->next) {
        if (!b->visible || !b->scrolls) continue;
        if (b->x < minX) minX = b->x;
        if (b->y < minY) minY = b->y;
        if (b->x + b->width > maxRight) maxRight = b->x + b->width;
        if (b->y + b->height > maxBottom) maxBottom = b->y + b->height;
        if (b->x + b->width + screen->margin > contentRight)
            contentRight = b->x + b->width + screen->margin;
        if (b->y + b->height > contentBottom) contentBottom = b->y + b->height;
    }
    screen->x = minX;
    screen->y = minY;
    screen->width = maxRight + screen->margin - minX;
    screen->height = maxBottom - minY;
    // The centre comes from the full size, before the caps below. Buttons from 0 to 1590 with a
    // margin of 10 give width 1600 and centre 800; in an 800 pixel window the width then drops to
    // 800 and the centre stays.
    screen->centreX = screen->x + floorHalf(screen->width);
    screen->centreY = screen->y + floorHalf(screen->height);
    if (screen->width > nivoView.width) screen->width = nivoView.width;
    if (screen->height > nivoView.height) screen->height = nivoView.height;
    // The content edges are not capped: what they exceed the capped size by is what
    // nivoScrollScreen can scroll.
    screen->contentRight = contentRight;
    screen->contentBottom = contentBottom;
}

void nivoLayoutScreens(void) {
    for (Screen *s = nivoScreens; s; s = s->next) {
        nivoLayoutScreen(s);
        // An old offset may lie outside the range that the new layout allows.
        s->scrollX = 0;
        s->scrollY = 0;
    }
}

int nivoScrollScreen(Screen *screen, int dx, int dy) {
    if (!screen) return 0;
    screen->scrollX += dx;
    screen->scrollY += dy;
    if (screen->scrollX < 0) screen->scrollX = 0;
    if (screen->scrollY < 0) screen->scrollY = 0;
    // A direction whose content fits keeps a limit of 0, which pulls its offset back to 0. With x
    // 0, width 800 and contentRight 1000 the limit is 200, so an offset of 150 moved by 100 stops
    // at 200.
    int maxX = 0, maxY = 0;
    if (screen->contentRight > screen->x + screen->width) {
        maxX = screen->contentRight - screen->width;
        if (maxX < 0) maxX = 0;
    }
    if (screen->contentBottom > screen->y + screen->height) {
        maxY = screen->contentBottom - screen->height;
        if (maxY < 0) maxY = 0;
    }
    if (screen->scrollX > maxX) screen->scrollX = maxX;
    if (screen->scrollY > maxY) screen->scrollY = maxY;
    // Tells whether there is room to scroll, not whether this call moved anything.
    return maxX > 0 || maxY > 0;
}

int nivoDeleteScreen(const char *name) {
    // Walks the links rather than the screens, so the first screen is unlinked like any other.
    Screen **link = &nivoScreens;
    while (*link && !sameName((*link)->name, name)) link = &(*link)->next;
    Screen *screen = *link;
    if (!screen) return 0;
    // Done while the screen still exists, so that the drag does not hold on to freed memory.
    nivoDragForgetScreen(screen);
    nivoFreeButtonList(screen->buttons);
    free(screen->name);
    *link = screen->next;
    // Must follow the unlinking, which reads the screen's next pointer.
    free(screen);
    return 1;
}

// Buttons.

static Button *newButton(int kind, const char *name, int x, int y, int depth, int width,
                         int height) {
    // Fields not set here have to start as zero: the list walks stop at a null next, and a null
    // group, text or action means there is none.
    Button *b = (Button *)nivoCalloc(1, sizeof(Button));
    b->name = nivoStrDup(name);
    b->visible = 1;
    b->kind = kind;
    b->x = x;
    b->y = y;
    // The point searches start from this same limit, so a deeper button could never be hit; 1500
    // becomes 1000.
    b->depth = depth < NIVO_MAX_DEPTH ? depth : NIVO_MAX_DEPTH;
    b->width = width;
    b->height = height;
    b->scrolls = 1;
    b->alpha = 1.0f;
    return b;
}

// The creators of the image kinds open both textures; a null second file
// shares the first.
static Button *newImageButton(int kind, const char *name, int x, int y, int depth, int width,
                              int height, const char *imageFile, const char *imageOnFile,
                              ButtonAction action) {
    Button *b = newButton(kind, name, x, y, depth, width, height);
    b->image = nivoOpenTGA(imageFile);
    // Equal ids mark a shared texture, and freeing and colour keying test for that. The same file
    // named twice is opened twice and gives two ids, each closed on its own.
    b->imageOn = imageOnFile ? nivoOpenTGA(imageOnFile) : b->image;
    b->action = action;
    return b;
}

Button *nivoCreateImage(Screen *screen, const char *name, int x, int y, int depth, int width,
                        int height, const char *imageFile) {
    Button *b =
        newImageButton(BUTTON_IMAGE, name, x, y, depth, width, height, imageFile, nullptr, nullptr);
    nivoAddButton(screen, b);
    return b;
}

Button *nivoCreateButton(Screen *screen, const char *name, int x, int y, int depth, int width,
                         int height, const char *imageFile, const char *imageOnFile,
                         ButtonAction action) {
    Button *b = newImageButton(BUTTON_PUSH, name, x, y, depth, width, height, imageFile,
                               imageOnFile, action);
    nivoAddButton(screen, b);
    return b;
}

Button *nivoCreateRadioButton(Screen *screen, const char *group, const char *name, int x, int y,
                              int depth, int width, int height, const char *imageFile,
                              const char *imageOnFile, ButtonAction action, int selected) {
    Button *b = newImageButton(BUTTON_RADIO, name, x, y, depth, width, height, imageFile,
                               imageOnFile, action);
    b->group = nivoStrDup(group);
    // Stored as given: the rest of the group is not cleared until a press, so the caller selects
    // one button at most.
    b->state = selected;
    nivoAddButton(screen, b);
    return b;
}

Button *nivoCreateToggleButton(Screen *screen, const char *name, int x, int y, int depth, int width,
                               int height, const char *imageFile, const char *imageOnFile,
                               ButtonAction action, int state) {
    Button *b = newImageButton(BUTTON_TOGGLE, name, x, y, depth, width, height, imageFile,
                               imageOnFile, action);
    b->state = state;
    nivoAddButton(screen, b);
    return b;
}

static Button *newTextButton(Screen *screen, const char *name, int x, int y, int depth, int width,
                             int height, const char *text, int font, int align, int caret) {
    Button *b = newButton(BUTTON_TEXT, name, x, y, depth, width, height);
    b->text = nivoStrDup(text);
    b->font = font;
    b->align = align;
    // The caret flag is all that sets a text field apart from a label.
    b->caret = caret;
    nivoAddButton(screen, b);
    return b;
}

Button *nivoCreateLabel(Screen *screen, const char *name, int x, int y, int depth, int width,
                        int height, const char *text, int font, int align) {
    return newTextButton(screen, name, x, y, depth, width, height, text, font, align, 0);
}

Button *nivoCreateTextField(Screen *screen, const char *name, int x, int y, int depth, int width,
                            int height, const char *text, int font, int align) {
    return newTextButton(screen, name, x, y, depth, width, height, text, font, align, 1);
}

void nivoAddButton(Screen *screen, Button *button) {
    if (!screen || !button) return;
    // The button must not be on a list already. Its next pointer is not reset, and adding a
    // screen's last button again would link it to itself and make every walk endless.
    Button **tail = &screen->buttons;
    while (*tail) tail = &(*tail)->next;
    *tail = button;
    nivoLayoutScreen(screen);
}

void nivoShowButton(Button *button, int visible) {
    if (button) button->visible = visible;
}

void nivoSetButtonPosition(Button *button, int x, int y, int depth) {
    if (!button) return;
    button->x = x;
    button->y = y;
    // Above 1000 the button is out of reach for nivoButtonAt, whose search starts at that depth.
    button->depth = depth;
}

int nivoGetButtonPosition(Button *button, int *x, int *y, int *depth) {
    // All three outputs are required; if one is null, none is written.
    if (!button || !x || !y || !depth) return 0;
    *x = button->x;
    *y = button->y;
    *depth = button->depth;
    return 1;
}

void nivoSetButtonAlpha(Button *button, float alpha) {
    if (button) button->alpha = alpha;
}

void nivoSetButtonScrolls(Button *button, int scrolls) {
    if (button) button->scrolls = scrolls;
}

void nivoSetButtonActOnPress(Button *button, int on) {
    if (button) button->actOnPress = on;
}

void nivoSetButtonText(Button *button, const char *text) {
    if (!button) return;
    char *copy = nivoStrDup(text); // text may be the button's own
    free(button->text);
    button->text = copy;
}

const char *nivoGetButtonText(Button *button) {
    // The pointer is the button's own text, valid until the text is set again or the button is
    // freed.
    return button ? button->text : nullptr;
}

// The keyed copy takes the place of the texture, which only this button
// held, so the original is closed rather than left registered.
static int keyedCopy(int id, float r, float g, float b) {
    // The copy is made from the source's pixels, so the close has to come second.
    int copy = nivoSetInvisibleColorTGA(id, r, g, b);
    if (id) nivoCloseTGA(id);
    return copy;
}

void nivoSetButtonInvisibleColor(Button *button, float r, float g, float b) {
    if (!button) return;
    // A shared texture is keyed once, because the first keying closes the old id and a second
    // would no longer find it.
    if (button->image == button->imageOn) {
        button->image = button->imageOn = keyedCopy(button->image, r, g, b);
    } else {
        button->image = keyedCopy(button->image, r, g, b);
        button->imageOn = keyedCopy(button->imageOn, r, g, b);
    }
}

void nivoSlideButtonIn(Button *button, float dx, float dy, float speed) {
    if (!button) return;
    button->slideX = dx;
    button->slideY = dy;
    button->slideSpeed = speed;
    // Zero means no step taken yet, so time from an earlier slide is not carried into this one.
    button->lastTime = 0;
}

void nivoSlideButtonInRandom(Button *button) {
    if (!button) return;
    float w = (float)nivoView.width, h = (float)nivoView.height;
    // For a window 800 wide and a button 100 wide the bounds are -800 and 700.
    button->slideX = nivoRandom(-w, w - (float)button->width);
    button->slideY = nivoRandom(-h, h - (float)button->height);
    button->slideSpeed = nivoRandom(0.5f, 0.9f);
    button->lastTime = 0;
}

Button *nivoFindButton(const char *name) {
    if (!name) return nullptr;
    // Screens are searched in creation order, so a name used twice yields the earlier one;
    // nivoFindScreenButton reaches the other when it is on another screen.
    for (Screen *s = nivoScreens; s; s = s->next)
        for (Button *b = s->buttons; b; b = b->next)
            if (sameName(b->name, name)) return b;
    return nullptr;
}

Button *nivoFindScreenButton(const char *buttonName, const char *screenName) {
    Screen *screen = nivoFindScreen(screenName);
    if (!screen || !buttonName) return nullptr;
    for (Button *b = screen->buttons; b; b = b->next)
        if (sameName(b->name, buttonName)) return b;
    return nullptr;
}

int nivoGetButtonState(const char *name) {
    Button *b = nivoFindButton(name);
    // An unknown name and a state of 0 both give 0.
    return b && b->state != 0;
}

void nivoClearRadioGroup(const char *group) {
    if (!group) return;
    // A group is only a shared text, so it spans all screens, hidden ones included.
    for (Screen *s = nivoScreens; s; s = s->next)
        for (Button *b = s->buttons; b; b = b->next)
            if (b->kind == BUTTON_RADIO && sameName(b->group, group)) b->state = 0;
}

int nivoPressButton(const char *name) {
    Button *b = nivoFindButton(name);
    if (!b) return 0;
    if (b->kind == BUTTON_RADIO) {
        // Cleared with its group, a grouped button always ends selected; one
        // without a group flips.
        nivoClearRadioGroup(b->group);
        b->state = b->state ? 0 : 1;
    } else if (b->kind == BUTTON_TOGGLE) {
        b->state = b->state ? 0 : 1;
    }
    // Nothing of the button is touched once its action has run.
    if (b->action) b->action(b->name);
    // Says that the name was found, not that an action ran; images, labels and text fields are
    // created without one.
    return 1;
}

Screen *nivoScreenAt(int x, int y) {
    Screen *found = nullptr;
    int best = NIVO_MAX_DEPTH;
    for (Screen *s = nivoScreens; s; s = s->next) {
        if (!s->visible) continue;
        if (!inRect(x, y, s->x, s->y, s->width, s->height)) continue;
        // The equality lets a later screen win a tie: of two at depth 5 the second is returned.
        if (s->depth <= best) {
            best = s->depth;
            found = s;
        }
    }
    return found;
}

int nivoButtonHit(Button *button, int x, int y, int *bestDepth) {
    if (!button || !bestDepth || !button->visible) return 0;
    // Scrolling moves content left and up: a button at x 500 under an offset of 200 is hit from x
    // 300. The caller must have set its screen's offset first.
    int left = button->x - nivoView.scrollX, top = button->y - nivoView.scrollY;
    if (!inRect(x, y, left, top, button->width, button->height)) return 0;
    // The best depth changes only on a hit, so one variable passed along a whole list ends with
    // the front-most button.
    if (button->depth > *bestDepth) return 0;
    *bestDepth = button->depth;
    return 1;
}

Button *nivoButtonAt(int x, int y) {
    Button *found = nullptr;
    // Shared by all screens, so buttons compete by their own depth; the depth and rectangle of
    // their screens play no part.
    int best = NIVO_MAX_DEPTH;
    for (Screen *s = nivoScreens; s; s = s->next) {
        if (!s->visible) continue;
        nivoSetScrollOffset(s->scrollX, s->scrollY);
        for (Button *b = s->buttons; b; b = b->next)
            if (nivoButtonHit(b, x, y, &best)) found = b;
    }
    // The offset stays the last visible screen's; drawing sets its own.
    return found;
}

// Does not unlink the button, so no list may still lead to it afterwards.
int nivoFreeButton(Button *button) {
    if (!button) return 0;
    nivoCloseTGA(button->image);
    // A shared texture is closed only once.
    if (button->imageOn != button->image) nivoCloseTGA(button->imageOn);
    free(button->name);
    free(button->text);
    free(button->group);
    free(button);
    return 1;
}

int nivoFreeButtonList(Button *first) {
    if (!first) return 0;
    while (first) {
        // Read before the free, which makes the button's memory invalid.
        Button *next = first->next;
        nivoFreeButton(first);
        first = next;
    }
    return 1;
}

int nivoIsHighResDevice(void) {
    int w = 0, h = 0;
    nivoGetDeviceSize(&w, &h);
    // Only these exact sizes count, in either orientation; 1024 by 768 gives 0.
    return (w == 2048 && h == 1536) || (w == 1536 && h == 2048) || (w == 640 && h == 960) ||
           (w == 960 && h == 640);
}
