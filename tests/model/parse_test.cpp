#include "tests/model/model_fixture.h"

#include <cmath>
#include <ostream>
#include <string>

namespace {

// Four points and a layer "skin": six lines, so the next line is line 7.
const std::string kHead = "points\n"
                          "1 0 0 0\n"
                          "2 1 0 0\n"
                          "3 0 1 0\n"
                          "4 1 1 0\n"
                          "layer skin 0.5 0.5 0.5 singlesided\n";

// Adds three pictures of different colours to the scratch folder, so that image lines in the texts
// can name them without further setup. The base SetUp runs first because it takes the count of
// cached pictures that TearDown compares with, and clears the last message.
struct Grammar : ModelTest {
    void SetUp() override {
        ModelTest::SetUp();
        image("a.tga", 2, 2, 10, 20, 30);
        image("b.tga", 2, 2, 40, 50, 60);
        image("env.tga", 2, 2, 70, 80, 90);
    }
    // An empty text would not be written: load takes it as "read the file that is there". A test
    // of an empty file therefore has to write it itself. A second call replaces m.mod, while the
    // model from the first call stays alive until the test ends.
    Model *parse(const std::string &text) { return load("m.mod", text); }
    Layer *skin(Model *m) { return layerOf(m, "skin"); }
    // The suffix the loader puts behind its message when a line fails. Lines count from 1, so the
    // first line after kHead is where(7).
    std::string where(int line) {
        return " (file: " + at("m.mod") + ", line: " + std::to_string(line) + ")";
    }
};

// ---- failing lines ----

struct FailCase {
    // Everything before the failing line has to load cleanly, or the message would carry an
    // earlier line number.
    const char *lines;   // after kHead
    int line;            // the failing line
    const char *message; // "" when the line fails silently; %DIR% is the kit folder
};

// GoogleTest finds this overload by argument type and prints the case with it. The table has no
// name generator, so the printed lines are what identifies a failing case.
void PrintTo(const FailCase &c, std::ostream *os) {
    *os << c.lines;
}

class FailingLines : public Grammar, public ::testing::WithParamInterface<FailCase> {};

// One fresh fixture per case: the message was cleared in SetUp, so what is read after the load
// comes from that load alone. A failing line has to make the whole load return null, whatever was
// read before it.
TEST_P(FailingLines, StopTheLoadWithTheirMessageFileAndLine) {
    const FailCase &c = GetParam();
    EXPECT_EQ(parse(kHead + c.lines), nullptr);
    std::string expected = c.message;
    size_t dir = expected.find("%DIR%");
    // The scratch folder's path is known only at run time, hence the placeholder in the table. 5
    // is the length of %DIR%, and at("") supplies the folder with its closing separator, so
    // %DIR%gone.tga becomes the full path.
    if (dir != std::string::npos) expected.replace(dir, 5, at(""));
    // A silent failure must leave a null message. It needs its own branch because where() would
    // otherwise be added to the empty text, and because lastError() turns null into "" and would
    // hide the difference.
    if (expected.empty())
        EXPECT_EQ(mdlGetLastError(), nullptr) << lastError();
    else
        EXPECT_EQ(lastError(), expected + where(c.line));
}

// Statements that fail on their own line, directly after kHead. A comment behind a value is not
// stripped, so "transparency 0.5 # half" has too many tokens. Values out of range can fail
// silently, as transparency 1.5 or a child scale of 0 do, while a wrong token count mostly has a
// message. The key on a numbered image line must lie in 0 to 1, so 255 0 255 fails there although
// a plain invisible line accepts it.
INSTANTIATE_TEST_SUITE_P(
    Statements, FailingLines,
    ::testing::Values(
        FailCase{"layer short 1 1 1\n", 7, "Bad layer definition"},
        FailCase{"layer m 1 1 1 double mirror w\n", 7, "Bad image axis definition"},
        FailCase{"layer skin 1 1 1 double\n", 7, "duplicate layer name not allowed"},
        FailCase{"transparency 0.5 # half\n", 7, "Bad transparency data"},
        FailCase{"transparency\n", 7, "Bad transparency data"},
        FailCase{"transparency 1.5\n", 7, ""},
        FailCase{"shader pixel\n", 7, "Bad shader definition"},
        FailCase{"shader geometry g\n", 7, ""},
        FailCase{"reflect env.tga\n", 7, "Bad reflection map definition"},
        FailCase{"reflect gone.tga 0.5\n", 7, "cannot open TGA file: %DIR%gone.tga"},
        FailCase{"invisible 1 0\n", 7, "Bad invisible data"},
        FailCase{"invisible 1 0 -1\n", 7, "invisible color out of range (should be 0.0 to 1.0)"},
        FailCase{"joint j 0 0 0\n", 7, "Bad joint definition"},
        FailCase{"joint j 0 0 0 j\n", 7, "Bad joint parent"},
        FailCase{"image 1 a.tga\n", 7, "Bad image definition"},
        FailCase{"image 1 a.tga smooth x\n", 7, "Bad image definition"},
        FailCase{"image 1 a.tga decal x w\n", 7, "Bad image axis definition"},
        FailCase{"image 1 a.tga displace x y\n", 7, "Bad image definition"},
        FailCase{"image a.tga x q\n", 7, "Bad image axis definition"},
        FailCase{"image 1 invisible 255 0 255\n", 7,
                 "invisible color out of range (should be 0.0 to 1.0)"},
        FailCase{"image 1 sky cubemap\n", 7, "cannot open TGA file: %DIR%sky_bottom.tga"},
        FailCase{"image 1 gone.tga smooth x y\n", 7, "cannot open TGA file: %DIR%gone.tga"},
        FailCase{"mirrorimage\n", 7, ""},
        FailCase{"child c 0 0 0 1 1 1 x0 y0\n", 7, "Bad child data"},
        FailCase{"child c zero 0 0 1 1 1 x0 y0 z0\n", 7, "Bad child data"},
        FailCase{"child c 0 0 0 1 1 size x0 y0 z0\n", 7, "Bad child data"},
        FailCase{"child c 0 0 0 1 1 1 x0 y0 q0\n", 7, "Bad child data"},
        FailCase{"child c 0 0 0 1 0 0 0 1 0 0 0\n", 7, "Bad child data"},
        FailCase{"child c 0 0 0 0 1 1 x0 y0 z0\n", 7, ""},
        FailCase{"child c 0 0 0 1 0 0 0 1 0 0 0 1 1 1 0\n", 7, ""},
        FailCase{"collide c box 0 0 0 1 1 1 1 0 0 0 1 0 0 0\n", 7, "Bad collide object definition"},
        FailCase{"collide c cone 0 0 0 1 1 1 1 0 0 0 1 0 0 0 1\n", 7,
                 "Bad collide object definition"},
        FailCase{"collide c box 0 0 0 1 0 1 1 0 0 0 1 0 0 0 1\n", 7, ""}));

INSTANTIATE_TEST_SUITE_P(
    DataLines, FailingLines,
    ::testing::Values(FailCase{"1 2 3\n", 7, "Bad point or triangle data"},
                      FailCase{"triangles\n0 1 2 3\nimage a.tga x y\n0 1 2 3\n", 10,
                               "Bad point or triangle data"},
                      FailCase{"points\n5 1 2\n", 8, "Bad point definition"},
                      FailCase{"points\n-1 0 0 0\n", 8, ""},
                      FailCase{"colors\n1 1 1 1\n", 8, "Bad color definition"},
                      FailCase{"gouraud\n1 1 1 1 1 1\n", 8, "Bad color definition"},
                      FailCase{"goraud\n9 1 1 1 1\n", 8, "colour defined for an undefined point"},
                      FailCase{"colors\n0 1 1 1 1\n", 8, ""},
                      FailCase{"triangles\n0 1 2\n", 8, "Bad triangle definition"},
                      FailCase{"triangles\n1 1 2 3\n", 8, "Bad triangle definition"},
                      FailCase{"triangles\n2 1 2\n", 8, "Bad triangle definition"},
                      FailCase{"triangles\n5 2 1 2\n", 8, "Bad triangle definition"},
                      FailCase{"triangles\n6 1 2 3\n", 8, "Bad triangle definition"},
                      FailCase{"triangles\n-1 1 2 3\n", 8, "Bad triangle definition"},
                      FailCase{"lines\n5 0 1\n", 8, "Bad line definition"},
                      FailCase{"lines\n2\n", 8, "Bad line definition"},
                      FailCase{"uvees\n1 0.5\n", 8, "Bad uvee definition"},
                      FailCase{"uvees\n9 0.5 0.5\n", 8, "uvee point not found in model"},
                      FailCase{"normals\n1 0\n", 8, "Bad normal definition"},
                      FailCase{"surface\n1 0 0 1 0\n", 8, "Bad normal definition"},
                      FailCase{"normals\n0 0 0 1\n", 8, ""},
                      FailCase{"weights\n1 0.5\n", 8, "cannot find joint"},
                      FailCase{"joint world 0 0 0 root\nweights\n1 0.5\n", 9, "cannot find joint"},
                      FailCase{"joint j 0 0 0 world\nweights\n1\n", 9, "Bad weight definition"}));

// Every physical line counts toward the line of a message, whatever its
// shape: the failing data line "1 2 3" after kHead and what comes before it.
struct LineShape {
    // Also becomes the test's name through the generator below, so it has to be unique and hold
    // only letters and digits.
    const char *name;
    // A std::string rather than a char pointer, because some cases contain NUL bytes that would
    // end a C string early.
    std::string before; // after kHead
    int line;           // of the failing line
    // The failing line. Cases replace it to change its ending (CRLF, or no line feed at the end of
    // the file) or its bytes.
    std::string after = "1 2 3\n";
};

void PrintTo(const LineShape &c, std::ostream *os) {
    *os << c.name;
}

// One test per line shape. The shape must be skipped or accepted without error, so that the line
// number in the message shows how many lines the reader counted for it.
class LineShapes : public Grammar, public ::testing::WithParamInterface<LineShape> {};

TEST_P(LineShapes, CountTowardTheLineOfTheMessage) {
    // The strings are joined as std::string, which keeps embedded NUL bytes on their way to the
    // file.
    EXPECT_EQ(parse(kHead + GetParam().before + GetParam().after), nullptr);
    EXPECT_EQ(lastError(), "Bad point or triangle data" + where(GetParam().line));
}

// Comment lines of uneven length, so that line ends fall at many different offsets of a large
// file. The length steps by 37 modulo 1000: 0, 37, 74 and so on, 999 at most. With "# " and the
// feed a line has at most 1002 characters, short enough to be read in one piece and counted once.
// 300 of them make roughly 150,000 characters.
std::string fillerLines(int count) {
    std::string text;
    for (int i = 0; i < count; i++) text += "# " + std::string((size_t)(i * 37 % 1000), 'f') + "\n";
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, LineShapes,
    ::testing::Values(
        LineShape{"crlf", "# c\r\n\r\n", 9, "1 2 3\r\n"},
        LineShape{"blankAndComment", "  \t \n\n#\n", 10},
        LineShape{"lastLineWithoutFeed", "\n\n", 9, "1 2 3"},
        LineShape{"commentFits", "#" + std::string(1021, 'x') + "\n", 8},
        LineShape{"commentFeedLeftOver", "#" + std::string(1022, 'x') + "\n", 9},
        LineShape{"commentInPieces", "#" + std::string(2000, 'x') + "\n", 9},
        LineShape{"pointLineInPieces",
                  "points\n5 1 1 1" + std::string(1016, ' ') + "6 2 2 2\nlayer b 1 1 1 d\n", 11},
        LineShape{"nulFirst", std::string("\0 1 2 3\n", 8), 8},
        LineShape{"nulCutsAfterControl", "", 7, std::string("1\x01\0 9\n", 6)},
        LineShape{"manyBlocks", fillerLines(300), 307},
        LineShape{"manyBlocksLastLine", fillerLines(300), 307, "1 2 3"}),
    [](const ::testing::TestParamInfo<LineShape> &i) { return std::string(i.param.name); });

// The line has 1 + 2 x 150 = 301 tokens. Tokens after the 256th are dropped without an error, and
// the first one is the form number, which leaves 255 points. The line is about 600 characters
// long, so it is read in one piece and the limit met here is that of tokens.
TEST_F(Grammar, ATriangleLineKeepsItsFirst256Tokens) {
    std::string line = "2";
    for (int i = 0; i < 150; i++) line += " 1 2";
    Model *m = parse(kHead + "triangles\n" + line + "\n");
    ASSERT_NE(m, nullptr) << lastError();
    ASSERT_EQ(nivoTableCount(&skin(m)->strips), 1);
    EXPECT_EQ(firstStrip(skin(m))->count, 255);
}

// Two layers get the same kinds of sections with different point numbers, so a record that lands
// in the wrong layer is visible. A layer line moves the target for every section after it; uvees
// go to slot 1 of that layer.
TEST_F(Grammar, DataLinesGoToTheLayerOfTheLastLayerLine) {
    Model *m = parse(kHead + "image 1 a.tga smooth x y\nuvees\n1 0.5 0.5\ntriangles\n0 1 2 3\n"
                             "colors\n1 255 0 0 128\nnormals\n2 0 0 1\n"
                             "layer other 1 1 1 d\nimage 1 b.tga smooth x y\nuvees\n2 0.25 0.25\n"
                             "triangles\n1 1 2 3 4\n2 1 2 3\nlines\n2 1 2\n"
                             "colors\n3 0 255 0 255\nnormals\n4 1 0 0\nsurface\n1 0 1 0\n");
    ASSERT_NE(m, nullptr) << lastError();
    Layer *a = skin(m), *b = layerOf(m, "other");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(nivoTableCount(&a->strips), 1);
    EXPECT_EQ(nivoTableCount(&b->strips), 2);
    EXPECT_EQ(nivoTableCount(&b->lineStrips), 1);
    EXPECT_NE(nivoTableFind(&a->colors, 1), nullptr);
    EXPECT_NE(nivoTableFind(&b->colors, 3), nullptr);
    // The sum catches a record stored in both layers, which the two lookups above would miss.
    EXPECT_EQ(nivoTableCount(&a->colors) + nivoTableCount(&b->colors), 2);
    // Alpha 128 of 255 makes skin transparent; 255 in the other layer is opaque and leaves its
    // flag at 0.
    EXPECT_EQ(a->transparent, 1);
    EXPECT_EQ(b->transparent, 0);
    EXPECT_NE(nivoTableFind(&a->normals, 2), nullptr);
    EXPECT_NE(nivoTableFind(&b->normals, 4), nullptr);
    EXPECT_NE(nivoTableFind(&b->surfaceNormals, 1), nullptr);
    // Two, not three: the surface line fills a table of its own and adds nothing to the normals.
    EXPECT_EQ(nivoTableCount(&a->normals) + nivoTableCount(&b->normals), 2);
    EXPECT_NE(uveeOf(slotOf(m, "skin", 1), 1), nullptr);
    EXPECT_EQ(uveeOf(slotOf(m, "skin", 1), 2), nullptr);
    EXPECT_NE(uveeOf(slotOf(m, "other", 1), 2), nullptr);
    // A name cut to its first 127 characters still names the layer the data
    // lines fill.
    std::string name200(200, 'n');
    // The data lines name no layer, so they depend on the parser finding the current layer again
    // by its cut name. If it kept the full 200 characters for the lookup, the strip and the colour
    // would find no layer.
    m = parse(kHead + "layer " + name200 + " 1 1 1 d\ntriangles\n0 1 2 3\ncolors\n1 0 0 0 1\n");
    ASSERT_NE(m, nullptr) << lastError();
    Layer *cut = layerOf(m, std::string(127, 'n').c_str());
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(nivoTableCount(&cut->strips), 1);
    EXPECT_EQ(nivoTableCount(&cut->colors), 1);
}

TEST_F(Grammar, LayerStatementsBeforeTheFirstLayerFindNoLayer) {
    EXPECT_EQ(parse("transparency 0.5\n"), nullptr);
    EXPECT_EQ(lastError(), "layer does not exist" + where(1));
    EXPECT_EQ(parse("points\n1 0 0 0\nuvees\n1 0 0\n"), nullptr);
    EXPECT_EQ(lastError(), "cannot find layer for uvee" + where(4));
    EXPECT_EQ(parse("image 1 a.tga reflect\n"), nullptr);
    EXPECT_EQ(lastError(), "layer does not exist" + where(1));
}

// The duplicate is compared with the layer from kHead. A bad mirror axis fails the layer line even
// though everything before it on that line is valid.
TEST_F(Grammar, DuplicateLayersAndBadMirrorAxesFail) {
    Model *m = parse(kHead + "layer skin 1 1 1 x\n");
    EXPECT_EQ(m, nullptr);
    m = parse(kHead + "layer other 0 0 0 x mirror q\n");
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(lastError(), "Bad image axis definition" + where(7));
}

// ---- successful files ----

TEST_F(Grammar, EmptyAndCommentOnlyFilesGiveEmptyModels) {
    // Written directly, because parse("") would not write a file.
    file("e.mod", "");
    Model *m = keep(mdlLoadModel(at("e.mod").c_str(), 0, nullptr));
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->version, 1.0f);
    EXPECT_EQ(mdlPointCount(m), 0);
    // "#points" is a comment, not a section keyword, and a line of blanks is skipped.
    m = parse("# a comment\n#points\n   \n");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(nivoTableCount(&m->layers), 0);
}

