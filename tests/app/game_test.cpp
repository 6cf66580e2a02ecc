#include "app/app.h"
#include "core/file.h"
#include "core/matrix.h"
#include "model/bounds.h"
#include "platform/plat_time.h"
#include "render/render_local.h"
#include "tests/app/app_support.h"
#include "tests/app/testkit.h"
#include "toolkit/toolkit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

struct Game : ::testing::Test {
    TestDir dir;
    void SetUp() override {
        writeTestKit(dir.path);
        if (!startApp(dir.path)) GTEST_SKIP() << "no display";
        finishLoading();
    }
    KitRecord *rec(const char *key) { return appFindRecord(&app, key); }
    int openModels() { return nivoTableCount(&app.renderer.models); }
    MdlVec3 positionOf(int id) {
        mdlClearSelection(&app.renderer);
        mdlSelect(&app.renderer, id);
        return mdlSelectedPosition(&app.renderer);
    }
    ModelInstance *instanceOf(int id) {
        return mdlGetInstance(&app.renderer, mdlFindModel(&app.renderer, id));
    }
    float tolerance() { return app.unit * 0.01f; }
};

TEST_F(Game, LoadQueueTakesOneModelPerFrameAndTheBarComesAfter) {
    appRestart();
    EXPECT_EQ(app.loading, 1);
    EXPECT_EQ(openModels(), 0) << "the restart clears the scene";
    const char *children[] = {"wing", "big", "tenth", "half"};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(nivoFindScreenButton(children[i], "bottom"), nullptr);
        appDisplay();
        EXPECT_EQ(openModels(), i + 1) << "after frame " << i + 1;
        EXPECT_GT(rec(children[i])->modelId, 0);
    }
    EXPECT_EQ(nivoFindScreenButton("big", "bottom"), nullptr) << "the bar waits a frame";
    EXPECT_NE(nivoFindScreenButton("toplevel", "bottom"), nullptr) << "the loading bar is up";
    appDisplay();
    EXPECT_EQ(app.loading, 0);
    for (const char *k : children) EXPECT_NE(nivoFindScreenButton(k, "bottom"), nullptr) << k;
    EXPECT_EQ(openModels(), 4);
}

struct ScatterCase {
    int difficulty;
    int inPlace[3];
};

void PrintTo(const ScatterCase &c, std::ostream *os) {
    *os << "difficulty " << c.difficulty;
}

class Scatter : public Game, public ::testing::WithParamInterface<ScatterCase> {};

TEST_P(Scatter, PartAndGizmoMoveTogetherWithinTheRadius) {
    app.difficulty = GetParam().difficulty;
    appPartButton("big");
    ASSERT_EQ(app.part, rec("big"));
    ASSERT_GT(app.axisModel, 0);
    ASSERT_GT(app.partModel, 0);
    EXPECT_EQ(app.placing, 1);
    for (int a = 0; a < 3; a++) EXPECT_EQ(app.inPlace[a], GetParam().inPlace[a]) << "axis " << a;
    // The gizmo reaches 1 along x at scale 1 for a part larger than it.
    EXPECT_FLOAT_EQ(app.unit, 1.2f);
    float radius = 0.7f * app.unit;
    const float *s = rec("big")->scatter;
    MdlVec3 part = positionOf(app.partModel), gizmo = positionOf(app.axisModel);
    float partAt[3] = {part.x, part.y, part.z}, gizmoAt[3] = {gizmo.x, gizmo.y, gizmo.z};
    for (int a = 0; a < 3; a++) {
        EXPECT_LE(fabsf(s[a]), radius) << "axis " << a;
        if (app.inPlace[a]) {
            EXPECT_EQ(s[a], 0) << "axis " << a;
        }
        EXPECT_FLOAT_EQ(app.offset[a], s[a]);
        EXPECT_FLOAT_EQ(partAt[a], s[a]) << "the part is moved by the scatter";
        EXPECT_NEAR(gizmoAt[a] - app.home[a], s[a], 1e-5) << "the gizmo by the same vector";
    }
}

