#include "toolkit/font.h"

#include "core/alloc.h"
#include "core/str.h"
#include "platform/plat_font.h"
#include "platform/plat_fs.h"

#include <FTGL/ftgl.h>
#include <GL/gl.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// FTGL's C interface lives in its namespace when compiled as C++.
using namespace FTGL;

FontSlot nivoFonts[NIVO_FONT_SLOTS];
TextState nivoText;
int nivoFontsMade;

#define NIVO_FONT_NAME_MAX 984
// Blank texels kept between glyphs so that filtering never reaches a neighbour.
#define NIVO_GLYPH_GAP 3

int nivoPathExists(const char *path) {
    return platPathExists(path);
}

// The name as a path, then as a file name in the system's font folders, then
// as a family that fontconfig resolves (so a desktop's family name finds a
// metric-compatible stand-in).
// Only a regular file is handed to FreeType: a folder cannot be a font, and
// opening a pipe of that name would wait forever.
static int findFontFile(const char *name, char *path, int size) {
    if (platIsRegularFile(name)) {
        nivoStrCopyN(name, path, (size_t)size);
        return 1;
    }
    return platFindSystemFontFile(name, path, size) || platFindFontFile(name, path, size);
}

static FontSlot *slotAt(int slot) {
    return slot >= 0 && slot < NIVO_FONT_SLOTS ? &nivoFonts[slot] : nullptr;
}

static FontSlot *usedSlot(int slot) {
    FontSlot *f = slotAt(slot);
    return f && f->inUse && f->font ? f : nullptr;
}

// Glyph pages. FTGL's own texture font sizes its pages from the glyph count
// and the largest texture GL allows; here every page is 128 x 128 texels and
// the glyphs are placed on them in rows, a new page when the last is full.

static void addPage(GlyphPages *pages) {
    static const unsigned char blank[NIVO_GLYPH_PAGE * NIVO_GLYPH_PAGE] = {0};
    if (pages->count == pages->capacity) {
        pages->capacity = pages->capacity ? pages->capacity * 2 : 4;
        pages->names = (unsigned int *)nivoRealloc(pages->names,
                                                   (size_t)pages->capacity * sizeof(unsigned int));
    }
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, NIVO_GLYPH_PAGE, NIVO_GLYPH_PAGE, 0, GL_ALPHA,
                 GL_UNSIGNED_BYTE, blank);
    glPopClientAttrib();
    glBindTexture(GL_TEXTURE_2D, (GLuint)previous);
    pages->names[pages->count++] = name;
    pages->penX = pages->penY = NIVO_GLYPH_GAP;
    pages->rowHeight = 0;
}

static void freePages(GlyphPages *pages) {
    if (pages->count) glDeleteTextures(pages->count, pages->names);
    free(pages->names);
    memset(pages, 0, sizeof *pages);
}

static long floorPixels(FT_Pos v) {
    return v >= 0 ? v / 64 : -((-v + 63) / 64);
}
static long ceilPixels(FT_Pos v) {
    return v >= 0 ? (v + 63) / 64 : -((-v) / 64);
}

// The texels the rendered glyph will cover, with one to spare on each axis.
static void glyphCell(FT_GlyphSlot slot, int *width, int *height) {
    if (slot->format == FT_GLYPH_FORMAT_BITMAP) {
        *width = (int)slot->bitmap.width + 1;
        *height = (int)slot->bitmap.rows + 1;
        return;
    }
    const FT_Glyph_Metrics *m = &slot->metrics;
    long left = floorPixels(m->horiBearingX), right = ceilPixels(m->horiBearingX + m->width);
    long top = ceilPixels(m->horiBearingY), bottom = floorPixels(m->horiBearingY - m->height);
    *width = (int)(right - left) + 1;
    *height = (int)(top - bottom) + 1;
}

