/*
 * Drives the app through its button handlers, presses of named buttons and hand-built AppEvents,
 * then checks the global state in app, nivoView and nivoWindow and the buttons found by name.
 * Window layouts, view drags and finished-kit bars run from tables of cases, while the other tests
 * walk through one scenario of steps. Whatever changes the bar goes through a load, so tests call
 * finishLoading before they read the new buttons. Sounds, pans and zooms are measured against a
 * value read earlier in the test, since the state is shared and need not start at zero. The plain
 * tests of the view defaults and of the lock rule use no window fixture.
 */
#include "app/app.h"
#include "platform/plat_time.h"
#include "tests/app/app_support.h"
#include "tests/app/testkit.h"
#include "toolkit/toolkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

struct At {
    int x, y;
};

::testing::AssertionResult buttonAt(const char *screen, const char *name, int x, int y,
                                    int size = -1) {
    // The lookup is limited to the given screen. A missing button is reported as a failure of its
    // own, before its fields are read.
    Button *b = nivoFindScreenButton(name, screen);
    if (!b) return ::testing::AssertionFailure() << name << " is not on " << screen;
    // A negative size, the default, leaves the width out of the comparison, for callers that care
    // about the position alone.
    if (b->x != x || b->y != y || (size >= 0 && b->width != size))
        return ::testing::AssertionFailure()
               << name << " is at (" << b->x << ", " << b->y << ") size " << b->width
               << ", expected (" << x << ", " << y << ") size " << size;
    return ::testing::AssertionSuccess();
}

struct Box {
    int x, y, width, height;
};

// The expected positions are literal pixels because rounding differs by a pixel between rows: in
// w1920 the columnY steps are 146 but the modeY steps 147, so neither can be computed from m and b
// in one way.
struct LayoutCase {
    const char *name;
    int width, height;        // the window
    int m, b, s;              // the margin, the button size, the small button size
    // The picture keeps a shape of about 4:3 and is centred: in the 1920 by 1080 window it is 1439
    // wide with 240 free at the left, in the 640 by 960 window 480 high with 240 free above.
    Box welcome;              // the splash's picture, "welcome"
    At start;                 // the splash's "start"
    int barY;                 // the bar row
    // Counted up from the bottom edge. In w1024 the first is 768 - 10 - 128 = 630, and each next
    // one is a button and a margin higher: 630 - 138 = 492, then 354.
    std::vector<int> modeY;   // current mode, then the two above it
    // Counted down from below the menu button: in w1024 the first is 10 + 128 + 10 = 148. The x of
    // these buttons is the margin.
    std::vector<int> columnY; // fullscreen and the two web buttons
    // The first entry is also the x of the first part button in the bottom bar.
    std::vector<int> rowX;    // diff0..diff3, cancel
    // Runs from right to left: in w1024 "zoom" is at 1024 - 10 - 128 = 886 and "pan" 138 further
    // left.
    std::vector<int> touchX;  // zoom, pan, rotate, stickyblue, stickygreen, stickyred
};

// GoogleTest finds this overload through the namespace of LayoutCase, so it must stay in the same
// one. Without it a failing case would be printed as raw bytes.
void PrintTo(const LayoutCase &c, std::ostream *os) {
    *os << c.name;
}

// One window size a row, each row on two lines, its columns named by the
// header above them (the fields of LayoutCase in order).
// clang-format off
const LayoutCase layouts[] = {
    // name      width  height    m    b    s   welcome                   start      barY   modeY
    // columnY         rowX                       touchX
    {"w1024",     1024,    768,  10, 128,  64, {   0,    0, 1023,  768}, { 10, 630},  630, {630, 492, 354},
     {148, 286, 424}, {148, 286, 424, 562, 700}, { 886,  748,  610,  472,  334,  196}},
    {"w1920",     1920,   1080,  18, 128, 120, { 240,    0, 1439, 1080}, { 18, 933},  933, {933, 786, 639},
     {164, 310, 456}, {165, 311, 457, 603, 749}, {1773, 1626, 1479, 1332, 1185, 1038}},
    {"w800",       800,    600,   7, 100,  64, {   0,    0,  799,  600}, {  7, 492},  492, {492, 384, 276},
     {114, 221, 328}, {115, 222, 329, 436, 543}, { 692,  584,  476,  368,  260,  152}},
    {"w480",       480,    360,   4,  64,  64, {   0,    0,  479,  360}, {  4, 291},  291, {291, 222, 153},
     { 72, 140, 208}, { 73, 141, 209, 277, 345}, { 411,  342,  273,  204,  135,   66}},
    {"portrait",   640,    960,   6,  80,  64, {   0,  240,  640,  480}, {  6, 873},  873, {873, 786, 699},
     { 92, 178, 264}, { 92, 178, 264, 350, 436}, { 553,  466,  379,  292,  205,  118}},
};
// clang-format on

