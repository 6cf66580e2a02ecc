#include "toolkit/texture.h"

#include "core/alloc.h"
#include "core/file.h"
#include "core/str.h"
#include "core/tga.h"
#include "toolkit/history.h"

#include <GL/gl.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

Table nivoTextures;
int nivoTexturesExist;
long long nivoTextureCopyBytes;

// The files that living entries hold, and the pixel bytes of the last one read.
static Table heldFiles;

static FileHold *holdFile(TextureEntry *entry, unsigned long long device,
                          unsigned long long inode) {
    FileHold *hold = fileHoldAdd(&heldFiles, device, inode);
    if (!hold) return nullptr;
    entry->fileDevice = device;
    entry->fileInode = inode;
    entry->fileHeld = 1;
    return hold;
}

static void releaseFile(TextureEntry *entry) {
    nivoTextureCopyBytes -= entry->copyBytes;
    entry->copyBytes = 0;
    if (!entry->fileHeld) return;
    entry->fileHeld = 0;
    fileHoldRelease(&heldFiles, entry->fileDevice, entry->fileInode);
}

static int copyRefused(const char *file, long long bytes) {
    if (nivoTextureCopyBytes + bytes <= NIVO_TEXTURE_COPY_BYTES_MAX) return 0;
    char message[NIVO_ERROR_SIZE];
    snprintf(message, sizeof message, "Too many copies of button images, image left out: %s", file);
    nivoError(message);
    return 1;
}

TextureEntry *nivoFindTexture(int id) {
    if (id == 0 || !nivoTexturesExist) return nullptr;
    return (TextureEntry *)nivoTableFind(&nivoTextures, id);
}

// The registry is looked up with the id when it is valid; otherwise the
// operation's "bad input" or "cannot find image" message is recorded.
static TextureEntry *entryFor(int id, int lowest, const char *operation) {
    char message[NIVO_ERROR_SIZE];
    if (id < lowest || !nivoTexturesExist) {
        snprintf(message, sizeof message, "Error in %s (bad input)", operation);
        nivoError(message);
        return nullptr;
    }
    TextureEntry *entry = nivoFindTexture(id);
    if (!entry) {
        snprintf(message, sizeof message, "Error in %s (cannot find image)", operation);
        nivoError(message);
    }
    return entry;
}

