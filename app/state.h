// state: the build game's progress in "saved_state.dat" (a version byte, an
// 8-bit sum, the difficulty and the placed flag of every record below the
// root in post-order), the walks that clear, pack and unpack the placed
// flags, and the four sound effects with their cache of file images.
// Needs: app, kitdb, core/file, platform/plat_sound.
#pragma once

#include "app/kitdb.h"

#define APP_STATE_FILE        "saved_state.dat"
#define APP_STATE_SIZE        1024
#define APP_STATE_MAX_RECORDS (APP_STATE_SIZE - 3) // the root's flag is packed, not stored
#define APP_SOUND_CACHE_SIZE  12

enum SoundEffect { SOUND_SELECT = 0, SOUND_MOVED = 1, SOUND_DONE = 2, SOUND_INPLACE = 3 };

typedef struct SoundCache {
    int count;
    char *paths[APP_SOUND_CACHE_SIZE];
    unsigned char *images[APP_SOUND_CACHE_SIZE];
    int sizes[APP_SOUND_CACHE_SIZE];
} SoundCache;

void appClearPlaced(KitRecord *first);
int appPackPlaced(const KitRecord *first, unsigned char *buffer);
int appUnpackPlaced(KitRecord *first, const unsigned char *buffer);
// Writes the state through a temporary file and a rename, so an interrupted
// write never leaves a half file. 1 when written. A kit of more records than
// the state holds is not saved (said once on the console). A write that
// fails (a read-only folder, a full disk) keeps the old file whole; the
// console says so at the first failure ("Cannot save progress to %s") and
// again when saving works once more ("Progress saved again to %s").
int appSaveState(void);
void appLoadState(void);

void appPlaySound(int effect);
int appPlayWav(const char *path, int useCache);
void appStopSound(void);
// The cache of sound files, null before the first sound.
const SoundCache *appSoundCacheState(void);
// How many times an effect was asked for since the program started.
int appSoundCount(int effect);
