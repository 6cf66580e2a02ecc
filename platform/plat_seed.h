// plat_seed: a random number drawn once per process, for the hashing that
// input from kit files must not be able to predict.
// Needs: Linux getrandom (falls back to the clock, process id and address).
#pragma once

// 64 random bits, drawn afresh on every call.
unsigned long long platRandomSeed(void);