// One text uses nearly the whole grammar, so it also shows which lines may follow each other.
// Colours, normals and surface normals before the first layer go to the model's own tables; the
// same sections after a layer line go to that layer. Surplus words on point 4, the fifth token on
// point 2 and the path line are accepted without effect on the load.
TEST_F(Grammar, EverySectionAndStatementFillsItsRecords) {
    Model *m = parse("version 3.5\n"
                     "points\n"
                     "1 0 0 0\n"
                     "2 2 0 0 1.0\n"
                     "3 0 2 0\n"
                     "4 2 2 0 extra words\n"
                     "colors\n"
                     "1 255 0 0 255\n"
                     "normals\n"
                     "1 0 0 5\n"
                     "surface\n"
                     "2 0 90\n"
                     "layer skin 0.25 0.5 0.75 doublesided\n"
                     "transparency 0.5\n"
                     "shader pixel glow\n"
                     "shader vertex bend\n"
                     "image 1 a.tga smooth x -y\n"
                     "uvees\n"
                     "1 0.1 0.2\n"
                     "gouraud\n"
                     "2 0 255 0 255\n"
                     "normals\n"
                     "3 0 4 0\n"
                     "triangles\n"
                     "0 1 2 3\n"
                     "lines\n"
                     "2 1 4\n"
                     "path anything here\n"
                     "joint hip 1 2 3 world\n"
                     "weights\n"
                     "1 0.5\n"
                     "2 0.25\n"
                     "child wheel 1 0 0 1 1 1 x0 y0 z0\n"
                     "collide hull box 0 0 0 1 1 1 1 0 0 0 1 0 0 0 1\n");
    ASSERT_NE(m, nullptr) << lastError();
    // The missing child wheel leaves no message either.
    EXPECT_EQ(mdlGetLastError(), nullptr);
    EXPECT_FLOAT_EQ(m->version, 3.5f);
    EXPECT_EQ(mdlPointCount(m), 4);
    EXPECT_FLOAT_EQ(mdlFindPoint(m, 4)->x, 2.0f);
    EXPECT_FLOAT_EQ(((PointColor *)nivoTableFind(&m->colors, 1))->r, 1.0f);
    // Written as 0 0 5 and stored with length 1, so z is 1. The layer normal 0 4 0 below is scaled
    // the same way.
    EXPECT_FLOAT_EQ(((PointNormal *)nivoTableFind(&m->normals, 1))->z, 1.0f);
    // Two numbers after the point are angles: elevation 90 points along z. The sine and cosine
    // involved are why this is compared with a tolerance.
    EXPECT_NEAR(((PointNormal *)nivoTableFind(&m->surfaceNormals, 2))->z, 1.0f, 1e-6);
    Layer *l = layerOf(m, "skin");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->singleSided, 0);
    EXPECT_FLOAT_EQ(l->color[1], 0.5f);
    EXPECT_FLOAT_EQ(l->alpha, 0.5f);
    EXPECT_EQ(l->transparent, 1);
    EXPECT_EQ(l->hasPixelShader, 1);
    EXPECT_EQ(nivoTableCount(&l->shaders), 2);
    EXPECT_FLOAT_EQ(((PointColor *)nivoTableFind(&l->colors, 2))->g, 1.0f);
    EXPECT_FLOAT_EQ(((PointNormal *)nivoTableFind(&l->normals, 3))->y, 1.0f);
    EXPECT_EQ(nivoTableCount(&l->strips), 1);
    EXPECT_EQ(nivoTableCount(&l->lineStrips), 1);
    Image *s = slotOf(m, "skin", 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, IMAGE_SMOOTH);
    EXPECT_EQ(s->axisU, AXIS_X);
    EXPECT_EQ(s->axisV, AXIS_NEG_Y);
    EXPECT_FLOAT_EQ(s->strength, 1.0f);
    EXPECT_FLOAT_EQ(uveeOf(s, 1)->v, 0.2f);
    EXPECT_EQ(s->explicitUvees, 1);
    Joint *j = mdlFindJoint(m, "hip");
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(nivoTableCount(&j->weights), 2);
    // No values follow the parent on the joint line, so the default 1.0 applies.
    EXPECT_FLOAT_EQ(j->values[0], 1.0f);
    // The child file does not exist: the link is dropped, the model loads.
    EXPECT_EQ(nivoTableCount(&m->children), 0);
    EXPECT_EQ(mdlHasCollideObjects(m), 1);
    EXPECT_EQ(m->instance, -1);
}