INSTANTIATE_TEST_SUITE_P(Difficulties, Scatter,
                         ::testing::Values(ScatterCase{0, {1, 1, 1}}, ScatterCase{1, {0, 1, 1}},
                                           ScatterCase{2, {0, 0, 1}}, ScatterCase{3, {0, 0, 0}}));

struct GizmoCase {
    const char *key;
    float scale;
};

void PrintTo(const GizmoCase &c, std::ostream *os) {
    *os << c.key;
}

class GizmoScale : public Game, public ::testing::WithParamInterface<GizmoCase> {};

TEST_P(GizmoScale, FollowsTheSizeRatio) {
    appPartButton(GetParam().key);
    ModelInstance *gizmo = instanceOf(app.axisModel);
    ASSERT_NE(gizmo, nullptr);
    for (int a = 0; a < 3; a++) EXPECT_NEAR(gizmo->scale[a], GetParam().scale, 1e-5);
    EXPECT_NEAR(app.unit, 1.2f * GetParam().scale, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Parts, GizmoScale,
                         ::testing::Values(GizmoCase{"big", 1.0f}, GizmoCase{"tenth", 0.3125f},
                                           GizmoCase{"half", 0.625f}));

TEST_F(Game, DragIsLimitedToFiveTolerancesPerEvent) {
    app.difficulty = 1;
    appPartButton("big");
    float before = app.offset[0];
    float t = tolerance();
    float dir = before > 0 ? -1.0f : 1.0f; // towards home, but far from it
    app.offset[0] = 50 * t * -dir;
    int moved = appSoundCount(SOUND_MOVED);
    appDragPart(app.partModel, dir * 10 * t, 0, 0);
    EXPECT_NEAR(app.offset[0], 50 * t * -dir + dir * 5 * t, 1e-6);
    EXPECT_EQ(appSoundCount(SOUND_MOVED), moved + 1);
    EXPECT_EQ(app.inPlace[0], 0);
}

TEST_F(Game, SnapsStrictlyInsideTheTolerance) {
    app.difficulty = 2;
    appPartButton("big");
    float t = tolerance();
    // 0.5 tolerance from home on x, moved to 1.0 tolerance: no snap.
    app.offset[0] = 0.5f * t;
    int moved = appSoundCount(SOUND_MOVED), inplace = appSoundCount(SOUND_INPLACE);
    appDragPart(app.partModel, 0.5f * t, 0, 0);
    EXPECT_EQ(app.inPlace[0], 0);
    EXPECT_EQ(appSoundCount(SOUND_MOVED), moved + 1);
    // From 0.5 to 0.99 tolerance: snaps exactly home, y still out.
    app.offset[0] = 0.5f * t;
    appDragPart(app.partModel, 0.49f * t, 0, 0);
    EXPECT_EQ(app.inPlace[0], 1);
    EXPECT_EQ(app.offset[0], 0.0f);
    EXPECT_EQ(appSoundCount(SOUND_INPLACE), inplace + 1);
    EXPECT_EQ(app.part, rec("big")) << "not glued while y is out";
    // Pulling it away takes it out of place again.
    appDragPart(app.partModel, 3 * t, 0, 0);
    EXPECT_EQ(app.inPlace[0], 0);
}

TEST_F(Game, LastSnapGluesSavesAndClimbs) {
    app.difficulty = 1;
    appPartButton("wing"); // an assembly with unplaced parts opens
    finishLoading();
    EXPECT_EQ(app.assembly, rec("wing"));
    EXPECT_EQ(openModels(), 2);
    for (const char *key : {"lwing", "rwing"}) {
        appPartButton(key);
        ASSERT_EQ(app.part, rec(key));
        int looseId = rec(key)->modelId, placedId = app.partModel;
        ASSERT_GT(looseId, 0);
        int done = appSoundCount(SOUND_DONE), inplace = appSoundCount(SOUND_INPLACE);
        // Walk home in steps no larger than the step limit.
        for (int i = 0; i < 1000 && app.part; i++) {
            float d = -app.offset[0];
            appDragPart(placedId, d, 0, 0);
        }
        EXPECT_EQ(app.part, nullptr) << key << " glued";
        EXPECT_EQ(rec(key)->placed, 1);
        EXPECT_EQ(appSoundCount(SOUND_DONE), done + 1);
        EXPECT_EQ(appSoundCount(SOUND_INPLACE), inplace) << "the last axis plays done, not inplace";
        EXPECT_EQ(mdlFindModel(&app.renderer, looseId), nullptr) << "loose model closed";
        EXPECT_NE(mdlFindModel(&app.renderer, placedId), nullptr) << "placed model stays";
        EXPECT_EQ(app.axisModel, 0);
        EXPECT_TRUE(fileExists("falvane/saved_state.dat"));
    }
    // Each chosen part became the current assembly; its glue climbed to its
    // parent, so the finished wing set is current, with the tick that glues it.
    EXPECT_EQ(app.assembly, rec("wing"));
    ASSERT_NE(app.barGlueButton, nullptr);
    EXPECT_EQ(app.barGlueButton->visible, 0);
    std::string state = readText(dir.at("falvane/saved_state.dat"));
    // version, sum, difficulty, then lwing rwing wing big tenth half
    std::string expected = {1, 3, 1, 1, 1, 0, 0, 0, 0};
    EXPECT_EQ(state, expected);
    EXPECT_NE(nivoFindScreenButton("kit", "bottom"), nullptr) << "the root, left of the wing";
    EXPECT_EQ(nivoFindScreenButton("lwing", "bottom"), nullptr) << "placed parts are left out";
}

TEST_F(Game, DifficultyZeroGluesInTheNextFrame) {
    app.difficulty = 0;
    appPartButton("half");
    EXPECT_EQ(app.part, rec("half"));
    appDisplay();
    EXPECT_EQ(app.part, nullptr);
    EXPECT_EQ(rec("half")->placed, 1);
}

TEST_F(Game, ChoosingThePartBeingPlacedDoesNothing) {
    appPartButton("big");
    int select = appSoundCount(SOUND_SELECT);
    int gizmo = app.axisModel;
    appPartButton("big");
    EXPECT_EQ(appSoundCount(SOUND_SELECT), select);
    EXPECT_EQ(app.axisModel, gizmo);
    appPartButton("nosuchkey");
    EXPECT_EQ(app.part, rec("big"));
}

TEST_F(Game, RestartWhilePlacingClosesEverything) {
    app.difficulty = 3;
    appPartButton("big");
    ASSERT_EQ(app.placing, 1);
    appRestartButton("diff1");
    EXPECT_EQ(app.difficulty, 1);
    EXPECT_EQ(app.axisModel, 0);
    EXPECT_EQ(app.placing, 0);
    EXPECT_EQ(openModels(), 0);
    finishLoading();
    EXPECT_EQ(openModels(), 4) << "the root's parts are loaded again";
    EXPECT_EQ(app.part, app.root) << "no part is being placed";
}

TEST_F(Game, TheGlueTickGluesAtOnce) {
    app.difficulty = 3;
    // Place everything but big, so the root's bar carries the tick.
    for (const char *k : {"lwing", "rwing", "wing", "tenth", "half"}) rec(k)->placed = 1;
    appRestart();
    finishLoading();
    appPartButton("big");
    finishLoading(); // the part's own bar comes in the next frame, its tick hidden
    ASSERT_EQ(app.part, rec("big"));
    ASSERT_NE(app.barGlueButton, nullptr);
    EXPECT_EQ(app.barGlueButton->visible, 0);
    appGluePart("glue");
    EXPECT_EQ(rec("big")->placed, 1);
    finishLoading();
    EXPECT_NE(nivoFindScreenButton("wireframe", "bottom"), nullptr)
        << "a finished kit in build mode shows the view options";
}

// The events a left-button drag across the view sends: a press, moves a
// few milliseconds apart (the turn per event is limited by the time since
// the last), a release.
void leftDrag(int fromX, int fromY, int steps, int dx, int dy) {
    AppEvent e = {};
    e.type = APP_EVENT_MOUSE;
    e.x = fromX, e.y = fromY, e.button = 1;
    appHandleEvent(&e);
    for (int i = 1; i <= steps; i++) {
        platSleep(3);
        e = {};
        e.type = APP_EVENT_DRAG;
        e.x = fromX + i * dx, e.y = fromY + i * dy, e.button = 1;
        appHandleEvent(&e);
    }
    e = {};
    e.type = APP_EVENT_MOUSE;
    e.x = fromX + steps * dx, e.y = fromY + steps * dy;
    appHandleEvent(&e);
}

void sendEvent(int type) {
    AppEvent e = {};
    e.type = type;
    appHandleEvent(&e);
}

struct EndCase {
    const char *name;
    void (*end)(void);
    int placesAgain; // the way out starts a part of its own
};

void PrintTo(const EndCase &c, std::ostream *os) {
    *os << c.name;
}

class PlacingEnds : public Game, public ::testing::WithParamInterface<EndCase> {};

// A part scattered along x and y with the sticky x axis on, left without a
// glue: nothing of its drag state may outlive it.
TEST_P(PlacingEnds, TheDragModeGoesBackToRotateAndDragsTurnTheView) {
    app.difficulty = 2;
    appPartButton("big");
    finishLoading();
    ASSERT_EQ(app.part, rec("big"));
    appTouchButton("stickyred");
    ASSERT_EQ(app.dragMode, DRAG_MOVE_X);

    GetParam().end();
    EXPECT_EQ(app.dragMode, DRAG_ROTATE);
    EXPECT_EQ(app.savedDragMode, DRAG_NONE);
    if (GetParam().placesAgain) {
        ASSERT_EQ(app.placing, 1);
        ASSERT_NE(app.part, nullptr);
        EXPECT_NE(app.part, app.root);
        EXPECT_EQ(app.inPlace[0], 0) << "a new scatter";
        EXPECT_EQ(app.inPlace[2], 1);
    } else {
        EXPECT_EQ(app.placing, 0);
        for (int a = 0; a < 3; a++) {
            EXPECT_EQ(app.inPlace[a], 0) << "axis " << a;
            EXPECT_EQ(app.stickyButtons[a]->visible, 0) << "axis " << a;
        }
    }
    finishLoading();

    float before[16];
    memcpy(before, nivoGetRotationMatrix(), sizeof before);
    int sounds[4];
    for (int e = SOUND_SELECT; e <= SOUND_INPLACE; e++) sounds[e] = appSoundCount(e);
    for (int i = 0; i < 6; i++) leftDrag(400, 300, 20, i % 2 ? -4 : 4, 1);
    float *after = nivoGetRotationMatrix();
    float turned = 0;
    for (int i = 0; i < 16; i++) turned += fabsf(after[i] - before[i]);
    EXPECT_GT(turned, 0.1f) << "a left drag turns the view";
    for (int e = SOUND_MOVED; e <= SOUND_INPLACE; e++)
        EXPECT_EQ(appSoundCount(e), sounds[e]) << "no part moved, snapped or glued: effect " << e;
    EXPECT_EQ(app.root->placed, 0);
    EXPECT_FALSE(fileExists("falvane/saved_state.dat"));
}

INSTANTIATE_TEST_SUITE_P(
    WaysOut, PlacingEnds,
    ::testing::Values(EndCase{"restart", [] { appRestartButton("diff3"); }, 0},
                      EndCase{"anotherAssembly", [] { appPartButton("wing"); }, 0},
                      EndCase{"anotherPart", [] { appPartButton("half"); }, 1},
                      EndCase{"theKit", [] { appPartButton("kit"); }, 0},
                      EndCase{"modeSwitch", [] { appModeButton("paint"); }, 0},
                      EndCase{"reload", [] { appReloadPart(); }, 1},
                      EndCase{"restartGesture", [] { sendEvent(APP_EVENT_GESTURE_D); }, 0},
                      EndCase{"sceneReset", [] { sendEvent(APP_EVENT_GESTURE_C); }, 0}),
    [](const ::testing::TestParamInfo<EndCase> &i) { return std::string(i.param.name); });

TEST_F(Game, AHeldHandleLosesItsSavedModeWhenPlacingEnds) {
    app.difficulty = 2;
    appPartButton("big");
    appTouchButton("pan");
    appTouchButton("red");
    ASSERT_EQ(app.savedDragMode, DRAG_PAN);
    appRestart();
    EXPECT_EQ(app.dragMode, DRAG_ROTATE);
    EXPECT_EQ(app.savedDragMode, DRAG_NONE) << "the release gives nothing back";
}

TEST_F(Game, WithNoPartBeingPlacedAnAxisDragDoesNothingAndTheRootIsNeverGlued) {
    app.difficulty = 1;
    appPartButton("big");
    appRestart();
    finishLoading();
    ASSERT_EQ(app.part, app.root);
    // The state an axis drag found after a restart: x out of place a half
    // tolerance from home, the other axes in place, so that one more step
    // would snap the last axis.
    app.dragMode = DRAG_MOVE_X;
    app.inPlace[0] = 0, app.inPlace[1] = app.inPlace[2] = 1;
    float t = tolerance();
    app.offset[0] = 0.5f * t;
    int moved = appSoundCount(SOUND_MOVED), done = appSoundCount(SOUND_DONE);
    appDragPart(app.partModel, -0.25f * t, 0, 0);
    appDragPart(app.partModel, 3 * t, 0, 0);
    EXPECT_EQ(app.offset[0], 0.5f * t) << "nothing moved";
    EXPECT_EQ(app.inPlace[0], 0);
    appGluePart(nullptr);
    appGluePart("glue");
    EXPECT_EQ(appSoundCount(SOUND_MOVED), moved);
    EXPECT_EQ(appSoundCount(SOUND_DONE), done);
    EXPECT_EQ(app.root->placed, 0);
    EXPECT_FALSE(fileExists("falvane/saved_state.dat"));
}

// Gesture event 11 resets the scene: the renderer's reset brings its own
// option defaults, and the application's view options must come after it.
TEST_F(Game, TheSceneResetLeavesTheApplicationsViewOptions) {
    Renderer *r = &app.renderer;
    mdlSetWireframe(r, 1);
    mdlSetShowBackFaces(r, 1);
    mdlSetColors(r, 0);
    app.viewOptions[0] = 1;
    nivoPanView(3, 4);
    nivoZoomView(50);
    nivoSetViewCentre(1, 2, 3);
    mdlSetSceneCentre(r, 1, 2, 3);
    mdlSetSceneSize(r, 7);
    nivoSetViewRadius(7, 0);
    sendEvent(APP_EVENT_GESTURE_C);
    EXPECT_EQ(openModels(), 0);
    // The view and the camera as at start-up: no pan, the first zoom, the
    // centre at the origin and a scene of size 100.
    EXPECT_EQ(nivoView.panX, 0);
    EXPECT_EQ(nivoView.panY, 0);
    EXPECT_FLOAT_EQ(nivoView.zoom, 1.2f);
    EXPECT_EQ(nivoView.centreX, 0);
    EXPECT_EQ(nivoView.centreY, 0);
    EXPECT_EQ(nivoView.centreZ, 0);
    EXPECT_FLOAT_EQ(nivoView.distance, 210) << "twice the radius of 100 with 5% to spare";
    EXPECT_EQ(r->sceneSize, 100);
    for (int i = 0; i < 3; i++) EXPECT_EQ(r->sceneCentre[i], 0) << i;
    EXPECT_EQ(r->wireframe, 0);
    EXPECT_EQ(r->showBackFaces, 0) << "back faces culled, unlike the renderer's default";
    EXPECT_EQ(r->vertexColors, 1) << "point colours on, unlike the renderer's default";
    EXPECT_EQ(r->textures, 1);
    const int defaults[10] = {0, 1, 1, 1, 0, 1, 1, 0, 1, 1};
    for (int i = 0; i < 10; i++) EXPECT_EQ(app.viewOptions[i], defaults[i]) << i;
}

// appInit as main calls it, with no arguments.
void startBare() {
    char self[] = "tessary";
    char *argv[] = {self, nullptr};
    appInit(1, argv);
}

// For a death test that starts the application in a fresh process (GLUT
// starts once): the folder it works in. The death test runs the test's body
// again in the new process, so the folder is named once, by the first, and
// handed down in the environment variable.
std::string deathTestFolder(const char *variable, const std::string &prefix) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv(variable, ("/tmp/" + prefix + std::to_string(getpid())).c_str(), 0);
    std::string folder = getenv(variable);
    makeDirs(folder);
    return folder;
}

