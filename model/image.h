// image: the image slots of layers and the process-wide image cache. A slot
// holds a main, a mirror and an alpha picture (six faces for a cube map), its
// kind, strength and colour key, and the texture coordinates of the layer's
// points. The cache reads each TGA file once and shares its pixels by
// reference count; a colour-keyed or alpha-merged copy is made once for all
// the pictures that ask for the same and shared the same way, normal maps
// belong to the cache entry. Every block of pixels has an id of the cache
// that is never given twice. The cache counts the bytes it holds against the
// scene's bound (model/load.h). A cube map's picture records the
// size each face was read at, so whether its faces can go up as one texture
// is answered without the cache. A picture owns its copy of its file name
// and its cube map's block of faces (the pixels stay the cache's); both go
// with the picture's next set and with the slot. Also here: the list of the
// image files of a tree that paint mode offers to paint over. Nothing here
// touches OpenGL.
// The renderer's textures are its own: it hands the cache a function that
// gives back a slot's texture names, called before a slot's pictures change
// or go.
// Needs: model/model, model/bounds, model/load (the scene's bound), core/tga,
// core/table, core/alloc.
#pragma once

#include "model/model.h"

// One entry of the image cache. A file read as a cube face that is turned
// has an entry of its own beside the file's plain pixels, so what a picture
// of the file shows never depends on what the cache held before.
typedef struct CachedImage {
    char *path; // owned copy of the full path
    int width, height;
    unsigned char *rgb;       // owned, 3 bytes a pixel
    unsigned char *normalMap; // owned, 4 bytes a pixel, made on first request
    int normalMapId;          // the id of the normal map's pixels; 0 until made
    int refCount;
    int id;          // the entry's key, and the id of its rgb pixels
    int turned;      // 1: the pixels are turned as the file's cube face is
    long long bytes; // of rgb and the normal map
} CachedImage;

extern Table mdlImageCache;   // CachedImage, integer key = id
extern int mdlImageSerial;    // the next cache id, from 1
extern Table mdlPendingUvees; // Uvee, integer key = point number; waits for the next new slot

// Gives back the texture names of a slot (context: the renderer's own).
typedef void (*MdlTextureRelease)(void *context, Image *image);
extern MdlTextureRelease mdlTextureRelease; // null while no renderer has set one
extern void *mdlTextureReleaseContext;

int mdlSetImage(Model *model, const char *layerName, int slot, const char *file, int kind,
                int axisU, int axisV, float strength);
int mdlSetInvisibleColor(Model *model, const char *layerName, int slot, float r, float g, float b);

unsigned char *mdlAcquireImage(const char *path, int *width, int *height);
// The file's plain pixels; a turned face is acquired and released with its
// cube map.
int mdlReleaseImage(const char *path);
// The plain entry of the path, else its turned face, else null.
CachedImage *mdlFindCachedImage(const char *path);

// New RGBA blocks owned by the caller, or null.
unsigned char *mdlApplyColorKey(const ImageData *picture, float r, float g, float b);
unsigned char *mdlMergeAlpha(const ImageData *mainPicture, const ImageData *alphaPicture);
// Kept in the cache entry; null when the path is not cached.
unsigned char *mdlMakeNormalMap(const char *path);
// Turns or flips a face in place by a pair of axis codes; see the source.
unsigned char *mdlOrientCubeFace(unsigned char *pixels, int width, int height, int codeA,
                                 int codeB);
// 1 when a cube map's picture holds all six faces as squares of its own
// size, so each can go up at that one size; 0 otherwise, null included.
int mdlCubeFacesUsable(const ImageData *picture);
// Face 0..5 (right, left, back, front, top, bottom) of a cube map's picture;
// null for a face not held and for a picture that holds no cube map.
unsigned char *mdlCubeFace(const ImageData *picture, int face);

int mdlFreeImageSlot(Model *model, Image *image);
int mdlProjectUvees(Model *model, const char *layerName, int slot);
// box: six floats, min x, y, z then max x, y, z; null gives (0, 0).
MdlUV mdlImageAxisUV(float x, float y, float z, const float *box, int axisU, int axisV);

// " a.tga b.tga ...": the files of the tree's pictures that hold pixels, each
// after one blank, in a shared buffer of 1,024 characters; null when none.
// Names that lead out of the kit folder (absolute, a drive letter, a ".."
// step) or hold a blank are left out: paint mode writes over the listed files.
const char *mdlListImageFiles(Model *model);
// The recursive step: appends at *length and advances it.
const char *mdlCollectImageFiles(Model *model, int *length);
// 1 when a file name read from a model file stays inside the model's folder.
int mdlIsContainedName(const char *fileName);
