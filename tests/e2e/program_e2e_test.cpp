// The built program driven from outside as a user drives it: each case
// starts tessary in a fresh copy of the demo kit on a virtual X server of its
// own, finds the buttons from the layout for the window size (and the axis
// handles by their colour), clicks and types through XTest, and judges what
// the program printed, drew and wrote. A failed case keeps its screenshots
// and console logs under e2e-failures/ beside the test's output.
#include "tests/e2e/real_program.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

TEST_F(RealProgram, WithoutAKitItSaysWhatIsMissingAndEndsWithCodeOne) {
    makeDirs(dir.at("empty"));
    ASSERT_TRUE(start(dir.at("empty")));
    EXPECT_EQ(awaitExit(kLongWait), 1);
    std::string out = console();
    EXPECT_NE(out.find("Falvane data files are not found...\n./falvane/database.tcl\n"),
              std::string::npos)
        << out;
}

TEST_F(RealProgram, StartsFullScreenOnTheSplashThenShowsTheScreensAndTheParts) {
    copyKit();
    ASSERT_TRUE(start(kit()));
    ASSERT_TRUE(awaitFullScreenWindow());
    ASSERT_TRUE(waitConsole("Model folder ."));
    std::string out = console();
    size_t at = 0;
    for (const char *line :
         {"Tessary (Falvane) v6.2 an interactive model kit: build it, paint it, play it\n",
          "\nLeft mouse = Rotate\nMiddle mouse = Pan\nRight mouse = Zoom\n",
          "Rendering with OpenGL (direct mode)\n", "App folder .\n", "Model folder .\n"}) {
        size_t found = out.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << out;
        at = found + strlen(line);
    }
    EXPECT_EQ(out.find("Tessary"), 0u) << "the banner comes first";
    int x = -1, y = -1;
    e2eWindowGeometry(server.display, window, &x, &y, &width, &height);
    // Without a window manager freeglut leaves a full-screen window one
    // pixel off the corner.
    EXPECT_LE(std::abs(x), 1);
    EXPECT_LE(std::abs(y), 1);

    Rect all = {0, 0, width, height};
    Picture p;
    ASSERT_TRUE(waitPicture(
        "splash", kLongWait,
        [&](const Picture &s) {
            return distance(s, all, "falvane/nivo/splash.tga", 1) < kSameScaled;
        },
        &p))
        << "splash distance " << distance(p, all, "falvane/nivo/splash.tga", 1);
    click(all);
    ASSERT_TRUE(waitPicture(
        "fixed screens", kWait,
        [&](const Picture &s) {
            return shows(s, menuButton(), "ui/button_tsy.tga", 1, true) &&
                   shows(s, touchButton(2), "ui/button_rotate.tga", 1, true) &&
                   shows(s, touchButton(1), "ui/button_pan.tga", kDim, true) &&
                   shows(s, touchButton(0), "ui/button_zoom.tga", kDim, true);
        },
        &p))
        << "menu " << distance(p, menuButton(), "ui/button_tsy.tga", 1, true) << ", rotate "
        << distance(p, touchButton(2), "ui/button_rotate.tga", 1, true);
    EXPECT_GT(distance(p, all, "falvane/nivo/splash.tga", 1), 3 * kSameScaled)
        << "the splash is gone";
    EXPECT_TRUE(awaitRootBar(kRootParts, "parts bar"));
    key(XK_Escape);
    EXPECT_EQ(awaitExit(), 0);
}

