/*
 * Builds a small model in memory through the model calls and reads its tables back, to pin down
 * what each call stores, refuses and reports. The Build fixture supplies six points and one layer,
 * and the parameterised suites derive from it to run tables of values against the same start. A
 * refusal generally shows as a return of 0, and where a message belongs to it, as the last error.
 * That message, the serial counters and the waiting uvees live outside the model, so some tests
 * clear or compare them explicitly.
 */
#include "tests/model/model_fixture.h"

#include <cmath>
#include <string>

namespace {

const float kIdentity3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Point i lies at (i, 2i, -i), so point 3 is (3, 6, -3) and the box runs from (1, 2, -6) to (6,
// 12, -1). The three axes differ at every point, so values stored on the wrong axis would show.
struct Build : ModelTest {
    Model *m = nullptr;
    void SetUp() override {
        ModelTest::SetUp();
        m = empty();
        for (int i = 1; i <= 6; i++) mdlStorePoint(m, i, (float)i, (float)(2 * i), (float)(-i));
        mdlAddLayer(m, "skin", 0.1f, 0.2f, 0.3f, 1, 0, AXIS_X);
        // Tests that expect no message need to start without one.
        mdlSetError(nullptr);
    }
};

// A refused duplicate leaves its message, and the next add that succeeds wipes it. Layer colours
// are kept as given, unlike the point colours further down, which are clamped.
TEST_F(Build, LayerNamesAreUniqueAndAnAddClearsTheMessage) {
    Layer *l = layerOf(m, "skin");
    ASSERT_NE(l, nullptr);
    EXPECT_FLOAT_EQ(l->color[2], 0.3f);
    EXPECT_FLOAT_EQ(l->alpha, 1.0f);
    EXPECT_EQ(l->singleSided, 1);
    EXPECT_EQ(l->transparent, 0);
    EXPECT_EQ(mdlAddLayer(m, "skin", 1, 1, 1, 0, 0, 1), 0);
    EXPECT_EQ(lastError(), "duplicate layer name not allowed");
    EXPECT_EQ(mdlAddLayer(m, "bone", 5, -1, 2, 0, 1, AXIS_Z), 1);
    EXPECT_EQ(mdlGetLastError(), nullptr);
    EXPECT_FLOAT_EQ(layerOf(m, "bone")->color[0], 5.0f); // not clamped
    EXPECT_EQ(mdlAddLayer(nullptr, "x", 1, 1, 1, 0, 0, 1), 0);
}

// The input t, then what the call returns and what the layer holds afterwards. In the refused rows
// alpha and transparent are the untouched starting values, 1 and 0.
struct TransparencyCase {
    float t;
    int result;
    float alpha;
    int transparent;
};

class Transparency : public Build, public ::testing::WithParamInterface<TransparencyCase> {};

// The layer keeps the opposite measure, alpha = 1 - t: 0.25 becomes 0.75 and marks the layer
// transparent, while 0 is accepted and leaves it opaque. Refusals set no message.
TEST_P(Transparency, AcceptsZeroToOneInclusive) {
    const TransparencyCase &c = GetParam();
    EXPECT_EQ(mdlSetLayerTransparency(m, "skin", c.t), c.result);
    EXPECT_FLOAT_EQ(layerOf(m, "skin")->alpha, c.alpha);
    EXPECT_EQ(layerOf(m, "skin")->transparent, c.transparent);
    EXPECT_EQ(mdlGetLastError(), nullptr);
}

// NaN compares false with everything, so a range check that only looks for t < 0 or t > 1 would
// let it in. The last row guards against that.
INSTANTIATE_TEST_SUITE_P(
    Table, Transparency,
    ::testing::Values(TransparencyCase{0.0f, 1, 1.0f, 0}, TransparencyCase{1.0f, 1, 0.0f, 1},
                      TransparencyCase{0.25f, 1, 0.75f, 1}, TransparencyCase{1.5f, 0, 1.0f, 0},
                      TransparencyCase{-0.1f, 0, 1.0f, 0}, TransparencyCase{NAN, 0, 1.0f, 0}));

// The type is given by name. An unknown type is refused silently and stores nothing, while a
// missing layer is refused with a message. Only a pixel shader raises hasPixelShader.
TEST_F(Build, ShadersOfTwoTypes) {
    EXPECT_EQ(mdlAddShader(m, "skin", "vertex", "v1"), 1);
    EXPECT_EQ(layerOf(m, "skin")->hasPixelShader, 0);
    EXPECT_EQ(mdlAddShader(m, "skin", "pixel", "p1"), 1);
    EXPECT_EQ(layerOf(m, "skin")->hasPixelShader, 1);
    EXPECT_EQ(mdlAddShader(m, "skin", "geometry", "g1"), 0);
    EXPECT_EQ(mdlGetLastError(), nullptr);
    Shader *p = (Shader *)nivoTableFind(&layerOf(m, "skin")->shaders, "p1");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->type, SHADER_PIXEL);
    EXPECT_EQ(p->handle, 0);
    EXPECT_EQ(nivoTableFind(&layerOf(m, "skin")->shaders, "g1"), nullptr);
    EXPECT_EQ(mdlAddShader(m, "gone", "pixel", "p"), 0);
    EXPECT_EQ(lastError(), "layer does not exist");
}

// Point numbers start at 1. The count stays at the fixture's six, so a refused number leaves no
// entry behind.
TEST_F(Build, PointsBelowOneAreRefused) {
    EXPECT_EQ(mdlStorePoint(m, 0, 1, 1, 1), 0);
    EXPECT_EQ(mdlStorePoint(m, -3, 1, 1, 1), 0);
    EXPECT_EQ(mdlPointCount(m), 6);
    EXPECT_EQ(mdlFindPoint(m, 3)->selected, 0);
}

// Whether a layer becomes transparent is decided by the clamped alpha: 0.25 marks it, but 1.5 is
// first cut to 1 and leaves the layer opaque.
TEST_F(Build, ColoursAreClampedAndTranslucentOnesMarkTheirLayer) {
    ASSERT_EQ(mdlStoreColor(m, "skin", 1, 2.0f, 0.5f, -1.0f, 0.25f), 1);
    PointColor *c = (PointColor *)nivoTableFind(&layerOf(m, "skin")->colors, 1);
    EXPECT_FLOAT_EQ(c->r, 1.0f);
    EXPECT_FLOAT_EQ(c->g, 0.5f);
    EXPECT_FLOAT_EQ(c->b, 0.0f);
    EXPECT_FLOAT_EQ(c->a, 0.25f);
    EXPECT_EQ(layerOf(m, "skin")->transparent, 1);

    mdlAddLayer(m, "bone", 1, 1, 1, 0, 0, 1);
    ASSERT_EQ(mdlStoreColor(m, "bone", 2, 1, 1, 1, 1.5f), 1);
    EXPECT_FLOAT_EQ(((PointColor *)nivoTableFind(&layerOf(m, "bone")->colors, 2))->a, 1.0f);
    EXPECT_EQ(layerOf(m, "bone")->transparent, 0);

    EXPECT_EQ(mdlStoreColor(m, "bone", 9, 1, 1, 1, 1), 0);
    EXPECT_EQ(lastError(), "colour defined for an undefined point");
    EXPECT_EQ(mdlStoreColor(m, "gone", 1, 1, 1, 1, 1), 0);
    EXPECT_EQ(lastError(), "layer does not exist");
}

// A colour in the model's own table reaches a layer through the points of its strips. Point 4 is
// only in the line strip of b, so only b is marked; point 2 is in the strip of a, so a follows.
// Layer c has no strips and stays opaque.
TEST_F(Build, ModelColourMarksOnlyLayersThatAlreadyUseThePoint) {
    mdlAddLayer(m, "a", 1, 1, 1, 0, 0, 1);
    mdlAddLayer(m, "b", 1, 1, 1, 0, 0, 1);
    mdlAddLayer(m, "c", 1, 1, 1, 0, 0, 1);
    int ab[3] = {1, 2, 3}, cd[2] = {4, 5};
    mdlAddStrip(m, "a", 3, ab, 0);
    mdlAddLineStrip(m, "b", 2, cd, 0);
    ASSERT_EQ(mdlStoreColor(m, nullptr, 4, 1, 1, 1, 0.5f), 1);
    EXPECT_EQ(layerOf(m, "a")->transparent, 0);
    EXPECT_EQ(layerOf(m, "b")->transparent, 1);
    EXPECT_EQ(layerOf(m, "c")->transparent, 0);
    ASSERT_EQ(mdlStoreColor(m, "", 2, 1, 1, 1, 0.5f), 1); // empty name: the model's own
    EXPECT_EQ(layerOf(m, "a")->transparent, 1);
    EXPECT_NE(nivoTableFind(&m->colors, 2), nullptr);
}

// Both calls get a missing layer and a missing point at once. The colour call complains of the
// point and the normal call of the layer, so the two check in opposite order.
TEST_F(Build, AMissingPointIsReportedBeforeAMissingLayer) {
    EXPECT_EQ(mdlStoreColor(m, "gone", 9, 1, 1, 1, 1), 0);
    EXPECT_EQ(lastError(), "colour defined for an undefined point");
    EXPECT_EQ(mdlStoreNormal(m, "gone", 0, 9, 0, 0, 1), 0);
    EXPECT_EQ(lastError(), "layer does not exist");
}

// The forms for a layer already found fill the same tables as the named
// forms; no layer is the model's own table for colours and normals, and a
// refusal for strips and coordinates.
TEST_F(Build, FormsForAFoundLayer) {
    Layer *skin = layerOf(m, "skin");
    EXPECT_EQ(mdlStoreColorIn(m, skin, 1, 1, 1, 1, 0.5f), 1);
    EXPECT_NE(nivoTableFind(&skin->colors, 1), nullptr);
    EXPECT_EQ(skin->transparent, 1);
    EXPECT_EQ(mdlStoreColorIn(m, nullptr, 2, 1, 1, 1, 1), 1);
    EXPECT_NE(nivoTableFind(&m->colors, 2), nullptr);
    EXPECT_EQ(mdlStoreColorIn(m, skin, 9, 1, 1, 1, 1), 0);
    EXPECT_EQ(lastError(), "colour defined for an undefined point");
    // The refused colour left a message. The null-layer refusals below must set none, which can be
    // seen only from a clear start.
    mdlSetError(nullptr);
    EXPECT_EQ(mdlStoreNormalIn(m, skin, 1, 3, 0, 0, 2), 1);
    // The flag 1 selects the surface normals, and (0, 0, 2) is stored at unit length as (0, 0, 1).
    EXPECT_FLOAT_EQ(((PointNormal *)nivoTableFind(&skin->surfaceNormals, 3))->z, 1.0f);
    EXPECT_EQ(mdlStoreNormalIn(m, nullptr, 0, 4, 0, 2, 0), 1);
    EXPECT_NE(nivoTableFind(&m->normals, 4), nullptr);
    int points[3] = {1, 2, 3};
    EXPECT_GT(mdlAddStripIn(m, skin, 3, points, 0), 0);
    EXPECT_GT(mdlAddLineStripIn(m, skin, 2, points, 0), 0);
    EXPECT_EQ(mdlAddStripIn(m, nullptr, 3, points, 0), 0);
    EXPECT_EQ(mdlAddLineStripIn(m, nullptr, 2, points, 0), 0);
    EXPECT_EQ(nivoTableCount(&skin->strips), 1);
    EXPECT_EQ(nivoTableCount(&skin->lineStrips), 1);
    EXPECT_EQ(mdlAddUveeIn(m, nullptr, 1, 1, 0, 0), 0);
    EXPECT_EQ(mdlGetLastError(), nullptr);
    EXPECT_EQ(mdlAddUveeIn(m, skin, 1, 99, 0, 0), 0);
    EXPECT_EQ(lastError(), "uvee point not found in model");
    // The layer has no image in slot 1, so the coordinate is accepted but goes to the waiting
    // table, under its point number.
    EXPECT_EQ(mdlAddUveeIn(m, skin, 1, 1, 0.5f, 0.25f), 1);
    EXPECT_FLOAT_EQ(((Uvee *)nivoTableFind(&mdlPendingUvees, 1))->v, 0.25f);
}

// The normal as given, then the one expected in the table.
struct NormalCase {
    float x, y, z;
    float ex, ey, ez;
};

class Normals : public Build, public ::testing::WithParamInterface<NormalCase> {};

// Each component is divided by the length: (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
TEST_P(Normals, StoredAtUnitLengthAndNeverNaN) {
    const NormalCase &c = GetParam();
    ASSERT_EQ(mdlStoreNormal(m, "skin", 0, 1, c.x, c.y, c.z), 1);
    PointNormal *n = (PointNormal *)nivoTableFind(&layerOf(m, "skin")->normals, 1);
    ASSERT_NE(n, nullptr);
    EXPECT_FLOAT_EQ(n->x, c.ex);
    EXPECT_FLOAT_EQ(n->y, c.ey);
    EXPECT_FLOAT_EQ(n->z, c.ez);
}

// The NaN row comes out as (0, 0, 1) whether the bad component is dropped or the whole normal
// falls back to +z. Infinity divided by an infinite length would give NaN, so that row needs the
// fallback.
INSTANTIATE_TEST_SUITE_P(Table, Normals,
                         ::testing::Values(NormalCase{0, 3, 4, 0, 0.6f, 0.8f},
                                           NormalCase{0, NAN, 1, 0, 0, 1},
                                           // No direction to keep: it faces +z.
                                           NormalCase{0, 0, 0, 0, 0, 1},
                                           NormalCase{INFINITY, 0, 0, 0, 0, 1}));

// The number after the layer name picks the table: 1 for surface normals, 0 for point normals. A
// null name and an empty one both mean the model's own tables. Point 0 is refused here as well.
TEST_F(Build, NormalTablesBySurfaceFlagAndOwner) {
    EXPECT_EQ(mdlStoreNormal(m, nullptr, 1, 2, 0, 2, 0), 1);
    EXPECT_EQ(mdlStoreNormal(m, "", 0, 3, 2, 0, 0), 1);
    EXPECT_EQ(mdlStoreNormal(m, "skin", 1, 4, 0, 0, 5), 1);
    EXPECT_NE(nivoTableFind(&m->surfaceNormals, 2), nullptr);
    EXPECT_NE(nivoTableFind(&m->normals, 3), nullptr);
    EXPECT_NE(nivoTableFind(&layerOf(m, "skin")->surfaceNormals, 4), nullptr);
    EXPECT_EQ(mdlStoreNormal(m, nullptr, 0, 0, 1, 0, 0), 0);
}

// Both kinds of strip draw their ids from one counter, so the line strip gets the number after the
// strip's. The caller's array is changed between the two calls: the strip still begins with 1, and
// the line strip begins with 6.
TEST_F(Build, StripsCopyTheirPointsAndShareOneIdCounter) {
    int pts[4] = {1, 2, 3, 4};
    int id = mdlAddStrip(m, "skin", 4, pts, 2);
    ASSERT_GT(id, 0);
    pts[0] = 6; // the strip has its own copy
    int lineId = mdlAddLineStrip(m, "skin", 2, pts, 0);
    EXPECT_EQ(lineId, id + 1);
    Strip *s = (Strip *)nivoTableFind(&layerOf(m, "skin")->strips, id);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->id, id);
    EXPECT_EQ(s->count, 4);
    EXPECT_EQ(s->code, 2);
    EXPECT_EQ(s->points[0], 1);
    EXPECT_EQ(s->cacheIndex, -1);
    EXPECT_EQ(s->cacheSlots[0], 0);
    EXPECT_EQ(s->highlighted, 0);
    LineStrip *l = (LineStrip *)nivoTableFind(&layerOf(m, "skin")->lineStrips, lineId);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->points[0], 6);
    EXPECT_EQ(l->cacheIndex, -1);
}

