#include "app/app.h"

#include "core/file.h"
#include "core/tok.h"
#include "tests/support/testfs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <string>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The temporary under which this process replaces the kit's state file.
std::string ownTemporary(const std::string &kit) {
    return kit + "/saved_state.dat." + std::to_string(getpid()) + ".tmp";
}

std::string record(const std::string &key, int count) {
    std::string line = "{ {" + key + "} " + key;
    for (int i = 0; i < 12; i++) line += " x";
    return line + " " + std::to_string(count) + "\n";
}

// The kit R with A (A1, A2) and B, read from a kit folder of its own; the
// application's folders point at the scratch folder.
struct SavedState : ::testing::Test {
    TestDir dir;
    void SetUp() override {
        makeDirs(dir.at("falvane"));
        writeText(dir.at("falvane/database.tcl"), record("R", 2) + record("A", 2) +
                                                      record("A1", 0) + record("A2", 0) +
                                                      record("B", 0));
        readTree();
    }
    void readTree() {
        app.modelFolder = dir.path.c_str();
        app.appFolder = dir.path.c_str();
        appFreeRecords(app.root);
        app.root = nullptr;
        appStartDatabase();
        tokParseFile(appKitPath("database.tcl"), "#", 1, appDatabaseLine, &app);
        ASSERT_NE(app.root, nullptr);
    }
    void TearDown() override {
        app.modelFolder = ".";
        app.appFolder = ".";
    }
    KitRecord *rec(const char *key) { return appFindRecord(&app, key); }
    std::vector<unsigned char> file() {
        std::string s = readText(dir.at("falvane/saved_state.dat"));
        return std::vector<unsigned char>(s.begin(), s.end());
    }
    void writeState(const std::vector<unsigned char> &bytes) {
        writeBytes(dir.at("falvane/saved_state.dat"), bytes);
    }
};

TEST_F(SavedState, BytesOfTheExampleTree) {
    app.difficulty = 2;
    rec("A1")->placed = rec("A2")->placed = rec("A")->placed = 1;
    ASSERT_EQ(appSaveState(), 1);
    EXPECT_EQ(file(), (std::vector<unsigned char>{1, 5, 2, 1, 1, 1, 0}));
    EXPECT_FALSE(fileExists(dir.at("falvane/saved_state.dat.tmp").c_str()));
    EXPECT_FALSE(fileExists(ownTemporary(dir.at("falvane")).c_str()));
}

TEST_F(SavedState, ReadBackIntoAFreshTree) {
    writeState({1, 5, 2, 1, 1, 1, 0});
    readTree();
    app.difficulty = 0;
    appLoadState();
    EXPECT_EQ(app.difficulty, 2);
    EXPECT_EQ(rec("A1")->placed, 1);
    EXPECT_EQ(rec("A2")->placed, 1);
    EXPECT_EQ(rec("A")->placed, 1);
    EXPECT_EQ(rec("B")->placed, 0);
    EXPECT_EQ(app.root->placed, 0);
}

TEST_F(SavedState, StoredDifficultyIsTakenAsIs) {
    writeState({1, 7, 7, 0, 0, 0, 0});
    appLoadState();
    EXPECT_EQ(app.difficulty, 7);
}

// A state file to read, and whether it is to be taken.
struct StateFile {
    const char *name;
    std::vector<unsigned char> bytes;
    bool read = false;
};

void PrintTo(const StateFile &c, std::ostream *os) {
    *os << c.name;
}

class BadStates : public SavedState, public ::testing::WithParamInterface<StateFile> {};

TEST_P(BadStates, ChangeNothing) {
    writeState(GetParam().bytes);
    app.difficulty = 2;
    appLoadState();
    EXPECT_EQ(app.difficulty, 2);
    for (const char *k : {"A", "A1", "A2", "B"}) EXPECT_EQ(rec(k)->placed, 0) << k;
}

INSTANTIATE_TEST_SUITE_P(Files, BadStates,
                         ::testing::Values(StateFile{"wrongSum", {1, 6, 2, 1, 1, 1, 0}},
                                           StateFile{"version2", {2, 5, 2, 1, 1, 1, 0}},
                                           // Valid sum and version, but written for a smaller tree.
                                           StateFile{"short", {1, 4, 3, 1}},
                                           StateFile{"tiny", {1, 0}}, StateFile{"empty", {}}),
                         [](const ::testing::TestParamInfo<StateFile> &i) {
                             return std::string(i.param.name);
                         });

