#include "tests/model/model_fixture.h"

#include <string>

namespace {

const std::string kCube = "points\n1 0 0 0\n2 1 1 1\nlayer l 1 1 1 x\ntriangles\n0 1 2 1\n";

std::string childLine(const std::string &name, float x = 0) {
    return "child " + name + " " + std::to_string(x) + " 0 0 1 1 1 x0 y0 z0\n";
}

ChildLink *linkAt(Model *m, int n) {
    return (ChildLink *)nivoTableGetAt(&m->children, n, 1);
}

struct Loading : ModelTest {};

TEST_F(Loading, AMissingFileGivesNullAndItsPath) {
    EXPECT_EQ(load("nothing.mod"), nullptr);
    EXPECT_EQ(lastError(), "could not find: " + at("nothing.mod"));
    // A folder opens like a file here, but it is no model.
    makeDirs(at("folder.mod"));
    EXPECT_EQ(load("folder.mod"), nullptr);
    EXPECT_EQ(lastError(), "could not find: " + at("folder.mod"));
    EXPECT_EQ(mdlLoadModel(nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(lastError(), "could not find: ");
}

// The message holds 255 characters. The prefix takes 16, so the first 239 characters of the path
// survive.
TEST_F(Loading, AVeryLongMissingPathIsCutIntoTheMessage) {
    std::string path = at(std::string(900, 'p') + ".mod");
    EXPECT_EQ(mdlLoadModel(path.c_str(), 0, nullptr), nullptr);
    EXPECT_EQ(lastError(), ("could not find: " + path).substr(0, 255));
}

TEST_F(Loading, AFileThatFailsIsFreedWithWhatItRead) {
    image("a.tga", 2, 2, 1, 1, 1);
    file("c.mod", kCube);
    EXPECT_EQ(load("bad.mod", kCube + "image 1 a.tga smooth x y\n" + childLine("c") + "layer x\n"),
              nullptr);
    EXPECT_EQ(lastError(), "Bad layer definition (file: " + at("bad.mod") + ", line: 9)");
    EXPECT_EQ(mdlFindCachedImage(at("a.tga").c_str()), nullptr);
}

TEST_F(Loading, CoordinatesLeftWaitingByOneLoadDoNotGoToTheNext) {
    image("a.tga", 1, 1, 0, 0, 0);
    // Coordinates for a slot the first file never makes, in a file that
    // loads and in one that fails after them.
    ASSERT_NE(load("first.mod", "points\n4 1 1 1\nlayer skin 1 1 1 singlesided\n"
                                "uvees\n4 0.5 0.5\n"),
              nullptr);
    EXPECT_EQ(load("broken.mod", "points\n5 1 1 1\nlayer skin 1 1 1 singlesided\n"
                                 "uvees\n5 0.5 0.5\nlayer bad\n"),
              nullptr);
    // Points 4 and 5 exist here and image 1 is the first slot made since. The waiting list is
    // global, so a leftover coordinate would land in this slot.
    Model *next = load("next.mod", "points\n4 0 0 0\n5 0 0 0\nlayer skin 1 1 1 singlesided\n"
                                   "image 1 a.tga decal x y\n");
    ASSERT_NE(next, nullptr) << lastError();
    Image *slot = slotOf(next, "skin", 1);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->explicitUvees, 0);
    EXPECT_EQ(uveeOf(slot, 4), nullptr);
    EXPECT_EQ(uveeOf(slot, 5), nullptr);
}

// The upright wheels span x 10 to 11 and -5 to -4, hence the limits -5 and 11. In the matrix line
// the position is added last: corner (1,1,1) becomes (2,2,2), then (-2,2,2), then (-2,6,2). Moving
// before the turn would give (-6,2,2).
TEST_F(Loading, ChildrenLoadFromTheModelsFolderAndWidenItsBox) {
    file("wheel.mod", kCube);
    Model *m = load("car.mod", childLine("wheel", 10) + childLine("wheel", -5) +
                                   "child wheel 0 4 0 0 -1 0 1 0 0 0 0 1 2 2 2\n");
    ASSERT_NE(m, nullptr) << lastError();
    EXPECT_EQ(mdlGetLastError(), nullptr);
    ASSERT_EQ(nivoTableCount(&m->children), 3);
    Model *a = linkAt(m, 0)->model, *b = linkAt(m, 1)->model;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b); // one file named twice loads twice
    EXPECT_NE(a->id, b->id);
    EXPECT_EQ(a->parent, m);
    EXPECT_STREQ(a->name, "wheel");
    EXPECT_STREQ(a->folder, (dir.path + "/").c_str());
    // No points of its own: the first child's low corner starts the box, then
    // both corners of every child. The turned child gives (0,4,0) and (-2,6,2).
    EXPECT_FLOAT_EQ(m->boundsMin[0], -5);
    EXPECT_FLOAT_EQ(m->boundsMax[0], 11);
    EXPECT_FLOAT_EQ(m->boundsMin[1], 0);
    EXPECT_FLOAT_EQ(m->boundsMax[1], 6);
    EXPECT_FLOAT_EQ(m->boundsMax[2], 2);
}

TEST_F(Loading, ABoxWithPointsIsWidenedNotReplaced) {
    file("wheel.mod", kCube);
    Model *m = load("car.mod", "points\n1 -1 -1 -1\n" + childLine("wheel", 10));
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->boundsMin[0], -1);
    EXPECT_FLOAT_EQ(m->boundsMax[0], 11);
}

