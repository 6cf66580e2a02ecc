/*
 * Exercises a model's picture slots: setting plain, mirror, alpha, normal map and cube map
 * pictures on a layer, keying colours out, and projecting texture coordinates onto strip points.
 * Most tests write small TGA files with known pixels into a test folder, set them on slot 1 of
 * layer "l", then read the slot and the shared image cache back. The cache is state common to the
 * loaded models, keyed by full path and counted by reference, so many tests check both what a slot
 * holds and what the cache still counts. Table-driven suites cover key clamping, face turning,
 * face size rules and axis codes by calling the lower functions directly or with generated files.
 */
#include "tests/model/model_fixture.h"

#include <cmath>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The position in this array is the face index that mdlCubeFace takes, and the word is the file
// name suffix: face 2 of "sky" is read from "sky_back.tga". Reordering it would pair the wrong
// files with the expected turns.
const char *const kFaces[6] = {"right", "left", "back", "front", "top", "bottom"};

// Base for the tests that need a model. It gives each test a fresh model m with one layer and no
// pictures, so slot 1 does not exist until a test sets a picture or a key on it.
struct Images : ModelTest {
    Model *m = nullptr;
    void SetUp() override {
        // The base set-up has to run first, since withLayer already creates a model through the
        // base fixture's helpers.
        ModelTest::SetUp();
        m = withLayer();
    }
    // A model with a layer "l" and a square strip of four points.
    Model *withLayer(const std::string &name = "m.mod") {
        // The name matters when a test needs two models at once: passing "n.mod" keeps the second
        // apart from m, which uses the default.
        Model *model = empty(name);
        // The four strip points span the box (0, 0, 0) to (4, 2, 0). Projection tests rely on
        // these numbers: point 2 sits at the far x edge, so its u along x is 4 / 4 = 1.
        mdlStorePoint(model, 1, 0, 0, 0);
        mdlStorePoint(model, 2, 4, 0, 0);
        mdlStorePoint(model, 3, 0, 2, 0);
        mdlStorePoint(model, 4, 4, 2, 0);
        mdlStorePoint(model, 5, 9, 9, 9); // in no strip
        mdlAddLayer(model, "l", 1, 1, 1, 0, 0, 1);
        int pts[4] = {1, 2, 3, 4};
        mdlAddStrip(model, "l", 4, pts, 0);
        return model;
    }
    // An 8 x 8 face whose pixel (x, y) reads (x, y, tag).
    void face(const std::string &base, int i, unsigned char tag, int w = 8, int h = 8) {
        // Position is stored in the pixel itself, so after a turn the bytes at any place tell
        // where they came from. The tag is the same across the face and therefore identifies the
        // face however it was turned.
        std::vector<unsigned char> rgba;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                rgba.insert(rgba.end(), {(unsigned char)x, (unsigned char)y, tag, 255});
        // The file is written at 24 bits, so the fourth byte given per pixel is not part of what a
        // face holds; the tests step through faces three bytes at a time.
        writeBytes(at(base + "_" + kFaces[i] + ".tga"), tgaBytes(w, h, 24, rgba));
    }
    void cube(const std::string &base) {
        // Tags run from 10 for right to 15 for bottom, which lets a test check that index i holds
        // the file for kFaces[i].
        for (int i = 0; i < 6; i++) face(base, i, (unsigned char)(10 + i));
    }
    // The cache is searched by full path, while slots keep the short name they were given, so the
    // test folder is put in front here. A null result means no reference to the file is left.
    CachedImage *cached(const std::string &name) { return mdlFindCachedImage(at(name).c_str()); }
};

// ---- the cache ----

TEST_F(Images, TwoModelsShareOneCacheEntry) {
    image("wood.tga", 2, 2, 10, 20, 30);
    Model *other = withLayer("n.mod");
    ASSERT_EQ(mdlSetImage(m, "l", 1, "wood.tga", IMAGE_SMOOTH, 0, 0, 1), 1);
    ASSERT_EQ(mdlSetImage(other, "l", 1, "wood.tga", IMAGE_SMOOTH, 0, 0, 1), 1);
    CachedImage *e = cached("wood.tga");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->refCount, 2);
    // Equal pointers, not just equal bytes, show that the second model took the buffer already in
    // the cache instead of reading the file again.
    EXPECT_EQ(slotOf(m, "l", 1)->main.rgb, slotOf(other, "l", 1)->main.rgb);
    EXPECT_EQ(slotOf(m, "l", 1)->main.rgb[1], 20);
    // Freeing one model gives back one reference. The pixels must outlive it because m still
    // points at the same buffer.
    release(other);
    ASSERT_NE(cached("wood.tga"), nullptr);
    EXPECT_EQ(cached("wood.tga")->refCount, 1);
    EXPECT_EQ(slotOf(m, "l", 1)->main.rgb[2], 30);
    release(m);
    EXPECT_EQ(cached("wood.tga"), nullptr);
}

TEST_F(Images, AcquireAndReleaseCountReferences) {
    image("a.tga", 3, 2, 1, 2, 3);
    int w = -1, h = -1;
    unsigned char *px = mdlAcquireImage(at("a.tga").c_str(), &w, &h);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    // The id is copied out because the entry is gone after the second release. It is compared
    // later instead of the pixel address, since an allocator may hand the same address out again.
    int id = cached("a.tga")->id;
    EXPECT_EQ(mdlAcquireImage(at("a.tga").c_str(), &w, &h), px);
    EXPECT_EQ(cached("a.tga")->refCount, 2);
    EXPECT_EQ(mdlReleaseImage(at("a.tga").c_str()), 1);
    EXPECT_EQ(mdlReleaseImage(at("a.tga").c_str()), 1);
    EXPECT_EQ(cached("a.tga"), nullptr);
    // The count reached zero with the release before, so a further release finds no entry and
    // returns 0 rather than counting below zero.
    EXPECT_EQ(mdlReleaseImage(at("a.tga").c_str()), 0);
    // Read again after the last release, under a new id.
    ASSERT_NE(mdlAcquireImage(at("a.tga").c_str(), &w, &h), nullptr);
    EXPECT_GT(cached("a.tga")->id, id);
    mdlReleaseImage(at("a.tga").c_str());
}

TEST_F(Images, AnUnreadableFileLeavesTheReadersMessage) {
    // Both start at 7 so that the zeros below prove the failed read wrote the sizes, rather than
    // leaving what the caller had.
    int w = 7, h = 7;
    EXPECT_EQ(mdlAcquireImage(at("none.tga").c_str(), &w, &h), nullptr);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(lastError(), "cannot open TGA file: " + at("none.tga"));
    EXPECT_EQ(mdlSetImage(m, "l", 1, "none.tga", IMAGE_SMOOTH, 0, 0, 1), 0);
    EXPECT_EQ(lastError(), "cannot open TGA file: " + at("none.tga"));
    // The slot stays, half set; freeing the model frees it.
    ASSERT_NE(slotOf(m, "l", 1), nullptr);
    EXPECT_EQ(slotOf(m, "l", 1)->main.rgb, nullptr);
}

