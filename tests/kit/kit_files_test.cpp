// The files of the generated kit that the program opens by name, and that
// each picture and sound reads as the program reads it.
#include "tests/kit/kit_support.h"

#include "core/tga.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Checks that the kit's files exist under the names built here and that its pictures and sounds
// have usable contents. Names come from fixed lists, from the view option table, and from the
// record keys and action numbers in app, which kitRecords() or readKitData() must have filled
// first. Pictures go through readTga() and are freed by the test that read them. Sounds are taken
// as raw bytes, which parseWave() splits into chunks before the test judges length and loudness.
std::vector<std::string> interfaceImages() {
    std::vector<std::string> names = {
        "solid_white.tga",       "buildmode.tga",         "paintmode.tga",
        "playmode.tga",          "button_tsy.tga",        "on_fullscreen.tga",
        "off_fullscreen.tga",    "button_tessary.tga",    "button_glimmerway.tga",
        "button_restart_d0.tga", "button_restart_d1.tga", "button_restart_d2.tga",
        "button_restart_d3.tga", "button_exit.tga",       "button_zoom.tga",
        "button_pan.tga",        "button_rotate.tga",     "button_move_red.tga",
        "button_move_green.tga", "button_move_blue.tga",  "button_tick.tga"};
    // A new entry in the table needs three pictures: an option named "grid" would ask for
    // off_grid.tga, on_grid.tga and locked_grid.tga.
    for (const ViewOptionEntry &option : appViewOptionTable)
        for (const char *form : {"off_", "on_", "locked_"})
            names.push_back(std::string(form) + option.name + ".tga");
    return names;
}

// The images that the program draws with black made transparent.
const char *const kKeyedImages[] = {
    "button_tsy.tga",      "button_zoom.tga",       "button_pan.tga",      "button_rotate.tga",
    "button_move_red.tga", "button_move_green.tga", "button_move_blue.tga"};

// Returns null on failure and then fills *error, unless error is null; on success *error is left
// as it was. The path is copied because nivoReadTGA() takes a writable string. The caller frees
// the image with nivoFreeTGA().
TgaImage *readTga(const std::string &path, std::string *error) {
    std::string copy = path;
    const char *message = nullptr;
    TgaImage *image = nivoReadTGA(&copy[0], &message);
    if (!image && error) *error = message ? message : "";
    return image;
}

TEST(KitFiles, EveryFileNamedByTheProgramExists) {
    // Names are gathered rather than checked one by one, so a single failure lists all that is
    // missing.
    std::vector<std::string> missing;
    for (const std::string &name : interfaceImages())
        if (!isFile(kitPath("ui/" + name))) missing.push_back("ui/" + name);
    for (const char *name : {"falvane/database.tcl", "falvane/custom.tcl", "falvane/actions.tcl",
                             "falvane/axis.mod", "falvane/nivo/splash.tga", "audio/select.wav",
                             "audio/moved.wav", "audio/done.wav", "audio/inplace.wav"})
        if (!isFile(kitPath(name))) missing.push_back(name);
    EXPECT_TRUE(missing.empty()) << "missing: " << ::testing::PrintToString(missing);
}

TEST(KitFiles, EveryRecordHasItsModelsAndIcon) {
    std::vector<KitRecord *> records = kitRecords();
    ASSERT_FALSE(records.empty());
    for (KitRecord *r : records) {
        std::string key = r->key;
        EXPECT_TRUE(isFile(kitPath("falvane/nivo/" + key + ".tga"))) << key;
        // The top record is held only to its icon in this test.
        if (r == app.root) continue;
        EXPECT_TRUE(isFile(kitPath("falvane/" + key + ".mod"))) << key;
        EXPECT_TRUE(isFile(kitPath("falvane/l_" + key + ".mod"))) << key;
    }
}

TEST(KitFiles, EveryActionHasItsPictures) {
    readKitData();
    ASSERT_GT(app.actionCount, 0);
    // Picture numbers start at 1, while indexes into the actions start at 0: the first action has
    // off_action1.tga and on_action1.tga.
    for (int i = 1; i <= app.actionCount; i++)
        for (const char *form : {"off", "on"}) {
            std::string name =
                "falvane/nivo/" + std::string(form) + "_action" + std::to_string(i) + ".tga";
            EXPECT_TRUE(isFile(kitPath(name))) << name;
        }
}