TEST_F(RealProgram, MenuRestartsAtLevelOneSpaceLeavesFullScreenEscapeEnds) {
    copyKit();
    ASSERT_TRUE(startOnKit());
    ASSERT_TRUE(awaitRootBar(kRootParts, "parts bar"));
    // At the first start's level 2 a part is scattered along x and y.
    click(barSlot(6));
    std::vector<Blob> red, green;
    EXPECT_TRUE(settledHandles("level 2 handles", HANDLE_RED, 2, &red)) << red.size();
    EXPECT_TRUE(settledHandles("level 2 handles", HANDLE_GREEN, 2, &green, true)) << green.size();
    Picture p = snap("level 2");

    EXPECT_FALSE(shows(p, menuColumn(0), "ui/off_fullscreen.tga", 1)) << "the menu is closed";
    ASSERT_TRUE(openMenu());
    EXPECT_TRUE(waitPicture("menu column", kWait, [&](const Picture &s) {
        return shows(s, menuColumn(0), "ui/off_fullscreen.tga", 1) &&
               shows(s, menuColumn(1), "ui/button_tessary.tga", 1) &&
               shows(s, menuColumn(2), "ui/button_glimmerway.tga", 1) &&
               shows(s, menuRow(1), "ui/button_restart_d1.tga", 1) &&
               shows(s, menuRow(2), "ui/button_restart_d2.tga", 1) &&
               shows(s, menuRow(3), "ui/button_restart_d3.tga", 1);
    }));
    ASSERT_TRUE(restartAt(1));
    ASSERT_TRUE(awaitRootBar(kRootParts, "restarted bar"));
    click(barSlot(6));
    ASSERT_TRUE(settledHandles("level 1 handles", HANDLE_RED, 2, &red)) << red.size();
    p = snap("level 1");
    EXPECT_TRUE(handles(p, HANDLE_GREEN).empty()) << "level 1 scatters along x alone";
    EXPECT_TRUE(handles(p, HANDLE_BLUE).empty());

    ASSERT_TRUE(spaceToSize(kWindowedWidth, kWindowedHeight));
    snap("windowed");
    key(XK_Escape);
    EXPECT_EQ(awaitExit(), 0);
}

// With no window manager to place it, as under the test's server: left and
// entered again, full screen covers the screen from its corner, with the
// menu button and the current mode's button where they belong.
TEST_F(RealProgram, SpaceTwiceComesBackFullScreenFromTheCorner) {
    copyKit();
    ASSERT_TRUE(startOnKit());
    ASSERT_TRUE(awaitRootBar(kRootParts, "parts bar"));
    ASSERT_TRUE(spaceToSize(kWindowedWidth, kWindowedHeight));
    snap("windowed");
    ASSERT_TRUE(spaceToSize(kScreenWidth, kScreenHeight));
    int x = -1, y = -1;
    ASSERT_TRUE(e2eWindowGeometry(server.display, window, &x, &y, &width, &height));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(width, kScreenWidth);
    EXPECT_EQ(height, kScreenHeight);
    Picture p;
    EXPECT_TRUE(waitPicture(
        "full screen again", kWait,
        [&](const Picture &s) {
            return shows(s, menuButton(), "ui/button_tsy.tga", 1, true) &&
                   shows(s, modeButton(0), "ui/buildmode.tga", 1);
        },
        &p))
        << "menu " << distance(p, menuButton(), "ui/button_tsy.tga", 1, true) << ", build "
        << distance(p, modeButton(0), "ui/buildmode.tga", 1);
    key(XK_Escape);
    EXPECT_EQ(awaitExit(), 0);
}

TEST_F(RealProgram, PartsAreGluedAndTheProgressIsRestoredOnTheNextStart) {
    copyKit();
    ASSERT_TRUE(startOnKit());
    ASSERT_TRUE(awaitRootBar(kRootParts, "parts bar"));
    std::vector<std::string> fewer(kRootParts.begin(), kRootParts.end() - 1);

    // Level 0: the chosen part is home at once and glued in the next frame.
    ASSERT_TRUE(openMenu());
    ASSERT_TRUE(restartAt(0));
    ASSERT_TRUE(awaitRootBar(kRootParts, "level 0 bar"));
    click(barSlot(6));
    EXPECT_TRUE(e2eWaitFor(kWait, [&] { return state() == stateBytes(0, {"radio_mast"}); }))
        << hex(state());
    EXPECT_TRUE(awaitRootBar(fewer, "glued at level 0"));

    // Level 1: scattered along x; its red handle is dragged until it snaps.
    ASSERT_TRUE(openMenu());
    ASSERT_TRUE(restartAt(1));
    ASSERT_TRUE(awaitRootBar(kRootParts, "level 1 bar")) << "a restart starts the kit afresh";
    click(barSlot(6));
    std::vector<Blob> red;
    ASSERT_TRUE(settledHandles("scattered", HANDLE_RED, 2, &red)) << red.size();
    Picture p = snap("scattered");
    EXPECT_TRUE(handles(p, HANDLE_GREEN).empty());
    std::string expected = stateBytes(1, {"radio_mast"});
    EXPECT_TRUE(dragHome(HANDLE_RED, [&] { return state() == expected; })) << hex(state());
    EXPECT_EQ(hex(state()), hex(expected));
    EXPECT_TRUE(awaitRootBar(fewer, "glued at level 1"));
    key(XK_Escape);
    ASSERT_EQ(awaitExit(), 0);

    // The next start: the part is still placed and the level still 1.
    ASSERT_TRUE(startOnKit());
    ASSERT_TRUE(awaitRootBar(fewer, "restored bar"));
    click(barSlot(1));
    // Inside an assembly the bar holds the root, the assembly and its parts.
    ASSERT_TRUE(waitPicture("assembly bar", kLongWait, [&](const Picture &s) {
        return shows(s, barSlot(1), icon("airframe"), 1) &&
               shows(s, barSlot(2), icon("fuselage_shell"), kDim) &&
               shows(s, barSlot(4), icon("cabin_door"), kDim);
    }));
    click(barSlot(2));
    ASSERT_TRUE(settledHandles("restored level", HANDLE_RED, 2, &red, true)) << red.size();
    p = snap("restored level");
    EXPECT_TRUE(handles(p, HANDLE_GREEN).empty()) << "level 1 came back";
    key(XK_Escape);
    EXPECT_EQ(awaitExit(), 0);
    EXPECT_EQ(hex(state()), hex(expected)) << "nothing new was saved";
}

