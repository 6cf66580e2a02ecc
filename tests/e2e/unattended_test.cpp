// The program itself, started on the demo kit as a user would start it, with
// TESSARY_EXIT_AFTER_LOAD set: it loads the kit's first scene and ends by
// itself with code 0, saying so on the console, and also when its console is
// a pipe that nobody reads any more.
#include "tests/e2e/unattended.h"
#include "tests/support/testfs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Starts the program on the demo kit with its console going to out, or,
// when out is empty, into a pipe whose reader has already gone (as with
// "tessary | head -1" once head has its line). Gives the status it ended
// with, or -1 (after killing it) when it did not end by itself.
int runUnattended(const std::string &out) {
    UnattendedEnvironment env;

    int console[2] = {-1, -1};
    if (out.empty() && pipe2(console, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, TESSARY_KIT_DIR);
    if (out.empty())
        posix_spawn_file_actions_adddup2(&actions, console[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // SIGPIPE at its default, as a shell starts the program, even when
    // whatever runs the tests ignores it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    std::string program = TESSARY_PROGRAM;
    char *argv[] = {&program[0], nullptr};
    pid_t pid;
    int started = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, env.envp());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (out.empty()) close(console[0]), close(console[1]);
    if (started != 0) return -1;

    // A generous bound: the program ends long before it unless it hangs.
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 1200 && done == 0; i++) {
        done = waitpid(pid, &status, WNOHANG);
        if (done == 0) usleep(100 * 1000);
    }
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return status;
}

TEST(Unattended, TheProgramEndsByItselfOnceTheKitIsLoaded) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
    TestDir dir;
    std::string out = dir.at("console.txt");
    int status = runUnattended(out);
    ASSERT_NE(status, -1) << "the program did not end by itself\n" << readText(out);
    ASSERT_TRUE(WIFEXITED(status)) << readText(out);
    EXPECT_EQ(WEXITSTATUS(status), 0) << readText(out);
    std::string console = readText(out);
    EXPECT_NE(console.find("Tessary (Falvane) v6.2"), std::string::npos) << console;
    EXPECT_NE(console.find("Loaded: exiting (TESSARY_EXIT_AFTER_LOAD)"), std::string::npos)
        << console;
}

// Every console line then fails to be written, from the first on.
TEST(Unattended, AConsoleWhoseReaderHasGoneDoesNotEndTheProgram) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
    int status = runUnattended("");
    ASSERT_NE(status, -1) << "the program did not end by itself";
    EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
