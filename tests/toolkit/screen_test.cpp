/*
 * Checks the toolkit's screens and buttons through its own calls: creating, laying out, scrolling,
 * hit-testing, pressing, changing and deleting them. Screens form a global list headed by
 * nivoScreens, and a screen holds a list of buttons, so the fixture resets the toolkit around a
 * test. Adding a button lays its screen out again, which sets the rectangle and content ends that
 * scrolling and hit tests then use. Presses go by name, change the button's state and then run its
 * action, which recordAction writes to toolkitLog. Expected coordinates assume a window of 1024 by
 * 768.
 */
#include "tests/toolkit/toolkit_support.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

namespace {

struct Screens : ::testing::Test {
    void SetUp() override { resetToolkit(); }
    void TearDown() override { resetToolkit(); }
};

Button *push(Screen *s, const char *name, int x, int y, int depth = 0, int w = 64, int h = 64) {
    return nivoCreateButton(s, name, x, y, depth, w, h, nullptr, nullptr, recordAction);
}

TEST_F(Screens, CreatedScreenKeepsItsRectangleUntilAButtonArrives) {
    Screen *s = nivoCreateScreen("bottom", 5, 6, 7, 80, 90);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->name, "bottom");
    EXPECT_EQ(s->visible, 1);
    EXPECT_EQ(s->margin, 10);
    EXPECT_EQ(s->scrollX, 0);
    EXPECT_EQ(s->scrollY, 0);
    EXPECT_EQ(s->x, 5);
    EXPECT_EQ(s->y, 6);
    EXPECT_EQ(s->depth, 7);
    EXPECT_EQ(s->width, 80);
    EXPECT_EQ(s->height, 90);
    EXPECT_EQ(nivoFindScreen("bottom"), s);
}

TEST_F(Screens, CreatingAnExistingNameReturnsTheScreenUnchanged) {
    Screen *s = nivoCreateScreen("top", 1, 2, 3, 4, 5);
    EXPECT_EQ(nivoCreateScreen("top", 100, 200, 300, 400, 500), s);
    EXPECT_EQ(s->x, 1);
    EXPECT_EQ(s->depth, 3);
    EXPECT_EQ(s->next, nullptr);
    EXPECT_EQ(nivoCreateScreen(nullptr, 0, 0, 0, 0, 0), nullptr);
}

TEST_F(Screens, NamesCompareExactly) {
    char name[] = "Menu";
    Screen *s = nivoCreateScreen(name, 0, 0, 0, 0, 0);
    name[0] = 'X'; // the screen keeps its own copy
    EXPECT_EQ(nivoFindScreen("Menu"), s);
    EXPECT_EQ(nivoFindScreen("menu"), nullptr);
    push(s, "Go", 0, 0);
    EXPECT_NE(nivoFindButton("Go"), nullptr);
    EXPECT_EQ(nivoFindButton("go"), nullptr);
}

// One row per creator, holding the call to make and the results that differ between kinds. A null
// text or group means the button must have none.
struct CreatorCase {
    const char *what;
    int kind;
    Button *(*make)(Screen *s);
    int state, caret;
    const char *text, *group;
};

void pressedNothing(const char *) {}

// The creators are asked for depth 5000 so that the check for 1000 proves the clamp, and for 1, 2,
// 3, 4 as position and size so that swapped arguments show. The toggle's 7 is kept as given, not
// reduced to 1. A label and a text field share BUTTON_TEXT and differ by the caret.
const CreatorCase creators[] = {
    {"image", BUTTON_IMAGE,
     [](Screen *s) { return nivoCreateImage(s, "b", 1, 2, 5000, 3, 4, nullptr); }, 0, 0, nullptr,
     nullptr},
    {"push", BUTTON_PUSH,
     [](Screen *s) {
         return nivoCreateButton(s, "b", 1, 2, 5000, 3, 4, nullptr, nullptr, pressedNothing);
     },
     0, 0, nullptr, nullptr},
    {"radio", BUTTON_RADIO,
     [](Screen *s) {
         return nivoCreateRadioButton(s, "touchmode", "b", 1, 2, 5000, 3, 4, nullptr, nullptr,
                                      pressedNothing, 1);
     },
     1, 0, nullptr, "touchmode"},
    {"toggle", BUTTON_TOGGLE,
     [](Screen *s) {
         return nivoCreateToggleButton(s, "b", 1, 2, 5000, 3, 4, nullptr, nullptr, pressedNothing,
                                       7);
     },
     7, 0, nullptr, nullptr},
    {"label", BUTTON_TEXT,
     [](Screen *s) { return nivoCreateLabel(s, "b", 1, 2, 5000, 3, 4, "Score", 2, 3); }, 0, 0,
     "Score", nullptr},
    {"text field", BUTTON_TEXT,
     [](Screen *s) { return nivoCreateTextField(s, "b", 1, 2, 5000, 3, 4, "Name", 2, 3); }, 0, 1,
     "Name", nullptr},
};

