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
//
// A record that fills up hands the next line to the nearest record above it
// that is not full, found by key at every step of the climb. Where keys
// repeat, one record can hang below a long chain of full records again and
// again and climb it every time; and the climb cannot simply remember where
// it ended, since a record that took more children than it declared is no
// longer full, and a key can come to find an earlier record. So each key is
// a vertex of a forest whose parent is the key its record was placed under,
// marked where a climb stops (the record is not full, or sits at the top);
// the forest is kept as a link-cut tree, which finds the nearest marked
// vertex above a key and takes the changes in logarithmic time.

typedef struct KitNode {
    KitRecord *record;
    int parent, jump, depth;
    int sibling;  // its place among its parent's children
    int children; // how many it has
    // In the climb forest: the vertex of the key that finds this record (0
    // when the key finds another), and the vertex of the key it was placed
    // under (0 under "root").
    int vertex, parentVertex;
    KitRecord *lastChild;
} KitNode;

// A place of the key index: small, since a large kit's index is read at
// places all over it. The record and the key's vertex are the node's.
typedef struct KitKeySlot {
    unsigned hash;
    int node; // 0: empty (node 0 stands above the root and has no key)
} KitKeySlot;

// A vertex of the climb forest, in a splay tree of its preferred path; 0 is
// no vertex. `up` is the splay parent, or at a splay root the parent of the
// path's top.
typedef struct KitVertex {
    int child[2], up;
    int node; // the record the key finds
    unsigned char marked, anyMarked;
} KitVertex;

// The index of the tree last read or indexed, the module's one state beside
// appParentKey.
typedef struct KitIndex {
    KitNode *nodes;
    int nodeCount, nodeCapacity;
    KitKeySlot *keys;
    int keyCount, keyCapacity; // capacity a power of two, or 0
    KitRecord *root;           // the root the index describes
    KitVertex *vertices;       // the climb forest
    int vertexCount, vertexCapacity;
    // The forest holds only for a tree this reader built from its first
    // record: then every key's parent finds a record met earlier in a walk,
    // so there is no cycle. A tree indexed as it stands climbs step by step.
    int climbForest;
    long long climbWork; // since appStartDatabase: see appKitIndexClimbWork
    // The node that appParentKey finds, or 0 while it is to be looked up
    // (node 0 has no key): the next record of a file goes under the same
    // one as the last but where the key or the index changed.
    int parentNode;
} KitIndex;

static KitIndex kit;

// The core table's seeded hash: a kit from elsewhere cannot pick keys that
// all land on one place of the index.
static unsigned kitHash(const char *key) {
    return nivoTableHashName(key);
}

static KitKeySlot *kitKeySlot(const char *key, unsigned hash) {
    unsigned mask = (unsigned)kit.keyCapacity - 1;
    for (unsigned i = hash & mask;; i = (i + 1) & mask) {
        KitKeySlot *s = &kit.keys[i];
        if (!s->node || (s->hash == hash && strcmp(kit.nodes[s->node].record->key, key) == 0))
            return s;
    }
}

// The first empty place for a key that is not in the index yet.
static KitKeySlot *kitEmptySlot(unsigned hash) {
    unsigned mask = (unsigned)kit.keyCapacity - 1;
    unsigned i = hash & mask;
    while (kit.keys[i].node) i = (i + 1) & mask;
    return &kit.keys[i];
}

static void kitGrowKeys(void) {
    KitKeySlot *old = kit.keys;
    int oldCapacity = kit.keyCapacity;
    kit.keyCapacity = oldCapacity ? oldCapacity * 2 : 64;
    kit.keys = (KitKeySlot *)nivoCalloc((size_t)kit.keyCapacity, sizeof(KitKeySlot));
    for (int i = 0; i < oldCapacity; i++)
        if (old[i].node) *kitEmptySlot(old[i].hash) = old[i];
    free(old);
}

static const KitKeySlot *kitFindKey(const char *key) {
    if (!kit.keyCount) return nullptr;
    const KitKeySlot *s = kitKeySlot(key, kitHash(key));
    return s->node ? s : nullptr;
}

