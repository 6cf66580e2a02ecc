// The OpenGL state each pass of a layer draws under, and what a pass, a
// layer or a strip leaves for the next. Every draw call the renderer makes
// is recorded with the state in force at that moment (the linker routes
// glDrawArrays, glMultiDrawArrays and glBegin through the recorder below);
// the pixels of a following layer show where a leak would be seen.
#include "model_text.h"
#include "render/render_local.h"

#include "tests/support/gl_scene.h"
#include "tests/support/pixel_check.h"
#include "tests/support/testfs.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <tuple>
#include <vector>

// ---- the recorder ----------------------------------------------------------------

namespace {

bool recording = false;
std::vector<std::string> draws;

const char *factorName(GLint f) {
    switch (f) {
        case GL_ONE:
            return "ONE";
        case GL_ZERO:
            return "ZERO";
        case GL_SRC_ALPHA:
            return "SRC_ALPHA";
        case GL_ONE_MINUS_SRC_ALPHA:
            return "ONE_MINUS_SRC_ALPHA";
        default:
            return "other";
    }
}

// What a draw of the given kind draws under: blending and its function,
// lighting, the texturing in force (the bound 2-D texture's filter, or the
// cube map), depth writes; the current colour and the point size where the
// vertices take them (line strips and points drawn vertex by vertex).
std::string stateNow(const char *what, bool withColour, bool withSize) {
    std::string s = what;
    if (glIsEnabled(GL_BLEND)) {
        GLint src = 0, dst = 0;
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
        s += std::string(" blend(") + factorName(src) + "," + factorName(dst) + ")";
    } else {
        s += " opaque";
    }
    s += glIsEnabled(GL_LIGHTING) ? " lit" : " unlit";
    bool flat = glIsEnabled(GL_TEXTURE_2D), cube = glIsEnabled(GL_TEXTURE_CUBE_MAP);
    if (cube) {
        s += flat ? " cube" : " cubeAlone";
    } else if (flat) {
        GLint filter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        s += filter == GL_NEAREST ? " nearest" : filter == GL_LINEAR ? " linear" : " otherFilter";
    } else {
        s += " untextured";
    }
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    if (!depthWrites) s += " noDepthWrites";
    char text[96];
    if (withColour) {
        float c[4];
        glGetFloatv(GL_CURRENT_COLOR, c);
        snprintf(text, sizeof text, " rgba(%.2f,%.2f,%.2f,%.2f)", c[0], c[1], c[2], c[3]);
        s += text;
    }
    if (withSize) {
        float size = 0;
        glGetFloatv(GL_POINT_SIZE, &size);
        snprintf(text, sizeof text, " size%g", size);
        s += text;
    }
    return s;
}

// The faces a strip pass draws: winding of the front face, culling and the
// polygon modes of front and back.
std::string facesNow() {
    GLint front = 0, modes[2] = {0, 0};
    glGetIntegerv(GL_FRONT_FACE, &front);
    glGetIntegerv(GL_POLYGON_MODE, modes);
    auto mode = [](GLint m) { return m == GL_FILL ? "fill" : m == GL_LINE ? "line" : "other"; };
    std::string s = front == GL_CW ? "cw" : front == GL_CCW ? "ccw" : "other";
    s += glIsEnabled(GL_CULL_FACE) ? " culled" : " uncull";
    return s + " " + mode(modes[0]) + "/" + mode(modes[1]);
}

bool recordFaces = false;

void recordArrays(GLenum mode) {
    if (!recording) return;
    if (mode == GL_POINTS)
        draws.push_back(stateNow("points", false, true));
    else if (mode == GL_LINES)
        draws.push_back(stateNow("normals", false, false));
    else
        draws.push_back(recordFaces
                            ? facesNow()
                            : stateNow(mode == GL_LINE_STRIP ? "wire" : "strips", false, false));
}

} // namespace

extern "C" {
void __real_glDrawArrays(GLenum mode, GLint first, GLsizei count);
void __real_glMultiDrawArrays(GLenum mode, const GLint *first, const GLsizei *count,
                              GLsizei drawcount);
void __real_glBegin(GLenum mode);

void __wrap_glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    recordArrays(mode);
    __real_glDrawArrays(mode, first, count);
}

void __wrap_glMultiDrawArrays(GLenum mode, const GLint *first, const GLsizei *count,
                              GLsizei drawcount) {
    recordArrays(mode);
    __real_glMultiDrawArrays(mode, first, count, drawcount);
}

// Between glBegin and glEnd no state may be read: it is read before.
void __wrap_glBegin(GLenum mode) {
    if (recording && !recordFaces)
        draws.push_back(mode == GL_POINTS ? stateNow("modelPoints", true, true)
                                          : stateNow("lines", true, false));
    __real_glBegin(mode);
}
}

namespace {

// ---- fixture -----------------------------------------------------------------------

const char *const kFaces[] = {"right", "left", "back", "front", "top", "bottom"};

struct StateTest : ::testing::Test {
    Renderer r{};
    TestDir dir;