// Each row is tried both as a strip and as a line strip, and both must be refused with the same
// outcome.
struct RefusedStripCase {
    int points[3];
    int code;
    const char *layer;
    const char *message; // "" for none
};

class RefusedStrips : public Build, public ::testing::WithParamInterface<RefusedStripCase> {};

TEST_P(RefusedStrips, ChangeNothing) {
    const RefusedStripCase &c = GetParam();
    Model *child = mdlCreateModel("c.mod", m, nullptr);
    // Point 50 exists only in the linked child, which shows that a strip's points are looked up in
    // its own model and not further down the tree.
    mdlStorePoint(child, 50, 0, 0, 0);
    mdlAddChildLink(m, child, "c", 0, 0, 0, 1, 1, 1, kIdentity3, nullptr, 1);
    // A refused strip must not use up an id, so the counter is compared before and after.
    int serial = mdlStripSerial;
    EXPECT_EQ(mdlAddStrip(m, c.layer, 3, c.points, c.code), 0);
    EXPECT_EQ(mdlAddLineStrip(m, c.layer, 3, c.points, c.code), 0);
    EXPECT_EQ(mdlStripSerial, serial);
    EXPECT_EQ(nivoTableCount(&layerOf(m, "skin")->strips), 0);
    EXPECT_EQ(lastError(), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedStrips,
    ::testing::Values(RefusedStripCase{{1, 0, 2}, 0, "skin", ""},
                      RefusedStripCase{{1, 50, 2}, 0, "skin", ""}, // only the child has it
                      RefusedStripCase{{1, 2, 3}, 5, "skin", ""},
                      RefusedStripCase{{1, 2, 3}, -1, "skin", ""},
                      RefusedStripCase{{1, 2, 3}, 0, "gone", "layer does not exist"}));

// The box grows when a strip is added to a mirror layer, not when the layer is made. Points 4 to 6
// have y = 8, 10 and 12, mirrored to -8, -10 and -12, so y then runs from -12 to 12.
TEST_F(Build, MirrorStripsWidenTheModelBoxByTheMirroredPoints) {
    mdlAddLayer(m, "my", 1, 1, 1, 0, 1, AXIS_Y);
    mdlAddLayer(m, "m5", 1, 1, 1, 0, 1, AXIS_NEG_Y);
    float before = m->boundsMin[1];
    EXPECT_FLOAT_EQ(before, 2.0f);
    int pts[3] = {4, 5, 6};
    mdlAddStrip(m, "m5", 3, pts, 0);
    EXPECT_FLOAT_EQ(m->boundsMin[1], 2.0f); // axis 5 negates nothing
    mdlAddStrip(m, "my", 3, pts, 0);
    EXPECT_FLOAT_EQ(m->boundsMin[1], -12.0f);
    EXPECT_FLOAT_EQ(m->boundsMax[1], 12.0f);
    EXPECT_FLOAT_EQ(m->boundsMin[0], 1.0f); // x untouched
}

// A waiting coordinate is kept under its point number alone, without the layer or slot it was
// meant for. Whoever stores one ahead of its slot must therefore create that slot next, or another
// one takes it.
TEST_F(Build, UveesGoToTheirSlotOrWaitForTheNextNewSlot) {
    image("a.tga", 2, 2, 1, 1, 1);
    ASSERT_EQ(mdlSetImage(m, "skin", 1, "a.tga", IMAGE_SMOOTH, 0, 0, 1), 1);
    EXPECT_EQ(mdlAddUvee(m, "skin", 1, 3, 0.25f, 0.75f), 1);
    Image *one = slotOf(m, "skin", 1);
    EXPECT_EQ(one->explicitUvees, 1);
    EXPECT_FLOAT_EQ(uveeOf(one, 3)->v, 0.75f);
    EXPECT_EQ(uveeOf(one, 3)->point, 3);
    // Slot 2 does not exist: the coordinate waits, and the next slot made
    // anywhere takes it, here in another layer.
    EXPECT_EQ(mdlAddUvee(m, "skin", 2, 4, 0.5f, 0.5f), 1);
    EXPECT_EQ(mdlAddUvee(m, "skin", 7, 4, 0.125f, 0.5f), 1); // same point: overwrites
    mdlAddLayer(m, "bone", 1, 1, 1, 0, 0, 1);
    // Making slot 3 of another layer picks up the waiting coordinate and empties the waiting
    // table. Of the two stored for point 4, the later one, u = 0.125, is what arrives.
    ASSERT_EQ(mdlSetImage(m, "bone", 3, "a.tga", IMAGE_SMOOTH, 0, 0, 1), 1);
    Image *taken = slotOf(m, "bone", 3);
    EXPECT_EQ(taken->explicitUvees, 1); // the layer has no strips, so they stay
    ASSERT_NE(uveeOf(taken, 4), nullptr);
    EXPECT_FLOAT_EQ(uveeOf(taken, 4)->u, 0.125f);
    EXPECT_EQ(nivoTableCount(&mdlPendingUvees), 0);
}

TEST_F(Build, UveeMessages) {
    EXPECT_EQ(mdlAddUvee(m, "gone", 1, 1, 0, 0), 0);
    EXPECT_EQ(lastError(), "cannot find layer for uvee");
    // The layer has no slot 1 yet, but an unknown point is refused at once instead of being left
    // to wait.
    EXPECT_EQ(mdlAddUvee(m, "skin", 1, 99, 0, 0), 0);
    EXPECT_EQ(lastError(), "uvee point not found in model");
    EXPECT_EQ(mdlAddUvee(m, nullptr, 1, 1, 0, 0), 0);
}

// Setting a joint that exists updates it in place: parent and rest position change, while weights
// and pose stay. The three values after the parent are clamped to 0..1, so 1.5 and -2 become 1 and
// 0. A new joint starts with scale 1 and an identity rotation.
TEST_F(Build, JointsKeepWeightsAndFollowTheirLatestPosition) {
    ASSERT_EQ(mdlSetJoint(m, "hip", 1, 2, 3, "world", 1.5f, -2.0f, 0.25f), 1);
    Joint *j = mdlFindJoint(m, "hip");
    ASSERT_NE(j, nullptr);
    EXPECT_FLOAT_EQ(j->values[0], 1.0f);
    EXPECT_FLOAT_EQ(j->values[1], 0.0f);
    EXPECT_FLOAT_EQ(j->values[2], 0.25f);
    EXPECT_FLOAT_EQ(j->scale[1], 1.0f);
    EXPECT_FLOAT_EQ(j->rotation[4], 1.0f);
    EXPECT_FLOAT_EQ(j->rotation[1], 0.0f);
    ASSERT_EQ(mdlSetWeight(m, "hip", 2, 0.5f), 1);
    j->offset[0] = 7; // pose state a later line leaves alone

    ASSERT_EQ(mdlSetJoint(m, "hip", 4, 5, 6, "spine", 1, 1, 1), 1);
    j = mdlFindJoint(m, "hip");
    EXPECT_STREQ(j->parentName, "spine");
    EXPECT_FLOAT_EQ(j->restPosition[2], 6.0f);
    EXPECT_FLOAT_EQ(j->offset[0], 7.0f);
    EXPECT_EQ(nivoTableCount(&j->weights), 1);
    // The inverse bind matrix is the translation by -position.
    EXPECT_FLOAT_EQ(j->matrices[2][3], -4.0f);
    // The matrices are row-major, so the translation sits at 3, 7 and 11, the ends of the first
    // three rows.
    EXPECT_FLOAT_EQ(j->matrices[2][7], -5.0f);
    EXPECT_FLOAT_EQ(j->matrices[2][11], -6.0f);
    EXPECT_FLOAT_EQ(j->matrices[2][0], 1.0f);
    // Only matrix 2 depends on the rest position; the other four are still the identity.
    for (int k : {0, 1, 3, 4})
        for (int i = 0; i < 16; i++) EXPECT_EQ(j->matrices[k][i], nivoIdentity[i]);

    // A joint cannot be its own parent, and the refused call leaves no half-made joint to be
    // found.
    EXPECT_EQ(mdlSetJoint(m, "knee", 0, 0, 0, "knee", 1, 1, 1), 0);
    EXPECT_EQ(lastError(), "Bad joint parent");
    EXPECT_EQ(mdlFindJoint(m, "knee"), nullptr);
}

// A weight of 0 means no entry: it removes the one there is, and does nothing where there is none.
// Any other weight here adds an entry or replaces the old one.
TEST_F(Build, WeightsSetOverwriteAndRemove) {
    mdlSetJoint(m, "hip", 0, 0, 0, "world", 1, 1, 1);
    Joint *j = mdlFindJoint(m, "hip");
    EXPECT_EQ(mdlSetWeight(m, "hip", 3, 0.0f), 1); // nothing to remove
    EXPECT_EQ(nivoTableCount(&j->weights), 0);
    EXPECT_EQ(mdlSetWeight(m, "hip", 3, 0.5f), 1);
    EXPECT_EQ(mdlSetWeight(m, "hip", 3, 0.75f), 1);
    EXPECT_EQ(mdlSetWeight(m, "hip", 999, 0.1f), 1); // not checked against the points
    EXPECT_FLOAT_EQ(((Weight *)nivoTableFind(&j->weights, 3))->weight, 0.75f);
    EXPECT_EQ(mdlSetWeight(m, "hip", 3, 0.0f), 1);
    EXPECT_EQ(nivoTableFind(&j->weights, 3), nullptr);
    EXPECT_EQ(mdlSetWeight(m, "hip", 4, 0.25f), 1); // a remove, then an add
    EXPECT_EQ(((Weight *)nivoTableFind(&j->weights, 4))->point, 4);
    // "world" serves as a parent name but is not itself a joint, so it cannot carry weights.
    EXPECT_EQ(mdlSetWeight(m, "world", 1, 1), 0);
    EXPECT_EQ(lastError(), "cannot find joint");
    EXPECT_EQ(mdlSetWeight(m, "", 1, 1), 0);
}

// Names may have up to 127 characters, which with the closing zero fill 128; one more is refused.
// One scale or size that is zero or NaN is enough for a refusal, even if the other two are good.
// None of these refusals sets a message.
TEST_F(Build, ChildLinksAndCollideObjectsRefuseZeroScalesAndLongNames) {
    // An asymmetric rotation, so that a copy in transposed order would show: element 1 is 1 and
    // element 3 is -1.
    const float r[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    int id = mdlAddChildLink(m, nullptr, "wheel", 1, 2, 3, 2, 2, 2, r, "axle", 1);
    // A link may be made without a model; only its name, placement and joint name are filled in
    // then. A null joint name, as in the next link, is stored as an empty string.
    ASSERT_GT(id, 0);
    ChildLink *link = (ChildLink *)nivoTableFind(&m->children, id);
    EXPECT_STREQ(link->name, "wheel");
    EXPECT_STREQ(link->jointName, "axle");
    EXPECT_FLOAT_EQ(link->rotation[1], 1.0f);
    EXPECT_EQ(link->instance, -1);
    EXPECT_EQ(link->model, nullptr);
    int next =
        mdlAddChildLink(m, nullptr, std::string(127, 'n').c_str(), 0, 0, 0, 1, 1, 1, r, nullptr, 1);
    EXPECT_EQ(next, id + 1);
    EXPECT_STREQ(((ChildLink *)nivoTableFind(&m->children, next))->jointName, "");
    EXPECT_EQ(mdlAddChildLink(m, nullptr, "x", 0, 0, 0, 1, 0, 1, r, nullptr, 1), 0);
    EXPECT_EQ(mdlAddChildLink(m, nullptr, "x", 0, 0, 0, 1, 1, NAN, r, nullptr, 1), 0);
    EXPECT_EQ(
        mdlAddChildLink(m, nullptr, std::string(128, 'n').c_str(), 0, 0, 0, 1, 1, 1, r, nullptr, 1),
        0);
    // The serial holds the next id to be given, and the three refused links took none.
    EXPECT_EQ(mdlLinkSerial, next + 1);
    EXPECT_EQ(mdlGetLastError(), nullptr);

    EXPECT_EQ(mdlHasCollideObjects(m), 0);
    int cid = mdlAddCollideObject(m, "hull", 99, 1, 2, 3, 4, 5, 6, r, 1, 0, 0, 1);
    ASSERT_GT(cid, 0); // the shape is not checked here
    EXPECT_EQ(mdlHasCollideObjects(m), 1);
    CollideObject *o = (CollideObject *)nivoTableFind(&m->collides, cid);
    EXPECT_EQ(o->shape, 99);
    EXPECT_FLOAT_EQ(o->size[2], 6.0f);
    // The first of the three sizes is 0. Collide objects are numbered by a counter of their own,
    // and the last check shows that refusals leave that one alone too.
    EXPECT_EQ(mdlAddCollideObject(m, "x", 1, 0, 0, 0, 0, 1, 1, r, 1, 0, 0, 1), 0);
    EXPECT_EQ(
        mdlAddCollideObject(m, std::string(128, 'n').c_str(), 1, 0, 0, 0, 1, 1, 1, r, 1, 0, 0, 1),
        0);
    EXPECT_EQ(mdlCollideSerial, cid + 1);
}

} // namespace
