#include "model/image.h"

#include "core/alloc.h"
#include "core/str.h"
#include "core/tga.h"
#include "model/bounds.h"
#include "model/load.h"
#include "model/slots.h"

#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

Table mdlImageCache;
int mdlImageSerial = 1;
Table mdlPendingUvees;
long long mdlLivePictureBytes;
MdlTextureRelease mdlTextureRelease;
void *mdlTextureReleaseContext;

// Cache ids by path, so finding a cached file does not walk the cache: one
// table for plain pictures, one for turned cube faces (a file's name tells
// which face it is, so it has at most one turned form). Paths longer than a
// name key are found by the walk.
static Table mdlImagePaths;
static Table mdlTurnedPaths;
static int mdlImageCacheReady;

static const float mdlByteScale = 0.003921569f; // nearest single-precision value to 1/255

// Colour-keyed and alpha-merged copies, one for all the slots that ask for
// the same: by id, and the id by what it is made of ("k" and the id of the
// pixels keyed with the three key bytes, "a" and the ids of the main and the
// alpha pixels).
typedef struct PictureCopy {
    unsigned char *rgba; // owned, 4 bytes a pixel
    long long bytes;
    int refCount;
    int id; // the copy's key, from mdlImageSerial
    char madeOf[48];
} PictureCopy;
static Table mdlCopies;  // PictureCopy, integer key = id
static Table mdlCopyIds; // int, name key = madeOf

// ---- the cache ---------------------------------------------------------------

static void mdlSetUpCache(void) {
    if (mdlImageCacheReady) return;
    nivoTableInit(&mdlImageCache, sizeof(CachedImage), TABLE_INT_KEY);
    nivoTableInit(&mdlImagePaths, sizeof(int), TABLE_NAME_KEY);
    nivoTableInit(&mdlTurnedPaths, sizeof(int), TABLE_NAME_KEY);
    nivoTableInit(&mdlCopies, sizeof(PictureCopy), TABLE_INT_KEY);
    nivoTableInit(&mdlCopyIds, sizeof(int), TABLE_NAME_KEY);
    mdlImageCacheReady = 1;
}

// 1 when bytes more of pictures keep the scene inside its bound; else 0,
// with the message naming the picture.
static int mdlPictureFits(long long bytes, const char *path) {
    if (bytes <= mdlSceneRoom()) return 1;
    // Formed as the loader's messages are, in 1,024 characters; the last
    // message keeps fewer still.
    char message[1024];
    snprintf(message, sizeof message, "Scene too large, picture left out: %.980s", path);
    mdlSetError(message);
    return 0;
}

static int mdlPathIndexed(const char *path) {
    return strlen(path) <= TABLE_NAME_MAX;
}

static Table *mdlPathTable(int turned) {
    return turned ? &mdlTurnedPaths : &mdlImagePaths;
}

static CachedImage *mdlFindEntry(const char *path, int turned) {
    if (!path || !mdlImageCacheReady) return nullptr;
    if (mdlPathIndexed(path)) {
        int *id = (int *)nivoTableFind(mdlPathTable(turned), path);
        return id ? (CachedImage *)nivoTableFind(&mdlImageCache, *id) : nullptr;
    }
    MDL_FOR_EACH(CachedImage, entry, &mdlImageCache) {
        if (entry->turned == turned && strcmp(entry->path, path) == 0) return entry;
    }
    return nullptr;
}

CachedImage *mdlFindCachedImage(const char *path) {
    CachedImage *entry = mdlFindEntry(path, 0);
    return entry ? entry : mdlFindEntry(path, 1);
}

static size_t mdlPixelCount(int width, int height) {
    return width > 0 && height > 0 ? (size_t)width * (size_t)height : 0;
}

