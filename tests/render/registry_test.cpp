// The renderer's bookkeeping without drawing: registry, placements, scene
// size, options, array sizes and limits, normal lines and depth buckets.
#include "model_text.h"
#include "render/render_local.h"

#include "tests/support/testfs.h"

#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

namespace {

// Each test gets its own renderer and its own directory, so ids, counts and array sizes start from
// the same state every time. No OpenGL context is made here, so what the tests check is
// bookkeeping: model files are written as text, opened through the renderer, and its fields and
// tables are then read directly. Tests may end with models still open, because TearDown shuts the
// renderer down after each of them.
struct RendererTest : ::testing::Test {
    Renderer r{};
    TestDir dir;
    std::string initOutput;

    // Standard output is captured around mdlInit alone. The line it prints is kept in initOutput
    // for the first test, and later tests can start a capture of their own.
    void SetUp() override {
        ::testing::internal::CaptureStdout();
        mdlInit(&r);
        initOutput = ::testing::internal::GetCapturedStdout();
    }
    void TearDown() override { mdlShutdown(&r); }

    std::string write(const std::string &name, const std::string &text) {
        writeText(dir.at(name), text);
        return dir.at(name);
    }
    // Writes the file, then opens it with the test directory as the folder, trailing slash
    // included, so a model can name a child or picture written beside it. Returns the model's id,
    // or 0 when the load fails.
    int open(const std::string &name, const std::string &text) {
        std::string folder = dir.path + "/";
        return mdlOpenModel(&r, write(name, text).c_str(), 0, folder.c_str());
    }
};

TEST_F(RendererTest, InitLeavesAnEmptyRendererWithItsDefaults) {
    EXPECT_EQ(initOutput, "Rendering with OpenGL (direct mode)\n");
    EXPECT_EQ(nivoTableCount(&r.models), 0);
    EXPECT_FLOAT_EQ(mdlSceneSize(&r), 100.0f);
    EXPECT_FLOAT_EQ(r.pointColor[0], 1.0f);
    EXPECT_FLOAT_EQ(r.pointColor[1], 1.0f);
    EXPECT_FLOAT_EQ(r.pointColor[2], 0.0f);
    EXPECT_FLOAT_EQ(r.pointColor[3], 1.0f);
    EXPECT_EQ(r.selectedId, 0);
    EXPECT_EQ(r.arrayPositions, nullptr);
    // The two arrays are matched by position, so a new option must go into both at the same index.
    // A failure reports only that index: "option 5" is normals, expected 0, and "option 16" is
    // level, expected 1.
    const int expected[21] = {0, 0, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 0, 0, 0, 1, 1, 1, 1, 0, 1};
    const int actual[21] = {
        r.wireframe,    r.points,        r.triangles, r.mirror,       r.textures, r.normals,
        r.transparency, r.showBackFaces, r.lighting,  r.optionA,      r.optionB,  r.optionC,
        r.vertexColors, r.pointNumbers,  r.optionD,   r.fullChildren, r.level,    r.reflect,
        r.lines,        r.immediateMode, r.noCubeMap};
    for (int i = 0; i < 21; i++) EXPECT_EQ(actual[i], expected[i]) << "option " << i;
}

// Pairs a setter with the member it must write, so one test body can serve every plain on/off
// option.
struct Setter {
    void (*set)(Renderer *, int);
    int Renderer::*field;
};

class OptionSetterTest : public RendererTest, public ::testing::WithParamInterface<Setter> {};

TEST_P(OptionSetterTest, StoresTheValueUnchanged) {
    Setter s = GetParam();
    // 7 is neither 0 nor 1, so a setter that reduced its argument to a truth value would fail
    // here.
    s.set(&r, 7);
    EXPECT_EQ(r.*s.field, 7);
    s.set(&r, 0);
    EXPECT_EQ(r.*s.field, 0);
    s.set(nullptr, 1); // does nothing
}

// mdlSetLevel is not in this list because it clamps: it would store 6 for the 7 the test passes.
// It has its own test below.
INSTANTIATE_TEST_SUITE_P(
    EveryOption, OptionSetterTest,
    ::testing::Values(
        Setter{mdlSetWireframe, &Renderer::wireframe}, Setter{mdlSetPoints, &Renderer::points},
        Setter{mdlSetTriangles, &Renderer::triangles},
        Setter{mdlSetImmediateMode, &Renderer::immediateMode},
        Setter{mdlSetMirror, &Renderer::mirror}, Setter{mdlSetTextures, &Renderer::textures},
        Setter{mdlSetNormals, &Renderer::normals},
        Setter{mdlSetTransparency, &Renderer::transparency},
        Setter{mdlSetShowBackFaces, &Renderer::showBackFaces},
        Setter{mdlSetLighting, &Renderer::lighting}, Setter{mdlSetOptionA, &Renderer::optionA},
        Setter{mdlSetOptionB, &Renderer::optionB}, Setter{mdlSetOptionC, &Renderer::optionC},
        Setter{mdlSetOptionD, &Renderer::optionD}, Setter{mdlSetReflect, &Renderer::reflect},
        Setter{mdlSetLines, &Renderer::lines}, Setter{mdlSetColors, &Renderer::vertexColors},
        Setter{mdlSetPointNumbers, &Renderer::pointNumbers}));

TEST_F(RendererTest, LevelIsClampedToZeroToSix) {
    mdlSetLevel(&r, -3);
    EXPECT_EQ(r.level, 0);
    mdlSetLevel(&r, 9);
    EXPECT_EQ(r.level, 6);
    mdlSetLevel(&r, 4);
    EXPECT_EQ(r.level, 4);
}

// The second argument of mdlReset decides about the options: 0 leaves them as the user set them, 1
// puts the defaults back.
TEST_F(RendererTest, ResetWithoutDefaultsKeepsTheOptions) {
    mdlSetWireframe(&r, 1);
    mdlSetColors(&r, 1);
    mdlReset(&r, 0);
    EXPECT_EQ(r.wireframe, 1);
    EXPECT_EQ(r.vertexColors, 1);
    mdlReset(&r, 1);
    EXPECT_EQ(r.wireframe, 0);
    EXPECT_EQ(r.vertexColors, 0);
}

TEST_F(RendererTest, ResetClosesEveryModelAndKeepsTheDragState) {
    int id = open("a.mod", quadModel("a", 0, 0, 1, 1, 0, 1, 0, 0));
    ASSERT_GT(id, 0);
    mdlSelect(&r, id);
    mdlSetDragOrigin(&r, 1, 2, 3);
    // 500 differs from the default of 100, so the last check shows that the reset restored the
    // scene size, while the drag origin set just before is kept.
    mdlSetSceneSize(&r, 500.0f);
    mdlReset(&r, 0);
    EXPECT_EQ(mdlFindModel(&r, id), nullptr);
    EXPECT_EQ(nivoTableCount(&r.instances), 0);
    EXPECT_EQ(r.selectedId, 0);
    EXPECT_FLOAT_EQ(r.dragOrigin[1], 2.0f);
    EXPECT_FLOAT_EQ(mdlSceneSize(&r), 100.0f);
}

TEST_F(RendererTest, OpenRegistersTheModelWithAFreshPlacement) {
    int id = open("part.mod", quadModel("p", 0, 0, 1, 1, 0, 1, 0, 0));
    ASSERT_GT(id, 0);
    Model *m = mdlFindModel(&r, id);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->id, id);
    // The placement is a separate record with the same id as its model. It starts as identity:
    // scale 1, translation 0, and normal lines marked as still to be built.
    ModelInstance *inst = mdlGetInstance(&r, m);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->id, id);
    EXPECT_EQ(inst->lighting, 1);
    EXPECT_FLOAT_EQ(inst->scale[2], 1.0f);
    EXPECT_FLOAT_EQ(inst->translation[0], 0.0f);
    for (int i = 0; i < 16; i++) EXPECT_FLOAT_EQ(inst->matrix[i], nivoIdentity[i]);
    EXPECT_EQ(inst->normalLinesDirty, 1);
    // Id 0 stands for "no model", which is why the open functions can return it for failure.
    EXPECT_EQ(mdlFindModel(&r, 0), nullptr);
    EXPECT_EQ(mdlFindModel(&r, id + 1000), nullptr);
}