TEST(KitPictures, EveryPictureReadsAtItsSize) {
    int read = 0, depth24 = 0, depth32 = 0;
    for (const std::string &rel : filesBelow(kitPath())) {
        if (!endsWith(rel, ".tga")) continue;
        std::string error;
        TgaImage *image = readTga(kitPath(rel), &error);
        ASSERT_NE(image, nullptr) << rel << ": " << error;
        read++;
        int w = image->width, h = image->height;
        if (rel == "falvane/nivo/splash.tga") {
            // Multiplying crosswise keeps the ratio in whole numbers: 640 x 480 gives 1920 on both
            // sides.
            EXPECT_EQ(w * 3, h * 4) << "the title picture is 4:3, not " << w << " x " << h;
            EXPECT_GE(w, 640);
        } else if (rel.rfind("ui/", 0) == 0 || rel.rfind("falvane/nivo/", 0) == 0) {
            // The plain white picture may have another size; the other interface pictures and
            // icons may not.
            if (rel != "ui/solid_white.tga") {
                EXPECT_EQ(w, 128) << rel;
                EXPECT_EQ(h, 128) << rel;
            }
        } else {
            // Textures: 64 to 256 pixels on a side.
            EXPECT_TRUE(w >= 64 && w <= 256 && h >= 64 && h <= 256) << rel << " " << w << "x" << h;
            (image->bitsPerPixel == 32 ? depth32 : depth24)++;
        }
        nivoFreeTGA(image);
    }
    // Without a least count the test would pass on an empty folder, since the loop would check
    // nothing.
    EXPECT_GT(read, 100);
    EXPECT_GT(depth24, 0) << "textures of 24 bits";
    EXPECT_GT(depth32, 0) << "textures of 32 bits";
}

TEST(KitPictures, WhiteIsWhite) {
    TgaImage *image = readTga(kitPath("ui/solid_white.tga"), nullptr);
    ASSERT_NE(image, nullptr);
    // Stops at the first byte that is not full, instead of reporting thousands.
    for (int i = 0; i < image->rgbSize; i++) ASSERT_EQ(image->pixels[i], 255);
    nivoFreeTGA(image);
}

// Keyed images: the corners are the key, the pictogram is not, and the
// pictogram never uses the key itself (it would show holes).
TEST(KitPictures, KeyedButtonsLieOnPureBlack) {
    for (const char *name : kKeyedImages) {
        TgaImage *image = readTga(kitPath(std::string("ui/") + name), nullptr);
        ASSERT_NE(image, nullptr) << name;
        int w = image->width, h = image->height, black = 0;
        // Three bytes a pixel, row after row: in a picture 128 wide, pixel (1, 2) starts at byte
        // (2 * 128 + 1) * 3 = 771.
        auto pixel = [&](int x, int y) { return image->pixels + (y * w + x) * 3; };
        for (int corner = 0; corner < 4; corner++) {
            // Bit 0 of corner picks the right side and bit 1 the last row, so 0 to 3 visit all
            // four corners.
            const unsigned char *p = pixel(corner & 1 ? w - 1 : 0, corner & 2 ? h - 1 : 0);
            EXPECT_EQ(p[0] + p[1] + p[2], 0) << name << " corner " << corner;
        }
        // Only an exact 0, 0, 0 counts as the key; a pixel of 1, 0, 0 counts as drawn.
        for (int i = 0; i < w * h; i++)
            black +=
                !image->pixels[i * 3] && !image->pixels[i * 3 + 1] && !image->pixels[i * 3 + 2];
        // For 128 x 128, which is 16384 pixels, more than 2048 must be drawn and more than 4096
        // must be black.
        EXPECT_GT(w * h - black, w * h / 8) << name << " shows too little";
        EXPECT_GT(black, w * h / 4) << name << " leaves too little to key out";
        // The pictogram stands in the middle, above its label.
        int drawn = 0;
        // For 128 x 128 this covers rows 21 to 84 and columns 32 to 95, 4096 pixels, of which more
        // than 1024 must be drawn.
        for (int y = h / 6; y < h * 2 / 3; y++)
            for (int x = w / 4; x < w * 3 / 4; x++) {
                const unsigned char *p = pixel(x, y);
                drawn += p[0] + p[1] + p[2] > 0;
            }
        EXPECT_GT(drawn, w * h / 16) << name;
        nivoFreeTGA(image);
    }
}