// A new entry holding the pixels (3 bytes a pixel), with no reference yet.
static CachedImage *mdlAddEntry(const char *path, int turned, int width, int height,
                                unsigned char *rgb) {
    int id = mdlImageSerial++;
    CachedImage *entry = (CachedImage *)nivoTableAdd(&mdlImageCache, id);
    entry->path = nivoStrDup(path);
    entry->width = width;
    entry->height = height;
    entry->rgb = rgb;
    entry->normalMap = nullptr;
    entry->normalMapId = 0;
    entry->refCount = 0;
    entry->id = id;
    entry->turned = turned;
    entry->bytes = (long long)mdlPixelCount(width, height) * 3;
    mdlLivePictureBytes += entry->bytes;
    if (mdlPathIndexed(path)) *(int *)nivoTableAdd(mdlPathTable(turned), path) = id;
    return entry;
}

// The entry of the file's plain pixels with one more reference: read the
// first time. Null, with the reader's message, when the file cannot be read
// or its pixels would pass the scene's bound.
static CachedImage *mdlAcquireEntry(const char *path) {
    if (!path) return nullptr;
    mdlSetUpCache();
    CachedImage *entry = mdlFindEntry(path, 0);
    if (!entry) {
        char *readPath = nivoStrDup(path); // the reader fixes separators in place
        const char *message = nullptr;
        TgaImage *tga = nivoReadTGA(readPath, &message);
        free(readPath);
        if (!tga) {
            mdlSetError(message);
            return nullptr;
        }
        if (!mdlPictureFits((long long)mdlPixelCount(tga->width, tga->height) * 3, path)) {
            free(tga->pixels);
            free(tga);
            return nullptr;
        }
        entry = mdlAddEntry(path, 0, tga->width, tga->height, tga->pixels);
        free(tga); // the record only: its pixels now belong to the entry
    }
    entry->refCount++;
    return entry;
}

unsigned char *mdlAcquireImage(const char *path, int *width, int *height) {
    if (width) *width = 0;
    if (height) *height = 0;
    CachedImage *entry = mdlAcquireEntry(path);
    if (!entry) return nullptr;
    if (width) *width = entry->width;
    if (height) *height = entry->height;
    return entry->rgb;
}

static int mdlReleaseEntry(CachedImage *entry) {
    if (!entry) return 0;
    if (--entry->refCount > 0) return 1;
    if (mdlPathIndexed(entry->path)) nivoTableRemove(mdlPathTable(entry->turned), entry->path);
    mdlLivePictureBytes -= entry->bytes;
    free(entry->path);
    free(entry->rgb);
    free(entry->normalMap);
    entry->path = nullptr;
    entry->rgb = entry->normalMap = nullptr;
    nivoTableRemove(&mdlImageCache, entry->id);
    return 1;
}

int mdlReleaseImage(const char *path) {
    return mdlReleaseEntry(mdlFindEntry(path, 0));
}

// ---- derived pixels ----------------------------------------------------------

// The key byte of a colour key component of 0..1, cut toward zero. A value
// outside is clamped first (not a number counts as 0): turning it into a
// byte as it stands is undefined.
static int mdlKeyByte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return (int)(v * 255.0f);
}

unsigned char *mdlApplyColorKey(const ImageData *picture, float r, float g, float b) {
    if (!picture || !picture->rgb) return nullptr;
    int kr = mdlKeyByte(r), kg = mdlKeyByte(g), kb = mdlKeyByte(b);
    size_t n = mdlPixelCount(picture->width, picture->height);
    unsigned char *out = (unsigned char *)nivoMalloc(n * 4 + 1);
    const unsigned char *in = picture->rgb;
    for (size_t i = 0; i < n; i++, in += 3) {
        out[i * 4] = in[0];
        out[i * 4 + 1] = in[1];
        out[i * 4 + 2] = in[2];
        out[i * 4 + 3] = in[0] == kr && in[1] == kg && in[2] == kb ? 0 : 255;
    }
    return out;
}

