// The scene's size and centre as parts load one after another, the way the
// game loads them: each open model keeps its boxes until it changes, and
// what it keeps is always what a computation from scratch gives, to the bit.
#include "model/build.h"
#include "model_text.h"
#include "render/render_local.h"

#include "tests/support/testfs.h"

#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What the game asks after every part that loads.
struct SceneBox {
    float size;
    float centre[3];
};

SceneBox afterLoad(Renderer *r) {
    mdlRecomputeSceneSize(r);
    SceneBox s{};
    s.size = mdlSceneSize(r);
    MdlVec3 c = mdlSceneCentre(r);
    s.centre[0] = c.x, s.centre[1] = c.y, s.centre[2] = c.z;
    return s;
}

// The same with nothing kept: every open model measured again from its points.
SceneBox fromScratch(Renderer *r) {
    for (ModelEntry *e = (ModelEntry *)nivoTableFirst(&r->models, nullptr); e;
         e = (ModelEntry *)nivoTableNext(&r->models, nullptr))
        mdlTreeChangedFrom(e->model);
    return afterLoad(r);
}

::testing::AssertionResult sameBits(const SceneBox &a, const SceneBox &b) {
    if (memcmp(&a, &b, sizeof a) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "size " << a.size << " / " << b.size << ", centre (" << a.centre[0] << ", "
           << a.centre[1] << ", " << a.centre[2] << ") / (" << b.centre[0] << ", " << b.centre[1]
           << ", " << b.centre[2] << ")";
}

struct KeptBounds : ::testing::Test {
    Renderer r{};
    TestDir dir;

    void SetUp() override {
        ::testing::internal::CaptureStdout();
        mdlInit(&r);
        ::testing::internal::GetCapturedStdout();
    }
    void TearDown() override { mdlShutdown(&r); }

    std::string write(const std::string &name, const std::string &text) {
        writeText(dir.at(name), text);
        return dir.at(name);
    }
    int open(const std::string &path) { return mdlOpenModel(&r, path.c_str(), 0, nullptr); }
    // Scatters a part as the game does: the selection moved off its home.
    void move(int id, float x, float y, float z) {
        mdlSelect(&r, id);
        mdlMoveSelected(&r, x, y, z, 0);
        mdlClearSelection(&r);
    }
};

std::string childLine(const std::string &name, float x, float turn) {
    char line[160];
    snprintf(line, sizeof line, "child %s %g 0 1 1 2 1 x%g y0 z0\n", name.c_str(), x, turn);
    return line;
}

// Every model of the demo kit, one after another as parts of one scene, each
// second one scattered: after each load the game's answers equal those of a
// computation from scratch, bit for bit.
TEST_F(KeptBounds, TheDemoKitsScenesAreThoseOfAComputationFromScratch) {
    std::vector<std::string> models;
    for (const auto &f : fs::directory_iterator(std::string(TESSARY_KIT_DIR) + "/falvane"))
        if (f.path().extension() == ".mod") models.push_back(f.path().string());
    std::sort(models.begin(), models.end());
    ASSERT_GT(models.size(), 20u);
    int loaded = 0;
    for (size_t i = 0; i < models.size(); i++) {
        int id = open(models[i]);
        if (!id) continue;
        loaded++;
        if (i % 2) move(id, 10.0f * (float)i, -3.5f, 0.25f * (float)i);
        SceneBox kept = afterLoad(&r);
        EXPECT_TRUE(sameBits(kept, fromScratch(&r))) << models[i];
        EXPECT_TRUE(sameBits(afterLoad(&r), kept)) << "asked again: " << models[i];
    }
    EXPECT_GT(loaded, 20);
}

// A generated kit: children turned and scaled, a mirror layer, parts without
// points of their own, negative and large coordinates, parts moved after they
// loaded and a part closed between loads.
TEST_F(KeptBounds, AGeneratedKitsScenesAreThoseOfAComputationFromScratch) {
    write("leaf.mod",
          quadPoints(-2, -1, 3, 4, 0.5f) + "layer l 1 1 1 doublesided mirror x\n" + quadStrip());
    write("far.mod", quadPoints(1e6f, -7e5f, 1.5e6f, 3e5f, -2e5f) + "layer l 1 1 1 doublesided\n" +
                         quadStrip());
    write("hub.mod", childLine("leaf", 5, 90) + childLine("far", -8, 30) + childLine("leaf", 0, 0));
    write("body.mod", quadPoints(-40, -3, -10, 12, 7) + "layer l 1 1 1 doublesided\n" +
                          quadStrip() + childLine("hub", 2, 45));
    const char *parts[] = {"body", "hub", "leaf", "far", "body", "hub"};
    std::vector<int> ids;
    for (int round = 0; round < 3; round++) {
        for (int i = 0; i < 6; i++) {
            int id = open(dir.at(std::string(parts[i]) + ".mod"));
            ASSERT_GT(id, 0) << parts[i];
            ids.push_back(id);
            if ((i + round) % 3 == 0) move(id, 1.5f * (float)i - 20.0f, 4.0f, (float)round);
            if (i == 4 && round == 1) mdlCloseModel(&r, ids[2]);
            if (i == 5) move(ids[1], -0.125f, 3e4f, -9.0f); // an earlier part moved again
            SceneBox kept = afterLoad(&r);
            EXPECT_TRUE(sameBits(kept, fromScratch(&r))) << "round " << round << ", " << parts[i];
        }
    }
}

// After a change to an open model, what it kept no longer answers: the
// scene grows with the change, as it does measured from scratch.
struct Change {
    const char *name;
    void (*apply)(Model *top);
    bool grows; // the change widens the scene
};

void PrintTo(const Change &c, std::ostream *os) {
    *os << c.name;
}

class ChangedModels : public KeptBounds, public ::testing::WithParamInterface<Change> {};

TEST_P(ChangedModels, AreMeasuredAgain) {
    write("leaf.mod", quadPoints(0, 0, 1, 1, 0) + "layer l 1 1 1 doublesided\n" + quadStrip());
    int id = open(write("top.mod", quadPoints(0, 0, 2, 2, 0) + "layer l 1 1 1 doublesided\n" +
                                       quadStrip() + childLine("leaf", 1, 0)));
    ASSERT_GT(id, 0);
    SceneBox before = afterLoad(&r);
    Model *top = mdlFindModel(&r, id);
    GetParam().apply(top);
    SceneBox after = afterLoad(&r);
    if (GetParam().grows) {
        EXPECT_FALSE(sameBits(after, before)) << "the change did not show";
    }
    float box[6];
    memcpy(box, top->boundsMin, sizeof top->boundsMin);
    memcpy(box + 3, top->boundsMax, sizeof top->boundsMax);
    EXPECT_TRUE(sameBits(after, fromScratch(&r)));
    EXPECT_EQ(memcmp(box, top->boundsMin, sizeof top->boundsMin), 0) << "the kept box was stale";
    EXPECT_EQ(memcmp(box + 3, top->boundsMax, sizeof top->boundsMax), 0)
        << "the kept box was stale";
}

INSTANTIATE_TEST_SUITE_P(
    Kept, ChangedModels,
    ::testing::Values(
        Change{"pointOfTheTopMoved", [](Model *m) { mdlStorePoint(m, 4, 300, 2, 0); }, true},
        Change{"pointAdded", [](Model *m) { mdlStorePoint(m, 9, -50, 400, 2); }, true},
        Change{"pointOfAChildMoved",
               [](Model *m) {
                   ChildLink *link = (ChildLink *)nivoTableGetAt(&m->children, 0, 0);
                   mdlStorePoint(link->model, 4, 1, 900, 0);
                   mdlRecomputeBounds(link->model);
               },
               true},
        Change{"childLinked",
               [](Model *m) {
                   Model *child = mdlCreateModel("extra.mod", m, nullptr);
                   mdlStorePoint(child, 1, 0, 0, 0);
                   mdlStorePoint(child, 2, 700, 0, 0);
                   mdlAddChildLink(m, child, "extra", 0, 0, 0, 1, 1, 1, nullptr, nullptr, 0);
               },
               true},
        Change{"boxWrittenFromOutside",
               [](Model *m) {
                   m->boundsMax[1] = 5000;
                   m->boundsMin[1] = 5000; // a box the points do not give: recomputing mends it
               },
               false},
        Change{"mirrorLayerAdded",
               [](Model *m) {
                   mdlStorePoint(m, 5, 0, 0, 0);
                   mdlStorePoint(m, 6, 0, 800, 0);
                   mdlStorePoint(m, 7, 1, 800, 0);
                   mdlAddLayer(m, "mirrored", 1, 1, 1, 0, 1, 2);
                   const int strip[3] = {5, 6, 7};
                   mdlAddStrip(m, "mirrored", 3, strip, 2);
               },
               true}));

// The work of the game's questions after a load is the new part's alone: it
// does not grow with the parts already open.
TEST_F(KeptBounds, TheWorkOfALoadDoesNotGrowWithTheOpenModels) {
    std::string leaf = write("leaf.mod", stripsModel(8, 120));
    std::string part = write("part.mod", stripsModel(3, 150) + childLine("leaf", 3, 0) +
                                             childLine("leaf", -3, 90));
    (void)leaf;
    auto workPerLoad = [&](int parts) {
        mdlReset(&r, 0);
        long long before = mdlBoundsWork;
        for (int i = 0; i < parts; i++) {
            int id = open(part);
            EXPECT_GT(id, 0);
            if (i % 2) move(id, (float)i, 0, 0);
            afterLoad(&r);
        }
        return (double)(mdlBoundsWork - before) / parts;
    };
    double few = workPerLoad(10), many = workPerLoad(200);
    EXPECT_GT(few, 0);
    EXPECT_LT(many, 1.5 * few) << few << " a load with 10 parts, " << many << " with 200";
}

} // namespace
