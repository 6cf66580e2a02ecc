#include "platform/plat_font.h"

#include "tests/support/testfs.h"
#include "tests/toolkit/toolkit_support.h"

#include <gtest/gtest.h>

#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Text laid out for the default family keeps its widths in a metric-compatible
// face.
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

// Three font folders: the first holds a folder, a pipe and a sub-folder's
// font under the names looked up, the second the real files and a link.
struct FontFolders : ::testing::Test {
    TestDir dir;
    std::string first, second, third;
    void SetUp() override {
        first = dir.at("first");
        second = dir.at("second");
        third = dir.at("third");
        makeDirs(first + "/Folder.ttf");
        makeDirs(first + "/sub");
        makeDirs(second);
        makeDirs(third);
        writeText(first + "/sub/Deep.ttf", "font");
        ASSERT_EQ(mkfifo((first + "/Pipe.ttf").c_str(), 0600), 0);
        for (const char *name : {"Folder", "Pipe", "Real"})
            writeText(second + "/" + name + ".ttf", "font");
        ASSERT_EQ(symlink((second + "/Real.ttf").c_str(), (second + "/Link.ttf").c_str()), 0);
        writeText(third + "/Real.ttf", "font");
    }
    // The path found, or "" for none.
    std::string find(const char *name, int pathSize = 1024) {
        const char *folders[] = {first.c_str(), second.c_str(), third.c_str()};
        std::vector<char> path((size_t)pathSize, 'x');
        int found = platFindFontInFolders(name, folders, 3, path.data(), pathSize);
        EXPECT_EQ(found, path[0] != 0) << (name ? name : "(null)");
        return found ? path.data() : "";
    }
};

TEST_F(FontFolders, TheFirstFolderWithARegularFileOfThatNameWins) {
    struct {
        const char *name;
        const char *folder; // null: found nowhere
    } cases[] = {
        {"Real", "second"},   {"Folder", "second"}, // a folder is passed over
        {"Pipe", "second"},                         // so is a pipe, which would block a reader
        {"Link", "second"},                         // a link to a regular file counts as one
        {"Missing", nullptr}, {"Real.ttf", nullptr},
    };
    for (auto &c : cases) {
        std::string path = find(c.name);
        if (!c.folder) {
            EXPECT_EQ(path, "") << c.name;
            continue;
        }
        EXPECT_EQ(path, dir.at(c.folder) + "/" + c.name + ".ttf") << c.name;
    }
}

TEST_F(FontFolders, ANameCannotLeaveTheFolder) {
    // Each of these would name an existing file if it were joined as it is.
    const char *names[] = {"sub/Deep", "../second/Real", "..", "Re..al", "/", "", nullptr};
    for (const char *name : names) EXPECT_EQ(find(name), "") << (name ? name : "(null)");
    // No room for the terminator in any folder ("third" is the shortest).
    EXPECT_EQ(find("Real", (int)(third.size() + strlen("/Real.ttf"))), "");
    EXPECT_EQ(find("Real", (int)(second.size() + strlen("/Real.ttf") + 1)), second + "/Real.ttf");
    EXPECT_EQ(platFindFontInFolders("Real", nullptr, 3, nullptr, 0), 0);
}

TEST(FontFile, AFileNameFindsItsFileInTheSystemsFontFolders) {
    char path[1024];
    // fonts-liberation2 puts it two folders below the configured one.
    ASSERT_EQ(platFindSystemFontFile("LiberationSans-Regular", path, sizeof path), 1);
    EXPECT_TRUE(isFile(path)) << path;
    EXPECT_TRUE(endsWith(path, "/LiberationSans-Regular.ttf")) << path;
    // A family is not a file name, and the name stays inside each folder.
    const char *none[] = {"Liberation Sans", "Arial", "truetype/liberation2/LiberationSans-Regular",
                          "../liberation2/LiberationSans-Regular", ""};
    for (const char *name : none)
        EXPECT_EQ(platFindSystemFontFile(name, path, sizeof path), 0) << name;
}

TEST(FontFile, APathThatDoesNotFitIsRefused) {
    char path[8];
    EXPECT_EQ(platFindFontFile("Liberation Sans", path, sizeof path), 0);
    EXPECT_EQ(path[0], 0);
}

} // namespace