class Layout : public ::testing::TestWithParam<LayoutCase> {
  protected:
    // A member and not a local of SetUp, so that the object lives until the test body has ended.
    TestDir dir;
    void SetUp() override {
        writeTestKit(dir.path);
        // The kit is written first because the app starts from that directory. A skip in SetUp
        // also keeps the test body from running, so a machine without a display reports skipped
        // cases and not failed ones.
        if (!startApp(dir.path, {}, true)) GTEST_SKIP() << "no display";
        // A fatal failure here stops the body too, so no layout is compared against a window of
        // the wrong size.
        ASSERT_TRUE(resizeWindow(GetParam().width, GetParam().height));
    }
};

TEST_P(Layout, SplashThenFixedScreensThenBar) {
    const LayoutCase &c = GetParam();
    finishLoading(); // "start" joins the splash once the kit's parts are in
    ASSERT_NE(app.splash, nullptr) << "the splash is rebuilt for the new size";
    EXPECT_TRUE(buttonAt("splash", "welcome", c.welcome.x, c.welcome.y, c.welcome.width));
    // buttonAt compares the width but not the height, so the height is checked by itself.
    EXPECT_EQ(nivoFindScreenButton("welcome", "splash")->height, c.welcome.height);
    EXPECT_TRUE(buttonAt("splash", "start", c.start.x, c.start.y, c.b));

    // The fixed screens are read after the splash is closed and the load that follows has
    // finished.
    appCloseSplash("start");
    finishLoading();
    EXPECT_TRUE(buttonAt("topleft", "menu", c.m, c.m, c.b));
    // The order of the names must match columnY, and likewise rowX and touchX for the two lists
    // below, since name and position are paired by index.
    const char *column[] = {"fullscreen", TESSARY_WEB_ADDRESS_1, TESSARY_WEB_ADDRESS_2};
    for (int i = 0; i < 3; i++) EXPECT_TRUE(buttonAt("topleft", column[i], c.m, c.columnY[i], c.b));
    const char *row[] = {"diff0", "diff1", "diff2", "diff3", "cancel"};
    for (int i = 0; i < 5; i++) EXPECT_TRUE(buttonAt("topleft", row[i], c.rowX[i], c.m, c.b));
    const char *touch[] = {"zoom", "pan", "rotate", "stickyblue", "stickygreen", "stickyred"};
    for (int i = 0; i < 6; i++) EXPECT_TRUE(buttonAt("topright", touch[i], c.touchX[i], c.m, c.b));
    // The coloured handle has the small button size s, unlike the other buttons checked here, and
    // acts on the press.
    Button *handle = nivoFindScreenButton("red", "screen");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->width, c.s);
    EXPECT_EQ(handle->actOnPress, 1);

    // Build is the current mode after the start, so it takes the lowest place, with paint and play
    // stacked above it.
    EXPECT_TRUE(buttonAt("bottom", "build", c.m, c.modeY[0], c.b));
    EXPECT_TRUE(buttonAt("bottom", "paint", c.m, c.modeY[1], c.b));
    EXPECT_TRUE(buttonAt("bottom", "play", c.m, c.modeY[2], c.b));
    EXPECT_TRUE(buttonAt("bottom", "kit", c.rowX[0], c.barY, c.b)) << "the root's part button";
}

// The generator makes the row's name part of the test's name. GoogleTest wants these names unique
// and without spaces or punctuation, which limits what a new row may be called.
INSTANTIATE_TEST_SUITE_P(Windows, Layout, ::testing::ValuesIn(layouts),
                         [](const ::testing::TestParamInfo<LayoutCase> &i) {
                             return std::string(i.param.name);
                         });

struct Screens : KitWindow {
    // Gives -1 for a button that does not exist, so a check for 0 proves that the button is there
    // and hidden, not merely absent.
    int visible(const char *name) {
        Button *b = nivoFindButton(name);
        return b ? b->visible : -1;
    }
};

TEST_F(Screens, MenuOpensAndCloses) {
    // Later counts are compared with this one, so sounds played before the test do not matter.
    int select = appSoundCount(SOUND_SELECT);
    EXPECT_EQ(visible("diff0"), 0);
    EXPECT_EQ(visible("rotate"), 1);
    // The same name opens a closed menu and closes an open one. Opening it swaps the touch buttons
    // for the menu's own, closing it swaps them back.
    appMenuButton("menu");
    EXPECT_EQ(app.menuOpen, 1);
    for (const char *n : {"diff0", "diff3", "cancel", "fullscreen", TESSARY_WEB_ADDRESS_1})
        EXPECT_EQ(visible(n), 1) << n;
    for (const char *n : {"rotate", "pan", "zoom", "stickyred"}) EXPECT_EQ(visible(n), 0) << n;
    appMenuButton("menu");
    EXPECT_EQ(app.menuOpen, 0);
    EXPECT_EQ(visible("diff0"), 0);
    EXPECT_EQ(visible("fullscreen"), 0);
    EXPECT_EQ(visible("rotate"), 1);
    EXPECT_EQ(appSoundCount(SOUND_SELECT), select + 2);
    // The menu is already closed here, so these calls show that neither a null name nor "close"
    // plays a sound.
    appMenuButton(nullptr);
    appMenuButton("close");
    EXPECT_EQ(appSoundCount(SOUND_SELECT), select + 2) << "null and close play nothing";
}