static void kitResetIndex(void) {
    free(kit.nodes);
    free(kit.keys);
    free(kit.vertices);
    long long work = kit.climbWork; // counted over a whole read
    memset(&kit, 0, sizeof kit);
    kit.climbWork = work;
}

// ---- the climb forest ---------------------------------------------------------

static int kitIsSplayRoot(int x) {
    int p = kit.vertices[x].up;
    return !p || (kit.vertices[p].child[0] != x && kit.vertices[p].child[1] != x);
}

static void kitPull(int x) {
    KitVertex *v = &kit.vertices[x];
    v->anyMarked =
        v->marked | kit.vertices[v->child[0]].anyMarked | kit.vertices[v->child[1]].anyMarked;
}

static void kitRotate(int x) {
    kit.climbWork++;
    int p = kit.vertices[x].up, g = kit.vertices[p].up;
    int side = kit.vertices[p].child[1] == x;
    if (!kitIsSplayRoot(p)) kit.vertices[g].child[kit.vertices[g].child[1] == p] = x;
    kit.vertices[x].up = g;
    int inner = kit.vertices[x].child[!side];
    kit.vertices[p].child[side] = inner;
    if (inner) kit.vertices[inner].up = p;
    kit.vertices[x].child[!side] = p;
    kit.vertices[p].up = x;
    kitPull(p);
    kitPull(x);
}

static void kitSplay(int x) {
    while (!kitIsSplayRoot(x)) {
        int p = kit.vertices[x].up;
        if (!kitIsSplayRoot(p)) {
            int g = kit.vertices[p].up;
            int straight = (kit.vertices[g].child[1] == p) == (kit.vertices[p].child[1] == x);
            kitRotate(straight ? p : x);
        }
        kitRotate(x);
    }
}

// Makes the path from x's tree root down to x one splay tree, x at its root
// with nothing below x on the path.
static void kitAccess(int x) {
    for (int below = 0, y = x; y; below = y, y = kit.vertices[y].up) {
        kitSplay(y);
        kit.vertices[y].child[1] = below;
        kitPull(y);
    }
    kitSplay(x);
}

static void kitSetMark(int x, int marked) {
    if (kit.vertices[x].marked == marked) return;
    kitSplay(x);
    kit.vertices[x].marked = (unsigned char)marked;
    kitPull(x);
}

static void kitCut(int x) {
    kitAccess(x);
    int above = kit.vertices[x].child[0];
    if (!above) return;
    kit.vertices[above].up = 0;
    kit.vertices[x].child[0] = 0;
    kitPull(x);
}

// x is the root of its tree, and no vertex below parent.
static void kitLink(int x, int parent) {
    kitAccess(x);
    kit.vertices[x].up = parent;
}

// The marked vertex nearest to x on the way up from x (x itself included),
// or 0 when there is none.
static int kitNearestMarked(int x) {
    kitAccess(x);
    if (!kit.vertices[x].anyMarked) return 0;
    int y = x;
    for (;; kit.climbWork++) {
        const KitVertex *v = &kit.vertices[y];
        if (kit.vertices[v->child[1]].anyMarked)
            y = v->child[1];
        else if (v->marked)
            break;
        else
            y = v->child[0];
    }
    kitSplay(y);
    return y;
}

static int kitNewVertex(void) {
    if (kit.vertexCount + 1 >= kit.vertexCapacity) {
        kit.vertexCapacity = kit.vertexCapacity ? kit.vertexCapacity * 2 : 256;
        kit.vertices =
            (KitVertex *)nivoRealloc(kit.vertices, sizeof(KitVertex) * (size_t)kit.vertexCapacity);
        if (!kit.vertexCount) memset(&kit.vertices[0], 0, sizeof(KitVertex));
    }
    int x = ++kit.vertexCount;
    memset(&kit.vertices[x], 0, sizeof(KitVertex));
    return x;
}

// The ancestor of node n at depth d, no deeper than n.
static int kitAncestorAt(int n, int d) {
    while (kit.nodes[n].depth > d)
        n = kit.nodes[kit.nodes[n].jump].depth >= d ? kit.nodes[n].jump : kit.nodes[n].parent;
    return n;
}

