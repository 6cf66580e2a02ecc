/*
 * Exercises the file layer: five open slots, line and whole-file readers, folder listing, holds
 * counted by device and inode, and writers that replace a file by way of a temporary and a rename.
 * Most cases build what they need in a scratch folder of their own and then look at both the
 * answers and what is left on disk. The slots are state shared by the whole process, so the
 * fixtures FileTest and ReplaceWrite check after each case that none is still open. Cases that
 * change process limits, could hang or need rival processes run code in children, which report by
 * exit status or through shared memory.
 */
#include "core/file.h"
#include "core/file_local.h"
#include "core/tga.h"
#include "core/tok.h"

#include "tests/support/testfs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct FileTest : ::testing::Test {
    TestDir dir;
    // A handle left open would shift the numbers that later cases in the same process count on,
    // such as the first open giving slot 0.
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
    // With all five slots taken, closing 2 makes it the lowest free one, so the next open must
    // answer 2 again.
    EXPECT_EQ(fileClose(2), 1);
    EXPECT_EQ(fileOpen(dir.at("a.txt").c_str(), "rb"), 2);
    for (int i = 0; i < 5; i++) EXPECT_EQ(fileClose(i), 1);
    EXPECT_EQ(fileClose(2), 0) << "closed twice";
}

TEST_F(FileTest, BadHandlesChangeNothing) {
    char buf[8];
    // -1 and 5 lie just outside the range 0 to 4; 3 is inside it but has no file open, so both the
    // range check and the empty-slot check are met.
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

// One file named by a path of 1,023 characters, the longest that opens,
// and by the same path with one separator doubled, 1,024 characters.
TEST_F(FileTest, APathOf1023CharactersOpensOneOf1024DoesNot) {
    // Each turn of the loop adds 201 characters and the last starts below 773, so the folder ends
    // between 773 and 973 characters. The file name then takes the remaining 249 to 49, which
    // stays under the usual limit of 255 for a single name.
    std::string folder = dir.path;
    while (folder.size() < 1023 - 250) folder += "/" + std::string(200, 'd');
    makeDirs(folder);
    std::string path = folder + "/" + std::string(1023 - folder.size() - 1, 'f');
    ASSERT_EQ(path.size(), 1023u);
    writeText(path, "x");
    int h = fileOpen(path.c_str(), "rb");
    EXPECT_GE(h, 0);
    if (h >= 0) fileClose(h);
    // The part cut from path begins with its separator, so this puts two in a row. The system
    // still finds the same existing file, which leaves the length as the reason for a refusal.
    std::string doubled = dir.path + "/" + path.substr(dir.path.size());
    ASSERT_EQ(doubled.size(), 1024u);
    h = fileOpen(doubled.c_str(), "rb");
    EXPECT_EQ(h, -1);
    if (h >= 0) fileClose(h);
}

TEST_F(FileTest, BackslashesBecomeSeparatorsOnlyInTheCopy) {
    makeDirs(dir.at("sub"));
    writeText(dir.at("sub/file.txt"), "hello");
    // A backslash is an ordinary character in names here, so the open succeeds only if it was
    // turned into a separator. The caller's string must come back unchanged, hence the copy kept
    // for comparison.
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

// The bytes of a file as written, and the strings that successive reads must give back.
struct LineCase {
    const char *name;
    std::string content;
    std::vector<std::string> lines;
};

void PrintTo(const LineCase &c, std::ostream *os) {
    *os << c.name;
}

class ReadLine : public ::testing::TestWithParam<LineCase> {};

// Reads until null and compares the whole sequence. An empty line comes back as an empty string
// and not as null, so a file of just "\r\n" gives one entry.
TEST_P(ReadLine, TrailingControlCharactersGo) {
    TestDir dir;
    const LineCase &c = GetParam();
    writeText(dir.at("lines.txt"), c.content);
    int h = fileOpen(dir.at("lines.txt").c_str(), "rb");
    ASSERT_GE(h, 0);
    // The size decides where long lines split: 1,024 bytes hold 1,023 characters and the
    // terminator, so 2,000 characters arrive as 1,023 and then 977.
    char buf[1024];
    std::vector<std::string> got;
    while (fileReadLine(buf, sizeof buf, h)) got.push_back(buf);
    fileClose(h);
    EXPECT_EQ(got, c.lines);
}

// The byte 0xE9 is negative where char is signed, so a signed comparison with 32 would wrongly
// strip it. In "controlsafterspace" the stripping works backwards through feed, return, 31 and 1,
// then stops at the space.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReadLine,
    ::testing::Values(LineCase{"crlf", "abc\r\n", {"abc"}}, LineCase{"tab", "abc\t\n", {"abc"}},
                      LineCase{"spaces", "abc  \n", {"abc  "}}, LineCase{"onlycrlf", "\r\n", {""}},
                      LineCase{"nofinalfeed", "one\ntwo", {"one", "two"}},
                      LineCase{"highbytes", "caf\xe9\n", {"caf\xe9"}},
                      // The class ends below 32: 31 goes, 127 stays, a space stops it.
                      LineCase{"unitseparator", "abc\x1f\n", {"abc"}},
                      LineCase{"delete", "abc\x7f\n", {"abc\x7f"}},
                      LineCase{"controlsafterspace", "abc \x01\x1f\r\n", {"abc "}},
                      LineCase{"long",
                               std::string(2000, 'q') + "\n",
                               {std::string(1023, 'q'), std::string(977, 'q')}}),
    [](const ::testing::TestParamInfo<LineCase> &i) { return std::string(i.param.name); });

TEST_F(FileTest, ReadAllWholeEmptyAndMissing) {
    // The length is given because a plain literal would end at the zero byte. The same byte is why
    // the result is compared with memcmp and not as a string.
    writeText(dir.at("data.bin"), std::string("ab\0cd", 5));
    int size = -1;
    unsigned char *b = fileReadAll(dir.at("data.bin").c_str(), &size);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(memcmp(b, "ab\0cd", 5), 0);
    free(b);

    // An empty file gives a block with size 0 that the caller still frees. Null is kept for
    // failure, here a missing file or no place to store the size.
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
    // Size 0 is also the answer for a missing file and for null, so a caller that must know
    // whether a file is there asks fileExists.
    EXPECT_EQ(fileSize(dir.at("none").c_str()), 0);
    EXPECT_EQ(fileSize(nullptr), 0);
    EXPECT_EQ(fileExists(dir.at("s").c_str()), 1);
    EXPECT_EQ(fileExists(dir.at("none").c_str()), 0);
}

// Every path to one file gives its identity; another file, even with the
// same bytes, gives another; where fileExists says no, so does the identity.
TEST_F(FileTest, IdentityNamesTheFileWhateverThePathAndAnswersAsExists) {
    writeText(dir.at("a.mod"), "12345");
    writeText(dir.at("b.mod"), "12345");
    makeDirs(dir.at("sub"));
    ASSERT_EQ(symlink(dir.at("a.mod").c_str(), dir.at("link.mod").c_str()), 0);
    PlatFileId a, viaLink, viaSteps, b;
    ASSERT_EQ(fileIdentity(dir.at("a.mod").c_str(), &a), 1);
    ASSERT_EQ(fileIdentity(dir.at("link.mod").c_str(), &viaLink), 1);
    // This path joins a backslash with a step into sub and back out. The folder sub has to exist,
    // since the system resolves ".." by way of it.
    ASSERT_EQ(fileIdentity((dir.path + "\\sub/../a.mod").c_str(), &viaSteps), 1);
    ASSERT_EQ(fileIdentity(dir.at("b.mod").c_str(), &b), 1);
    EXPECT_EQ(a.size, 5);
    EXPECT_TRUE(platSameFile(&a, &viaLink));
    EXPECT_TRUE(platSameFile(&a, &viaSteps));
    EXPECT_FALSE(platSameFile(&a, &b));
    // The identity is refused for a missing name, for a folder and for null.
    EXPECT_EQ(fileIdentity(dir.at("none.mod").c_str(), &b), 0);
    EXPECT_EQ(fileIdentity(dir.at("sub").c_str(), &b), 0);
    EXPECT_EQ(fileIdentity(nullptr, &b), 0);
    // Both questions need a free slot for a moment: with five files open they answer 0 even for a
    // file that is there. Callers must not take that 0 as proof that the file is missing.
    int h[5];
    for (int &slot : h) slot = fileOpen(dir.at("b.mod").c_str(), "rb");
    EXPECT_EQ(fileExists(dir.at("a.mod").c_str()), 0) << "every slot is taken";
    EXPECT_EQ(fileIdentity(dir.at("a.mod").c_str(), &b), 0);
    for (int slot : h) fileClose(slot);
    EXPECT_EQ(fileOpenFiles(), 0);
}

TEST_F(FileTest, WriteAllCopyAndReplace) {
    EXPECT_EQ(fileWriteAll(dir.at("w").c_str(), "xyz", 3), 1);
    EXPECT_EQ(readText(dir.at("w")), "xyz");
    // The writers do not create missing folders; the parent has to exist beforehand.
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
    // On Linux /dev/full fails writes with ENOSPC, so 0 comes back only if that error is carried
    // to the caller, whether a write or the final flush meets it.
    std::vector<char> big(1 << 16, 'z');
    EXPECT_EQ(fileWriteAll("/dev/full", big.data(), (int)big.size()), 0);
}

// The names that fileListDir gives for the folder, sorted; empty when it
// gives none.
std::vector<std::string> sortedNames(const std::string &folder) {
    std::vector<std::string> names;
    char **list = fileListDir(folder.c_str());
    // The list ends with a null pointer. A folder that cannot be listed gives a null list, which
    // the loop skips and fileFreeList accepts.
    for (char **p = list; p && *p; p++) names.push_back(*p);
    fileFreeList(list);
    // The system returns folder entries in no fixed order, so they are sorted before being
    // compared.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(FileTest, ListDirNamesEveryEntryOnce) {
    writeText(dir.at("one.tga"), "1");
    makeDirs(dir.at("folder"));
    // The two dot entries are part of the answer, and a subfolder appears as a bare name without
    // its contents.
    EXPECT_EQ(sortedNames(dir.path), (std::vector<std::string>{".", "..", "folder", "one.tga"}));
    EXPECT_EQ(fileListDir(dir.at("missing").c_str()), nullptr);
    EXPECT_EQ(fileListDir(nullptr), nullptr);
    fileFreeList(nullptr);
}

// Folders of sizes about where the list grows (the two dot entries count):
// every name comes once, none is lost or repeated in the copy.
class ListDirSizes : public ::testing::TestWithParam<int> {};

TEST_P(ListDirSizes, NamesEveryEntryOfALargeFolder) {
    TestDir dir;
    std::vector<std::string> expected = {".", ".."};
    for (int i = 0; i < GetParam(); i++) {
        std::string name = "f" + std::to_string(i) + ".tga";
        writeText(dir.at(name), "x");
        expected.push_back(name);
    }
    // The order is by character, not by number: "f10.tga" comes before "f2.tga". Both sides are
    // sorted the same way, so this does not affect the comparison.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sortedNames(dir.path), expected);
}

// With the dot entries these folders hold 15, 16, 17, 32, 33 and 202 names, which covers the
// counts around 16 and 32 and one well beyond them.
INSTANTIATE_TEST_SUITE_P(Entries, ListDirSizes, ::testing::Values(13, 14, 15, 30, 31, 200));

TEST_F(FileTest, ListDirFolderLengthLimit) {
    // 260 characters are tried, 261 refused before the folder is looked at.
    std::string base = dir.path + "/";
    // If base has 20 characters, for example, 240 are added to reach 260. The padding is one
    // single name, so it must also stay within the system's limit for a name.
    std::string at260 = base + std::string(260 - base.size(), 'd');
    std::string at261 = base + std::string(261 - base.size(), 'd');
    // Both folders really exist, so the null for the longer one comes from its length and not from
    // a failed lookup.
    makeDirs(at260);
    makeDirs(at261);
    char **list = fileListDir(at260.c_str());
    EXPECT_NE(list, nullptr);
    fileFreeList(list);
    EXPECT_EQ(fileListDir(at261.c_str()), nullptr);
}

// ---- holds -------------------------------------------------------------------

// Holders counted by identity: a file is forgotten with its last holder, and
// held again from one, also where the table hands out a released slot.
TEST(FileHolds, CountEachFileUntilItsLastHolderLetsGo) {
    // A zeroed table is a valid empty one; no separate set-up call is made before the first
    // lookup.
    Table holds = {};
    EXPECT_EQ(fileHoldFind(&holds, 1, 2), nullptr) << "an empty table holds nothing";
    ASSERT_NE(fileHoldAdd(&holds, 1, 2), nullptr);
    // Adding a pair that is already held returns its entry with the count raised, here from 1 to
    // 2, instead of making a second entry.
    FileHold *hold = fileHoldAdd(&holds, 1, 2);
    ASSERT_NE(hold, nullptr);
    EXPECT_EQ(hold->count, 2);
    // This mark shows that the entry outlives the first release: 99 is still there while one
    // holder remains. It is read through a fresh lookup and not through this pointer, as another
    // entry has been added in between.
    hold->bytes = 99;
    EXPECT_EQ(fileHoldAdd(&holds, 2, 1)->count, 1) << "device and inode are not interchangeable";
    fileHoldRelease(&holds, 1, 2);
    ASSERT_NE(fileHoldFind(&holds, 1, 2), nullptr);
    EXPECT_EQ(fileHoldFind(&holds, 1, 2)->bytes, 99);
    fileHoldRelease(&holds, 1, 2);
    EXPECT_EQ(fileHoldFind(&holds, 1, 2), nullptr);
    fileHoldRelease(&holds, 1, 2); // nothing held: nothing happens
    EXPECT_EQ(fileHoldAdd(&holds, 1, 2)->count, 1) << "held again from one";
    nivoTableFree(&holds);
}

// ---- the replacing write ---------------------------------------------------

std::string fileKind(const std::string &path) {
    struct stat st;
    // lstat examines the name itself, so a link shows as "link" even when it leads to a file or to
    // nothing. A folder comes out as "other".
    if (lstat(path.c_str(), &st) != 0) return "none";
    return S_ISLNK(st.st_mode) ? "link" : S_ISREG(st.st_mode) ? "file" : "other";
}

// The two replacing writers, each bringing "new bytes" to the target.
struct Replacer {
    const char *name;
    // The folder argument gives the copying writer a place for its source outside the kit; the
    // other writer ignores it.
    std::function<int(const TestDir &, const std::string &)> write;
};

const Replacer kReplacers[] = {
    {"ReplaceAll",
     [](const TestDir &, const std::string &target) {
         return fileReplaceAll(target.c_str(), "new bytes", 9);
     }},
    {"CopyReplace",
     [](const TestDir &dir, const std::string &target) {
         writeText(dir.at("source"), "new bytes");
         return fileCopyReplace(dir.at("source").c_str(), target.c_str());
     }},
};

void PrintTo(const Replacer &r, std::ostream *os) {
    *os << r.name;
}

// The temporary name of a replacing write by the process of that id.
std::string tempOf(const std::string &target, pid_t pid) {
    // For process 1234 the target "saved_state.dat" gives "saved_state.dat.1234.tmp". The cases
    // rely on this matching the name the writer itself builds.
    return target + "." + std::to_string(pid) + ".tmp";
}

// The id of a process that has ended (and been reaped).
pid_t endedProcess() {
    pid_t pid = fork();
    if (pid == 0) _exit(0);
    // Until it is reaped, an ended child remains as a zombie whose id still answers as existing,
    // and a writer asking about it could take it for running.
    waitpid(pid, nullptr, 0);
    return pid;
}

struct ReplaceWrite : ::testing::TestWithParam<Replacer> {
    TestDir dir;
    // temp: the one name of earlier versions; ownTemp: this process's own.
    std::string kit, target, temp, ownTemp, outside, outside2;
    void SetUp() override {
        kit = dir.at("kit");
        makeDirs(kit);
        target = kit + "/saved_state.dat";
        temp = target + ".tmp";
        ownTemp = tempOf(target, getpid());
        outside = dir.at("outside.dat");
        outside2 = dir.at("outside2.dat");
        writeText(target, "old bytes");
    }
    void TearDown() override { EXPECT_EQ(fileOpenFiles(), 0); }
};

// Links wait under both temporary names. The writer must remove the links themselves and make a
// new file: writing through one would change an outside file, and renaming one into place would
// leave the target a link.
TEST_P(ReplaceWrite, APlantedLinkAtTheTemporaryIsNotFollowed) {
    writeText(outside, "outside, untouched");
    writeText(outside2, "outside 2, untouched");
    ASSERT_EQ(symlink(outside.c_str(), temp.c_str()), 0);
    ASSERT_EQ(symlink(outside2.c_str(), ownTemp.c_str()), 0);
    EXPECT_EQ(GetParam().write(dir, target), 1);
    EXPECT_EQ(readText(outside), "outside, untouched");
    EXPECT_EQ(readText(outside2), "outside 2, untouched");
    EXPECT_EQ(readText(target), "new bytes");
    EXPECT_EQ(fileKind(target), "file");
    EXPECT_EQ(fileKind(temp), "none");
    EXPECT_EQ(fileKind(ownTemp), "none");
}

// Here the links lead to names that do not exist. Creating the temporary through such a link would
// make the outside file, so its absence shows that the link was not followed.
TEST_P(ReplaceWrite, ADanglingLinkAtTheTemporaryCreatesNothingOutside) {
    ASSERT_EQ(symlink(outside.c_str(), temp.c_str()), 0);
    ASSERT_EQ(symlink(outside2.c_str(), ownTemp.c_str()), 0);
    EXPECT_EQ(GetParam().write(dir, target), 1);
    EXPECT_EQ(fileKind(outside), "none");
    EXPECT_EQ(fileKind(outside2), "none");
    EXPECT_EQ(readText(target), "new bytes");
}

TEST_P(ReplaceWrite, ALinkAtTheTargetIsReplacedNotWrittenThrough) {
    writeText(outside, "outside, untouched");
    // The old file has to go first, because symlink fails when the name is already taken.
    ASSERT_EQ(unlink(target.c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), target.c_str()), 0);
    EXPECT_EQ(GetParam().write(dir, target), 1);
    EXPECT_EQ(readText(outside), "outside, untouched");
    EXPECT_EQ(fileKind(target), "file");
    EXPECT_EQ(readText(target), "new bytes");
}

