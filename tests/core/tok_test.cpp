/*
 * Writes text into a TestDir, runs the tokenizer over it and compares what its handlers saw with
 * expected lines, tokens, numbers and kinds. Most parses go through tokParseFile with "#" as the
 * comment mark and a handler that reads the current line through the tok accessors, which take no
 * parse argument and so answer only while a handler runs. The handlers copy what they see into the
 * object behind their user pointer, and the checks run after the parse has returned. Other tests
 * call tokExtract directly on a buffer in memory, or tokParseFileWithin to limit the bytes read.
 */
#include "core/tok.h"

#include "core/file.h"
#include "tests/support/testfs.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One handler call, copied out. The kinds run parallel to the tokens: 1 integer, 2 float, 3
// string, 0 if no predicate claims the token.
struct Line {
    int number;
    std::vector<std::string> tokens;
    std::vector<int> kinds;
};

struct Collected {
    std::vector<Line> lines;
    // Zero never aborts, since line numbers start at 1.
    int abortAt = 0; // line number whose handler aborts
};

// The tokens are copied into strings because the accessors answer for the current line only; once
// the parse is over, tokString gives null.
void collect(void *user) {
    Collected *c = (Collected *)user;
    Line line;
    line.number = tokLineNumber();
    for (int i = 0; i < tokCount(); i++) {
        line.tokens.push_back(tokString(i));
        line.kinds.push_back(tokIsInt(i) ? 1 : tokIsFloat(i) ? 2 : tokIsString(i) ? 3 : 0);
    }
    // The line is stored before the abort is asked for, so the aborting line is part of the
    // result: with abortAt 5, five lines are collected.
    c->lines.push_back(line);
    if (c->abortAt && line.number == c->abortAt) tokAbort();
}

// Writes the content byte for byte as given, so callers add the line feed themselves where they
// want one, and embedded NULs reach the reader. The returned lines own their text and outlive the
// directory.
Collected parse(const std::string &content, int *result = nullptr) {
    TestDir dir;
    writeText(dir.at("f.txt"), content);
    Collected c;
    int r = tokParseFile(dir.at("f.txt").c_str(), "#", 1, collect, &c);
    if (result) *result = r;
    return c;
}

struct SplitCase {
    // Becomes part of the test's name through the generator at the instantiation, so it has to be
    // unique in its list and made of letters and digits.
    const char *name;
    std::string line;
    std::vector<std::string> tokens;
};

// GoogleTest picks this up for its messages; without it, a case would be shown as a dump of its
// raw bytes.
void PrintTo(const SplitCase &c, std::ostream *os) {
    *os << c.name;
}

class Split : public ::testing::TestWithParam<SplitCase> {};

// An empty token list means that the handler is not called at all, not that it is called with a
// count of zero.
TEST_P(Split, Tokens) {
    Collected c = parse(GetParam().line + "\n");
    if (GetParam().tokens.empty()) {
        EXPECT_TRUE(c.lines.empty());
        return;
    }
    ASSERT_EQ(c.lines.size(), 1u);
    EXPECT_EQ(c.lines[0].tokens, GetParam().tokens);
}

