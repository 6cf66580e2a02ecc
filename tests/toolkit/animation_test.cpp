#include "tests/toolkit/toolkit_support.h"

#include "platform/plat_time.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

Button button(float slideX, float slideY, float speed) {
    Button b;
    memset(&b, 0, sizeof b);
    b.slideX = slideX;
    b.slideY = slideY;
    b.slideSpeed = speed;
    return b;
}

TEST(NivoRandom, DrawsWithinItsEnds) {
    for (int i = 0; i < 1000; i++) {
        float v = nivoRandom(-1024, 960);
        EXPECT_GE(v, -1024);
        EXPECT_LE(v, 960);
    }
    EXPECT_FLOAT_EQ(nivoRandom(2, 2), 2);
}

TEST(NivoRandom, SpreadsOverItsRange) {
    int low = 0, high = 0;
    for (int i = 0; i < 1000; i++) {
        float v = nivoRandom(0, 1);
        low += v < 0.25f;
        high += v > 0.75f;
    }
    EXPECT_GT(low, 150);
    EXPECT_GT(high, 150);
}

TEST(NivoRandom, EndsTheWrongWayRoundSayTheyAreBad) {
    testing::internal::CaptureStdout();
    float v = nivoRandom(5, 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(v, 0);
    EXPECT_EQ(out, "nivoRandom: bad values\n");
}

struct SlideCase {
    float offset, speed;
    double elapsed;
    float expected;
};

TEST(SlideIn, AStepShrinksTheOffsetAndSnapsNearZero) {
    const SlideCase cases[] = {
        {100, 0.5f, 40, 80},
        {-100, 0.5f, 40, -80},
        {100, 0.5f, 0, 100},
        {2.9f, 0.5f, 0, 0},
        {-2.9f, 0.5f, 0, 0},
        {4, 0.5f, 40, 3.2f},
        {3.5f, 0.5f, 40, 0},
        {0, 0.5f, 40, 0},
        // A step that would take the whole offset or more lands the button,
        // rather than carrying it past its place or further out each frame.
        {100, 0.9f, 100, 10},
        {100, 0.9f, 112, 0},
        {100, 0.9f, 200, 0},
        {-100, 0.9f, 300, 0},
        {100, 0.5f, 1e6, 0},
    };
    for (const SlideCase &c : cases) {
        Button b = button(c.offset, c.offset, c.speed);
        nivoSlideButton(&b, c.elapsed);
        EXPECT_NEAR(b.slideX, c.expected, 1e-4) << c.offset << " " << c.elapsed;
        EXPECT_NEAR(b.slideY, c.expected, 1e-4) << c.offset << " " << c.elapsed;
    }
}

// The clock counts from the system's start. After a week of it a float
// would hold the previous step's time only to 64 ms, so a short frame would
// move a button by nothing or by several frames' worth.
TEST(SlideIn, StepsAfterAWeekOfUptimeMoveByTheirOwnTime) {
    const double week = 7 * 24 * 3600 * 1000.0;
    const struct {
        double start, dt;
        float expected;
    } cases[] = {
        {week + 5, 20, 90},
        {week + 40, 30, 85},
        {2 * week + 17, 10, 95},
        {4294967296.0 + 3, 40, 80}, // past the 32-bit counter's wrap
    };
    for (auto &c : cases) {
        Button b = button(100, -100, 0.5f);
        EXPECT_EQ(nivoButtonElapsedAt(&b, c.start), 0);
        double elapsed = nivoButtonElapsedAt(&b, c.start + c.dt);
        EXPECT_EQ(elapsed, c.dt) << c.start;
        nivoSlideButton(&b, elapsed);
        EXPECT_FLOAT_EQ(b.slideX, c.expected) << c.start;
        EXPECT_FLOAT_EQ(b.slideY, -c.expected) << c.start;
    }
}

TEST(SlideIn, TheFirstStepAfterASlideInDoesNotMove) {
    resetToolkit();
    Screen *s = nivoCreateScreen("s", 0, 0, 0, 0, 0);
    Button *b = nivoCreateImage(s, "b", 0, 0, 0, 8, 8, nullptr);
    nivoSlideButtonIn(b, 100, 0, 0.5f);
    nivoAnimateButtonList(s->buttons);
    EXPECT_FLOAT_EQ(b->slideX, 100);
    EXPECT_GT(b->lastTime, 0);
    // A step covering at least 40 ms takes at least a fifth off.
    b->lastTime -= 40;
    nivoAnimateButtonList(s->buttons);
    EXPECT_LE(b->slideX, 80.0f + 1e-3f);
    EXPECT_GE(b->slideX, 0);
    resetToolkit();
}

TEST(SlideIn, HiddenButtonsAnimateToo) {
    Button b = button(50, 0, 0.5f);
    b.visible = 0;
    nivoAnimateButtonList(&b);
    b.lastTime -= 100;
    nivoAnimateButtonList(&b);
    EXPECT_LT(b.slideX, 50);
}

TEST(ToolkitClock, ElapsedTimeCountsFromThePreviousStep) {
    Button b = button(0, 0, 0);
    EXPECT_EQ(nivoButtonElapsed(&b), 0);
    double first = b.lastTime;
    EXPECT_GT(first, 0);
    platSleep(20);
    double elapsed = nivoButtonElapsed(&b);
    EXPECT_GE(elapsed, 20);
    EXPECT_EQ(b.lastTime, first + elapsed);
    EXPECT_EQ(nivoButtonElapsed(nullptr), 0);
}

TEST(ToolkitClock, OnlyGrows) {
    double last = nivoGetTime();
    for (int i = 0; i < 1000; i++) {
        double now = nivoGetTime();
        EXPECT_GE(now, last);
        last = now;
    }
}

} // namespace