TEST_F(RendererTest, FailedOpenChangesNothing) {
    int id = open("part.mod", quadModel("p", 0, 0, 1, 1, 0, 1, 0, 0));
    ASSERT_GT(id, 0);
    // A successful load resizes the vertex arrays, so the test notes their address and capacity
    // first. The scene size is set away from its default of 100 so that an unwanted reset would
    // show.
    mdlSetSceneSize(&r, 250.0f);
    float *positions = r.arrayPositions;
    int capacity = r.arrayCapacity;
    std::string missing = dir.at("missing.mod");
    EXPECT_EQ(mdlOpenModel(&r, missing.c_str(), 0, nullptr), 0);
    EXPECT_EQ(nivoTableCount(&r.models), 1);
    // Comparing the pointer, not just the capacity, also catches arrays that were freed and
    // allocated again at the same size but another address.
    EXPECT_EQ(r.arrayPositions, positions);
    EXPECT_EQ(r.arrayCapacity, capacity);
    EXPECT_FLOAT_EQ(mdlSceneSize(&r), 250.0f);
    EXPECT_STREQ(r.statusText, "Load failed");
    // A file that does not parse fails the same way.
    EXPECT_EQ(open("bad.mod", "points\n1 0 0\n"), 0);
    EXPECT_EQ(nivoTableCount(&r.models), 1);
}

