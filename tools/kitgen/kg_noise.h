// kg_noise: deterministic randomness for the generator's materials and
// sounds: an integer hash, smooth value noise that can tile, fractal sums of
// it, and a seeded stream of random numbers. The same seed always gives the
// same kit.
// Needs: the C math library.
#pragma once

unsigned kgHash(int x, int y, unsigned seed);
// 0..1 from the hash.
float kgHashFloat(int x, int y, unsigned seed);
// Smooth noise in 0..1 with one value a cell; with a period above 0 it
// repeats every `period` cells along both axes, so tiles join seamlessly.
float kgNoise(float x, float y, int period, unsigned seed);
// Octaves of noise, each twice as fine and half as strong, normalised to 0..1.
float kgFbm(float x, float y, int period, int octaves, unsigned seed);

typedef struct KgRandom {
    unsigned state;
} KgRandom;

KgRandom kgRandomSeed(unsigned seed);
float kgRandom(KgRandom *r);                        // 0..1
float kgRandomRange(KgRandom *r, float a, float b); // a..b
