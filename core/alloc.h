// alloc: checked heap allocation for every subsystem. Running out of memory is
// fatal: the process prints one line and ends with exit code 1, so no caller
// ever works on a null block it did not expect.
// Needs: the C library only.
#pragma once

#include <stddef.h>

void *nivoMalloc(size_t size);
void *nivoCalloc(size_t count, size_t size);
void *nivoRealloc(void *block, size_t size);

// Blocks handed out by the three above since the process started, so a test
// can tell that a path allocates nothing.
size_t nivoAllocCount(void);
