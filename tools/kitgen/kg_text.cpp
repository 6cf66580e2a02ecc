/*
 * Finds and opens one font face, then measures text or draws it into coverage masks. The FreeType
 * library, the face and its path are shared static state, so kgTextInit must succeed before any
 * text is measured or drawn, and kgTextDone ends that use. Measuring and drawing both go through
 * layOut, which keeps centred and fitted text in step with what is painted. The canvas functions
 * build a temporary mask the size of the canvas, paint it in a colour and free it.
 */
#include "tools/kitgen/kg_text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <math.h>
#include <stdio.h>
#include <string.h>

static FT_Library kgFreeType;
static FT_Face kgFace;
static char kgFontPath[1024];

// Fontconfig answers with the nearest font it has, even if the requested family is absent.
// wantFamily therefore compares the family actually matched; NULL accepts whatever was found.
static int matchFont(const char *pattern, const char *wantFamily, char *out, size_t size) {
    FcPattern *p = FcNameParse((const FcChar8 *)pattern);
    if (!p) return 0;
    FcConfigSubstitute(NULL, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result;
    FcPattern *match = FcFontMatch(NULL, p, &result);
    FcPatternDestroy(p);
    int found = 0;
    FcChar8 *file = NULL, *family = NULL;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
        (!wantFamily || strcmp((const char *)family, wantFamily) == 0)) {
        // The string belongs to the match, so it is copied before the pattern is destroyed.
        snprintf(out, size, "%s", (const char *)file);
        found = 1;
    }
    if (match) FcPatternDestroy(match);
    return found;
}

static int openFace(const char *path) {
    if (!path || !*path) return 0;
    if (FT_New_Face(kgFreeType, path, 0, &kgFace) != 0) return 0;
    // setSize asks for arbitrary sizes, including halves, which a font made only of fixed bitmaps
    // cannot supply. The pointer is cleared so that kgTextDone does not release the face again.
    if (!FT_IS_SCALABLE(kgFace)) {
        FT_Done_Face(kgFace);
        kgFace = NULL;
        return 0;
    }
    snprintf(kgFontPath, sizeof kgFontPath, "%s", path);
    return 1;
}

int kgTextInit(const char *path) {
    if (FT_Init_FreeType(&kgFreeType) != 0) {
        printf("kitgen: FreeType cannot start\n");
        return 0;
    }
    // A path given by the caller is final: if it fails, no other font is tried.
    if (path) {
        if (openFace(path)) return 1;
        printf("kitgen: cannot open the font %s\n", path);
        return 0;
    }
    char found[1024] = "";
    if (FcInit()) {
        if (matchFont("Liberation Sans:bold", "Liberation Sans", found, sizeof found) &&
            openFace(found))
            return 1;
    }
    // These fixed paths serve when fontconfig fails or does not report the family. Only after them
    // is another bold sans-serif face accepted, with a notice.
    if (openFace("/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf")) return 1;
    if (openFace("/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf")) return 1;
    if (matchFont("sans-serif:bold", NULL, found, sizeof found) && openFace(found)) {
        printf("kitgen: Liberation Sans is not installed; lettering with %s\n", found);
        return 1;
    }
    printf("kitgen: no font found for the kit's lettering; install fonts-liberation2 or give "
           "--font FILE\n");
    return 0;
}

const char *kgTextFontPath(void) {
    return kgFontPath;
}

void kgTextDone(void) {
    // The face goes before the library that owns it. Clearing both pointers makes a repeated call
    // do nothing.
    if (kgFace) FT_Done_Face(kgFace);
    if (kgFreeType) FT_Done_FreeType(kgFreeType);
    kgFace = NULL;
    kgFreeType = NULL;
}

static void setSize(float size) {
    // FreeType takes sizes in 1/64 point, and at 72 dpi a point is a pixel: size 18.5 becomes
    // 1184.
    FT_Set_Char_Size(kgFace, 0, (FT_F26Dot6)lrintf(size * 64), 72, 72);
}

