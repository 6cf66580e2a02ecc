#include "toolkit/clock.h"

#include "platform/plat_time.h"

#include <stdio.h>
#include <stdlib.h>

double nivoGetTime(void) {
    // The platform's counter wraps at 2^32 ms (about 49.7 days); the toolkit's
    // clock carries on past the wrap so that it only grows.
    static unsigned int last;
    static unsigned long long total;
    static int started;
    unsigned int now = platMilliseconds();
    if (!started) {
        total = now;
        started = 1;
    } else {
        total += (unsigned int)(now - last);
    }
    last = now;
    return (double)total;
}

float nivoRandom(float lo, float hi) {
    if (lo > hi) {
        printf("nivoRandom: bad values\n");
        return 0;
    }
    float f = (float)rand() / (float)RAND_MAX;
    float value = lo + (hi - lo) * f;
    // Rounding must not carry the result past an end.
    return value < lo ? lo : value > hi ? hi : value;
}
