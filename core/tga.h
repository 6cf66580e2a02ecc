// tga: the reader of the system's one image format, uncompressed true-colour
// TGA (image type 2) at 24 or 32 bits per pixel. Pixels come out as RGB bytes,
// the stored rows in reverse order (top row first for the usual bottom-left
// origin); an alpha channel is dropped. On x86 the pixels are converted with
// SSSE3 byte shuffles when the processor has them, else byte by byte; all
// give the same bytes. Pictures of 4 MB and more are read from a mapping of
// their file; a file cut short meanwhile is refused as a short one is.
// Needs: core/file (slash fix), core/alloc, platform/plat_fs (regular-file
// open, mappings).
#pragma once

typedef struct TgaImage {
    char id[262];     // identification field as text; empty when none
    int rgbSize;      // width x height x 3
    int bitsPerPixel; // 24 or 32
    int xOrigin, yOrigin;
    int width, height;
    unsigned char *pixels; // rgbSize bytes, owned by the caller (free)
} TgaImage;

// A new record (free it and its pixels), or null with *errorTextOut pointing
// at a message that the next failure overwrites. The path's separators are
// fixed in place before the file is opened.
TgaImage *nivoReadTGA(char *path, const char **errorTextOut);
// Releases a record and its pixels; null does nothing.
void nivoFreeTGA(TgaImage *image);

// 1 when this build and processor can convert with byte shuffles.
int nivoTgaShufflesAvailable(void);
// Whether the reader converts with byte shuffles where available (1, the
// default; pictures of 4 MB and more with streamed stores) or byte by byte
// (0), so both can be compared on one machine; returns the choice before.
int nivoTgaUseShuffles(int on);
// For tests: called with the path once the file of a picture of 4 MB or
// more is mapped, before its rows are read from the mapping (null: none).
void nivoTgaOnMapped(void (*hook)(const char *path));
// How nivoTgaConvertRow converts: byte by byte; with byte shuffles; with
// byte shuffles whose stores pass the cache by (for large pictures). The
// last two fall back on the first where the shuffles are not available.
#define TGA_CONVERT_BYTES   0
#define TGA_CONVERT_SHUFFLE 1
#define TGA_CONVERT_STREAM  2
// Turns one stored row of width pixels of bytesPerPixel (3 or 4) bytes, blue,
// green, red (, alpha), into width x 3 bytes red, green, blue. Reads and
// writes nothing outside the two rows.
void nivoTgaConvertRow(const unsigned char *stored, unsigned char *rgb, int width,
                       int bytesPerPixel, int conversion);
