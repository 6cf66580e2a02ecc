/*
 * Plays presses, moves, releases, keys and gestures into the toolkit and checks which button
 * actions run and which events reach the application's handler. Both leave lines in toolkitLog, so
 * one comparison also covers their order; toolkitEvents keeps the events themselves. The toolkit's
 * state is global, so the fixture resets it around a test and puts up a bar with two buttons. A
 * press is remembered in nivoDrag, moves scroll the pressed screen or go out as drag events, and
 * the release presses the button under it unless the pointer was dragged.
 */
#include "tests/toolkit/toolkit_support.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

// Twenty buttons side by side along the bottom: wider than the window.
Screen *wideScreen(ButtonAction action) {
    // The twentieth button spans 1216 to 1280, and layout adds a margin of 10, so the content ends
    // at 1290. In a window 1024 wide that leaves 266 pixels to scroll. The tests rely on that
    // number and on button i starting at i * 64.
    Screen *wide = nivoCreateScreen("wide", 0, 0, 0, 0, 0);
    for (int i = 0; i < 20; i++) {
        char name[8];
        snprintf(name, sizeof name, "p%d", i);
        nivoCreateButton(wide, name, i * 64, 700, 0, 64, 64, nullptr, nullptr, action);
    }
    return wide;
}

struct Input : ::testing::Test {
    Screen *bar = nullptr;
    void SetUp() override {
        resetToolkit();
        bar = nivoCreateScreen("bar", 0, 0, 0, 0, 0);
        nivoCreateButton(bar, "go", 100, 600, 0, 64, 64, nullptr, nullptr, recordAction);
        nivoCreateButton(bar, "next", 200, 600, 0, 64, 64, nullptr, nullptr, recordAction);
    }
    void TearDown() override { resetToolkit(); }
    std::vector<std::string> actions() const {
        std::vector<std::string> out;
        for (auto &line : toolkitLog)
            if (line.rfind("action", 0) == 0) out.push_back(line);
        return out;
    }
};

// The event lines read type, x, y, held button: the press carries button 1, the release 0. The
// action runs during the release but ahead of its event.
TEST_F(Input, AClickFiresTheActionOnceBeforeTheReleaseEvent) {
    inputPress(110, 610);
    inputRelease(110, 610);
    EXPECT_EQ(toolkitLog,
              (std::vector<std::string>{"event 2 110 610 1", "action go", "event 2 110 610 0"}));
}

TEST_F(Input, TheReleasePositionChoosesTheButton) {
    Screen *pair = nivoCreateScreen("pair", 0, 0, 0, 0, 0);
    nivoCreateButton(pair, "left", 100, 300, 0, 64, 64, nullptr, nullptr, recordAction);
    nivoCreateButton(pair, "right", 166, 300, 0, 64, 64, nullptr, nullptr, recordAction);
    inputPress(163, 310); // on "left"
    inputMove(166, 310);  // 3 pixels: still a click
    inputRelease(166, 310);
    EXPECT_EQ(actions(), (std::vector<std::string>{"action right"}));
    toolkitLog.clear();
    inputPress(150, 310);
    inputRelease(165, 310); // between the two: no motion came, so a click on nothing
    EXPECT_EQ(actions(), (std::vector<std::string>{}));
}

TEST_F(Input, ASixPixelDragPressesNothing) {
    // The moves of 6 stay inside "go" (100 to 164 by 600 to 664), so a missed button cannot
    // explain the missing action.
    struct {
        int dx, dy;
    } moves[] = {{6, 0}, {-6, 0}, {0, 6}, {0, -6}};
    for (auto &m : moves) {
        toolkitLog.clear();
        inputPress(130, 630);
        inputMove(130 + m.dx, 630 + m.dy);
        inputRelease(130, 630); // back over the button: the drag still counts
        EXPECT_EQ(actions(), (std::vector<std::string>{})) << m.dx << "," << m.dy;
    }
    toolkitLog.clear();
    // Moving 5 on both axes covers about 7 pixels in a straight line; it still counts as a click
    // because the axes are measured separately.
    inputPress(130, 630);
    inputMove(135, 635); // 5 pixels on both axes is not a drag
    inputRelease(130, 630);
    EXPECT_EQ(actions(), (std::vector<std::string>{"action go"}));
}

// The moves go far past 6 pixels, but with no screen under the press they do not spoil the click,
// and the release at 120,620 presses "go".
TEST_F(Input, APressOutsideEveryScreenIsNeverADrag) {
    inputPress(500, 100); // on the 3-D view
    inputMove(300, 300);
    inputMove(120, 620);
    inputRelease(120, 620);
    EXPECT_EQ(actions(), (std::vector<std::string>{"action go"}));
    // The application saw the drag as drag events.
    ASSERT_EQ(toolkitEvents.size(), 4u);
    EXPECT_EQ(eventText(toolkitEvents[1]), "event 1 300 300 1");
    EXPECT_EQ(eventText(toolkitEvents[2]), "event 1 120 620 1");
}

