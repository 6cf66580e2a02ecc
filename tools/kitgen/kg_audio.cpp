/*
 * Synthesises each sound effect in a float buffer and writes it out as a WAV file. A sound starts
 * as silence, tone and knock add their layers on top of one another, and save fades, limits and
 * encodes the sum. save also frees the samples, so it must come last and the sound can't be used
 * after it.
 */
#include "tools/kitgen/kg_audio.h"

#include "core/alloc.h"
#include "tools/kitgen/kg_io.h"
#include "tools/kitgen/kg_math.h"
#include "tools/kitgen/kg_noise.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct Sound {
    float *v;
    int count;
} Sound;

static Sound sound(float seconds) {
    Sound s;
    // The fraction is cut off: 0.045 seconds give 992 samples.
    s.count = (int)(seconds * KG_SAMPLE_RATE);
    s.v = (float *)nivoCalloc((size_t)s.count, sizeof(float));
    return s;
}

// A decaying sine from `start` seconds: frequency glides from f0 to f1.
static void tone(Sound *s, float start, float f0, float f1, float amplitude, float decay,
                 float attack) {
    // The phase is summed sample by sample, so the wave stays continuous while the frequency
    // glides.
    double phase = 0;
    int first = (int)(start * KG_SAMPLE_RATE);
    for (int i = first; i < s->count; i++) {
        float t = (float)(i - first) / KG_SAMPLE_RATE;
        // The glide is fast: after 0.1 seconds about 5 percent of the way from f0 to f1 is left.
        float f = f1 + (f0 - f1) * expf(-t * 30);
        phase += 2 * KG_PI * f / KG_SAMPLE_RATE;
        float envelope = (attack > 0 ? fminf(1, t / attack) : 1) * expf(-t * decay);
        s->v[i] += amplitude * envelope * (float)sin(phase);
    }
}

// A burst of filtered noise: a click or a knock.
static void knock(Sound *s, float start, float amplitude, float decay, float smoothing,
                  unsigned seed) {
    KgRandom r = kgRandomSeed(seed);
    float low = 0;
    int first = (int)(start * KG_SAMPLE_RATE);
    for (int i = first; i < s->count; i++) {
        float t = (float)(i - first) / KG_SAMPLE_RATE;
        // A one-pole low-pass: the value moves a fraction of the way towards each new random
        // number, so a smaller smoothing gives a duller knock.
        low += (kgRandomRange(&r, -1, 1) - low) * smoothing;
        s->v[i] += amplitude * low * expf(-t * decay);
    }
}

static void save(const char *name, Sound *s) {
    // A short fade at both ends keeps the speaker from clicking.
    int fade = KG_SAMPLE_RATE / 500;
    for (int i = 0; i < fade && i < s->count; i++) {
        s->v[i] *= (float)i / fade;
        s->v[s->count - 1 - i] *= (float)i / fade;
    }
    float peak = 0;
    for (int i = 0; i < s->count; i++) peak = fmaxf(peak, fabsf(s->v[i]));
    // Only loud sounds are scaled: a peak of 1.2 gets a gain of 0.75, while one below 0.9 keeps
    // its level.
    float gain = peak > 0.9f ? 0.9f / peak : 1;
    size_t data = (size_t)s->count * 2, size = 44 + data;
    unsigned char *b = (unsigned char *)nivoCalloc(size, 1);
    unsigned rate = KG_SAMPLE_RATE;
    // The RIFF size counts the file without its first 8 bytes, hence 36 plus the data. The fields
    // are copied in the host's byte order, which has to be little-endian as WAV demands.
    unsigned fields[] = {(unsigned)(36 + data), 16, rate, rate * 2, (unsigned)data};
    memcpy(b, "RIFF", 4);
    memcpy(b + 4, &fields[0], 4);
    memcpy(b + 8, "WAVEfmt ", 8);
    memcpy(b + 16, &fields[1], 4);
    b[20] = 1, b[22] = 1; // PCM, mono
    memcpy(b + 24, &fields[2], 4);
    memcpy(b + 28, &fields[3], 4);
    b[32] = 2, b[34] = 16; // block align, bits
    memcpy(b + 36, "data", 4);
    memcpy(b + 40, &fields[4], 4);
    for (int i = 0; i < s->count; i++) {
        // Full scale is 32767 on both sides, so -1 becomes -32767; the low byte is stored first.
        int v = (int)lrintf(kgClamp(s->v[i] * gain, -1, 1) * 32767);
        b[44 + i * 2] = (unsigned char)(v & 255);
        b[45 + i * 2] = (unsigned char)((v >> 8) & 255);
    }
    char path[64];
    snprintf(path, sizeof path, "audio/%s", name);
    kgWrite(path, b, size);
    free(b);
    free(s->v);
}

void kgMakeSounds(void) {
    Sound select = sound(0.09f);
    tone(&select, 0, 1320, 1320, 0.5f, 45, 0.002f);
    // The second blip enters while the first still sounds at about a fifth of its level.
    tone(&select, 0.035f, 1760, 1760, 0.45f, 55, 0.002f);
    save("select.wav", &select);

    Sound moved = sound(0.045f);
    tone(&moved, 0, 520, 380, 0.35f, 110, 0.001f);
    knock(&moved, 0, 0.2f, 160, 0.25f, 5);
    save("moved.wav", &moved);

    Sound snap = sound(0.2f);
    knock(&snap, 0, 0.9f, 70, 0.6f, 7);
    tone(&snap, 0, 2300, 1900, 0.4f, 60, 0.0005f);
    tone(&snap, 0, 860, 820, 0.45f, 35, 0.0005f);
    save("inplace.wav", &snap);

    Sound done = sound(0.8f);
    static const float notes[4] = {523.25f, 659.25f, 783.99f, 1046.5f}; // C E G C
    for (int i = 0; i < 4; i++) {
        float start = i * 0.09f;
        tone(&done, start, notes[i], notes[i], 0.32f, 5.5f, 0.004f);
        // Slightly off the octave: the first note's overtone at about 1051.7 Hz beats against the
        // last note's 1046.5 Hz.
        tone(&done, start, notes[i] * 2.01f, notes[i] * 2.01f, 0.08f, 9, 0.004f); // bell shimmer
    }
    save("done.wav", &done);
}