// Files with a right version and sum around the length of the example tree,
// n + 2 = 7 bytes: one flag short of the tree is ignored whole; one byte past
// it is read, the flags of the tree taken from the front.
class StateLengths : public SavedState, public ::testing::WithParamInterface<StateFile> {};

TEST_P(StateLengths, OnlyAFileCoveringTheTreeIsRead) {
    writeState(GetParam().bytes);
    app.difficulty = 1;
    appLoadState();
    if (GetParam().read) {
        EXPECT_EQ(app.difficulty, 3);
        EXPECT_EQ(rec("A1")->placed, 1);
        EXPECT_EQ(rec("A2")->placed, 0);
        EXPECT_EQ(rec("A")->placed, 1);
        EXPECT_EQ(rec("B")->placed, 1);
    } else {
        EXPECT_EQ(app.difficulty, 1);
        for (const char *k : {"A", "A1", "A2", "B"}) EXPECT_EQ(rec(k)->placed, 0) << k;
    }
    EXPECT_EQ(app.root->placed, 0);
}

INSTANTIATE_TEST_SUITE_P(AroundTheTree, StateLengths,
                         ::testing::Values(StateFile{"exact", {1, 6, 3, 1, 0, 1, 1}, true},
                                           StateFile{"oneShort", {1, 5, 3, 1, 0, 1}, false},
                                           StateFile{"oneLong", {1, 7, 3, 1, 0, 1, 1, 1}, true}),
                         [](const ::testing::TestParamInfo<StateFile> &i) {
                             return std::string(i.param.name);
                         });

// A large state file: the example tree's seven bytes, the sum of the first
// taken over the whole file, then zeros (a hole, which costs no disk) up to
// the file's size, and a last byte. Zeros add nothing to the sum.
struct LargeState {
    const char *name;
    long long size;
    unsigned char sum, last;
    bool read;
};

void PrintTo(const LargeState &c, std::ostream *os) {
    *os << c.name;
}

// What a load in a child process restored, and the child's peak memory.
struct ChildLoad {
    int difficulty = -1, flags = -1; // flags: A1, A2, A, B as bits 3 to 0
    long peakKb = 0;
};

class LargeStates : public SavedState, public ::testing::WithParamInterface<LargeState> {
  protected:
    void plant(const std::vector<unsigned char> &head, long long size, unsigned char last) {
        writeState(head);
        std::string path = dir.at("falvane/saved_state.dat");
        ASSERT_EQ(truncate(path.c_str(), (off_t)size), 0);
        FILE *f = fopen(path.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fseeko(f, (off_t)(size - 1), SEEK_SET), 0);
        ASSERT_EQ(fputc(last, f), last);
        ASSERT_EQ(fclose(f), 0);
    }
    ChildLoad loadInAChild() {
        app.difficulty = 1;
        fflush(stdout);
        pid_t child = fork();
        if (child == 0) {
            appLoadState();
            int flags = 0;
            for (const char *k : {"A1", "A2", "A", "B"}) flags = flags * 2 + (rec(k)->placed & 1);
            _exit(app.difficulty * 16 + flags);
        }
        ChildLoad result;
        int status = 0;
        struct rusage usage;
        if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status))
            return result;
        result.difficulty = WEXITSTATUS(status) / 16;
        result.flags = WEXITSTATUS(status) % 16;
        result.peakKb = usage.ru_maxrss;
        return result;
    }
};

TEST_P(LargeStates, AreSummedWholeInLittleMemory) {
    const LargeState &c = GetParam();
    writeState({1, 6, 3, 1, 0, 1, 1});
    ChildLoad small = loadInAChild();
    ASSERT_EQ(small.difficulty, 3) << "the seven-byte file is read";

    plant({1, c.sum, 3, 1, 0, 1, 1}, c.size, c.last);
    ChildLoad large = loadInAChild();
    if (c.read) {
        EXPECT_EQ(large.difficulty, 3);
        EXPECT_EQ(large.flags, 0xB) << "A1, A and B placed, A2 not";
    } else {
        EXPECT_EQ(large.difficulty, 1);
        EXPECT_EQ(large.flags, 0);
    }
    // Reading the whole file into memory would add its size to the peak.
    EXPECT_LT(large.peakKb - small.peakKb, 16 * 1024)
        << "peak " << large.peakKb << " KiB against " << small.peakKb << " KiB";
}

