// What the renderer draws: small models of our own are opened, one frame is
// drawn with mdlDrawScene into an off-screen buffer under a known projection,
// and the pixels are read back.
#include "model_text.h"
#include "render/render_local.h"

#include "tests/support/gl_scene.h"
#include "tests/support/pixel_check.h"
#include "tests/support/testfs.h"

#include "core/alloc.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <set>

namespace {

bool black(Rgb c) {
    return c.r == 0 && c.g == 0 && c.b == 0;
}

// Lit by the toolkit's lights, a face towards the viewer shows its colour
// plus a little ambient light: full red reads about (255, 19, 19).
bool reddish(Rgb c) {
    return c.r > 200 && c.g < 60 && c.b < 60;
}

// A 2x2 picture, top row first: red, green / blue, white.
std::vector<unsigned char> fourTexels() {
    return tgaBytes(2, 2, 24, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
}

struct DrawTest : ::testing::Test {
    Renderer r{};
    TestDir dir;

    void SetUp() override {
        if (!glSceneStart(&r)) GTEST_SKIP() << "no X display for an OpenGL context";
    }
    void TearDown() override { mdlShutdown(&r); }

    int open(const std::string &name, const std::string &text) {
        writeText(dir.at(name), text);
        std::string folder = dir.path + "/";
        return mdlOpenModel(&r, dir.at(name).c_str(), 0, folder.c_str());
    }
    void frame() { glSceneDraw(&r); }
    // A white quad over most of the view; imageLines name its pictures.
    int openWhiteQuad(const std::string &name, const std::string &imageLines) {
        return open(name, quadModel("face", -0.8f, -0.8f, 0.8f, 0.8f, 0, 1, 1, 1, "", imageLines));
    }
    // The white quad with the four-texel picture as a decal.
    int openDecal() {
        writeBytes(dir.at("four.tga"), fourTexels());
        return openWhiteQuad("decal.mod", "image 1 four.tga decal x y\n");
    }
};

TEST_F(DrawTest, FlatLayerIsRedWhereItStandsAndBackgroundElsewhere) {
    ASSERT_GT(open("red.mod", quadModel("red", -0.5f, -0.5f, 0.5f, 0.5f, 0, 1, 0, 0)), 0);
    frame();
    EXPECT_TRUE(reddish(glScenePixelAt(0, 0))) << describe(glScenePixelAt(0, 0));
    EXPECT_TRUE(reddish(glScenePixelAt(-0.4f, 0.4f)));
    EXPECT_TRUE(black(glScenePixelAt(-0.8f, -0.8f)));
    EXPECT_TRUE(black(glScenePixelAt(0.7f, 0.0f)));
    EXPECT_TRUE(black(glScenePixelAt(0.0f, 0.9f)));
    EXPECT_EQ(r.frameTriangles, 2);
}

TEST_F(DrawTest, LightingOffShowsTheLayerColourExactly) {
    mdlSetLighting(&r, 0);
    ASSERT_GT(open("red.mod", quadModel("red", -0.5f, -0.5f, 0.5f, 0.5f, 0, 1, 0, 0)), 0);
    frame();
    EXPECT_TRUE(near(glScenePixelAt(0, 0), 255, 0, 0, 1));
}

TEST_F(DrawTest, DecalShowsItsTexelsUpright) {
    ASSERT_GT(openDecal(), 0);
    frame();
    EXPECT_TRUE(near(glScenePixelAt(-0.4f, 0.4f), 255, 0, 0, 3));
    EXPECT_TRUE(near(glScenePixelAt(0.4f, 0.4f), 0, 255, 0, 3));
    EXPECT_TRUE(near(glScenePixelAt(-0.4f, -0.4f), 0, 0, 255, 3));
    EXPECT_TRUE(near(glScenePixelAt(0.4f, -0.4f), 255, 255, 255, 3));
    EXPECT_TRUE(black(glScenePixelAt(0.9f, 0.9f)));
}

TEST_F(DrawTest, TexturesOffShowsVertexColoursAndOnAgainShowsTexelsWithoutReload) {
    ASSERT_GT(openDecal(), 0);
    mdlSetTextures(&r, 0);
    frame();
    EXPECT_TRUE(near(glScenePixelAt(-0.4f, 0.4f), 255, 255, 255, 3));
    EXPECT_TRUE(near(glScenePixelAt(0.4f, -0.4f), 255, 255, 255, 3));
    mdlSetTextures(&r, 1);
    frame();
    EXPECT_TRUE(near(glScenePixelAt(-0.4f, 0.4f), 255, 0, 0, 3));
    EXPECT_TRUE(near(glScenePixelAt(0.4f, 0.4f), 0, 255, 0, 3));
}

TEST_F(DrawTest, PictureIsUploadedOnceAndThenOnlyBound) {
    ASSERT_GT(openDecal(), 0);
    frame();
    EXPECT_EQ(r.frameUploads, 1);
    frame();
    EXPECT_EQ(r.frameUploads, 0);
    EXPECT_TRUE(near(glScenePixelAt(0.4f, 0.4f), 0, 255, 0, 3));
}

TEST_F(DrawTest, HalfStrengthImageIsBlendedOverAnUntexturedBasePass) {
    writeBytes(dir.at("green.tga"), tgaSolid(4, 4, 24, 0, 255, 0));
    ASSERT_GT(openWhiteQuad("half.mod", "image 1 green.tga smooth x y 0.5\n"), 0);
    frame();
    // Half of the white base, half of white modulated by green.
    EXPECT_TRUE(near(glScenePixelAt(0, 0), 128, 255, 128, 12));
}

// An opaque blue quad behind a half-transparent red one, loaded in either order.
class TransparentOrderTest : public DrawTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TransparentOrderTest, TransparentLayerBlendsOverTheOpaqueOneBehindIt) {
    std::string near_ =
        quadModel("front", -0.5f, -0.5f, 0.5f, 0.5f, 1, 1, 0, 0, "transparency 0.5\n");
    std::string far_ = quadModel("back", -0.5f, -0.5f, 0.5f, 0.5f, -1, 0, 0, 1);
    if (GetParam()) {
        ASSERT_GT(open("front.mod", near_), 0);
        ASSERT_GT(open("back.mod", far_), 0);
    } else {
        ASSERT_GT(open("back.mod", far_), 0);
        ASSERT_GT(open("front.mod", near_), 0);
    }
    frame();
    Rgb c = glScenePixelAt(0, 0);
    EXPECT_TRUE(near(c, 137, 19, 137, 20));
    // Transparency off: the red layer is drawn opaque and hides the blue one.
    mdlSetTransparency(&r, 0);
    frame();
    EXPECT_TRUE(reddish(glScenePixelAt(0, 0))) << describe(glScenePixelAt(0, 0));
}

INSTANTIATE_TEST_SUITE_P(EitherLoadOrder, TransparentOrderTest, ::testing::Bool());

TEST_F(DrawTest, TransparentLayersOfPlacedModelsAreDrawnFarToNear) {
    // Each model's layer lies away from its own origin, and the models are
    // moved apart, so only a depth taken in the same terms for every layer
    // sorts them: the green layer is the farther one.
    glScenePerspective(5.0f);
    int red = open("red.mod", quadModel("red", -0.5f, -0.5f, 0.5f, 0.5f, -1.5f, 1, 0, 0,
                                        "transparency 0.5\n"));
    int green = open("green.mod", quadModel("green", -0.5f, -0.5f, 0.5f, 0.5f, 2.0f, 0, 1, 0,
                                            "transparency 0.5\n"));
    ASSERT_GT(red, 0);
    ASSERT_GT(green, 0);
    mdlSelect(&r, red);
    mdlMoveSelected(&r, 0, 0, 1, 0);
    mdlSelect(&r, green);
    mdlMoveSelected(&r, 0, 0, -3, 0);
    mdlClearSelection(&r);
    frame();
    Rgb c = glScenePixelAt(0, 0);
    // Red over (green over black): about (137, 78, 19); the wrong order gives
    // more green than red.
    EXPECT_GT(c.r, c.g + 30) << describe(c);
    EXPECT_GT(c.g, 40) << describe(c);
}

// A green wing right of the centre, mirrored across x = 0; single-sided, the
// mirrored copy (its winding turned by the mirror) must survive culling too.
class MirrorTest : public DrawTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(MirrorTest, MirrorLayerShowsItsMirroredCopy) {
    std::string sides = std::string(GetParam()) + " mirror x";
    ASSERT_GT(open("wing.mod",
                   quadModel("wing", 0.2f, -0.2f, 0.6f, 0.2f, 0, 0, 1, 0, "", "", sides.c_str())),
              0);
    frame();
    EXPECT_GT(glScenePixelAt(0.4f, 0).g, 200);
    EXPECT_GT(glScenePixelAt(-0.4f, 0).g, 200);
    EXPECT_TRUE(black(glScenePixelAt(0, 0)));
    EXPECT_EQ(r.frameTriangles, 4);
    mdlSetMirror(&r, 0);
    frame();
    EXPECT_GT(glScenePixelAt(0.4f, 0).g, 200);
    EXPECT_TRUE(black(glScenePixelAt(-0.4f, 0)));
}

INSTANTIATE_TEST_SUITE_P(BothSidedness, MirrorTest,
                         ::testing::Values("doublesided", "singlesided"));

TEST_F(DrawTest, BackFacesOfSingleSidedLayersAreCulledWithTheApplicationDefaults) {
    std::string away = quadPoints(-0.6f, -0.6f, 0.6f, 0.6f, 0) + "layer away 1 0 0 singlesided\n" +
                       quadStrip(1, true);
    ASSERT_GT(open("away.mod", away), 0);
    frame();
    EXPECT_EQ(glSceneLitPixels(), 0);
    // Shown, back faces are outlined, not filled.
    mdlSetShowBackFaces(&r, 1);
    frame();
    EXPECT_GT(glSceneLitPixels(), 0);
    EXPECT_TRUE(black(glScenePixelAt(-0.3f, 0.2f)));
}

TEST_F(DrawTest, FrontFacesOfSingleSidedLayersAreDrawn) {
    ASSERT_GT(open("towards.mod", quadModel("towards", -0.6f, -0.6f, 0.6f, 0.6f, 0, 1, 0, 0, "", "",
                                            "singlesided")),
              0);
    frame();
    EXPECT_TRUE(reddish(glScenePixelAt(-0.3f, -0.3f)));
}

TEST_F(DrawTest, WireframeDrawsTheStripAsALineThroughItsPoints) {
    ASSERT_GT(open("red.mod", quadModel("red", -0.6f, -0.6f, 0.6f, 0.6f, 0, 1, 0, 0)), 0);
    frame();
    int filled = glSceneLitPixels();
    mdlSetWireframe(&r, 1);
    frame();
    int lines = glSceneLitPixels();
    EXPECT_GT(lines, 0);
    EXPECT_LT(lines * 4, filled);
    EXPECT_TRUE(black(glScenePixelAt(-0.3f, -0.3f)));
    EXPECT_TRUE(reddish(glScenePixelAt(-0.6f, 0.3f)));
}

TEST_F(DrawTest, PointsShowTheStripVerticesWithoutTheTriangles) {
    ASSERT_GT(open("red.mod", quadModel("red", -0.5f, -0.5f, 0.5f, 0.5f, 0, 1, 0, 0)), 0);
    mdlSetTriangles(&r, 0);
    mdlSetPoints(&r, 1);
    frame();
    int lit = glSceneLitPixels();
    EXPECT_GT(lit, 4);
    EXPECT_LT(lit, 60);
    EXPECT_FALSE(black(readPixel(16, 16)));
    EXPECT_FALSE(black(readPixel(48, 48)));
    EXPECT_FALSE(black(readPixel(32, 32))); // the model's origin, in yellow
    EXPECT_TRUE(black(glScenePixelAt(-0.25f, 0.25f)));
}

// Lit pixels in the columns from x0 up to x1 (not included).
int litPixelsInColumns(int x0, int x1) {
    static unsigned char p[GL_SCENE_SIZE * GL_SCENE_SIZE * 3];
    glReadPixels(0, 0, GL_SCENE_SIZE, GL_SCENE_SIZE, GL_RGB, GL_UNSIGNED_BYTE, p);
    int lit = 0;
    for (int y = 0; y < GL_SCENE_SIZE; y++)
        for (int x = x0; x < x1; x++) {
            const unsigned char *c = p + 3 * (y * GL_SCENE_SIZE + x);
            lit += c[0] || c[1] || c[2];
        }
    return lit;
}

// Two models of bare points side by side, both with their origin at the
// centre of the view: the points of each show in its own half.
TEST_F(DrawTest, WhileAModelIsSelectedOnlyItsPointsAreDrawn) {
    int left = open("left.mod", "points\n1 -0.7 0.5 0\n2 -0.5 -0.5 0\n");
    int right = open("right.mod", "points\n1 0.7 0.5 0\n2 0.5 -0.5 0\n");
    ASSERT_GT(left, 0) << mdlGetLastError();
    ASSERT_GT(right, 0) << mdlGetLastError();
    mdlSetPoints(&r, 1);
    const int leftHalf[2] = {0, 24}, rightHalf[2] = {40, GL_SCENE_SIZE};
    frame();
    EXPECT_GT(litPixelsInColumns(leftHalf[0], leftHalf[1]), 0) << "nothing selected: all points";
    EXPECT_GT(litPixelsInColumns(rightHalf[0], rightHalf[1]), 0);
    const struct {
        int id;
        bool leftLit, rightLit;
    } cases[] = {{left, true, false}, {right, false, true}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.id == left ? "left selected" : "right selected");
        mdlClearSelection(&r);
        ASSERT_EQ(mdlSelect(&r, c.id), 1);
        frame();
        EXPECT_EQ(litPixelsInColumns(leftHalf[0], leftHalf[1]) > 0, c.leftLit);
        EXPECT_EQ(litPixelsInColumns(rightHalf[0], rightHalf[1]) > 0, c.rightLit);
        Rgb origin = readPixel(32, 32);
        EXPECT_TRUE(origin.r > 200 && origin.g > 200 && origin.b < 40)
            << "the selected model's origin, in yellow: " << describe(origin);
    }
}