TEST_F(Images, LongCachePathsAreFoundToo) {
    // The folder name has 240 characters, within the 255 that common file systems allow for one
    // name, while the whole path goes past 255. The assertion below makes sure the test folder's
    // own path is long enough for that.
    std::string folder = at(std::string(240, 'd'));
    makeDirs(folder);
    std::string path = folder + "/a.tga";
    writeBytes(path, tgaSolid(1, 1, 24, 5, 6, 7));
    ASSERT_GT(path.size(), 255u);
    int w, h;
    unsigned char *px = mdlAcquireImage(path.c_str(), &w, &h);
    ASSERT_NE(px, nullptr);
    // A path cut short when stored would not match on this second lookup, and the file would be
    // read into another entry. The same pointer and a count of 2 show that the whole path is
    // compared.
    EXPECT_EQ(mdlAcquireImage(path.c_str(), &w, &h), px);
    EXPECT_EQ(mdlFindCachedImage(path.c_str())->refCount, 2);
    mdlReleaseImage(path.c_str());
    mdlReleaseImage(path.c_str());
    EXPECT_EQ(mdlFindCachedImage(path.c_str()), nullptr);
}

// ---- refused sets ----

TEST_F(Images, RefusedSetsChangeNothing) {
    image("a.tga", 1, 1, 0, 0, 0);
    // Kinds 10 and -1 lie outside the accepted range, and slot 0 is refused because slot numbers
    // start at 1. These calls and the null or empty names below fail without a message, so they
    // must come before the missing layer, which does set one.
    EXPECT_EQ(mdlSetImage(m, "l", 1, "a.tga", 10, 0, 0, 1), 0);
    EXPECT_EQ(mdlSetImage(m, "l", 1, "a.tga", -1, 0, 0, 1), 0);
    EXPECT_EQ(mdlSetImage(m, "l", 0, "a.tga", IMAGE_SMOOTH, 0, 0, 1), 0);
    EXPECT_EQ(mdlSetImage(m, "l", 1, "", IMAGE_SMOOTH, 0, 0, 1), 0);
    EXPECT_EQ(mdlSetImage(m, "l", 1, nullptr, IMAGE_SMOOTH, 0, 0, 1), 0);
    EXPECT_EQ(mdlSetImage(m, nullptr, 1, "a.tga", IMAGE_SMOOTH, 0, 0, 1), 0);
    EXPECT_EQ(mdlGetLastError(), nullptr);
    EXPECT_EQ(mdlImageCount(m, "l"), 0);
    EXPECT_EQ(mdlSetImage(m, "gone", 1, "a.tga", IMAGE_SMOOTH, 0, 0, 1), 0);
    EXPECT_EQ(lastError(), "layer does not exist");
    // A cut name would name another file: refused with a message.
    std::string longName = std::string(124, 'n') + ".tga";
    EXPECT_EQ(mdlSetImage(m, "l", 1, longName.c_str(), IMAGE_SMOOTH, 0, 0, 1), 0);
    EXPECT_EQ(lastError(), "image file name too long");
    EXPECT_EQ(mdlImageCount(m, "l"), 0);
    std::string fits = std::string(123, 'n') + ".tga";
    image(fits, 1, 1, 0, 0, 0);
    EXPECT_EQ(mdlSetImage(m, "l", 1, fits.c_str(), IMAGE_SMOOTH, 0, 0, 1), 1);
}

// ---- names and faces a picture owns ----

TEST_F(Images, APictureSetTwiceKeepsTheSecondNameAndGivesTheFirstFileBack) {
    image("a.tga", 1, 1, 1, 0, 0);
    image("b.tga", 1, 1, 2, 0, 0);
    ASSERT_EQ(mdlSetImage(m, "l", 1, "a.tga", IMAGE_SMOOTH, 0, 0, 1), 1);
    ASSERT_EQ(mdlSetImage(m, "l", 1, "b.tga", IMAGE_SMOOTH, 0, 0, 1), 1);
    // The slot is looked up again after the sets instead of being kept from before them, a habit
    // these tests follow whenever a set may have changed the slot.
    Image *s = slotOf(m, "l", 1);
    EXPECT_STREQ(s->main.fileName, "b.tga");
    EXPECT_EQ(s->main.rgb[0], 2);
    EXPECT_EQ(cached("a.tga"), nullptr);
    // The list puts a space in front of each name, including the first. The replaced "a.tga" must
    // not appear in it.
    EXPECT_STREQ(mdlListImageFiles(m), " b.tga");
    // A failed set names the file it tried, and still gives the last one back.
    EXPECT_EQ(mdlSetImage(m, "l", 1, "none.tga", IMAGE_SMOOTH, 0, 0, 1), 0);
    EXPECT_STREQ(slotOf(m, "l", 1)->main.fileName, "none.tga");
    // The failed set does not fall back to the earlier picture: the slot has already let go of
    // "b.tga", so its last reference is gone and the entry with it.
    EXPECT_EQ(cached("b.tga"), nullptr);
}

TEST_F(Images, APictureMaySetAgainFromItsOwnName) {
    image("a.tga", 1, 1, 7, 0, 0);
    ASSERT_EQ(mdlSetImage(m, "l", 1, "a.tga", IMAGE_SMOOTH, 0, 0, 1), 1);
    Image *s = slotOf(m, "l", 1);
    // The name passed in is the slot's own string, which the set replaces. It has to be taken over
    // before the old one is freed, or the file would be looked up through freed memory.
    ASSERT_EQ(mdlSetImage(m, "l", 1, s->main.fileName, IMAGE_DECAL, 0, 0, 1), 1);
    s = slotOf(m, "l", 1);
    EXPECT_STREQ(s->main.fileName, "a.tga");
    EXPECT_EQ(s->main.rgb[0], 7);
    // One reference and not two: the set acquires the file for the new use and gives back the one
    // held for the old.
    EXPECT_EQ(cached("a.tga")->refCount, 1);
}

TEST_F(Images, ANameOf127CharactersIsKeptWholeAndListed) {
    // MDL_NAME_SIZE counts the ending zero, so 5 is taken off for ".tga" and that zero: 123
    // letters and 4 more make the 127 asserted below.
    std::string name = std::string(MDL_NAME_SIZE - 5, 'n') + ".tga";
    ASSERT_EQ(name.size(), 127u);
    image(name, 1, 1, 0, 0, 0);
    ASSERT_EQ(mdlSetImage(m, "l", 1, name.c_str(), IMAGE_SMOOTH, 0, 0, 1), 1);
    ASSERT_EQ(mdlSetImage(m, "l", 1, name.c_str(), IMAGE_MIRROR, 0, 0, 1), 1);
    EXPECT_EQ(std::string(slotOf(m, "l", 1)->main.fileName), name);
    EXPECT_EQ(std::string(slotOf(m, "l", 1)->mirror.fileName), name);
    // The same file stands in the list twice, once for the main picture and once for the mirror.
    // The result is 256 characters long, so a list buffer sized for one name would not hold it.
    EXPECT_EQ(std::string(mdlListImageFiles(m)), " " + name + " " + name);
}

