// The application's start-up as the toolkit sees it: which fonts it opens,
// how often, and what it prints meanwhile. Each case starts up in a child
// process of its own, since a process opens the window only once.
#include "app/app.h"
#include "tests/support/testfs.h"
#include "toolkit/toolkit.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

// The font table and the text state as start-up leaves them.
std::string fontReport(void) {
    std::string out = "made " + std::to_string(nivoFontsMade) + "\n";
    char line[160];
    for (int i = 0; i < NIVO_FONT_SLOTS; i++) {
        const FontSlot &f = nivoFonts[i];
        if (!f.inUse) continue;
        snprintf(line, sizeof line, "slot %d size %g scale %g %g %g\n", i, f.size, f.scaleX,
                 f.scaleY, f.scaleZ);
        out += line;
    }
    const TextState &t = nivoText;
    snprintf(line, sizeof line, "text at %g %g %g colour %g %g %g current %d align %d\n", t.x, t.y,
             t.z, t.r, t.g, t.b, t.current, t.align);
    return out + line;
}

// Runs appInit in the folder with the option (or none) in a child whose
// standard output goes to console; the child writes fontReport() to report.
// False when the child did not end well within a minute.
bool startUp(const std::string &folder, const char *option, const std::string &console,
             const std::string &report, std::string *why) {
    fflush(stdout);
    pid_t pid = fork();
    if (pid < 0) return *why = "no fork", false;
    if (pid == 0) {
        int fd = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, 1) < 0 || chdir(folder.c_str()) != 0) _exit(3);
        char name[] = "tessary";
        char *argv[] = {name, const_cast<char *>(option), nullptr};
        appInit(option ? 2 : 1, argv);
        fflush(stdout);
        writeText(report, fontReport());
        _exit(0);
    }
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 600 && done == 0; i++) {
        done = waitpid(pid, &status, WNOHANG);
        if (done == 0) usleep(100 * 1000);
    }
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return *why = "start-up did not end", false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return *why = "start-up ended with status " + std::to_string(status), false;
    return true;
}

struct StartCase {
    const char *name;
    const char *option;
    const char *console;
};

void PrintTo(const StartCase &c, std::ostream *os) {
    *os << c.name;
}

class StartUpFonts : public ::testing::TestWithParam<StartCase> {};

// Slots 0 and 1 hold the default family at 36, each opened once; the
// console says what it always said, in the same order.
TEST_P(StartUpFonts, EachFontIsOpenedOnceAndTheConsoleStaysAsItWas) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
    TestDir dir;
    makeDirs(dir.at("falvane"));
    writeText(dir.at("falvane/database.tcl"), "");
    std::string why;
    ASSERT_TRUE(
        startUp(dir.path, GetParam().option, dir.at("console.txt"), dir.at("report.txt"), &why))
        << why << "\n"
        << readText(dir.at("console.txt"));
    EXPECT_EQ(readText(dir.at("console.txt")), GetParam().console);
    EXPECT_EQ(readText(dir.at("report.txt")), "made 2\n"
                                              "slot 0 size 36 scale 1 1 1\n"
                                              "slot 1 size 36 scale 1 1 1\n"
                                              "text at 0 0 0 colour 1 1 1 current 0 align 0\n");
}

INSTANTIATE_TEST_SUITE_P(
    Options, StartUpFonts,
    ::testing::Values(
        StartCase{"none", nullptr,
                  "Rendering with OpenGL (direct mode)\nApp folder .\nModel folder .\n"},
        StartCase{"device", "-iphone",
                  "iOS mode enabled\nRendering with OpenGL (direct mode)\nApp folder .\n"
                  "Model folder .\n"}),
    [](const ::testing::TestParamInfo<StartCase> &i) { return std::string(i.param.name); });

} // namespace
