#include "core/file.h"

#include "tests/support/testfs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct FileTest : ::testing::Test {
    TestDir dir;
    void TearDown() override { EXPECT_EQ(fileOpenFiles(), 0) << "a test left a slot open"; }
};

TEST_F(FileTest, FiveSlotsThenLowestFreeIsReused) {
    writeText(dir.at("a.txt"), "x");
    int h[5];
    for (int i = 0; i < 5; i++) {
        h[i] = fileOpen(dir.at("a.txt").c_str(), "rb");
        EXPECT_EQ(h[i], i);
    }
    EXPECT_EQ(fileOpen(dir.at("a.txt").c_str(), "rb"), -1);
    EXPECT_EQ(fileClose(2), 1);
    EXPECT_EQ(fileOpen(dir.at("a.txt").c_str(), "rb"), 2);
    for (int i = 0; i < 5; i++) EXPECT_EQ(fileClose(i), 1);
    EXPECT_EQ(fileClose(2), 0) << "closed twice";
}

TEST_F(FileTest, BadHandlesChangeNothing) {
    char buf[8];
    for (int bad : {-1, 5, 3}) {
        EXPECT_EQ(fileRead(bad, buf, 1, 1), 0);
        EXPECT_EQ(fileWrite(bad, buf, 1, 1), 0);
        EXPECT_EQ(fileAtEnd(bad), 0);
        EXPECT_EQ(fileReadLine(buf, 8, bad), nullptr);
        EXPECT_EQ(fileClose(bad), 0);
        EXPECT_EQ(fileSlot(bad), nullptr);
    }
    EXPECT_EQ(fileOpenFiles(), 0);
}

TEST_F(FileTest, OpenRefusesNullAndOverlongPaths) {
    EXPECT_EQ(fileOpen(nullptr, "rb"), -1);
    EXPECT_EQ(fileOpen("x", nullptr), -1);
    std::string tooLong(1024, 'a');
    EXPECT_EQ(fileOpen(tooLong.c_str(), "rb"), -1);
    EXPECT_EQ(fileOpen(dir.at("missing").c_str(), "rb"), -1);
}

TEST_F(FileTest, BackslashesBecomeSeparatorsOnlyInTheCopy) {
    makeDirs(dir.at("sub"));
    writeText(dir.at("sub/file.txt"), "hello");
    std::string mixed = dir.path + "\\sub/file.txt";
    std::string before = mixed;
    int h = fileOpen(mixed.c_str(), "rb");
    ASSERT_GE(h, 0);
    fileClose(h);
    EXPECT_EQ(mixed, before);
    char text[] = "a\\b/c\\d";
    EXPECT_STREQ(fileFixSlashes(text), "a/b/c/d");
    EXPECT_EQ(fileFixSlashes(nullptr), nullptr);
}

struct LineCase {
    const char *name;
    std::string content;
    std::vector<std::string> lines;
};

void PrintTo(const LineCase &c, std::ostream *os) {
    *os << c.name;
}

class ReadLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReadLine, TrailingControlCharactersGo) {
    TestDir dir;
    const LineCase &c = GetParam();
    writeText(dir.at("lines.txt"), c.content);
    int h = fileOpen(dir.at("lines.txt").c_str(), "rb");
    ASSERT_GE(h, 0);
    char buf[1024];
    std::vector<std::string> got;
    while (fileReadLine(buf, sizeof buf, h)) got.push_back(buf);
    fileClose(h);
    EXPECT_EQ(got, c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ReadLine,
    ::testing::Values(LineCase{"crlf", "abc\r\n", {"abc"}}, LineCase{"tab", "abc\t\n", {"abc"}},
                      LineCase{"spaces", "abc  \n", {"abc  "}}, LineCase{"onlycrlf", "\r\n", {""}},
                      LineCase{"nofinalfeed", "one\ntwo", {"one", "two"}},
                      LineCase{"highbytes", "caf\xe9\n", {"caf\xe9"}},
                      LineCase{"long",
                               std::string(2000, 'q') + "\n",
                               {std::string(1023, 'q'), std::string(977, 'q')}}),
    [](const ::testing::TestParamInfo<LineCase> &i) { return std::string(i.param.name); });

TEST_F(FileTest, ReadAllWholeEmptyAndMissing) {
    writeText(dir.at("data.bin"), std::string("ab\0cd", 5));
    int size = -1;
    unsigned char *b = fileReadAll(dir.at("data.bin").c_str(), &size);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(memcmp(b, "ab\0cd", 5), 0);
    free(b);

    writeText(dir.at("empty"), "");
    b = fileReadAll(dir.at("empty").c_str(), &size);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(size, 0);
    free(b);

    EXPECT_EQ(fileReadAll(dir.at("missing").c_str(), &size), nullptr);
    EXPECT_EQ(fileReadAll(dir.at("data.bin").c_str(), nullptr), nullptr);
}

TEST_F(FileTest, SizeAndExists) {
    writeText(dir.at("s"), "12345");
    EXPECT_EQ(fileSize(dir.at("s").c_str()), 5);
    EXPECT_EQ(fileSize(dir.at("none").c_str()), 0);
    EXPECT_EQ(fileSize(nullptr), 0);
    EXPECT_EQ(fileExists(dir.at("s").c_str()), 1);
    EXPECT_EQ(fileExists(dir.at("none").c_str()), 0);
}

TEST_F(FileTest, WriteAllCopyAndReplace) {
    EXPECT_EQ(fileWriteAll(dir.at("w").c_str(), "xyz", 3), 1);
    EXPECT_EQ(readText(dir.at("w")), "xyz");
    EXPECT_EQ(fileWriteAll(dir.at("nofolder/w").c_str(), "xyz", 3), 0);

    EXPECT_EQ(fileCopy(dir.at("w").c_str(), dir.at("c").c_str()), 1);
    EXPECT_EQ(readText(dir.at("c")), "xyz");
    EXPECT_EQ(fileCopy(dir.at("w").c_str(), dir.at("nofolder/c").c_str()), 0);
    EXPECT_EQ(readText(dir.at("w")), "xyz") << "a failed copy leaves the source";
    EXPECT_EQ(fileCopy(dir.at("none").c_str(), dir.at("c").c_str()), 0);

    EXPECT_EQ(fileReplaceAll(dir.at("c").c_str(), "new", 3), 1);
    EXPECT_EQ(readText(dir.at("c")), "new");
    EXPECT_EQ(fileExists(dir.at("c.tmp").c_str()), 0);
    EXPECT_EQ(fileCopyReplace(dir.at("none").c_str(), dir.at("c").c_str()), 0);
    EXPECT_EQ(readText(dir.at("c")), "new") << "a failed replace leaves the old file whole";
}

TEST_F(FileTest, WriteAllReportsAFullDevice) {
    if (!fileExists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    std::vector<char> big(1 << 16, 'z');
    EXPECT_EQ(fileWriteAll("/dev/full", big.data(), (int)big.size()), 0);
}

TEST_F(FileTest, ListDirNamesEveryEntryOnce) {
    writeText(dir.at("one.tga"), "1");
    makeDirs(dir.at("folder"));
    char **list = fileListDir(dir.path.c_str());
    ASSERT_NE(list, nullptr);
    std::vector<std::string> names;
    for (char **p = list; *p; p++) names.push_back(*p);
    fileFreeList(list);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "folder", "one.tga"}));
    EXPECT_EQ(fileListDir(dir.at("missing").c_str()), nullptr);
    EXPECT_EQ(fileListDir(nullptr), nullptr);
    fileFreeList(nullptr);
}

TEST_F(FileTest, ListDirFolderLengthLimit) {
    // 260 characters are tried, 261 refused before the folder is looked at.
    std::string base = dir.path + "/";
    std::string at260 = base + std::string(260 - base.size(), 'd');
    std::string at261 = base + std::string(261 - base.size(), 'd');
    makeDirs(at260);
    makeDirs(at261);
    char **list = fileListDir(at260.c_str());
    EXPECT_NE(list, nullptr);
    fileFreeList(list);
    EXPECT_EQ(fileListDir(at261.c_str()), nullptr);
}

} // namespace
