// The kept inputs of the fuzzers, one test each, through the entry points the
// harnesses drive. An entry aborts when something that must hold does not,
// so a case fails by ending its process; the sanitizer build also stops at
// any overrun or undefined behaviour. Each reader also gets one file of the
// demo kit, so that every entry runs in the ordinary suite. The drawing
// entry's cases are skipped without an X display.
#include "fuzz/fuzz_draw.h"
#include "fuzz/fuzz_entries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

typedef int (*FuzzEntry)(const uint8_t *, size_t);

struct FuzzCase {
    std::string harness;
    FuzzEntry entry;
    std::string path;
    std::string picture; // a second file after a zero byte, or ""
};

const struct {
    const char *harness;
    FuzzEntry entry;
    const char *kitFile;    // under the demo kit
    const char *kitPicture; // the same, after a zero byte; null for none
} harnesses[] = {{"tok", fuzzTokens, "falvane/actions.tcl", nullptr},
                 {"model", fuzzModel, "falvane/propeller.mod", nullptr},
                 {"tga", fuzzTga, "ui/button_tick.tga", nullptr},
                 {"kitdb", fuzzDatabase, "falvane/database.tcl", nullptr},
                 {"actions", fuzzActions, "falvane/actions.tcl", nullptr},
                 {"draw", fuzzDraw, "falvane/axis.mod", "ui/button_tick.tga"}};

// Appends the file's bytes; false when it cannot be opened.
bool appendFile(const std::string &path, std::vector<unsigned char> *bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->insert(bytes->end(), std::istreambuf_iterator<char>(in),
                  std::istreambuf_iterator<char>());
    return true;
}

std::vector<FuzzCase> allCases() {
    std::vector<FuzzCase> cases;
    const std::string kit = std::string(TESSARY_KIT_DIR) + "/";
    for (const auto &h : harnesses) {
        cases.push_back(
            {h.harness, h.entry, kit + h.kitFile, h.kitPicture ? kit + h.kitPicture : ""});
        fs::path dir = fs::path(TESSARY_FUZZCASES_DIR) / h.harness;
        std::vector<std::string> kept;
        std::error_code ec;
        for (const auto &e : fs::directory_iterator(dir, ec))
            if (e.is_regular_file() && e.path().filename().string()[0] != '.')
                kept.push_back(e.path().string());
        std::sort(kept.begin(), kept.end());
        for (const auto &p : kept) cases.push_back({h.harness, h.entry, p, ""});
    }
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<FuzzCase> &info) {
    std::string name = info.param.harness + "_" + fs::path(info.param.path).filename().string();
    for (char &c : name)
        if (!isalnum((unsigned char)c)) c = '_';
    return name;
}

void PrintTo(const FuzzCase &c, std::ostream *out) {
    *out << c.harness << "/" << fs::path(c.path).filename().string();
}

struct FuzzCases : ::testing::TestWithParam<FuzzCase> {};

TEST_P(FuzzCases, RunsCleanThroughItsReader) {
    if (GetParam().entry == fuzzDraw && !fuzzDrawReady())
        GTEST_SKIP() << "no X display for an OpenGL context";
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(appendFile(GetParam().path, &bytes)) << GetParam().path;
    if (!GetParam().picture.empty()) {
        bytes.push_back(0);
        ASSERT_TRUE(appendFile(GetParam().picture, &bytes)) << GetParam().picture;
    }
    EXPECT_EQ(GetParam().entry(bytes.data(), bytes.size()), 0);
    // The same input twice: nothing of the first run may change the second.
    EXPECT_EQ(GetParam().entry(bytes.data(), bytes.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(Kept, FuzzCases, ::testing::ValuesIn(allCases()), caseName);

} // namespace