TEST_F(DrawTest, LinesOptionShowsAndHidesLineStrips) {
    std::string text = "points\n1 -0.8 0.015625 0\n2 0.8 0.015625 0\n"
                       "layer rail 1 1 0 doublesided\nlines\n2 1 2\n";
    ASSERT_GT(open("rail.mod", text), 0);
    frame();
    Rgb c = glScenePixelAt(0.3f, 0.015625f);
    EXPECT_TRUE(c.r > 200 && c.g > 200 && c.b < 40) << describe(c);
    mdlSetLines(&r, 0);
    frame();
    EXPECT_EQ(glSceneLitPixels(), 0);
    // Without point colours the lines are black: nothing shows on black.
    mdlSetLines(&r, 1);
    mdlSetColors(&r, 0);
    frame();
    EXPECT_EQ(glSceneLitPixels(), 0);
}

TEST_F(DrawTest, LightingOptionLightsAFaceTurnedAwayFromTheLightDarkly) {
    std::string text = quadPoints(-0.5f, -0.5f, 0.5f, 0.5f, 0) + "layer side 1 0 0 doublesided\n" +
                       quadNormals(1, 0, 0) + quadStrip();
    ASSERT_GT(open("side.mod", text), 0);
    frame();
    EXPECT_LT(glScenePixelAt(0, 0).r, 80);
    mdlSetLighting(&r, 0);
    frame();
    EXPECT_TRUE(near(glScenePixelAt(0, 0), 255, 0, 0, 1));
}

