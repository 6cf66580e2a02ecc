/*
 * Checks the platform layer's file queries and millisecond clock against real files and real
 * sleeps. Each file test that needs entries on disk builds them in a TestDir of its own, and the
 * path queries run one table of cases through a shared fixture. The clock calls take no clock
 * object, so a hold or a simulated uptime reaches later readings until another call undoes it.
 */
#include "platform/plat_fs.h"
#include "platform/plat_time.h"

#include "tests/support/testfs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include <unistd.h>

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
    // A multiset, because a plain set would hide an entry that was listed twice; it also makes the
    // listing order irrelevant.
    std::multiset<std::string> names;
    // Starts at 1 so that the check for 0 proves platDirNext wrote the flag.
    int failed = 1;
    while (const char *n = platDirNext(d, &failed)) names.insert(n);
    EXPECT_EQ(failed, 0);
    platDirClose(d);
    EXPECT_EQ(names, (std::multiset<std::string>{".", "..", "a", "b"}));
    EXPECT_EQ(platDirOpen(dir.at("missing").c_str()), nullptr);
    platDirClose(nullptr);
}

// What each path query says of one kind of thing under a name.
struct PathCase {
    const char *label;
    const char
        *name; // in the scratch folder: "file" (5 bytes), "folder", "link", "dangling", "missing"
    // exists and regular follow a link to its target, while link asks about the name itself: a
    // dangling link gives 0, 0, 1.
    int exists, regular, link;
    // Size of the link's target where there is one, 0 where nothing is found; -1 skips the size
    // check, as for the folder.
    long long size;
};

void PrintTo(const PathCase &c, std::ostream *os) {
    *os << c.label;
}

class PathQueries : public testing::TestWithParam<PathCase> {};

TEST_P(PathQueries, TellWhatStandsUnderTheName) {
    TestDir dir;
    writeText(dir.at("file"), "hello");
    makeDirs(dir.at("folder"));
    ASSERT_EQ(symlink(dir.at("file").c_str(), dir.at("link").c_str()), 0);
    // "gone" is never created, so this link has no target.
    ASSERT_EQ(symlink(dir.at("gone").c_str(), dir.at("dangling").c_str()), 0);
    const PathCase &c = GetParam();
    std::string path = dir.at(c.name);
    EXPECT_EQ(platPathExists(path.c_str()), c.exists);
    EXPECT_EQ(platIsRegularFile(path.c_str()), c.regular);
    EXPECT_EQ(platIsLink(path.c_str()), c.link);
    if (c.size >= 0) {
        EXPECT_EQ(platFileSize(path.c_str()), c.size);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PathQueries,
                         testing::Values(PathCase{"RegularFile", "file", 1, 1, 0, 5},
                                         PathCase{"Folder", "folder", 1, 0, 0, -1},
                                         PathCase{"LinkToAFile", "link", 1, 1, 1, 5},
                                         PathCase{"DanglingLink", "dangling", 0, 0, 1, 0},
                                         PathCase{"Missing", "missing", 0, 0, 0, 0}),
                         [](const testing::TestParamInfo<PathCase> &info) {
                             // gtest allows only letters, digits and underscores here, so labels
                             // must be unique and without spaces.
                             return std::string(info.param.label);
                         });

TEST(PlatFs, NullPathsNameNothing) {
    EXPECT_EQ(platPathExists(nullptr), 0);
    EXPECT_EQ(platIsLink(nullptr), 0);
    EXPECT_EQ(platFileSize(nullptr), 0);
    char out[8];
    EXPECT_EQ(platRealPath(nullptr, out, sizeof out), 0);
}

TEST(PlatFs, RealPathFollowsLinksAndDotStepsAndRefusesWhatDoesNotFit) {
    TestDir dir;
    makeDirs(dir.at("kit/nivo"));
    ASSERT_EQ(symlink(dir.at("kit").c_str(), dir.at("alias").c_str()), 0);
    char kit[PLAT_REAL_PATH_SIZE], viaLink[PLAT_REAL_PATH_SIZE];
    ASSERT_EQ(platRealPath(dir.at("kit/nivo").c_str(), kit, sizeof kit), 1);
    ASSERT_EQ(platRealPath(dir.at("alias/./nivo/../nivo").c_str(), viaLink, sizeof viaLink), 1);
    // Comparing two resolved paths, not dir.path, holds even if the scratch folder itself lies
    // behind a link.
    EXPECT_STREQ(viaLink, kit);
    EXPECT_EQ(kit[0], '/');
    int length = (int)strlen(kit);
    char exact[PLAT_REAL_PATH_SIZE];
    // The size counts the closing NUL: a path of 20 characters needs 21 bytes and is refused at
    // 20.
    EXPECT_EQ(platRealPath(dir.at("kit/nivo").c_str(), exact, length + 1), 1);
    EXPECT_EQ(platRealPath(dir.at("kit/nivo").c_str(), exact, length), 0) << "no room for the NUL";
    EXPECT_EQ(platRealPath(dir.at("kit/missing").c_str(), exact, sizeof exact), 0);
}

TEST(PlatTime, ClockAdvancesAcrossASleep) {
    unsigned int t0 = platMilliseconds();
    platSleep(30);
    // Unsigned subtraction gives the right difference even if the counter wraps between the
    // readings.
    unsigned int elapsed = platMilliseconds() - t0;
    EXPECT_GE(elapsed, 29u);
    EXPECT_LT(elapsed, 5000u);
    platSleep(0);
    // A negative time must return at once; taken as unsigned milliseconds, -5 would wait about 49
    // days.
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
    // Only some 20 ms have passed since t1, so an advance that took effect would read at least t1
    // + 1019.
    EXPECT_LT(platMilliseconds(), t1 + 1000) << "advancing a running clock does nothing";
}

// Action times are kept in 32-bit floats, which above 2^24 ms can no longer
// count single milliseconds: after 30 days they step by 256 ms. A clock from
// the program's start stays far below that on a machine up for 30 days.
TEST(PlatTime, ThirtyDaysOfUptimeStillGiveExactMillisecondsFromTheStart) {
    // The LL keeps the product in 64 bits: 2,592,000,000 is more than a 32-bit int can hold.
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
        // Equal readings are left out, since a step of 0 would pass the checks below without
        // showing that the clock moved.
        if (f > last) steps.insert(f - last);
        last = f;
    }
    ASSERT_FALSE(steps.empty());
    // The set is ordered, so begin() is the smallest step; below 4 tolerates a sleep that
    // overruns, yet fails for steps of 256.
    EXPECT_LT(*steps.begin(), 4.0f) << "times move in milliseconds, not in jumps";
    for (float step : steps) EXPECT_EQ(step, (float)(int)step) << "whole milliseconds";
    platTimeSimulateUptime(0);
}

} // namespace
