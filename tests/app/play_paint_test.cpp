/*
 * Drives the running game through its play and paint modes and checks what comes of it in the
 * app's state, in pixels read from the window, in captured console text and in the files of a
 * temporary kit. A press of a mode or part button is followed by finishLoading before the new
 * buttons or models are looked up, and by a drawn frame before a pixel is read. Actions are tested
 * both on the running clock, with wide margins, and on a held clock, with exact values. The copy
 * behind the paint pick is also called directly, to try targets that must be refused and copies
 * that must fail.
 */
#include "app/app.h"
#include "app/internal.h"
#include "core/matrix.h"
#include "core/tok.h"
#include "platform/plat_time.h"
#include "render/render_local.h"
#include "tests/app/app_support.h"
#include "tests/app/testkit.h"
#include "toolkit/toolkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Common ground of the window tests. The kit lies in the folder "falvane" below dir, so a test can
// change or compare its files while the app runs on them.
struct Modes : KitWindow {
    // Goes from name to id to model to instance. An id of 0 means that no model has the name, and
    // gives null. Tests call it again after playing instead of keeping the pointer.
    ModelInstance *instanceNamed(const char *name) {
        int id = mdlFindIdByName(&app.renderer, name);
        return id ? mdlGetInstance(&app.renderer, mdlFindModel(&app.renderer, id)) : nullptr;
    }
    // Paint mode on the part "big", its texture's bucket opened.
    bool openBigsBucket() {
        // Paint mode has to be loaded before the part is pressed, and the part before its
        // texture's button can be looked for on the bottom bar.
        appModeButton("paint");
        finishLoading();
        appPartButton("big");
        finishLoading();
        // Without this button there is nothing to open the bucket from, so the caller's ASSERT
        // stops the test here.
        if (!nivoFindScreenButton("paint.tga", "bottom")) return false;
        appPaintImageButton("paint.tga");
        return app.bucketScreen != nullptr;
    }
    // Frames for about ms milliseconds (each frame waits 30 ms).
    void playFor(int ms) {
        // The time is tested before each frame, so a call runs over by up to a frame. The checks
        // that follow leave room for that.
        double start = appNow();
        while (appNow() - start < ms) appDisplay();
    }
    // The colour at the centre of the loose "big" model on screen.
    Rgb bigCentre() {
        // The point (4, 1, 1) is fixed in the kit and does not follow the model's turn, so the
        // same place is read before and after an action. Taking off app.home gives the coordinates
        // that projectPoint works in.
        int x, y;
        projectPoint(4 - app.home[0], 1 - app.home[1], 1 - app.home[2], &x, &y);
        return windowPixel(x, y);
    }
};

// One button runs the action both ways: the first press takes the step from its start to its end,
// the second back again. Progress grows by about 0.0015 a millisecond, so 300 ms give about 0.45,
// well inside the limits of 0.2 and 0.8, and the full way takes 1 / 0.0015 = 667 ms.
TEST_F(Modes, AnActionPlaysForwardsAndBackAndLeavesItsPose) {
    appModeButton("play");
    finishLoading();
    Button *toggle = nivoFindScreenButton("0", "bottom");
    ASSERT_NE(toggle, nullptr) << "the play bar offers the action";
    EXPECT_EQ(toggle->kind, 3);
    ASSERT_NE(instanceNamed("l_big"), nullptr) << "the step finds the loose model";
    appDisplay();
    Rgb rest = bigCentre();
    ActionStep *step = app.actions[0];

    appActionButton("0");
    EXPECT_EQ(step->state, STEP_FORWARDS);
    playFor(300);
    EXPECT_EQ(step->state, STEP_FORWARDS) << "90 degrees take about 667 ms";
    EXPECT_GT(step->progress, 0.2f);
    EXPECT_LT(step->progress, 0.8f);
    // With the 300 ms before, 900 ms have passed, more than the 667 needed.
    playFor(600);
    EXPECT_EQ(step->state, STEP_AT_END);
    EXPECT_FLOAT_EQ(step->progress, 1.0f);
    ModelInstance *in = instanceNamed("l_big");
    // Turned 90 degrees about y: x goes to -z.
    EXPECT_NEAR(in->rotation[0], 0, 1e-3);
    EXPECT_NEAR(in->rotation[2], 1, 1e-3);
    appDisplay();
    Rgb turned = bigCentre();
    // The differences of the three channels are added up. More than 60 counts as another colour
    // here, and up to 12 as the same one when the model is back.
    EXPECT_GT(abs(turned.r - rest.r) + abs(turned.g - rest.g) + abs(turned.b - rest.b), 60)
        << "the quad seen edge-on leaves the background at its centre";
    // Frames drawn after the end must not turn the model further.
    playFor(200);
    EXPECT_NEAR(instanceNamed("l_big")->rotation[2], 1, 1e-3) << "at its end it holds its pose";

    appActionButton("0");
    EXPECT_EQ(step->state, STEP_BACKWARDS);
    // The way back takes as long as the way out, so 900 ms are enough again.
    playFor(900);
    EXPECT_EQ(step->state, STEP_AT_START);
    // The first element is the cosine of the angle: 0 at 90 degrees, 1 again at rest.
    EXPECT_NEAR(instanceNamed("l_big")->rotation[0], 1, 1e-3);
    appDisplay();
    Rgb back = bigCentre();
    EXPECT_LE(abs(back.r - rest.r) + abs(back.g - rest.g) + abs(back.b - rest.b), 12);
}

