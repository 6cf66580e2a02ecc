/*
 * Writes files below a root folder held in static state, along with the counts of files and
 * failures and the list of names written. The root should be set before the first write, and
 * kgWriteList comes at the end of a run because it releases the names.
 */
#include "tools/kitgen/kg_io.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

static char kgRoot[1024] = ".";
static int kgWritten, kgFailed;
static TextBuffer kgWrittenNames; // one relative name a line

void kgSetOutputRoot(const char *folder) {
    snprintf(kgRoot, sizeof kgRoot, "%s", folder);
}

// Callers pass strerror(errno) as an argument, so it is read before the printing here can change
// errno.
void kgFail(const char *format, ...) {
    va_list args;
    va_start(args, format);
    printf("kitgen: ");
    vprintf(format, args);
    printf("\n");
    va_end(args);
    kgFailed++;
}

static int makeOne(const char *path) {
    // A folder that already exists counts as success, so a run can be repeated over the same tree.
    if (mkdir(path, 0755) == 0 || errno == EEXIST) return 1;
    kgFail("cannot make the folder %s (%s)", path, strerror(errno));
    return 0;
}

int kgMakeFolder(const char *relative) {
    char path[2048];
    snprintf(path, sizeof path, "%s/%s", kgRoot, relative);
    // Cuts the path at each slash in turn: root "out" with "a/b" makes out, out/a and out/a/b.
    // Starting at the second character skips the leading slash of an absolute root.
    for (char *p = path + 1; *p; p++) {
        if (*p != '/') continue;
        *p = 0;
        int ok = makeOne(path);
        *p = '/';
        if (!ok) return 0;
    }
    return makeOne(path);
}

int kgWrite(const char *relative, const void *bytes, size_t size) {
    char path[2048];
    snprintf(path, sizeof path, "%s/%s", kgRoot, relative);
    FILE *f = fopen(path, "wb");
    if (!f) {
        kgFail("cannot write %s (%s)", path, strerror(errno));
        return 0;
    }
    size_t done = size ? fwrite(bytes, 1, size, f) : 0;
    // Buffered bytes may not reach the disk until the close, so its result counts as much as the
    // write's.
    int closed = fclose(f) == 0;
    if (done != size || !closed) {
        kgFail("writing %s failed", path);
        return 0;
    }
    kgWritten++;
    kgTextAdd(&kgWrittenNames, "%s\n", relative);
    return 1;
}

int kgWriteList(const char *path) {
    if (!path) {
        kgTextFree(&kgWrittenNames);
        return 1;
    }
    FILE *f = fopen(path, "wb");
    size_t size = (size_t)kgWrittenNames.length;
    int ok = f && (size == 0 || fwrite(kgWrittenNames.text, 1, size, f) == size);
    if (f && fclose(f) != 0) ok = 0;
    if (!ok) kgFail("cannot write the list of files %s (%s)", path, strerror(errno));
    kgTextFree(&kgWrittenNames);
    return ok;
}

int kgWriteText(const char *relative, const TextBuffer *text) {
    return kgWrite(relative, text->text ? text->text : "", (size_t)text->length);
}

int kgFilesWritten(void) {
    return kgWritten;
}

int kgFailures(void) {
    return kgFailed;
}