TEST_F(Screens, CreatorsFillTheirButtons) {
    for (const CreatorCase &c : creators) {
        SCOPED_TRACE(c.what);
        // The reset clears the previous round's screen "s"; without it nivoCreateScreen() would
        // return that one, whose list already holds a button.
        resetToolkit();
        Screen *s = nivoCreateScreen("s", 0, 0, 0, 0, 0);
        Button *b = c.make(s);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(s->buttons, b);
        EXPECT_STREQ(b->name, "b");
        EXPECT_EQ(b->kind, c.kind);
        EXPECT_EQ(b->visible, 1);
        EXPECT_EQ(b->depth, 1000);
        EXPECT_EQ(b->x, 1);
        EXPECT_EQ(b->y, 2);
        EXPECT_EQ(b->width, 3);
        EXPECT_EQ(b->height, 4);
        EXPECT_EQ(b->scrolls, 1);
        EXPECT_EQ(b->actOnPress, 0);
        EXPECT_FLOAT_EQ(b->alpha, 1.0f);
        EXPECT_EQ(b->slideX, 0);
        EXPECT_EQ(b->lastTime, 0);
        EXPECT_EQ(b->state, c.state);
        EXPECT_EQ(b->caret, c.caret);
        EXPECT_EQ(b->image, 0);
        EXPECT_EQ(b->imageOn, 0);
        if (c.text) {
            EXPECT_STREQ(b->text, c.text);
            EXPECT_EQ(b->font, 2);
            EXPECT_EQ(b->align, 3);
            EXPECT_EQ(b->action, nullptr);
        } else {
            EXPECT_EQ(b->text, nullptr);
        }
        if (c.group)
            EXPECT_STREQ(b->group, c.group);
        else
            EXPECT_EQ(b->group, nullptr);
    }
}

TEST_F(Screens, AMissingImageFileLeavesNoTextureAndANote) {
    Screen *s = nivoCreateScreen("s", 0, 0, 0, 0, 0);
    Button *b = nivoCreateImage(s, "b", 0, 0, 0, 8, 8, nullptr);
    EXPECT_EQ(b->image, 0);
    EXPECT_STREQ(nivoErrorHistory[0], "Error in nivoOpenTGA (no name) ");
}