// The mirror is read when the line has all eight tokens, from "layer" to the axis, and the seventh
// is "mirror". Layer b stops at seven tokens and layer c has another word there: both load without
// a mirror, and b shows the default axis x. Layer d takes a negative axis.
TEST_F(Grammar, MirrorLayersNeedEightTokens) {
    Model *m = parse(kHead + "layer a 1 1 1 double mirror x\n"
                             "layer b 1 1 1 double mirror\n"
                             "layer c 1 1 1 double flip z\n"
                             "layer d 1 1 1 double mirror -z\n");
    ASSERT_NE(m, nullptr) << lastError();
    EXPECT_EQ(layerOf(m, "a")->mirror, 1);
    EXPECT_EQ(layerOf(m, "a")->mirrorAxis, AXIS_X);
    EXPECT_EQ(layerOf(m, "b")->mirror, 0);
    EXPECT_EQ(layerOf(m, "b")->mirrorAxis, AXIS_X);
    EXPECT_EQ(layerOf(m, "c")->mirror, 0);
    EXPECT_EQ(layerOf(m, "d")->mirrorAxis, AXIS_NEG_Z);
    EXPECT_EQ(skin(m)->singleSided, 1);
}

// A line that is neither a keyword nor starts with a whole number is skipped: "1.5 9 9 9" adds no
// point and "Points" is no keyword. A version line does not close the section, so "2 1 0 0" after
// it is still a point. A version line without a number sets 0, not the default 1.
TEST_F(Grammar, IgnoredLinesLeaveTheSectionOpen) {
    Model *m = parse("points\n"
                     "1 0 0 0\n"
                     "1.5 9 9 9\n"
                     "Points\n"
                     "version 2\n"
                     "2 1 0 0\n"
                     "layer skin 1 1 1 x\n"
                     "version\n");
    ASSERT_NE(m, nullptr) << lastError();
    EXPECT_EQ(mdlPointCount(m), 2);
    EXPECT_FLOAT_EQ(m->version, 0.0f);
}