TEST_F(DrawTest, ReflectionPassSkippedAtLoadIsDrawnOnceReflectIsOn) {
    writeBytes(dir.at("sky.tga"), tgaSolid(4, 4, 24, 0, 0, 255));
    ASSERT_GT(openWhiteQuad("shiny.mod", "reflect sky.tga 0.5\n"), 0);
    mdlSetReflect(&r, 0);
    frame();
    EXPECT_TRUE(near(glScenePixelAt(0, 0), 255, 255, 255, 3));
    mdlSetReflect(&r, 1);
    frame();
    EXPECT_TRUE(near(glScenePixelAt(0, 0), 128, 128, 255, 12));
}

TEST_F(DrawTest, CubeMapIsLookedUpInThreeDimensions) {
    // Turned into the cube's frame, the normal (0, 1, 0) points at the top face.
    const char *faces[] = {"right", "left", "back", "front", "top", "bottom"};
    for (const char *face : faces) {
        bool top = strcmp(face, "top") == 0;
        writeBytes(dir.at(std::string("sky_") + face + ".tga"),
                   tgaSolid(8, 8, 24, top ? 0 : 255, 0, top ? 255 : 0));
    }
    std::string text = quadPoints(-0.8f, -0.8f, 0.8f, 0.8f, 0) + "layer sky 1 1 1 doublesided\n" +
                       quadNormals(0, 1, 0) + quadStrip() + "image 1 sky cubemap\n";
    ASSERT_GT(open("sky.mod", text), 0);
    frame(); // the build frame keeps the normals while lighting is on
    mdlSetLighting(&r, 0);
    frame();
    EXPECT_TRUE(near(glScenePixelAt(0, 0), 0, 0, 255, 3));
    EXPECT_TRUE(near(glScenePixelAt(-0.5f, 0.5f), 0, 0, 255, 3));
    frame();
    EXPECT_EQ(r.frameUploads, 0);
}

TEST_F(DrawTest, CubeMapWhoseFacesDifferInSizeIsDrawnUntextured) {
    // The slot keeps the size of the last face read (16 x 16); the others are
    // smaller and would be read past their ends.
    const char *faces[] = {"right", "left", "back", "front", "top", "bottom"};
    for (const char *face : faces) {
        int size = strcmp(face, "bottom") == 0 ? 16 : 8;
        writeBytes(dir.at(std::string("odd_") + face + ".tga"),
                   tgaSolid(size, size, 24, 0, 0, 255));
    }
    ASSERT_GT(openWhiteQuad("odd.mod", "image 1 odd cubemap\n"), 0);
    mdlSetLighting(&r, 0);
    frame();
    EXPECT_TRUE(near(glScenePixelAt(0, 0), 255, 255, 255, 3));
    EXPECT_EQ(r.frameUploads, 0);
}

// Cube maps whose six faces are not six squares of one size: each face would
// go up at the slot's one size (the last face's), so none of them is used.
struct OddFaces {
    const char *name;
    int width[6], height[6]; // right, left, back, front, top, bottom
};

void PrintTo(const OddFaces &c, std::ostream *os) {
    *os << c.name;
}

class OddCubeFacesTest : public DrawTest, public ::testing::WithParamInterface<OddFaces> {};

