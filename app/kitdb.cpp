// kitdb: the reader of "database.tcl" and "custom.tcl", the index of the
// kit's keys and the walks over its tree.
#include "app/internal.h"
#include "core/alloc.h"
#include "core/str.h"
#include "core/table.h"
#include "core/tok.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static char appParentKey[KIT_TEXT_MAX + 1] = "root";

// ---- the index beside the tree -----------------------------------------------
//
// Each record of the tree read has a node: its parent, its depth, its place
// among its siblings, its last child and its number of children, so that
// adding a child and asking whether a record is full cost the same in any
// tree. Node 0 stands above the root (and above any sibling the root may be
// given), so every record has a parent node.
//
// Keys find their record through a hash table. With keys that repeat, the
// record found is the one a walk from the root meets first, which need not be
// the first read: a record can go under an earlier one that sits ahead of
// records read before it. Which of two records comes first in the walk is
// told by climbing to below their common ancestor, in steps that skip ever
// longer stretches of ancestors (each node keeps a jump pointer), so a deep
// tree costs a number of steps logarithmic in its depth.

typedef struct KitNode {
    KitRecord *record;
    int parent, jump, depth;
    int sibling;  // its place among its parent's children
    int children; // how many it has
    KitRecord *lastChild;
} KitNode;

typedef struct KitKeySlot {
    KitRecord *record; // null: empty
    int node;
    unsigned hash;
} KitKeySlot;

static KitNode *kitNodes;
static int kitNodeCount, kitNodeCapacity;
static KitKeySlot *kitKeys;
static int kitKeyCount, kitKeyCapacity; // capacity a power of two, or 0
static KitRecord *kitIndexRoot;         // the root the index describes

// The core table's seeded hash: a kit from elsewhere cannot pick keys that
// all land on one place of the index.
static unsigned kitHash(const char *key) {
    return nivoTableHashName(key);
}

static KitKeySlot *kitKeySlot(const char *key, unsigned hash) {
    unsigned mask = (unsigned)kitKeyCapacity - 1;
    for (unsigned i = hash & mask;; i = (i + 1) & mask) {
        KitKeySlot *s = &kitKeys[i];
        if (!s->record || (s->hash == hash && strcmp(s->record->key, key) == 0)) return s;
    }
}

static void kitGrowKeys(void) {
    KitKeySlot *old = kitKeys;
    int oldCapacity = kitKeyCapacity;
    kitKeyCapacity = oldCapacity ? oldCapacity * 2 : 64;
    kitKeys = (KitKeySlot *)nivoCalloc((size_t)kitKeyCapacity, sizeof(KitKeySlot));
    for (int i = 0; i < oldCapacity; i++)
        if (old[i].record) *kitKeySlot(old[i].record->key, old[i].hash) = old[i];
    free(old);
}

static const KitKeySlot *kitFindKey(const char *key) {
    if (!kitKeyCount) return nullptr;
    const KitKeySlot *s = kitKeySlot(key, kitHash(key));
    return s->record ? s : nullptr;
}

static void kitResetIndex(void) {
    free(kitNodes);
    free(kitKeys);
    kitNodes = nullptr;
    kitKeys = nullptr;
    kitNodeCount = kitNodeCapacity = kitKeyCount = kitKeyCapacity = 0;
    kitIndexRoot = nullptr;
}

// The ancestor of node n at depth d, no deeper than n.
static int kitAncestorAt(int n, int d) {
    while (kitNodes[n].depth > d)
        n = kitNodes[kitNodes[n].jump].depth >= d ? kitNodes[n].jump : kitNodes[n].parent;
    return n;
}

// 1 when node a comes before node b in a walk from the root.
static int kitWalksBefore(int a, int b) {
    if (a == b) return 0;
    int da = kitNodes[a].depth, db = kitNodes[b].depth;
    if (da > db) {
        a = kitAncestorAt(a, db);
        if (a == b) return 0; // b is above a
    } else if (db > da) {
        b = kitAncestorAt(b, da);
        if (a == b) return 1;
    }
    // At one depth, jump targets lie at one depth too.
    while (kitNodes[a].parent != kitNodes[b].parent) {
        if (kitNodes[a].jump != kitNodes[b].jump)
            a = kitNodes[a].jump, b = kitNodes[b].jump;
        else
            a = kitNodes[a].parent, b = kitNodes[b].parent;
    }
    return kitNodes[a].sibling < kitNodes[b].sibling;
}

