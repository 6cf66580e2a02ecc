#include "core/tga.h"

#include "tests/support/testfs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Tga : ::testing::Test {
    TestDir dir;
    std::string err;
    TgaImage *read(const std::vector<unsigned char> &bytes) {
        writeBytes(dir.at("img.tga"), bytes);
        return open("img.tga");
    }
    TgaImage *open(const std::string &name) {
        std::string path = dir.at(name);
        const char *e = nullptr;
        TgaImage *img = nivoReadTGA(&path[0], &e);
        err = e ? e : "";
        return img;
    }
    std::string msg(const char *format) {
        char buf[2048];
        snprintf(buf, sizeof buf, format, dir.at("img.tga").c_str());
        return buf;
    }
};

// Stored bottom row b0 b1, then top row t0 t1: read back top row first.
TEST_F(Tga, RowsComeOutTopFirstAsRGB) {
    std::vector<unsigned char> rgba = {10, 11, 12, 0, 20, 21, 22, 0,  // top row t0 t1
                                       30, 31, 32, 0, 40, 41, 42, 0}; // bottom row b0 b1
    TgaImage *img = read(tgaBytes(2, 2, 24, rgba));
    ASSERT_NE(img, nullptr) << err;
    EXPECT_EQ(img->width, 2);
    EXPECT_EQ(img->height, 2);
    EXPECT_EQ(img->bitsPerPixel, 24);
    EXPECT_EQ(img->rgbSize, 12);
    std::vector<unsigned char> px(img->pixels, img->pixels + 12);
    EXPECT_EQ(px, (std::vector<unsigned char>{10, 11, 12, 20, 21, 22, 30, 31, 32, 40, 41, 42}));
    nivoFreeTGA(img);
}

// Keeps the reader's choice of conversion as it was before the test.
struct TgaConversion {
    int before;
    explicit TgaConversion(int shuffles) : before(nivoTgaUseShuffles(shuffles)) {}
    ~TgaConversion() { nivoTgaUseShuffles(before); }
};

// Pictures larger than the reader's block, of an odd width, so rows end in
// the middle of a block and the last block is short, and one large enough
// for streamed stores, whose rows start at every position within a 16-byte
// line: every pixel in place, with the byte shuffles and byte by byte.
struct LargeCase {
    int width, height, bits, shuffles;
};

void PrintTo(const LargeCase &c, std::ostream *os) {
    *os << c.width << " x " << c.height << ", " << c.bits << " bits, "
        << (c.shuffles ? "shuffles" : "byte by byte");
}

class TgaLarge : public Tga, public ::testing::WithParamInterface<LargeCase> {};

TEST_P(TgaLarge, EveryPixelLandsInItsRow) {
    const LargeCase &c = GetParam();
    const int w = c.width, h = c.height;
    TgaConversion conversion(c.shuffles);
    std::vector<unsigned char> rgba((size_t)w * h * 4), rgb((size_t)w * h * 3);
    for (size_t i = 0; i < rgba.size(); i++) rgba[i] = (unsigned char)(i * 131 % 251);
    for (size_t p = 0; p < (size_t)w * h; p++) memcpy(&rgb[p * 3], &rgba[p * 4], 3);
    TgaImage *img = read(tgaBytes(w, h, c.bits, rgba));
    ASSERT_NE(img, nullptr) << err;
    ASSERT_EQ(img->rgbSize, w * h * 3);
    for (int y = 0; y < h; y++) {
        const unsigned char *row = img->pixels + (size_t)y * w * 3;
        if (memcmp(row, &rgb[(size_t)y * w * 3], (size_t)w * 3) == 0) continue;
        for (int x = 0; x < w * 3; x++)
            ASSERT_EQ(row[x], rgb[(size_t)y * w * 3 + x]) << "pixel " << x / 3 << ", " << y;
    }
    nivoFreeTGA(img);
}

