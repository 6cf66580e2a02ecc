// real_program: the fixture that drives the built program from outside as a
// user drives it: a virtual X server of each case's own, tessary started in
// a fresh copy of the demo kit, the places of its buttons for the window
// size (a table worked out by hand), the axis handles found by colour,
// clicks and keys through XTest, and the screenshots and console logs a
// failed case keeps under e2e-failures/; links planted in the kit copy, and
// the way through paint mode to a part's texture and the bucket of its
// replacements. Shared by the test programs that start the real program.
// Needs: tests/e2e/xdriver, tests/support/testfs, GoogleTest; the build's
// TESSARY_KIT_DIR (the demo kit) and TESSARY_PROGRAM (the program).
#pragma once

#include "tests/e2e/xdriver.h"
#include "tests/support/testfs.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

const int kScreenWidth = 1280, kScreenHeight = 1024;
// The program's first window size, which leaving full screen gives back.
const int kWindowedWidth = 1024, kWindowedHeight = 768;
const int kBackground = 64; // the clear colour, a quarter grey
const float kDim = 0.45f;   // buttons not chosen are drawn at this opacity
// A button image drawn one to one is at most this far from its file; a
// picture scaled up, or another image in the same place, lies well beyond.
const double kSameImage = 12;
const double kSameScaled = 20;
const char *const kHandleImages[3] = {"ui/button_move_red.tga", "ui/button_move_green.tga",
                                      "ui/button_move_blue.tga"};
const int kLongWait = 20000; // for start-up and loads on a busy machine
const int kWait = 8000;

// The demo kit: the parts of the root in the bar's order, and every record
// below the root in the order "saved_state.dat" keeps their flags.
const std::vector<std::string> kRootParts = {"airframe", "wing", "tail",
                                             "engine",   "gear", "radio_mast"};
const std::vector<std::string> kStateOrder = {
    "fuselage_shell", "cabin_glass", "cabin_door", "airframe",  "wing_panels", "wing_struts",
    "wing",           "stabiliser",  "elevator",   "fin",       "rudder",      "tail",
    "engine_block",   "cowling",     "propeller",  "spinner",   "engine",      "main_gear",
    "main_wheels",    "tail_wheel",  "gear",       "radio_mast"};

inline std::string kitFile(const std::string &name) {
    return std::string(TESSARY_KIT_DIR) + "/" + name;
}

// The saved state the program writes: version, sum, difficulty, flags.
inline std::string stateBytes(int difficulty, const std::set<std::string> &placed) {
    std::string s = {1, 0, (char)difficulty};
    for (const std::string &key : kStateOrder) s += (char)(placed.count(key) ? 1 : 0);
    unsigned sum = 0;
    for (size_t i = 2; i < s.size(); i++) sum += (unsigned char)s[i];
    s[1] = (char)(sum & 255);
    return s;
}

inline std::string hex(const std::string &bytes) {
    std::string out;
    char b[4];
    for (unsigned char c : bytes) snprintf(b, sizeof b, "%02x ", c), out += b;
    return out;
}

// Where the program puts its buttons, worked out by hand for the window
// sizes the cases meet. From the width w: the unrounded margin m' =
// w / 1024 x 10, the margin m = trunc(m'), the button b = w / 1024 x 128 and
// the small button s = w / 1024 x 64, each truncated and held to 64..128.
// A step right or down from a whole position adds b + m; a step left or up
// is trunc(p - b - m'), one pixel more when m' has a fraction (12.5 at
// 1280). The 1024 x 768 row is the one the layout's own worked example
// gives in full.
struct ButtonPlaces {
    int width, height; // the window
    int margin;        // m: the menu button's corner, the gaps
    int button, small; // b, s: the sides of buttons and of texture buttons
    int rowX;          // trunc(b + 2m'): the menu row's first button and the bar's
    int barY;          // trunc(h - b - m'): the bar row
    int modeY[3];      // the current mode's button in the bar row, the two above it
    int touchX[6];     // from the right edge: zoom, pan, rotate, sticky blue, green, red
    int partTwoDownX;  // a part two records below the root, in its bar
    int bucketY;       // trunc(h - (b + m') - 2(s + m')): the bucket's lowest row
    int bucketRowX;    // the bucket's row start for that part's first texture
};

