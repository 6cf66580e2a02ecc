// str: the string helpers of every subsystem: owned copies, lower-casing and
// copying (source first, destination second).
// Needs: core/alloc.
#pragma once

#include <stddef.h>

// A new copy owned by the caller (free); null for null.
char *nivoStrDup(const char *text);
// Lower-cases A to Z in place; every other byte stays. Returns the text.
char *nivoStrLower(char *text);
// Copies source and terminator into destination, which must have room; a null
// source makes the destination empty.
void nivoStrCopy(const char *source, char *destination);
// Copies at most size - 1 bytes and terminates (size >= 1). Returns 1 when
// the whole source fitted, 0 when it was cut. A null source gives "".
int nivoStrCopyN(const char *source, char *destination, size_t size);
