// The built program on kits that someone has tampered with, as a shared kit
// may be: links planted where the program puts its temporary files, and
// FIFOs or devices under the names of the files it reads. Each case starts
// tessary in a fresh copy of the demo kit on a virtual X server of its own
// and checks that nothing outside the kit is written and that the program
// neither hangs nor spins, but fails the way a missing file fails.
#include "tests/e2e/real_program.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

const char *const kOutsideBytes = "a file outside the kit, never to be written";

// A fresh kit copy beside a file outside it, which links in the kit lead to.
struct HostileKit : RealProgram {
    std::string outside() { return dir.at("outside.dat"); }

    void SetUp() override {
        RealProgram::SetUp();
        if (HasFatalFailure()) return;
        copyKit();
        writeText(outside(), kOutsideBytes);
    }

    // Puts a link at the name inside the kit to the file outside it.
    void plantOutsideLink(const std::string &name) { plantLink(name, outside()); }

    // Starts the program, presses the splash away and waits for the root's
    // parts bar.
    bool startOnRootBar() { return startOnKit() && awaitRootBar(kRootParts, "parts bar"); }

    void expectOutsideUntouched() {
        std::string now = readText(outside());
        EXPECT_TRUE(now == kOutsideBytes)
            << "the write went through the link: the outside file now holds " << now.size()
            << " bytes";
    }
    void expectRegularFile(const std::string &name) {
        struct stat st;
        ASSERT_EQ(lstat(inKit(name).c_str(), &st), 0) << name;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << name << " is no longer a plain file";
    }

    void endWithEscape() {
        key(XK_Escape);
        EXPECT_EQ(awaitExit(kWait), 0) << "Esc did not end the program with code 0";
    }
};

// A saved state at level 0, where a chosen part is glued in the next frame:
// version, checksum, level, then one flag for each of the kit's 22 records.
std::string levelZeroState() {
    return std::string({1, 0, 0}) + std::string(22, '\0');
}

TEST_F(HostileKit, ALinkAtTheSavedStatesTemporaryDoesNotCarryTheGlueOutside) {
    writeText(inKit("falvane/saved_state.dat"), levelZeroState());
    plantOutsideLink("falvane/saved_state.dat.tmp");
    ASSERT_TRUE(startOnRootBar());
    click(barSlot(6));
    EXPECT_TRUE(e2eWaitFor(kWait, [&] {
        std::string s = readText(inKit("falvane/saved_state.dat"));
        return s.size() == levelZeroState().size() && s != levelZeroState();
    })) << "the glue was not saved";
    expectOutsideUntouched();
    expectRegularFile("falvane/saved_state.dat");
    EXPECT_FALSE(fs::exists(fs::symlink_status(inKit("falvane/saved_state.dat.tmp"))));
    endWithEscape();
}

TEST_F(HostileKit, ALinkAtATexturesTemporaryDoesNotCarryThePaintOutside) {
    plantOutsideLink("falvane/stabiliser_paint.tga.tmp");
    ASSERT_TRUE(startOnRootBar());
    ASSERT_TRUE(enterPaintMode());
    ASSERT_TRUE(waitPicture("paint bar", kLongWait, [&](const Picture &s) {
        return shows(s, barSlot(3), icon("tail"), kDim);
    }));
    Picture before;
    ASSERT_TRUE(paintStabiliserWith("blue_paint.tga", &before));
    std::string blue = readText(inKit("falvane/textures/blue_paint.tga"));
    EXPECT_TRUE(e2eWaitFor(kWait, [&] {
        return readText(inKit("falvane/stabiliser_paint.tga")) == blue;
    })) << "the texture was not replaced";
    expectOutsideUntouched();
    expectRegularFile("falvane/stabiliser_paint.tga");
    endWithEscape();
}

// Something under a file's name that is not a regular file, and whether the
// program must then come up regardless.
struct NotAFile {
    const char *name;
    const char *file; // in the kit copy
    bool fifo;        // else a link to /dev/zero
    bool comesUp;
};

void PrintTo(const NotAFile &c, std::ostream *os) {
    *os << c.name;
}

struct NotRegularKitFile : HostileKit, ::testing::WithParamInterface<NotAFile> {};

TEST_P(NotRegularKitFile, CountsAsMissingWithoutHangingTheProgram) {
    const NotAFile &c = GetParam();
    std::string path = inKit(c.file);
    ASSERT_EQ(unlink(path.c_str()), 0) << "the kit has " << c.file;
    if (c.fifo)
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    else
        plantLink(c.file, "/dev/zero");
    if (!c.comesUp) {
        ASSERT_TRUE(start(kit()));
        EXPECT_EQ(awaitExit(kLongWait), 1);
        std::string out = console();
        EXPECT_NE(out.find("Falvane data files are not found...\n./falvane/database.tcl\n"),
                  std::string::npos);
        return;
    }
    // Up, past the splash and the loading of the parts, and still answering.
    ASSERT_TRUE(startOnRootBar()) << "the program did not come up to its parts bar";
    endWithEscape();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NotRegularKitFile,
    ::testing::Values(NotAFile{"FifoAsTheDatabase", "falvane/database.tcl", true, false},
                      NotAFile{"FifoAsAUiImage", "ui/buildmode.tga", true, true},
                      NotAFile{"FifoAsAPartsModel", "falvane/l_airframe.mod", true, true},
                      NotAFile{"DevZeroAsCustomTcl", "falvane/custom.tcl", false, true}),
    [](const ::testing::TestParamInfo<NotAFile> &i) { return std::string(i.param.name); });

} // namespace