// The flag adds an action on the press, ahead of its event, and does not replace the one on the
// release. A click therefore runs the action twice; a drag of 40 pixels runs it once.
TEST_F(Input, AnActOnPressButtonFiresOnThePressAndAgainOnTheClick) {
    nivoSetButtonActOnPress(nivoFindButton("go"), 1);
    inputPress(110, 610);
    EXPECT_EQ(toolkitLog, (std::vector<std::string>{"action go", "event 2 110 610 1"}));
    inputRelease(110, 610);
    EXPECT_EQ(actions(), (std::vector<std::string>{"action go", "action go"}));
    toolkitLog.clear();
    inputPress(110, 610);
    inputMove(150, 610);
    inputRelease(150, 610);
    EXPECT_EQ(actions(), (std::vector<std::string>{"action go"}));
}

TEST_F(Input, DraggingAWideScreenScrollsItAndRedraws) {
    resetToolkit();
    Screen *wide = wideScreen(recordAction);
    ASSERT_EQ(wide->contentRight - wide->width, 266);
    inputPress(500, 720);
    inputMove(497, 720); // within the click distance: the application sees a drag
    EXPECT_EQ(eventText(toolkitEvents.back()), "event 1 497 720 1");
    EXPECT_EQ(wide->scrollX, 0);
    inputMove(400, 720); // content follows the pointer from the press on
    EXPECT_EQ(wide->scrollX, 100);
    EXPECT_EQ(toolkitEvents.back().type, APP_EVENT_DISPLAY);
    inputMove(100, 720);
    EXPECT_EQ(wide->scrollX, 266); // stops at the content's end
    // Scrolling works from the previous pointer position: 350 pixels to the right would take 266
    // below zero, so it stops at 0. Measured from the press at 500 it would be 50.
    inputMove(450, 720);
    EXPECT_EQ(wide->scrollX, 0); // and at its start
    EXPECT_EQ(toolkitEvents.back().type, APP_EVENT_DISPLAY);
    // At scrollX 0 this point lies on "p7" (448 to 512), so the drag alone keeps its action from
    // running.
    inputRelease(450, 720);
    for (auto &line : toolkitLog) EXPECT_EQ(line.rfind("action", 0), std::string::npos) << line;
}

TEST_F(Input, DraggingAScreenThatCannotScrollSendsDragEvents) {
    inputPress(110, 610);
    inputMove(180, 640);
    EXPECT_EQ(eventText(toolkitEvents.back()), "event 1 180 640 1");
    EXPECT_EQ(bar->scrollX, 0);
}

// One held button is remembered, the last one pressed. Releasing 3 clears it even though 1 was
// pressed and not released, and the next move arrives as an empty event.
TEST_F(Input, ReleasingAnyButtonLeavesNoneHeld) {
    inputPress(500, 100, 1);
    inputPress(500, 100, 3);
    EXPECT_EQ(eventText(toolkitEvents.back()), "event 2 500 100 3");
    inputMove(510, 100);
    EXPECT_EQ(eventText(toolkitEvents.back()), "event 1 510 100 3");
    inputRelease(510, 100, 3);
    EXPECT_EQ(eventText(toolkitEvents.back()), "event 2 510 100 0");
    inputMove(520, 100);
    EXPECT_EQ(eventText(toolkitEvents.back()), "event 0 0 0 0");
}

TEST_F(Input, CharactersAndSpecialKeysArriveAlike) {
    nivoGlutKeyboard('d', 5, 6);
    // 'd' is 100 in ASCII, the same number as this special key, so the handler gets two identical
    // events and cannot tell them apart.
    nivoGlutSpecial(100, 5, 6); // GLUT's left arrow
    ASSERT_EQ(toolkitEvents.size(), 2u);
    for (auto &e : toolkitEvents) {
        EXPECT_EQ(e.type, APP_EVENT_KEY);
        EXPECT_EQ(e.key, 100);
        EXPECT_EQ(e.x, 5);
        EXPECT_EQ(e.y, 6);
    }
    inputKey(0);
    EXPECT_EQ(toolkitEvents.back().type, APP_EVENT_NONE);
}

TEST_F(Input, AKeyWhileAButtonIsHeldIsAKey) {
    inputPress(500, 100);
    inputKey(' ', 501, 101);
    EXPECT_EQ(toolkitEvents.back().type, APP_EVENT_KEY);
    EXPECT_EQ(toolkitEvents.back().key, ' ');
    EXPECT_EQ(toolkitEvents.back().button, 0);
}