TEST_F(Images, AFreedSlotHoldsNothingAndTakenAgainStartsEmpty) {
    cube("sky");
    image("a.tga", 1, 1, 0, 0, 0);
    image("b.tga", 1, 1, 5, 0, 0);
    ASSERT_EQ(mdlSetImage(m, "l", 1, "sky", IMAGE_CUBEMAP, 0, 0, 1), 1);
    // The mirror and the alpha picture use the same file, so the slot holds two references to
    // "a.tga". Freeing the slot must give both back before the entry disappears.
    ASSERT_EQ(mdlSetImage(m, "l", 1, "a.tga", IMAGE_MIRROR, 0, 0, 1), 1);
    ASSERT_EQ(mdlSetImage(m, "l", 1, "a.tga", IMAGE_ALPHA, 0, 0, 1), 1);
    Image *s = slotOf(m, "l", 1);
    // Freeing empties the slot but leaves it in the layer's table, which is why s can still be
    // read below and why the test removes the table entry itself afterwards.
    ASSERT_EQ(mdlFreeImageSlot(m, s), 1);
    for (const ImageData *p : {&s->main, &s->mirror, &s->alpha}) {
        EXPECT_EQ(p->fileName, nullptr);
        EXPECT_EQ(p->cube, nullptr);
        EXPECT_EQ(p->rgb, nullptr);
    }
    EXPECT_EQ(cached("a.tga"), nullptr);
    EXPECT_EQ(cached("sky_right.tga"), nullptr);
    EXPECT_EQ(mdlFreeImageSlot(m, s), 1); // a second time frees nothing twice
    // The table hands the removed slot's bytes out again for the next slot.
    Layer *l = layerOf(m, "l");
    // The slot must be freed before it is removed here. The next set then takes a new slot, and
    // the checks below would find old names or an old alpha mode if it were not cleared first.
    ASSERT_EQ(nivoTableRemove(&l->images, 1), 1);
    ASSERT_EQ(mdlSetImage(m, "l", 1, "b.tga", IMAGE_SMOOTH, 0, 0, 1), 1);
    s = slotOf(m, "l", 1);
    EXPECT_STREQ(s->main.fileName, "b.tga");
    EXPECT_EQ(s->main.rgb[0], 5);
    EXPECT_EQ(s->mirror.fileName, nullptr);
    EXPECT_EQ(s->alpha.fileName, nullptr);
    EXPECT_EQ(s->alphaMode, ALPHA_NONE);
    EXPECT_EQ(mdlCubeFace(&s->main, 0), nullptr);
    EXPECT_STREQ(mdlListImageFiles(m), " b.tga");
}

TEST_F(Images, ACubeMapSetAgainOrFreedGivesBackEveryFace) {
    cube("sky");
    cube("dusk");
    ASSERT_EQ(mdlSetImage(m, "l", 1, "sky", IMAGE_CUBEMAP, 0, 0, 1), 1);
    // Setting the second cube map must acquire six new files and release the six old ones. A count
    // of 1 on each "dusk" face shows that none was acquired twice along the way.
    ASSERT_EQ(mdlSetImage(m, "l", 1, "dusk", IMAGE_CUBEMAP, 0, 0, 1), 1);
    Image *s = slotOf(m, "l", 1);
    EXPECT_STREQ(s->main.fileName, "dusk");
    for (int i = 0; i < 6; i++) {
        std::string face = std::string("_") + kFaces[i] + ".tga";
        EXPECT_EQ(cached("sky" + face), nullptr) << kFaces[i];
        ASSERT_NE(cached("dusk" + face), nullptr) << kFaces[i];
        EXPECT_EQ(cached("dusk" + face)->refCount, 1) << kFaces[i];
        // The slot's face pointer is the cache entry's own buffer and not a copy, so it is valid
        // only as long as the slot holds its reference.
        EXPECT_EQ(mdlCubeFace(&s->main, i), cached("dusk" + face)->rgb) << kFaces[i];
    }
    // Indexes just outside 0 to 5, a picture that is no cube map and a null picture all give null,
    // so a caller can test the result instead of checking its arguments.
    EXPECT_EQ(mdlCubeFace(&s->main, -1), nullptr);
    EXPECT_EQ(mdlCubeFace(&s->main, 6), nullptr);
    EXPECT_EQ(mdlCubeFace(&s->mirror, 0), nullptr);
    EXPECT_EQ(mdlCubeFace(nullptr, 0), nullptr);
    release(m);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(cached(std::string("dusk_") + kFaces[i] + ".tga"), nullptr) << kFaces[i];
}

// ---- colour keys and alpha pictures ----

TEST_F(Images, KeyBeforeThePictureMakesAnEmptySlotAndKeysThePictureLater) {
    // A key may come before the picture. It creates the slot with no kind and waits there, and the
    // later set of the main picture applies it.
    ASSERT_EQ(mdlSetInvisibleColor(m, "l", 1, 1.0f, 0.5f, 0.0f), 1);
    Image *s = slotOf(m, "l", 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, IMAGE_NONE);
    EXPECT_EQ(s->alphaMode, ALPHA_COLOR_KEY);
    EXPECT_EQ(s->textureNames, MDL_NO_TEXTURES);
    EXPECT_EQ(layerOf(m, "l")->transparent, 1);
    // Key bytes: 1.0 gives 255, 0.5 gives 127.
    std::vector<unsigned char> rgba = {255, 127, 0, 255, 255, 128, 0, 255};
    writeBytes(at("k.tga"), tgaBytes(2, 1, 24, rgba));
    ASSERT_EQ(mdlSetImage(m, "l", 1, "k.tga", IMAGE_DECAL, 0, 0, 1), 1);
    s = slotOf(m, "l", 1);
    // The keyed result is a separate four-byte copy in rgba. Byte 3 is the alpha of the first
    // pixel and byte 7 that of the second; byte 5 shows that colours are carried over unchanged.
    ASSERT_NE(s->main.rgba, nullptr);
    EXPECT_EQ(s->main.rgba[3], 0);
    EXPECT_EQ(s->main.rgba[7], 255);
    EXPECT_EQ(s->main.rgba[5], 128);
    EXPECT_EQ(s->kind, IMAGE_DECAL);
}