// 1 when node a comes before node b in a walk from the root.
static int kitWalksBefore(int a, int b) {
    if (a == b) return 0;
    int da = kit.nodes[a].depth, db = kit.nodes[b].depth;
    if (da > db) {
        a = kitAncestorAt(a, db);
        if (a == b) return 0; // b is above a
    } else if (db > da) {
        b = kitAncestorAt(b, da);
        if (a == b) return 1;
    }
    // At one depth, jump targets lie at one depth too.
    while (kit.nodes[a].parent != kit.nodes[b].parent) {
        if (kit.nodes[a].jump != kit.nodes[b].jump)
            a = kit.nodes[a].jump, b = kit.nodes[b].jump;
        else
            a = kit.nodes[a].parent, b = kit.nodes[b].parent;
    }
    return kit.nodes[a].sibling < kit.nodes[b].sibling;
}

long long appKitIndexClimbWork(void) {
    return kit.climbWork;
}

// The node of the record a key finds in the indexed tree, or -1.
static int kitFindNode(const char *key) {
    if (strcmp(key, "root") == 0) return kit.nodeCount > 1 ? 1 : -1;
    const KitKeySlot *s = kitFindKey(key);
    return s ? s->node : -1;
}

static int kitNodeFull(const KitNode *n) {
    if (n->record->declaredCount == 0) return 1;
    return n->children > 0 && n->children == n->record->declaredCount;
}

// A climb that reaches the key of node n stops there when the record is not
// full or sits at the top.
static int kitStopsClimb(int n) {
    return !kitNodeFull(&kit.nodes[n]) || !kit.nodes[n].parentVertex;
}

// Gives vertex x the record of node n: its mark and its parent.
static void kitAttachVertex(int x, int n) {
    kit.vertices[x].node = n;
    kit.nodes[n].vertex = x;
    kitSetMark(x, kitStopsClimb(n));
    if (kit.nodes[n].parentVertex) kitLink(x, kit.nodes[n].parentVertex);
}

// After node n took a child: its key's mark, if the key finds it.
static void kitRefreshMark(int n) {
    if (kit.nodes[n].vertex) kitSetMark(kit.nodes[n].vertex, kitStopsClimb(n));
}

// Appends a record to the children of node parent and indexes its key,
// whose hash is given.
static int kitAddNode(KitRecord *record, int parent, unsigned hash) {
    if (kit.nodeCount == kit.nodeCapacity) {
        kit.nodeCapacity = kit.nodeCapacity ? kit.nodeCapacity * 2 : 256;
        kit.nodes = (KitNode *)nivoRealloc(kit.nodes, sizeof(KitNode) * (size_t)kit.nodeCapacity);
    }
    int n = kit.nodeCount++;
    KitNode *node = &kit.nodes[n];
    memset(node, 0, sizeof *node);
    node->record = record;
    node->parent = parent;
    if (n == 0) return n; // the node above the root
    KitNode *p = &kit.nodes[parent];
    node->depth = p->depth + 1;
    int pj = p->jump;
    node->jump =
        p->depth - kit.nodes[pj].depth == kit.nodes[pj].depth - kit.nodes[kit.nodes[pj].jump].depth
            ? kit.nodes[pj].jump
            : parent;
    node->sibling = p->children++;
    if (p->lastChild)
        p->lastChild->nextSibling = record;
    else if (p->record)
        p->record->firstChild = record;
    p->lastChild = record;

    if (2 * (kit.keyCount + 1) > kit.keyCapacity) kitGrowKeys();
    KitKeySlot *s = kitKeySlot(record->key, hash);
    int vertex = 0; // the key's vertex, when the key now finds this record
    if (!s->node) {
        kit.keyCount++;
        *s = KitKeySlot{hash, n};
        if (kit.climbForest) vertex = kitNewVertex();
    } else if (kitWalksBefore(n, s->node)) {
        kit.parentNode = 0; // the key may be appParentKey, which finds the new record now
        if (kit.climbForest) {
            vertex = kit.nodes[s->node].vertex;
            kit.nodes[s->node].vertex = 0;
            kitCut(vertex);
        }
        s->node = n;
    }
    if (kit.climbForest) {
        // The record went under the one its parent key finds.
        if (parent > 0 && strcmp(record->parentKey, "root") != 0)
            kit.nodes[n].parentVertex = kit.nodes[parent].vertex;
        if (vertex) kitAttachVertex(vertex, n);
        if (parent > 0) kitRefreshMark(parent);
    }
    return n;
}

