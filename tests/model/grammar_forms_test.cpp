// Every line form of a model file at the token counts where its meaning
// changes: the least it needs and one fewer, exactly the count a form is
// chosen by and one more, and the longest it reads and one more (the extra
// token ignored). Each case is one line after a short head; what it leaves
// in the model is written out in a few words, or the message it fails with.
#include "tests/model/model_fixture.h"

#include <math.h>
#include <stdio.h>

#include <ostream>
#include <string>

namespace {

// Four points, a joint and the layer "skin" with one strip: five data
// lines and four statements, so the line under test is line 13.
const std::string kHead = "points\n"
                          "1 0 0 0\n"
                          "2 1 0 0\n"
                          "3 0 1 0\n"
                          "4 1 1 0\n"
                          "joint j 0 0 0 world\n"
                          "layer skin 0.5 0.5 0.5 singlesided\n"
                          "triangles\n"
                          "0 1 2 3\n"
                          "image 1 a.tga smooth x y\n"
                          "weights\n"
                          "1 0.5\n";
const int kLineUnderTest = 13;

// To five decimals, so that a quarter turn's cosine reads 0.
std::string number(float v) {
    char text[32];
    // Scaling, rounding and scaling back drops noise below the fifth decimal, and "%g" then prints
    // no trailing zeros. Adding 0.0f turns a negative zero into a plain one: -0.00000004 rounds to
    // -0, which would print as "-0" and fail against an expected "0".
    snprintf(text, sizeof text, "%g", roundf(v * 1e5f) / 1e5f + 0.0f);
    return text;
}

// Reads three floats in a row, so a caller that passes the address of an x member relies on y and
// z lying directly after it.
std::string triple(const float *v) {
    return "(" + number(v[0]) + "," + number(v[1]) + "," + number(v[2]) + ")";
}

// ---- what a line leaves, in a few words --------------------------------------------

std::string lastLayer(Model *m) {
    // The newest layer is at index count - 1. A "layer" line adds its own, while "transparency"
    // and "shader" lines act on the head's layer, so their expected text begins with "skin". The
    // head guarantees that there is at least one.
    Layer *l = (Layer *)nivoTableGetAt(&m->layers, nivoTableCount(&m->layers) - 1, 1);
    return std::string(l->name) + " sided " + std::to_string(l->singleSided) + " mirror " +
           std::to_string(l->mirror) + " axis " + std::to_string(l->mirrorAxis) + " alpha " +
           number(l->alpha) + " shaders " + std::to_string(nivoTableCount(&l->shaders));
}

// A std::string must not be built from a null pointer, so a picture without a file name reads as
// empty text.
std::string nameOf(const ImageData &picture) {
    return picture.fileName ? picture.fileName : "";
}

// Lists the slots of "skin" in the order the table walks them, parted by "; ". The head's slot 1
// is in every listing, so a case shows both what its line added and that slot 1 was otherwise left
// alone.
std::string skinSlots(Model *m) {
    Layer *l = layerOf(m, "skin");
    std::string text;
    TableKey key;
    for (Image *i = (Image *)nivoTableFirst(&l->images, &key); i;
         i = (Image *)nivoTableNext(&l->images, &key)) {
        if (!text.empty()) text += "; ";
        // Each part added after the colon brings its own leading space, so a slot with nothing but
        // a colour key reads "3: key (0,1,0)".
        text += std::to_string(key.key) + ":";
        // A slot made by a colour key alone holds no picture of a kind.
        if (i->kind != IMAGE_NONE)
            text += " kind " + std::to_string(i->kind) + " axes " + std::to_string(i->axisU) + "," +
                    std::to_string(i->axisV) + " strength " + number(i->strength) + " " +
                    nameOf(i->main);
        // The mirror and alpha pictures belong to the same slot as the main one. They are named
        // only when set, so an unexpected one shows up as extra text and fails the comparison.
        if (i->mirror.fileName) text += " mirror " + nameOf(i->mirror);
        if (i->alpha.fileName) text += " alpha " + nameOf(i->alpha);
        // The key is printed only in colour key mode, so the expected text checks the mode as well
        // as the three values.
        if (i->alphaMode == ALPHA_COLOR_KEY) text += " key " + triple(i->key);
    }
    return text;
}

// Joint cases see the joint they add. Weight cases add none, so they see the head's "j", which
// already has one weight: a good weight line brings the count to 2.
std::string lastJoint(Model *m) {
    Joint *j = (Joint *)nivoTableGetAt(&m->joints, nivoTableCount(&m->joints) - 1, 1);
    return std::string(j->name) + " values " + triple(j->values) + " weights " +
           std::to_string(nivoTableCount(&j->weights));
}

std::string lastChild(Model *m) {
    // The head defines no child, so without this check an empty table would be asked for index -1.
    if (!nivoTableCount(&m->children)) return "no child";
    ChildLink *c = (ChildLink *)nivoTableGetAt(&m->children, nivoTableCount(&m->children) - 1, 1);
    std::string rotation;
    // The nine values are joined in stored order, with a comma before each but the first, to match
    // the form of kTurn.
    for (int i = 0; i < 9; i++) rotation += (i ? "," : "") + number(c->rotation[i]);
    // The quotes make a missing joint name visible as ''.
    return std::string(c->name) + " at " + triple(c->position) + " scale " + triple(c->scale) +
           " rotation " + rotation + " joint '" + c->jointName + "'";
}

// The head defines no collide object, so this may be called only after a line has added one; on an
// empty table the index would be -1.
CollideObject *collideOf(Model *m) {
    return (CollideObject *)nivoTableGetAt(&m->collides, nivoTableCount(&m->collides) - 1, 1);
}

// The parameters that every line gives: param1, param2 and param4.
std::string lastCollide(Model *m) {
    // param3 is left out here so that cases with shorter lines make no claim about its value.
    CollideObject *c = collideOf(m);
    return std::string(c->name) + " shape " + std::to_string(c->shape) + " params " +
           number(c->param1) + "," + number(c->param2) + "," + std::to_string(c->param4);
}

// With param3, which only a line of 21 tokens or more gives.
std::string lastCollideAll(Model *m) {
    // Here param3 follows param4 in the text though it comes first in the line: "3 4 5 6" at the
    // end of a line reads as "params 3,4,6 param3 5".
    return lastCollide(m) + " param3 " + number(collideOf(m)->param3);
}

// Works for both triangle strips and line strips because it uses only the members code, count and
// points, which the two types share. The count in the text shows whether the line added a strip at
// all, and the rest describes the newest one.
template <typename S> std::string lastOf(const Table *strips) {
    int count = nivoTableCount(strips);
    // Reached when a "lines" section is accepted but stores nothing, since the head has no line
    // strips.
    if (count == 0) return "none";
    S *s = (S *)nivoTableGetAt(strips, count - 1, 1);
    std::string text =
        std::to_string(count) + " strips, last code " + std::to_string(s->code) + ":";
    for (int i = 0; i < s->count; i++) text += " " + std::to_string(s->points[i]);
    return text;
}

// The head already put one strip in "skin", so a line that adds one gives "2 strips".
std::string skinStrips(Model *m) {
    return lastOf<Strip>(&layerOf(m, "skin")->strips);
}

// The head has no line strips, so the first one added gives "1 strips"; the wording is fixed and
// does not follow the count.
std::string skinLines(Model *m) {
    return lastOf<LineStrip>(&layerOf(m, "skin")->lineStrips);
}

// Point 9 is not among the head's four, so finding it proves that the tested line made it, and the
// total becomes 5.
std::string points(Model *m) {
    Point *p = mdlFindPoint(m, 9);
    return std::to_string(mdlPointCount(m)) + " points" +
           (p ? ", 9 at " + triple(&p->x) : std::string());
}

// The colour and normal cases all write to point 2. The normal is added to the text only if the
// point has one, so colour cases read just "colours 1".
std::string skinData(Model *m) {
    Layer *l = layerOf(m, "skin");
    std::string text = "colours " + std::to_string(nivoTableCount(&l->colors));
    PointNormal *n = (PointNormal *)nivoTableFind(&l->normals, 2);
    if (n) text += " normal " + triple(&n->x);
    return text;
}

// Slot 1's coordinates of point 2: projected from its axes, (1, 1), unless
// a line gave others.
std::string skinUvee(Model *m) {
    // Slot 1 is looked up whatever slot the line names, so data sent to another slot shows here as
    // unchanged coordinates.
    Uvee *u = uveeOf(slotOf(m, "skin", 1), 2);
    return u ? number(u->u) + "," + number(u->v) : "none";
}

// ---- the table ----------------------------------------------------------------------------

struct FormCase {
    // Used as the last part of the test's name, so it must be unique within its table and hold
    // only letters, digits and underscores, as GoogleTest requires.
    const char *name;
    std::string line; // the line under test (the lines of a section keyword first)
    // Called only when the line parses. Failing cases still name one, but it never runs for them.
    std::string (*describe)(Model *);
    // A lone "!" means that parsing fails and leaves no message.
    std::string expected; // the description, or "!" and the message it fails with
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// FormCase. Failure reports then show the model text instead of the raw bytes of the struct.
void PrintTo(const FormCase &c, std::ostream *os) {
    *os << c.line;
}

// The parameter comes in through WithParamInterface, not TestWithParam, because ModelTest already
// brings the GoogleTest base class and a second one would clash.
struct GrammarForms : ModelTest, ::testing::WithParamInterface<FormCase> {
    void SetUp() override {
        // The base fixture has to be set up before any picture is written through it.
        ModelTest::SetUp();
        // The two pictures have different names, so a description shows whether a line set the
        // slot's main picture or attached another to it.
        image("a.tga", 2, 2, 10, 20, 30);
        image("b.tga", 2, 2, 40, 50, 60);
        // The cubemap cases name only "sky"; these six files carry that stem with a face word
        // added.
        for (const char *face : {"right", "left", "back", "front", "top", "bottom"})
            image(std::string("sky_") + face + ".tga", 2, 2, 1, 2, 3);
    }
};

// Writes the head and the case's text to one file, parses it into an empty model, and then checks
// either the failure and its message or the description of the result.
TEST_P(GrammarForms, LeaveWhatTheirTokenCountMeans) {
    const FormCase &c = GetParam();
    std::string text = kHead + c.line;
    file("m.mod", text);
    // Parsed without the load's later steps, so that child links stay as read.
    Model *m = empty();
    int parsed = mdlParseFile(m, at("m.mod").c_str());
    // The first character selects the branch, so no description may itself begin with "!".
    if (c.expected[0] == '!') {
        EXPECT_EQ(parsed, 0);
        // Starts at the head's last line and adds one for each newline in the case, so the error
        // is expected on the case's last line. "layer a 1 1 1" gives 12 + 1 = 13, and "points"
        // followed by "9 1 2" gives 14. Each case must therefore end in a newline, with the bad
        // line last.
        int line = kLineUnderTest - 1;
        for (char ch : c.line) line += ch == '\n';
        std::string message = c.expected.substr(1);
        // With no message given, the error must be a null pointer and not merely empty text. A
        // message left over from earlier would fail the case too.
        if (message.empty())
            EXPECT_EQ(mdlGetLastError(), nullptr) << lastError();
        else
            EXPECT_EQ(lastError(),
                      message + " (file: " + at("m.mod") + ", line: " + std::to_string(line) + ")");
        // Stops before describing: a rejected line may have added nothing, and helpers such as
        // collideOf need an entry to read.
        return;
    }
    // An assertion that ends the test is needed here, because the describing functions count on
    // what a successful parse leaves behind.
    ASSERT_EQ(parsed, 1) << lastError();
    EXPECT_EQ(c.describe(m), c.expected);
}

// Replaces GoogleTest's running numbers, so a failure reads like
// "Layers/GrammarForms.LeaveWhatTheirTokenCountMeans/fiveTokens" and keeps its name when cases are
// inserted.
std::string caseName(const ::testing::TestParamInfo<FormCase> &info) {
    return info.param.name;
}

// What the head's image line leaves in slot 1. Axis words are stored as 1, 2, 3 for x, y, z and 4,
// 5, 6 for their negatives, so "smooth x y" reads "kind 2 axes 1,2". The cases wrap it in
// std::string because two character pointers cannot be joined with +.
const char *const kDefaultSlot = "1: kind 2 axes 1,2 strength 1 a.tga";

// A layer line needs six tokens, and only a line of exactly eight can mirror: with seven or nine
// the word "mirror" has no effect and the layer is still accepted. "transparency" takes exactly
// two tokens and "shader" exactly three, and an extra one is an error there. Transparency is
// stored as its complement, so 0.25 leaves alpha 1 - 0.25 = 0.75.
INSTANTIATE_TEST_SUITE_P(
    Layers, GrammarForms,
    ::testing::Values(
        FormCase{"fiveTokens", "layer a 1 1 1\n", lastLayer, "!Bad layer definition"},
        FormCase{"six", "layer a 1 1 1 singlesided\n", lastLayer,
                 "a sided 1 mirror 0 axis 1 alpha 1 shaders 0"},
        FormCase{"sevenWithMirror", "layer a 1 1 1 d mirror\n", lastLayer,
                 "a sided 0 mirror 0 axis 1 alpha 1 shaders 0"},
        FormCase{"eightMirrorY", "layer a 1 1 1 singlesided mirror y\n", lastLayer,
                 "a sided 1 mirror 1 axis 2 alpha 1 shaders 0"},
        FormCase{"eightMirrorMinusZ", "layer a 1 1 1 d mirror -z\n", lastLayer,
                 "a sided 0 mirror 1 axis 6 alpha 1 shaders 0"},
        FormCase{"eightMirrorBadAxis", "layer a 1 1 1 d mirror w\n", lastLayer,
                 "!Bad image axis definition"},
        // Only a mirror layer reads its axis word.
        FormCase{"eightOtherWordBadAxis", "layer a 1 1 1 d flip w\n", lastLayer,
                 "a sided 0 mirror 0 axis 1 alpha 1 shaders 0"},
        FormCase{"nineWithMirror", "layer a 1 1 1 d mirror y extra\n", lastLayer,
                 "a sided 0 mirror 0 axis 1 alpha 1 shaders 0"},
        FormCase{"transparencyOne", "transparency\n", lastLayer, "!Bad transparency data"},
        FormCase{"transparencyTwo", "transparency 0.25\n", lastLayer,
                 "skin sided 1 mirror 0 axis 1 alpha 0.75 shaders 0"},
        FormCase{"transparencyThree", "transparency 0.25 0.5\n", lastLayer,
                 "!Bad transparency data"},
        FormCase{"shaderTwo", "shader pixel\n", lastLayer, "!Bad shader definition"},
        FormCase{"shaderThree", "shader pixel glow\n", lastLayer,
                 "skin sided 1 mirror 0 axis 1 alpha 1 shaders 1"},
        FormCase{"shaderFour", "shader pixel glow more\n", lastLayer, "!Bad shader definition"}),
    caseName);

// The word after the file name sets how many tokens are needed. "smooth" and "decal" need six,
// with an optional strength as the seventh; "reflect", "additive", "normal" and "cubemap" need
// four, with strength as the fifth; "displace" needs all seven. An unknown word is accepted as
// kind 2 and its further tokens are not read, so "sparkle x y 0.5" keeps axes 0,0 and strength 1.
// "mirror" and "alpha" add a picture to slot 1 and leave its main picture and strength as they
// were, even when a number follows.
INSTANTIATE_TEST_SUITE_P(
    ImageSlots, GrammarForms,
    ::testing::Values(
        FormCase{"three", "image 2 b.tga\n", skinSlots, "!Bad image definition"},
        FormCase{"smoothFive", "image 2 b.tga smooth x\n", skinSlots, "!Bad image definition"},
        FormCase{"smoothSix", "image 2 b.tga smooth y -x\n", skinSlots,
                 std::string(kDefaultSlot) + "; 2: kind 2 axes 2,4 strength 1 b.tga"},
        FormCase{"smoothSeven", "image 2 b.tga smooth y -x 0.25\n", skinSlots,
                 std::string(kDefaultSlot) + "; 2: kind 2 axes 2,4 strength 0.25 b.tga"},
        FormCase{"smoothEight", "image 2 b.tga smooth y -x 0.25 0.75\n", skinSlots,
                 std::string(kDefaultSlot) + "; 2: kind 2 axes 2,4 strength 0.25 b.tga"},
        FormCase{"smoothBadSecondAxis", "image 2 b.tga smooth y w\n", skinSlots,
                 "!Bad image axis definition"},
        FormCase{"decalFive", "image 2 b.tga decal z\n", skinSlots, "!Bad image definition"},
        FormCase{"decalSix", "image 2 b.tga decal z -z\n", skinSlots,
                 std::string(kDefaultSlot) + "; 2: kind 1 axes 3,6 strength 1 b.tga"},
        FormCase{"decalSeven", "image 2 b.tga decal z -z 0.5\n", skinSlots,
                 std::string(kDefaultSlot) + "; 2: kind 1 axes 3,6 strength 0.5 b.tga"},
        FormCase{"reflectFour", "image 2 b.tga reflect\n", skinSlots,
                 std::string(kDefaultSlot) + "; 2: kind 3 axes 0,0 strength 1 b.tga"},
        FormCase{"reflectFive", "image 2 b.tga reflect 0.4\n", skinSlots,
                 std::string(kDefaultSlot) + "; 2: kind 3 axes 0,0 strength 0.4 b.tga"},
        FormCase{"reflectSix", "image 2 b.tga reflect 0.4 0.8\n", skinSlots,
                 std::string(kDefaultSlot) + "; 2: kind 3 axes 0,0 strength 0.4 b.tga"},
        FormCase{"additiveFour", "image 2 b.tga additive\n", skinSlots,
                 std::string(kDefaultSlot) + "; 2: kind 4 axes 0,0 strength 1 b.tga"},
        FormCase{"additiveFive", "image 2 b.tga additive 0.3\n", skinSlots,
                 std::string(kDefaultSlot) + "; 2: kind 4 axes 0,0 strength 0.3 b.tga"},
        FormCase{"normalFour", "image 2 b.tga normal\n", skinSlots,
                 std::string(kDefaultSlot) + "; 2: kind 8 axes 0,0 strength 1 b.tga"},
        FormCase{"normalFive", "image 2 b.tga normal 0.6\n", skinSlots,
                 std::string(kDefaultSlot) + "; 2: kind 8 axes 0,0 strength 0.6 b.tga"},
        FormCase{"cubemapFour", "image 2 sky cubemap\n", skinSlots,
                 std::string(kDefaultSlot) + "; 2: kind 7 axes 0,0 strength 1 sky"},
        FormCase{"cubemapFive", "image 2 sky cubemap 0.7\n", skinSlots,
                 std::string(kDefaultSlot) + "; 2: kind 7 axes 0,0 strength 0.7 sky"},
        FormCase{"displaceSix", "image 2 b.tga displace x y\n", skinSlots, "!Bad image definition"},
        FormCase{"displaceSeven", "image 2 b.tga displace x -y 0.2\n", skinSlots,
                 std::string(kDefaultSlot) + "; 2: kind 9 axes 1,5 strength 0.2 b.tga"},
        FormCase{"displaceEight", "image 2 b.tga displace x -y 0.2 0.9\n", skinSlots,
                 std::string(kDefaultSlot) + "; 2: kind 9 axes 1,5 strength 0.2 b.tga"},
        FormCase{"mirrorFour", "image 1 b.tga mirror\n", skinSlots,
                 std::string(kDefaultSlot) + " mirror b.tga"},
        FormCase{"mirrorFive", "image 1 b.tga mirror 0.5\n", skinSlots,
                 std::string(kDefaultSlot) + " mirror b.tga"},
        FormCase{"alphaFour", "image 1 b.tga alpha\n", skinSlots,
                 std::string(kDefaultSlot) + " alpha b.tga"},
        FormCase{"otherWordFour", "image 2 b.tga sparkle\n", skinSlots,
                 std::string(kDefaultSlot) + "; 2: kind 2 axes 0,0 strength 1 b.tga"},
        FormCase{"otherWordSeven", "image 2 b.tga sparkle x y 0.5\n", skinSlots,
                 std::string(kDefaultSlot) + "; 2: kind 2 axes 0,0 strength 1 b.tga"},
        // The slot numbers 1 to 9 choose the slot form; others the plain form,
        // whose second token is then an axis word.
        FormCase{"slotNine", "image 9 b.tga reflect\n", skinSlots,
                 std::string(kDefaultSlot) + "; 9: kind 3 axes 0,0 strength 1 b.tga"},
        FormCase{"slotTen", "image 10 b.tga reflect\n", skinSlots, "!Bad image axis definition"},
        FormCase{"slotZero", "image 0 b.tga reflect\n", skinSlots, "!Bad image axis definition"},
        // The colour key form reads three values as written; missing ones are 0.
        FormCase{"keySix", "image 1 invisible 1 0 1\n", skinSlots,
                 std::string(kDefaultSlot) + " key (1,0,1)"},
        FormCase{"keyFive", "image 1 invisible 0 1\n", skinSlots,
                 std::string(kDefaultSlot) + " key (0,1,0)"},
        FormCase{"keyFour", "image 1 invisible 1\n", skinSlots,
                 std::string(kDefaultSlot) + " key (1,0,0)"},
        FormCase{"keySeven", "image 1 invisible 0 0 1 1\n", skinSlots,
                 std::string(kDefaultSlot) + " key (0,0,1)"}),
    caseName);

// Lines without a slot number. A plain "image" or "reflect" line fills slot 2, the one after the
// head's, while "mirrorimage" and a four-token "invisible" change slot 1. A fifth token on
// "invisible" names the slot: "invisible 0 1 0 3" makes slot 3 with a key and no picture, and slot
// 2 stays absent. For "reflect", the word "add" as fourth token turns kind 3 into kind 4, and any
// other word is ignored. In "image b.tga z -y w" the last token is not checked as an axis.
INSTANTIATE_TEST_SUITE_P(
    ImagesPlainAndOther, GrammarForms,
    ::testing::Values(
        FormCase{"plainThree", "image b.tga x\n", skinSlots, "!Bad image definition"},
        FormCase{"plainFour", "image b.tga z -y\n", skinSlots,
                 std::string(kDefaultSlot) + "; 2: kind 2 axes 3,5 strength 1 b.tga"},
        FormCase{"plainFive", "image b.tga z -y w\n", skinSlots,
                 std::string(kDefaultSlot) + "; 2: kind 2 axes 3,5 strength 1 b.tga"},
        FormCase{"mirrorimageOne", "mirrorimage\n", skinSlots, "!"},
        FormCase{"mirrorimageTwo", "mirrorimage b.tga\n", skinSlots,
                 std::string(kDefaultSlot) + " mirror b.tga"},
        FormCase{"mirrorimageThree", "mirrorimage b.tga a.tga\n", skinSlots,
                 std::string(kDefaultSlot) + " mirror b.tga"},
        FormCase{"reflectTwo", "reflect b.tga\n", skinSlots, "!Bad reflection map definition"},
        FormCase{"reflectThree", "reflect b.tga 0.5\n", skinSlots,
                 std::string(kDefaultSlot) + "; 2: kind 3 axes 0,0 strength 0.5 b.tga"},
        FormCase{"reflectFourAdd", "reflect b.tga 0.5 add\n", skinSlots,
                 std::string(kDefaultSlot) + "; 2: kind 4 axes 0,0 strength 0.5 b.tga"},
        FormCase{"reflectFourOtherWord", "reflect b.tga 0.5 plus\n", skinSlots,
                 std::string(kDefaultSlot) + "; 2: kind 3 axes 0,0 strength 0.5 b.tga"},
        FormCase{"reflectFiveAdd", "reflect b.tga 0.5 add more\n", skinSlots,
                 std::string(kDefaultSlot) + "; 2: kind 4 axes 0,0 strength 0.5 b.tga"},
        FormCase{"invisibleThree", "invisible 1 0\n", skinSlots, "!Bad invisible data"},
        FormCase{"invisibleFour", "invisible 0 1 0\n", skinSlots,
                 std::string(kDefaultSlot) + " key (0,1,0)"},
        FormCase{"invisibleFive", "invisible 0 1 0 3\n", skinSlots,
                 std::string(kDefaultSlot) + "; 3: key (0,1,0)"},
        FormCase{"invisibleSix", "invisible 0 1 0 3 4\n", skinSlots,
                 std::string(kDefaultSlot) + "; 3: key (0,1,0)"}),
    caseName);

// The angle words "x0 y90 z0" and the nine written numbers of the longer child form must both give
// exactly this text. For the angles that depends on number() rounding the cosine of 90 degrees to
// a plain 0.
const char *const kTurn = "0,0,1,0,1,0,-1,0,0"; // a quarter turn about y

// Giving any joint value replaces the default (1,1,1) as a whole: "0.5" alone leaves (0.5,0,0),
// not (0.5,1,1). A child line has two forms with different orders: exactly 11 tokens put the scale
// before three angle words, while 17 or more put nine rotation numbers before the scale, with
// token 18 as joint name. The cases with 12 and 16 tokens, between the two, fail. A collide line
// needs 18 tokens and defaults to params 1,0,1; tokens 19 to 22 then give param1, param2, param3
// and param4 in turn.
INSTANTIATE_TEST_SUITE_P(
    JointsChildrenCollides, GrammarForms,
    ::testing::Values(
        FormCase{"jointFive", "joint k 0 0 0\n", lastJoint, "!Bad joint definition"},
        FormCase{"jointSix", "joint k 0 0 0 j\n", lastJoint, "k values (1,1,1) weights 0"},
        FormCase{"jointSeven", "joint k 0 0 0 j 0.5\n", lastJoint, "k values (0.5,0,0) weights 0"},
        FormCase{"jointEight", "joint k 0 0 0 j 0.5 0.25\n", lastJoint,
                 "k values (0.5,0.25,0) weights 0"},
        FormCase{"jointNine", "joint k 0 0 0 j 0.5 0.25 0.125\n", lastJoint,
                 "k values (0.5,0.25,0.125) weights 0"},
        FormCase{"jointTen", "joint k 0 0 0 j 0.5 0.25 0.125 0.75\n", lastJoint,
                 "k values (0.5,0.25,0.125) weights 0"},
        FormCase{"childTen", "child c 1 2 3 1 1 1 x0 y90\n", lastChild, "!Bad child data"},
        FormCase{"childEleven", "child c 1 2 3 2 2 2 x0 y90 z0\n", lastChild,
                 std::string("c at (1,2,3) scale (2,2,2) rotation ") + kTurn + " joint ''"},
        FormCase{"childTwelve", "child c 1 2 3 2 2 2 x0 y90 z0 0\n", lastChild, "!Bad child data"},
        FormCase{"childSixteen", "child c 1 2 3 0 0 1 0 1 0 -1 0 0 2 2\n", lastChild,
                 "!Bad child data"},
        FormCase{"childSeventeen", "child c 1 2 3 0 0 1 0 1 0 -1 0 0 2 3 4\n", lastChild,
                 std::string("c at (1,2,3) scale (2,3,4) rotation ") + kTurn + " joint ''"},
        FormCase{"childEighteen", "child c 1 2 3 0 0 1 0 1 0 -1 0 0 2 3 4 j\n", lastChild,
                 std::string("c at (1,2,3) scale (2,3,4) rotation ") + kTurn + " joint 'j'"},
        FormCase{"childNineteen", "child c 1 2 3 0 0 1 0 1 0 -1 0 0 2 3 4 j k\n", lastChild,
                 std::string("c at (1,2,3) scale (2,3,4) rotation ") + kTurn + " joint 'j'"},
        FormCase{"collideSeventeen", "collide c box 0 0 0 1 1 1 1 0 0 0 1 0 0 0\n", lastCollide,
                 "!Bad collide object definition"},
        FormCase{"collideEighteen", "collide c box 0 0 0 1 1 1 1 0 0 0 1 0 0 0 1\n", lastCollide,
                 "c shape 1 params 1,0,1"},
        FormCase{"collideNineteen", "collide c capsule 0 0 0 1 1 1 1 0 0 0 1 0 0 0 1 3\n",
                 lastCollide, "c shape 3 params 3,0,1"},
        FormCase{"collideTwenty", "collide c cylinder 0 0 0 1 1 1 1 0 0 0 1 0 0 0 1 3 4\n",
                 lastCollide, "c shape 4 params 3,4,1"},
        FormCase{"collideTwentyTwo", "collide c mesh 0 0 0 1 1 1 1 0 0 0 1 0 0 0 1 3 4 5 6\n",
                 lastCollideAll, "c shape 5 params 3,4,6 param3 5"},
        FormCase{"collideTwentyThree", "collide c plane 0 0 0 1 1 1 1 0 0 0 1 0 0 0 1 3 4 5 6 7\n",
                 lastCollideAll, "c shape 6 params 3,4,6 param3 5"}),
    caseName);

// Some data lines take a least count and others an exact one. A point ignores a fifth token, but a
// colour must have exactly five tokens, a uvee three and a weight two. A normal takes two forms:
// three tokens give two angles, so "2 90 0" becomes (0,1,0), and four give a vector that is
// brought to unit length, so "2 0 3 0" becomes (0,1,0) as well. Naming slot 2, which holds no
// picture here, is no error: "uvees 2" parses and slot 1 keeps (1,1).
INSTANTIATE_TEST_SUITE_P(
    DataLines, GrammarForms,
    ::testing::Values(
        FormCase{"pointThree", "points\n9 1 2\n", points, "!Bad point definition"},
        FormCase{"pointFour", "points\n9 1 2 3\n", points, "5 points, 9 at (1,2,3)"},
        FormCase{"pointFive", "points\n9 1 2 3 4\n", points, "5 points, 9 at (1,2,3)"},
        // A section keyword reads no further tokens.
        FormCase{"pointsKeywordWithTokens", "points 7 x\n9 1 2 3\n", points,
                 "5 points, 9 at (1,2,3)"},
        FormCase{"trianglesKeywordWithTokens", "triangles 0 1 2\n0 2 3 4\n", skinStrips,
                 "2 strips, last code 0: 2 3 4"},
        FormCase{"colourFour", "colors\n2 1 0 0\n", skinData, "!Bad color definition"},
        FormCase{"colourFive", "colors\n2 1 0 0 1\n", skinData, "colours 1"},
        FormCase{"colourSix", "colors\n2 1 0 0 1 1\n", skinData, "!Bad color definition"},
        FormCase{"uveeTwo", "uvees\n2 0.5\n", skinUvee, "!Bad uvee definition"},
        FormCase{"uveeThree", "uvees\n2 0.5 0.25\n", skinUvee, "0.5,0.25"},
        FormCase{"uveeFour", "uvees\n2 0.5 0.25 1\n", skinUvee, "!Bad uvee definition"},
        FormCase{"uveesTwoTokens", "uvees 1\n2 0.5 0.25\n", skinUvee, "0.5,0.25"},
        FormCase{"uveesThreeTokens", "uvees 3 1\n2 0.5 0.25\n", skinUvee, "0.5,0.25"},
        FormCase{"uveesOtherSlot", "uvees 2\n2 0.5 0.25\n", skinUvee, "1,1"},
        FormCase{"normalTwo", "normals\n2 0\n", skinData, "!Bad normal definition"},
        FormCase{"normalThree", "normals\n2 90 0\n", skinData, "colours 0 normal (0,1,0)"},
        FormCase{"normalFour", "normals\n2 0 3 0\n", skinData, "colours 0 normal (0,1,0)"},
        FormCase{"normalFive", "normals\n2 0 0 2 1\n", skinData, "!Bad normal definition"},
        FormCase{"weightOne", "weights\n2\n", lastJoint, "!Bad weight definition"},
        FormCase{"weightTwo", "weights\n2 0.5\n", lastJoint, "j values (1,1,1) weights 2"},
        FormCase{"weightThree", "weights\n2 0.5 1\n", lastJoint, "!Bad weight definition"}),
    caseName);

// The first number picks the form. Forms 0 and 1 read three and four points and ignore the rest;
// form 2 takes every remaining token as a point, at least three. Forms 3 and 4 read three and four
// points and then an optional code, which defaults to the form number: "3 2 3 4" stores code 3,
// and "3 2 3 4 1" stores code 1. Form 5 has the code first, so "5 2 4 3 2" is code 2 with points 4
// 3 2. Line strips need fewer points, one in form 2 and two in form 5, and form 3 is accepted
// there without storing anything.
INSTANTIATE_TEST_SUITE_P(
    StripLines, GrammarForms,
    ::testing::Values(
        FormCase{"form0Three", "triangles\n0 1 2\n", skinStrips, "!Bad triangle definition"},
        FormCase{"form0Four", "triangles\n0 2 3 4\n", skinStrips, "2 strips, last code 0: 2 3 4"},
        FormCase{"form0Five", "triangles\n0 2 3 4 1\n", skinStrips, "2 strips, last code 0: 2 3 4"},
        FormCase{"form1Four", "triangles\n1 1 2 3\n", skinStrips, "!Bad triangle definition"},
        FormCase{"form1Five", "triangles\n1 4 3 2 1\n", skinStrips,
                 "2 strips, last code 0: 4 3 2 1"},
        FormCase{"form1Six", "triangles\n1 4 3 2 1 2\n", skinStrips,
                 "2 strips, last code 0: 4 3 2 1"},
        FormCase{"form2Three", "triangles\n2 1 2\n", skinStrips, "!Bad triangle definition"},
        FormCase{"form2Four", "triangles\n2 4 3 2\n", skinStrips, "2 strips, last code 0: 4 3 2"},
        FormCase{"form2Six", "triangles\n2 4 3 2 1 4\n", skinStrips,
                 "2 strips, last code 0: 4 3 2 1 4"},
        FormCase{"form3Three", "triangles\n3 1 2\n", skinStrips, "!Bad triangle definition"},
        FormCase{"form3Four", "triangles\n3 2 3 4\n", skinStrips, "2 strips, last code 3: 2 3 4"},
        FormCase{"form3Five", "triangles\n3 2 3 4 1\n", skinStrips, "2 strips, last code 1: 2 3 4"},
        FormCase{"form3Six", "triangles\n3 2 3 4 2 9\n", skinStrips,
                 "2 strips, last code 2: 2 3 4"},
        FormCase{"form4Four", "triangles\n4 1 2 3\n", skinStrips, "!Bad triangle definition"},
        FormCase{"form4Five", "triangles\n4 4 3 2 1\n", skinStrips,
                 "2 strips, last code 4: 4 3 2 1"},
        FormCase{"form4Six", "triangles\n4 4 3 2 1 2\n", skinStrips,
                 "2 strips, last code 2: 4 3 2 1"},
        FormCase{"form4Seven", "triangles\n4 4 3 2 1 2 9\n", skinStrips,
                 "2 strips, last code 2: 4 3 2 1"},
        FormCase{"form5Four", "triangles\n5 2 1 2\n", skinStrips, "!Bad triangle definition"},
        FormCase{"form5Five", "triangles\n5 2 4 3 2\n", skinStrips, "2 strips, last code 2: 4 3 2"},
        FormCase{"form5Six", "triangles\n5 1 4 3 2 1\n", skinStrips,
                 "2 strips, last code 1: 4 3 2 1"},
        FormCase{"lineForm2One", "lines\n2\n", skinLines, "!Bad line definition"},
        FormCase{"lineForm2Two", "lines\n2 3\n", skinLines, "1 strips, last code 0: 3"},
        FormCase{"lineForm2Three", "lines\n2 3 4\n", skinLines, "1 strips, last code 0: 3 4"},
        FormCase{"lineForm5Three", "lines\n5 1 2\n", skinLines, "!Bad line definition"},
        FormCase{"lineForm5Four", "lines\n5 1 2 3\n", skinLines, "1 strips, last code 1: 2 3"},
        FormCase{"lineForm5Five", "lines\n5 1 2 3 4\n", skinLines, "1 strips, last code 1: 2 3 4"},
        FormCase{"lineForm3", "lines\n3 1 2 3\n", skinLines, "none"}),
    caseName);

} // namespace
