// model: the scene records of a loaded ".mod" file and their lookups. One load
// gives a tree of Models: points, named layers (triangle strips, line strips,
// numbered image slots, point colours and normals), named joints with point
// weights, links to child models and collide objects. The renderer reads these
// records field by field; it owns only the flags `selected` and `highlighted`,
// the strips' cache positions, the `instance` indexes and the image slots'
// texture names. Also here: the loader's one last message, the name and
// folder of a model taken from its path, creating and freeing a Model, and
// two vector helpers. Construction is model/build.h, bounds model/bounds.h,
// the renderer's counts model/counts.h, image slots, the image cache and the
// image list model/image.h, the file grammar model/parse.h and the
// whole-tree load model/load.h; the format's axis codes and image kinds
// model/format.h.
// Needs: core/table, core/matrix, core/str, core/tok (file and line of the
// message), core/alloc, platform/plat_fs, the C math library.
#pragma once

#include "core/matrix.h"
#include "core/table.h"
#include "model/format.h"

#include <math.h>
#include <stdint.h>

// Fixed sizes of the records. A field of size N holds N - 1 characters.
#define MDL_NAME_SIZE   128  // names in records, image file names
#define MDL_FOLDER_SIZE 256  // Model.folder
#define MDL_MESSAGE_MAX 255  // characters of the last message
#define MDL_PATH_SIZE   1024 // paths made from a folder and a file name
#define MDL_PATH_LIMIT  512  // paths of this length or more have no name
#define MDL_STRIP_MAX   512  // point numbers of one strip data line
#define MDL_IMAGE_FACES 6    // faces of a cube map

// Small values returned by value.
typedef struct MdlVec3 {
    float x, y, z;
} MdlVec3;

// Six floats: min x, min y, min z, max x, max y, max z.
typedef struct MdlBox {
    float min[3];
    float max[3];
} MdlBox;

// The results of the box queries that a tree keeps until it changes
// (model/bounds.h). fresh: nothing in the tree has changed since; a fresh
// model's children are all fresh. what: which results are kept.
typedef struct MdlKeptBounds {
    int fresh;
    int what;
    float own[6];      // the model's own box when they were kept
    MdlBox recomputed; // what mdlRecomputeBounds gave
    MdlBox unplaced;   // the tree box under no matrix
    float matrix[16];  // the last other matrix asked for
    MdlBox placed;     // the tree box under it
} MdlKeptBounds;

typedef struct MdlUV {
    float u, v;
} MdlUV;

// How a slot gets transparency.
enum AlphaMode { ALPHA_NONE = 0, ALPHA_COLOR_KEY = 1, ALPHA_PICTURE = 2 };

enum CollideShape {
    COLLIDE_BOX = 1,
    COLLIDE_SPHERE = 2,
    COLLIDE_CAPSULE = 3,
    COLLIDE_CYLINDER = 4,
    COLLIDE_MESH = 5,
    COLLIDE_PLANE = 6
};

enum ShaderType { SHADER_VERTEX = 1, SHADER_PIXEL = 2 };

typedef struct Point {
    float x, y, z;
    int selected; // renderer flag
} Point;

typedef struct PointColor {
    float r, g, b, a; // 0..1
} PointColor;

typedef struct PointNormal {
    float x, y, z; // unit length as stored
} PointNormal;

// One texture coordinate of a point for one image slot.
typedef struct Uvee {
    int point; // the point number; 0 in entries that only a projection made
    float u, v;
} Uvee;

// The six faces of a cube map: right, left, back, front, top, bottom, 3 bytes
// a pixel each, owned by the image cache, and the size each was read at (the
// picture's width and height are the last face's); 0 for a face not held.
// Only cube maps have one, so the other pictures of every slot do without.
typedef struct CubeFaces {
    unsigned char *faces[MDL_IMAGE_FACES];
    int faceWidth[MDL_IMAGE_FACES], faceHeight[MDL_IMAGE_FACES];
    int faceIds[MDL_IMAGE_FACES]; // the cache's id of each face's pixels; 0 for none
} CubeFaces;

// One picture of an image slot. A layer's image table reserves sixteen slots
// at its first add, most of them never used, so the record is kept small: the
// name and a cube map's faces live on the heap, held only by pictures set.
typedef struct ImageData {
    // Owned copy of the name as written in the model file, relative to its
    // folder (at most MDL_NAME_SIZE - 1 characters); null until a set.
    char *fileName;
    int width, height; // 0 while no pixels are held
    // 3 bytes a pixel, rows top first, owned by the image cache. The main
    // picture of a normal-map slot holds the cache's normal map here instead,
    // 4 bytes a pixel. Null for a cube map and while no picture is held.
    unsigned char *rgb;
    // 4 bytes a pixel: the colour-keyed copy or, for the main picture, the
    // alpha-merged copy; null otherwise. The image cache keeps one copy for
    // every slot that asks for the same (model/image.h); this picture holds
    // one reference to it.
    unsigned char *rgba;
    // Cube map only (main picture): its faces, owned by this picture; null
    // otherwise.
    CubeFaces *cube;
    // The ids that the image cache gave the blocks of rgb and rgba (0 for
    // none). An id is never given twice, so it names those pixels for as
    // long as anything that was made from them lives.
    int rgbId, rgbaId;
} ImageData;