    void SetUp() override {
        if (!glSceneStart(&r)) GTEST_SKIP() << "no X display for an OpenGL context";
        // A 2x2 picture, top row first: red, green / blue, white.
        writeBytes(dir.at("four.tga"),
                   tgaBytes(2, 2, 24,
                            {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}));
        writeBytes(dir.at("blue.tga"), tgaSolid(4, 4, 24, 0, 0, 255));
        writeBytes(dir.at("white.tga"), tgaSolid(4, 4, 24, 255, 255, 255));
        for (const char *face : kFaces)
            writeBytes(dir.at(std::string("sky_") + face + ".tga"), tgaSolid(4, 4, 24, 0, 0, 255));
    }
    void TearDown() override {
        recording = recordFaces = false;
        mdlShutdown(&r);
    }

    int open(const std::string &name, const std::string &text) {
        writeText(dir.at(name), text);
        std::string folder = dir.path + "/";
        return mdlOpenModel(&r, dir.at(name).c_str(), 0, folder.c_str());
    }
    void frame() { glSceneDraw(&r); }
    // The draws of one frame after the build frame; preset sets the state
    // that the caller leaves before that frame.
    std::vector<std::string> recordedFrame(bool faces = false, void (*preset)() = nullptr) {
        frame();
        if (preset) preset();
        draws.clear();
        recordFaces = faces;
        recording = true;
        frame();
        recording = recordFaces = false;
        return draws;
    }
    Layer *layerOf(int id, const char *name) {
        Model *m = mdlFindModel(&r, id);
        return m ? (Layer *)nivoTableFind(&m->layers, name) : nullptr;
    }
};

std::string joined(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines) text += "\n  " + line;
    return text;
}

#define EXPECT_DRAWS(actual, ...)                                                                  \
    EXPECT_EQ(joined(actual), joined(std::vector<std::string>{__VA_ARGS__}))

// ---- the state of each pass of each layer form -----------------------------------

const char *const kMix = "blend(SRC_ALPHA,ONE_MINUS_SRC_ALPHA)";
const char *const kAdd = "blend(SRC_ALPHA,ONE)";

std::string pass(const char *what, const char *blend, const char *rest) {
    return std::string(what) + " " + blend + " " + rest;
}

// Two points above the quad joined by a line strip, in the current layer.
const char *const kRail = "points\n5 -0.8 0.7 0.1\n6 0.8 0.7 0.1\nlines\n2 5 6\n";

// View options that differ from the application's: words such as
// "-transparency" or "+points".
void applyOptions(Renderer *r, const std::string &words) {
    struct Setter {
        const char *name;
        void (*set)(Renderer *, int);
    };
    static const Setter setters[] = {{"transparency", mdlSetTransparency},
                                     {"textures", mdlSetTextures},
                                     {"reflect", mdlSetReflect},
                                     {"colors", mdlSetColors},
                                     {"points", mdlSetPoints},
                                     {"normals", mdlSetNormals},
                                     {"triangles", mdlSetTriangles},
                                     {"wireframe", mdlSetWireframe},
                                     {"mirror", mdlSetMirror},
                                     {"showBackFaces", mdlSetShowBackFaces},
                                     {"lighting", mdlSetLighting},
                                     {"lines", mdlSetLines}};
    size_t at = 0;
    while (at < words.size()) {
        size_t end = words.find(' ', at);
        if (end == std::string::npos) end = words.size();
        std::string word = words.substr(at, end - at);
        at = end + 1;
        if (word.empty()) continue;
        bool found = false;
        for (const Setter &s : setters)
            if (word.substr(1) == s.name) {
                s.set(r, word[0] == '+');
                found = true;
            }
        if (!found) ADD_FAILURE() << "unknown option " << word;
    }
}

struct PassCase {
    const char *name;
    const char *options;
    std::string layerLines; // after the layer line
    std::string tail;       // after the strip: the image lines
    std::vector<std::string> draws;
    const char *sides = "doublesided";
};

void PrintTo(const PassCase &c, std::ostream *os) {
    *os << c.name;
}

class PassStateTest : public StateTest, public ::testing::WithParamInterface<PassCase> {};

TEST_P(PassStateTest, EachPassDrawsUnderTheStateOfItsLayerForm) {
    const PassCase &c = GetParam();
    applyOptions(&r, c.options);
    ASSERT_GT(open("form.mod", quadModel("form", -0.5f, -0.5f, 0.5f, 0.5f, 0, 1, 1, 1, c.layerLines,
                                         c.tail, c.sides)),
              0)
        << mdlGetLastError();
    EXPECT_EQ(joined(recordedFrame()), joined(c.draws));
}

const std::string kTransparentRail = std::string("transparency 0.5\n") + kRail;