// The menu's "fullscreen" toggle: a select sound, the window to full screen
// and back to the size it had, the menu closed; the screens built for the new size show the toggle
// as the mode is.
TEST_F(Screens, TheFullScreenButtonSwitchesTheWindowAndClosesTheMenu) {
    appMenuButton("menu");
    ASSERT_EQ(app.menuOpen, 1);
    // Read after the menu was opened, so that the sound of opening it is not counted with the
    // toggle's.
    int select = appSoundCount(SOUND_SELECT);
    ASSERT_TRUE(nivoPressButton("fullscreen"));
    EXPECT_EQ(app.fullScreen, 1);
    EXPECT_EQ(nivoWindow.fullScreen, 1);
    // The windowed size is kept when full screen begins. It is what the second press has to return
    // to.
    EXPECT_EQ(nivoWindow.windowedWidth, 1024);
    EXPECT_EQ(nivoWindow.windowedHeight, 768);
    EXPECT_EQ(app.menuOpen, 0);
    EXPECT_EQ(visible("diff0"), 0);
    EXPECT_EQ(appSoundCount(SOUND_SELECT), select + 1);
    // The window's new size arrives through events, some time after the press, so events are
    // pumped until the width changes or the limit runs out.
    pumpEvents(3000, [] { return app.width != 1024; });
    EXPECT_NE(app.width, 1024) << "the window fills the screen";
    // Looked up after the resize and not before, because the screens are built anew and a pointer
    // from the old ones would not show the new button. The same holds after the return to the
    // window.
    Button *toggle = nivoFindButton("fullscreen");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->state, 1);

    ASSERT_TRUE(nivoPressButton("fullscreen"));
    EXPECT_EQ(app.fullScreen, 0);
    EXPECT_EQ(nivoWindow.fullScreen, 0);
    // Waits for both dimensions, so the checks do not run on a size that has changed only in part.
    pumpEvents(3000, [] { return app.width == 1024 && app.height == 768; });
    EXPECT_EQ(app.width, 1024);
    EXPECT_EQ(app.height, 768);
    toggle = nivoFindButton("fullscreen");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->state, 0);
}

TEST_F(Screens, MenuWhilePlacingHidesAndBringsBackTheStickyButtons) {
    // At difficulty 3 the part is not glued by itself, so placing is still under way when the menu
    // opens. At 0 the next frame would glue it.
    app.difficulty = 3;
    appPartButton("big");
    finishLoading();
    EXPECT_EQ(visible("stickyred"), 1);
    appMenuButton("open");
    EXPECT_EQ(visible("stickyred"), 0);
    EXPECT_EQ(visible("glue"), 0);
    appMenuButton("close");
    EXPECT_EQ(visible("stickyred"), 1);
    EXPECT_EQ(visible("glue"), 0) << "the tick stays hidden";
}

TEST_F(Screens, ModeButtonsExpandCollapseAndSwitch) {
    EXPECT_EQ(visible("paint"), 0);
    // Pressing the current mode changes no mode: it unfolds the other two buttons, and a second
    // press folds them again.
    appModeButton("build");
    EXPECT_EQ(app.modeButtonsExpanded, 1);
    EXPECT_EQ(visible("paint"), 1);
    EXPECT_EQ(visible("play"), 1);
    appModeButton("build");
    EXPECT_EQ(app.modeButtonsExpanded, 0);
    EXPECT_EQ(visible("paint"), 0);
    int select = appSoundCount(SOUND_SELECT);
    appModeButton("close");
    EXPECT_EQ(appSoundCount(SOUND_SELECT), select);
    // Choosing another mode sets app.mode at once and plays one sound, but the bar for that mode
    // appears only when the load is done.
    appModeButton("paint");
    EXPECT_EQ(app.mode, APP_MODE_PAINT);
    EXPECT_EQ(appSoundCount(SOUND_SELECT), select + 1);
    EXPECT_NE(nivoFindScreenButton("toplevel", "bottom"), nullptr) << "the loading bar first";
    finishLoading();
    // The order rotates so that the current mode is lowest: build, paint, play from the bottom up
    // becomes paint, play, build.
    EXPECT_TRUE(buttonAt("bottom", "paint", 10, 630));
    EXPECT_TRUE(buttonAt("bottom", "play", 10, 492));
    EXPECT_TRUE(buttonAt("bottom", "build", 10, 354));
    EXPECT_NE(nivoFindScreenButton("big", "bottom"), nullptr) << "the new bar after the load";
}

