// plat_time: the operating system's clock and sleep.
// Needs: POSIX clock_gettime and nanosleep.
#pragma once

// Milliseconds since the program started, plus 1 (0 is never a reading:
// callers keep it for "no time yet"), from a monotonic clock that wall
// clock changes do not move. Counting from the start rather than from boot
// keeps the values small, so times held in 32-bit floats stay exact to the
// millisecond for weeks of running (a float counts whole milliseconds
// exactly up to 2^24, about 4.6 hours, and in steps of 2 ms or less for
// nine days). Wraps at 2^32 (49.7 days); only differences mean anything.
unsigned int platMilliseconds(void);

// For tests: makes the monotonic source read as if the machine had been up
// for uptimeMs more than it has, and starts the program's clock again from
// the present moment, as a program started now on that machine would see
// it. Never called by the program.
void platTimeSimulateUptime(long long uptimeMs);

// For tests: with held 1 the clock stands still at its present reading and
// moves only when platTimeAdvance moves it; with held 0 it runs on from
// where it stood. Never called by the program.
void platTimeHold(int held);
void platTimeAdvance(unsigned int ms);

// Suspends the thread for about ms milliseconds (0 or less returns at once).
void platSleep(int ms);
