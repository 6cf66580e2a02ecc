// The kit's data files as the application reads them: the tree of records
// and the actions, whose steps must name parts and points that exist.
#include "tests/kit/kit_support.h"

#include "core/tok.h"
#include "model/load.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

namespace {

// Checks the kit's records and actions after reading them into the shared app, so a test calls
// kitRecords() or readKitData() before it looks at app. The record test climbs parent keys to
// measure depth and compares the list of records with the tree under app.root. The action tests
// walk the steps of each action, look up the record a step names, and load that part's placed and
// loose models to compare the points it turns about. A depth of -1 stands for a parent key that no
// record has.
int depthOf(KitRecord *r) {
    int depth = 0;
    while (strcmp(r->parentKey, "root") != 0) {
        r = appFindRecord(&app, r->parentKey);
        if (!r) return -1;
        depth++;
    }
    return depth;
}

TEST(KitDatabase, ATreeOfThreeLevels) {
    std::vector<KitRecord *> records = kitRecords();
    ASSERT_NE(app.root, nullptr);
    EXPECT_GE(records.size(), 12u);
    // The flat list and the count taken from the root must agree, so a record that hangs nowhere
    // in the tree shows up here.
    EXPECT_EQ((int)records.size(), appRecordCount(app.root));
    int assemblies = 0, rootParts = 0;
    for (KitRecord *c = app.root->firstChild; c; c = c->nextSibling) {
        if (c->firstChild)
            assemblies++;
        else
            rootParts++;
    }
    EXPECT_GE(assemblies, 3);
    EXPECT_LE(assemblies, 5);
    EXPECT_GE(rootParts, 1) << "a single part directly under the root";
    std::set<std::string> keys;
    for (KitRecord *r : records) {
        // The top record, whose parent key is "root", has depth 0; an assembly below it takes one
        // step up and has 1, and a part of that assembly has 2.
        int depth = depthOf(r);
        EXPECT_GE(depth, 0) << r->key;
        EXPECT_LE(depth, 2) << r->key << " lies below an assembly's part";
        if (depth == 2) {
            EXPECT_EQ(r->firstChild, nullptr) << r->key;
        }
        if (depth == 1 && r->firstChild) {
            EXPECT_GE(appChildCount(r), 2) << r->key;
        }
        EXPECT_EQ(appChildCount(r), r->declaredCount) << r->key << " is not full";
        EXPECT_TRUE(appIsRecordFull(r)) << r->key;
        // insert() reports false in second when the key is already in the set, so the later of two
        // equal keys fails.
        EXPECT_TRUE(keys.insert(r->key).second) << "the key " << r->key << " repeats";
        // Keys are also file names (falvane/<key>.mod), hence the narrow alphabet.
        for (const char *k = r->key; *k; k++)
            EXPECT_TRUE(islower((unsigned char)*k) || isdigit((unsigned char)*k) || *k == '_')
                << r->key;
        EXPECT_NE(strchr(r->name, ' '), nullptr) << "a name of several words: " << r->name;
        EXPECT_LT(strlen(r->name), 64u);
    }
}

void customLine(void *user) {
    // Runs for one line at a time, with the words of that line read through the tok functions; the
    // count is tested first so that word 2 exists.
    if (tokCount() >= 3 && tokIs("modelr", 0) && tokIs("background", 2)) ++*(int *)user;
}

TEST(KitDatabase, CustomFileHoldsTheBackgroundLine) {
    int lines = 0;
    ASSERT_TRUE(tokParseFile(kitPath("falvane/custom.tcl").c_str(), "#", 1, customLine, &lines));
    EXPECT_EQ(lines, 1);
}

TEST(KitActions, EveryStepKindIsUsed) {
    readKitData();
    EXPECT_GE(app.actionCount, 4);
    std::set<int> kinds;
    int delayed = 0;
    for (int a = 0; a < app.actionCount; a++) {
        std::vector<ActionStep *> steps = actionSteps(a);
        EXPECT_FALSE(steps.empty()) << "action " << a + 1;
        for (ActionStep *s : steps) {
            kinds.insert(s->kind);
            // A step with both delays set still counts once.
            if (s->delayForward > 0 || s->delayBackward > 0) delayed++;
        }
    }
    // Sets are compared whole, so an unused kind fails and so does a kind that is not listed here.
    EXPECT_EQ(kinds, (std::set<int>{STEP_XYZ, STEP_TXYZ, STEP_AXIS, STEP_ALSO, STEP_NOREVERSE,
                                    STEP_MOVE}));
    EXPECT_GE(delayed, 2) << "steps that wait for a delay";
}

// The caller frees the model; a null result has to be checked before use.
Model *load(const std::string &key) {
    std::string path = kitPath("falvane/" + key + ".mod");
    return mdlLoadModel(path.c_str(), 0, kitPath("falvane").c_str());
}

// Every step moves a part of the kit, and turns about points that its placed
// model and its loose model both have, at the same place.
TEST(KitActions, StepsMovePartsAboutTheirOwnPoints) {
    readKitData();
    for (int a = 0; a < app.actionCount; a++)
        for (ActionStep *s : actionSteps(a)) {
            ASSERT_NE(s->objectName, nullptr);
            KitRecord *r = appFindRecord(&app, s->objectName);
            ASSERT_NE(r, nullptr) << s->objectName << " is no part of the kit";
            EXPECT_EQ(r->firstChild, nullptr) << s->objectName;
            // Only these two kinds go on to the point checks.
            if (s->kind != STEP_TXYZ && s->kind != STEP_AXIS) continue;
            Model *placed = load(s->objectName), *loose = load(std::string("l_") + s->objectName);
            ASSERT_NE(placed, nullptr) << s->objectName;
            ASSERT_NE(loose, nullptr) << s->objectName;
            // p and q hold point numbers here. An axis step with p 3 and q 4 gives {3, 4}; a
            // STEP_TXYZ step with p 3 gives {3, 3}, so its one point is merely looked at twice.
            int points[2] = {(int)s->p, s->kind == STEP_AXIS ? (int)s->q : (int)s->p};
            for (int number : points) {
                Point *p = mdlFindPoint(placed, number), *q = mdlFindPoint(loose, number);
                ASSERT_NE(p, nullptr) << s->objectName << " point " << number;
                ASSERT_NE(q, nullptr) << "l_" << s->objectName << " point " << number;
                // Compared exactly, without a tolerance.
                EXPECT_EQ(p->x, q->x);
                EXPECT_EQ(p->y, q->y);
                EXPECT_EQ(p->z, q->z);
            }
            if (s->kind == STEP_AXIS) {
                // The renderer frames a turn about an axis with the z axis,
                // so the axis must not run along z.
                Point *p = mdlFindPoint(placed, points[0]), *q = mdlFindPoint(placed, points[1]);
                float dx = q->x - p->x, dy = q->y - p->y, dz = q->z - p->z;
                float length = std::sqrt(dx * dx + dy * dy + dz * dz);
                // Must come before the division below, which needs a length above zero.
                ASSERT_GT(length, 10.0f) << s->objectName;
                // The share of the axis that lies across z. A direction of (4, 0, 100) gives about
                // 0.04 and passes; (2, 0, 100) gives about 0.02 and fails.
                EXPECT_GT(std::sqrt(dx * dx + dy * dy) / length, 0.03f) << s->objectName;
            }
            mdlFreeModel(placed);
            mdlFreeModel(loose);
        }
}

} // namespace
