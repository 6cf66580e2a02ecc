#include "platform/plat_web.h"

#include "tests/support/testfs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Puts a stand-in opener first on PATH that writes each of its arguments on
// a line of its own.
struct FakeOpener : ::testing::Test {
    TestDir dir;
    std::string oldPath;
    void SetUp() override {
        std::string script = dir.at("xdg-open");
        // The arguments go to args.part, which is then renamed to args, so waitForArgs never reads
        // a half-written file.
        writeText(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                              dir.at("args.part") + "\"\nmv \"" + dir.at("args.part") + "\" \"" +
                              dir.at("args") + "\"\n");
        chmod(script.c_str(), 0755);
        oldPath = getenv("PATH") ? getenv("PATH") : "";
        setenv("PATH", (dir.path + ":" + oldPath).c_str(), 1);
    }
    void TearDown() override { setenv("PATH", oldPath.c_str(), 1); }
    std::string waitForArgs() {
        // 500 tries of 10 ms wait about five seconds at most.
        for (int i = 0; i < 500; i++) {
            if (access(dir.at("args").c_str(), F_OK) == 0) return readText(dir.at("args"));
            usleep(10000);
        }
        return "(opener never ran)";
    }
};

TEST_F(FakeOpener, AddressArrivesAsOneArgumentUntouched) {
    // A shell would split this at the space and the semicolon and run the touch command; the
    // absent "pwned" file shows that none interpreted it.
    const char *address = "https://example.org/a b;echo hacked $(touch pwned) 'q'";
    ASSERT_EQ(platOpenWeb(address), 1);
    EXPECT_EQ(waitForArgs(), std::string(address) + "\n");
    EXPECT_NE(access("pwned", F_OK), 0);
}

TEST_F(FakeOpener, OptionLikeAndEmptyAddressesAreRefused) {
    EXPECT_EQ(platOpenWeb("--help"), 0);
    EXPECT_EQ(platOpenWeb(""), 0);
    EXPECT_EQ(platOpenWeb(nullptr), 0);
    // Gives an opener started by mistake time to write its file before its absence is checked.
    usleep(100000);
    EXPECT_NE(access(dir.at("args").c_str(), F_OK), 0);
}

// An opener that lasts as long as its browser, here while the test holds
// it: however many are still running, the next address opens at once.
TEST_F(FakeOpener, OpenersThatStayNeverMakeTheNextOneWait) {
    std::string hold = dir.at("hold");
    writeText(hold, "");
    // Replaces the recording script by one that runs while the hold file exists, for about 30
    // seconds at most (600 sleeps of 0.05 s), so it ends even if the test dies.
    writeText(dir.at("xdg-open"), "#!/bin/sh\ni=0\nwhile [ -e \"" + hold +
                                      "\" ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n");
    // The openings run in a child process, so one that blocks can be killed after the five-second
    // poll below without hanging the test.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int opened = 0;
        for (int i = 0; i < 20; i++) opened += platOpenWeb("https://example.org/");
        // _exit skips destructors and exit handlers, which belong to the parent's copy of the
        // test.
        _exit(opened == 20 ? 0 : 1);
    }
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 500 && done == 0; i++) {
        done = waitpid(child, &status, WNOHANG);
        if (done == 0) usleep(10000);
    }
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    // Done before the assertion, which would leave the function on failure and keep the openers
    // waiting.
    remove(hold.c_str());
    ASSERT_NE(done, 0) << "an opening waited for an opener that was still running";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "some openings failed";
}

// The program ignores SIGPIPE and SIGXFSZ and may have signals blocked; an
// opener that kept them so would pass them on to the browser it starts.
// The stand-in is a perl script: a shell may change its own signal mask.
TEST_F(FakeOpener, TheOpenerStartsWithDefaultSignalsAndNoneBlocked) {
    if (system("perl -e 1 2>/dev/null") != 0) GTEST_SKIP() << "no perl";
    writeText(dir.at("xdg-open"), "#!/usr/bin/env perl\nopen(my $in, '<', '/proc/self/status');\n"
                                  "open(my $out, '>', '" +
                                      dir.at("args.part") +
                                      "');\nprint $out grep { /^Sig(Ign|Blk):/ } <$in>;\n"
                                      "close($out);\nrename('" +
                                      dir.at("args.part") + "', '" + dir.at("args") + "');\n");
    struct sigaction ignore = {}, oldPipe, oldSize;
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &oldPipe);
    sigaction(SIGXFSZ, &ignore, &oldSize);
    sigset_t block, oldMask;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    sigprocmask(SIG_BLOCK, &block, &oldMask);
    int opened = platOpenWeb("https://example.org/");
    sigprocmask(SIG_SETMASK, &oldMask, nullptr);
    sigaction(SIGPIPE, &oldPipe, nullptr);
    sigaction(SIGXFSZ, &oldSize, nullptr);
    ASSERT_EQ(opened, 1);
    std::string status = waitForArgs();
    size_t ign = status.find("SigIgn:"), blk = status.find("SigBlk:");
    ASSERT_TRUE(ign != std::string::npos && blk != std::string::npos) << status;
    unsigned long long ignored = strtoull(status.c_str() + ign + 7, nullptr, 16);
    unsigned long long blocked = strtoull(status.c_str() + blk + 7, nullptr, 16);
    EXPECT_EQ((ignored >> (SIGPIPE - 1)) & 1, 0u) << status;
    EXPECT_EQ((ignored >> (SIGXFSZ - 1)) & 1, 0u) << status;
    EXPECT_EQ(blocked, 0u) << status;
}

// An opener that cannot be run is reported as a failure, never as a start.
struct NoOpener {
    const char *name;
    const char *script; // an "xdg-open" that is there but cannot be run, or null for none
};

void PrintTo(const NoOpener &c, std::ostream *os) {
    *os << c.name;
}

class MissingOpener : public ::testing::TestWithParam<NoOpener> {};

TEST_P(MissingOpener, IsAFailureNotACrash) {
    TestDir dir;
    std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    std::string path = "/nonexistent";
    if (GetParam().script) {
        writeText(dir.at("xdg-open"), GetParam().script);
        chmod(dir.at("xdg-open").c_str(), 0644);
        path = dir.path;
    }
    setenv("PATH", path.c_str(), 1);
    int opened = platOpenWeb("https://example.org/");
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(opened, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MissingOpener,
                         ::testing::Values(NoOpener{"NotOnThePath", nullptr},
                                           NoOpener{"NotExecutable", "#!/bin/sh\nexit 0\n"}),
                         [](const ::testing::TestParamInfo<NoOpener> &i) {
                             return std::string(i.param.name);
                         });

} // namespace
