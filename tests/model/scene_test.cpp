/*
 * Runs the model code's path parsing, model creation, last-message store and lookups against fixed
 * inputs and limits. The first tests work on free functions and on models they create and free
 * themselves, while the lookup tests share a fixture that builds a small model anew for each test.
 * The last message outlives the call that set it, so tests clear it with mdlSetError(nullptr)
 * before checking what a lookup recorded. Long-name and long-path cases sit right at the limits,
 * so a change in a buffer size or a cut shows up here.
 */
#include "tests/model/model_fixture.h"

#include "core/tok.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// ---- names and folders from paths ----

struct NameCase {
    const char *path;
    const char *name;
    const char *folder;
};

class PathNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(PathNames, NameIsLowerCasedFolderKeepsItsCase) {
    const NameCase &c = GetParam();
    EXPECT_STREQ(mdlNameFromPath(c.path), c.name);
    EXPECT_STREQ(mdlFolderFromPath(c.path), c.folder);
}

// The name loses its extension and its case, while the folder keeps its case, its own separators
// and the trailing one. In "kit/a" the last four characters are "it/a", so the name search passes
// over the slash and returns the whole text, yet the folder search still finds it and gives
// "kit/".
INSTANTIATE_TEST_SUITE_P(Table, PathNames,
                         ::testing::Values(NameCase{"kit\\Wing.MOD", "wing", "kit\\"},
                                           NameCase{"kit/Wing.MOD", "wing", "kit/"},
                                           NameCase{"Falvane/Parts/Left_Wing.mod", "left_wing",
                                                    "Falvane/Parts/"},
                                           NameCase{"Wing.mod", "wing", ""},
                                           NameCase{"./falvane\\Body.mod", "body", "./falvane\\"},
                                           // No three-letter extension: the whole stem stays.
                                           NameCase{"kit/NoExt", "noext", "kit/"},
                                           // Separators at the last four places are not looked at.
                                           NameCase{"kit/a", "kit/a", "kit/"}));

// "A.mO" has only four characters. EXPECT_EQ on two pointers compares addresses, so this demands
// the same pointer back, neither lower-cased nor cut.
TEST(PathNames, ShortPathComesBackAsTheCallersOwnText) {
    const char *path = "A.mO";
    EXPECT_EQ(mdlNameFromPath(path), path);
}

TEST(PathNames, NullEmptyAndOverlongPathsGiveNull) {
    std::string longPath(512, 'a');
    EXPECT_EQ(mdlNameFromPath(nullptr), nullptr);
    EXPECT_EQ(mdlNameFromPath(""), nullptr);
    EXPECT_EQ(mdlNameFromPath(longPath.c_str()), nullptr);
    EXPECT_EQ(mdlFolderFromPath(nullptr), nullptr);
    EXPECT_EQ(mdlFolderFromPath(longPath.c_str()), nullptr);
    // 511 characters plus the terminator make 512, the longest path that is taken; the 512
    // characters above are one too many.
    std::string fits(511, 'a');
    EXPECT_NE(mdlNameFromPath(fits.c_str()), nullptr);
}

// ---- file paths ----

struct FilePathCase {
    const char *folder;
    const char *fileName;
    const char *path;
};

class FilePaths : public ::testing::TestWithParam<FilePathCase> {};

TEST_P(FilePaths, FolderSeparatorAndNameWithThisPlatformsSeparator) {
    // The folder under test is passed explicitly, so "x.mod" supplies only the model's name.
    Model *m = mdlCreateModel("x.mod", nullptr, GetParam().folder);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(mdlMakeFilePath(m, GetParam().fileName), GetParam().path);
    mdlFreeModel(m);
}

// A separator is added only when the folder is neither empty nor already ends in one. Backslashes
// in both parts turn into slashes but case stays, so "Kit\\" with "tex\\A.tga" gives
// "Kit/tex/A.tga".
INSTANTIATE_TEST_SUITE_P(Table, FilePaths,
                         ::testing::Values(FilePathCase{"", "wing.tga", "wing.tga"},
                                           FilePathCase{"kit/", "wing.tga", "kit/wing.tga"},
                                           FilePathCase{"kit", "wing.tga", "kit/wing.tga"},
                                           FilePathCase{"Kit\\", "tex\\A.tga", "Kit/tex/A.tga"},
                                           FilePathCase{"kit/", "sub/b", "kit/sub/b"}));

