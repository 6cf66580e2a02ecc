#include "fuzz/fuzz_entries.h"

#include "app/actions.h"
#include "app/app.h"
#include "app/kitdb.h"
#include "app/state.h"
#include "core/file.h"
#include "core/tga.h"
#include "core/tok.h"
#include "model/bounds.h"
#include "model/image.h"
#include "model/load.h"
#include "render/render.h"

#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// A failed check is a finding: the fuzzer reports the input that made it.
#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);               \
            abort();                                                                               \
        }                                                                                          \
    } while (0)

static char fuzzFolder[512];

static int removeEntry(const char *path, const struct stat *, int, struct FTW *) {
    remove(path);
    return 0;
}

static void removeScratch(void) {
    if (fuzzFolder[0]) nftw(fuzzFolder, removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// "<folder>/<name>" in one of four rotating buffers.
static const char *scratchPath(const char *name) {
    static char buffers[4][1024];
    static int next;
    char *out = buffers[next++ & 3];
    snprintf(out, sizeof buffers[0], "%s/%s", fuzzScratchFolder(), name);
    return out;
}

static void writeFile(const char *name, const void *bytes, size_t size) {
    FUZZ_CHECK(fileWriteAll(scratchPath(name), size ? bytes : "", (int)size));
}

static void writeText(const char *name, const char *text) {
    writeFile(name, text, strlen(text));
}

// An uncompressed TGA of width x height pixels of one colour.
static void writeTga(const char *name, int width, int height, int bits) {
    int bytesPerPixel = bits / 8;
    size_t size = 18 + (size_t)width * height * bytesPerPixel;
    unsigned char *b = (unsigned char *)calloc(1, size);
    b[2] = 2;
    b[12] = (unsigned char)width;
    b[14] = (unsigned char)height;
    b[16] = (unsigned char)bits;
    for (size_t i = 18; i < size; i++) b[i] = (unsigned char)(i * 37);
    writeFile(name, b, size);
    free(b);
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
    static const char *const folders[] = {"model", "kit", "kit/falvane", "scene", "tga"};
    for (const char *sub : folders) {
        char path[1024];
        snprintf(path, sizeof path, "%s/%s", fuzzFolder, sub);
        FUZZ_CHECK(mkdir(path, 0700) == 0);
    }
    fileInitSlots();
    // Pictures a model line may name: 24 and 32 bits, and the six faces of
    // the cube map "sky".
    writeTga("model/a.tga", 4, 4, 24);
    writeTga("model/b.tga", 4, 4, 32);
    writeTga("model/c.tga", 2, 3, 24);
    static const char *const faces[] = {"right", "left", "back", "front", "top", "bottom"};
    for (const char *face : faces) {
        char name[64];
        snprintf(name, sizeof name, "model/sky_%s.tga", face);
        writeTga(name, 4, 4, 24);
    }
    writeText("model/child.mod", "version 1.0\npoints\n1 0 0 0\n2 1 0 0\n3 0 1 0\n"
                                 "layer main 1 1 1 singlesided\ntriangles\n2 1 2 3\n");
    writeScene();
    return fuzzFolder;
}

// ---- token reader -----------------------------------------------------------

static void touchTokens(void *user) {
    long *sum = (long *)user;
    int n = tokCount();
    FUZZ_CHECK(n >= 1 && n <= TOK_MAX_TOKENS);
    FUZZ_CHECK(tokLineNumber() >= 1);
    FUZZ_CHECK(tokFileName() != nullptr);
    for (int i = -1; i <= n; i++) {
        const char *s = tokString(i);
        FUZZ_CHECK((s != nullptr) == (i >= 0 && i < n));
        if (s) {
            size_t len = strlen(s);
            FUZZ_CHECK(len >= 1 && len < TOK_TOKEN_SIZE);
            FUZZ_CHECK(tokIs(s, i));
            FUZZ_CHECK(tokIsInt(i) + tokIsFloat(i) + tokIsString(i) == 1);
            *sum += (long)len + s[len - 1];
        }
        *sum += (long)tokInt(i) + (tokFloat(i) > 0);
    }
}

int fuzzTokens(const uint8_t *data, size_t size) {
    writeFile("tokens.txt", data, size);
    long sum = 0;
    tokParseFile(scratchPath("tokens.txt"), "#", 1, touchTokens, &sum);
    tokParseFile(scratchPath("tokens.txt"), nullptr, 0, touchTokens, &sum);
    FUZZ_CHECK(fileOpenFiles() == 0);
    return 0;
}

// ---- model loader -----------------------------------------------------------

int fuzzModel(const uint8_t *data, size_t size) {
    writeFile("model/fuzz.mod", data, size);
    Model *model = mdlLoadModel(scratchPath("model/fuzz.mod"), 0, nullptr);
    if (model) {
        mdlRecomputeBounds(model);
        mdlExtendBoundsMirrored(model);
        mdlCountRenderVertices(model);
        mdlPointCount(model);
        mdlFreeModel(model);
    }
    FUZZ_CHECK(nivoTableCount(&mdlImageCache) == 0);
    FUZZ_CHECK(fileOpenFiles() == 0);
    return 0;
}

// ---- TGA reader -------------------------------------------------------------

int fuzzTga(const uint8_t *data, size_t size) {
    writeFile("tga/fuzz.tga", data, size);
    char path[1024];
    snprintf(path, sizeof path, "%s", scratchPath("tga/fuzz.tga"));
    const char *error = nullptr;
    TgaImage *image = nivoReadTGA(path, &error);
    if (image) {
        FUZZ_CHECK(image->width >= 0 && image->height >= 0);
        FUZZ_CHECK(image->rgbSize == image->width * image->height * 3);
        FUZZ_CHECK(image->bitsPerPixel == 24 || image->bitsPerPixel == 32);
        FUZZ_CHECK(strlen(image->id) < sizeof image->id);
        unsigned sum = 0;
        for (int i = 0; i < image->rgbSize; i++) sum += image->pixels[i];
        (void)sum;
        nivoFreeTGA(image);
    } else {
        FUZZ_CHECK(error && error[0]);
    }
    return 0;
}

// ---- kit records and saved state ----------------------------------------------

static void freeRecords(KitRecord *first) {
    while (first) {
        KitRecord *next = first->nextSibling;
        freeRecords(first->firstChild);
        free(first->name);
        free(first->key);
        free(first->parentKey);
        free(first);
        first = next;
    }
}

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

int fuzzDatabase(const uint8_t *data, size_t size) {
    static char kitFolder[1024];
    snprintf(kitFolder, sizeof kitFolder, "%s", scratchPath("kit"));
    const uint8_t *zero = (const uint8_t *)memchr(data, 0, size);
    size_t databaseSize = zero ? (size_t)(zero - data) : size;
    writeFile("kit/falvane/database.tcl", data, databaseSize);
    if (zero)
        writeFile("kit/falvane/saved_state.dat", zero + 1, size - databaseSize - 1);
    else
        remove(scratchPath("kit/falvane/saved_state.dat"));

    readKitTree(kitFolder);
    // Whatever the file held, a load leaves the tree whole and usable.
    appLoadState();
    int records = appRecordCount(app.root);
    FUZZ_CHECK(appRecordCount(app.root) == records);

    if (app.root) {
        int counter = 0;
        placeEveryThird(app.root, &counter);
        app.difficulty = 3;
        int saved = appSaveState();
        FUZZ_CHECK(saved == (records <= APP_STATE_MAX_RECORDS));
        static unsigned char before[APP_STATE_SIZE], after[APP_STATE_SIZE];
        int n = collectPlaced(app.root, before, 0, APP_STATE_SIZE);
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
            free(first);
            free(second);
        }
    }
    freeRecords(app.root);
    app.root = nullptr;
    FUZZ_CHECK(fileOpenFiles() == 0);
    return 0;
}

// ---- actions ------------------------------------------------------------------

static void freeActions(void) {
    for (int i = 0; i < APP_MAX_ACTIONS; i++) {
        ActionStep *s = app.actions[i];
        while (s) {
            ActionStep *next = s->next;
            free(s->objectName);
            free(s);
            s = next;
        }
        app.actions[i] = nullptr;
    }
    app.actionCount = 0;
}

// Every step of every action set going in a direction with its clock a
// little behind, then one animation step.
static void playAll(int state, float behind) {
    float now = (float)appNow();
    for (int i = 0; i < app.actionCount; i++)
        for (ActionStep *s = app.actions[i]; s; s = s->next) {
            if (state) s->state = state;
            s->lastTime = now - behind;
            s->waited = 0;
        }
    appAnimateActions();
}

int fuzzActions(const uint8_t *data, size_t size) {
    writeFile("kit/falvane/actions.tcl", data, size);
    appSetDefaults();
    app.modelFolder = app.appFolder = fuzzScratchFolder();
    mdlInit(&app.renderer);
    FUZZ_CHECK(mdlOpenModel(&app.renderer, scratchPath("scene/scene.mod"), 0, nullptr) != 0);

    appStartActions();
    char path[1024];
    snprintf(path, sizeof path, "%s", scratchPath("kit/falvane/actions.tcl"));
    tokParseFile(path, "#", 1, appActionsLine, &app);
    appScaleActionDelays();
    FUZZ_CHECK(app.actionCount >= 0 && app.actionCount <= APP_MAX_ACTIONS);

    playAll(STEP_FORWARDS, 300);
    playAll(0, 700);
    playAll(0, 5000);
    playAll(STEP_BACKWARDS, 400);
    playAll(0, 6000);
    appResetActions();

    freeActions();
    mdlShutdown(&app.renderer);
    FUZZ_CHECK(nivoTableCount(&mdlImageCache) == 0);
    FUZZ_CHECK(fileOpenFiles() == 0);
    return 0;
}
