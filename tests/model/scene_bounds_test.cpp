// The bounds of the whole scene: whatever the number of loads, all the
// models alive hold at most MDL_SCENE_MODELS_MAX models and
// MDL_SCENE_BYTES_MAX bytes of child files and pictures. A kit that gives
// many parts one key loads one tree again and again; each load keeps inside
// its own bounds, and only these keep the sum in hand. Big files are sparse,
// so the tests take no room on the disk.
#include "tests/model/model_fixture.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

const std::string kCube =
    "points\n1 0 0 0\n2 1 1 1\nlayer l 1 1 1 singlesided\ntriangles\n0 1 2 1\n";
const std::string kSceneFull = "Too many models in the scene, child left out: ";
const std::string kSceneLarge = "Scene too large, child left out: ";
const std::string kPictureLarge = "Scene too large, picture left out: ";

std::string childLine(const std::string &name, float x = 0) {
    return "child " + name + " " + std::to_string(x) + " 0 0 1 1 1 x0 y0 z0\n";
}

int modelsIn(Model *m) {
    int triangles, segments, links, vertices;
    mdlGatherStatistics(m, 0, &triangles, &segments, &links, &vertices);
    return links + 1;
}

struct SceneBound : ModelTest {
    int liveAtStart = 0;
    long long bytesAtStart = 0, copiesAtStart = 0;
    void SetUp() override {
        ModelTest::SetUp();
        liveAtStart = mdlLiveModels;
        bytesAtStart = mdlLiveFileBytes + mdlLivePictureBytes;
        copiesAtStart = mdlLiveCopyBytes;
    }
    void TearDown() override {
        ModelTest::TearDown();
        // What the scene holds goes with the models that hold it.
        EXPECT_EQ(mdlLiveModels, liveAtStart);
        EXPECT_EQ(mdlLiveFileBytes + mdlLivePictureBytes, bytesAtStart);
        EXPECT_EQ(mdlLiveCopyBytes, copiesAtStart);
    }
    // A 24-bit picture of w x h black pixels, sparse past its header.
    void bigPicture(const std::string &name, int w, int h) {
        std::string header(18, '\0');
        header[2] = 2;
        header[12] = (char)(w & 255), header[13] = (char)(w >> 8);
        header[14] = (char)(h & 255), header[15] = (char)(h >> 8);
        header[16] = 24;
        header[17] = 0x20; // rows top first
        writeBytes(at(name), std::vector<unsigned char>(header.begin(), header.end()));
        ASSERT_EQ(truncate(at(name).c_str(), (off_t)(18 + 3LL * w * h)), 0);
    }
};

// top -> 2 x d1 -> 4 x d2 ... -> 32768 x d15: each load of it alone reaches
// the bound of one load.
void doublingTree(SceneBound *t) {
    for (int level = 1; level < 15; level++) {
        std::string next = "d" + std::to_string(level + 1);
        t->file("d" + std::to_string(level) + ".mod", childLine(next) + childLine(next));
    }
    t->file("d15.mod", kCube);
    t->file("top.mod", childLine("d1") + childLine("d1"));
}

TEST_F(SceneBound, TheModelsOfEveryLoadTogetherStopAtTheBound) {
    doublingTree(this);
    Model *first = load("top.mod");
    ASSERT_NE(first, nullptr) << lastError();
    int firstModels = modelsIn(first);
    EXPECT_EQ(mdlLiveModels, liveAtStart + firstModels);
    // Parts that load the same tree once the scene is full hold their top alone.
    for (int part = 0; part < 3; part++) {
        Model *more = load("top.mod");
        ASSERT_NE(more, nullptr) << lastError();
        if (mdlLiveModels - 1 >= MDL_SCENE_MODELS_MAX) {
            EXPECT_EQ(modelsIn(more), 1);
            EXPECT_EQ(lastError(), kSceneFull + "d1");
        }
        EXPECT_LE(mdlLiveModels, MDL_SCENE_MODELS_MAX + part + 1); // the tops alone pass it
    }
    EXPECT_GE(mdlLiveModels, MDL_SCENE_MODELS_MAX);
    // Closing the first part gives its room to the next.
    release(first);
    int live = mdlLiveModels;
    Model *next = load("top.mod");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(modelsIn(next), MDL_SCENE_MODELS_MAX - live);
    EXPECT_EQ(mdlLiveModels, MDL_SCENE_MODELS_MAX);
}