TEST_F(Screens, ACreatorGivenNoScreenStillReturnsItsButton) {
    // Without a screen the button is in no list, so lookups miss it and no screen deletion frees
    // it. The caller owns it and has to pass it to nivoFreeButton().
    Button *b = nivoCreateLabel(nullptr, "loose", 0, 0, 0, 1, 1, "x", 0, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(nivoFindButton("loose"), nullptr);
    EXPECT_EQ(nivoFreeButton(b), 1);
    EXPECT_EQ(nivoFreeButton(nullptr), 0);
}

TEST_F(Screens, LayoutFitsTheScrollingButtons) {
    Screen *s = nivoCreateScreen("bottom", 0, 0, 0, 1024, 100);
    // Layout replaces the given rectangle. Width is 64 plus the margin of 10, while height takes
    // no margin: 74 by 64, with the centre at 100 + 37 and 650 + 32. The content ends inside the
    // window, so there is nothing to scroll and nivoScrollScreen() returns 0.
    push(s, "part", 100, 650);
    EXPECT_EQ(s->x, 100);
    EXPECT_EQ(s->y, 650);
    EXPECT_EQ(s->width, 74);
    EXPECT_EQ(s->height, 64);
    EXPECT_EQ(s->centreX, 137);
    EXPECT_EQ(s->centreY, 682);
    EXPECT_EQ(s->contentRight, 174);
    EXPECT_EQ(s->contentBottom, 714);
    EXPECT_EQ(nivoScrollScreen(s, 50, 50), 0);
    EXPECT_EQ(s->scrollX, 0);
}

TEST_F(Screens, LayoutLeavesOutHiddenAndFixedButtons) {
    Screen *s = nivoCreateScreen("bar", 0, 0, 0, 0, 0);
    Button *hidden = push(s, "hidden", 0, 0);
    nivoShowButton(hidden, 0);
    Button *fixed = push(s, "fixed", 900, 10);
    nivoSetButtonScrolls(fixed, 0);
    // Only "kept" is measured: 20 plus the margin gives width 30, and height 30 is its own.
    // Counting "hidden" would pull x to 0; counting "fixed" would pull y to 10 and widen the
    // screen to 774.
    push(s, "kept", 200, 300, 0, 20, 30);
    nivoLayoutScreen(s);
    EXPECT_EQ(s->x, 200);
    EXPECT_EQ(s->y, 300);
    EXPECT_EQ(s->width, 30);
    EXPECT_EQ(s->height, 30);
}

TEST_F(Screens, AScreenWithNothingToFitEndsAtTheWindowsCorner) {
    // With no button to measure, left and top stay at the window's size and right and bottom at 0.
    // The margin makes the right edge 10, so the width is -1014 and the centre 1024 - 507 = 517. A
    // negative size keeps hit tests from finding the screen, even at its own corner.
    Screen *s = nivoCreateScreen("empty", 1, 1, 0, 10, 10);
    nivoLayoutScreen(s);
    EXPECT_EQ(s->x, 1024);
    EXPECT_EQ(s->y, 768);
    EXPECT_EQ(s->width, 10 - 1024);
    EXPECT_EQ(s->height, -768);
    EXPECT_EQ(s->centreX, 1024 + (10 - 1024) / 2);
    EXPECT_EQ(s->centreY, 768 - 384);
    EXPECT_EQ(s->contentRight, 0);
    EXPECT_EQ(nivoScreenAt(1024, 768), nullptr);
}

TEST_F(Screens, AWideScreenScrollsUpToItsContentsEnd) {
    Screen *s = nivoCreateScreen("bar", 0, 0, 0, 0, 0);
    char name[8];
    for (int i = 0; i < 20; i++) {
        snprintf(name, sizeof name, "p%d", i);
        push(s, name, i * 64, 700);
    }
    // The last button ends at 19 * 64 + 64 = 1280, and the margin makes it 1290. The width is
    // capped at the window's 1024, which leaves 266 to scroll.
    EXPECT_EQ(s->width, 1024);
    EXPECT_EQ(s->contentRight, 1290);
    EXPECT_EQ(nivoScrollScreen(s, 500, 0), 1);
    EXPECT_EQ(s->scrollX, 266);
    // The result says that the screen can scroll, not that it moved: at the limit the offset stays
    // 266 and the call still returns 1.
    EXPECT_EQ(nivoScrollScreen(s, 10, 0), 1);
    EXPECT_EQ(s->scrollX, 266);
    EXPECT_EQ(nivoScrollScreen(s, -1000, 0), 1);
    EXPECT_EQ(s->scrollX, 0);
    EXPECT_EQ(s->scrollY, 0);
    EXPECT_EQ(nivoScrollScreen(nullptr, 1, 1), 0);
}

TEST_F(Screens, LayingOutEveryScreenPutsTheScrollBack) {
    Screen *a = nivoCreateScreen("a", 0, 0, 0, 0, 0);
    Screen *b = nivoCreateScreen("b", 0, 0, 0, 0, 0);
    a->scrollX = 12;
    b->scrollY = 34;
    nivoLayoutScreens();
    EXPECT_EQ(a->scrollX, 0);
    EXPECT_EQ(b->scrollY, 0);
}

TEST_F(Screens, ATallScreenScrollsItsContentUp) {
    Screen *s = nivoCreateScreen("list", 0, 0, 0, 0, 0);
    for (int i = 0; i < 10; i++) {
        char name[8];
        snprintf(name, sizeof name, "row%d", i);
        push(s, name, 10, i * 100, 0, 64, 90);
    }
    // Row 9 ends at 900 + 90 = 990, with no margin added at the bottom. The height is capped at
    // 768, so the offset stops at 990 - 768 = 222.
    EXPECT_EQ(s->height, 768);
    EXPECT_EQ(s->contentBottom, 990);
    EXPECT_EQ(nivoScrollScreen(s, 0, 1000), 1);
    EXPECT_EQ(s->scrollY, 222);
    // The content moved up: row 9 (y 900..990) now lies at 678..768.
    Button *hit = nivoButtonAt(20, 700);
    ASSERT_NE(hit, nullptr);
    EXPECT_STREQ(hit->name, "row9");
}

TEST_F(Screens, FindingButtonsByName) {
    Screen *first = nivoCreateScreen("first", 0, 0, 0, 0, 0);
    Screen *second = nivoCreateScreen("second", 0, 0, 0, 0, 0);
    Button *hiddenOne = push(first, "twin", 0, 0);
    nivoShowButton(hiddenOne, 0);
    nivoShowScreen(first, 0);
    Button *other = push(second, "twin", 0, 0);
    // Screens are searched in creation order and hidden ones count, so the plain lookup returns
    // the hidden twin. To reach the other, the caller has to name its screen.
    EXPECT_EQ(nivoFindButton("twin"), hiddenOne);
    EXPECT_EQ(nivoFindScreenButton("twin", "second"), other);
    EXPECT_EQ(nivoFindScreenButton("twin", "third"), nullptr);
    EXPECT_EQ(nivoFindScreenButton("none", "second"), nullptr);
    EXPECT_EQ(nivoFindButton("none"), nullptr);
}

TEST_F(Screens, TheNearestButtonUnderThePointWins) {
    Screen *s = nivoCreateScreen("s", 0, 0, 0, 0, 0);
    push(s, "far", 100, 100, 50);
    push(s, "near", 100, 100, 10);
    push(s, "behind", 100, 100, 20);
    EXPECT_STREQ(nivoButtonAt(120, 120)->name, "near");
}

TEST_F(Screens, OfEqualDepthsTheLaterButtonWins) {
    Screen *a = nivoCreateScreen("a", 0, 0, 0, 0, 0);
    push(a, "one", 100, 100, 5);
    push(a, "two", 100, 100, 5);
    // A tie goes to the button met later, within a screen and across screens. This also decides
    // for buttons set side by side, as they share an edge: 64 wide at x 0 and 64, both contain x =
    // 64.
    EXPECT_STREQ(nivoButtonAt(120, 120)->name, "two");
    Screen *b = nivoCreateScreen("b", 0, 0, 0, 0, 0);
    push(b, "three", 100, 100, 5);
    EXPECT_STREQ(nivoButtonAt(120, 120)->name, "three");
}

TEST_F(Screens, HitTestsIncludeTheEdges) {
    Screen *s = nivoCreateScreen("s", 0, 0, 0, 0, 0);
    push(s, "b", 100, 50);
    struct {
        int x, y;
        bool hit;
    } points[] = {{100, 50, true},  {164, 114, true},  {99, 50, false},
                  {165, 60, false}, {120, 115, false}, {120, 49, false}};
    for (auto &p : points) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(nivoButtonAt(p.x, p.y) != nullptr, p.hit);
    }
}

