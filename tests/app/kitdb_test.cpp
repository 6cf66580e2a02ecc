#include "app/app.h"

#include "core/tok.h"
#include "tests/support/testfs.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads a database text into a fresh tree in `app`.
struct KitDb : ::testing::Test {
    TestDir dir;
    void read(const std::string &text) {
        appFreeRecords(app.root);
        app.root = nullptr;
        writeText(dir.at("database.tcl"), text);
        appStartDatabase();
        tokParseFile(dir.at("database.tcl").c_str(), "#", 1, appDatabaseLine, &app);
    }
};

// A record line: brace, the name's tokens, the key, twelve unread tokens and
// the child count.
std::string record(const std::string &name, const std::string &key, const std::string &count) {
    std::string line = "{ {" + name + "} " + key;
    for (int i = 0; i < 12; i++) line += " x";
    return line + " " + count + "\n";
}

std::vector<std::string> keysOf(const KitRecord *first) {
    std::vector<std::string> keys;
    for (const KitRecord *r = first; r; r = r->nextSibling) keys.push_back(r->key);
    return keys;
}

TEST_F(KitDb, PreOrderTreeWithClimb) {
    read("# the kit\n" + record("Whole Kit", "r", "2") + record("Part A", "a", "2") +
         record("A one", "a1", "0") + record("A two", "a2", "0") + record("Bee", "b", "0"));
    KitRecord *r = app.root;
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->name, "Whole Kit");
    EXPECT_STREQ(r->parentKey, "root");
    EXPECT_EQ(keysOf(r->firstChild), (std::vector<std::string>{"a", "b"}));
    KitRecord *a = appFindRecord(&app, "a");
    EXPECT_EQ(keysOf(a->firstChild), (std::vector<std::string>{"a1", "a2"}));
    EXPECT_STREQ(a->parentKey, "r");
    EXPECT_STREQ(appFindRecord(&app, "a2")->parentKey, "a");
    EXPECT_STREQ(appFindRecord(&app, "b")->parentKey, "r");
    EXPECT_EQ(appRecordCount(r), 5);
}

TEST_F(KitDb, DeepChainThenALeafClimbsBackToTheTop) {
    // Each link declares one record: the next line goes under it. The leaf
    // fills the last link, and the climb goes up through every full link.
    std::string text = record("Whole", "r", "2");
    for (int i = 0; i < 300; i++) text += record("link", "c" + std::to_string(i), "1");
    text += record("Leaf", "leaf", "0") + record("Bee", "b", "0");
    read(text);
    ASSERT_NE(app.root, nullptr);
    EXPECT_EQ(appRecordCount(app.root), 303);
    EXPECT_EQ(keysOf(app.root->firstChild), (std::vector<std::string>{"c0", "b"}));
    KitRecord *link = appFindRecord(&app, "c0");
    for (int i = 1; i < 300; i++) {
        ASSERT_EQ(keysOf(link->firstChild), (std::vector<std::string>{"c" + std::to_string(i)}));
        link = link->firstChild;
    }
    EXPECT_EQ(keysOf(link->firstChild), (std::vector<std::string>{"leaf"}));
    EXPECT_STREQ(appFindRecord(&app, "b")->parentKey, "r");
}

TEST_F(KitDb, NameSpreadOverTokens) {
    read("{ {Left Main Wing} lwing" + std::string(" q q q q q q q q q q q q") + " 3\n");
    ASSERT_NE(app.root, nullptr);
    EXPECT_STREQ(app.root->name, "Left Main Wing");
    EXPECT_STREQ(app.root->key, "lwing");
    EXPECT_EQ(app.root->declaredCount, 3) << "the count is token 17";
}

struct CountCase {
    const char *count;
    int declared;
};

void PrintTo(const CountCase &c, std::ostream *os) {
    *os << '"' << c.count << '"';
}

class DeclaredCount : public KitDb, public ::testing::WithParamInterface<CountCase> {};

TEST_P(DeclaredCount, IntegerTokenOrZero) {
    read(record("Kit", "k", GetParam().count));
    ASSERT_NE(app.root, nullptr);
    EXPECT_EQ(app.root->declaredCount, GetParam().declared);
}

INSTANTIATE_TEST_SUITE_P(Counts, DeclaredCount,
                         ::testing::Values(CountCase{"4", 4}, CountCase{"2.0", 0},
                                           CountCase{"two", 0}, CountCase{"", 0}));

