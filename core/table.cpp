#include "core/table.h"

#include "core/alloc.h"
#include "platform/plat_seed.h"

#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#define TABLE_FIRST_CAPACITY 16
#define INDEX_EMPTY          0
#define INDEX_REMOVED        (-1)

static size_t slotSize(const Table *t) {
    return t->kind == TABLE_NAME_KEY ? sizeof(TableNameSlot) : sizeof(TableSlot);
}

static int usable(const Table *t) {
    return t && t->elementSize >= 1;
}
// A dense integer table has its elements but no slot array.
static int hasStorage(const Table *t) {
    return usable(t) && t->capacity > 0 && t->elements && (t->slots || t->dense);
}

static TableSlot *intSlot(const Table *t, int i) {
    return (TableSlot *)t->slots + i;
}
static TableNameSlot *nameSlot(const Table *t, int i) {
    return (TableNameSlot *)t->slots + i;
}
static int slotUsed(const Table *t, int i) {
    if (!t->slots) return i < t->count; // dense: the first count slots
    return t->kind == TABLE_NAME_KEY ? nameSlot(t, i)->used : intSlot(t, i)->used;
}

// The integer key of used slot i.
static int slotKey(const Table *t, int i) {
    return t->slots ? intSlot(t, i)->key : t->firstKey + i;
}

// The end of a dense run: the slots it implied become a slot array.
static void makeSlots(Table *t) {
    if (t->slots) return;
    t->slots = nivoCalloc((size_t)t->capacity, sizeof(TableSlot));
    for (int i = 0; i < t->count; i++) {
        intSlot(t, i)->used = 1;
        intSlot(t, i)->key = t->firstKey + i;
    }
}
static void *element(const Table *t, int i) {
    return t->elements + (size_t)i * (size_t)t->elementSize;
}

// ---- hash index -------------------------------------------------------------

// The index hashes with numbers drawn once per process, so keys cannot be
// chosen in advance to pile up in one place: a model file is anyone's, and
// keys that all land on one spot turn every add into a scan of the table.
// Integers: tabulation hashing of the whole key (each byte picks a random
// word from a table of its own; the words are xored). It keeps linear
// probing short for any key set, consecutive numbers and arithmetic
// progressions included, where a multiplicative hash lines keys up. Runs of
// consecutive keys must not share a hashed base: their blocks pile into each
// other and a lookup walks through whole clusters of them.
// Names: each 4 bytes of the name are multiplied by a random coefficient of
// their own and summed (multilinear hashing: two names agree in the sum's
// top 32 bits with a chance of 2^-32), and the sum is tabulated in turn.
#define TABLE_NAME_WORDS ((TABLE_NAME_MAX + 3) / 4)

static uint32_t tableBytes[4][256];
static uint64_t tableWords[1 + TABLE_NAME_WORDS];
static int tableSeeded;