TEST_F(Screens, HiddenButtonsAndScreensAreNeverHit) {
    Screen *s = nivoCreateScreen("s", 0, 0, 0, 0, 0);
    Button *b = push(s, "b", 0, 0);
    nivoShowButton(b, 0);
    EXPECT_EQ(nivoButtonAt(10, 10), nullptr);
    nivoShowButton(b, 1);
    nivoShowScreen(s, 0);
    EXPECT_EQ(nivoButtonAt(10, 10), nullptr);
    nivoShowScreen(s, 1);
    EXPECT_EQ(nivoButtonAt(10, 10), b);
}

TEST_F(Screens, ADepthBeyondTheLimitCannotBeHit) {
    Screen *s = nivoCreateScreen("s", 0, 0, 0, 0, 0);
    // The creator clamps the depth to 1000, which can still be hit. nivoSetButtonPosition() stores
    // 5000 as given, and the hit test then passes the button over.
    Button *b = push(s, "b", 0, 0, 5000);
    EXPECT_EQ(b->depth, 1000);
    EXPECT_EQ(nivoButtonAt(10, 10), b);
    nivoSetButtonPosition(b, 0, 0, 5000);
    EXPECT_EQ(b->depth, 5000);
    EXPECT_EQ(nivoButtonAt(10, 10), nullptr);
}