TEST(GameStartUp, MissingKitEndsWithCodeOne) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
    std::string folder = deathTestFolder("TESSARY_NOKIT_DIR", "tessary_nokit_");
    std::string out = folder + "/console.txt";
    EXPECT_EXIT(
        {
            if (!freopen(out.c_str(), "w", stdout)) exit(7);
            if (chdir(folder.c_str()) != 0) exit(6);
            startBare();
            exit(5);
        },
        ::testing::ExitedWithCode(1), "");
    std::string console = readText(out);
    EXPECT_NE(console.find("Falvane data files are not found...\n./falvane/database.tcl\n"),
              std::string::npos)
        << console;
    remove(out.c_str());
    rmdir(folder.c_str());
}

// When TESSARY_EXIT_AFTER_LOAD appears: before start-up it ends the program
// at the end of the first load; set once the program runs it is not seen.
struct ExitAfterLoadCase {
    const char *name;
    bool setBeforeStart;
    int exitCode;     // 0 from the unattended end; 5 from the case's own end
    bool saysExiting; // the console line of the unattended end
};

void PrintTo(const ExitAfterLoadCase &c, std::ostream *os) {
    *os << c.name;
}

class ExitAfterLoad : public ::testing::TestWithParam<ExitAfterLoadCase> {};

