#include "tests/toolkit/gl_support.h"

#include "tests/support/testfs.h"

#include <sys/stat.h>

#include <string>

namespace {

struct Fonts : Display {
    void TearDown() override {
        // Back to the table nivoInit builds.
        nivoFontInit();
        nivoFontLoad(1, "Arial", 36);
        Display::TearDown();
    }
    // Draws the button alone on black and finds its bright pixels.
    bool drawnBox(int *minX, int *minY, int *maxX, int *maxY) {
        drawFrame(0, 0, 0);
        return brightBox(0, 0, GL_TEST_WIDTH, GL_TEST_HEIGHT, 100, minX, minY, maxX, maxY);
    }
};

TEST_F(Fonts, TheWindowStartsWithArialInTwoSlots) {
    for (int slot : {0, 1}) {
        EXPECT_EQ(nivoFonts[slot].inUse, 1) << slot;
        EXPECT_FLOAT_EQ(nivoFonts[slot].size, 36) << slot;
        EXPECT_FLOAT_EQ(nivoFonts[slot].scaleX, 1) << slot;
        EXPECT_NE(std::string(nivoFonts[slot].path).find("LiberationSans"), std::string::npos)
            << nivoFonts[slot].path;
    }
    EXPECT_EQ(nivoFonts[2].inUse, 0);
    EXPECT_EQ(nivoText.current, 0);
    EXPECT_FLOAT_EQ(nivoText.r, 1);
}

TEST_F(Fonts, SlotsOutsideTheTableAreRefused) {
    EXPECT_EQ(nivoLoadFont(13, "Arial", 36), 0);
    EXPECT_EQ(nivoLoadFont(-1, "Arial", 36), 0);
    EXPECT_EQ(nivoSetFont(13), 0);
    EXPECT_EQ(nivoFontSetScale(-1, 1, 1, 1), 0);
    EXPECT_EQ(nivoLoadFont(12, "Arial", 20), 1);
    EXPECT_EQ(nivoSetFont(12), 1);
    EXPECT_EQ(nivoText.current, 12);
}

TEST_F(Fonts, ANameIsTriedAsAFileFirst) {
    std::string file = nivoFonts[0].path;
    EXPECT_EQ(nivoLoadFont(3, file.c_str(), 24), 1);
    EXPECT_EQ(std::string(nivoFonts[3].path), file);
    EXPECT_FLOAT_EQ(nivoFonts[3].size, 24);
}

// The second path: the name plus ".ttf" in the font folders fontconfig lists,
// at whatever depth below them; a family after that.
TEST_F(Fonts, AFileNameLoadsFromTheSystemsFontFolders) {
    const struct {
        const char *name, *file;
    } cases[] = {
        {"LiberationSans-Regular", "/truetype/liberation2/LiberationSans-Regular.ttf"},
        {"DejaVuSans", "/truetype/dejavu/DejaVuSans.ttf"}, // fonts-dejavu-core
        {"Arial", "/LiberationSans-Regular.ttf"},          // a family
    };
    for (auto &c : cases) {
        ASSERT_EQ(nivoLoadFont(6, c.name, 20), 1) << c.name;
        EXPECT_TRUE(endsWith(nivoFonts[6].path, c.file)) << nivoFonts[6].path;
        EXPECT_FLOAT_EQ(nivoFonts[6].size, 20);
    }
    // Names that would leave the folder they are joined to.
    for (const char *name :
         {"truetype/dejavu/DejaVuSans", "../dejavu/DejaVuSans", "../../fonts/truetype/dejavu"}) {
        EXPECT_EQ(nivoLoadFont(6, name, 20), 0) << name;
        EXPECT_EQ(nivoFonts[6].inUse, 0) << name;
    }
}

// A folder or a pipe that happens to carry the name in the working folder is
// not a font file: the lookup goes on to the system's folders.
TEST_F(Fonts, OnlyARegularFileIsTakenAsThePath) {
    TestDir dir;
    InFolder inDir(dir.path);
    ASSERT_FALSE(inDir.previous.empty());
    makeDirs("LiberationSans-Regular");
    ASSERT_EQ(mkfifo("DejaVuSans", 0600), 0);
    EXPECT_EQ(nivoLoadFont(7, "LiberationSans-Regular", 20), 1);
    EXPECT_TRUE(endsWith(nivoFonts[7].path, "/LiberationSans-Regular.ttf")) << nivoFonts[7].path;
    EXPECT_EQ(nivoLoadFont(8, "DejaVuSans", 20), 1); // opening the pipe would never return
    EXPECT_TRUE(endsWith(nivoFonts[8].path, "/DejaVuSans.ttf")) << nivoFonts[8].path;
}

TEST_F(Fonts, AnUnknownNameLeavesTheSlotFree) {
    EXPECT_EQ(nivoLoadFont(4, "No Such Font At All", 36), 0);
    EXPECT_EQ(nivoFonts[4].inUse, 0);
    ASSERT_EQ(nivoLoadFont(4, "Arial", 36), 1);
    EXPECT_EQ(nivoLoadFont(4, "No Such Font At All", 36), 0); // the old font is gone too
    EXPECT_EQ(nivoFonts[4].inUse, 0);
    EXPECT_EQ(nivoFonts[4].font, nullptr);
    EXPECT_EQ(nivoLoadFont(5, std::string(985, 'a').c_str(), 36), 0);
    EXPECT_EQ(nivoLoadFont(5, "/", 36), 0); // a folder is not a font
    EXPECT_EQ(nivoLoadFont(5, "Arial", 70000), 0);
    EXPECT_EQ(nivoFonts[5].inUse, 0);
}

TEST_F(Fonts, SelectingAFreeSlotKeepsTheCurrentOne) {
    EXPECT_EQ(nivoSetFont(1), 1);
    EXPECT_EQ(nivoSetFont(7), 0);
    EXPECT_EQ(nivoText.current, 1);
}

TEST_F(Fonts, MeasuringFollowsTheScale) {
    float w = 0, h = 0;
    ASSERT_EQ(nivoGetTextSize("Hello", &w, &h), 1);
    EXPECT_GT(w, 40);
    EXPECT_LT(w, 140);
    EXPECT_GT(h, 15);
    nivoFontSetScale(0, 2, 2, 1);
    float w2 = 0, h2 = 0;
    nivoGetTextSize("Hello", &w2, &h2);
    EXPECT_FLOAT_EQ(w2, 2 * w);
    EXPECT_FLOAT_EQ(h2, 2 * h);
    w = h = 5;
    EXPECT_EQ(nivoGetTextSize(nullptr, &w, &h), 0);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(nivoGetTextSize("x", nullptr, &h), 0);
    nivoFontFree(0);
    w = 5;
    EXPECT_EQ(nivoGetTextSize("Hello", &w, &h), 0);
    EXPECT_EQ(w, 0);
}

// Unequal scales tell the axes apart: the width follows x alone and the
// height y alone; z has no say in either.
TEST_F(Fonts, MeasuringScalesWidthByXAndHeightByY) {
    const struct { float x, y, z; } scales[] = {{2, 3, 1}, {3, 2, 1}, {0.5f, 4, 7}, {1, 1, 0}};
    nivoSetFont(0);
    float w = 0, h = 0;
    ASSERT_EQ(nivoGetTextSize("Hello", &w, &h), 1);
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    ASSERT_NE(w, h) << "a text whose box is not square";
    for (auto &c : scales) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.z));
        ASSERT_EQ(nivoFontSetScale(0, c.x, c.y, c.z), 1);
        float sw = 0, sh = 0;
        ASSERT_EQ(nivoGetTextSize("Hello", &sw, &sh), 1);
        EXPECT_FLOAT_EQ(sw, c.x * w);
        EXPECT_FLOAT_EQ(sh, c.y * h);
    }
}