TEST_F(Images, KeyOnASlotWithAMirrorKeysBothLaterMirrorOnlyItself) {
    image("a.tga", 1, 1, 0, 0, 0);
    image("b.tga", 1, 1, 0, 0, 0);
    image("c.tga", 1, 1, 0, 0, 0);
    mdlSetImage(m, "l", 1, "a.tga", IMAGE_SMOOTH, 0, 0, 1);
    mdlSetImage(m, "l", 1, "b.tga", IMAGE_MIRROR, 0, 0, 1);
    ASSERT_EQ(mdlSetInvisibleColor(m, "l", 1, 0, 0, 0), 1);
    Image *s = slotOf(m, "l", 1);
    ASSERT_NE(s->main.rgba, nullptr);
    ASSERT_NE(s->mirror.rgba, nullptr);
    EXPECT_EQ(s->main.rgba[3], 0);
    // The address is kept to show that setting a new mirror leaves the main picture's keyed copy
    // alone; making it again would be wasted work and could leave other holders with a stale
    // pointer.
    unsigned char *mainCopy = s->main.rgba;
    ASSERT_EQ(mdlSetImage(m, "l", 1, "c.tga", IMAGE_MIRROR, 0, 0, 1), 1);
    s = slotOf(m, "l", 1);
    EXPECT_EQ(s->main.rgba, mainCopy);
    ASSERT_NE(s->mirror.rgba, nullptr);
    EXPECT_STREQ(s->mirror.fileName, "c.tga");
    EXPECT_EQ(cached("b.tga"), nullptr); // the replaced mirror picture was given back
}

TEST_F(Images, KeyOutOfRangeIsRefusedWithItsMessage) {
    // Keys are fractions, so a colour given in bytes, such as 255, is refused instead of being
    // clamped. NaN has to be refused too, although it compares false against both limits.
    EXPECT_EQ(mdlSetInvisibleColor(m, "l", 1, 255, 0, 255), 0);
    EXPECT_EQ(lastError(), "invisible color out of range (should be 0.0 to 1.0)");
    EXPECT_EQ(mdlSetInvisibleColor(m, "l", 1, 0, -0.01f, 0), 0);
    EXPECT_EQ(mdlSetInvisibleColor(m, "l", 1, 0, 0, NAN), 0);
    // The range is checked before any slot is made: three refused keys leave the layer without a
    // picture.
    EXPECT_EQ(mdlImageCount(m, "l"), 0);
    EXPECT_EQ(mdlSetInvisibleColor(m, "gone", 1, 0, 0, 0), 0);
    EXPECT_EQ(lastError(), "layer does not exist");
}

TEST_F(Images, AlphaPictureBeforeTheMainPictureMergesOnceBothAreSet) {
    std::vector<unsigned char> grey = {30, 60, 90, 255, 255, 255, 255, 255};
    writeBytes(at("alpha.tga"), tgaBytes(2, 1, 24, grey));
    image("main.tga", 2, 1, 200, 100, 50);
    image("small.tga", 1, 1, 200, 100, 50);
    // With no main picture there is nothing to merge into, so the slot only records the alpha mode
    // and the layer is already marked transparent. The merge happens when the main picture
    // arrives.
    ASSERT_EQ(mdlSetImage(m, "l", 1, "alpha.tga", IMAGE_ALPHA, 0, 0, 1), 1);
    Image *s = slotOf(m, "l", 1);
    EXPECT_EQ(s->alphaMode, ALPHA_PICTURE);
    EXPECT_EQ(s->kind, IMAGE_NONE);
    EXPECT_EQ(s->main.rgba, nullptr);
    EXPECT_EQ(layerOf(m, "l")->transparent, 1);
    ASSERT_EQ(mdlSetImage(m, "l", 1, "main.tga", IMAGE_SMOOTH, 0, 0, 1), 1);
    s = slotOf(m, "l", 1);
    ASSERT_NE(s->main.rgba, nullptr);
    EXPECT_EQ(s->main.rgba[0], 200);
    EXPECT_EQ(s->main.rgba[3], 60); // (30 + 60 + 90) / 3
    EXPECT_EQ(s->main.rgba[7], 255);
    // Pictures of other sizes do not merge.
    ASSERT_EQ(mdlSetImage(m, "l", 1, "small.tga", IMAGE_SMOOTH, 0, 0, 1), 1);
    // The merged copy from "main.tga" must be dropped here as well. The new picture is 1 x 1 and
    // the alpha picture 2 x 1, so no copy replaces it and rgba is null rather than left over.
    EXPECT_EQ(slotOf(m, "l", 1)->main.rgba, nullptr);
    EXPECT_EQ(mdlMergeAlpha(nullptr, &slotOf(m, "l", 1)->alpha), nullptr);
}

TEST_F(Images, MirrorAndAlphaSetsReplaceTheStrengthZeroAxesKeepTheCodes) {
    image("a.tga", 1, 1, 0, 0, 0);
    image("b.tga", 1, 1, 0, 0, 0);
    ASSERT_EQ(mdlSetImage(m, "l", 1, "a.tga", IMAGE_SMOOTH, AXIS_X, AXIS_NEG_Y, 0.4f), 1);
    // Strength belongs to the slot as a whole, so the value 1.0 from the mirror replaces 0.4. Axis
    // code 0 means that nothing was given and leaves the earlier codes, and the kind stays that of
    // the main picture.
    ASSERT_EQ(mdlSetImage(m, "l", 1, "b.tga", IMAGE_MIRROR, 0, 0, 1.0f), 1);
    Image *s = slotOf(m, "l", 1);
    EXPECT_FLOAT_EQ(s->strength, 1.0f);
    EXPECT_EQ(s->axisU, AXIS_X);
    EXPECT_EQ(s->axisV, AXIS_NEG_Y);
    EXPECT_EQ(s->kind, IMAGE_SMOOTH);
    EXPECT_EQ(s->dirty, 1);
}

TEST(ColorKey, NoPixelsNoCopy) {
    ImageData empty = {};
    EXPECT_EQ(mdlApplyColorKey(&empty, 0, 0, 0), nullptr);
    EXPECT_EQ(mdlApplyColorKey(nullptr, 0, 0, 0), nullptr);
}

// ---- normal maps ----

// Keys that reach the copy without the range check (a caller of its own)
// are clamped, not a number to 0, before they become bytes.
struct KeyCase {
    const char *name;
    float r, g, b;
    // An index from 0 to 3 into the four pixels that the test builds: black, (255, 0, 255), (127,
    // 255, 0) and white.
    int keyed; // the one pixel made transparent
};

// GoogleTest finds this overload when it prints a parameter, so a failure shows the case name
// instead of the raw bytes of the struct.
void PrintTo(const KeyCase &c, std::ostream *os) {
    *os << c.name;
}

class ClampedKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ClampedKeys, KeyTheClampedColour) {
    const KeyCase &c = GetParam();
    // Each pixel is the key that one group of cases should end up with. For "above", 2 clamps to
    // 1, -7 to 0 and infinity to 1, giving (255, 0, 255), pixel 1. For "mixed", 0.5 gives 127 and
    // the infinities give 255 and 0, pixel 2.
    unsigned char px[4 * 3] = {0, 0, 0, 255, 0, 255, 127, 255, 0, 255, 255, 255};
    ImageData picture = {};
    picture.width = 4;
    picture.height = 1;
    picture.rgb = px;
    unsigned char *out = mdlApplyColorKey(&picture, c.r, c.g, c.b);
    ASSERT_NE(out, nullptr);
    for (int i = 0; i < 4; i++) EXPECT_EQ(out[i * 4 + 3], i == c.keyed ? 0 : 255) << "pixel " << i;
    // The copy belongs to the caller and comes from the C allocator, so it is released with free
    // and not delete.
    free(out);
}

const float kInf = INFINITY;

INSTANTIATE_TEST_SUITE_P(
    Table, ClampedKeys,
    ::testing::Values(KeyCase{"notANumber", NAN, 0, 0, 0}, KeyCase{"below", -1, 0, -0.5f, 0},
                      KeyCase{"above", 2, -7, kInf, 1}, KeyCase{"mixed", 0.5f, kInf, -kInf, 2},
                      KeyCase{"ends", 1, 1, 1, 3}),
    [](const ::testing::TestParamInfo<KeyCase> &i) { return std::string(i.param.name); });

// From a model file no such key gets through: a word reads 0, and a number
// too large for a float is out of range.
TEST_F(Images, KeysFromAFileStayInRange) {
    image("k.tga", 1, 1, 0, 0, 0);
    std::string head = "points\n1 0 0 0\n2 1 0 0\n3 0 1 0\nlayer l 1 1 1 x\n";
    // The key reads as (0, 0, 0) because "nan" is a word, and the one black pixel of k.tga then
    // becomes transparent.
    Model *word = load("word.mod", head + "image 1 invisible nan 0 0\nimage 1 k.tga decal x y\n");
    ASSERT_NE(word, nullptr) << lastError();
    EXPECT_EQ(slotOf(word, "l", 1)->main.rgba[3], 0);
    // A 1 followed by 60 zeros is 1e60, far above the largest float of about 3.4e38, so the load
    // as a whole fails.
    EXPECT_EQ(load("huge.mod", head + "image 1 invisible 1" + std::string(60, '0') + " 0 0\n"),
              nullptr);
    // The check is for a prefix, because the loader's message may carry more text after this part.
    EXPECT_EQ(lastError().rfind("invisible color out of range (should be 0.0 to 1.0)", 0), 0u);
}

TEST_F(Images, NormalMapFromTheRedHeightsMadeOnceAndShared) {
    // Red heights 0, 255 in both rows.
    std::vector<unsigned char> rgba = {0, 9, 9, 255, 255, 9, 9, 255, 0, 9, 9, 255, 255, 9, 9, 255};
    writeBytes(at("bump.tga"), tgaBytes(2, 2, 24, rgba));
    ASSERT_EQ(mdlSetImage(m, "l", 1, "bump.tga", IMAGE_NORMAL, 0, 0, 0.5f), 1);
    Image *s = slotOf(m, "l", 1);
    EXPECT_EQ(s->kind, IMAGE_NORMAL);
    CachedImage *e = cached("bump.tga");
    ASSERT_NE(e, nullptr);
    // For a normal map the slot points at the map stored in the cache entry, so a second request
    // returns the same buffer. It has four bytes per pixel, hence the steps of 4 below.
    ASSERT_EQ(s->main.rgb, e->normalMap);
    EXPECT_EQ(mdlMakeNormalMap(at("bump.tga").c_str()), e->normalMap);
    const unsigned char *n = s->main.rgb;
    // Left column: a rise of one to the right and to the diagonal.
    const unsigned char slope[4] = {55, 201, 201, 255};
    // Right column: its neighbours lie outside and take its own height: flat.
    const unsigned char flat[4] = {128, 128, 255, 255};
    EXPECT_EQ(0, memcmp(n + 0, slope, 4));
    EXPECT_EQ(0, memcmp(n + 4, flat, 4));
    EXPECT_EQ(0, memcmp(n + 8, slope, 4));
    EXPECT_EQ(0, memcmp(n + 12, flat, 4));
    EXPECT_EQ(mdlMakeNormalMap(at("nothing.tga").c_str()), nullptr);
}

// ---- cube maps ----

struct TurnCase {
    // The pair of axis codes handed to mdlOrientCubeFace, which together choose how the pixels
    // move.
    int codeA, codeB;
    // A row of -1 marks a pair that must leave the face untouched.
    int dstRow, dstCol; // where source pixel (x 1, y 2) of an 8 x 8 face goes
};

class CubeFaceTurns : public ::testing::TestWithParam<TurnCase> {};

TEST_P(CubeFaceTurns, EachPairMovesPixelsItsOwnWay) {
    const TurnCase &c = GetParam();
    std::vector<unsigned char> px(8 * 8 * 3);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            px[(y * 8 + x) * 3] = (unsigned char)x, px[(y * 8 + x) * 3 + 1] = (unsigned char)y;
    std::vector<unsigned char> before = px;
    // The face is changed in place and the same pointer comes back, so a copy is taken beforehand
    // for the cases that must not move anything.
    EXPECT_EQ(mdlOrientCubeFace(px.data(), 8, 8, c.codeA, c.codeB), px.data());
    if (c.dstRow < 0) {
        EXPECT_EQ(px, before);
        return;
    }
    const unsigned char *d = &px[(c.dstRow * 8 + c.dstCol) * 3];
    EXPECT_EQ(d[0], 1);
    EXPECT_EQ(d[1], 2);
}

// The pixel starts at row 2, column 1. The pair (2, 4) turns it clockwise to row 1, column 7 - 2 =
// 5; (5, 1) counter-clockwise to row 7 - 1 = 6, column 2; (4, 5) by a half turn to row 5, column
// 6. The pairs (1, 5) and (4, 2) mirror along one axis, (2, 1) and (5, 4) across a diagonal.
INSTANTIATE_TEST_SUITE_P(Table, CubeFaceTurns,
                         ::testing::Values(TurnCase{1, 5, 5, 1}, TurnCase{2, 1, 1, 2},
                                           TurnCase{2, 4, 1, 5}, TurnCase{4, 2, 2, 6},
                                           TurnCase{4, 5, 5, 6}, TurnCase{5, 1, 6, 2},
                                           TurnCase{5, 4, 6, 5}, TurnCase{1, 2, -1, -1},
                                           TurnCase{3, 3, -1, -1}));

