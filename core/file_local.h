// file_local: the file slots behind the handles of core/file, which only the
// module's own source (and its tests) reach: every other caller reads and
// writes through the handle operations, fileReadBlock included.
// Needs: core/file, the C library's streams.
#pragma once

#include "core/file.h"

#include <stdio.h>

typedef struct FileSlot {
    int inUse;
    FILE *stream;
} FileSlot;

// The slot of a handle whose slot is in use; null for any other handle.
FileSlot *fileSlot(int handle);