// A window that changes size in play mode gets the play bar again, laid out
// for the new size, and not the parts bar.
TEST_F(Modes, AReshapeInPlayModeBuildsThePlayBarAgain) {
    appModeButton("play");
    finishLoading();
    ASSERT_NE(nivoFindScreenButton("0", "bottom"), nullptr);
    ASSERT_TRUE(resizeWindow(800, 600));
    finishLoading();
    // The bar has been built again, so the button is looked up anew and no pointer from before the
    // resize is used.
    Button *toggle = nivoFindScreenButton("0", "bottom");
    ASSERT_NE(toggle, nullptr) << "the action's toggle is back";
    EXPECT_EQ(toggle->width, 100) << "the bar's button size of an 800 x 600 window";
    EXPECT_EQ(toggle->y, 492) << "on its bar row";
    EXPECT_EQ(nivoFindScreenButton("big", "bottom"), nullptr) << "no part buttons in play mode";
    EXPECT_EQ(nivoFindScreenButton("wing", "bottom"), nullptr);
    EXPECT_EQ(app.mode, APP_MODE_PLAY);
}

TEST_F(Modes, AnAlsoStepWithNothingBeforeItDoesNothing) {
    // The turn of the first action is over before the also step plays: it
    // has no motion of its frame to repeat.
    writeText(dir.at("falvane/actions.tcl"),
              "{ turn tenth 1\n{ xyz tenth 0 90 0 0 0 0 }\n{ lone also 1\n{ also big }\n");
    // The kit's own actions were read when the app started. They are dropped and the list begun
    // again before the new file is parsed, so that the count of 2 and the button names "0" and "1"
    // belong to the new file alone.
    appFreeActions();
    appStartActions();
    tokParseFile(appKitPath("actions.tcl"), "#", 1, appActionsLine, &app);
    ASSERT_EQ(app.actionCount, 2);
    appModeButton("play");
    finishLoading();
    appActionButton("0");
    playFor(900);
    // An ASSERT, because the rest only means something once the first turn has ended: a turn still
    // running would give the also step a motion to repeat.
    ASSERT_NEAR(instanceNamed("l_tenth")->rotation[2], 1, 1e-3);
    appActionButton("1");
    playFor(300);
    ModelInstance *in = instanceNamed("l_big");
    ASSERT_NE(in, nullptr);
    // Compared exactly and not with a tolerance: a model that no step has moved keeps the identity
    // to the bit.
    for (int i = 0; i < 16; i++) EXPECT_EQ(in->rotation[i], nivoIdentity[i]) << i;
    EXPECT_EQ(in->translation[0], 0);
}

// Actions on a clock that moves only when the test moves it. Each action
// slides a part by 1 along x; the second waits 0.75 first, which at 0.0015
// a millisecond is 500 ms. Steps of 125 ms add exactly 0.1875 each.
struct TimedActions : Modes {
    // Puts two timed actions in place of the kit's own, enters play mode and then stops the clock.
    void SetUp() override {
        Modes::SetUp();
        // A skip in the base set-up returns from that function only, so without this check the
        // code below would go on with no window.
        if (IsSkipped()) return;
        writeText(dir.at("falvane/actions.tcl"), "{ slide now 1\n"
                                                 "{ move big 1 0 0 0 0 0 }\n"
                                                 "{ slide later 1\n"
                                                 "{ delay 0.75 0 0.75 0 }\n"
                                                 "{ move tenth 1 0 0 0 0 0 }\n");
        appFreeActions();
        appStartActions();
        tokParseFile(appKitPath("actions.tcl"), "#", 1, appActionsLine, &app);
        // Runs after parsing, once the delays are there to be scaled. The delay test asserts that
        // the 0.75 of the file is still 0.75 afterwards.
        appScaleActionDelays();
        ASSERT_EQ(app.actionCount, 2);
        appModeButton("play");
        finishLoading();
        ASSERT_NE(instanceNamed("l_big"), nullptr);
        ASSERT_NE(instanceNamed("l_tenth"), nullptr);
        // Held last, after loading has run on the moving clock. From here on time passes only
        // through frameAfter.
        platTimeHold(1);
    }
    // The hold would outlast the test and stop the clock for the tests after it. gtest calls
    // TearDown after a skipped or failed set-up too.
    void TearDown() override { platTimeHold(0); }
    // One frame, ms after the one before.
    void frameAfter(unsigned int ms) {
        // The clock moves before the frame is drawn, so this frame already sees the new time.
        platTimeAdvance(ms);
        appDisplay();
    }
};