// Walks the glyphs of the text; with a mask, adds their coverage.
static float layOut(const char *text, float x, float baseline, float size, Mask *m, int hard) {
    setSize(size);
    float pen = x;
    FT_UInt previous = 0;
    for (const unsigned char *s = (const unsigned char *)text; *s; s++) {
        // Each byte is looked up as one character code, so a multi-byte UTF-8 character would
        // become several glyphs.
        FT_UInt glyph = FT_Get_Char_Index(kgFace, *s);
        if (previous && glyph && FT_HAS_KERNING(kgFace)) {
            FT_Vector k;
            FT_Get_Kerning(kgFace, previous, glyph, FT_KERNING_DEFAULT, &k);
            pen += k.x / 64.0f;
        }
        // A glyph that fails to load adds no width, and kerning continues from the glyph before
        // it. Without a mask only the metrics are needed, so nothing is rendered.
        if (FT_Load_Glyph(kgFace, glyph, m ? FT_LOAD_RENDER : FT_LOAD_DEFAULT) != 0) continue;
        FT_GlyphSlot g = kgFace->glyph;
        if (m) {
            const FT_Bitmap *b = &g->bitmap;
            // The pen keeps its fraction, but each bitmap lands on whole pixels. bitmap_top counts
            // upwards from the baseline while picture rows count downwards: baseline 119 and top
            // 14 start at row 105.
            int left = (int)lrintf(pen) + g->bitmap_left,
                top = (int)lrintf(baseline) - g->bitmap_top;
            for (unsigned row = 0; row < b->rows; row++)
                for (unsigned col = 0; col < b->width; col++) {
                    int px = left + (int)col, py = top + (int)row;
                    if (px < 0 || py < 0 || px >= m->width || py >= m->height) continue;
                    float v = b->buffer[row * b->pitch + col] / 255.0f;
                    if (hard) v = v >= 0.5f ? 1.0f : 0.0f;
                    float *d = &m->v[(size_t)py * m->width + px];
                    // Overlapping glyphs keep the larger coverage instead of adding up beyond 1.
                    if (v > *d) *d = v;
                    if (px < m->x0) m->x0 = px;
                    if (py < m->y0) m->y0 = py;
                    // The box of touched pixels is half open, hence the + 1 on its right and lower
                    // ends.
                    if (px + 1 > m->x1) m->x1 = px + 1;
                    if (py + 1 > m->y1) m->y1 = py + 1;
                }
        }
        pen += g->advance.x / 64.0f;
        previous = glyph;
    }
    return pen - x;
}

float kgTextWidth(const char *text, float size) {
    return layOut(text, 0, 0, size, NULL, 0);
}

// Steps down by half a pixel and stops once the size is 6 or less, so a very long text can still
// be wider than maxWidth.
float kgTextFit(const char *text, float size, float maxWidth) {
    while (size > 6 && kgTextWidth(text, size) > maxWidth) size -= 0.5f;
    return size;
}

void kgTextMask(Mask *m, const char *text, float x, float baseline, float size, int hard) {
    layOut(text, x, baseline, size, m, hard);
}

void kgText(Canvas *c, const char *text, float x, float baseline, float size, Rgba colour) {
    Mask m = kgMaskNew(c->width, c->height);
    kgTextMask(&m, text, x, baseline, size, 0);
    kgPaintMask(c, &m, colour, 0, 0);
    kgMaskFree(&m);
}

void kgTextCentred(Canvas *c, const char *text, float cx, float baseline, float size, Rgba colour) {
    kgText(c, text, cx - kgTextWidth(text, size) / 2, baseline, size, colour);
}

void kgTextOutlined(Canvas *c, const char *text, float cx, float baseline, float size, Rgba fill,
                    Rgba outline, int width) {
    Mask m = kgMaskNew(c->width, c->height);
    kgTextMask(&m, text, cx - kgTextWidth(text, size) / 2, baseline, size, 0);
    Mask o = kgMaskNew(c->width, c->height);
    memcpy(o.v, m.v, sizeof(float) * m.width * m.height);
    // The copied pixels do not bring their box along, so it is set by hand before the mask is
    // widened.
    o.x0 = m.x0, o.y0 = m.y0, o.x1 = m.x1, o.y1 = m.y1;
    kgMaskDilate(&o, width);
    // The widened mask also covers the letters, so it is painted first and the fill goes over it,
    // leaving only the rim visible.
    kgPaintMask(c, &o, outline, 0, 0);
    kgPaintMask(c, &m, fill, 0, 0);
    kgMaskFree(&o);
    kgMaskFree(&m);
}
