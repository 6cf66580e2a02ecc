// plat_time: the operating system's clock and sleep.
// Needs: POSIX clock_gettime and nanosleep.
#pragma once

// Milliseconds of a monotonic clock, wrapping at 2^32 like a 32-bit tick
// counter; only differences between two readings mean anything.
unsigned int platMilliseconds(void);

// Suspends the thread for about ms milliseconds (0 or less returns at once).
void platSleep(int ms);