// Follows one slide by the time since the press: 1 ms gives 0.0015, 125 ms give 0.1875 and 625 ms
// give 0.9375. At 750 ms the sum would be 1.125, which is cut to 1.
TEST_F(TimedActions, AStepWithoutDelayMovesFromItsFirstFrame) {
    ActionStep *step = app.actions[0];
    appActionButton("0"); // draws a frame at the press: no time has passed yet
    EXPECT_EQ(step->progress, 0);
    frameAfter(1);
    EXPECT_FLOAT_EQ(step->progress, 0.0015f);
    // The slide is 1 long, so the model's x equals the step's progress.
    EXPECT_FLOAT_EQ(instanceNamed("l_big")->translation[0], 0.0015f);
    frameAfter(124);
    EXPECT_FLOAT_EQ(step->progress, 0.1875f);
    frameAfter(500);
    EXPECT_FLOAT_EQ(step->progress, 0.9375f);
    EXPECT_EQ(step->state, STEP_FORWARDS);
    frameAfter(125);
    // Exact, unlike the checks before it: the end value is set to 1 and not reached by adding, so
    // the model stands just at its target.
    EXPECT_EQ(step->progress, 1.0f);
    EXPECT_EQ(step->state, STEP_AT_END);
    EXPECT_EQ(instanceNamed("l_big")->translation[0], 1.0f);
}

// The wait is counted in the same unit as progress, 0.0015 a millisecond. It reads 0.1875, 0.375,
// 0.5625 and 0.75 after the four frames of the loop, and progress stays 0 even in the frame that
// fills it.
TEST_F(TimedActions, AStepWithADelayHoldsUntilTheDelayHasPassed) {
    ActionStep *step = app.actions[1];
    ASSERT_EQ(step->delayForward, 0.75f);
    appActionButton("1");
    for (int ms = 125; ms <= 500; ms += 125) {
        frameAfter(125);
        EXPECT_EQ(step->progress, 0) << ms << " ms";
        // An exact comparison works because 0.1875 is 3/16, which a float holds without rounding,
        // as it does its multiples here.
        EXPECT_EQ(step->waited, 0.1875f * (ms / 125)) << ms << " ms";
        EXPECT_EQ(instanceNamed("l_tenth")->translation[0], 0) << "held at its start pose";
    }
    // This frame's 125 ms all go into the motion, none into the wait, so progress is a whole
    // 0.1875 at once.
    frameAfter(125);
    EXPECT_EQ(step->progress, 0.1875f) << "moving from the first frame after the wait";
    EXPECT_EQ(instanceNamed("l_tenth")->translation[0], 0.1875f);
    frameAfter(125);
    EXPECT_EQ(step->progress, 0.375f);
    EXPECT_EQ(step->waited, 0.75f) << "the wait stops growing";
}