INSTANTIATE_TEST_SUITE_P(
    Forms, PassStateTest,
    ::testing::Values(
        PassCase{"withoutImages", "", "", "", {pass("strips", "opaque", "lit untextured")}},
        // With transparency on every textured pass of some strength blends.
        PassCase{
            "decal", "", "", "image 1 four.tga decal x y\n", {pass("strips", kMix, "lit nearest")}},
        PassCase{"decalWithoutTransparency",
                 "-transparency",
                 "",
                 "image 1 four.tga decal x y\n",
                 {pass("strips", "opaque", "lit nearest")}},
        PassCase{"halfSmoothOverABaseThenDecal",
                 "",
                 "",
                 "image 1 four.tga smooth x y 0.5\nimage 2 four.tga decal x y\n",
                 {pass("strips", "opaque", "lit untextured"), pass("strips", kMix, "lit linear"),
                  pass("strips", kMix, "lit nearest")}},
        PassCase{"halfSmoothWithoutTransparency",
                 "-transparency",
                 "",
                 "image 1 four.tga smooth x y 0.5\nimage 2 four.tga decal x y\n",
                 {pass("strips", "opaque", "lit untextured"),
                  pass("strips", "opaque", "lit linear"), pass("strips", "opaque", "lit nearest")}},
        // Reflections and additive passes blend by their kind.
        PassCase{"halfReflectionWithoutTransparency",
                 "-transparency",
                 "",
                 "reflect blue.tga 0.5\n",
                 {pass("strips", "opaque", "lit untextured"), pass("strips", kMix, "lit linear")}},
        PassCase{"additiveWithoutTransparency",
                 "-transparency",
                 "",
                 "reflect blue.tga 1 add\n",
                 {pass("strips", kAdd, "lit linear")}},
        PassCase{"reflectionWithReflectOff",
                 "-transparency -reflect",
                 "",
                 "reflect blue.tga 1\n",
                 {pass("strips", "opaque", "lit untextured")}},
        PassCase{"decalWithTexturesOff",
                 "-textures",
                 "",
                 "image 1 four.tga decal x y\n",
                 {pass("strips", "opaque", "lit untextured")}},
        PassCase{"smoothWithTexturesOff",
                 "-textures",
                 "",
                 "image 1 four.tga smooth x y\n",
                 {pass("strips", "opaque", "lit untextured")}},
        PassCase{"additiveWithTexturesOff",
                 "-textures",
                 "",
                 "reflect blue.tga 1 add\n",
                 {pass("strips", kAdd, "lit linear")}},
        PassCase{"cubeMap", "", "", "image 1 sky cubemap\n", {pass("strips", kMix, "lit cube")}},
        PassCase{"displacementOnly",
                 "",
                 "",
                 "image 1 four.tga displace x y 0.5\n",
                 {pass("strips", "opaque", "lit untextured")}},
        PassCase{"displacementThenSmooth",
                 "",
                 "",
                 "image 1 four.tga displace x y 0.5\nimage 2 four.tga smooth x y\n",
                 {pass("strips", kMix, "lit linear")}},
        PassCase{"slotOneMissing",
                 "",
                 "",
                 "image 2 four.tga smooth x y\n",
                 {pass("strips", "opaque", "lit untextured"), pass("strips", kMix, "lit linear")}},
        // A colour key or an alpha picture makes the layer transparent: it
        // blends in the sorted pass, and without transparency not at all.
        PassCase{"colourKeyed",
                 "",
                 "",
                 "image 1 four.tga decal x y\ninvisible 1 0 0\n",
                 {pass("strips", kMix, "lit nearest")}},
        PassCase{"colourKeyedWithoutTransparency",
                 "-transparency",
                 "",
                 "image 1 four.tga decal x y\ninvisible 1 0 0\n",
                 {pass("strips", "opaque", "lit nearest")}},
        PassCase{"alphaPicture",
                 "",
                 "",
                 "image 1 four.tga smooth x y\nimage 1 blue.tga alpha\n",
                 {pass("strips", kMix, "lit linear")}},
        PassCase{"alphaPictureWithoutTransparency",
                 "-transparency",
                 "",
                 "image 1 four.tga smooth x y\nimage 1 blue.tga alpha\n",
                 {pass("strips", "opaque", "lit linear")}},
        // Line strips: unlit and untextured, in the layer's colour with point
        // colours, else black; blended with the layer's alpha under transparency.
        PassCase{"lines",
                 "-transparency",
                 kRail,
                 "image 1 four.tga decal x y\n",
                 {pass("strips", "opaque", "lit nearest"),
                  pass("lines", "opaque", "unlit untextured rgba(1.00,1.00,1.00,1.00)")}},
        PassCase{"blackLines",
                 "-transparency -colors",
                 kRail,
                 "",
                 {pass("strips", "opaque", "lit untextured"),
                  pass("lines", "opaque", "unlit untextured rgba(0.00,0.00,0.00,1.00)")}},
        PassCase{"linesUnderTransparency",
                 "",
                 kRail,
                 "",
                 {pass("strips", "opaque", "lit untextured"),
                  pass("lines", kMix, "unlit untextured rgba(1.00,1.00,1.00,1.00)")}},
        // A transparent layer goes whole to the sorted pass: blended, lines too.
        PassCase{"transparentLayer",
                 "-colors",
                 kTransparentRail,
                 "",
                 {pass("strips", kMix, "lit untextured"),
                  pass("lines", kMix, "unlit untextured rgba(0.00,0.00,0.00,0.50)")}},
        PassCase{"transparentLayerWithoutTransparency",
                 "-transparency -colors",
                 kTransparentRail,
                 "image 1 four.tga decal x y\n",
                 {pass("strips", "opaque", "lit nearest"),
                  pass("lines", "opaque", "unlit untextured rgba(0.00,0.00,0.00,1.00)")}},
        // Only line strips: drawn at once, transparent or not.
        PassCase{"onlyLinesOfATransparentLayer",
                 "-triangles -colors",
                 kTransparentRail,
                 "",
                 {pass("lines", kMix, "unlit untextured rgba(0.00,0.00,0.00,0.50)")}},
        PassCase{"mirrored",
                 "",
                 "",
                 "",
                 {pass("strips", "opaque", "lit untextured"),
                  pass("strips", "opaque", "lit untextured")},
                 "doublesided mirror x"},
        // The model's points: unlit, yellow, of size 2, before the layers,
        // which are lit again; the strip points after their triangles.
        PassCase{"points",
                 "+points",
                 "",
                 "",
                 {pass("modelPoints", "opaque", "unlit untextured rgba(1.00,1.00,0.00,1.00) size2"),
                  pass("strips", "opaque", "lit untextured"),
                  pass("points", "opaque", "lit untextured size3")}},
        // Normal lines: without the lighting, texturing or blending of the
        // model's last pass.
        PassCase{
            "normalsAfterAnAdditivePass",
            "+normals",
            "",
            "reflect blue.tga 1 add\n",
            {pass("strips", kAdd, "lit linear"), pass("normals", "opaque", "unlit untextured")}}),
    [](const ::testing::TestParamInfo<PassCase> &info) { return std::string(info.param.name); });

