/*
 * Parses short action scripts and checks the step lists they leave in the global app. Each test
 * writes its script through the fixture's read, which runs tokParseFile with appActionsLine as the
 * line handler, and then walks app.actions, where every action is a linked list of steps. Because
 * app outlives a single test, read frees the old actions before it parses. Two tests go on to
 * scale the delays or reset the steps after parsing.
 */
#include "app/app.h"

#include "core/tok.h"
#include "tests/support/testfs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct ActionsFile : ::testing::Test {
    TestDir dir;
    // The order matters: the old lists are freed before appStartActions prepares for a new script,
    // and the parsing comes last.
    void read(const std::string &text) {
        appFreeActions();
        writeText(dir.at("actions.tcl"), text);
        appStartActions();
        tokParseFile(dir.at("actions.tcl").c_str(), "#", 1, appActionsLine, &app);
    }
    // The pointers still belong to app and become invalid at the next read, which frees the steps.
    std::vector<ActionStep *> steps(int action) {
        std::vector<ActionStep *> v;
        for (ActionStep *s = app.actions[action]; s; s = s->next) v.push_back(s);
        return v;
    }
};

// The set line comes before the header and must not count as an action. The tokens after the six
// numbers are what p and q receive: 7 for txyz, 3 and 8 for axis.
TEST_F(ActionsFile, EveryStepKindWithItsTokens) {
    read("set speed 3\n"
         "{ prop spin 1\n"
         "{ xyz propeller 0 -45 0 1 2 3 }\n"
         "{ txyz rudder 0 30 0 1 1 1 7 }\n"
         "{ axis flap 10 0 0 1 1 1 3 8 }\n"
         "{ also flap2 }\n"
         "{ noreverse x }\n"
         "{ move door 0.5 0 -1 0 0 0 }\n");
    ASSERT_EQ(app.actionCount, 1);
    std::vector<ActionStep *> s = steps(0);
    ASSERT_EQ(s.size(), 6u);
    int kinds[] = {STEP_XYZ, STEP_TXYZ, STEP_AXIS, STEP_ALSO, STEP_NOREVERSE, STEP_MOVE};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(s[i]->kind, kinds[i]);
        EXPECT_EQ(s[i]->state, STEP_AT_START);
    }
    EXPECT_STREQ(s[0]->objectName, "propeller");
    EXPECT_FLOAT_EQ(s[0]->y, -45);
    EXPECT_FLOAT_EQ(s[1]->p, 7);
    EXPECT_FLOAT_EQ(s[2]->p, 3);
    EXPECT_FLOAT_EQ(s[2]->q, 8);
    EXPECT_STREQ(s[3]->objectName, "flap2");
    EXPECT_FLOAT_EQ(s[5]->x, 0.5f);
    EXPECT_FLOAT_EQ(s[5]->z, -1);
}

// An xyz step takes a name and exactly six numbers. Only the last line fits, so a single step
// shows that each bad line was dropped without ending the action.
TEST_F(ActionsFile, WrongTokenCountsAndEarlyStepsMakeNoStep) {
    read("{ xyz before 0 90 0 1 2 3 }\n" // before any header
         "{ a b 1\n"
         "{ xyz short 0 90 0 1 2 }\n"    // one token missing
         "{ xyz long 0 90 0 1 2 3 4 }\n" // one too many
         "{ spin wheel 0 90 0 1 2 3 }\n" // no such step
         "{ xyz good 0 90 0 1 2 3 }\n");
    ASSERT_EQ(app.actionCount, 1);
    ASSERT_EQ(steps(0).size(), 1u);
    EXPECT_STREQ(steps(0)[0]->objectName, "good");
}

// The first number of a delay line is the forward delay and the third the backward one. The second
// delay line is used up by noreverse, which is why the move after it has none.
TEST_F(ActionsFile, DelayAppliesToTheNextStepOnlyAndIsScaled) {
    read("{ delay 90 0 45 0 }\n"
         "{ a b 1\n"
         "{ xyz s1 0 90 0 1 2 3 }\n"
         "{ xyz s2 0 90 0 1 2 3 }\n"
         "{ delay 10 0 10 0 }\n"
         "# a comment does not clear it\n"
         "{ noreverse x }\n"
         "{ move s3 2 0 0 0 0 0 }\n");
    std::vector<ActionStep *> s = steps(0);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_FLOAT_EQ(s[0]->delayForward, 90);
    EXPECT_FLOAT_EQ(s[0]->delayBackward, 45);
    EXPECT_FLOAT_EQ(s[1]->delayForward, 0);
    EXPECT_FLOAT_EQ(s[2]->delayForward, 10) << "noreverse is a step line and takes the delay";
    EXPECT_FLOAT_EQ(s[3]->delayForward, 0);
    // The delay is divided by the step's amount: s1 turns by 90, so 90 becomes 1 and 45 becomes
    // 0.5.
    appScaleActionDelays();
    EXPECT_FLOAT_EQ(s[0]->delayForward, 1.0f) << "in the step's own units";
    EXPECT_FLOAT_EQ(s[0]->delayBackward, 0.5f);
    EXPECT_FLOAT_EQ(s[2]->delayForward, 10) << "no amount: nothing to scale by";
}

// The header without steps takes index 0 and the step named only index 1, so m0 lands at 2 and
// each m with number i at i + 2. That puts m13 at 15, the last of the sixteen lists.
TEST_F(ActionsFile, HeadersWithoutStepsAndMoreThanSixteen) {
    std::string text = "{ a b 1\n{ a b 2\n{ xyz only 0 1 0 0 0 0 }\n";
    for (int i = 0; i < 20; i++)
        text += "{ h h 1\n{ xyz m" + std::to_string(i) + " 1 0 0 0 0 0 }\n";
    read(text);
    EXPECT_EQ(app.actions[0], nullptr) << "a header without steps leaves its list empty";
    EXPECT_STREQ(app.actions[1]->objectName, "only");
    // 16 lists in all: action 1 and then m0..m13; the rest is dropped.
    EXPECT_EQ(app.actionCount, 15);
    EXPECT_STREQ(app.actions[15]->objectName, "m13");
}

// Neither 0 nor a word opens an action, so the steps that follow are dropped like steps before any
// header.
TEST_F(ActionsFile, HeaderNeedsAPositiveInteger) {
    read("{ a b 0\n{ xyz s 1 0 0 0 0 0 }\n{ a b x\n{ xyz t 1 0 0 0 0 0 }\n");
    EXPECT_EQ(app.actionCount, 0);
}

TEST_F(ActionsFile, ResetReturnsEveryStepToStart) {
    read("{ a b 1\n{ xyz s 0 90 0 1 2 3 }\n{ move t 1 0 0 0 0 0 }\n");
    // Puts the steps in the middle of a backward run by hand, so that the reset has something to
    // undo.
    for (ActionStep *s : steps(0)) s->state = STEP_BACKWARDS, s->progress = 0.5f, s->waited = 2;
    appResetActions();
    for (ActionStep *s : steps(0)) {
        EXPECT_EQ(s->state, STEP_AT_START);
        EXPECT_EQ(s->progress, 0);
        EXPECT_EQ(s->waited, 2) << "the wait is not touched";
    }
}

} // namespace