static unsigned int placeGlyph(GlyphPages *pages, int width, int height, int *x, int *y) {
    const int end = NIVO_GLYPH_PAGE - NIVO_GLYPH_GAP;
    if (pages->count && pages->penX + width > end) {
        pages->penX = NIVO_GLYPH_GAP;
        pages->penY += pages->rowHeight + NIVO_GLYPH_GAP;
        pages->rowHeight = 0;
    }
    if (!pages->count || pages->penY + height > end) addPage(pages);
    *x = pages->penX;
    *y = pages->penY;
    pages->penX += width + NIVO_GLYPH_GAP;
    if (height > pages->rowHeight) pages->rowHeight = height;
    return pages->names[pages->count - 1];
}

// A glyph knows its page: it binds it itself, since FTGL binds only when its
// remembered texture differs, and other drawing changes the binding between
// texts.
static void renderGlyph(FTGLglyph *base, void *data, FTGL_DOUBLE penX, FTGL_DOUBLE penY,
                        int renderMode, FTGL_DOUBLE *advanceX, FTGL_DOUBLE *advanceY) {
    glBindTexture(GL_TEXTURE_2D, (GLuint)(uintptr_t)data);
    ftglRenderGlyph(base, penX, penY, renderMode, advanceX, advanceY);
}

static void destroyGlyph(FTGLglyph *base, void *data) {
    (void)data;
    ftglDestroyGlyph(base);
}

// A glyph that FreeType cannot render still takes its place in the text,
// blank, with its advance.
static void blankGlyph(FT_GlyphSlot slot) {
    slot->format = FT_GLYPH_FORMAT_BITMAP;
    slot->bitmap.width = 0;
    slot->bitmap.rows = 0;
}

static void glyphFailure(void) {
    printf("Out of memory making a glyph\n");
    fflush(stdout);
    exit(1);
}

static FTGLglyph *makeGlyph(FT_GlyphSlot slot, void *data) {
    FontSlot *font = (FontSlot *)data;
    int width, height, x, y;
    glyphCell(slot, &width, &height);
    unsigned int page = placeGlyph(&font->pages, width, height, &x, &y);
    FTGLglyph *glyph =
        ftglCreateTextureGlyph(slot, (int)page, x, y, NIVO_GLYPH_PAGE, NIVO_GLYPH_PAGE);
    if (!glyph) {
        blankGlyph(slot);
        glyph = ftglCreateTextureGlyph(slot, (int)page, x, y, NIVO_GLYPH_PAGE, NIVO_GLYPH_PAGE);
    }
    // FTGL takes whatever this returns as a glyph: null is never an answer.
    if (!glyph) glyphFailure();
    FTGLglyph *paged =
        ftglCreateCustomGlyph(glyph, (void *)(uintptr_t)page, renderGlyph, destroyGlyph);
    if (!paged) glyphFailure();
    return paged;
}

void nivoFontFree(int slot) {
    FontSlot *f = slotAt(slot);
    if (!f || !f->inUse) return;
    if (f->font) ftglDestroyFont(f->font);
    freePages(&f->pages);
    f->font = nullptr;
    f->inUse = 0;
}