unsigned char *mdlMergeAlpha(const ImageData *mainPicture, const ImageData *alphaPicture) {
    if (!mainPicture || !alphaPicture || !mainPicture->rgb || !alphaPicture->rgb) return nullptr;
    if (mainPicture->width != alphaPicture->width || mainPicture->height != alphaPicture->height)
        return nullptr;
    size_t n = mdlPixelCount(mainPicture->width, mainPicture->height);
    unsigned char *out = (unsigned char *)nivoMalloc(n * 4 + 1);
    const unsigned char *in = mainPicture->rgb, *a = alphaPicture->rgb;
    for (size_t i = 0; i < n; i++, in += 3, a += 3) {
        out[i * 4] = in[0];
        out[i * 4 + 1] = in[1];
        out[i * 4 + 2] = in[2];
        out[i * 4 + 3] = (unsigned char)((a[0] + a[1] + a[2]) / 3);
    }
    return out;
}

// The normal map of a cached file, made the first time; null when the file
// is not cached or the map would pass the scene's bound.
static CachedImage *mdlNormalMapEntry(const char *path) {
    CachedImage *entry = mdlFindEntry(path, 0);
    if (!entry) return nullptr;
    if (entry->normalMap) return entry;
    int w = entry->width, h = entry->height;
    long long bytes = (long long)mdlPixelCount(w, h) * 4;
    if (!mdlPictureFits(bytes, path)) return nullptr;
    unsigned char *out = (unsigned char *)nivoMalloc((size_t)bytes + 1);
    // The neighbours of the last column and row lie outside the picture: they
    // take the height of the nearest edge pixel, so the edge reads flat there.
    for (int y = 0; y < h; y++) {
        int below = y + 1 < h ? y + 1 : y;
        for (int x = 0; x < w; x++) {
            int right = x + 1 < w ? x + 1 : x;
            int here = entry->rgb[((size_t)y * w + x) * 3];
            int toRight = entry->rgb[((size_t)y * w + right) * 3];
            int toDiagonal = entry->rgb[((size_t)below * w + right) * 3];
            float a = (float)(here - toRight) * mdlByteScale;
            float b = (float)(here - toDiagonal) * mdlByteScale;
            float s = 1.0f / sqrtf(a * a + b * b + 1.0f);
            float bs = b * s, as = -a * s;
            unsigned char *p = out + ((size_t)y * w + x) * 4;
            p[0] = (unsigned char)((int)(127.0f * bs) + 128);
            p[1] = (unsigned char)((int)(127.0f * as) + 128);
            p[2] = (unsigned char)((int)(127.0f * s) + 128);
            p[3] = 255;
        }
    }
    entry->normalMap = out;
    entry->normalMapId = mdlImageSerial++;
    entry->bytes += bytes;
    mdlLivePictureBytes += bytes;
    return entry;
}

unsigned char *mdlMakeNormalMap(const char *path) {
    CachedImage *entry = mdlNormalMapEntry(path);
    return entry ? entry->normalMap : nullptr;
}

// ---- shared copies -------------------------------------------------------------

// The copy made of madeOf, with one more reference: made by make the first
// time (null when make gives nothing or the copy would pass the scene's
// bound). *id receives its id.
template <typename Make>
static unsigned char *mdlAcquireCopy(const char *madeOf, long long bytes, const char *path, int *id,
                                     Make make) {
    *id = 0;
    mdlSetUpCache();
    int *known = (int *)nivoTableFind(&mdlCopyIds, madeOf);
    PictureCopy *copy = known ? (PictureCopy *)nivoTableFind(&mdlCopies, *known) : nullptr;
    if (!copy) {
        if (!mdlPictureFits(bytes, path)) return nullptr;
        unsigned char *rgba = make();
        if (!rgba) return nullptr;
        int newId = mdlImageSerial++;
        copy = (PictureCopy *)nivoTableAdd(&mdlCopies, newId);
        copy->rgba = rgba;
        copy->bytes = bytes;
        copy->refCount = 0;
        copy->id = newId;
        nivoStrCopyN(madeOf, copy->madeOf, sizeof copy->madeOf);
        *(int *)nivoTableAdd(&mdlCopyIds, madeOf) = newId;
        mdlLivePictureBytes += bytes;
    }
    copy->refCount++;
    *id = copy->id;
    return copy->rgba;
}