TEST(KitPictures, ReplacementFoldersOfferMaterials) {
    struct {
        const char *folder;
        size_t least;
    } folders[] = {{"falvane/textures", 8}, {"falvane/bonus", 3}};
    for (const auto &f : folders) {
        size_t offered = 0;
        for (const std::string &name : filesIn(kitPath(f.folder))) {
            // What paint mode offers: at least four characters ending in "tga".
            if (name.size() < 4 || name.compare(name.size() - 3, 3, "tga") != 0) continue;
            offered++;
            TgaImage *image = readTga(kitPath(std::string(f.folder) + "/" + name), nullptr);
            ASSERT_NE(image, nullptr) << name;
            // The size of the kit's own textures, so that any may replace any.
            EXPECT_EQ(image->width, 128) << name;
            EXPECT_EQ(image->height, 128) << name;
            nivoFreeTGA(image);
        }
        EXPECT_GE(offered, f.least) << f.folder;
    }
}

// A little reader of the RIFF format: the fields the sound player needs.
struct Wave {
    int format = 0, channels = 0, rate = 0, bits = 0;
    size_t dataBytes = 0;
    bool ok = false;
};

// Reads a little-endian number from its highest byte down: the bytes 10 27 (hex) give 0x27, then
// 0x2710, which is 10000. There is no range check, so the caller makes sure that at + bytes lies
// within the buffer.
unsigned le(const std::vector<unsigned char> &b, size_t at, int bytes) {
    unsigned v = 0;
    for (int i = bytes - 1; i >= 0; i--) v = v << 8 | b[at + i];
    return v;
}

// Walks the chunks after the 12-byte head. ok becomes true only at a data chunk that follows a
// usable "fmt " chunk; a file that is too short or has another head comes back with ok false.
Wave parseWave(const std::vector<unsigned char> &b) {
    Wave w;
    if (b.size() < 12 || memcmp(b.data(), "RIFF", 4) != 0 || memcmp(b.data() + 8, "WAVE", 4) != 0)
        return w;
    bool fmt = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        size_t size = le(b, at + 4, 4);
        // A chunk that claims more bytes than are left ends the walk, so the reads below stay
        // inside the buffer.
        if (at + 8 + size > b.size()) return w;
        // The last field read ends 16 bytes into the chunk's body, hence the least size.
        if (memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16) {
            w.format = (int)le(b, at + 8, 2), w.channels = (int)le(b, at + 10, 2);
            w.rate = (int)le(b, at + 12, 4), w.bits = (int)le(b, at + 22, 2);
            fmt = true;
        } else if (memcmp(b.data() + at, "data", 4) == 0) {
            w.dataBytes = size;
            w.ok = fmt;
        }
        // Chunks are padded to an even length: a body of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return w;
}

TEST(KitSounds, ShortDistinctPcmEffects) {
    std::set<std::vector<unsigned char>> seen;
    for (const char *name : {"select.wav", "moved.wav", "done.wav", "inplace.wav"}) {
        std::vector<unsigned char> bytes = fileBytes(kitPath(std::string("audio/") + name));
        Wave w = parseWave(bytes);
        ASSERT_TRUE(w.ok) << name << " is not a complete WAV file";
        EXPECT_EQ(w.format, 1) << name << ": PCM";
        EXPECT_EQ(w.bits, 16) << name;
        // Both are divisors below, so a zero has to stop the test here.
        ASSERT_GT(w.channels, 0);
        ASSERT_GT(w.rate, 0);
        // Two bytes a sample, matching the 16 bits expected above: 11025 bytes of one channel at
        // 22050 Hz last 0.25 seconds.
        double seconds = (double)w.dataBytes / (w.rate * w.channels * 2);
        EXPECT_GT(seconds, 0.02) << name;
        EXPECT_LT(seconds, 1.0) << name;
        // Not silence: some sample is loud.
        int peak = 0;
        // Samples start at byte 44 when a 12-byte head, a "fmt " chunk of 8 + 16 bytes and the
        // 8-byte head of the data chunk come first. The cast to short restores the sign, so 0xFFFF
        // counts as -1 and not as a loud 65535.
        for (size_t i = 44; i + 1 < bytes.size(); i += 2)
            peak = std::max(peak, std::abs((int)(short)le(bytes, i, 2)));
        EXPECT_GT(peak, 8000) << name;
        // Whole files are compared, header included.
        EXPECT_TRUE(seen.insert(bytes).second) << name << " repeats another sound";
    }
}

} // namespace
