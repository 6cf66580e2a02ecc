// Layer passes: the deferral of transparent layers, face culling and polygon
// modes, the untextured base pass, one pass per image slot, the mirrored copy
// and the line strips; and the binding of an image's texture, uploaded the
// first time a pass needs it, one texture for all the slots that show the
// same cached pixels as they are.
#include "render/render.h"
#include "render/render_local.h"

#include "core/alloc.h"
#include "core/str.h"
#include "model/image.h"

#include <GL/gl.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#define MDL_MAX_DISPLACE 5

static void mirrorScale(const Layer *layer, float *s) {
    s[0] = s[1] = s[2] = 1.0f;
    if (layer->mirrorAxis >= 1 && layer->mirrorAxis <= 3) s[layer->mirrorAxis - 1] = -1.0f;
}

// The image of a slot; an empty slot (kind 0) counts as none.
static Image *slotImage(Layer *layer, int slot) {
    Image *image = (Image *)nivoTableFind(&layer->images, slot);
    return image && image->kind != 0 ? image : nullptr;
}

// Depth of a point under projection x modelview (row order): the window depth
// before its scaling, larger farther. Points at or behind the eye plane have
// no such depth and count as nearest.
static float clipDepth(const float *q, const float *p) {
    double z = (double)q[8] * p[0] + (double)q[9] * p[1] + (double)q[10] * p[2] + q[11];
    double w = (double)q[12] * p[0] + (double)q[13] * p[1] + (double)q[14] * p[2] + q[15];
    if (isnan(z) || isnan(w)) return NAN;
    if (!(w > 0.0)) return -INFINITY;
    return (float)(z / w);
}

static void deferLayer(Renderer *r, Model *model, Layer *layer, int mirrorPass,
                       const float *scale) {
    TransparentItem *item = mdlAddTransparentItem(r);
    if (!item) return;
    item->model = model;
    item->layer = layer;
    item->mirrorPass = mirrorPass;
    item->next = nullptr;
    glGetFloatv(GL_MODELVIEW_MATRIX, item->modelview);
    Matrix mv, p, q;
    nivoMatrixTranspose(item->modelview, mv);
    if (mirrorPass) nivoMatrixScale(mv, scale[0], scale[1], scale[2]);
    float projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    nivoMatrixTranspose(projection, p);
    nivoMatrixMultiply(mv, p, q);
    item->depth = clipDepth(q, layer->centre);
}

// Colour and blending of a pass; returns the pass alpha.
static float passColor(Renderer *r, Layer *layer) {
    float a = r->transparency ? layer->alpha : 1.0f;
    glColor4f(layer->color[0], layer->color[1], layer->color[2], a);
    glDisable(GL_BLEND);
    if (r->transparency && (a < 1.0f || layer->transparent == 1)) glEnable(GL_BLEND);
    return a;
}

static int drawPass(Renderer *r, Model *model, Layer *layer, Image *image, int pass, int mirrorPass,
                    const float *scale, float a) {
    if (mirrorPass) {
        glPushMatrix();
        glScalef(scale[0], scale[1], scale[2]);
    }
    mdlBindImage(r, image, mirrorPass, a);
    int triangles = mdlDrawLayerStrips(r, model, layer, image, pass);
    if (mirrorPass) glPopMatrix();
    return triangles;
}

// Displacement images are collected up to five; only the walk's length
// (whether another kind is met before the fifth) and the first one matter.
static Image *firstDisplacement(Layer *layer, int *otherMet) {
    Image *first = nullptr;
    int count = 0;
    *otherMet = 0;
    for (Image *image = (Image *)nivoTableFirst(&layer->images, nullptr); image;
         image = (Image *)nivoTableNext(&layer->images, nullptr)) {
        if (image->kind != IMAGE_DISPLACE) {
            *otherMet = 1;
            continue;
        }
        if (!first) first = image;
        if (++count == MDL_MAX_DISPLACE) break;
    }
    return first;
}