// Gives back the picture's reference to its copy; the last frees it.
static void mdlDropCopy(ImageData *picture) {
    if (!picture->rgbaId) {
        free(picture->rgba); // a copy of pixels apart from the cache is the picture's own
    } else {
        PictureCopy *copy = (PictureCopy *)nivoTableFind(&mdlCopies, picture->rgbaId);
        if (copy && --copy->refCount == 0) {
            mdlLivePictureBytes -= copy->bytes;
            free(copy->rgba);
            nivoTableRemove(&mdlCopyIds, copy->madeOf);
            nivoTableRemove(&mdlCopies, copy->id);
        }
    }
    picture->rgba = nullptr;
    picture->rgbaId = 0;
}

// picture->rgba := the copy made of madeOf, shared (madeOf null: pixels
// that are not the cache's cannot be told apart, so a copy of the picture's
// own); 0 when it would pass the scene's bound (the message says so).
template <typename Make>
static int mdlTakeCopy(Model *model, ImageData *picture, const char *madeOf, Make make) {
    if (!madeOf) {
        picture->rgba = make();
        return 1;
    }
    long long bytes = (long long)mdlPixelCount(picture->width, picture->height) * 4;
    picture->rgba = mdlAcquireCopy(madeOf, bytes, mdlMakeFilePath(model, picture->fileName),
                                   &picture->rgbaId, make);
    return picture->rgba != nullptr;
}

// The picture's colour-keyed copy under the key (r, g, b).
static int mdlKeyPicture(Model *model, ImageData *picture, float r, float g, float b) {
    mdlDropCopy(picture);
    if (!picture->rgb) return 1; // nothing to key: the copy stays none
    char madeOf[48];
    snprintf(madeOf, sizeof madeOf, "k %d %d %d %d", picture->rgbId, mdlKeyByte(r), mdlKeyByte(g),
             mdlKeyByte(b));
    return mdlTakeCopy(model, picture, picture->rgbId ? madeOf : nullptr,
                       [&] { return mdlApplyColorKey(picture, r, g, b); });
}

// The main picture's copy with the alpha picture's alpha; a pair of
// different sizes makes none (and is no failure).
static int mdlMergePictures(Model *model, ImageData *main, const ImageData *alpha) {
    mdlDropCopy(main);
    if (!main->rgb || !alpha->rgb || main->width != alpha->width || main->height != alpha->height)
        return 1;
    char madeOf[48];
    snprintf(madeOf, sizeof madeOf, "a %d %d", main->rgbId, alpha->rgbId);
    return mdlTakeCopy(model, main, main->rgbId && alpha->rgbId ? madeOf : nullptr,
                       [&] { return mdlMergeAlpha(main, alpha); });
}

unsigned char *mdlOrientCubeFace(unsigned char *pixels, int width, int height, int codeA,
                                 int codeB) {
    if (!pixels) return nullptr;
    if (width < 8 || height < 8) return pixels;
    int pair = codeA * 10 + codeB;
    int transposes = codeA == AXIS_Y || codeA == AXIS_NEG_Y;
    if (pair != 15 && pair != 21 && pair != 24 && pair != 42 && pair != 45 && pair != 51 &&
        pair != 54)
        return pixels;
    // Moving columns into rows needs a square face; another is left as read.
    if (transposes && width != height) return pixels;
    int w = width, h = height;
    size_t bytes = mdlPixelCount(w, h) * 3;
    unsigned char *scratch = (unsigned char *)nivoMalloc(bytes);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            int row, col;
            switch (pair) {
                case 15:
                    row = h - 1 - y, col = x;
                    break;
                case 21:
                    row = x, col = y;
                    break;
                case 24:
                    row = x, col = w - 1 - y;
                    break;
                case 42:
                    row = y, col = w - 1 - x;
                    break;
                case 45:
                    row = h - 1 - y, col = w - 1 - x;
                    break;
                case 51:
                    row = h - 1 - x, col = y;
                    break;
                default:
                    row = h - 1 - x, col = w - 1 - y;
                    break; // 54
            }
            memcpy(scratch + ((size_t)row * w + col) * 3, pixels + ((size_t)y * w + x) * 3, 3);
        }
    }
    memcpy(pixels, scratch, bytes);
    free(scratch);
    return pixels;
}

