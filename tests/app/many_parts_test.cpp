// A kit whose parts all share one key, so that each loads the same tree,
// one that doubles at every level: the game loads every part, and the scene
// stays within its bound on models, the parts past it holding their own
// file alone, with the loader's message naming the link left out.
#include "app/app.h"
#include "model/load.h"
#include "render/render_local.h"
#include "tests/app/app_support.h"
#include "tests/app/testkit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string linkLine(const std::string &name) {
    return "child " + name + " 0 0 0 1 1 1 x0 y0 z0\n";
}

TEST(ManyParts, PartsOfOneDoublingTreeStopAtTheScenesBoundWithItsMessage) {
    TestDir dir;
    writeTestKit(dir.path);
    const int parts = 12, levels = 13; // 16,383 models a tree
    std::string kit = dir.path + "/falvane/";
    std::string database = kitRecordLine({"Many", "falvane", parts});
    for (int i = 0; i < parts; i++) database += kitRecordLine({"Part", "many", 0});
    writeText(kit + "database.tcl", database);
    writeText(kit + "l_many.mod", linkLine("d1") + linkLine("d1"));
    for (int level = 1; level < levels; level++) {
        std::string next = "d" + std::to_string(level + 1);
        writeText(kit + "d" + std::to_string(level) + ".mod", linkLine(next) + linkLine(next));
    }
    writeText(kit + "d" + std::to_string(levels) + ".mod",
              boxModel(0, 0, 0, 1, 1, 1) /* one strip */);
    if (!startApp(dir.path)) GTEST_SKIP() << "no display";
    finishLoading();

    int loaded = 0;
    for (KitRecord *r = app.root->firstChild; r; r = r->nextSibling) loaded += r->modelId > 0;
    EXPECT_EQ(loaded, parts) << "every part loads, if only its own file";
    EXPECT_GE(mdlLiveModels, MDL_SCENE_MODELS_MAX);
    EXPECT_LE(mdlLiveModels, MDL_SCENE_MODELS_MAX + parts);
    ASSERT_NE(app.renderer.statusText, nullptr);
    EXPECT_STREQ(app.renderer.statusText, "Too many models in the scene, child left out: d1");
}

} // namespace