TEST_F(Modes, PaintPickCopiesTheFileAndThePartShowsIt) {
    appModeButton("paint");
    finishLoading();
    appPartButton("big");
    finishLoading();
    // A part directly below the root: root at 148, the part at 286, its texture after it.
    Button *paint = nivoFindScreenButton("paint.tga", "bottom");
    ASSERT_NE(paint, nullptr);
    // The bar's buttons stand 138 apart: 148, 286, 424.
    EXPECT_EQ(paint->x, 424);
    EXPECT_EQ(paint->y, 630);
    EXPECT_EQ(paint->width, 64);
    appDisplay();
    Rgb before = windowPixel(512, 384);
    // The margin of 60 makes the colour plainly red. After the pick the same pixel has to be green
    // by the same margin.
    EXPECT_GT(before.r, before.g + 60) << "the part's red texture fills the middle";

    appPaintImageButton("paint.tga");
    ASSERT_NE(app.bucketScreen, nullptr);
    EXPECT_EQ(app.bucketCount, 3) << "two of textures (not the .txt) and one of bonus";
    EXPECT_EQ(app.bucketRows, 4);
    EXPECT_EQ(app.bucketRowX, 54);
    EXPECT_EQ(app.bucketY, 482);
    int highlighted = 0;
    for (Button *b = app.bucketScreen->buttons; b; b = b->next) {
        // The highlighted copy has the x of the pressed button and lies between the grid and the
        // bar: 482 + 74 = 556, and 74 more make the button's 630.
        if (strcmp(b->name, "bucket.paint.tga") == 0 && b->x == 424 && b->y == 556) highlighted++;
        // What is not at 424 belongs to the grid. Three images on four rows leave one to a row, so
        // each stands at the row's start, bucketRowX.
        if (b->x != 424) {
            EXPECT_EQ(b->x, 54) << "one image to a row: every one starts a row";
        }
    }
    EXPECT_EQ(highlighted, 1) << "the same name, highlighted above the chosen button";

    testing::internal::CaptureStdout();
    appPickTexture("bucket.wood.tga");
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("Copying wood.tga\nSource ./falvane/textures/wood.tga\n"
                           "Target ./falvane/paint.tga\n"),
              std::string::npos)
        << console;
    // The file is compared before loading goes on, so the copy has to be done when the pick
    // returns.
    EXPECT_EQ(readText(dir.at("falvane/paint.tga")), readText(dir.at("falvane/textures/wood.tga")));
    EXPECT_FALSE(nivoFindScreen("bucket")->visible);
    // The part has to be loaded again before the frame is drawn, or the pixel would still show the
    // old texture.
    finishLoading();
    appDisplay();
    Rgb after = windowPixel(512, 384);
    EXPECT_GT(after.g, after.r + 60) << "the reloaded part shows the new texture";
}

// The bucket offers "bonus" after "textures": its images continue the grid
// above the textures' rows and a pick of one copies from "bonus". A name in
// both folders gives two buttons of one name, and a press, which finds the
// first button of a name, copies from "textures".
TEST_F(Modes, BonusImagesFollowTheTexturesAndAPickCopiesFromBonus) {
    writeBytes(dir.at("falvane/bonus/wood.tga"), tgaSolid(8, 8, 24, 20, 20, 220));
    ASSERT_TRUE(openBigsBucket());
    ASSERT_EQ(app.bucketCount, 4);
    // Screen y grows downward and the grid grows upward, so highestBonus, the largest y, is the
    // bonus row nearest to the textures, and lowestTexture, the smallest y, is the textures' top
    // row. The start values lie outside the range of real rows.
    int highestBonus = -1, lowestTexture = 1 << 30, woods = 0;
    for (Button *b = app.bucketScreen->buttons; b; b = b->next) {
        if (b->y > app.bucketY) continue; // the highlighted copy below the grid
        if (b->action == appPickBonus) {
            highestBonus = std::max(highestBonus, b->y);
            EXPECT_TRUE(!strcmp(b->name, "bucket.gold.tga") || !strcmp(b->name, "bucket.wood.tga"))
                << b->name;
        } else {
            EXPECT_EQ(b->action, appPickTexture) << b->name;
            lowestTexture = std::min(lowestTexture, b->y);
        }
        woods += strcmp(b->name, "bucket.wood.tga") == 0;
    }
    // Both buttons called "bucket.wood.tga" are in the grid; neither folder's image hides the
    // other.
    EXPECT_EQ(woods, 2);
    // One image a row (four images, four rows): textures from the bottom row up, then bonus.
    EXPECT_EQ(lowestTexture, app.bucketY - app.bucketStep);
    // With one step between rows, the textures take bucketY and one step up, and the bonus images
    // two and three steps up.
    EXPECT_EQ(highestBonus, app.bucketY - 2 * app.bucketStep);
    Button *gold = nivoFindScreenButton("bucket.gold.tga", "bucket");
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(gold->action, appPickBonus);

    testing::internal::CaptureStdout();
    EXPECT_TRUE(nivoPressButton("bucket.gold.tga"));
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("Copying gold.tga\nSource ./falvane/bonus/gold.tga\n"
                           "Target ./falvane/paint.tga\n"),
              std::string::npos)
        << console;
    EXPECT_EQ(readText(dir.at("falvane/paint.tga")), readText(dir.at("falvane/bonus/gold.tga")));
    EXPECT_FALSE(nivoFindScreen("bucket")->visible);
    finishLoading();

    // The first pick closed the bucket and loaded the part again, so its texture button must be
    // back before the bucket can be opened a second time.
    ASSERT_NE(nivoFindScreenButton("paint.tga", "bottom"), nullptr);
    appPaintImageButton("paint.tga");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(nivoPressButton("bucket.wood.tga"));
    console = testing::internal::GetCapturedStdout();
    // Only the source line tells which of the two equal names was taken.
    EXPECT_NE(console.find("Source ./falvane/textures/wood.tga\n"), std::string::npos) << console;
    EXPECT_EQ(readText(dir.at("falvane/paint.tga")), readText(dir.at("falvane/textures/wood.tga")));
}

