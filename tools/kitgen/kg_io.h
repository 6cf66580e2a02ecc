// kg_io: where the kit generator's files go. Every file is written below one
// output folder (the kit tree's root); folders are made as needed, a file is
// replaced whole, and nothing else in the tree is touched, so a user's
// "saved_state.dat" and any file that is not the generator's survive a run.
// Failures are counted and reported, so that the build fails on them. The
// names of the files written are kept, so that the build can tell when one
// of them has gone missing.
// Needs: kg_array.
#pragma once

#include "tools/kitgen/kg_array.h"

// Sets the folder below which kgWrite and kgWriteText put their files.
void kgSetOutputRoot(const char *folder);
// Makes the folder (and its parents) below the output root.
int kgMakeFolder(const char *relative);
// Replaces the file below the output root with the bytes; 1 on success.
int kgWrite(const char *relative, const void *bytes, size_t size);
int kgWriteText(const char *relative, const TextBuffer *text);
// Writes the relative names of the files written so far, one a line in
// the order of writing, to the file at path (not below the output root),
// unless path is null; the names are released either way. 1 on success.
int kgWriteList(const char *path);
// Number of files written and of failures so far.
int kgFilesWritten(void);
int kgFailures(void);
// Prints a failure and counts it.
void kgFail(const char *format, ...) __attribute__((format(printf, 1, 2)));