INSTANTIATE_TEST_SUITE_P(
    HalfAGigabyte, LargeStates,
    ::testing::Values(LargeState{"zerosAfterTheTree", 512LL << 20, 6, 0, true},
                      // The last byte counts: the sum of the first seven alone is wrong.
                      LargeState{"sumCoversTheLastByte", 512LL << 20, 7, 1, true},
                      LargeState{"sumMissesTheLastByte", 512LL << 20, 6, 1, false},
                      // Past 2 GiB no state file is taken, whatever its sum.
                      LargeState{"overTwoGigabytes", (2LL << 30) + 8, 6, 0, false}),
    [](const ::testing::TestParamInfo<LargeState> &i) { return std::string(i.param.name); });

TEST_F(SavedState, SingleRecordKitIsThreeBytes) {
    writeText(dir.at("falvane/database.tcl"), record("Solo", 0));
    readTree();
    app.difficulty = 3;
    ASSERT_EQ(appSaveState(), 1);
    EXPECT_EQ(file(), (std::vector<unsigned char>{1, 3, 3}));
}

TEST_F(SavedState, KitTooLargeIsNotSavedAndOldFileStays) {
    std::string db = record("R", 1100);
    for (int i = 0; i < 1100; i++) db += record("p" + std::to_string(i), 0);
    writeText(dir.at("falvane/database.tcl"), db);
    readTree();
    ASSERT_EQ(appRecordCount(app.root), 1101);
    writeState({1, 5, 2, 1, 1, 1, 0});
    testing::internal::CaptureStdout();
    EXPECT_EQ(appSaveState(), 0);
    EXPECT_EQ(appSaveState(), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("Progress not saved"), out.rfind("Progress not saved")) << "said once";
    EXPECT_NE(out.find("Progress not saved"), std::string::npos);
    EXPECT_EQ(file(), (std::vector<unsigned char>{1, 5, 2, 1, 1, 1, 0}));
}

// Limits the size of every file this process writes; past it a write fails
// instead of raising SIGXFSZ. Pipes have no such limit, which is why the
// console is read through one while a save is made to fail this way.
void limitFileSize(rlim_t bytes) {
    signal(SIGXFSZ, bytes == RLIM_INFINITY ? SIG_DFL : SIG_IGN);
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

// Standard output through a pipe, from the start until stop() gives back
// what was printed (less than a pipe holds).
struct ConsolePipe {
    int saved = -1, ends[2] = {-1, -1};
    void start() {
        fflush(stdout);
        ASSERT_EQ(pipe(ends), 0);
        saved = dup(1);
        dup2(ends[1], 1);
        close(ends[1]);
    }
    std::string stop() {
        fflush(stdout);
        dup2(saved, 1);
        close(saved);
        std::string out;
        char buf[512];
        ssize_t n;
        while ((n = read(ends[0], buf, sizeof buf)) > 0) out.append(buf, (size_t)n);
        close(ends[0]);
        return out;
    }
};

// Ways in which the kit folder refuses a new state file, each with its
// repair. Permissions do not stop root, so as root the read-only folder is
// tried by a child process that has given up root for an unprivileged user.
struct SaveFailure {
    const char *name;
    void (*breakIt)(const std::string &kit); // before every save that is to fail
    void (*repair)(const std::string &kit);
    bool needsUnprivileged;
};

void PrintTo(const SaveFailure &c, std::ostream *os) {
    *os << c.name;
}

// The user "nobody" of most systems; any user without privileges serves.
const uid_t kUnprivileged = 65534;

// Hands every file below folder to the unprivileged user.
void giveToUnprivileged(const std::string &folder) {
    namespace fs = std::filesystem;
    ASSERT_EQ(chown(folder.c_str(), kUnprivileged, kUnprivileged), 0) << folder;
    for (auto &e : fs::recursive_directory_iterator(folder))
        ASSERT_EQ(lchown(e.path().c_str(), kUnprivileged, kUnprivileged), 0) << e.path();
}

// Runs body in a forked child that has dropped root for the unprivileged
// user; the child's failed checks print as usual, and its exit status tells
// the parent whether there were any.
void runUnprivileged(const std::string &folder, const std::function<void()> &body) {
    giveToUnprivileged(folder);
    fflush(stdout);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int dropped = setgroups(0, nullptr) == 0 && setgid(kUnprivileged) == 0 &&
                      setuid(kUnprivileged) == 0 && setuid(0) != 0;
        EXPECT_TRUE(dropped) << "root could not be given up";
        EXPECT_EQ(access(folder.c_str(), R_OK | W_OK | X_OK), 0)
            << folder << " is out of reach of the unprivileged user";
        if (dropped && !::testing::Test::HasFailure()) body();
        fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the unprivileged child failed (see its messages above), status " << status;
}

class FailingSaves : public SavedState, public ::testing::WithParamInterface<SaveFailure> {
  protected:
    void failThenRecover() {
        const std::vector<unsigned char> old = {1, 5, 2, 1, 1, 1, 0};
        writeState(old);
        rec("A1")->placed = rec("A2")->placed = rec("A")->placed = rec("B")->placed = 1;
        app.difficulty = 2;
        std::string kit = dir.at("falvane");
        std::string path = kit + "/saved_state.dat";

        ConsolePipe console;
        console.start();
        for (int i = 0; i < 2; i++) {
            GetParam().breakIt(kit);
            EXPECT_EQ(appSaveState(), 0) << "save " << i;
        }
        GetParam().repair(kit);
        std::string out = console.stop();
        EXPECT_EQ(out, "Cannot save progress to " + path + "\n") << "said once, at the first";
        EXPECT_EQ(file(), old) << "the old file stays whole";

        testing::internal::CaptureStdout();
        EXPECT_EQ(appSaveState(), 1);
        EXPECT_EQ(appSaveState(), 1);
        out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, "Progress saved again to " + path + "\n")
            << "said once, when it works again";
        EXPECT_EQ(file(), (std::vector<unsigned char>{1, 6, 2, 1, 1, 1, 1}));
    }
};

