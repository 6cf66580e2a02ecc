// paint: paint mode's image buttons, the bucket of replacement images and
// the copy of a pick over the part's texture inside the kit folder.
#include "app/internal.h"
#include "core/file.h"
#include "core/str.h"
#include "model/image.h"
#include "platform/plat_fs.h"
#include "toolkit/toolkit.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char *kFolderTextures = "textures";
static const char *kFolderBonus = "bonus";

// A replacement image: a name of at least 4 characters ending in "tga"
// (lower case, the dot not checked).
static int isReplacementImage(const char *name) {
    size_t n = strlen(name);
    return n >= 4 && strcmp(name + n - 3, "tga") == 0;
}

// A file of the kit folder: kit folder, separator, name. Empty when too long.
static void kitFile(const char *kitFolder, const char *name, char *out, size_t size) {
    int n = snprintf(out, size, "%s%s%s", kitFolder, PLAT_SEPARATOR_TEXT, name);
    if (n < 0 || (size_t)n >= size) out[0] = 0;
}

void appBuildPaintBar(void) {
    if (!app.part || appChildCount(app.part) > 0) return;
    char kitFolder[APP_PATH_SIZE];
    nivoStrCopyN(appKitPath(nullptr), kitFolder, sizeof kitFolder);
    AppLayout l = appLayout();
    int x = app.barNextX;
    int y = l.y0;
    // Without a bar the buttons would belong to no screen and never be freed.
    if (!app.partModel || !app.bottom) return;
    mdlClearSelection(&app.renderer);
    mdlSelect(&app.renderer, app.partModel);
    Model *model = mdlSelectedModel(&app.renderer);
    if (!model) return;
    const char *listed = mdlListImageFiles(model);
    if (!listed) return;
    // The list is one text, every name preceded by a blank. A name the bar
    // shows already gets no second button; the last name is checked against
    // every screen and does not move x on.
    char *list = nivoStrDup(listed);
    char *p = list[0] == ' ' ? list + 1 : list;
    while (*p) {
        char *end = strchr(p, ' ');
        int last = end == nullptr;
        if (end) *end = 0;
        const char *name = p;
        int shown = last ? nivoFindButton(name) != nullptr
                         : nivoFindScreenButton(name, "bottom") != nullptr;
        if (name[0] && !shown) {
            char image[APP_PATH_SIZE];
            kitFile(kitFolder, name, image, sizeof image);
            Button *b = nivoCreateButton(app.bottom, name, x, y, 0, l.s, l.s, image, nullptr,
                                         appPaintImageButton);
            nivoSetButtonAlpha(b, APP_DIM_ALPHA);
            nivoSlideButtonInRandom(b);
            if (!last) x = (int)(x + l.s + l.mp);
        }
        if (last) break;
        p = end + 1;
    }
    free(list);
    nivoLayoutScreen(app.bottom);
}

void appPaintImageButton(const char *name) {
    appPlaySound(SOUND_SELECT);
    appMenuButton("close");
    free(app.paintImage);
    app.paintImage = nivoStrDup(name);
    appOpenBucket();
    appDisplay();
}

void appOpenBucket(void) {
    appPlaySound(SOUND_SELECT);
    Button *chosen = app.paintImage ? nivoFindButton(app.paintImage) : nullptr;
    if (!chosen) return;
    int x0 = 0, y0 = 0, depth = 0;
    nivoGetButtonPosition(chosen, &x0, &y0, &depth);
    nivoSetButtonAlpha(chosen, APP_FULL_ALPHA);
    AppLayout l = appLayout();
    int y = (int)(app.height - (l.b + l.mp) - 2 * (l.s + l.mp));
    nivoDeleteScreen("bucket");
    app.bucketScreen = nivoCreateScreen("bucket", x0, y, 0, l.s, l.s);
    nivoSetScreenMargin(app.bucketScreen, l.m);
    app.bucketX = x0;
    app.bucketY = y;
    app.bucketCount = appCountImages(kFolderTextures) + appCountImages(kFolderBonus);
    app.bucketIndex = 0;
    app.bucketStep = (int)(l.s + l.mp);
    app.bucketRows = app.height <= 320 ? 2 : app.height <= 640 ? 3 : 4;
    float x = (float)x0;
    while (l.s + l.mp < x) x = (float)(int)(x - (l.s + l.mp));
    app.bucketRowX = (int)x;
    int gx = (int)x, gy = y;
    appFillBucket(kFolderTextures, &gx, &gy);
    appFillBucket(kFolderBonus, &gx, &gy);
    nivoLayoutScreen(app.bucketScreen);
}

int appCountImages(const char *folder) {
    char **list = fileListDir(appAppPath("falvane", folder));
    if (!list) return 0;
    int n = 0;
    for (char **p = list; *p; p++) n += isReplacementImage(*p);
    fileFreeList(list);
    return n;
}

