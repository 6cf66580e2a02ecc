#include "fuzz/fuzz_entries.h"

#include "app/app.h"
#include "core/file.h"
#include "core/tga.h"
#include "core/tok.h"
#include "model/bounds.h"
#include "model/counts.h"
#include "model/image.h"
#include "model/load.h"
#include "model/parse.h"
#include "model/slots.h"
#include "render/render_local.h"
#include "tests/support/model_sum.h"

#include <ftw.h>
#include <limits.h>
#include <math.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <unordered_set>
#include <vector>

static char fuzzFolder[512];

static int removeEntry(const char *path, const struct stat *, int, struct FTW *) {
    remove(path);
    return 0;
}

static void removeScratch(void) {
    if (fuzzFolder[0]) nftw(fuzzFolder, removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

const char *fuzzScratchPath(const char *name) {
    static char buffers[4][1024];
    static int next;
    char *out = buffers[next++ & 3];
    snprintf(out, sizeof buffers[0], "%s/%s", fuzzScratchFolder(), name);
    return out;
}

void fuzzWriteFile(const char *name, const void *bytes, size_t size) {
    FUZZ_CHECK(fileWriteAll(fuzzScratchPath(name), size ? bytes : "", (int)size));
}

static void writeText(const char *name, const char *text) {
    fuzzWriteFile(name, text, strlen(text));
}

// An uncompressed TGA of width x height pixels whose every pixel differs from
// the others (red the column, green the stored row, blue the seed), so that
// any turn or flip of it shows.
static void writeTga(const char *name, int width, int height, int bits, int seed) {
    int bytesPerPixel = bits / 8;
    size_t size = 18 + (size_t)width * height * bytesPerPixel;
    unsigned char *b = (unsigned char *)calloc(1, size);
    b[2] = 2;
    b[12] = (unsigned char)width, b[13] = (unsigned char)(width >> 8);
    b[14] = (unsigned char)height, b[15] = (unsigned char)(height >> 8);
    b[16] = (unsigned char)bits;
    unsigned char *p = b + 18;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++, p += bytesPerPixel) {
            p[0] = (unsigned char)seed, p[1] = (unsigned char)y, p[2] = (unsigned char)x;
            if (bytesPerPixel == 4) p[3] = (unsigned char)(255 - x);
        }
    fuzzWriteFile(name, b, size);
    free(b);
}

// The six faces of a cube map, in the order the loader reads them.
static const char *const cubeFaces[] = {"right", "left", "back", "front", "top", "bottom"};

// A cube map "model/<base>_<face>.tga" of faces of one size, but the last
// (bottom) face of its own size.
static void writeCube(const char *base, int size, int bottomSize, int bits) {
    for (int i = 0; i < 6; i++) {
        char name[64];
        snprintf(name, sizeof name, "model/%s_%s.tga", base, cubeFaces[i]);
        int s = i == 5 ? bottomSize : size;
        writeTga(name, s, s, bits, i);
    }
}

// The parts an "actions.tcl" of the demo kit moves, and one loose part.
static const char *const fuzzSceneParts[] = {"propeller", "spinner",  "cabin_door", "rudder",
                                             "elevator",  "cowling",  "fin",        "l_wing",
                                             "tail",      "main_gear"};

static void writeScene(void) {
    char scene[2048] = "version 1.0\n";
    for (const char *part : fuzzSceneParts) {
        char line[128];
        snprintf(line, sizeof line, "child %s 0 0 0 1 1 1 x0 y0 z0\n", part);
        strncat(scene, line, sizeof scene - strlen(scene) - 1);
        char file[128];
        snprintf(file, sizeof file, "scene/%s.mod", part);
        writeText(file, "version 1.0\npoints\n1 0 0 0\n2 10 0 0\n3 0 10 0\n4 0 0 10\n"
                        "layer main 1 0.5 0.25 singlesided\ntriangles\n2 1 2 3 4\n");
    }
    writeText("scene/scene.mod", scene);
}

const char *fuzzScratchFolder(void) {
    if (fuzzFolder[0]) return fuzzFolder;
    const char *tmp = getenv("TMPDIR");
    snprintf(fuzzFolder, sizeof fuzzFolder, "%s/tessary_fuzz_XXXXXX", tmp && *tmp ? tmp : "/tmp");
    FUZZ_CHECK(mkdtemp(fuzzFolder));
    atexit(removeScratch);
    static const char *const folders[] = {"model", "kit", "kit/falvane", "scene", "tga", "draw"};
    for (const char *sub : folders) {
        char path[1024];
        snprintf(path, sizeof path, "%s/%s", fuzzFolder, sub);
        FUZZ_CHECK(mkdir(path, 0700) == 0);
    }
    fileInitSlots();
    // Pictures a model line may name: 24 and 32 bits, small and large,
    // square and not.
    writeTga("model/a.tga", 4, 4, 24, 1);
    writeTga("model/b.tga", 4, 4, 32, 2);
    writeTga("model/c.tga", 2, 3, 24, 3);
    writeTga("model/d.tga", 16, 16, 24, 4);
    writeTga("model/e.tga", 32, 8, 32, 5);
    // Cube maps: "sky" too small to be turned, "cube" the smallest that is,
    // "big" at 32 bits, "wide" with faces that are not square, and "mixed",
    // whose bottom face is smaller than the others.
    writeCube("sky", 4, 4, 24);
    writeCube("cube", 8, 8, 24);
    writeCube("big", 16, 16, 32);
    for (int i = 0; i < 6; i++) {
        char name[64];
        snprintf(name, sizeof name, "model/wide_%s.tga", cubeFaces[i]);
        writeTga(name, 16, 8, 24, i);
    }
    writeCube("mixed", 16, 8, 24);
    writeText("model/child.mod", "version 1.0\npoints\n1 0 0 0\n2 1 0 0\n3 0 1 0\n"
                                 "layer main 1 1 1 singlesided\ntriangles\n2 1 2 3\n");
    writeScene();
    return fuzzFolder;
}

// ---- token reader -----------------------------------------------------------

// The lines of the bytes as the token reader's syntax defines them, worked
// out here on their own: pieces of at most 1,023 bytes through a line feed,
// each up to its first zero byte, trailing control characters dropped; then
// the tokens of each piece.
typedef struct ExpectedLines {
    const uint8_t *data;
    size_t size, at;
    int lineNumber;
    const char *commentChars;
    int commentCount;
    int count;
    char text[TOK_MAX_TOKENS][TOK_TOKEN_SIZE];
} ExpectedLines;

static int isExpectedComment(const ExpectedLines *m, char c) {
    for (int i = 0; i < m->commentCount; i++)
        if (m->commentChars[i] == c) return 1;
    return 0;
}

static void splitExpected(ExpectedLines *m, const char *line) {
    m->count = 0;
    if (!line[0] || isExpectedComment(m, line[0])) return;
    const char *p = line;
    while (m->count < TOK_MAX_TOKENS) {
        while (*p == ' ' || *p == '\t') p++;
        if (!*p) return;
        const char *start = p;
        size_t n;
        if (*p == '"') {
            start = ++p;
            while (*p && *p != '"') p++;
            n = (size_t)(p - start);
            if (*p) p++;
        } else {
            while (*p && *p != ' ' && *p != '\t') p++;
            n = (size_t)(p - start);
        }
        if (n == 0) return; // an empty quoted token ends the line's tokens
        if (n > TOK_TOKEN_SIZE - 1) n = TOK_TOKEN_SIZE - 1;
        memcpy(m->text[m->count], start, n);
        m->text[m->count][n] = 0;
        m->count++;
    }
}

// Moves to the next line that has tokens; 0 when the bytes hold no more.
static int nextExpectedLine(ExpectedLines *m) {
    static char line[TOK_LINE_SIZE];
    while (m->at < m->size) {
        size_t take = m->size - m->at;
        if (take > TOK_LINE_SIZE - 1) take = TOK_LINE_SIZE - 1;
        const uint8_t *feed = (const uint8_t *)memchr(m->data + m->at, '\n', take);
        if (feed) take = (size_t)(feed - (m->data + m->at)) + 1;
        memcpy(line, m->data + m->at, take);
        line[take] = 0;
        m->at += take;
        m->lineNumber++;
        size_t n = strlen(line);
        while (n > 0 && (unsigned char)line[n - 1] < 32) line[--n] = 0;
        splitExpected(m, line);
        if (m->count > 0) return 1;
    }
    return 0;
}

// The kind a token's characters give it, and its values: atoi's reading
// (held within the int range) and atof's rounded to single precision.
static int expectedKind(const char *s) {
    if (s[strspn(s, "-.0123456789")]) return TOKEN_STRING;
    const char *point = strchr(s, '.');
    if (!point) return TOKEN_INT;
    return strchr(point + 1, '.') ? TOKEN_STRING : TOKEN_FLOAT;
}

static int expectedInt(const char *s) {
    long v = strtol(s, nullptr, 10);
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v;
}

typedef struct TokenRun {
    ExpectedLines expected;
    const char *path;
    int lines;
    int abortAt; // the handler call that aborts the parse, 0 for none
} TokenRun;

static void checkTokenLine(void *user) {
    TokenRun *run = (TokenRun *)user;
    ExpectedLines *m = &run->expected;
    FUZZ_CHECK(nextExpectedLine(m));
    run->lines++;
    FUZZ_CHECK(tokLineNumber() == m->lineNumber);
    FUZZ_CHECK(tokFileName() && strcmp(tokFileName(), run->path) == 0);
    int n = tokCount();
    FUZZ_CHECK(n == m->count);
    FUZZ_CHECK(!tokString(-1) && !tokString(n) && !tokIs(m->text[0], -1));
    for (int i = 0; i < n; i++) {
        const char *s = tokString(i);
        FUZZ_CHECK(s && strcmp(s, m->text[i]) == 0);
        FUZZ_CHECK(tokIs(m->text[i], i));
        int kind = expectedKind(s);
        FUZZ_CHECK(tokIsInt(i) == (kind == TOKEN_INT));
        FUZZ_CHECK(tokIsFloat(i) == (kind == TOKEN_FLOAT));
        FUZZ_CHECK(tokIsString(i) == (kind == TOKEN_STRING));
        int intValue = kind == TOKEN_INT ? expectedInt(s) : 0;
        float floatValue = kind == TOKEN_INT     ? (float)intValue
                           : kind == TOKEN_FLOAT ? (float)strtod(s, nullptr)
                                                 : 0.0f;
        float got = tokFloat(i);
        FUZZ_CHECK(tokInt(i) == intValue);
        FUZZ_CHECK(memcmp(&got, &floatValue, sizeof got) == 0);
    }
    if (run->lines == run->abortAt) tokAbort();
}

// A line of plain numbers taken by its values alone: they are the values
// of the bytes' own line, token by token.
static int checkTokenValues(void *user, const TokenValues *values) {
    TokenRun *run = (TokenRun *)user;
    ExpectedLines *m = &run->expected;
    FUZZ_CHECK(nextExpectedLine(m));
    run->lines++;
    FUZZ_CHECK(tokLineNumber() == m->lineNumber && tokCount() == 0);
    FUZZ_CHECK(values->count == m->count);
    for (int i = 0; i < values->count; i++) {
        int kind = expectedKind(m->text[i]);
        FUZZ_CHECK(kind != TOKEN_STRING && values->kind[i] == kind);
        int intValue = kind == TOKEN_INT ? expectedInt(m->text[i]) : 0;
        float floatValue = kind == TOKEN_INT ? (float)intValue : (float)strtod(m->text[i], nullptr);
        FUZZ_CHECK(values->intValue[i] == intValue);
        FUZZ_CHECK(memcmp(&values->floatValue[i], &floatValue, sizeof floatValue) == 0);
    }
    if (run->lines == run->abortAt) tokAbort();
    return 1;
}

// One parse of the scratch file "tokens.txt", with the lines of plain
// numbers taken by their values when withValues is set; the number of lines
// handled.
static int runTokens(const uint8_t *data, size_t size, const char *commentChars, int commentCount,
                     int abortAt, int withValues = 0) {
    static TokenRun run;
    memset(&run, 0, sizeof run);
    run.expected.data = data;
    run.expected.size = size;
    run.expected.commentChars = commentChars;
    run.expected.commentCount = commentCount;
    run.path = fuzzScratchPath("tokens.txt");
    run.abortAt = abortAt;
    int ok = tokParseFileWithin(run.path, commentChars, commentCount, checkTokenLine,
                                withValues ? checkTokenValues : nullptr, &run, 0, nullptr);
    if (abortAt && run.lines >= abortAt) {
        FUZZ_CHECK(!ok && run.lines == abortAt);
    } else {
        // Every line with tokens reached the handler, and no other.
        FUZZ_CHECK(ok && !nextExpectedLine(&run.expected));
    }
    // Outside a parse the accessors answer nothing.
    FUZZ_CHECK(tokCount() == 0 && !tokString(0) && tokLineNumber() == 0 && !tokFileName());
    return run.lines;
}

int fuzzTokens(const uint8_t *data, size_t size) {
    fuzzWriteFile("tokens.txt", data, size);
    runTokens(data, size, "#", 1, 0);
    int lines = runTokens(data, size, nullptr, 0, 0);
    if (lines > 1) runTokens(data, size, nullptr, 0, (lines + 1) / 2);
    // Lines of plain numbers read in one pass give the same lines and values.
    runTokens(data, size, "#", 1, 0, 1);
    if (lines > 1) runTokens(data, size, "#", 1, (lines + 1) / 2, 1);
    FUZZ_CHECK(fileOpenFiles() == 0);
    return 0;
}

// ---- model loader -----------------------------------------------------------

static int finite3(const float *v) {
    return isfinite(v[0]) && isfinite(v[1]) && isfinite(v[2]);
}

// Where the pixel of row y, column x of a w x h face goes when the loader
// turns it: right a quarter turn counter-clockwise, left a quarter turn
// clockwise, back and bottom a half turn; 0 for the faces that stay.
static int turnedPlace(int face, int w, int h, int x, int y, int *row, int *col) {
    switch (face) {
        case 0:
            *row = h - 1 - x, *col = y;
            return 1;
        case 1:
            *row = x, *col = w - 1 - y;
            return 1;
        case 2:
        case 5:
            *row = h - 1 - y, *col = w - 1 - x;
            return 1;
        default:
            return 0;
    }
}

// The cache entry whose pixels a cube map's face holds: the plain entry of
// its file, or the turned one kept beside it.
static const CachedImage *faceEntry(const char *path, const unsigned char *pixels) {
    MDL_FOR_EACH(CachedImage, entry, &mdlImageCache) {
        if (entry->rgb == pixels && strcmp(entry->path, path) == 0) return entry;
    }
    return nullptr;
}

// A cube map's face holds its file's pixels, turned exactly when the face is
// large and square enough and of the picture's size, whatever else the cache
// holds of the file: a turn by another pair, a second turn of shared pixels,
// or a face left unturned shows.
static void checkCubeFace(Model *model, const ImageData *picture, int face) {
    const char *base = mdlMakeFilePath(model, picture->fileName);
    FUZZ_CHECK(base);
    char path[1100];
    snprintf(path, sizeof path, "%s_%s.tga", base, cubeFaces[face]);
    const CachedImage *cached = faceEntry(path, mdlCubeFace(picture, face));
    FUZZ_CHECK(cached && cached->refCount >= 1);
    const char *error = nullptr;
    TgaImage *file = nivoReadTGA(path, &error);
    FUZZ_CHECK(file && file->width == cached->width && file->height == cached->height);
    int w = file->width, h = file->height, row = 0, col = 0;
    int square = face != 0 && face != 1 ? 1 : w == h;
    int turns = w >= 8 && h >= 8 && square && w == picture->width && h == picture->height &&
                turnedPlace(face, w, h, 0, 0, &row, &col);
    int same = 1;
    for (int y = 0; y < h && same; y++)
        for (int x = 0; x < w && same; x++) {
            if (turns) {
                turnedPlace(face, w, h, x, y, &row, &col);
            } else {
                row = y, col = x;
            }
            same = memcmp(cached->rgb + ((size_t)row * w + col) * 3,
                          file->pixels + ((size_t)y * w + x) * 3, 3) == 0;
        }
    FUZZ_CHECK(same);
    nivoFreeTGA(file);
}

// A picture that holds pixels holds them from the cache entry of its file.
static void checkPicture(Model *model, const ImageData *picture, int normalMap) {
    if (!picture->rgb) return;
    const char *path = mdlMakeFilePath(model, picture->fileName);
    FUZZ_CHECK(path);
    const CachedImage *cached = mdlFindCachedImage(path);
    FUZZ_CHECK(cached && cached->refCount >= 1);
    FUZZ_CHECK(picture->rgb == (normalMap ? cached->normalMap : cached->rgb));
    FUZZ_CHECK(picture->width == cached->width && picture->height == cached->height);
}

// What must hold of every model of a loaded tree; the strip and line-strip
// vertices of the tree, counted once per pass and twice in mirror layers.
static long checkLoadedModel(Model *model) {
    long vertices = 0;
    mdlRecomputeBounds(model);
    int boxFinite = finite3(model->boundsMin) && finite3(model->boundsMax);
    MDL_FOR_EACH(Point, p, &model->points) {
        const float at[3] = {p->x, p->y, p->z};
        if (!boxFinite || !finite3(at)) continue;
        for (int k = 0; k < 3; k++)
            FUZZ_CHECK(model->boundsMin[k] <= at[k] && at[k] <= model->boundsMax[k]);
    }
    MDL_FOR_EACH(Layer, layer, &model->layers) {
        long layerVertices = 0;
        MDL_FOR_EACH(Strip, strip, &layer->strips) {
            for (int i = 0; i < strip->count; i++)
                FUZZ_CHECK(mdlFindPoint(model, strip->points[i]) != nullptr);
            layerVertices += strip->count;
        }
        MDL_FOR_EACH(LineStrip, line, &layer->lineStrips) {
            for (int i = 0; i < line->count; i++)
                FUZZ_CHECK(mdlFindPoint(model, line->points[i]) != nullptr);
            layerVertices += line->count;
        }
        vertices += layer->mirror ? 2 * layerVertices : layerVertices;
        MDL_FOR_EACH(Image, image, &layer->images) {
            checkPicture(model, &image->main, image->kind == IMAGE_NORMAL);
            checkPicture(model, &image->mirror, 0);
            checkPicture(model, &image->alpha, 0);
            if (image->kind == IMAGE_CUBEMAP && mdlCubeFace(&image->main, 0))
                for (int face = 0; face < 6; face++) checkCubeFace(model, &image->main, face);
        }
    }
    MDL_FOR_EACH(ChildLink, link, &model->children) {
        FUZZ_CHECK(link->model && link->model->parent == model);
        vertices += checkLoadedModel(link->model);
    }
    return vertices;
}

// The checksum of the scratch model's load with data lines of plain numbers
// taken in one pass (fast) or through the token reader.
static MdlSum loadSum(int fast) {
    int before = mdlUseFastLines(fast);
    MdlSumStart start = mdlSumStart();
    Model *model = mdlLoadModel(fuzzScratchPath("model/fuzz.mod"), 0, nullptr);
    MdlSum sum = mdlSumLoad(model, start, nullptr);
    if (model) mdlFreeModel(model);
    mdlUseFastLines(before);
    return sum;
}

int fuzzModel(const uint8_t *data, size_t size) {
    fuzzWriteFile("model/fuzz.mod", data, size);
    // Both ways of reading a data line give the same tree and message; the
    // checks below change the boxes, so the sum comes first.
    MdlSum tokens = loadSum(0);
    MdlSumStart start = mdlSumStart();
    Model *model = mdlLoadModel(fuzzScratchPath("model/fuzz.mod"), 0, nullptr);
    MdlSum fast = mdlSumLoad(model, start, nullptr);
    for (int i = 0; i < MDL_SUM_PARTS; i++) {
        if (tokens.part[i] == fast.part[i]) continue;
        fprintf(stderr, "the %s differ between the two ways of reading data lines\n",
                mdlSumPartName(i));
        FUZZ_CHECK(tokens.part[i] == fast.part[i]);
    }
    const char *message = mdlGetLastError();
    FUZZ_CHECK(!message || strlen(message) <= MDL_MESSAGE_MAX);
    if (model) {
        long vertices = checkLoadedModel(model);
        FUZZ_CHECK(mdlCountRenderVertices(model) >= vertices);
        mdlExtendBoundsMirrored(model);
        mdlPointCount(model);
        mdlFreeModel(model);
    }
    FUZZ_CHECK(nivoTableCount(&mdlImageCache) == 0);
    FUZZ_CHECK(fileOpenFiles() == 0);
    return 0;
}

// ---- TGA reader -------------------------------------------------------------

// The format's own reading of the bytes: the message of the failure (with
// "%s" for the path), or null for a picture whose pixels start at *pixelsAt.
static const char *tgaFailure(const uint8_t *d, size_t size, size_t *pixelsAt) {
    if (size < 18) return "TGA read failed: %s";
    if (d[2] != 2) return "TGA file is not type 2 (true color, uncompressed): %s";
    size_t at = 18 + (size_t)d[0];
    if (size < at) return "TGA read failed: %s";
    if (d[1] == 1) at += (size_t)(d[5] | d[6] << 8) * ((d[7] + 7) / 8);
    if (d[16] != 24 && d[16] != 32) return "TGA image is not 24 or 32 bits per pixel: %s";
    size_t raw = (size_t)(d[12] | d[13] << 8) * (size_t)(d[14] | d[15] << 8) * (d[16] / 8);
    if (raw > (size > at ? size - at : 0)) return "TGA read failed: %s";
    *pixelsAt = at;
    return nullptr;
}

// The file at path, whose bytes these are, read with the byte shuffles or
// byte by byte, against the format's own reading.
static void checkTga(const uint8_t *data, size_t size, char *path, int shuffles) {
    size_t pixelsAt = 0;
    const char *failure = tgaFailure(data, size, &pixelsAt);
    int before = nivoTgaUseShuffles(shuffles);
    const char *error = nullptr;
    TgaImage *image = nivoReadTGA(path, &error);
    nivoTgaUseShuffles(before);
    FUZZ_CHECK((image == nullptr) == (failure != nullptr));
    if (image) {
        int width = data[12] | data[13] << 8, height = data[14] | data[15] << 8;
        int bytesPerPixel = data[16] / 8;
        FUZZ_CHECK(image->width == width && image->height == height);
        FUZZ_CHECK(image->bitsPerPixel == data[16]);
        FUZZ_CHECK(image->rgbSize == width * height * 3);
        FUZZ_CHECK(image->xOrigin == (data[8] | data[9] << 8));
        FUZZ_CHECK(image->yOrigin == (data[10] | data[11] << 8));
        // The identification field as text: its bytes up to a zero byte.
        size_t idLength = strnlen((const char *)data + 18, data[0]);
        FUZZ_CHECK(strlen(image->id) == idLength && memcmp(image->id, data + 18, idLength) == 0);
        // Stored rows in reverse order, each pixel's blue, green, red as red,
        // green, blue.
        const uint8_t *stored = data + pixelsAt;
        for (int y = 0; y < height; y++) {
            const uint8_t *in = stored + (size_t)(height - 1 - y) * width * bytesPerPixel;
            const unsigned char *out = image->pixels + (size_t)y * width * 3;
            for (int x = 0; x < width; x++, in += bytesPerPixel, out += 3)
                FUZZ_CHECK(out[0] == in[2] && out[1] == in[1] && out[2] == in[0]);
        }
        nivoFreeTGA(image);
    } else {
        char expected[1024];
        snprintf(expected, sizeof expected, failure, path);
        FUZZ_CHECK(error && strcmp(error, expected) == 0);
    }
}

int fuzzTga(const uint8_t *data, size_t size) {
    fuzzWriteFile("tga/fuzz.tga", data, size);
    char path[1024];
    snprintf(path, sizeof path, "%s", fuzzScratchPath("tga/fuzz.tga"));
    checkTga(data, size, path, 1);
    checkTga(data, size, path, 0);
    return 0;
}

// ---- kit records and saved state
// ----------------------------------------------

// The placed flags in post-order, as the state packs them.
static int collectPlaced(const KitRecord *first, unsigned char *out, int at, int max) {
    for (const KitRecord *r = first; r; r = r->nextSibling) {
        at = collectPlaced(r->firstChild, out, at, max);
        if (at < max) out[at] = (unsigned char)r->placed;
        at++;
    }
    return at;
}

static void placeEveryThird(KitRecord *first, int *counter) {
    for (KitRecord *r = first; r; r = r->nextSibling) {
        placeEveryThird(r->firstChild, counter);
        r->placed = (*counter)++ % 3 == 0;
    }
}

static void readKitTree(const char *folder) {
    appSetDefaults();
    app.modelFolder = app.appFolder = folder;
    appStartDatabase();
    tokParseFile(appKitPath("database.tcl"), "#", 1, appDatabaseLine, &app);
}

static int endsInBrace(const char *s) {
    size_t n = strlen(s);
    return n > 0 && s[n - 1] == '}';
}

// The keys of the file's record lines, read by a parse of its own: a line
// of "{" and at least one more token, a display name that closes with a
// token ending in "}" (the first without its opening brace), and a key of at
// most 63 characters after it.
static void collectRecordKey(void *user) {
    std::vector<std::string> *keys = (std::vector<std::string> *)user;
    int count = tokCount();
    if (!tokIs("{", 0) || count < 2) return;
    int last = 1;
    while (last < count && !endsInBrace(last == 1 ? tokString(1) + 1 : tokString(last))) last++;
    if (last + 1 < count && strlen(tokString(last + 1)) <= KIT_TEXT_MAX)
        keys->push_back(tokString(last + 1));
}

// Every record below its parent carries the parent's key (or "root" below
// the root, the key under which the file's first records go), texts within
// their fields; the keys in pre-order are appended to `order`.
static void checkRecords(const KitRecord *first, const KitRecord *parent,
                         std::vector<std::string> *order) {
    for (const KitRecord *r = first; r; r = r->nextSibling) {
        FUZZ_CHECK(r->name && r->key && r->parentKey);
        FUZZ_CHECK(strlen(r->name) <= KIT_TEXT_MAX && strlen(r->key) <= KIT_TEXT_MAX);
        if (!parent)
            FUZZ_CHECK(strcmp(r->parentKey, "root") == 0);
        else
            FUZZ_CHECK(strcmp(r->parentKey, parent->key) == 0 ||
                       (parent == app.root && strcmp(r->parentKey, "root") == 0));
        order->push_back(r->key);
        checkRecords(r->firstChild, r, order);
    }
}

int fuzzDatabase(const uint8_t *data, size_t size) {
    static char kitFolder[1024];
    snprintf(kitFolder, sizeof kitFolder, "%s", fuzzScratchPath("kit"));
    const uint8_t *zero = (const uint8_t *)memchr(data, 0, size);
    size_t databaseSize = zero ? (size_t)(zero - data) : size;
    fuzzWriteFile("kit/falvane/database.tcl", data, databaseSize);
    if (zero)
        fuzzWriteFile("kit/falvane/saved_state.dat", zero + 1, size - databaseSize - 1);
    else
        remove(fuzzScratchPath("kit/falvane/saved_state.dat"));

    readKitTree(kitFolder);
    std::vector<std::string> keys;
    tokParseFile(appKitPath("database.tcl"), "#", 1, collectRecordKey, &keys);
    // Every record line became one record of the tree: the parent key it
    // goes under always names a record read before it.
    int records = appRecordCount(app.root);
    FUZZ_CHECK(records == (int)keys.size());
    std::vector<std::string> order;
    checkRecords(app.root, nullptr, &order);
    FUZZ_CHECK(app.root == nullptr || app.root->nextSibling == nullptr);
    // With keys that name one record each ("root" names the root whatever
    // its key), the tree in pre-order is the file's order.
    std::unordered_set<std::string> seen;
    int distinct = 1;
    for (size_t i = 0; i < keys.size() && distinct; i++)
        distinct = seen.insert(keys[i]).second && (i == 0 || keys[i] != "root");
    if (distinct) FUZZ_CHECK(order == keys);

    // Whatever the file held, a load leaves the tree whole and usable.
    appLoadState();
    FUZZ_CHECK(appRecordCount(app.root) == records);
    if (app.root) {
        int counter = 0;
        placeEveryThird(app.root, &counter);
        app.difficulty = 3;
        int saved = appSaveState();
        FUZZ_CHECK(saved == (records <= APP_STATE_MAX_RECORDS));
        static unsigned char before[APP_STATE_SIZE], after[APP_STATE_SIZE];
        int n = collectPlaced(app.root, before, 0, APP_STATE_SIZE);
        FUZZ_CHECK(n == records);
        appClearPlaced(app.root);
        app.difficulty = 0;
        appLoadState();
        if (saved) {
            // Every flag below the root and the difficulty come back.
            FUZZ_CHECK(app.difficulty == 3);
            FUZZ_CHECK(collectPlaced(app.root, after, 0, APP_STATE_SIZE) == n);
            FUZZ_CHECK(memcmp(before, after, (size_t)(n - 1)) == 0);
            FUZZ_CHECK(after[n - 1] == 0);
            // A second round trip gives the same bytes.
            int size1 = 0, size2 = 0;
            unsigned char *first = fileReadAll(appKitPath(APP_STATE_FILE), &size1);
            FUZZ_CHECK(appSaveState() == 1);
            unsigned char *second = fileReadAll(appKitPath(APP_STATE_FILE), &size2);
            FUZZ_CHECK(first && second && size1 == size2 && memcmp(first, second, size1) == 0);
            FUZZ_CHECK(size1 == records + 2);
            free(first);
            free(second);
        }
    }
    appFreeRecords(app.root);
    app.root = nullptr;
    FUZZ_CHECK(fileOpenFiles() == 0);
    return 0;
}

// ---- actions
// ------------------------------------------------------------------

// The step lines of the file by action, read by a parse of its own: a header
// ("{", two tokens, a count above 0) starts the next action; a step line
// names its kind by token 1 and has exactly that kind's number of tokens.
typedef struct StepLines {
    int action;
    std::vector<std::pair<int, std::string>> steps[APP_MAX_ACTIONS];
} StepLines;

static void collectStepLine(void *user) {
    // By kind: its word and its number of tokens.
    static const char *const words[] = {nullptr, "xyz",       "txyz", "axis",
                                        "also",  "noreverse", "move"};
    static const int tokens[] = {0, 10, 11, 12, 4, 4, 10};
    StepLines *lines = (StepLines *)user;
    int count = tokCount();
    if (tokIs("set", 0)) return;
    if (tokIs("{", 0) && count == 4 && tokIsInt(3) && tokInt(3) > 0) {
        lines->action++;
        return;
    }
    if (lines->action < 0 || lines->action >= APP_MAX_ACTIONS) return;
    for (int kind = STEP_XYZ; kind <= STEP_MOVE; kind++)
        if (tokIs(words[kind], 1) && count == tokens[kind])
            lines->steps[lines->action].push_back({kind, tokString(2)});
}

// 1 when the renderer's scene has a model that a step of this object moves:
// its own name, or its loose model's.
static int inScene(const char *objectName) {
    char loose[300];
    snprintf(loose, sizeof loose, "l_%s", objectName);
    if (strcmp(objectName, "scene") == 0) return 1;
    for (const char *part : fuzzSceneParts)
        if (strcmp(objectName, part) == 0 || strcmp(loose, part) == 0) return 1;
    return 0;
}

// Every step of every action set going in a direction with its clock a
// little behind, then one animation step. A step stays within its states
// and its progress within 0..1; a marker, or a step whose model is not in
// the scene, does nothing.
static void playAll(int state, float behind) {
    float now = (float)appNow();
    for (int i = 0; i < APP_MAX_ACTIONS; i++)
        for (ActionStep *s = app.actions[i]; s; s = s->next) {
            if (state) s->state = state;
            s->lastTime = now - behind;
            s->waited = 0;
        }
    static std::vector<std::pair<int, float>> before;
    before.clear();
    for (int i = 0; i < APP_MAX_ACTIONS; i++)
        for (ActionStep *s = app.actions[i]; s; s = s->next)
            before.push_back({s->state, s->progress});
    appAnimateActions();
    size_t at = 0;
    for (int i = 0; i < APP_MAX_ACTIONS; i++)
        for (ActionStep *s = app.actions[i]; s; s = s->next, at++) {
            FUZZ_CHECK(s->state >= STEP_AT_START && s->state <= STEP_BACKWARDS);
            FUZZ_CHECK(s->progress >= 0.0f && s->progress <= 1.0f);
            if (s->kind == STEP_NOREVERSE || !inScene(s->objectName))
                FUZZ_CHECK(s->state == before[at].first && s->progress == before[at].second);
        }
}

int fuzzActions(const uint8_t *data, size_t size) {
    fuzzWriteFile("kit/falvane/actions.tcl", data, size);
    appSetDefaults();
    app.modelFolder = app.appFolder = fuzzScratchFolder();
    mdlInit(&app.renderer);
    FUZZ_CHECK(mdlOpenModel(&app.renderer, fuzzScratchPath("scene/scene.mod"), 0, nullptr) != 0);

    appStartActions();
    char path[1024];
    snprintf(path, sizeof path, "%s", fuzzScratchPath("kit/falvane/actions.tcl"));
    tokParseFile(path, "#", 1, appActionsLine, &app);
    static StepLines lines;
    lines.action = -1;
    for (auto &steps : lines.steps) steps.clear();
    tokParseFile(path, "#", 1, collectStepLine, &lines);
    // Each action holds its step lines in file order, each step at its start;
    // the actions counted are those that got a step.
    int filled = 0;
    for (int i = 0; i < APP_MAX_ACTIONS; i++) {
        size_t n = 0;
        for (ActionStep *s = app.actions[i]; s; s = s->next, n++) {
            FUZZ_CHECK(n < lines.steps[i].size());
            FUZZ_CHECK(s->kind == lines.steps[i][n].first);
            FUZZ_CHECK(s->objectName && lines.steps[i][n].second == s->objectName);
            FUZZ_CHECK(s->state == STEP_AT_START && s->progress == 0.0f);
        }
        FUZZ_CHECK(n == lines.steps[i].size());
        filled += n > 0;
    }
    FUZZ_CHECK(app.actionCount == filled);
    appScaleActionDelays();

    playAll(STEP_FORWARDS, 300);
    playAll(0, 700);
    playAll(0, 5000);
    playAll(STEP_BACKWARDS, 400);
    playAll(0, 6000);
    appResetActions();
    for (int i = 0; i < APP_MAX_ACTIONS; i++)
        for (ActionStep *s = app.actions[i]; s; s = s->next)
            FUZZ_CHECK(s->state == STEP_AT_START && s->progress == 0.0f);

    appFreeActions();
    mdlShutdown(&app.renderer);
    FUZZ_CHECK(nivoTableCount(&mdlImageCache) == 0);
    FUZZ_CHECK(fileOpenFiles() == 0);
    return 0;
}