// A file of a quarter of the scene's bytes: two parts linking it twice each
// fill the scene, a third part loads without it, and freeing a part gives
// its bytes back.
TEST_F(SceneBound, TheChildBytesOfEveryLoadTogetherStopAtTheBound) {
    const long long quarter = MDL_SCENE_BYTES_MAX / 4;
    ASSERT_LE(quarter * 2, MDL_LOAD_CHILD_BYTES_MAX); // two links keep inside one load
    file("fat.mod", kCube);
    ASSERT_EQ(truncate(at("fat.mod").c_str(), (off_t)quarter), 0);
    // Tops of files of their own: a copy of a top would count too.
    file("pair.mod", kCube + childLine("fat") + childLine("fat", 1));
    file("pair2.mod", kCube + childLine("fat") + childLine("fat", 1));
    file("one.mod", kCube + childLine("fat"));
    file("one2.mod", kCube + childLine("fat"));
    long long room = MDL_SCENE_BYTES_MAX - bytesAtStart;
    ASSERT_GE(room, 4 * quarter - quarter / 2) << "the suite left too much in the scene";
    Model *a = load("pair.mod");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(nivoTableCount(&a->children), 2);
    EXPECT_EQ(mdlLiveFileBytes, 2 * quarter);
    Model *b = load("pair2.mod");
    ASSERT_NE(b, nullptr);
    int bChildren = room >= 4 * quarter ? 2 : 1;
    EXPECT_EQ(nivoTableCount(&b->children), bChildren);
    Model *c = load("one.mod");
    ASSERT_NE(c, nullptr) << "the part itself always loads";
    EXPECT_EQ(nivoTableCount(&c->children), 0);
    EXPECT_EQ(lastError(), kSceneLarge + "fat");
    release(a);
    Model *d = load("one2.mod");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(nivoTableCount(&d->children), 1);
    EXPECT_EQ(mdlGetLastError(), nullptr);
}

// Pictures count against the same bytes: the image cache's pixels, the
// colour-keyed copies; one picture shown twice counts once.
TEST_F(SceneBound, PicturesCountAgainstTheSceneBytes) {
    // 8192 x 8192 x 3 bytes: three quarters of the bound.
    ASSERT_EQ(MDL_SCENE_BYTES_MAX, 256LL * 1024 * 1024);
    bigPicture("big.tga", 8192, 8192);
    image("small.tga", 2, 2, 10, 20, 30);
    file("fat.mod", kCube);
    ASSERT_EQ(truncate(at("fat.mod").c_str(), (off_t)(MDL_SCENE_BYTES_MAX / 4)), 0);
    const std::string shows = kCube + "image 1 big.tga smooth x y\n";
    Model *first = load("first.mod", shows);
    ASSERT_NE(first, nullptr) << lastError();
    long long held = mdlLivePictureBytes;
    // The same picture again: no more bytes.
    ASSERT_NE(load("again.mod", shows), nullptr);
    EXPECT_EQ(mdlLivePictureBytes, held);
    // A small keyed picture still fits.
    ASSERT_NE(load("keyed.mod", kCube + "image 1 small.tga smooth x y\ninvisible 0 0 0 1\n"),
              nullptr)
        << lastError();
    // The keyed copy of the big one does not: the model that shows it fails.
    long long before = mdlLivePictureBytes;
    EXPECT_EQ(load("bigkey.mod", shows + "invisible 0 0 0 1\n"), nullptr);
    EXPECT_EQ(lastError(),
              kPictureLarge + at("big.tga") + " (file: " + at("bigkey.mod") + ", line: 8)");
    EXPECT_EQ(mdlLivePictureBytes, before) << "what the failed model took stays held";
    // Nor does a child whose file would pass the bytes left.
    Model *parent = load("parent.mod", kCube + childLine("fat"));
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(nivoTableCount(&parent->children), 0);
    EXPECT_EQ(lastError(), kSceneLarge + "fat");
}

