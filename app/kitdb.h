// kitdb: the kit's tree of records read from "database.tcl": the root is the
// whole model, inner records are assemblies, leaves single parts. Beside the
// tree the reader keeps an index of its keys, so reading and finding stay
// linear however large or deep the kit is; and walks over a tree that keep
// what they still have to visit on the heap, never on the call stack. Also
// the reader of "custom.tcl", from which nothing is taken.
// Needs: app (the `app` record), core/tok, core/alloc.
#pragma once

#include "app/app.h"

#define KIT_TEXT_MAX 63

typedef struct KitRecord {
    char *name;      // display name
    char *key;       // names the part's model files, its button and its icon
    char *parentKey; // key of the record it was placed under; "root" for the root
    Button *button;  // its part button in the current bar, or null
    float scatter[3];
    int placed;
    int modelId;
    int declaredCount;
    KitRecord *firstChild;
    KitRecord *nextSibling;
} KitRecord;

// Starts a new read of "database.tcl": the next record goes under the root.
void appStartDatabase(void);
// Line handlers for tokParseFile; the user pointer is the App.
void appDatabaseLine(void *user);
void appCustomLine(void *user);

// Releases the records of a list, their subtrees and texts; the caller
// clears its pointer (a kit read again, the tests and the fuzzers).
void appFreeRecords(KitRecord *first);

int appIsRecordFull(const KitRecord *record);
// The first record with the key in a walk of the tree that takes a record,
// its subtree, then its next sibling; "root" names the root.
KitRecord *appFindRecord(App *a, const char *key);
KitRecord *appFindRecordFrom(KitRecord *record, const char *key);
int appChildCount(const KitRecord *record);
int appUnplacedCount(const KitRecord *record);
// Records in the subtree of a list: the list's records and their descendants.
int appRecordCount(const KitRecord *first);

// A walk over a list of records and all their descendants, in pre-order (a
// record, its subtree, then its next sibling) or post-order (the subtree,
// then the record). The record handed out may be freed before the next step.
typedef struct KitWalk {
    KitRecord **stack; // records to come back to
    int depth, capacity;
    KitRecord *next;
    int postOrder;
} KitWalk;

KitRecord *appWalkStart(KitWalk *walk, KitRecord *first, int postOrder);
KitRecord *appWalkNext(KitWalk *walk);
// Releases the walk's stack; needed only when a walk stops early, as the
// last step frees it.
void appWalkEnd(KitWalk *walk);
