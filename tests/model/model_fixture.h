// model_fixture: what the loader's tests share: a scratch kit folder, model
// files and TGA images written into it, loads that are freed when the test
// ends, and the last message as a string.
// Needs: model/, tests/support/testfs, GoogleTest.
#pragma once

#include "model/bounds.h"
#include "model/counts.h"
#include "model/build.h"
#include "model/image.h"
#include "model/load.h"
#include "model/model.h"
#include "model/parse.h"
#include "tests/support/testfs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline std::string lastError() {
    const char *e = mdlGetLastError();
    return e ? e : "";
}

struct ModelTest : ::testing::Test {
    TestDir dir;
    std::vector<Model *> owned;
    int cachedAtStart = 0;

    void SetUp() override {
        cachedAtStart = nivoTableCount(&mdlImageCache);
        // Coordinates an earlier test left waiting would go to this test's first slot.
        if (mdlPendingUvees.elementSize) nivoTableClear(&mdlPendingUvees);
        mdlSetError(nullptr);
    }
    void TearDown() override {
        for (Model *m : owned) mdlFreeModel(m);
        owned.clear();
        // Every test gives back every picture it read.
        EXPECT_EQ(nivoTableCount(&mdlImageCache), cachedAtStart);
    }

    std::string at(const std::string &name) const { return dir.at(name); }
    void file(const std::string &name, const std::string &text) { writeText(at(name), text); }
    void image(const std::string &name, int w, int h, unsigned char r, unsigned char g,
               unsigned char b) {
        writeBytes(at(name), tgaSolid(w, h, 24, r, g, b));
    }
    Model *keep(Model *m) {
        if (m) owned.push_back(m);
        return m;
    }
    // Loads the file (written first when text is given) and frees it later.
    Model *load(const std::string &name, const std::string &text = "") {
        if (!text.empty()) file(name, text);
        return keep(mdlLoadModel(at(name).c_str(), 0, nullptr));
    }
    // A model made in memory, its folder the scratch folder.
    Model *empty(const std::string &name = "m.mod") {
        return keep(mdlCreateModel(at(name).c_str(), nullptr, nullptr));
    }
    // Frees a model before the test ends.
    void release(Model *m) {
        for (auto it = owned.begin(); it != owned.end(); ++it)
            if (*it == m) {
                owned.erase(it);
                break;
            }
        mdlFreeModel(m);
    }
};

inline Layer *layerOf(Model *m, const char *name) {
    return (Layer *)nivoTableFind(&m->layers, name);
}
inline Image *slotOf(Model *m, const char *layer, int slot) {
    Layer *l = layerOf(m, layer);
    return l ? (Image *)nivoTableFind(&l->images, slot) : nullptr;
}
inline Strip *firstStrip(Layer *l) {
    return (Strip *)nivoTableGetAt(&l->strips, 0, 1);
}
inline Uvee *uveeOf(Image *image, int point) {
    return (Uvee *)nivoTableFind(&image->uvees, point);
}
