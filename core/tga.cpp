#include "core/tga.h"

#include "core/alloc.h"
#include "core/file.h"
#include "platform/plat_fs.h"

#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define TGA_SHUFFLES 1
#else
#define TGA_SHUFFLES 0
#endif

static char nivoTgaMessage[1024];

// A 16-bit little-endian header field.
static int nivoTgaShort(const unsigned char *bytes) {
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
// Pictures from this size on are written with streamed stores: larger than
// a core's share of the caches, they would not be found there afterwards.
#define TGA_STREAM_BYTES (4 * 1024 * 1024)

// The reader's choice of conversion; tests and benchmarks turn the shuffles
// off to compare the two on the same machine.
static int tgaShufflesWanted = 1;

static void convertScalar(const unsigned char *in, unsigned char *out, int width,
                          int bytesPerPixel) {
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

#if TGA_SHUFFLES
// The byte shuffles work on 16 pixels a step: 48 bytes out from 48 stored
// bytes at 24 bits or 64 at 32. Output register r gathers its bytes from each
// stored register q it overlaps; a mask entry of -128 gives a zero byte, so
// the pieces are or-ed together. Output byte j is byte 2 - j % 3 of pixel
// j / 3, as in the scalar loop.
typedef struct TgaMask {
    signed char index[16];
} TgaMask;

static constexpr TgaMask tgaMask(int bytesPerPixel, int r, int q) {
    TgaMask mask{};
    for (int i = 0; i < 16; i++) {
        int j = r * 16 + i;
        int from = bytesPerPixel * (j / 3) + 2 - j % 3 - q * 16;
        mask.index[i] = (signed char)(from >= 0 && from < 16 ? from : -128);
    }
    return mask;
}

static constexpr TgaMask tgaMasks24[3][3] = {
    {tgaMask(3, 0, 0), tgaMask(3, 0, 1), tgaMask(3, 0, 2)},
    {tgaMask(3, 1, 0), tgaMask(3, 1, 1), tgaMask(3, 1, 2)},
    {tgaMask(3, 2, 0), tgaMask(3, 2, 1), tgaMask(3, 2, 2)}};
static constexpr TgaMask tgaMasks32[3][4] = {
    {tgaMask(4, 0, 0), tgaMask(4, 0, 1), tgaMask(4, 0, 2), tgaMask(4, 0, 3)},
    {tgaMask(4, 1, 0), tgaMask(4, 1, 1), tgaMask(4, 1, 2), tgaMask(4, 1, 3)},
    {tgaMask(4, 2, 0), tgaMask(4, 2, 1), tgaMask(4, 2, 2), tgaMask(4, 2, 3)}};

__attribute__((target("ssse3"))) static inline __m128i tgaLoad(const void *at) {
    return _mm_loadu_si128((const __m128i *)at);
}

// A streamed store passes the cache by, for pictures too large to stay in
// it anyway: their bytes are not read in first only to be overwritten. It
// needs an address on a 16-byte boundary.
template <bool streamed>
__attribute__((target("ssse3"))) static inline void tgaStore(unsigned char *at, __m128i bytes) {
    if (streamed)
        _mm_stream_si128((__m128i *)at, bytes);
    else
        _mm_storeu_si128((__m128i *)at, bytes);
}

// Converts whole steps of 16 pixels and returns how many pixels it did; the
// rest of the row is the scalar loop's. Every load and store lies inside the
// row, so an odd width never touches the next row or the end of the block.
template <bool streamed>
__attribute__((target("ssse3"))) static int
convertShuffled(const unsigned char *in, unsigned char *out, int width, int bytesPerPixel) {
    int x = 0;
    if (bytesPerPixel == 3) {
        const TgaMask(&m)[3][3] = tgaMasks24;
        __m128i a0 = tgaLoad(m[0][0].index), b0 = tgaLoad(m[0][1].index);
        __m128i a1 = tgaLoad(m[1][0].index), b1 = tgaLoad(m[1][1].index);
        __m128i c1 = tgaLoad(m[1][2].index);
        __m128i b2 = tgaLoad(m[2][1].index), c2 = tgaLoad(m[2][2].index);
        for (; x + 16 <= width; x += 16, in += 48, out += 48) {
            __m128i a = tgaLoad(in), b = tgaLoad(in + 16), c = tgaLoad(in + 32);
            __m128i o0 = _mm_or_si128(_mm_shuffle_epi8(a, a0), _mm_shuffle_epi8(b, b0));
            __m128i o1 =
                _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, a1), _mm_shuffle_epi8(b, b1)),
                             _mm_shuffle_epi8(c, c1));
            __m128i o2 = _mm_or_si128(_mm_shuffle_epi8(b, b2), _mm_shuffle_epi8(c, c2));
            tgaStore<streamed>(out, o0);
            tgaStore<streamed>(out + 16, o1);
            tgaStore<streamed>(out + 32, o2);
        }
    } else {
        const TgaMask(&m)[3][4] = tgaMasks32;
        __m128i a0 = tgaLoad(m[0][0].index), b0 = tgaLoad(m[0][1].index);
        __m128i b1 = tgaLoad(m[1][1].index), c1 = tgaLoad(m[1][2].index);
        __m128i c2 = tgaLoad(m[2][2].index), d2 = tgaLoad(m[2][3].index);
        for (; x + 16 <= width; x += 16, in += 64, out += 48) {
            __m128i a = tgaLoad(in), b = tgaLoad(in + 16);
            __m128i c = tgaLoad(in + 32), d = tgaLoad(in + 48);
            __m128i o0 = _mm_or_si128(_mm_shuffle_epi8(a, a0), _mm_shuffle_epi8(b, b0));
            __m128i o1 = _mm_or_si128(_mm_shuffle_epi8(b, b1), _mm_shuffle_epi8(c, c1));
            __m128i o2 = _mm_or_si128(_mm_shuffle_epi8(c, c2), _mm_shuffle_epi8(d, d2));
            tgaStore<streamed>(out, o0);
            tgaStore<streamed>(out + 16, o1);
            tgaStore<streamed>(out + 32, o2);
        }
    }
    // Streamed stores are weakly ordered: finish them before the row is
    // handed on.
    if (streamed) _mm_sfence();
    return x;
}
#endif

