/*
 * Checks how the toolkit loads, copies, colour-keys, binds and releases textures, against a real
 * GL context. The tests write small TGA files into a temporary folder, open them through the
 * toolkit, and compare the registry entry with the GL texture and, in one case, with drawn pixels.
 * Counts of textures and of copied bytes are compared with a value read earlier in the same test,
 * so they don't depend on starting at zero. Failed calls are recognised by a result of 0 and by
 * the message at index 0 of nivoErrorHistory.
 */
#include "tests/toolkit/gl_support.h"

#include "tests/support/testfs.h"

#include <math.h>
#include <string.h>

namespace {

// GoogleTest builds a new fixture for each test, so file names may repeat between tests without
// clashing.
struct Textures : Display {
    TestDir dir;
    // Takes four bytes a pixel but writes a 24-bit file, so the alpha values passed in do not
    // reach the texture.
    std::string image(const char *name, int w, int h, const std::vector<unsigned char> &rgba) {
        writeBytes(dir.at(name), tgaBytes(w, h, 24, rgba));
        return dir.at(name);
    }
    std::string solid(const char *name, unsigned char r, unsigned char g, unsigned char b) {
        writeBytes(dir.at(name), tgaSolid(4, 4, 24, r, g, b));
        return dir.at(name);
    }
};

TEST_F(Textures, OpeningAFileUploadsItsPixels) {
    std::string path = image("two.tga", 2, 1, {10, 20, 30, 255, 40, 50, 60, 255});
    int id = nivoOpenTGA(path.c_str());
    ASSERT_GT(id, 0);
    EXPECT_TRUE(glIsTexture((GLuint)id));
    TextureEntry *e = nivoFindTexture(id);
    ASSERT_NE(e, nullptr);
    // The id handed to callers is the GL texture name itself, which is why the tests cast it
    // straight to GLuint.
    EXPECT_EQ(e->name, (unsigned)id);
    EXPECT_EQ(e->width, 2);
    EXPECT_EQ(e->height, 1);
    EXPECT_EQ(e->hasAlpha, 0);
    EXPECT_EQ(e->nearest, 0);
    EXPECT_EQ(e->additive, 0);
    const unsigned char expected[] = {10, 20, 30, 40, 50, 60};
    EXPECT_EQ(memcmp(e->pixels, expected, 6), 0);
    glBindTexture(GL_TEXTURE_2D, (GLuint)id);
    unsigned char uploaded[6] = {0};
    // Two RGB texels make a row of 6 bytes; the default alignment of 4 would round the row stride
    // up to 8.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, uploaded);
    EXPECT_EQ(memcmp(uploaded, expected, 6), 0);
    EXPECT_EQ(nivoCloseTGA(id), 1);
}

TEST_F(Textures, TheCallersPathIsLeftAsItWas) {
    std::string path = solid("a.tga", 1, 2, 3);
    std::string written = path;
    // A path with backslashes must open the same file, yet the caller's string must keep them: any
    // conversion has to happen on the toolkit's own copy.
    for (char &c : written)
        if (c == '/') c = '\\';
    int id = nivoOpenTGA(written.c_str());
    EXPECT_GT(id, 0);
    EXPECT_NE(written.find('\\'), std::string::npos);
    nivoCloseTGA(id);
}

TEST_F(Textures, OpeningTheSameFileTwiceGivesTwoCopies) {
    std::string path = solid("red.tga", 255, 0, 0);
    int a = nivoOpenTGA(path.c_str()), b = nivoOpenTGA(path.c_str());
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_NE(a, b);
    // Two entries must own separate buffers with equal contents, so that closing one leaves the
    // other usable. The 48 bytes are 4 x 4 pixels of 3 bytes.
    EXPECT_NE(nivoFindTexture(a)->pixels, nivoFindTexture(b)->pixels);
    EXPECT_EQ(memcmp(nivoFindTexture(a)->pixels, nivoFindTexture(b)->pixels, 48), 0);
    nivoCloseTGA(a);
    nivoCloseTGA(b);
}

// A square grey picture of size pixels, 24 bits.
std::vector<unsigned char> greyPicture(int size) {
    std::vector<unsigned char> bytes(18 + (size_t)size * size * 3, 0x80);
    // The vector starts out filled with the grey value, so the 18 header bytes are cleared before
    // the fields are set.
    for (int i = 0; i < 18; i++) bytes[i] = 0;
    bytes[2] = 2;
    // Sizes are stored low byte first: 2048 becomes 0 and 8, 16 becomes 16 and 0.
    bytes[12] = (unsigned char)(size & 255), bytes[13] = (unsigned char)(size >> 8);
    bytes[14] = bytes[12], bytes[15] = bytes[13];
    bytes[16] = 24, bytes[17] = 0x20;
    return bytes;
}

// The first open of a file is free; every further open of it while a
// texture holds it counts its pixels, and the copy that would pass the bound
// is refused with its message. Closing copies gives their room back.
TEST_F(Textures, CopiesOfOneFileStopAtTheirBound) {
    const int size = 2048;
    // One copy counts 2048 x 2048 x 3 = 12,582,912 bytes. The large picture keeps the number of
    // copies needed to reach the bound small.
    const long long bytes = (long long)size * size * 3;
    writeBytes(dir.at("icon.tga"), greyPicture(size));
    writeBytes(dir.at("other.tga"), greyPicture(16));
    std::string path = dir.at("icon.tga");
    const long long before = nivoTextureCopyBytes;
    int first = nivoOpenTGA(path.c_str());
    ASSERT_GT(first, 0);
    EXPECT_EQ(nivoTextureCopyBytes, before) << "the file's own open";
    int other = nivoOpenTGA(dir.at("other.tga").c_str());
    ASSERT_GT(other, 0);
    EXPECT_EQ(nivoTextureCopyBytes, before) << "another file is no copy";

    std::vector<int> copies;
    const long long room = NIVO_TEXTURE_COPY_BYTES_MAX - before;
    // Whole copies that still fit. The division rounds down, so one more open after this loop must
    // pass the bound, whether or not the room is an exact multiple of a copy.
    for (long long n = 0; n < room / bytes; n++) {
        int id = nivoOpenTGA(path.c_str());
        ASSERT_GT(id, 0) << "copy " << n + 1 << " is within the bound";
        copies.push_back(id);
    }
    EXPECT_EQ(nivoTextureCopyBytes, before + (long long)copies.size() * bytes);
    // The same file by another path, written with the other separator, is
    // the same file.
    std::string alias = dir.at("./icon.tga");
    for (char &c : alias)
        if (c == '/') c = '\\';
    // The refusal quotes the path as the caller wrote it, backslashes included, and leaves the
    // byte count unchanged.
    EXPECT_EQ(nivoOpenTGA(alias.c_str()), 0);
    EXPECT_EQ(std::string(nivoErrorHistory[0]),
              "Too many copies of button images, image left out: " + alias);
    EXPECT_EQ(nivoTextureCopyBytes, before + (long long)copies.size() * bytes);

    // The original closed: the file is still held by its copies.
    nivoCloseTGA(first);
    EXPECT_EQ(nivoOpenTGA(path.c_str()), 0);
    // Closing a counted copy does give its bytes back, which is exactly the room the next open
    // needs.
    nivoCloseTGA(copies.back());
    copies.pop_back();
    int again = nivoOpenTGA(path.c_str());
    EXPECT_GT(again, 0) << "a closed copy leaves room for one more";
    copies.push_back(again);
    for (int id : copies) nivoCloseTGA(id);
    // Every counted copy is closed by now, so the count must be back where it started; a leftover
    // would shrink the room for later opens.
    EXPECT_EQ(nivoTextureCopyBytes, before);
    int fresh = nivoOpenTGA(path.c_str());
    EXPECT_GT(fresh, 0);
    EXPECT_EQ(nivoTextureCopyBytes, before) << "with no texture left the next open is the first";
    nivoCloseTGA(fresh);
    nivoCloseTGA(other);
}

// A keyed copy made from a counted copy counts its four bytes a pixel, and a
// keyed copy of a file's first texture does not; each gives its bytes back
// when it is closed.
TEST_F(Textures, KeyedCopiesOfCountedCopiesCount) {
    std::string path = image("pair.tga", 2, 1, {1, 2, 3, 255, 4, 5, 6, 255});
    const long long before = nivoTextureCopyBytes;
    // The picture has two pixels: a 24-bit copy counts 6 bytes and a keyed RGBA copy 8. The count
    // above the start runs 0, 6, 6, 14, then 8 once the second is closed.
    int first = nivoOpenTGA(path.c_str());
    int second = nivoOpenTGA(path.c_str());
    EXPECT_EQ(nivoTextureCopyBytes, before + 6);
    int keyedFirst = nivoSetInvisibleColorTGA(first, 0, 0, 0);
    EXPECT_EQ(nivoTextureCopyBytes, before + 6);
    int keyedSecond = nivoSetInvisibleColorTGA(second, 0, 0, 0);
    EXPECT_EQ(nivoTextureCopyBytes, before + 6 + 8);
    nivoCloseTGA(second);
    EXPECT_EQ(nivoTextureCopyBytes, before + 8) << "the keyed copy stays counted";
    // The first open added nothing, so closing it takes nothing off. The third open is counted as
    // a copy although both plain textures are closed.
    nivoCloseTGA(first);
    int third = nivoOpenTGA(path.c_str());
    EXPECT_EQ(nivoTextureCopyBytes, before + 8 + 6) << "the keyed copies still hold the file";
    // Takes off the 8 bytes of keyedSecond and the 6 of the third; keyedFirst was not counted.
    for (int id : {keyedFirst, keyedSecond, third}) nivoCloseTGA(id);
    EXPECT_EQ(nivoTextureCopyBytes, before);
}

TEST_F(Textures, AnUnreadableFileNotesTheReadersMessage) {
    std::string path = dir.at("missing.tga");
    EXPECT_EQ(nivoOpenTGA(path.c_str()), 0);
    EXPECT_EQ(std::string(nivoErrorHistory[0]), "cannot open TGA file: " + path);
}

TEST_F(Textures, AColourKeyedCopyMakesThatColourTransparent) {
    std::string path = image("keyed.tga", 2, 1, {255, 0, 255, 255, 7, 8, 9, 255});
    int source = nivoOpenTGA(path.c_str());
    // The key is given as 0..1 per channel, so 1, 0, 1 matches the bytes 255, 0, 255.
    int copy = nivoSetInvisibleColorTGA(source, 1, 0, 1);
    ASSERT_GT(copy, 0);
    EXPECT_NE(copy, source);
    TextureEntry *c = nivoFindTexture(copy);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->hasAlpha, 1);
    // Keying changes just the alpha of a matching pixel to 0; its colour bytes stay, and other
    // pixels get alpha 255.
    const unsigned char expected[] = {255, 0, 255, 0, 7, 8, 9, 255};
    EXPECT_EQ(memcmp(c->pixels, expected, 8), 0);
    TextureEntry *s = nivoFindTexture(source);
    ASSERT_NE(s, nullptr);
    // The source must stay a 3-byte texture with its pixels intact, since keying makes a new
    // entry.
    EXPECT_EQ(s->hasAlpha, 0);
    EXPECT_EQ(s->pixels[0], 255);
    nivoCloseTGA(source);
    nivoCloseTGA(copy);
}