// clang-format off
const ButtonPlaces kButtonPlaces[] = {
    // width  height  margin  button  small  rowX  barY  modeY
    // touchX                              partTwoDownX  bucketY  bucketRowX
    {   1024,    768,     10,    128,    64,  148,  630, {630, 492, 354},
     { 886,  748,  610,  472,  334,  196},          424,     482,         44},
    {   1280,   1024,     12,    128,    80,  153,  883, {883, 742, 601},
     {1139,  998,  857,  716,  575,  434},          432,     698,         14},
};
// clang-format on

// The row of the table for the window size, or null.
inline const ButtonPlaces *buttonPlacesFor(int width, int height) {
    for (const ButtonPlaces &p : kButtonPlaces)
        if (p.width == width && p.height == height) return &p;
    return nullptr;
}

struct RealProgram : ::testing::Test {
    TestDir dir;
    XServer server = {};
    Program program = {};
    Window window = 0;
    int width = 0, height = 0;
    ButtonPlaces l = {};
    int runs = 0;
    std::deque<Picture> shots;
    std::map<std::string, Picture> images;

    std::string kit() { return dir.at("kit"); }
    std::string inKit(const std::string &name) { return kit() + "/" + name; }
    std::string evidenceFolder() {
        const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
        return (fs::absolute("e2e-failures") /
                (std::string(t->test_suite_name()) + "." + t->name()))
            .string();
    }

    void SetUp() override {
        fs::remove_all(evidenceFolder());
        std::string error;
        ASSERT_TRUE(
            e2eStartServer(&server, kScreenWidth, kScreenHeight, dir.at("xvfb.log"), &error))
            << error;
    }

    void TearDown() override {
        // A case that is over has waited for the program's end; one still
        // running is ended here, one that ended unawaited went wrong.
        if (program.pid > 0 && e2eWaitProgram(&program, 0))
            ADD_FAILURE() << "the program ended unasked, with code " << program.exitCode
                          << (program.signal ? ", by signal " + std::to_string(program.signal)
                                             : std::string());
        e2eKillProgram(&program);
        if (HasFailure()) keepEvidence();
        e2eStopServer(&server);
    }

    void keepEvidence() {
        std::string folder = evidenceFolder();
        std::error_code ec;
        fs::create_directories(folder, ec);
        int n = 0;
        for (const Picture &p : shots) {
            char name[160];
            snprintf(name, sizeof name, "%02d-%s.ppm", n++, p.label.c_str());
            e2eWritePpm(folder + "/" + name, p);
        }
        for (const auto &e : fs::directory_iterator(dir.path))
            if (e.path().extension() == ".log")
                fs::copy_file(e.path(), fs::path(folder) / e.path().filename(),
                              fs::copy_options::overwrite_existing, ec);
        printf("Screenshots and console logs of this failure: %s\n", folder.c_str());
    }

    void keep(Picture p, const std::string &label) {
        p.label = label;
        shots.push_back(std::move(p));
        if (shots.size() > 16) shots.pop_front();
    }

    void copyKit() {
        makeDirs(kit());
        for (const char *sub : {"falvane", "ui", "audio"})
            fs::copy(kitFile(sub), fs::path(kit()) / sub, fs::copy_options::recursive);
    }

    // Puts a symbolic link at the name inside the kit copy, to the target.
    void plantLink(const std::string &name, const std::string &target) {
        ASSERT_EQ(symlink(target.c_str(), inKit(name).c_str()), 0) << name;
    }

    // A fileSizeLimit of 0 or more bounds every file the program writes.
    bool start(const std::string &folder, long fileSizeLimit = -1) {
        runs++;
        std::string log = dir.at("console" + std::to_string(runs) + ".log");
        if (fileSizeLimit >= 0)
            return e2eStartProgramLimited(&program, server, TESSARY_PROGRAM, folder, log,
                                          fileSizeLimit);
        return e2eStartProgram(&program, server, TESSARY_PROGRAM, folder, log);
    }

    std::string console() { return e2eConsole(program); }

    bool running() { return !e2eWaitProgram(&program, 0); }

    // Waits for the program's window to be up and full screen; takes the
    // layout from its size.
    bool awaitFullScreenWindow() {
        bool up = e2eWaitFor(kLongWait, [&] {
            if (!running()) return true;
            window = e2eFindWindow(server.display, program.pid, "Tessary");
            int x, y;
            return window && e2eWindowGeometry(server.display, window, &x, &y, &width, &height) &&
                   width == kScreenWidth && height == kScreenHeight;
        });
        if (!up || !running()) {
            ADD_FAILURE() << "no full-screen window; console:\n" << console();
            return false;
        }
        const ButtonPlaces *places = buttonPlacesFor(width, height);
        if (!places) {
            ADD_FAILURE() << "no button places for a " << width << " x " << height << " window";
            return false;
        }
        l = *places;
        return true;
    }