// ---- image slots -------------------------------------------------------------

static const char *const mdlFaceSuffixes[MDL_IMAGE_FACES] = {
    "%s_right.tga", "%s_left.tga", "%s_back.tga", "%s_front.tga", "%s_top.tga", "%s_bottom.tga"};

// How the faces right, left, back, front, top, bottom are turned when read.
static const int mdlFaceTurns[MDL_IMAGE_FACES][2] = {{5, 1}, {2, 4}, {4, 5},
                                                     {0, 0}, {0, 0}, {4, 5}};

static int mdlFacePath(const char *fullPath, int face, char *out, size_t size) {
    return snprintf(out, size, mdlFaceSuffixes[face], fullPath) < (int)size;
}

// The full path of a picture's file in buffer (MDL_PATH_SIZE); 0 when none.
static int mdlPicturePath(Model *model, const char *fileName, char *buffer) {
    const char *path = mdlMakeFilePath(model, fileName);
    if (!path) return 0;
    nivoStrCopyN(path, buffer, MDL_PATH_SIZE);
    return 1;
}

// Gives back every cache reference the picture holds, its own copy, its
// faces and its name, leaving no pointer behind: a slot freed twice, or
// handed out again by its table, frees nothing twice. A face holds the turned
// entry of its file when its pixels are that entry's.
static void mdlReleasePicture(Model *model, ImageData *picture) {
    char path[MDL_PATH_SIZE], face[MDL_PATH_SIZE + 16];
    int named = mdlPicturePath(model, picture->fileName, path);
    if (picture->rgb && named) mdlReleaseImage(path);
    CubeFaces *cube = picture->cube;
    for (int i = 0; cube && i < MDL_IMAGE_FACES; i++) {
        if (cube->faces[i] && named && mdlFacePath(path, i, face, sizeof face)) {
            CachedImage *turned = mdlFindEntry(face, 1);
            if (turned && turned->rgb == cube->faces[i])
                mdlReleaseEntry(turned);
            else
                mdlReleaseImage(face);
        }
    }
    free(cube);
    picture->cube = nullptr;
    picture->rgb = nullptr;
    picture->rgbId = 0;
    mdlDropCopy(picture);
    free(picture->fileName);
    picture->fileName = nullptr;
}

// Hands the slot's texture names back to the renderer before what they show
// changes or goes.
static void mdlGiveBackTextures(Image *image) {
    if (image->textureNames != MDL_NO_TEXTURES && mdlTextureRelease)
        mdlTextureRelease(mdlTextureReleaseContext, image);
    image->textureNames = MDL_NO_TEXTURES;
}

// The turned form of a face whose plain pixels are held, with one more
// reference; made from those pixels the first time. The turned pixels are
// shared by every cube map of the file, and turned only once.
static CachedImage *mdlAcquireTurnedFace(const char *path, int face, const unsigned char *plain,
                                         int width, int height) {
    CachedImage *entry = mdlFindEntry(path, 1);
    if (!entry) {
        size_t bytes = mdlPixelCount(width, height) * 3;
        if (!mdlPictureFits((long long)bytes, path)) return nullptr;
        unsigned char *rgb = (unsigned char *)nivoMalloc(bytes + 1);
        memcpy(rgb, plain, bytes);
        mdlOrientCubeFace(rgb, width, height, mdlFaceTurns[face][0], mdlFaceTurns[face][1]);
        entry = mdlAddEntry(path, 1, width, height, rgb);
    }
    entry->refCount++;
    return entry;
}