// The comment mark counts only in the first column, so an indented one is a token. Empty quotes
// end the line's tokens, and whatever follows them is dropped. Cases holding a NUL give their
// length, as a plain literal would stop at it. Control characters are trimmed from the end back to
// the first other character, and a space is such a character: x, space, 1, tab, NUL loses the tab
// and the 1, but x, space, 1, space, NUL keeps the 1 as a token.
INSTANTIATE_TEST_SUITE_P(
    Lines, Split,
    ::testing::Values(SplitCase{"comment", "# a comment", {}},
                      SplitCase{"indentedhash", "  # word", {"#", "word"}},
                      SplitCase{"quoted", "one \"two three\" four", {"one", "two three", "four"}},
                      SplitCase{"quoteThenLetters", "\"wing\"tip", {"wing", "tip"}},
                      SplitCase{"innerQuote", "ab\"cd ef", {"ab\"cd", "ef"}},
                      SplitCase{"emptyQuotesEnd", "first \"\" second", {"first"}},
                      SplitCase{"leadingEmptyQuotes", "\"\" second", {}},
                      SplitCase{"openQuote", "a \"b c", {"a", "b c"}},
                      SplitCase{"tabs", "a\tb\t\r", {"a", "b"}}, SplitCase{"blank", "   \t ", {}},
                      SplitCase{"innerReturn", "a\rb c", {"a\rb", "c"}},
                      SplitCase{"onlyReturn", "\r", {}},
                      // A NUL ends the line, and the control characters
                      // before it go as those before the line feed do.
                      SplitCase{"nulEndsTheLine", std::string("a\x01\0b c", 6), {"a"}},
                      SplitCase{"nulFirst", std::string("\x01\0 x", 4), {}},
                      SplitCase{"nulAfterTabAndControl", std::string("x \x01\t\0y", 6), {"x"}},
                      SplitCase{"spaceBeforeNulStays", std::string("x \x01 \0y", 6), {"x", "\x01"}},
                      SplitCase{"openQuoteToNul", std::string("\"q\x01\0r", 5), {"q"}}),
    [](const ::testing::TestParamInfo<SplitCase> &i) { return std::string(i.param.name); });

// Expected kind, coded as in Line, and what both number accessors give, since either may be called
// on a token of any kind.
struct KindCase {
    const char *token;
    int kind;
    int intValue;
    float floatValue;
};

void PrintTo(const KindCase &c, std::ostream *os) {
    *os << '"' << c.token << '"';
}

class Classify : public ::testing::TestWithParam<KindCase> {};

struct Value {
    int kind, i;
    float f;
};

// Reads token 0 without looking at the count, which holds because the handler runs only for lines
// with a token. Both values are taken whatever the kind, so that the conversions across kinds are
// checked too.
void firstValue(void *user) {
    Value *v = (Value *)user;
    v->kind = tokIsInt(0) ? 1 : tokIsFloat(0) ? 2 : 3;
    v->i = tokInt(0);
    v->f = tokFloat(0);
}

TEST_P(Classify, KindAndValues) {
    TestDir dir;
    writeText(dir.at("k.txt"), std::string(GetParam().token) + "\n");
    Value v{};
    ASSERT_EQ(tokParseFile(dir.at("k.txt").c_str(), "#", 1, firstValue, &v), 1);
    EXPECT_EQ(v.kind, GetParam().kind);
    EXPECT_EQ(v.i, GetParam().intValue);
    EXPECT_FLOAT_EQ(v.f, GetParam().floatValue);
}

// The characters decide the kind: digits and minus signs make an integer, one dot makes a float,
// and a second dot, an exponent or a plus sign makes a string. An integer is read up to where it
// stops making sense, so "1-2" gives 1 and "-" gives 0. The integer value of a float token is 0,
// not its whole part: "2.7" gives 0. Strings give 0 for both, and 99999999999 is clamped to
// 2147483647.
INSTANTIATE_TEST_SUITE_P(Tokens, Classify,
                         ::testing::Values(KindCase{"-", 1, 0, 0}, KindCase{"1-2", 1, 1, 1},
                                           KindCase{"-3", 1, -3, -3}, KindCase{".", 2, 0, 0},
                                           KindCase{"-.5", 2, 0, -0.5f},
                                           KindCase{"2.7", 2, 0, 2.7f}, KindCase{"1.2.3", 3, 0, 0},
                                           KindCase{"1e5", 3, 0, 0}, KindCase{"+4", 3, 0, 0},
                                           KindCase{"abc", 3, 0, 0},
                                           KindCase{"99999999999", 1, 2147483647, 2147483647.0f}));

