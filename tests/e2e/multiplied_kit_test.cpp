// The program itself on kits that multiply one small model or one picture:
// a thousand parts that all load one tree that doubles at every level,
// trees whose two thousand leaves show one colour-keyed picture or one cube
// map, and a bar of two hundred part buttons that show one large icon. Each ends by itself once its
// first scene is loaded (TESSARY_EXIT_AFTER_LOAD), with its peak memory within a bound; a run that
// passes the bound, or does not end, is killed and fails.
#include "tests/e2e/unattended.h"
#include "tests/support/testfs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
const int kSlower = 4; // the program carries the sanitizer: more time and memory
#else
const int kSlower = 1;
#endif

std::string linkLine(const std::string &name) {
    return "child " + name + " 0 0 0 1 1 1 x0 y0 z0\n";
}

// A square 24-bit picture of one grey, top row first.
void writePicture(const std::string &path, int size) {
    std::vector<unsigned char> bytes(18 + (size_t)size * size * 3, 0x80);
    for (int i = 0; i < 18; i++) bytes[i] = 0;
    bytes[2] = 2;
    bytes[12] = (unsigned char)(size & 255), bytes[13] = (unsigned char)(size >> 8);
    bytes[14] = (unsigned char)(size & 255), bytes[15] = (unsigned char)(size >> 8);
    bytes[16] = 24, bytes[17] = 0x20;
    writeBytes(path, bytes);
}

struct Multiplied {
    const char *name;
    int parts;        // parts of the root, all of one key
    int levels;       // the loose model doubles at each
    const char *leaf; // what the last level's layer shows: "", "keyed" or "cube"
    long long maxMegabytes;
    int seconds; // a bound against a hang, not a measure
    int icon;    // the parts' button picture, this many pixels square; 0: none
};

void PrintTo(const Multiplied &c, std::ostream *os) {
    *os << c.name;
}

// The demo kit copied to root, its root assembly replaced by the case's parts.
void writeKit(const std::string &root, const Multiplied &c) {
    fs::copy(TESSARY_KIT_DIR, root, fs::copy_options::recursive);
    std::string kit = root + "/falvane/";
    fs::remove(kit + "saved_state.dat");
    std::string database =
        "{ {Many} falvane  0 0 0  1 1 1  0 0 0  1 1 1  " + std::to_string(c.parts) + " }\n";
    for (int i = 0; i < c.parts; i++)
        database += "  { {Part} many  0 0 0  1 1 1  0 0 0  1 1 1  0 }\n";
    writeText(kit + "database.tcl", database);
    writeText(kit + "l_many.mod", linkLine("d1") + linkLine("d1"));
    for (int level = 1; level < c.levels; level++) {
        std::string next = "d" + std::to_string(level + 1);
        writeText(kit + "d" + std::to_string(level) + ".mod", linkLine(next) + linkLine(next));
    }
    std::string shows;
    if (std::string(c.leaf) == "keyed") {
        writePicture(kit + "leaf.tga", 1024);
        shows = "image 1 leaf.tga smooth x y\ninvisible 1 1 1 1\n";
    } else if (std::string(c.leaf) == "cube") {
        for (const char *face : {"right", "left", "back", "front", "top", "bottom"})
            writePicture(kit + "sky_" + face + ".tga", 512);
        shows = "image 1 sky cubemap 0.65\n";
    }
    // Without the splash (a small device's start) the parts bar is built
    // before the unattended end.
    if (c.icon) writePicture(kit + "nivo/many.tga", c.icon);
    writeText(kit + "d" + std::to_string(c.levels) + ".mod",
              "points\n1 0 0 0\n2 1 0 0\n3 0 1 0\nlayer skin 1 1 1 singlesided\n" + shows +
                  "triangles\n0 1 2 3\n");
}

// The peak resident memory of a running process in kilobytes, 0 once gone.
long long peakKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return atoll(line.c_str() + 6);
    return 0;
}

class MultipliedKit : public ::testing::TestWithParam<Multiplied> {};

TEST_P(MultipliedKit, LoadsWithinItsMemoryAndEndsByItself) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const Multiplied &c = GetParam();
    TestDir dir;
    std::string root = dir.at("kit");
    writeKit(root, c);

    UnattendedEnvironment env;
    std::string console = dir.at("console.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, root.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, console.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string program = TESSARY_PROGRAM, device = "-ipad";
    char *argv[] = {&program[0], c.icon ? &device[0] : nullptr, nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, env.envp()), 0);
    posix_spawn_file_actions_destroy(&actions);

    const long long limit = c.maxMegabytes * 1024 * kSlower;
    int status = 0;
    struct rusage usage = {};
    pid_t done = 0;
    long long peak = 0;
    int ticks = c.seconds * kSlower * 10;
    for (int i = 0; i < ticks && done == 0; i++) {
        done = wait4(pid, &status, WNOHANG, &usage);
        if (done) break;
        peak = std::max(peak, peakKilobytes(pid));
        if (peak > limit) break;
        usleep(100 * 1000);
    }
    if (done == 0) {
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
    }
    peak = std::max(peak, (long long)usage.ru_maxrss);
    std::string log = readText(console);
    ASSERT_NE(done, 0) << (peak > limit ? "killed past the memory bound: " : "did not end: ")
                       << peak / 1024 << " MB\n"
                       << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    EXPECT_NE(log.find("Loaded: exiting (TESSARY_EXIT_AFTER_LOAD)"), std::string::npos) << log;
    EXPECT_LE(peak, limit) << peak / 1024 << " MB";
}

INSTANTIATE_TEST_SUITE_P(
    Kits, MultipliedKit,
    ::testing::Values(Multiplied{"aThousandPartsOfOneDoublingTree", 1000, 30, "", 1500, 240, 0},
                      Multiplied{"twoThousandLeavesOfOneKeyedPicture", 1, 11, "keyed", 600, 60, 0},
                      Multiplied{"twoThousandLeavesOfOneCubeMap", 1, 11, "cube", 600, 60, 0},
                      Multiplied{"twoHundredPartButtonsOfOneBigIcon", 200, 1, "", 1000, 60, 2048}),
    [](const ::testing::TestParamInfo<Multiplied> &info) { return std::string(info.param.name); });

} // namespace