TEST_F(Textures, KeyComponentsAreTruncatedToBytes) {
    std::string path = image("grey.tga", 2, 1, {254, 254, 254, 255, 255, 255, 255, 255});
    int source = nivoOpenTGA(path.c_str());
    // 0.999 x 255 is 254.7, which truncates to 254 and keys the first pixel. Rounding would give
    // 255 and key the second one instead.
    int copy = nivoSetInvisibleColorTGA(source, 0.999f, 0.999f, 0.999f);
    TextureEntry *c = nivoFindTexture(copy);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->pixels[3], 0);
    EXPECT_EQ(c->pixels[7], 255);
    // Keying the keyed copy again keeps its image and its transparency.
    int again = nivoSetInvisibleColorTGA(copy, 1, 1, 1);
    TextureEntry *a = nivoFindTexture(again);
    const unsigned char expected[] = {254, 254, 254, 0, 255, 255, 255, 0};
    EXPECT_EQ(memcmp(a->pixels, expected, 8), 0);
    nivoCloseTGA(source);
    nivoCloseTGA(copy);
    nivoCloseTGA(again);
}

// Keys outside 0..1, infinite or not a number: clamped, NaN as 0.
TEST_F(Textures, KeyComponentsOutsideZeroToOneAreClamped) {
    std::string path =
        image("three.tga", 3, 1, {0, 0, 0, 255, 255, 255, 255, 255, 255, 0, 255, 255});
    int source = nivoOpenTGA(path.c_str());
    ASSERT_GT(source, 0);
    const float nan = NAN, inf = INFINITY;
    // The three pixels are black, white and magenta. The key with inf, -inf, inf clamps to 255, 0,
    // 255 and hits pixel 2, while nan, 0, 1 becomes 0, 0, 255, a blue that is not in the picture.
    const struct {
        float r, g, b;
        int keyed; // the pixel made transparent, -1 for none
    } cases[] = {
        {-1, -0.5f, -1e30f, 0}, {2, 1.5f, 1e30f, 1}, {nan, nan, nan, 0},
        {inf, -inf, inf, 2},    {nan, 0, 1, -1},     {1.0001f, -0.0f, 256, 2},
    };
    for (auto &c : cases) {
        int copy = nivoSetInvisibleColorTGA(source, c.r, c.g, c.b);
        TextureEntry *e = nivoFindTexture(copy);
        ASSERT_NE(e, nullptr);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(e->pixels[i * 4 + 3], i == c.keyed ? 0 : 255)
                << c.r << " " << c.g << " " << c.b << " pixel " << i;
        nivoCloseTGA(copy);
    }
    nivoCloseTGA(source);
}