// Depth writes, the polygon modes and the culling of the layer's faces.
static void setFaceModes(const Renderer *r, const Layer *layer) {
    glDepthMask(GL_TRUE);
    GLenum fill = r->wireframe ? GL_LINE : GL_FILL;
    if (layer->singleSided == 1) {
        glPolygonMode(GL_FRONT, fill);
        glPolygonMode(GL_BACK, GL_LINE);
        if (r->showBackFaces)
            glDisable(GL_CULL_FACE);
        else
            glEnable(GL_CULL_FACE);
    } else {
        glDisable(GL_CULL_FACE);
        glPolygonMode(GL_FRONT_AND_BACK, fill);
    }
}

// The untextured base pass under a first image of less than full strength,
// then one pass per image slot. The triangles drawn.
static int drawImagePasses(Renderer *r, Model *model, Layer *layer, int mirrorPass,
                           const float *scale, const Image *firstDisplace, int otherMet) {
    int triangles = 0;
    Image *image = slotImage(layer, 1);
    if (image && image->strength < 1.0f && image->kind != IMAGE_DISPLACE) {
        float a = passColor(r, layer);
        triangles += drawPass(r, model, layer, nullptr, 0, mirrorPass, scale, a);
    }
    int k = 1;
    do {
        int draw = otherMet ? !(image && image->kind == IMAGE_DISPLACE) : image == firstDisplace;
        if (draw) {
            float a = passColor(r, layer);
            triangles += drawPass(r, model, layer, image, k, mirrorPass, scale, a);
        }
        k++;
        image = slotImage(layer, k);
    } while (image);
    return triangles;
}

static void drawLines(Renderer *r, Model *model, Layer *layer, int mirrorPass, const float *scale) {
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    float a = 1.0f;
    if (r->transparency) {
        a = layer->alpha;
        glEnable(GL_BLEND);
        // An additive pass before must not make the lines add to the surface.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    if (r->vertexColors)
        glColor4f(layer->color[0], layer->color[1], layer->color[2], a);
    else
        glColor4f(0.0f, 0.0f, 0.0f, a);
    if (mirrorPass) {
        glPushMatrix();
        glScalef(scale[0], scale[1], scale[2]);
    }
    mdlDrawLineStrips(r, model, layer);
    if (mirrorPass) glPopMatrix();
}

int mdlDrawLayer(Renderer *renderer, Model *model, Layer *layer, int mirrorPass, int mode) {
    if (!renderer || !model || !layer) return 0;
    Renderer *r = renderer;
    if (mirrorPass && (layer->mirror != 1 || !r->mirror)) return 0;

    int otherMet = 0;
    Image *firstDisplace = firstDisplacement(layer, &otherMet);
    float scale[3];
    mirrorScale(layer, scale);
    glFrontFace(mirrorPass ? GL_CCW : GL_CW);

    int triangles = 0;
    if (r->triangles || r->wireframe || r->points) {
        if (r->transparency && mode == 1 && layer->transparent == 1) {
            deferLayer(r, model, layer, mirrorPass, scale);
            return 0;
        }
        setFaceModes(r, layer);
        triangles = drawImagePasses(r, model, layer, mirrorPass, scale, firstDisplace, otherMet);
    }
    if (r->lines && nivoTableCount(&layer->lineStrips) > 0)
        drawLines(r, model, layer, mirrorPass, scale);
    glDisable(GL_TEXTURE_CUBE_MAP_EXT);
    return triangles;
}

// ---- textures --------------------------------------------------------------

static void untextured(void) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_CUBE_MAP_EXT);
}

static int hasPixels(const ImageData *picture) {
    return picture->width > 0 && picture->height > 0 && (picture->rgb || picture->rgba);
}