TEST(CubeFaceTurns, SmallAndNonSquareFaces) {
    std::vector<unsigned char> small(7 * 7 * 3, 0);
    small[0] = 1;
    // The pair (4, 5) would move the marked first pixel to the last place, so finding it still at
    // 0 shows that a 7 x 7 face is left alone.
    mdlOrientCubeFace(small.data(), 7, 7, 4, 5);
    EXPECT_EQ(small[0], 1);
    // A quarter turn needs a square face; a half turn does not.
    std::vector<unsigned char> wide(9 * 8 * 3, 0);
    wide[0] = 1;
    mdlOrientCubeFace(wide.data(), 9, 8, 5, 1);
    EXPECT_EQ(wide[0], 1);
    mdlOrientCubeFace(wide.data(), 9, 8, 4, 5);
    EXPECT_EQ(wide[0], 0);
    // Row 7, column 8 is the last pixel of a face 9 wide and 8 high, where a half turn puts the
    // first one.
    EXPECT_EQ(wide[(7 * 9 + 8) * 3], 1);
    EXPECT_EQ(mdlOrientCubeFace(nullptr, 8, 8, 4, 5), nullptr);
}

TEST_F(Images, CubeMapReadsSixFacesAndTurnsFourOfThem) {
    cube("sky");
    ASSERT_EQ(mdlSetImage(m, "l", 1, "sky", IMAGE_CUBEMAP, 0, 0, 0.7f), 1);
    Image *s = slotOf(m, "l", 1);
    EXPECT_EQ(s->kind, IMAGE_CUBEMAP);
    // A cube map has no single picture, so rgb stays null and the pixels are reached through
    // mdlCubeFace, while width and height still describe the faces.
    EXPECT_EQ(s->main.rgb, nullptr);
    EXPECT_EQ(s->main.width, 8);
    for (int i = 0; i < 6; i++) {
        ASSERT_NE(mdlCubeFace(&s->main, i), nullptr);
        EXPECT_EQ(mdlCubeFace(&s->main, i)[2], 10 + i) << kFaces[i];
        EXPECT_EQ(cached(std::string("sky_") + kFaces[i] + ".tga")->refCount, 1);
    }
    // Pixel (x 0, y 0) of each face: right turned counter-clockwise lands at
    // row 7, column 0; left clockwise at row 0, column 7; back and bottom
    // half turned at row 7, column 7; front and top stay.
    auto pixel = [&](int f, int row, int col) {
        return mdlCubeFace(&s->main, f) + (row * 8 + col) * 3;
    };
    auto isOrigin = [&](int f, int row, int col) {
        return pixel(f, row, col)[0] == 0 && pixel(f, row, col)[1] == 0;
    };
    EXPECT_TRUE(isOrigin(0, 7, 0));
    EXPECT_TRUE(isOrigin(1, 0, 7));
    EXPECT_TRUE(isOrigin(2, 7, 7));
    EXPECT_TRUE(isOrigin(5, 7, 7));
    EXPECT_TRUE(isOrigin(3, 0, 0));
    EXPECT_TRUE(isOrigin(4, 0, 0));
    // The first place of the half-turned back face now holds source pixel (7, 7), which rules out
    // that only the one corner was moved.
    EXPECT_EQ(pixel(2, 0, 0)[0], 7);
}

TEST_F(Images, ACubeMapStillCachedIsNotTurnedAgain) {
    cube("sky");
    Model *other = withLayer("n.mod");
    ASSERT_EQ(mdlSetImage(m, "l", 1, "sky", IMAGE_CUBEMAP, 0, 0, 1), 1);
    ASSERT_EQ(mdlSetImage(other, "l", 1, "sky", IMAGE_CUBEMAP, 0, 0, 1), 1);
    unsigned char *back = mdlCubeFace(&slotOf(m, "l", 1)->main, 2);
    EXPECT_EQ(mdlCubeFace(&slotOf(other, "l", 1)->main, 2), back);
    // A second half turn would bring (0, 0) back to the first place. The turned state therefore
    // has to live with the cached pixels, not with each slot that uses them.
    EXPECT_EQ(back[(7 * 8 + 7) * 3], 0); // turned once: (0, 0) at the far corner
    EXPECT_EQ(cached("sky_back.tga")->refCount, 2);
    // Replacing a cube map with a plain picture gives the six faces back.
    image("plain.tga", 1, 1, 0, 0, 0);
    ASSERT_EQ(mdlSetImage(other, "l", 1, "plain.tga", IMAGE_SMOOTH, 0, 0, 1), 1);
    EXPECT_EQ(cached("sky_back.tga")->refCount, 1);
    for (int i = 0; i < 6; i++) EXPECT_EQ(mdlCubeFace(&slotOf(other, "l", 1)->main, i), nullptr);
}

TEST_F(Images, CubeMapWithMissingFacesFailsWithTheLastFailuresMessage) {
    cube("sky");
    std::remove(at("sky_top.tga").c_str());
    std::remove(at("sky_bottom.tga").c_str());
    // Reading goes on after the missing top face, since the message is the one for bottom, the
    // last face in order.
    EXPECT_EQ(mdlSetImage(m, "l", 1, "sky", IMAGE_CUBEMAP, 0, 0, 1), 0);
    EXPECT_EQ(lastError(), "cannot open TGA file: " + at("sky_bottom.tga"));
    // The faces that were read are held by the slot and freed with the model
    // (the fixture checks the cache is empty at the end).
    EXPECT_NE(cached("sky_right.tga"), nullptr);
    EXPECT_NE(mdlCubeFace(&slotOf(m, "l", 1)->main, 0), nullptr);
}

TEST_F(Images, CubeFacesOfAnotherSizeThanThePictureAreLeftAsRead) {
    cube("sky");
    face("sky", 5, 15, 9, 9); // bottom, read last, gives the picture 9 x 9
    ASSERT_EQ(mdlSetImage(m, "l", 1, "sky", IMAGE_CUBEMAP, 0, 0, 1), 1);
    Image *s = slotOf(m, "l", 1);
    EXPECT_EQ(s->main.width, 9);
    // Turned at 9 x 9, the 8 x 8 faces would be read and written past their end.
    for (int f = 0; f < 3; f++)
        EXPECT_EQ(mdlCubeFace(&s->main, f)[0] + mdlCubeFace(&s->main, f)[1], 0) << f;
    const unsigned char *bottom = mdlCubeFace(&s->main, 5);
    EXPECT_EQ(bottom[(8 * 9 + 8) * 3] + bottom[(8 * 9 + 8) * 3 + 1], 0); // half turned
}

// Whether the faces can go up at the picture's one size, the last face's.
struct UsableCase {
    const char *name;
    int width[6], height[6]; // right, left, back, front, top, bottom
    int usable;
};

void PrintTo(const UsableCase &c, std::ostream *os) {
    *os << c.name;
}

// Combines the model fixture with a parameter, which TestWithParam cannot do because it brings its
// own base class.
struct CubeFacesUsable : Images, ::testing::WithParamInterface<UsableCase> {};