TEST_F(Screens, DragModeButtons) {
    // Zoom and pan are lasting choices. They replace the mode and leave nothing saved to return
    // to.
    appTouchButton("zoom");
    appTouchButton("pan");
    EXPECT_EQ(app.dragMode, DRAG_PAN);
    EXPECT_EQ(app.savedDragMode, DRAG_NONE);
    // A coloured handle is a passing mode, so the mode before it is saved for the return.
    appTouchButton("green");
    EXPECT_EQ(app.dragMode, DRAG_MOVE_Y);
    EXPECT_EQ(app.savedDragMode, DRAG_PAN);
    // Going from one handle to another keeps the saved pan. Saving DRAG_MOVE_Y here would lose the
    // mode to go back to.
    appTouchButton("red");
    EXPECT_EQ(app.dragMode, DRAG_MOVE_X);
    EXPECT_EQ(app.savedDragMode, DRAG_PAN);
    // A sticky button is a lasting choice like pan, so it also drops the saved mode.
    appTouchButton("stickyblue");
    EXPECT_EQ(app.dragMode, DRAG_MOVE_Z);
    EXPECT_EQ(app.savedDragMode, DRAG_NONE);
}

TEST_F(Screens, HeldButtonsSwitchDragModeUntilRelease) {
    app.dragMode = DRAG_PAN;
    // The last value is the button held, 0 for none. Button 3 switches to zoom for as long as it
    // is down.
    AppEvent press = {APP_EVENT_MOUSE, 100, 100, 0, 0, 3};
    appHandleEvent(&press);
    EXPECT_EQ(app.dragMode, DRAG_ZOOM);
    AppEvent release = {APP_EVENT_MOUSE, 100, 100, 0, 0, 0};
    appHandleEvent(&release);
    EXPECT_EQ(app.dragMode, DRAG_PAN);
    appHandleEvent(&release);
    EXPECT_EQ(app.dragMode, DRAG_PAN) << "a release with nothing saved changes nothing";
    // The moving modes take precedence: button 2 would switch to panning from the rotate or zoom
    // mode, but not from here.
    app.dragMode = DRAG_MOVE_Y;
    AppEvent middle = {APP_EVENT_MOUSE, 100, 100, 0, 0, 2};
    appHandleEvent(&middle);
    EXPECT_EQ(app.dragMode, DRAG_MOVE_Y) << "no switch while moving the part";
    AppEvent letter = {APP_EVENT_KEY, 0, 0, 'a', 0, 0};
    appHandleEvent(&letter);
    EXPECT_EQ(app.dragMode, DRAG_MOVE_Y);
}

// A drag of the pointer in each drag mode: how far the view pans and zooms.
// Pan moves 5 units a pixel against x and with y, at half the pointer's
// movement; zoom follows only the vertical movement, 0.005 a pixel.
struct ViewDragCase {
    const char *name;
    int mode;               // the drag mode before the press
    // Buttons 2 and 3 pan and zoom whatever the mode is, while button 1 does what the mode says.
    int button;             // the button held
    int dx, dy;             // the pointer's movement
    // For the first row, 10 pixels right and 6 up give -5 * 10 / 2 = -25 and 5 * -6 / 2 = -15. For
    // the second, 40 pixels down give 40 * 0.005 = 0.2.
    float panX, panY, zoom; // the view's change
    // Equal to the mode before the press in each row: a switch made by the held button is undone
    // by the release.
    int modeAfter;          // after the release
};

void PrintTo(const ViewDragCase &c, std::ostream *os) {
    *os << c.name;
}

// clang-format off
const ViewDragCase viewDrags[] = {
    {"middleButtonPans",       DRAG_ROTATE, 2,  10,  -6, -25, -15, 0,    DRAG_ROTATE},
    {"rightButtonZooms",       DRAG_ROTATE, 3,  30,  40,   0,   0, 0.2f, DRAG_ROTATE},
    {"zoomIgnoresSideways",    DRAG_ROTATE, 3, 200,   0,   0,   0, 0,    DRAG_ROTATE},
    {"zoomOutUpwards",         DRAG_ROTATE, 3,   0, -20,   0,   0, -0.1f, DRAG_ROTATE},
    {"panModeLeftButton",      DRAG_PAN,    1,  -4,   8,  10,  20, 0,    DRAG_PAN},
    {"zoomModeLeftButton",     DRAG_ZOOM,   1,   0,  10,   0,   0, 0.05f, DRAG_ZOOM},
    {"middleButtonInZoomMode", DRAG_ZOOM,   2,   2,   2,  -5,   5, 0,    DRAG_ZOOM},
};
// clang-format on

class ViewDrag : public Screens, public ::testing::WithParamInterface<ViewDragCase> {};