// Every number the reader gives is the one strtod or strtol (clamped) reads
// from the token, to the bit: short and long decimals, leading and trailing
// zeros, 17 to 25 digits, powers of ten at the edge of exactness, odd signs.
void allValues(void *user) {
    // Appends in reading order across lines, so the n-th value belongs to the n-th token written
    // to the file.
    std::vector<Value> *values = (std::vector<Value> *)user;
    for (int i = 0; i < tokCount(); i++)
        values->push_back({tokIsInt(i) ? 1 : tokIsFloat(i) ? 2 : 3, tokInt(i), tokFloat(i)});
}

TEST(Tok, NumbersAreWhatTheCLibraryReads) {
    // Among these, 9007199254740993 is 2^53 + 1, which a double cannot hold, and the 39-digit
    // number lies halfway between the largest float and 2^128, where rounding decides between a
    // finite value and infinity. The token with an exponent is a string to the reader, so neither
    // comparison below applies to it.
    std::vector<std::string> tokens = {"0",
                                       "-0",
                                       "007",
                                       "-0.0",
                                       "0.1",
                                       "0.30000001",
                                       "123456789012345678",
                                       "1234567890123456789",
                                       "-9223372036854775809",
                                       "2147483648",
                                       "-2147483649",
                                       "9007199254740993.0",
                                       "9007199254740992.5",
                                       "0.0000000000000000000000001",
                                       "1.00000000000000000000000",
                                       "123456789.0123456789012",
                                       "3.4028235e38",
                                       "340282356779733661637539395458142568448.0",
                                       "-.",
                                       "5.",
                                       "-5.",
                                       "--1",
                                       "-1-",
                                       "1.-5",
                                       "0-.5",
                                       "00000000000000000000001.5"};
    // A fixed seed makes the same tokens on each run, so a failure can be repeated.
    unsigned seed = 2024;
    char text[64];
    for (int n = 0; n < 20000; n++) {
        seed = seed * 1103515245u + 12345u;
        unsigned whole = seed >> 8;
        seed = seed * 1103515245u + 12345u;
        // The top four bits give 0 to 15, reduced to 0 to 11. This is a minimum width for the
        // fraction, not a maximum: 5 places and a fraction of 42 print as "00042", which supplies
        // the leading zeros, while a longer fraction prints in full.
        int places = (int)(seed >> 28) % 12;
        snprintf(text, sizeof text, "%s%u.%0*u", n % 3 ? "" : "-",
                 whole % (n % 2 ? 1000 : 10000000), places, (seed >> 4) % 100000000u);
        tokens.push_back(text);
        snprintf(text, sizeof text, "%d", (int)(seed ^ whole));
        tokens.push_back(text);
    }
    std::string content;
    // Eight tokens to a line stay well below the 256 tokens and 1,023 characters at which the
    // reader cuts, so no token is lost or split.
    for (size_t i = 0; i < tokens.size(); i++) content += tokens[i] + (i % 8 == 7 ? "\n" : " ");
    TestDir dir;
    writeText(dir.at("n.txt"), content + "\n");
    std::vector<Value> values;
    ASSERT_EQ(tokParseFile(dir.at("n.txt").c_str(), "#", 1, allValues, &values), 1);
    // The loop below pairs tokens and values by index, which means nothing unless the counts
    // agree.
    ASSERT_EQ(values.size(), tokens.size());
    for (size_t i = 0; i < tokens.size(); i++) {
        const char *t = tokens[i].c_str();
        if (values[i].kind == 1) {
            long v = strtol(t, nullptr, 10);
            // strtol saturates at the range of long, which may be wider than int, so the result is
            // clamped again: 2147483648 becomes 2147483647.
            int expected = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v;
            ASSERT_EQ(values[i].i, expected) << t;
            // The float of an integer token comes from the clamped integer, not from the text.
            ASSERT_EQ(values[i].f, (float)expected) << t;
        } else if (values[i].kind == 2) {
            float expected = (float)strtod(t, nullptr);
            // Comparing bytes tells -0.0 from 0.0, which == would take as equal.
            ASSERT_EQ(memcmp(&values[i].f, &expected, sizeof expected), 0)
                << t << " read " << values[i].f << ", not " << expected;
            ASSERT_EQ(values[i].i, 0) << t;
        }
    }
}