TEST_F(RealProgram, AFinishedKitOffersViewOptionsAndPlaysItsActions) {
    copyKit();
    std::set<std::string> all(kStateOrder.begin(), kStateOrder.end());
    writeText(kit() + "/falvane/saved_state.dat", stateBytes(0, all));
    ASSERT_TRUE(startOnKit());
    Picture plain, p;
    ASSERT_TRUE(waitPicture(
        "options bar", kLongWait,
        [&](const Picture &s) {
            return shows(s, barSlot(0), icon("falvane"), 1) &&
                   shows(s, barSlot(1), "ui/off_wireframe.tga", 1) &&
                   shows(s, barSlot(2), "ui/locked_textures.tga", kDim);
        },
        &plain))
        << "wireframe " << distance(plain, barSlot(1), "ui/off_wireframe.tga", 1);
    ASSERT_TRUE(awaitStill("still", &plain));

    click(barSlot(1));
    EXPECT_TRUE(waitPicture(
        "wireframe", kWait,
        [&](const Picture &s) {
            return shows(s, barSlot(1), "ui/on_wireframe.tga", 1) &&
                   e2eChangedShare(s, plain, scene()) > 0.02;
        },
        &p))
        << "changed " << e2eChangedShare(p, plain, scene());
    click(barSlot(1));
    EXPECT_TRUE(waitPicture(
        "solid again", kWait,
        [&](const Picture &s) {
            return shows(s, barSlot(1), "ui/off_wireframe.tga", 1) &&
                   e2eChangedShare(s, plain, scene()) < 0.001;
        },
        &p))
        << "changed " << e2eChangedShare(p, plain, scene());

    // The mode button opens the other two modes above it.
    click(modeButton(0));
    ASSERT_TRUE(waitPicture("modes", kWait, [&](const Picture &s) {
        return shows(s, modeButton(2), "ui/playmode.tga", kDim);
    }));
    click(modeButton(2));
    ASSERT_TRUE(waitPicture("play bar", kLongWait, [&](const Picture &s) {
        return shows(s, playSlot(0), icon("falvane"), 1) &&
               shows(s, playSlot(1), icon("off_action1"), 1) &&
               shows(s, playSlot(2), icon("off_action2"), 1) &&
               shows(s, modeButton(0), "ui/playmode.tga", 1);
    }));
    ASSERT_TRUE(awaitStill("still", &plain));

    // Plays an action from its button and watches the scene: true once it
    // has changed and then held still for a while; *took is how long that took.
    auto play = [&](int action, const std::string &label, Picture *rest, double *took) {
        Picture from = snap(label + " before"), last = from;
        click(playSlot(1 + action));
        double start = e2eNowMs(), stillSince = 0;
        bool changed = false;
        bool settled = waitPicture(
            label, kWait,
            [&](const Picture &s) {
                double now = e2eNowMs();
                if (e2eChangedShare(s, from, scene()) > 0.0002) changed = true;
                if (e2eChangedShare(s, last, scene()) > 0) stillSince = now;
                last = s;
                return changed && now - stillSince > 300;
            },
            rest);
        *took = stillSince - start;
        return settled;
    };
    // The first action turns the propeller three times round: the picture
    // moves for about 667 ms and ends as it began.
    double took = 0;
    EXPECT_TRUE(play(0, "propeller spun", &p, &took));
    EXPECT_LT(e2eChangedShare(p, plain, scene()), 0.0002) << "whole turns end where they began";
    EXPECT_GT(took, 600);
    EXPECT_LT(took, 5000);
    // The second opens the cabin door and stays; pressed again, it closes it.
    EXPECT_TRUE(play(1, "door open", &p, &took));
    EXPECT_GT(e2eChangedShare(p, plain, scene()), 0.0002) << "the door stays open";
    EXPECT_GT(took, 600);
    EXPECT_TRUE(play(1, "door closed", &p, &took));
    EXPECT_LT(e2eChangedShare(p, plain, scene()), 0.0002) << "the door is back";
    key(XK_Escape);
    EXPECT_EQ(awaitExit(), 0);
}