TEST_F(Screens, HitTestsFollowTheScreensScroll) {
    Screen *s = nivoCreateScreen("s", 0, 0, 0, 0, 0);
    Button *b = push(s, "b", 300, 100);
    Button *fixed = push(s, "fixed", 600, 100);
    nivoSetButtonScrolls(fixed, 0);
    // The scroll is added to the point: 110 + 200 = 310 falls in the button's 300 to 364, while
    // 310 + 200 = 510 falls on nothing.
    s->scrollX = 200;
    EXPECT_EQ(nivoButtonAt(110, 110), b);
    EXPECT_EQ(nivoButtonAt(310, 110), nullptr);
    // The whole screen's offset applies, to a fixed button too.
    EXPECT_EQ(nivoButtonAt(410, 110), fixed);
}

TEST_F(Screens, AHitTestLeavesTheLastVisibleScreensOffset) {
    Screen *a = nivoCreateScreen("a", 0, 0, 0, 0, 0);
    Screen *b = nivoCreateScreen("b", 0, 0, 0, 0, 0);
    Screen *hidden = nivoCreateScreen("hidden", 0, 0, 0, 0, 0);
    a->scrollX = 200;
    b->scrollX = 30;
    b->scrollY = 4;
    hidden->scrollX = 99;
    nivoShowScreen(hidden, 0);
    // Called for its side effect: walking the visible screens puts their scroll into nivoView, and
    // that of the last one remains. "hidden" comes last in the list but is skipped, so b's 30 and
    // 4 stay. Code that runs after a hit test cannot count on an offset it set before.
    nivoButtonAt(10, 10);
    EXPECT_EQ(nivoView.scrollX, 30);
    EXPECT_EQ(nivoView.scrollY, 4);
    // With no screen shown the offset is not touched.
    nivoShowScreen(a, 0);
    nivoShowScreen(b, 0);
    nivoSetScrollOffset(7, 8);
    nivoButtonAt(10, 10);
    EXPECT_EQ(nivoView.scrollX, 7);
    EXPECT_EQ(nivoView.scrollY, 8);
}

TEST_F(Screens, AnImageInFrontTakesTheClick) {
    Screen *s = nivoCreateScreen("s", 0, 0, 0, 0, 0);
    push(s, "b", 0, 0, 10);
    Button *cover = nivoCreateImage(s, "cover", 0, 0, 5, 64, 64, nullptr);
    EXPECT_EQ(nivoButtonAt(10, 10), cover);
}

TEST_F(Screens, TheScreenAtAPointIsTheFrontMostVisibleOne) {
    // With the margin on the right, a covers 0 to 110 by 0 to 100 and b covers 50 to 160 by 50 to
    // 150. At 60,60 they overlap, and b wins with depth 10 against 20.
    Screen *a = nivoCreateScreen("a", 0, 0, 20, 0, 0);
    push(a, "a1", 0, 0, 0, 100, 100);
    Screen *b = nivoCreateScreen("b", 0, 0, 10, 0, 0);
    push(b, "b1", 50, 50, 0, 100, 100);
    EXPECT_EQ(nivoScreenAt(10, 10), a);
    EXPECT_EQ(nivoScreenAt(60, 60), b);
    EXPECT_EQ(nivoScreenAt(160, 150), b); // edges included; the right one past the margin
    EXPECT_EQ(nivoScreenAt(161, 150), nullptr);
    nivoShowScreen(b, 0);
    EXPECT_EQ(nivoScreenAt(60, 60), a);
    a->depth = 1001;
    EXPECT_EQ(nivoScreenAt(10, 10), nullptr);
}