// Four stripes of 16 texels: red, green, blue, white.
std::vector<unsigned char> stripes() {
    const unsigned char colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    std::vector<unsigned char> rgba;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            // Columns 0 to 15 give index 0, 16 to 31 index 1, and so on.
            const unsigned char *c = colours[x / 16];
            rgba.insert(rgba.end(), {c[0], c[1], c[2], 255});
        }
    return rgba;
}

// A keyed copy is RGBA: keying it again reads 4 bytes a pixel and keeps the
// pixels already transparent, so a button keyed twice loses both colours
// and keeps the rest of its image.
TEST_F(Textures, KeyingAKeyedCopyKeepsItsImageAndTransparency) {
    Screen *s = nivoCreateScreen("s", 0, 0, 0, 0, 0);
    Button *b = nivoCreateImage(s, "b", 100, 50, 0, 64, 64,
                                image("stripes.tga", 64, 64, stripes()).c_str());
    nivoSetButtonInvisibleColor(b, 1, 0, 0);
    // The second key works on the copy the first one made, not on the file's image, so red must
    // remain transparent. The button's image id changes with keying, so it is looked up
    // afterwards.
    nivoSetButtonInvisibleColor(b, 0, 1, 0);
    TextureEntry *e = nivoFindTexture(b->image);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->hasAlpha, 1);
    const unsigned char expected[4][4] = {
        {255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    // The first and last rows are compared because an error in the bytes per pixel or the row
    // stride grows with the offset and shows most at the end.
    for (int y : {0, 63})
        for (int x = 0; x < 64; x++)
            EXPECT_EQ(memcmp(e->pixels + (y * 64 + x) * 4, expected[x / 16], 4), 0)
                << x << "," << y;
    std::vector<unsigned char> uploaded(64 * 64 * 4);
    // The GL texture must hold the same bytes as the entry, so that the registry and what is drawn
    // agree.
    glBindTexture(GL_TEXTURE_2D, (GLuint)b->image);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, uploaded.data());
    EXPECT_EQ(memcmp(uploaded.data(), e->pixels, uploaded.size()), 0);
    // Drawn over grey: the two keyed stripes show the grey.
    drawFrame(0.5f, 0.5f, 0.5f);
    const int grey = 128;
    // The button starts at x = 100 and a stripe is 16 wide, so 108, 124, 140 and 156 lie in the
    // middle of the stripes, away from edges where neighbouring colours could mix.
    EXPECT_TRUE(near(windowPixel(108, 80), grey, grey, grey));
    EXPECT_TRUE(near(windowPixel(124, 80), grey, grey, grey));
    EXPECT_TRUE(near(windowPixel(140, 80), 0, 0, 255));
    EXPECT_TRUE(near(windowPixel(156, 80), 255, 255, 255));
}

