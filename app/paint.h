// paint: paint mode. The texture images of a single part appear at the end
// of the parts bar; pressing one opens the "bucket", a grid of replacement
// images from the kit's "textures" and "bonus" folders; a pick copies that
// image over the part's texture file in the kit folder and shows the part
// again.
// Needs: app, kitdb, bars, screens, game, frame, state, render, model,
// toolkit, core/file.
#pragma once

#include "app/app.h"

void appBuildPaintBar(void);
void appPaintImageButton(const char *name);
void appOpenBucket(void);
int appCountImages(const char *folder);
void appFillBucket(const char *folder, int *x, int *y);
void appPickTexture(const char *name);
void appPickBonus(const char *name);
// Copies folder/file over the kit's texture file `target` and prints the
// three copy lines. A target that would leave the kit folder is refused.
// 1 when the file was replaced.
int appCopyImage(const char *folder, const char *file, int reserved, const char *target);
