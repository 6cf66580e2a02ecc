/*
 * Draws toolkit screens in a test window and checks single pixels read back from it. A test writes
 * its pictures into the fixture's scratch folder, makes buttons from them on the fixture's screen,
 * calls drawFrame with a background colour and compares pixels through near. Window positions
 * count from the top left, and the 64 x 64 pictures are drawn at their own size, so the expected
 * edges follow from a button's place by plain addition.
 */
#include "tests/toolkit/gl_support.h"

#include "tests/support/testfs.h"

namespace {

// A 64 x 64 image: green top half, red bottom half, drawn one texel a pixel.
std::vector<unsigned char> upright() {
    std::vector<unsigned char> rgba;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            // Rows run from the top, as tgaBytes takes them: 0 to 31 are green, 32 to 63 red. A
            // picture drawn upside down would swap the two.
            bool top = y < 32;
            rgba.insert(rgba.end(),
                        {(unsigned char)(top ? 0 : 255), (unsigned char)(top ? 255 : 0), 0, 255});
        }
    return rgba;
}

// Red on the left, magenta (the key) on the right.
std::vector<unsigned char> keyedHalves() {
    std::vector<unsigned char> rgba;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            bool left = x < 32;
            // Both halves are opaque and the file is written with 24 bits, so only the colour key
            // can make the right half vanish.
            rgba.insert(rgba.end(), {255, 0, (unsigned char)(left ? 0 : 255), 255});
        }
    return rgba;
}

struct Drawing : Display {
    TestDir dir;
    Screen *screen = nullptr;
    // Returns the path by value. Where a test passes c_str() of the result directly, that pointer
    // lasts only until the end of the creating call.
    std::string file(const char *name, const std::vector<unsigned char> &rgba) {
        writeBytes(dir.at(name), tgaBytes(64, 64, 24, rgba));
        return dir.at(name);
    }
    std::string solid(const char *name, unsigned char r, unsigned char g, unsigned char b) {
        writeBytes(dir.at(name), tgaSolid(64, 64, 24, r, g, b));
        return dir.at(name);
    }
    void SetUp() override {
        Display::SetUp();
        // A skip inside Display::SetUp returns only from that function, so it has to be asked for
        // here before the toolkit is used.
        if (IsSkipped()) return;
        screen = nivoCreateScreen("screen", 0, 0, 0, 0, 0);
    }
};

TEST_F(Drawing, AnImageButtonCoversItsRectangleUpright) {
    nivoCreateImage(screen, "picture", 100, 50, 0, 64, 64, file("up.tga", upright()).c_str());
    drawFrame(0, 0, 1);
    // The button covers x 100 to 163 and y 50 to 113, and its colours meet between y 81 and 82 (50
    // + 32). The four points tested last lie one pixel outside each edge and must keep the blue
    // background.
    EXPECT_TRUE(near(windowPixel(100, 50), 0, 255, 0));
    EXPECT_TRUE(near(windowPixel(163, 81), 0, 255, 0));
    EXPECT_TRUE(near(windowPixel(100, 82), 255, 0, 0));
    EXPECT_TRUE(near(windowPixel(163, 113), 255, 0, 0));
    for (auto p : {std::pair<int, int>{99, 50}, {164, 50}, {100, 49}, {100, 114}})
        EXPECT_TRUE(near(windowPixel(p.first, p.second), 0, 0, 255)) << p.first << "," << p.second;
}

TEST_F(Drawing, TheColourKeyLetsTheBackgroundThrough) {
    Button *b = nivoCreateImage(screen, "menu", 100, 50, 0, 64, 64,
                                file("keyed.tga", keyedHalves()).c_str());
    // Without a key the magenta half is drawn like any other colour, which shows that the later
    // change comes from the key.
    drawFrame(0, 0, 1);
    EXPECT_TRUE(near(windowPixel(140, 80), 255, 0, 255));
    nivoSetButtonInvisibleColor(b, 1, 0, 1);
    drawFrame(0, 0, 1);
    EXPECT_TRUE(near(windowPixel(110, 80), 255, 0, 0));
    EXPECT_TRUE(near(windowPixel(150, 80), 0, 0, 255));
}

