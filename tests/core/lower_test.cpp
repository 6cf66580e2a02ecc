#include "core/str.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each letter, and the characters on either side of the two alphabets:
// '@' before 'A', '[' after 'Z', '`' before 'a', '{' after 'z'.
struct LowerCase {
    const char *name;
    const char *text;
    const char *lowered;
};

void PrintTo(const LowerCase &c, std::ostream *os) {
    *os << c.name;
}

class Lower : public ::testing::TestWithParam<LowerCase> {};

TEST_P(Lower, LowersTheLettersAToZAndNothingElse) {
    std::string text = GetParam().text;
    EXPECT_STREQ(nivoStrLower(&text[0]), GetParam().lowered);
}

INSTANTIATE_TEST_SUITE_P(Texts, Lower,
                         ::testing::Values(LowerCase{"capitals", "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                                                     "abcdefghijklmnopqrstuvwxyz"},
                                           LowerCase{"neighbours", "@A Z[ `a z{", "@a z[ `a z{"},
                                           LowerCase{"fileName", "L_WING-2.MOD", "l_wing-2.mod"}),
                         [](const ::testing::TestParamInfo<LowerCase> &i) {
                             return std::string(i.param.name);
                         });

// Every byte value on its own: the 26 capitals become their small letters,
// each other byte stays what it was.
TEST(Lower, EveryOtherByteStays) {
    const std::string capitals = "ABCDEFGHIJKLMNOPQRSTUVWXYZ", small = "abcdefghijklmnopqrstuvwxyz";
    int changed = 0;
    for (int c = 1; c < 256; c++) {
        char text[2] = {(char)c, 0};
        nivoStrLower(text);
        size_t letter = capitals.find((char)c);
        char expected = letter == std::string::npos ? (char)c : small[letter];
        EXPECT_EQ(text[0], expected) << "byte " << c;
        changed += text[0] != (char)c;
    }
    EXPECT_EQ(changed, 26);
}

TEST(Lower, StopsAtTheTerminator) {
    char text[] = "AB\0CD";
    nivoStrLower(text);
    EXPECT_EQ(std::string(text, 5), std::string("ab\0CD", 5));
}

} // namespace