int nivoFontLoad(int slot, const char *name, int size) {
    FontSlot *f = slotAt(slot);
    if (!f) return 0;
    if (f->inUse) nivoFontFree(slot);
    if (!name || strlen(name) > NIVO_FONT_NAME_MAX) return 0;
    char path[NIVO_FONT_PATH_SIZE];
    if (!findFontFile(name, path, (int)sizeof path)) return 0;
    FTGLfont *font = ftglCreateCustomFont(path, f, makeGlyph);
    if (!font) {
        f->font = nullptr;
        return 0;
    }
    nivoFontsMade++;
    // As FTGL's texture fonts load their glyphs.
    ftglSetFontGlyphLoadFlags(font, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
    // A size FreeType refuses leaves FTGL without glyphs to look up; such a
    // font is not kept.
    if (!ftglSetFontFaceSize(font, size > 0 ? (unsigned int)size : 0, 72)) {
        ftglDestroyFont(font);
        f->font = nullptr;
        return 0;
    }
    ftglSetFontCharMap(font, FT_ENCODING_ADOBE_LATIN_1); // a face without it keeps its own
    f->font = font;
    f->inUse = 1;
    nivoStrCopyN(path, f->path, sizeof f->path);
    f->size = (float)size;
    f->scaleX = f->scaleY = f->scaleZ = 1;
    return 1;
}

int nivoFontInit(void) {
    for (int i = 0; i < NIVO_FONT_SLOTS; i++) nivoFontFree(i);
    memset(nivoFonts, 0, sizeof nivoFonts);
    memset(&nivoText, 0, sizeof nivoText);
    nivoText.r = nivoText.g = nivoText.b = 1;
    return nivoFontLoad(0, "Arial", 36);
}

int nivoFontSelect(int slot) {
    if (!usedSlot(slot)) return 0;
    nivoText.current = slot;
    return 1;
}

int nivoFontSetScale(int slot, float sx, float sy, float sz) {
    FontSlot *f = usedSlot(slot);
    if (!f) return 0;
    f->scaleX = sx;
    f->scaleY = sy;
    f->scaleZ = sz;
    return 1;
}

void nivoFontSetPosition(float x, float y, float z) {
    nivoText.x = x;
    nivoText.y = y;
    nivoText.z = z;
}

void nivoFontSetAlign(int align) {
    nivoText.align = align;
}

// The unscaled box of the whole text drawn at the origin.
static void textBox(FontSlot *f, const char *text, float box[6]) {
    memset(box, 0, 6 * sizeof(float));
    ftglGetFontBBox(f->font, text, -1, box);
}

void nivoFontDraw(const char *text) {
    FontSlot *f = usedSlot(nivoText.current);
    if (!text || !f) return;
    glColor4f(nivoText.r, nivoText.g, nivoText.b, 1);
    glPushMatrix();
    glTranslatef(nivoText.x, -nivoText.y, nivoText.z);
    glScalef(f->scaleX, f->scaleY, f->scaleZ);
    if (nivoText.align != TEXT_ALIGN_LEFT) {
        float box[6];
        textBox(f, text, box);
        float w = box[3] - box[0];
        float shift = nivoText.align == TEXT_ALIGN_CENTRE  ? w / 2
                      : nivoText.align == TEXT_ALIGN_RIGHT ? w
                                                           : 0;
        // In the scaled frame, so the text ends (or centres) at x whatever
        // the scale.
        glTranslatef(-shift, 0, 0);
    }
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    ftglRenderFont(f->font, text, FTGL::RENDER_FRONT);
    glPopAttrib();
    glPopMatrix();
    glFlush();
}

int nivoFontGetSize(const char *text, float *width, float *height) {
    if (!width || !height) return 0;
    *width = *height = 0;
    FontSlot *f = usedSlot(nivoText.current);
    if (!text || !f) return 0;
    float box[6];
    textBox(f, text, box);
    *width = (box[3] - box[0]) * f->scaleX;
    *height = (box[4] - box[1]) * f->scaleY;
    return 1;
}

int nivoInitFonts(void) {
    return nivoFontInit();
}
int nivoLoadFont(int slot, const char *name, int size) {
    return nivoFontLoad(slot, name, size);
}
void nivoDrawText(const char *text) {
    nivoFontDraw(text);
}
void nivoSetTextPosition(float x, float y, float z) {
    nivoFontSetPosition(x, y, z);
}
int nivoGetTextSize(const char *text, float *width, float *height) {
    return nivoFontGetSize(text, width, height);
}
void nivoSetTextAlign(int align) {
    nivoFontSetAlign(align);
}
int nivoSetFont(int slot) {
    return nivoFontSelect(slot);
}