// ---- faces -------------------------------------------------------------------------

struct FaceCase {
    const char *name;
    const char *options;
    const char *sides;
    std::vector<std::string> passes;
};

void PrintTo(const FaceCase &c, std::ostream *os) {
    *os << c.name;
}

class FaceStateTest : public StateTest, public ::testing::WithParamInterface<FaceCase> {};

// Whatever the caller left (the other winding, culling, outlines), every
// layer pass sets its own faces: the mirrored copy winds the other way.
TEST_P(FaceStateTest, EachPassSetsItsWindingCullingAndPolygonModes) {
    const FaceCase &c = GetParam();
    applyOptions(&r, c.options);
    ASSERT_GT(
        open("faces.mod", quadModel("faces", 0.2f, -0.5f, 0.7f, 0.5f, 0, 1, 1, 1, "", "", c.sides)),
        0);
    auto unusual = [] {
        glFrontFace(GL_CCW);
        glEnable(GL_CULL_FACE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
    };
    EXPECT_EQ(joined(recordedFrame(true, unusual)), joined(c.passes));
}

INSTANTIATE_TEST_SUITE_P(
    Sides, FaceStateTest,
    ::testing::Values(
        FaceCase{"doubleSided", "", "doublesided", {"cw uncull fill/fill"}},
        FaceCase{"singleSided", "", "singlesided", {"cw culled fill/line"}},
        FaceCase{"singleSidedShowingBackFaces",
                 "+showBackFaces",
                 "singlesided",
                 {"cw uncull fill/line"}},
        FaceCase{"wireframe", "+wireframe", "doublesided", {"cw uncull line/line"}},
        FaceCase{"wireframeSingleSided", "+wireframe", "singlesided", {"cw culled line/line"}},
        FaceCase{
            "mirror", "", "doublesided mirror x", {"cw uncull fill/fill", "ccw uncull fill/fill"}},
        FaceCase{"mirrorSingleSided",
                 "",
                 "singlesided mirror y",
                 {"cw culled fill/line", "ccw culled fill/line"}},
        FaceCase{"mirrorOptionOff", "-mirror", "singlesided mirror x", {"cw culled fill/line"}}),
    [](const ::testing::TestParamInfo<FaceCase> &info) { return std::string(info.param.name); });

// ---- what a piece of the drawing gives back --------------------------------------

// A frame's layer with a line strip: the model, the layer.
struct Rail {
    Model *model;
    Layer *layer;
};

Rail openRail(StateTest *t) {
    int id = t->open("rail.mod", quadModel("rail", -0.5f, -0.5f, 0.5f, 0.5f, 0, 1, 1, 0, kRail));
    EXPECT_GT(id, 0);
    t->frame();
    return {mdlFindModel(&t->r, id), t->layerOf(id, "rail")};
}

class LineStripRestoreTest : public StateTest,
                             public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

TEST_P(LineStripRestoreTest, LightingAndTexturingComeBackEachAsItWas) {
    bool lit = std::get<0>(GetParam()), textured = std::get<1>(GetParam());
    Rail rail = openRail(this);
    ASSERT_NE(rail.layer, nullptr);
    lit ? glEnable(GL_LIGHTING) : glDisable(GL_LIGHTING);
    textured ? glEnable(GL_TEXTURE_2D) : glDisable(GL_TEXTURE_2D);
    draws.clear();
    recording = true;
    mdlDrawLineStrips(&r, rail.model, rail.layer);
    recording = false;
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_NE(draws[0].find(" unlit untextured"), std::string::npos) << draws[0];
    EXPECT_EQ(glIsEnabled(GL_LIGHTING), lit);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), textured);
}

INSTANTIATE_TEST_SUITE_P(LitAndTextured, LineStripRestoreTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<bool, bool>> &info) {
                             return std::string(std::get<0>(info.param) ? "lit" : "unlit") +
                                    (std::get<1>(info.param) ? "Textured" : "Untextured");
                         });

