// kitdb: the kit's tree of records read from "database.tcl": the root is the
// whole model, inner records are assemblies, leaves single parts. Also the
// reader of "custom.tcl", from which nothing is taken.
// Needs: app (the `app` record), core/tok.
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
KitRecord *appFindRecord(App *a, const char *key);
KitRecord *appFindRecordFrom(KitRecord *record, const char *key);
int appChildCount(const KitRecord *record);
int appUnplacedCount(const KitRecord *record);
// Records in the subtree of a list: the list's records and their descendants.
int appRecordCount(const KitRecord *first);
