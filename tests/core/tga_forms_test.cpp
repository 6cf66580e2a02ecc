// Every header field that the TGA reader reads, each branch of it: the
// identification field, colour maps of every entry size (entry bytes
// rounded up) and the map types that have none, the origins, sizes above
// one byte, the image types and pixel depths it refuses, and the bytes it
// does not consult.
#include "core/tga.h"

#include "tests/support/testfs.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// A 2 x 2 picture of four distinct pixels, top row first, red, green, blue
// (the alpha bytes only matter at 32 bits).
const std::vector<unsigned char> kRgba = {10, 20, 30, 1, 40,  50,  60,  2,
                                          70, 80, 90, 3, 100, 110, 120, 4};
const std::vector<unsigned char> kRgb = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};

// The picture's file with what lies between header and pixels: an
// identification field and a colour map (their lengths go into the header
// by the caller).
std::vector<unsigned char> withExtras(std::vector<unsigned char> file,
                                      const std::vector<unsigned char> &id,
                                      const std::vector<unsigned char> &map) {
    file.insert(file.begin() + 18, map.begin(), map.end());
    file.insert(file.begin() + 18, id.begin(), id.end());
    file[0] = (unsigned char)id.size();
    return file;
}

void setShort(std::vector<unsigned char> &file, int at, int value) {
    file[at] = (unsigned char)(value & 255);
    file[at + 1] = (unsigned char)(value >> 8 & 255);
}

struct TgaForms : ::testing::Test {
    TestDir dir;
    std::string error;
    int files = 0;

    // Reads the bytes as a new file; the record (null on failure) is freed
    // at the end of the test.
    TgaImage *read(const std::vector<unsigned char> &bytes) {
        std::string path = dir.at("f" + std::to_string(files++) + ".tga");
        writeBytes(path, bytes);
        const char *e = nullptr;
        TgaImage *image = nivoReadTGA(&path[0], &e);
        error = e ? e : "";
        lastPath = path;
        if (image) images.push_back(image);
        return image;
    }
    std::string message(const char *format) const {
        char text[2048];
        snprintf(text, sizeof text, format, lastPath.c_str());
        return text;
    }
    void TearDown() override {
        for (TgaImage *image : images) nivoFreeTGA(image);
    }

    std::string lastPath;
    std::vector<TgaImage *> images;
};

std::vector<unsigned char> pixelsOf(const TgaImage *image) {
    return std::vector<unsigned char>(image->pixels, image->pixels + image->rgbSize);
}

// ---- colour maps -------------------------------------------------------------------

struct MapCase {
    const char *name;
    int mapType, entryBits, entries, firstEntry;
    int mapBytes; // what lies between the identification field and the pixels
    int idLength;
};

void PrintTo(const MapCase &c, std::ostream *os) {
    *os << c.name;
}

class TgaColourMap : public TgaForms, public ::testing::WithParamInterface<MapCase> {};