// The bucket's grid rows by window height: 4, but 3 up to 640 and 2 up to
// 320. Twelve images make rows of 12 / rows images, so the grid shows as
// many rows as it was given.
struct BucketCase {
    // A window height and the number of grid rows it is to give.
    int height, rows;
};

// gtest finds this by the type of its argument and prints the case with it in messages, in place
// of raw bytes.
void PrintTo(const BucketCase &c, std::ostream *os) {
    *os << "height " << c.height;
}

class BucketRows : public Modes, public ::testing::WithParamInterface<BucketCase> {};

TEST_P(BucketRows, FollowTheWindowHeight) {
    // Nine more images join the kit's two textures and one bonus image to make twelve.
    for (int i = 0; i < 9; i++)
        writeBytes(dir.at("falvane/textures/extra" + std::to_string(i) + ".tga"),
                   tgaSolid(8, 8, 24, 10, 20, (unsigned char)(30 + i)));
    // The height is set before the bucket is opened, so that the grid is laid out for it.
    ASSERT_TRUE(resizeWindow(1024, GetParam().height));
    finishLoading();
    ASSERT_TRUE(openBigsBucket());
    ASSERT_EQ(app.bucketCount, 12);
    EXPECT_EQ(app.bucketRows, GetParam().rows);
    // The grid from bucketY upward; the highlighted copy stands below it.
    std::set<int> rowsShown;
    // Twelve divides evenly by 4, 3 and 2, giving rows of 3, 4 and 6 images. No row is left empty,
    // so the number of different y values is the number of rows.
    int images = 0;
    for (Button *b = app.bucketScreen->buttons; b; b = b->next)
        if (b->y <= app.bucketY) rowsShown.insert(b->y), images++;
    EXPECT_EQ(images, 12);
    EXPECT_EQ((int)rowsShown.size(), GetParam().rows);
}

// The heights stand on both sides of each limit: 640 and 320 themselves already get the smaller
// number of rows.
INSTANTIATE_TEST_SUITE_P(Heights, BucketRows,
                         ::testing::Values(BucketCase{641, 4}, BucketCase{640, 3},
                                           BucketCase{321, 3}, BucketCase{320, 2}),
                         [](const ::testing::TestParamInfo<BucketCase> &i) {
                             // A gtest name may hold only letters, digits and underscores; this
                             // gives names such as "height641".
                             return "height" + std::to_string(i.param.height);
                         });

struct Refused {
    const char *target;
};

void PrintTo(const Refused &c, std::ostream *os) {
    *os << c.target;
}

class PaintTarget : public Modes, public ::testing::WithParamInterface<Refused> {};

// Calls the copy directly with a target that is wrong by its spelling alone. It has to return 0
// before the "Copying" lines are printed and leave the kit's texture as it was.
TEST_P(PaintTarget, OutsideTheKitIsRefusedAndNothingWritten) {
    std::string before = readText(dir.at("falvane/paint.tga"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(appCopyImage("textures", "wood.tga", 0, GetParam().target), 0);
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("Paint target refused"), std::string::npos) << console;
    EXPECT_EQ(console.find("Copying"), std::string::npos);
    struct stat st;
    // A result other than 0 from stat means that no file is there.
    EXPECT_NE(stat(dir.at("outside.tga").c_str(), &st), 0);
    EXPECT_NE(stat(dir.at("falvane/sub/../../outside.tga").c_str(), &st), 0);
    EXPECT_EQ(readText(dir.at("falvane/paint.tga")), before);
}

// The ways out of the kit are a step up, a step up behind a folder, the same with a backslash, an
// absolute path and a drive letter. An empty target names no file at all.
INSTANTIATE_TEST_SUITE_P(Targets, PaintTarget,
                         ::testing::Values(Refused{"../outside.tga"},
                                           Refused{"sub/../../outside.tga"},
                                           Refused{"..\\outside.tga"}, Refused{"/tmp/outside.tga"},
                                           Refused{"C:outside.tga"}, Refused{""}));

// Every regular file and link below a folder, with a hash of its bytes or
// where it leads, to see that nothing in it changed.
std::map<std::string, std::string> folderContents(const std::string &folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> out;
    // The iterator does not go into linked folders by default, so files outside are not listed as
    // part of the kit, and a link in a loop cannot trap it.
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::end(it); ++it) {
        const fs::path &p = it->path();
        // symlink_status looks at the link and not at what it leads to. A link that leads nowhere
        // is therefore recorded too, and a link replaced by a file shows as a change.
        if (fs::is_symlink(it->symlink_status()))
            out[p.string()] = "-> " + fs::read_symlink(p).string();
        else if (fs::is_regular_file(it->symlink_status()))
            out[p.string()] = std::to_string(std::hash<std::string>{}(readText(p.string())));
    }
    return out;
}