TEST_P(ViewDrag, MovesTheViewByThePointersMovement) {
    const ViewDragCase &c = GetParam();
    app.dragMode = c.mode;
    // The expected values are changes, so the view's starting position is taken off.
    const float panX = nivoView.panX, panY = nivoView.panY, zoom = nivoView.zoom;
    AppEvent press = {APP_EVENT_MOUSE, 300, 300, 0, 0, c.button};
    appHandleEvent(&press);
    // Halfway, then the rest: each step counts from the last position.
    AppEvent move = {APP_EVENT_DRAG, 300 + c.dx / 2, 300 + c.dy / 2, 0, 0, c.button};
    appHandleEvent(&move);
    // The second position is the full movement. If steps counted from the press, the first row
    // would pan by -12.5 and then -25, together -37.5 and not -25.
    move.x = 300 + c.dx, move.y = 300 + c.dy;
    appHandleEvent(&move);
    EXPECT_NEAR(nivoView.panX - panX, c.panX, 1e-4);
    EXPECT_NEAR(nivoView.panY - panY, c.panY, 1e-4);
    EXPECT_NEAR(nivoView.zoom - zoom, c.zoom, 1e-5);
    AppEvent release = {APP_EVENT_MOUSE, move.x, move.y, 0, 0, 0};
    appHandleEvent(&release);
    EXPECT_EQ(app.dragMode, c.modeAfter);
}

INSTANTIATE_TEST_SUITE_P(Modes, ViewDrag, ::testing::ValuesIn(viewDrags),
                         [](const ::testing::TestParamInfo<ViewDragCase> &i) {
                             return std::string(i.param.name);
                         });

// A move reported with no button held turns nothing but is where the next
// drag counts from.
TEST_F(Screens, AMoveWithoutAButtonOnlySetsTheStartOfTheNextDrag) {
    app.dragMode = DRAG_PAN;
    AppEvent press = {APP_EVENT_MOUSE, 100, 100, 0, 0, 1};
    appHandleEvent(&press);
    const float panX = nivoView.panX, panY = nivoView.panY;
    // Were this move ignored altogether, the next drag would count from (100, 100) and pan by -135
    // and 150 where -10 and 0 are expected.
    AppEvent loose = {APP_EVENT_DRAG, 150, 160, 0, 0, 0};
    appHandleEvent(&loose);
    EXPECT_EQ(nivoView.panX, panX);
    EXPECT_EQ(nivoView.panY, panY);
    AppEvent move = {APP_EVENT_DRAG, 154, 160, 0, 0, 1};
    appHandleEvent(&move);
    EXPECT_NEAR(nivoView.panX - panX, -10, 1e-4) << "4 pixels from the loose move, not 54";
    EXPECT_NEAR(nivoView.panY - panY, 0, 1e-4);
}

// A rotating drag turns half the pointer's movement, at most 1.8 degrees a
// millisecond since the last event, about the view's z axis for sideways
// movement and about the eye's horizontal axis for vertical movement.
TEST_F(Screens, ARotatingDragTurnsHalfTheMovementWithinTheTimesLimit) {
    // The clock is held so that it moves by the steps' own milliseconds. With real time running,
    // the turn limit would depend on the machine's speed.
    platTimeHold(1);
    app.dragMode = DRAG_ROTATE;
    AppEvent press = {APP_EVENT_MOUSE, 100, 100, 0, 0, 1};
    appHandleEvent(&press);
    // x and y are pointer positions, not movements, so a row's movement counts from the row before
    // it, and the first from the press at (100, 100). Reordering the rows changes the expected
    // turns.
    struct Step {
        unsigned ms;
        int x, y;
        float spinZ, spinX;
    } steps[] = {
        {10, 120, 94, 10, -3},   // within 18 degrees
        {10, 220, 54, 18, -18},  // 50 and -20 held to 18
        {10, 220, 154, 0, 18},   // no sideways movement: no turn about z
        {100, 120, 154, -50, 0}, // 180 allowed after 100 ms
        {0, 100, 100, 0, 0},     // no time since the last event: no turn
    };
    for (const Step &s : steps) {
        // Advanced before the event, since the limit comes from the time between two events: 10 ms
        // allow 18 degrees, 0 ms allow none.
        platTimeAdvance(s.ms);
        AppEvent move = {APP_EVENT_DRAG, s.x, s.y, 0, 0, 1};
        appHandleEvent(&move);
        // Compared with the plain value and not a difference, because each event replaces the turn
        // of the last one: the second step gives 18, not 10 + 18.
        EXPECT_NEAR(nivoView.spinZ, s.spinZ, 1e-4) << "to " << s.x << ", " << s.y;
        EXPECT_NEAR(nivoView.spinX, s.spinX, 1e-4) << "to " << s.x << ", " << s.y;
    }
    // The hold is global, so it is lifted for the tests that follow.
    platTimeHold(0);
}

