// The corner sort of a tree's box on every axis, z included: a placement
// that turns the box about x or about y brings a transformed minimum above
// its maximum on y, on z, or on both, and the box comes back in order, for
// the model's own box under a matrix and for a child's box under its link.
#include "tests/model/model_fixture.h"

#include <ostream>

namespace {

struct TurnCase {
    const char *name;
    float rotation[9]; // row-major
    float move[3];
    float min[3], max[3]; // of the box (1, 2, 3)-(4, 5, 6) so placed
};

void PrintTo(const TurnCase &c, std::ostream *os) {
    *os << c.name;
}

void expectBox(const MdlBox &b, const float *min, const float *max) {
    for (int i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(b.min[i], min[i]) << "axis " << i;
        EXPECT_FLOAT_EQ(b.max[i], max[i]) << "axis " << i;
    }
}

class BoxSort : public ModelTest, public ::testing::WithParamInterface<TurnCase> {
  protected:
    // A model whose box is (1, 2, 3)-(4, 5, 6).
    Model *block(Model *parent) {
        Model *m = parent ? mdlCreateModel("block.mod", parent, nullptr) : empty();
        mdlStorePoint(m, 1, 1, 2, 3);
        mdlStorePoint(m, 2, 4, 5, 6);
        return m;
    }
};

TEST_P(BoxSort, AModelUnderATurningMatrix) {
    const TurnCase &c = GetParam();
    Matrix placement;
    nivoMatrixIdentity(placement);
    nivoMatrixFrom3x3(placement, c.rotation);
    for (int i = 0; i < 3; i++) placement[4 * i + 3] = c.move[i];
    expectBox(mdlGetTreeBounds(block(nullptr), placement), c.min, c.max);
}

TEST_P(BoxSort, AChildUnderATurningLink) {
    const TurnCase &c = GetParam();
    // Without points of its own the parent's box is the child's.
    Model *m = empty();
    mdlAddChildLink(m, block(m), "block", c.move[0], c.move[1], c.move[2], 1, 1, 1, c.rotation,
                    nullptr, 1);
    expectBox(mdlGetTreeBounds(m, nullptr), c.min, c.max);
    // With a point far below every corner, the union keeps the child's
    // maxima, in order.
    mdlStorePoint(m, 1, -100, -100, -100);
    MdlBox both = mdlGetTreeBounds(m, nullptr);
    const float low[3] = {-100, -100, -100};
    expectBox(both, low, c.max);
}

INSTANTIATE_TEST_SUITE_P(
    Turns, BoxSort,
    ::testing::Values(
        // (x, y, z) -> (x, -y, -z): y and z come out reversed.
        TurnCase{
            "halfTurnAboutX", {1, 0, 0, 0, -1, 0, 0, 0, -1}, {0, 0, 0}, {1, -5, -6}, {4, -2, -3}},
        // (x, y, z) -> (-x, y, -z): x and z.
        TurnCase{
            "halfTurnAboutY", {-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0, 0}, {-4, 2, -6}, {-1, 5, -3}},
        // (x, y, z) -> (x, -z, y): y alone.
        TurnCase{
            "quarterTurnAboutX", {1, 0, 0, 0, 0, -1, 0, 1, 0}, {0, 0, 0}, {1, -6, 2}, {4, -3, 5}},
        // (x, y, z) -> (z, y, -x): z alone.
        TurnCase{
            "quarterTurnAboutY", {0, 0, 1, 0, 1, 0, -1, 0, 0}, {0, 0, 0}, {3, 2, -4}, {6, 5, -1}},
        // Moved as well: the sort works on the placed values.
        TurnCase{"quarterTurnAboutYMoved",
                 {0, 0, 1, 0, 1, 0, -1, 0, 0},
                 {10, -20, 30},
                 {13, -18, 26},
                 {16, -15, 29}},
        TurnCase{"halfTurnAboutXMoved",
                 {1, 0, 0, 0, -1, 0, 0, 0, -1},
                 {0, 7, -7},
                 {1, 2, -13},
                 {4, 5, -10}}),
    [](const ::testing::TestParamInfo<TurnCase> &info) { return std::string(info.param.name); });

} // namespace