TEST_F(Textures, ClosingRemovesTheTexture) {
    int id = nivoOpenTGA(solid("c.tga", 1, 1, 1).c_str());
    ASSERT_GT(id, 0);
    int before = nivoTableCount(&nivoTextures);
    EXPECT_EQ(nivoCloseTGA(id), 1);
    EXPECT_EQ(nivoTableCount(&nivoTextures), before - 1);
    EXPECT_EQ(nivoFindTexture(id), nullptr);
    EXPECT_FALSE(glIsTexture((GLuint)id));
    // The two failures differ: a positive id without an entry is "cannot find image", while 0 is
    // turned down as bad input.
    EXPECT_EQ(nivoCloseTGA(id), 0);
    EXPECT_STREQ(nivoErrorHistory[0], "Error in nivoCloseTGA (cannot find image)");
    EXPECT_EQ(nivoCloseTGA(0), 0);
    EXPECT_STREQ(nivoErrorHistory[0], "Error in nivoCloseTGA (bad input)");
}

TEST_F(Textures, OperationsOnUnknownIdsSaySo) {
    nivoOpenTGA(solid("exists.tga", 1, 1, 1).c_str()); // the registry exists from here on
    const int unknown = 987654;
    EXPECT_EQ(nivoBindTexture(unknown), 0);
    EXPECT_STREQ(nivoErrorHistory[0], "Error in nivoBindTexture (cannot find image)");
    // For binding, 0 is a valid argument that switches texturing off, so the bad input case here
    // is a negative id. nivoInitTexture below refuses 0 as well.
    EXPECT_EQ(nivoBindTexture(-1), 0);
    EXPECT_STREQ(nivoErrorHistory[0], "Error in nivoBindTexture (bad input)");
    EXPECT_EQ(nivoSetInvisibleColorTGA(unknown, 0, 0, 0), 0);
    EXPECT_STREQ(nivoErrorHistory[0], "Error in nivoSetInvisibleColorTGA (cannot find image)");
    EXPECT_EQ(nivoInitTexture(unknown), 0);
    EXPECT_STREQ(nivoErrorHistory[0], "Error in nivoInitTexture (cannot find image)");
    EXPECT_EQ(nivoInitTexture(0), 0);
    EXPECT_STREQ(nivoErrorHistory[0], "Error in nivoInitTexture (bad input)");
    EXPECT_EQ(nivoFindTexture(unknown), nullptr);
}