// Reads the six faces; each holds one reference. A face that is turned holds
// the turned entry of its file instead of the plain one, so a plain picture
// of the same file keeps its pixels as read, and the faces come out the same
// whatever the cache held before. The target's block of faces is made even
// when a read fails, so the faces that were read are given back with it.
static int mdlReadCubeFaces(const char *fullPath, ImageData *target) {
    int ok = 1;
    CubeFaces *cube = (CubeFaces *)nivoCalloc(1, sizeof(CubeFaces));
    target->cube = cube;
    int *w = cube->faceWidth, *h = cube->faceHeight;
    char face[MDL_IMAGE_FACES][MDL_PATH_SIZE + 16];
    for (int i = 0; i < MDL_IMAGE_FACES; i++) {
        if (!mdlFacePath(fullPath, i, face[i], sizeof face[i])) {
            ok = 0;
            continue;
        }
        CachedImage *entry = mdlAcquireEntry(face[i]);
        w[i] = entry ? entry->width : 0;
        h[i] = entry ? entry->height : 0;
        cube->faces[i] = entry ? entry->rgb : nullptr;
        cube->faceIds[i] = entry ? entry->id : 0;
        target->width = w[i];
        target->height = h[i];
        if (!cube->faces[i]) ok = 0;
    }
    if (!ok) return 0;
    for (int i = 0; i < MDL_IMAGE_FACES; i++) {
        // A face of another size than the picture's is left as read.
        if (!mdlFaceTurns[i][0] || w[i] != target->width || h[i] != target->height) continue;
        CachedImage *turned = mdlAcquireTurnedFace(face[i], i, cube->faces[i], w[i], h[i]);
        if (!turned) return 0; // the plain face, still held, goes with the picture
        mdlReleaseImage(face[i]);
        cube->faces[i] = turned->rgb;
        cube->faceIds[i] = turned->id;
    }
    return 1;
}

int mdlCubeFacesUsable(const ImageData *picture) {
    if (!picture || !picture->cube || picture->width <= 0 || picture->width != picture->height)
        return 0;
    const CubeFaces *cube = picture->cube;
    for (int i = 0; i < MDL_IMAGE_FACES; i++) {
        if (!cube->faces[i]) return 0;
        if (cube->faceWidth[i] != picture->width || cube->faceHeight[i] != picture->height)
            return 0;
    }
    return 1;
}

unsigned char *mdlCubeFace(const ImageData *picture, int face) {
    if (!picture || !picture->cube || face < 0 || face >= MDL_IMAGE_FACES) return nullptr;
    return picture->cube->faces[face];
}

static Image *mdlNewSlot(Layer *layer, int slot) {
    Image *image = (Image *)nivoTableAdd(&layer->images, slot);
    memset(image, 0, sizeof *image);
    nivoTableInit(&image->uvees, sizeof(Uvee), TABLE_INT_KEY);
    image->textureNames = MDL_NO_TEXTURES;
    return image;
}

