#include "core/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ios>
#include <string>

namespace {

void expectMatrixNear(const float *a, const float *b, float tol = 1e-5f) {
    for (int i = 0; i < 16; i++) EXPECT_NEAR(a[i], b[i], tol) << "element " << i;
}

TEST(Matrix, TranslateThenScaleScalesFirst) {
    Matrix m;
    nivoMatrixIdentity(m);
    nivoMatrixTranslate(m, 1, 2, 3);
    nivoMatrixScale(m, 2, 2, 2);
    // The scale doubles (1, 1, 1) to (2, 2, 2), then the translation adds (1, 2, 3), giving (3, 4,
    // 5). The other order would give (4, 6, 8).
    float p[3] = {1, 1, 1}, out[3];
    nivoMatrixTransformPoint(m, p, out);
    EXPECT_FLOAT_EQ(out[0], 3);
    EXPECT_FLOAT_EQ(out[1], 4);
    EXPECT_FLOAT_EQ(out[2], 5);
}

TEST(Matrix, RotateXBy90UsesTheSystemsAngleConstant) {
    Matrix m;
    nivoMatrixIdentity(m);
    nivoMatrixRotate(m, 90, 0, 0);
    // 6.2831854 is not exactly 2 pi, so cos(90 degrees) is not exactly 0.
    EXPECT_NE(m[5], 0.0f);
    // A quarter of 6.2831854 exceeds pi/2 by about 2.3e-8, and the cosine there is that excess
    // negated. The tolerance of 1e-8 also rejects the -4.4e-8 that comes from rounding the angle
    // to float first.
    EXPECT_NEAR(m[5], -2.3e-8f, 1e-8f);
    EXPECT_NEAR(m[10], -2.3e-8f, 1e-8f);
    EXPECT_FLOAT_EQ(m[6], -1);
    EXPECT_FLOAT_EQ(m[9], 1);
    float p[3] = {0, 1, 0}, out[3];
    nivoMatrixTransformPoint(m, p, out);
    EXPECT_NEAR(out[0], 0, 1e-6);
    EXPECT_NEAR(out[1], 0, 1e-6);
    EXPECT_NEAR(out[2], 1, 1e-6);
}

TEST(Matrix, RotateComposesXThenY) {
    Matrix a, b;
    nivoMatrixIdentity(a);
    nivoMatrixRotate(a, 0, 0, 0);
    expectMatrixNear(a, nivoIdentity, 0);
    nivoMatrixRotate(a, 90, 90, 0);
    nivoMatrixIdentity(b);
    nivoMatrixRotate(b, 90, 0, 0);
    nivoMatrixRotate(b, 0, 90, 0);
    expectMatrixNear(a, b, 0);
    // A NaN angle leaves the matrix as it was. Had NaN entered b, the comparison below would fail.
    nivoMatrixRotate(b, NAN, 0, 0);
    expectMatrixNear(a, b, 0);
}

TEST(Matrix, MultiplyOrderAndAliasing) {
    Matrix a, b, out;
    nivoMatrixIdentity(a);
    nivoMatrixTranslate(a, 1, 0, 0);
    nivoMatrixIdentity(b);
    nivoMatrixScale(b, 3, 3, 3);
    nivoMatrixMultiply(a, b, out); // out = b x a: translate first, then scale
    float p[3] = {0, 0, 0}, r[3];
    // The origin moves to 1 and is then tripled to 3; the opposite product would leave it at 1.
    nivoMatrixTransformPoint(out, p, r);
    EXPECT_FLOAT_EQ(r[0], 3);

    Matrix a2, b2;
    nivoMatrixCopy(a, a2);
    nivoMatrixCopy(b, b2);
    nivoMatrixMultiply(a2, b, a2);
    expectMatrixNear(a2, out, 0);
    nivoMatrixMultiply(a, b2, b2);
    expectMatrixNear(b2, out, 0);
}

struct ParseCase {
    const char *s0, *s1, *s2;
    int ok;
    float rx, ry, rz; // expected rotation built with nivoMatrixRotate, applied x, y, z
};

void PrintTo(const ParseCase &c, std::ostream *os) {
    *os << '"' << (c.s0 ? c.s0 : "(null)") << "\" \"" << (c.s1 ? c.s1 : "(null)") << "\" \""
        << (c.s2 ? c.s2 : "(null)") << '"';
}

class RotateParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(RotateParse, MatchesRotation) {
    const ParseCase &c = GetParam();
    Matrix m, expected;
    EXPECT_EQ(nivoMatrixRotateParse(m, c.s0, c.s1, c.s2), c.ok);
    if (!c.ok) return;
    nivoMatrixIdentity(expected);
    nivoMatrixRotate(expected, c.rx, 0, 0);
    nivoMatrixRotate(expected, 0, c.ry, 0);
    nivoMatrixRotate(expected, 0, 0, c.rz);
    expectMatrixNear(m, expected, 1e-6f);
}

// A number without a letter turns about the axis of its position, while a letter picks the axis
// wherever it stands. Empty and null texts add no rotation, and x1.2.3 is read up to its second
// dot, as 1.2. In the last case the third text is the one refused, since the forms of the first
// two pass elsewhere.
INSTANTIATE_TEST_SUITE_P(Texts, RotateParse,
                         ::testing::Values(ParseCase{"x90", "", "", 1, 90, 0, 0},
                                           ParseCase{"90", "45", "0", 1, 90, 45, 0},
                                           ParseCase{"z30", "", "", 1, 0, 0, 30},
                                           ParseCase{"", "", "z-15.5", 1, 0, 0, -15.5f},
                                           ParseCase{"x1.2.3", nullptr, nullptr, 1, 1.2f, 0, 0},
                                           ParseCase{nullptr, nullptr, nullptr, 1, 0, 0, 0},
                                           ParseCase{".5", "", "", 0, 0, 0, 0},
                                           ParseCase{"+5", "", "", 0, 0, 0, 0},
                                           ParseCase{"X90", "", "", 0, 0, 0, 0},
                                           ParseCase{"10", "y5", "3e2", 0, 0, 0, 0}));

TEST(Matrix, RotateParseComposesInTextOrder) {
    Matrix m, expected;
    ASSERT_EQ(nivoMatrixRotateParse(m, "y30", "x10", ""), 1);
    nivoMatrixIdentity(expected);
    nivoMatrixRotate(expected, 0, 30, 0);
    nivoMatrixRotate(expected, 10, 0, 0);
    expectMatrixNear(m, expected, 0);
}

TEST(Matrix, RotateParseKeepsRotationsBeforeABadText) {
    Matrix m, expected;
    // m is uninitialised here, so the parser has to start from identity itself, and a return of 0
    // still leaves the 45 degree turn in m.
    EXPECT_EQ(nivoMatrixRotateParse(m, "x45", "Q", ""), 0);
    nivoMatrixIdentity(expected);
    nivoMatrixRotate(expected, 45, 0, 0);
    expectMatrixNear(m, expected, 0);
}

TEST(Matrix, InvertPicksTheLastRowBeatingTheDiagonal) {
    // Column 0 is (1, 5, 3, 0): row 2 is the pivot, yet the result is the inverse.
    Matrix m = {1, 2, 0, 1, 5, 1, 1, 0, 3, 0, 2, 1, 0, 0, 0, 1};
    Matrix inv, product;
    nivoMatrixInvert(m, inv);
    nivoMatrixMultiply(m, inv, product);
    expectMatrixNear(product, nivoIdentity, 1e-5f);
    nivoMatrixInvert(m, m); // in place
    expectMatrixNear(m, inv, 0);
}

// Column 0 is (1, 5, 3, 0): rows 1 and 2 both beat the diagonal, and the
// last of them, row 2, is the pivot. Rounding differs with the pivot rows, so
// the bits of the result tell the rules apart. These values come from an
// emulation of the elimination written apart from this program (every
// element operation in double precision, rounded to float), and are pinned
// bit for bit. The largest-value rule (row 1 first) gives 0x1.000004p-2 for
// element 8, and the first non-zero entry (row 0) gives 0x1.000008p-2; the
// exact inverse has 1/4 there.
TEST(Matrix, InvertGivesTheBitsOfTheLastRowBeatingTheDiagonal) {
    const Matrix m = {1, 2, 0, 1, 5, 1, 1, 0, 3, 0, 2, 1, 0, 0, 0, 1};
    const Matrix expected = {-0x1.555554p-3f,
                             0x1.555554p-2f,
                             -0x1.555556p-3f,
                             0x1.555550p-2f,
                             0x1.2aaaaap-1f,
                             -0x1.555554p-3f,
                             0x1.555556p-4f,
                             -0x1.555554p-1f,
                             0x1.fffffcp-3f,
                             -0x1.fffffcp-2f,
                             0x1.800000p-1f,
                             -0x1.fffffcp-1f,
                             0,
                             0,
                             0,
                             1};
    // The exact inverse, in twelfths, which the floats above round.
    const double twelfths[16] = {-2, 4, -2, 4, 7, -2, 1, -8, 3, -6, 9, -12, 0, 0, 0, 12};
    Matrix inv;
    nivoMatrixInvert(m, inv);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(inv[i], expected[i]) << "element " << i << ": " << std::hexfloat << inv[i];
        EXPECT_NEAR(expected[i], twelfths[i] / 12, 4e-7) << "element " << i;
    }
}

