/*
 * Pins how the string helpers treat ownership, null input, bytes outside A to Z and buffers that
 * are too small.
 */
#include "core/str.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(Str, DupOwnsACopy) {
    char src[] = "Wing";
    char *c = nivoStrDup(src);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, src);
    EXPECT_STREQ(c, "Wing");
    free(c);
    EXPECT_EQ(nivoStrDup(nullptr), nullptr);
}

TEST(Str, LowerTouchesOnlyAToZ) {
    char name[] = "PROP-Blade_12\xC9.TGA";
    EXPECT_STREQ(nivoStrLower(name), "prop-blade_12\xC9.tga");
    EXPECT_EQ(nivoStrLower(nullptr), nullptr);
}

TEST(Str, CopySourceFirst) {
    char dst[8] = "zzzzzzz";
    nivoStrCopy("abc", dst);
    EXPECT_STREQ(dst, "abc");
    nivoStrCopy(nullptr, dst);
    EXPECT_STREQ(dst, "");
}

// The size counts the terminator: 4 bytes hold abc and return 1, while abcd needs 5, so it is cut
// to abc and returns 0.
TEST(Str, CopyNCutsAndSays) {
    char dst[4];
    EXPECT_EQ(nivoStrCopyN("abc", dst, sizeof dst), 1);
    EXPECT_STREQ(dst, "abc");
    EXPECT_EQ(nivoStrCopyN("abcd", dst, sizeof dst), 0);
    EXPECT_STREQ(dst, "abc");
    EXPECT_EQ(nivoStrCopyN(nullptr, dst, sizeof dst), 1);
    EXPECT_STREQ(dst, "");
}

} // namespace