// The reader cuts lines as fileReadLine does, wherever its blocks end: a file
// of lines from empty to overlong, with carriage returns, tabs, NUL and high
// bytes, read whole, against each line read by fileReadLine and parsed alone.
TEST(Tok, LinesAreThoseFileReadLineGives) {
    // The content runs past four blocks, so several seams fall at places that the random lengths
    // decide.
    std::string content;
    unsigned seed = 77;
    const char alphabet[] = "abc 12.5\t-7 \"q r\" \r\x01\xe9#";
    for (int line = 0; content.size() < 4 * TOK_BLOCK_SIZE + 60000; line++) {
        seed = seed * 1103515245u + 12345u;
        // Every 37th line has 1,000 to 3,199 characters before any NULs are added, so most of
        // those exceed the 1,023-character bound and come in pieces; the others have 0 to 89.
        int length = line % 37 == 0 ? 1000 + (int)(seed >> 20) % 2200 : (int)(seed >> 24) % 90;
        for (int i = 0; i < length; i++) {
            seed = seed * 1103515245u + 12345u;
            // The array's own terminator is left out of the choice, so NULs enter only through the
            // rarer draw below.
            content += alphabet[(seed >> 16) % (sizeof alphabet - 1)];
            if ((seed >> 8) % 997 == 0) content += '\0';
        }
        content += line % 5 == 0 ? "\r\n" : "\n";
    }
    content += "last line without a feed";
    TestDir dir;
    writeText(dir.at("all.txt"), content);
    Collected whole;
    ASSERT_EQ(tokParseFile(dir.at("all.txt").c_str(), "#", 1, collect, &whole), 1);

    std::vector<Line> expected;
    int h = fileOpen(dir.at("all.txt").c_str(), "rb");
    ASSERT_GE(h, 0);
    char buffer[TOK_LINE_SIZE];
    // The buffer size has to match the reader's own bound, or overlong lines would be cut at other
    // places. The number goes up for each piece read, not for each line feed, which is how the
    // reader counts as well.
    for (int number = 1; !fileAtEnd(h) && fileReadLine(buffer, sizeof buffer, h); number++) {
        // The buffer is passed as a C string, so anything after a NUL is dropped here, just as the
        // reader ends a line at one.
        writeText(dir.at("one.txt"), buffer);
        Collected alone;
        ASSERT_EQ(tokParseFile(dir.at("one.txt").c_str(), "#", 1, collect, &alone), 1);
        ASSERT_LE(alone.lines.size(), 1u);
        if (alone.lines.empty()) continue;
        alone.lines[0].number = number;
        expected.push_back(alone.lines[0]);
    }
    fileClose(h);
    // Keeps the comparison from passing on two nearly empty lists.
    ASSERT_GT(expected.size(), 400u);
    ASSERT_EQ(whole.lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        ASSERT_EQ(whole.lines[i].number, expected[i].number) << "line " << i;
        ASSERT_EQ(whole.lines[i].tokens, expected[i].tokens) << "line " << expected[i].number;
        ASSERT_EQ(whole.lines[i].kinds, expected[i].kinds) << "line " << expected[i].number;
    }
}

TEST(Tok, LineNumbersCountEveryPhysicalLine) {
    Collected c = parse("# comment\n\nv 1 2\n  \nw\n");
    ASSERT_EQ(c.lines.size(), 2u);
    EXPECT_EQ(c.lines[0].number, 3);
    EXPECT_EQ(c.lines[1].number, 5);
}

// The last line is shorter than the one before it, so any text left over from the comment would
// show up as extra characters or tokens.
TEST(Tok, LastLineWithoutFeedAfterLongComment) {
    Collected c = parse("# a much longer comment line than the last\nab cd");
    ASSERT_EQ(c.lines.size(), 1u);
    EXPECT_EQ(c.lines[0].tokens, (std::vector<std::string>{"ab", "cd"}));
}

