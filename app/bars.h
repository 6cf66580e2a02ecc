// bars: the bottom bar "bottom" in its loading and parts forms, the three
// mode buttons every form carries at its left end, and the actions of the
// mode, drag-mode, axis-handle and restart buttons.
// Needs: app, kitdb, state, game, screens, frame, options, actions, paint,
// toolkit.
#pragma once

#include "app/kitdb.h"

void appAddModeButtons(Screen *screen);
void appShowLoadingBar(void);
void appBuildPartsBar(KitRecord *record);
void appRebuildBar(void);
void appModeButton(const char *name);
void appTouchButton(const char *name);
void appRestartButton(const char *name);
void appNoAction(const char *name);
// The root's button "toplevel" that every form of the bar carries after the
// mode buttons; kept in the root's record. Null without a root.
Button *appAddKitButton(Screen *screen, int x, int y, void (*action)(const char *name));
// Deletes "bottom" and forgets every button of it that `app` kept.
void appDeleteBottomScreen(void);
// Deletes "bottom" and makes it anew at the bar row with the mode buttons.
Screen *appNewBottomScreen(void);
