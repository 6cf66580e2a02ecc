// The built program on kits that someone has tampered with, as a shared kit
// may be: links planted where the program puts its temporary files, and
// FIFOs or devices under the names of the files it reads. Each case starts
// tessary in a fresh copy of the demo kit on a virtual X server of its own
// and checks that nothing outside the kit is written and that the program
// neither hangs nor spins, but fails the way a missing file fails.
#include "tests/e2e/xdriver.h"
#include "tests/support/testfs.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const int kScreenWidth = 1280, kScreenHeight = 1024;
const int kBackground = 64; // the clear colour
const float kDim = 0.45f;   // the opacity of buttons not chosen
const double kSameImage = 12, kSameScaled = 20;
const int kLongWait = 20000, kWait = 8000;
const char *const kOutsideBytes = "a file outside the kit, never to be written";

// Button places for a window width, as the program lays them out.
struct Places {
    float mp; // the unrounded margin
    int m, b, s, x0, y0;
};

int clampedSize(float v) {
    return v > 128 ? 128 : v < 64 ? 64 : (int)v;
}

struct HostileKit : ::testing::Test {
    TestDir dir;
    XServer server = {};
    Program program = {};
    Window window = 0;
    int width = 0, height = 0;
    Places at = {};

    std::string kit() { return dir.at("kit"); }
    std::string outside() { return dir.at("outside.dat"); }
    std::string inKit(const std::string &name) { return kit() + "/" + name; }

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(
            e2eStartServer(&server, kScreenWidth, kScreenHeight, dir.at("xvfb.log"), &error))
            << error;
        makeDirs(kit());
        for (const char *sub : {"falvane", "ui", "audio"})
            fs::copy(std::string(TESSARY_KIT_DIR) + "/" + sub, fs::path(kit()) / sub,
                     fs::copy_options::recursive);
        writeText(outside(), kOutsideBytes);
    }

    void TearDown() override {
        if (HasFailure()) printf("console:\n%s\n", e2eConsole(program).c_str());
        e2eKillProgram(&program);
        e2eStopServer(&server);
    }

    // Puts a link at the name inside the kit to the file outside it.
    void plantLink(const std::string &name) {
        ASSERT_EQ(symlink(outside().c_str(), inKit(name).c_str()), 0) << name;
    }

    bool start() {
        return e2eStartProgram(&program, server, TESSARY_PROGRAM, kit(), dir.at("console.log"));
    }
    bool running() { return !e2eWaitProgram(&program, 0); }

    // The exit code once the program has ended by itself within ms; -1 (and
    // the program killed) when it is still running then or died by a signal.
    int awaitExit(int ms) {
        if (!e2eWaitProgram(&program, ms)) {
            e2eKillProgram(&program);
            return -1;
        }
        return program.signal ? -1 : program.exitCode;
    }

    bool awaitWindow() {
        bool up = e2eWaitFor(kLongWait, [&] {
            if (!running()) return true;
            window = e2eFindWindow(server.display, program.pid, "Tessary");
            int x, y;
            return window && e2eWindowGeometry(server.display, window, &x, &y, &width, &height) &&
                   width == kScreenWidth;
        });
        if (!up || !running()) return false;
        float k = width / 1024.0f;
        at.mp = k * 10;
        at.m = (int)at.mp;
        at.b = clampedSize(k * 128);
        at.s = clampedSize(k * 64);
        at.x0 = (int)(at.b + 2 * at.mp);
        at.y0 = (int)(height - at.b - at.mp);
        return true;
    }

    Picture picture(const std::string &file) {
        Picture p = {};
        EXPECT_TRUE(e2eReadTga(std::string(TESSARY_KIT_DIR) + "/" + file, &p)) << file;
        return p;
    }
    double distance(const Picture &shot, Rect r, const std::string &file, float alpha) {
        return e2eImageDistance(shot, r, picture(file), alpha, kBackground);
    }
    bool shows(const Picture &shot, Rect r, const std::string &file, float alpha) {
        return distance(shot, r, file, alpha) < kSameImage;
    }
    bool awaitPicture(int ms, const std::function<bool(const Picture &)> &ok,
                      Picture *out = nullptr) {
        Picture p = {};
        bool met =
            e2eWaitFor(ms, [&] { return e2eScreenshot(server.display, window, &p) && ok(p); });
        if (out) *out = p;
        return met;
    }

    Rect barSlot(int k) { return {at.x0 + k * (at.b + at.m), at.y0, at.b, at.b}; }
    Rect modeSlot(int k) { // the current mode at 0 in the bar row, the others above
        int y = at.y0;
        for (int i = 0; i < k; i++) y = (int)(y - at.b - at.mp);
        return {at.m, y, at.b, at.b};
    }
    void click(Rect r) { e2eClick(server.display, window, r.x + r.width / 2, r.y + r.height / 2); }

    static std::string icon(const std::string &key) { return "falvane/nivo/" + key + ".tga"; }

    // Starts the program, presses the splash away and waits for the root's
    // parts bar, its last part being "radio_mast" in slot 6.
    bool startOnRootBar() {
        if (!start() || !awaitWindow()) return false;
        Rect all = {0, 0, width, height};
        if (!awaitPicture(kLongWait, [&](const Picture &s) {
                return distance(s, all, "falvane/nivo/splash.tga", 1) < kSameScaled;
            }))
            return false;
        click(all);
        return awaitPicture(kLongWait, [&](const Picture &s) {
            return shows(s, barSlot(0), icon("falvane"), 1) &&
                   shows(s, barSlot(6), icon("radio_mast"), kDim);
        });
    }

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
        e2eKey(server.display, window, XK_Escape);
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
    plantLink("falvane/saved_state.dat.tmp");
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
    plantLink("falvane/tail_paint.tga.tmp");
    ASSERT_TRUE(startOnRootBar());
    // Paint mode: the mode button unfolds the other modes above it.
    click(modeSlot(0));
    ASSERT_TRUE(awaitPicture(
        kWait, [&](const Picture &s) { return shows(s, modeSlot(1), "ui/paintmode.tga", kDim); }));
    click(modeSlot(1));
    ASSERT_TRUE(awaitPicture(
        kWait, [&](const Picture &s) { return shows(s, modeSlot(0), "ui/paintmode.tga", 1); }));
    ASSERT_TRUE(awaitPicture(
        kLongWait, [&](const Picture &s) { return shows(s, barSlot(3), icon("tail"), kDim); }));
    click(barSlot(3)); // the tail group, then its stabiliser
    ASSERT_TRUE(awaitPicture(kLongWait, [&](const Picture &s) {
        return shows(s, barSlot(1), icon("tail"), 1) &&
               shows(s, barSlot(2), icon("stabiliser"), kDim);
    }));
    click(barSlot(2));
    // The part's bar: back past the root to the part, then its one texture.
    float fx = (float)(int)(at.x0 + at.b + at.mp);
    for (int i = 0; i < 2; i++) fx = (float)(int)(fx - at.b - at.mp);
    int partX = (int)(fx + 3 * (at.b + at.mp));
    Rect texture = {partX + at.b + at.m, at.y0, at.s, at.s};
    Picture before;
    ASSERT_TRUE(awaitPicture(
        kLongWait,
        [&](const Picture &s) {
            return shows(s, {partX, at.y0, at.b, at.b}, icon("stabiliser"), 1) &&
                   distance(s, texture, "falvane/tail_paint.tga", kDim) < kSameScaled;
        },
        &before))
        << "the part's bar with its texture did not come";
    // The bucket lists "textures" then "bonus" in the folders' order, in
    // four rows growing upward from the row left of the texture.
    std::vector<std::string> replacements = e2eFolderNames(inKit("falvane/textures"), "tga");
    for (const std::string &n : e2eFolderNames(inKit("falvane/bonus"), "tga"))
        replacements.push_back(n);
    size_t index = 0;
    while (index < replacements.size() && replacements[index] != "blue_paint.tga") index++;
    ASSERT_LT(index, replacements.size());
    float rowX = (float)texture.x;
    while (at.s + at.mp < rowX) rowX = (float)(int)(rowX - (at.s + at.mp));
    int step = (int)(at.s + at.mp), perRow = (int)replacements.size() / 4;
    int bucketY = (int)(height - (at.b + at.mp) - 2 * (at.s + at.mp));
    Rect pick = {(int)rowX + (int)index % perRow * step, bucketY - (int)index / perRow * step, at.s,
                 at.s};
    click(texture);
    ASSERT_TRUE(awaitPicture(
        kWait, [&](const Picture &s) { return e2eChangedShare(s, before, pick) > 0.3; }));
    click(pick);
    std::string blue = readText(inKit("falvane/textures/blue_paint.tga"));
    EXPECT_TRUE(e2eWaitFor(kWait, [&] {
        return readText(inKit("falvane/tail_paint.tga")) == blue;
    })) << "the texture was not replaced";
    expectOutsideUntouched();
    expectRegularFile("falvane/tail_paint.tga");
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
        ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
    if (!c.comesUp) {
        ASSERT_TRUE(start());
        EXPECT_EQ(awaitExit(kLongWait), 1);
        std::string out = e2eConsole(program);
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
