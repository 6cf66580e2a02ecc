// Open, draw and close cycles give back everything: every texture name made
// for a model is deleted when it closes, and the leak checker this program
// is linked with finds no block left behind at exit.
#include "model_text.h"
#include "render/render_local.h"

#include "tests/support/gl_scene.h"
#include "tests/support/testfs.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Every texture name that the model's image slots hold.
void collectNames(Model *model, std::vector<GLuint> &names) {
    for (Layer *layer = (Layer *)nivoTableFirst(&model->layers, nullptr); layer;
         layer = (Layer *)nivoTableNext(&model->layers, nullptr))
        for (Image *image = (Image *)nivoTableFirst(&layer->images, nullptr); image;
             image = (Image *)nivoTableNext(&layer->images, nullptr)) {
            if (image->textureNames == MDL_NO_TEXTURES || !image->textureNames) continue;
            for (int i = 0; i < MDL_TEXTURE_NAMES; i++)
                if (image->textureNames[i]) names.push_back(image->textureNames[i]);
        }
    for (ChildLink *link = (ChildLink *)nivoTableFirst(&model->children, nullptr); link;
         link = (ChildLink *)nivoTableNext(&model->children, nullptr))
        if (link->model) collectNames(link->model, names);
}

struct LeakTest : ::testing::Test {
    Renderer r{};
    TestDir dir;

    void SetUp() override {
        if (!glSceneStart(&r)) GTEST_SKIP() << "no X display for an OpenGL context";
        writeBytes(dir.at("wood.tga"), tgaSolid(8, 8, 24, 160, 100, 40));
        writeBytes(dir.at("back.tga"), tgaSolid(8, 8, 24, 40, 100, 160));
        writeBytes(dir.at("keyed.tga"), tgaSolid(8, 8, 32, 255, 0, 255));
        const char *faces[] = {"right", "left", "back", "front", "top", "bottom"};
        for (const char *face : faces)
            writeBytes(dir.at(std::string("sky_") + face + ".tga"), tgaSolid(8, 8, 24, 0, 0, 200));
        // A mirror layer with a decal, its mirror picture, a keyed image and a
        // cube map; a transparent layer; and a child with its own picture.
        std::string leaf = quadModel("leaf", -0.2f, -0.2f, 0.2f, 0.2f, 0, 1, 1, 1, "",
                                     "image 1 wood.tga smooth x y\n");
        writeText(dir.at("leaf.mod"), leaf);
        std::string text = quadPoints(0.1f, -0.5f, 0.6f, 0.5f, 0) +
                           "layer wing 1 1 1 doublesided mirror x\n" + quadStrip() +
                           "image 1 wood.tga decal x y\nmirrorimage back.tga\n"
                           "image 2 keyed.tga smooth x y 0.5\ninvisible 255 0 255 2\n"
                           "image 3 sky cubemap 0.5\n" +
                           quadPoints(-0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 5) +
                           "layer glass 0 0 1 doublesided\ntransparency 0.5\n" + quadStrip(5) +
                           "lines\n2 5 6 8 7\n" + "child leaf 0 0 -1 1 1 1 0 0 0\n";
        writeText(dir.at("kit.mod"), text);
    }
    void TearDown() override { mdlShutdown(&r); }

    int open(const char *name) {
        std::string folder = dir.path + "/";
        return mdlOpenModel(&r, dir.at(name).c_str(), 0, folder.c_str());
    }
};

TEST_F(LeakTest, EveryTextureNameIsDeletedWhenItsModelCloses) {
    mdlSetNormals(&r, 1);
    mdlSetPoints(&r, 1);
    for (int cycle = 0; cycle < 20; cycle++) {
        int id = open("kit.mod");
        ASSERT_GT(id, 0) << mdlGetLastError();
        glSceneDraw(&r);
        glSceneDraw(&r);
        std::vector<GLuint> names;
        collectNames(mdlFindModel(&r, id), names);
        // Main and mirror pictures of slot 1, slot 2, the cube map, the child's.
        ASSERT_EQ(names.size(), 5u);
        for (GLuint name : names) EXPECT_TRUE(glIsTexture(name));
        if (cycle % 2)
            EXPECT_EQ(mdlCloseModel(&r, id), 1);
        else
            mdlReset(&r, 0);
        for (GLuint name : names) EXPECT_FALSE(glIsTexture(name)) << "texture " << name;
    }
}

TEST_F(LeakTest, ModelsThatFailToLoadLeaveNothingBehind) {
    writeText(dir.at("broken.mod"), "points\n1 0 0 0\nlayer l 1 1 1 doublesided\n"
                                    "image 1 missing.tga decal x y\n");
    for (int cycle = 0; cycle < 10; cycle++) EXPECT_EQ(open("broken.mod"), 0);
    EXPECT_EQ(nivoTableCount(&r.models), 0);
}

} // namespace