TEST(FilePaths, APathThatDoesNotFitGivesNull) {
    Model *m = mdlCreateModel("x.mod", nullptr, std::string(250, 'f').c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_NE(mdlMakeFilePath(m, std::string(772, 'n').c_str()), nullptr); // 1,023 in all
    // 250 folder characters, one added separator and 773 name characters make 1,024, one past the
    // limit. The result is null and not a cut path, which would name a different file.
    EXPECT_EQ(mdlMakeFilePath(m, std::string(773, 'n').c_str()), nullptr);
    EXPECT_EQ(mdlMakeFilePath(nullptr, "a"), nullptr);
    EXPECT_EQ(mdlMakeFilePath(m, nullptr), nullptr);
    mdlFreeModel(m);
}

// ---- creation ----

TEST(CreateModel, StartsEmptyWithItsNameFolderAndFreshId) {
    Model *a = mdlCreateModel("Kit/Parts/Wing.MOD", nullptr, nullptr);
    // Created directly after a, because the id check below expects consecutive ids; another model
    // created in between would break it. The explicit folder is used here, whereas a takes its
    // folder from its path.
    Model *b = mdlCreateModel("tail.mod", a, "Other/");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(a->name, "wing");
    EXPECT_STREQ(a->folder, "Kit/Parts/");
    EXPECT_STREQ(b->folder, "Other/");
    EXPECT_EQ(b->parent, a);
    EXPECT_EQ(mdlGetParent(b), a);
    EXPECT_EQ(b->id, a->id + 1);
    EXPECT_EQ(a->instance, -1);
    EXPECT_FLOAT_EQ(a->version, 2.0f);
    EXPECT_EQ(mdlPointCount(a), 0);
    EXPECT_EQ(mdlHasCollideObjects(a), 0);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(a->boundsMin[i], 0.0f);
        EXPECT_EQ(a->boundsMax[i], 0.0f);
    }
    EXPECT_EQ(mdlCreateModel(nullptr, nullptr, nullptr), nullptr);
    // b points to a as its parent, so the child is freed first and never holds a dangling pointer.
    mdlFreeModel(b);
    mdlFreeModel(a);
    EXPECT_EQ(mdlFreeModel(nullptr), 0);
}

TEST(CreateModel, FoldersThatDoNotFitAreRefusedNamesAreCut) {
    // A folder of 255 characters fits; one more would name another folder.
    std::string folder255 = std::string(254, 'f') + "/";
    Model *m = mdlCreateModel((folder255 + "part.mod").c_str(), nullptr, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(std::string(m->folder), folder255);
    mdlFreeModel(m);
    std::string folder256 = std::string(255, 'f') + "/";
    EXPECT_EQ(mdlCreateModel((folder256 + "part.mod").c_str(), nullptr, nullptr), nullptr);
    EXPECT_EQ(mdlCreateModel("part.mod", nullptr, folder256.c_str()), nullptr);
    // Too long to take a folder from: refused, not read beside the working folder.
    std::string longPath = "k/" + std::string(520, 'p') + ".mod";
    EXPECT_EQ(mdlCreateModel(longPath.c_str(), nullptr, nullptr), nullptr);
    // The path has 2 + 520 + 4 = 526 characters, more than the 511 that name parsing accepts. With
    // a folder given, creation still succeeds, but the name is left empty.
    m = mdlCreateModel(longPath.c_str(), nullptr, "kit/");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->name, "");
    mdlFreeModel(m);
    // A name of 300 characters keeps its first 127.
    m = mdlCreateModel(("k/" + std::string(300, 'N') + ".mod").c_str(), nullptr, nullptr);
    ASSERT_NE(m, nullptr);
    // The whole path is 306 characters, so it is still parsed and lower-cased; only the stored
    // name is cut.
    EXPECT_EQ(std::string(m->name), std::string(127, 'n'));
    mdlFreeModel(m);
}

// ---- the last message ----

TEST(LastMessage, StoredAsGivenOutsideAParseAndCleared) {
    mdlSetError("layer does not exist");
    EXPECT_EQ(lastError(), "layer does not exist");
    mdlSetError(nullptr);
    // After clearing, the getter returns null and not an empty string, so callers can tell "no
    // message" by the pointer.
    EXPECT_EQ(mdlGetLastError(), nullptr);
    mdlSetError(std::string(400, 'x').c_str());
    EXPECT_EQ(lastError(), std::string(255, 'x'));
    // Leaves no message behind for tests that run later in the same process.
    mdlSetError(nullptr);
}

// Handed to recordMessage through the untyped user pointer: the message to set and the line at
// which to set it.
struct MessageProbe {
    std::string text;
    int stopAt;
};