// The record whose key the next line is to go under once node p, full, has
// handed it up; -1 when the climb finds none and the key stays as it is.
// Each step goes to a record that a walk of the tree meets earlier (its
// parent, or one met before the parent with the same key), so the climb
// ends at the root even where keys repeat. The bound of the step-by-step
// climb holds for trees put together by other means than this reader.
static int kitClimb(int p) {
    if (kit.climbForest) {
        int above = kit.nodes[p].parentVertex;
        if (!above) return kitFindNode("root");
        int x = kitNearestMarked(above);
        return x ? kit.vertices[x].node : -1;
    }
    int up = -1;
    for (int steps = 0; kitNodeFull(&kit.nodes[p]) && steps < kit.nodeCount; steps++) {
        kit.climbWork++;
        p = kitFindNode(kit.nodes[p].record->parentKey);
        if (p < 0) break;
        up = p;
        if (strcmp(kit.nodes[p].record->parentKey, "root") == 0) break;
    }
    return up;
}

// Indexes a tree as it stands, in pre-order, so that the first record of
// each key is the one a walk meets first. Adding a record in this order
// rewrites its parent's links to what they already are.
static void kitIndexTree(KitRecord *root) {
    kitResetIndex();
    kit.root = root;
    kit.climbForest = !root->firstChild && !root->nextSibling;
    kitAddNode(nullptr, -1, 0);
    int parent = 0;
    for (KitRecord *r = root; r;) {
        int n = kitAddNode(r, parent, kitHash(r->key));
        if (r->firstChild) {
            parent = n;
            r = r->firstChild;
            continue;
        }
        // On to the next sibling of the nearest record that has one.
        while (n > 0 && !kit.nodes[n].record->nextSibling) n = kit.nodes[n].parent;
        if (n == 0) break;
        parent = kit.nodes[n].parent;
        r = kit.nodes[n].record->nextSibling;
    }
}

int appKitIndexLongestProbe(void) {
    unsigned mask = (unsigned)kit.keyCapacity - 1;
    int longest = 0;
    for (int i = 0; i < kit.keyCapacity; i++) {
        if (!kit.keys[i].node) continue;
        int probes = (int)(((unsigned)i - kit.keys[i].hash) & mask) + 1;
        if (probes > longest) longest = probes;
    }
    return longest;
}

void appStartDatabase(void) {
    nivoStrCopyN("root", appParentKey, sizeof appParentKey);
    kitResetIndex();
    kit.climbWork = 0;
}

static int endsInBrace(const char *s) {
    size_t n = strlen(s);
    return n > 0 && s[n - 1] == '}';
}

// A record and its three texts in one block, which appFreeRecords frees.
static KitRecord *kitNewRecord(const char *name, size_t nameLength, const char *key) {
    size_t keyLength = strlen(key), parentLength = strlen(appParentKey);
    char *block = (char *)nivoMalloc(sizeof(KitRecord) + nameLength + keyLength + parentLength + 3);
    KitRecord *r = (KitRecord *)block;
    memset(r, 0, sizeof *r);
    char *text = block + sizeof(KitRecord);
    r->name = (char *)memcpy(text, name, nameLength + 1);
    text += nameLength + 1;
    r->key = (char *)memcpy(text, key, keyLength + 1);
    text += keyLength + 1;
    r->parentKey = (char *)memcpy(text, appParentKey, parentLength + 1);
    return r;
}

// A record line: "{", the display name over one or more tokens, the key,
// twelve tokens the program does not read, then the declared count.
#define KIT_UNREAD_TOKENS 12