TEST_P(ReplaceWrite, AStaleTemporaryOfAKilledRunIsReplaced) {
    writeText(temp, "half of an earlier write");
    // An ordinary user cannot open a read-only leftover for writing, but can remove it, since
    // removal depends on the permissions of the folder and not on those of the file.
    ASSERT_EQ(chmod(temp.c_str(), 0444), 0);
    EXPECT_EQ(GetParam().write(dir, target), 1);
    EXPECT_EQ(readText(target), "new bytes");
    EXPECT_EQ(fileKind(temp), "none");
}

// Kept as the program always had it: the rename replaces a read-only file.
TEST_P(ReplaceWrite, AReadOnlyTargetIsReplaced) {
    ASSERT_EQ(chmod(target.c_str(), 0444), 0);
    EXPECT_EQ(GetParam().write(dir, target), 1);
    EXPECT_EQ(readText(target), "new bytes");
}

TEST_P(ReplaceWrite, TheNewFileGetsThePlainModeUnderTheUmask) {
    // The expected modes are 0644, 0600 and 0664. A temporary made with mkstemp would have 0600
    // under all three masks and fail the first and the last.
    for (mode_t mask : {022, 077, 002}) {
        mode_t was = umask(mask);
        // Removing the old file first means its mode cannot be carried over to the new one.
        unlink(target.c_str());
        int ok = GetParam().write(dir, target);
        // The mask belongs to the whole process, so it is put back before the assertion below,
        // which could leave the test early.
        umask(was);
        EXPECT_EQ(ok, 1);
        struct stat st;
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "umask " << std::oct << mask;
    }
}

