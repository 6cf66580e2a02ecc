// The token reader's lines of plain numbers: which lines are offered to the
// values handler, that their values are the very ones the accessors give,
// what a refusal and an abort do, and the float reading of plain decimals.
#include "core/tok.h"

#include "tests/support/testfs.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// A line as a handler saw it: its number, how it came (values or tokens),
// and its kinds and values.
struct Seen {
    int number;
    int byValues;
    std::vector<int> kinds, ints;
    std::vector<float> floats;
    bool operator==(const Seen &o) const {
        if (number != o.number || kinds != o.kinds || ints != o.ints) return false;
        if (floats.size() != o.floats.size()) return false;
        return floats.empty() || memcmp(floats.data(), o.floats.data(), floats.size() * 4) == 0;
    }
};

struct LineRun {
    std::vector<Seen> seen;
    int refuseAt = 0; // the values handler refuses this line
    int abortAt = 0;  // the values handler aborts the parse at this line
    int quietDuringValues = 1;
};

Seen fromValues(const TokenValues *v, int byValues) {
    Seen s{tokLineNumber(), byValues, {}, {}, {}};
    for (int i = 0; i < v->count; i++) {
        s.kinds.push_back(v->kind[i]);
        s.ints.push_back(v->intValue[i]);
        s.floats.push_back(v->floatValue[i]);
    }
    return s;
}

void onLine(void *user) {
    LineRun *run = (LineRun *)user;
    TokenValues v;
    ASSERT_TRUE(tokLineValues(&v));
    Seen s = fromValues(&v, 0);
    // The line's values are those of the accessors.
    for (int i = 0; i < tokCount(); i++) {
        EXPECT_EQ(s.ints[i], tokInt(i));
        EXPECT_EQ(s.kinds[i], tokIsInt(i) ? TOKEN_INT : tokIsFloat(i) ? TOKEN_FLOAT : TOKEN_STRING);
        float f = tokFloat(i);
        EXPECT_EQ(memcmp(&f, &s.floats[i], 4), 0);
    }
    run->seen.push_back(s);
}

int onValues(void *user, const TokenValues *v) {
    LineRun *run = (LineRun *)user;
    if (tokLineNumber() == run->refuseAt) return 0;
    // No tokens are cut: the accessors answer as for a line without any.
    if (tokCount() != 0 || tokString(0) != nullptr || !tokFileName()) run->quietDuringValues = 0;
    run->seen.push_back(fromValues(v, 1));
    if (tokLineNumber() == run->abortAt) tokAbort();
    return 1;
}

int parse(const std::string &content, LineRun *run, int withValues) {
    TestDir dir;
    writeText(dir.at("f.txt"), content);
    return tokParseFileWithin(dir.at("f.txt").c_str(), "#", 1, onLine,
                              withValues ? onValues : nullptr, run, 0, nullptr);
}

// Lines that every kind of reading must see alike; the comment says which
// of them are lines of plain numbers.
const char kLines[] = "1 2 3\n"                     // 1 plain
                      "# 4 5\n"                     // 2 comment
                      " -7 0.5 .25 5. -0.0\t9\n"    // 3 plain
                      "1 2 x\n"                     // 4 a word
                      "1 \"2\" 3\n"                 // 5 a quote
                      "- . 1-2\n"                   // 6 no digits, a sign inside
                      "12345678901234567890 1\n"    // 7 20 digits
                      "9007199254740993.0 1\n"      // 8 past 2^53
                      "123456789012345678 1.5\n"    // 9 plain, 18 digits
                      "0.00000000000000000000001\n" // 10 23 decimals
                      "\n"                          // 11 blank
                      "1.5 2\r\n"                   // 12 plain, a float first
                      "3 4 # 5\n"                   // 13 a remark
                      "2147483648 -2147483649\n"    // 14 plain, past the int range
                      "4 2-3 5\n"                   // 15 a sign inside a number
                      "7 1.5.5 8\n";                // 16 two points