// The four numbers of a colour line as written, and the components expected in the record.
struct ColorCase {
    const char *values;
    float r, g, b, a;
};

class ColorLines : public Grammar, public ::testing::WithParamInterface<ColorCase> {};

// Each number is cut to a whole number and then to its low eight bits before it is decided whether
// the colour is in bytes or in 0 to 1. The stored components are in 0 to 1 in both cases.
TEST_P(ColorLines, ByteOrUnitValuesKeepTheirWholeLowEightBits) {
    Model *m = parse(kHead + "colors\n1 " + GetParam().values + "\n");
    ASSERT_NE(m, nullptr) << lastError();
    PointColor *c = (PointColor *)nivoTableFind(&skin(m)->colors, 1);
    ASSERT_NE(c, nullptr);
    EXPECT_NEAR(c->r, GetParam().r, 1e-5);
    EXPECT_NEAR(c->g, GetParam().g, 1e-5);
    EXPECT_NEAR(c->b, GetParam().b, 1e-5);
    EXPECT_NEAR(c->a, GetParam().a, 1e-5);
}

// 128 beside 255 is a byte: 128 / 255 = 0.50196. 0.5 loses its fraction and becomes 0. 256 keeps
// low bits 0, so 256 0 1 1 is read as 0 0 1 1 in unit form. -1 has low bits 255, which makes the
// line bytes: red 1 and alpha 51 / 255 = 0.2. In 1 1 1 128 the colours stay in unit form and alpha
// comes out as 1, not 0.5.
INSTANTIATE_TEST_SUITE_P(Table, ColorLines,
                         ::testing::Values(ColorCase{"255 128 0 255", 1, 0.50196f, 0, 1},
                                           ColorCase{"1 0 0 1", 1, 0, 0, 1},
                                           ColorCase{"0.5 0.5 0.5 1", 0, 0, 0, 1},
                                           ColorCase{"1 1 1 128", 1, 1, 1, 1},
                                           ColorCase{"256 0 1 1", 0, 0, 1, 1},
                                           ColorCase{"-1 0 0 51", 1, 0, 0, 0.2f}));