    // Waits for the program to end by itself; a program still running then
    // is killed and the case fails. Returns the exit code, -1 if none.
    int awaitExit(int ms = kWait) {
        if (!e2eWaitProgram(&program, ms)) {
            ADD_FAILURE() << "the program did not end within " << ms << " ms and was killed";
            e2eKillProgram(&program);
            return -1;
        }
        if (program.signal) ADD_FAILURE() << "the program ended by signal " << program.signal;
        return program.signal ? -1 : program.exitCode;
    }

    bool waitConsole(const std::string &line, int ms = kWait) {
        return e2eWaitFor(ms, [&] { return console().find(line + "\n") != std::string::npos; });
    }

    // Screenshots until ok holds or ms pass; the last one is kept for a
    // failure's evidence under the label.
    bool waitPicture(const std::string &label, int ms,
                     const std::function<bool(const Picture &)> &ok, Picture *out = nullptr) {
        Picture p = {};
        bool met =
            e2eWaitFor(ms, [&] { return e2eScreenshot(server.display, window, &p) && ok(p); });
        if (out) *out = p;
        keep(p, label + (met ? "" : "-timeout"));
        return met;
    }

    // Waits until nothing in the window has moved for a while (buttons
    // slide in slowly at the end) and gives that picture.
    bool awaitStill(const std::string &label, Picture *out) {
        Picture last = {};
        double since = e2eNowMs();
        return waitPicture(
            label, kLongWait,
            [&](const Picture &s) {
                if (last.rgb.empty() || e2eChangedShare(s, last, {0, 0, width, height}, 0) > 0)
                    since = e2eNowMs();
                last = s;
                return e2eNowMs() - since > 400;
            },
            out);
    }

    Picture snap(const std::string &label) {
        Picture p = {};
        e2eScreenshot(server.display, window, &p);
        keep(p, label);
        return p;
    }

    const Picture &image(const std::string &name) {
        auto it = images.find(name);
        if (it != images.end()) return it->second;
        Picture &p = images[name];
        if (!e2eReadTga(kitFile(name), &p)) ADD_FAILURE() << "cannot read " << name;
        return p;
    }

    static std::string icon(const std::string &key) { return "falvane/nivo/" + key + ".tga"; }

    // Button places for the window size: steps right and down from the
    // table's places are b + m each.
    int step() { return l.button + l.margin; }
    Rect buttonAt(int x, int y) { return {x, y, l.button, l.button}; }
    Rect barSlot(int k) { return buttonAt(l.rowX + k * step(), l.barY); }
    Rect menuButton() { return buttonAt(l.margin, l.margin); }
    Rect menuRow(int i) { return buttonAt(l.rowX + i * step(), l.margin); }
    Rect menuColumn(int j) { return buttonAt(l.margin, l.margin + (j + 1) * step()); }
    // The current mode's button is in the bar row, the other two above it.
    Rect modeButton(int k) { return buttonAt(l.margin, l.modeY[k]); }
    // From the right: 0 zoom, 1 pan, 2 rotate, 3 to 5 the sticky blue, green
    // and red.
    Rect touchButton(int i) { return buttonAt(l.touchX[i], l.margin); }
    // The play bar keeps the parts bar's places.
    Rect playSlot(int k) { return barSlot(k); }
    // Between the top row of buttons (its screen is b + m high) and the
    // bar, clear of bar buttons that overshoot as they slide in.
    Rect scene() {
        int top = step() + 2;
        return {0, top, width, l.barY - l.button / 2 - top};
    }

    void click(Rect r) { e2eClick(server.display, window, r.x + r.width / 2, r.y + r.height / 2); }
    void key(unsigned long keysym) { e2eKey(server.display, window, keysym); }

    double distance(const Picture &shot, Rect r, const std::string &file, float alpha,
                    bool keyBlack = false) {
        return e2eImageDistance(shot, r, image(file), alpha, kBackground, keyBlack);
    }
    bool shows(const Picture &shot, Rect r, const std::string &file, float alpha,
               bool keyBlack = false) {
        return distance(shot, r, file, alpha, keyBlack) < kSameImage;
    }
    double backgroundDistance(const Picture &shot, Rect r) {
        Picture grey = {1, 1, {kBackground, kBackground, kBackground}, ""};
        return e2eImageDistance(shot, r, grey, 1, 0);
    }