TEST_F(RendererTest, CloseGivesBackTheModelAndItsPlacement) {
    int a = open("a.mod", quadModel("a", 0, 0, 1, 1, 0, 1, 0, 0));
    int b = open("b.mod", quadModel("b", 0, 0, 1, 1, 0, 1, 0, 0));
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(nivoTableCount(&r.instances), 2);
    EXPECT_EQ(mdlCloseModel(&r, a), 1);
    // Closing an id that is already gone returns 0 and leaves the other model alone.
    EXPECT_EQ(mdlCloseModel(&r, a), 0);
    EXPECT_EQ(mdlFindModel(&r, a), nullptr);
    EXPECT_NE(mdlFindModel(&r, b), nullptr);
    EXPECT_EQ(nivoTableCount(&r.instances), 1);
    // The other model's placement is still found through its cached slot.
    Model *mb = mdlFindModel(&r, b);
    EXPECT_EQ(mdlGetInstance(&r, mb)->id, b);
    EXPECT_EQ(mdlCloseAll(&r), 1);
    EXPECT_EQ(nivoTableCount(&r.models), 0);
}

// The lookups run only after all forty models are open, so placements made early must survive the
// later insertions. A failed open would put 0 in ids, and mdlFindModel finds nothing for 0, so it
// is caught as well.
TEST_F(RendererTest, PlacementsStayFoundWhileTheTableGrows) {
    std::vector<int> ids;
    for (int i = 0; i < 40; i++)
        ids.push_back(
            open("m" + std::to_string(i) + ".mod", quadModel("l", 0, 0, 1, 1, 0, 1, 0, 0)));
    for (int i = 0; i < 40; i++) {
        Model *m = mdlFindModel(&r, ids[i]);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(mdlGetInstance(&r, m)->id, ids[i]);
    }
}

TEST_F(RendererTest, ChildInstanceHoldsTheLinkPlacement) {
    write("leaf.mod", quadModel("leaf", 0, 0, 1, 1, 0, 1, 0, 0));
    // After the child's name come its translation (1, 2, 3), its scale (2, 2, 2) and its rotation,
    // where z90 is a quarter turn about z.
    int id = open("tree.mod", "points\n1 0 0 0\nchild leaf 1 2 3 2 2 2 z90 0 0\n");
    ASSERT_GT(id, 0);
    Model *m = mdlFindModel(&r, id);
    ChildLink *link = (ChildLink *)nivoTableFirst(&m->children, nullptr);
    ASSERT_NE(link, nullptr);
    // A link starts with no placement, marked by -1. The first mdlGetChildInstance creates one and
    // stores its slot in the link; the second call further down must return the same record, not
    // add another.
    EXPECT_EQ(link->instance, -1);
    ChildInstance *ci = mdlGetChildInstance(&r, link);
    ASSERT_NE(ci, nullptr);
    EXPECT_EQ(ci->id, link->model->id);
    EXPECT_NE(link->instance, -1);
    // (1, 0, 0) turned a quarter about z, scaled by 2, moved by (1, 2, 3).
    const float p[3] = {1, 0, 0};
    float out[3];
    // The order is rotate, scale, move: (1, 0, 0) turns to (0, 1, 0), grows to (0, 2, 0) and lands
    // on (1, 4, 3). Moving before scaling would give a different point.
    nivoMatrixTransformPoint(ci->matrix, p, out);
    EXPECT_NEAR(out[0], 1.0f, 1e-5);
    EXPECT_NEAR(out[1], 4.0f, 1e-5);
    EXPECT_NEAR(out[2], 3.0f, 1e-5);
    EXPECT_EQ(mdlGetChildInstance(&r, link), ci);
    // In column order the translation occupies elements 12 to 14, so element 12 is the x of the
    // move.
    EXPECT_FLOAT_EQ(ci->glMatrix[12], 1.0f); // column order
    // Closing the parent must also release the placements made for its child links.
    mdlCloseModel(&r, id);
    EXPECT_EQ(nivoTableCount(&r.childInstances), 0);
}