TEST_P(CubeFacesUsable, OnlySixSquaresOfOneSize) {
    const UsableCase &c = GetParam();
    for (int i = 0; i < 6; i++) face("sky", i, (unsigned char)i, c.width[i], c.height[i]);
    // The set succeeds even when the sizes disagree. Whether the faces can be used is a separate
    // question that a caller has to ask through mdlCubeFacesUsable.
    ASSERT_EQ(mdlSetImage(m, "l", 1, "sky", IMAGE_CUBEMAP, 0, 0, 1), 1);
    EXPECT_EQ(mdlCubeFacesUsable(&slotOf(m, "l", 1)->main), c.usable);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CubeFacesUsable,
    ::testing::Values(UsableCase{"eight", {8, 8, 8, 8, 8, 8}, {8, 8, 8, 8, 8, 8}, 1},
                      UsableCase{"sixteen", {16, 16, 16, 16, 16, 16}, {16, 16, 16, 16, 16, 16}, 1},
                      UsableCase{"firstLarger", {16, 8, 8, 8, 8, 8}, {16, 8, 8, 8, 8, 8}, 0},
                      UsableCase{"middleWide", {8, 8, 8, 8, 16, 8}, {8, 8, 8, 8, 8, 8}, 0},
                      UsableCase{"middleTall", {8, 8, 8, 8, 8, 8}, {8, 8, 16, 8, 8, 8}, 0},
                      UsableCase{"lastLarger", {8, 8, 8, 8, 8, 16}, {8, 8, 8, 8, 8, 16}, 0},
                      UsableCase{"lastTall", {8, 8, 8, 8, 8, 8}, {8, 8, 8, 8, 8, 16}, 0},
                      UsableCase{"allTall", {8, 8, 8, 8, 8, 8}, {16, 16, 16, 16, 16, 16}, 0}),
    [](const ::testing::TestParamInfo<UsableCase> &info) { return std::string(info.param.name); });

TEST_F(Images, CubeFacesAreUsableOnlyWhileTheCubeMapHoldsThem) {
    EXPECT_EQ(mdlCubeFacesUsable(nullptr), 0);
    cube("sky");
    std::remove(at("sky_top.tga").c_str());
    // Five faces are loaded and held after this failed set, so usability has to depend on all six
    // being there and not on the slot having a cube map name.
    EXPECT_EQ(mdlSetImage(m, "l", 1, "sky", IMAGE_CUBEMAP, 0, 0, 1), 0);
    EXPECT_EQ(mdlCubeFacesUsable(&slotOf(m, "l", 1)->main), 0);
    face("sky", 4, 14);
    ASSERT_EQ(mdlSetImage(m, "l", 1, "sky", IMAGE_CUBEMAP, 0, 0, 1), 1);
    EXPECT_EQ(mdlCubeFacesUsable(&slotOf(m, "l", 1)->main), 1);
    // A plain picture in its place holds no faces, however square.
    image("plain.tga", 8, 8, 0, 0, 0);
    ASSERT_EQ(mdlSetImage(m, "l", 1, "plain.tga", IMAGE_SMOOTH, 0, 0, 1), 1);
    EXPECT_EQ(mdlCubeFacesUsable(&slotOf(m, "l", 1)->main), 0);
}

// A file used both as a plain picture and as a cube face: the face is
// turned, the plain picture is not, in whichever order the models load.
struct SharedFace : Images {
    // The bytes of the right face as stored in its file, and the same face after it was loaded
    // with no plain use beside it. The tests compare against these two references.
    std::vector<unsigned char> filePixels, turnedAlone;
    static std::vector<unsigned char> pixels(const unsigned char *p) {
        // Copies a full 8 x 8 face of three bytes per pixel, so p must point at one. The copy lets
        // a comparison outlast the model that owned the pixels.
        return std::vector<unsigned char>(p, p + 8 * 8 * 3);
    }
    void SetUp() override {
        Images::SetUp();
        std::filesystem::copy(std::string(MODEL_FIXTURES) + "/Sky", at("Sky"));
        // Written after the folder is copied, so the face files that the models there read hold
        // the known pixels.
        cube("Sky/sky");
        Model *alone = load("Sky/cube.mod");
        ASSERT_NE(alone, nullptr) << lastError();
        turnedAlone = pixels(mdlCubeFace(&slotOf(alone, "chrome", 1)->main, 0));
        // The reference model is released and the cache checked to be empty of the face, so that
        // each test decides for itself which use loads the file first.
        release(alone);
        ASSERT_EQ(cached("Sky/sky_right.tga"), nullptr);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                filePixels.insert(filePixels.end(), {(unsigned char)x, (unsigned char)y, 10});
        ASSERT_NE(turnedAlone, filePixels); // the right face is turned
    }
    void expectBoth(Model *plain, Model *cubeMap) {
        ASSERT_NE(plain, nullptr) << lastError();
        ASSERT_NE(cubeMap, nullptr) << lastError();
        EXPECT_EQ(pixels(mdlCubeFace(&slotOf(cubeMap, "chrome", 1)->main, 0)), turnedAlone);
        EXPECT_EQ(pixels(slotOf(plain, "panel", 1)->main.rgb), filePixels);
    }
};

TEST_F(SharedFace, PlainPictureFirst) {
    // Loaded in a statement of its own because C++ does not fix the order in which call arguments
    // are evaluated, and the order of loading is what this test is about.
    Model *plain = load("Sky/plain.mod");
    expectBoth(plain, load("Sky/cube.mod"));
}

TEST_F(SharedFace, CubeMapFirst) {
    Model *cubeMap = load("Sky/cube.mod");
    expectBoth(load("Sky/plain.mod"), cubeMap);
}

TEST_F(SharedFace, EachFormFreedOnItsOwn) {
    Model *plain = load("Sky/plain.mod");
    Model *cubeMap = load("Sky/cube.mod");
    release(plain);
    EXPECT_EQ(pixels(mdlCubeFace(&slotOf(cubeMap, "chrome", 1)->main, 0)), turnedAlone);
    // Both uses count on the same cache entry, so releasing the plain model takes the count from 2
    // to 1 and leaves the turned pixels in place.
    EXPECT_EQ(cached("Sky/sky_right.tga")->refCount, 1);
    // Loaded while only the cube map holds the entry: the plain picture must get the file's own
    // pixels, not the turned ones already in memory.
    plain = load("Sky/plain.mod");
    expectBoth(plain, cubeMap);
    release(cubeMap);
    EXPECT_EQ(pixels(slotOf(plain, "panel", 1)->main.rgb), filePixels);
    EXPECT_EQ(cached("Sky/sky_right.tga")->refCount, 1);
}

TEST_F(SharedFace, CubeMapBesideThePlainPictureIsUsable) {
    Model *plain = load("Sky/plain.mod");
    Model *cubeMap = load("Sky/cube.mod");
    ASSERT_NE(cubeMap, nullptr) << lastError();
    EXPECT_EQ(mdlCubeFacesUsable(&slotOf(cubeMap, "chrome", 1)->main), 1);
    release(plain);
    EXPECT_EQ(mdlCubeFacesUsable(&slotOf(cubeMap, "chrome", 1)->main), 1);
}

// ---- texture coordinates ----

struct AxisCase {
    int code;
    float value; // for the point (1, 1, 1) in the box (0, 0, 0)-(4, 2, 8)
};