TEST_F(KitDb, RootWithoutChildrenStillReceivesRecords) {
    read(record("Kit", "k", "0") + record("One", "one", "0") + record("Two", "two", "0"));
    EXPECT_EQ(keysOf(app.root->firstChild), (std::vector<std::string>{"one", "two"}));
    EXPECT_STREQ(appFindRecord(&app, "two")->parentKey, "k");
}

TEST_F(KitDb, ShortFamilyIsNotFull) {
    read(record("Kit", "k", "1") + record("Trio", "t", "3") + record("One", "o1", "0") +
         record("Two", "o2", "0"));
    KitRecord *t = appFindRecord(&app, "t");
    EXPECT_EQ(appChildCount(t), 2);
    EXPECT_EQ(appIsRecordFull(t), 0);
    EXPECT_EQ(appIsRecordFull(appFindRecord(&app, "o1")), 1);
    EXPECT_EQ(appIsRecordFull(nullptr), 0);
}

// Keys that an unseeded FNV-1a hash (the one most hand-made indexes use)
// sends to one place of any index of up to 4,096 places: its low 12 bits are
// 0. A kit made of such keys must not pile up in the reader's key index.
std::vector<std::string> keysOnePlaceApart(int count) {
    std::vector<std::string> keys;
    const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (unsigned n = 0; (int)keys.size() < count; n++) {
        std::string key = "k";
        for (unsigned v = n; v; v /= 36) key += digits[v % 36];
        unsigned h = 2166136261u;
        for (unsigned char c : key) h = (h ^ c) * 16777619u;
        if ((h & 4095u) == 0) keys.push_back(key);
    }
    return keys;
}

TEST_F(KitDb, KeysChosenToCollideSpreadOverTheIndex) {
    std::vector<std::string> keys = keysOnePlaceApart(300);
    std::string text = record("Kit", "r", std::to_string(keys.size()));
    for (const std::string &k : keys) text += record("Part " + k, k, "0");
    read(text);
    ASSERT_NE(app.root, nullptr);
    EXPECT_EQ(appChildCount(app.root), (int)keys.size());
    for (const std::string &k : keys) {
        KitRecord *r = appFindRecord(&app, k.c_str());
        ASSERT_NE(r, nullptr) << k;
        EXPECT_EQ(std::string(r->key), k);
    }
    // Random placement of 301 keys in 1,024 places gives runs of a few;
    // all on one place gives a run of 301.
    EXPECT_LT(appKitIndexLongestProbe(), 40);
}

TEST_F(KitDb, FindRootAndFirstOfSharedKeys) {
    read(record("Kit", "k", "2") + record("First", "dup", "0") + record("Second", "dup", "0"));
    EXPECT_EQ(appFindRecord(&app, "root"), app.root);
    EXPECT_STREQ(appFindRecord(&app, "dup")->name, "First");
    EXPECT_EQ(appFindRecord(&app, "none"), nullptr);
}

TEST_F(KitDb, CountsOfChildren) {
    read(record("Kit", "k", "3") + record("A", "a", "0") + record("B", "b", "0") +
         record("C", "c", "0"));
    appFindRecord(&app, "a")->placed = 1;
    appFindRecord(&app, "c")->placed = 1;
    EXPECT_EQ(appUnplacedCount(app.root), 1);
    EXPECT_EQ(appChildCount(appFindRecord(&app, "a")), 0);
    EXPECT_EQ(appChildCount(nullptr), 0);
    EXPECT_EQ(appUnplacedCount(nullptr), 0);
}

struct OddLine {
    const char *name;
    std::string line;
};

void PrintTo(const OddLine &c, std::ostream *os) {
    *os << c.name;
}

class OddLines : public KitDb, public ::testing::WithParamInterface<OddLine> {};