std::vector<LargeCase> largeCases() {
    std::vector<LargeCase> cases;
    for (int bits : {24, 32})
        for (int shuffles : {1, 0}) {
            cases.push_back({301, 997, bits, shuffles});
            cases.push_back({1205, 1171, bits, shuffles}); // over 4 MB of pixels
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Sizes, TgaLarge, ::testing::ValuesIn(largeCases()));

// One stored row of every width up to a few steps of the shuffles and some
// odd ones beyond: every conversion gives the same bytes, red, green, blue of
// each stored pixel, and none touches a byte outside the two rows, the
// streamed one from every position that a row can start at within a 16-byte
// line. The stored row fills its block exactly, so a load past its end is an
// overrun that the address sanitizer reports.
struct RowCase {
    int bytesPerPixel, width;
};

void PrintTo(const RowCase &c, std::ostream *os) {
    *os << c.bytesPerPixel * 8 << " bits, " << c.width << " wide";
}

std::vector<RowCase> rowCases() {
    std::vector<RowCase> cases;
    for (int bytes : {3, 4}) {
        for (int w = 1; w <= 70; w++) cases.push_back({bytes, w});
        for (int w : {255, 256, 257, 301, 2047, 2063}) cases.push_back({bytes, w});
    }
    return cases;
}

class TgaRow : public ::testing::TestWithParam<RowCase> {};

TEST_P(TgaRow, EveryConversionGivesTheSameBytesInsideTheRow) {
    if (!nivoTgaShufflesAvailable()) GTEST_SKIP() << "no byte shuffles on this processor";
    const int w = GetParam().width, bytes = GetParam().bytesPerPixel;
    const size_t guard = 64, rgbBytes = (size_t)w * 3;
    std::unique_ptr<unsigned char[]> stored(new unsigned char[(size_t)w * bytes]);
    for (size_t i = 0; i < (size_t)w * bytes; i++) stored[i] = (unsigned char)(i * 37 % 253 + 1);
    struct Run {
        int conversion, offset;
    };
    std::vector<Run> runs = {
        {TGA_CONVERT_BYTES, 0}, {TGA_CONVERT_SHUFFLE, 0}, {TGA_CONVERT_SHUFFLE, 7}};
    for (int offset = 0; offset < 16; offset++) runs.push_back({TGA_CONVERT_STREAM, offset});
    std::vector<unsigned char> first;
    for (const Run &run : runs) {
        // Two fillings of the margins: a stray write copies the same bytes
        // both times, so it cannot match both.
        for (unsigned char fill : {0xA5, 0x5A}) {
            std::vector<unsigned char> out(guard + 16 + rgbBytes + guard, fill);
            const size_t at = guard + (size_t)run.offset; // out.data() is on a 16-byte boundary
            nivoTgaConvertRow(stored.get(), out.data() + at, w, bytes, run.conversion);
            SCOPED_TRACE("conversion " + std::to_string(run.conversion) + " at offset " +
                         std::to_string(run.offset));
            for (size_t i = 0; i < at; i++)
                ASSERT_EQ(out[i], fill) << "written " << at - i << " bytes before the row";
            for (size_t i = at + rgbBytes; i < out.size(); i++)
                ASSERT_EQ(out[i], fill) << "written " << i - at - rgbBytes + 1 << " past the row";
            std::vector<unsigned char> row(out.begin() + at, out.begin() + at + rgbBytes);
            if (first.empty()) first = row;
            ASSERT_EQ(row, first);
        }
    }
    for (int x = 0; x < w; x++)
        for (int c = 0; c < 3; c++)
            ASSERT_EQ(first[(size_t)x * 3 + c], stored[(size_t)x * bytes + 2 - c])
                << "pixel " << x << ", byte " << c;
}

INSTANTIATE_TEST_SUITE_P(Widths, TgaRow, ::testing::ValuesIn(rowCases()));

// Whole files of every such width, a few rows high, with either origin bit:
// the reader gives the same picture with and without the shuffles.
class TgaBothConversions : public Tga, public ::testing::WithParamInterface<int> {};

TEST_P(TgaBothConversions, SamePictureEitherWay) {
    if (!nivoTgaShufflesAvailable()) GTEST_SKIP() << "no byte shuffles on this processor";
    const int bits = GetParam(), h = 3;
    for (int w = 1; w <= 70; w++) {
        for (int topLeft = 0; topLeft < 2; topLeft++) {
            std::vector<unsigned char> rgba((size_t)w * h * 4);
            for (size_t i = 0; i < rgba.size(); i++) rgba[i] = (unsigned char)(i * 89 % 241);
            std::vector<unsigned char> file = tgaBytes(w, h, bits, rgba);
            if (topLeft) file[17] |= 0x20;
            // A new file each time: rewriting one can wait for the disk.
            std::string name = std::to_string(w) + "_" + std::to_string(topLeft) + ".tga";
            writeBytes(dir.at(name), file);
            std::vector<unsigned char> px[2];
            for (int shuffles = 0; shuffles < 2; shuffles++) {
                TgaConversion conversion(shuffles);
                TgaImage *img = open(name);
                ASSERT_NE(img, nullptr) << err;
                px[shuffles].assign(img->pixels, img->pixels + img->rgbSize);
                nivoFreeTGA(img);
            }
            ASSERT_EQ(px[0].size(), (size_t)w * h * 3);
            ASSERT_EQ(px[1], px[0]) << w << " wide, top-left bit " << topLeft;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Bits, TgaBothConversions, ::testing::Values(24, 32));

TEST_F(Tga, ThirtyTwoBitsDropAlpha) {
    TgaImage *img = read(tgaSolid(3, 2, 32, 200, 100, 50, 7));
    ASSERT_NE(img, nullptr) << err;
    // The depth reported is the file's, while a pixel in memory takes 3 bytes: 3 x 2 x 3 = 18.
    EXPECT_EQ(img->bitsPerPixel, 32);
    EXPECT_EQ(img->rgbSize, 18);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(img->pixels[i * 3], 200);
        EXPECT_EQ(img->pixels[i * 3 + 1], 100);
        EXPECT_EQ(img->pixels[i * 3 + 2], 50);
    }
    nivoFreeTGA(img);
}

TEST_F(Tga, IdFieldAndColourMapAreSkipped) {
    std::vector<unsigned char> b = tgaSolid(1, 1, 24, 1, 2, 3, 255);
    // Put an id of 5 bytes and a colour map of 256 entries of 24 bits in front of the pixels.
    b[0] = 5;
    b[1] = 1;
    // Bytes 5 and 6 hold the entry count, low byte first: 0 + 1 x 256 = 256. At 24 bits each that
    // makes 768 bytes to skip.
    b[5] = 0, b[6] = 1, b[7] = 24;
    std::vector<unsigned char> extra = {'h', 'e', 'l', 'l', 'o'};
    // The 0xEE filler would turn up as the first pixel if too little were skipped.
    extra.resize(5 + 768, 0xEE);
    std::vector<unsigned char> file = b;
    file.insert(file.begin() + 18, extra.begin(), extra.end());
    TgaImage *img = read(file);
    ASSERT_NE(img, nullptr) << err;
    EXPECT_STREQ(img->id, "hello");
    EXPECT_EQ(img->pixels[0], 1);
    EXPECT_EQ(img->pixels[2], 3);
    nivoFreeTGA(img);
}

TEST_F(Tga, TopLeftOriginBitChangesNothing) {
    std::vector<unsigned char> rgba = {1, 1, 1, 0, 9, 9, 9, 0};
    std::vector<unsigned char> b = tgaBytes(1, 2, 24, rgba);
    TgaImage *plain = read(b);
    // This bit marks a file as stored top row first; the reader returns the same rows with or
    // without it.
    b[17] |= 0x20;
    TgaImage *flagged = read(b);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(flagged, nullptr);
    EXPECT_EQ(memcmp(plain->pixels, flagged->pixels, 6), 0);
    nivoFreeTGA(plain);
    nivoFreeTGA(flagged);
}

TEST_F(Tga, ZeroSizeGivesEmptyPixels) {
    TgaImage *img = read(tgaBytes(0, 4, 24, {}));
    ASSERT_NE(img, nullptr) << err;
    EXPECT_EQ(img->rgbSize, 0);
    nivoFreeTGA(img);
}

TEST_F(Tga, SlashesAreFixedInTheCallersPath) {
    makeDirs(dir.at("sub"));
    writeBytes(dir.at("sub/a.tga"), tgaSolid(1, 1, 24, 0, 0, 0));
    // Where a backslash is an ordinary file name character, the file opens only once the
    // separators have been replaced.
    std::string path = dir.path + "\\sub\\a.tga";
    const char *e = nullptr;
    TgaImage *img = nivoReadTGA(&path[0], &e);
    ASSERT_NE(img, nullptr) << (e ? e : "");
    EXPECT_EQ(path, dir.at("sub/a.tga"));
    nivoFreeTGA(img);
}

struct BadCase {
    const char *name;
    int cut;           // bytes of the valid 4x4 32-bit file to keep (-1 all)
    int offset, value; // one header byte to change (-1 none)
    int offset2, value2;
    const char *format;
};

void PrintTo(const BadCase &c, std::ostream *os) {
    *os << c.name;
}

class TgaBad : public Tga, public ::testing::WithParamInterface<BadCase> {};

TEST_P(TgaBad, RefusedWithItsMessage) {
    const BadCase &c = GetParam();
    std::vector<unsigned char> b = tgaSolid(4, 4, 32, 1, 2, 3, 4);
    // Changes go in before the cut, while the full 82 bytes (18 of header, 64 of pixels) are still
    // there to index.
    if (c.offset >= 0) b[c.offset] = (unsigned char)c.value;
    if (c.offset2 >= 0) b[c.offset2] = (unsigned char)c.value2;
    if (c.cut >= 0) b.resize(c.cut);
    EXPECT_EQ(read(b), nullptr);
    EXPECT_EQ(err, msg(c.format));
}

// Bytes 12 and 13 hold the width, 14 and 15 the height, low byte first. So 255, 255 claims 65535 x
// 4 or 4 x 65535 pixels, about 1 MB, against 64 bytes present. The cutInPixels file stops one byte
// short, at 81.
INSTANTIATE_TEST_SUITE_P(
    Files, TgaBad,
    ::testing::Values(
        BadCase{"shortHeader", 10, -1, 0, -1, 0, "TGA read failed: %s"},
        BadCase{"runLength", -1, 2, 10, -1, 0,
                "TGA file is not type 2 (true color, uncompressed): %s"},
        BadCase{"sixteenBits", -1, 16, 16, -1, 0, "TGA image is not 24 or 32 bits per pixel: %s"},
        BadCase{"cutInPixels", 18 + 4 * 4 * 4 - 1, -1, 0, -1, 0, "TGA read failed: %s"},
        BadCase{"cutEarly", 18 + 5, -1, 0, -1, 0, "TGA read failed: %s"},
        // 65535 x 65535 x 4 bytes claimed by a tiny file: refused before allocating.
        BadCase{"hugeHeader", -1, 12, 255, 13, 255, "TGA read failed: %s"},
        BadCase{"hugeBoth", -1, 14, 255, 15, 255, "TGA read failed: %s"}),
    [](const ::testing::TestParamInfo<BadCase> &i) { return std::string(i.param.name); });

TEST_F(Tga, MissingFileAndLongMessageIsCut) {
    std::string path = dir.at("none.tga");
    const char *e = nullptr;
    EXPECT_EQ(nivoReadTGA(&path[0], &e), nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::string(e), "cannot open TGA file: " + path);

    std::string longPath = dir.path + "/" + std::string(1500, 'n');
    e = nullptr;
    EXPECT_EQ(nivoReadTGA(&longPath[0], &e), nullptr);
    ASSERT_NE(e, nullptr);
    // The message holds at most 1023 characters before its terminator, so the 1500 character name
    // is cut.
    EXPECT_EQ(strlen(e), 1023u);
}

TEST_F(Tga, SuccessLeavesErrorUntouched) {
    writeBytes(dir.at("ok.tga"), tgaSolid(2, 2, 24, 5, 5, 5));
    std::string path = dir.at("ok.tga");
    const char *e = "untouched";
    TgaImage *img = nivoReadTGA(&path[0], &e);
    ASSERT_NE(img, nullptr);
    EXPECT_STREQ(e, "untouched");
    nivoFreeTGA(img);
}

} // namespace