void appFillBucket(const char *folder, int *x, int *y) {
    AppLayout l = appLayout();
    int perRow = app.bucketRows ? app.bucketCount / app.bucketRows : 0;
    char folderPath[APP_PATH_SIZE];
    nivoStrCopyN(appAppPath("falvane", folder), folderPath, sizeof folderPath);
    char **list = fileListDir(folderPath);
    if (!list) return;
    int bonus = strcmp(folder, kFolderBonus) == 0;
    for (char **p = list; *p; p++) {
        const char *entry = *p;
        if (!isReplacementImage(entry)) continue;
        char image[APP_PATH_SIZE], name[APP_PATH_SIZE];
        kitFile(folderPath, entry, image, sizeof image);
        snprintf(name, sizeof name, "bucket.%s", entry);
        float alpha = APP_DIM_ALPHA;
        if (app.paintImage && strcmp(entry, app.paintImage) == 0) {
            Button *copy = nivoCreateButton(app.bucketScreen, name, app.bucketX,
                                            (int)(app.bucketY + l.s + l.mp), 0, l.s, l.s, image,
                                            nullptr, appPickTexture);
            nivoSetButtonAlpha(copy, APP_FULL_ALPHA);
            alpha = APP_FULL_ALPHA;
        }
        Button *b = nivoCreateButton(app.bucketScreen, name, *x, *y, 0, l.s, l.s, image, nullptr,
                                     bonus ? appPickBonus : appPickTexture);
        nivoSetButtonAlpha(b, alpha);
        nivoSlideButtonInRandom(b);
        app.bucketIndex++;
        *x += app.bucketStep;
        if (app.bucketIndex >= perRow) {
            *x = app.bucketRowX;
            *y -= app.bucketStep;
            app.bucketIndex = 0;
        }
    }
    fileFreeList(list);
}

static void pick(const char *folder, const char *name) {
    appPlaySound(SOUND_SELECT);
    const char *file = name && strlen(name) > 7 ? name + 7 : "";
    appCopyImage(folder, file, 0, app.paintImage);
    nivoShowScreen(app.bucketScreen, 0);
    appReloadPart();
    appDisplay();
}

void appPickTexture(const char *name) {
    pick(kFolderTextures, name);
}
void appPickBonus(const char *name) {
    pick(kFolderBonus, name);
}

// 1 when the resolved path lies in the resolved folder `inside` itself or
// below it, compared by whole path components: "/kit/falvane2" is not inside
// "/kit/falvane".
static int isWithin(const char *path, const char *inside) {
    size_t n = strlen(inside);
    if (strncmp(path, inside, n) != 0) return 0;
    return path[n] == 0 || path[n] == '/' || (n > 0 && inside[n - 1] == '/');
}

// 1 when writing `destination` can only change a file of the kit folder:
// its folder, with every link in it followed, lies inside the kit folder's
// real place, and an existing link in its place leads there too (a
// dangling one is refused: where it leads is not known).
static int staysInKit(const char *destination) {
    char kitReal[PLAT_REAL_PATH_SIZE], path[APP_PATH_SIZE], folder[APP_PATH_SIZE],
        real[PLAT_REAL_PATH_SIZE];
    if (!platRealPath(appKitPath(nullptr), kitReal, sizeof kitReal)) return 0;
    // The path as the write will see it, with this platform's separators.
    if (!nivoStrCopyN(destination, path, sizeof path)) return 0;
    fileFixSlashes(path);
    nivoStrCopyN(path, folder, sizeof folder);
    char *slash = strrchr(folder, PLAT_SEPARATOR);
    if (!slash) return 0;
    *slash = 0;
    if (!platRealPath(folder, real, sizeof real) || !isWithin(real, kitReal)) return 0;
    if (platIsLink(path)) return platRealPath(path, real, sizeof real) && isWithin(real, kitReal);
    return 1;
}

int appCopyImage(const char *folder, const char *file, int reserved, const char *target) {
    (void)reserved;
    char source[APP_PATH_SIZE], destination[APP_PATH_SIZE];
    kitFile(appAppPath("falvane", folder), file ? file : "", source, sizeof source);
    // A texture name comes from a model file that anyone may have written:
    // it may only ever name a file inside the kit folder, also where a
    // folder of the kit is a link to somewhere else.
    if (target && mdlIsContainedName(target))
        nivoStrCopyN(appKitPath(target), destination, sizeof destination);
    else
        destination[0] = 0;
    if (!destination[0] || !staysInKit(destination)) {
        printf("Paint target refused (outside the kit folder): %s\n", target ? target : "(none)");
        return 0;
    }
    int ok = source[0] && fileCopyReplace(source, destination);
    // Taken at once: the printing below may change errno. A source path
    // that did not fit its buffer is the one failure without a call.
    int reason = source[0] ? errno : ENAMETOOLONG;
    printf("Copying %s\n", file ? file : "");
    printf("Source %s\n", source);
    printf("Target %s\n", destination);
    // The texture keeps its old image; the user is told that the pick did
    // not take, and why (a full disk, a missing source).
    if (!ok) printf("Copy failed: %s (%s)\n", destination, strerror(reason));
    return ok;
}