// Callback for tokParseFile. It returns without effect until the tokenizer stands on stopAt, so
// mdlSetError runs while the parse is open, which is what adds file and line to the message. Then
// it aborts the parse, as there is nothing more to read.
static void recordMessage(void *user) {
    MessageProbe *p = (MessageProbe *)user;
    if (tokLineNumber() != p->stopAt) return;
    mdlSetError(p->text.c_str());
    tokAbort();
}

struct LastMessageInFile : ModelTest {};

TEST_F(LastMessageInFile, GainsFileAndLine) {
    std::string lines;
    for (int i = 1; i <= 12; i++) lines += "line " + std::to_string(i) + "\n";
    file("wing.mod", lines);
    MessageProbe probe{"layer does not exist", 12};
    tokParseFile(at("wing.mod").c_str(), "#", 1, recordMessage, &probe);
    EXPECT_EQ(lastError(), "layer does not exist (file: " + at("wing.mod") + ", line: 12)");
}

TEST_F(LastMessageInFile, LongPathAndTextAreCutButTheLineStays) {
    // 200 characters of folder name and 300 of message text together far exceed the 255 a message
    // can hold, so both have to be shortened.
    std::string folder = at(std::string(200, 'd'));
    makeDirs(folder);
    std::string path = folder + "/wing.mod";
    writeText(path, "a\nb\nc\n");
    MessageProbe probe{std::string(300, 'm'), 3};
    tokParseFile(path.c_str(), "#", 1, recordMessage, &probe);
    std::string e = lastError();
    // The cut message still fills all 255 characters. The text keeps its beginning, the path loses
    // its beginning and is marked with "...", and the closing ", line: 3)", exactly ten
    // characters, is kept whole.
    EXPECT_EQ(e.size(), 255u);
    EXPECT_EQ(e.substr(0, 10), std::string(10, 'm'));
    EXPECT_NE(e.find(" (file: ..."), std::string::npos);
    EXPECT_NE(e.find("dddd/wing.mod, line: 3)"), std::string::npos);
    EXPECT_EQ(e.substr(e.size() - 10), ", line: 3)");
}

// ---- lookups ----

struct Lookups : ModelTest {
    Model *m = nullptr;
    void SetUp() override {
        // This override replaces the base version, so the base setup has to be called by hand,
        // before the model is built.
        ModelTest::SetUp();
        m = empty();
        for (int i = 1; i <= 4; i++) mdlStorePoint(m, i, (float)i, 0, 0);
        mdlAddLayer(m, "skin", 0.2f, 0.3f, 0.4f, 0, 0, 1);
        mdlSetLayerTransparency(m, "skin", 0.25f);
    }
};

TEST_F(Lookups, LayerMissingRecordsItsMessage) {
    mdlSetError(nullptr);
    EXPECT_NE(mdlFindLayer(m, "skin"), nullptr);
    EXPECT_EQ(mdlGetLastError(), nullptr);
    EXPECT_EQ(mdlFindLayer(m, "bone"), nullptr);
    EXPECT_EQ(lastError(), "layer does not exist");
    // Cleared so that the final check proves something: null arguments, and mdlImageCount on a
    // missing layer, must record no message, unlike the failed lookup above.
    mdlSetError(nullptr);
    EXPECT_EQ(mdlFindLayer(nullptr, "skin"), nullptr);
    EXPECT_EQ(mdlFindLayer(m, nullptr), nullptr);
    EXPECT_EQ(mdlImageCount(m, "bone"), 0);
    EXPECT_EQ(mdlGetLastError(), nullptr);
}

TEST_F(Lookups, WorldIsNeverAJoint) {
    ASSERT_EQ(mdlSetJoint(m, "world", 0, 0, 0, "root", 1, 1, 1), 1);
    ASSERT_EQ(mdlSetJoint(m, "hip", 0, 1, 0, "world", 1, 1, 1), 1);
    // The joint is really stored, as the direct table lookup shows; it is mdlFindJoint that
    // refuses the name, so other joints can still name it as their parent.
    EXPECT_NE(nivoTableFind(&m->joints, "world"), nullptr);
    EXPECT_EQ(mdlFindJoint(m, "world"), nullptr);
    EXPECT_NE(mdlFindJoint(m, "hip"), nullptr);
    EXPECT_EQ(mdlFindJoint(m, nullptr), nullptr);
}