// Lines that are no record, or that would run past their tokens, make none.
TEST_P(OddLines, MakeNoRecord) {
    read(GetParam().line);
    EXPECT_EQ(app.root, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, OddLines,
    ::testing::Values(OddLine{"braceAlone", "{\n"}, OddLine{"notBrace", "kit {Kit} k 0\n"},
                      OddLine{"neverCloses", "{ {Name runs on and on\n"},
                      OddLine{"noKey", "{ {Kit}\n"},
                      OddLine{"longKey", "{ {Kit} " + std::string(64, 'k') + " 0\n"}),
    [](const ::testing::TestParamInfo<OddLine> &i) { return std::string(i.param.name); });

TEST_F(KitDb, LongNameIsCutKeyOf63Kept) {
    std::string key(63, 'k');
    read("{ {" + std::string(70, 'n') + "} " + key + "\n");
    ASSERT_NE(app.root, nullptr);
    EXPECT_EQ(std::string(app.root->name), std::string(63, 'n'));
    EXPECT_EQ(std::string(app.root->key), key);
}

TEST_F(KitDb, CustomFileChangesNothing) {
    read(record("Kit", "k", "0"));
    writeText(dir.at("custom.tcl"), "modelr x background 0.1 0.2 0.3\nother line\n");
    KitRecord *before = app.root;
    EXPECT_EQ(tokParseFile(dir.at("custom.tcl").c_str(), "#", 1, appCustomLine, &app), 1);
    EXPECT_EQ(app.root, before);
}

// The tree as text: each key, then its children in brackets.
std::string shapeOf(const KitRecord *first) {
    std::string out;
    for (const KitRecord *r = first; r; r = r->nextSibling) {
        if (!out.empty()) out += ",";
        out += r->key;
        if (r->firstChild) out += "(" + shapeOf(r->firstChild) + ")";
    }
    return out;
}

struct Lookup {
    const char *key;
    const char *name; // null: no record
};

struct TreeCase {
    const char *name;
    std::vector<std::string> records; // name, key, count, three at a time
    const char *shape;
    std::vector<Lookup> lookups;
};

void PrintTo(const TreeCase &c, std::ostream *os) {
    *os << c.name;
}

class SmallTrees : public KitDb, public ::testing::WithParamInterface<TreeCase> {};

// Where each record goes, and which record a key finds: the first met in a
// walk of the tree that takes a record, its subtree, then its next sibling.
TEST_P(SmallTrees, ShapeAndLookups) {
    const TreeCase &c = GetParam();
    std::string text;
    for (size_t i = 0; i + 2 < c.records.size(); i += 3)
        text += record(c.records[i], c.records[i + 1], c.records[i + 2]);
    read(text);
    EXPECT_EQ(shapeOf(app.root), c.shape);
    for (const Lookup &l : c.lookups) {
        KitRecord *r = appFindRecord(&app, l.key);
        if (!l.name) {
            EXPECT_EQ(r, nullptr) << l.key;
            continue;
        }
        ASSERT_NE(r, nullptr) << l.key;
        EXPECT_STREQ(r->name, l.name) << l.key;
        // "root" names the root only through the app; the walk takes keys as they are.
        if (strcmp(l.key, "root") != 0) {
            EXPECT_EQ(appFindRecordFrom(app.root, l.key), r) << l.key;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Trees, SmallTrees,
    ::testing::Values(
        TreeCase{"example",
                 {"R", "r", "2", "A", "a", "2", "A1", "a1", "0", "A2", "a2", "0", "B", "b", "0"},
                 "r(a(a1,a2),b)",
                 {{"root", "R"}, {"r", "R"}, {"a2", "A2"}, {"b", "B"}, {"c", nullptr}}},
        // Both records keyed "d" declare children; the second's go under the
        // first, which is found first.
        TreeCase{"sharedKeyParent",
                 {"R", "r", "3", "D1", "d", "1", "X", "x", "0", "D2", "d", "1", "Y", "y", "0", "Z",
                  "z", "0"},
                 "r(d(x,y,z),d)",
                 {{"d", "D1"}, {"y", "Y"}, {"z", "Z"}}},
        // The second "a" hands its record to the first "a", ahead of "b"'s
        // child in the tree though read after it: that one is found for "k".
        TreeCase{"childOutOfFileOrder",
                 {"R", "r",  "3", "A", "a",       "1", "A1", "a1", "0", "B", "b",
                  "1", "Kb", "k", "0", "A again", "a", "1",  "Ka", "k", "0"},
                 "r(a(a1,k),b(k),a)",
                 {{"k", "Ka"}, {"a", "A"}, {"b", "B"}}},
        // A record keyed "root" makes the root the parent of the next one.
        TreeCase{"keyNamedRoot",
                 {"R", "r", "2", "Q", "root", "1", "N", "n", "0", "M", "m", "0"},
                 "r(root,n,m)",
                 {{"root", "R"}, {"n", "N"}, {"m", "M"}}},
        TreeCase{"rootKeyRepeated",
                 {"R", "r", "1", "R2", "r", "1", "N", "n", "0"},
                 "r(r,n)",
                 {{"r", "R"}, {"n", "N"}}},
        // Over-full: a record that got more children than it declared is not
        // full, so nothing climbs from it.
        TreeCase{"overFull",
                 {"R", "r", "2", "A", "a", "1", "A1", "a1", "0", "B2", "a", "0", "C", "c", "0"},
                 "r(a(a1),a,c)",
                 {{"a", "A"}, {"c", "C"}}},
        // A climb passes "a" while it is full; then "a" takes a third child
        // and is full no more, so a later climb through it stops there.
        TreeCase{"overFullAfterAClimbPassedIt",
                 {"R",  "r", "2", "A",  "a", "2", "B1", "b", "0", "B2", "b", "1",
                  "A2", "a", "1", "B3", "b", "2", "B4", "b", "0", "B5", "b", "1"},
                 "r(a(b(a,b),b,b,b))",
                 {{"a", "A"}, {"b", "B1"}}},
        TreeCase{"chainThenSibling",
                 {"R", "r", "2", "C1", "c1", "1", "C2", "c2", "1", "C3", "c3", "1", "L", "l", "0",
                  "S", "s", "0"},
                 "r(c1(c2(c3(l))),s)",
                 {{"l", "L"}, {"s", "S"}, {"c3", "C3"}}},
        TreeCase{"shortFamilyKeepsTheNext",
                 {"R", "r", "2", "T", "t", "3", "T1", "t1", "0", "T2", "t2", "0", "U", "u", "0"},
                 "r(t(t1,t2,u))",
                 {{"u", "U"}}}),
    [](const ::testing::TestParamInfo<TreeCase> &i) { return std::string(i.param.name); });

// ---- the fixture kit and its saved state ----

std::string fixture(const std::string &name) {
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/fixtures/kitdb/" + name;
}

void placeMarked(KitRecord *first) {
    for (KitRecord *r = first; r; r = r->nextSibling) {
        r->placed = strchr(r->name, '*') != nullptr;
        placeMarked(r->firstChild);
    }
}

struct FixtureKit : KitDb {
    void SetUp() override {
        makeDirs(dir.at("falvane"));
        app.modelFolder = dir.path.c_str();
        app.appFolder = dir.path.c_str();
        read(readText(fixture("database.tcl")));
        ASSERT_NE(app.root, nullptr);
    }
    void TearDown() override {
        app.modelFolder = ".";
        app.appFolder = ".";
    }
};

TEST_F(FixtureKit, ShapeAndSavedBytesAsBefore) {
    std::string chain;
    for (int i = 0; i < 30; i++) chain += "c" + std::to_string(i) + "(";
    chain += "cend" + std::string(30, ')');
    std::string pegs;
    for (int i = 0; i < 20; i++) pegs += (i ? ",p" : "p") + std::to_string(i);
    // "root" goes under the first "a" and hands the next record to the root.
    EXPECT_EQ(shapeOf(app.root), "r(a(a1,k,w(w1,w2),root),b(k),a,m(m1,m2,m3)," + chain + ",rack(" +
                                     pegs + "),t(t1,t2))");
    EXPECT_STREQ(appFindRecord(&app, "k")->name, "Keel *");
    EXPECT_STREQ(appFindRecord(&app, "m3")->parentKey, "m");

    placeMarked(app.root);
    app.difficulty = 3;
    ASSERT_EQ(appSaveState(), 1);
    std::string saved = readText(dir.at("falvane/saved_state.dat"));
    EXPECT_EQ(saved, readText(fixture("saved_state.golden")));

    // Read back into a fresh tree, the same records are placed.
    read(readText(fixture("database.tcl")));
    app.difficulty = 0;
    appLoadState();
    EXPECT_EQ(app.difficulty, 3);
    ASSERT_EQ(appSaveState(), 1);
    EXPECT_EQ(readText(dir.at("falvane/saved_state.dat")), saved);
}

// ---- deep and large trees ----

void *onSmallStack(void *(*body)(void *), void *arg) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 1 << 20);
    pthread_t thread;
    void *result = nullptr;
    if (pthread_create(&thread, &attr, body, arg) == 0) pthread_join(thread, &result);
    pthread_attr_destroy(&attr);
    return result;
}

struct ChainRun {
    std::string path;
    int records;
    int counted, found, missing, packed, unpacked, placedAfter;
};

// Reads a chain in which every record declares one child, and walks it with
// every walk the program has.
void *readAndWalkChain(void *arg) {
    ChainRun *run = (ChainRun *)arg;
    appStartDatabase();
    tokParseFile(run->path.c_str(), "#", 1, appDatabaseLine, &app);
    run->counted = appRecordCount(app.root);
    KitRecord *leaf = appFindRecord(&app, "leaf");
    run->found = leaf && strcmp(leaf->parentKey, "c39999") == 0;
    run->missing = appFindRecordFrom(app.root, "none") == nullptr;
    if (!leaf) return run;
    leaf->placed = 1;
    std::vector<unsigned char> flags((size_t)run->records);
    run->packed = appPackPlaced(app.root, flags.data());
    // Post-order: the leaf's flag comes first.
    appClearPlaced(app.root);
    run->unpacked = appUnpackPlaced(app.root, flags.data());
    run->placedAfter = leaf->placed;
    appFreeRecords(app.root);
    app.root = nullptr;
    return run;
}

TEST_F(KitDb, DeepChainIsReadAndWalkedOnASmallStack) {
    ChainRun run;
    run.path = dir.at("chain.tcl");
    run.records = 40002;
    std::string text = record("Whole", "r", "1");
    for (int i = 0; i < 40000; i++) text += record("link", "c" + std::to_string(i), "1");
    text += record("Leaf", "leaf", "0");
    writeText(run.path, text);
    appFreeRecords(app.root);
    app.root = nullptr;
    ASSERT_EQ(onSmallStack(readAndWalkChain, &run), &run);
    EXPECT_EQ(run.counted, 40002);
    EXPECT_TRUE(run.found);
    EXPECT_TRUE(run.missing);
    EXPECT_EQ(run.packed, 40002);
    EXPECT_EQ(run.unpacked, 40002);
    EXPECT_EQ(run.placedAfter, 1);
}

} // namespace