TEST_P(ReplaceWrite, ATemporaryThatCannotBeClearedFailsAndKeepsTheOld) {
    makeDirs(ownTemp + "/inside"); // a folder with something in it: no unlink takes it
    errno = 0;
    EXPECT_EQ(GetParam().write(dir, target), 0);
    // Linux reports EISDIR when unlink meets a folder. The caller must see the reason for that
    // first obstacle, not one set by later clean-up.
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(readText(target), "old bytes");
}

// Only the writer's own name matters: what is stuck under another name
// does not stop it.
TEST_P(ReplaceWrite, AnUnremovableLeftoverOfAnEarlierVersionDoesNotBlock) {
    makeDirs(temp + "/inside");
    EXPECT_EQ(GetParam().write(dir, target), 1);
    EXPECT_EQ(readText(target), "new bytes");
    EXPECT_EQ(fileKind(temp), "other");
}

// Temporaries that a killed writer left go with the next write of the same
// target; one whose writer still runs may yet be renamed and stays, and so
// does every name that is not a temporary of this target.
TEST_P(ReplaceWrite, TemporariesOfEndedWritersGoThoseOfRunningOnesStay) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t running = fork();
    if (running == 0) {
        char c;
        // The child also holds a copy of the write end. Unless it is closed, the read below never
        // sees the end of the pipe and the test's final wait would hang.
        close(ready[1]);
        read(ready[0], &c, 1); // until the test closes its end
        _exit(0);
    }
    close(ready[0]);
    pid_t ended = endedProcess();
    writeText(outside, "outside, untouched");
    std::string endedLink = tempOf(target, endedProcess());
    ASSERT_EQ(symlink(outside.c_str(), endedLink.c_str()), 0);
    const std::string gone[] = {tempOf(target, ended), temp};
    // The first name belongs to a live process. The others differ from a real temporary of this
    // target by a leading zero in the number, by extra text at the end, or by the name of another
    // file.
    const std::string kept[] = {
        tempOf(target, running),
        target + ".0" + std::to_string(ended) + ".tmp", // not a name the writer makes
        target + "." + std::to_string(ended) + ".tmp.keep",
        kit + "/other.dat." + std::to_string(ended) + ".tmp",
    };
    for (const std::string &name : gone) writeText(name, "half");
    for (const std::string &name : kept) writeText(name, "half, still being written");
    EXPECT_EQ(GetParam().write(dir, target), 1);
    // Closing the last write end is what lets the running child finish, so it has to come before
    // the wait. The replace above must happen while that child is still alive.
    close(ready[1]);
    waitpid(running, nullptr, 0);
    EXPECT_EQ(readText(target), "new bytes");
    for (const std::string &name : gone) EXPECT_EQ(fileKind(name), "none") << name;
    EXPECT_EQ(fileKind(endedLink), "none");
    EXPECT_EQ(readText(outside), "outside, untouched") << "the link went, not what it led to";
    for (const std::string &name : kept)
        EXPECT_EQ(readText(name), "half, still being written") << name;
}