// The gestures that no window system sends but the handler takes: a zoom by
// a value that holds the zoom mode until a gesture of value 0, and the
// switch between turning and panning.
TEST_F(Screens, GesturesZoomHoldTheZoomModeAndSwitchTurnAndPan) {
    app.dragMode = DRAG_PAN;
    const float zoom = nivoView.zoom;
    // The zoom amount is 40, which at the drag's rate of 0.005 gives 0.2. The -20 that follows
    // takes 0.1 of it back.
    AppEvent gesture = {APP_EVENT_GESTURE, 0, 0, 0, 40, 0};
    appHandleEvent(&gesture);
    EXPECT_NEAR(nivoView.zoom - zoom, 0.2f, 1e-5);
    EXPECT_EQ(app.dragMode, DRAG_ZOOM);
    EXPECT_EQ(app.savedDragMode, DRAG_PAN);
    gesture.value = -20;
    appHandleEvent(&gesture);
    EXPECT_NEAR(nivoView.zoom - zoom, 0.1f, 1e-5);
    EXPECT_EQ(app.savedDragMode, DRAG_PAN) << "a second zoom keeps the mode saved first";
    // Value 0 zooms nothing and ends the gesture: the saved mode returns and the saved slot is
    // emptied, so a repeat has nothing to restore.
    gesture.value = 0;
    appHandleEvent(&gesture);
    EXPECT_EQ(app.dragMode, DRAG_PAN);
    EXPECT_EQ(app.savedDragMode, DRAG_NONE);
    appHandleEvent(&gesture);
    EXPECT_EQ(app.dragMode, DRAG_PAN) << "nothing saved: the mode stays";

    AppEvent swap = {APP_EVENT_GESTURE_A, 0, 0, 0, 0, 0};
    appHandleEvent(&swap);
    EXPECT_EQ(app.dragMode, DRAG_ROTATE);
    appHandleEvent(&swap);
    EXPECT_EQ(app.dragMode, DRAG_PAN);
    AppEvent none = {APP_EVENT_GESTURE_B, 0, 0, 0, 0, 0};
    appHandleEvent(&none);
    EXPECT_EQ(app.dragMode, DRAG_PAN);
    EXPECT_NEAR(nivoView.zoom - zoom, 0.1f, 1e-5);
}

TEST_F(Screens, ReshapeWhilePlacingKeepsThePart) {
    app.difficulty = 3;
    appPartButton("big");
    finishLoading();
    // Copied before the resize, which could change app.offset. The comparison below is exact, so
    // the values must come through without being computed again.
    float offset[3] = {app.offset[0], app.offset[1], app.offset[2]};
    // Set away from its default, so that the reset on a resize can be seen.
    app.viewOptions[VIEW_WIREFRAME] = 1;
    ASSERT_TRUE(resizeWindow(800, 600));
    EXPECT_EQ(app.placing, 1);
    EXPECT_EQ(app.part, rec("big"));
    for (int a = 0; a < 3; a++) EXPECT_EQ(app.offset[a], offset[a]);
    EXPECT_EQ(visible("stickyred"), 1);
    EXPECT_EQ(app.viewOptions[VIEW_WIREFRAME], 0) << "options back to their defaults";
    EXPECT_TRUE(buttonAt("topleft", "menu", 7, 7, 100));
}

// The part buttons of the bar, left to right, as key@x.
std::vector<std::string> barParts() {
    // The pairs begin with x, so sorting them orders the buttons by place in the bar, whatever
    // their order in the list.
    std::vector<std::pair<int, std::string>> found;
    Screen *bar = nivoFindScreen("bottom");
    // A missing bar gives an empty result. Buttons with another action, which are not parts, are
    // left out.
    for (Button *b = bar ? bar->buttons : nullptr; b; b = b->next)
        if (b->action == appPartButton) found.push_back({b->x, b->name});
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (auto &f : found) out.push_back(f.second + "@" + std::to_string(f.first));
    return out;
}

using Names = std::vector<std::string>;

TEST_F(Screens, AGluedPartLeavesTheBuildBarAndStaysInThePaintBar) {
    EXPECT_EQ(barParts(), (Names{"kit@148", "wing@286", "big@424", "tenth@562", "half@700"}));
    app.difficulty = 0; // the chosen part is glued in the next frame
    appPartButton("tenth");
    // The choice alone does not glue the part. The gluing happens in the frame that this draws.
    appDisplay();
    ASSERT_EQ(rec("tenth")->placed, 1);
    finishLoading();
    // The gap closes: "half" moves from 700 to the 562 that "tenth" had, one slot of 138 to the
    // left.
    EXPECT_EQ(barParts(), (Names{"kit@148", "wing@286", "big@424", "half@562"}));
    // The first free slot after the last part, 562 + 138.
    EXPECT_EQ(app.barNextX, 700);
    EXPECT_EQ(app.barGlueButton, nullptr) << "two parts are still loose";

    appModeButton("paint");
    finishLoading();
    EXPECT_EQ(barParts(), (Names{"kit@148", "wing@286", "big@424", "tenth@562", "half@700"}))
        << "paint mode offers every part";

    // An assembly whose parts are all glued: in build mode its bar ends in
    // the hidden glue tick.
    rec("lwing")->placed = rec("rwing")->placed = 1;
    app.difficulty = 3; // no glue by itself this time
    appModeButton("build");
    finishLoading();
    appPartButton("wing");
    finishLoading();
    EXPECT_EQ(barParts(), (Names{"kit@148", "wing@286"}));
    ASSERT_NE(app.barGlueButton, nullptr);
    // The tick takes the slot after "wing", 286 + 138 = 424, and counts as occupied, so the next
    // free one is 562.
    EXPECT_EQ(app.barGlueButton->x, 424);
    EXPECT_EQ(app.barNextX, 562);
}