// Azimuth and elevation as written, and the unit vector expected from them.
struct AngleCase {
    const char *angles;
    float x, y, z;
};

void PrintTo(const AngleCase &c, std::ostream *os) {
    *os << c.angles;
}

class NormalAngles : public Grammar, public ::testing::WithParamInterface<AngleCase> {};

// A normals line with two numbers after the point holds angles, with three a vector; one or four
// numbers fail. From the table the vector is x = cos(el) cos(az), y = cos(el) sin(az), z =
// sin(el): "0 45" gives (0.7071, 0, 0.7071) and "90 0" gives (0, 1, 0).
TEST_P(NormalAngles, AzimuthAndElevationInDegrees) {
    Model *m = parse(kHead + "normals\n1 " + GetParam().angles + "\n");
    ASSERT_NE(m, nullptr) << lastError();
    PointNormal *n = (PointNormal *)nivoTableFind(&skin(m)->normals, 1);
    ASSERT_NE(n, nullptr);
    EXPECT_NEAR(n->x, GetParam().x, 1e-4);
    EXPECT_NEAR(n->y, GetParam().y, 1e-4);
    EXPECT_NEAR(n->z, GetParam().z, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Table, NormalAngles,
                         ::testing::Values(AngleCase{"0 90", 0, 0, 1},
                                           AngleCase{"0 45", 0.7071f, 0, 0.7071f},
                                           AngleCase{"90 0", 0, 1, 0},
                                           AngleCase{"180 -90", 0, 0, -1}));

// A triangle line and the strip it should make.
struct StripCase {
    const char *line;
    int count; // 0: dropped
    int code;
};

class TriangleForms : public Grammar, public ::testing::WithParamInterface<StripCase> {};

// Point 5 is added for the forms that use it. The valid line "0 1 2 3" after the tested one shows
// that a dropped line does not stop the load or close the section: two strips if the tested line
// was kept, one if it was dropped.
TEST_P(TriangleForms, MakeOneStripEachOrAreDropped) {
    Model *m = parse(kHead + "points\n5 5 5 5\ntriangles\n" + GetParam().line + "\n0 1 2 3\n");
    ASSERT_NE(m, nullptr) << lastError();
    Layer *l = skin(m);
    ASSERT_EQ(nivoTableCount(&l->strips), GetParam().count ? 2 : 1);
    if (!GetParam().count) return;
    // Strips stay in file order, so the first one is from the tested line.
    Strip *s = firstStrip(l);
    EXPECT_EQ(s->count, GetParam().count);
    EXPECT_EQ(s->code, GetParam().code);
    // Every kept case starts at point 1. For "5 2 1 2 3" this shows that the 2 was taken as the
    // code and not as a point.
    EXPECT_EQ(s->points[0], 1);
}

// Forms 0 and 1 take three and four points; form 0 ignores a fourth. Form 2 takes the whole line.
// Forms 3 and 4 store their own number as the code unless another follows the points: "3 1 2 3 1"
// gives code 1, while 9 drops the line. Form 5 has its code in front. An undefined point, 99, or
// one not written as a whole number, 1.0, drops the strip without failing the load.
INSTANTIATE_TEST_SUITE_P(
    Table, TriangleForms,
    ::testing::Values(StripCase{"0 1 2 3 4", 3, 0}, StripCase{"1 1 2 3 4", 4, 0},
                      StripCase{"2 1 2 3 4 5", 5, 0}, StripCase{"3 1 2 3", 3, 3},
                      StripCase{"3 1 2 3 1", 3, 1}, StripCase{"3 1 2 3 9", 0, 0},
                      StripCase{"4 1 2 3 4", 4, 4}, StripCase{"4 1 2 3 4 0", 4, 0},
                      StripCase{"5 2 1 2 3", 3, 2}, StripCase{"2 1 2 99", 0, 0},
                      StripCase{"2 1.0 2 3", 0, 0}));

TEST_F(Grammar, TrianglesBeforeTheFirstLayerAreDroppedAndTheLoadGoesOn) {
    Model *m = parse("points\n1 0 0 0\n2 1 0 0\n3 0 1 0\ntriangles\n0 1 2 3\n");
    ASSERT_NE(m, nullptr);
    // The message stays although the load succeeded, so a non-null model does not imply an empty
    // message.
    EXPECT_EQ(lastError(), "layer does not exist" + where(6));
    m = parse("points\n1 0 0 0\n2 1 0 0\n3 0 1 0\ntriangles\n0 1 2 3\nlayer l 1 1 1 x\n");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(mdlGetLastError(), nullptr); // the layer line cleared it
}

// A strip of a single point is kept. Form 5 carries its code before the points, here 3. The
// unknown form 7 and the line with the undefined point 99 are dropped without failing the load,
// which leaves two strips with consecutive ids.
TEST_F(Grammar, LineStripForms) {
    Model *m = parse(kHead + "lines\n2 1\n5 3 1 2 3\n7 1 2 3\n2 1 99\n");
    ASSERT_NE(m, nullptr) << lastError();
    Layer *l = skin(m);
    ASSERT_EQ(nivoTableCount(&l->lineStrips), 2);
    LineStrip *a = (LineStrip *)nivoTableGetAt(&l->lineStrips, 0, 1);
    LineStrip *b = (LineStrip *)nivoTableGetAt(&l->lineStrips, 1, 1);
    EXPECT_EQ(a->count, 1);
    EXPECT_EQ(b->count, 3);
    EXPECT_EQ(b->code, 3);
    EXPECT_EQ(b->id, a->id + 1);
}

// One number after "uvees" selects the slot. No number, or more than one token, means slot 1:
// "uvees 2 3" does not go to slot 2. A word that is no number gives slot 0. Each section stores a
// different point, so a lookup shows which slot received it.
TEST_F(Grammar, UveeSlotsChosenByTheSectionLine) {
    Model *m = parse(kHead + "image 1 a.tga decal x y\n"
                             "image 2 b.tga decal x y\n"
                             "uvees 2\n1 0.5 0.5\n"
                             "uvees\n2 0.25 0.25\n"
                             "uvees 2 3\n3 0.75 0.75\n"
                             "uvees x\n4 0.125 0.125\n");
    ASSERT_NE(m, nullptr) << lastError();
    EXPECT_FLOAT_EQ(uveeOf(slotOf(m, "skin", 2), 1)->u, 0.5f);
    EXPECT_FLOAT_EQ(uveeOf(slotOf(m, "skin", 1), 2)->u, 0.25f);
    EXPECT_FLOAT_EQ(uveeOf(slotOf(m, "skin", 1), 3)->u, 0.75f);
    // Slot 0 never exists: the coordinate waits for the next new slot.
    ASSERT_NE(nivoTableFind(&mdlPendingUvees, 4), nullptr);
}

// Without values each one defaults to 1, but as soon as one is written the missing ones are 0:
// joint a has 0.5 and then 0, joint b has 1. With four values, each goes to its place.
TEST_F(Grammar, JointValues) {
    Model *m = parse(kHead + "joint a 0 0 0 world 0.5\n"
                             "joint b 0 0 0 a\n"
                             "joint c 0 0 0 a 0.1 0.2 0.3 0.4\n");
    ASSERT_NE(m, nullptr) << lastError();
    EXPECT_FLOAT_EQ(mdlFindJoint(m, "a")->values[0], 0.5f);
    EXPECT_FLOAT_EQ(mdlFindJoint(m, "a")->values[1], 0.0f);
    EXPECT_FLOAT_EQ(mdlFindJoint(m, "b")->values[2], 1.0f);
    EXPECT_FLOAT_EQ(mdlFindJoint(m, "c")->values[2], 0.3f);
    EXPECT_STREQ(mdlFindJoint(m, "c")->parentName, "a");
}

// One line for each form of the numbered image statement, all in one layer, so slots must also not
// disturb each other. The second line for slot 1 adds a mirror picture and leaves the kind and
// axes of the first in place. Strength is optional except for displace, and is 1.0 when left out.
TEST_F(Grammar, ImageLineForms) {
    Model *m = parse(kHead + "image 1 a.tga smooth x -y\n"
                             "image 2 env.tga reflect 0.4\n"
                             "image 3 b.tga additive\n"
                             "image 4 a.tga displace z -z 0.3\n"
                             "image 5 b.tga decal y z 0.6\n"
                             "image 6 a.tga sparkle\n"
                             "image 1 b.tga mirror\n"
                             "image 7 invisible 1 0 1\n"
                             "invisible 255 0 255 8\n");
    ASSERT_NE(m, nullptr) << lastError();
    Image *s1 = slotOf(m, "skin", 1);
    EXPECT_EQ(s1->kind, IMAGE_SMOOTH);
    EXPECT_EQ(s1->axisU, AXIS_X);
    EXPECT_EQ(s1->axisV, AXIS_NEG_Y);
    EXPECT_STREQ(s1->mirror.fileName, "b.tga");
    EXPECT_FLOAT_EQ(s1->strength, 1.0f);
    EXPECT_EQ(slotOf(m, "skin", 2)->kind, IMAGE_REFLECT);
    EXPECT_FLOAT_EQ(slotOf(m, "skin", 2)->strength, 0.4f);
    EXPECT_EQ(slotOf(m, "skin", 3)->kind, IMAGE_ADDITIVE);
    EXPECT_FLOAT_EQ(slotOf(m, "skin", 3)->strength, 1.0f);
    EXPECT_EQ(slotOf(m, "skin", 4)->kind, IMAGE_DISPLACE);
    EXPECT_EQ(slotOf(m, "skin", 4)->axisU, AXIS_Z);
    EXPECT_FLOAT_EQ(slotOf(m, "skin", 4)->strength, 0.3f);
    EXPECT_EQ(slotOf(m, "skin", 5)->kind, IMAGE_DECAL);
    EXPECT_FLOAT_EQ(slotOf(m, "skin", 5)->strength, 0.6f);
    // An unknown word is not an error: the slot becomes smooth with no axes.
    EXPECT_EQ(slotOf(m, "skin", 6)->kind, IMAGE_SMOOTH);
    EXPECT_EQ(slotOf(m, "skin", 6)->axisU, AXIS_NONE);
    EXPECT_FLOAT_EQ(slotOf(m, "skin", 7)->key[1], 0.0f);
    EXPECT_FLOAT_EQ(slotOf(m, "skin", 7)->key[2], 1.0f);
    // A colour key alone makes a slot that has no picture, hence the kind NONE.
    EXPECT_EQ(slotOf(m, "skin", 7)->kind, IMAGE_NONE);
    // 255 0 255 on an invisible line reads as bytes: the key (1, 0, 1).
    EXPECT_NEAR(slotOf(m, "skin", 8)->key[0], 1.0f, 1e-6);
    EXPECT_EQ(slotOf(m, "skin", 8)->alphaMode, ALPHA_COLOR_KEY);
}

// A colour key written as 0..1 is kept as written; as soon as one component
// is above 1, all three read as bytes, times 0.003921569 (1/255).
struct KeyCase {
    // No slot number is given, so the key goes to slot 1.
    const char *line;
    float key[3];
};

void PrintTo(const KeyCase &c, std::ostream *os) {
    *os << c.line;
}

class InvisibleKeys : public Grammar, public ::testing::WithParamInterface<KeyCase> {};

// 1 itself does not trigger the scaling, so "0.25 1 0.5" is kept. In "1.02 0 0.5" the first
// component does, and the others follow: 1.02 x 0.003921569 = 0.0040 and 0.5 x 0.003921569 =
// 0.00196. The tolerance of 1e-9 is about two float steps at 0.004.
TEST_P(InvisibleKeys, ScaleOnlyAboveOne) {
    Model *m = parse(kHead + GetParam().line + "\n");
    ASSERT_NE(m, nullptr) << lastError();
    Image *slot = slotOf(m, "skin", 1);
    ASSERT_NE(slot, nullptr);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(slot->key[i], GetParam().key[i], 1e-9) << i;
    EXPECT_EQ(slot->alphaMode, ALPHA_COLOR_KEY);
}

INSTANTIATE_TEST_SUITE_P(
    Components, InvisibleKeys,
    ::testing::Values(KeyCase{"invisible 1 0 0", {1, 0, 0}}, KeyCase{"invisible 0 1 1", {0, 1, 1}},
                      KeyCase{"invisible 0.25 1 0.5", {0.25f, 1, 0.5f}},
                      KeyCase{"invisible 1.02 0 0.5", {0.0040000004f, 0, 0.0019607845f}},
                      KeyCase{"invisible 0 1.5 1", {0, 0.0058823535f, 0.003921569f}},
                      KeyCase{"invisible 0 0 2", {0, 0, 0.007843138f}}));

// The six faces are written first, since the cubemap line opens all of them by the prefix sky.
// Slot 3 takes two lines: the first sets its picture, the second gives it an alpha picture. The
// mirrorimage line has no slot number and lands in slot 1, not in the slot used last.
TEST_F(Grammar, NormalMapCubeMapAndAlphaLines) {
    for (const char *f : {"sky_right.tga", "sky_left.tga", "sky_back.tga", "sky_front.tga",
                          "sky_top.tga", "sky_bottom.tga"})
        image(f, 8, 8, 1, 2, 3);
    Model *m = parse(kHead + "image 1 a.tga normal 0.5\n"
                             "image 2 sky cubemap\n"
                             "image 3 a.tga smooth x y\n"
                             "image 3 b.tga alpha\n"
                             "mirrorimage env.tga\n");
    ASSERT_NE(m, nullptr) << lastError();
    EXPECT_EQ(slotOf(m, "skin", 1)->kind, IMAGE_NORMAL);
    // The mirror picture set afterwards brings its own strength, 1.0.
    EXPECT_FLOAT_EQ(slotOf(m, "skin", 1)->strength, 1.0f);
    EXPECT_STREQ(slotOf(m, "skin", 1)->mirror.fileName, "env.tga");
    EXPECT_EQ(slotOf(m, "skin", 2)->kind, IMAGE_CUBEMAP);
    EXPECT_NE(mdlCubeFace(&slotOf(m, "skin", 2)->main, 5), nullptr);
    EXPECT_EQ(slotOf(m, "skin", 3)->alphaMode, ALPHA_PICTURE);
    // The combined pixels exist once a slot has both its picture and its alpha picture.
    EXPECT_NE(slotOf(m, "skin", 3)->main.rgba, nullptr);
    // The alpha picture is enough to mark the layer transparent; the text sets no transparency.
    EXPECT_EQ(skin(m)->transparent, 1);
}

// Image lines without a number take their slots in file order. The reflection is written first,
// yet it has to end in slot 3 with its strength intact, so plain images are placed before it. A
// surplus word after the axes is ignored.
TEST_F(Grammar, PlainImagesFillSlotsAndPushReflectionsBehind) {
    Model *m = parse(kHead + "reflect env.tga 0.3\n"
                             "image a.tga x y\n"
                             "image b.tga y z extra\n");
    ASSERT_NE(m, nullptr) << lastError();
    ASSERT_EQ(mdlImageCount(m, "skin"), 3);
    Image *s1 = slotOf(m, "skin", 1), *s2 = slotOf(m, "skin", 2), *s3 = slotOf(m, "skin", 3);
    EXPECT_STREQ(s1->main.fileName, "a.tga");
    EXPECT_EQ(s1->kind, IMAGE_SMOOTH);
    EXPECT_STREQ(s2->main.fileName, "b.tga");
    EXPECT_EQ(s2->kind, IMAGE_SMOOTH);
    EXPECT_EQ(s2->axisU, AXIS_Y);
    EXPECT_EQ(s2->axisV, AXIS_Z);
    // The reflection map stays behind every plain image that follows it.
    EXPECT_STREQ(s3->main.fileName, "env.tga");
    EXPECT_EQ(s3->kind, IMAGE_REFLECT);
    EXPECT_FLOAT_EQ(s3->strength, 0.3f);
}

// The key makes slot 1 without a picture, and the next plain image goes into that slot instead of
// opening a second one. The word add after the strength turns the reflection into an additive
// slot.
TEST_F(Grammar, PlainImageFillsASlotMadeByAColourKey) {
    Model *m = parse(kHead + "invisible 0 0 0\nimage a.tga x y\nreflect env.tga 1 add\n");
    ASSERT_NE(m, nullptr) << lastError();
    EXPECT_EQ(mdlImageCount(m, "skin"), 2);
    EXPECT_STREQ(slotOf(m, "skin", 1)->main.fileName, "a.tga");
    EXPECT_NE(slotOf(m, "skin", 1)->main.rgba, nullptr); // keyed at once
    EXPECT_EQ(slotOf(m, "skin", 2)->kind, IMAGE_ADDITIVE);
}

// The word none is accepted where a file name stands, in the plain and in the numbered form, and
// makes no slot. The picture after both lines therefore still gets slot 1.
TEST_F(Grammar, TheFileWordNoneLeavesTheSlotOut) {
    Model *m = parse(kHead + "image none x y\nimage 2 none smooth x y\nimage a.tga x y\n");
    ASSERT_NE(m, nullptr) << lastError();
    EXPECT_EQ(mdlImageCount(m, "skin"), 1);
    EXPECT_STREQ(slotOf(m, "skin", 1)->main.fileName, "a.tga");
}

// A child line gives a position, then either three scales and three angles, or a 3 x 3 matrix and
// three scales with an optional joint name. The first load proves that missing child files do not
// fail it, and leaves m.mod on disk for the second parse.
TEST_F(Grammar, ChildLinesInBothForms) {
    Model *m = parse(kHead + "child wheel 1 2 3 2 2 2 x0 y90 z0\n"
                             "child wheel 0 0 0 1 1 1 0 90 0\n"
                             "child axle 4 5 6 0 -1 0 1 0 0 0 0 1 1 2 3 hub more\n"
                             "child bolt 0 0 0 1 0 0 0 1 0 0 0 1 1 1 1\n"
                             "child long 0 0 0 1 1 1 x00000000090 0 0\n");
    ASSERT_NE(m, nullptr) << lastError();
    // The links stay in the model's records until the children resolve; read
    // them through a parse without the resolve.
    Model *p = keep(mdlCreateModel(at("m.mod").c_str(), nullptr, nullptr));
    // Parsing alone returns 1 and leaves the links unresolved, in file order and with null models.
    // A full load would have removed all five, because none of the files exist.
    ASSERT_EQ(mdlParseFile(p, at("m.mod").c_str()), 1);
    ASSERT_EQ(nivoTableCount(&p->children), 5);
    ChildLink *turned = (ChildLink *)nivoTableGetAt(&p->children, 0, 1);
    EXPECT_STREQ(turned->name, "wheel");
    EXPECT_FLOAT_EQ(turned->position[2], 3.0f);
    EXPECT_FLOAT_EQ(turned->scale[0], 2.0f);
    // A quarter turn about y: x goes to -z.
    EXPECT_NEAR(turned->rotation[0], 0.0f, 1e-6);
    EXPECT_NEAR(turned->rotation[2], 1.0f, 1e-6);
    EXPECT_NEAR(turned->rotation[6], -1.0f, 1e-6);
    EXPECT_FLOAT_EQ(turned->weight, 1.0f);
    EXPECT_EQ(turned->model, nullptr);
    ChildLink *bare = (ChildLink *)nivoTableGetAt(&p->children, 1, 1);
    EXPECT_NEAR(bare->rotation[2], 1.0f, 1e-6); // bare angles: the axis of their place
    // The nine numbers are stored in the order they are written: -1 is the second and 1 the
    // fourth. The word after the scales is the joint; further words are ignored.
    ChildLink *matrix = (ChildLink *)nivoTableGetAt(&p->children, 2, 1);
    EXPECT_FLOAT_EQ(matrix->rotation[1], -1.0f);
    EXPECT_FLOAT_EQ(matrix->rotation[3], 1.0f);
    EXPECT_FLOAT_EQ(matrix->scale[2], 3.0f);
    EXPECT_STREQ(matrix->jointName, "hub");
    EXPECT_STREQ(((ChildLink *)nivoTableGetAt(&p->children, 3, 1))->jointName, "");
    ChildLink *longText = (ChildLink *)nivoTableGetAt(&p->children, 4, 1);
    EXPECT_NEAR(longText->rotation[5], -1.0f, 1e-6); // read whole: 90 about x
}

// Up to four parameters may follow the matrix. Without them the first and fourth are 1 and the
// second is 0; with them they are read in order and the surplus 9 is ignored.
TEST_F(Grammar, CollideLinesAndTheirDefaults) {
    Model *m = parse(kHead + "collide a sphere 1 2 3 4 5 6 1 0 0 0 1 0 0 0 1\n"
                             "collide b plane 0 0 0 1 1 1 1 0 0 0 1 0 0 0 1 2 3 4 5 9\n");
    ASSERT_NE(m, nullptr) << lastError();
    ASSERT_EQ(nivoTableCount(&m->collides), 2);
    CollideObject *a = (CollideObject *)nivoTableGetAt(&m->collides, 0, 1);
    CollideObject *b = (CollideObject *)nivoTableGetAt(&m->collides, 1, 1);
    EXPECT_EQ(a->shape, COLLIDE_SPHERE);
    EXPECT_FLOAT_EQ(a->position[2], 3.0f);
    EXPECT_FLOAT_EQ(a->size[0], 4.0f);
    EXPECT_FLOAT_EQ(a->param1, 1.0f);
    EXPECT_FLOAT_EQ(a->param2, 0.0f);
    EXPECT_EQ(a->param4, 1);
    EXPECT_EQ(b->shape, COLLIDE_PLANE);
    EXPECT_FLOAT_EQ(b->param1, 2.0f);
    EXPECT_FLOAT_EQ(b->param3, 4.0f);
    EXPECT_EQ(b->param4, 5);
    // Ids follow the order of the lines.
    EXPECT_EQ(b->id, a->id + 1);
}

// Names over 127 characters are handled differently by each statement: layers and joints cut them
// and go on, while child, collide and image lines fail the load. Child lines do so without a
// message.
TEST_F(Grammar, TooLongNamesInFiles) {
    std::string name200(200, 'n');
    // A layer name keeps its first 127 characters and the layer statements
    // after it still reach it.
    Model *m = parse(kHead + "layer " + name200 + " 1 1 1 x\ntransparency 0.5\n");
    ASSERT_NE(m, nullptr) << lastError();
    Layer *l = layerOf(m, std::string(127, 'n').c_str());
    ASSERT_NE(l, nullptr);
    EXPECT_FLOAT_EQ(l->alpha, 0.5f);
    // A child name over 127 characters is refused without a message.
    EXPECT_EQ(parse(kHead + "child " + name200 + " 0 0 0 1 1 1 x0 y0 z0\n"), nullptr);
    EXPECT_EQ(mdlGetLastError(), nullptr);
    EXPECT_EQ(parse(kHead + "collide " + name200 + " box 0 0 0 1 1 1 1 0 0 0 1 0 0 0 1\n"),
              nullptr);
    // An image file name over 127 characters is refused, with a message.
    EXPECT_EQ(parse(kHead + "image 1 " + name200 + ".tga smooth x y\n"), nullptr);
    EXPECT_EQ(lastError(), "image file name too long" + where(7));
    // A joint name over 127 characters keeps its first 127; weights follow it.
    m = parse(kHead + "joint " + name200 + " 0 0 0 world\nweights\n1 0.5\n");
    ASSERT_NE(m, nullptr) << lastError();
    // Here the full 200 characters are passed and the joint is still found, unlike the layer
    // lookup above, which is given the cut name.
    EXPECT_EQ(nivoTableCount(&mdlFindJoint(m, name200.c_str())->weights), 1);
}

// Both lines are skipped as unknown, not refused, so the model loads with skin as its single
// layer.
TEST_F(Grammar, KeywordsAreCaseSensitive) {
    Model *m = parse(kHead + "Layer other 1 1 1 x\nTRIANGLES\n");
    ASSERT_NE(m, nullptr) << lastError();
    EXPECT_EQ(nivoTableCount(&m->layers), 1);
}

// A null model, a null path and a file that does not exist each give 0, the counterpart of the 1 a
// complete parse returns. The base fixture owns the model made here and frees it, even though
// nothing was read into it.
TEST_F(Grammar, ParseFileRefusals) {
    Model *m = empty();
    EXPECT_EQ(mdlParseFile(nullptr, at("m.mod").c_str()), 0);
    EXPECT_EQ(mdlParseFile(m, nullptr), 0);
    EXPECT_EQ(mdlParseFile(m, at("absent.mod").c_str()), 0);
}

} // namespace
