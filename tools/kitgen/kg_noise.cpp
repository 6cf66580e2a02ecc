/*
 * Scrambles integer cell coordinates and a seed into bits, blends the values at a cell's four
 * corners into smooth noise and sums octaves of that noise. These hold no state; the separate
 * random stream keeps its state in the caller's KgRandom.
 */
#include "tools/kitgen/kg_noise.h"

#include <math.h>

unsigned kgHash(int x, int y, unsigned seed) {
    unsigned h = seed * 0x9E3779B9u ^ (unsigned)x * 0x85EBCA6Bu ^ (unsigned)y * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

float kgHashFloat(int x, int y, unsigned seed) {
    // The top 24 bits fit a float exactly, so the result stays below 1.
    return (kgHash(x, y, seed) >> 8) / 16777216.0f;
}

static int wrapCell(int v, int period) {
    if (period <= 0) return v;
    // The remainder keeps v's sign: with period 6, cell -1 gives -1 and moves to 5.
    v %= period;
    return v < 0 ? v + period : v;
}

float kgNoise(float x, float y, int period, unsigned seed) {
    int ix = (int)floorf(x), iy = (int)floorf(y);
    float fx = x - ix, fy = y - iy;
    float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    int x0 = wrapCell(ix, period), x1 = wrapCell(ix + 1, period);
    int y0 = wrapCell(iy, period), y1 = wrapCell(iy + 1, period);
    float a = kgHashFloat(x0, y0, seed), b = kgHashFloat(x1, y0, seed);
    float c = kgHashFloat(x0, y1, seed), d = kgHashFloat(x1, y1, seed);
    float top = a + (b - a) * sx, bottom = c + (d - c) * sx;
    return top + (bottom - top) * sy;
}

float kgFbm(float x, float y, int period, int octaves, unsigned seed) {
    float sum = 0, weight = 1, total = 0;
    for (int i = 0; i < octaves; i++) {
        sum += kgNoise(x, y, period, seed + (unsigned)i * 101u) * weight;
        total += weight;
        x *= 2, y *= 2, weight *= 0.5f;
        // Doubling the period with the frequency keeps every octave repeating over the same
        // distance.
        if (period > 0) period *= 2;
    }
    return sum / total;
}

KgRandom kgRandomSeed(unsigned seed) {
    KgRandom r;
    // A zero state would stay zero through the shifts and xors.
    r.state = seed ? seed : 1u;
    return r;
}

float kgRandom(KgRandom *r) {
    unsigned x = r->state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    r->state = x;
    return (x >> 8) / 16777216.0f;
}

float kgRandomRange(KgRandom *r, float a, float b) {
    return a + (b - a) * kgRandom(r);
}