    // The bar of an assembly or the root: the record itself at `first`
    // (full), its parts after it (dim), then nothing.
    bool barShows(const Picture &shot, int first, const std::string &record,
                  const std::vector<std::string> &parts) {
        if (!shows(shot, barSlot(first), icon(record), 1)) return false;
        for (size_t k = 0; k < parts.size(); k++)
            if (!shows(shot, barSlot(first + 1 + (int)k), icon(parts[k]), kDim)) return false;
        return backgroundDistance(shot, barSlot(first + 1 + (int)parts.size())) < kSameImage;
    }

    std::string describeBar(const Picture &shot, int first, const std::vector<std::string> &parts) {
        std::string out;
        for (size_t k = 0; k <= parts.size(); k++) {
            Rect r = barSlot(first + 1 + (int)k);
            out += k < parts.size()
                       ? parts[k] + " " + std::to_string(distance(shot, r, icon(parts[k]), kDim))
                       : "then background " + std::to_string(backgroundDistance(shot, r));
            out += "; ";
        }
        return out;
    }

    bool awaitRootBar(const std::vector<std::string> &parts, const std::string &label) {
        Picture p;
        if (waitPicture(
                label, kLongWait,
                [&](const Picture &s) { return barShows(s, 0, "falvane", parts); }, &p))
            return true;
        ADD_FAILURE() << "the parts bar does not show " << parts.size()
                      << " parts: " << describeBar(p, 0, parts);
        return false;
    }

    bool openMenu() {
        click(menuButton());
        return waitPicture("menu open", kWait, [&](const Picture &s) {
            return shows(s, menuRow(0), "ui/button_restart_d0.tga", 1) &&
                   shows(s, menuRow(4), "ui/button_exit.tga", 1);
        });
    }

    // Chooses a restart button of the open menu and waits for the menu to
    // close, which the restart does before it loads the kit again.
    bool restartAt(int difficulty) {
        click(menuRow(difficulty));
        return waitPicture("menu closed", kWait, [&](const Picture &s) {
            return !shows(s, menuRow(difficulty),
                          "ui/button_restart_d" + std::to_string(difficulty) + ".tga", 1);
        });
    }

    std::vector<Blob> handles(const Picture &shot, int colour) {
        return e2eFindHandles(shot, scene(), colour, 250);
    }

    // The handles of a colour once they have slid into place (a part's
    // handles fly in when it is chosen): the same count and places in two
    // screenshots running. False when count handles (or, orFewer, at least
    // one: a handle may lie beyond the window) do not come to rest.
    bool settledHandles(const std::string &label, int colour, size_t count, std::vector<Blob> *out,
                        bool orFewer = false) {
        // Still for a while, not merely in two screenshots of one frame.
        std::vector<Blob> last;
        double since = e2eNowMs();
        bool ok = waitPicture(label, kWait, [&](const Picture &s) {
            std::vector<Blob> now = handles(s, colour);
            bool same = now.size() == last.size();
            for (size_t i = 0; same && i < now.size(); i++)
                same = std::fabs(now[i].x - last[i].x) < 1 && std::fabs(now[i].y - last[i].y) < 1;
            if (!same) since = e2eNowMs();
            last = now;
            bool enough = now.size() == count || (orFewer && !now.empty() && now.size() < count);
            return enough && e2eNowMs() - since > 300;
        });
        *out = last;
        return ok;
    }

    // Moves the held pointer to (x, y) and waits for the next frame that
    // shows the move, or for glued(); true once glued.
    bool dragTo(double x, double y, const std::function<bool()> &glued) {
        Picture before = {}, now = {};
        e2eScreenshot(server.display, window, &before);
        e2eMove(server.display, window, (int)lround(x), (int)lround(y));
        e2eWaitFor(500, [&] {
            return glued() || (e2eScreenshot(server.display, window, &now) &&
                               e2eChangedShare(now, before, scene()) > 0);
        });
        return glued();
    }