TEST_F(StateTest, ModelPointsSetThePointSizeBackAndTurnLightingOn) {
    Rail rail = openRail(this);
    ASSERT_NE(rail.model, nullptr);
    glPointSize(5.0f);
    glDisable(GL_LIGHTING);
    // With the option off nothing is drawn and nothing changes.
    draws.clear();
    recording = true;
    mdlDrawPoints(&r, rail.model);
    recording = false;
    EXPECT_TRUE(draws.empty()) << joined(draws);
    float size = 0;
    glGetFloatv(GL_POINT_SIZE, &size);
    EXPECT_EQ(size, 5.0f);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));

    mdlSetPoints(&r, 1);
    recording = true;
    mdlDrawPoints(&r, rail.model);
    recording = false;
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_NE(draws[0].find("unlit"), std::string::npos) << draws[0];
    EXPECT_NE(draws[0].find("size2"), std::string::npos) << draws[0];
    glGetFloatv(GL_POINT_SIZE, &size);
    EXPECT_EQ(size, 1.0f);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
}

// The mirrored copy of a layer that is not mirrored, or while the option is
// off: nothing drawn, no state touched.
class SkippedMirrorTest : public StateTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SkippedMirrorTest, ChangesNoState) {
    bool mirrorLayer = GetParam();
    int id = open("wing.mod", quadModel("wing", 0.2f, -0.2f, 0.6f, 0.2f, 0, 0, 1, 0,
                                        std::string("transparency 0.5\n") + kRail, "",
                                        mirrorLayer ? "singlesided mirror x" : "singlesided"));
    ASSERT_GT(id, 0);
    frame();
    if (mirrorLayer) mdlSetMirror(&r, 0);
    // The normal pass's winding: a mirrored pass would turn it.
    glFrontFace(GL_CW);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDepthMask(GL_FALSE);
    glEnable(GL_TEXTURE_CUBE_MAP);
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    std::string before = stateNow("state", true, true) + " " + facesNow();
    int items = r.transparentCount;
    draws.clear();
    recording = true;
    EXPECT_EQ(mdlDrawLayer(&r, mdlFindModel(&r, id), layerOf(id, "wing"), 1, 1), 0);
    recording = false;
    EXPECT_TRUE(draws.empty()) << joined(draws);
    EXPECT_EQ(r.transparentCount, items) << "nothing put off";
    EXPECT_EQ(stateNow("state", true, true) + " " + facesNow(), before);
    glDepthMask(GL_TRUE);
    glDisable(GL_TEXTURE_CUBE_MAP);
}

INSTANTIATE_TEST_SUITE_P(NotMirroredOrOptionOff, SkippedMirrorTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "mirrorOptionOff" : "notMirrored");
                         });

// A frame pushes and pops in pairs: mirrored copies, children, the sorted
// pass's items (a transparent mirror layer gives two) leave both stacks
// as deep as they were.
TEST_F(StateTest, AFrameLeavesTheMatrixStacksAsDeepAsTheyWere) {
    writeText(dir.at("leaf.mod"), quadModel("leaf", -0.1f, -0.1f, 0.1f, 0.1f, 0, 1, 0, 0));
    std::string text = quadModel("wing", 0.2f, -0.2f, 0.6f, 0.2f, 0, 0, 1, 0, "transparency 0.5\n",
                                 "", "doublesided mirror x") +
                       "layer plain 1 1 1 doublesided mirror y\n" + quadStrip() +
                       "child leaf 0.5 0.5 0 1 1 1 x0 y0 z0\n";
    ASSERT_GT(open("tree.mod", text), 0) << mdlGetLastError();
    frame();
    GLint modelview = 0, projection = 0;
    glMatrixMode(GL_MODELVIEW);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelview);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projection);
    mdlDrawScene(&r);
    EXPECT_EQ(r.frameTriangles, 2 * 2 + 2 * 2 + 2);
    GLint after = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &after);
    EXPECT_EQ(after, modelview);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &after);
    EXPECT_EQ(after, projection);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

// ---- what a following layer shows -------------------------------------------------

bool yellow(Rgb c) {
    return near(c, 255, 255, 0, 3);
}

// A red face turned away from the light (normal along x) after a layer that
// draws a line strip: lit it stays dark, unlit it shows its colour.
class LightingAfterLinesTest : public StateTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LightingAfterLinesTest, TheNextLayerIsLitExactlyWhenTheModelIs) {
    bool lighting = GetParam();
    mdlSetLighting(&r, lighting);
    std::string text = quadPoints(-0.5f, -0.5f, 0.5f, 0.5f, 0) + kRail +
                       "layer rail 1 1 0 doublesided\nlines\n2 5 6\n" +
                       "layer side 1 0 0 doublesided\n" + quadNormals(1, 0, 0) + quadStrip();
    ASSERT_GT(open("side.mod", text), 0) << mdlGetLastError();
    frame();
    frame();
    Rgb c = glScenePixelAt(0, 0);
    if (lighting)
        EXPECT_LT(c.r, 80) << describe(c);
    else
        EXPECT_TRUE(near(c, 255, 0, 0, 1));
    EXPECT_TRUE(yellow(glScenePixelAt(0.7f, 0.7f))) << "the rail, unlit";
}

INSTANTIATE_TEST_SUITE_P(LightingOnAndOff, LightingAfterLinesTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "lighting" : "noLighting");
                         });

// A green back quad, then over it (nearer) the layer under test, unlit.
std::string overGreen(const std::string &layerLines, const std::string &tail) {
    return quadPoints(-0.9f, -0.9f, 0.9f, 0.9f, -0.5f, 11) + "layer back 0 1 0 doublesided\n" +
           quadStrip(11) +
           quadModel("front", -0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 1, 1, 1, layerLines, tail);
}