// The parts of a record line: the name (its closing brace gone, cut to its
// longest) and the token numbers of the key and of the count. 0 for a line
// that is not a record: the name never closes, no key follows it, or the key
// is too long (a cut key would name another part's files).
typedef struct KitLine {
    char name[KIT_TEXT_MAX + 1];
    size_t nameLength;
    int keyToken, countToken;
} KitLine;

static int kitReadLine(KitLine *line) {
    int count = tokCount();
    if (!tokIs("{", 0) || count < 2) return 0;
    // The name runs from token 1 (less its opening brace) to the first token
    // that ends in "}".
    int last = 1;
    if (!endsInBrace(tokString(1) + 1)) {
        last = 2;
        while (last < count && !endsInBrace(tokString(last))) last++;
    }
    if (last + 1 >= count) return 0;
    line->keyToken = last + 1;
    line->countToken = line->keyToken + KIT_UNREAD_TOKENS + 1;
    if (strlen(tokString(line->keyToken)) > KIT_TEXT_MAX) return 0;

    // The whole name first (a line holds at most 1,023 characters), then the
    // closing brace goes and the name is cut to its longest.
    char full[2 * TOK_LINE_SIZE];
    size_t length = strlen(tokString(1) + 1);
    memcpy(full, tokString(1) + 1, length);
    for (int i = 2; i <= last; i++) {
        size_t n = strlen(tokString(i));
        full[length++] = ' ';
        memcpy(full + length, tokString(i), n);
        length += n;
    }
    length--;
    line->nameLength = length > KIT_TEXT_MAX ? KIT_TEXT_MAX : length;
    memcpy(line->name, full, line->nameLength);
    line->name[line->nameLength] = 0;
    return 1;
}

// Puts a new record where the file's order places it, under the record that
// appParentKey finds, and moves appParentKey on: up from a record that is now
// full, down to the new record when it declares records of its own.
static void kitPlaceRecord(App *a, KitRecord *r, unsigned hash) {
    if (!a->root) {
        a->root = r;
        kitIndexTree(r); // hashes the key itself
    } else {
        if (kit.root != a->root) kitIndexTree(a->root);
        int p = kit.parentNode ? kit.parentNode : kitFindNode(appParentKey);
        if (p > 0) kit.parentNode = p;
        if (p >= 0) kitAddNode(r, p, hash);
        // A record that declares records of its own is the parent of the
        // next line whatever the climb would find, so it need not climb. A
        // climb ends at a record that its own key finds.
        if (p >= 0 && r->declaredCount < 1 && kitNodeFull(&kit.nodes[p])) {
            int up = kitClimb(p);
            if (up >= 0) {
                nivoStrCopyN(kit.nodes[up].record->key, appParentKey, sizeof appParentKey);
                kit.parentNode = up;
            }
        }
    }
    if (r->declaredCount >= 1) {
        nivoStrCopyN(r->key, appParentKey, sizeof appParentKey);
        kit.parentNode = 0;
    }
}

void appDatabaseLine(void *user) {
    KitLine line;
    if (!kitReadLine(&line)) return;
    const char *key = tokString(line.keyToken);
    // A large kit's index is read at places all over it: the key's place is
    // fetched while the record is made.
    unsigned hash = kitHash(key);
    if (kit.keyCapacity) __builtin_prefetch(&kit.keys[hash & (unsigned)(kit.keyCapacity - 1)]);
    KitRecord *r = kitNewRecord(line.name, line.nameLength, key);
    r->declaredCount = tokInt(line.countToken);
    kitPlaceRecord((App *)user, r, hash);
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
    for (KitRecord *r = appWalkStart(&w, first, 0); r; r = appWalkNext(&w)) free(r);
}

int appIsRecordFull(const KitRecord *record) {
    if (!record) return 0;
    if (record->declaredCount == 0) return 1;
    if (!record->firstChild) return 0;
    return appChildCount(record) == record->declaredCount;
}

KitRecord *appFindRecordFrom(KitRecord *record, const char *key) {
    if (!key || !record) return nullptr;
    if (record == kit.root) {
        const KitKeySlot *s = kitFindKey(key);
        return s ? kit.nodes[s->node].record : nullptr;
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