static void set2DFilters(int kind) {
    GLint filter = kind == IMAGE_DECAL ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

static void uploadCube(GLuint name, const ImageData *picture) {
    glBindTexture(GL_TEXTURE_CUBE_MAP_EXT, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    for (int i = 0; i < 6; i++) {
        glTexParameteri(GL_TEXTURE_CUBE_MAP_EXT, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_CUBE_MAP_EXT, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X_EXT + i, 0, 4, picture->width, picture->height,
                     0, GL_RGB, GL_UNSIGNED_BYTE, picture->cube->faces[i]);
    }
}

// A normal map's main picture holds 4 bytes a pixel in its rgb block.
static GLenum format2D(const Image *image, const ImageData *picture, int isMain) {
    return picture->rgba || (isMain && image->kind == IMAGE_NORMAL) ? GL_RGBA : GL_RGB;
}

static void upload2D(GLuint name, const Image *image, const ImageData *picture, int isMain) {
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    const unsigned char *pixels = picture->rgba ? picture->rgba : picture->rgb;
    GLenum format = format2D(image, picture, isMain);
    glTexImage2D(GL_TEXTURE_2D, 0, (GLint)format, picture->width, picture->height, 0, format,
                 GL_UNSIGNED_BYTE, pixels);
}

// ---- shared textures ---------------------------------------------------------

// A slot's block of texture names, and the key under which each of the two
// it uses is shared ("" for a texture of the slot's own). The key is kept
// from the fill, so giving a name back never depends on what the slot's
// pictures show by then.
typedef struct TextureBlock {
    GLuint names[MDL_TEXTURE_NAMES]; // first: the slot reads its block as these names
    char keys[2][MDL_SHARE_KEY_SIZE];
} TextureBlock;

static TextureBlock *textureBlock(Image *image) {
    return (TextureBlock *)image->textureNames;
}

// The picture that texture-name entry j of a slot shows.
static const ImageData *namedPicture(const Image *image, int j) {
    return j == 1 ? &image->mirror : &image->main;
}

// The key under which a picture's texture is shared, in key
// (MDL_SHARE_KEY_SIZE bytes); 0 when it is not shared. The pixels are named
// by the ids the image cache gave them, which it never gives twice, so no
// later picture can take a texture for its own while it lives; the size and
// format complete what goes up. A cube map is named by its six faces. The
// filters of a 2-D texture are set at every bind and the rest of a
// texture's state is never changed, so slots of kinds that filter
// differently still show the same texels.
static int shareKey(const Image *image, int j, char *key) {
    const ImageData *picture = namedPicture(image, j);
    if (image->kind == IMAGE_CUBEMAP) {
        const CubeFaces *c = picture->cube;
        if (!c || !mdlCubeFacesUsable(picture)) return 0;
        for (int i = 0; i < MDL_IMAGE_FACES; i++)
            if (!c->faceIds[i]) return 0;
        snprintf(key, MDL_SHARE_KEY_SIZE, "c %d %d %d %d %d %d %d", c->faceIds[0], c->faceIds[1],
                 c->faceIds[2], c->faceIds[3], c->faceIds[4], c->faceIds[5], picture->width);
        return 1;
    }
    int id = picture->rgba ? picture->rgbaId : picture->rgb ? picture->rgbId : 0;
    if (!id) return 0; // pixels that are not the cache's: a texture of the slot's own
    snprintf(key, MDL_SHARE_KEY_SIZE, "%s %d %d %d %u", picture->rgba ? "a" : "p", id,
             picture->width, picture->height, (unsigned)format2D(image, picture, j == 0));
    return 1;
}

static Table *sharedTable(Renderer *r) {
    // A renderer record set up without mdlInit gets its table on first use.
    if (!r->sharedTextures.elementSize)
        nivoTableInit(&r->sharedTextures, sizeof(SharedTexture), TABLE_NAME_KEY);
    return &r->sharedTextures;
}

// Gives back texture-name entry j of a slot and clears it.
static void releaseName(Renderer *r, TextureBlock *block, int j) {
    GLuint *name = &block->names[j];
    if (!*name) return;
    char *key = j < 2 ? block->keys[j] : nullptr;
    SharedTexture *shared =
        key && key[0] ? (SharedTexture *)nivoTableFind(sharedTable(r), key) : nullptr;
    if (shared && shared->name == *name) {
        if (--shared->users == 0) {
            glDeleteTextures(1, name);
            nivoTableRemove(&r->sharedTextures, key);
        }
    } else {
        glDeleteTextures(1, name);
    }
    *name = 0;
    if (key) key[0] = 0;
}

void mdlReleaseImageTextures(Renderer *renderer, Image *image) {
    if (!renderer || !image || image->textureNames == MDL_NO_TEXTURES) return;
    TextureBlock *block = textureBlock(image);
    if (block) {
        for (int i = 0; i < MDL_TEXTURE_NAMES; i++) releaseName(renderer, block, i);
        free(block);
    }
    image->textureNames = MDL_NO_TEXTURES;
}

void mdlGiveBackTextures(void *renderer, Image *image) {
    mdlReleaseImageTextures((Renderer *)renderer, image);
}

// Fills texture-name entry j of a slot: with the shared texture of its
// pixels when one exists, else with a texture of its own, uploaded, which
// later slots of the same pixels share when it may be shared. Returns 1 when
// it uploaded.
static int fillTexture(Renderer *r, Image *image, TextureBlock *block, int j, int cube) {
    // Entry j is written anew: a texture it shares must not be written over.
    releaseName(r, block, j);
    char key[MDL_SHARE_KEY_SIZE];
    int shareable = shareKey(image, j, key);
    SharedTexture *shared =
        shareable ? (SharedTexture *)nivoTableFind(sharedTable(r), key) : nullptr;
    GLenum target = cube ? GL_TEXTURE_CUBE_MAP_EXT : GL_TEXTURE_2D;
    if (shared) {
        shared->users++;
        block->names[j] = shared->name;
        nivoStrCopyN(key, block->keys[j], MDL_SHARE_KEY_SIZE);
        glBindTexture(target, block->names[j]);
        return 0;
    }
    glGenTextures(1, &block->names[j]);
    if (cube)
        uploadCube(block->names[j], namedPicture(image, j));
    else
        upload2D(block->names[j], image, namedPicture(image, j), j == 0);
    if (shareable) {
        shared = (SharedTexture *)nivoTableAdd(sharedTable(r), key);
        if (shared) {
            shared->name = block->names[j];
            shared->users = 1;
            nivoStrCopyN(key, block->keys[j], MDL_SHARE_KEY_SIZE);
        }
    }
    return 1;
}

int mdlBindImage(Renderer *renderer, Image *image, int mirrorPass, float alpha) {
    if (!renderer) return 0;
    Renderer *r = renderer;
    int kind = image ? image->kind : 0;
    if (!image || ((kind == IMAGE_DECAL || kind == IMAGE_SMOOTH) && !r->textures) ||
        (kind == IMAGE_REFLECT && !r->reflect) || kind == IMAGE_DISPLACE) {
        untextured();
        return 0;
    }
    float a = alpha - alpha * image->strength;
    int candidate = r->transparency || kind == IMAGE_REFLECT || kind == IMAGE_ADDITIVE;
    glDepthMask(GL_TRUE);
    if (candidate && (image->alphaMode != 0 || a < 1.0f)) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, kind == IMAGE_ADDITIVE ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }

    if (image->textureNames == MDL_NO_TEXTURES || !image->textureNames)
        image->textureNames = (unsigned int *)nivoCalloc(1, sizeof(TextureBlock));
    TextureBlock *block = textureBlock(image);
    GLuint *names = block->names;
    int cube = kind == IMAGE_CUBEMAP;
    // A cube map keeps its own faces in both passes: its slot has no mirrored faces.
    int j = !cube && mirrorPass && image->mirror.rgb ? 1 : 0;
    const ImageData *picture = j ? &image->mirror : &image->main;
    GLenum target = cube ? GL_TEXTURE_CUBE_MAP_EXT : GL_TEXTURE_2D;

    if (names[j] == 0 || image->dirty == 1) {
        // Every face goes up at the picture's one size: a face of another
        // size would be read past its end.
        if (cube ? !mdlCubeFacesUsable(picture) : !hasPixels(picture)) {
            untextured();
            return 0;
        }
        int uploaded = fillTexture(r, image, block, j, cube);
        image->dirty = 0;
        r->frameUploads += uploaded;
    } else {
        glBindTexture(target, names[j]);
    }
    if (cube) {
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_TEXTURE_CUBE_MAP_EXT);
    } else {
        glDisable(GL_TEXTURE_CUBE_MAP_EXT);
        glEnable(GL_TEXTURE_2D);
        // At every bind, a fresh upload included: the filter follows the kind
        // the image has now.
        set2DFilters(kind);
    }
    return 1;
}
