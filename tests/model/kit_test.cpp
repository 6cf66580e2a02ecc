/*
 * Loads one complete kit from disk and checks the finished model tree against values worked out by
 * hand. Each test copies the fixture folder into its scratch folder, generates the pictures there,
 * and then loads the top model, since the pictures have to exist when the loader reads the lines
 * that name them. One test reads the records of the tree; the other asks the functions that walk
 * the tree for counts, bounds and image names. The base fixture owns the loaded model and frees it
 * after the test.
 */
#include "tests/model/model_fixture.h"

#include <filesystem>
#include <string>

namespace {

// The fixture kit under folders with capitals, its pictures added.
struct FixtureKit : ModelTest {
    Model *body = nullptr;
    void SetUp() override {
        ModelTest::SetUp();
        std::filesystem::copy(MODEL_FIXTURES, dir.path, std::filesystem::copy_options::recursive);
        makeDirs(at("Kit/Parts/Tex"));
        image("Kit/Parts/Tex/hull.tga", 4, 4, 200, 10, 10);
        image("Kit/Parts/Tex/hull_mirror.tga", 4, 4, 10, 200, 10);
        image("Kit/Parts/Tex/env.tga", 2, 2, 90, 90, 90);
        image("Kit/Parts/Tex/bump.tga", 4, 4, 128, 0, 0);
        // A cubemap is named by its prefix alone, here sky, and the loader looks for one picture
        // per face, so all six have to be present.
        for (const char *face : {"right", "left", "back", "front", "top", "bottom"})
            image(std::string("Kit/Parts/Tex/sky_") + face + ".tga", 8, 8, 1, 2, 3);
        image("Kit/Parts/Sub/fin.tga", 2, 2, 5, 6, 7);
        // No text is passed, so this reads the copied file instead of writing one.
        body = load("Kit/Parts/Body.mod");
    }
};

TEST_F(FixtureKit, LoadsEveryRecord) {
    ASSERT_NE(body, nullptr) << lastError();
    // The body links itself (in other letter case): that link alone is dropped.
    EXPECT_EQ(lastError(), "Child in child endless loop: Body");
    EXPECT_STREQ(body->name, "body");
    EXPECT_FLOAT_EQ(body->version, 1.5f);
    EXPECT_EQ(mdlPointCount(body), 5);
    EXPECT_EQ(nivoTableCount(&body->colors), 1);
    EXPECT_EQ(nivoTableCount(&body->normals), 1);
    EXPECT_EQ(nivoTableCount(&body->surfaceNormals), 1);

    Layer *hull = layerOf(body, "hull");
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->mirror, 1);
    EXPECT_EQ(hull->mirrorAxis, AXIS_X);
    // These six strips and two line strips are the ones the statistics test counts by hand.
    EXPECT_EQ(nivoTableCount(&hull->strips), 6);
    EXPECT_EQ(nivoTableCount(&hull->lineStrips), 2);
    EXPECT_EQ(nivoTableCount(&hull->colors), 1);
    EXPECT_EQ(hull->transparent, 1); // a translucent colour and an alpha picture
    EXPECT_EQ(mdlImageCount(body, "hull"), 3);
    Image *main = slotOf(body, "hull", 1);
    EXPECT_EQ(main->kind, IMAGE_SMOOTH);
    EXPECT_STREQ(main->mirror.fileName, "Tex\\hull_mirror.tga");
    EXPECT_EQ(main->mirror.rgb[1], 200);
    EXPECT_EQ(slotOf(body, "hull", 2)->alphaMode, ALPHA_PICTURE);
    EXPECT_EQ(slotOf(body, "hull", 3)->kind, IMAGE_REFLECT);
    // The pictures came before the strips, so nothing was projected over the
    // file's coordinates.
    EXPECT_EQ(main->explicitUvees, 1);
    EXPECT_FLOAT_EQ(uveeOf(main, 4)->u, 1.0f);

