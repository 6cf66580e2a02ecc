// The program itself, started on the demo kit as a user would start it, with
// TESSARY_EXIT_AFTER_LOAD set: it loads the kit's first scene and ends by
// itself with code 0, saying so on the console.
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

extern char **environ;

namespace {

TEST(Unattended, TheProgramEndsByItselfOnceTheKitIsLoaded) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
    TestDir dir;
    std::string out = dir.at("console.txt");
    std::vector<std::string> env;
    for (char **e = environ; *e; e++) env.push_back(*e);
    env.push_back("TESSARY_EXIT_AFTER_LOAD=1");
    env.push_back("SDL_AUDIODRIVER=dummy");
    std::vector<char *> envp;
    for (std::string &e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, TESSARY_KIT_DIR);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string program = TESSARY_PROGRAM;
    char *argv[] = {&program[0], nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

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
        FAIL() << "the program did not end by itself\n" << readText(out);
    }
    ASSERT_TRUE(WIFEXITED(status)) << readText(out);
    EXPECT_EQ(WEXITSTATUS(status), 0) << readText(out);
    std::string console = readText(out);
    EXPECT_NE(console.find("Tessary (Falvane) v6.2"), std::string::npos) << console;
    EXPECT_NE(console.find("Loaded: exiting (TESSARY_EXIT_AFTER_LOAD)"), std::string::npos)
        << console;
}

} // namespace