TEST_P(ExitAfterLoad, IsReadOnceAtStartUp) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const ExitAfterLoadCase &c = GetParam();
    std::string folder = deathTestFolder("TESSARY_ONCE_DIR", "tessary_once_");
    writeTestKit(folder);
    std::string out = folder + "/console.txt";
    EXPECT_EXIT(
        {
            if (!freopen(out.c_str(), "w", stdout)) exit(7);
            unsetenv("TESSARY_EXIT_AFTER_LOAD");
            if (c.setBeforeStart) setenv("TESSARY_EXIT_AFTER_LOAD", "1", 1);
            if (!startApp(folder)) exit(6);
            finishLoading();
            setenv("TESSARY_EXIT_AFTER_LOAD", "1", 1);
            appRestart(); // a second load, run dry
            finishLoading();
            fflush(stdout);
            exit(5);
        },
        ::testing::ExitedWithCode(c.exitCode), "");
    std::string console = readText(out);
    EXPECT_EQ(console.find("Loaded: exiting (TESSARY_EXIT_AFTER_LOAD)\n") != std::string::npos,
              c.saysExiting)
        << console;
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Times, ExitAfterLoad,
                         ::testing::Values(ExitAfterLoadCase{"SetBeforeStartUp", true, 0, true},
                                           ExitAfterLoadCase{"SetWhileRunning", false, 5, false}),
                         [](const ::testing::TestParamInfo<ExitAfterLoadCase> &i) {
                             return std::string(i.param.name);
                         });

TEST(GameRandom, RangeKeepsItsBounds) {
    for (int i = 0; i < 1000; i++) {
        float v = appRandomRange(0.7f, -0.7f);
        ASSERT_GE(v, -0.7f);
        ASSERT_LE(v, 0.7f);
    }
    EXPECT_EQ(appRandomRange(2, 2), 2);
}

} // namespace
