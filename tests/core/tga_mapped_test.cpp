// Large pictures, which the TGA reader reads from a mapping of their file:
// the same pixels as the format gives them, wherever the pixel data starts,
// and a file cut short while it is mapped refused as a short file is,
// without a bus error ending the program.
#include "core/tga.h"

#include "tests/support/testfs.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// The file of a width x height picture of the depth with an identification
// field of idLength bytes and a colour map of mapEntries 24-bit entries
// before its pixels, whose bytes vary so that any misplaced byte shows.
std::vector<unsigned char> bigTga(int width, int height, int depth, int idLength, int mapEntries) {
    std::vector<unsigned char> b(18);
    b[0] = (unsigned char)idLength;
    b[1] = mapEntries ? 1 : 0;
    b[2] = 2;
    b[5] = (unsigned char)(mapEntries & 255), b[6] = (unsigned char)(mapEntries >> 8);
    b[7] = mapEntries ? 24 : 0;
    b[12] = (unsigned char)(width & 255), b[13] = (unsigned char)(width >> 8);
    b[14] = (unsigned char)(height & 255), b[15] = (unsigned char)(height >> 8);
    b[16] = (unsigned char)depth;
    for (int i = 0; i < idLength; i++) b.push_back((unsigned char)('a' + i % 26));
    b.insert(b.end(), (size_t)mapEntries * 3, 7);
    unsigned state = 2463534242u;
    size_t pixels = (size_t)width * height * (depth / 8);
    for (size_t i = 0; i < pixels; i++) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        b.push_back((unsigned char)state);
    }
    return b;
}

// The pixels the format gives: stored rows in reverse order, blue, green,
// red turned into red, green, blue, alpha dropped.
std::vector<unsigned char> expectedPixels(const std::vector<unsigned char> &file, int width,
                                          int height, int depth, size_t start) {
    int bytes = depth / 8;
    std::vector<unsigned char> out((size_t)width * height * 3);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const unsigned char *in = &file[start + ((size_t)(height - 1 - y) * width + x) * bytes];
            unsigned char *o = &out[((size_t)y * width + x) * 3];
            o[0] = in[2], o[1] = in[1], o[2] = in[0];
        }
    return out;
}

int mappedCalls;
long cutTo = -1;

void onMapped(const char *path) {
    mappedCalls++;
    if (cutTo >= 0) {
        ASSERT_EQ(truncate(path, cutTo), 0);
    }
}

struct TgaMapped : ::testing::Test {
    TestDir dir;
    std::string error;
    void SetUp() override {
        mappedCalls = 0;
        cutTo = -1;
        nivoTgaOnMapped(onMapped);
    }
    void TearDown() override { nivoTgaOnMapped(nullptr); }
    TgaImage *read(const std::vector<unsigned char> &bytes) {
        writeBytes(dir.at("big.tga"), bytes);
        std::string path = dir.at("big.tga");
        const char *e = nullptr;
        TgaImage *image = nivoReadTGA(&path[0], &e);
        error = e ? e : "";
        return image;
    }
};

struct Layout {
    const char *name;
    int width, height, depth, idLength, mapEntries;
};

void PrintTo(const Layout &l, std::ostream *os) {
    *os << l.name;
}

class TgaMappedLayouts : public TgaMapped, public ::testing::WithParamInterface<Layout> {};

TEST_P(TgaMappedLayouts, PixelsAreTheFormatsOwn) {
    const Layout &l = GetParam();
    for (int shuffles : {1, 0}) {
        std::vector<unsigned char> file =
            bigTga(l.width, l.height, l.depth, l.idLength, l.mapEntries);
        int before = nivoTgaUseShuffles(shuffles);
        TgaImage *image = read(file);
        nivoTgaUseShuffles(before);
        ASSERT_NE(image, nullptr) << error;
        EXPECT_EQ(mappedCalls, 1) << "a picture of 4 MB or more is read from a mapping";
        mappedCalls = 0;
        size_t start = 18 + (size_t)l.idLength + (size_t)l.mapEntries * 3;
        std::vector<unsigned char> expected =
            expectedPixels(file, l.width, l.height, l.depth, start);
        ASSERT_EQ(image->rgbSize, (int)expected.size());
        EXPECT_EQ(memcmp(image->pixels, expected.data(), expected.size()), 0) << shuffles;
        EXPECT_EQ(strlen(image->id), (size_t)l.idLength);
        nivoFreeTGA(image);
    }
}

INSTANTIATE_TEST_SUITE_P(Big, TgaMappedLayouts,
                         ::testing::Values(Layout{"Square24", 1200, 1200, 24, 0, 0},
                                           Layout{"OddWidth24WithIdAndMap", 1201, 1171, 24, 5, 256},
                                           Layout{"Square32", 1200, 1200, 32, 0, 0},
                                           Layout{"OddWidth32WithId", 1281, 1153, 32, 255, 0}),
                         [](const ::testing::TestParamInfo<Layout> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(TgaMapped, SmallPicturesAreNotMapped) {
    TgaImage *image = read(bigTga(1000, 1000, 32, 0, 0)); // 3 MB of picture
    ASSERT_NE(image, nullptr) << error;
    EXPECT_EQ(mappedCalls, 0);
    nivoFreeTGA(image);
}

// Cut to a part of its pixels once mapped, the file reads as one that ends
// early, at any depth, and the reader goes on working afterwards.
TEST_F(TgaMapped, FileCutShortWhileMappedIsRefused) {
    for (int depth : {24, 32}) {
        for (long cut : {100000L, 18L + 1200 * 1200 * (depth / 8) / 2, 0L}) {
            cutTo = cut;
            TgaImage *image = read(bigTga(1200, 1200, depth, 0, 0));
            EXPECT_EQ(image, nullptr) << depth << " cut at " << cut;
            nivoFreeTGA(image);
            EXPECT_EQ(error, "TGA read failed: " + dir.at("big.tga")) << cut;
            EXPECT_EQ(mappedCalls, 1);
            mappedCalls = 0;
        }
    }
    cutTo = -1;
    TgaImage *image = read(bigTga(1200, 1200, 24, 0, 0));
    ASSERT_NE(image, nullptr) << "a whole file reads again: " << error;
    nivoFreeTGA(image);
}

} // namespace