TEST_F(Lookups, ColourFallsBackFromLayerToModelToLayerColourToGrey) {
    const PointColor *c = mdlFindColor(m, "skin", 1);
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->r, 0.2f);
    EXPECT_FLOAT_EQ(c->b, 0.4f);
    // Alpha is one minus the layer's transparency: 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(c->a, 0.75f);
    c = mdlFindColor(m, nullptr, 1);
    // Compared by address: with no layer and no stored colour the caller gets the shared default
    // object itself.
    EXPECT_EQ(c, &mdlDefaultColor);
    EXPECT_FLOAT_EQ(c->r, 0.5f);
    EXPECT_FLOAT_EQ(c->a, 1.0f);
    // Point 2 gets a colour on the model only and point 3 on the layer only. Asked through "skin",
    // point 2 gives the model's red 1.0 and not the layer's 0.2, so a stored model colour wins
    // over the layer's general colour. Asked without a layer, point 3 gives the default, because
    // layer colours are not visible from the model.
    mdlStoreColor(m, nullptr, 2, 1, 0, 0, 1);
    mdlStoreColor(m, "skin", 3, 0, 1, 0, 1);
    EXPECT_FLOAT_EQ(mdlFindColor(m, "skin", 2)->r, 1.0f);
    EXPECT_FLOAT_EQ(mdlFindColor(m, "skin", 3)->g, 1.0f);
    EXPECT_FLOAT_EQ(mdlFindColor(m, nullptr, 2)->r, 1.0f);
    EXPECT_EQ(mdlFindColor(m, nullptr, 3), &mdlDefaultColor);
    // A missing layer: the model's colour, with the lookup's message.
    mdlSetError(nullptr);
    EXPECT_FLOAT_EQ(mdlFindColor(m, "bone", 2)->r, 1.0f);
    EXPECT_EQ(lastError(), "layer does not exist");
    EXPECT_EQ(mdlFindColor(nullptr, "skin", 1), nullptr);
}

TEST_F(Lookups, NormalFromLayerThenModelElseNull) {
    EXPECT_EQ(mdlFindNormal(m, "skin", 1), nullptr);
    EXPECT_EQ(mdlFindNormal(m, nullptr, 1), nullptr);
    // Vectors of length 2 and 3 go in and components of 1 come out, so normals are brought to unit
    // length. Unlike colours they have no default, and a point without one yields null.
    mdlStoreNormal(m, nullptr, 0, 1, 0, 0, 2);
    mdlStoreNormal(m, "skin", 0, 2, 0, 3, 0);
    EXPECT_FLOAT_EQ(mdlFindNormal(m, "skin", 1)->z, 1.0f);
    EXPECT_FLOAT_EQ(mdlFindNormal(m, "skin", 2)->y, 1.0f);
    EXPECT_EQ(mdlFindNormal(m, nullptr, 2), nullptr);
    EXPECT_FLOAT_EQ(mdlFindNormal(m, "bone", 1)->z, 1.0f);
}

TEST_F(Lookups, ImageInfoOfAMissingSlotWritesTheDefaults) {
    // 99 is none of the defaults, so any output left unwritten is noticed.
    int kind = 99, u = 99, v = 99;
    float s = 99;
    EXPECT_EQ(mdlGetImageInfo(m, "skin", 3, &kind, &u, &v, &s), nullptr);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(u, 0);
    EXPECT_EQ(v, 0);
    EXPECT_FLOAT_EQ(s, 1.0f);
    // Reset to show that one null output pointer stops the call from writing the others as well.
    kind = 99;
    EXPECT_EQ(mdlGetImageInfo(m, "skin", 3, &kind, &u, &v, nullptr), nullptr);
    EXPECT_EQ(kind, 99);
}

