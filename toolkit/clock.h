// clock: the toolkit's clock, which only grows (the platform's millisecond
// counter carried on past its wrap), and its random numbers from the
// standard library's generator, never seeded, so each run draws the same
// sequence.
// Needs: platform/plat_time.
#pragma once

// Milliseconds of a clock that only grows.
double nivoGetTime(void);
// A number from lo to hi, both ends included; 0 and a console line when lo > hi.
float nivoRandom(float lo, float hi);