int nivoTgaShufflesAvailable(void) {
#if TGA_SHUFFLES
    static const int available = __builtin_cpu_supports("ssse3") ? 1 : 0;
    return available;
#else
    return 0;
#endif
}

int nivoTgaUseShuffles(int on) {
    int before = tgaShufflesWanted;
    tgaShufflesWanted = on ? 1 : 0;
    return before;
}

void nivoTgaConvertRow(const unsigned char *stored, unsigned char *rgb, int width,
                       int bytesPerPixel, int conversion) {
    int done = 0;
#if TGA_SHUFFLES
    if (conversion == TGA_CONVERT_STREAM && nivoTgaShufflesAvailable()) {
        // The pixels before the first 16-byte boundary of the output go byte
        // by byte: 3 x head is the distance to it, as 3 x 11 = 1 modulo 16.
        int head = (int)(11 * (16 - (uintptr_t)rgb % 16) % 16);
        if (head > width) head = width;
        convertScalar(stored, rgb, head, bytesPerPixel);
        done = head + convertShuffled<true>(stored + (size_t)head * bytesPerPixel,
                                            rgb + (size_t)head * 3, width - head, bytesPerPixel);
    } else if (conversion == TGA_CONVERT_SHUFFLE && nivoTgaShufflesAvailable()) {
        done = convertShuffled<false>(stored, rgb, width, bytesPerPixel);
    }
#else
    (void)conversion;
#endif
    convertScalar(stored + (size_t)done * bytesPerPixel, rgb + (size_t)done * 3, width - done,
                  bytesPerPixel);
}

// The picture (free), or null when the file ends before its last row.
static unsigned char *readPixels(FILE *f, int width, int height, int bytesPerPixel) {
    size_t rowBytes = (size_t)width * (size_t)bytesPerPixel;
    size_t outRow = (size_t)width * 3;
    unsigned char *pixels = (unsigned char *)nivoMalloc(outRow * (size_t)height);
    if (rowBytes == 0 || height == 0) return pixels;
    size_t rowsPerBlock = TGA_BLOCK_BYTES / rowBytes;
    if (rowsPerBlock < 1) rowsPerBlock = 1;
    if (rowsPerBlock > (size_t)height) rowsPerBlock = (size_t)height;
    unsigned char *block = (unsigned char *)nivoMalloc(rowsPerBlock * rowBytes);
    int conversion = !tgaShufflesWanted                            ? TGA_CONVERT_BYTES
                     : outRow * (size_t)height >= TGA_STREAM_BYTES ? TGA_CONVERT_STREAM
                                                                   : TGA_CONVERT_SHUFFLE;
    for (size_t row = 0; row < (size_t)height;) {
        size_t rows = (size_t)height - row < rowsPerBlock ? (size_t)height - row : rowsPerBlock;
        if (fread(block, 1, rows * rowBytes, f) != rows * rowBytes) {
            free(block);
            free(pixels);
            return nullptr;
        }
        for (size_t i = 0; i < rows; i++, row++)
            nivoTgaConvertRow(block + i * rowBytes, pixels + ((size_t)height - 1 - row) * outRow,
                              width, bytesPerPixel, conversion);
    }
    free(block);
    return pixels;
}