    Layer *glass = layerOf(body, "glass");
    ASSERT_NE(glass, nullptr);
    EXPECT_FLOAT_EQ(glass->alpha, 0.5f);
    EXPECT_EQ(glass->hasPixelShader, 1);
    const int kinds[8] = {0,           IMAGE_CUBEMAP,  IMAGE_NORMAL,
                          IMAGE_DECAL, IMAGE_DISPLACE, IMAGE_ADDITIVE,
                          IMAGE_NONE,  IMAGE_NONE};
    // Slots count from 1, so kinds[0] is filler. All seven slots must exist, because slotOf gives
    // null for a missing one.
    for (int s = 1; s <= 7; s++) EXPECT_EQ(slotOf(body, "glass", s)->kind, kinds[s]) << s;
    EXPECT_NE(mdlCubeFace(&slotOf(body, "glass", 1)->main, 0), nullptr);
    EXPECT_FLOAT_EQ(slotOf(body, "glass", 7)->key[2], 1.0f);

    Joint *neck = mdlFindJoint(body, "neck");
    ASSERT_NE(neck, nullptr);
    EXPECT_STREQ(neck->parentName, "spine");
    EXPECT_EQ(nivoTableCount(&neck->weights), 2);
    EXPECT_EQ(nivoTableCount(&body->collides), 2);

    ASSERT_EQ(nivoTableCount(&body->children), 2);
    ChildLink *wheel = (ChildLink *)nivoTableGetAt(&body->children, 0, 1);
    ChildLink *fin = (ChildLink *)nivoTableGetAt(&body->children, 1, 1);
    EXPECT_STREQ(wheel->model->name, "wheel");
    EXPECT_EQ(nivoTableCount(&wheel->model->children), 0); // its hub is missing
    EXPECT_STREQ(fin->jointName, "neck");
    // Red 5 comes from Sub/fin.tga: the picture was found in the child's own folder, not the
    // body's.
    EXPECT_EQ(slotOf(fin->model, "fin", 1)->main.rgb[0], 5);
}

TEST_F(FixtureKit, AnswersBoundsCountsAndImageNames) {
    ASSERT_NE(body, nullptr) << lastError();
    int tri, seg, links, verts;
    mdlGatherStatistics(body, 0, &tri, &seg, &links, &verts);
    // Hull strips of 3, 4, 5, 3, 4, 3 points, mirrored: 2 x 10; glass 1;
    // wheel 1 and fin 1.
    EXPECT_EQ(tri, 2 * 10 + 1 + 1 + 1);
    // Wheel and fin. The dropped self link and the wheel's missing hub do not count.
    EXPECT_EQ(links, 2);
    // Two line strips of 1 and 2 segments, doubled by the mirror.
    EXPECT_EQ(seg, 2 * (1 + 2));
    MdlBox box = mdlGetTreeBounds(body, nullptr);
    // The wheel, turned about y at (2, 0, 0), reaches x 3; the fin, scaled by
    // 2 at (0, 2, 0), reaches y 2 and z 2.
    EXPECT_FLOAT_EQ(box.min[0], -1.0f);
    EXPECT_FLOAT_EQ(box.max[0], 3.0f);
    EXPECT_FLOAT_EQ(box.max[1], 2.0f);
    EXPECT_FLOAT_EQ(box.max[2], 2.0f);
    // Names keep the separators of their lines and repeat once per listed use; the sky faces do
    // not appear.
    EXPECT_STREQ(mdlListImageFiles(body),
                 " Tex/hull.tga Tex\\hull_mirror.tga Tex/env.tga Tex/bump.tga Tex/hull.tga"
                 " Tex/hull.tga Tex/env.tga fin.tga");
    CachedImage *hull = mdlFindCachedImage(at("Kit/Parts/Tex/hull.tga").c_str());
    ASSERT_NE(hull, nullptr);
    // One more than the three times the list above names this picture, so the list is no measure
    // of the references held.
    EXPECT_EQ(hull->refCount, 4);
}

} // namespace