// ---- repeated keys, against a reader that walks the tree for every lookup ----
//
// The reader below follows the rules of "database.tcl" in their plainest
// form: every lookup walks the tree from the root, and fullness counts the
// children. The program's reader must build the very same tree from any
// file, however its keys repeat.

struct PlainRecord {
    std::string name, key, parentKey;
    int declared;
    std::vector<int> children;
};

struct PlainReader {
    std::vector<PlainRecord> records; // records[0] is the root
    std::string parentKey = "root";

    int findFrom(int at, const std::string &key) const {
        if (records[at].key == key) return at;
        for (int c : records[at].children) {
            int found = findFrom(c, key);
            if (found >= 0) return found;
        }
        return -1;
    }
    int find(const std::string &key) const {
        if (records.empty()) return -1;
        return key == "root" ? 0 : findFrom(0, key);
    }
    bool full(int i) const {
        const PlainRecord &r = records[i];
        if (r.declared == 0) return true;
        return !r.children.empty() && (int)r.children.size() == r.declared;
    }
    void add(const std::string &name, const std::string &key, int declared) {
        records.push_back(PlainRecord{name, key, parentKey, declared, {}});
        int self = (int)records.size() - 1;
        if (self > 0) {
            int p = find(parentKey);
            if (p >= 0) {
                records[p].children.push_back(self);
                while (full(p)) {
                    p = find(records[p].parentKey);
                    if (p < 0) break;
                    parentKey = records[p].key;
                    if (records[p].parentKey == "root") break;
                }
            }
        }
        if (declared >= 1) parentKey = key;
    }
    std::string describe(int i) const {
        const PlainRecord &r = records[i];
        std::string out = r.key + "<" + r.parentKey + ">" + r.name;
        if (!r.children.empty()) {
            out += "(";
            for (size_t c = 0; c < r.children.size(); c++)
                out += (c ? "," : "") + describe(r.children[c]);
            out += ")";
        }
        return out;
    }
};

