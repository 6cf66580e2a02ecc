/*
 * Checks what the command line leaves in the shared app state, how file paths are built, and how
 * the process reacts to quit signals and failed writes. The command line and path tests run inside
 * the test process, so each calls appSetDefaults first to drop what an earlier test left. The
 * signal tests change signal handling and end the process, so their bodies run in a child process
 * and report only through its exit status.
 */
#include "app/app.h"
#include "platform/plat_signal.h"
#include "toolkit/toolkit.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

struct CommandCase {
    const char *name;
    std::vector<std::string> args;
    // Expected values after parsing, in the order the cases below fill them by position.
    int fullScreen, smallDevice, width, height;
};

// GoogleTest finds this by argument lookup and prints the name of a failing case instead of its
// bytes.
void PrintTo(const CommandCase &c, std::ostream *os) {
    *os << c.name;
}

class CommandLine : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandLine, DeviceOptionsAndFullScreen) {
    appSetDefaults();
    std::vector<std::string> args = {"tessary"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    std::vector<char *> argv;
    // The pointers lead into the strings of args, so args must not grow or change after this loop.
    for (std::string &a : args) argv.push_back(&a[0]);
    // Ends the array with a null as main receives it; the count passed on leaves it out.
    argv.push_back(nullptr);
    appReadCommandLine((int)args.size(), argv.data());
    EXPECT_EQ(app.fullScreen, GetParam().fullScreen);
    EXPECT_EQ(app.smallDevice, GetParam().smallDevice);
    EXPECT_EQ(app.width, GetParam().width);
    EXPECT_EQ(app.height, GetParam().height);
    EXPECT_EQ(app.difficulty, 2);
    EXPECT_EQ(app.mode, APP_MODE_BUILD);
    EXPECT_EQ(app.dragMode, DRAG_ROTATE);
}

// In laterWins the size comes from the last option, 1024 by 768, while smallDevice stays 1 from
// the earlier -iphone.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    ::testing::Values(CommandCase{"none", {}, 1, 0, 1024, 768},
                      CommandCase{"window", {"-window"}, 1, 0, 1024, 768},
                      CommandCase{"laterWins", {"-iphone", "-ipad"}, 1, 1, 1024, 768},
                      CommandCase{"iphone", {"-iphone"}, 1, 1, 480, 320},
                      CommandCase{"iphone4s", {"-iphone4s"}, 1, 1, 960, 640},
                      CommandCase{"iphone5", {"-iphone5"}, 1, 1, 1136, 640},
                      CommandCase{"upperCase", {"-IPAD"}, 1, 0, 1024, 768},
                      CommandCase{"emptyAndOther", {"", "-fast", "kit"}, 1, 0, 1024, 768}),
    [](const ::testing::TestParamInfo<CommandCase> &i) { return std::string(i.param.name); });

TEST(Paths, RotatingBuffersAndFolders) {
    appSetDefaults();
    const char *a = appKitPath("a.mod");
    const char *b = appKitPath("b.mod");
    EXPECT_NE(a, b);
    EXPECT_STREQ(a, "./falvane/a.mod");
    EXPECT_STREQ(b, "./falvane/b.mod");
    const char *c = appKitPath("c.mod");
    // Two buffers take turns, so a now reads as the path of c.mod; a caller can hold at most two
    // results at once.
    EXPECT_EQ(c, a) << "the third call reuses the first buffer";
    EXPECT_STREQ(b, "./falvane/b.mod") << "the second stays valid";
    EXPECT_STREQ(appKitPath(nullptr), "./falvane");
    EXPECT_STREQ(appKitImagePath("splash"), "./falvane/nivo/splash.tga");
    EXPECT_STREQ(appAudioPath("select.wav"), "./audio/select.wav");
    EXPECT_STREQ(appUiPath("button_tsy.tga"), "./ui/button_tsy.tga");
}

TEST(Paths, TooLongIsRefusedNotCut) {
    appSetDefaults();
    // The prefix "./falvane/" adds 10 characters: 1110 in total is refused with an empty string,
    // while 1010 below still fits. The image path has a tighter limit, refusing 319.
    std::string longName(1100, 'k');
    EXPECT_STREQ(appKitPath(longName.c_str()), "");
    EXPECT_STREQ(appKitImagePath(std::string(300, 'i').c_str()), "");
    std::string fits(1000, 'f');
    EXPECT_EQ(std::string(appKitPath(fits.c_str())), "./falvane/" + fits);
}

class QuitSignal : public ::testing::TestWithParam<int> {};

// The handler only notes the signal; the next event the program handles, as
// frames come continuously, ends it as Esc does.
TEST_P(QuitSignal, IsNotedAndTheNextEventEndsTheProgramWithCodeZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    int sig = GetParam();
    // Codes 3, 4 and 5 tell which step went wrong; 0 can only come from inside the calls, since
    // the body itself never exits with it.
    EXPECT_EXIT(
        {
            platWatchQuitSignals();
            if (platQuitRequested() != 0) exit(3);
            raise(sig);
            if (platQuitRequested() != sig) exit(4);
            AppEvent e = {};
            appHandleEvent(&e);
            exit(5);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int> &i) {
                             return std::string(i.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

// A write that raises a signal whose default ends the program, and the
// error the write gives instead once that signal is ignored.
struct WriteCase {
    const char *name;
    int (*write)(void); // the errno of the failed write, 0 when it worked
    int error;
};

void PrintTo(const WriteCase &c, std::ostream *os) {
    *os << c.name;
}

int writeToAPipeWithoutReader(void) {
    int fds[2];
    // A failed setup gives -1, which equals no expected errno, so it can't pass for the awaited
    // error.
    if (pipe(fds) != 0) return -1;
    close(fds[0]);
    return write(fds[1], "x", 1) < 0 ? errno : 0;
}

// The limit holds for the whole process and the hard limit drops to 0 too, so call this only in a
// child about to exit.
int writePastTheFileSizeLimit(void) {
    struct rlimit none = {0, 0};
    FILE *f = tmpfile();
    if (!f || setrlimit(RLIMIT_FSIZE, &none) != 0) return -1;
    // Writes to the descriptor directly, as stdio would buffer the byte and report success before
    // the limit is met.
    return write(fileno(f), "x", 1) < 0 ? errno : 0;
}

class WriteSignal : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteSignal, FailsTheWriteInsteadOfEndingTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const WriteCase &c = GetParam();
    // The signals must be ignored before the write; otherwise the default action kills the child,
    // which ExitedWithCode doesn't accept.
    EXPECT_EXIT(
        {
            platIgnoreWriteSignals();
            exit(c.write() == c.error ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Writes, WriteSignal,
    ::testing::Values(WriteCase{"ConsoleReaderGone", writeToAPipeWithoutReader, EPIPE},
                      WriteCase{"FileSizeLimit", writePastTheFileSizeLimit, EFBIG}),
    [](const ::testing::TestParamInfo<WriteCase> &i) { return std::string(i.param.name); });

} // namespace
