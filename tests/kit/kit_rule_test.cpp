// The build's rule for the demo kit (tools/kit.cmake): it makes the kit
// again when the kit folder or any file of the generator's is missing, or
// when the generator has changed, and otherwise leaves the kit, repainted
// textures and all, as it is. Each case runs the rule on a kit of its own
// with a copy of the generator.
#include "tests/kit/kit_support.h"

#include "tests/support/testfs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;

// A file of the generator's that stands for a user's repaint.
const char *kPainted = "falvane/cowling_paint.tga";

struct KitRule {
    TestDir dir;
    std::string kitgen = dir.at("kitgen"), kit = dir.at("kit"), stamp = dir.at("kit.stamp"),
                list = dir.at("kit.files");

    KitRule() { fs::copy_file(TESSARY_KITGEN, kitgen); }

    // The rule's exit status, or -1 when it could not be run. The build
    // hands it the leak checker's suppressions; without leakOptions the
    // environment has no LSAN_OPTIONS, as a sanitizer build by hand has not.
    int run(bool leakOptions = true) {
        std::vector<std::string> args = {TESSARY_CMAKE,
                                         "-DKITGEN=" + kitgen,
                                         "-DKIT_DIR=" + kit,
                                         "-DSTAMP=" + stamp,
                                         "-DLIST=" + list,
                                         std::string("-DSUPPRESSIONS=") + TESSARY_LSAN_SUPPRESSIONS,
                                         "-P",
                                         TESSARY_KIT_RULE};
        std::vector<char *> argv;
        for (std::string &a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        std::vector<char *> env;
        for (char **e = environ; *e; e++)
            if (leakOptions || strncmp(*e, "LSAN_OPTIONS=", 13) != 0) env.push_back(*e);
        env.push_back(nullptr);
        pid_t pid;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), env.data()) != 0) return -1;
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The generator's list of its files, sorted.
    std::vector<std::string> listed() {
        std::vector<std::string> names;
        std::ifstream in(list);
        for (std::string line; std::getline(in, line);) names.push_back(line);
        std::sort(names.begin(), names.end());
        return names;
    }
};

// What goes missing or changes between two builds, and whether the kit is
// to be made again.
struct KitChange {
    const char *name;
    void (*change)(KitRule &rule);
    bool remade;
};

void PrintTo(const KitChange &c, std::ostream *os) {
    *os << c.name;
}

class KitRules : public ::testing::TestWithParam<KitChange> {};

TEST_P(KitRules, MakeTheKitAgainOnlyWhenItIsNotWhole) {
    KitRule rule;
    ASSERT_EQ(rule.run(), 0) << "the first build makes the kit";
    std::vector<std::string> files = rule.listed();
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files, filesBelow(rule.kit)) << "the list names every file of a new kit";
    std::vector<unsigned char> made = fileBytes(rule.kit + "/" + kPainted);

    // The user's own: a repaint and a saved state.
    std::vector<unsigned char> painted = tgaSolid(16, 16, 24, 200, 30, 30);
    writeBytes(rule.kit + "/" + kPainted, painted);
    writeBytes(rule.kit + "/falvane/saved_state.dat", {1, 0, 0});
    GetParam().change(rule);
    ASSERT_EQ(rule.run(), 0);

    for (const std::string &f : files) EXPECT_TRUE(isFile(rule.kit + "/" + f)) << f;
    EXPECT_EQ(fileBytes(rule.kit + "/" + kPainted), GetParam().remade ? made : painted);
    EXPECT_EQ(rule.listed(), files);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, KitRules,
    ::testing::Values(
        KitChange{"nothing", [](KitRule &) {}, false},
        KitChange{"folderRemoved", [](KitRule &r) { fs::remove_all(r.kit); }, true},
        KitChange{"modelRemoved", [](KitRule &r) { fs::remove(r.kit + "/falvane/fin.mod"); }, true},
        KitChange{"replacementImageRemoved",
                  [](KitRule &r) { fs::remove(r.kit + "/falvane/textures/red_paint.tga"); }, true},
        KitChange{"soundRemoved", [](KitRule &r) { fs::remove(r.kit + "/audio/select.wav"); },
                  true},
        // A file that is not the generator's is none of the rule's business.
        KitChange{"savedStateRemoved",
                  [](KitRule &r) { fs::remove(r.kit + "/falvane/saved_state.dat"); }, false},
        KitChange{"generatorChanged",
                  [](KitRule &r) {
                      fs::last_write_time(r.kitgen,
                                          fs::last_write_time(r.stamp) + std::chrono::seconds(5));
                  },
                  true}),
    [](const ::testing::TestParamInfo<KitChange> &i) { return std::string(i.param.name); });

// A build with the sanitizers, made by hand without the LSAN_OPTIONS that
// scripts/sanitize sets: the generator runs with the project's suppressions
// (a fake one records what it got), and the real one, sanitized or not,
// makes the kit.
TEST(KitRuleLeaks, TheGeneratorRunsWithTheLeakSuppressions) {
    KitRule rule;
    fs::remove(rule.kitgen);
    std::string seen = rule.dir.at("seen.txt");
    writeText(rule.kitgen,
              "#!/bin/sh\n"
              "printf '%s' \"$LSAN_OPTIONS\" > '" +
                  seen +
                  "'\n"
                  "mkdir -p \"$3\" && echo made > \"$3/made\" && echo made > \"$2\"\n");
    fs::permissions(rule.kitgen, fs::perms::owner_all);
    ASSERT_EQ(rule.run(false), 0);
    EXPECT_EQ(readText(seen),
              std::string("suppressions=") + TESSARY_LSAN_SUPPRESSIONS + ":print_suppressions=0");
    // Options of the environment's own stay as they are.
    fs::remove_all(rule.kit);
    setenv("LSAN_OPTIONS", "verbosity=0", 1);
    int status = rule.run(true);
    unsetenv("LSAN_OPTIONS");
    ASSERT_EQ(status, 0);
    EXPECT_EQ(readText(seen), "verbosity=0");
}

TEST(KitRuleLeaks, TheRealGeneratorMakesTheKitWithoutLeakOptionsOfItsOwn) {
    KitRule rule;
    ASSERT_EQ(rule.run(false), 0);
    EXPECT_FALSE(rule.listed().empty());
}

} // namespace
