/*
 * Passes requests to the C heap, counting each in one static that takes no lock, and sends a null
 * result to a shared exit.
 */
#include "core/alloc.h"

#include <stdio.h>
#include <stdlib.h>

static size_t nivoAllocs;

size_t nivoAllocCount(void) {
    return nivoAllocs;
}

static void nivoOutOfMemory(size_t size) {
    printf("Out of memory (%zu bytes requested)\n", size);
    fflush(stdout);
    exit(1);
}

void *nivoMalloc(size_t size) {
    nivoAllocs++;
    // malloc(0) may give null, which would be taken for lack of memory.
    void *p = malloc(size ? size : 1);
    if (!p) nivoOutOfMemory(size);
    return p;
}

void *nivoCalloc(size_t count, size_t size) {
    nivoAllocs++;
    if (count == 0 || size == 0) count = size = 1;
    void *p = calloc(count, size);
    if (!p) nivoOutOfMemory(count * size);
    return p;
}

void *nivoRealloc(void *block, size_t size) {
    nivoAllocs++;
    void *p = realloc(block, size ? size : 1);
    if (!p) nivoOutOfMemory(size);
    return p;
}