TEST_F(Input, GesturesBecomeTheirOwnEvents) {
    for (int state = INPUT_GESTURE; state <= INPUT_GESTURE_D; state++) {
        InputEvent e;
        // x and button are filled in so that the zeros expected in the event prove they were
        // dropped; value gets through for INPUT_GESTURE alone.
        memset(&e, 0, sizeof e);
        e.state = state;
        e.x = 40;
        e.button = 1;
        e.value = 2.5f;
        nivoInputHook(&e);
        const AppEvent &out = toolkitEvents.back();
        EXPECT_EQ(out.type, state + 6);
        EXPECT_EQ(out.x, 0);
        EXPECT_EQ(out.button, 0);
        EXPECT_FLOAT_EQ(out.value, state == INPUT_GESTURE ? 2.5f : 0.0f);
    }
    EXPECT_EQ(nivoDrag.mouseButton, 0);
    EXPECT_EQ(actions(), (std::vector<std::string>{}));
}

TEST_F(Input, WithoutAHandlerADragScrollsNothing) {
    Screen *wide = wideScreen(recordAction);
    nivoAppHandler = nullptr;
    inputPress(500, 720);
    inputMove(400, 720);
    inputMove(300, 720);
    EXPECT_EQ(wide->scrollX, 0);
    EXPECT_EQ(nivoDrag.dragged, 0);
    EXPECT_TRUE(toolkitEvents.empty());
}

TEST_F(Input, NoHandlerStillResolvesClicks) {
    nivoAppHandler = nullptr;
    inputPress(110, 610);
    inputRelease(110, 610);
    nivoInputHook(nullptr);
    EXPECT_EQ(toolkitLog, (std::vector<std::string>{"action go"}));
}

// The application rebuilds its screens while the button is held (a reshape):
// the drag must leave the deleted screen alone, scroll no other, and stay a
// drag, so that the release presses nothing. The screen may go before the
// pointer has moved the click distance, or after.
TEST_F(Input, ADragForgetsAScreenDeletedUnderIt) {
    for (int movedBefore : {0, 3, 50}) {
        resetToolkit();
        wideScreen(recordAction);
        inputPress(500, 720);
        if (movedBefore) inputMove(500 - movedBefore, 720);
        ASSERT_EQ(nivoFindScreen("wide")->scrollX, movedBefore > 5 ? movedBefore : 0);
        nivoDeleteScreen("wide");
        EXPECT_EQ(nivoDrag.screen, nullptr);
        // The new screen has the old name, so a drag that looked its screen up by name would
        // scroll it. The pointer cleared by nivoDeleteScreen() prevents that.
        Screen *rebuilt = wideScreen(recordAction);
        inputMove(300, 720);
        EXPECT_EQ(rebuilt->scrollX, 0) << movedBefore;
        EXPECT_EQ(eventText(toolkitEvents.back()), "event 1 300 720 1") << movedBefore;
        inputRelease(300, 720); // over "p4"
        EXPECT_EQ(actions(), (std::vector<std::string>{})) << movedBefore;
        EXPECT_EQ(nivoDrag.mouseButton, 0);
    }
    // Deleted and not moved past the click distance, it is still a click.
    resetToolkit();
    wideScreen(recordAction);
    inputPress(500, 720);
    nivoDeleteScreen("wide");
    wideScreen(recordAction);
    // 4 pixels from the press is within the click distance, and the release looks the button up
    // afresh: 504 lies on the new screen's "p7", 448 to 512.
    inputMove(504, 720);
    inputRelease(504, 720);
    EXPECT_EQ(actions(), (std::vector<std::string>{"action p7"}));
}

TEST_F(Input, AnActOnPressActionMayDeleteTheScreenUnderThePress) {
    resetToolkit();
    Screen *s = nivoCreateScreen("menu", 0, 0, 0, 0, 0);
    Button *b =
        nivoCreateButton(s, "close", 10, 10, 0, 64, 64, nullptr, nullptr, [](const char *name) {
            // The name is logged before the delete, so the lambda does not depend on it outliving
            // the button. From the delete on, s and b dangle.
            toolkitLog.push_back(std::string("action ") + name);
            nivoDeleteScreen("menu");
        });
    nivoSetButtonActOnPress(b, 1);
    inputPress(20, 20);
    EXPECT_EQ(nivoFindScreen("menu"), nullptr);
    EXPECT_EQ(nivoDrag.screen, nullptr);
    inputMove(200, 200);
    inputRelease(200, 200);
    EXPECT_EQ(actions(), (std::vector<std::string>{"action close"}));
}

} // namespace