// Appends a record to the children of node parent and indexes its key.
static int kitAddNode(KitRecord *record, int parent) {
    if (kitNodeCount == kitNodeCapacity) {
        kitNodeCapacity = kitNodeCapacity ? kitNodeCapacity * 2 : 256;
        kitNodes = (KitNode *)nivoRealloc(kitNodes, sizeof(KitNode) * (size_t)kitNodeCapacity);
    }
    int n = kitNodeCount++;
    KitNode *node = &kitNodes[n];
    memset(node, 0, sizeof *node);
    node->record = record;
    node->parent = parent;
    if (n == 0) return n; // the node above the root
    KitNode *p = &kitNodes[parent];
    node->depth = p->depth + 1;
    int pj = p->jump;
    node->jump =
        p->depth - kitNodes[pj].depth == kitNodes[pj].depth - kitNodes[kitNodes[pj].jump].depth
            ? kitNodes[pj].jump
            : parent;
    node->sibling = p->children++;
    if (p->lastChild)
        p->lastChild->nextSibling = record;
    else if (p->record)
        p->record->firstChild = record;
    p->lastChild = record;

    if (2 * (kitKeyCount + 1) > kitKeyCapacity) kitGrowKeys();
    unsigned hash = kitHash(record->key);
    KitKeySlot *s = kitKeySlot(record->key, hash);
    if (!s->record) {
        kitKeyCount++;
        *s = KitKeySlot{record, n, hash};
    } else if (kitWalksBefore(n, s->node)) {
        s->record = record;
        s->node = n;
    }
    return n;
}

// Indexes a tree as it stands, in pre-order, so that the first record of
// each key is the one a walk meets first. Adding a record in this order
// rewrites its parent's links to what they already are.
static void kitIndexTree(KitRecord *root) {
    kitResetIndex();
    kitIndexRoot = root;
    kitAddNode(nullptr, -1);
    int parent = 0;
    for (KitRecord *r = root; r;) {
        int n = kitAddNode(r, parent);
        if (r->firstChild) {
            parent = n;
            r = r->firstChild;
            continue;
        }
        // On to the next sibling of the nearest record that has one.
        while (n > 0 && !kitNodes[n].record->nextSibling) n = kitNodes[n].parent;
        if (n == 0) break;
        parent = kitNodes[n].parent;
        r = kitNodes[n].record->nextSibling;
    }
}

int appKitIndexLongestProbe(void) {
    unsigned mask = (unsigned)kitKeyCapacity - 1;
    int longest = 0;
    for (int i = 0; i < kitKeyCapacity; i++) {
        if (!kitKeys[i].record) continue;
        int probes = (int)(((unsigned)i - kitKeys[i].hash) & mask) + 1;
        if (probes > longest) longest = probes;
    }
    return longest;
}

// The node of the record a key finds in the indexed tree, or -1.
static int kitFindNode(const char *key) {
    if (strcmp(key, "root") == 0) return kitNodeCount > 1 ? 1 : -1;
    const KitKeySlot *s = kitFindKey(key);
    return s ? s->node : -1;
}

static int kitNodeFull(const KitNode *n) {
    if (n->record->declaredCount == 0) return 1;
    return n->children > 0 && n->children == n->record->declaredCount;
}

void appStartDatabase(void) {
    nivoStrCopyN("root", appParentKey, sizeof appParentKey);
    kitResetIndex();
}

static int endsInBrace(const char *s) {
    size_t n = strlen(s);
    return n > 0 && s[n - 1] == '}';
}

void appDatabaseLine(void *user) {
    App *a = (App *)user;
    int count = tokCount();
    if (!tokIs("{", 0) || count < 2) return;

    // The name runs from token 1 (less its opening brace) to the first token
    // that ends in "}". A name that never closes, or has no key after it, is
    // not a record: the line is skipped.
    int last = 1;
    if (!endsInBrace(tokString(1) + 1)) {
        last = 2;
        while (last < count && !endsInBrace(tokString(last))) last++;
    }
    if (last + 1 >= count) return;
    const char *key = tokString(last + 1);
    if (strlen(key) > KIT_TEXT_MAX) return; // a cut key would name another part's files

    // The whole name first (a line holds at most 1,023 characters), then the
    // closing brace goes and the name is cut to its longest.
    char full[2 * TOK_LINE_SIZE];
    nivoStrCopyN(tokString(1) + 1, full, sizeof full);
    for (int i = 2; i <= last; i++) {
        size_t n = strlen(full);
        snprintf(full + n, sizeof full - n, " %s", tokString(i));
    }
    full[strlen(full) - 1] = 0;
    char name[KIT_TEXT_MAX + 1];
    nivoStrCopyN(full, name, sizeof name);

    KitRecord *r = (KitRecord *)nivoCalloc(1, sizeof(KitRecord));
    r->name = nivoStrDup(name);
    r->key = nivoStrDup(key);
    r->parentKey = nivoStrDup(appParentKey);
    r->declaredCount = tokInt(last + 14);

    if (!a->root) {
        a->root = r;
        kitIndexTree(r);
    } else {
        if (kitIndexRoot != a->root) kitIndexTree(a->root);
        int p = kitFindNode(appParentKey);
        if (p >= 0) kitAddNode(r, p);
        // A record that declares records of its own is the parent of the
        // next line whatever the climb would find, so it need not climb.
        // Each step goes to a record that a walk of the tree meets earlier
        // (its parent, or one met before the parent with the same key), so
        // the climb ends at the root even where keys repeat. The bound holds
        // for trees put together by other means than this reader, and for a
        // root read without a fresh start.
        for (int steps = 0;
             p >= 0 && r->declaredCount < 1 && kitNodeFull(&kitNodes[p]) && steps < kitNodeCount;
             steps++) {
            p = kitFindNode(kitNodes[p].record->parentKey);
            if (p < 0) break;
            const KitRecord *up = kitNodes[p].record;
            nivoStrCopyN(up->key, appParentKey, sizeof appParentKey);
            if (strcmp(up->parentKey, "root") == 0) break;
        }
    }
    if (r->declaredCount >= 1) nivoStrCopyN(r->key, appParentKey, sizeof appParentKey);
}

