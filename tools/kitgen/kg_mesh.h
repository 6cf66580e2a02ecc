// kg_mesh: the content of one model file as the generator builds it, and its
// writer. A Mesh holds numbered points, layers (triangle strips, line strips,
// per-point colours and normals, up to three image slots with their texture
// coordinates), links to child models and collide objects. Smooth shapes are
// made as parametric surface patches: a grid of points with normals from the
// surface's derivatives, joined row by row into triangle strips wound
// clockwise as seen from outside (the renderer's front faces), with optional
// holes. A Mesh can be turned into its ghost: the same shape in one
// translucent colour, for the loose models of the kit.
// Needs: model/format (the loader's axis codes, image kinds and keywords),
// kg_array, kg_math, kg_canvas (colours), kg_io.
#pragma once

#include "model/format.h"
#include "tools/kitgen/kg_array.h"
#include "tools/kitgen/kg_canvas.h"
#include "tools/kitgen/kg_math.h"

#define MESH_NAME   64
#define MESH_IMAGES 3
#define MESH_LAYERS 12

typedef struct MeshColor {
    int point;
    unsigned char r, g, b, a;
} MeshColor;

typedef struct MeshNormal {
    int point;
    Vec3 n;
    int angles; // 1: written as azimuth and elevation instead of x, y, z
} MeshNormal;

typedef struct MeshUv {
    int point;
    float u, v;
} MeshUv;

typedef struct MeshImage {
    char file[MESH_NAME]; // the picture; for a cube map the base of its six face names
    int kind;             // ImageKind (model/format.h)
    int axisU, axisV;     // planar coordinates (decal and smooth)
    float strength;
    char mirrorFile[MESH_NAME]; // picture of the mirrored pass, or ""
    char alphaFile[MESH_NAME];  // grey picture that becomes the alpha, or ""
    int keyed;                  // 1: pixels of `key` are transparent
    unsigned char key[3];
    int asStatement; // reflection maps: 1 writes a "reflect" line instead of an image line
    MeshUv *uv;      // coordinates given in the file (they replace the planar ones)
    int uvCount, uvCapacity;
} MeshImage;

typedef struct MeshLayer {
    char name[MESH_NAME];
    float color[3];
    int singleSided;
    int mirrorAxis; // 0, or AXIS_X..AXIS_Z: drawn a second time with that coordinate negated
    float transparency;
    IntArray strips; // for each strip its point count, then its point numbers
    IntArray lines;  // the same for line strips
    MeshColor *colors;
    int colorCount, colorCapacity;
    MeshNormal *normals;
    int normalCount, normalCapacity;
    MeshImage images[MESH_IMAGES];
    int imageCount;
} MeshLayer;

typedef struct MeshChild {
    char name[MESH_NAME];
    Vec3 position;
} MeshChild;

typedef struct MeshCollide {
    char name[MESH_NAME];
    const char *shape; // MDL_WORD_BOX, MDL_WORD_SPHERE ... MDL_WORD_PLANE (model/format.h)
    Vec3 position, size;
} MeshCollide;

typedef struct Mesh {
    char name[MESH_NAME];
    Vec3 *points; // point n is points[n - 1]
    int pointCount, pointCapacity;
    MeshColor *colors; // colours and normals given before the first layer
    int colorCount, colorCapacity;
    MeshNormal *normals;
    int normalCount, normalCapacity;
    MeshLayer layers[MESH_LAYERS];
    int layerCount;
    MeshChild children[16];
    int childCount;
    MeshCollide collides[4];
    int collideCount;
    TextBuffer notes; // comment lines written at the top of the file
} Mesh;

void kgMeshInit(Mesh *m, const char *name);
void kgMeshFree(Mesh *m);

