// options: the ten view options of a finished kit: the bar that offers them
// (locked by difficulty), the action of its toggles, and the defaults handed
// to the renderer.
#include "app/internal.h"
#include "toolkit/toolkit.h"

#include <stdio.h>
#include <string.h>

// The option names in bar order; the null entry ends the bar. Constant, so
// that the table below takes its names from here as it is compiled.
constexpr const char *const appViewOptionNames[APP_VIEW_OPTIONS + 1] = {
    "wireframe", "textures", "transparency", "lighting", "reflect", "mirror",
    "normals",   "points",   "triangles",    "lines",    nullptr};

// Name, place in App.viewOptions, setter, default, level, value when on.
const ViewOptionEntry appViewOptionTable[APP_VIEW_OPTIONS] = {
    {appViewOptionNames[0], VIEW_WIREFRAME, mdlSetWireframe, 0, 0, 1},
    {appViewOptionNames[1], VIEW_TEXTURES, mdlSetTextures, 1, 1, 0},
    {appViewOptionNames[2], VIEW_TRANSPARENCY, mdlSetTransparency, 1, 1, 0},
    {appViewOptionNames[3], VIEW_LIGHTING, mdlSetLighting, 1, 2, 0},
    {appViewOptionNames[4], VIEW_REFLECT, mdlSetReflect, 1, 2, 0},
    {appViewOptionNames[5], VIEW_MIRROR, mdlSetMirror, 1, 2, 0},
    {appViewOptionNames[6], VIEW_NORMALS, mdlSetNormals, 0, 3, 1},
    {appViewOptionNames[7], VIEW_POINTS, mdlSetPoints, 0, 3, 1},
    {appViewOptionNames[8], VIEW_TRIANGLES, mdlSetTriangles, 1, 3, 0},
    {appViewOptionNames[9], VIEW_LINES, mdlSetLines, 1, 3, 0}};

int appViewOptionLocked(int position, int difficulty) {
    // Level 0 is offered at any difficulty; positions past the bar lock as
    // its last one does, and none come before it.
    if (position < 0) return 0;
    int level =
        appViewOptionTable[position < APP_VIEW_OPTIONS ? position : APP_VIEW_OPTIONS - 1].level;
    return level > 0 && difficulty < level;
}

// Hands every option to the renderer, the locked ones too.
static void applyViewOptions(void) {
    for (const ViewOptionEntry &o : appViewOptionTable)
        o.set(&app.renderer, app.viewOptions[o.index]);
}

void appBuildOptionsBar(void) {
    Screen *s = appNewBottomScreen();
    AppLayout l = appLayout();
    int y0 = l.y0, x = l.x0;
    appAddKitButton(s, x, y0, appViewOptionButton);
    float speed = 0.5f;
    for (int i = 0; appViewOptionNames[i]; i++) {
        const char *name = appViewOptionNames[i];
        x += l.b + l.m;
        char off[APP_PATH_SIZE], on[APP_PATH_SIZE];
        Button *b;
        if (appViewOptionLocked(i, app.difficulty)) {
            snprintf(off, sizeof off, "%s%s.tga", appUiPath("locked_"), name);
            b = nivoCreateButton(s, name, x, y0, 0, l.b, l.b, off, nullptr, appLockedOptionButton);
            nivoSetButtonAlpha(b, APP_DIM_ALPHA);
        } else {
            snprintf(off, sizeof off, "%s%s.tga", appUiPath("off_"), name);
            snprintf(on, sizeof on, "%s%s.tga", appUiPath("on_"), name);
            b = nivoCreateToggleButton(s, name, x, y0, 0, l.b, l.b, off, on, appViewOptionButton,
                                       0);
            nivoSetButtonAlpha(b, APP_FULL_ALPHA);
        }
        nivoSlideButtonIn(b, 0, -(float)app.height * (i + 2), speed);
        speed -= 0.01f;
    }
}

void appViewOptionButton(const char *name) {
    appPlaySound(SOUND_SELECT);
    for (const ViewOptionEntry &o : appViewOptionTable) {
        if (!name || strcmp(name, o.name) != 0) continue;
        // The toolkit has flipped the toggle before this action runs.
        app.viewOptions[o.index] = nivoGetButtonState(name) ? o.onValue : o.defaultValue;
    }
    applyViewOptions();
    if (name && strcmp(name, "toplevel") == 0) {
        appDefaultViewOptions();
        appLoadThenBar(app.root, PENDING_OPTIONS, nullptr);
    }
    appDisplay();
}

void appDefaultViewOptions(void) {
    for (const ViewOptionEntry &o : appViewOptionTable) app.viewOptions[o.index] = o.defaultValue;
    // The renderer's options that no button switches. Two differ from the
    // renderer's own defaults, which its reset brings back: back faces of
    // single-sided layers are culled, and per-point colours are used.
    Renderer *r = &app.renderer;
    mdlSetLevel(r, 1);
    mdlSetShowBackFaces(r, 0);
    mdlSetOptionA(r, 1);
    mdlSetOptionB(r, 0);
    mdlSetOptionC(r, 1);
    mdlSetOptionD(r, 0);
    mdlSetColors(r, 1);
    mdlSetPointNumbers(r, 0);
    mdlSetImmediateMode(r, 0);
    applyViewOptions();
}