// Two models named "wing" are open: one as the child of plane, one on its own from another
// directory. Plane was opened first and its whole tree is searched before the next model, so the
// child's id is returned.
TEST_F(RendererTest, NamesAreSearchedTreeByTree) {
    write("wing.mod", quadModel("w", 0, 0, 1, 1, 0, 1, 0, 0));
    int plane = open("plane.mod", "points\n1 0 0 0\nchild wing 0 0 0 1 1 1 0 0 0\n");
    makeDirs(dir.at("other"));
    writeText(dir.at("other/wing.mod"), quadModel("w", 0, 0, 1, 1, 0, 1, 0, 0));
    int wing = mdlOpenModel(&r, dir.at("other/wing.mod").c_str(), 0, nullptr);
    ASSERT_GT(plane, 0);
    ASSERT_GT(wing, 0);
    Model *m = mdlFindModel(&r, plane);
    ChildLink *link = (ChildLink *)nivoTableFirst(&m->children, nullptr);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(mdlFindIdByName(&r, "wing"), link->model->id);
    EXPECT_EQ(mdlFindIdByName(&r, "plane"), plane);
    // Names are compared with case, so "Plane" does not match "plane".
    EXPECT_EQ(mdlFindIdByName(&r, "Plane"), 0);
    EXPECT_EQ(mdlFindIdByName(&r, "tail"), 0);
    EXPECT_EQ(mdlFindChild(&r, link->model->id), link);
    // The child searches look only below a top-level model. Plane is not a child of anything, so
    // neither its id nor its name is found, even when the search starts in plane itself.
    EXPECT_EQ(mdlFindChild(&r, plane), nullptr);
    EXPECT_EQ(mdlFindChildByNameIn(m, "plane"), 0);
}

TEST_F(RendererTest, SceneSizeGrowsToCoverThePlacedModel) {
    // The box spans 0 to 10 in x, which fits the default size of 100, so opening it changes
    // nothing.
    int id = open("box.mod", "points\n1 0 0 0\n2 10 4 2\n");
    ASSERT_GT(id, 0);
    EXPECT_FLOAT_EQ(mdlSceneSize(&r), 100.0f);
    mdlSelect(&r, id);
    mdlMoveSelected(&r, 50, 0, 0, 0);
    // Moved by 50, the box reaches x = 60, and 120 is twice that distance.
    EXPECT_FLOAT_EQ(mdlSceneSize(&r), 120.0f);
    mdlMoveSelected(&r, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(mdlSceneSize(&r), 120.0f); // never shrinks here
    // Only an explicit recompute lets the size fall again; moving the model back left it at 120.
    mdlRecomputeSceneSize(&r);
    EXPECT_FLOAT_EQ(mdlSceneSize(&r), 100.0f);
    mdlSetSceneCentre(&r, 1, 2, 3);
    mdlSetSceneSize(&r, 7.0f);
    // The centre's y reads 0 and not the 2 set just before, because setting the size puts the
    // centre back. A caller who wants both must set the size first.
    EXPECT_FLOAT_EQ(r.sceneCentre[1], 0.0f);
    EXPECT_FLOAT_EQ(mdlSceneSize(&r), 7.0f);
    EXPECT_FLOAT_EQ(mdlSceneSize(nullptr), 0.0f);
}

TEST_F(RendererTest, WithoutAContextNoExtensionIsListed) {
    EXPECT_EQ(mdlHasExtension("GL_EXT_texture_cube_map"), 0);
    EXPECT_EQ(r.noCubeMap, 1);
    // Nor is it known whether strips can go one call a pass: the first strip
    // pass, in a context, asks.
    EXPECT_EQ(r.multiDraw, -1);
}

// The caller's buffer is changed after the call, so a renderer that kept only the pointer would
// show "Xoading part". A null text leaves the current status in place.
TEST_F(RendererTest, StatusTextIsKeptAsACopy) {
    char text[] = "Loading part";
    mdlSetStatus(&r, text);
    text[0] = 'X';
    EXPECT_STREQ(r.statusText, "Loading part");
    mdlSetStatus(&r, nullptr);
    EXPECT_STREQ(r.statusText, "Loading part");
}

// A load that leaves a message, then a clean load, which frees the loader's
// message: the status text still reads what the first load left.
struct StatusCase {
    const char *name;
    const char *model;   // opened first
    const char *child;   // written as "leaf.mod" when not null
    bool loads;          // whether the first model loads
    const char *message; // its message, or null for the loader's own
};

// GoogleTest finds this function through the type's namespace and uses it to print the parameter
// by name instead of as raw bytes.
void PrintTo(const StatusCase &c, std::ostream *os) {
    *os << c.name;
}

class StatusTextTest : public RendererTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusTextTest, StaysIntactWhenTheNextLoadFreesTheLoadersMessage) {
    const StatusCase &c = GetParam();
    if (c.child) write("leaf.mod", c.child);
    int id = open("first.mod", c.model);
    EXPECT_EQ(id > 0, c.loads);
    ASSERT_NE(r.statusText, nullptr);
    std::string expected = c.message ? c.message : "";
    if (!c.message) {
        ASSERT_NE(mdlGetLastError(), nullptr);
        // The loader's text is copied into a string now, because the clean load below frees it and
        // the pointer must not be read after that.
        expected = mdlGetLastError();
        // The message has to name the model at fault: the leaf when a child file was written,
        // otherwise the first model itself.
        EXPECT_NE(expected.find(c.child ? "leaf" : "first"), std::string::npos) << expected;
    }
    EXPECT_EQ(std::string(r.statusText), expected);
    ASSERT_GT(open("clean.mod", stripsModel(1, 4)), 0);
    // A clean load leaves the loader with no message, which proves that the text compared next is
    // the renderer's own copy.
    EXPECT_EQ(mdlGetLastError(), nullptr);
    EXPECT_EQ(std::string(r.statusText), expected);
}