int kgMeshPoint(Mesh *m, Vec3 p);
Vec3 kgMeshPointAt(const Mesh *m, int number);
MeshLayer *kgMeshLayer(Mesh *m, const char *name, Rgba colour, int singleSided, int mirrorAxis);
void kgMeshColor(Mesh *m, int point, Rgba c);
void kgMeshNormal(Mesh *m, int point, Vec3 n, int angles);
void kgMeshChild(Mesh *m, const char *name);
void kgMeshCollide(Mesh *m, const char *name, const char *shape, Vec3 position, Vec3 size);

void kgLayerStrip(MeshLayer *l, const int *points, int count);
void kgLayerLine(MeshLayer *l, const int *points, int count);
void kgLayerColor(MeshLayer *l, int point, Rgba c);
void kgLayerNormal(MeshLayer *l, int point, Vec3 n, int angles);
MeshImage *kgLayerImage(MeshLayer *l, const char *file, int kind, int axisU, int axisV,
                        float strength);
void kgImageUv(MeshImage *image, int point, float u, float v);
void kgImageKey(MeshImage *image, unsigned char r, unsigned char g, unsigned char b);

// The normal a layer gives a point (its own, else the model's), or 0.
int kgFindNormal(const Mesh *m, const MeshLayer *l, int point, Vec3 *out);
// The colour a layer gives a point: its own, else the model's, else the
// layer's colour with its opacity.
Rgba kgFindColor(const Mesh *m, const MeshLayer *l, int point);

typedef Vec3 (*SurfaceFn)(float u, float v, const void *user);
typedef int (*HoleFn)(float u, float v, const void *user);

typedef struct Patch {
    int nu, nv;   // grid vertices along u and v
    int *point;   // nu x nv point numbers, u major
    float *u, *v; // the parameters of each grid column and row
} Patch;

// A parametric surface f(u, v), the grid it is sampled on, and where its
// points and normals go.
typedef struct Surface {
    SurfaceFn f;
    const void *user;
    float u0, u1, v0, v1;
    int nu, nv;    // grid vertices along each parameter (at least 2)
    float outward; // +1: outside is along df/du x df/dv, -1 the other side
    HoleFn hole;   // quads whose centre it names are left out; null for none
    const void *holeUser;
    Vec3 offset;      // moves every point, for shells laid just above a surface
    float lift;       // moves every point this far along its outward normal
    int angleNormals; // write the normals as azimuth and elevation
    int modelNormals; // store the normals with the model rather than the layer
    // Which side is outside, judged over the whole patch: 0 takes `outward`;
    // 1 away from the point `ref`, -1 towards it; 2 away from the line
    // through `ref` along `refAxis`.
    int orient;
    Vec3 ref, refAxis;
} Surface;

// Adds the grid's points with their normals to the layer and joins them into
// strips. The patch's point numbers stay for texture coordinates; free it.
Patch kgSurface(Mesh *m, MeshLayer *l, const Surface *s);
void kgPatchFree(Patch *p);
// The surface normal (outward) at (u, v) by central differences.
Vec3 kgSurfaceNormal(const Surface *s, float u, float v);
// Gives every patch point the explicit coordinates (u, v) mapped linearly
// from the patch's parameter ranges onto [uA, uB] and [vA, vB].
void kgPatchUv(const Patch *p, const Surface *s, MeshImage *image, float uA, float uB, float vA,
               float vB);

// The kit is designed with y up and made with z up, as the program's view
// turns models about their z axis like a turntable: a quarter turn about x
// (x stays forward, y becomes z, z becomes -y).
Vec3 kgUpright(Vec3 v);
// Turns the mesh upright: points, normals, collide objects, and the axes of
// its mirror layers and of its planar texture coordinates.
void kgMeshUpright(Mesh *m);

// The whole shape as one translucent colour; mirror layers stay mirrored.
void kgMeshGhost(const Mesh *src, Mesh *ghost, const char *name, Rgba colour, float transparency);

// The box of the points that the strips and line strips use, mirrored
// copies included; 0 when there are none.
int kgMeshBounds(const Mesh *m, Vec3 *low, Vec3 *high);

// Writes the model file below the output root.
int kgMeshWrite(const Mesh *m, const char *relative);