struct BlendCase {
    const char *name;
    const char *options;
    const char *tail;
    int rgb[3]; // at the centre, over the green quad
};

void PrintTo(const BlendCase &c, std::ostream *os) {
    *os << c.name;
}

class BlendPixelTest : public StateTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(BlendPixelTest, WhatShowsOverTheLayerBehind) {
    const BlendCase &c = GetParam();
    mdlSetLighting(&r, 0);
    applyOptions(&r, c.options);
    ASSERT_GT(open("blend.mod", overGreen("", c.tail)), 0) << mdlGetLastError();
    frame();
    frame();
    EXPECT_TRUE(near(glScenePixelAt(0, 0), c.rgb[0], c.rgb[1], c.rgb[2], 3));
    EXPECT_TRUE(near(glScenePixelAt(0.7f, 0.7f), 0, 255, 0, 1)) << "the back quad alone";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BlendPixelTest,
    ::testing::Values(
        // An additive pass adds to what is behind, a reflection covers it by
        // its strength, whether or not transparency is on.
        BlendCase{"additive", "-transparency", "reflect blue.tga 1 add\n", {0, 255, 255}},
        BlendCase{"reflection", "-transparency", "reflect blue.tga 1\n", {0, 0, 255}},
        BlendCase{"halfReflection", "-transparency", "reflect blue.tga 0.5\n", {128, 128, 255}},
        BlendCase{"additiveUnderTransparency", "", "reflect blue.tga 1 add\n", {0, 255, 255}},
        // Without transparency a half-strength picture covers its base pass.
        BlendCase{"halfSmoothWithoutTransparency",
                  "-transparency",
                  "image 1 blue.tga smooth x y 0.5\n",
                  {0, 0, 255}},
        BlendCase{"halfSmoothUnderTransparency",
                  "",
                  "image 1 blue.tga smooth x y 0.5\n",
                  {128, 128, 255}}),
    [](const ::testing::TestParamInfo<BlendCase> &info) { return std::string(info.param.name); });

// A decal keyed on its red texel (the top left quarter) over a green quad:
// with transparency the green shows through there and nowhere else;
// without, the decal covers it all.
class ColourKeyTest : public StateTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ColourKeyTest, KeyedTexelsShowTheLayerBehindOnlyUnderTransparency) {
    bool transparency = GetParam();
    mdlSetLighting(&r, 0);
    mdlSetTransparency(&r, transparency);
    ASSERT_GT(open("keyed.mod", overGreen("", "image 1 four.tga decal x y\ninvisible 1 0 0\n")), 0)
        << mdlGetLastError();
    frame();
    frame();
    Rgb keyed = glScenePixelAt(-0.25f, 0.25f);
    if (transparency)
        EXPECT_TRUE(near(keyed, 0, 255, 0, 3));
    else
        EXPECT_FALSE(near(keyed, 0, 255, 0, 60)) << describe(keyed);
    EXPECT_TRUE(near(glScenePixelAt(0.25f, 0.25f), 0, 255, 0, 3)) << "the green texel";
    EXPECT_TRUE(near(glScenePixelAt(-0.25f, -0.25f), 0, 0, 255, 3));
    EXPECT_TRUE(near(glScenePixelAt(0.25f, -0.25f), 255, 255, 255, 3));
}

INSTANTIATE_TEST_SUITE_P(TransparencyOnAndOff, ColourKeyTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "transparency" : "noTransparency");
                         });

// After an additive layer, a layer that is half transparent by its alpha or
// by its points' colours mixes with what is behind it (in the sorted pass,
// after all the rest), and without transparency the points' layer covers
// it: none of them adds.
struct AfterAdditiveCase {
    const char *name;
    const char *options;
    const char *layerLines, *tail;
    int rgb[3];
};

void PrintTo(const AfterAdditiveCase &c, std::ostream *os) {
    *os << c.name;
}

const char *const kHalfBlue =
    "colors\n1 0 0 255 128\n2 0 0 255 128\n3 0 0 255 128\n4 0 0 255 128\n";

class AfterAdditiveTest : public StateTest,
                          public ::testing::WithParamInterface<AfterAdditiveCase> {};

TEST_P(AfterAdditiveTest, TheNextLayerDoesNotAdd) {
    const AfterAdditiveCase &c = GetParam();
    mdlSetLighting(&r, 0);
    applyOptions(&r, c.options);
    // The additive layer lies apart, to the left; the layer under test follows it.
    std::string glow = quadPoints(-0.95f, -0.9f, -0.7f, 0.9f, 0.5f, 21) +
                       "layer glow 1 1 1 doublesided\n" + quadStrip(21) +
                       "reflect white.tga 1 add\n";
    std::string text =
        quadPoints(-0.6f, -0.9f, 0.9f, 0.9f, -0.5f, 11) + "layer back 0 1 0 doublesided\n" +
        quadStrip(11) + glow +
        quadModel("front", -0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 1, c.layerLines, c.tail);
    ASSERT_GT(open("after.mod", text), 0) << mdlGetLastError();
    frame();
    frame();
    EXPECT_TRUE(near(glScenePixelAt(-0.8f, 0), 255, 255, 255, 1)) << "the additive layer";
    EXPECT_TRUE(near(glScenePixelAt(0, 0), c.rgb[0], c.rgb[1], c.rgb[2], 3));
}

