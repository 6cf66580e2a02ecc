// plat_sound: the operating system's sound player for the application's short
// effects. Sounds play asynchronously on one voice; the program never waits.
// A sound from a file image in memory starts only when nothing is playing
// (otherwise the request is dropped); a sound named by a file replaces what
// plays. A machine without a sound device runs on: the first call finds no
// device and every call after it does nothing, with nothing on the console.
// Needs: SDL2 and SDL2_mixer, alsa-lib (its error handler), plat_fs, plat_time.
#pragma once

// Plays a whole .wav file image (the bytes stay the caller's and must live as
// long as the player may use them). 1 when it started, 0 when dropped or when
// it cannot be played.
int platSoundPlayMemory(const void *image, int size);
// Plays a .wav file by name, stopping what plays. 1 when it started; a name
// that is not a regular file plays nothing.
int platSoundPlayFile(const char *path);
void platSoundStop(void);
// 1 while a sound plays.
int platSoundIsPlaying(void);
// 1 once a sound device has been opened.
int platSoundAvailable(void);
// Closes the device and releases every decoded sound.
void platSoundShutdown(void);

// For tests: the player's record of the sound it started last: the file
// image it was given (null for a sound played by name) and the clock's
// reading (platMilliseconds) when it started; all 0 before the first sound.
// Whether that sound still plays is platSoundIsPlaying.
typedef struct PlatSoundStart {
    const void *image;
    unsigned int startedAt;
} PlatSoundStart;
PlatSoundStart platSoundLastStart(void);