TEST_F(Fonts, ALabelDrawsItsTextOnTheBaseline) {
    Screen *s = nivoCreateScreen("s", 0, 0, 0, 0, 0);
    nivoCreateLabel(s, "score", 100, 200, 0, 300, 40, "Hello", 5, TEXT_ALIGN_DEFAULT);
    float w = 0, h = 0;
    nivoSetFont(0);
    nivoGetTextSize("Hello", &w, &h);
    int minX, minY, maxX, maxY;
    ASSERT_TRUE(drawnBox(&minX, &minY, &maxX, &maxY));
    EXPECT_NEAR(maxX + 1 - minX, w, 3);
    EXPECT_NEAR(minX, 100, 4);
    EXPECT_LE(maxY, 200);
    EXPECT_GE(maxY, 197); // "Hello" has no descenders
    EXPECT_NEAR(maxY + 1 - minY, h, 3);
}

// Every alignment draws the same pixels as the default one, moved by the
// share of the measured width that it asks for, at any scale.
TEST_F(Fonts, AlignmentPlacesTheTextAboutX) {
    const struct {
        int align;
        float share;
    } cases[] = {{TEXT_ALIGN_LEFT, 0}, {TEXT_ALIGN_RIGHT, 1}, {TEXT_ALIGN_CENTRE, 0.5f}};
    for (float scale : {1.0f, 2.0f}) {
        nivoFontSetScale(0, scale, scale, 1);
        float w = 0, h = 0;
        nivoSetFont(0);
        nivoGetTextSize("Mm", &w, &h);
        auto drawAligned = [&](int align, int *minX, int *maxX) {
            resetToolkit();
            nivoSetViewSize(GL_TEST_WIDTH, GL_TEST_HEIGHT);
            Screen *s = nivoCreateScreen("s", 0, 0, 0, 0, 0);
            nivoCreateLabel(s, "l", 320, 300, 0, 10, 10, "Mm", 0, align);
            int minY, maxY;
            return drawnBox(minX, &minY, maxX, &maxY);
        };
        int refMin, refMax;
        ASSERT_TRUE(drawAligned(TEXT_ALIGN_DEFAULT, &refMin, &refMax));
        EXPECT_GE(refMin, 320);
        EXPECT_LE(refMin, 320 + 4 * scale);
        EXPECT_NEAR(refMax + 1 - refMin, w, 3 * scale);
        for (auto &c : cases) {
            SCOPED_TRACE("scale " + std::to_string(scale) + " align " + std::to_string(c.align));
            int minX, maxX;
            ASSERT_TRUE(drawAligned(c.align, &minX, &maxX));
            EXPECT_NEAR(minX, refMin - c.share * w, 1.5);
            EXPECT_NEAR(maxX, refMax - c.share * w, 1.5);
        }
    }
}

