// plat_seed: random numbers from the system, for seeding the hashing that
// input from kit files must not be able to predict (the table draws its seed
// once per process).
// Needs: Linux getrandom (falls back to the clock, process id and address).
#pragma once

// 64 random bits, drawn afresh on every call.
unsigned long long platRandomSeed(void);
