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

} // namespace
