// The generator itself: a run over an existing kit keeps what is not its
// own (the saved state, a user's files), and two runs write the same bytes.
#include "tests/kit/kit_support.h"

#include "tests/support/testfs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char **environ;

namespace {

// The generator's exit status, or -1 when it could not be started or did not
// exit by itself. A null output runs it without one.
int runKitgen(const char *output) {
    std::string program = TESSARY_KITGEN;
    char *argv[] = {&program[0], const_cast<char *>(output), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Kitgen, KeepsForeignFilesAndWritesTheSameBytesEachTime) {
    TestDir dir;
    std::string first = dir.at("first"), second = dir.at("second");
    // A kit folder in use: a saved state and a picture of the user's own.
    makeDirs(first + "/falvane/textures");
    makeDirs(second);
    std::vector<unsigned char> state = {1, 5, 2, 1, 1, 1, 0};
    writeBytes(first + "/falvane/saved_state.dat", state);
    std::vector<unsigned char> mine = tgaSolid(128, 128, 24, 10, 200, 30);
    writeBytes(first + "/falvane/textures/my_green.tga", mine);

    ASSERT_EQ(runKitgen(first.c_str()), 0);
    ASSERT_EQ(runKitgen(second.c_str()), 0);
    EXPECT_EQ(fileBytes(first + "/falvane/saved_state.dat"), state);
    EXPECT_EQ(fileBytes(first + "/falvane/textures/my_green.tga"), mine);

    std::vector<std::string> a = filesBelow(first), b = filesBelow(second);
    // The build's kit holds the same files (and perhaps a user's state).
    for (const std::string &rel : b) EXPECT_TRUE(isFile(kitPath(rel))) << rel;
    b.push_back("falvane/saved_state.dat");
    b.push_back("falvane/textures/my_green.tga");
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b) << "the two runs wrote different files";
    for (const std::string &rel : filesBelow(second))
        EXPECT_TRUE(fileBytes(first + "/" + rel) == fileBytes(second + "/" + rel))
            << rel << " differs";
}

TEST(Kitgen, RefusesToRunWithoutAnOutputFolder) {
    int status = runKitgen(nullptr);
    ASSERT_GE(status, 0) << "kitgen did not start or did not exit";
    EXPECT_NE(status, 0);
}

} // namespace