struct OptionsCase {
    int difficulty;
    // How many of the ten options are unlocked at this difficulty. The others still have a button
    // in the bar, but not a toggle.
    int toggles;
};

void PrintTo(const OptionsCase &c, std::ostream *os) {
    *os << "difficulty " << c.difficulty;
}

class FinishedKit : public Screens, public ::testing::WithParamInterface<OptionsCase> {};

TEST_P(FinishedKit, OffersTheTogglesOfItsDifficulty) {
    app.difficulty = GetParam().difficulty;
    // With the root's direct children marked as placed, the restart finds a finished kit and its
    // bar offers the view options where the parts would be.
    for (KitRecord *r = app.root->firstChild; r; r = r->nextSibling) r->placed = 1;
    appRestart();
    finishLoading();
    int toggles = 0;
    for (int i = 0; i < APP_VIEW_OPTIONS; i++) {
        const char *name = appViewOptionTable[i].name;
        Button *b = nivoFindScreenButton(name, "bottom");
        ASSERT_NE(b, nullptr) << name;
        // The first slot, at 148, belongs to "toplevel", so the options begin at 286. The last one
        // is at 286 + 138 * 9 = 1528, to the right of the 1024 pixel window.
        EXPECT_EQ(b->x, 286 + 138 * i);
        EXPECT_EQ(b->y, 630);
        toggles += b->kind == 3;
        // Kind 3 marks a toggle, so an option must be a toggle exactly when the lock rule leaves
        // it open.
        EXPECT_EQ(b->kind == 3, !appViewOptionLocked(i, app.difficulty));
    }
    EXPECT_EQ(toggles, GetParam().toggles);
    EXPECT_TRUE(buttonAt("bottom", "toplevel", 148, 630));
    // At difficulty 3 no option is locked, so there is nothing to try. "lines" needs 3 and is
    // therefore locked in the other cases.
    if (GetParam().difficulty < 3) {
        appLockedOptionButton("lines");
        EXPECT_EQ(app.menuOpen, 1) << "a locked option opens the menu";
        appLockedOptionButton("lines");
        EXPECT_EQ(app.menuOpen, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Difficulties, FinishedKit,
                         ::testing::Values(OptionsCase{0, 1}, OptionsCase{1, 3}, OptionsCase{2, 6},
                                           OptionsCase{3, 10}));

// The options as the bar offers them, each with the renderer option it
// switches, its default and the lowest difficulty that offers it.
struct OptionField {
    const char *name;
    // The place in app.viewOptions, which differs from the place in the bar: normals has index 4
    // but position 6. The order of the table below is the bar's.
    int index;
    // A pointer to member, so that one loop can read a different renderer field for each row.
    int Renderer::*field;
    int defaultValue, level;
};

const OptionField kOptionFields[] = {
    {"wireframe", VIEW_WIREFRAME, &Renderer::wireframe, 0, 0},
    {"textures", VIEW_TEXTURES, &Renderer::textures, 1, 1},
    {"transparency", VIEW_TRANSPARENCY, &Renderer::transparency, 1, 1},
    {"lighting", VIEW_LIGHTING, &Renderer::lighting, 1, 2},
    {"reflect", VIEW_REFLECT, &Renderer::reflect, 1, 2},
    {"mirror", VIEW_MIRROR, &Renderer::mirror, 1, 2},
    {"normals", VIEW_NORMALS, &Renderer::normals, 0, 3},
    {"points", VIEW_POINTS, &Renderer::points, 0, 3},
    {"triangles", VIEW_TRIANGLES, &Renderer::triangles, 1, 3},
    {"lines", VIEW_LINES, &Renderer::lines, 1, 3}};

TEST_F(Screens, EachOptionToggleSwitchesItsOwnOptionAlone) {
    app.difficulty = 3;
    for (KitRecord *r = app.root->firstChild; r; r = r->nextSibling) r->placed = 1;
    appRestart();
    finishLoading();
    int position = 0;
    for (const OptionField &o : kOptionFields) {
        SCOPED_TRACE(o.name);
        Button *b = nivoFindScreenButton(o.name, "bottom");
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->x, 286 + 138 * position) << "the bar's order";
        // The option is locked below its level and open from there on: "lighting", with level 2,
        // is locked at 0 and 1 and open at 2 and 3.
        for (int d = 0; d < 4; d++) EXPECT_EQ(appViewOptionLocked(position, d), d < o.level) << d;
        position++;
        ASSERT_EQ(nivoPressButton(o.name), 1);
        for (const OptionField &other : kOptionFields) {
            // Both references point into the same table, so equal addresses mean the option just
            // pressed. That one is flipped, and the others must still hold their defaults.
            int want = &other == &o ? !other.defaultValue : other.defaultValue;
            EXPECT_EQ(app.viewOptions[other.index], want) << other.name;
            EXPECT_EQ(app.renderer.*other.field, want) << other.name;
        }
        // The second press also restores the starting state, on which the next round's check of
        // the defaults relies.
        ASSERT_EQ(nivoPressButton(o.name), 1);
        EXPECT_EQ(app.viewOptions[o.index], o.defaultValue) << "pressed again";
        EXPECT_EQ(app.renderer.*o.field, o.defaultValue) << "pressed again";
    }
}

// The view defaults hand the renderer every option it has, the ten of the
// bar and those no button switches, whatever each held before.
TEST(ViewDefaults, SetEveryOptionOfTheRenderer) {
    struct {
        const char *name;
        int Renderer::*field;
        int value;
    } options[] = {{"level", &Renderer::level, 1},
                   {"transparency", &Renderer::transparency, 1},
                   {"showBackFaces", &Renderer::showBackFaces, 0},
                   {"optionA", &Renderer::optionA, 1},
                   {"optionC", &Renderer::optionC, 1},
                   {"lighting", &Renderer::lighting, 1},
                   {"mirror", &Renderer::mirror, 1},
                   {"normals", &Renderer::normals, 0},
                   {"points", &Renderer::points, 0},
                   {"triangles", &Renderer::triangles, 1},
                   {"wireframe", &Renderer::wireframe, 0},
                   {"textures", &Renderer::textures, 1},
                   {"optionB", &Renderer::optionB, 0},
                   {"optionD", &Renderer::optionD, 0},
                   {"lines", &Renderer::lines, 1},
                   {"reflect", &Renderer::reflect, 1},
                   {"vertexColors", &Renderer::vertexColors, 1},
                   {"pointNumbers", &Renderer::pointNumbers, 0},
                   {"immediateMode", &Renderer::immediateMode, 0}};
    // app is shared by the tests in this program, so the renderer options are put back at the end.
    Renderer keep = app.renderer;
    // Each field starts at a value other than the expected one, 0 where 1 is wanted and 2 where 0
    // is wanted, so a field that is not written fails.
    for (const auto &o : options) app.renderer.*o.field = o.value ? 0 : 2;
    // 7 is no default, so an entry left alone shows up in the comparison below.
    for (int &v : app.viewOptions) v = 7;
    appDefaultViewOptions();
    for (const auto &o : options) EXPECT_EQ(app.renderer.*o.field, o.value) << o.name;
    // In the order of app.viewOptions and not of the bar: the 0 at index 4 is normals.
    const int defaults[APP_VIEW_OPTIONS] = {0, 1, 1, 1, 0, 1, 1, 0, 1, 1};
    for (int i = 0; i < APP_VIEW_OPTIONS; i++) EXPECT_EQ(app.viewOptions[i], defaults[i]) << i;
    app.renderer = keep;
}

// The lock rule at the edges of the bar and of the difficulties.
TEST(ViewOptionLock, HoldsBeyondTheBarAndTheDifficulties) {
    // A position past the end follows the last one's rule, locked at 2 and open at 3, and a
    // negative position is open. Position 1 is locked at difficulty -1 as it is at 0, and 255
    // opens position 5 as a high difficulty.
    struct {
        int position, difficulty, locked;
    } cases[] = {{0, -1, 0}, {1, -1, 1}, {0, 0, 0},  {1, 0, 1},  {9, 2, 1},
                 {9, 3, 0},  {10, 2, 1}, {10, 3, 0}, {-1, 0, 0}, {5, 255, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(appViewOptionLocked(c.position, c.difficulty), c.locked)
            << "position " << c.position << ", difficulty " << c.difficulty;
}

TEST_F(Screens, OptionTogglesMapStateToValue) {
    // The highest level, so that "normals", which needs 3, is a toggle that can be pressed.
    app.difficulty = 3;
    for (KitRecord *r = app.root->firstChild; r; r = r->nextSibling) r->placed = 1;
    appRestart();
    finishLoading();
    ASSERT_EQ(nivoPressButton("textures"), 1);
    EXPECT_EQ(app.viewOptions[VIEW_TEXTURES], 0);
    EXPECT_EQ(app.renderer.textures, 0);
    ASSERT_EQ(nivoPressButton("normals"), 1);
    EXPECT_EQ(app.viewOptions[VIEW_NORMALS], 1) << "index 4, not its bar position 6";
    EXPECT_EQ(app.viewOptions[VIEW_MIRROR], 1);
    ASSERT_EQ(nivoPressButton("textures"), 1);
    EXPECT_EQ(app.viewOptions[VIEW_TEXTURES], 1);
    // Normals is the option still switched at this point, so its return to 0 is what shows the
    // reset.
    appViewOptionButton("toplevel");
    EXPECT_EQ(app.viewOptions[VIEW_NORMALS], 0) << "the kit button restores the defaults";
    EXPECT_EQ(app.renderer.showBackFaces, 0);
    EXPECT_EQ(app.renderer.vertexColors, 1);
    // The reset brings a new bar, and the state of a toggle is read once that has loaded.
    finishLoading();
    EXPECT_EQ(nivoGetButtonState("normals"), 0) << "a new bar of toggles in state 0";
}

} // namespace