TEST_F(Textures, BindingSetsTheBlendingTheTextureNeeds) {
    int rgb = nivoOpenTGA(solid("rgb.tga", 9, 9, 9).c_str());
    // No pixel is black, so nothing becomes transparent, but the copy is RGBA and that alone makes
    // binding turn blending on.
    int rgba = nivoSetInvisibleColorTGA(rgb, 0, 0, 0);
    GLint func = 0, bound = 0;

    // Blending and the depth mask are set to the opposite of what an opaque texture needs, so the
    // checks below can pass only if the bind itself changes them.
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    EXPECT_EQ(nivoBindTexture(rgb), 1);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_TRUE(depthWrites);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, rgb);

    EXPECT_EQ(nivoBindTexture(rgba), 1);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    glGetIntegerv(GL_BLEND_DST, &func);
    EXPECT_EQ(func, GL_ONE_MINUS_SRC_ALPHA);
    // The flag is set on the entry directly; it takes effect at the next bind, which picks the
    // blend function from it.
    nivoFindTexture(rgba)->additive = 1;
    nivoBindTexture(rgba);
    glGetIntegerv(GL_BLEND_DST, &func);
    EXPECT_EQ(func, GL_ONE);

    // Binding 0 also puts the blend function back from GL_ONE, so an additive texture does not
    // affect what is drawn next.
    EXPECT_EQ(nivoBindTexture(0), 1);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_BLEND)); // left as it was
    glGetIntegerv(GL_BLEND_DST, &func);
    EXPECT_EQ(func, GL_ONE_MINUS_SRC_ALPHA);
    nivoCloseTGA(rgb);
    nivoCloseTGA(rgba);
}