static uint64_t splitMix(uint64_t *state) {
    uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Called before any table builds its index, so every hash below is seeded.
static void tableSeed(void) {
    if (tableSeeded) return;
    uint64_t state = platRandomSeed();
    for (auto &row : tableBytes)
        for (uint32_t &word : row) word = (uint32_t)splitMix(&state);
    for (uint64_t &word : tableWords) word = splitMix(&state);
    tableSeeded = 1;
}

static uint32_t tabulate(uint32_t x) {
    return tableBytes[0][x & 255] ^ tableBytes[1][(x >> 8) & 255] ^ tableBytes[2][(x >> 16) & 255] ^
           tableBytes[3][x >> 24];
}

static uint32_t hashInt(int key) {
    return tabulate((uint32_t)key);
}

// Hashes at most the stored length: a longer name looked up lands where its
// cut copy is and is then told apart by the comparison.
static uint32_t hashName(const char *name) {
    size_t n = strnlen(name, TABLE_NAME_MAX);
    uint64_t sum = tableWords[0];
    const uint64_t *coefficient = tableWords + 1;
    uint32_t word;
    for (; n >= 4; n -= 4, name += 4, coefficient++) {
        memcpy(&word, name, 4);
        sum += *coefficient * word;
    }
    if (n) {
        word = 0;
        memcpy(&word, name, n);
        sum += *coefficient * word;
    }
    return tabulate((uint32_t)(sum >> 32));
}

unsigned int nivoTableHashName(const char *name) {
    if (!name) return 0;
    tableSeed();
    return hashName(name);
}

static uint32_t keyHash(int key, const char *name) {
    return name ? hashName(name) : hashInt(key);
}

// The tag stored with a key: the integer itself, or the name's hash.
static uint32_t keyTag(int key, const char *name, uint32_t h) {
    return name ? h : (uint32_t)key;
}

// The hash of the key an index entry holds, from its tag alone.
static uint32_t tagHash(const Table *t, uint32_t tag) {
    return t->kind == TABLE_NAME_KEY ? tag : hashInt((int)tag);
}

static void indexInsert(Table *t, int slot, uint32_t h, uint32_t tag) {
    uint32_t mask = (uint32_t)t->indexSize - 1;
    for (uint32_t p = h & mask;; p = (p + 1) & mask) {
        TableIndexEntry *e = &t->index[p];
        if (e->slot == INDEX_EMPTY || e->slot == INDEX_REMOVED) {
            if (e->slot == INDEX_EMPTY) t->indexFill++;
            e->slot = slot + 1;
            e->tag = tag;
            return;
        }
    }
}

static void indexInsertSlot(Table *t, int i) {
    const char *name = t->kind == TABLE_NAME_KEY ? nameSlot(t, i)->name : nullptr;
    int key = name ? 0 : intSlot(t, i)->key;
    uint32_t h = keyHash(key, name);
    indexInsert(t, i, h, keyTag(key, name, h));
}

// A grown index takes the entries of the old one, whose tags give their
// hashes: no slot and no name is read again. The first index of a table
// that was dense is built from its slots.
static void indexRebuild(Table *t, int size) {
    tableSeed();
    TableIndexEntry *old = t->index;
    int oldSize = t->indexSize;
    t->index = (TableIndexEntry *)nivoCalloc((size_t)size, sizeof(TableIndexEntry));
    t->indexSize = size;
    t->indexFill = 0;
    if (old) {
        for (int p = 0; p < oldSize; p++)
            if (old[p].slot > 0)
                indexInsert(t, old[p].slot - 1, tagHash(t, old[p].tag), old[p].tag);
        free(old);
        return;
    }
    for (int i = 0; i < t->capacity; i++)
        if (slotUsed(t, i)) indexInsertSlot(t, i);
}

// Keeps at least half of the index empty so probes stay short; a rebuild
// leaves it at most a third full, so a sixth of its size in adds (or
// removes) must pass before the next.
static void indexReserve(Table *t) {
    if (t->kind == TABLE_PLAIN || t->dense || t->map) return;
    if (t->indexSize && (t->indexFill + 1) * 2 <= t->indexSize) return;
    int size = 32;
    while (size < (t->count + 1) * 3) size *= 2;
    indexRebuild(t, size);
}

// Position in the index of the slot holding the key, or -1.
static int indexLookup(const Table *t, int key, const char *name) {
    if (!t->indexSize) return -1;
    uint32_t mask = (uint32_t)t->indexSize - 1;
    uint32_t h = keyHash(key, name), tag = keyTag(key, name, h);
    for (uint32_t p = h & mask;; p = (p + 1) & mask) {
        const TableIndexEntry *e = &t->index[p];
        if (e->slot == INDEX_EMPTY) return -1;
        if (e->slot == INDEX_REMOVED || e->tag != tag) continue;
        if (!name || strcmp(nameSlot(t, e->slot - 1)->name, name) == 0) return (int)p;
    }
}

// The slot of a key in a dense table, or -1.
static int denseSlot(const Table *t, int key) {
    long long s = (long long)key - t->firstKey;
    return s >= 0 && s < t->count ? (int)s : -1;
}

// ---- the map of a close span of integer keys ----------------------------------

// The widest span of keys a map may cover, and the most entries it may
// hold: a few times the keys, so that it takes no more room than the hash
// index would (an int an entry of the map against two ints an entry of an
// index kept at most half full).
static long long mapSpanLimit(const Table *t) {
    return 4LL * (t->count + 1) + 64;
}
static long long mapSizeLimit(const Table *t) {
    return 8LL * (t->count + 1) + 64;
}

static int mapSlot(const Table *t, int key) {
    const TableMap *m = t->map;
    long long d = (long long)key - m->base;
    return d >= 0 && d < m->size ? m->entries[d] - 1 : -1;
}

// A new map for the keys lo..hi, twice as wide as they span (or as wide as
// it may be), with its room split on both sides: the keys must then widen
// their span by half again, or by a quarter of the map's bound, before the
// next new map, so making maps costs a constant time an add however the keys
// come. The old map's entries are kept.
static void mapMake(Table *t, long long lo, long long hi) {
    long long span = hi - lo + 1, size = 2 * span;
    if (size > mapSizeLimit(t)) size = mapSizeLimit(t);
    long long base = lo - (size - span) / 2;
    // Keys are ints: the map never reaches past them.
    if (base + size - 1 > INT_MAX) base = (long long)INT_MAX - size + 1;
    if (base < INT_MIN) base = INT_MIN;
    TableMap *m = (TableMap *)nivoCalloc(1, sizeof(TableMap) + (size_t)size * sizeof(int));
    m->entries = (int *)(m + 1);
    m->base = (int)base;
    m->size = (int)size;
    m->minKey = (int)lo;
    m->maxKey = (int)hi;
    // Only the old keys' span holds entries, and the new map covers it.
    TableMap *old = t->map;
    if (old) {
        memcpy(m->entries + ((long long)old->minKey - base),
               old->entries + ((long long)old->minKey - old->base),
               (size_t)((long long)old->maxKey - old->minKey + 1) * sizeof(int));
        free(old);
    }
    t->map = m;
}

// Makes room in the map for key; 0 when the keys with it would span too
// widely for a map.
static int mapCover(Table *t, int key) {
    TableMap *m = t->map;
    long long lo = key < m->minKey ? key : m->minKey, hi = key > m->maxKey ? key : m->maxKey;
    if (key >= m->base && (long long)key < (long long)m->base + m->size) {
        m->minKey = (int)lo;
        m->maxKey = (int)hi;
        return 1;
    }
    if (hi - lo + 1 > mapSpanLimit(t)) return 0;
    mapMake(t, lo, hi);
    return 1;
}

// Maps the keys of the used slots and extraKey (a key about to be added or
// removed); 0, and no map, when they span too widely.
static int mapBuild(Table *t, int extraKey) {
    long long lo = extraKey, hi = extraKey;
    for (int i = 0; i < t->capacity; i++) {
        if (!intSlot(t, i)->used) continue;
        int k = intSlot(t, i)->key;
        if (k < lo) lo = k;
        if (k > hi) hi = k;
    }
    if (hi - lo + 1 > mapSpanLimit(t)) return 0;
    mapMake(t, lo, hi);
    for (int i = 0; i < t->capacity; i++)
        if (intSlot(t, i)->used) t->map->entries[intSlot(t, i)->key - t->map->base] = i + 1;
    return 1;
}

static void mapDrop(Table *t) {
    free(t->map);
    t->map = nullptr;
}

typedef struct ProbeStatistics {
    int longest;
    double mean;
} ProbeStatistics;

static ProbeStatistics probeStatistics(const Table *t) {
    ProbeStatistics st = {0, 0.0};
    if (!hasStorage(t) || t->kind == TABLE_PLAIN || t->count == 0) return st;
    if (t->dense || t->map) return ProbeStatistics{1, 1.0};
    if (!t->index) return st;
    uint32_t mask = (uint32_t)t->indexSize - 1;
    long long total = 0, keys = 0;
    for (uint32_t p = 0; p < (uint32_t)t->indexSize; p++) {
        if (t->index[p].slot <= 0) continue;
        uint32_t home = tagHash(t, t->index[p].tag) & mask;
        int probes = (int)((p - home) & mask) + 1;
        if (probes > st.longest) st.longest = probes;
        total += probes;
        keys++;
    }
    st.mean = keys ? (double)total / (double)keys : 0.0;
    return st;
}

int nivoTableLongestProbe(const Table *table) {
    return probeStatistics(table).longest;
}

double nivoTableMeanProbe(const Table *table) {
    return probeStatistics(table).mean;
}

// ---- header -----------------------------------------------------------------

int nivoTableInit(Table *table, int elementSize, int kind) {
    if (!table || elementSize < 1 || kind < TABLE_PLAIN || kind > TABLE_NAME_KEY) return 0;
    memset(table, 0, sizeof(*table));
    table->elementSize = elementSize;
    table->kind = kind;
    return 1;
}

int nivoTableReserve(Table *table, int n) {
    if (!usable(table)) return 0;
    // As much as the capacity that n elements make, so that the adds up to
    // n never find the room short of it.
    long long want = TABLE_FIRST_CAPACITY;
    while (want < n) want *= 2;
    if (want > INT_MAX) want = n;
    n = (int)want;
    if (n <= table->room) return 1;
    size_t es = (size_t)table->elementSize;
    // A zeroed block: the capacity grows into it without clearing, and a
    // large one comes untouched from the system, so only the pages that
    // adds write to are ever taken.
    unsigned char *block = (unsigned char *)calloc((size_t)n, es);
    if (!block) return 0;
    if (table->elements) memcpy(block, table->elements, (size_t)table->capacity * es);
    free(table->elements);
    table->elements = block;
    table->room = n;
    return 1;
}

// Below this a trimmed block is copied into a block of its own size: a large
// block given back in place keeps whole pages, too many for a few elements
// (many small sections would each keep one); a larger table is trimmed in
// place, where what its last page wastes is small beside it.
#define TABLE_TRIM_COPY_BYTES (16 * 1024)

int nivoTableTrim(Table *table) {
    if (!usable(table)) return 0;
    if (table->room <= table->capacity) return 1;
    size_t bytes = (size_t)table->capacity * (size_t)table->elementSize;
    if (bytes == 0) {
        free(table->elements);
        table->elements = nullptr;
    } else if (bytes < TABLE_TRIM_COPY_BYTES) {
        unsigned char *block = (unsigned char *)nivoMalloc(bytes);
        memcpy(block, table->elements, bytes);
        free(table->elements);
        table->elements = block;
    } else {
        table->elements = (unsigned char *)nivoRealloc(table->elements, bytes);
    }
    table->room = table->capacity;
    return 1;
}

int nivoTableFree(Table *table) {
    if (!table) return 0;
    free(table->elements);
    free(table->slots);
    free(table->index);
    free(table->map);
    memset(table, 0, sizeof(*table));
    return 1;
}

int nivoTableClear(Table *table) {
    if (!table) return 0;
    int elementSize = table->elementSize;
    int kind = table->kind;
    nivoTableFree(table);
    table->elementSize = elementSize;
    table->kind = kind;
    return 1;
}

int nivoTableCopy(const Table *src, Table *dst) {
    if (!src || !dst) return 0;
    memset(dst, 0, sizeof(*dst));
    dst->kind = src->kind;
    dst->cursor = src->cursor;
    dst->count = src->count;
    dst->elementSize = src->elementSize;
    dst->capacity = src->capacity;
    dst->freeHint = src->freeHint;
    dst->dense = src->dense;
    dst->firstKey = src->firstKey;
    if (hasStorage(src)) {
        size_t bytes = (size_t)src->capacity * (size_t)src->elementSize;
        dst->elements = (unsigned char *)nivoMalloc(bytes);
        memcpy(dst->elements, src->elements, bytes);
        dst->room = src->capacity;
        if (src->slots) {
            size_t slotBytes = (size_t)src->capacity * slotSize(src);
            dst->slots = nivoMalloc(slotBytes);
            memcpy(dst->slots, src->slots, slotBytes);
        }
        if (src->map) {
            size_t mapBytes = sizeof(TableMap) + (size_t)src->map->size * sizeof(int);
            dst->map = (TableMap *)nivoMalloc(mapBytes);
            memcpy(dst->map, src->map, mapBytes);
            dst->map->entries = (int *)(dst->map + 1);
        }
        if (src->index) {
            size_t indexBytes = (size_t)src->indexSize * sizeof(TableIndexEntry);
            dst->index = (TableIndexEntry *)nivoMalloc(indexBytes);
            memcpy(dst->index, src->index, indexBytes);
            dst->indexSize = src->indexSize;
            dst->indexFill = src->indexFill;
        }
    } else {
        dst->capacity = 0;
    }
    return 1;
}

// ---- keyed operations -------------------------------------------------------

static int findSlot(const Table *t, int key, const char *name) {
    // Only a usable integer table with storage is ever dense.
    if (t && t->dense && !name) return denseSlot(t, key);
    if (t && t->map && !name) return mapSlot(t, key);
    if (!hasStorage(t) || t->kind == TABLE_PLAIN) return -1;
    if (t->kind == TABLE_NAME_KEY && !name) return -1;
    if (t->kind == TABLE_INT_KEY && name) return -1;
    int p = indexLookup(t, key, name);
    return p < 0 ? -1 : t->index[p].slot - 1;
}

// Doubles the capacity (16 at the first add). The elements of the new slots
// are zero bytes: room that a reserve took already is; new room is cleared.
// A dense integer table has no slot array to grow.
static void grow(Table *t) {
    size_t ss = slotSize(t), es = (size_t)t->elementSize;
    int old = t->capacity;
    t->capacity = old ? old * 2 : TABLE_FIRST_CAPACITY;
    if (t->capacity > t->room) {
        t->elements = (unsigned char *)nivoRealloc(t->elements, (size_t)t->capacity * es);
        memset(t->elements + (size_t)t->room * es, 0, (size_t)(t->capacity - t->room) * es);
        t->room = t->capacity;
    }
    if (!old) {
        if (t->kind != TABLE_INT_KEY) t->slots = nivoCalloc((size_t)t->capacity, ss);
    } else if (t->slots) {
        t->slots = nivoRealloc(t->slots, (size_t)t->capacity * ss);
        memset((unsigned char *)t->slots + (size_t)old * ss, 0, (size_t)old * ss);
    }
}

static void *addKey(Table *t, int key, const char *name) {
    if (!usable(t)) return nullptr;
    // The next key of a dense run, or one it holds: no search, no slot.
    if (t->dense && !name) {
        long long s = (long long)key - t->firstKey;
        if (s >= 0 && s < t->count) return element(t, (int)s);
        if (s == t->count) {
            if (t->count >= t->capacity) grow(t);
            t->count++;
            t->freeHint = t->count;
            return element(t, (int)s);
        }
    }
    if (hasStorage(t)) {
        int s = findSlot(t, key, name);
        if (s >= 0) return element(t, s);
    }
    if (!t->capacity) {
        grow(t);
        t->dense = t->kind == TABLE_INT_KEY;
        t->firstKey = key;
    }
    if (t->kind == TABLE_NAME_KEY && !name) return nullptr;
    if (t->count >= t->capacity) grow(t);
    // A key that does not continue the run ends the dense form, and a key far
    // from the others the map: the map, or else the index, is built from the
    // slots as they stand, before the new slot is marked used.
    if (t->dense && (long long)key != (long long)t->firstKey + t->count) {
        makeSlots(t);
        t->dense = 0;
        mapBuild(t, key);
    } else if (t->map && !mapCover(t, key)) {
        mapDrop(t);
    }
    indexReserve(t);
    int i = t->freeHint;
    while (slotUsed(t, i)) i++;
    if (t->kind == TABLE_NAME_KEY) {
        TableNameSlot *s = nameSlot(t, i);
        s->used = 1;
        size_t n = strlen(name);
        if (n > TABLE_NAME_MAX) n = TABLE_NAME_MAX;
        memcpy(s->name, name, n);
        s->name[n] = 0;
    } else if (t->slots) { // a dense table keeps no slots
        TableSlot *s = intSlot(t, i);
        s->used = 1;
        s->key = key;
    }
    t->count++;
    t->freeHint = i + 1;
    if (t->map)
        t->map->entries[key - t->map->base] = i + 1;
    else if (t->kind != TABLE_PLAIN && !t->dense)
        indexInsertSlot(t, i);
    return element(t, i);
}

void *nivoTableAddInt(Table *table, int key) {
    if (table && table->kind == TABLE_NAME_KEY) return nullptr;
    return addKey(table, key, nullptr);
}

void *nivoTableAdd(Table *table, const char *name) {
    if (!table || table->kind != TABLE_NAME_KEY) return nullptr;
    return addKey(table, 0, name);
}

static int removeKey(Table *t, int key, const char *name) {
    if (!hasStorage(t) || t->kind == TABLE_PLAIN) return 0;
    if (!name && key < 1) return 0;
    if (t->dense) {
        // A freed slot breaks the run: from now on the map (or, for keys far
        // apart, the index) finds the keys.
        if (denseSlot(t, key) < 0) return 0;
        makeSlots(t);
        t->dense = 0;
        if (!mapBuild(t, key)) indexReserve(t);
    }
    int s;
    if (t->map && !name) {
        s = mapSlot(t, key);
        if (s < 0) return 0;
        t->map->entries[key - t->map->base] = 0;
    } else {
        int p = indexLookup(t, key, name);
        if (p < 0) return 0;
        s = t->index[p].slot - 1;
        t->index[p].slot = INDEX_REMOVED;
    }
    if (t->kind == TABLE_NAME_KEY) {
        nameSlot(t, s)->used = 0; // the name bytes stay, as the element's do
    } else {
        intSlot(t, s)->used = 0;
        intSlot(t, s)->key = 0;
    }
    t->count--;
    if (s < t->freeHint) t->freeHint = s;
    return 1;
}

int nivoTableRemove(Table *table, int key) {
    if (!table || table->kind != TABLE_INT_KEY) return 0;
    return removeKey(table, key, nullptr);
}

int nivoTableRemove(Table *table, const char *name) {
    if (!table || table->kind != TABLE_NAME_KEY || !name) return 0;
    return removeKey(table, 0, name);
}

void *nivoTableFindInt(const Table *table, int key) {
    int s = findSlot(table, key, nullptr);
    return s < 0 ? nullptr : element(table, s);
}

void *nivoTableFind(const Table *table, const char *name) {
    if (!name) return nullptr;
    int s = findSlot(table, 0, name);
    return s < 0 ? nullptr : element(table, s);
}

static int indexOfSlot(const Table *t, int s, int ordinal) {
    if (s < 0 || !ordinal) return s;
    // Every slot below the hint is used: no gap to count.
    if (s <= t->freeHint) return s;
    int before = 0;
    for (int i = 0; i < s; i++) before += slotUsed(t, i);
    return before;
}

int nivoTableIndexOf(const Table *table, int key, int ordinal) {
    return indexOfSlot(table, findSlot(table, key, nullptr), ordinal);
}

int nivoTableIndexOf(const Table *table, const char *name, int ordinal) {
    if (!name) return -1;
    return indexOfSlot(table, findSlot(table, 0, name), ordinal);
}

// ---- walk and positional access ---------------------------------------------

static void *walkFrom(Table *t, int i, TableKey *keyOut) {
    while (i < t->capacity && !slotUsed(t, i)) i++;
    t->cursor = i;
    if (i >= t->capacity) return nullptr;
    if (keyOut) {
        if (t->kind == TABLE_NAME_KEY) {
            keyOut->key = 0;
            keyOut->name = nameSlot(t, i)->name;
        } else {
            keyOut->key = slotKey(t, i);
            keyOut->name = nullptr;
        }
    }
    return element(t, i);
}

void *nivoTableFirst(Table *table, TableKey *keyOut) {
    if (!hasStorage(table) || table->count == 0) return nullptr;
    return walkFrom(table, 0, keyOut);
}

void *nivoTableNext(Table *table, TableKey *keyOut) {
    if (!hasStorage(table)) return nullptr;
    if (table->cursor >= table->capacity) return nullptr;
    return walkFrom(table, table->cursor + 1, keyOut);
}

void *nivoTableGetAt(const Table *table, int n, int ordinal) {
    if (!hasStorage(table) || table->count == 0) return nullptr;
    if (!ordinal) {
        if (n < 0 || n >= table->capacity || !slotUsed(table, n)) return nullptr;
        return element(table, n);
    }
    if (n < 0 || n >= table->count) return nullptr;
    if (n < table->freeHint) return element(table, n); // no free slot before it
    for (int i = 0; i < table->capacity; i++)
        if (slotUsed(table, i) && n-- == 0) return element(table, i);
    return nullptr;
}
