// Image slots that show the same pixels share one OpenGL texture: the same
// cached picture, the same colour-keyed or alpha-merged copy of it, the same
// six cube faces. It is uploaded once, outlives the closing of all but its
// last model, and is deleted with that one; a slot whose layer is removed
// gives its share back. A picture in another form (keyed, merged, a normal
// map, cube faces) is another texture. What is drawn stays what each slot
// drew with a texture to itself.
#include "model_text.h"
#include "render/render_local.h"

#include "tests/support/gl_scene.h"
#include "tests/support/pixel_check.h"
#include "tests/support/testfs.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// A 2x2 picture, top row first: red, green / blue, white.
std::vector<unsigned char> fourTexels() {
    return tgaBytes(2, 2, 24, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
}

const char *const faceNames[] = {"right", "left", "back", "front", "top", "bottom"};

// A quad spanning x0..x1 over most of the view's height, in a layer of its
// own: points numbered from first, then the layer, the strip and tail.
std::string quadLayer(const char *name, float x0, float x1, int first, const std::string &tail) {
    return quadPoints(x0, -0.8f, x1, 0.8f, 0, first) + "layer " + name + " 1 1 1 doublesided\n" +
           quadStrip(first) + tail;
}

struct TextureShareTest : ::testing::Test {
    Renderer r{};
    TestDir dir;

    void SetUp() override {
        if (!glSceneStart(&r)) GTEST_SKIP() << "no X display for an OpenGL context";
        mdlSetLighting(&r, 0); // texels exactly as stored
        writeBytes(dir.at("four.tga"), fourTexels());
        writeBytes(dir.at("grey.tga"), tgaSolid(2, 2, 24, 128, 128, 128));
        for (const char *face : faceNames) {
            // Each face of its own colour, so a face drawn for another shows.
            unsigned char c = (unsigned char)(40 * (&face - faceNames));
            for (const char *sky : {"sky_", "other_sky_"})
                writeBytes(dir.at(std::string(sky) + face + ".tga"),
                           tgaSolid(8, 8, 24, c, 90, 200));
        }
        // The same pixels under other names: pictures the cache holds apart.
        writeBytes(dir.at("other_four.tga"), fourTexels());
        writeBytes(dir.at("other_grey.tga"), tgaSolid(2, 2, 24, 128, 128, 128));
    }
    void TearDown() override { mdlShutdown(&r); }

    int open(const std::string &name, const std::string &text) {
        writeText(dir.at(name), text);
        std::string folder = dir.path + "/";
        return mdlOpenModel(&r, dir.at(name).c_str(), 0, folder.c_str());
    }
    // Texture-name entry j of slot 1 of a layer; 0 when it has none.
    GLuint nameOf(int id, const char *layer, int j = 0) {
        Model *m = mdlFindModel(&r, id);
        Layer *l = m ? (Layer *)nivoTableFind(&m->layers, layer) : nullptr;
        Image *image = l ? (Image *)nivoTableFind(&l->images, 1) : nullptr;
        if (!image || image->textureNames == MDL_NO_TEXTURES || !image->textureNames) return 0;
        return image->textureNames[j];
    }
    std::vector<unsigned char> frame() {
        glSceneDraw(&r);
        std::vector<unsigned char> rgb(GL_SCENE_SIZE * GL_SCENE_SIZE * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, GL_SCENE_SIZE, GL_SCENE_SIZE, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        return rgb;
    }
};

// The four texels of the picture on a quad spanning x0..x1 (y -0.8..0.8).
void expectFourTexels(float x0, float x1) {
    float left = x0 + (x1 - x0) * 0.25f, right = x0 + (x1 - x0) * 0.75f;
    EXPECT_TRUE(near(glScenePixelAt(left, 0.4f), 255, 0, 0, 3));
    EXPECT_TRUE(near(glScenePixelAt(right, 0.4f), 0, 255, 0, 3));
    EXPECT_TRUE(near(glScenePixelAt(left, -0.4f), 0, 0, 255, 3));
    EXPECT_TRUE(near(glScenePixelAt(right, -0.4f), 255, 255, 255, 3));
}

TEST_F(TextureShareTest, LayersNamingOnePictureShareOneTextureUploadedOnce) {
    int id = open("two.mod", quadLayer("left", -0.9f, -0.1f, 1, "image 1 four.tga decal x y\n") +
                                 quadLayer("right", 0.1f, 0.9f, 5, "image 1 four.tga decal x y\n"));
    ASSERT_GT(id, 0) << mdlGetLastError();
    frame();
    EXPECT_EQ(r.frameUploads, 1);
    GLuint left = nameOf(id, "left"), right = nameOf(id, "right");
    EXPECT_NE(left, 0u);
    EXPECT_EQ(left, right);
    EXPECT_TRUE(glIsTexture(left));
    expectFourTexels(-0.9f, -0.1f);
    expectFourTexels(0.1f, 0.9f);
}

// A decal (nearest texels) and a smooth image (linear) of one picture share
// its texture; each still draws what it draws with a texture of its own, in
// both orders and from the second frame on.
class FilterShareTest : public TextureShareTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FilterShareTest, EachSlotDrawsWhatItDrawsAlone) {
    const char *first = GetParam() ? "decal" : "smooth", *second = GetParam() ? "smooth" : "decal";
    std::string leftLayer =
        quadLayer("left", -0.9f, -0.1f, 1, std::string("image 1 four.tga ") + first + " x y\n");
    std::string rightLayer =
        quadLayer("right", 0.1f, 0.9f, 5, std::string("image 1 four.tga ") + second + " x y\n");
    int alone = open("left.mod", leftLayer);
    ASSERT_GT(alone, 0) << mdlGetLastError();
    frame();
    std::vector<unsigned char> leftAlone = frame();
    mdlCloseModel(&r, alone);
    alone = open("right.mod", rightLayer);
    ASSERT_GT(alone, 0);
    frame();
    std::vector<unsigned char> rightAlone = frame();
    mdlCloseModel(&r, alone);

    int both = open("both.mod", leftLayer + rightLayer);
    ASSERT_GT(both, 0);
    frame();
    EXPECT_EQ(r.frameUploads, 1);
    ASSERT_EQ(nameOf(both, "left"), nameOf(both, "right"));
    std::vector<unsigned char> together = frame();
    int lit = 0, differ = 0;
    for (int y = 0; y < GL_SCENE_SIZE; y++)
        for (int x = 0; x < GL_SCENE_SIZE; x++) {
            size_t i = ((size_t)y * GL_SCENE_SIZE + x) * 3;
            const std::vector<unsigned char> &alonePicture =
                x < GL_SCENE_SIZE / 2 ? leftAlone : rightAlone;
            lit += together[i] || together[i + 1] || together[i + 2];
            differ += memcmp(&together[i], &alonePicture[i], 3) != 0;
        }
    EXPECT_GT(lit, GL_SCENE_SIZE * GL_SCENE_SIZE / 2);
    EXPECT_EQ(differ, 0);
    // The smooth half blends its texels: its middle is none of them.
    float smoothMiddle = GetParam() ? 0.5f : -0.5f;
    Rgb mid = glScenePixelAt(smoothMiddle, 0.0f);
    EXPECT_FALSE(near(mid, 255, 0, 0, 40) || near(mid, 0, 255, 0, 40) || near(mid, 0, 0, 255, 40) ||
                 near(mid, 255, 255, 255, 40))
        << describe(mid);
    expectFourTexels(GetParam() ? -0.9f : 0.1f, GetParam() ? -0.1f : 0.9f);
}

INSTANTIATE_TEST_SUITE_P(DecalFirstOrSmoothFirst, FilterShareTest, ::testing::Bool());

// Two models, each a quad of the picture (left and right of the centre),
// drawn once; the name they share, 0 when they do not.
GLuint openSharingPair(TextureShareTest *t, int *a, int *b) {
    *a = t->open("a.mod", quadLayer("face", -0.9f, -0.1f, 1, "image 1 four.tga decal x y\n"));
    *b = t->open("b.mod", quadLayer("face", 0.1f, 0.9f, 1, "image 1 four.tga decal x y\n"));
    if (*a <= 0 || *b <= 0) return 0;
    t->frame();
    EXPECT_EQ(t->r.frameUploads, 1);
    GLuint shared = t->nameOf(*a, "face");
    return shared && t->nameOf(*b, "face") == shared && glIsTexture(shared) ? shared : 0;
}

TEST_F(TextureShareTest, ClosingOneModelKeepsTheSharedTextureForTheOtherAndTheLastDeletesIt) {
    int a, b;
    GLuint shared = openSharingPair(this, &a, &b);
    ASSERT_NE(shared, 0u);

    EXPECT_EQ(mdlCloseModel(&r, a), 1);
    EXPECT_TRUE(glIsTexture(shared));
    frame();
    EXPECT_EQ(r.frameUploads, 0);
    expectFourTexels(0.1f, 0.9f);
    EXPECT_TRUE(near(glScenePixelAt(-0.5f, 0.0f), 0, 0, 0, 0)) << "the closed model is not drawn";

    EXPECT_EQ(mdlCloseModel(&r, b), 1);
    EXPECT_FALSE(glIsTexture(shared));
    EXPECT_EQ(nivoTableCount(&r.sharedTextures), 0);

    // The picture is read and uploaded anew for the next model.
    int again = open("b.mod", quadLayer("face", 0.1f, 0.9f, 1, "image 1 four.tga decal x y\n"));
    ASSERT_GT(again, 0);
    frame();
    EXPECT_EQ(r.frameUploads, 1);
    EXPECT_TRUE(glIsTexture(nameOf(again, "face")));
    expectFourTexels(0.1f, 0.9f);
}

TEST_F(TextureShareTest, ResetDeletesTheSharedTexture) {
    int a, b;
    GLuint shared = openSharingPair(this, &a, &b);
    ASSERT_NE(shared, 0u);
    mdlReset(&r, 0);
    EXPECT_FALSE(glIsTexture(shared));
    EXPECT_EQ(nivoTableCount(&r.sharedTextures), 0);
}

// Two layers naming one picture file: a plain one, and one whose slot shows
// it as it is (shares) or in a form of its own (does not).
struct OwnCase {
    const char *name;
    const char *plainLines, *otherLines;
    bool shares; // whether the second layer's texture is the first one's
};

void PrintTo(const OwnCase &c, std::ostream *os) {
    *os << c.name;
}

class OwnTextureTest : public TextureShareTest, public ::testing::WithParamInterface<OwnCase> {};

TEST_P(OwnTextureTest, OnlySlotsShowingTheCachedPixelsAsTheyAreShare) {
    int id = open("own.mod", quadLayer("plain", -0.9f, -0.1f, 1, GetParam().plainLines) +
                                 quadLayer("other", 0.1f, 0.9f, 5, GetParam().otherLines));
    ASSERT_GT(id, 0) << mdlGetLastError();
    frame();
    GLuint a = nameOf(id, "plain"), b = nameOf(id, "other");
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_TRUE(glIsTexture(a));
    EXPECT_TRUE(glIsTexture(b));
    EXPECT_EQ(a == b, GetParam().shares);
    EXPECT_EQ(r.frameUploads, GetParam().shares ? 1 : 2);
    mdlCloseModel(&r, id);
    EXPECT_FALSE(glIsTexture(a));
    EXPECT_FALSE(glIsTexture(b));
    EXPECT_EQ(nivoTableCount(&r.sharedTextures), 0);
}

const char *const plainFour = "image 1 four.tga smooth x y\n";
const char *const normalFour = "image 1 four.tga normal\n";

INSTANTIATE_TEST_SUITE_P(
    Forms, OwnTextureTest,
    ::testing::Values(OwnCase{"ColourKey", plainFour,
                              "image 1 four.tga smooth x y\ninvisible 255 0 0 1\n", false},
                      OwnCase{"KeyBeforeThePicture", plainFour,
                              "invisible 255 0 0 1\nimage 1 four.tga smooth x y\n", false},
                      OwnCase{"AlphaPicture", plainFour,
                              "image 1 four.tga smooth x y\nimage 1 grey.tga alpha\n", false},
                      OwnCase{"NormalMap", plainFour, normalFour, false},
                      OwnCase{"CubeMapOfAPlainFace", "image 1 sky_front.tga smooth x y\n",
                              "image 1 sky cubemap\n", false},
                      OwnCase{"TwoNormalMaps", normalFour, normalFour, true},
                      OwnCase{"DecalAndSmooth", plainFour, "image 1 four.tga decal x y\n", true}),
    [](const ::testing::TestParamInfo<OwnCase> &info) { return std::string(info.param.name); });

TEST_F(TextureShareTest, MirrorPictureSharesTheTextureOfThePlainPicture) {
    int id =
        open("mirror.mod",
             quadPoints(0.1f, -0.8f, 0.9f, 0.8f, 0) + "layer wing 1 1 1 doublesided mirror x\n" +
                 quadStrip() + "image 1 grey.tga decal x y\nmirrorimage four.tga\n" +
                 quadLayer("plain", -0.05f, 0.05f, 5, "image 1 four.tga decal x y\n"));
    ASSERT_GT(id, 0) << mdlGetLastError();
    frame();
    GLuint mirror = nameOf(id, "wing", 1), plain = nameOf(id, "plain");
    ASSERT_NE(mirror, 0u);
    EXPECT_EQ(mirror, plain);
    EXPECT_NE(nameOf(id, "wing", 0), plain);
    EXPECT_EQ(r.frameUploads, 2);
    mdlCloseModel(&r, id);
    EXPECT_FALSE(glIsTexture(plain));
}

// Two models showing one picture in the same form: a colour key, an alpha
// picture, a cube map. They share the copy and its texture, uploaded once,
// and the frame is byte for byte the frame of two models showing the same
// pixels from files of their own (which the cache holds apart).
struct CopyCase {
    const char *name;
    const char *lines; // the slot's lines; %s: the name prefix of its files
    bool copied;       // the slot holds a copy of its picture (rgba)
};

void PrintTo(const CopyCase &c, std::ostream *os) {
    *os << c.name;
}

class SharedCopyTest : public TextureShareTest, public ::testing::WithParamInterface<CopyCase> {
  public:
    std::string slot(const char *prefix) {
        char lines[256];
        snprintf(lines, sizeof lines, GetParam().lines, prefix, prefix);
        return lines;
    }
    Image *slotOf(int id) {
        Model *m = mdlFindModel(&r, id);
        Layer *l = (Layer *)nivoTableFind(&m->layers, "face");
        return (Image *)nivoTableFind(&l->images, 1);
    }
};

TEST_P(SharedCopyTest, ModelsShowingOnePictureInOneFormShareItsCopyAndTexture) {
    // The frame before sharing: each model with files of its own.
    int a = open("a.mod", quadLayer("face", -0.9f, -0.1f, 1, slot("")));
    int b = open("b.mod", quadLayer("face", 0.1f, 0.9f, 1, slot("other_")));
    ASSERT_GT(a, 0) << mdlGetLastError();
    ASSERT_GT(b, 0) << mdlGetLastError();
    frame();
    EXPECT_EQ(r.frameUploads, 2);
    std::vector<unsigned char> apart = frame();
    mdlReset(&r, 0);

    a = open("a.mod", quadLayer("face", -0.9f, -0.1f, 1, slot("")));
    b = open("b2.mod", quadLayer("face", 0.1f, 0.9f, 1, slot("")));
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    if (GetParam().copied) {
        ASSERT_NE(slotOf(a)->main.rgba, nullptr);
        EXPECT_EQ(slotOf(a)->main.rgba, slotOf(b)->main.rgba) << "one copy for both";
    }
    frame();
    EXPECT_EQ(r.frameUploads, 1);
    GLuint shared = nameOf(a, "face");
    ASSERT_NE(shared, 0u);
    EXPECT_EQ(nameOf(b, "face"), shared);
    std::vector<unsigned char> together = frame();
    EXPECT_EQ(together, apart) << "sharing changed what was drawn";
    int lit = 0;
    for (size_t i = 0; i < together.size(); i++) lit += together[i] != 0;
    EXPECT_GT(lit, (int)together.size() / 4);

    // The copy and the texture go with their last user.
    unsigned char *copy = slotOf(b)->main.rgba;
    EXPECT_EQ(mdlCloseModel(&r, a), 1);
    EXPECT_TRUE(glIsTexture(shared));
    EXPECT_EQ(slotOf(b)->main.rgba, copy);
    EXPECT_EQ(mdlCloseModel(&r, b), 1);
    EXPECT_FALSE(glIsTexture(shared));
    EXPECT_EQ(nivoTableCount(&r.sharedTextures), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SharedCopyTest,
    ::testing::Values(
        CopyCase{"ColourKey", "image 1 %sfour.tga smooth x y\ninvisible 255 0 0 1\n", true},
        CopyCase{"KeyBeforeThePicture", "invisible 0 0 255 1\nimage 1 %sfour.tga decal x y\n",
                 true},
        CopyCase{"AlphaPicture", "image 1 %sfour.tga smooth x y\nimage 1 %sgrey.tga alpha\n", true},
        CopyCase{"CubeMap", "image 1 %ssky cubemap\n", false}),
    [](const ::testing::TestParamInfo<CopyCase> &info) { return std::string(info.param.name); });

// Another key is another copy and another texture.
TEST_F(TextureShareTest, PicturesUnderOtherKeysKeepTheirOwnCopies) {
    int a = open("a.mod", quadLayer("face", -0.9f, -0.1f, 1,
                                    "image 1 four.tga smooth x y\ninvisible 255 0 0 1\n"));
    int b = open("b.mod", quadLayer("face", 0.1f, 0.9f, 1,
                                    "image 1 four.tga smooth x y\ninvisible 0 255 0 1\n"));
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    frame();
    EXPECT_EQ(r.frameUploads, 2);
    EXPECT_NE(nameOf(a, "face"), nameOf(b, "face"));
    // Red is keyed out on the left only, green on the right only.
    Rgb left = glScenePixelAt(-0.7f, 0.4f), right = glScenePixelAt(0.7f, 0.4f);
    EXPECT_FALSE(near(left, 255, 0, 0, 40)) << describe(left);
    EXPECT_FALSE(near(right, 0, 255, 0, 40)) << describe(right);
}

// A layer removed from a drawn model gives back what its slots hold of the
// renderer: its own texture is deleted, a shared one loses a user, and no
// texture stays behind for a later picture to take.
TEST_F(TextureShareTest, RemovingALayerGivesItsTexturesBack) {
    int a = open("a.mod", quadLayer("face", -0.9f, -0.1f, 1, "image 1 four.tga decal x y\n") +
                              quadLayer("keyed", -0.05f, 0.05f, 5,
                                        "image 1 grey.tga smooth x y\ninvisible 0 0 0 1\n"));
    int b = open("b.mod", quadLayer("face", 0.1f, 0.9f, 1, "image 1 four.tga decal x y\n"));
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    frame();
    GLuint shared = nameOf(a, "face"), own = nameOf(a, "keyed");
    ASSERT_NE(shared, 0u);
    ASSERT_NE(own, 0u);
    ASSERT_EQ(nameOf(b, "face"), shared);
    Model *m = mdlFindModel(&r, a);
    EXPECT_EQ(mdlRemoveLayer(m, "keyed"), 1);
    EXPECT_FALSE(glIsTexture(own));
    EXPECT_EQ(mdlRemoveLayer(m, "face"), 1);
    EXPECT_TRUE(glIsTexture(shared)) << "the other model still shows it";
    frame();
    EXPECT_EQ(r.frameUploads, 0);
    expectFourTexels(0.1f, 0.9f);
    EXPECT_EQ(mdlCloseModel(&r, b), 1);
    EXPECT_FALSE(glIsTexture(shared));
    EXPECT_EQ(nivoTableCount(&r.sharedTextures), 0);
}

} // namespace