void appCustomLine(void *user) {
    // A kit may write "modelr ... background ..." lines here; the program
    // takes nothing from this file.
    (void)user;
}

// ---- walks ------------------------------------------------------------------

static void kitPush(KitWalk *w, KitRecord *r) {
    if (w->depth == w->capacity) {
        w->capacity = w->capacity ? w->capacity * 2 : 64;
        w->stack = (KitRecord **)nivoRealloc(w->stack, sizeof(KitRecord *) * (size_t)w->capacity);
    }
    w->stack[w->depth++] = r;
}

KitRecord *appWalkStart(KitWalk *walk, KitRecord *first, int postOrder) {
    memset(walk, 0, sizeof *walk);
    walk->next = first;
    walk->postOrder = postOrder;
    return appWalkNext(walk);
}

// Each step reads the links of the record it hands out before handing it
// out, so the caller may free that record.
KitRecord *appWalkNext(KitWalk *walk) {
    KitRecord *r = walk->next;
    if (walk->postOrder) {
        for (; r; r = r->firstChild) kitPush(walk, r);
        r = walk->depth ? walk->stack[--walk->depth] : nullptr;
        walk->next = r ? r->nextSibling : nullptr;
    } else if (r) {
        if (r->firstChild) {
            if (r->nextSibling) kitPush(walk, r->nextSibling);
            walk->next = r->firstChild;
        } else {
            walk->next = r->nextSibling;
        }
        if (!walk->next && walk->depth) walk->next = walk->stack[--walk->depth];
    }
    if (!r) appWalkEnd(walk);
    return r;
}

void appWalkEnd(KitWalk *walk) {
    free(walk->stack);
    walk->stack = nullptr;
    walk->depth = walk->capacity = 0;
    walk->next = nullptr;
}

void appFreeRecords(KitRecord *first) {
    // The index may describe these records; it is made again when needed.
    if (first) kitResetIndex();
    KitWalk w;
    for (KitRecord *r = appWalkStart(&w, first, 0); r; r = appWalkNext(&w)) {
        free(r->name);
        free(r->key);
        free(r->parentKey);
        free(r);
    }
}

int appIsRecordFull(const KitRecord *record) {
    if (!record) return 0;
    if (record->declaredCount == 0) return 1;
    if (!record->firstChild) return 0;
    return appChildCount(record) == record->declaredCount;
}

KitRecord *appFindRecordFrom(KitRecord *record, const char *key) {
    if (!key || !record) return nullptr;
    if (record == kitIndexRoot) {
        const KitKeySlot *s = kitFindKey(key);
        return s ? s->record : nullptr;
    }
    KitWalk w;
    for (KitRecord *r = appWalkStart(&w, record, 0); r; r = appWalkNext(&w)) {
        if (strcmp(r->key, key) == 0) {
            appWalkEnd(&w);
            return r;
        }
    }
    return nullptr;
}

KitRecord *appFindRecord(App *a, const char *key) {
    if (!a || !key) return nullptr;
    if (strcmp(key, "root") == 0) return a->root;
    return appFindRecordFrom(a->root, key);
}

int appChildCount(const KitRecord *record) {
    int n = 0;
    if (record)
        for (const KitRecord *c = record->firstChild; c; c = c->nextSibling) n++;
    return n;
}

int appUnplacedCount(const KitRecord *record) {
    int n = 0;
    if (record)
        for (const KitRecord *c = record->firstChild; c; c = c->nextSibling) n += !c->placed;
    return n;
}

int appRecordCount(const KitRecord *first) {
    int n = 0;
    KitWalk w;
    for (KitRecord *r = appWalkStart(&w, (KitRecord *)first, 0); r; r = appWalkNext(&w)) n++;
    return n;
}