// The line has 600 characters, below the 1,023 bound, so only the limit on tokens is at work.
TEST(Tok, At256TokensTheRestIsIgnored) {
    std::string line;
    for (int i = 0; i < 300; i++) line += "t ";
    Collected c = parse(line + "\n");
    ASSERT_EQ(c.lines.size(), 1u);
    EXPECT_EQ(c.lines[0].tokens.size(), 256u);
}

// The 45 characters over the limit are dropped, not handed on as a token of their own: the next
// token is the next word.
TEST(Tok, LongTokenKeeps255Characters) {
    Collected c = parse(std::string(300, 'k') + " next\n");
    ASSERT_EQ(c.lines.size(), 1u);
    EXPECT_EQ(c.lines[0].tokens[0], std::string(255, 'k'));
    EXPECT_EQ(c.lines[0].tokens[1], "next");
}

TEST(Tok, OverlongLineArrivesInPieces) {
    // 1,100 characters: a piece of 1,023 and one of 77, each its own line.
    std::string line = std::string(1020, 'a') + " bcdefghij";
    line += std::string(1100 - line.size(), 'z');
    Collected c = parse(line + "\nend\n");
    ASSERT_EQ(c.lines.size(), 3u);
    // The first piece holds 1,020 letters, the space and two more characters, hence "bc". The cut
    // falls inside a word, whose remainder opens the second piece, numbered 2; that pushes "end"
    // to 3, though it stands on the second line of the file.
    EXPECT_EQ(c.lines[0].tokens, (std::vector<std::string>{std::string(255, 'a'), "bc"}));
    EXPECT_EQ(c.lines[1].number, 2);
    EXPECT_EQ(c.lines[2].tokens[0], "end");
    EXPECT_EQ(c.lines[2].number, 3);
}

// Pieces and line numbers where a line meets the 1,023-character bound: a
// line feed that does not fit comes as an empty line of its own.
struct PieceCase {
    const char *name;
    std::string content;
    std::vector<int> numbers;       // of the lines with tokens
    std::vector<std::string> first; // their first tokens
};

void PrintTo(const PieceCase &c, std::ostream *os) {
    *os << c.name;
}

class Pieces : public ::testing::TestWithParam<PieceCase> {};

TEST_P(Pieces, NumbersAndFirstTokens) {
    Collected c = parse(GetParam().content);
    std::vector<int> numbers;
    std::vector<std::string> first;
    // Taking the first token relies on the handler not being called for lines without any.
    for (const Line &l : c.lines) numbers.push_back(l.number), first.push_back(l.tokens[0]);
    EXPECT_EQ(numbers, GetParam().numbers);
    EXPECT_EQ(first, GetParam().first);
}

// What is left of any run of 255 or more of this letter after the limit on token length.
const std::string k255(255, 'a');

INSTANTIATE_TEST_SUITE_P(
    Bound, Pieces,
    ::testing::Values(
        PieceCase{"fits", std::string(1022, 'a') + "\nx\n", {1, 2}, {k255, "x"}},
        PieceCase{"feedLeftOver", std::string(1023, 'a') + "\nx\n", {1, 3}, {k255, "x"}},
        PieceCase{"crlfAcross", std::string(1022, 'a') + "\r\nx\n", {1, 3}, {k255, "x"}},
        PieceCase{"oneOver", std::string(1024, 'a') + "\nx\n", {1, 2, 3}, {k255, "a", "x"}},
        PieceCase{"commentThenRest",
                  "#" + std::string(1100, 'c') + "\nx",
                  {2, 3},
                  {std::string(78, 'c'), "x"}},
        PieceCase{"lastLineOverlong",
                  "x\n" + std::string(1030, 'b'),
                  {1, 2, 3},
                  {"x", std::string(255, 'b'), "bbbbbbb"}},
        PieceCase{"lastLineEndsInControls", "x\ny\t\x01\r", {1, 2}, {"x", "y"}},
        PieceCase{"blankCommentAndEmpty", "\n#\n \t\n\r\n\"\" q\nz\n", {6}, {"z"}}),
    [](const ::testing::TestParamInfo<PieceCase> &i) { return std::string(i.param.name); });