    // Drags the part being placed home by its handles of the colour, stroke
    // by stroke as a user does: press a handle, pull it along the line
    // through the pair toward the view centre (where the part's home is),
    // let go and look again. The first strokes learn how far the part goes
    // per pointer pixel; the last sweeps to and fro in single pixels across
    // the spot, since the home is only about at the centre. The handles are
    // only looked for between strokes: held, they are drawn at full strength
    // like the axis gizmo.
    bool dragHome(int colour, const std::function<bool()> &glued) {
        std::vector<Blob> h;
        if (!settledHandles("handles", colour, 2, &h)) {
            ADD_FAILURE() << "two handles of colour " << colour << " not found, " << h.size()
                          << " instead";
            return false;
        }
        double ux = h[1].x - h[0].x, uy = h[1].y - h[0].y, len = std::hypot(ux, uy);
        ux /= len, uy /= len;
        auto along = [&](const std::vector<Blob> &b) {
            return ((b[0].x + b[1].x) * ux + (b[0].y + b[1].y) * uy) / 2;
        };
        double target = width / 2.0 * ux + height / 2.0 * uy;
        double gain = 1; // how far the handles go along the axis per pointer pixel
        bool done = glued();
        for (int stroke = 0; stroke < 6 && !done; stroke++) {
            double error = target - along(h);
            const Blob &grip =
                std::fabs(h[0].x - width / 2.0) < std::fabs(h[1].x - width / 2.0) ? h[0] : h[1];
            double px = grip.x, py = grip.y;
            e2eMove(server.display, window, (int)lround(px), (int)lround(py));
            e2eButton(server.display, 1, true);
            // A held handle lights its axis's button in the top row; without
            // that the press missed, and moving would turn the view.
            if (!waitPicture("held", kWait, [&](const Picture &s) {
                    return shows(s, touchButton(5 - colour), kHandleImages[colour], 1, true);
                })) {
                e2eButton(server.display, 1, false);
                ADD_FAILURE() << "pressing the handle at " << px << ", " << py
                              << " did not take hold of it";
                return false;
            }
            double pulled = 0;
            if (stroke < 3 && std::fabs(error) > 6) {
                double want = std::max(-200.0, std::min(200.0, error / gain));
                while (!done && std::fabs(want - pulled) >= 0.5) {
                    double step = std::max(-6.0, std::min(6.0, want - pulled));
                    pulled += step;
                    done = dragTo(px + pulled * ux, py + pulled * uy, glued);
                }
            } else {
                // Out to one side, back past the start to the other, wider.
                int direction = error * gain >= 0 ? 1 : -1;
                for (int reach = 8; reach <= 32 && !done; reach += 8, direction = -direction)
                    while (!done && pulled * direction < reach) {
                        pulled += direction;
                        done = dragTo(px + pulled * ux, py + pulled * uy, glued);
                    }
            }
            e2eButton(server.display, 1, false);
            if (done) break;
            double was = along(h);
            if (!settledHandles("after stroke", colour, 2, &h)) {
                ADD_FAILURE() << "the handles went away but the part is not glued";
                return false;
            }
            if (std::fabs(pulled) >= 5 && std::fabs(along(h) - was) > 2) {
                double g = (along(h) - was) / pulled;
                gain = (g < 0 ? -1 : 1) * std::max(0.25, std::min(4.0, std::fabs(g)));
            }
        }
        if (!done) ADD_FAILURE() << "the part did not snap home";
        return done;
    }

    std::string state() { return readText(kit() + "/falvane/saved_state.dat"); }

    // Presses Space, which leaves full screen or enters it, and waits for the
    // reshape's console line and for the window to take the size w x h.
    bool spaceToSize(int w, int h) {
        size_t before = console().size();
        key(XK_space);
        std::string line = "Width: " + std::to_string(w) + ", Height: " + std::to_string(h) + "\n";
        if (!e2eWaitFor(kWait, [&] { return console().find(line, before) != std::string::npos; })) {
            ADD_FAILURE() << "no reshape to " << w << " x " << h << "; console:\n" << console();
            return false;
        }
        int x, y;
        if (!e2eWaitFor(kWait, [&] {
                return e2eWindowGeometry(server.display, window, &x, &y, &width, &height) &&
                       width == w && height == h;
            })) {
            ADD_FAILURE() << "the window is " << width << " x " << height << ", not " << w << " x "
                          << h;
            return false;
        }
        return true;
    }

