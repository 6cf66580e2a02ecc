// options: the ten view options of a finished kit: their values in `app`,
// the bar that offers them (locked by difficulty), the action of its
// toggles, and the defaults handed to the renderer.
// Needs: app, bars, screens, game, frame, state, render, toolkit.
#pragma once

#include "app/app.h"

enum ViewOption {
    VIEW_WIREFRAME = 0,
    VIEW_TEXTURES,
    VIEW_TRANSPARENCY,
    VIEW_LIGHTING,
    VIEW_NORMALS,
    VIEW_REFLECT,
    VIEW_MIRROR,
    VIEW_POINTS,
    VIEW_TRIANGLES,
    VIEW_LINES
};

// The option names in the order of the bar, ending with a null entry.
extern const char *const appViewOptionNames[11];

// 1 when the option at bar position i is locked at the difficulty.
int appViewOptionLocked(int position, int difficulty);
void appBuildOptionsBar(void);
void appViewOptionButton(const char *name);
void appDefaultViewOptions(void);