// The name field becomes part of each test's name, so it must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Loads, StatusTextTest,
    ::testing::Values(
        // The child fails to parse: its link is dropped, the model loads
        // with the child's message.
        StatusCase{"childFailsToLoad", "points\n1 0 0 0\nchild leaf 0 0 0 1 1 1 x0 y0 z0\n",
                   "points\n1 0 0\n", true, nullptr},
        // The model names itself as its child: the loop message.
        StatusCase{"childRepeatsItsParent", "points\n1 0 0 0\nchild first 0 0 0 1 1 1 x0 y0 z0\n",
                   nullptr, true, nullptr},
        StatusCase{"modelFailsToLoad", "points\n1 0 0\n", nullptr, false, "Load failed"}),
    [](const ::testing::TestParamInfo<StatusCase> &info) { return info.param.name; });

// ---- vertex arrays ---------------------------------------------------------

TEST_F(RendererTest, EachLoadSizesTheArraysForEveryOpenModel) {
    // Room is counted as strips times points for each pass: 8 x 10 = 80. The second model adds 12
    // x 10 = 120, and the arrays must hold both, so the capacity becomes 200.
    ASSERT_GT(open("a.mod", stripsModel(8, 10)), 0);
    EXPECT_EQ(r.arrayCapacity, 80);
    ASSERT_GT(open("b.mod", stripsModel(12, 10)), 0);
    EXPECT_EQ(r.arrayCapacity, 200);
    EXPECT_EQ(r.arraysBuilding, 1);
    EXPECT_EQ(r.arrayUsed, 0);
    // mdlAddVertex returns the index it wrote, counting from 0. Its arguments are position, colour
    // with alpha, normal and texture coordinates.
    EXPECT_EQ(mdlAddVertex(&r, 1, 2, 3, 1, 1, 1, 1, 0, 0, 1, 0.5f, 0.25f), 0);
    EXPECT_FLOAT_EQ(r.arrayPositions[1], 2.0f);
    EXPECT_FLOAT_EQ(r.arrayTexCoords[1], 0.25f);
    EXPECT_EQ(mdlAddVertex(&r, 1, 2, 3, 1, 1, 1, 1, 0, 0, 1, 0, 0), 1);
    Model *m = mdlFindModel(&r, mdlFindIdByName(&r, "a"));
    Strip *s =
        (Strip *)nivoTableFirst(&((Layer *)nivoTableFirst(&m->layers, nullptr))->strips, nullptr);
    // Model a was loaded before the arrays were resized for b. Its strips must hold no slot in any
    // of the four passes, since an old slot would point at vertices that are no longer there.
    for (int pass = 0; pass < 4; pass++) EXPECT_EQ(s->cacheSlots[pass], -1);
}

TEST_F(RendererTest, LayerWithoutItsFirstImageSlotGetsRoomForItsUntexturedPass) {
    writeBytes(dir.at("t.tga"), tgaSolid(2, 2, 24, 255, 255, 255));
    ASSERT_GT(
        open("gap.mod", quadModel("l", 0, 0, 1, 1, 0, 1, 1, 1, "", "image 2 t.tga smooth x y\n")),
        0);
    // Passes 1 (untextured) and 2 of one four-point strip.
    EXPECT_EQ(r.arrayCapacity, 8);
}