int mdlSetImage(Model *model, const char *layerName, int slot, const char *file, int kind,
                int axisU, int axisV, float strength) {
    if (!model || !layerName || !file || !file[0] || kind < IMAGE_NONE || kind > IMAGE_DISPLACE ||
        slot < 1)
        return 0;
    // A cut name would name another file.
    if (strlen(file) >= MDL_NAME_SIZE) {
        mdlSetError("image file name too long");
        return 0;
    }
    Layer *layer = mdlFindLayer(model, layerName);
    if (!layer) return 0;

    Image *image = (Image *)nivoTableFind(&layer->images, slot);
    if (!image) {
        image = mdlNewSlot(layer, slot);
        if (mdlPendingUvees.elementSize) {
            image->explicitUvees = nivoTableCount(&mdlPendingUvees) > 0;
            nivoTableFree(&image->uvees);
            image->uvees = mdlPendingUvees; // taken over whole
            nivoTableInit(&mdlPendingUvees, sizeof(Uvee), TABLE_INT_KEY);
        }
    }

    ImageData *target = kind == IMAGE_MIRROR  ? &image->mirror
                        : kind == IMAGE_ALPHA ? &image->alpha
                                              : &image->main;
    mdlGiveBackTextures(image);
    char *name = nivoStrDup(file); // first: file may be the name being released
    mdlReleasePicture(model, target);
    target->fileName = name;
    char fullPath[MDL_PATH_SIZE];
    if (!mdlPicturePath(model, name, fullPath)) return 0;

    if (kind == IMAGE_CUBEMAP) {
        if (!mdlReadCubeFaces(fullPath, target)) return 0;
    } else {
        CachedImage *entry = mdlAcquireEntry(fullPath);
        if (!entry) return 0;
        target->rgb = entry->rgb;
        target->rgbId = entry->id;
        target->width = entry->width;
        target->height = entry->height;
        if (kind == IMAGE_NORMAL) {
            // Held through the file's reference, which the picture keeps.
            CachedImage *normal = mdlNormalMapEntry(fullPath);
            target->rgb = normal ? normal->normalMap : nullptr;
            target->rgbId = normal ? normal->normalMapId : 0;
            if (!normal) {
                mdlReleaseEntry(entry);
                return 0;
            }
        }
    }

    if (kind == IMAGE_ALPHA)
        image->alphaMode = ALPHA_PICTURE;
    else if (kind != IMAGE_NONE && kind != IMAGE_MIRROR)
        image->kind = kind;
    if (axisU) image->axisU = axisU;
    if (axisV) image->axisV = axisV;
    image->strength = strength;

    int copied = 1;
    if (image->alphaMode == ALPHA_COLOR_KEY) {
        copied = mdlKeyPicture(model, target, image->key[0], image->key[1], image->key[2]);
        layer->transparent = 1;
    } else if (image->alphaMode == ALPHA_PICTURE) {
        copied = mdlMergePictures(model, &image->main, &image->alpha);
        layer->transparent = 1;
    }
    if (!copied) return 0;
    image->dirty = 1;
    image->textureNames = MDL_NO_TEXTURES;
    mdlProjectUvees(model, layerName, slot);
    return 1;
}

int mdlSetInvisibleColor(Model *model, const char *layerName, int slot, float r, float g, float b) {
    if (!(r >= 0.0f && r <= 1.0f && g >= 0.0f && g <= 1.0f && b >= 0.0f && b <= 1.0f)) {
        mdlSetError("invisible color out of range (should be 0.0 to 1.0)");
        return 0;
    }
    Layer *layer = mdlFindLayer(model, layerName);
    if (!layer) return 0;
    Image *image = (Image *)nivoTableFind(&layer->images, slot);
    int existed = image != nullptr;
    if (!existed) image = mdlNewSlot(layer, slot);
    image->alphaMode = ALPHA_COLOR_KEY;
    image->key[0] = r, image->key[1] = g, image->key[2] = b;
    if (existed) {
        // Textures uploaded from the old copies would go on showing them.
        mdlGiveBackTextures(image);
        if (!mdlKeyPicture(model, &image->main, r, g, b)) return 0;
        if (image->mirror.rgb && !mdlKeyPicture(model, &image->mirror, r, g, b)) return 0;
    }
    layer->transparent = 1;
    return 1;
}

int mdlFreeImageSlot(Model *model, Image *image) {
    if (!image) return 0;
    mdlGiveBackTextures(image);
    mdlReleasePicture(model, &image->main);
    mdlReleasePicture(model, &image->mirror);
    mdlReleasePicture(model, &image->alpha);
    nivoTableFree(&image->uvees);
    nivoTableInit(&image->uvees, sizeof(Uvee), TABLE_INT_KEY);
    return 1;
}

// ---- planar texture coordinates ----------------------------------------------

// The fraction of a coordinate along one axis of the box. A box without
// extent along the axis (a flat layer) has no finite fraction: such points
// take the middle of the picture rather than a NaN the renderer would draw.
static float mdlAxisFraction(float c, float lo, float hi) {
    float t = (c - lo) / (hi - lo);
    return isfinite(t) ? t : 0.5f;
}