TEST_F(Screens, ARadioButtonSelectsItselfAndClearsItsGroupEverywhere) {
    Screen *a = nivoCreateScreen("a", 0, 0, 0, 0, 0);
    Screen *b = nivoCreateScreen("b", 0, 0, 0, 0, 0);
    Button *one = nivoCreateRadioButton(a, "touchmode", "one", 0, 0, 0, 8, 8, nullptr, nullptr,
                                        recordAction, 1);
    Button *two = nivoCreateRadioButton(a, "touchmode", "two", 0, 0, 0, 8, 8, nullptr, nullptr,
                                        recordAction, 0);
    Button *three = nivoCreateRadioButton(b, "touchmode", "three", 0, 0, 0, 8, 8, nullptr, nullptr,
                                          recordAction, 1);
    Button *stranger =
        nivoCreateRadioButton(b, "other", "stranger", 0, 0, 0, 8, 8, nullptr, nullptr, nullptr, 1);
    // Hiding b shows that clearing the group reaches buttons on hidden screens: "three" goes to 0.
    // "stranger" belongs to another group and keeps its 1.
    nivoShowScreen(b, 0);
    EXPECT_EQ(nivoPressButton("two"), 1);
    EXPECT_EQ(one->state, 0);
    EXPECT_EQ(two->state, 1);
    EXPECT_EQ(three->state, 0);
    EXPECT_EQ(stranger->state, 1);
    // A second press leaves the radio button selected, since it sets 1 and does not flip, but its
    // action runs again.
    EXPECT_EQ(nivoPressButton("two"), 1);
    EXPECT_EQ(two->state, 1);
    EXPECT_EQ(toolkitLog, (std::vector<std::string>{"action two", "action two"}));
}

TEST_F(Screens, ARadioButtonWithoutAGroupFlips) {
    Screen *s = nivoCreateScreen("s", 0, 0, 0, 0, 0);
    Button *b =
        nivoCreateRadioButton(s, nullptr, "lone", 0, 0, 0, 8, 8, nullptr, nullptr, nullptr, 0);
    nivoPressButton("lone");
    EXPECT_EQ(b->state, 1);
    nivoPressButton("lone");
    EXPECT_EQ(b->state, 0);
}

