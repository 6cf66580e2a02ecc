/*
 * Appends to growable arrays and text, which must start zeroed; each append first makes room
 * through kgGrow, and freeing zeroes the struct so that it can be filled again.
 */
#include "tools/kitgen/kg_array.h"

#include "core/alloc.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

void kgIntPush(IntArray *a, int value) {
    kgGrow(&a->v, &a->capacity, a->count + 1);
    a->v[a->count++] = value;
}

void kgFloatPush(FloatArray *a, float value) {
    kgGrow(&a->v, &a->capacity, a->count + 1);
    a->v[a->count++] = value;
}

void kgIntFree(IntArray *a) {
    free(a->v);
    memset(a, 0, sizeof *a);
}

void kgFloatFree(FloatArray *a) {
    free(a->v);
    memset(a, 0, sizeof *a);
}

void kgTextAdd(TextBuffer *b, const char *format, ...) {
    va_list args;
    va_start(args, format);
    // The measuring pass uses up its argument list, so the writing pass needs a copy.
    va_list again;
    va_copy(again, args);
    int need = vsnprintf(NULL, 0, format, args);
    va_end(args);
    // The extra place is for the terminator, which length leaves out; the next append therefore
    // overwrites it.
    kgGrow(&b->text, &b->capacity, b->length + need + 1);
    vsnprintf(b->text + b->length, (size_t)need + 1, format, again);
    va_end(again);
    b->length += need;
}

void kgTextNumber(TextBuffer *b, float value, int decimals) {
    char s[64];
    double scale = pow(10.0, decimals);
    double rounded = floor((double)value * scale + 0.5) / scale;
    if (rounded == 0) rounded = 0; // turns -0 into 0
    snprintf(s, sizeof s, "%.*f", decimals, rounded);
    char *dot = strchr(s, '.');
    // Zeros are stripped only behind a decimal point: "12.500" becomes "12.5" and "3.00" becomes
    // "3", but "100" stays.
    if (dot) {
        char *end = s + strlen(s) - 1;
        while (end > dot && *end == '0') *end-- = 0;
        if (end == dot) *end = 0;
    }
    if (strcmp(s, "-0") == 0) strcpy(s, "0");
    kgTextAdd(b, "%s", s);
}

void kgTextFree(TextBuffer *b) {
    free(b->text);
    memset(b, 0, sizeof *b);
}