static float mdlAxisValue(const float p[3], const float *box, int code) {
    switch (code) {
        case AXIS_X:
            return mdlAxisFraction(p[0], box[0], box[3]);
        case AXIS_Y:
            return 1.0f - mdlAxisFraction(p[1], box[1], box[4]);
        case AXIS_Z:
            return 1.0f - mdlAxisFraction(p[2], box[2], box[5]);
        case AXIS_NEG_X:
            return 1.0f - mdlAxisFraction(p[0], box[0], box[3]);
        case AXIS_NEG_Y:
            return mdlAxisFraction(p[1], box[1], box[4]);
        case AXIS_NEG_Z:
            return mdlAxisFraction(p[2], box[2], box[5]);
        default:
            return 0.0f;
    }
}

MdlUV mdlImageAxisUV(float x, float y, float z, const float *box, int axisU, int axisV) {
    MdlUV uv = {0.0f, 0.0f};
    if (!box) return uv;
    const float p[3] = {x, y, z};
    uv.u = mdlAxisValue(p, box, axisU);
    uv.v = mdlAxisValue(p, box, axisV);
    return uv;
}

int mdlProjectUvees(Model *model, const char *layerName, int slot) {
    Layer *layer = mdlFindLayer(model, layerName);
    if (!layer || !nivoTableCount(&layer->strips)) return 0;
    Image *image = (Image *)nivoTableFind(&layer->images, slot);
    if (!image) return 0;
    image->explicitUvees = 0;
    mdlComputeLayerBounds(model, layerName);
    const float box[6] = {layer->boundsMin[0], layer->boundsMin[1], layer->boundsMin[2],
                          layer->boundsMax[0], layer->boundsMax[1], layer->boundsMax[2]};
    MDL_FOR_EACH(Strip, s, &layer->strips) {
        for (int i = 0; i < s->count; i++) {
            Point *p = mdlFindPoint(model, s->points[i]);
            if (!p) return 0;
            MdlUV uv = mdlImageAxisUV(p->x, p->y, p->z, box, image->axisU, image->axisV);
            Uvee *e = (Uvee *)nivoTableAdd(&image->uvees, s->points[i]);
            e->u = uv.u;
            e->v = uv.v;
        }
    }
    return 1;
}

// ---- image list --------------------------------------------------------------

#define MDL_IMAGE_LIST_SIZE 1024

static char mdlImageListBuffer[MDL_IMAGE_LIST_SIZE];

int mdlIsContainedName(const char *fileName) {
    if (!fileName || !fileName[0]) return 0;
    if (fileName[0] == '/' || fileName[0] == '\\') return 0;
    if (isalpha((unsigned char)fileName[0]) && fileName[1] == ':') return 0;
    for (const char *p = fileName; *p; p++)
        if (*p == ' ' || *p == '\t') return 0;
    // No step may be "..".
    const char *step = fileName;
    for (const char *p = fileName;; p++) {
        if (*p == 0 || *p == '/' || *p == '\\') {
            if (p - step == 2 && step[0] == '.' && step[1] == '.') return 0;
            if (*p == 0) break;
            step = p + 1;
        }
    }
    return 1;
}

static void mdlAppendImageName(const ImageData *picture, int *length) {
    if (!picture->rgb || !mdlIsContainedName(picture->fileName)) return;
    int n = (int)strlen(picture->fileName);
    if (*length + n + 3 >= MDL_IMAGE_LIST_SIZE) return;
    mdlImageListBuffer[*length] = ' ';
    memcpy(mdlImageListBuffer + *length + 1, picture->fileName, (size_t)n + 1);
    *length += n + 1;
}

const char *mdlCollectImageFiles(Model *model, int *length) {
    if (!model || !length) return nullptr;
    MDL_FOR_EACH(Layer, layer, &model->layers) {
        MDL_FOR_EACH(Image, image, &layer->images) {
            mdlAppendImageName(&image->main, length);
            mdlAppendImageName(&image->mirror, length);
        }
    }
    MDL_FOR_EACH(ChildLink, link, &model->children) mdlCollectImageFiles(link->model, length);
    return *length > 0 ? mdlImageListBuffer : nullptr;
}

const char *mdlListImageFiles(Model *model) {
    int length = 0;
    return mdlCollectImageFiles(model, &length);
}
