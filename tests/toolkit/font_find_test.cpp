#include "platform/plat_font.h"

#include <gtest/gtest.h>

#include <string.h>
#include <sys/stat.h>

#include <string>

namespace {

bool isFile(const char *path) {
    struct stat info;
    return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

TEST(FontFile, AFamilyFindsItsFile) {
    char path[1024];
    ASSERT_EQ(platFindFontFile("Liberation Sans", path, sizeof path), 1);
    EXPECT_TRUE(isFile(path)) << path;
    EXPECT_NE(std::string(path).find("LiberationSans"), std::string::npos) << path;
}

// Text laid out for Arial keeps its widths in a metric-compatible face.
TEST(FontFile, ArialFindsAMetricCompatibleFace) {
    char path[1024];
    ASSERT_EQ(platFindFontFile("Arial", path, sizeof path), 1);
    EXPECT_NE(std::string(path).find("LiberationSans-Regular"), std::string::npos) << path;
    ASSERT_EQ(platFindFontFile("arial", path, sizeof path), 1);
    EXPECT_NE(std::string(path).find("LiberationSans-Regular"), std::string::npos) << path;
}

TEST(FontFile, UnknownNamesFindNothing) {
    char path[1024] = "untouched";
    const char *names[] = {"No Such Family Here", "sans-serif:bold", "", nullptr};
    for (const char *name : names) {
        EXPECT_EQ(platFindFontFile(name, path, sizeof path), 0) << (name ? name : "(null)");
    }
}

TEST(FontFile, APathThatDoesNotFitIsRefused) {
    char path[8];
    EXPECT_EQ(platFindFontFile("Liberation Sans", path, sizeof path), 0);
    EXPECT_EQ(path[0], 0);
}

} // namespace