TEST_F(Drawing, AlphaBlendsTheButtonOverTheScene) {
    Button *b =
        nivoCreateImage(screen, "half", 100, 50, 0, 64, 64, solid("red.tga", 255, 0, 0).c_str());
    nivoSetButtonAlpha(b, 0.45f);
    drawFrame(0, 0, 1);
    // Red is 0.45 x 255 = 114.75 and the blue behind it 0.55 x 255 = 140.25, hence 115 and 140.
    EXPECT_TRUE(near(windowPixel(120, 70), 115, 0, 140));
    nivoSetButtonAlpha(b, 1);
    drawFrame(0, 0, 1);
    EXPECT_TRUE(near(windowPixel(120, 70), 255, 0, 0));
    // Blending must not stay on after the frame, or it would affect whatever is drawn next.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(Drawing, TheStateChoosesTheImage) {
    std::string off = solid("off.tga", 255, 0, 0), on = solid("on.tga", 0, 255, 0);
    Button *r = nivoCreateRadioButton(screen, "mode", "build", 100, 50, 0, 64, 64, off.c_str(),
                                      on.c_str(), nullptr, 1);
    Button *t = nivoCreateToggleButton(screen, "sound", 200, 50, 0, 64, 64, off.c_str(), on.c_str(),
                                       nullptr, 0);
    drawFrame(0, 0, 0);
    EXPECT_TRUE(near(windowPixel(120, 70), 0, 255, 0));
    EXPECT_TRUE(near(windowPixel(220, 70), 255, 0, 0));
    // The press goes by the button's name, and the next frame must pick the other image from the
    // new state.
    nivoPressButton("sound");
    EXPECT_EQ(t->state, 1);
    drawFrame(0, 0, 0);
    EXPECT_TRUE(near(windowPixel(220, 70), 0, 255, 0));
    (void)r;
}

TEST_F(Drawing, AButtonWithoutImageIsAWhiteQuad) {
    // No file named none.tga is ever written, so the button has no picture to load.
    nivoCreateButton(screen, "blank", 100, 50, 0, 64, 64, dir.at("none.tga").c_str(), nullptr,
                     nullptr);
    drawFrame(0, 0, 1);
    EXPECT_TRUE(near(windowPixel(120, 70), 255, 255, 255));
}

TEST_F(Drawing, ScrollingMovesOnlyTheScrollingButtons) {
    std::string red = solid("red.tga", 255, 0, 0), green = solid("green.tga", 0, 255, 0);
    nivoCreateImage(screen, "moves", 300, 50, 0, 64, 64, red.c_str());
    Button *fixed = nivoCreateImage(screen, "stays", 400, 200, 0, 64, 64, green.c_str());
    nivoSetButtonScrolls(fixed, 0);
    // The scroll is taken off a button's place: 300 - 200 = 100 and 50 - 20 = 30, so the far
    // corner is at 163, 93.
    screen->scrollX = 200;
    screen->scrollY = 20;
    drawFrame(0, 0, 0);
    EXPECT_TRUE(near(windowPixel(100, 30), 255, 0, 0));
    EXPECT_TRUE(near(windowPixel(163, 93), 255, 0, 0));
    EXPECT_TRUE(near(windowPixel(300, 50), 0, 0, 0));
    EXPECT_TRUE(near(windowPixel(400, 200), 0, 255, 0));
    // The shared view must be back at 0 after the frame, so that one screen's scroll does not
    // carry over to other drawing.
    EXPECT_EQ(nivoView.scrollX, 0);
}