TEST_P(TgaColourMap, IsSkippedByItsEntriesOfWholeBytes) {
    const MapCase &c = GetParam();
    for (int depth : {24, 32}) {
        SCOPED_TRACE(depth);
        // Map bytes that no pixel has: a wrong skip reads them as pixels.
        std::vector<unsigned char> id(c.idLength, 'i'), map(c.mapBytes, 0xEE);
        std::vector<unsigned char> file = withExtras(tgaBytes(2, 2, depth, kRgba), id, map);
        file[1] = (unsigned char)c.mapType;
        setShort(file, 3, c.firstEntry);
        setShort(file, 5, c.entries);
        file[7] = (unsigned char)c.entryBits;
        TgaImage *image = read(file);
        ASSERT_NE(image, nullptr) << error;
        EXPECT_EQ(pixelsOf(image), kRgb);
        EXPECT_EQ(std::string(image->id), std::string(id.begin(), id.end()));
        EXPECT_EQ(image->bitsPerPixel, depth);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, TgaColourMap,
    ::testing::Values(
        MapCase{"fifteenBits", 1, 15, 3, 0, 6, 0}, MapCase{"sixteenBits", 1, 16, 3, 0, 6, 0},
        MapCase{"twentyFourBits", 1, 24, 3, 0, 9, 0}, MapCase{"thirtyTwoBits", 1, 32, 3, 0, 12, 0},
        MapCase{"eightBits", 1, 8, 5, 0, 5, 0}, MapCase{"oneBitRoundsUpToAByte", 1, 1, 7, 0, 7, 0},
        MapCase{"seventeenBitsRoundUpToThree", 1, 17, 2, 0, 6, 0},
        MapCase{"zeroBits", 1, 0, 4, 0, 0, 0},
        // 300 entries: the length's high byte counts.
        MapCase{"threeHundredEntries", 1, 16, 300, 0, 600, 0},
        MapCase{"firstEntryNotUsed", 1, 24, 3, 258, 9, 0},
        MapCase{"afterAnIdentificationField", 1, 15, 3, 0, 6, 5},
        // Only map type 1 has a map, whatever the other fields say.
        MapCase{"mapTypeZero", 0, 24, 3, 0, 0, 0}, MapCase{"mapTypeTwo", 2, 24, 3, 0, 0, 0},
        MapCase{"mapTypeZeroAfterAnIdentificationField", 0, 32, 9, 0, 0, 3}),
    [](const ::testing::TestParamInfo<MapCase> &info) { return std::string(info.param.name); });

// ---- identification field ------------------------------------------------------------

class TgaIdentification : public TgaForms, public ::testing::WithParamInterface<int> {};

TEST_P(TgaIdentification, IsReadWholeAsTextAndThePixelsFollowIt) {
    int length = GetParam();
    std::vector<unsigned char> id;
    for (int i = 0; i < length; i++) id.push_back((unsigned char)('a' + i % 26));
    TgaImage *image = read(withExtras(tgaBytes(2, 2, 24, kRgba), id, {}));
    ASSERT_NE(image, nullptr) << error;
    EXPECT_EQ(std::string(image->id), std::string(id.begin(), id.end()));
    EXPECT_EQ(pixelsOf(image), kRgb);
}

INSTANTIATE_TEST_SUITE_P(Lengths, TgaIdentification, ::testing::Values(0, 1, 5, 254, 255));

// ---- origins and sizes -------------------------------------------------------------

struct OriginCase {
    int x, y;
};

void PrintTo(const OriginCase &c, std::ostream *os) {
    *os << c.x << ", " << c.y;
}

class TgaOrigins : public TgaForms, public ::testing::WithParamInterface<OriginCase> {};

TEST_P(TgaOrigins, AreStoredAsTheUnsignedValuesOfTheirTwoBytes) {
    std::vector<unsigned char> file = tgaBytes(2, 2, 24, kRgba);
    setShort(file, 8, GetParam().x);
    setShort(file, 10, GetParam().y);
    TgaImage *image = read(file);
    ASSERT_NE(image, nullptr) << error;
    EXPECT_EQ(image->xOrigin, GetParam().x);
    EXPECT_EQ(image->yOrigin, GetParam().y);
    EXPECT_EQ(pixelsOf(image), kRgb) << "the origins move nothing";
}

INSTANTIATE_TEST_SUITE_P(Values, TgaOrigins,
                         ::testing::Values(OriginCase{0, 0}, OriginCase{7, 300},
                                           OriginCase{0x1234, 2}, OriginCase{0x8001, 0xFFFF}));

struct SizeCase {
    int width, height;
};

void PrintTo(const SizeCase &c, std::ostream *os) {
    *os << c.width << " x " << c.height;
}

class TgaSizes : public TgaForms, public ::testing::WithParamInterface<SizeCase> {};

// Widths and heights of more than one byte, up to those a signed field
// would read as negative: every pixel read, the last stored row first.
TEST_P(TgaSizes, AreUnsignedSixteenBitFields) {
    const int w = GetParam().width, h = GetParam().height;
    std::vector<unsigned char> rgba((size_t)w * h * 4), rgb;
    for (size_t i = 0; i < rgba.size(); i++) rgba[i] = (unsigned char)(i * 7 % 251);
    for (size_t p = 0; p < (size_t)w * h; p++)
        rgb.insert(rgb.end(), rgba.begin() + p * 4, rgba.begin() + p * 4 + 3);
    TgaImage *image = read(tgaBytes(w, h, 24, rgba));
    ASSERT_NE(image, nullptr) << error;
    EXPECT_EQ(image->width, w);
    EXPECT_EQ(image->height, h);
    EXPECT_EQ(image->rgbSize, w * h * 3);
    EXPECT_TRUE(pixelsOf(image) == rgb);
}

INSTANTIATE_TEST_SUITE_P(Values, TgaSizes,
                         ::testing::Values(SizeCase{258, 1}, SizeCase{1, 258}, SizeCase{300, 3},
                                           SizeCase{32769, 1}, SizeCase{1, 32769}));

// ---- refused headers -----------------------------------------------------------------

const char *const kTypeMessage = "TGA file is not type 2 (true color, uncompressed): %s";
const char *const kDepthMessage = "TGA image is not 24 or 32 bits per pixel: %s";
const char *const kShortMessage = "TGA read failed: %s";

struct RefusedCase {
    const char *name;
    int type, depth, mapType;
    const char *message;
};

void PrintTo(const RefusedCase &c, std::ostream *os) {
    *os << c.name;
}

class TgaRefused : public TgaForms, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(TgaRefused, WithTheMessageOfTheFirstFieldThatFails) {
    const RefusedCase &c = GetParam();
    std::vector<unsigned char> file = tgaBytes(2, 2, 32, kRgba);
    file[1] = (unsigned char)c.mapType;
    file[2] = (unsigned char)c.type;
    file[16] = (unsigned char)c.depth;
    EXPECT_EQ(read(file), nullptr);
    EXPECT_EQ(error, message(c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Headers, TgaRefused,
    ::testing::Values(RefusedCase{"noImage", 0, 32, 0, kTypeMessage},
                      RefusedCase{"colourMapped", 1, 32, 1, kTypeMessage},
                      RefusedCase{"colourMappedWithoutMap", 1, 32, 0, kTypeMessage},
                      RefusedCase{"grey", 3, 32, 0, kTypeMessage},
                      RefusedCase{"runLengthColourMapped", 9, 32, 1, kTypeMessage},
                      RefusedCase{"runLengthTrueColour", 10, 32, 0, kTypeMessage},
                      RefusedCase{"runLengthGrey", 11, 32, 0, kTypeMessage},
                      RefusedCase{"huffman", 32, 32, 0, kTypeMessage},
                      RefusedCase{"huffmanQuadtree", 33, 32, 0, kTypeMessage},
                      RefusedCase{"type255", 255, 32, 0, kTypeMessage},
                      // The type is looked at before the depth.
                      RefusedCase{"runLengthOfSixteenBits", 10, 16, 0, kTypeMessage},
                      RefusedCase{"depthZero", 2, 0, 0, kDepthMessage},
                      RefusedCase{"depthEight", 2, 8, 0, kDepthMessage},
                      RefusedCase{"depthFifteen", 2, 15, 0, kDepthMessage},
                      RefusedCase{"depthSixteen", 2, 16, 0, kDepthMessage},
                      RefusedCase{"depthTwentyThree", 2, 23, 0, kDepthMessage},
                      RefusedCase{"depthTwentyFive", 2, 25, 0, kDepthMessage},
                      RefusedCase{"depthThirtyOne", 2, 31, 0, kDepthMessage},
                      RefusedCase{"depthThirtyThree", 2, 33, 0, kDepthMessage},
                      RefusedCase{"depthFortyEight", 2, 48, 0, kDepthMessage},
                      RefusedCase{"depthSixtyFour", 2, 64, 0, kDepthMessage},
                      RefusedCase{"depthSixteenWithAMapType", 2, 16, 1, kDepthMessage}),
    [](const ::testing::TestParamInfo<RefusedCase> &info) { return std::string(info.param.name); });

// A file that ends inside what its header announces before the pixels.
struct CutCase {
    const char *name;
    int idLength, mapEntries, depth;
    int keep; // bytes of the file kept
    const char *message;
};

void PrintTo(const CutCase &c, std::ostream *os) {
    *os << c.name;
}

class TgaCut : public TgaForms, public ::testing::WithParamInterface<CutCase> {};

TEST_P(TgaCut, IsRefused) {
    const CutCase &c = GetParam();
    std::vector<unsigned char> file =
        withExtras(tgaBytes(2, 2, 24, kRgba), std::vector<unsigned char>(c.idLength, 'i'),
                   std::vector<unsigned char>((size_t)c.mapEntries * 3, 0xEE));
    if (c.mapEntries) {
        file[1] = 1;
        setShort(file, 5, c.mapEntries);
        file[7] = 24;
    }
    file[16] = (unsigned char)c.depth;
    file.resize(c.keep);
    EXPECT_EQ(read(file), nullptr);
    EXPECT_EQ(error, message(c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Files, TgaCut,
    ::testing::Values(
        CutCase{"insideTheIdentificationField", 10, 0, 24, 18 + 6, kShortMessage},
        // The identification field is read before the depth is looked at.
        CutCase{"insideTheIdentificationFieldOfABadDepth", 10, 0, 16, 18 + 6, kShortMessage},
        CutCase{"insideTheColourMap", 0, 4, 24, 18 + 7, kShortMessage},
        CutCase{"afterTheColourMap", 2, 4, 24, 18 + 2 + 12, kShortMessage},
        CutCase{"afterTheColourMapOfABadDepth", 2, 4, 16, 18 + 2 + 12, kDepthMessage}),
    [](const ::testing::TestParamInfo<CutCase> &info) { return std::string(info.param.name); });

// ---- what is not consulted -------------------------------------------------------------

class TgaDescriptor : public TgaForms, public ::testing::WithParamInterface<int> {};

// No bit of the image descriptor changes the result: not the alpha bits,
// not the right-to-left bit, not the top-left bit.
TEST_P(TgaDescriptor, ChangesNothing) {
    for (int depth : {24, 32}) {
        std::vector<unsigned char> file = tgaBytes(2, 2, depth, kRgba);
        file[17] = (unsigned char)GetParam();
        TgaImage *image = read(file);
        ASSERT_NE(image, nullptr) << error;
        EXPECT_EQ(pixelsOf(image), kRgb) << depth << " bits";
    }
}

INSTANTIATE_TEST_SUITE_P(Bits, TgaDescriptor,
                         ::testing::Values(0x00, 0x08, 0x10, 0x20, 0x30, 0xFF));

TEST_F(TgaForms, BytesAfterThePixelsAreIgnored) {
    std::vector<unsigned char> file = tgaBytes(2, 2, 32, kRgba);
    // A TGA 2.0 footer: extension and developer offsets, then the signature.
    std::string footer("\0\0\0\0\0\0\0\0TRUEVISION-XFILE.\0", 26);
    file.insert(file.end(), footer.begin(), footer.end());
    TgaImage *image = read(file);
    ASSERT_NE(image, nullptr) << error;
    EXPECT_EQ(pixelsOf(image), kRgb);
}

} // namespace