class AxisUV : public ::testing::TestWithParam<AxisCase> {};

TEST_P(AxisUV, EachCodeReadsItsAxis) {
    const float box[6] = {0, 0, 0, 4, 2, 8};
    // One code is passed for both axes, which shows that u and v read a code in the same way.
    MdlUV uv = mdlImageAxisUV(1, 1, 1, box, GetParam().code, GetParam().code);
    EXPECT_FLOAT_EQ(uv.u, GetParam().value);
    EXPECT_FLOAT_EQ(uv.v, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Table, AxisUV,
                         ::testing::Values(AxisCase{0, 0}, AxisCase{1, 0.25f}, AxisCase{2, 0.5f},
                                           AxisCase{3, 0.875f}, AxisCase{4, 0.75f},
                                           AxisCase{5, 0.5f}, AxisCase{6, 0.125f}, AxisCase{7, 0},
                                           AxisCase{-1, 0}));

TEST(AxisUV, FlatBoxGivesTheMiddleNotNaNAndNullGivesZero) {
    // The box has no depth in z, so a plain division would be 0 / 0.
    const float flat[6] = {0, 0, 5, 4, 2, 5};
    MdlUV uv = mdlImageAxisUV(1, 1, 5, flat, AXIS_Z, AXIS_NEG_Z);
    EXPECT_FLOAT_EQ(uv.u, 0.5f);
    EXPECT_FLOAT_EQ(uv.v, 0.5f);
    uv = mdlImageAxisUV(1, 1, 1, nullptr, AXIS_X, AXIS_Y);
    EXPECT_FLOAT_EQ(uv.u, 0);
    EXPECT_FLOAT_EQ(uv.v, 0);
}

TEST_F(Images, ProjectionGivesEveryStripPointItsPlanarCoordinates) {
    image("a.tga", 1, 1, 0, 0, 0);
    int line[2] = {1, 5};
    mdlAddLineStrip(m, "l", 2, line, 0); // widens the layer box to (9, 9, 9)
    ASSERT_EQ(mdlSetImage(m, "l", 1, "a.tga", IMAGE_SMOOTH, AXIS_X, AXIS_Y, 1), 1);
    Image *s = slotOf(m, "l", 1);
    EXPECT_EQ(s->explicitUvees, 0);
    ASSERT_NE(uveeOf(s, 4), nullptr);
    // Point 4 is (4, 2, 0) and the box now runs from 0 to 9 on each axis. AXIS_Y counts downwards,
    // hence 1 - 2 / 9 for v.
    EXPECT_FLOAT_EQ(uveeOf(s, 4)->u, 4.0f / 9.0f);
    EXPECT_FLOAT_EQ(uveeOf(s, 4)->v, 1.0f - 2.0f / 9.0f);
    EXPECT_EQ(uveeOf(s, 4)->point, 0);
    EXPECT_EQ(uveeOf(s, 5), nullptr); // line strips get none
    // Slot 2 was never set, and projection does not create it.
    EXPECT_EQ(mdlProjectUvees(m, "l", 2), 0);
    EXPECT_EQ(mdlProjectUvees(m, "gone", 1), 0);
}

TEST_F(Images, ZeroAxisCodesGiveEveryPointZero) {
    image("a.tga", 1, 1, 0, 0, 0);
    ASSERT_EQ(mdlSetImage(m, "l", 1, "a.tga", IMAGE_SMOOTH, 0, 0, 1), 1);
    Image *s = slotOf(m, "l", 1);
    // Code 0 still makes an entry for each of the four strip points, so a later lookup by point
    // finds one.
    EXPECT_EQ(nivoTableCount(&s->uvees), 4);
    for (int p = 1; p <= 4; p++) EXPECT_FLOAT_EQ(uveeOf(s, p)->u + uveeOf(s, p)->v, 0.0f);
}

TEST_F(Images, FileCoordinatesLastUntilTheNextPictureSetOnTheSlot) {
    image("a.tga", 1, 1, 0, 0, 0);
    image("b.tga", 1, 1, 0, 0, 0);
    ASSERT_EQ(mdlSetImage(m, "l", 1, "a.tga", IMAGE_SMOOTH, AXIS_X, AXIS_Y, 1), 1);
    mdlAddUvee(m, "l", 1, 2, 0.3f, 0.3f);
    EXPECT_EQ(slotOf(m, "l", 1)->explicitUvees, 1);
    // Any picture set on the slot projects again, even a mirror. Its zero codes keep AXIS_X and
    // AXIS_Y, so point 2 at x = 4 goes from 0.3 back to 4 / 4 = 1.
    ASSERT_EQ(mdlSetImage(m, "l", 1, "b.tga", IMAGE_MIRROR, 0, 0, 1), 1);
    Image *s = slotOf(m, "l", 1);
    EXPECT_EQ(s->explicitUvees, 0);
    EXPECT_FLOAT_EQ(uveeOf(s, 2)->u, 1.0f);
    mdlAddUvee(m, "l", 1, 2, 0.3f, 0.3f);
    EXPECT_FLOAT_EQ(uveeOf(s, 2)->u, 0.3f);
}

TEST_F(Images, PendingCoordinatesAreProjectedOverWhenTheLayerHasStrips) {
    image("a.tga", 1, 1, 0, 0, 0);
    mdlAddUvee(m, "l", 1, 1, 0.9f, 0.9f); // no slot yet: waits
    ASSERT_EQ(mdlSetImage(m, "l", 1, "a.tga", IMAGE_SMOOTH, AXIS_X, AXIS_Y, 1), 1);
    Image *s = slotOf(m, "l", 1);
    EXPECT_EQ(s->explicitUvees, 0);
    EXPECT_FLOAT_EQ(uveeOf(s, 1)->u, 0.0f);
    EXPECT_EQ(uveeOf(s, 1)->point, 1); // the entry taken over, its coordinates replaced
}

TEST_F(Images, PicturesMayBeReadThroughNamesOutsideTheFolder) {
    makeDirs(at("kit"));
    image("shared.tga", 1, 1, 4, 5, 6);
    Model *k = keep(mdlCreateModel(at("kit/k.mod").c_str(), nullptr, nullptr));
    // This layer has no strips, so the set must also succeed when there are no points to project
    // onto.
    mdlAddLayer(k, "l", 1, 1, 1, 0, 0, 1);
    // The name is relative to the model's folder, kit, and written with a backslash. It has to
    // open on systems that use forward slashes too, yet the slot keeps the spelling it was given.
    ASSERT_EQ(mdlSetImage(k, "l", 1, "..\\shared.tga", IMAGE_SMOOTH, 0, 0, 1), 1);
    EXPECT_EQ(slotOf(k, "l", 1)->main.rgb[0], 4);
    EXPECT_STREQ(slotOf(k, "l", 1)->main.fileName, "..\\shared.tga");
}

} // namespace