INSTANTIATE_TEST_SUITE_P(
    Layers, AfterAdditiveTest,
    ::testing::Values(AfterAdditiveCase{"halfTransparentPoints", "", kHalfBlue, "", {0, 128, 128}},
                      AfterAdditiveCase{"halfTransparentPointsWithoutTransparency",
                                        "-transparency",
                                        kHalfBlue,
                                        "",
                                        {0, 0, 255}},
                      AfterAdditiveCase{
                          "halfTransparentLayer", "", "transparency 0.5\n", "", {0, 128, 128}}),
    [](const ::testing::TestParamInfo<AfterAdditiveCase> &info) {
        return std::string(info.param.name);
    });

// A model of bare points after a model whose last pass left a texture on:
// the points stay yellow.
class PointsAfterTextureTest : public StateTest,
                               public ::testing::WithParamInterface<const char *> {};

TEST_P(PointsAfterTextureTest, StayYellow) {
    std::string quad = quadPoints(-0.9f, -0.9f, -0.3f, 0.9f, 0) + "layer sky 1 1 1 doublesided\n" +
                       quadNormals(0, 0, 1) + quadStrip() + GetParam();
    ASSERT_GT(open("sky.mod", quad), 0) << mdlGetLastError();
    ASSERT_GT(open("dots.mod", "points\n1 0.5 0.5 0\n"), 0);
    mdlSetPoints(&r, 1);
    frame();
    frame();
    EXPECT_TRUE(yellow(glScenePixelAt(0.5f, 0.5f))) << describe(glScenePixelAt(0.5f, 0.5f));
}

INSTANTIATE_TEST_SUITE_P(Textures, PointsAfterTextureTest,
                         ::testing::Values("image 1 sky cubemap\n", "image 1 blue.tga decal x y\n"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.index == 0 ? "cubeMap" : "decal");
                         });

TEST_F(StateTest, ModelPointsAreUnlitYellowSquaresOfTwoPixels) {
    // At whole window positions: each point covers two by two pixels.
    ASSERT_GT(open("dots.mod", "points\n1 0.5 0.5 0\n2 -0.5 -0.25 0\n"), 0);
    mdlSetPoints(&r, 1);
    frame();
    frame();
    EXPECT_EQ(glSceneLitPixels(), 3 * 4) << "two points and the origin";
    for (int x : {47, 48})
        for (int y : {47, 48}) EXPECT_TRUE(yellow(readPixel(x, y))) << x << ", " << y;
    EXPECT_TRUE(yellow(readPixel(15, 23)));
    EXPECT_TRUE(yellow(readPixel(32, 32)));
}

// Black lines drawn with a half-transparent layer over a quad, both without
// point colours (grey, 128): half of the grey with transparency, black
// without.
class TransparentLinesTest : public StateTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TransparentLinesTest, BlendWithTheLayersAlpha) {
    bool transparency = GetParam();
    mdlSetTransparency(&r, transparency);
    mdlSetLighting(&r, 0);
    mdlSetColors(&r, 0);
    std::string text = quadPoints(-0.8f, 0.2f, 0.8f, 0.8f, -0.5f, 11) +
                       "layer grey 1 1 1 doublesided\n" + quadStrip(11) +
                       quadModel("glass", -0.5f, -0.9f, 0.5f, -0.6f, 0, 1, 1, 1,
                                 "transparency 0.5\n"
                                 "points\n5 -0.7 0.515625 0.1\n6 0.7 0.515625 0.1\nlines\n2 5 6\n");
    ASSERT_GT(open("glass.mod", text), 0) << mdlGetLastError();
    frame();
    frame();
    int line = transparency ? 64 : 0;
    EXPECT_TRUE(near(glScenePixelAt(0, 0.515625f), line, line, line, 3));
    EXPECT_TRUE(near(glScenePixelAt(0, 0.7f), 128, 128, 128, 1));
}

INSTANTIATE_TEST_SUITE_P(TransparencyOnAndOff, TransparentLinesTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "transparency" : "noTransparency");
                         });

// Two layers overlapping, the nearer drawn first, after the caller turned
// depth writes off: the nearer still hides the farther. The surfaces, and
// line strips alone (red near, green far, crossing at one pixel).
class DepthWritesTest : public StateTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DepthWritesTest, TheNearerLayerDrawnFirstStillHidesTheFarther) {
    bool linesOnly = GetParam();
    std::string text;
    if (linesOnly) {
        mdlSetTriangles(&r, 0);
        text = "points\n1 -0.8 0.515625 0.5\n2 0.8 0.515625 0.5\n"
               "3 0.015625 -0.8 -0.5\n4 0.015625 0.8 -0.5\n"
               "layer near 1 0 0 doublesided\nlines\n2 1 2\n"
               "layer far 0 1 0 doublesided\nlines\n2 3 4\n";
    } else {
        text = quadModel("near", -0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 1, 0, 0) +
               quadPoints(-0.2f, -0.8f, 0.8f, 0.2f, -0.5f, 11) + "layer far 0 1 0 doublesided\n" +
               quadStrip(11);
    }
    mdlSetLighting(&r, 0);
    ASSERT_GT(open("depth.mod", text), 0) << mdlGetLastError();
    frame();
    glSceneOrtho();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_FALSE);
    mdlDrawScene(&r);
    glFinish();
    glDepthMask(GL_TRUE);
    glSceneOrtho();
    float x = linesOnly ? 0.015625f : 0.1f, y = linesOnly ? 0.515625f : -0.1f;
    EXPECT_TRUE(near(glScenePixelAt(x, y), 255, 0, 0, 1)) << "where they cross";
    EXPECT_TRUE(
        near(glScenePixelAt(linesOnly ? 0.015625f : 0.7f, linesOnly ? -0.5f : -0.7f), 0, 255, 0, 1))
        << "the farther alone";
}