TEST_F(Loading, MissingChildrenAreLeftOutSilently) {
    Model *m = load("car.mod", kCube + childLine("ghost") + childLine("ghost2"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(nivoTableCount(&m->children), 0);
    EXPECT_EQ(mdlGetLastError(), nullptr);
}

// A model can come back with a message still set, so the pointer, not the message, tells whether
// the load worked. The line number counts within broken.mod.
TEST_F(Loading, AFailingChildIsLeftOutAndLeavesItsMessage) {
    file("broken.mod", "layer x\n");
    file("fine.mod", kCube);
    Model *m = load("car.mod", kCube + childLine("broken"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(nivoTableCount(&m->children), 0);
    EXPECT_EQ(lastError(), "Bad layer definition (file: " + at("broken.mod") + ", line: 1)");
    // A later child that loads cleanly clears it again.
    m = load("car2.mod", kCube + childLine("broken") + childLine("fine"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(nivoTableCount(&m->children), 1);
    EXPECT_EQ(mdlGetLastError(), nullptr);
}

TEST_F(Loading, AChildNamingItsOwnModelInAnyCaseIsAnEndlessLoop) {
    for (const char *name : {"self", "SELF"}) {
        Model *m = load("self.mod", kCube + childLine(name));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(nivoTableCount(&m->children), 0);
        EXPECT_EQ(lastError(), std::string("Child in child endless loop: ") + name);
        // Puts a real file under the capital spelling for the second pass, so a case-sensitive
        // system could open the child and the refusal rests on the name check.
        file("SELF.mod", kCube);
    }
}

TEST_F(Loading, TwoModelsNamingEachOtherStopAfterOneStep) {
    file("b.mod", kCube + childLine("a"));
    Model *a = load("a.mod", kCube + childLine("b"));
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(nivoTableCount(&a->children), 1);
    Model *b = linkAt(a, 0)->model;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(nivoTableCount(&b->children), 0);
    EXPECT_EQ(lastError(), "Child in child endless loop: a");
}

// The folder sub has to exist for sub/../a to resolve on systems that walk each part of a path.
// The message kept is the last child's, spelled as in the file.
TEST_F(Loading, LoopsThroughOtherSpellingsOfTheSameFileStopToo) {
    makeDirs(at("sub"));
    Model *m = load("a.mod", kCube + childLine("./a") + childLine("sub/../a") + childLine(".\\a"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(nivoTableCount(&m->children), 0);
    EXPECT_EQ(lastError(), "Child in child endless loop: .\\a");
    // Two files taking turns through a folder: x -> sub/y -> ../x.
    file("sub/y.mod", kCube + childLine("../x"));
    Model *x = load("x.mod", kCube + childLine("sub/y"));
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(nivoTableCount(&x->children), 1);
    EXPECT_EQ(nivoTableCount(&linkAt(x, 0)->model->children), 0);
}

// No name repeats, so only the depth limit can end this chain. The files run from c0 to c69; c0 to
// c63 make 64 models and c64 is refused with the message of a real loop.
TEST_F(Loading, ChainsDeeperThanSixtyFourModelsStop) {
    for (int i = 0; i < 70; i++)
        file("c" + std::to_string(i) + ".mod", kCube + childLine("c" + std::to_string(i + 1)));
    Model *m = load("c0.mod");
    ASSERT_NE(m, nullptr);
    int depth = 1;
    for (Model *c = m; nivoTableCount(&c->children); c = linkAt(c, 0)->model) depth++;
    EXPECT_EQ(depth, 64);
    EXPECT_EQ(lastError(), "Child in child endless loop: c64");
}

// Every model of the tree, the top included.
int modelsIn(Model *m) {
    int triangles, segments, links, vertices;
    mdlGatherStatistics(m, 0, &triangles, &segments, &links, &vertices);
    return links + 1;
}

const std::string kTooMany = "Too many models in one load, child left out: ";
const std::string kTooLarge = "Child files too large for one load, child left out: ";

TEST_F(Loading, ATreeThatDoublesAtEveryLevelStopsAtTheBound) {
    // top -> 2 x d1 -> 4 x d2 ... -> 32768 x d15: 65,535 models from 16 files.
    for (int level = 1; level < 15; level++) {
        std::string next = "d" + std::to_string(level + 1);
        file("d" + std::to_string(level) + ".mod", childLine(next) + childLine(next));
    }
    file("d15.mod", kCube);
    file("top.mod", childLine("d1") + childLine("d1"));
    // Twice: the count starts again with every load.
    for (int round = 0; round < 2; round++) {
        Model *m = load("top.mod");
        ASSERT_NE(m, nullptr) << lastError();
        EXPECT_EQ(modelsIn(m), MDL_LOAD_MODELS_MAX);
        // The first d1 took the whole allowance; the second is the last link left out.
        ASSERT_EQ(nivoTableCount(&m->children), 1);
        EXPECT_EQ(modelsIn(linkAt(m, 0)->model), MDL_LOAD_MODELS_MAX - 1);
        EXPECT_EQ(lastError(), kTooMany + "d1");
        release(m);
    }
}

// A top with `links` links to small files, the last of them named "last",
// after a link to a file that fails when `broken` is set.
struct WideTree {
    const char *name;
    int broken;
    int links;
    int models;          // loaded, the top included
    const char *dropped; // the link the last message names, or none
};

void PrintTo(const WideTree &c, std::ostream *os) {
    *os << c.name;
}

class WideTrees : public Loading, public ::testing::WithParamInterface<WideTree> {};

TEST_P(WideTrees, CountEveryModelBuilt) {
    const WideTree &c = GetParam();
    file("leaf.mod", kCube);
    file("last.mod", kCube);
    file("broken.mod", "layer x\n");
    std::string top = kCube + (c.broken ? childLine("broken") : "");
    for (int i = 1; i < c.links; i++) top += childLine("leaf");
    Model *m = load("top.mod", top + childLine("last"));
    ASSERT_NE(m, nullptr) << lastError();
    EXPECT_EQ(modelsIn(m), c.models);
    if (c.dropped)
        EXPECT_EQ(lastError(), kTooMany + c.dropped);
    else
        EXPECT_EQ(mdlGetLastError(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Bound, WideTrees,
    ::testing::Values(
        WideTree{"whole_at_the_bound", 0, MDL_LOAD_MODELS_MAX - 1, MDL_LOAD_MODELS_MAX, nullptr},
        WideTree{"one_link_over", 0, MDL_LOAD_MODELS_MAX, MDL_LOAD_MODELS_MAX, "last"},
        // The failed child was built before it was freed: it takes a place.
        WideTree{"a_failed_child_counts", 1, MDL_LOAD_MODELS_MAX - 1, MDL_LOAD_MODELS_MAX - 1,
                 "last"}),
    [](const ::testing::TestParamInfo<WideTree> &i) { return std::string(i.param.name); });

// One file of a quarter of the bound on child bytes, linked again and again:
// four copies load and reach the bound exactly; a fifth link, or a small file
// after them, is left out and named. The file is sparse, so the test takes no
// room on the disk.
TEST_F(Loading, ChildFilesStopAtTheBoundOnTheirBytes) {
    const long long quarter = MDL_LOAD_CHILD_BYTES_MAX / 4;
    file("fat.mod", kCube);
    ASSERT_EQ(truncate(at("fat.mod").c_str(), (off_t)quarter), 0);
    file("small.mod", kCube);
    struct Case {
        int fatLinks, smallAfter, children;
        const char *dropped;
    } cases[] = {{4, 0, 4, nullptr}, {5, 0, 4, "fat"}, {4, 1, 4, "small"}};
    for (const Case &c : cases) {
        std::string top = kCube;
        for (int i = 0; i < c.fatLinks; i++) top += childLine("fat", (float)i);
        if (c.smallAfter) top += childLine("small");
        Model *m = load("top.mod", top);
        ASSERT_NE(m, nullptr) << lastError();
        EXPECT_EQ(nivoTableCount(&m->children), c.children) << c.fatLinks;
        if (c.dropped)
            EXPECT_EQ(lastError(), kTooLarge + c.dropped) << c.fatLinks;
        else
            EXPECT_EQ(mdlGetLastError(), nullptr) << c.fatLinks;
        release(m);
    }
}

// Model names lose their capitals and extension, while folders keep their capitals, which a
// case-sensitive system needs to open files. Each child starts from its own folder: Hub.mod finds
// Rim.tga in Sub.
TEST_F(Loading, AKitUnderFoldersWithCapitalsLoadsWholly) {
    makeDirs(at("Kit/Parts/Tex"));
    image("Kit/Parts/Tex/Body.tga", 2, 2, 9, 8, 7);
    file("Kit/Parts/Wheel.mod", kCube + "child Sub/Hub 0 0 0 1 1 1 x0 y0 z0\n");
    makeDirs(at("Kit/Parts/Sub"));
    image("Kit/Parts/Sub/Rim.tga", 1, 1, 1, 2, 3);
    file("Kit/Parts/Sub/Hub.mod", kCube + "image 1 Rim.tga smooth x y\n");
    Model *m = load("Kit/Parts/Body.MOD",
                    kCube + "image 1 Tex\\Body.tga smooth x y\n" + childLine("Wheel"));
    ASSERT_NE(m, nullptr) << lastError();
    EXPECT_STREQ(m->name, "body");
    EXPECT_STREQ(m->folder, (dir.path + "/Kit/Parts/").c_str());
    EXPECT_EQ(slotOf(m, "l", 1)->main.rgb[0], 9);
    ASSERT_EQ(nivoTableCount(&m->children), 1);
    Model *wheel = linkAt(m, 0)->model;
    EXPECT_STREQ(wheel->name, "wheel");
    ASSERT_EQ(nivoTableCount(&wheel->children), 1);
    Model *hub = linkAt(wheel, 0)->model;
    EXPECT_STREQ(hub->folder, (dir.path + "/Kit/Parts/Sub/").c_str());
    EXPECT_EQ(slotOf(hub, "l", 1)->main.rgb[2], 3);
    EXPECT_EQ(mdlGetLastError(), nullptr);
    EXPECT_STREQ(mdlListImageFiles(m), " Tex\\Body.tga Rim.tga");
}

// The picture exists only under kit, so success shows that the given folder was searched. The
// folder is stored as passed, without a closing slash, so joining it to a file name has to add the
// separator.
TEST_F(Loading, AGivenFolderReplacesThePathsFolder) {
    makeDirs(at("kit"));
    image("kit/t.tga", 1, 1, 5, 5, 5);
    file("m.mod", kCube + "image 1 t.tga smooth x y\n");
    Model *m = keep(mdlLoadModel(at("m.mod").c_str(), 0, (dir.path + "/kit").c_str()));
    ASSERT_NE(m, nullptr) << lastError();
    EXPECT_STREQ(m->folder, (dir.path + "/kit").c_str());
}

TEST_F(Loading, FindLinkNameCountsTheLinksPassedDepthFirst) {
    file("leaf.mod", kCube);
    file("mid.mod", kCube + childLine("leaf") + childLine("leaf"));
    Model *m = load("top.mod", kCube + childLine("mid") + childLine("leaf"));
    ASSERT_NE(m, nullptr);
    // Links in walk order: mid, its leaf, its leaf, leaf.
    EXPECT_EQ(mdlFindLinkName(m, "mid"), 0);
    EXPECT_EQ(mdlFindLinkName(m, "leaf"), 1);
    EXPECT_EQ(mdlFindLinkName(m, "none"), -1);
    EXPECT_EQ(mdlFindLinkName(nullptr, "mid"), -1);
    int count = 0;
    // The walk starts at a link that already matches, so none is passed and the counter stays 0;
    // the returned 1 reports the find.
    EXPECT_EQ(mdlFindLinkNameIn(linkAt(m, 1), "leaf", &count), 1);
    EXPECT_EQ(count, 0);
    int tri = 0, seg, links, verts;
    mdlGatherStatistics(m, 0, &tri, &seg, &links, &verts);
    EXPECT_EQ(links, 4);
    // Each loaded copy counts: one triangle in top, one in mid and three from the leaf loaded
    // three times.
    EXPECT_EQ(tri, 5);
}

TEST_F(Loading, ATreeGivesEveryPictureBackWhenFreed) {
    image("t.tga", 4, 4, 1, 2, 3);
    file("leaf.mod", kCube + "image 1 t.tga normal\n");
    Model *m = load("top.mod",
                    kCube + "image 1 t.tga smooth x y\n" + childLine("leaf") + childLine("leaf"));
    ASSERT_NE(m, nullptr);
    CachedImage *e = mdlFindCachedImage(at("t.tga").c_str());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->refCount, 3);
    EXPECT_NE(e->normalMap, nullptr);
    // Calling release also takes the model off the owned list; freed directly, it would be freed
    // again in TearDown.
    release(m);
    EXPECT_EQ(mdlFindCachedImage(at("t.tga").c_str()), nullptr);
}

// A point stored again after strips used it: the layer's box and centre are
// those of a file in which the point has its last position from the start.
struct RestoredPoint {
    const char *name;
    const char *moved; // the second points section
    const char *final; // the first section with the point's last position
};

void PrintTo(const RestoredPoint &c, std::ostream *os) {
    *os << c.name;
}

class StoredAgain : public Loading, public ::testing::WithParamInterface<RestoredPoint> {};

TEST_P(StoredAgain, LayerBoxEqualsAFullRecompute) {
    const RestoredPoint &c = GetParam();
    // Both layers use point 3, so its move touches a box built from a triangle strip and one built
    // from a line strip.
    const std::string layers = "layer skin 1 1 1 x\ntriangles\n2 1 2 3 4\n"
                               "layer rim 1 1 1 x\nlines\n2 3 5\n";
    auto points = [](const std::string &third) {
        return "points\n1 0 0 0\n2 2 0 0\n" + third + "4 2 2 1\n5 -1 -1 -1\n";
    };
    Model *moved = load("moved.mod", points("3 0 2 0\n") + layers + "points\n" + c.moved);
    Model *final = load("final.mod", points(c.final) + layers);
    ASSERT_NE(moved, nullptr) << lastError();
    ASSERT_NE(final, nullptr) << lastError();
    ASSERT_EQ(mdlFindPoint(moved, 3)->x, mdlFindPoint(final, 3)->x);
    for (const char *name : {"skin", "rim"}) {
        Layer *a = layerOf(moved, name), *b = layerOf(final, name);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(a->boundsMin[i], b->boundsMin[i]) << name << " min " << i;
            EXPECT_EQ(a->boundsMax[i], b->boundsMax[i]) << name << " max " << i;
            EXPECT_EQ(a->centre[i], b->centre[i]) << name << " centre " << i;
        }
    }
}

// Widening a box is not enough to pass. In shrinks, rim's high y falls from 2 to 1, and in twice
// the position (9,9,9) must leave no trace. Even grows lowers rim's high z from 0 to -1: point 3
// goes to -2 and point 5 lies at -1.
INSTANTIATE_TEST_SUITE_P(
    Points, StoredAgain,
    ::testing::Values(RestoredPoint{"grows", "3 5 7 -2\n", "3 5 7 -2\n"},
                      RestoredPoint{"shrinks", "3 1 1 0.5\n", "3 1 1 0.5\n"},
                      RestoredPoint{"twice", "3 9 9 9\npoints\n3 1 1 0.5\n", "3 1 1 0.5\n"}),
    [](const ::testing::TestParamInfo<RestoredPoint> &i) { return std::string(i.param.name); });

} // namespace
