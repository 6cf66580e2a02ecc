#include "app/state.h"

#include "core/file.h"
#include "core/tok.h"
#include "tests/support/testfs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string record(const std::string &key, int count) {
    std::string line = "{ {" + key + "} " + key;
    for (int i = 0; i < 12; i++) line += " x";
    return line + " " + std::to_string(count) + "\n";
}

// The kit R with A (A1, A2) and B, read from a kit folder of its own; the
// application's folders point at the scratch folder.
struct SavedState : ::testing::Test {
    TestDir dir;
    void SetUp() override {
        makeDirs(dir.at("falvane"));
        writeText(dir.at("falvane/database.tcl"), record("R", 2) + record("A", 2) +
                                                      record("A1", 0) + record("A2", 0) +
                                                      record("B", 0));
        readTree();
    }
    void readTree() {
        app.modelFolder = dir.path.c_str();
        app.appFolder = dir.path.c_str();
        appFreeRecords(app.root);
        app.root = nullptr;
        appStartDatabase();
        tokParseFile(appKitPath("database.tcl"), "#", 1, appDatabaseLine, &app);
        ASSERT_NE(app.root, nullptr);
    }
    void TearDown() override {
        app.modelFolder = ".";
        app.appFolder = ".";
    }
    KitRecord *rec(const char *key) { return appFindRecord(&app, key); }
    std::vector<unsigned char> file() {
        std::string s = readText(dir.at("falvane/saved_state.dat"));
        return std::vector<unsigned char>(s.begin(), s.end());
    }
    void writeState(const std::vector<unsigned char> &bytes) {
        writeBytes(dir.at("falvane/saved_state.dat"), bytes);
    }
};

TEST_F(SavedState, BytesOfTheExampleTree) {
    app.difficulty = 2;
    rec("A1")->placed = rec("A2")->placed = rec("A")->placed = 1;
    ASSERT_EQ(appSaveState(), 1);
    EXPECT_EQ(file(), (std::vector<unsigned char>{1, 5, 2, 1, 1, 1, 0}));
    EXPECT_FALSE(fileExists(dir.at("falvane/saved_state.dat.tmp").c_str()));
}

TEST_F(SavedState, ReadBackIntoAFreshTree) {
    writeState({1, 5, 2, 1, 1, 1, 0});
    readTree();
    app.difficulty = 0;
    appLoadState();
    EXPECT_EQ(app.difficulty, 2);
    EXPECT_EQ(rec("A1")->placed, 1);
    EXPECT_EQ(rec("A2")->placed, 1);
    EXPECT_EQ(rec("A")->placed, 1);
    EXPECT_EQ(rec("B")->placed, 0);
    EXPECT_EQ(app.root->placed, 0);
}

TEST_F(SavedState, StoredDifficultyIsTakenAsIs) {
    writeState({1, 7, 7, 0, 0, 0, 0});
    appLoadState();
    EXPECT_EQ(app.difficulty, 7);
}

struct BadState {
    const char *name;
    std::vector<unsigned char> bytes;
};

void PrintTo(const BadState &c, std::ostream *os) {
    *os << c.name;
}

class BadStates : public SavedState, public ::testing::WithParamInterface<BadState> {};

TEST_P(BadStates, ChangeNothing) {
    writeState(GetParam().bytes);
    app.difficulty = 2;
    appLoadState();
    EXPECT_EQ(app.difficulty, 2);
    for (const char *k : {"A", "A1", "A2", "B"}) EXPECT_EQ(rec(k)->placed, 0) << k;
}

INSTANTIATE_TEST_SUITE_P(Files, BadStates,
                         ::testing::Values(BadState{"wrongSum", {1, 6, 2, 1, 1, 1, 0}},
                                           BadState{"version2", {2, 5, 2, 1, 1, 1, 0}},
                                           // Valid sum and version, but written for a smaller tree.
                                           BadState{"short", {1, 4, 3, 1}},
                                           BadState{"tiny", {1, 0}}, BadState{"empty", {}}),
                         [](const ::testing::TestParamInfo<BadState> &i) {
                             return std::string(i.param.name);
                         });

TEST_F(SavedState, SingleRecordKitIsThreeBytes) {
    writeText(dir.at("falvane/database.tcl"), record("Solo", 0));
    readTree();
    app.difficulty = 3;
    ASSERT_EQ(appSaveState(), 1);
    EXPECT_EQ(file(), (std::vector<unsigned char>{1, 3, 3}));
}

TEST_F(SavedState, KitTooLargeIsNotSavedAndOldFileStays) {
    std::string db = record("R", 1100);
    for (int i = 0; i < 1100; i++) db += record("p" + std::to_string(i), 0);
    writeText(dir.at("falvane/database.tcl"), db);
    readTree();
    ASSERT_EQ(appRecordCount(app.root), 1101);
    writeState({1, 5, 2, 1, 1, 1, 0});
    testing::internal::CaptureStdout();
    EXPECT_EQ(appSaveState(), 0);
    EXPECT_EQ(appSaveState(), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("Progress not saved"), out.rfind("Progress not saved")) << "said once";
    EXPECT_NE(out.find("Progress not saved"), std::string::npos);
    EXPECT_EQ(file(), (std::vector<unsigned char>{1, 5, 2, 1, 1, 1, 0}));
}

TEST_F(SavedState, ClearPackUnpackWalkPostOrder) {
    rec("A2")->placed = 1;
    rec("B")->placed = 1;
    unsigned char buf[8] = {};
    EXPECT_EQ(appPackPlaced(app.root, buf), 5);
    EXPECT_EQ(std::vector<unsigned char>(buf, buf + 5),
              (std::vector<unsigned char>{0, 1, 0, 1, 0}));
    appClearPlaced(app.root);
    for (const char *k : {"A", "A1", "A2", "B"}) EXPECT_EQ(rec(k)->placed, 0);
    unsigned char in[4] = {1, 0, 1, 1};
    EXPECT_EQ(appUnpackPlaced(app.root->firstChild, in), 4);
    EXPECT_EQ(rec("A1")->placed, 1);
    EXPECT_EQ(rec("A2")->placed, 0);
    EXPECT_EQ(rec("A")->placed, 1);
    EXPECT_EQ(rec("B")->placed, 1);
}

} // namespace
