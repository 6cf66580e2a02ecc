// Selection and the manipulation of the selected model's placement.
#include "model_text.h"
#include "render/render_local.h"

#include "tests/support/testfs.h"

#include <gtest/gtest.h>
#include <math.h>

namespace {

// Each test starts with a fresh renderer holding one open model of three points, its id kept in
// id. A test selects that model, changes its placement and reads the outcome through instance or
// placed.
struct SelectTest : ::testing::Test {
    Renderer r{};
    TestDir dir;
    int id = 0;

    // What mdlInit prints is captured and dropped, so it stays out of the test log.
    void SetUp() override {
        ::testing::internal::CaptureStdout();
        mdlInit(&r);
        ::testing::internal::GetCapturedStdout();
        // The points span 0 to 10, 0 to 4 and 0 to 2, which gives the centre (5, 2, 1) that the
        // test of the centres expects.
        id = open("part.mod", "points\n1 0 0 0\n2 10 4 2\n3 2 0 0\n");
        ASSERT_GT(id, 0);
    }
    void TearDown() override { mdlShutdown(&r); }

    int open(const std::string &name, const std::string &text) {
        writeText(dir.at(name), text);
        std::string folder = dir.path + "/";
        return mdlOpenModel(&r, dir.at(name).c_str(), 0, folder.c_str());
    }
    // Takes the id of an open model or of a child inside one. It must be one of the two, since the
    // child lookup's result is dereferenced at once.
    ModelInstance *instance(int modelId) {
        Model *m = mdlFindModel(&r, modelId);
        if (!m) m = mdlFindChild(&r, modelId)->model;
        return mdlGetInstance(&r, m);
    }
    // Where the selected model's placement puts a point of its own.
    MdlVec3 placed(float x, float y, float z) {
        const float p[3] = {x, y, z};
        float out[3];
        // Reads the matrix of whatever is selected now, so a test calls this only while a model is
        // selected.
        nivoMatrixTransformPoint(mdlGetInstance(&r, mdlSelectedModel(&r))->matrix, p, out);
        return {out[0], out[1], out[2]};
    }
};

// Evaluates v once, into v_, so an argument that calls a function calls it a single time. The loop
// makes the macro one statement.
#define EXPECT_VEC3_NEAR(v, X, Y, Z)                                                               \
    do {                                                                                           \
        MdlVec3 v_ = (v);                                                                          \
        EXPECT_NEAR(v_.x, X, 1e-4);                                                                \
        EXPECT_NEAR(v_.y, Y, 1e-4);                                                                \
        EXPECT_NEAR(v_.z, Z, 1e-4);                                                                \
    } while (0)

TEST_F(SelectTest, NothingSelectedMeansEveryOperationRefuses) {
    EXPECT_EQ(mdlSelectedModel(&r), nullptr);
    EXPECT_EQ(mdlMoveSelected(&r, 1, 2, 3, 1), 0);
    EXPECT_EQ(mdlScaleSelected(&r, 2, 2, 2, 1), 0);
    EXPECT_EQ(mdlRotateSelected(&r, "z90", nullptr, nullptr, 0), 0);
    EXPECT_EQ(mdlSetSelectedLighting(&r, 0), 0);
    EXPECT_EQ(mdlDragOriginAtPoint(&r, 1), 0);
    EXPECT_VEC3_NEAR(mdlSelectedPosition(&r), 0, 0, 0);
    EXPECT_VEC3_NEAR(mdlSelectedCentre(&r), 0, 0, 0);
    // The refused move did not fall on the only open model instead.
    EXPECT_FLOAT_EQ(instance(id)->translation[0], 0.0f);
}

TEST_F(SelectTest, SelectingAnIdThatIsNotOpenKeepsTheSelection) {
    EXPECT_EQ(mdlSelect(&r, id), 1);
    EXPECT_EQ(mdlSelect(&r, id + 999), 0);
    // 0 is what selectedId holds after a clear, yet selecting it is refused and does not act as a
    // clear.
    EXPECT_EQ(mdlSelect(&r, 0), 0);
    EXPECT_EQ(r.selectedId, id);
}

// The last argument chooses: 1 adds, so two moves by (1, 2, 3) give (2, 4, 6); 0 replaces, which
// brings back (1, 2, 3).
TEST_F(SelectTest, MovesAddOrReplaceTheTranslation) {
    mdlSelect(&r, id);
    EXPECT_EQ(mdlMoveSelected(&r, 1, 2, 3, 1), 1);
    mdlMoveSelected(&r, 1, 2, 3, 1);
    EXPECT_VEC3_NEAR(mdlSelectedPosition(&r), 2, 4, 6);
    mdlMoveSelected(&r, 1, 2, 3, 0);
    EXPECT_VEC3_NEAR(mdlSelectedPosition(&r), 1, 2, 3);
    EXPECT_VEC3_NEAR(placed(0, 0, 0), 1, 2, 3);
    // Element 13 is the y translation in OpenGL's column order: the matrix kept for drawing must
    // follow the move too.
    EXPECT_FLOAT_EQ(instance(id)->glMatrix[13], 2.0f);
}

TEST_F(SelectTest, ScalesMultiplyOrReplaceTheScale) {
    mdlSelect(&r, id);
    mdlScaleSelected(&r, 2, 2, 2, 1);
    mdlScaleSelected(&r, 2, 2, 2, 1);
    EXPECT_FLOAT_EQ(instance(id)->scale[0], 4.0f);
    mdlScaleSelected(&r, 0.5f, 1, 1, 0);
    EXPECT_FLOAT_EQ(instance(id)->scale[0], 0.5f);
    EXPECT_FLOAT_EQ(instance(id)->scale[1], 1.0f);
    EXPECT_VEC3_NEAR(placed(2, 2, 2), 1, 2, 2);
}

TEST_F(SelectTest, TurnAboutTheDragOrigin) {
    mdlSelect(&r, id);
    mdlSetDragOrigin(&r, 1, 0, 0);
    EXPECT_EQ(mdlRotateSelected(&r, "z90", nullptr, nullptr, 0), 1);
    // The point lies (1, 0, 0) from the drag origin. The quarter turn makes that (0, 1, 0), and
    // adding the origin back gives (1, 1, 0).
    EXPECT_VEC3_NEAR(placed(2, 0, 0), 1, 1, 0);
}

TEST_F(SelectTest, TurnAboutTheAxisThroughTheDragOriginAlongTheDragVector) {
    mdlSelect(&r, id);
    mdlSetDragOrigin(&r, 0, 0, 1);
    mdlDragTo(&r, 1, 0, 1);
    EXPECT_VEC3_NEAR(MdlVec3({r.dragVector[0], r.dragVector[1], r.dragVector[2]}), 1, 0, 0);
    // With a drag vector set, the angle of z90 turns about that vector, here x, and no longer
    // about z.
    mdlRotateSelected(&r, "z90", nullptr, nullptr, 0);
    // Offsets from the origin (0, 0, 1): y goes to -z, so (0, 1, 0) ends at (0, 0, 0), and z goes
    // to y. A point on the axis stays.
    EXPECT_VEC3_NEAR(placed(0, 1, 1), 0, 0, 0);
    EXPECT_VEC3_NEAR(placed(0, 0, 2), 0, 1, 1);
    EXPECT_VEC3_NEAR(placed(5, 0, 1), 5, 0, 1);
}

TEST_F(SelectTest, DragVectorAlongZTurnsAboutThatAxisAsItsNeighboursDo) {
    mdlSelect(&r, id);
    mdlSetDragOrigin(&r, 1, 0, 0);
    mdlDragTo(&r, 1, 0, 5);
    mdlRotateSelected(&r, "z90", nullptr, nullptr, 0);
    ModelInstance *inst = instance(id);
    // This axis has no x or y part, so a matrix built by dividing by the length of that part would
    // not be finite.
    for (int i = 0; i < 16; i++) ASSERT_TRUE(isfinite(inst->matrix[i])) << i;
    MdlVec3 alongZ = placed(2, 0, 0);
    EXPECT_VEC3_NEAR(placed(1, 0, 7), 1, 0, 7); // the axis itself stays
    // An axis a hair away from z turns the same way.
    mdlDragTo(&r, 1.0001f, 0, 5);
    // An absolute turn replaces the earlier one, so both results are a single quarter turn and can
    // be compared.
    mdlRotateSelected(&r, "z90", nullptr, nullptr, 0);
    MdlVec3 nearZ = placed(2, 0, 0);
    EXPECT_NEAR(alongZ.x, nearZ.x, 1e-3);
    EXPECT_NEAR(alongZ.y, nearZ.y, 1e-3);
    EXPECT_NEAR(alongZ.z, nearZ.z, 1e-3);
    EXPECT_NEAR(hypotf(alongZ.x - 1, alongZ.y), 1.0f, 1e-4); // a quarter turn about the axis
    // Together with the distance of 1 this leaves y at 1 or -1; the direction is checked only
    // against the neighbouring axis.
    EXPECT_NEAR(alongZ.x, 1.0f, 1e-4);
}

TEST_F(SelectTest, RelativeTurnsAddUp) {
    mdlSelect(&r, id);
    mdlRotateSelected(&r, "z45", nullptr, nullptr, 1);
    mdlRotateSelected(&r, "z45", nullptr, nullptr, 1);
    Matrix twice;
    // A copy is needed because the absolute turn below overwrites the instance's rotation.
    nivoMatrixCopy(instance(id)->rotation, twice);
    mdlRotateSelected(&r, "z90", nullptr, nullptr, 0);
    for (int i = 0; i < 16; i++) EXPECT_NEAR(twice[i], instance(id)->rotation[i], 1e-5);
}

// A drag of no length gives no direction, so the turn is about z through the drag origin, as if no
// drag had been made.
TEST_F(SelectTest, DragToTheOriginItselfLeavesNoAxis) {
    mdlSelect(&r, id);
    mdlSetDragOrigin(&r, 1, 0, 0);
    mdlDragTo(&r, 1, 0, 0);
    mdlRotateSelected(&r, "z90", nullptr, nullptr, 0);
    EXPECT_VEC3_NEAR(placed(2, 0, 0), 1, 1, 0);
}

TEST_F(SelectTest, ABadRotationTextKeepsTheTextsBeforeIt) {
    mdlSelect(&r, id);
    EXPECT_EQ(mdlRotateSelected(&r, "z90", "y#", nullptr, 0), 1);
    EXPECT_VEC3_NEAR(placed(1, 0, 0), 0, 1, 0);
    // The bad text comes first, so the z90 after it is not applied. The turn is absolute, so the
    // earlier quarter turn is gone as well and the point stays put.
    mdlRotateSelected(&r, "q1", "z90", nullptr, 0);
    EXPECT_VEC3_NEAR(placed(1, 0, 0), 1, 0, 0);
}

// The turn applies after the translation: the model's origin moves to (1, 0, 0) and is then turned
// to (0, 1, 0). The reported position remains the unturned translation.
TEST_F(SelectTest, ATurnKeepsTheTranslationTurnedWithIt) {
    mdlSelect(&r, id);
    mdlMoveSelected(&r, 1, 0, 0, 0);
    mdlRotateSelected(&r, "z90", nullptr, nullptr, 0);
    EXPECT_VEC3_NEAR(placed(0, 0, 0), 0, 1, 0);
    EXPECT_VEC3_NEAR(mdlSelectedPosition(&r), 1, 0, 0);
}

TEST_F(SelectTest, DragPointsComeFromTheSelectedTree) {
    writeText(dir.at("leaf.mod"), "points\n7 4 5 6\n");
    int tree = open("tree.mod", "points\n1 1 1 1\nchild leaf 9 9 9 1 1 1 0 0 0\n");
    ASSERT_GT(tree, 0);
    mdlSelect(&r, tree);
    EXPECT_EQ(mdlDragOriginAtPoint(&r, 1), 1);
    EXPECT_FLOAT_EQ(r.dragOrigin[0], 1.0f);
    float x = 0, y = 0, z = 0;
    EXPECT_EQ(mdlDragToPoint(&r, 7, &x, &y, &z), 1);
    // Point 7 belongs to the child and comes back in the child's own coordinates: the link's
    // offset of 9 is not added.
    EXPECT_FLOAT_EQ(x, 4.0f);
    EXPECT_FLOAT_EQ(z, 6.0f);
    // The drag from (1, 1, 1) to (4, 5, 6) is (3, 4, 5), about 7.07 long, and is kept as a unit
    // vector.
    float length = sqrtf(r.dragVector[0] * r.dragVector[0] + r.dragVector[1] * r.dragVector[1] +
                         r.dragVector[2] * r.dragVector[2]);
    EXPECT_NEAR(length, 1.0f, 1e-6);
    // A number the tree lacks changes nothing.
    EXPECT_EQ(mdlDragOriginAtPoint(&r, 99), 0);
    EXPECT_EQ(mdlDragToPoint(&r, 99, &x, &y, &z), 0);
    EXPECT_FLOAT_EQ(r.dragOrigin[0], 1.0f);
    EXPECT_FLOAT_EQ(x, 4.0f);
    MdlVec3 o = mdlGetDragOrigin(&r);
    EXPECT_FLOAT_EQ(o.z, 1.0f);
}

TEST_F(SelectTest, ChildModelGetsItsOwnPlacementWhenMoved) {
    writeText(dir.at("leaf.mod"), "points\n1 0 0 0\n");
    int tree = open("tree.mod", "points\n1 0 0 0\nchild leaf 0 0 0 1 1 1 0 0 0\n");
    Model *m = mdlFindModel(&r, tree);
    ChildLink *link = (ChildLink *)nivoTableFirst(&m->children, nullptr);
    ASSERT_NE(link, nullptr);
    // A child has no placement of its own, marked by -1, until an operation such as the move below
    // needs one.
    EXPECT_EQ(link->model->instance, -1);
    EXPECT_EQ(mdlSelect(&r, link->model->id), 1);
    EXPECT_EQ(mdlSelectedModel(&r), link->model);
    EXPECT_EQ(mdlMoveSelected(&r, 0, 3, 0, 0), 1);
    EXPECT_NE(link->model->instance, -1);
    EXPECT_FLOAT_EQ(mdlGetInstance(&r, link->model)->translation[1], 3.0f);
    // The move went to the child's placement alone; the parent stays where it was.
    EXPECT_FLOAT_EQ(mdlGetInstance(&r, m)->translation[1], 0.0f);
}

TEST_F(SelectTest, ClosingTheSelectedModelLeavesASelectionOfNothing) {
    mdlSelect(&r, id);
    EXPECT_EQ(mdlCloseModel(&r, id), 1);
    // Closing leaves the id behind, so a selectedId other than 0 does not prove that a model is
    // there; mdlSelectedModel does the lookup and returns null.
    EXPECT_EQ(r.selectedId, id);
    EXPECT_EQ(mdlSelectedModel(&r), nullptr);
    EXPECT_EQ(mdlMoveSelected(&r, 1, 1, 1, 1), 0);
    EXPECT_VEC3_NEAR(mdlSelectedPosition(&r), 0, 0, 0);
}

TEST_F(SelectTest, ClearSelectionForgetsTheDragOriginAndVector) {
    mdlSelect(&r, id);
    mdlSetDragOrigin(&r, 1, 2, 3);
    // Makes the drag vector (0, 0, 1), so the zero expected after the clear is a real change.
    mdlDragTo(&r, 1, 2, 4);
    EXPECT_EQ(mdlClearSelection(&r), 1);
    EXPECT_EQ(r.selectedId, 0);
    EXPECT_FLOAT_EQ(r.dragOrigin[0], 0.0f);
    EXPECT_FLOAT_EQ(r.dragVector[2], 0.0f);
}

TEST_F(SelectTest, SelectedLightingSwitchesThePlacementFlag) {
    mdlSelect(&r, id);
    // The 1 returned reports success, not the new value of the flag, which is 0.
    EXPECT_EQ(mdlSetSelectedLighting(&r, 0), 1);
    EXPECT_EQ(instance(id)->lighting, 0);
}

TEST_F(SelectTest, CentresComeFromThePlacedBoxes) {
    EXPECT_VEC3_NEAR(mdlSceneCentre(&r), 5, 2, 1);
    // Asking for the centre also stores it in the renderer, and with no model left the stored
    // value must go back to zero.
    EXPECT_FLOAT_EQ(r.sceneCentre[0], 5.0f);
    mdlSelect(&r, id);
    mdlMoveSelected(&r, 10, 0, 0, 0);
    // The box is taken where the placement puts it: 5 + 10 = 15 along x.
    EXPECT_VEC3_NEAR(mdlSelectedCentre(&r), 15, 2, 1);
    mdlClearSelection(&r);
    mdlCloseAll(&r);
    EXPECT_VEC3_NEAR(mdlSceneCentre(&r), 0, 0, 0);
    EXPECT_FLOAT_EQ(r.sceneCentre[0], 0.0f);
}

} // namespace