TEST_F(Screens, PressingChangesTheStateBeforeTheActionRuns) {
    Screen *s = nivoCreateScreen("s", 0, 0, 0, 0, 0);
    Button *t = nivoCreateToggleButton(
        s, "opt", 0, 0, 0, 8, 8, nullptr, nullptr,
        [](const char *name) { toolkitLog.push_back(std::to_string(nivoGetButtonState(name))); },
        5);
    // A toggle turns nonzero into 0 and 0 into 1, so the initial 5 becomes 0 and then 1. The
    // action logs the state it reads, and "0" comes first, so the change precedes the call.
    nivoPressButton("opt");
    EXPECT_EQ(t->state, 0);
    nivoPressButton("opt");
    EXPECT_EQ(t->state, 1);
    EXPECT_EQ(toolkitLog, (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(nivoGetButtonState("opt"), 1);
    EXPECT_EQ(nivoGetButtonState("none"), 0);
    EXPECT_EQ(nivoGetButtonState(nullptr), 0);
}

TEST_F(Screens, PressingAPushButtonKeepsItsStateAndCallsItsAction) {
    Screen *s = nivoCreateScreen("s", 0, 0, 0, 0, 0);
    Button *b = push(s, "go", 0, 0);
    b->state = 3;
    EXPECT_EQ(nivoPressButton("go"), 1);
    EXPECT_EQ(b->state, 3);
    EXPECT_EQ(toolkitLog, (std::vector<std::string>{"action go"}));
    EXPECT_EQ(nivoPressButton("missing"), 0);
    EXPECT_EQ(nivoPressButton(nullptr), 0);
    nivoCreateImage(s, "picture", 0, 0, 0, 8, 8, nullptr);
    // The result tells whether the name was found: an image has no action to run and still gives
    // 1.
    EXPECT_EQ(nivoPressButton("picture"), 1);
}

TEST_F(Screens, PressingANameUsedTwiceActsOnTheFirst) {
    Screen *a = nivoCreateScreen("a", 0, 0, 0, 0, 0);
    Screen *b = nivoCreateScreen("b", 0, 0, 0, 0, 0);
    Button *first =
        nivoCreateToggleButton(a, "same", 0, 0, 0, 8, 8, nullptr, nullptr, recordAction, 0);
    Button *second =
        nivoCreateToggleButton(b, "same", 0, 0, 0, 8, 8, nullptr, nullptr, recordAction, 0);
    nivoPressButton("same");
    EXPECT_EQ(first->state, 1);
    EXPECT_EQ(second->state, 0);
    EXPECT_EQ(toolkitLog, (std::vector<std::string>{"action same"}));
}

TEST_F(Screens, AnActionMayDeleteItsOwnScreen) {
    Screen *s = nivoCreateScreen("splash", 0, 0, 0, 0, 0);
    nivoCreateButton(s, "welcome", 0, 0, 0, 8, 8, nullptr, nullptr, [](const char *name) {
        toolkitLog.push_back(name);
        nivoDeleteScreen("splash");
        nivoCreateScreen("screen", 0, 0, 0, 0, 0);
    });
    // The action deletes the button being pressed, so nivoPressButton() must not touch it once the
    // action has run.
    EXPECT_EQ(nivoPressButton("welcome"), 1);
    EXPECT_EQ(nivoFindScreen("splash"), nullptr);
    EXPECT_NE(nivoFindScreen("screen"), nullptr);
    EXPECT_EQ(toolkitLog, (std::vector<std::string>{"welcome"}));
}

TEST_F(Screens, DeletingTheFirstScreenMakesTheSecondTheHead) {
    Screen *a = nivoCreateScreen("a", 0, 0, 0, 0, 0);
    Screen *b = nivoCreateScreen("b", 0, 0, 0, 0, 0);
    Screen *c = nivoCreateScreen("c", 0, 0, 0, 0, 0);
    push(a, "x", 0, 0);
    // A failed delete leaves the list as it was. Then the two ends are removed: nivoScreens has to
    // move on to b, and b->next has to become null. The buttons go with their screen, so "x" is no
    // longer found; a and c dangle after their deletes.
    EXPECT_EQ(nivoDeleteScreen("nothing"), 0);
    EXPECT_EQ(nivoScreens, a);
    EXPECT_EQ(nivoDeleteScreen("a"), 1);
    EXPECT_EQ(nivoScreens, b);
    EXPECT_EQ(nivoDeleteScreen("c"), 1);
    EXPECT_EQ(b->next, nullptr);
    EXPECT_EQ(nivoFindButton("x"), nullptr);
    (void)c;
}

TEST_F(Screens, FreeingAButtonWithoutImageNotesTheEmptyTexture) {
    Screen *s = nivoCreateScreen("s", 0, 0, 0, 0, 0);
    nivoCreateLabel(s, "l", 0, 0, 0, 1, 1, "t", 0, 0);
    // A label has texture 0, and freeing it asks nivoCloseTGA() to close that, which is noted as
    // bad input. Such a note after deleting buttons without an image is expected.
    nivoDeleteScreen("s");
    EXPECT_STREQ(nivoErrorHistory[0], "Error in nivoCloseTGA (bad input)");
}

TEST_F(Screens, SettersIgnoreANullButton) {
    // These calls pass if they return at all. Lookups give null for an unknown name, so a caller
    // may hand a lookup's result straight to a setter.
    nivoShowButton(nullptr, 0);
    nivoSetButtonPosition(nullptr, 1, 2, 3);
    nivoSetButtonAlpha(nullptr, 0.5f);
    nivoSetButtonScrolls(nullptr, 0);
    nivoSetButtonActOnPress(nullptr, 1);
    nivoSetButtonText(nullptr, "x");
    nivoSetButtonInvisibleColor(nullptr, 0, 0, 0);
    nivoSlideButtonIn(nullptr, 1, 2, 3);
    nivoSlideButtonInRandom(nullptr);
    nivoShowScreen(nullptr, 0);
    nivoSetScreenMargin(nullptr, 3);
    nivoLayoutScreen(nullptr);
    EXPECT_EQ(nivoGetButtonText(nullptr), nullptr);
    int x, y, d;
    EXPECT_EQ(nivoGetButtonPosition(nullptr, &x, &y, &d), 0);
}

TEST_F(Screens, ButtonPositionAndText) {
    Screen *s = nivoCreateScreen("s", 0, 0, 0, 0, 0);
    Button *b = nivoCreateLabel(s, "l", 1, 2, 3, 4, 5, "first", 0, 0);
    nivoSetButtonPosition(b, 10, 20, 30);
    int x = 0, y = 0, d = 0;
    EXPECT_EQ(nivoGetButtonPosition(b, &x, &y, &d), 1);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    EXPECT_EQ(d, 30);
    EXPECT_EQ(nivoGetButtonPosition(b, &x, nullptr, &d), 0);
    nivoSetButtonText(b, "second");
    EXPECT_STREQ(nivoGetButtonText(b), "second");
    // The argument comes from the button itself, so the setter has to cope with old and new text
    // being the same memory: freeing the old one before copying would lose it.
    nivoSetButtonText(b, nivoGetButtonText(b));
    EXPECT_STREQ(nivoGetButtonText(b), "second");
    nivoSetButtonText(b, nullptr);
    EXPECT_EQ(nivoGetButtonText(b), nullptr);
}

TEST_F(Screens, MarginsBelowZeroAreRefused) {
    Screen *s = nivoCreateScreen("s", 0, 0, 0, 0, 0);
    nivoSetScreenMargin(s, -1);
    EXPECT_EQ(s->margin, 10);
    nivoSetScreenMargin(s, 0);
    EXPECT_EQ(s->margin, 0);
    // With margin 0 the width is the button's 64; the default would give 74. The margin is set
    // first because the push runs the layout.
    push(s, "b", 0, 0);
    EXPECT_EQ(s->width, 64);
}

TEST_F(Screens, SlideInsStartAfresh) {
    Screen *s = nivoCreateScreen("s", 0, 0, 0, 0, 0);
    Button *b = push(s, "b", 0, 0, 0, 100, 50);
    b->lastTime = 1234;
    nivoSlideButtonIn(b, 30, -40, 0.85f);
    EXPECT_FLOAT_EQ(b->slideX, 30);
    EXPECT_FLOAT_EQ(b->slideY, -40);
    EXPECT_FLOAT_EQ(b->slideSpeed, 0.85f);
    EXPECT_EQ(b->lastTime, 0);
    // The offsets are random, so 50 rounds test their bounds. For the 100 by 50 button, x stays
    // within -1024 to 924 and y within -768 to 718. lastTime is made nonzero beforehand so that
    // its return to 0 shows.
    for (int i = 0; i < 50; i++) {
        b->lastTime = 99;
        nivoSlideButtonInRandom(b);
        EXPECT_EQ(b->lastTime, 0);
        EXPECT_GE(b->slideX, -1024);
        EXPECT_LE(b->slideX, 1024 - 100);
        EXPECT_GE(b->slideY, -768);
        EXPECT_LE(b->slideY, 768 - 50);
        EXPECT_GE(b->slideSpeed, 0.5f);
        EXPECT_LE(b->slideSpeed, 0.9f);
    }
}

TEST_F(Screens, OnlyDeviceScreensAreHighResolution) {
    struct {
        int w, h, high;
    } sizes[] = {{2048, 1536, 1}, {1536, 2048, 1}, {640, 960, 1},
                 {960, 640, 1},   {1024, 768, 0},  {0, 0, 0}};
    for (auto &s : sizes) {
        nivoWindow.deviceWidth = s.w;
        nivoWindow.deviceHeight = s.h;
        EXPECT_EQ(nivoIsHighResDevice(), s.high) << s.w << "x" << s.h;
    }
    nivoWindow.deviceWidth = nivoWindow.deviceHeight = 0;
}

} // namespace
