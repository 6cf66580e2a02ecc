/*
 * These tests check the toolkit's error history, a fixed array of messages with the newest at
 * index 0, and the flag raised with each message. Each test starts from a reset toolkit, provokes
 * errors directly or through texture calls, and compares the array's slots. The texture test also
 * needs a program in which no image has been opened.
 */
#include "tests/toolkit/toolkit_support.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>

namespace {

struct History : ::testing::Test {
    void SetUp() override { resetToolkit(); }
};

// Copies all slots in order, newest first; unused slots come out as empty strings, so a whole
// history can be compared at once.
std::vector<std::string> entries() {
    std::vector<std::string> out;
    for (int i = 0; i < NIVO_ERROR_COUNT; i++) out.push_back(nivoErrorHistory[i]);
    return out;
}

TEST_F(History, KeepsTheNineLatestNewestFirst) {
    // Ten messages go into nine slots, so "message 1" drops out and "message 10" stands first.
    for (int i = 1; i <= 10; i++) nivoError(("message " + std::to_string(i)).c_str());
    std::vector<std::string> expected;
    for (int i = 10; i >= 2; i--) expected.push_back("message " + std::to_string(i));
    EXPECT_EQ(entries(), expected);
}

TEST_F(History, ARepeatOfTheNewestIsStoredOnce) {
    nivoError("A");
    nivoError("A");
    EXPECT_EQ(entries()[0], "A");
    EXPECT_EQ(entries()[1], "");
    // Only the newest entry is compared: once B stands between them, the second A is stored again.
    nivoError("B");
    nivoError("A");
    EXPECT_EQ(entries(), (std::vector<std::string>{"A", "B", "A", "", "", "", "", "", ""}));
}

TEST_F(History, LongMessagesKeepTheirFirst255Characters) {
    std::string longText(300, 'x');
    // Index 254 holds the 255th character, the last one that is kept, so the marker shows that the
    // cut comes neither early nor late.
    longText[254] = 'y';
    nivoError(longText.c_str());
    EXPECT_EQ(strlen(nivoErrorHistory[0]), 255u);
    EXPECT_EQ(nivoErrorHistory[0][254], 'y');
    EXPECT_EQ(std::string(nivoErrorHistory[0]), longText.substr(0, 255));
}

TEST_F(History, EveryMessageRaisesTheFlag) {
    nivoErrorFlag = 0;
    nivoError("first");
    EXPECT_EQ(nivoErrorFlag, 1);
    nivoErrorFlag = 0;
    nivoError("first"); // a repeat too
    EXPECT_EQ(nivoErrorFlag, 1);
}

// No image has been opened by this program, so the registry does not exist.
TEST_F(History, BeforeAnyImageEveryTextureOperationIsBadInput) {
    ASSERT_EQ(nivoTexturesExist, 0);
    EXPECT_EQ(nivoFindTexture(1), nullptr);
    EXPECT_EQ(nivoFindTexture(0), nullptr);
    // Binding 0 succeeds even without a registry, unlike the other ids below, and must not add a
    // message.
    EXPECT_EQ(nivoBindTexture(0), 1);
    // The calls run while the array is being initialised, in the order listed, so each leaves its
    // message before the loop looks at the history.
    struct {
        int result;
        const char *message;
    } cases[] = {
        {nivoBindTexture(3), "Error in nivoBindTexture (bad input)"},
        {nivoCloseTGA(3), "Error in nivoCloseTGA (bad input)"},
        {nivoSetInvisibleColorTGA(3, 0, 0, 0), "Error in nivoSetInvisibleColorTGA (bad input)"},
        {nivoInitTexture(3), "Error in nivoInitTexture (bad input)"},
        {nivoOpenTGA(nullptr), "Error in nivoOpenTGA (no name) "},
    };
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(cases[i].result, 0) << cases[i].message;
        // The first of the five messages has been pushed down to slot 4 and the last is in slot 0.
        // Their texts all differ, so none is dropped as a repeat.
        EXPECT_STREQ(nivoErrorHistory[4 - i], cases[i].message);
    }
    EXPECT_EQ(nivoTexturesExist, 0); // an open without a name creates nothing
}

} // namespace
