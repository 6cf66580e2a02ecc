// kg_render: the generator's small software rasteriser, which draws the
// kit's own models into pictures (part icons, action buttons, the title
// picture). It reads a Mesh as the program's renderer reads the model file:
// triangle strips with their winding (single-sided layers drop their back
// faces), mirror layers drawn twice, per-point colours and normals, decal and
// smooth images with planar or given coordinates, colour keys and alpha
// pictures, sphere reflections, cube maps and additive passes, transparent
// layers blended far to near, and line strips. Shading is per pixel with a
// headlight, a key light and a soft highlight; a depth buffer resolves
// visibility and the picture is drawn larger and scaled down for smooth edges.
// Needs: kg_mesh, kg_canvas, kg_pictures (textures by name), kg_math.
#pragma once

#include "tools/kitgen/kg_canvas.h"
#include "tools/kitgen/kg_mesh.h"

typedef struct Camera {
    Vec3 eye, target, up;
    float fovY; // degrees
} Camera;

typedef struct RenderTri RenderTri;

typedef struct Render {
    int width, height; // of the enlarged picture
    int scale;         // enlargement; the result is width / scale wide
    float *rgba;       // 4 floats a pixel
    float *depth;
    Camera camera;
    Vec3 right, up, forward; // the camera's frame
    float focal, aspect;
    RenderTri *deferred; // transparent triangles, drawn last
    int deferredCount, deferredCapacity;
    float lineWidth; // in result pixels
} Render;

// A picture of width x height result pixels on the background (which must
// be that size), drawn `scale` times larger.
Render kgRenderNew(int width, int height, int scale, const Canvas *background);
void kgRenderFree(Render *r);
void kgRenderCamera(Render *r, Camera c);
// Draws the mesh placed by the transform (a turn and a move).
void kgRenderMesh(Render *r, const Mesh *m, const Mat4 *place);
// Blends the deferred transparent triangles and returns the picture.
Canvas kgRenderFinish(Render *r);

// A camera looking along `direction` (towards the target) that fits the
// boxes of the meshes, placed by their transforms, into the picture with the
// margin (a fraction of the picture) around them.
Camera kgFrameMeshes(const Mesh *const *meshes, const Mat4 *places, int count, Vec3 direction,
                     float fovY, float aspect, float margin);
