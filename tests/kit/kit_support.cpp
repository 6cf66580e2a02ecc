/*
 * Gives the kit tests paths, listings and bytes from the folder TESSARY_KIT_DIR, and the kit's
 * data through the global app. kitRecords and actionSteps call readKitData themselves, so a test
 * needs no set-up call, and the pointers they return lead into app's own lists, not to copies. A
 * folder that cannot be opened gives an empty listing.
 */
#include "tests/kit/kit_support.h"

#include "core/file.h"
#include "core/tok.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

std::string kitPath(const std::string &relative) {
    return relative.empty() ? std::string(TESSARY_KIT_DIR)
                            : std::string(TESSARY_KIT_DIR) + "/" + relative;
}

bool isFile(const std::string &path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::vector<unsigned char> fileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    // A stream that did not open yields no characters, so a missing file and an empty one both
    // give an empty vector.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> filesIn(const std::string &folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> filesBelow(const std::string &folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &e : fs::recursive_directory_iterator(folder, ec))
        if (e.is_regular_file()) names.push_back(fs::relative(e.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

bool endsWith(const std::string &s, const std::string &end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

void readKitData() {
    static bool done = false;
    if (done) return;
    // Set before the parsing, so a read that fails is not repeated by the next call.
    done = true;
    fileInitSlots();
    app.root = nullptr;
    appStartDatabase();
    tokParseFile(kitPath("falvane/database.tcl").c_str(), "#", 1, appDatabaseLine, &app);
    for (ActionStep *&a : app.actions) a = nullptr;
    app.actionCount = 0;
    appStartActions();
    tokParseFile(kitPath("falvane/actions.tcl").c_str(), "#", 1, appActionsLine, &app);
}

// Pre-order walk: a root with children b and c, where b has a child d, gives root, b, d, c.
// Recursion goes down the children, the loop along the siblings.
static void collect(KitRecord *r, std::vector<KitRecord *> &out) {
    for (; r; r = r->nextSibling) {
        out.push_back(r);
        collect(r->firstChild, out);
    }
}

std::vector<KitRecord *> kitRecords() {
    readKitData();
    std::vector<KitRecord *> all;
    collect(app.root, all);
    return all;
}

std::vector<ActionStep *> actionSteps(int action) {
    readKitData();
    std::vector<ActionStep *> steps;
    for (ActionStep *s = app.actions[action]; s; s = s->next) steps.push_back(s);
    return steps;
}
