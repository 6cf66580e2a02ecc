// screen: everything the toolkit shows over the 3-D scene is a button on a
// screen. A Screen is a named, ordered group of buttons with a position, a
// depth, a size that follows its buttons, and a scroll offset; a Button is a
// rectangle in window pixels (origin top-left, y down) showing a texture or a
// text, which may call an application function when pressed. This module
// creates, changes, lays out, scrolls, finds, hit-tests, presses and deletes
// them. A smaller depth is nearer; names compare exactly.
// The toolkit owns every screen and button, their names, texts and textures,
// until the screen is deleted.
// Needs: texture, view (window size, current scroll offset), draw (scroll
// offset), clock (random numbers), window (the drag forgets deleted screens;
// the device size), core/str, core/alloc.
#pragma once

enum ButtonKind {
    BUTTON_IMAGE = 0, // shows a texture, no action
    BUTTON_PUSH = 1,
    BUTTON_RADIO = 2,  // one of a group is selected
    BUTTON_TOGGLE = 3, // on or off
    BUTTON_TEXT = 4    // a label or a text field; no texture
};

// Receives the pressed button's name (valid until its button is freed). It
// may create, change and delete screens and buttons, its own included.
typedef void (*ButtonAction)(const char *name);

#define NIVO_MAX_DEPTH 1000

typedef struct Button {
    char *name; // own copy
    int visible;
    int kind;             // ButtonKind
    char *group;          // radio buttons: own copy of the group text; null otherwise
    float slideX, slideY; // current slide-in offset, added when drawn
    float slideSpeed;     // decay rate of the slide-in offset
    int x, y;             // top-left corner
    int depth;            // smaller is nearer
    int width, height;
    int actOnPress;  // 1: also fires when the mouse button goes down
    int state;       // radio: selected; toggle: on
    int scrolls;     // 1: moves with its screen's scroll offset, counts for layout
    int image;       // texture drawn while state is 0; 0 for none
    int imageOn;     // texture drawn while state is not 0
    float alpha;     // opacity 0..1
    int font;        // the label creator's font argument; drawing uses slot 0
    char *text;      // text buttons: own copy; null otherwise
    int caret;       // 1: a caret follows the text (text fields)
    double lastTime; // time of the previous animation step in ms; 0 none yet
    int align;       // TextAlign
    ButtonAction action;
    struct Button *next;
} Button;

typedef struct Screen {
    char *name; // own copy
    int visible;
    int x, y;  // replaced by the layout
    int depth; // order among screens for drag-scrolling
    int width, height;
    int contentRight;     // right edge of the scrolling content plus the margin
    int contentBottom;    // bottom edge of the scrolling content
    int margin;           // space right of the content; 10 at creation
    int scrollX, scrollY; // how far the content is moved left and up
    int centreX, centreY; // centre of the laid-out rectangle
    Button *buttons;      // in the order they were added
    struct Screen *next;
} Screen;

// All screens in creation order.
extern Screen *nivoScreens;

// A new screen, or the existing screen of that name unchanged; null for a
// null name.
Screen *nivoCreateScreen(const char *name, int x, int y, int depth, int width, int height);
void nivoShowScreen(Screen *screen, int visible);
void nivoSetScreenMargin(Screen *screen, int margin);
// Fits the screen to its visible, scrolling buttons.
void nivoLayoutScreen(Screen *screen);
// Lays out every screen and sets every scroll offset to 0.
void nivoLayoutScreens(void);
// Moves the scroll offset within its range. 1 when the screen can scroll.
int nivoScrollScreen(Screen *screen, int dx, int dy);
int nivoDeleteScreen(const char *name);
Screen *nivoFindScreen(const char *name);

// Creators: each appends its button to the screen (a null screen leaves it
// on none) and returns it. Depths above 1000 become 1000. An image file that
// cannot be read leaves texture 0 and a note in the error history; a null
// second file shares the first file's texture.
Button *nivoCreateImage(Screen *screen, const char *name, int x, int y, int depth, int width,
                        int height, const char *imageFile);
Button *nivoCreateButton(Screen *screen, const char *name, int x, int y, int depth, int width,
                         int height, const char *imageFile, const char *imageOnFile,
                         ButtonAction action);
Button *nivoCreateRadioButton(Screen *screen, const char *group, const char *name, int x, int y,
                              int depth, int width, int height, const char *imageFile,
                              const char *imageOnFile, ButtonAction action, int selected);
Button *nivoCreateToggleButton(Screen *screen, const char *name, int x, int y, int depth, int width,
                               int height, const char *imageFile, const char *imageOnFile,
                               ButtonAction action, int state);
Button *nivoCreateLabel(Screen *screen, const char *name, int x, int y, int depth, int width,
                        int height, const char *text, int font, int align);
Button *nivoCreateTextField(Screen *screen, const char *name, int x, int y, int depth, int width,
                            int height, const char *text, int font, int align);
// Appends and lays the screen out; nothing when either is null.
void nivoAddButton(Screen *screen, Button *button);

// Setters do nothing for a null button; none lays the screen out again.
void nivoShowButton(Button *button, int visible);
void nivoSetButtonPosition(Button *button, int x, int y, int depth); // depth not capped
int nivoGetButtonPosition(Button *button, int *x, int *y, int *depth);
void nivoSetButtonAlpha(Button *button, float alpha);
void nivoSetButtonScrolls(Button *button, int scrolls);
void nivoSetButtonActOnPress(Button *button, int on);
void nivoSetButtonText(Button *button, const char *text);
const char *nivoGetButtonText(Button *button);
// Replaces the button's textures by copies in which the colour is transparent.
void nivoSetButtonInvisibleColor(Button *button, float r, float g, float b);
// Starts a slide-in from the offset (dx, dy) that decays at the speed.
void nivoSlideButtonIn(Button *button, float dx, float dy, float speed);
// A slide-in from a random offset within a window's size, at a random speed.
void nivoSlideButtonInRandom(Button *button);
// 1 when the first button of that name has a non-zero state.
int nivoGetButtonState(const char *name);

// Hidden screens and buttons included.
Button *nivoFindButton(const char *name);
Button *nivoFindScreenButton(const char *buttonName, const char *screenName);

// Presses the first button of that name: a radio button becomes the selected
// one of its group, a toggle flips, then the action runs. 1, or 0.
int nivoPressButton(const char *name);
void nivoClearRadioGroup(const char *group);
// The front-most visible screen whose rectangle holds the point.
Screen *nivoScreenAt(int x, int y);
// 1 when the visible button holds the point (moved by the current scroll
// offset) at a depth of at most *bestDepth, which then becomes its depth.
int nivoButtonHit(Button *button, int x, int y, int *bestDepth);
// The front-most visible button under the point on any visible screen; of
// equal depths the later one. Leaves the current scroll offset at the last
// visible screen's.
Button *nivoButtonAt(int x, int y);
int nivoFreeButton(Button *button);
int nivoFreeButtonList(Button *first);

// 1 on a high-resolution device screen; never on the desktop.
int nivoIsHighResDevice(void);