TEST_F(RealProgram, PaintModeCopiesTheReplacementOverTheTextureAndDrawsIt) {
    copyKit();
    ASSERT_TRUE(startOnKit());
    ASSERT_TRUE(awaitRootBar(kRootParts, "parts bar"));
    ASSERT_TRUE(enterPaintMode());
    ASSERT_TRUE(awaitRootBar(kRootParts, "paint bar"));
    // The other parts of the tail wear the same paint, each from a file of
    // its own, which the stabiliser's repaint leaves as it is.
    std::vector<std::string> others = {"elevator_paint.tga", "fin_paint.tga", "rudder_paint.tga"};
    std::vector<std::string> othersBefore;
    for (const std::string &f : others) {
        othersBefore.push_back(readText(kit() + "/falvane/" + f));
        EXPECT_FALSE(othersBefore.back().empty()) << f;
    }
    Picture before;
    ASSERT_TRUE(paintStabiliserWith("blue_paint.tga", &before));
    auto blue = [](int r, int g, int b) { return b > 100 && b > r + 50 && b > g + 30; };
    double blueBefore = e2eColourShare(before, scene(), blue);
    ASSERT_TRUE(waitConsole("Target ./falvane/stabiliser_paint.tga")) << console();
    EXPECT_NE(console().find("Copying blue_paint.tga\nSource ./falvane/textures/blue_paint.tga\n"
                             "Target ./falvane/stabiliser_paint.tga\n"),
              std::string::npos)
        << console();
    EXPECT_EQ(readText(kit() + "/falvane/stabiliser_paint.tga"),
              readText(kit() + "/falvane/textures/blue_paint.tga"));
    for (size_t i = 0; i < others.size(); i++)
        EXPECT_EQ(readText(kit() + "/falvane/" + others[i]), othersBefore[i]) << others[i];
    Picture after;
    EXPECT_TRUE(waitPicture(
        "repainted", kLongWait,
        [&](const Picture &s) { return e2eColourShare(s, scene(), blue) > blueBefore + 0.02; },
        &after))
        << "blue share " << blueBefore << " before, " << e2eColourShare(after, scene(), blue)
        << " after";
    key(XK_Escape);
    EXPECT_EQ(awaitExit(), 0);
}

TEST_F(RealProgram, ClosingTheWindowEndsTheProgram) {
    copyKit();
    ASSERT_TRUE(startOnKit());
    ASSERT_TRUE(awaitRootBar(kRootParts, "parts bar"));
    // No window manager runs on the test's server: the message it would send.
    e2eCloseWindow(server.display, window);
    EXPECT_EQ(awaitExit(), 0);
    EXPECT_TRUE(e2eWaitFor(kWait, [&] { return !e2eFindWindow(server.display, 0, "Tessary"); }))
        << "the window is gone";
}

} // namespace

namespace {

// The bound every case puts on the program: one that does not end in time
// is found still running and killed, and the kill is what ended it.
TEST(E2eDriver, AProgramThatDoesNotEndInTimeIsKilled) {
    TestDir dir;
    XServer none = {};
    Program hung = {};
    ASSERT_TRUE(e2eStartProgram(&hung, none, "/bin/sleep", dir.path, dir.at("sleep.log"), {"30"}));
    double start = e2eNowMs();
    EXPECT_FALSE(e2eWaitProgram(&hung, 200));
    EXPECT_GE(e2eNowMs() - start, 200);
    e2eKillProgram(&hung);
    EXPECT_EQ(hung.pid, 0);
    EXPECT_EQ(hung.signal, SIGKILL);
}

} // namespace
