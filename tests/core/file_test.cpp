/*
 * Exercises the file layer on real files in a scratch folder: numbered open slots, whole-file
 * reads and writes, folder lists, writes that replace a file through a temporary, and names that
 * are not regular files. FileTest and ReplaceWrite check after each test that no slot stayed open.
 * Both replacing writers run through one set of cases by way of Replacer, and the irregular names
 * share one test by way of NotAFile. Cases that set a file-size limit or could block run in a
 * child process, which reports by its exit code.
 */
#include "core/file.h"
#include "core/tga.h"
#include "core/tok.h"

#include "tests/support/testfs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FileTest : ::testing::Test {
    TestDir dir;
    // The slots belong to the whole process, so one left open here would shift the handle numbers
    // that later tests expect.
    void TearDown() override { EXPECT_EQ(fileOpenFiles(), 0) << "a test left a slot open"; }
};

TEST_F(FileTest, FiveSlotsThenLowestFreeIsReused) {
    writeText(dir.at("a.txt"), "x");
    int h[5];
    for (int i = 0; i < 5; i++) {
        h[i] = fileOpen(dir.at("a.txt").c_str(), "rb");
        EXPECT_EQ(h[i], i);
    }
    // Handles 0 to 4 are taken, so a sixth open fails. Once slot 2 is closed it is the only free
    // one, and the next open must return 2.
    EXPECT_EQ(fileOpen(dir.at("a.txt").c_str(), "rb"), -1);
    EXPECT_EQ(fileClose(2), 1);
    EXPECT_EQ(fileOpen(dir.at("a.txt").c_str(), "rb"), 2);
    for (int i = 0; i < 5; i++) EXPECT_EQ(fileClose(i), 1);
    EXPECT_EQ(fileClose(2), 0) << "closed twice";
}

TEST_F(FileTest, BadHandlesChangeNothing) {
    char buf[8];
    // -1 and 5 lie outside the slots 0 to 4, while 3 is a valid number whose slot is not open.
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
    // The caller's string keeps its backslash although the open succeeded through the converted
    // path.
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

// A tab is a control character and goes, but spaces stay. A line of only "\r\n" comes back as an
// empty string, not null, so the reading loop goes on. The byte 0xe9 is negative where char is
// signed and must not pass for a control character. With a buffer of 1024, one place goes to the
// terminator, so 2000 characters arrive as 1023 and then 977.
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
    // The length is given because the zero byte in the middle would otherwise end the string after
    // "ab".
    writeText(dir.at("data.bin"), std::string("ab\0cd", 5));
    int size = -1;
    unsigned char *b = fileReadAll(dir.at("data.bin").c_str(), &size);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(memcmp(b, "ab\0cd", 5), 0);
    free(b);

    writeText(dir.at("empty"), "");
    b = fileReadAll(dir.at("empty").c_str(), &size);
    // An empty file gives a buffer that is not null and must be freed, which sets it apart from a
    // missing file.
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(size, 0);
    free(b);

    EXPECT_EQ(fileReadAll(dir.at("missing").c_str(), &size), nullptr);
    EXPECT_EQ(fileReadAll(dir.at("data.bin").c_str(), nullptr), nullptr);
}

TEST_F(FileTest, SizeAndExists) {
    writeText(dir.at("s"), "12345");
    EXPECT_EQ(fileSize(dir.at("s").c_str()), 5);
    // A missing file and a null path both give 0, so a size of 0 does not show that the file
    // exists.
    EXPECT_EQ(fileSize(dir.at("none").c_str()), 0);
    EXPECT_EQ(fileSize(nullptr), 0);
    EXPECT_EQ(fileExists(dir.at("s").c_str()), 1);
    EXPECT_EQ(fileExists(dir.at("none").c_str()), 0);
}

