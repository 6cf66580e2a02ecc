#include "app/kitdb.h"

#include "core/alloc.h"
#include "core/str.h"
#include "core/tok.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define APP_CLIMB_LIMIT 4096

static char appParentKey[KIT_TEXT_MAX + 1] = "root";

void appStartDatabase(void) {
    nivoStrCopyN("root", appParentKey, sizeof appParentKey);
}

static int endsInBrace(const char *s) {
    size_t n = strlen(s);
    return n > 0 && s[n - 1] == '}';
}

static void appendChild(KitRecord *parent, KitRecord *child) {
    KitRecord **at = &parent->firstChild;
    while (*at) at = &(*at)->nextSibling;
    *at = child;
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
    } else {
        KitRecord *p = appFindRecord(a, appParentKey);
        // A record that declares records of its own is the parent of the
        // next line whatever the climb would find, so it climbs not at all:
        // each step looks its parent up through the whole tree, and a deep
        // kit would take time cubic in its records.
        if (p) appendChild(p, r);
        if (p && r->declaredCount < 1) {
            // Climb while the parent is full. Keys that repeat could make a
            // chain of parent keys come round again: the climb is bounded.
            for (int climbs = 0; appIsRecordFull(p) && climbs < APP_CLIMB_LIMIT; climbs++) {
                p = appFindRecord(a, p->parentKey);
                if (!p) break;
                nivoStrCopyN(p->key, appParentKey, sizeof appParentKey);
                if (strcmp(p->parentKey, "root") == 0) break;
            }
        }
    }
    if (r->declaredCount >= 1) nivoStrCopyN(r->key, appParentKey, sizeof appParentKey);
}

void appCustomLine(void *user) {
    // A kit may write "modelr ... background ..." lines here; the program
    // takes nothing from this file.
    (void)user;
}

void appFreeRecords(KitRecord *first) {
    while (first) {
        KitRecord *next = first->nextSibling;
        appFreeRecords(first->firstChild);
        free(first->name);
        free(first->key);
        free(first->parentKey);
        free(first);
        first = next;
    }
}

int appIsRecordFull(const KitRecord *record) {
    if (!record) return 0;
    if (record->declaredCount == 0) return 1;
    if (!record->firstChild) return 0;
    return appChildCount(record) == record->declaredCount;
}

KitRecord *appFindRecordFrom(KitRecord *record, const char *key) {
    if (!key) return nullptr;
    for (KitRecord *r = record; r; r = r->nextSibling) {
        if (strcmp(r->key, key) == 0) return r;
        KitRecord *hit = appFindRecordFrom(r->firstChild, key);
        if (hit) return hit;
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
    for (const KitRecord *r = first; r; r = r->nextSibling) n += 1 + appRecordCount(r->firstChild);
    return n;
}