static void setFilters(int nearest) {
    GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

int nivoInitTexture(int id) {
    TextureEntry *entry = entryFor(id, 1, "nivoInitTexture");
    if (!entry) return 0;
    glBindTexture(GL_TEXTURE_2D, entry->name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    setFilters(entry->nearest);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    GLenum format = entry->hasAlpha ? GL_RGBA : GL_RGB;
    glTexImage2D(GL_TEXTURE_2D, 0, (GLint)format, entry->width, entry->height, 0, format,
                 GL_UNSIGNED_BYTE, entry->pixels);
    return 1;
}

// A new registry entry under a fresh GL name, every field set (a removed
// slot keeps the bytes of its last element).
static TextureEntry *addEntry(void) {
    GLuint name = 0;
    glGenTextures(1, &name);
    TextureEntry *entry = (TextureEntry *)nivoTableAdd(&nivoTextures, (int)name);
    memset(entry, 0, sizeof *entry);
    entry->name = name;
    return entry;
}

int nivoOpenTGA(const char *file) {
    if (!file) {
        nivoError("Error in nivoOpenTGA (no name) ");
        return 0;
    }
    if (!nivoTexturesExist) {
        nivoTableInit(&nivoTextures, sizeof(TextureEntry), TABLE_INT_KEY);
        nivoTexturesExist = 1;
    }
    // The reader fixes separators in place: it gets a copy, so callers may
    // pass text they cannot or will not have changed.
    char *path = nivoStrDup(file);
    PlatFileId id;
    int known = fileIdentity(path, &id);
    FileHold *held = known ? fileHoldFind(&heldFiles, id.device, id.inode) : nullptr;
    // A copy past the bound is refused before its file is read again.
    if (held && copyRefused(file, held->bytes)) {
        free(path);
        return 0;
    }
    const char *message = nullptr;
    TgaImage *image = nivoReadTGA(path, &message);
    free(path);
    if (!image) {
        nivoError(message ? message : "cannot open TGA file");
        return 0;
    }
    long long bytes = (long long)image->width * image->height * 3;
    if (held && copyRefused(file, bytes)) {
        nivoFreeTGA(image);
        return 0;
    }
    TextureEntry *entry = addEntry();
    entry->width = image->width;
    entry->height = image->height;
    entry->pixels = image->pixels;
    image->pixels = nullptr;
    if (held) {
        entry->copyBytes = bytes;
        nivoTextureCopyBytes += bytes;
    }
    FileHold *hold = known ? holdFile(entry, id.device, id.inode) : nullptr;
    if (hold) hold->bytes = bytes; // what a further copy would cost
    unsigned int name = entry->name;
    nivoInitTexture((int)name);
    nivoFreeTGA(image);
    return (int)name;
}

// A component scaled to a byte and truncated (0.5 gives 127). Outside 0..1
// it would not fit one, so it is clamped there first, and one that is not a
// number counts as 0.
static unsigned char keyByte(float component) {
    if (!(component > 0)) return 0;
    if (component >= 1) return 255;
    return (unsigned char)(component * 255.0f);
}

int nivoSetInvisibleColorTGA(int id, float r, float g, float b) {
    TextureEntry *source = entryFor(id, 1, "nivoSetInvisibleColorTGA");
    if (!source) return 0;
    unsigned char key[3] = {keyByte(r), keyByte(g), keyByte(b)};
    size_t count = (size_t)source->width * (size_t)source->height;
    unsigned char *pixels = (unsigned char *)nivoMalloc(count * 4);
    // A source that is itself a keyed copy is read as RGBA and keeps its
    // transparent pixels, so keying a button twice cannot scramble its image.
    size_t step = source->hasAlpha ? 4 : 3;
    const unsigned char *in = source->pixels;
    unsigned char *out = pixels;
    for (size_t i = 0; i < count; i++, in += step, out += 4) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        int keyed = in[0] == key[0] && in[1] == key[1] && in[2] == key[2];
        out[3] = keyed ? 0 : (source->hasAlpha ? in[3] : 255);
    }
    TextureEntry *copy = addEntry();
    source = nivoFindTexture(id); // the add may have moved it
    copy->pixels = pixels;
    copy->nearest = source->nearest;
    copy->additive = source->additive;
    copy->hasAlpha = 1;
    copy->width = source->width;
    copy->height = source->height;
    // The copy stands for its source's file: a button's keyed copy takes the
    // place of its texture, and a copy of a counted copy stays counted.
    if (source->copyBytes) {
        copy->copyBytes = (long long)count * 4;
        nivoTextureCopyBytes += copy->copyBytes;
    }
    if (source->fileHeld) holdFile(copy, source->fileDevice, source->fileInode);
    unsigned int name = copy->name;
    nivoInitTexture((int)name);
    return (int)name;
}

int nivoBindTexture(int id) {
    if (id == 0) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_TEXTURE_2D);
        return 1;
    }
    TextureEntry *entry = entryFor(id, 0, "nivoBindTexture");
    if (!entry) return 0;
    glDepthMask(GL_TRUE);
    if (entry->hasAlpha) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, entry->additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, entry->name);
    setFilters(entry->nearest);
    return 1;
}

int nivoCloseTGA(int id) {
    TextureEntry *entry = entryFor(id, 1, "nivoCloseTGA");
    if (!entry) return 0;
    GLuint name = entry->name;
    glDeleteTextures(1, &name);
    releaseFile(entry);
    free(entry->pixels);
    entry->pixels = nullptr;
    nivoTableRemove(&nivoTextures, id);
    return 1;
}