// A large picture's stored rows are read straight from a mapping of its
// file, which saves copying them into a block first. A file cut short while
// it is mapped stops the conversion instead of the program (platReadMapped):
// the picture is then refused like a file that ends early.
typedef struct TgaMapped {
    const unsigned char *stored;
    unsigned char *pixels;
    int width, height, bytesPerPixel;
} TgaMapped;

static void (*tgaMappedHook)(const char *path);

void nivoTgaOnMapped(void (*hook)(const char *path)) {
    tgaMappedHook = hook;
}

static void convertMapped(void *context) {
    const TgaMapped *m = (const TgaMapped *)context;
    size_t rowBytes = (size_t)m->width * (size_t)m->bytesPerPixel, outRow = (size_t)m->width * 3;
    int conversion = tgaShufflesWanted ? TGA_CONVERT_STREAM : TGA_CONVERT_BYTES;
    for (size_t row = 0; row < (size_t)m->height; row++)
        nivoTgaConvertRow(m->stored + row * rowBytes,
                          m->pixels + ((size_t)m->height - 1 - row) * outRow, m->width,
                          m->bytesPerPixel, conversion);
}

// The picture read through a mapping; null when the file cannot be mapped
// (*mapped 0: read it as any other) or was cut short while mapped
// (*mapped 1).
static unsigned char *readMappedPixels(FILE *f, const char *path, long long start, int width,
                                       int height, int bytesPerPixel, int *mapped) {
    size_t end = (size_t)start + (size_t)width * (size_t)height * (size_t)bytesPerPixel;
    const unsigned char *map = platMapStream(f, end);
    *mapped = map != nullptr;
    if (!map) return nullptr;
    if (tgaMappedHook) tgaMappedHook(path);
    unsigned char *pixels = (unsigned char *)nivoMalloc((size_t)width * (size_t)height * 3);
    TgaMapped m = {map + start, pixels, width, height, bytesPerPixel};
    int whole = platReadMapped(convertMapped, &m);
    platUnmap(map, end);
    if (whole) return pixels;
    free(pixels);
    return nullptr;
}

TgaImage *nivoReadTGA(char *path, const char **errorTextOut) {
    if (!path) return fail(nullptr, "cannot open TGA file: %s", "", errorTextOut);
    fileFixSlashes(path);
    FILE *f = platOpenRegular(path); // a FIFO or device is no image: missing
    if (!f) return fail(nullptr, "cannot open TGA file: %s", path, errorTextOut);
    // The pixels are read in large blocks straight into the reader's own
    // buffer; a stream buffer would only copy the bytes once more.
    setvbuf(f, nullptr, _IONBF, 0);

    unsigned char h[18];
    if (fread(h, 1, 18, f) != 18) return fail(f, "TGA read failed: %s", path, errorTextOut);
    if (h[2] != 2)
        return fail(f, "TGA file is not type 2 (true color, uncompressed): %s", path, errorTextOut);

    char id[262];
    size_t idLength = h[0];
    if (idLength && fread(id, 1, idLength, f) != idLength)
        return fail(f, "TGA read failed: %s", path, errorTextOut);
    id[idLength] = 0;
    if (h[1] == 1) {
        long mapBytes = (long)nivoTgaShort(h + 5) * ((h[7] + 7) / 8);
        if (fseek(f, mapBytes, SEEK_CUR) != 0)
            return fail(f, "TGA read failed: %s", path, errorTextOut);
    }

    int depth = h[16];
    if (depth != 24 && depth != 32)
        return fail(f, "TGA image is not 24 or 32 bits per pixel: %s", path, errorTextOut);

    long long width = nivoTgaShort(h + 12), height = nivoTgaShort(h + 14);
    long long bytesPerPixel = depth / 8;
    long long rawSize = width * height * bytesPerPixel;
    long long rgbSize = width * height * 3;
    // A header may claim more than the file holds: check before allocating.
    if (rgbSize > INT_MAX || rawSize > bytesLeft(f))
        return fail(f, "TGA read failed: %s", path, errorTextOut);

    unsigned char *pixels = nullptr;
    int mapped = 0;
    long long start = rgbSize >= TGA_STREAM_BYTES ? ftell(f) : -1;
    if (start >= 0)
        pixels =
            readMappedPixels(f, path, start, (int)width, (int)height, (int)bytesPerPixel, &mapped);
    if (!mapped) pixels = readPixels(f, (int)width, (int)height, (int)bytesPerPixel);
    fclose(f);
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