// A line that straddles the end of one block read and the start of the next,
// at every offset around the seam, reads as it would anywhere else.
TEST(Tok, LinesAcrossBlockSeams) {
    // 17 bytes long, so shifts from -16 to -1 put the seam inside it, and the remaining shifts put
    // it wholly before or after the seam.
    const std::string probe = "7 -8.5 \"q r\" end\n";
    for (int blocks = 1; blocks <= 2; blocks++) {
        for (int shift = -24; shift <= 24; shift++) {
            std::string content;
            int lines = 0;
            // The offset at which the probe has to start.
            size_t before = (size_t)(blocks * TOK_BLOCK_SIZE + shift);
            // Filler lines take 1,001 bytes, below the bound, so each counts as one line. The
            // strict comparison leaves at least one byte for the blank line that follows, whose
            // length is computed by an unsigned subtraction that must not go below zero.
            while (content.size() + 1001 < before)
                content += "#" + std::string(999, '-') + "\n", lines++;
            content += std::string(before - content.size() - 1, ' ') + "\n", lines++;
            content += probe + "w\n";
            Collected c = parse(content);
            ASSERT_EQ(c.lines.size(), 2u) << blocks << " " << shift;
            EXPECT_EQ(c.lines[0].number, lines + 1) << shift;
            EXPECT_EQ(c.lines[0].tokens, (std::vector<std::string>{"7", "-8.5", "q r", "end"}))
                << blocks << " " << shift;
            EXPECT_EQ(c.lines[0].kinds, (std::vector<int>{1, 2, 3, 3}));
            EXPECT_EQ(c.lines[1].tokens, (std::vector<std::string>{"w"}));
        }
    }
}

TEST(Tok, AbortStopsAfterThatHandler) {
    std::string content;
    for (int i = 1; i <= 10; i++) content += "line " + std::to_string(i) + "\n";
    TestDir dir;
    writeText(dir.at("ten.txt"), content);
    Collected c;
    c.abortAt = 5;
    EXPECT_EQ(tokParseFile(dir.at("ten.txt").c_str(), "#", 1, collect, &c), 0);
    EXPECT_EQ(c.lines.size(), 5u);
    // An aborted parse closes its file too.
    EXPECT_EQ(fileOpenFiles(), 0);
}

// A file that cannot be opened and a null path, comment mark or handler all give 0, without a
// handler call and without a file left open.
TEST(Tok, MissingFileAndBadArguments) {
    Collected c;
    EXPECT_EQ(tokParseFile("/nonexistent/tessary.mod", "#", 1, collect, &c), 0);
    EXPECT_EQ(tokParseFile(nullptr, "#", 1, collect, &c), 0);
    EXPECT_EQ(tokParseFile("x", nullptr, 1, collect, &c), 0);
    EXPECT_EQ(tokParseFile("x", "#", 1, nullptr, &c), 0);
    EXPECT_TRUE(c.lines.empty());
    EXPECT_EQ(fileOpenFiles(), 0);
}

// With no parse running, the accessors give zero or null. The abort has no result to compare; the
// test only needs it to return.
TEST(Tok, AccessorsOutsideAParse) {
    EXPECT_EQ(tokCount(), 0);
    EXPECT_EQ(tokString(0), nullptr);
    EXPECT_EQ(tokFileName(), nullptr);
    EXPECT_EQ(tokLineNumber(), 0);
    EXPECT_EQ(tokIs("a", 0), 0);
    tokAbort();
}

// Comparison is case-sensitive, and an index outside the line, negative or too large, gives no
// match, null or zero instead of reading past the tokens.
void checkAccessors(void *user) {
    int *ok = (int *)user;
    *ok = tokCount() == 2 && tokIs("word", 0) && !tokIs("Word", 0) && !tokIs(nullptr, 0) &&
          !tokIs("word", -1) && tokString(2) == nullptr && tokString(-1) == nullptr &&
          tokInt(1) == 7 && tokInt(5) == 0 && tokFloat(-1) == 0.0f &&
          std::string(tokFileName()).find("acc.txt") != std::string::npos;
}

