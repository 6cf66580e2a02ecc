#include "platform/plat_fs.h"
#include "platform/plat_time.h"

#include "tests/support/testfs.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(PlatFs, SeparatorsBecomeThePlatformsOwn) {
    char path[] = ".\\falvane/nivo\\splash.tga";
    EXPECT_STREQ(platFixSeparators(path), "./falvane/nivo/splash.tga");
    EXPECT_TRUE(platIsSeparator('/'));
    EXPECT_TRUE(platIsSeparator('\\'));
    EXPECT_FALSE(platIsSeparator(':'));
}

TEST(PlatFs, ListingYieldsEveryEntryOnce) {
    TestDir dir;
    writeText(dir.at("a"), "");
    writeText(dir.at("b"), "");
    PlatDir *d = platDirOpen(dir.path.c_str());
    ASSERT_NE(d, nullptr);
    std::multiset<std::string> names;
    int failed = 1;
    while (const char *n = platDirNext(d, &failed)) names.insert(n);
    EXPECT_EQ(failed, 0);
    platDirClose(d);
    EXPECT_EQ(names, (std::multiset<std::string>{".", "..", "a", "b"}));
    EXPECT_EQ(platDirOpen(dir.at("missing").c_str()), nullptr);
    platDirClose(nullptr);
}

TEST(PlatTime, ClockAdvancesAcrossASleep) {
    unsigned int t0 = platMilliseconds();
    platSleep(30);
    unsigned int elapsed = platMilliseconds() - t0;
    EXPECT_GE(elapsed, 29u);
    EXPECT_LT(elapsed, 5000u);
    platSleep(0);
    platSleep(-5);
}

TEST(PlatTime, AHeldClockMovesOnlyWhenAdvancedAndRunsOnFromThere) {
    platTimeHold(1);
    unsigned int t0 = platMilliseconds();
    platSleep(20);
    EXPECT_EQ(platMilliseconds(), t0) << "held across a sleep";
    platTimeAdvance(125);
    EXPECT_EQ(platMilliseconds(), t0 + 125);
    platTimeHold(0);
    unsigned int t1 = platMilliseconds();
    EXPECT_GE(t1, t0 + 125) << "no step back when it runs again";
    EXPECT_LT(t1, t0 + 125 + 1000);
    platSleep(20);
    EXPECT_GE(platMilliseconds(), t1 + 19) << "and it runs";
    platTimeAdvance(1000);
    EXPECT_LT(platMilliseconds(), t1 + 1000) << "advancing a running clock does nothing";
}

// Action times are kept in 32-bit floats, which above 2^24 ms can no longer
// count single milliseconds: after 30 days they step by 256 ms. A clock from
// the program's start stays far below that on a machine up for 30 days.
TEST(PlatTime, ThirtyDaysOfUptimeStillGiveExactMillisecondsFromTheStart) {
    const long long thirtyDays = 30LL * 24 * 3600 * 1000;
    platTimeSimulateUptime(thirtyDays);
    unsigned int first = platMilliseconds();
    EXPECT_LT(first, 1000u) << "the clock counts from the program's start";
    EXPECT_GE(first, 1u) << "0 is never a reading";
    std::set<float> steps;
    float last = (float)first;
    for (unsigned int now = first; now - first < 40; platSleep(1)) {
        now = platMilliseconds();
        float f = (float)now;
        EXPECT_EQ((unsigned int)f, now) << "the float holds the time exactly";
        EXPECT_GE(f, last);
        if (f > last) steps.insert(f - last);
        last = f;
    }
    ASSERT_FALSE(steps.empty());
    EXPECT_LT(*steps.begin(), 4.0f) << "times move in milliseconds, not in jumps";
    for (float step : steps) EXPECT_EQ(step, (float)(int)step) << "whole milliseconds";
    platTimeSimulateUptime(0);
}

} // namespace
