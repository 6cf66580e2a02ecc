// frame: the application's event handler (drags, mouse buttons, keys,
// reshapes, the display and idle events) and the drawing of one frame, with
// the small camera helpers.
// Needs: app, game, screens, bars, options, actions, render, toolkit.
#pragma once

#include "app/app.h"

struct AppEvent;

#define APP_DIM_ALPHA  0.45f
#define APP_FULL_ALPHA 1.0f

void appHandleEvent(AppEvent *event);
void appDisplay(void);
void appResetCamera(void);
void appFitView(void);
void appSetProjection(void);
void appResetScene(void);
