// Every model of the kit through the program's own loader: each loads
// without a message, the loose models are translucent ghosts at home, the
// gizmo's arrows are equal, and together the models use the whole range of
// the format so that the renderer meets real content.
#include "tests/kit/kit_support.h"

#include "core/tok.h"
#include "model/bounds.h"
#include "model/image.h"
#include "model/load.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

namespace {

// The message is read right after the load and copied, and a null one becomes "", so a caller can
// compare it with "" whatever the loader reported. The caller owns the model and gives it back
// with mdlFreeModel; on a failed load it gets null and the reason in message.
Model *loadFile(const std::string &file, std::string *message) {
    std::string path = kitPath("falvane/" + file);
    Model *m = mdlLoadModel(path.c_str(), 0, kitPath("falvane").c_str());
    const char *last = mdlGetLastError();
    *message = last ? last : "";
    return m;
}

// Returns bare file names, as loadFile puts the folder in front itself.
std::vector<std::string> modelFiles() {
    std::vector<std::string> files;
    for (const std::string &name : filesIn(kitPath("falvane")))
        if (endsWith(name, ".mod")) files.push_back(name);
    return files;
}

// The key is the walk's cursor, and an empty table never calls f. The cast to T is unchecked, so
// the caller must name the type that the table really holds. Callbacks here use EXPECT, as an
// ASSERT would leave just the callback and not the test.
template <typename T, typename F> void eachIn(Table *t, F f) {
    TableKey key;
    for (T *e = (T *)nivoTableFirst(t, &key); e; e = (T *)nivoTableNext(t, &key)) f(e);
}

TEST(KitModels, EveryModelLoadsWithoutAMessage) {
    std::vector<std::string> files = modelFiles();
    // One placed and one loose model for each record, except the root, which has no loose one: 10
    // records ask for at least 10 + 9 = 19 files. Other models, such as the gizmo's, may add to
    // that. With no records the unsigned sum wraps to a huge number, so an empty kit fails too.
    EXPECT_GE(files.size(), 2 * kitRecords().size() - 1);
    for (const std::string &file : files) {
        std::string message;
        Model *m = loadFile(file, &message);
        ASSERT_NE(m, nullptr) << file << ": " << message;
        // A model can come back together with a message, so a non-null result alone is not enough.
        EXPECT_EQ(message, "") << file;
        // The three extents are added up, so a flat or thin model passes as long as it is large
        // enough: 12 x 0 x 0 gives 12, which is above 10.
        MdlVec3 size = mdlGetTreeSize(m, nullptr);
        EXPECT_GT(size.x + size.y + size.z, 10.0f) << file << " has no extent";
        mdlFreeModel(m);
    }
}

TEST(KitModels, LooseModelsAreTranslucentGhostsAtHome) {
    for (KitRecord *r : kitRecords()) {
        // The root has no loose counterpart to compare with, which is also why the count in the
        // first test is one short of double.
        if (r == app.root) continue;
        std::string message, key = r->key;
        Model *placed = loadFile(key + ".mod", &message);
        Model *loose = loadFile("l_" + key + ".mod", &message);
        ASSERT_NE(placed, nullptr) << key;
        ASSERT_NE(loose, nullptr) << key;
        // Neither box gets a placement matrix, so both are measured as the files place them. Equal
        // corners therefore mean equal position as well as equal size.
        MdlBox a = mdlGetTreeBounds(placed, nullptr), b = mdlGetTreeBounds(loose, nullptr);
        for (int i = 0; i < 3; i++) {
            EXPECT_NEAR(a.min[i], b.min[i], 0.01f) << key;
            EXPECT_NEAR(a.max[i], b.max[i], 0.01f) << key;
        }
        if (r->firstChild) {
            // An assembly: its loose model is made of its parts' loose models.
            int links = 0;
            eachIn<ChildLink>(&loose->children, [&](ChildLink *l) {
                // Searching backwards from position 0 can match only at the very start, so a
                // result of 0 means that the name begins with "l_".
                EXPECT_EQ(std::string(l->name).rfind("l_", 0), 0u) << key << " links " << l->name;
                links++;
            });
            EXPECT_EQ(links, appChildCount(r)) << key;
        } else {
            // Counting the layers keeps a model without any from passing, since the checks in the
            // callback would then never run.
            int layers = 0;
            eachIn<Layer>(&loose->layers, [&](Layer *l) {
                layers++;
                EXPECT_EQ(l->transparent, 1) << key << " layer " << l->name;
                EXPECT_LT(l->alpha, 0.5f) << key;
                EXPECT_EQ(nivoTableCount(&l->images), 0) << key;
            });
            EXPECT_GT(layers, 0) << key;
        }
        mdlFreeModel(placed);
        mdlFreeModel(loose);
    }
}

TEST(KitModels, GizmoArrowsOfEqualLengthInTheirColours) {
    std::string message;
    Model *axis = loadFile("axis.mod", &message);
    ASSERT_NE(axis, nullptr) << message;
    MdlBox box = mdlGetTreeBounds(axis, nullptr);
    // The reach along x is the yardstick for the other two axes. With a length of 200, y and z
    // must end between 198 and 202, and no side of the box may go below -20, which leaves room for
    // the thickness of the arrows.
    float length = box.max[0];
    EXPECT_GT(length, 100.0f);
    EXPECT_NEAR(box.max[1], length, length * 0.01f);
    EXPECT_NEAR(box.max[2], length, length * 0.01f);
    for (int i = 0; i < 3; i++) EXPECT_GT(box.min[i], -length * 0.1f) << "arrows point away";
    // The layer that reaches along each axis has that axis's colour.
    int matched = 0;
    eachIn<Layer>(&axis->layers, [&](Layer *l) {
        for (int a = 0; a < 3; a++) {
            // A layer counts for an axis once it covers nine tenths of the arrow's length there.
            // For a = 2 the component 2 must be strong and the next one, (2 + 1) % 3 = 0, weak.
            if (l->boundsMax[a] < length * 0.9f) continue;
            EXPECT_GT(l->color[a], 0.7f) << l->name;
            EXPECT_LT(l->color[(a + 1) % 3], 0.5f) << l->name;
            matched++;
        }
    });
    // A layer reaching along two axes would need one component both above 0.7 and below 0.5, so
    // when the colour checks hold, three matches come from three different layers.
    EXPECT_EQ(matched, 3);
    mdlFreeModel(axis);
}

// Counts, over every placed model, the features of the format they use.
struct Features {
    // A feature not seen before starts at 0, both when it is added and when the last test looks it
    // up. The text is the key, so the names in survey and in that test's list must agree letter
    // for letter.
    std::map<std::string, int> count;
    void add(const char *what) { count[what]++; }
};

// Follows child links downwards, so an assembly also counts what its parts use. A model reached by
// two links is counted twice, which does no harm because the test only asks for more than zero.
// Links must not form a circle, or the recursion would not end.
void survey(Model *m, Features &f) {
    if (nivoTableCount(&m->colors)) f.add("point colours of the model");
    if (nivoTableCount(&m->normals)) f.add("normals of the model");
    if (nivoTableCount(&m->collides)) f.add("collide object");
    if (nivoTableCount(&m->children)) f.add("child links");
    eachIn<Layer>(&m->layers, [&](Layer *l) {
        if (l->mirror) f.add("mirror layer");
        if (l->alpha < 1) f.add("transparent layer");
        if (l->singleSided) f.add("single-sided layer");
        if (!l->singleSided) f.add("double-sided layer");
        if (nivoTableCount(&l->colors)) f.add("point colours of a layer");
        if (nivoTableCount(&l->normals)) f.add("normals of a layer");
        if (nivoTableCount(&l->lineStrips)) f.add("line strips");
        // A layer without strips has nothing to texture and does not count as untextured.
        if (nivoTableCount(&l->strips) && nivoTableCount(&l->images) == 0) f.add("untextured");
        int slot = 0;
        eachIn<Image>(&l->images, [&](Image *im) {
            // The slot is the image's place in this walk, starting at 1, and not its key in the
            // table.
            slot++;
            if (im->kind == IMAGE_DECAL)
                f.add(im->explicitUvees ? "decal, given uvees" : "decal, axes");
            if (im->kind == IMAGE_SMOOTH)
                f.add(im->explicitUvees ? "smooth, given uvees" : "smooth, axes");
            if (im->kind == IMAGE_REFLECT) f.add("reflection");
            if (im->kind == IMAGE_ADDITIVE) f.add("additive reflection");
            // Faces count from 0, so asking for face 5 asks for the sixth one. The modes below
            // likewise count only when pixels were loaded for them.
            if (im->kind == IMAGE_CUBEMAP && mdlCubeFace(&im->main, 5)) f.add("cube map");
            if (im->alphaMode == ALPHA_COLOR_KEY && im->main.rgba) f.add("colour key");
            if (im->alphaMode == ALPHA_PICTURE && im->main.rgba) f.add("alpha picture");
            if (im->mirror.rgb) f.add("mirror picture");
            if (slot == 1 && im->strength < 1) f.add("first image below full strength");
            if (slot >= 2) f.add("second image slot");
        });
    });
    eachIn<ChildLink>(&m->children, [&](ChildLink *c) {
        // A link may hold no model.
        if (c->model) survey(c->model, f);
    });
}

// Normal lines of both forms in the files: x y z, and azimuth and elevation.
struct NormalForms {
    // One struct serves all the files in turn, so the counts add up and this flag carries over
    // from one file into the next until a keyword line sets it anew.
    bool inNormals = false;
    int xyz = 0, angles = 0;
};

// Called for the lines of a file, with the current line's words behind the tok functions. A line
// that does not start with an integer is a keyword and opens or closes the normals section. Inside
// it the point number comes first: "7 0 0 1" has four words and counts as xyz, "7 90 45" has three
// and counts as angles.
void normalLine(void *user) {
    NormalForms *n = (NormalForms *)user;
    if (!tokIsInt(0)) {
        n->inNormals = tokIs("normals", 0);
        return;
    }
    if (!n->inNormals) return;
    if (tokCount() == 4) n->xyz++;
    if (tokCount() == 3) n->angles++;
}

// Paint mode writes over the files that a single part's pictures name. A
// plain picture (a colour map, a decal, an alpha or mirror picture) is one
// part's alone, so that painting the part changes nothing else; reflection
// and additive maps and the cube map may be shared.
TEST(KitModels, EveryPartHasPlainPicturesOfItsOwn) {
    std::map<std::string, std::set<std::string>> wearers; // file, the parts that wear it
    int parts = 0;
    for (KitRecord *r : kitRecords()) {
        if (r->firstChild) continue; // an assembly is not painted
        std::string message, key = r->key;
        Model *m = loadFile(key + ".mod", &message);
        ASSERT_NE(m, nullptr) << key << ": " << message;
        parts++;
        eachIn<Layer>(&m->layers, [&](Layer *l) {
            eachIn<Image>(&l->images, [&](Image *im) {
                // Only the main picture of these kinds may be shared. A reflection's alpha or
                // mirror picture is still recorded and must belong to one part.
                int shared = im->kind == IMAGE_REFLECT || im->kind == IMAGE_ADDITIVE ||
                             im->kind == IMAGE_CUBEMAP;
                for (const ImageData *d : {&im->main, &im->mirror, &im->alpha})
                    if (d->fileName && !(shared && d == &im->main))
                        wearers[d->fileName].insert(key);
            });
        });
        mdlFreeModel(m);
    }
    // These floors keep the ownership check from passing on a kit with hardly any parts or
    // pictures.
    EXPECT_GE(parts, 15);
    EXPECT_GE(wearers.size(), 20u) << "the parts wear pictures";
    for (const auto &w : wearers) {
        std::string names;
        for (const std::string &k : w.second) names += " " + k;
        EXPECT_EQ(w.second.size(), 1u) << w.first << " is worn by" << names;
    }
}

TEST(KitModels, TheKitUsesTheFormatsRange) {
    Features f;
    NormalForms normals;
    for (KitRecord *r : kitRecords()) {
        if (r->firstChild) continue;
        std::string message;
        Model *m = loadFile(std::string(r->key) + ".mod", &message);
        ASSERT_NE(m, nullptr) << r->key;
        survey(m, f);
        mdlFreeModel(m);
        // The survey looks at loaded models, but the form in which a normal was written is counted
        // from the text, so the file is read a second time.
        tokParseFile(kitPath("falvane/" + std::string(r->key) + ".mod").c_str(), "#", 1, normalLine,
                     &normals);
    }
    std::string message;
    // The parts surveyed above have no children in the tree; the whole assembly brings in the
    // models that link others.
    Model *whole = loadFile(std::string(app.root->key) + ".mod", &message);
    ASSERT_NE(whole, nullptr) << message;
    survey(whole, f);
    mdlFreeModel(whole);
    for (const char *feature : {"point colours of the model",
                                "normals of the model",
                                "collide object",
                                "child links",
                                "mirror layer",
                                "transparent layer",
                                "single-sided layer",
                                "double-sided layer",
                                "point colours of a layer",
                                "normals of a layer",
                                "line strips",
                                "untextured",
                                "decal, given uvees",
                                "decal, axes",
                                "smooth, given uvees",
                                "smooth, axes",
                                "reflection",
                                "additive reflection",
                                "cube map",
                                "colour key",
                                "alpha picture",
                                "mirror picture",
                                "first image below full strength",
                                "second image slot"})
        EXPECT_GT(f.count[feature], 0) << "no model has a " << feature;
    EXPECT_GT(normals.xyz, 0);
    EXPECT_GT(normals.angles, 0) << "normals given as azimuth and elevation";
}

} // namespace
