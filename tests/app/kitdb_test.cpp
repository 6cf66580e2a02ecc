#include "app/kitdb.h"

#include "core/tok.h"
#include "tests/support/testfs.h"

#include <gtest/gtest.h>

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

} // namespace