std::string describe(const KitRecord *first) {
    std::string out;
    for (const KitRecord *r = first; r; r = r->nextSibling) {
        if (r != first) out += ",";
        out += std::string(r->key) + "<" + r->parentKey + ">" + r->name;
        if (r->firstChild) out += "(" + describe(r->firstChild) + ")";
    }
    return out;
}

struct KitLine {
    std::string name, key;
    int declared;
};

// Reads the lines with both readers and compares the trees, then every
// key's lookup.
void expectSameTreeAsPlainReader(KitDb &db, const std::vector<KitLine> &lines,
                                 const std::string &what) {
    PlainReader plain;
    std::string text;
    for (const KitLine &l : lines) {
        plain.add(l.name, l.key, l.declared);
        text += record(l.name, l.key, std::to_string(l.declared));
    }
    db.read(text);
    ASSERT_NE(app.root, nullptr) << what;
    ASSERT_EQ(app.root->nextSibling, nullptr) << what;
    ASSERT_EQ(describe(app.root), plain.describe(0)) << what;
    for (const KitLine &l : lines) {
        KitRecord *r = appFindRecord(&app, l.key.c_str());
        int i = plain.find(l.key);
        ASSERT_NE(r, nullptr) << what << " " << l.key;
        ASSERT_EQ(std::string(r->name), plain.records[(size_t)i].name) << what << " " << l.key;
    }
}

