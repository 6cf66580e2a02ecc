// options: the ten view options of a finished kit: the bar that offers them
// (locked by difficulty), the action of its toggles, and the defaults handed
// to the renderer.
#include "app/internal.h"
#include "toolkit/toolkit.h"

#include <stdio.h>
#include <string.h>

const char *const appViewOptionNames[11] = {"wireframe", "textures", "transparency", "lighting",
                                            "reflect",   "mirror",   "normals",      "points",
                                            "triangles", "lines",    nullptr};

// For each bar name: its index in app.viewOptions, and whether the toggle's
// state 1 means the option is on (otherwise state 1 turns a default-on
// option off).
static const struct {
    const char *name;
    int index, stateMeansOn;
} optionMap[10] = {{"wireframe", VIEW_WIREFRAME, 1},
                   {"textures", VIEW_TEXTURES, 0},
                   {"transparency", VIEW_TRANSPARENCY, 0},
                   {"lighting", VIEW_LIGHTING, 0},
                   {"normals", VIEW_NORMALS, 1},
                   {"reflect", VIEW_REFLECT, 0},
                   {"mirror", VIEW_MIRROR, 0},
                   {"points", VIEW_POINTS, 1},
                   {"triangles", VIEW_TRIANGLES, 0},
                   {"lines", VIEW_LINES, 0}};

int appViewOptionLocked(int i, int difficulty) {
    return (i > 5 && difficulty < 3) || (i > 2 && difficulty < 2) || (i > 0 && difficulty < 1);
}

static void applyViewOptions(void) {
    Renderer *r = &app.renderer;
    const int *v = app.viewOptions;
    mdlSetWireframe(r, v[VIEW_WIREFRAME]);
    mdlSetTextures(r, v[VIEW_TEXTURES]);
    mdlSetTransparency(r, v[VIEW_TRANSPARENCY]);
    mdlSetLighting(r, v[VIEW_LIGHTING]);
    mdlSetNormals(r, v[VIEW_NORMALS]);
    mdlSetReflect(r, v[VIEW_REFLECT]);
    mdlSetMirror(r, v[VIEW_MIRROR]);
    mdlSetPoints(r, v[VIEW_POINTS]);
    mdlSetTriangles(r, v[VIEW_TRIANGLES]);
    mdlSetLines(r, v[VIEW_LINES]);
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
    for (const auto &o : optionMap) {
        if (!name || strcmp(name, o.name) != 0) continue;
        int state = nivoGetButtonState(name);
        app.viewOptions[o.index] = o.stateMeansOn ? state : !state;
    }
    applyViewOptions();
    if (name && strcmp(name, "toplevel") == 0) {
        appDefaultViewOptions();
        appLoadThenBar(app.root, PENDING_OPTIONS, nullptr);
    }
    appDisplay();
}

void appDefaultViewOptions(void) {
    static const int defaults[10] = {0, 1, 1, 1, 0, 1, 1, 0, 1, 1};
    memcpy(app.viewOptions, defaults, sizeof defaults);
    Renderer *r = &app.renderer;
    mdlSetLevel(r, 1);
    mdlSetTransparency(r, 1);
    mdlSetShowBackFaces(r, 0);
    mdlSetOptionA(r, 1);
    mdlSetOptionC(r, 1);
    mdlSetLighting(r, 1);
    mdlSetMirror(r, 1);
    mdlSetNormals(r, 0);
    mdlSetPoints(r, 0);
    mdlSetTriangles(r, 1);
    mdlSetWireframe(r, 0);
    mdlSetTextures(r, 1);
    mdlSetOptionB(r, 0);
    mdlSetOptionD(r, 0);
    mdlSetLines(r, 1);
    mdlSetReflect(r, 1);
    mdlSetColors(r, 1);
    mdlSetPointNumbers(r, 0);
    mdlSetImmediateMode(r, 0);
}