// Rotations worked out by hand: the angle constant 6.2831854 puts cos(90)
// at about -2.3e-8 and leaves sin(30) at 0.5 in single precision.
struct AxisTurn {
    const char *name;
    float ax, ay, az;
    Matrix expected;
    float point[3], image[3];
};

void PrintTo(const AxisTurn &c, std::ostream *os) {
    *os << c.name;
}

const float kCos30 = 0.8660254f; // the square root of 3, halved

class RotateAxis : public ::testing::TestWithParam<AxisTurn> {};

TEST_P(RotateAxis, MatchesTheHandWorkedMatrix) {
    const AxisTurn &c = GetParam();
    Matrix m;
    nivoMatrixIdentity(m);
    nivoMatrixRotate(m, c.ax, c.ay, c.az);
    expectMatrixNear(m, c.expected, 1e-7f);
    float out[3];
    nivoMatrixTransformPoint(m, c.point, out);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(out[i], c.image[i], 1e-6) << "coordinate " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Turns, RotateAxis,
    ::testing::Values(
        // About x, y goes to z; about y, z goes to x (and x to -z); about z, x goes to y.
        AxisTurn{"x90",
                 90,
                 0,
                 0,
                 {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1},
                 {0, 1, 0},
                 {0, 0, 1}},
        AxisTurn{"y90",
                 0,
                 90,
                 0,
                 {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1},
                 {1, 0, 0},
                 {0, 0, -1}},
        AxisTurn{"z90",
                 0,
                 0,
                 90,
                 {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                 {1, 0, 0},
                 {0, 1, 0}},
        AxisTurn{"x30",
                 30,
                 0,
                 0,
                 {1, 0, 0, 0, 0, kCos30, -0.5f, 0, 0, 0.5f, kCos30, 0, 0, 0, 0, 1},
                 {0, 2, 0},
                 {0, 2 * kCos30, 1}},
        AxisTurn{"y30",
                 0,
                 30,
                 0,
                 {kCos30, 0, 0.5f, 0, 0, 1, 0, 0, -0.5f, 0, kCos30, 0, 0, 0, 0, 1},
                 {2, 0, 0},
                 {2 * kCos30, 0, -1}},
        AxisTurn{"z30",
                 0,
                 0,
                 30,
                 {kCos30, -0.5f, 0, 0, 0.5f, kCos30, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                 {2, 0, 0},
                 {2 * kCos30, 1, 0}},
        AxisTurn{"yMinus30",
                 0,
                 -30,
                 0,
                 {kCos30, 0, -0.5f, 0, 0, 1, 0, 0, 0.5f, 0, kCos30, 0, 0, 0, 0, 1},
                 {2, 0, 0},
                 {2 * kCos30, 0, 1}},
        // x first, then y: Rx(90) x Ry(90) sends x to y, y to z and z to x.
        AxisTurn{"x90y90",
                 90,
                 90,
                 0,
                 {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1},
                 {1, 0, 0},
                 {0, 1, 0}}),
    [](const ::testing::TestParamInfo<AxisTurn> &i) { return std::string(i.param.name); });

TEST(Matrix, SingularInvertsToIdentity) {
    Matrix m = {1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 0, 0, 0, 1}, out;
    nivoMatrixInvert(m, out);
    expectMatrixNear(out, nivoIdentity, 0);
    Matrix n;
    for (float &v : n) v = NAN;
    nivoMatrixInvert(n, out);
    expectMatrixNear(out, nivoIdentity, 0);
}

TEST(Matrix, TransformDividesByPlainRowThreeSum) {
    Matrix m;
    nivoMatrixIdentity(m);
    m[15] = 2;
    float p[3] = {2, 4, 6}, out[3];
    nivoMatrixTransformPoint(m, p, out);
    EXPECT_FLOAT_EQ(out[0], 1);
    EXPECT_FLOAT_EQ(out[2], 3);
    nivoMatrixIdentity(m);
    // The divisor is the bare sum 0 + 0 - 1 + 0 = -1, so 2 becomes -2. Weighting row three by the
    // point would give -6 and a result of -1/3.
    m[14] = -1, m[15] = 0;
    nivoMatrixTransformPoint(m, p, out);
    EXPECT_FLOAT_EQ(out[0], -2);
    EXPECT_FLOAT_EQ(out[1], -4);
}

TEST(Matrix, ToGLSharesOneResultAndTransposes) {
    Matrix m;
    nivoMatrixIdentity(m);
    nivoMatrixTranslate(m, 7, 8, 9);
    float *first = nivoMatrixToGL(m);
    EXPECT_FLOAT_EQ(first[12], 7);
    EXPECT_FLOAT_EQ(first[14], 9);
    Matrix other;
    nivoMatrixIdentity(other);
    float *second = nivoMatrixToGL(other);
    // Both calls return the same buffer, so a caller has to use or copy a result before the next
    // call: first[12] drops from 7 to 0 once other is converted.
    EXPECT_EQ(first, second);
    EXPECT_FLOAT_EQ(first[12], 0);
    Matrix back;
    nivoMatrixTranspose(m, back);
    EXPECT_FLOAT_EQ(back[12], 7);
}

TEST(Matrix, From3x3KeepsRowThree) {
    Matrix m;
    nivoMatrixIdentity(m);
    m[3] = 5, m[15] = 4;
    float r[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    nivoMatrixFrom3x3(m, r);
    EXPECT_FLOAT_EQ(m[1], -1);
    EXPECT_FLOAT_EQ(m[4], 1);
    EXPECT_FLOAT_EQ(m[3], 0);
    EXPECT_FLOAT_EQ(m[15], 4);
}

} // namespace
