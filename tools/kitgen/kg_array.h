// kg_array: growable arrays of plain values for the kit generator, and a
// growing text buffer with printf-style appending from which every text file
// of the kit is written. Memory comes from core/alloc, so running out of it
// ends the generator with a message.
// Needs: core/alloc.
#pragma once

#include "core/alloc.h"

#include <stddef.h>

// Makes room for at least `needed` elements in *data, whose capacity is
// *capacity elements. Typed, so the block is only ever reached through the
// array's own pointer type.
template <typename T> void kgGrow(T **data, int *capacity, int needed) {
    if (needed <= *capacity) return;
    int grown = *capacity ? *capacity : 16;
    while (grown < needed) grown *= 2;
    *data = (T *)nivoRealloc(*data, (size_t)grown * sizeof(T));
    *capacity = grown;
}

typedef struct IntArray {
    int *v;
    int count, capacity;
} IntArray;

typedef struct FloatArray {
    float *v;
    int count, capacity;
} FloatArray;

void kgIntPush(IntArray *a, int value);
void kgFloatPush(FloatArray *a, float value);
void kgIntFree(IntArray *a);
void kgFloatFree(FloatArray *a);

typedef struct TextBuffer {
    char *text; // always terminated once anything was added
    int length, capacity;
} TextBuffer;

void kgTextAdd(TextBuffer *b, const char *format, ...) __attribute__((format(printf, 2, 3)));
// A number as the kit's text files want it: a plain decimal with at most
// `decimals` places, no exponent, no trailing zeros and never "-0".
void kgTextNumber(TextBuffer *b, float value, int decimals);
void kgTextFree(TextBuffer *b);