// The renderer's texture-name block of a slot when it has none.
#define MDL_NO_TEXTURES ((unsigned int *)(intptr_t)-1)

// One numbered image slot of a layer.
typedef struct Image {
    int kind;  // ImageKind
    int dirty; // 1 after every picture set; the renderer uploads again and clears it
    ImageData main;
    int axisU, axisV;  // ImageAxis codes of the planar texture coordinates
    int explicitUvees; // 1 when the coordinates came from the model file
    Table uvees;       // Uvee, integer key = point number
    float strength;
    ImageData mirror;
    int alphaMode; // AlphaMode
    float key[3];  // colour key r, g, b, each 0..1
    ImageData alpha;
    unsigned int *textureNames; // the renderer's block; MDL_NO_TEXTURES for none
} Image;

typedef struct Strip {
    int id;
    int highlighted; // renderer flag
    int16_t count;
    int16_t code;      // strip code 0..4 of the data line; nothing reads it
    int *points;       // count point numbers of the model's own points, owned
    int cacheIndex;    // -1
    int cacheSlots[4]; // renderer: first vertex of each pass, -1 when not filled
} Strip;

typedef struct LineStrip {
    int id;
    int highlighted; // renderer flag
    int16_t count;
    int16_t code;
    int *points; // owned
    int cacheIndex;
} LineStrip;

typedef struct Shader {
    int type; // ShaderType
    char name[MDL_NAME_SIZE];
    int handle; // 0; nothing sets it
} Shader;

typedef struct Layer {
    char name[MDL_NAME_SIZE];
    float color[3]; // as written, not clamped
    float alpha;    // with color, one PointColor (mdlFindColor hands it out)
    int singleSided;
    int mirror;     // 1: drawn a second time, mirrored
    int mirrorAxis; // ImageAxis: 1 x, 2 y, 3 z negated; 4 to 6 negate nothing
    int transparent;
    float centre[3];
    float boundsMin[3], boundsMax[3];
    Table strips;         // Strip, integer key = strip id
    Table lineStrips;     // LineStrip, integer key = line-strip id
    Table images;         // Image, integer key = slot number 1 and up
    Table colors;         // PointColor, integer key = point number
    Table normals;        // PointNormal, integer key = point number
    Table surfaceNormals; // PointNormal, integer key = number
    int hasPixelShader;
    Table shaders; // Shader, name key = shader name
} Layer;

typedef struct Weight {
    int point;
    float weight; // never 0
} Weight;

typedef struct Joint {
    char name[MDL_NAME_SIZE];
    float position[3];
    float values[3];                // each 0..1
    char parentName[MDL_NAME_SIZE]; // "world" names the root of the joint tree
    Table weights;                  // Weight, integer key = point number
    int selected;                   // renderer flag
    float offset[3];
    float scale[3];
    float rotation[9]; // 3x3, row-major
    float restPosition[3];
    Matrix matrices[5]; // 2 is the inverse bind matrix, the others identity
} Joint;

struct Model;

typedef struct ChildLink {
    char name[MDL_NAME_SIZE]; // the child's file is this name plus ".mod" in the model's folder
    int id;
    struct Model *model; // the loaded child, owned by the link's model; null until loaded
    float position[3];
    float scale[3];    // each non-zero
    float rotation[9]; // 3x3, row-major
    int highlighted;   // renderer flag
    char jointName[MDL_NAME_SIZE];
    float weight;
    int instance; // renderer: slot of the link's ChildInstance, -1 until made
} ChildLink;

typedef struct CollideObject {
    char name[MDL_NAME_SIZE];
    int id;
    int shape; // CollideShape
    float position[3];
    float size[3];     // each non-zero
    float rotation[9]; // 3x3, row-major
    float param1, param2, param3;
    int param4;
    int selected; // renderer flag
} CollideObject;

typedef struct Model {
    struct Model *parent; // null for a model loaded on its own
    int id;
    float version;
    char folder[MDL_FOLDER_SIZE]; // file names are relative to it; "" or ending in a separator
    char name[MDL_NAME_SIZE];     // lower-cased base name of the file without extension
    float boundsMin[3], boundsMax[3];
    Table points;         // Point, integer key = point number (1 and up)
    Table colors;         // PointColor, integer key = point number
    Table normals;        // PointNormal, integer key = point number
    Table surfaceNormals; // PointNormal, integer key = number
    Table joints;         // Joint, name key
    Table layers;         // Layer, name key, in the order of the layer lines
    Table children;       // ChildLink, integer key = link id
    Table collides;       // CollideObject, integer key = collide id
    int instance;         // renderer: slot of the ModelInstance, -1 until made
    // A point that strips may use was moved after its layers' boxes grew
    // by it: they are recomputed once, when the file has been read.
    int layerBoundsStale;
    // Bytes of the model's file that the scene's bounds count while the
    // model lives: a child's, and a copy's (a model loaded alone, so without
    // a parent, whose file another living model held too); 0 otherwise.
    // model/load.h.
    long long fileBytes;
    // The file the model was loaded from (device and file number), which
    // the loader keeps a count of while the model lives; held 0 for a model
    // made in memory.
    unsigned long long fileDevice, fileInode;
    int fileHeld;
    MdlKeptBounds kept; // model/bounds.h
} Model;