TEST(Tok, AccessorsInsideAParse) {
    TestDir dir;
    writeText(dir.at("acc.txt"), "word 7\n");
    // Starts at 0, so the test also fails if the handler is never called.
    int ok = 0;
    EXPECT_EQ(tokParseFile(dir.at("acc.txt").c_str(), "#", 1, checkAccessors, &ok), 1);
    EXPECT_EQ(ok, 1);
}

// The file that the inner parse reads, and a log both handlers write to, whose order shows how
// their calls interleave.
struct Nested {
    std::string inner;
    std::vector<std::string> seen;
};

void innerHandler(void *user) {
    ((Nested *)user)->seen.push_back(std::string("in:") + tokString(0));
}

// The inner parse takes over what the accessors answer for, and afterwards they report no tokens
// rather than the outer line's. A handler therefore has to take what it needs from its line before
// it starts another parse. The outer parse itself goes on: line b still arrives.
void outerHandler(void *user) {
    Nested *n = (Nested *)user;
    n->seen.push_back(std::string("out:") + tokString(0));
    tokParseFile(n->inner.c_str(), "#", 1, innerHandler, n);
    n->seen.push_back(tokCount() == 0 ? "after:none" : "after:some");
}

TEST(Tok, NestedParseAnswersForTheInnerFile) {
    TestDir dir;
    writeText(dir.at("outer.txt"), "a\nb\n");
    writeText(dir.at("inner.txt"), "x\n");
    Nested n{dir.at("inner.txt"), {}};
    EXPECT_EQ(tokParseFile(dir.at("outer.txt").c_str(), "#", 1, outerHandler, &n), 1);
    EXPECT_EQ(n.seen, (std::vector<std::string>{"out:a", "in:x", "after:none", "out:b", "in:x",
                                                "after:none"}));
}

// ---- one token at a time ---------------------------------------------------

struct ExtractCase {
    const char *name;
    std::string line;
    std::vector<std::string> tokens; // what successive calls give before null
};

void PrintTo(const ExtractCase &c, std::ostream *os) {
    *os << c.name;
}

struct Extract : ::testing::TestWithParam<ExtractCase> {};

TEST_P(Extract, SuccessiveCallsTakeTheTokensInOrder) {
    const ExtractCase &c = GetParam();
    // tokExtract cuts tokens inside the text it is given, so it needs a writable copy with a
    // terminator, not the case's own string.
    std::vector<char> buffer(c.line.begin(), c.line.end());
    buffer.push_back(0);
    char *cursor = buffer.data();
    std::vector<std::string> got;
    // The limit of 10 ends the loop if the cursor ever stopped advancing; no case expects more
    // than three tokens.
    for (char *t; (t = tokExtract(&cursor)) != nullptr && got.size() < 10;) {
        EXPECT_GE(t, buffer.data());
        EXPECT_LT(t, buffer.data() + buffer.size()) << "cut in place, not copied";
        got.push_back(t);
    }
    EXPECT_EQ(got, c.tokens);
    // The cursor may rest on the terminator but not beyond it.
    EXPECT_LE(cursor, buffer.data() + c.line.size()) << "never past the line's end";
}