TEST_F(FileTest, WriteAllCopyAndReplace) {
    EXPECT_EQ(fileWriteAll(dir.at("w").c_str(), "xyz", 3), 1);
    EXPECT_EQ(readText(dir.at("w")), "xyz");
    // The parent folder is not created for the caller; the write just fails.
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
    // fileExists answers for regular files only, so the device is asked
    // whether it can be written.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
    // The device answers every write with "no space left", and that error has to come back as 0.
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
    // The system lists a folder in no fixed order, so the names are sorted before they are
    // compared. They were copied into strings first, as freeing the list ends the life of its
    // text.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "folder", "one.tga"}));
    EXPECT_EQ(fileListDir(dir.at("missing").c_str()), nullptr);
    EXPECT_EQ(fileListDir(nullptr), nullptr);
    fileFreeList(nullptr);
}

TEST_F(FileTest, ListDirFolderLengthLimit) {
    // 260 characters are tried, 261 refused before the folder is looked at.
    std::string base = dir.path + "/";
    // The last name is padded to make the whole path 260 long: a base of 20 characters gets 240
    // more. Both folders do exist, so only the length can explain the null for 261.
    std::string at260 = base + std::string(260 - base.size(), 'd');
    std::string at261 = base + std::string(261 - base.size(), 'd');
    makeDirs(at260);
    makeDirs(at261);
    char **list = fileListDir(at260.c_str());
    EXPECT_NE(list, nullptr);
    fileFreeList(list);
    EXPECT_EQ(fileListDir(at261.c_str()), nullptr);
}

// ---- the replacing write ---------------------------------------------------

std::string fileKind(const std::string &path) {
    struct stat st;
    // lstat looks at the name itself, so a link is reported as a link even when its target is
    // missing.
    if (lstat(path.c_str(), &st) != 0) return "none";
    return S_ISLNK(st.st_mode) ? "link" : S_ISREG(st.st_mode) ? "file" : "other";
}

// The two replacing writers, each bringing "new bytes" to the target.
struct Replacer {
    const char *name;
    std::function<int(const TestDir &, const std::string &)> write;
};

const Replacer kReplacers[] = {
    {"ReplaceAll",
     [](const TestDir &, const std::string &target) {
         return fileReplaceAll(target.c_str(), "new bytes", 9);
     }},
    {"CopyReplace",
     [](const TestDir &dir, const std::string &target) {
         // The source is written anew on each call, so the writer can be run repeatedly within one
         // test.
         writeText(dir.at("source"), "new bytes");
         return fileCopyReplace(dir.at("source").c_str(), target.c_str());
     }},
};

void PrintTo(const Replacer &r, std::ostream *os) {
    *os << r.name;
}

struct ReplaceWrite : ::testing::TestWithParam<Replacer> {
    TestDir dir;
    std::string kit, target, temp, outside;
    void SetUp() override {
        kit = dir.at("kit");
        makeDirs(kit);
        target = kit + "/saved_state.dat";
        // This must match the name the writers use for their temporary, since the tests plant
        // links, files and folders there.
        temp = target + ".tmp";
        outside = dir.at("outside.dat");
        writeText(target, "old bytes");
    }
    void TearDown() override { EXPECT_EQ(fileOpenFiles(), 0); }
};

TEST_P(ReplaceWrite, APlantedLinkAtTheTemporaryIsNotFollowed) {
    writeText(outside, "outside, untouched");
    ASSERT_EQ(symlink(outside.c_str(), temp.c_str()), 0);
    // Opening the planted name for plain writing would go through the link and overwrite the
    // outside file. The writer has to clear the name and make a file of its own.
    EXPECT_EQ(GetParam().write(dir, target), 1);
    EXPECT_EQ(readText(outside), "outside, untouched");
    EXPECT_EQ(readText(target), "new bytes");
    EXPECT_EQ(fileKind(target), "file");
    EXPECT_EQ(fileKind(temp), "none");
}

TEST_P(ReplaceWrite, ADanglingLinkAtTheTemporaryCreatesNothingOutside) {
    // Creating a file through a dangling link would make its target, so the outside name must
    // still be absent afterwards.
    ASSERT_EQ(symlink(outside.c_str(), temp.c_str()), 0);
    EXPECT_EQ(GetParam().write(dir, target), 1);
    EXPECT_EQ(fileKind(outside), "none");
    EXPECT_EQ(readText(target), "new bytes");
}

