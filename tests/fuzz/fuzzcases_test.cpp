// The kept inputs of the fuzzers, one test each, through the entry points the
// harnesses drive. An entry aborts when something that must hold does not,
// so a case fails by ending its process; the sanitizer build also stops at
// any overrun or undefined behaviour. Each reader also gets one file of the
// demo kit, so that every entry runs in the ordinary suite.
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
};

const struct {
    const char *harness;
    FuzzEntry entry;
    const char *kitFile; // under the demo kit
} harnesses[] = {{"tok", fuzzTokens, "falvane/actions.tcl"},
                 {"model", fuzzModel, "falvane/propeller.mod"},
                 {"tga", fuzzTga, "ui/button_tick.tga"},
                 {"kitdb", fuzzDatabase, "falvane/database.tcl"},
                 {"actions", fuzzActions, "falvane/actions.tcl"}};

std::vector<FuzzCase> allCases() {
    std::vector<FuzzCase> cases;
    for (const auto &h : harnesses) {
        cases.push_back({h.harness, h.entry, std::string(TESSARY_KIT_DIR) + "/" + h.kitFile});
        fs::path dir = fs::path(TESSARY_FUZZCASES_DIR) / h.harness;
        std::vector<std::string> kept;
        std::error_code ec;
        for (const auto &e : fs::directory_iterator(dir, ec))
            if (e.is_regular_file() && e.path().filename().string()[0] != '.')
                kept.push_back(e.path().string());
        std::sort(kept.begin(), kept.end());
        for (const auto &p : kept) cases.push_back({h.harness, h.entry, p});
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
    std::ifstream in(GetParam().path, std::ios::binary);
    ASSERT_TRUE(in) << GetParam().path;
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    EXPECT_EQ(GetParam().entry(bytes.data(), bytes.size()), 0);
    // The same input twice: nothing of the first run may change the second.
    EXPECT_EQ(GetParam().entry(bytes.data(), bytes.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(Kept, FuzzCases, ::testing::ValuesIn(allCases()), caseName);

} // namespace