// A child file that passes the check on its size and then grows while its
// parse reads it: its bytes count as they are read, and the parse stops at
// the bound instead of reading all that the file has become.
TEST_F(SceneBound, AChildFileThatGrowsWhileItLoadsStopsAtTheBound) {
    const long long start = MDL_LOAD_CHILD_BYTES_MAX / 4 * 3, grown = 4 * MDL_LOAD_CHILD_BYTES_MAX;
    file("fat.mod", kCube);
    ASSERT_EQ(truncate(at("fat.mod").c_str(), (off_t)start), 0);
    file("top.mod", kCube + childLine("fat"));
    // The file grows at the parse's first read: the check before it reads nothing.
    int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, at("fat.mod").c_str(), IN_ACCESS), 0);
    std::string fat = at("fat.mod");
    std::thread grower([watch, fat, grown] {
        char event[sizeof(struct inotify_event) + 256];
        if (read(watch, event, sizeof event) > 0) (void)truncate(fat.c_str(), (off_t)grown);
    });
    Model *m = load("top.mod");
    grower.join();
    close(watch);
    ASSERT_NE(m, nullptr) << lastError();
    struct stat st;
    ASSERT_EQ(stat(at("fat.mod").c_str(), &st), 0);
    ASSERT_EQ(st.st_size, grown) << "the file did not grow during the load";
    EXPECT_EQ(nivoTableCount(&m->children), 0);
    EXPECT_EQ(lastError(), "Child files too large for one load, child left out: fat");
    EXPECT_EQ(mdlLiveFileBytes + mdlLivePictureBytes, bytesAtStart);
}

// Parts of one key load one file alone again and again: the first load is
// the kit's own and counts for nothing, every further copy counts its bytes,
// and a copy past the bound is not loaded. Another file loads whatever the
// copies hold, and a copy freed gives its bytes back.
TEST_F(SceneBound, CopiesOfAFileLoadedAloneStopAtTheBound) {
    const long long quarter = MDL_SCENE_COPY_BYTES_MAX / 4;
    for (const char *name : {"part.mod", "other.mod"}) {
        file(name, kCube);
        ASSERT_EQ(truncate(at(name).c_str(), (off_t)quarter), 0);
    }
    ASSERT_EQ(mdlLiveCopyBytes, 0) << "the suite left copies in the scene";
    Model *first = load("part.mod");
    ASSERT_NE(first, nullptr) << lastError();
    EXPECT_EQ(mdlLiveCopyBytes, 0);
    std::vector<Model *> copies;
    for (int i = 0; i < 4; i++) {
        copies.push_back(load("part.mod"));
        ASSERT_NE(copies.back(), nullptr) << "copy " << i << ": " << lastError();
    }
    EXPECT_EQ(mdlLiveCopyBytes, 4 * quarter);
    EXPECT_EQ(load("part.mod"), nullptr);
    EXPECT_EQ(lastError(), "Too many copies in the scene, model left out: " + at("part.mod"));
    EXPECT_EQ(mdlLiveCopyBytes, 4 * quarter);
    EXPECT_EQ(mdlLiveFileBytes + mdlLivePictureBytes, bytesAtStart) << "copies count apart";
    ASSERT_NE(load("other.mod"), nullptr) << "a file of its own";
    release(copies[0]);
    EXPECT_EQ(mdlLiveCopyBytes, 3 * quarter);
    EXPECT_NE(load("part.mod"), nullptr) << lastError();
}

} // namespace