TEST_F(RendererTest, AddVertexOutsideABuildFrameIsRefused) {
    ASSERT_GT(open("a.mod", stripsModel(1, 10)), 0);
    // The arrays still have room for ten vertices, so the -1 can only come from the cleared build
    // flag.
    r.arraysBuilding = 0;
    EXPECT_EQ(mdlAddVertex(&r, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0), -1);
    EXPECT_EQ(r.arrayUsed, 0);
}

TEST_F(RendererTest, AddVertexAtTheLimitIsRefusedWithAMessageEachTime) {
    ASSERT_GT(open("a.mod", stripsModel(1, 10)), 0);
    ASSERT_EQ(r.arrayCapacity, 10);
    for (int i = 0; i < 10; i++) EXPECT_EQ(mdlAddVertex(&r, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0), i);
    ::testing::internal::CaptureStdout();
    // A full array refuses the vertex with -1 and leaves arrayUsed at 10. Unlike the normal lines
    // further down, it prints the message on every refused call.
    EXPECT_EQ(mdlAddVertex(&r, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0), -1);
    EXPECT_EQ(mdlAddVertex(&r, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "woops vert limit reached = 10\nwoops vert limit reached = 10\n");
    EXPECT_EQ(r.arrayUsed, 10);
}

TEST_F(RendererTest, BeforeTheFirstLoadNothingCanBeAppended) {
    // No arrays exist before a load, so the append functions must refuse, and the reflection step
    // must report 0, without touching them.
    EXPECT_EQ(mdlAddVertex(&r, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0), -1);
    EXPECT_EQ(mdlAddNormalVertex(&r, 0, 0, 0, 1, 1, 1), -1);
    EXPECT_EQ(mdlComputeReflectCoords(&r, 0, 1, 0), 0);
}

// ---- normal lines ----------------------------------------------------------

TEST_F(RendererTest, ManyShortStripsStillGetAllTheirNormalLines) {
    int id = open("short.mod", stripsModel(50, 3));
    ASSERT_GT(id, 0);
    Model *m = mdlFindModel(&r, id);
    Layer *layer = (Layer *)nivoTableFirst(&m->layers, nullptr);
    ::testing::internal::CaptureStdout();
    // Each strip point gives one line with two ends, so 50 strips of 3 points make 50 x 3 x 2 =
    // 300 vertices. The empty output shows that the capacity was enough.
    EXPECT_EQ(mdlBuildNormals(&r, m, layer), 300);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(RendererTest, NormalLineLimitIsReportedOnceThenSilent) {
    int id = open("one.mod", stripsModel(1, 3));
    ASSERT_GT(id, 0);
    ASSERT_EQ(r.normalLinesCapacity, 6);
    Model *m = mdlFindModel(&r, id);
    EXPECT_EQ(mdlBuildNormals(&r, m, (Layer *)nivoTableFirst(&m->layers, nullptr)), 6);
    ::testing::internal::CaptureStdout();
    // All 6 places are taken (3 points, two ends each). The first refused call prints the message
    // and ends the build by clearing normalLinesBuilding; the second finds no build open and stays
    // silent.
    EXPECT_EQ(mdlAddNormalVertex(&r, 0, 0, 0, 1, 1, 1), -1);
    EXPECT_EQ(mdlAddNormalVertex(&r, 0, 0, 0, 1, 1, 1), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "woops normal limit reached = 6\n");
    EXPECT_EQ(r.normalLinesBuilding, 0);
}

// The triangle (0,0,0) (3,0,0) (0,4,0) has size 4; its fourth point closes
// (3,0,0) (0,4,0) (3,4,0), of size 4 as well.
TEST_F(RendererTest, NormalLinesTakeTheirLengthFromTheTriangleAndTheirColourFromTheNormal) {
    std::string text = "points\n1 0 0 0\n2 3 0 0\n3 0 4 0\n4 3 4 0\n"
                       "normals\n2 0.6 -0.8 0\n"
                       "layer l 1 1 1 doublesided\nnormals\n1 0 0 1\n"
                       "triangles\n2 1 2 3 4\n";
    int id = open("tri.mod", text);
    ASSERT_GT(id, 0);
    Model *m = mdlFindModel(&r, id);
    EXPECT_EQ(mdlBuildNormals(&r, m, (Layer *)nivoTableFirst(&m->layers, nullptr)), 8);
    // Each line is a base vertex followed by its tip, so the tip of point n is vertex 2n - 1: 1,
    // 3, 5 and 7 here. Positions take three floats a vertex, colours four.
    const float *p = r.normalLinePositions, *c = r.normalLineColors;
    // Point 1: a layer normal (0, 0, 1), length 1.0 x 4.
    EXPECT_FLOAT_EQ(p[3 * 1 + 2], 4.0f);
    EXPECT_FLOAT_EQ(c[4 * 1 + 2], 1.0f);
    // Point 2: a model normal (0.6, -0.8, 0), length 0.75 x 4 = 3.
    EXPECT_NEAR(p[3 * 3 + 0], 3.0f + 0.6f * 3.0f, 1e-5);
    // The line starts at (3, 0, 0), so its tip is (3 + 1.8, -2.4, 0).
    EXPECT_NEAR(p[3 * 3 + 1], -0.8f * 3.0f, 1e-5);
    EXPECT_NEAR(c[4 * 3 + 0], 0.6f, 1e-6);
    // The colour is the normal without its signs, so the y of -0.8 shows as 0.8.
    EXPECT_NEAR(c[4 * 3 + 1], 0.8f, 1e-6);
    EXPECT_FLOAT_EQ(c[4 * 3 + 3], 1.0f);
    // Point 3: no normal: blue, along +z, 0.75 x 4.
    EXPECT_FLOAT_EQ(p[3 * 5 + 2], 3.0f);
    EXPECT_FLOAT_EQ(c[4 * 5 + 2], 1.0f);
    EXPECT_FLOAT_EQ(c[4 * 5 + 0], 0.0f);
    // Point 4 gets the size of the triangle it completes.
    EXPECT_FLOAT_EQ(p[3 * 7 + 2], 3.0f);
}

TEST(TriangleSize, IsTheMeanEdgeLength) {
    const float a[3] = {0, 0, 0}, b[3] = {3, 0, 0}, c[3] = {0, 4, 0};
    // The edges are 3, 5 and 4, so the mean is 12 / 3 = 4, whichever corner comes first. Three
    // equal points give 0.
    EXPECT_FLOAT_EQ(mdlTriangleSize(a, b, c), 4.0f);
    EXPECT_FLOAT_EQ(mdlTriangleSize(c, a, b), 4.0f);
    EXPECT_FLOAT_EQ(mdlTriangleSize(a, a, a), 0.0f);
}

// ---- depth buckets ---------------------------------------------------------

TransparentItem *defer(Renderer *r, float depth, int tag) {
    TransparentItem *item = mdlAddTransparentItem(r);
    // The storage may be a slot used in an earlier frame, so everything in it is cleared before
    // the fields are set.
    memset(item, 0, sizeof(*item));
    item->depth = depth;
    // mirrorPass only carries the tag here: it lets a test recognise the item after sorting, and
    // these items are never drawn.
    item->mirrorPass = tag;
    return item;
}

std::vector<int> farToNear(Renderer *r) {
    std::vector<int> order;
    // Walks the buckets from the highest index, the farthest, down to 0 and follows each chain
    // from its head, so items sharing a bucket appear in chain order.
    for (int b = MDL_DEPTH_BUCKETS - 1; b >= 0; b--)
        for (TransparentItem *it = r->depthBuckets[b]; it; it = it->next)
            order.push_back(it->mirrorPass);
    return order;
}

TEST_F(RendererTest, DeferredItemsFallIntoBucketsFarToNear) {
    defer(&r, 0.2f, 1);
    defer(&r, 0.9f, 2);
    defer(&r, 0.5f, 3);
    EXPECT_EQ(mdlFillDepthBuckets(&r), 3);
    ASSERT_NE(r.depthBuckets[0], nullptr);
    EXPECT_EQ(r.depthBuckets[0]->mirrorPass, 1);
    ASSERT_NE(r.depthBuckets[877], nullptr);
    // Depths run from 0.2 to 0.9, so 0.5 lies 3/7 of the way: 3/7 x 2047 is about 877.3, cut to
    // 877.
    EXPECT_EQ(r.depthBuckets[877]->mirrorPass, 3);
    ASSERT_NE(r.depthBuckets[2046], nullptr);
    // The farthest item lands one short of the last bucket, 2047, so a reader of the buckets must
    // not expect the last one to be filled.
    EXPECT_EQ(r.depthBuckets[2046]->mirrorPass, 2);
    EXPECT_EQ(farToNear(&r), (std::vector<int>{2, 3, 1}));
}

TEST_F(RendererTest, EqualDepthsKeepTheOrderOfDeferral) {
    // With equal depths there is no range to spread over, so all five items share bucket 0. Their
    // order then depends on each being added at the end of the chain.
    for (int i = 1; i <= 5; i++) defer(&r, 0.7f, i);
    EXPECT_EQ(mdlFillDepthBuckets(&r), 5);
    EXPECT_EQ(farToNear(&r), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_NE(r.depthBuckets[0], nullptr);
}

TEST_F(RendererTest, ASingleItemGoesToTheNearestBucket) {
    // One item is both nearest and farthest, so it goes to bucket 0 whatever its depth, here 3.
    defer(&r, 3.0f, 1);
    EXPECT_EQ(mdlFillDepthBuckets(&r), 1);
    EXPECT_NE(r.depthBuckets[0], nullptr);
    EXPECT_EQ(farToNear(&r).size(), 1u);
}

TEST_F(RendererTest, DepthsThatAreNotFiniteStayInsideTheBuckets) {
    // The range must come from the finite depths alone, 0.25 to 0.75. If an infinity stretched it,
    // items 1 and 5 would fall together and lose their order. Item 4 shares bucket 0 with item 1
    // and follows it because it was deferred later.
    defer(&r, 0.25f, 1);
    defer(&r, NAN, 2);
    defer(&r, INFINITY, 3);
    defer(&r, -INFINITY, 4);
    defer(&r, 0.75f, 5);
    EXPECT_EQ(mdlFillDepthBuckets(&r), 5);
    // Unknown and infinitely far first, the finite ones by depth, then the
    // layer at the eye.
    EXPECT_EQ(farToNear(&r), (std::vector<int>{2, 3, 5, 1, 4}));
}

TEST_F(RendererTest, ANewFrameEmptiesTheListAndReusesItsStorageInOrder) {
    for (int i = 1; i <= 20; i++) defer(&r, 0.1f * (float)i, i);
    EXPECT_EQ(mdlFillDepthBuckets(&r), 20);
    // Where the items stand once the list has grown to hold all twenty.
    std::vector<TransparentItem *> first;
    // The addresses are taken only after all twenty items are in, because growing the list can
    // move its storage.
    for (int i = 0; i < 3; i++)
        first.push_back((TransparentItem *)nivoTableGetAt(&r.transparentItems, i, 0));
    mdlDrawScene(&r); // no model open: the frame only empties the list
    EXPECT_EQ(mdlFillDepthBuckets(&r), 0);
    EXPECT_EQ(defer(&r, 0.4f, 21), first[0]);
    EXPECT_EQ(defer(&r, 0.9f, 22), first[1]);
    EXPECT_EQ(defer(&r, 0.4f, 23), first[2]);
    EXPECT_EQ(mdlFillDepthBuckets(&r), 3);
    // Items 21 and 23 have the same depth, so reused storage must keep them in order of deferral
    // too.
    EXPECT_EQ(farToNear(&r), (std::vector<int>{22, 21, 23}));
}

TEST(DepthBucket, StaysWithinTheBuckets) {
    // The arguments are the depth, the nearest depth and the buckets per unit of depth: (0.5 - 0)
    // x 2047 = 1023.5, cut to 1023.
    EXPECT_EQ(mdlDepthBucket(0.5f, 0.0f, 2047.0f), 1023);
    EXPECT_EQ(mdlDepthBucket(1.0f, 0.0f, 2047.0f), 2047);
    EXPECT_EQ(mdlDepthBucket(2.0f, 0.0f, 2047.0f), 2047);
    EXPECT_EQ(mdlDepthBucket(-1.0f, 0.0f, 2047.0f), 0);
    EXPECT_EQ(mdlDepthBucket(NAN, 0.0f, 2047.0f), 2047);
    EXPECT_EQ(mdlDepthBucket(-INFINITY, 0.0f, 2047.0f), 0);
    // A scale of 0 stands for a scene without depth range and puts everything in bucket 0.
    EXPECT_EQ(mdlDepthBucket(5.0f, 5.0f, 0.0f), 0);
    // The product is about 2e30, far beyond an int. It has to be limited before the conversion,
    // because C++ leaves converting such a float undefined.
    EXPECT_EQ(mdlDepthBucket(1e30f, -1e30f, 1.0f), 2047);
}

TEST_F(RendererTest, NothingDeferredMeansNothingSorted) {
    EXPECT_EQ(mdlFillDepthBuckets(&r), 0);
    EXPECT_EQ(mdlDrawSorted(&r), 0);
}

} // namespace