TEST_F(Textures, ButtonsOwnTheirTextures) {
    std::string off = solid("off.tga", 1, 0, 0), on = solid("on.tga", 0, 1, 0);
    int baseline = nivoTableCount(&nivoTextures);
    Screen *s = nivoCreateScreen("s", 0, 0, 0, 0, 0);
    Button *shared = nivoCreateButton(s, "shared", 0, 0, 0, 4, 4, off.c_str(), nullptr, nullptr);
    // Without a second path both fields hold one id, so whatever closes the button's textures must
    // close that id once.
    EXPECT_EQ(shared->image, shared->imageOn);
    Button *twice = nivoCreateButton(s, "twice", 0, 0, 0, 4, 4, off.c_str(), off.c_str(), nullptr);
    // Naming the same file twice does give two textures, each closed on its own.
    EXPECT_NE(twice->image, twice->imageOn);
    Button *pair =
        nivoCreateToggleButton(s, "pair", 0, 0, 0, 4, 4, off.c_str(), on.c_str(), nullptr, 0);
    // One texture for shared, two for twice and two for pair.
    EXPECT_EQ(nivoTableCount(&nivoTextures), baseline + 5);
    int ids[] = {shared->image, twice->image, twice->imageOn, pair->image, pair->imageOn};
    // A colour key replaces the textures: the originals go.
    nivoSetButtonInvisibleColor(shared, 0, 0, 0);
    // Keying swaps one texture for one in shared and two for two in pair, so the total stays at 5.
    // The shared button must end with one keyed copy in both fields.
    nivoSetButtonInvisibleColor(pair, 0, 0, 0);
    EXPECT_EQ(shared->image, shared->imageOn);
    EXPECT_NE(pair->image, pair->imageOn);
    EXPECT_EQ(nivoFindTexture(shared->image)->hasAlpha, 1);
    EXPECT_EQ(nivoTableCount(&nivoTextures), baseline + 5);
    EXPECT_EQ(nivoFindTexture(ids[0]), nullptr);
    EXPECT_EQ(nivoFindTexture(ids[3]), nullptr);
    // Read while the buttons still exist, because the screen is deleted next.
    int keyed[] = {shared->image, pair->image, pair->imageOn};
    nivoDeleteScreen("s");
    EXPECT_EQ(nivoTableCount(&nivoTextures), baseline);
    // The replaced textures and their keyed replacements must be gone from GL too, not just from
    // the table.
    for (int id : ids) EXPECT_FALSE(glIsTexture((GLuint)id)) << id;
    for (int id : keyed) EXPECT_FALSE(glIsTexture((GLuint)id)) << id;
}

TEST_F(Textures, CreateAndDeleteCyclesLeaveNothingBehind) {
    std::string off = solid("off.tga", 1, 0, 0), on = solid("on.tga", 0, 1, 0);
    int baseline = nivoTableCount(&nivoTextures);
    for (int cycle = 0; cycle < 50; cycle++) {
        Screen *s = nivoCreateScreen("bottom", 0, 0, 0, 0, 0);
        for (int i = 0; i < 8; i++) {
            char name[16];
            snprintf(name, sizeof name, "part%d", i);
            Button *b =
                nivoCreateButton(s, name, i * 70, 700, 0, 64, 64, off.c_str(), on.c_str(), nullptr);
            // The odd buttons go through the replacement path as well. A cycle opens 16 textures
            // and makes 8 keyed copies, so a single leak per cycle would leave 50 entries behind.
            if (i % 2) nivoSetButtonInvisibleColor(b, 0, 0, 0);
        }
        nivoCreateLabel(s, "label", 0, 0, 0, 10, 10, "text", 0, 0);
        nivoDeleteScreen("bottom");
    }
    EXPECT_EQ(nivoTableCount(&nivoTextures), baseline);
    // With its one screen deleted in every cycle, the screen list must be empty again.
    EXPECT_EQ(nivoScreens, nullptr);
}

} // namespace