TEST(TokValues, PlainLinesGoToValuesAndAllLinesReadAlike) {
    LineRun byTokens, byValues;
    ASSERT_EQ(parse(kLines, &byTokens, 0), 1);
    ASSERT_EQ(parse(kLines, &byValues, 1), 1);
    ASSERT_EQ(byTokens.seen.size(), byValues.seen.size());
    std::vector<int> plain;
    for (size_t i = 0; i < byValues.seen.size(); i++) {
        EXPECT_TRUE(byTokens.seen[i] == byValues.seen[i]) << "line " << byTokens.seen[i].number;
        if (byValues.seen[i].byValues) plain.push_back(byValues.seen[i].number);
    }
    EXPECT_EQ(plain, (std::vector<int>{1, 3, 9, 12, 14}));
    EXPECT_TRUE(byValues.quietDuringValues);
}

TEST(TokValues, RefusedLineGoesToTheLineHandler) {
    LineRun run;
    run.refuseAt = 3;
    ASSERT_EQ(parse(kLines, &run, 1), 1);
    ASSERT_GE(run.seen.size(), 3u);
    EXPECT_EQ(run.seen[1].number, 3);
    EXPECT_EQ(run.seen[1].byValues, 0) << "refused, it is split into tokens";
    EXPECT_EQ(run.seen[1].kinds.size(), 6u);
}

TEST(TokValues, AbortFromValuesStopsTheParse) {
    LineRun run;
    run.abortAt = 3;
    EXPECT_EQ(parse(kLines, &run, 1), 0);
    ASSERT_EQ(run.seen.size(), 2u);
    EXPECT_EQ(run.seen.back().number, 3);
}

// More than 256 plain numbers: the line is read as tokens, which keep 256.
TEST(TokValues, LineOfMoreTokensThanKeptIsSplit) {
    std::string line;
    for (int i = 0; i < 300; i++) line += std::to_string(i % 10) + " ";
    LineRun run;
    ASSERT_EQ(parse(line + "\n1 2\n", &run, 1), 1);
    ASSERT_EQ(run.seen.size(), 2u);
    EXPECT_EQ(run.seen[0].byValues, 0);
    EXPECT_EQ(run.seen[0].kinds.size(), (size_t)TOK_MAX_TOKENS);
    EXPECT_EQ(run.seen[1].byValues, 1);
}

// Every mantissa below 2^24 with up to 8 decimals, the range the reader
// divides in single precision, against the double division rounded to
// single precision that strtod's reading gives.
TEST(TokValues, PlainFloatsOfShortMantissasAreTheDoubleReadingRounded) {
    static const double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    long long wrong = 0;
    for (int decimals = 0; decimals <= 8; decimals++)
        for (uint32_t m = 0; m < (1u << 24); m++) {
            float got = tokPlainFloat(m, decimals, 0);
            float expected = (float)((double)m / powers[decimals]);
            wrong += memcmp(&got, &expected, 4) != 0;
        }
    EXPECT_EQ(wrong, 0);
}

// The reading of written decimals against strtod's, across the ranges the
// reader treats apart (long mantissas, many decimals), with signs.
TEST(TokValues, PlainFloatsAreStrtodRounded) {
    unsigned long long state = 88172645463325252ull;
    long long wrong = 0;
    char text[64];
    for (int i = 0; i < 400000; i++) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        int digits = 1 + (int)(state % 19);
        int decimals = (int)((state >> 8) % (unsigned)(digits + 1));
        unsigned long long m = (state >> 16) % 10000000000000000000ull;
        std::string d = std::to_string(m);
        if ((int)d.size() > digits) d = d.substr(0, (size_t)digits);
        m = strtoull(d.c_str(), nullptr, 10);
        if (decimals > (int)d.size()) decimals = (int)d.size();
        if (m > (1ull << 53) || decimals > 22) continue;
        int negative = (state >> 40) & 1;
        std::string whole = d.substr(0, d.size() - (size_t)decimals);
        snprintf(text, sizeof text, "%s%s.%s", negative ? "-" : "", whole.c_str(),
                 d.c_str() + whole.size());
        float got = tokPlainFloat(m, decimals, negative);
        float expected = (float)strtod(text, nullptr);
        wrong += memcmp(&got, &expected, 4) != 0;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(tokPlainFloat((1ull << 53) + 1, 0, 0), 0.0f) << "past 2^53 is no plain decimal";
    float negativeZero = tokPlainFloat(0, 3, 1);
    EXPECT_TRUE(negativeZero == 0.0f && signbit(negativeZero));
}

} // namespace
