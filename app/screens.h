// screens: the screens that stay for the whole run: the splash, the
// full-window "screen" of the axis handles, "topleft" with the menu button
// and the menu, "topright" with the drag-mode buttons; the layout units from
// which every application screen takes its positions; the menu's logic and
// the actions of its full-screen, web and exit buttons.
// Needs: app, state, game, bars, toolkit, platform/plat_web.
#pragma once

#include "app/app.h"

// The two web pages of the menu, TESSARY_WEB_ADDRESS_1 and _2, are build
// settings (app/CMakeLists.txt). Each is also its button's name.

// Layout units from the window width w: m' = w / 1024 x 10, m = trunc(m'),
// b = appButtonSize(w / 1024 x 128), s = appButtonSize(w / 1024 x 64); and
// two positions every bar shares: the bar row y0 = trunc(h - b - m') and
// x0 = trunc(b + 2m'), where the kit button and the menu's row begin.
typedef struct AppLayout {
    float mp;
    int m, b, s;
    int x0, y0;
} AppLayout;

AppLayout appLayout(void);
int appButtonSize(float v);
void appShowSplash(void);
void appAddStartButton(void);
void appCloseSplash(const char *name);
void appBuildScreens(void);
void appMenuButton(const char *name);
void appFullScreenButton(const char *name);
void appLeaveFullScreen(void);
void appOpenWeb(const char *name);
void appExit(const char *name);
void appLockedOptionButton(const char *name);
