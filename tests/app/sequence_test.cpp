#include "app/app.h"
#include "platform/plat_time.h"
#include "render/render_local.h"
#include "tests/app/app_support.h"
#include "tests/app/testkit.h"
#include "toolkit/toolkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// Sequences of choices in the bottom bar, step by step: after each press,
// what the bar shows at once and what the scene holds, and both again once
// the frames have loaded every queued model and built the pending bar.
//
// The test kit: kit (wing (lwing, rwing), big, tenth, half). A scene is the
// names of its open models in order ("l_" names a loose model, "axis" the
// gizmo); a bar is the names of the bar's buttons left to right, the mode
// buttons left out and a hidden button marked "~".
struct Step {
    const char *press;        // a button of the bar, or "home": drag the part home
    const char *barAtPress;   // the bar right after the press
    const char *sceneAtPress; // the scene right after the press
    const char *scene;        // once loading has finished
    const char *bar;
};

struct Sequence {
    const char *name;
    const char *mode;                // "build", "paint" or "play": the kit starts in it
    std::vector<const char *> glued; // records placed before the start
    const char *scene, *bar;         // at the start
    std::vector<Step> steps;
};

void PrintTo(const Sequence &s, std::ostream *os) {
    *os << s.name;
}

std::string sceneNow() {
    std::vector<std::string> names;
    Table *models = &app.renderer.models;
    for (ModelEntry *e = (ModelEntry *)nivoTableFirst(models, nullptr); e;
         e = (ModelEntry *)nivoTableNext(models, nullptr))
        if (e->model) names.push_back(e->model->name);
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string &n : names) out += (out.empty() ? "" : " ") + n;
    return out;
}

std::string barNow() {
    std::vector<std::pair<int, std::string>> found;
    Screen *bar = nivoFindScreen("bottom");
    for (Button *b = bar ? bar->buttons : nullptr; b; b = b->next) {
        std::string name = b->name;
        if (name == "build" || name == "paint" || name == "play") continue;
        found.push_back({b->x, name + (b->visible ? "" : "~")});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::string out;
    for (auto &f : found) out += (out.empty() ? "" : " ") + f.second;
    return out;
}

// A click on a shown button of the bar: its action with its name.
::testing::AssertionResult press(const char *name) {
    Button *b = nivoFindScreenButton(name, "bottom");
    if (!b || !b->visible || !b->action)
        return ::testing::AssertionFailure() << name << " is not shown on the bar " << barNow();
    std::string own = b->name; // the action deletes the bar and its buttons
    b->action(own.c_str());
    return ::testing::AssertionSuccess();
}

// Drags the part being placed home along every axis it is out on, in the
// steps a drag may take, until the last axis snaps and the part is glued.
::testing::AssertionResult dragHome() {
    if (!app.part || app.part == app.root) return ::testing::AssertionFailure() << "no part";
    for (int i = 0; i < 1000 && app.part; i++)
        appDragPart(app.partModel, -app.offset[0], -app.offset[1], -app.offset[2]);
    if (app.part) return ::testing::AssertionFailure() << "still not glued";
    return ::testing::AssertionSuccess();
}

class Sequences : public KitWindow, public ::testing::WithParamInterface<Sequence> {
  protected:
    void SetUp() override {
        KitWindow::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        platTimeHold(1);
    }
    void TearDown() override { platTimeHold(0); }
};

TEST_P(Sequences, SceneAndBarFollowEachChoice) {
    const Sequence &s = GetParam();
    app.difficulty = 1; // a started part waits for its drag along x
    for (const char *key : s.glued) rec(key)->placed = 1;
    if (std::string(s.mode) == "build")
        appRestart();
    else
        appModeButton(s.mode);
    finishLoading();
    EXPECT_EQ(sceneNow(), s.scene) << "at the start";
    EXPECT_EQ(barNow(), s.bar) << "at the start";

    for (size_t i = 0; i < s.steps.size(); i++) {
        const Step &step = s.steps[i];
        SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + step.press);
        if (std::string(step.press) == "home")
            ASSERT_TRUE(dragHome());
        else
            ASSERT_TRUE(press(step.press));
        EXPECT_EQ(barNow(), step.barAtPress) << "at the press";
        EXPECT_EQ(sceneNow(), step.sceneAtPress) << "at the press";
        finishLoading();
        EXPECT_EQ(sceneNow(), step.scene) << "after loading";
        EXPECT_EQ(barNow(), step.bar) << "after loading";
    }
}