TEST_P(FailingSaves, SayTheFirstFailureAndTheRecoveryOnceAndKeepTheOldFile) {
    if (GetParam().needsUnprivileged && geteuid() == 0)
        runUnprivileged(dir.path, [this] { failThenRecover(); });
    else
        failThenRecover();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FailingSaves,
    ::testing::Values(
        // The temporary file cannot be made: the name that this process
        // writes it under is taken by a folder that is not empty, so it is
        // not removed either.
        SaveFailure{"noRoomForTheNewFile",
                    [](const std::string &kit) { makeDirs(ownTemporary(kit) + "/keep"); },
                    [](const std::string &kit) { std::filesystem::remove_all(ownTemporary(kit)); },
                    false},
        // The new file is made, but its bytes do not fit: a file-size limit
        // of 3 bytes stands for a full disk (the write fails with EFBIG).
        SaveFailure{"fullDisk", [](const std::string &) { limitFileSize(3); },
                    [](const std::string &) { limitFileSize(RLIM_INFINITY); }, false},
        SaveFailure{"readOnlyFolder", [](const std::string &kit) { chmod(kit.c_str(), 0555); },
                    [](const std::string &kit) { chmod(kit.c_str(), 0755); }, true}),
    [](const ::testing::TestParamInfo<SaveFailure> &i) { return std::string(i.param.name); });

TEST_F(SavedState, ClearPackUnpackWalkPostOrder) {
    rec("A2")->placed = 1;
    rec("B")->placed = 1;
    unsigned char buf[8] = {};
    EXPECT_EQ(appPackPlaced(app.root, buf), 5);
    EXPECT_EQ(std::vector<unsigned char>(buf, buf + 5),
              (std::vector<unsigned char>{0, 1, 0, 1, 0}));
    appClearPlaced(app.root);
    for (const char *k : {"A", "A1", "A2", "B"}) EXPECT_EQ(rec(k)->placed, 0);
    unsigned char in[4] = {1, 0, 1, 1};
    EXPECT_EQ(appUnpackPlaced(app.root->firstChild, in), 4);
    EXPECT_EQ(rec("A1")->placed, 1);
    EXPECT_EQ(rec("A2")->placed, 0);
    EXPECT_EQ(rec("A")->placed, 1);
    EXPECT_EQ(rec("B")->placed, 1);
}

} // namespace