TEST_P(ReplaceWrite, AFailedWriteKeepsTheOldAndLeavesNoTemporary) {
    // As on a full disk: a file size limit fails the write part way (root
    // is not stopped by folder permissions, so they cannot show it).
    Replacer r = GetParam();
    std::string big(64 * 1024, 'x');
    auto attempt = [&] {
        // By default SIGXFSZ ends the process. When it is ignored, the write returns with EFBIG,
        // and the clean-up under test gets to run.
        signal(SIGXFSZ, SIG_IGN);
        // The source is written before the limit is set; afterwards its 64 KiB would not fit
        // either.
        writeText(dir.at("source"), big);
        struct rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The writers in the table bring just nine bytes, which the 4,096-byte limit would let
        // through, so the functions are called directly with the large data. The first letter of
        // the name tells "ReplaceAll" from "CopyReplace".
        int ok = r.name[0] == 'R' ? fileReplaceAll(target.c_str(), big.data(), (int)big.size())
                                  : fileCopyReplace(dir.at("source").c_str(), target.c_str());
        // errno is saved at once, as the checks that follow make system calls that may overwrite
        // it.
        int reason = errno;
        // The temporary's name is built again here because the attempt runs in a child with its
        // own process id; the name stored by SetUp carries the parent's. Status 3 means that at
        // least one condition failed.
        exit(ok == 0 && reason == EFBIG && readText(target) == "old bytes" &&
                     fileKind(tempOf(target, getpid())) == "none"
                 ? 0
                 : 3);
    };
    // The attempt lowers the hard limit too, which an unprivileged process cannot raise again, so
    // it runs in a child that ends with it.
    EXPECT_EXIT(attempt(), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Writers, ReplaceWrite, ::testing::ValuesIn(kReplacers),
                         [](const ::testing::TestParamInfo<Replacer> &i) {
                             return std::string(i.param.name);
                         });

// Failures that tell their reason, each made by a change to the kit folder
// (target: kit/saved_state.dat, which holds "old bytes").
struct Reason {
    const char *name;
    void (*prepare)(const std::string &kit);
    int (*write)(const std::string &kit);
    int expected;
};

int replaceState(const std::string &kit) {
    return fileReplaceAll((kit + "/saved_state.dat").c_str(), "new bytes", 9);
}

int copyOver(const std::string &kit) {
    return fileCopyReplace((kit + "/source").c_str(), (kit + "/saved_state.dat").c_str());
}

// A missing folder or source gives ENOENT, a folder at either end EISDIR and a fifo as source
// EINVAL. The lambdas capture nothing, because they have to convert to plain function pointers.
const Reason kReasons[] = {
    {"MissingFolder", [](const std::string &) {},
     [](const std::string &kit) {
         return fileReplaceAll((kit + "/none/saved_state.dat").c_str(), "new bytes", 9);
     },
     ENOENT},
    {"FolderAtTheTarget",
     [](const std::string &kit) {
         // The file makes way for a folder of the same name. A file cannot be renamed over a
         // folder, so this failure comes from the last step of the replace.
         unlink((kit + "/saved_state.dat").c_str());
         makeDirs(kit + "/saved_state.dat/inside");
     },
     replaceState, EISDIR},
    {"MissingSource", [](const std::string &) {}, copyOver, ENOENT},
    {"SourceIsAFolder", [](const std::string &kit) { makeDirs(kit + "/source"); }, copyOver,
     EISDIR},
    {"SourceIsAFifo", [](const std::string &kit) { mkfifo((kit + "/source").c_str(), 0644); },
     copyOver, EINVAL},
};

void PrintTo(const Reason &r, std::ostream *os) {
    *os << r.name;
}

struct ReplaceReason : ::testing::TestWithParam<Reason> {
    TestDir dir;
};

TEST_P(ReplaceReason, ErrnoTellsTheStepThatFailed) {
    std::string kit = dir.at("kit");
    makeDirs(kit);
    writeText(kit + "/saved_state.dat", "old bytes");
    GetParam().prepare(kit);
    errno = 0;
    EXPECT_EQ(GetParam().write(kit), 0);
    int reason = errno;
    EXPECT_EQ(reason, GetParam().expected) << strerror(reason);
    // The case with a folder at the target has no old file to compare; in the others it must still
    // hold its bytes.
    if (fileKind(kit + "/saved_state.dat") == "file") {
        EXPECT_EQ(readText(kit + "/saved_state.dat"), "old bytes");
    }
    EXPECT_EQ(fileKind(tempOf(kit + "/saved_state.dat", getpid())), "none");
    EXPECT_EQ(fileOpenFiles(), 0);
}

INSTANTIATE_TEST_SUITE_P(Failures, ReplaceReason, ::testing::ValuesIn(kReasons),
                         [](const ::testing::TestParamInfo<Reason> &i) {
                             return std::string(i.param.name);
                         });

// ---- two writers of one file -----------------------------------------------

// Counts kept in memory that the writers, the reader and the test share.
struct RaceTally {
    // Atomics are used because several processes update the counts at once, and stop is the test's
    // signal to the reader.
    std::atomic<int> stop;
    std::atomic<long> reads, short_, torn;
    std::atomic<int> failed[2];
};

constexpr int kRaceRounds = 3000;
// The length of every file the race writes; readOnce judges what it finds against it.
constexpr size_t kRaceLength = 8192;

// One whole file of either writer: the full length, all one writer's byte.
// Otherwise counts a short or a torn read.
void readOnce(const std::string &path, RaceTally *tally, std::vector<unsigned char> &buffer) {
    // Once open, the descriptor stays on the same file even if another is renamed over its name,
    // so a single read sees the work of one replace.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    size_t got = 0;
    if (fd >= 0) {
        ssize_t n;
        // A read may return less than was asked for, so the loop runs to the end of the file or
        // the end of the buffer.
        while (got < buffer.size() && (n = read(fd, &buffer[got], buffer.size() - got)) > 0)
            got += (size_t)n;
        close(fd);
    }
    tally->reads++;
    // A failed open leaves got at 0 and counts here as well, since the name must never be missing
    // during a replace. The buffer has one byte to spare, so a file that is too long gives 8,193
    // and is caught too.
    if (got != kRaceLength) {
        tally->short_++;
        return;
    }
    // A file that begins with one writer's byte must hold that byte 8,192 times; a mixture of A
    // and B counts as torn.
    unsigned char first = buffer[0];
    if ((first != 'A' && first != 'B') ||
        std::count(buffer.begin(), buffer.begin() + kRaceLength, first) != (long)kRaceLength)
        tally->torn++;
}

// Two processes replace one file over and over, as two runs of the program
// on one kit save its state, while a third reads it: every replace lands,
// and every read finds the whole of one of them.
TEST(ReplaceRace, TwoWritersNeverSpoilEachOthersFile) {
    TestDir dir;
    std::string target = dir.at("saved_state.dat");
    std::vector<unsigned char> first(kRaceLength, 'A');
    // The file must exist before the reader starts, or its first reads would be counted as short.
    ASSERT_EQ(fileReplaceAll(target.c_str(), first.data(), (int)kRaceLength), 1);
    // The mapping is made before the forks and is shared, so what the children count is visible
    // here. Ordinary memory would be copied, and their counts would be lost.
    void *shared =
        mmap(nullptr, sizeof(RaceTally), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    RaceTally *tally = new (shared) RaceTally{};
    fflush(stdout);
    pid_t reader = fork();
    if (reader == 0) {
        std::vector<unsigned char> buffer(kRaceLength + 1);
        while (!tally->stop) readOnce(target, tally, buffer);
        _exit(0);
    }
    pid_t writers[2];
    for (int w = 0; w < 2; w++) {
        writers[w] = fork();
        if (writers[w] == 0) {
            // Writer 0 fills its file with 'A' and writer 1 with 'B', the two bytes that readOnce
            // accepts.
            std::vector<unsigned char> bytes(kRaceLength, (unsigned char)('A' + w));
            for (int round = 0; round < kRaceRounds; round++)
                if (!fileReplaceAll(target.c_str(), bytes.data(), (int)kRaceLength))
                    tally->failed[w]++;
            _exit(0);
        }
    }
    int status[2];
    for (int w = 0; w < 2; w++) waitpid(writers[w], &status[w], 0);
    // The reader is stopped only after both writers have ended, so it keeps reading throughout the
    // race. Its counts are examined once it has been reaped and can no longer change them.
    tally->stop = 1;
    waitpid(reader, nullptr, 0);
    for (int w = 0; w < 2; w++) {
        EXPECT_TRUE(WIFEXITED(status[w]) && WEXITSTATUS(status[w]) == 0) << "writer " << w;
        EXPECT_EQ(tally->failed[w].load(), 0) << "failed replaces of writer " << w;
    }
    // Without a single read, the zero counts below would prove nothing.
    EXPECT_GT(tally->reads.load(), 0);
    EXPECT_EQ(tally->short_.load(), 0) << "short reads of " << tally->reads.load();
    EXPECT_EQ(tally->torn.load(), 0) << "torn reads of " << tally->reads.load();
    std::vector<unsigned char> buffer(kRaceLength + 1);
    // The counts start again from zero so that the last check speaks only for the file left behind
    // after the race.
    tally->reads = tally->short_ = tally->torn = 0;
    readOnce(target, tally, buffer);
    EXPECT_EQ(tally->short_ + tally->torn, 0) << "the file the writers left";
    EXPECT_EQ(sortedNames(dir.path), (std::vector<std::string>{".", "..", "saved_state.dat"}))
        << "no temporary stays";
    munmap(shared, sizeof(RaceTally));
}

// ---- files that are not regular files --------------------------------------

// Each makes something under the name that a reader must take for missing.
struct NotAFile {
    const char *name;
    std::function<void(const std::string &)> make;
};

// Opening a fifo for reading can wait for a writer, and reading /dev/zero never reaches an end.
// The links show that what counts is the kind of file a name leads to.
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

// Line callback for tokParseFile; user must point to an int, which goes up by one per call.
void countLine(void *user) {
    ++*(int *)user;
}

// Every reader refuses the name at once. A reader that blocks or never ends
// is ended by the alarm, which fails the case instead of hanging the run.
TEST_P(NotRegular, EveryReaderTakesItForMissingWithoutWaiting) {
    std::string path = dir.at("database.tcl");
    GetParam().make(path);
    // A failed assertion inside make returns only from that lambda, so the test has to look for it
    // here before going on.
    ASSERT_FALSE(HasFatalFailure());
    auto readAll = [&] {
        // SIGALRM is not handled, so after five seconds it kills the child, which then does not
        // count as an exit with status 0.
        alarm(5);
        // Each reader that accepts the name sets a bit of its own, so the exit status tells which
        // ones did: 5, for example, is fileOpen (1) and fileReadAll (4). With 64 for slots left
        // open and 128 for the identity, the eight bits of an exit status are used up.
        int wrong = 0, size = 0, lines = 0;
        int h = fileOpen(path.c_str(), "rb");
        if (h >= 0) wrong |= 1, fileClose(h);
        if (fileExists(path.c_str())) wrong |= 2;
        unsigned char *all = fileReadAll(path.c_str(), &size);
        if (all) wrong |= 4, free(all);
        if (tokParseFile(path.c_str(), "#", 1, countLine, &lines) || lines) wrong |= 8;
        // nivoReadTGA is handed writable text, so it gets a copy and path stays intact for the
        // comparison with the message.
        std::string tga = path;
        const char *message = nullptr;
        TgaImage *image = nivoReadTGA(&tga[0], &message);
        // Refusing the image is not enough: the reader must also supply a message that names the
        // path exactly as given.
        if (image || !message || std::string(message) != "cannot open TGA file: " + path)
            wrong |= 16;
        nivoFreeTGA(image);
        if (fileCopyReplace(path.c_str(), dir.at("copy").c_str())) wrong |= 32;
        PlatFileId id;
        if (fileIdentity(path.c_str(), &id)) wrong |= 128;
        exit(wrong | (fileOpenFiles() ? 64 : 0));
    };
    EXPECT_EXIT(readAll(), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, NotRegular, ::testing::ValuesIn(kNotFiles),
                         [](const ::testing::TestParamInfo<NotAFile> &i) {
                             return std::string(i.param.name);
                         });

// The counterpart to the cases above: a link as such is no reason to refuse, as long as it leads
// to a regular file.
TEST_F(FileTest, ALinkToARegularFileStillReads) {
    writeText(dir.at("real.tcl"), "points 1\n");
    ASSERT_EQ(symlink(dir.at("real.tcl").c_str(), dir.at("link.tcl").c_str()), 0);
    std::string link = dir.at("link.tcl");
    EXPECT_EQ(fileExists(link.c_str()), 1);
    int size = 0;
    unsigned char *all = fileReadAll(link.c_str(), &size);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(std::string((char *)all, (size_t)size), "points 1\n");
    free(all);
    int lines = 0;
    EXPECT_EQ(tokParseFile(link.c_str(), "#", 1, countLine, &lines), 1);
    EXPECT_EQ(lines, 1);
}

} // namespace
