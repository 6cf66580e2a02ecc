#include "platform/plat_time.h"

#include <errno.h>
#include <time.h>

static long long platUptimeShift; // ms added to the source, for tests only
static long long platClockStart;  // the source's reading at the start, ms
static int platClockReady;
static int platClockHeld;         // 1 while a test holds the clock
static long long platHeldReading; // what platMilliseconds gives meanwhile

static long long sourceMilliseconds(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000 + platUptimeShift;
}

static int startClock(void) {
    if (!platClockReady) {
        platClockStart = sourceMilliseconds();
        platClockReady = 1;
    }
    return 1;
}

// Started while the program loads, before main, so the clock counts from
// the program's start; a reading during loading starts it there.
[[maybe_unused]] static const int platClockStartedAtLoad = startClock();

// Counted from 1: holders of times keep 0 for "no time yet", and a reading
// in the program's first millisecond must not look like one.
unsigned int platMilliseconds(void) {
    startClock();
    if (platClockHeld) return (unsigned int)platHeldReading;
    return (unsigned int)(sourceMilliseconds() - platClockStart + 1);
}

void platTimeSimulateUptime(long long uptimeMs) {
    platUptimeShift = uptimeMs;
    platClockStart = sourceMilliseconds();
    platClockReady = 1;
}

void platTimeHold(int held) {
    if (held && !platClockHeld) platHeldReading = platMilliseconds();
    // Running again, the clock carries on from the reading it stood at.
    if (!held && platClockHeld) platClockStart = sourceMilliseconds() - platHeldReading + 1;
    platClockHeld = held ? 1 : 0;
}

void platTimeAdvance(unsigned int ms) {
    if (platClockHeld) platHeldReading += ms;
}

void platSleep(int ms) {
    if (ms <= 0) return;
    struct timespec ts;
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = (long)(ms % 1000) * 1000000L;
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
}
