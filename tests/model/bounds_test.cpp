/*
 * Checks the boxes, counts and image lists that the model code derives from a tree of models, and
 * its vector helpers. Each tree test builds a small model through the mdl calls, places child
 * models in it with mdlAddChildLink, and compares the result with figures worked out by hand.
 * Boxes are kept up to date while points and strips are added, so several tests also run the full
 * recompute and compare it with the kept box.
 */
#include "tests/model/model_fixture.h"

#include <cmath>
#include <ostream>
#include <string>

namespace {

const float kIdentity3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
// Read in rows of three: (x, y, z) becomes (-y, x, z).
const float kQuarterTurnZ[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1}; // x onto y

// Takes the low corner first, then the high one. The checks are EXPECT, not ASSERT, so one run
// shows every side that is off.
void expectBox(const MdlBox &b, float x0, float y0, float z0, float x1, float y1, float z1) {
    EXPECT_FLOAT_EQ(b.min[0], x0);
    EXPECT_FLOAT_EQ(b.min[1], y0);
    EXPECT_FLOAT_EQ(b.min[2], z0);
    EXPECT_FLOAT_EQ(b.max[0], x1);
    EXPECT_FLOAT_EQ(b.max[1], y1);
    EXPECT_FLOAT_EQ(b.max[2], z1);
}

struct Bounds : ModelTest {
    // A child model whose box is the unit cube 0..1.
    Model *cube(Model *parent) {
        // Two opposite corners are enough, since a box follows from the least and greatest
        // coordinates. The cube is not placed yet: the caller links it, with its own position and
        // scale.
        Model *c = mdlCreateModel("cube.mod", parent, nullptr);
        mdlStorePoint(c, 1, 0, 0, 0);
        mdlStorePoint(c, 2, 1, 1, 1);
        return c;
    }
};

TEST_F(Bounds, PointsSetAndWidenTheModelsBox) {
    Model *m = empty();
    mdlStorePoint(m, 5, 2, 3, 4);
    expectBox(mdlGetTreeBounds(m, nullptr), 2, 3, 4, 2, 3, 4);
    mdlStorePoint(m, 5, -1, 3, 6); // stored again elsewhere: the box covers both
    expectBox(mdlGetTreeBounds(m, nullptr), -1, 3, 4, 2, 3, 6);
    // Moving point 5 left its old corner (2, 3, 4) in the kept box. The recompute drops it, and
    // the box shrinks to the single point (-1, 3, 6).
    mdlRecomputeBounds(m); // from the points as they are now
    expectBox(mdlGetTreeBounds(m, nullptr), -1, 3, 6, -1, 3, 6);
    // A null model gives a box of zeros rather than a failure.
    expectBox(mdlGetTreeBounds(nullptr, nullptr), 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(mdlRecomputeBounds(nullptr), 0);
}

TEST_F(Bounds, ModelWithoutPointsTakesTheUnionOfItsChildren) {
    Model *m = empty();
    // The cubes lie at x = 10..11 and x = -5..-4, so the union runs from -5 to 11 while y and z
    // stay 0..1. The size in x is then 11 - (-5) = 16.
    mdlAddChildLink(m, cube(m), "a", 10, 0, 0, 1, 1, 1, kIdentity3, nullptr, 1);
    mdlAddChildLink(m, cube(m), "b", -5, 0, 0, 1, 1, 1, kIdentity3, nullptr, 1);
    // The stored box (0,0,0) does not enlarge the union.
    expectBox(mdlGetTreeBounds(m, nullptr), -5, 0, 0, 11, 1, 1);
    MdlVec3 size = mdlGetTreeSize(m, nullptr);
    EXPECT_FLOAT_EQ(size.x, 16);
    EXPECT_FLOAT_EQ(size.y, 1);
    // There are no points to recompute from, and the tree's box must still come from the children.
    mdlRecomputeBounds(m);
    expectBox(mdlGetTreeBounds(m, nullptr), -5, 0, 0, 11, 1, 1);
}

TEST_F(Bounds, ModelWithPointsUnitesItsBoxWithThePlacedChild) {
    Model *m = empty();
    mdlStorePoint(m, 1, -1, -1, -1);
    // The scale applies before the position: the cube grows to 0..2, then moves to x = 4..6. With
    // the point at -1, x runs from -1 to 6, y and z from -1 to 2.
    mdlAddChildLink(m, cube(m), "a", 4, 0, 0, 2, 2, 2, kIdentity3, nullptr, 1);
    expectBox(mdlGetTreeBounds(m, nullptr), -1, -1, -1, 6, 2, 2);
}

TEST_F(Bounds, HalfTurnMatrixSwapsCornersBackIntoOrder) {
    Model *m = empty();
    mdlStorePoint(m, 1, 1, 2, 3);
    mdlStorePoint(m, 2, 4, 5, 6);
    Matrix turn;
    nivoMatrixIdentity(turn);
    // The turn sends the low corner's x = 1 to -1 and the high corner's 4 to -4, so low and high
    // change places in x and y. The result must be sorted again on each axis; z stays 3..6.
    nivoMatrixRotate(turn, 0, 0, 180); // x and y change sign
    Matrix before;
    nivoMatrixCopy(turn, before);
    expectBox(mdlGetTreeBounds(m, turn), -4, -5, 3, -1, -2, 6);
    // The caller's matrix is only read: a change to it, however small, would carry over into the
    // caller's next use.
    for (int i = 0; i < 16; i++) EXPECT_EQ(turn[i], before[i]);
}

TEST_F(Bounds, QuarterTurnedChildGivesOnlyItsTwoTransformedCorners) {
    Model *m = empty();
    Model *c = mdlCreateModel("bar.mod", m, nullptr);
    mdlStorePoint(c, 1, 0, 0, 0);
    mdlStorePoint(c, 2, 2, 1, 1);
    // The corner that was the high one now has the smaller x, so low and high are chosen afresh on
    // each axis: x is -1..0, y is 0..2.
    mdlAddChildLink(m, c, "bar", 0, 0, 0, 1, 1, 1, kQuarterTurnZ, nullptr, 1);
    // (0,0,0) and (2,1,1) turn to (0,0,0) and (-1,2,1).
    expectBox(mdlGetTreeBounds(m, nullptr), -1, 0, 0, 0, 2, 1);
}

TEST_F(Bounds, MirrorLayersWidenTheBoxAlongTheirAxisOnly) {
    Model *m = empty();
    mdlStorePoint(m, 1, 1, 2, 3);
    mdlStorePoint(m, 2, 2, 3, 4);
    // Mirroring in y turns 2..3 into -3..-2, which widens y to -3..3. The second layer has the
    // mirror flag as well, but its axis adds nothing.
    mdlAddLayer(m, "y", 1, 1, 1, 0, 1, AXIS_Y);
    mdlAddLayer(m, "none", 1, 1, 1, 0, 1, AXIS_NEG_Y);
    int pts[2] = {1, 2};
    mdlAddLineStrip(m, "y", 2, pts, 0);
    mdlAddLineStrip(m, "none", 2, pts, 0);
    mdlRecomputeBounds(m);
    expectBox(mdlGetTreeBounds(m, nullptr), 1, -3, 3, 2, 3, 4);
    // A strip point the model lacks stops the widening with the box as it was.
    Layer *l = layerOf(m, "y");
    LineStrip *s = (LineStrip *)nivoTableGetAt(&l->lineStrips, 0, 1);
    s->points[1] = 99;
    // Puts the box back to the origin. Point 1 is valid and its mirror image lies at y = -2, so a
    // box still at zero after the call shows that no partial widening is stored.
    mdlSetBounds(m, 0, 0, 0);
    EXPECT_EQ(mdlExtendBoundsMirrored(m), 0);
    expectBox(mdlGetTreeBounds(m, nullptr), 0, 0, 0, 0, 0, 0);
    s->points[1] = 2;
}

TEST_F(Bounds, LayerBoxAndCentreCoverItsStripsOnly) {
    Model *m = empty();
    // Points 1 to 5 run from (1, 9, 0) to (5, 5, 0). Point 6, far off at 100, belongs to no strip
    // and would show at once if the layer's box took in all the model's points.
    for (int i = 1; i <= 5; i++) mdlStorePoint(m, i, (float)i, (float)(10 - i), 0);
    mdlStorePoint(m, 6, 100, 100, 100);
    mdlAddLayer(m, "l", 1, 1, 1, 0, 0, 1);
    EXPECT_EQ(mdlComputeLayerBounds(m, "l"), 0); // nothing to cover
    int a[3] = {2, 3, 4}, b[2] = {5, 1};
    mdlAddStrip(m, "l", 3, a, 0);
    Layer *l = layerOf(m, "l");
    EXPECT_FLOAT_EQ(l->boundsMin[0], 2);
    EXPECT_FLOAT_EQ(l->boundsMax[0], 4);
    // A line strip widens the same box as a triangle strip: points 5 and 1 extend x from 2..4 to
    // 1..5. The centre is the middle of the box, x = (1 + 5) / 2 = 3 and y = (5 + 9) / 2 = 7.
    mdlAddLineStrip(m, "l", 2, b, 0);
    EXPECT_FLOAT_EQ(l->boundsMin[0], 1);
    EXPECT_FLOAT_EQ(l->boundsMax[0], 5);
    EXPECT_FLOAT_EQ(l->centre[0], 3);
    EXPECT_FLOAT_EQ(l->centre[1], 7);
    // The full recompute agrees with the box kept while strips were added.
    float lo = l->boundsMin[1], hi = l->boundsMax[1];
    EXPECT_EQ(mdlComputeLayerBounds(m, "l"), 1);
    EXPECT_FLOAT_EQ(l->boundsMin[1], lo);
    EXPECT_FLOAT_EQ(l->boundsMax[1], hi);
    // Clears the message first, so that the text read below can only come from the next call.
    mdlSetError(nullptr);
    EXPECT_EQ(mdlComputeLayerBounds(m, "gone"), 0);
    EXPECT_EQ(lastError(), "layer does not exist");
}

// ---- counts ----

struct PassCase {
    // Kind and strength of slot 1 only; later slots are reflections at full strength.
    int kind1;
    float strength1;
    // 0 gives a layer without images, which is still drawn in one pass.
    int slots;
    int mirror;
    int vertices; // of one strip of 10 points
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test beside the one ModelTest already has.
class RenderVertices : public ModelTest, public ::testing::WithParamInterface<PassCase> {};

TEST_P(RenderVertices, OnePassPerSlotAndABasePassUnderAWeakFirstImage) {
    const PassCase &c = GetParam();
    Model *m = empty();
    int pts[10];
    for (int i = 0; i < 10; i++) mdlStorePoint(m, i + 1, (float)i, 0, 0), pts[i] = i + 1;
    mdlAddLayer(m, "l", 1, 1, 1, 0, c.mirror, AXIS_X);
    mdlAddStrip(m, "l", 10, pts, 0);
    Layer *l = layerOf(m, "l");
    for (int s = 1; s <= c.slots; s++) {
        // The slot goes straight into the table without a picture file, so its uvee table has to
        // be set up here as well.
        Image *img = (Image *)nivoTableAdd(&l->images, s);
        nivoTableInit(&img->uvees, sizeof(Uvee), TABLE_INT_KEY);
        img->kind = s == 1 ? c.kind1 : IMAGE_REFLECT;
        img->strength = s == 1 ? c.strength1 : 1.0f;
    }
    int four[4] = {1, 2, 3, 4};
    mdlAddLineStrip(m, "l", 4, four, 0); // 4 whatever the images (8 mirrored)
    EXPECT_EQ(mdlCountRenderVertices(m), c.vertices + (c.mirror ? 8 : 4));
}

// The strip's 10 points count once per pass. A smooth image at 0.5 in slot 1 needs a base pass
// under it: 1 + 2 slots = 3 passes, 30 vertices, or 60 when mirrored. At strength 1.0, or as a
// displace image, it needs none, which leaves 2 passes and 20. One IMAGE_NONE slot gives a single
// pass.
INSTANTIATE_TEST_SUITE_P(Table, RenderVertices,
                         ::testing::Values(PassCase{IMAGE_SMOOTH, 0.5f, 2, 0, 30},
                                           PassCase{IMAGE_SMOOTH, 0.5f, 2, 1, 60},
                                           PassCase{IMAGE_DISPLACE, 0.5f, 2, 0, 20},
                                           PassCase{IMAGE_SMOOTH, 1.0f, 2, 0, 20},
                                           PassCase{IMAGE_NONE, 0.5f, 1, 0, 10},
                                           PassCase{0, 1.0f, 0, 0, 10}));

TEST_F(Bounds, StatisticsAndRenderCountsWalkTheWholeTree) {
    Model *m = empty();
    for (int i = 1; i <= 5; i++) mdlStorePoint(m, i, (float)i, 0, 0);
    int five[5] = {1, 2, 3, 4, 5};
    mdlAddLayer(m, "plain", 1, 1, 1, 0, 0, 1);
    mdlAddLayer(m, "mirror", 1, 1, 1, 0, 1, AXIS_X);
    mdlAddStrip(m, "plain", 5, five, 0);
    mdlAddStrip(m, "mirror", 5, five, 0);
    mdlAddLineStrip(m, "plain", 4, five, 0);
    Model *c = mdlCreateModel("c.mod", m, nullptr);
    for (int i = 1; i <= 3; i++) mdlStorePoint(c, i, 0, (float)i, 0);
    mdlAddLayer(c, "l", 1, 1, 1, 0, 0, 1);
    mdlAddStrip(c, "l", 3, five, 0);
    mdlAddChildLink(m, c, "c", 0, 0, 0, 1, 1, 1, kIdentity3, nullptr, 1);
    // Starts at -1, so an output the call failed to set would not pass for a count.
    int tri = -1, seg = -1, links = -1, verts = -1;
    mdlGatherStatistics(m, 7, &tri, &seg, &links, &verts);
    // A strip of n points makes n - 2 triangles and a mirror layer counts twice: 3 for "plain", 6
    // for "mirror", 1 for the child. The line strip's 4 points make 3 segments and do not enter
    // the vertex count of 18.
    EXPECT_EQ(tri, 3 + 6 + 1);
    EXPECT_EQ(verts, 5 + 10 + 3);
    EXPECT_EQ(seg, 3);
    EXPECT_EQ(links, 1);
    mdlGatherStatistics(m, 0, &tri, &seg, &links, &verts); // starts again at zero
    EXPECT_EQ(tri, 10);
    // Unlike the statistics, the render count includes the line strip's 4 points, hence 22 and not
    // 18.
    EXPECT_EQ(mdlCountRenderVertices(m), 5 + 4 + 10 + 3);
    // A null name counts without picking a layer. An unknown layer gives 0, just like a known one
    // without line strips.
    EXPECT_EQ(mdlCountLineStrips(m, nullptr), 1);
    EXPECT_EQ(mdlCountLineStrips(m, "mirror"), 0);
    EXPECT_EQ(mdlCountLineStrips(m, "gone"), 0);
    EXPECT_EQ(mdlCountRenderVertices(nullptr), 0);

    Strip *s = firstStrip(layerOf(c, "l"));
    EXPECT_EQ(s->cacheIndex, -1);
    EXPECT_EQ(s->cacheSlots[2], 0);
    // A new strip has 0 in its cache slots, and only the reset writes -1. The strip looked at
    // belongs to the child while the call gets the root, so the reset must go down the tree.
    EXPECT_EQ(mdlResetRenderCaches(m), 1);
    for (int i = 0; i < 4; i++) EXPECT_EQ(s->cacheSlots[i], -1);
    EXPECT_EQ(mdlResetRenderCaches(nullptr), 0);
}

// ---- image list ----

TEST_F(Bounds, ImageListNamesPicturesWithPixelsEachAfterABlank) {
    image("a.tga", 2, 2, 1, 1, 1);
    image("b.tga", 2, 2, 2, 2, 2);
    image("c.tga", 2, 2, 3, 3, 3);
    for (const char *f : {"sky_right.tga", "sky_left.tga", "sky_back.tga", "sky_front.tga",
                          "sky_top.tga", "sky_bottom.tga"})
        image(f, 2, 2, 9, 9, 9);
    Model *m = empty();
    // With nothing to list the result is null, not an empty string, so a caller must test it
    // before reading.
    EXPECT_EQ(mdlListImageFiles(m), nullptr);
    mdlAddLayer(m, "l", 1, 1, 1, 0, 0, 1);
    mdlSetImage(m, "l", 1, "a.tga", IMAGE_SMOOTH, 0, 0, 1);
    mdlSetImage(m, "l", 1, "b.tga", IMAGE_MIRROR, 0, 0, 1);
    mdlSetImage(m, "l", 2, "sky", IMAGE_CUBEMAP, 0, 0, 1);
    mdlSetImage(m, "l", 3, "c.tga", IMAGE_ALPHA, 0, 0, 1);
    ASSERT_NE(mdlListImageFiles(m), nullptr);
    // Slot 1 was set twice and gives both names, the smooth picture before the mirror one. The
    // cube map and the alpha picture are not listed.
    EXPECT_STREQ(mdlListImageFiles(m), " a.tga b.tga");
    // A picture name is looked up beside its model's file, so the child needs a path in the test's
    // folder to find a.tga.
    Model *c = mdlCreateModel(at("c.mod").c_str(), m, nullptr);
    mdlAddLayer(c, "l", 1, 1, 1, 0, 0, 1);
    mdlSetImage(c, "l", 1, "a.tga", IMAGE_DECAL, 0, 0, 1);
    mdlAddChildLink(m, c, "c", 0, 0, 0, 1, 1, 1, kIdentity3, nullptr, 1);
    // The child's pictures follow the parent's, and a name used twice is listed twice.
    EXPECT_STREQ(mdlListImageFiles(m), " a.tga b.tga a.tga");
}

TEST_F(Bounds, ImageListSkipsNamesThatDoNotFitAndGoesOn) {
    Model *m = empty();
    mdlAddLayer(m, "l", 1, 1, 1, 0, 0, 1);
    std::string expected;
    for (int i = 1; i <= 9; i++) {
        // Nine names of 120 characters: eight fit 1,024 characters, the ninth does not.
        std::string name = std::string(116, (char)('a' + i)) + ".tga";
        image(name, 1, 1, 0, 0, 0);
        ASSERT_EQ(mdlSetImage(m, "l", i, name.c_str(), IMAGE_SMOOTH, 0, 0, 1), 1);
        // A name takes 121 characters with its blank: eight make 968, a ninth would make 1,089.
        // The short name tried last brings the list to 974.
        if (i <= 8) expected += " " + name;
    }
    image("s.tga", 1, 1, 0, 0, 0);
    mdlSetImage(m, "l", 10, "s.tga", IMAGE_SMOOTH, 0, 0, 1); // a shorter name still fits
    expected += " s.tga";
    ASSERT_NE(mdlListImageFiles(m), nullptr);
    EXPECT_EQ(std::string(mdlListImageFiles(m)), expected);
    EXPECT_LT(expected.size(), 1024u);
}

struct ContainedCase {
    const char *name;
    int contained;
};

// GoogleTest finds this by the argument's type, so a failing case is shown by its name rather than
// as raw bytes. It must stay in the same namespace as ContainedCase.
void PrintTo(const ContainedCase &c, std::ostream *os) {
    *os << '"' << c.name << '"';
}

class ContainedNames : public ::testing::TestWithParam<ContainedCase> {};

TEST_P(ContainedNames, OnlyNamesInsideTheFolderAreListedForRepainting) {
    EXPECT_EQ(mdlIsContainedName(GetParam().name), GetParam().contained) << GetParam().name;
}

// Both kinds of slash separate parts, and two dots lead out only when they are a whole part:
// "..wing.tga" passes, "tex/.." does not. A leading slash, a drive letter and an empty name are
// refused too, as is a blank, since blanks separate the names in the list.
INSTANTIATE_TEST_SUITE_P(
    Table, ContainedNames,
    ::testing::Values(ContainedCase{"wing.tga", 1}, ContainedCase{"tex/wing.tga", 1},
                      ContainedCase{"tex\\..wing.tga", 1}, ContainedCase{"../wing.tga", 0},
                      ContainedCase{"tex\\..\\..\\wing.tga", 0}, ContainedCase{"tex/..", 0},
                      ContainedCase{"/etc/wing.tga", 0}, ContainedCase{"\\wing.tga", 0},
                      ContainedCase{"C:wing.tga", 0}, ContainedCase{"c:\\kit\\wing.tga", 0},
                      ContainedCase{"my wing.tga", 0}, ContainedCase{"", 0}));

TEST_F(Bounds, ImageListLeavesOutNamesThatLeadOutOfTheFolder) {
    makeDirs(at("kit"));
    image("outside.tga", 1, 1, 0, 0, 0);
    image("kit/inside.tga", 1, 1, 0, 0, 0);
    Model *m = keep(mdlCreateModel(at("kit/m.mod").c_str(), nullptr, nullptr));
    mdlAddLayer(m, "l", 1, 1, 1, 0, 0, 1);
    // Reading through such a name still works: only the list leaves it out.
    ASSERT_EQ(mdlSetImage(m, "l", 1, "../outside.tga", IMAGE_SMOOTH, 0, 0, 1), 1);
    ASSERT_EQ(mdlSetImage(m, "l", 2, "inside.tga", IMAGE_SMOOTH, 0, 0, 1), 1);
    // The pixels were loaded, so the name is absent from the list because of its path and not
    // because the picture failed to read.
    EXPECT_NE(slotOf(m, "l", 1)->main.rgb, nullptr);
    EXPECT_STREQ(mdlListImageFiles(m), " inside.tga");
}

// ---- vector helpers ----

TEST(VectorHelpers, NormalizeScalesToUnitLengthAndZeroBecomesNaN) {
    float v[3] = {3, 0, 4};
    // The length is 5, so the components become 3/5, 0 and 4/5.
    mdlNormalize(v);
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    EXPECT_FLOAT_EQ(v[1], 0.0f);
    EXPECT_FLOAT_EQ(v[2], 0.8f);
    float z[3] = {0, 0, 0};
    // The length is 0 and each component becomes 0/0. A caller that may pass a zero vector has to
    // deal with the NaN itself.
    mdlNormalize(z);
    EXPECT_TRUE(std::isnan(z[0]) && std::isnan(z[1]) && std::isnan(z[2]));
}

TEST(VectorHelpers, PlaneNormalOfThreePoints) {
    // The order of the points sets the sign: the normal is the cross product of the third point's
    // edge with the second's, both from the first point. Here y cross x gives -z, and swapping the
    // last two points would flip it.
    MdlVec3 n = mdlPlaneNormal(0, 0, 0, 1, 0, 0, 0, 1, 0);
    EXPECT_FLOAT_EQ(n.x, 0);
    EXPECT_FLOAT_EQ(n.y, 0);
    EXPECT_FLOAT_EQ(n.z, -1);
    n = mdlPlaneNormal(1, 1, 1, 1, 1, 3, 5, 1, 1); // the lengths of the edges do not matter
    EXPECT_FLOAT_EQ(n.x, 0);
    EXPECT_FLOAT_EQ(n.y, -1);
    EXPECT_FLOAT_EQ(n.z, 0);
    // Three points on one line span no plane: the cross product is zero, and scaling it to unit
    // length gives NaN.
    n = mdlPlaneNormal(0, 0, 0, 1, 1, 1, 2, 2, 2);
    EXPECT_TRUE(std::isnan(n.x) && std::isnan(n.y) && std::isnan(n.z));
}

} // namespace