TEST_P(OddCubeFacesTest, AreDrawnUntextured) {
    const OddFaces &c = GetParam();
    const char *faces[] = {"right", "left", "back", "front", "top", "bottom"};
    for (int i = 0; i < 6; i++)
        writeBytes(dir.at(std::string("odd_") + faces[i] + ".tga"),
                   tgaSolid(c.width[i], c.height[i], 24, 0, 0, 255));
    ASSERT_GT(openWhiteQuad("odd.mod", "image 1 odd cubemap\n"), 0);
    mdlSetLighting(&r, 0);
    frame();
    EXPECT_TRUE(near(glScenePixelAt(0, 0), 255, 255, 255, 3));
    EXPECT_EQ(r.frameUploads, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OddCubeFacesTest,
    ::testing::Values(OddFaces{"firstLarger", {16, 8, 8, 8, 8, 8}, {16, 8, 8, 8, 8, 8}},
                      OddFaces{"middleWide", {8, 8, 8, 8, 16, 8}, {8, 8, 8, 8, 8, 8}},
                      OddFaces{"allTall", {8, 8, 8, 8, 8, 8}, {16, 16, 16, 16, 16, 16}},
                      OddFaces{"lastTall", {8, 8, 8, 8, 8, 8}, {8, 8, 8, 8, 8, 16}}),
    [](const ::testing::TestParamInfo<OddFaces> &info) { return std::string(info.param.name); });

TEST_F(DrawTest, NormalMapIsUploadedWithItsFourBytesAPixel) {
    // A flat height field: every normal-map texel is (128, 128, 255).
    writeBytes(dir.at("flat.tga"), tgaSolid(16, 16, 24, 90, 90, 90));
    ASSERT_GT(openWhiteQuad("bump.mod", "image 1 flat.tga normal\n"), 0);
    mdlSetLighting(&r, 0);
    frame();
    const float spots[][2] = {{0, 0}, {-0.6f, 0.6f}, {0.6f, -0.2f}, {0.3f, 0.7f}};
    for (const auto &spot : spots)
        EXPECT_TRUE(near(glScenePixelAt(spot[0], spot[1]), 128, 128, 255, 3));
}

TEST_F(DrawTest, NormalLinesAppearFromTheFrameAfterTheirBuild) {
    // Rows half a pixel off the pixel edges, so the lines light whole pixels.
    std::string text = quadPoints(-0.5f, -0.484375f, 0.5f, 0.515625f, 0) +
                       "layer side 1 0 0 doublesided\n" + quadNormals(1, 0, 0) + quadStrip();
    ASSERT_GT(open("side.mod", text), 0);
    mdlSetTriangles(&r, 0); // the quad itself is not drawn
    mdlSetNormals(&r, 1);
    frame();
    EXPECT_EQ(glSceneLitPixels(), 0);
    frame();
    EXPECT_GT(glSceneLitPixels(), 0);
    Rgb c = glScenePixelAt(0.7f, 0.515625f);
    EXPECT_GT(c.r, 200) << describe(c); // coloured by the normal, (1, 0, 0)
    // While a model is selected no normal lines are drawn.
    mdlSelect(&r, mdlFindIdByName(&r, "side"));
    frame();
    EXPECT_EQ(glSceneLitPixels(), 0);
}

// A placement that brings the normal lines somewhere else: the spots on
// lines where they now stand, and the spots they would cover if they were
// drawn without the model's own placement.
struct PlacedNormals {
    const char *name;
    float move[3];
    const char *turn; // a rotation text, or null
    float lit[2][2];
    float dark[2][2];
};

void PrintTo(const PlacedNormals &p, std::ostream *os) {
    *os << p.name;
}

class NormalLinePlacementTest : public DrawTest,
                                public ::testing::WithParamInterface<PlacedNormals> {};

TEST_P(NormalLinePlacementTest, NormalLinesStayOnTheSurfaceOfAPlacedModel) {
    // Rows half a pixel off the pixel edges at y = -0.484375 and 0.515625;
    // the lines run from x = -0.5 and 0.5 along +x out of the view.
    std::string text = quadPoints(-0.5f, -0.484375f, 0.5f, 0.515625f, 0) +
                       "layer side 1 0 0 doublesided\n" + quadNormals(1, 0, 0) + quadStrip();
    int id = open("side.mod", text);
    ASSERT_GT(id, 0);
    const PlacedNormals &p = GetParam();
    mdlSelect(&r, id);
    mdlMoveSelected(&r, p.move[0], p.move[1], p.move[2], 0);
    if (p.turn) mdlRotateSelected(&r, p.turn, nullptr, nullptr, 0);
    mdlClearSelection(&r);
    mdlSetTriangles(&r, 0);
    mdlSetNormals(&r, 1);
    frame();
    frame();
    for (const auto &spot : p.lit)
        EXPECT_GT(glScenePixelAt(spot[0], spot[1]).r, 200) << spot[0] << ", " << spot[1];
    for (const auto &spot : p.dark)
        EXPECT_TRUE(black(glScenePixelAt(spot[0], spot[1]))) << spot[0] << ", " << spot[1];
}

INSTANTIATE_TEST_SUITE_P(Placements, NormalLinePlacementTest,
                         ::testing::Values(
                             // Moved down by 8 pixels: the rows are now at 0.265625 and -0.734375.
                             PlacedNormals{"moved",
                                           {0, -0.25f, 0},
                                           nullptr,
                                           {{0.7f, 0.265625f}, {-0.3f, -0.734375f}},
                                           {{0.7f, 0.515625f}, {0.7f, -0.484375f}}},
                             // Half a turn about z: the lines point to the left, from the rows
                             // that the turn brought to y = 0.484375 and y = -0.515625.
                             PlacedNormals{"turned",
                                           {0, 0, 0},
                                           "z180",
                                           {{-0.7f, 0.484375f}, {0.2f, 0.484375f}},
                                           {{0.7f, 0.484375f}, {0.7f, 0.515625f}}}),
                         [](const ::testing::TestParamInfo<PlacedNormals> &info) {
                             return info.param.name;
                         });

TEST_F(DrawTest, StripThatDoesNotFitTheArraysIsNotDrawnAtAll) {
    ASSERT_GT(open("red.mod", quadModel("red", -0.5f, -0.5f, 0.5f, 0.5f, 0, 1, 0, 0)), 0);
    ASSERT_EQ(r.arrayCapacity, 4);
    EXPECT_EQ(mdlAddVertex(&r, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0), 0);
    EXPECT_EQ(mdlAddVertex(&r, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0), 1);
    ::testing::internal::CaptureStdout();
    frame();
    frame();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "woops vert limit reached = 4\n");
    EXPECT_EQ(glSceneLitPixels(), 0);
    EXPECT_EQ(r.arrayUsed, 2);
    EXPECT_EQ(r.frameTriangles, 0);
}

TEST_F(DrawTest, ADrawStartedWhileAFrameIsDrawnDrawsNothing) {
    ASSERT_GT(open("red.mod", quadModel("red", -0.5f, -0.5f, 0.5f, 0.5f, 0, 1, 0, 0)), 0);
    mdlDrawing = 1;
    frame();
    mdlDrawing = 0;
    EXPECT_EQ(glSceneLitPixels(), 0);
    frame();
    EXPECT_GT(glSceneLitPixels(), 0);
}

TEST_F(DrawTest, AfterAFrameTheProjectionCountsPixelsAndTheModelviewIsTheIdentity) {
    ASSERT_GT(open("red.mod", quadModel("red", -0.5f, -0.5f, 0.5f, 0.5f, 0, 1, 0, 0)), 0);
    mdlDrawScene(&r);
    float p[16], m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_FLOAT_EQ(p[0], 2.0f / GL_SCENE_SIZE);
    EXPECT_FLOAT_EQ(p[5], 2.0f / GL_SCENE_SIZE);
    EXPECT_FLOAT_EQ(p[10], 1.0f);
    for (int i = 0; i < 16; i++) EXPECT_FLOAT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f);
    glSceneOrtho();
}

TEST_F(DrawTest, ChildModelIsDrawnUnderItsLinkPlacement) {
    writeText(dir.at("leaf.mod"), quadModel("leaf", -0.1f, -0.1f, 0.1f, 0.1f, 0, 1, 0, 0));
    std::string parent = "points\n1 0 0 0\nchild leaf 0.5 0.5 0 1 1 1 x0 y0 z0\n";
    ASSERT_GT(open("tree.mod", parent), 0);
    frame();
    EXPECT_TRUE(reddish(glScenePixelAt(0.5f, 0.5f)));
    EXPECT_TRUE(black(glScenePixelAt(0, 0)));
}

TEST_F(DrawTest, UnlitModelIsDrawnWithoutLightingWhileItsChildrenAreLit) {
    std::string text = quadPoints(-0.5f, -0.5f, 0.5f, 0.5f, 0) + "layer side 1 0 0 doublesided\n" +
                       quadNormals(1, 0, 0) + quadStrip();
    int id = open("side.mod", text);
    ASSERT_GT(id, 0);
    mdlSelect(&r, id);
    mdlSetSelectedLighting(&r, 0);
    mdlClearSelection(&r);
    frame();
    EXPECT_TRUE(near(glScenePixelAt(0, 0), 255, 0, 0, 1));
}

// ---- window positions and environment coordinates ---------------------------

TEST_F(DrawTest, ProjectingAPointOnTheLineOfSightGivesTheCentreOfTheView) {
    glScenePerspective(10.0f);
    const float p[3] = {0, 0, -3};
    float out[3];
    mdlProject(p, out);
    EXPECT_NEAR(out[0], GL_SCENE_SIZE / 2.0f, 1e-3);
    EXPECT_NEAR(out[1], GL_SCENE_SIZE / 2.0f, 1e-3);
    EXPECT_GT(out[2], 0.0f);
    EXPECT_LT(out[2], 1.0f);
    // Window y counts from the top: a point above the centre has a smaller y.
    const float up[3] = {0, 1, 0};
    mdlProject(up, out);
    EXPECT_LT(out[1], GL_SCENE_SIZE / 2.0f);
}

TEST_F(DrawTest, SphereCoordinatesFollowTheEyeNormalAndTheSideOfTheView) {
    const float positions[] = {0, 0, 0, 0.5f, 0, 0};
    const float normals[] = {0, 0, 1, 1, 0, 0};
    float *c = mdlEnvMapCoordsArray(&r, positions, normals, 2, 0);
    EXPECT_FLOAT_EQ(c[0], 1.5f);
    EXPECT_FLOAT_EQ(c[1], 1.5f);
    EXPECT_FLOAT_EQ(c[3], 2.0f);
    EXPECT_FLOAT_EQ(c[4], 1.5f);
}