TEST_P(ReplaceWrite, ALinkAtTheTargetIsReplacedNotWrittenThrough) {
    writeText(outside, "outside, untouched");
    ASSERT_EQ(unlink(target.c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), target.c_str()), 0);
    // A rename replaces the link itself, not the file it leads to, so the target name ends up as a
    // regular file.
    EXPECT_EQ(GetParam().write(dir, target), 1);
    EXPECT_EQ(readText(outside), "outside, untouched");
    EXPECT_EQ(fileKind(target), "file");
    EXPECT_EQ(readText(target), "new bytes");
}

TEST_P(ReplaceWrite, AStaleTemporaryOfAKilledRunIsReplaced) {
    writeText(temp, "half of an earlier write");
    // Without write permission the stale file cannot simply be reopened by an ordinary user; it
    // has to be removed first.
    ASSERT_EQ(chmod(temp.c_str(), 0444), 0);
    EXPECT_EQ(GetParam().write(dir, target), 1);
    EXPECT_EQ(readText(target), "new bytes");
    EXPECT_EQ(fileKind(temp), "none");
}

// Kept as the program always had it: the rename replaces a read-only file.
TEST_P(ReplaceWrite, AReadOnlyTargetIsReplaced) {
    // A rename needs write permission on the folder, not on the file being replaced, so mode 0444
    // does not stop it.
    ASSERT_EQ(chmod(target.c_str(), 0444), 0);
    EXPECT_EQ(GetParam().write(dir, target), 1);
    EXPECT_EQ(readText(target), "new bytes");
}

TEST_P(ReplaceWrite, TheNewFileGetsThePlainModeUnderTheUmask) {
    // The expected modes are 0644, 0600 and 0664, each 0666 without the bits of the mask.
    for (mode_t mask : {022, 077, 002}) {
        mode_t was = umask(mask);
        // The old file goes first, so its mode cannot carry over to the new one.
        unlink(target.c_str());
        int ok = GetParam().write(dir, target);
        // The mask applies to the whole process and is put back before a failed assertion can
        // leave the test.
        umask(was);
        EXPECT_EQ(ok, 1);
        struct stat st;
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "umask " << std::oct << mask;
    }
}

TEST_P(ReplaceWrite, ATemporaryThatCannotBeClearedFailsAndKeepsTheOld) {
    makeDirs(temp + "/inside"); // a folder with something in it: no unlink takes it
    EXPECT_EQ(GetParam().write(dir, target), 0);
    EXPECT_EQ(readText(target), "old bytes");
}

