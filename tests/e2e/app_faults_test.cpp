// Faults of the kit application seen on the built program: a drag mode that
// outlived the part it was for, a save under a file-size limit, and the end
// on SIGTERM and SIGINT once the audio has started. Each case drives tessary
// from outside on a fresh copy of the demo kit, as a user would.
#include "tests/e2e/real_program.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

struct AppFaults : RealProgram {
    void SetUp() override {
        // The sound device the tests run with; starting it is what
        // installed the audio library's own signal handlers.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        RealProgram::SetUp();
    }

    // Starts the program and, at the first start's level 2, chooses the radio
    // mast: a part scattered along x and y whose handles come in.
    bool startPlacingAPart() {
        if (!startOnKit() || !awaitRootBar(kRootParts, "parts bar")) return false;
        click(barSlot(6));
        std::vector<Blob> red;
        return settledHandles("handles", HANDLE_RED, 2, &red, true);
    }

    // A left-button drag across the view, in steps a frame or so apart.
    void leftDrag(int x, int y, int dx, int dy, int steps) {
        e2eMove(server.display, window, x, y);
        e2eButton(server.display, 1, true);
        for (int i = 1; i <= steps; i++) {
            usleep(20000);
            e2eMove(server.display, window, x + i * dx, y + i * dy);
        }
        e2eButton(server.display, 1, false);
    }
};

TEST_F(AppFaults, AfterARestartALeftDragTurnsTheViewAndNothingIsGlued) {
    copyKit();
    std::string saved = state();
    ASSERT_TRUE(startPlacingAPart());
    // The sticky x axis: every left drag moves the part along x.
    click(touchButton(5));
    ASSERT_TRUE(waitPicture("sticky x", kWait, [&](const Picture &s) {
        return shows(s, touchButton(5), kHandleImages[HANDLE_RED], 1, true);
    }));
    ASSERT_TRUE(openMenu());
    ASSERT_TRUE(restartAt(1));
    ASSERT_TRUE(awaitRootBar(kRootParts, "restarted bar"));
    Picture still;
    ASSERT_TRUE(awaitStill("still", &still));
    EXPECT_TRUE(shows(still, touchButton(2), "ui/button_rotate.tga", 1, true))
        << "rotate is lit again: "
        << distance(still, touchButton(2), "ui/button_rotate.tga", 1, true);

    Rect view = scene();
    int x = view.x + view.width / 3, y = view.y + view.height / 2;
    leftDrag(x, y, 8, 1, 30);
    Picture turned;
    EXPECT_TRUE(waitPicture(
        "turned", kWait, [&](const Picture &s) { return e2eChangedShare(s, still, view) > 0.02; },
        &turned))
        << "a left drag turns the view; changed " << e2eChangedShare(turned, still, view);
    // Back and forth, as a user goes on who finds the view stuck; before,
    // this snapped the stale axes and glued the kit's root.
    for (int i = 0; i < 4; i++) leftDrag(x, y, i % 2 ? -4 : 4, 0, 40);
    snap("after the drags");
    EXPECT_EQ(hex(state()), hex(saved)) << "nothing was glued, so nothing was saved";
    key(XK_Escape);
    EXPECT_EQ(awaitExit(), 0);
}

// The mask of the signals a running process ignores, from its status.
unsigned long long ignoredSignals(pid_t pid) {
    std::string status = readText("/proc/" + std::to_string(pid) + "/status");
    size_t at = status.find("\nSigIgn:");
    return at == std::string::npos ? 0 : strtoull(status.c_str() + at + 8, nullptr, 16);
}

bool ignores(unsigned long long mask, int sig) {
    return (mask >> (sig - 1)) & 1;
}

TEST_F(AppFaults, UnderAFileSizeLimitAFailedSaveKeepsTheOldStateAndTheProgramGoesOn) {
    copyKit();
    // At level 0 a started part is glued in the next frame, and the glue saves.
    std::string planted = stateBytes(0, {});
    writeText(inKit("falvane/saved_state.dat"), planted);
    ASSERT_TRUE(startOnKit(0)) << "the program did not come up under the limit";
    ASSERT_TRUE(awaitRootBar(kRootParts, "parts bar"));
    const std::vector<std::string> tailParts = {"stabiliser", "elevator", "fin", "rudder"};
    click(barSlot(3)); // the tail group
    ASSERT_TRUE(waitPicture("tail bar", kLongWait,
                            [&](const Picture &s) { return barShows(s, 1, "tail", tailParts); }));
    click(barSlot(2)); // its stabiliser, glued at once
    EXPECT_TRUE(waitConsole("Cannot save progress to ./falvane/saved_state.dat")) << "console:\n"
                                                                                  << console();
    ASSERT_TRUE(running()) << "the failed save ended the program, signal " << program.signal;
    // Still answering: the bar lost the glued part, and the next part glues too.
    ASSERT_TRUE(waitPicture("stabiliser glued", kLongWait, [&](const Picture &s) {
        return barShows(s, 1, "tail", {"elevator", "fin", "rudder"});
    }));
    click(barSlot(2));
    EXPECT_TRUE(waitPicture("elevator glued", kLongWait, [&](const Picture &s) {
        return barShows(s, 1, "tail", {"fin", "rudder"});
    }));
    // The sound has started by now: the audio library left the two alone.
    unsigned long long mask = ignoredSignals(program.pid);
    EXPECT_TRUE(ignores(mask, SIGXFSZ) && ignores(mask, SIGPIPE)) << std::hex << mask;
    key(XK_Escape);
    EXPECT_EQ(awaitExit(), 0);
    EXPECT_EQ(hex(state()), hex(planted)) << "the old saved state stays whole";
    for (const auto &e : fs::directory_iterator(inKit("falvane"))) {
        std::string name = e.path().filename().string();
        EXPECT_TRUE(name.rfind("saved_state.dat", 0) != 0 || name == "saved_state.dat")
            << name << " was left behind";
    }
}

class QuitSignal : public AppFaults, public ::testing::WithParamInterface<int> {};

TEST_P(QuitSignal, EndsTheProgramWithCodeZeroAfterASoundHasPlayed) {
    copyKit();
    // The part's button played "select.wav", which started the audio.
    ASSERT_TRUE(startPlacingAPart());
    ASSERT_TRUE(running());
    double sent = e2eNowMs();
    ASSERT_EQ(kill(program.pid, GetParam()), 0);
    EXPECT_EQ(awaitExit(2000), 0) << "ended as Esc ends it";
    EXPECT_LT(e2eNowMs() - sent, 2000);
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int> &i) {
                             return std::string(i.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

} // namespace