INSTANTIATE_TEST_SUITE_P(SurfacesAndLines, DepthWritesTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "lineStrips" : "surfaces");
                         });

// A mirrored layer, then a blue one beside it: the blue one stands where it
// is, not mirrored.
TEST_F(StateTest, AMirroredCopyLeavesNoMirrorForTheNextLayer) {
    mdlSetLighting(&r, 0);
    std::string text =
        quadModel("wing", 0.2f, -0.2f, 0.6f, 0.2f, 0, 0, 1, 0, "", "", "doublesided mirror x") +
        quadPoints(0.7f, -0.2f, 0.9f, 0.2f, 0, 11) + "layer tip 0 0 1 doublesided\n" +
        quadStrip(11);
    ASSERT_GT(open("wing.mod", text), 0) << mdlGetLastError();
    frame();
    frame();
    EXPECT_TRUE(near(glScenePixelAt(-0.4f, 0), 0, 255, 0, 1)) << "the mirrored copy";
    EXPECT_TRUE(near(glScenePixelAt(0.8f, 0), 0, 0, 255, 1));
    EXPECT_TRUE(near(glScenePixelAt(-0.8f, 0), 0, 0, 0, 0));
}

// A mirror layer whose slot has a mirror picture: the normal pass binds the
// main picture, the mirrored pass the mirror picture, in every frame.
TEST_F(StateTest, TheMirroredCopyShowsTheMirrorPicture) {
    mdlSetLighting(&r, 0);
    writeBytes(dir.at("green.tga"), tgaSolid(4, 4, 24, 0, 255, 0));
    ASSERT_GT(open("wing.mod", quadModel("wing", 0.2f, -0.2f, 0.6f, 0.2f, 0, 1, 1, 1, "",
                                         "image 1 blue.tga decal x y\nmirrorimage green.tga\n",
                                         "doublesided mirror x")),
              0)
        << mdlGetLastError();
    for (int i = 0; i < 2; i++) {
        frame();
        EXPECT_TRUE(near(glScenePixelAt(0.4f, 0), 0, 0, 255, 3)) << "frame " << i;
        EXPECT_TRUE(near(glScenePixelAt(-0.4f, 0), 0, 255, 0, 3)) << "frame " << i;
    }
}

// The caller left flat shading: a strip from red to blue still blends
// across its width.
TEST_F(StateTest, StripsAreShadedSmoothlyWhateverTheCallerLeft) {
    mdlSetLighting(&r, 0);
    std::string text = quadPoints(-0.5f, -0.5f, 0.5f, 0.5f, 0) +
                       "colors\n1 255 0 0 255\n2 255 0 0 255\n3 0 0 255 255\n4 0 0 255 255\n" +
                       "layer ramp 1 1 1 doublesided\n" + quadStrip();
    ASSERT_GT(open("ramp.mod", text), 0) << mdlGetLastError();
    frame();
    glShadeModel(GL_FLAT);
    frame();
    Rgb middle = glScenePixelAt(0, 0), left = glScenePixelAt(-0.45f, 0);
    EXPECT_TRUE(near(middle, 128, 0, 128, 8)) << describe(middle);
    EXPECT_GT(left.r, 200) << describe(left);
}

// A model drawn unlit: its own face shows its colour, its child's face,
// turned away from the light, is lit and dark.
TEST_F(StateTest, TheChildOfAnUnlitModelIsLit) {
    writeText(dir.at("leaf.mod"), quadPoints(-0.2f, -0.2f, 0.2f, 0.2f, 0) +
                                      "layer leaf 1 0 0 doublesided\n" + quadNormals(1, 0, 0) +
                                      quadStrip());
    std::string parent = quadPoints(-0.9f, -0.2f, -0.5f, 0.2f, 0) +
                         "layer own 1 0 0 doublesided\n" + quadNormals(1, 0, 0) + quadStrip() +
                         "child leaf 0.5 0 0 1 1 1 x0 y0 z0\n";
    int id = open("tree.mod", parent);
    ASSERT_GT(id, 0) << mdlGetLastError();
    mdlSelect(&r, id);
    mdlSetSelectedLighting(&r, 0);
    mdlClearSelection(&r);
    frame();
    frame();
    EXPECT_TRUE(near(glScenePixelAt(-0.7f, 0), 255, 0, 0, 1));
    EXPECT_LT(glScenePixelAt(0.5f, 0).r, 80) << describe(glScenePixelAt(0.5f, 0));
    EXPECT_GT(glScenePixelAt(0.5f, 0).r, 0) << "the child is drawn";
}

} // namespace
