// texture: the toolkit's registry of button textures. A TGA file becomes an
// OpenGL 2-D texture whose GL name is also its id (0 is no texture); the
// registry keeps each texture's pixels and settings, makes colour-keyed
// copies and binds a texture with the blending it needs.
// Failures are never printed: each one is recorded in the error history
// (history.h), and the operation returns 0 (or null).
// Needs: history, core/table, core/tga, core/file, core/str, core/alloc, OpenGL; the
// window's GL context for everything that uploads, binds or deletes.
#pragma once

#include "core/table.h"

typedef struct TextureEntry {
    unsigned int name; // GL texture name, the entry's key and the id handed out
    int width, height;
    int nearest;           // 1: GL_NEAREST filtering; 0: GL_LINEAR
    int hasAlpha;          // 1: pixels are RGBA; 0: RGB
    int additive;          // 1: an alpha texture blends with (source alpha, one)
    unsigned char *pixels; // as uploaded, top row first; owned by the entry
    // The file the pixels came from (a keyed copy: its source's), counted
    // in the registry's list of open files while fileHeld is 1.
    unsigned long long fileDevice, fileInode;
    int fileHeld;
    long long copyBytes; // counted in nivoTextureCopyBytes: a further copy of a file
} TextureEntry;

extern Table nivoTextures;    // integer keys: the GL names
extern int nivoTexturesExist; // 1 once the first named open created the registry

// A file's first open is the kit's own; every further open of a file that a
// texture still holds makes another copy of the same pixels, which a kit of
// thousands of parts sharing one picture would multiply without end. Those
// copies (and the keyed copies made from them) count together against this
// bound; an open past it fails with "Too many copies of button images,
// image left out: <file>".
#define NIVO_TEXTURE_COPY_BYTES_MAX (256LL << 20)
extern long long nivoTextureCopyBytes;

// Reads the TGA file (the caller's path is not changed) and uploads it as an
// RGB texture. The new id, or 0.
int nivoOpenTGA(const char *file);
// Deletes the texture and its pixels. 1, or 0.
int nivoCloseTGA(int id);
// A new RGBA texture copied from another in which the colour (components
// 0..1, truncated to bytes; others clamped to 0..1, NaN taken as 0) is fully
// transparent. An RGBA source keeps its own transparency. The source stays.
// New id, or 0.
int nivoSetInvisibleColorTGA(int id, float r, float g, float b);
TextureEntry *nivoFindTexture(int id);
// (Re)uploads the entry's pixels to its GL texture. 1, or 0.
int nivoInitTexture(int id);
// Id 0 turns texturing off; another binds the texture with its blending and
// filtering. 1, or 0.
int nivoBindTexture(int id);