TEST_F(DrawTest, CubeCoordinatesAreTheEyeNormalTurnedAboutX) {
    const float positions[] = {0, 0, 0};
    const float normals[] = {0, 1, 0};
    float *c = mdlEnvMapCoordsArray(&r, positions, normals, 1, 1);
    EXPECT_NEAR(c[0], 0.0f, 1e-6);
    EXPECT_NEAR(c[1], 0.0f, 1e-6);
    EXPECT_NEAR(c[2], 1.0f, 1e-6);
}

TEST_F(DrawTest, ScratchBlockGrowsToTheLongestRunAndIsReused) {
    std::vector<float> positions(3 * 50, 0.0f), normals(3 * 50, 0.0f);
    for (int i = 0; i < 50; i++) normals[3 * i + 2] = 1.0f;
    mdlEnvMapCoordsArray(&r, positions.data(), normals.data(), 20, 0);
    float *grown = mdlEnvMapCoordsArray(&r, positions.data(), normals.data(), 50, 0);
    float *reused = mdlEnvMapCoordsArray(&r, positions.data(), normals.data(), 40, 0);
    EXPECT_EQ(grown, reused);
    EXPECT_FLOAT_EQ(reused[3 * 39], 1.5f);
}

TEST_F(DrawTest, ReflectionRangesMustLieInsideTheArrays) {
    std::string text = "points\n";
    for (int i = 1; i <= 10; i++) text += std::to_string(i) + " " + std::to_string(i) + " 0 0\n";
    text += "layer l 1 1 1 doublesided\ntriangles\n2 1 2 3 4 5 6 7 8 9 10\n";
    ASSERT_GT(open("ten.mod", text), 0);
    ASSERT_EQ(r.arrayCapacity, 10);
    EXPECT_EQ(mdlComputeReflectCoords(&r, 6, 4, 0), 4);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(mdlComputeReflectCoords(&r, 7, 4, 0), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "woops reflect limit reached = 10\n");
}

TEST_F(DrawTest, ExtensionTestMatchesWholeWordsOnly) {
    std::string list = (const char *)glGetString(GL_EXTENSIONS);
    while (!list.empty() && list.back() == ' ') list.pop_back();
    std::string last = list.substr(list.rfind(' ') + 1);
    EXPECT_EQ(mdlHasExtension(last.c_str()), 1);
    EXPECT_EQ(mdlHasExtension("GL_EXT_texture_cube_map"), 1);
    std::string prefix = last.substr(0, last.size() - 1);
    if (list.find(" " + prefix + " ") == std::string::npos) {
        EXPECT_EQ(mdlHasExtension(prefix.c_str()), 0);
    }
    EXPECT_EQ(mdlHasExtension("GL_no_such_extension"), 0);
    // With a context, the defaults record that cube maps are present.
    mdlReset(&r, 1);
    EXPECT_EQ(r.noCubeMap, 0);
}

// A layer pass draws its strips with one call; the same strips split into
// layers of one strip each (one range a call) must give the same picture to
// the pixel: lit, coloured, textured, overlapping in depth, of 8 to 40 points.
struct ManyStrips {
    std::string points; // points, normals and colours of the whole model
    std::vector<std::string> strips;
    std::vector<std::string> uvees;
};

ManyStrips manyStrips() {
    ManyStrips m;
    std::string normals = "normals\n", colors = "colors\n", line;
    char text[160];
    int number = 1;
    m.points = "points\n";
    for (int s = 0; s < 48; s++) {
        int count = 8 + (s * 7) % 33;
        float y = -0.9f + 1.7f * (float)s / 48.0f, x0 = -0.95f + 0.02f * (float)(s % 5);
        std::string strip = "triangles\n2", uvee = "uvees\n";
        for (int i = 0; i < count; i++, number++) {
            float x = x0 + 1.8f * (float)(i / 2) / (float)(count / 2);
            float z = 0.3f * (float)((s + i) % 7) - 0.9f;
            snprintf(text, sizeof text, "%d %g %g %g\n", number, x, y + 0.12f * (float)(i % 2), z);
            m.points += text;
            snprintf(text, sizeof text, "%d %g %g 1\n", number, 0.1f * (float)(i % 5) - 0.2f,
                     0.05f * (float)(s % 9) - 0.2f);
            normals += text;
            snprintf(text, sizeof text, "%d %d %d %d 255\n", number, (s * 37 + i * 11) % 256,
                     (s * 91) % 256, (i * 53) % 256);
            colors += text;
            snprintf(text, sizeof text, " %d", number);
            strip += text;
            snprintf(text, sizeof text, "%d %g %g\n", number, (float)i / (float)count,
                     (float)s / 48.0f);
            uvee += text;
        }
        m.strips.push_back(strip + "\n");
        m.uvees.push_back(uvee);
    }
    m.points += normals + colors;
    return m;
}

struct MultiDrawTest : DrawTest, ::testing::WithParamInterface<int> {
    std::vector<unsigned char> pixels(const std::string &name, const std::string &text) {
        int id = open(name, text);
        EXPECT_GT(id, 0);
        frame(); // the build frame fills the arrays
        frame();
        std::vector<unsigned char> rgb(GL_SCENE_SIZE * GL_SCENE_SIZE * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, GL_SCENE_SIZE, GL_SCENE_SIZE, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        mdlCloseModel(&r, id);
        return rgb;
    }
    // The image line of the parameter's pass, with the options it needs: 0
    // a decal, 1 the decal in wireframe, 2 a reflection.
    const char *passImage() {
        writeBytes(dir.at("four.tga"), fourTexels());
        writeBytes(dir.at("sky.tga"), tgaSolid(4, 4, 24, 0, 0, 255));
        const char *images[] = {"image 1 four.tga decal x y\n", "image 1 four.tga decal x y\n",
                                "reflect sky.tga 0.5\n"};
        mdlSetWireframe(&r, GetParam() == 1);
        mdlSetReflect(&r, GetParam() == 2);
        return images[GetParam()];
    }
    // All the strips in one layer.
    static std::string oneLayer(const ManyStrips &m, const char *image) {
        std::string text = m.points + "layer all 1 1 1 doublesided\n" + image;
        for (const std::string &u : m.uvees) text += u;
        for (const std::string &strip : m.strips) text += strip;
        return text;
    }
    void expectSamePicture(const std::vector<unsigned char> &together,
                           const std::vector<unsigned char> &apart, int triangles) {
        EXPECT_GT(triangles, 48 * 6);
        int lit = 0, differ = 0;
        for (size_t i = 0; i < together.size(); i += 3) {
            lit += together[i] || together[i + 1] || together[i + 2];
            differ += memcmp(&together[i], &apart[i], 3) != 0;
        }
        EXPECT_GT(lit, GL_SCENE_SIZE * GL_SCENE_SIZE / (GetParam() == 1 ? 8 : 2));
        EXPECT_EQ(differ, 0);
    }
};

TEST_P(MultiDrawTest, OneCallForALayersStripsDrawsWhatOneCallAStripDraws) {
    const char *image = passImage();
    ManyStrips m = manyStrips();
    std::string each = m.points;
    for (size_t i = 0; i < m.strips.size(); i++)
        each += "layer s" + std::to_string(i) + " 1 1 1 doublesided\n" + image + m.uvees[i] +
                m.strips[i];
    std::vector<unsigned char> together = pixels("one.mod", oneLayer(m, image));
    int triangles = r.frameTriangles;
    std::vector<unsigned char> apart = pixels("each.mod", each);
    EXPECT_EQ(r.frameTriangles, triangles);
    expectSamePicture(together, apart, triangles);
}

// Without glMultiDrawArrays each strip goes with its own call: the same
// picture to the pixel.
TEST_P(MultiDrawTest, OneCallAStripWithoutMultiDrawDrawsWhatOneCallAPassDraws) {
    std::string text = oneLayer(manyStrips(), passImage());
    r.multiDraw = 1;
    std::vector<unsigned char> together = pixels("one.mod", text);
    int triangles = r.frameTriangles;
    r.multiDraw = 0;
    std::vector<unsigned char> apart = pixels("one.mod", text);
    EXPECT_EQ(r.multiDraw, 0);
    EXPECT_EQ(r.frameTriangles, triangles);
    expectSamePicture(together, apart, triangles);
}

INSTANTIATE_TEST_SUITE_P(Passes, MultiDrawTest, ::testing::Range(0, 3));

// A picture whose every texel differs, so that any change of a reflection
// coordinate shows.
std::vector<unsigned char> gradient(int side, int tag) {
    std::vector<unsigned char> rgba;
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++)
            rgba.insert(rgba.end(),
                        {(unsigned char)(x * 255 / (side - 1)),
                         (unsigned char)(y * 255 / (side - 1)), (unsigned char)tag, 255});
    return tgaBytes(side, side, 24, rgba);
}

