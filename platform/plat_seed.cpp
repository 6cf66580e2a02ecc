#include "platform/plat_seed.h"

#include <sys/random.h>
#include <time.h>
#include <unistd.h>

unsigned long long platRandomSeed(void) {
    unsigned long long seed = 0;
    if (getrandom(&seed, sizeof seed, GRND_NONBLOCK) == (ssize_t)sizeof seed) return seed;
    // No entropy yet (very early boot): still differs from run to run.
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    seed = (unsigned long long)ts.tv_nsec ^ ((unsigned long long)ts.tv_sec << 30) ^
           ((unsigned long long)getpid() << 48) ^ (unsigned long long)(size_t)&seed;
    return seed;
}