// Process-wide counters and constants.
extern int mdlModelSerial; // the next Model id, from 1, never reset
// What all the models alive hold, as the scene's bounds count it
// (model/load.h): models, bytes of child files, bytes of pictures in the
// image cache (its files' pixels, turned faces, normal maps, colour-keyed
// and alpha-merged copies), and bytes of copies of files loaded alone.
extern int mdlLiveModels;
extern long long mdlLiveFileBytes;
extern long long mdlLivePictureBytes;
extern long long mdlLiveCopyBytes;
extern const PointColor mdlDefaultColor; // (0.5, 0.5, 0.5, 1.0)

// ---- lookups: a null model or name gives null or 0 and records nothing ----

// Null and the message "layer does not exist" for a missing layer.
Layer *mdlFindLayer(Model *model, const char *layerName);
// "world" never matches.
Joint *mdlFindJoint(Model *model, const char *jointName);
// Inline: a load looks up every point of every strip.
static inline Point *mdlFindPoint(Model *model, int number) {
    return model ? (Point *)nivoTableFind(&model->points, number) : nullptr;
}
// The model's own points, then each loaded child's whole tree in link order.
Point *mdlFindPointInTree(Model *model, int number);
// The layer's normal, else the model's, else null.
PointNormal *mdlFindNormal(Model *model, const char *layerName, int number);
// Never null for a non-null model: the layer's colour of the point, else the
// model's, else the layer's own colour and alpha; the model's colour of the
// point, else mdlDefaultColor, when the layer is missing or not named.
const PointColor *mdlFindColor(Model *model, const char *layerName, int number);
int mdlPointCount(Model *model);
int mdlHasCollideObjects(Model *model);
Model *mdlGetParent(Model *model);
// Image slots of the layer; 0 when it does not exist (no message).
int mdlImageCount(Model *model, const char *layerName);
// The slot's main picture or null. The four outputs must be non-null; they get
// kind 1, axes 0 and 0, strength 1.0, then the slot's values when it exists.
ImageData *mdlGetImageInfo(Model *model, const char *layerName, int slot, int *kind, int *axisU,
                           int *axisV, float *strength);

// The name as the records keep it: its first 127 characters (the name itself
// when it fits, else a copy cut in buffer). Layers, joints and shaders are
// added and found by this form, so a longer name reaches the same record.
const char *mdlFieldName(const char *name, char *buffer);

// ---- the last message ----

// Replaces the last message; null clears it. While a file is parsed the text
// gains " (file: %s, line: %d)". At most 255 characters are kept: a long path
// is shortened from its front, then the text is cut, so the line stays.
void mdlSetError(const char *text);
// The last message or null; valid until the next mdlSetError.
const char *mdlGetLastError(void);

// ---- paths: results live in shared buffers until the next call ----

// Lower-cased base name without a three-letter extension, or null for a null,
// empty or too long (512 or more) path. A path of four characters or fewer
// comes back as the caller's own text.
const char *mdlNameFromPath(const char *path);
// The folder with its trailing separator, letter case kept; "" without one.
const char *mdlFolderFromPath(const char *path);
// The model's folder, a separator unless the folder is empty or already ends
// in one, and the file name, every separator made this platform's. Null for a
// null model or name, or a path that does not fit 1,023 characters.
const char *mdlMakeFilePath(Model *model, const char *fileName);

// ---- creation and freeing ----

// A new empty Model, or null for a null path or a folder (given, or taken
// from the path) that does not fit Model.folder.
Model *mdlCreateModel(const char *path, Model *parent, const char *folder);
// Frees the model, its child models and everything they own. 0 for null.
int mdlFreeModel(Model *model);
// Frees one layer and everything it owns. 0 when missing (no message).
int mdlRemoveLayer(Model *model, const char *layerName);

// ---- vector helpers ----

// The unit normal (b - p0) x (a - p0) of three points; NaN for points on one line.
MdlVec3 mdlPlaneNormal(float x0, float y0, float z0, float x1, float y1, float z1, float x2,
                       float y2, float z2);
// Scales v[0..2] to unit length in place; a zero vector becomes NaN, which the
// renderer's drag takes as "not set". Inline: a load normalises every normal
// it reads.
static inline void mdlNormalize(float *v) {
    if (!v) return;
    float s = 1.0f / sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    v[0] *= s;
    v[1] *= s;
    v[2] *= s;
}
