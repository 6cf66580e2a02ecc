// Plays the game on the demo kit as a user would, through the same button
// actions and drags: every part placed and glued at each difficulty up to
// the view options of the finished kit, a part repainted, every action
// played forwards and back.
#include "app/app.h"
#include "core/file.h"
#include "tests/app/app_support.h"
#include "toolkit/toolkit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

struct DemoKit : ::testing::Test {
    TestDir dir;
    void SetUp() override {
        for (const char *sub : {"falvane", "ui", "audio"})
            fs::copy(fs::path(TESSARY_KIT_DIR) / sub, fs::path(dir.path) / sub,
                     fs::copy_options::recursive);
        fs::remove(fs::path(dir.path) / "falvane" / "saved_state.dat");
        if (!startApp(dir.path)) GTEST_SKIP() << "no display";
        ASSERT_TRUE(resizeWindow(1024, 768));
        finishLoading();
        ASSERT_NE(app.root, nullptr);
    }
    KitRecord *firstUnplaced(KitRecord *r) {
        for (KitRecord *c = r ? r->firstChild : nullptr; c; c = c->nextSibling)
            if (!c->placed) return c;
        return nullptr;
    }
    // Drags the part being placed home, axis by axis, as far as each event
    // allows, until it is glued.
    void dragHome(KitRecord *part) {
        for (int i = 0; i < 2000 && app.part == part; i++) {
            int a = !app.inPlace[0] ? 0 : !app.inPlace[1] ? 1 : !app.inPlace[2] ? 2 : -1;
            if (a < 0) {
                appDisplay(); // all in place: the frame glues it
                continue;
            }
            float d[3] = {0, 0, 0};
            d[a] = -app.offset[a];
            appDragPart(app.partModel, d[0], d[1], d[2]);
        }
    }
    // Builds the whole kit from wherever the game stands; returns the parts glued.
    int buildEverything() {
        int glued = 0;
        for (int step = 0; step < 500 && firstUnplaced(app.root); step++) {
            KitRecord *a = app.assembly ? app.assembly : app.root;
            KitRecord *c = firstUnplaced(a);
            if (!c) {
                appPartButton(app.root->key); // up to the whole kit
                finishLoading();
                continue;
            }
            appPartButton(c->key);
            finishLoading(); // at difficulty 0 this frame glues the part already
            if (app.part == c && app.placing) dragHome(c);
            if (c->placed) {
                glued++;
                finishLoading();
            }
        }
        return glued;
    }
};

class EveryDifficulty : public DemoKit, public ::testing::WithParamInterface<int> {};

TEST_P(EveryDifficulty, TheWholeKitIsBuiltUpToTheViewOptions) {
    std::string diff = "diff" + std::to_string(GetParam());
    appRestartButton(diff.c_str());
    finishLoading();
    EXPECT_EQ(app.difficulty, GetParam());
    int records = appRecordCount(app.root);
    int glued = buildEverything();
    EXPECT_EQ(glued, records - 1) << "every record below the root, assemblies included";
    EXPECT_EQ(appUnplacedCount(app.root), 0);
    finishLoading();
    EXPECT_NE(nivoFindScreenButton("wireframe", "bottom"), nullptr) << "the options bar";
    std::string state = readText(dir.at("falvane/saved_state.dat"));
    ASSERT_EQ((int)state.size(), records + 2);
    EXPECT_EQ(state[2], GetParam());
    for (int i = 3; i < (int)state.size(); i++) EXPECT_EQ(state[i], 1) << "flag " << i;
}

INSTANTIATE_TEST_SUITE_P(Difficulties, EveryDifficulty, ::testing::Values(0, 1, 2, 3));

TEST_F(DemoKit, EveryActionPlaysForwardsAndBack) {
    ASSERT_GE(app.actionCount, 4);
    appModeButton("play");
    finishLoading();
    for (int i = 0; i < app.actionCount; i++) {
        std::string name = std::to_string(i);
        ASSERT_NE(nivoFindScreenButton(name.c_str(), "bottom"), nullptr) << name;
        appActionButton(name.c_str());
        double start = appNow();
        // A noreverse marker changes state with its action but never moves.
        auto playing = [&]() {
            for (ActionStep *s = app.actions[i]; s; s = s->next)
                if (s->kind != STEP_NOREVERSE &&
                    (s->state == STEP_FORWARDS || s->state == STEP_BACKWARDS))
                    return true;
            return false;
        };
        while (playing() && appNow() - start < 10000) appDisplay();
        EXPECT_FALSE(playing()) << "action " << i << " comes to rest";
        appActionButton(name.c_str());
        start = appNow();
        while (playing() && appNow() - start < 10000) appDisplay();
        EXPECT_FALSE(playing()) << "action " << i << " comes back";
    }
}

TEST_F(DemoKit, APartIsRepaintedFromTheTexturesFolder) {
    appModeButton("paint");
    finishLoading();
    // Open assemblies until a single part can be shown, then pick its first texture.
    KitRecord *r = app.root;
    while (r->firstChild) {
        r = r->firstChild;
        appPartButton(r->key);
        finishLoading();
    }
    ASSERT_EQ(app.part, r);
    Button *paint = nullptr;
    for (Button *b = app.bottom ? app.bottom->buttons : nullptr; b; b = b->next)
        if (b->action == appPaintImageButton) paint = b;
    ASSERT_NE(paint, nullptr) << "the part's textures are offered";
    std::string target = paint->name;
    appPaintImageButton(target.c_str());
    Button *pick = nullptr;
    for (Button *b = app.bucketScreen->buttons; b; b = b->next)
        if (b->action == appPickTexture && strcmp(b->name + 7, target.c_str()) != 0) pick = b;
    ASSERT_NE(pick, nullptr);
    std::string source = std::string(pick->name + 7);
    testing::internal::CaptureStdout();
    appPickTexture(pick->name);
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("Copying " + source + "\n"), std::string::npos) << console;
    EXPECT_EQ(readText(dir.at("falvane/" + target)),
              readText(dir.at("falvane/textures/" + source)));
    finishLoading();
    EXPECT_EQ(app.part, r) << "the part is shown again";
}

} // namespace