// Comments are the business of the file parser, so a hash is a plain token here. Both plain and
// quoted tokens keep 255 characters, and the cursor still moves past the dropped rest, so the next
// token is y or z and not leftover letters.
INSTANTIATE_TEST_SUITE_P(
    Lines, Extract,
    ::testing::Values(
        ExtractCase{"Empty", "", {}}, ExtractCase{"OnlyBlanks", " \t  ", {}},
        ExtractCase{"BlanksAndTabsSeparate", "  one\ttwo   three ", {"one", "two", "three"}},
        ExtractCase{"QuotedHoldsBlanks", "word \"two words\" end", {"word", "two words", "end"}},
        ExtractCase{"LettersRightAfterAQuote", "\"quoted\"letters", {"quoted", "letters"}},
        ExtractCase{"QuoteInsideAPlainToken", "in\"side x", {"in\"side", "x"}},
        ExtractCase{"OpenQuoteRunsToTheEnd", "a \"open to the end", {"a", "open to the end"}},
        ExtractCase{"EmptyQuotesEndTheTokens", "first \"\" after", {"first"}},
        ExtractCase{"EmptyQuotesFirst", "\"\" after", {}},
        ExtractCase{"HashIsAnOrdinaryToken", "  # word", {"#", "word"}},
        ExtractCase{
            "LongTokenKeeps255", std::string(300, 'x') + " y", {std::string(255, 'x'), "y"}},
        ExtractCase{"LongQuotedTokenKeeps255",
                    "\"" + std::string(300, 'q') + "\"z",
                    {std::string(255, 'q'), "z"}},
        ExtractCase{"Exactly255", std::string(255, 'e'), {std::string(255, 'e')}}),
    [](const ::testing::TestParamInfo<ExtractCase> &i) { return std::string(i.param.name); });

// The trailing blanks are skipped on the call that finds nothing, which leaves the cursor on the
// terminator, where further calls give null again.
TEST(Extract, AtTheEndTheCursorStaysAtTheEnd) {
    char line[] = "last  ";
    char *cursor = line;
    EXPECT_STREQ(tokExtract(&cursor), "last");
    EXPECT_EQ(tokExtract(&cursor), nullptr);
    EXPECT_EQ(*cursor, 0);
    EXPECT_EQ(tokExtract(&cursor), nullptr) << "asking again gives nothing again";
}

// A bound on the bytes read: a file of at most that many bytes parses whole;
// a longer one fails without a line of it past the bound handed on, and the
// bytes read say it held more.
struct ByteBound {
    const char *name;
    // A maxBytes of 0 means no bound.
    long long fileBytes, maxBytes;
    int ok;
};

void PrintTo(const ByteBound &c, std::ostream *os) {
    *os << c.name;
}

class ReadBound : public ::testing::TestWithParam<ByteBound> {};

TEST_P(ReadBound, AFileLongerThanTheBoundFails) {
    const ByteBound &c = GetParam();
    // Lines of 10 bytes; the blocks of the reader are far larger, so the
    // bound falls inside one block.
    std::string text;
    for (int i = 0; (long long)text.size() < c.fileBytes; i++) {
        char line[16];
        snprintf(line, sizeof line, "%09d\n", i);
        text += line;
    }
    // The file sizes used are multiples of 10, so no line is cut here and the line count below is
    // simply the size divided by 10.
    text.resize((size_t)c.fileBytes);
    TestDir dir;
    writeText(dir.at("f.txt"), text);
    Collected got;
    // No valid count, so a value that was never filled in would show.
    long long read = -1;
    int ok = tokParseFileWithin(dir.at("f.txt").c_str(), "#", 1, collect, nullptr, &got, c.maxBytes,
                                &read);
    EXPECT_EQ(ok, c.ok);
    if (c.ok) {
        EXPECT_EQ(read, c.fileBytes);
        EXPECT_EQ(got.lines.size(), (size_t)(c.fileBytes / 10));
    } else {
        EXPECT_GT(read, c.maxBytes);
        // Lines before the bound may have been handed on by the time the parse fails. With a bound
        // of 199,999 that is at most 19,999 lines, since the 20,000th ends one byte past it.
        EXPECT_LE((long long)got.lines.size() * 10, c.maxBytes) << "a line past the bound was read";
    }
}

INSTANTIATE_TEST_SUITE_P(Bytes, ReadBound,
                         ::testing::Values(ByteBound{"noBound", 200000, 0, 1},
                                           ByteBound{"exactly", 200000, 200000, 1},
                                           ByteBound{"oneOver", 200000, 199999, 0},
                                           ByteBound{"manyBlocksOver", 600000, 150000, 0}),
                         [](const ::testing::TestParamInfo<ByteBound> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