const char *const kRootScene = "l_big l_half l_tenth l_wing";
const char *const kRootBar = "kit wing big tenth half";
const char *const kWingScene = "l_lwing l_rwing";
const char *const kWingBar = "kit wing lwing rwing";
const char *const kPlayBar = "toplevel 0";
const char *const kOptionsBar = "toplevel wireframe textures transparency lighting reflect mirror "
                                "normals points triangles lines";

// clang-format off
const Sequence kSequences[] = {
    // Build mode: the current assembly chosen again reloads its parts and
    // keeps its bar; a part chosen becomes the current assembly itself.
    {"BuildCurrentAgain", "build", {}, kRootScene, kRootBar, {
        // press     bar at the press         scene at the press            after loading: scene, bar
        {"kit",      "toplevel",               "",                           kRootScene, kRootBar},
        {"wing",     "toplevel",               "",                           kWingScene, kWingBar},
        {"wing",     kWingBar,                 "",                           kWingScene, kWingBar},
        {"lwing",    "toplevel",               "axis l_lwing l_rwing lwing", "axis l_lwing l_rwing lwing", "kit wing lwing glue~"},
        {"lwing",    "kit wing lwing glue~",   "axis l_lwing l_rwing lwing", "axis l_lwing l_rwing lwing", "kit wing lwing glue~"},
        {"wing",     "toplevel",               "",                           kWingScene, kWingBar}}},
    // Build mode: each glue climbs one level; the finished assembly chosen
    // again reloads its placed parts; chosen from its parent it is started
    // as a part, and its glue climbs to the kit.
    {"BuildLastPartGlued", "build", {}, kRootScene, kRootBar, {
        {"wing",     "toplevel",               "",                           kWingScene, kWingBar},
        {"lwing",    "toplevel",               "axis l_lwing l_rwing lwing", "axis l_lwing l_rwing lwing", "kit wing lwing glue~"},
        {"home",     "kit wing rwing",         "l_rwing lwing",              "l_rwing lwing", "kit wing rwing"},
        {"rwing",    "toplevel",               "axis l_rwing lwing rwing",   "axis l_rwing lwing rwing", "kit wing rwing glue~"},
        {"home",     "kit wing glue~",         "lwing rwing",                "lwing rwing", "kit wing glue~"},
        {"wing",     "kit wing glue~",         "",                           "lwing rwing", "kit wing glue~"},
        {"kit",      "toplevel",               "",                           kRootScene, kRootBar},
        {"wing",     "toplevel",               "axis l_big l_half l_tenth l_wing wing", "axis l_big l_half l_tenth l_wing wing", "kit wing glue~"},
        {"home",     "kit big tenth half",     "l_big l_half l_tenth wing",  "l_big l_half l_tenth wing", "kit big tenth half"}}},
    // Build mode: up to the kit and back down, before and while placing.
    {"BuildUpAndDown", "build", {"lwing"}, kRootScene, kRootBar, {
        {"wing",     "toplevel",               "",                           "l_rwing lwing", "kit wing rwing"},
        {"kit",      "toplevel",               "",                           kRootScene, kRootBar},
        {"wing",     "toplevel",               "",                           "l_rwing lwing", "kit wing rwing"},
        {"rwing",    "toplevel",               "axis l_rwing lwing rwing",   "axis l_rwing lwing rwing", "kit wing rwing glue~"},
        {"wing",     "toplevel",               "",                           "l_rwing lwing", "kit wing rwing"},
        {"rwing",    "toplevel",               "axis l_rwing lwing rwing",   "axis l_rwing lwing rwing", "kit wing rwing glue~"},
        {"kit",      "toplevel",               "",                           kRootScene, kRootBar},
        {"wing",     "toplevel",               "",                           "l_rwing lwing", "kit wing rwing"}}},
    // Build mode: the last part of the kit glued leaves the kit current,
    // with the view options; its button reloads the whole kit and draws a
    // frame at once, which loads the first part.
    {"BuildLastPartOfTheKit", "build", {"lwing", "rwing", "wing", "tenth", "half"}, "half l_big tenth wing", "kit big", {
        {"big",      "toplevel",               "axis big half l_big tenth wing", "axis big half l_big tenth wing", "kit big glue~"},
        {"home",     kOptionsBar,              "big half tenth wing",        "big half tenth wing", kOptionsBar},
        {"toplevel", "toplevel",               "wing",                       "big half tenth wing", kOptionsBar}}},
    // Paint mode: the current assembly chosen again reloads its parts; a
    // single part is shown alone with its texture at the end of the bar.
    {"PaintCurrentAgain", "paint", {}, kRootScene, kRootBar, {
        {"wing",     "toplevel",               "",                           kWingScene, kWingBar},
        {"wing",     kWingBar,                 "",                           kWingScene, kWingBar},
        {"lwing",    "toplevel paint.tga",     "lwing",                      "lwing", "kit wing lwing paint.tga"},
        {"lwing",    "kit wing lwing paint.tga", "lwing",                    "lwing", "kit wing lwing paint.tga"},
        {"wing",     "toplevel",               "",                           kWingScene, kWingBar},
        {"kit",      "toplevel",               "",                           kRootScene, kRootBar},
        {"big",      "toplevel paint.tga",     "big",                        "big", "kit big paint.tga"}}},
    // Paint mode: a finished assembly is shown alone, its glued parts still
    // offered; chosen again it stays; up from one of its parts it is shown
    // alone again.
    {"PaintFinishedAssembly", "paint", {"lwing", "rwing"}, kRootScene, kRootBar, {
        {"wing",     "toplevel",               "wing",                       "wing", kWingBar},
        {"wing",     kWingBar,                 "wing",                       "wing", kWingBar},
        {"lwing",    "toplevel paint.tga",     "lwing",                      "lwing", "kit wing lwing paint.tga"},
        {"wing",     "toplevel",               "wing",                       "wing", kWingBar},
        {"kit",      "toplevel",               "",                           kRootScene, kRootBar}}},
    {"PaintFinishedKit", "paint", {"lwing", "rwing", "wing", "big", "tenth", "half"}, "big half tenth wing", kRootBar, {
        {"kit",      "toplevel",               "",                           "big half tenth wing", kRootBar},
        {"wing",     "toplevel",               "wing",                       "wing", kWingBar}}},
    // Play mode: the kit button reloads the kit, a finished assembly as its
    // placed model, and brings the play bar back.
    {"PlayKitAgain", "play", {}, kRootScene, kPlayBar, {
        {"toplevel", "toplevel",               "",                           kRootScene, kPlayBar},
        {"toplevel", "toplevel",               "",                           kRootScene, kPlayBar}}},
    {"PlayFinishedAssembly", "play", {"lwing", "rwing", "wing"}, "l_big l_half l_tenth wing", kPlayBar, {
        {"toplevel", "toplevel",               "",                           "l_big l_half l_tenth wing", kPlayBar}}},
    // A mode switch from inside an assembly goes up to the kit: the current
    // mode's button opens the column, another mode's button switches.
    {"ModeSwitchGoesUpToTheKit", "build", {}, kRootScene, kRootBar, {
        {"wing",     "toplevel",               "",                           kWingScene, kWingBar},
        {"build",    kWingBar,                 kWingScene,                   kWingScene, kWingBar},
        {"play",     "toplevel",               "l_wing",                     kRootScene, kPlayBar},
        {"play",     kPlayBar,                 kRootScene,                   kRootScene, kPlayBar},
        {"paint",    "toplevel",               "l_wing",                     kRootScene, kRootBar},
        {"wing",     "toplevel",               "",                           kWingScene, kWingBar},
        {"paint",    kWingBar,                 kWingScene,                   kWingScene, kWingBar},
        {"build",    "toplevel",               "l_wing",                     kRootScene, kRootBar}}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Choices, Sequences, ::testing::ValuesIn(kSequences),
                         [](const ::testing::TestParamInfo<Sequence> &i) {
                             return std::string(i.param.name);
                         });

} // namespace
