/*
 * Copies and lower-cases C strings, testing for null pointers before reading; the copies into a
 * caller's buffer use memmove, so the two ranges may overlap.
 */
#include "core/str.h"

#include "core/alloc.h"

#include <string.h>

char *nivoStrDup(const char *text) {
    if (!text) return nullptr;
    size_t n = strlen(text) + 1;
    char *copy = (char *)nivoMalloc(n);
    memcpy(copy, text, n);
    return copy;
}

char *nivoStrLower(char *text) {
    if (!text) return nullptr;
    for (char *p = text; *p; p++)
        if (*p >= 'A' && *p <= 'Z') *p = (char)(*p - 'A' + 'a');
    return text;
}

void nivoStrCopy(const char *source, char *destination) {
    if (!destination) return;
    if (!source) {
        destination[0] = 0;
        return;
    }
    memmove(destination, source, strlen(source) + 1);
}

int nivoStrCopyN(const char *source, char *destination, size_t size) {
    if (!destination || size == 0) return 0;
    // Null counts as an empty text, so it fits and gives 1.
    if (!source) source = "";
    size_t n = strlen(source);
    int fits = n < size;
    // "abcd" into size 4 is cut to "abc", leaving room for the terminator.
    if (!fits) n = size - 1;
    memmove(destination, source, n);
    destination[n] = 0;
    return fits;
}