// The reflection coordinates of a layer pass are worked out under one view
// of the matrices for all its strips: the same coordinates and pixels as a
// view read back for each strip. The parameter: 0 a sphere map, 1 a cube map.
struct ReflectViewTest : DrawTest, ::testing::WithParamInterface<int> {
    Model *model = nullptr;
    Layer *layer = nullptr;
    Image *image = nullptr;

    // All the strips in one reflecting layer, drawn once to fill the arrays.
    void openChrome(const char *sides) {
        if (GetParam()) {
            const char *faces[] = {"right", "left", "back", "front", "top", "bottom"};
            for (int i = 0; i < 6; i++)
                writeBytes(dir.at(std::string("sky_") + faces[i] + ".tga"), gradient(16, 40 * i));
        } else {
            writeBytes(dir.at("sky.tga"), gradient(16, 0));
        }
        ManyStrips m = manyStrips();
        std::string text = m.points + "layer chrome 1 1 1 " + sides + "\n";
        for (const std::string &strip : m.strips) text += strip;
        text += GetParam() ? "image 1 sky cubemap\n" : "image 1 sky.tga reflect\n";
        int id = open("chrome.mod", text);
        ASSERT_GT(id, 0);
        model = mdlFindModel(&r, id);
        layer = (Layer *)nivoTableFind(&model->layers, "chrome");
        ASSERT_NE(layer, nullptr);
        image = (Image *)nivoTableFind(&layer->images, 1);
        ASSERT_NE(image, nullptr);
        glScenePerspective(4.0f);
        frame(); // the build frame
        ASSERT_GT(r.frameTriangles, 48 * 6);
        ASSERT_EQ(r.frameUploads, 1);
    }
    std::vector<float> coords() const {
        return std::vector<float>(r.arrayReflectCoords, r.arrayReflectCoords + 3 * r.arrayUsed);
    }
    // The layer's pass 1 under a turned view, from a cleared frame.
    int drawPass(bool onePassView) {
        glScenePerspective(4.0f);
        glRotatef(35.0f, 1.0f, 0.6f, 0.2f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        mdlBindImage(&r, image, 0, 1.0f);
        int triangles = 0;
        if (onePassView) {
            triangles = mdlDrawLayerStrips(&r, model, layer, image, 1);
        } else {
            for (Strip *s = (Strip *)nivoTableFirst(&layer->strips, nullptr); s;
                 s = (Strip *)nivoTableNext(&layer->strips, nullptr))
                triangles += mdlDrawStrip(&r, model, layer, s, image, 1);
        }
        glFinish();
        return triangles;
    }
    static std::vector<unsigned char> pixels() {
        std::vector<unsigned char> rgb(GL_SCENE_SIZE * GL_SCENE_SIZE * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, GL_SCENE_SIZE, GL_SCENE_SIZE, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        return rgb;
    }
};

TEST_P(ReflectViewTest, OneViewForAPassDrawsWhatAViewAStripDraws) {
    openChrome("doublesided");
    int together = drawPass(true);
    std::vector<float> passCoords = coords();
    std::vector<unsigned char> passPixels = pixels();
    std::fill(r.arrayReflectCoords, r.arrayReflectCoords + 3 * r.arrayUsed, 0.0f);
    int apart = drawPass(false);
    EXPECT_EQ(together, apart);
    EXPECT_GT(together, 48 * 6);
    EXPECT_TRUE(coords() == passCoords);
    std::vector<unsigned char> stripPixels = pixels();
    int lit = 0, differ = 0;
    std::set<int> colours;
    for (size_t i = 0; i < passPixels.size(); i += 3) {
        const unsigned char *p = &passPixels[i];
        lit += p[0] || p[1] || p[2];
        colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
        differ += memcmp(p, &stripPixels[i], 3) != 0;
    }
    EXPECT_GT(lit, GL_SCENE_SIZE * GL_SCENE_SIZE / 4);
    EXPECT_GT(colours.size(), 50u); // the reflection varies over the strips
    EXPECT_EQ(differ, 0);
}

// The mirrored copy's view is read under its mirror scale: the frame leaves
// the coordinates of its last pass, the mirror pass, in the arrays.
TEST_P(ReflectViewTest, MirrorPassTakesItsViewUnderTheMirrorScale) {
    openChrome("doublesided mirror x");
    frame();
    std::vector<float> frameCoords = coords();
    ModelInstance *instance = mdlGetInstance(&r, model);
    ASSERT_NE(instance, nullptr);
    glScenePerspective(4.0f);
    glMultMatrixf(instance->glMatrix);
    glScalef(-1.0f, 1.0f, 1.0f);
    std::fill(r.arrayReflectCoords, r.arrayReflectCoords + 3 * r.arrayUsed, 0.0f);
    for (Strip *s = (Strip *)nivoTableFirst(&layer->strips, nullptr); s;
         s = (Strip *)nivoTableNext(&layer->strips, nullptr))
        ASSERT_EQ(mdlComputeReflectCoords(&r, s->cacheSlots[1], s->count, GetParam()), s->count);
    EXPECT_TRUE(coords() == frameCoords);
    // Under the scene's unmirrored view the coordinates differ.
    glScenePerspective(4.0f);
    glMultMatrixf(instance->glMatrix);
    for (Strip *s = (Strip *)nivoTableFirst(&layer->strips, nullptr); s;
         s = (Strip *)nivoTableNext(&layer->strips, nullptr))
        mdlComputeReflectCoords(&r, s->cacheSlots[1], s->count, GetParam());
    EXPECT_FALSE(coords() == frameCoords);
}

INSTANTIATE_TEST_SUITE_P(SphereAndCube, ReflectViewTest, ::testing::Range(0, 2));

// ---- line strips -------------------------------------------------------------

// A yellow rail across the upper half (half a pixel off the pixel edges)
// above a small quad in the lower half.
std::string railModel(const char *layerColor = "1 1 0", const std::string &tail = "") {
    return quadPoints(-0.5f, -0.9f, 0.5f, -0.5f, 0) +
           "5 -0.8 0.515625 0.1\n6 0 0.515625 0.1\n7 0.8 0.515625 0.1\n" + "layer rail " +
           layerColor + " doublesided\nlines\n2 5 6 7\n" + quadStrip() + tail;
}

bool yellowish(Rgb c) {
    return c.r > 200 && c.g > 200 && c.b < 40;
}

TEST_F(DrawTest, LineStripsAreDrawnWhenTheVertexArraysAreFull) {
    ASSERT_GT(open("rail.mod", railModel()), 0);
    ::testing::internal::CaptureStdout();
    while (mdlAddVertex(&r, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0) >= 0) {}
    frame();
    frame();
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(r.arrayUsed, r.arrayCapacity);
    EXPECT_TRUE(yellowish(glScenePixelAt(-0.6f, 0.515625f)))
        << describe(glScenePixelAt(-0.6f, 0.515625f));
    EXPECT_TRUE(yellowish(glScenePixelAt(0.6f, 0.515625f)));
    // The quad's strip did not fit: only the rail shows.
    EXPECT_TRUE(black(glScenePixelAt(0, -0.7f)));
}

TEST_F(DrawTest, LineStripsOfAModelWithoutStripsAreDrawn) {
    std::string text = "points\n1 -0.8 0.015625 0\n2 0.8 0.015625 0\n"
                       "layer rail 1 1 0 doublesided\nlines\n2 1 2\n";
    ASSERT_GT(open("rail.mod", text), 0);
    frame();
    frame();
    EXPECT_TRUE(yellowish(glScenePixelAt(0.3f, 0.015625f)));
}

// The current colour a line pass leaves behind: the last point's own colour
// with per-point colours, else the colour the layer pass set.
struct LineColorCase {
    const char *name;
    int vertexColors;
    float before[4];
    float after[4];
};

void PrintTo(const LineColorCase &c, std::ostream *os) {
    *os << c.name;
}

class LineStripColorTest : public DrawTest, public ::testing::WithParamInterface<LineColorCase> {};

TEST_P(LineStripColorTest, CurrentColourAfterTheLineStripsIsThePassOrTheLastPointColour) {
    const LineColorCase &c = GetParam();
    // Point 7, the rail's last, is blue; the others red.
    std::string colors = "colors\n5 255 0 0 255\n6 255 0 0 255\n7 0 0 255 128\n";
    std::string text = quadPoints(-0.5f, -0.9f, 0.5f, -0.5f, 0) +
                       "5 -0.8 0.515625 0.1\n6 0 0.515625 0.1\n7 0.8 0.515625 0.1\n" + colors +
                       "layer rail 0 1 0 doublesided\nlines\n2 5 6 7\n" + quadStrip();
    int id = open("rail.mod", text);
    ASSERT_GT(id, 0);
    frame();
    Model *model = mdlFindModel(&r, id);
    ASSERT_NE(model, nullptr);
    Layer *layer = (Layer *)nivoTableFirst(&model->layers, nullptr);
    ASSERT_NE(layer, nullptr);
    mdlSetColors(&r, c.vertexColors);
    glColor4fv(c.before);
    mdlDrawLineStrips(&r, model, layer);
    float current[4];
    glGetFloatv(GL_CURRENT_COLOR, current);
    for (int i = 0; i < 4; i++) EXPECT_NEAR(current[i], c.after[i], 1e-3) << "component " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Colours, LineStripColorTest,
    ::testing::Values(LineColorCase{"pointColours", 1, {0, 0, 0, 1}, {0, 0, 1, 128 / 255.0f}},
                      LineColorCase{"passColour", 0, {0, 0, 0, 0.5f}, {0, 0, 0, 0.5f}}),
    [](const ::testing::TestParamInfo<LineColorCase> &info) { return info.param.name; });

// ---- line blending ----------------------------------------------------------

TEST_F(DrawTest, BlackLinesStayBlackOverAnAdditivePass) {
    // A grey quad under a white additive reflection, crossed by a black rail
    // (no point colours) just in front of it. The additive pass leaves its
    // blend function behind; lines drawn with it would add black, that is
    // vanish into the surface.
    writeBytes(dir.at("white.tga"), tgaSolid(4, 4, 24, 255, 255, 255));
    mdlSetColors(&r, 0);
    std::string text =
        quadPoints(-0.8f, -0.8f, 0.8f, 0.8f, 0) + "5 -0.8 0.015625 0.1\n6 0.8 0.015625 0.1\n" +
        "layer shiny 1 1 1 doublesided\nlines\n2 5 6\n" + quadStrip() + "reflect white.tga 1 add\n";
    ASSERT_GT(open("shiny.mod", text), 0);
    frame();
    frame();
    Rgb surface = glScenePixelAt(0.3f, 0.4f), line = glScenePixelAt(0.3f, 0.015625f);
    EXPECT_GT(surface.r, 80) << describe(surface);
    EXPECT_TRUE(near(line, 0, 0, 0, 3)) << "surface " << describe(surface);
}

// The scene's transparent layers are not the overlay's: the overlay pass
// starts from an empty list, so it draws none of them again.
TEST_F(DrawTest, TheOverlayPassEmptiesTheTransparentList) {
    int id = open("glass.mod",
                  quadModel("glass", -0.5f, -0.5f, 0.5f, 0.5f, 0, 0, 0, 1, "transparency 0.5\n"));
    ASSERT_GT(id, 0) << mdlGetLastError();
    frame();
    EXPECT_EQ(mdlDrawSorted(&r), 0) << "a frame ends with the overlay pass";
    // The scene pass alone puts the layer off again.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    mdlDrawModel(&r, mdlFindModel(&r, id));
    EXPECT_EQ(mdlDrawSorted(&r), 2) << "the quad's layer waits in the list";
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    EXPECT_EQ(mdlDrawOverlayModels(&r), 0);
    glFinish();
    EXPECT_EQ(glSceneLitPixels(), 0);
    EXPECT_EQ(mdlDrawSorted(&r), 0) << "the list is empty after the overlay pass";
}

// With full children off, each child is drawn as the outline of its box in
// the point colour, under its link's placement, and so is every child of
// its own; the parent's own layers are drawn as ever.
TEST_F(DrawTest, ChildrenAsBoxesOutlineEachChildUnderItsPlacement) {
    writeText(dir.at("grand.mod"), quadModel("grand", -0.2f, -0.2f, 0.2f, 0.2f, 0, 1, 1, 1));
    writeText(dir.at("child.mod"), quadModel("child", -0.5f, -0.5f, 0.5f, 0.5f, 0, 1, 1, 1, "",
                                             "child grand 0 0.1 0 1 1 1 x0 y0 z0\n"));
    int id = open("parent.mod", quadModel("parent", -0.05f, -0.05f, 0.05f, 0.05f, 0, 1, 0, 0, "",
                                          "child child 0.3 0 0 1 1 1 x0 y0 z0\n"));
    ASSERT_GT(id, 0) << mdlGetLastError();
    r.fullChildren = 0;
    frame();
    auto yellow = [](Rgb c) { return c.r > 200 && c.g > 200 && c.b < 60; };
    // Along a row and a column through the boxes: the columns and rows at
    // which their edges stand, one pixel either way.
    auto edgesAlong = [&](bool row, float at) {
        std::vector<float> found;
        for (int i = 0; i < GL_SCENE_SIZE; i++) {
            float u = -1 + (i + 0.5f) * 2.0f / GL_SCENE_SIZE;
            if (yellow(row ? glScenePixelAt(u, at) : glScenePixelAt(at, u))) found.push_back(u);
        }
        return found;
    };
    auto has = [](const std::vector<float> &found, float edge) {
        for (float u : found)
            if (fabsf(u - edge) <= 2.0f / GL_SCENE_SIZE) return true;
        return false;
    };
    // The child's box spans x -0.2 to 0.8; the grandchild's, placed again
    // under the child's link, x 0.1 to 0.5 and y -0.1 to 0.3.
    std::vector<float> row = edgesAlong(true, 0.0f);
    for (float edge : {-0.2f, 0.1f, 0.5f, 0.8f}) EXPECT_TRUE(has(row, edge)) << "x " << edge;
    for (float u : row)
        EXPECT_TRUE(has({-0.2f, 0.1f, 0.5f, 0.8f}, u)) << "a line at x " << u << " where none is";
    std::vector<float> column = edgesAlong(false, 0.3f);
    for (float edge : {-0.5f, -0.1f, 0.3f, 0.5f}) EXPECT_TRUE(has(column, edge)) << "y " << edge;
    EXPECT_TRUE(black(glScenePixelAt(0.65f, -0.3f))) << "the child's own layer is not drawn";
    EXPECT_TRUE(reddish(glScenePixelAt(0, 0))) << describe(glScenePixelAt(0, 0));
}

// ---- allocation ----------------------------------------------------------------

TEST_F(DrawTest, FramesAfterTheFirstAllocateNothing) {
    // 40 transparent layers, a mirror layer with a reflection, line strips,
    // a child, normal lines: every part of the frame path.
    writeBytes(dir.at("sky.tga"), tgaSolid(4, 4, 24, 0, 0, 255));
    writeText(dir.at("leaf.mod"), quadModel("leaf", -0.1f, -0.1f, 0.1f, 0.1f, 0, 1, 0, 0));
    std::string text = quadPoints(-0.5f, -0.5f, 0.5f, 0.5f, 0) +
                       "5 -0.8 0.515625 0.1\n6 0.8 0.515625 0.1\n" +
                       "layer wing 1 1 1 doublesided mirror x\nlines\n2 5 6\n" + quadStrip() +
                       "reflect sky.tga 0.5\n";
    for (int i = 0; i < 40; i++)
        text += "layer glass" + std::to_string(i) + " 0 0 1 doublesided\ntransparency 0.5\n" +
                quadStrip();
    text += "child leaf 0.5 0.5 0 1 1 1 x0 y0 z0\n";
    ASSERT_GT(open("glass.mod", text), 0) << mdlGetLastError();
    mdlSetNormals(&r, 1);
    frame();
    frame(); // the normal lines are built in the first frame, drawn from the second
    size_t before = nivoAllocCount();
    for (int i = 0; i < 10; i++) frame();
    EXPECT_EQ(nivoAllocCount() - before, 0u);
    // What the frames drew: the wing's base and reflection passes and their
    // mirrored copies, the glass layers from the sorted pass, and the leaf.
    EXPECT_EQ(r.frameTriangles, 2 * (2 + 2) + 40 * 2 + 2);
    EXPECT_GT(glSceneLitPixels(), 0);
}

// ---- one call or one per strip -----------------------------------------------

struct VersionCase {
    const char *version;
    int atLeast14;
};

void PrintTo(const VersionCase &c, std::ostream *os) {
    *os << '"' << (c.version ? c.version : "(null)") << '"';
}

class GLVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(GLVersionTest, TellsWhetherTheContextHasOpenGL14) {
    EXPECT_EQ(mdlVersionAtLeast(GetParam().version, 1, 4), GetParam().atLeast14);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, GLVersionTest,
    ::testing::Values(VersionCase{"1.1", 0}, VersionCase{"1.3.1 Vendor 7", 0},
                      VersionCase{"1.4", 1}, VersionCase{"1.5.0 Driver 410.78", 1},
                      VersionCase{"2.1 Mesa 20.3.5", 1},
                      VersionCase{"4.5 (Compatibility Profile) Mesa 23.2.1", 1},
                      VersionCase{"10.0", 1}, VersionCase{"0.9", 0}, VersionCase{"", 0},
                      VersionCase{"Mesa", 0}, VersionCase{"1", 0}, VersionCase{"1.", 0},
                      VersionCase{nullptr, 0}));

TEST_F(DrawTest, TheContextIsCheckedForOneCallPerLayerPass) {
    ASSERT_GT(open("red.mod", quadModel("red", -0.5f, -0.5f, 0.5f, 0.5f, 0, 1, 0, 0)), 0);
    frame();
    EXPECT_EQ(r.multiDraw, mdlVersionAtLeast((const char *)glGetString(GL_VERSION), 1, 4) ? 1 : 0);
    EXPECT_TRUE(reddish(glScenePixelAt(0, 0)));
}

// ---- sphere coordinates ----------------------------------------------------------

// The eye half a unit in front of the plane z = 0: row 3 of projection x
// modelview is (0, 0, -1, 0.5), whose plain sum is negative while every
// point in front of the eye has a positive w of its own.
TEST_F(DrawTest, SphereDirectionsUseEachVertexsOwnW) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(30, 1, 0.1, 100);
    glTranslatef(0, 0, -0.5f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const float positions[] = {0.3f, 0.2f, 0, -0.1f, 0.4f, -2, 0.2f, -0.3f, 0.3f, 0.5f, 0.5f, 1};
    const int count = 4;
    std::vector<float> normals;
    for (int i = 0; i < count; i++) normals.insert(normals.end(), {0.0f, 0.0f, 1.0f});
    float pg[16];
    glGetFloatv(GL_PROJECTION_MATRIX, pg); // column order; the modelview is the identity
    double sharedW = (double)pg[3] + pg[7] + pg[11] + pg[15];
    ASSERT_LT(sharedW, 0.0);
    float *c = mdlEnvMapCoordsArray(&r, positions, normals.data(), count, 0);
    int differ = 0;
    for (int i = 0; i < count; i++) {
        const float *p = positions + 3 * i;
        double x = pg[0] * p[0] + pg[4] * p[1] + pg[8] * p[2] + pg[12];
        double y = pg[1] * p[0] + pg[5] * p[1] + pg[9] * p[2] + pg[13];
        double w = pg[3] * p[0] + pg[7] * p[1] + pg[11] * p[2] + pg[15];
        double dx = x / w, dy = y / w, length = sqrt(dx * dx + dy * dy);
        double sx = x / sharedW, sy = y / sharedW, sharedLength = sqrt(sx * sx + sy * sy);
        double u = 1.5 + 0.375 * 0.0 + 0.125 * dx / length;
        double v = 1.5 - (0.375 * 0.0 + 0.125 * dy / length);
        double sharedU = 1.5 + 0.125 * sx / sharedLength;
        differ += fabs(sharedU - u) > 1e-3;
        EXPECT_NEAR(c[3 * i], u, 1e-5) << "vertex " << i << ", w " << w;
        EXPECT_NEAR(c[3 * i + 1], v, 1e-5) << "vertex " << i << ", w " << w;
    }
    // Three of the points lie in front of the eye, where one shared w turns
    // their directions round; the last lies behind it.
    EXPECT_EQ(differ, 3);
}

} // namespace