    // From a finished start in build mode, paint mode by its mode button,
    // which first unfolds the other modes above it; true once the paint
    // mode's button has taken the bar's corner.
    bool enterPaintMode() {
        click(modeButton(0));
        if (!waitPicture("modes", kWait, [&](const Picture &s) {
                return shows(s, modeButton(1), "ui/paintmode.tga", kDim);
            })) {
            ADD_FAILURE() << "the mode button did not unfold the other modes";
            return false;
        }
        click(modeButton(1));
        // The mode's button takes the bar's corner when the mode has begun.
        if (!waitPicture("paint mode", kWait, [&](const Picture &s) {
                return shows(s, modeButton(0), "ui/paintmode.tga", 1);
            })) {
            ADD_FAILURE() << "paint mode did not begin";
            return false;
        }
        return true;
    }

    // In paint mode on the root's bar: the tail group, then its stabiliser,
    // until the stabiliser's bar shows its one texture. Gives the texture's
    // button and the picture of that bar.
    bool openStabiliserPaintBar(Rect *texture, Picture *bar) {
        click(barSlot(3)); // the tail group
        if (!waitPicture("tail bar", kLongWait, [&](const Picture &s) {
                return shows(s, barSlot(1), icon("tail"), 1) &&
                       shows(s, barSlot(2), icon("stabiliser"), kDim);
            })) {
            ADD_FAILURE() << "the tail group's bar did not come";
            return false;
        }
        click(barSlot(2));
        // A single part two records down, followed in its bar by its one
        // texture, small.
        int partX = l.partTwoDownX;
        *texture = {partX + step(), l.barY, l.small, l.small};
        if (waitPicture(
                "paint bar of a part", kLongWait,
                [&](const Picture &s) {
                    return shows(s, buttonAt(partX, l.barY), icon("stabiliser"), 1) &&
                           distance(s, *texture, "falvane/stabiliser_paint.tga", kDim) <
                               kSameScaled;
                },
                bar))
            return true;
        ADD_FAILURE() << "the part's bar with its texture did not come: "
                      << distance(*bar, *texture, "falvane/stabiliser_paint.tga", kDim);
        return false;
    }

    // In paint mode on the root's bar: through the tail group to the
    // stabiliser's bar, the bucket of its texture, and a press on the
    // replacement image there. Gives the picture of the part's bar before.
    bool paintStabiliserWith(const std::string &image, Picture *before) {
        Rect texture;
        if (!openStabiliserPaintBar(&texture, before)) return false;
        Rect pick = bucketSlot(image);
        if (pick.width == 0) return false;
        click(texture);
        if (!waitPicture("bucket", kWait, [&](const Picture &s) {
                return e2eChangedShare(s, *before, pick) > 0.3;
            })) {
            ADD_FAILURE() << "the bucket did not open";
            return false;
        }
        click(pick);
        return true;
    }

    // Where the bucket that the stabiliser's texture button opens offers a
    // replacement image: the replacements of "textures", then "bonus", in
    // the folders' order, four rows growing upward from the table's row
    // start, s + m apart. An empty place when the kit has no such image.
    Rect bucketSlot(const std::string &image) {
        std::vector<std::string> replacements;
        for (const char *folder : {"textures", "bonus"}) {
            std::string path = inKit("falvane/") + folder;
            if (!fs::is_directory(path)) {
                ADD_FAILURE() << "the kit has no folder " << path;
                return {0, 0, 0, 0};
            }
            for (const std::string &n : e2eFolderNames(path, "tga")) replacements.push_back(n);
        }
        size_t index = 0;
        while (index < replacements.size() && replacements[index] != image) index++;
        if (index == replacements.size()) {
            ADD_FAILURE() << "the kit offers no replacement " << image;
            return {0, 0, 0, 0};
        }
        int pitch = l.small + l.margin, perRow = (int)replacements.size() / 4;
        return {l.bucketRowX + (int)index % perRow * pitch, l.bucketY - (int)index / perRow * pitch,
                l.small, l.small};
    }

    // Starts the program on the kit copy and presses the splash away.
    bool startOnKit(long fileSizeLimit = -1) {
        if (!start(kit(), fileSizeLimit) || !awaitFullScreenWindow()) return false;
        if (!waitPicture("splash", kLongWait, [&](const Picture &s) {
                return distance(s, {0, 0, width, height}, "falvane/nivo/splash.tga", 1) <
                       kSameScaled;
            }))
            return false;
        click({0, 0, width, height});
        return true;
    }
};
