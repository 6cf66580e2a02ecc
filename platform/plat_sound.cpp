#include "platform/plat_sound.h"

#include "platform/plat_fs.h"
#include "platform/plat_time.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <alsa/error.h>

enum { SOUND_UNTRIED, SOUND_READY, SOUND_NONE };
#define SOUND_CACHE_SIZE 16

// Decoded sounds of the file images seen so far, by image address: the
// application keeps its images for the whole run, so each is decoded once.
typedef struct DecodedSound {
    const void *image;
    int size;
    Mix_Chunk *chunk;
} DecodedSound;

static int soundState = SOUND_UNTRIED;
static DecodedSound soundCache[SOUND_CACHE_SIZE];
static int soundCacheCount;
static Mix_Chunk *soundTransient; // a sound not in the cache, freed when replaced
static PlatSoundStart soundLastStart;

// alsa-lib prints every failure of its configuration to standard error:
// without a sound card, eight lines at the first sound. The device simply
// stays closed, as the header says, so they are dropped here.
static void quietAlsa(const char *file, int line, const char *function, int err, const char *fmt,
                      ...) {
    (void)file, (void)line, (void)function, (void)err, (void)fmt;
}

static int soundOpen(void) {
    if (soundState == SOUND_UNTRIED) {
        soundState = SOUND_NONE;
        // Before SDL loads ALSA, which is the same library the program links.
        snd_lib_error_set_handler(quietAlsa);
        // The program ends on SIGTERM and SIGINT itself; SDL's own handlers
        // would only queue a quit event that nothing reads.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0) {
                Mix_AllocateChannels(1);
                soundState = SOUND_READY;
            } else {
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
            }
        }
    }
    return soundState == SOUND_READY;
}

static void dropTransient(void) {
    if (!soundTransient) return;
    Mix_HaltChannel(0);
    Mix_FreeChunk(soundTransient);
    soundTransient = nullptr;
}

// image: the file image the chunk was decoded from, null for a named file.
static int playChunk(Mix_Chunk *chunk, const void *image) {
    if (!chunk || Mix_PlayChannel(0, chunk, 0) != 0) return 0;
    soundLastStart = PlatSoundStart{image, platMilliseconds()};
    return 1;
}

int platSoundPlayMemory(const void *image, int size) {
    if (!image || size <= 0 || !soundOpen()) return 0;
    if (Mix_Playing(0)) return 0;
    Mix_Chunk *chunk = nullptr;
    for (int i = 0; i < soundCacheCount && !chunk; i++)
        if (soundCache[i].image == image && soundCache[i].size == size) chunk = soundCache[i].chunk;
    if (!chunk) {
        chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(image, size), 1);
        if (!chunk) return 0;
        if (soundCacheCount < SOUND_CACHE_SIZE) {
            soundCache[soundCacheCount++] = DecodedSound{image, size, chunk};
        } else {
            dropTransient();
            soundTransient = chunk;
        }
    }
    return playChunk(chunk, image);
}

int platSoundPlayFile(const char *path) {
    if (!path || !soundOpen()) return 0;
    Mix_HaltChannel(0);
    dropTransient();
    // Opened here rather than by the mixer, so that a FIFO or a device under
    // a sound's name is refused instead of blocking or read without end.
    FILE *f = platOpenRegular(path);
    if (!f) return 0;
    SDL_RWops *rw = SDL_RWFromFP(f, SDL_TRUE);
    if (!rw) {
        fclose(f);
        return 0;
    }
    soundTransient = Mix_LoadWAV_RW(rw, 1);
    return playChunk(soundTransient, nullptr);
}

void platSoundStop(void) {
    if (soundState == SOUND_READY) Mix_HaltChannel(0);
}

int platSoundIsPlaying(void) {
    return soundState == SOUND_READY && Mix_Playing(0) != 0;
}

int platSoundAvailable(void) {
    return soundOpen();
}

void platSoundShutdown(void) {
    if (soundState != SOUND_READY) return;
    Mix_HaltChannel(-1);
    dropTransient();
    for (int i = 0; i < soundCacheCount; i++) Mix_FreeChunk(soundCache[i].chunk);
    soundCacheCount = 0;
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    soundState = SOUND_UNTRIED;
}

PlatSoundStart platSoundLastStart(void) {
    return soundLastStart;
}