// The layout that makes a climb through a long chain of full records at
// every second line: each "a<k>" read twice, first declaring nothing (it
// will still take the next "a<k+1>"), then declaring one record.
std::vector<KitLine> climbLayout(int records) {
    std::vector<KitLine> lines = {{"Kit", "r", 1}, {"Top", "top", 1000000000}, {"A", "a0", 0}};
    for (int k = 0; (int)lines.size() < records; k++) {
        lines.push_back({"Twin", "a" + std::to_string(k), 1});
        lines.push_back({"A", "a" + std::to_string(k + 1), 0});
    }
    return lines;
}

TEST_F(KitDb, ClimbThroughFullRecordsOfRepeatedKeysAsThePlainReader) {
    expectSameTreeAsPlainReader(*this, climbLayout(41), "climb 41");
    expectSameTreeAsPlainReader(*this, climbLayout(600), "climb 600");
}

// Random files over a few keys: records that repeat keys, declare too few or
// too many children, or take children they never declared.
TEST_F(KitDb, RandomFilesOfRepeatedKeysAsThePlainReader) {
    unsigned state = 12345;
    auto next = [&state](unsigned bound) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % bound;
    };
    const int declaredChoices[] = {0, 0, 0, 0, 1, 1, 1, 2, 2, 3, 5, 1000000000};
    for (int file = 0; file < 400; file++) {
        int keys = 2 + (int)next(20);
        int records = 2 + (int)next(160);
        std::vector<KitLine> lines;
        for (int i = 0; i < records; i++) {
            std::string key = "k" + std::to_string(next((unsigned)keys));
            if (next(40) == 0) key = "root";
            int declared = declaredChoices[next(sizeof declaredChoices / sizeof(int))];
            lines.push_back({"N" + std::to_string(i), key, declared});
        }
        expectSameTreeAsPlainReader(*this, lines, "file " + std::to_string(file));
        if (HasFatalFailure()) return;
    }
}

// The climb layout read at two sizes ten times apart: the tree is the
// layout's (the chain of the first records of each key under "top", the
// twins after it), and the work of the climbs per record grows by no more
// than a logarithm would. Climbing the whole chain at every second record
// makes it grow tenfold.
TEST_F(KitDb, ClimbWorkPerRecordDoesNotGrowWithTheFile) {
    double perRecord[2];
    const int sizes[2] = {4001, 40001};
    for (int i = 0; i < 2; i++) {
        std::vector<KitLine> lines = climbLayout(sizes[i]);
        std::string text;
        for (const KitLine &l : lines) text += record(l.name, l.key, std::to_string(l.declared));
        read(text);
        perRecord[i] = (double)appKitIndexClimbWork() / (double)lines.size();
        ASSERT_EQ(appRecordCount(app.root), sizes[i]);
        KitRecord *top = appFindRecord(&app, "top");
        ASSERT_NE(top, nullptr);
        int pairs = (sizes[i] - 3) / 2;
        ASSERT_EQ(appChildCount(top), 1 + pairs);
        // Below top: the chain a0(a1(a2(...))), then the twins a0 .. a<pairs-1>.
        const KitRecord *link = top->firstChild;
        for (int k = 0; k <= pairs; k++) {
            ASSERT_NE(link, nullptr) << k;
            ASSERT_EQ(std::string(link->key), "a" + std::to_string(k));
            ASSERT_EQ(std::string(link->name), "A");
            ASSERT_EQ(appChildCount(link), k < pairs ? 1 : 0) << k;
            link = link->firstChild;
        }
        int k = 0;
        for (const KitRecord *twin = top->firstChild->nextSibling; twin;
             twin = twin->nextSibling, k++) {
            ASSERT_EQ(std::string(twin->key), "a" + std::to_string(k));
            ASSERT_EQ(std::string(twin->name), "Twin");
            ASSERT_EQ(twin->firstChild, nullptr);
        }
        EXPECT_EQ(k, pairs);
    }
    EXPECT_LT(perRecord[1], 1.5 * perRecord[0])
        << "climb work per record: " << perRecord[0] << " then " << perRecord[1];
}