// A kit whose folders lead elsewhere by links: "outside" and "falvane2" lie
// beside the kit folder, and paint may write into neither.
struct PaintLinks : ::testing::Test {
    // Both app folders point into this object's string, so it has to live until TearDown has set
    // them back.
    TestDir dir;
    // Sets only the two folders and starts no window, since the copy is called directly. Each
    // image gets its own colour, so the files differ from one another.
    void SetUp() override {
        writeTestKit(dir.path);
        app.modelFolder = dir.path.c_str();
        app.appFolder = dir.path.c_str();
        std::string kit = dir.at("falvane");
        makeDirs(dir.at("outside"));
        makeDirs(dir.at("falvane2"));
        makeDirs(kit + "/inner");
        writeBytes(dir.at("outside/paint.tga"), tgaSolid(8, 8, 24, 1, 2, 3));
        writeBytes(dir.at("falvane2/paint.tga"), tgaSolid(8, 8, 24, 4, 5, 6));
        writeBytes(kit + "/inner/paint.tga", tgaSolid(8, 8, 24, 7, 8, 9));
        link(dir.at("outside"), kit + "/sub");
        // A relative link is resolved from the folder that holds it, here the kit, so this leads
        // to the "outside" folder beside it.
        link("../outside/paint.tga", kit + "/linked.tga");
        // symlink does not need its target to exist; writing through this link would create the
        // file outside.
        link(dir.at("outside/none.tga"), kit + "/dangling.tga");
        link(dir.at("falvane2"), kit + "/sibling");
        link("inner", kit + "/alias");
        link("inner/paint.tga", kit + "/aliased.tga");
    }
    void TearDown() override {
        app.modelFolder = ".";
        app.appFolder = ".";
    }
    // ASSERT needs a function that returns void, and leaves only this helper when it fails. gtest
    // still does not run the test body after a fatal failure in the set-up.
    static void link(const std::string &to, const std::string &at) {
        ASSERT_EQ(symlink(to.c_str(), at.c_str()), 0) << at;
    }
};

struct LinkCase {
    const char *target;
    const char *written; // the file that takes the copy, or null when refused
};

void PrintTo(const LinkCase &c, std::ostream *os) {
    *os << c.target;
}

class PaintThroughLinks : public PaintLinks, public ::testing::WithParamInterface<LinkCase> {};

// Takes a record of all three folders before the copy. Both outside folders must stay the same in
// every case, the kit only when the target is refused.
TEST_P(PaintThroughLinks, OnlyFilesWhoseRealPlaceIsInTheKitAreWritten) {
    std::map<std::string, std::string> before[2] = {folderContents(dir.at("outside")),
                                                    folderContents(dir.at("falvane2"))};
    std::map<std::string, std::string> kitBefore = folderContents(dir.at("falvane"));
    testing::internal::CaptureStdout();
    int ok = appCopyImage("textures", "wood.tga", 0, GetParam().target);
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(folderContents(dir.at("outside")), before[0]) << "nothing outside the kit changes";
    EXPECT_EQ(folderContents(dir.at("falvane2")), before[1]);
    if (!GetParam().written) {
        EXPECT_EQ(ok, 0);
        EXPECT_NE(console.find(std::string("Paint target refused (outside the kit folder): ") +
                               GetParam().target + "\n"),
                  std::string::npos)
            << console;
        EXPECT_EQ(console.find("Copying"), std::string::npos) << console;
        EXPECT_EQ(folderContents(dir.at("falvane")), kitBefore) << "nothing in the kit either";
        return;
    }
    EXPECT_EQ(ok, 1);
    // The console shows the target as it was given, with its links not resolved: "alias/paint.tga"
    // and not "inner/paint.tga".
    EXPECT_NE(console.find("Target " + dir.at("falvane/") + GetParam().target + "\n"),
              std::string::npos)
        << console;
    // Reading follows links, so for "aliased.tga" this holds whether the copy went through the
    // link or took its place.
    EXPECT_EQ(readText(dir.at(GetParam().written)), readText(dir.at("falvane/textures/wood.tga")));
}