TEST_F(Lookups, PointInTreeSearchesEachChildsWholeSubtreeFirst) {
    Model *c1 = mdlCreateModel("c1.mod", m, nullptr);
    Model *c11 = mdlCreateModel("c11.mod", c1, nullptr);
    Model *c2 = mdlCreateModel("c2.mod", m, nullptr);
    // The x values tell which model answered. c11 lies under c1, the first child, so point 9 gives
    // 11 although c2 is closer to the root and holds a 9 too.
    mdlStorePoint(c11, 9, 11, 0, 0);
    mdlStorePoint(c2, 9, 2, 0, 0);
    mdlStorePoint(c2, 8, 2, 0, 0);
    const float r[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    mdlAddChildLink(m, c1, "c1", 0, 0, 0, 1, 1, 1, r, nullptr, 1);
    mdlAddChildLink(c1, c11, "c11", 0, 0, 0, 1, 1, 1, r, nullptr, 1);
    mdlAddChildLink(m, c2, "c2", 0, 0, 0, 1, 1, 1, r, nullptr, 1);
    // A link without a model must be passed over; the search for the absent point 7 goes through
    // all children and so reaches it.
    mdlAddChildLink(m, nullptr, "unloaded", 0, 0, 0, 1, 1, 1, r, nullptr, 1);
    EXPECT_FLOAT_EQ(mdlFindPointInTree(m, 1)->x, 1.0f); // its own first
    EXPECT_FLOAT_EQ(mdlFindPointInTree(m, 9)->x, 11.0f);
    EXPECT_FLOAT_EQ(mdlFindPointInTree(m, 8)->x, 2.0f);
    EXPECT_EQ(mdlFindPointInTree(m, 7), nullptr);
    EXPECT_EQ(mdlFindPoint(m, 9), nullptr);
}

// ---- names longer than the fields ----

TEST_F(Lookups, LongLayerJointAndShaderNamesKeepTheirFirst127Characters) {
    std::string longName = std::string(127, 'L') + "-and-more";
    ASSERT_EQ(mdlAddLayer(m, longName.c_str(), 1, 1, 1, 0, 0, 1), 1);
    Layer *l = mdlFindLayer(m, longName.c_str());
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(std::string(l->name), std::string(127, 'L'));
    EXPECT_EQ(mdlFindLayer(m, std::string(127, 'L').c_str()), l);
    // Names are cut to 127 characters both when stored and when looked up. These two differ only
    // after that, so they count as the same layer and the second is refused as a duplicate.
    EXPECT_EQ(mdlAddLayer(m, (std::string(127, 'L') + "-other").c_str(), 1, 1, 1, 0, 0, 1), 0);
    EXPECT_EQ(lastError(), "duplicate layer name not allowed");

    ASSERT_EQ(mdlAddShader(m, longName.c_str(), "vertex", longName.c_str()), 1);
    Shader *s = (Shader *)nivoTableGetAt(&l->shaders, 0, 1);
    EXPECT_EQ(std::string(s->name), std::string(127, 'L'));

    std::string parent(300, 'P');
    ASSERT_EQ(mdlSetJoint(m, longName.c_str(), 0, 0, 0, parent.c_str(), 1, 1, 1), 1);
    Joint *j = mdlFindJoint(m, longName.c_str());
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(std::string(j->name), std::string(127, 'L'));
    EXPECT_EQ(std::string(j->parentName), std::string(127, 'P'));
    ASSERT_EQ(mdlSetWeight(m, longName.c_str(), 1, 0.5f), 1);

    const float r[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    int id = mdlAddChildLink(m, nullptr, "c", 0, 0, 0, 1, 1, 1, r, parent.c_str(), 1);
    ASSERT_NE(id, 0);
    ChildLink *link = (ChildLink *)nivoTableFind(&m->children, id);
    EXPECT_EQ(std::string(link->jointName), std::string(127, 'P'));
    nivoTableRemove(&m->children, id);
}

// ---- removing layers ----

TEST_F(Lookups, RemoveLayerFreesItAndOnlyIt) {
    mdlAddLayer(m, "other", 1, 1, 1, 0, 0, 1);
    int pts[3] = {1, 2, 3};
    mdlAddStrip(m, "skin", 3, pts, 0);
    mdlAddLineStrip(m, "skin", 2, pts, 0);
    mdlStoreColor(m, "skin", 1, 1, 1, 1, 1);
    image("skin.tga", 2, 2, 1, 2, 3);
    ASSERT_EQ(mdlSetImage(m, "skin", 1, "skin.tga", IMAGE_SMOOTH, AXIS_X, AXIS_Y, 1), 1);
    // Confirms that the image is cached beforehand; otherwise finding it gone after the removal
    // would prove nothing. No other layer uses it, so removing "skin" has to release it.
    ASSERT_NE(mdlFindCachedImage(at("skin.tga").c_str()), nullptr);
    EXPECT_EQ(mdlRemoveLayer(m, "skin"), 1);
    EXPECT_EQ(mdlFindCachedImage(at("skin.tga").c_str()), nullptr);
    EXPECT_EQ(nivoTableCount(&m->layers), 1);
    // A second removal and null arguments return 0 and must leave "other" in place.
    EXPECT_EQ(mdlRemoveLayer(m, "skin"), 0);
    EXPECT_EQ(mdlRemoveLayer(m, nullptr), 0);
    EXPECT_EQ(mdlRemoveLayer(nullptr, "other"), 0);
    EXPECT_NE(layerOf(m, "other"), nullptr);
}

} // namespace