TEST_P(ReplaceWrite, AFailedWriteKeepsTheOldAndLeavesNoTemporary) {
    // As on a full disk: a file size limit fails the write part way (root
    // is not stopped by folder permissions, so they cannot show it).
    Replacer r = GetParam();
    std::string big(64 * 1024, 'x');
    // Runs in the child, because an ordinary process cannot raise its hard limit again. The
    // 65536-byte source is written before the limit of 4096 takes hold. With SIGXFSZ ignored, a
    // write past the limit returns an error instead of ending the process.
    auto attempt = [&] {
        signal(SIGXFSZ, SIG_IGN);
        writeText(dir.at("source"), big);
        struct rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The first letter picks the writer: 'R' for ReplaceAll, otherwise CopyReplace. The case's
        // own write function brings just 9 bytes, which would fit under the limit.
        int ok = r.name[0] == 'R' ? fileReplaceAll(target.c_str(), big.data(), (int)big.size())
                                  : fileCopyReplace(dir.at("source").c_str(), target.c_str());
        exit(ok == 0 && readText(target) == "old bytes" && fileKind(temp) == "none" ? 0 : 3);
    };
    EXPECT_EXIT(attempt(), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Writers, ReplaceWrite, ::testing::ValuesIn(kReplacers),
                         [](const ::testing::TestParamInfo<Replacer> &i) {
                             return std::string(i.param.name);
                         });

// ---- files that are not regular files --------------------------------------

// Each makes something under the name that a reader must take for missing.
struct NotAFile {
    const char *name;
    std::function<void(const std::string &)> make;
};

// Opening a fifo for reading normally waits for a writer, and /dev/zero never reaches an end. The
// two links show that a reader must judge what a link leads to, not the link.
const NotAFile kNotFiles[] = {
    {"Fifo", [](const std::string &p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
    {"Folder", [](const std::string &p) { makeDirs(p); }},
    {"LinkToDevZero", [](const std::string &p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); }},
    {"LinkToFifo",
     [](const std::string &p) {
         ASSERT_EQ(mkfifo((p + ".fifo").c_str(), 0644), 0);
         ASSERT_EQ(symlink((p + ".fifo").c_str(), p.c_str()), 0);
     }},
};

void PrintTo(const NotAFile &k, std::ostream *os) {
    *os << k.name;
}

struct NotRegular : ::testing::TestWithParam<NotAFile> {
    TestDir dir;
};

// Callback for tokParseFile; user points to an int that counts the calls.
void countLine(void *user) {
    ++*(int *)user;
}

// Every reader refuses the name at once. A reader that blocks or never ends
// is ended by the alarm, which fails the case instead of hanging the run.
TEST_P(NotRegular, EveryReaderTakesItForMissingWithoutWaiting) {
    std::string path = dir.at("database.tcl");
    GetParam().make(path);
    // A failed ASSERT inside make leaves only that function, so the test has to stop here itself.
    ASSERT_FALSE(HasFatalFailure());
    auto readAll = [&] {
        // SIGALRM ends the child by signal after five seconds, which does not count as an exit
        // with code 0.
        alarm(5);
        // Each check sets its own bit in wrong, so the exit code names the readers that failed: 5
        // means that fileOpen (1) and fileReadAll (4) both accepted the name. Bit 64 is added for
        // a slot left open, and the highest sum, 127, still fits in an exit status.
        int wrong = 0, size = 0, lines = 0;
        int h = fileOpen(path.c_str(), "rb");
        if (h >= 0) wrong |= 1, fileClose(h);
        if (fileExists(path.c_str())) wrong |= 2;
        unsigned char *all = fileReadAll(path.c_str(), &size);
        if (all) wrong |= 4, free(all);
        if (tokParseFile(path.c_str(), "#", 1, countLine, &lines) || lines) wrong |= 8;
        std::string tga = path;
        const char *message = nullptr;
        TgaImage *image = nivoReadTGA(&tga[0], &message);
        if (image || !message || std::string(message) != "cannot open TGA file: " + path)
            wrong |= 16;
        // When the case passes, image is null here, so the free function has to accept null.
        nivoFreeTGA(image);
        if (fileCopyReplace(path.c_str(), dir.at("copy").c_str())) wrong |= 32;
        exit(wrong | (fileOpenFiles() ? 64 : 0));
    };
    EXPECT_EXIT(readAll(), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, NotRegular, ::testing::ValuesIn(kNotFiles),
                         [](const ::testing::TestParamInfo<NotAFile> &i) {
                             return std::string(i.param.name);
                         });

TEST_F(FileTest, ALinkToARegularFileStillReads) {
    writeText(dir.at("real.tcl"), "points 1\n");
    // Links as such are not refused: this one ends at a regular file, so fileExists, fileReadAll
    // and tokParseFile must all follow it.
    ASSERT_EQ(symlink(dir.at("real.tcl").c_str(), dir.at("link.tcl").c_str()), 0);
    std::string link = dir.at("link.tcl");
    EXPECT_EQ(fileExists(link.c_str()), 1);
    int size = 0;
    unsigned char *all = fileReadAll(link.c_str(), &size);
    ASSERT_NE(all, nullptr);
    // The text is built from the reported size, so it does not depend on a terminator after the
    // bytes.
    EXPECT_EQ(std::string((char *)all, (size_t)size), "points 1\n");
    free(all);
    int lines = 0;
    EXPECT_EQ(tokParseFile(link.c_str(), "#", 1, countLine, &lines), 1);
    EXPECT_EQ(lines, 1);
}

} // namespace
