// table: the keyed container of every subsystem. A growable array of fixed-size
// elements; each element belongs to one slot for the table's whole life. A slot
// is plain, keyed by an integer, or keyed by a name of up to 255 characters.
// The first add takes 16 slots; a full table doubles. An add fills the lowest
// free slot, so walks run in insertion order until something is removed.
// Holders keep slot indices or keys across adds, never element pointers: a
// growing add moves the elements.
// An integer table whose keys run k, k + 1, k + 2... in slot order, with no
// slot freed, needs no index and no slot array: a key's slot is its distance
// from the first key, and such keys are added and found inline.
// Points, normals and texture coordinates are numbered so in model files, and
// strips by a serial number. An integer table whose keys lie close together
// otherwise (a gap in the numbering, keys in another order, removes) keeps a
// map from each key of the span to its slot. Any other table looks keys up
// through a hash index kept beside the slots, so finding or adding a key
// costs the same in a table of ten or of a million elements. The index hashes
// with a per-process random seed, so no choice of keys in a file can make
// them all collide. A holder that knows how many elements will come can
// reserve their room at once and trim it afterwards (nivoTableReserve).
// Needs: core/alloc, platform/plat_seed.
#pragma once

#include <stddef.h>

enum TableKind { TABLE_PLAIN = 0, TABLE_INT_KEY = 1, TABLE_NAME_KEY = 2 };

#define TABLE_NAME_MAX 255

typedef struct TableSlot {
    int used; // 0 free, 1 used
    int key;  // integer key; a plain table stores what the add was given
} TableSlot;

typedef struct TableNameSlot {
    int used;
    char name[TABLE_NAME_MAX + 1];
} TableNameSlot;

// An index entry: slot + 1 (0 empty, -1 a removed entry) and the slot's
// integer key or name hash, so a probe compares without reading the slot.
typedef struct TableIndexEntry {
    int slot;
    unsigned int tag;
} TableIndexEntry;

typedef struct Table {
    int kind;        // TableKind
    void *slots;     // TableSlot[] or TableNameSlot[], capacity entries
    int cursor;      // slot of the running walk
    int count;       // used slots
    int elementSize; // bytes per element
    int capacity;    // slots and elements; 0 before the first add
    unsigned char *elements;
    // Elements the block has room for: capacity, or more once reserved
    // (nivoTableReserve). The room past the capacity is zero bytes.
    int room;
    // Lookup index: open addressing over slot numbers. Derived from the
    // slots; never observable.
    struct TableIndexEntry *index;
    int indexSize; // a power of two, or 0
    int indexFill; // live entries plus removed markers
    int freeHint;  // every slot below it is used
    // An integer table is dense from its first add until a key breaks the
    // run or a key is removed: slots 0..count-1 hold the keys firstKey,
    // firstKey + 1, ... and there is no index and no slot array (slots is
    // null; the slots are made when the run ends). Then, while the keys span at
    // most a few times their number, a map of the span finds them; past
    // that, the hash index is built.
    int dense;
    int firstKey;
    struct TableMap *map;
} Table;

// The map of a close span of integer keys: for each key from base on, size
// of them, the slot + 1 that holds it (0 none). minKey and maxKey bound
// every key added while the map was kept.
typedef struct TableMap {
    int base, size;
    int minKey, maxKey;
    int *entries; // size entries, in the same block
} TableMap;

// What a walk writes for the slot it stands on: the integer key (kinds 0 and
// 1) or the stored name (kind 2, valid until the slot is freed or the table
// grows, is cleared or freed).
typedef struct TableKey {
    int key;
    const char *name;
} TableKey;

int nivoTableInit(Table *table, int elementSize, int kind);
int nivoTableFree(Table *table);
int nivoTableClear(Table *table);
int nivoTableCopy(const Table *src, Table *dst);

// Integer keys for kinds 0 and 1, names for kind 2. A key of the other form
// than the table's kind finds nothing and adds nothing.
static inline void *nivoTableAdd(Table *table, int key);
void *nivoTableAdd(Table *table, const char *name);
int nivoTableRemove(Table *table, int key);
int nivoTableRemove(Table *table, const char *name);
static inline void *nivoTableFind(const Table *table, int key);
void *nivoTableFind(const Table *table, const char *name);
// The integer-key add and find in full. nivoTableAdd and nivoTableFind
// answer a dense run's keys inline, without a call (a load adds and finds
// millions of them), and hand every other key to these.
void *nivoTableAddInt(Table *table, int key);
void *nivoTableFindInt(const Table *table, int key);
int nivoTableIndexOf(const Table *table, int key, int ordinal);
int nivoTableIndexOf(const Table *table, const char *name, int ordinal);

void *nivoTableFirst(Table *table, TableKey *keyOut);
void *nivoTableNext(Table *table, TableKey *keyOut);
static inline int nivoTableCount(const Table *table);
void *nivoTableGetAt(const Table *table, int n, int ordinal);

// Room for at least n elements in all (as many as the capacity that n
// elements reach), taken at once, for a holder that knows roughly how many
// will come: the adds up to it need no new block, and the room past the
// elements used is never written, so a large reserve costs no memory until
// it is used. The slots, the capacity and every rule of the
// adds stay as they are; the elements move, as in a growing add. 0 (the
// table as it was) when the room cannot be had or the table is unusable.
int nivoTableReserve(Table *table, int n);
// Gives back the room past the capacity that a reserve took; the elements
// may move (a small table to a block of its own size). 1, or 0 for an
// unusable table.
int nivoTableTrim(Table *table);

// The seeded hash the index gives a name (at most its first 255 characters
// count), for a holder that keeps an index of its own: keys from a file then
// cannot be chosen to collide there either.
unsigned int nivoTableHashName(const char *name);

// Statistics of the lookup: the most and the mean number of places that a
// lookup of a key in the table reads. In the index, 1 when every key sits at
// its hashed place; a dense table reads 1 (the slot the key gives). 0 for a
// table without keys to look up (plain, empty, null). Cost is linear in the
// table's size.
int nivoTableLongestProbe(const Table *table);
double nivoTableMeanProbe(const Table *table);

// ---- the inline part of the operations ----

// The slot of a key of a dense table's run, its count for the next key of
// the run, -1 for any other key.
static inline long long nivoTableRunSlot(const Table *table, int key) {
    long long s = (long long)key - table->firstKey;
    return s >= 0 && s <= table->count ? s : -1;
}

static inline void *nivoTableAdd(Table *table, int key) {
    if (table && table->dense) {
        long long s = nivoTableRunSlot(table, key);
        if (s >= 0 && (s < table->count || table->count < table->capacity)) {
            if (s == table->count) table->freeHint = ++table->count;
            return table->elements + s * table->elementSize;
        }
    }
    return nivoTableAddInt(table, key);
}

static inline void *nivoTableFind(const Table *table, int key) {
    if (table && table->dense) {
        long long s = nivoTableRunSlot(table, key);
        return s >= 0 && s < table->count ? table->elements + s * table->elementSize : nullptr;
    }
    return nivoTableFindInt(table, key);
}

// Only a table with storage counts its slots.
static inline int nivoTableCount(const Table *table) {
    return table && table->elementSize >= 1 && table->capacity > 0 ? table->count : 0;
}