// "falvane2" begins with the kit folder's own name, so a plain comparison of the path's beginning
// would take it for a place in the kit. "alias" and "aliased.tga" show that links as such are
// allowed when they stay inside.
INSTANTIATE_TEST_SUITE_P(
    Targets, PaintThroughLinks,
    ::testing::Values(LinkCase{"sub/paint.tga", nullptr},     // a folder linked to outside
                      LinkCase{"sub\\paint.tga", nullptr},    // the same, written the other way
                      LinkCase{"sub/new.tga", nullptr},       // also for a file not there yet
                      LinkCase{"linked.tga", nullptr},        // the file is a link to outside
                      LinkCase{"dangling.tga", nullptr},      // a link to nothing yet
                      LinkCase{"sibling/paint.tga", nullptr}, // "falvane2" is not in "falvane"
                      LinkCase{"nofolder/paint.tga", nullptr},
                      LinkCase{"inner/paint.tga", "falvane/inner/paint.tga"},
                      LinkCase{"alias/paint.tga", "falvane/inner/paint.tga"},
                      LinkCase{"aliased.tga", "falvane/aliased.tga"},
                      LinkCase{"paint.tga", "falvane/paint.tga"}));

// A copy over the texture "paint.tga", made in a child process under a
// file-size limit, and the error that it is to fail with (0: it works).
struct CopyCase {
    // Also the end of the test's name, so letters and digits only.
    const char *name;
    const char *file;
    // The soft RLIMIT_FSIZE in bytes: the size past which a write to a file fails.
    rlim_t limit;
    // An errno value, whose text is expected on the console.
    int reason;
};

// The image's 210 bytes are an 18-byte header and 8 x 8 pixels of 3 bytes. A limit of 100 lets a
// part of them be written, so the copy fails midway and not at opening.
const CopyCase kCopies[] = {
    {"Succeeds", "wood.tga", RLIM_INFINITY, 0},
    {"MissingSource", "missing.tga", RLIM_INFINITY, ENOENT},
    // A limit below the image's 210 bytes stands for a full disk.
    {"NoRoomForTheImage", "wood.tga", 100, EFBIG},
};

void PrintTo(const CopyCase &c, std::ostream *os) {
    *os << c.name;
}

// A file-size limit holds for the whole process, so the copy runs in a child and the test program
// keeps its own limit.
class PaintCopy : public Modes, public ::testing::WithParamInterface<CopyCase> {
  protected:
    // The child's console through a pipe (no file-size limit applies) and
    // the copy's result as its exit code.
    std::string copyInChild(int *result) {
        int ends[2];
        if (pipe(ends) != 0) return "no pipe";
        // Text still in the buffer would be copied by fork, and the child would then send it down
        // the pipe as its own output.
        fflush(stdout);
        pid_t child = fork();
        if (child == 0) {
            close(ends[0]);
            dup2(ends[1], 1);
            // By default this signal ends the process when the limit is passed. Ignored, it lets
            // the write fail with EFBIG, which the copy can report.
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit;
            // Read first so that the hard limit is kept and only the soft one changes.
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = GetParam().limit;
            setrlimit(RLIMIT_FSIZE, &limit);
            int ok = appCopyImage("textures", GetParam().file, 0, "paint.tga");
            // Output to a pipe is buffered and _exit does not flush it, so the text would be lost
            // without this line.
            fflush(stdout);
            // _exit skips the exit handlers that the child inherited from the test program, which
            // still needs what they would take down.
            _exit(ok);
        }
        // While the parent holds this end open, read would never report the end of the data and
        // the loop would hang.
        close(ends[1]);
        std::string out;
        char buf[512];
        ssize_t n;
        while ((n = read(ends[0], buf, sizeof buf)) > 0) out.append(buf, (size_t)n);
        close(ends[0]);
        int status = 0;
        // Waits only after the pipe is drained: a child that filled the pipe would block in its
        // write and never exit.
        waitpid(child, &status, 0);
        *result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return out;
    }
};