TEST_F(Fonts, ATextFieldDrawsACaretAfterItsText) {
    Screen *s = nivoCreateScreen("s", 0, 0, 0, 0, 0);
    Button *label = nivoCreateLabel(s, "l", 100, 200, 0, 300, 40, "Name", 0, 0);
    int minX, minY, labelMaxX, maxY;
    ASSERT_TRUE(drawnBox(&minX, &minY, &labelMaxX, &maxY));
    nivoShowButton(label, 0);
    nivoCreateTextField(s, "t", 100, 200, 0, 300, 40, "Name", 0, 0);
    int fieldMaxX, fieldMinY;
    ASSERT_TRUE(drawnBox(&minX, &fieldMinY, &fieldMaxX, &maxY));
    float w = 0, h = 0;
    nivoGetTextSize("Name", &w, &h);
    EXPECT_GT(fieldMaxX, labelMaxX + 2);
    EXPECT_NEAR(fieldMaxX, 100 + w + 2 + 6, 6);
    // An empty field shows the caret alone, at its start.
    resetToolkit();
    nivoSetViewSize(GL_TEST_WIDTH, GL_TEST_HEIGHT);
    s = nivoCreateScreen("s", 0, 0, 0, 0, 0);
    nivoCreateTextField(s, "t", 100, 200, 0, 300, 40, nullptr, 0, 0);
    ASSERT_TRUE(drawnBox(&minX, &minY, &fieldMaxX, &maxY));
    EXPECT_NEAR(minX, 103, 3);
    EXPECT_LT(fieldMaxX, 112);
}

TEST_F(Fonts, GlyphsLiveOnPagesOf128By128) {
    std::string all;
    for (char c = 33; c < 127; c++) all += c;
    Screen *s = nivoCreateScreen("s", 0, 0, 0, 0, 0);
    nivoCreateLabel(s, "all", 0, 100, 0, 10, 10, all.c_str(), 0, 0);
    drawFrame(0, 0, 0);
    const GlyphPages &pages = nivoFonts[0].pages;
    EXPECT_GE(pages.count, 4); // 94 glyphs at 36 pixels do not fit on a few pages
    std::vector<unsigned int> names(pages.names, pages.names + pages.count);
    for (unsigned int name : names) {
        GLint w = 0, h = 0;
        glBindTexture(GL_TEXTURE_2D, name);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        EXPECT_EQ(w, 128);
        EXPECT_EQ(h, 128);
    }
    // Every glyph is drawn from its own page: the text is visible across its
    // whole width even though the pages change along it.
    int minX, minY, maxX, maxY;
    ASSERT_TRUE(brightBox(0, 50, GL_TEST_WIDTH, 120, 100, &minX, &minY, &maxX, &maxY));
    EXPECT_LT(minX, 10);
    EXPECT_GT(maxX, GL_TEST_WIDTH - 10);
    nivoFontFree(0);
    for (unsigned int name : names) EXPECT_FALSE(glIsTexture(name));
}

TEST_F(Fonts, TextKeepsItsPagesAfterOtherTexturesAreBound) {
    Screen *s = nivoCreateScreen("s", 0, 0, 0, 0, 0);
    nivoCreateLabel(s, "first", 100, 100, 0, 10, 10, "Hi", 0, 0);
    drawFrame(0, 0, 0);
    int a0, a1, a2, a3;
    ASSERT_TRUE(brightBox(0, 0, GL_TEST_WIDTH, GL_TEST_HEIGHT, 100, &a0, &a1, &a2, &a3));
    GLuint other = 0;
    glGenTextures(1, &other);
    glBindTexture(GL_TEXTURE_2D, other); // as an image button's draw would leave it
    int b0, b1, b2, b3;
    drawFrame(0, 0, 0);
    ASSERT_TRUE(brightBox(0, 0, GL_TEST_WIDTH, GL_TEST_HEIGHT, 100, &b0, &b1, &b2, &b3));
    EXPECT_EQ(a0, b0);
    EXPECT_EQ(a2, b2);
    EXPECT_EQ(a3, b3);
    glDeleteTextures(1, &other);
}

} // namespace
