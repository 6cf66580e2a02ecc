// history: the toolkit's error history, the nine latest messages of the
// failures it does not print (the texture registry's), newest first, and a
// flag that every recorded message sets. Nothing of the program reads them
// back; they are there for a debugger and the tests.
// Needs: core/str.
#pragma once

#define NIVO_ERROR_COUNT 9
#define NIVO_ERROR_SIZE  256

// Entry 0 is the newest; empty entries are "".
extern char nivoErrorHistory[NIVO_ERROR_COUNT][NIVO_ERROR_SIZE];
extern int nivoErrorFlag;

// Records one message (its first 255 characters) unless it repeats the newest.
void nivoError(const char *message);
void nivoSetErrorFlag(void);