TEST_P(PaintCopy, TheConsoleTellsWhetherTheTextureWasReplaced) {
    const CopyCase &c = GetParam();
    std::string before = readText(dir.at("falvane/paint.tga"));
    int result = -1;
    std::string console = copyInChild(&result);
    std::string expected = std::string("Copying ") + c.file + "\nSource ./falvane/textures/" +
                           c.file + "\nTarget ./falvane/paint.tga\n";
    if (c.reason)
        expected += std::string("Copy failed: ./falvane/paint.tga (") + strerror(c.reason) + ")\n";
    // Compares the whole output, so an extra line fails the test as much as a missing one.
    EXPECT_EQ(console, expected);
    // The exit code is the copy's return value, so 1 means success here, against the usual custom.
    EXPECT_EQ(result, c.reason ? 0 : 1);
    if (c.reason) {
        // Even a copy that stopped after some bytes must leave the old texture complete.
        EXPECT_EQ(readText(dir.at("falvane/paint.tga")), before) << "the texture stays whole";
    } else {
        EXPECT_EQ(readText(dir.at("falvane/paint.tga")),
                  readText(dir.at("falvane/textures/wood.tga")));
    }
}

INSTANTIATE_TEST_SUITE_P(Copies, PaintCopy, ::testing::ValuesIn(kCopies),
                         [](const ::testing::TestParamInfo<CopyCase> &i) {
                             return std::string(i.param.name);
                         });

// Puts a script called xdg-open first on the PATH. It writes its arguments to a file, one to a
// line, so an address that was split or changed on the way would show.
TEST_F(Modes, WebButtonLeavesFullScreenAndHandsTheAddressOver) {
    std::string bin = dir.at("bin");
    makeDirs(bin);
    // The script writes to "opened.part" and then renames it, so the loop below never reads a
    // half-written "opened".
    writeText(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + dir.at("opened.part") +
                                     "\"\nmv \"" + dir.at("opened.part") + "\" \"" +
                                     dir.at("opened") + "\"\n");
    chmod((bin + "/xdg-open").c_str(), 0755);
    // Copied into a string before setenv, which may make the pointer from getenv invalid.
    std::string path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    app.fullScreen = 1;
    testing::internal::CaptureStdout();
    appOpenWeb(TESSARY_WEB_ADDRESS_2);
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(console.find("Cannot open"), std::string::npos) << console;
    EXPECT_EQ(app.fullScreen, 0);
    std::string opened;
    // The opener runs in its own time, so the file is looked for up to 300 times, 10 ms apart:
    // about three seconds at most.
    for (int i = 0; i < 300 && opened.empty(); i++) {
        platSleep(10);
        opened = readText(dir.at("opened"));
    }
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(opened, std::string(TESSARY_WEB_ADDRESS_2) + "\n");
}

TEST_F(Modes, WebButtonWithoutAnOpenerSaysSoWithTheAddress) {
    std::string path = getenv("PATH") ? getenv("PATH") : "";
    // The folder does not exist, so no xdg-open can be found through the PATH.
    setenv("PATH", dir.at("no-opener-here").c_str(), 1);
    app.fullScreen = 1;
    testing::internal::CaptureStdout();
    appOpenWeb(TESSARY_WEB_ADDRESS_1);
    std::string console = testing::internal::GetCapturedStdout();
    // Put back before the checks, since the PATH belongs to the process and the tests after this
    // one need it.
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(app.fullScreen, 0) << "full screen is left first all the same";
    EXPECT_EQ(console, std::string("Cannot open the web page ") + TESSARY_WEB_ADDRESS_1 + "\n");
}

// Starts the app itself and not through the fixture, because the "-iphone" option has to be there
// at the start.
TEST(DeviceMode, NoSplashAndAShorterMenu) {
    TestDir dir;
    writeTestKit(dir.path);
    if (!startApp(dir.path, {"-iphone"}, true)) GTEST_SKIP() << "no display";
    EXPECT_EQ(app.splash, nullptr);
    EXPECT_EQ(nivoFindScreen("splash"), nullptr);
    for (const char *n : {"fullscreen", "cancel", TESSARY_WEB_ADDRESS_1})
        EXPECT_EQ(nivoFindButton(n), nullptr) << n;
    for (const char *n : {"menu", "diff0", "diff3"}) EXPECT_NE(nivoFindButton(n), nullptr) << n;
    // No button is pressed before this: the parts bar has to come up by loading alone.
    finishLoading();
    EXPECT_NE(nivoFindScreenButton("big", "bottom"), nullptr) << "straight into the game";
}

} // namespace