TEST_F(Drawing, LaterScreensAndButtonsDrawOverEarlierOnes) {
    std::string red = solid("red.tga", 255, 0, 0), green = solid("green.tga", 0, 255, 0);
    nivoCreateImage(screen, "under", 100, 50, 0, 64, 64, red.c_str());
    nivoCreateImage(screen, "over", 132, 50, 50, 64, 64, green.c_str());
    Screen *top = nivoCreateScreen("top", 0, 0, 0, 0, 0);
    nivoCreateImage(top, "cover", 100, 100, 900, 20, 20, red.c_str());
    drawFrame(0, 0, 0);
    // Here x 140 lies in both buttons, as "under" ends at 163 and "over" starts at 132. The one
    // made later shows, although its depth is 50.
    EXPECT_TRUE(near(windowPixel(140, 60), 0, 255, 0)); // depth plays no part in drawing
    EXPECT_TRUE(near(windowPixel(140, 105), 0, 255, 0));
    EXPECT_TRUE(near(windowPixel(105, 105), 255, 0, 0));
}

TEST_F(Drawing, HiddenScreensAreNeitherDrawnNorAnimated) {
    Button *b =
        nivoCreateImage(screen, "b", 100, 50, 0, 64, 64, solid("red.tga", 255, 0, 0).c_str());
    Button *hiddenButton =
        nivoCreateImage(screen, "h", 300, 50, 0, 64, 64, solid("g.tga", 0, 255, 0).c_str());
    nivoShowButton(hiddenButton, 0);
    nivoSlideButtonIn(b, 50, 0, 0.5f);
    nivoShowScreen(screen, 0);
    drawFrame(0, 0, 0);
    // This point lies inside the button both at its place (100 to 163) and slid 50 to the right
    // (150 to 213), so black means it was not drawn at all.
    EXPECT_TRUE(near(windowPixel(160, 70), 0, 0, 0));
    // Still 0 because no animation step has reached the button, so its slide has not used up any
    // time while hidden.
    EXPECT_EQ(b->lastTime, 0);
    nivoShowScreen(screen, 1);
    drawFrame(0, 0, 0);
    EXPECT_GT(b->lastTime, 0);
    EXPECT_GT(hiddenButton->lastTime, 0); // hidden buttons of a shown screen animate
    EXPECT_TRUE(near(windowPixel(320, 70), 0, 0, 0));
    // The first step did not move it: drawn 50 pixels right of its place.
    EXPECT_TRUE(near(windowPixel(149, 70), 0, 0, 0));
    EXPECT_TRUE(near(windowPixel(150, 70), 255, 0, 0));
    EXPECT_TRUE(near(windowPixel(213, 70), 255, 0, 0));
    EXPECT_TRUE(near(windowPixel(214, 70), 0, 0, 0));
}

TEST_F(Drawing, ASlideInGlidesToThePlace) {
    Button *b =
        nivoCreateImage(screen, "b", 100, 50, 0, 64, 64, solid("red.tga", 255, 0, 0).c_str());
    nivoSlideButtonIn(b, 300, 0, 0.9f);
    drawFrame(0, 0, 0); // the first step starts the clock
    EXPECT_FLOAT_EQ(b->slideX, 300);
    float last = b->slideX;
    // The limit of 200 frames keeps a slide that never lands from hanging the test; the check
    // after the loop then fails instead.
    for (int frame = 0; frame < 200 && b->slideX != 0; frame++) {
        // Moving the last step back makes the next one cover at least 30 ms without sleeping. At
        // speed 0.9 that takes off at least 0.9 x 30 / 100 = 27%, so 300 falls to 219 or less in
        // one frame and the offset shrinks every time.
        b->lastTime -= 30; // as a frame's pause would
        drawFrame(0, 0, 0);
        EXPECT_LT(b->slideX, last);
        EXPECT_GE(b->slideX, 0);
        last = b->slideX;
    }
    EXPECT_EQ(b->slideX, 0);
    drawFrame(0, 0, 0);
    EXPECT_TRUE(near(windowPixel(100, 50), 255, 0, 0));
}

} // namespace
