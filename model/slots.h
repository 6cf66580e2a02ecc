// slots: the loader's walks over its tables, in slot order, through slot
// indexes rather than the table's one walk cursor, so a walk can run inside
// another walk of the same table (the renderer's, or an outer loader walk),
// and a remove inside a walk leaves the other slots where they are.
// Needs: core/table.
#pragma once

#include "core/table.h"

// for each used slot of the table, in slot order: `type *var` is its element.
#define MDL_FOR_EACH(type, var, table)                                                             \
    for (int var##Slot = 0; var##Slot < (table)->capacity; var##Slot++)                            \
        if (type *var = (type *)nivoTableGetAt((table), var##Slot, 0))

// The element of the first used slot, or null.
static inline void *mdlFirstSlot(const Table *table) {
    for (int i = 0; i < table->capacity; i++) {
        void *e = nivoTableGetAt(table, i, 0);
        if (e) return e;
    }
    return nullptr;
}
