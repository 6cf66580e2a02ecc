// state: "saved_state.dat" (written through a temporary and a rename) and
// the four sound effects with their cache of file images.
#include "app/internal.h"
#include "core/alloc.h"
#include "core/file.h"
#include "core/str.h"
#include "platform/plat_sound.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// What the saves told the console, and how often each sound was asked for.
static struct StateMemory {
    int toldTooLarge;     // 1 once the console heard that the kit is too large to save
    int saveFailing;      // 1 while the last save failed: the console hears of each change
    int soundRequests[4]; // by SoundEffect: how often each was asked for
} appStateMemory;

// The file images of the sounds played so far: made by the first sound (null
// until then) and kept until the process ends.
static SoundCache *appSoundCache = nullptr;

void appClearPlaced(KitRecord *first) {
    KitWalk w;
    for (KitRecord *r = appWalkStart(&w, first, 0); r; r = appWalkNext(&w)) r->placed = 0;
}

int appPackPlaced(const KitRecord *first, unsigned char *buffer) {
    int n = 0;
    KitWalk w;
    for (KitRecord *r = appWalkStart(&w, (KitRecord *)first, 1); r; r = appWalkNext(&w))
        buffer[n++] = (unsigned char)r->placed;
    return n;
}

int appUnpackPlaced(KitRecord *first, const unsigned char *buffer) {
    int n = 0;
    KitWalk w;
    for (KitRecord *r = appWalkStart(&w, first, 1); r; r = appWalkNext(&w)) r->placed = buffer[n++];
    return n;
}

static unsigned char byteSum(const unsigned char *bytes, int count) {
    unsigned sum = 0;
    for (int i = 0; i < count; i++) sum += bytes[i];
    return (unsigned char)sum;
}

int appSaveState(void) {
    if (!app.root) return 0;
    int records = appRecordCount(app.root);
    if (records > APP_STATE_MAX_RECORDS) {
        if (!appStateMemory.toldTooLarge)
            printf("Progress not saved: the kit has %d parts, at most %d can be kept\n", records,
                   APP_STATE_MAX_RECORDS);
        appStateMemory.toldTooLarge = 1;
        return 0;
    }
    unsigned char buffer[APP_STATE_SIZE];
    buffer[0] = 1;
    buffer[2] = (unsigned char)app.difficulty;
    int n = appPackPlaced(app.root, buffer + 3);
    buffer[1] = byteSum(buffer + 2, n);
    // A failed replace leaves the old file whole; the user hears of the
    // first failure and of the save that works again, not of every glue.
    const char *path = appKitPath(APP_STATE_FILE);
    int ok = fileReplaceAll(path, buffer, n + 2);
    if (!ok && !appStateMemory.saveFailing) printf("Cannot save progress to %s\n", path);
    if (ok && appStateMemory.saveFailing) printf("Progress saved again to %s\n", path);
    appStateMemory.saveFailing = !ok;
    return ok;
}

// The state file is read in blocks, whatever its size: the sum covers every
// byte from offset 2 to the end, but only the bytes the tree reads are kept.
void appLoadState(void) {
    const char *path = appKitPath(APP_STATE_FILE);
    if (!app.root || !fileExists(path)) return;
    // A file for a smaller tree would leave flags unread: it is ignored whole.
    int needed = 2 + appRecordCount(app.root); // version, sum, difficulty, n - 1 flags
    long long size = fileSize(path);
    if (size < 3 || size < needed || size > INT_MAX) return; // INT_MAX: no state file is this large
    int h = fileOpen(path, "rb");
    if (h < 0) return;
    unsigned char *head = (unsigned char *)nivoMalloc((size_t)needed);
    unsigned char block[1 << 16];
    unsigned char sum = 0;
    long long at = 0; // offset of the block in the file
    while (at < size) {
        int want = size - at < (long long)sizeof block ? (int)(size - at) : (int)sizeof block;
        int got = fileReadBlock(h, block, want);
        if (got <= 0) break;
        if (at < needed) memcpy(head + at, block, (size_t)(got < needed - at ? got : needed - at));
        int from = at < 2 ? (int)(2 - at) : 0; // the sum starts at offset 2
        if (got > from) sum += byteSum(block + from, got - from);
        at += got;
    }
    fileClose(h);
    // A file that shrank while it was read is no state file.
    if (at == size && head[0] == 1 && head[1] == sum) {
        app.difficulty = head[2];
        appUnpackPlaced(app.root->firstChild, head + 3);
    }
    free(head);
}

void appPlaySound(int effect) {
    // The sounds of an axis in place and of a glued part cut off what plays.
    static const struct {
        const char *file;
        int stopsOthers;
    } sounds[] = {{"select.wav", 0}, {"moved.wav", 0}, {"done.wav", 1}, {"inplace.wav", 1}};
    if (effect < SOUND_SELECT || effect > SOUND_INPLACE) return;
    appStateMemory.soundRequests[effect]++;
    if (sounds[effect].stopsOthers) appStopSound();
    appPlayWav(appAudioPath(sounds[effect].file), 1);
}

// The cached file image of a path, read and added when there is room.
static int cachedSound(const char *path) {
    SoundCache *c = appSoundCache;
    for (int i = 0; i < c->count; i++)
        if (strcmp(c->paths[i], path) == 0) return i;
    if (c->count >= APP_SOUND_CACHE_SIZE) return -1;
    int size = 0;
    unsigned char *image = fileReadAll(path, &size);
    if (!image) return -1;
    c->paths[c->count] = nivoStrDup(path);
    c->images[c->count] = image;
    c->sizes[c->count] = size;
    return c->count++;
}

int appPlayWav(const char *path, int useCache) {
    if (!appSoundCache) appSoundCache = (SoundCache *)nivoCalloc(1, sizeof(SoundCache));
    if (!path) return 0;
    int slot = useCache ? cachedSound(path) : -1;
    if (slot >= 0)
        return platSoundPlayMemory(appSoundCache->images[slot], appSoundCache->sizes[slot]);
    return platSoundPlayFile(path);
}

void appStopSound(void) {
    platSoundStop();
}

const SoundCache *appSoundCacheState(void) {
    return appSoundCache;
}

int appSoundCount(int effect) {
    return effect >= SOUND_SELECT && effect <= SOUND_INPLACE ? appStateMemory.soundRequests[effect]
                                                             : 0;
}
