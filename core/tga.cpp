/*
 * Reads an uncompressed true-colour TGA into a new RGB picture. nivoReadTGA checks the 18-byte
 * header, steps over the identification field and a colour map, compares the claimed size with the
 * bytes left, and lets readPixels fetch and convert the rows. The file is read strictly forward,
 * so each step relies on the position the one before it left. Failures go through fail, which
 * words the message in one shared buffer.
 */
#include "core/tga.h"

#include "core/alloc.h"
#include "core/file.h"
#include "platform/plat_fs.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static char nivoTgaMessage[1024];

// Low byte first, giving 0 to 65535: the bytes 128, 2 make 128 + 2 * 256 = 640.
int nivoTgaShort(const unsigned char *bytes) {
    return bytes[0] | (bytes[1] << 8);
}

// The format must hold exactly one %s, for the path. Pass null for a file that is already closed
// or was never opened.
static TgaImage *fail(FILE *f, const char *format, const char *path, const char **errorTextOut) {
    if (f) fclose(f);
    snprintf(nivoTgaMessage, sizeof nivoTgaMessage, format, path);
    if (errorTextOut) *errorTextOut = nivoTgaMessage;
    return nullptr;
}

// Puts the position back where it was, since the pixel read goes on from there. A failed query
// counts as 0 bytes left, which turns down every picture that has pixels.
static long long bytesLeft(FILE *f) {
    long here = ftell(f);
    if (here < 0 || fseek(f, 0, SEEK_END) != 0) return 0;
    long end = ftell(f);
    fseek(f, here, SEEK_SET);
    return end > here ? (long long)(end - here) : 0;
}

// Stored rows come in file order, bottom row first; each is turned into RGB
// straight into its place in the picture, through a block small enough to
// stay in the cache, so the file's bytes are never held whole.
#define TGA_BLOCK_BYTES (256 * 1024)

// Stored pixels are blue, green, red; a fourth byte is stepped over.
static void convertRow(const unsigned char *in, unsigned char *out, int width, int bytesPerPixel) {
    if (bytesPerPixel == 3) {
        for (int x = 0; x < width; x++, in += 3, out += 3) {
            unsigned char b = in[0], g = in[1], r = in[2];
            out[0] = r, out[1] = g, out[2] = b;
        }
    } else {
        for (int x = 0; x < width; x++, in += 4, out += 3) {
            unsigned char b = in[0], g = in[1], r = in[2];
            out[0] = r, out[1] = g, out[2] = b;
        }
    }
}

// The picture (free), or null when the file ends before its last row.
static unsigned char *readPixels(FILE *f, int width, int height, int bytesPerPixel) {
    size_t rowBytes = (size_t)width * (size_t)bytesPerPixel;
    size_t outRow = (size_t)width * 3;
    unsigned char *pixels = (unsigned char *)nivoMalloc(outRow * (size_t)height);
    // Must come before the division by rowBytes, which is 0 for a picture of no width.
    if (rowBytes == 0 || height == 0) return pixels;
    // For 640 x 480 at 32 bits a row is 2560 bytes, so a block takes 102 rows: four full blocks,
    // then the last 72.
    size_t rowsPerBlock = TGA_BLOCK_BYTES / rowBytes;
    if (rowsPerBlock < 1) rowsPerBlock = 1;
    if (rowsPerBlock > (size_t)height) rowsPerBlock = (size_t)height;
    unsigned char *block = (unsigned char *)nivoMalloc(rowsPerBlock * rowBytes);
    for (size_t row = 0; row < (size_t)height;) {
        size_t rows = (size_t)height - row < rowsPerBlock ? (size_t)height - row : rowsPerBlock;
        if (fread(block, 1, rows * rowBytes, f) != rows * rowBytes) {
            free(block);
            free(pixels);
            return nullptr;
        }
        // This inner loop also advances the outer row count. With height 480, file row 0 lands in
        // picture row 479 and file row 479 in row 0.
        for (size_t i = 0; i < rows; i++, row++)
            convertRow(block + i * rowBytes, pixels + ((size_t)height - 1 - row) * outRow, width,
                       bytesPerPixel);
    }
    free(block);
    return pixels;
}

TgaImage *nivoReadTGA(char *path, const char **errorTextOut) {
    if (!path) return fail(nullptr, "cannot open TGA file: %s", "", errorTextOut);
    fileFixSlashes(path);
    FILE *f = platOpenRegular(path); // a FIFO or device is no image: missing
    if (!f) return fail(nullptr, "cannot open TGA file: %s", path, errorTextOut);

    unsigned char h[18];
    if (fread(h, 1, 18, f) != 18) return fail(f, "TGA read failed: %s", path, errorTextOut);
    if (h[2] != 2)
        return fail(f, "TGA file is not type 2 (true color, uncompressed): %s", path, errorTextOut);

    char id[262];
    size_t idLength = h[0];
    if (idLength && fread(id, 1, idLength, f) != idLength)
        return fail(f, "TGA read failed: %s", path, errorTextOut);
    // The length is one byte, at most 255, so the terminator fits.
    id[idLength] = 0;
    if (h[1] == 1) {
        // Entry bits round up to whole bytes: 256 entries of 15 bits take 256 * 2 = 512 bytes.
        long mapBytes = (long)nivoTgaShort(h + 5) * ((h[7] + 7) / 8);
        if (fseek(f, mapBytes, SEEK_CUR) != 0)
            return fail(f, "TGA read failed: %s", path, errorTextOut);
    }

    int depth = h[16];
    if (depth != 24 && depth != 32)
        return fail(f, "TGA image is not 24 or 32 bits per pixel: %s", path, errorTextOut);

    // 64-bit products hold the largest claim, 65535 x 65535 x 4; the INT_MAX test then makes the
    // later casts to int lossless.
    long long width = nivoTgaShort(h + 12), height = nivoTgaShort(h + 14);
    long long bytesPerPixel = depth / 8;
    long long rawSize = width * height * bytesPerPixel;
    long long rgbSize = width * height * 3;
    // A header may claim more than the file holds: check before allocating.
    if (rgbSize > INT_MAX || rawSize > bytesLeft(f))
        return fail(f, "TGA read failed: %s", path, errorTextOut);

    unsigned char *pixels = readPixels(f, (int)width, (int)height, (int)bytesPerPixel);
    fclose(f);
    // The file is closed by now, so fail gets null and does not close it twice.
    if (!pixels) return fail(nullptr, "TGA read failed: %s", path, errorTextOut);

    TgaImage *image = (TgaImage *)nivoMalloc(sizeof(TgaImage));
    memcpy(image->id, id, idLength + 1);
    image->rgbSize = (int)rgbSize;
    image->bitsPerPixel = depth;
    image->xOrigin = nivoTgaShort(h + 8);
    image->yOrigin = nivoTgaShort(h + 10);
    image->width = (int)width;
    image->height = (int)height;
    image->pixels = pixels;
    return image;
}

void nivoFreeTGA(TgaImage *image) {
    if (!image) return;
    free(image->pixels);
    free(image);
}
