// font: the toolkit's TrueType text through FTGL's texture-mapped glyphs: a
// table of 13 font slots, finding a font file by name, and drawing and
// measuring a text at a position with an alignment. A name is tried as a file
// first, then as a file name (with ".ttf") in the system's font folders, then
// as a family that the platform's font configuration resolves.
// Glyph images live in OpenGL alpha textures ("pages") of 128 x 128 texels
// that this module allocates and fills glyph by glyph, whatever the number
// and size of the glyphs.
// Needs: platform/plat_font, platform/plat_fs, core/alloc, core/str, FTGL (over FreeType),
// OpenGL; the window's GL context for drawing (loading does without).
#pragma once

// FTGL's font handle (FTGLfont), declared in FTGL's namespace.
namespace FTGL {
struct _FTGLfont;
}

#define NIVO_FONT_SLOTS     13
#define NIVO_FONT_PATH_SIZE 1024
#define NIVO_GLYPH_PAGE     128

enum TextAlign {
    TEXT_ALIGN_DEFAULT = 0, // starts the text at x, as left does
    TEXT_ALIGN_LEFT = 1,
    TEXT_ALIGN_RIGHT = 2, // ends it at x
    TEXT_ALIGN_CENTRE = 3 // centres it on x
};

// The glyph pages of one font and where the next glyph goes on the last.
typedef struct GlyphPages {
    unsigned int *names; // GL texture names
    int count, capacity;
    int penX, penY, rowHeight;
} GlyphPages;

typedef struct FontSlot {
    int inUse;
    char path[NIVO_FONT_PATH_SIZE]; // the file that was opened
    float size;                     // face size in points at 72 dpi, so in pixels
    FTGL::_FTGLfont *font;          // owned by the slot; null when none
    float scaleX, scaleY, scaleZ;   // applied when drawing and measuring
    GlyphPages pages;
} FontSlot;

typedef struct TextState {
    float x, y, z; // x from the left, y downward, in pixels
    float r, g, b; // white after initialisation
    int current;   // slot for drawing and measuring
    int align;     // TextAlign
} TextState;

extern FontSlot nivoFonts[NIVO_FONT_SLOTS];
extern TextState nivoText;
// FTGL font objects made so far: each one opens and parses its font file.
extern int nivoFontsMade;

// Frees every slot, resets the text state and loads the default family at 36
// into slot 0.
int nivoFontInit(void);
// 1 when the slot (0..12) now holds the named font at that size; a slot in
// use is freed first, and stays free when the load fails.
int nivoFontLoad(int slot, const char *name, int size);
void nivoFontFree(int slot);
int nivoFontSelect(int slot);
int nivoFontSetScale(int slot, float sx, float sy, float sz);
void nivoFontSetPosition(float x, float y, float z);
void nivoFontSetAlign(int align);
// Draws the whole text with its baseline y pixels below the top edge, under
// the projection of the button pass.
void nivoFontDraw(const char *text);
// The scaled width and height of the text's bounding box. 1, or 0 (then 0 x 0).
int nivoFontGetSize(const char *text, float *width, float *height);
int nivoPathExists(const char *path);

// The interface the rest of the system uses; each forwards to the above.
int nivoInitFonts(void);
int nivoLoadFont(int slot, const char *name, int size);
void nivoDrawText(const char *text);
void nivoSetTextPosition(float x, float y, float z);
int nivoGetTextSize(const char *text, float *width, float *height);
void nivoSetTextAlign(int align);
int nivoSetFont(int slot);
