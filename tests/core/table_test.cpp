#include "core/table.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Item {
    int value;
    char tag[12];
};

struct TableTest : ::testing::Test {
    Table t{};
    void SetUp() override { ASSERT_EQ(nivoTableInit(&t, sizeof(Item), TABLE_INT_KEY), 1); }
    // Runs even after a test has freed the table itself, so a second free has to be harmless.
    void TearDown() override { nivoTableFree(&t); }
    Item *add(int key, int value) {
        Item *it = (Item *)nivoTableAdd(&t, key);
        if (it) it->value = value;
        return it;
    }
};

TEST(TableInit, RefusesBadArguments) {
    Table t;
    t.count = 77;
    EXPECT_EQ(nivoTableInit(nullptr, 4, 0), 0);
    EXPECT_EQ(nivoTableInit(&t, 0, 0), 0);
    EXPECT_EQ(nivoTableInit(&t, 4, 3), 0);
    EXPECT_EQ(nivoTableInit(&t, 4, -1), 0);
    EXPECT_EQ(t.count, 77) << "a refused init leaves the table untouched";
    EXPECT_EQ(nivoTableInit(&t, 4, 2), 1);
    EXPECT_EQ(t.count, 0);
    EXPECT_EQ(t.capacity, 0);
    EXPECT_EQ(t.elements, nullptr);
    nivoTableFree(&t);
}

TEST_F(TableTest, EmptyTableQueriesFail) {
    EXPECT_EQ(nivoTableCount(&t), 0);
    EXPECT_EQ(nivoTableFind(&t, 1), nullptr);
    EXPECT_EQ(nivoTableFirst(&t, nullptr), nullptr);
    EXPECT_EQ(nivoTableGetAt(&t, 0, 0), nullptr);
    EXPECT_EQ(nivoTableIndexOf(&t, 1, 0), -1);
    EXPECT_EQ(nivoTableRemove(&t, 1), 0);
}

TEST_F(TableTest, GrowsFrom16To32KeepingContents) {
    for (int k = 1; k <= 16; k++) add(k * 10, k);
    EXPECT_EQ(t.capacity, 16);
    // Sixteen adds fill slots 0 to 15; the seventeenth doubles the capacity and lands in slot 16.
    // Growth has to carry over both the elements and the key lookup, which the loop below checks.
    Item *seventeenth = add(170, 17);
    ASSERT_NE(seventeenth, nullptr);
    EXPECT_EQ(t.capacity, 32);
    EXPECT_EQ(nivoTableIndexOf(&t, 170, 0), 16);
    for (int k = 1; k <= 16; k++) {
        Item *it = (Item *)nivoTableFind(&t, k * 10);
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(it->value, k);
        EXPECT_EQ(nivoTableIndexOf(&t, k * 10, 0), k - 1);
    }
    EXPECT_EQ(nivoTableCount(&t), 17);
}

TEST_F(TableTest, AddingExistingKeyReturnsSameElement) {
    Item *a = add(5, 42);
    Item *again = (Item *)nivoTableAdd(&t, 5);
    EXPECT_EQ(a, again);
    EXPECT_EQ(again->value, 42);
    EXPECT_EQ(nivoTableCount(&t), 1);
}

TEST_F(TableTest, RemovedSlotIsReusedWithItsOldBytes) {
    for (int k = 1; k <= 16; k++) add(k, k * 100);
    EXPECT_EQ(nivoTableRemove(&t, 4), 1); // slot 3
    EXPECT_EQ(nivoTableCount(&t), 15);
    EXPECT_EQ(nivoTableFind(&t, 4), nullptr);
    // Calls nivoTableAdd rather than add, which would overwrite the value under test. Key 4 left
    // 400 in slot 3, so a caller must set the fields of a new element itself.
    Item *fresh = (Item *)nivoTableAdd(&t, 99);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(nivoTableIndexOf(&t, 99, 0), 3);
    EXPECT_EQ(fresh->value, 400) << "a reused slot hands out the removed element's bytes";
    EXPECT_EQ(nivoTableCount(&t), 16);
    EXPECT_EQ(t.capacity, 16);
}

// Integer keys below 1 can be added and found but not removed, a rule the key pattern tests
// further down rely on.
TEST_F(TableTest, KeysZeroAndNegativeCannotBeRemoved) {
    add(0, 1);
    add(-3, 2);
    EXPECT_EQ(nivoTableRemove(&t, 0), 0);
    EXPECT_EQ(nivoTableRemove(&t, -3), 0);
    EXPECT_NE(nivoTableFind(&t, 0), nullptr);
    EXPECT_NE(nivoTableFind(&t, -3), nullptr);
    EXPECT_EQ(nivoTableCount(&t), 2);
}

TEST(TablePlain, AppendsAlwaysAndHasNoLookup) {
    Table t;
    nivoTableInit(&t, sizeof(int), TABLE_PLAIN);
    for (int i = 0; i < 3; i++) *(int *)nivoTableAdd(&t, 0) = i + 1;
    EXPECT_EQ(nivoTableCount(&t), 3);
    EXPECT_EQ(nivoTableFind(&t, 0), nullptr);
    EXPECT_EQ(nivoTableRemove(&t, 0), 0);
    EXPECT_EQ(nivoTableIndexOf(&t, 0, 0), -1);
    EXPECT_EQ(*(int *)nivoTableGetAt(&t, 2, 0), 3);
    int sum = 0;
    for (int *p = (int *)nivoTableFirst(&t, nullptr); p; p = (int *)nivoTableNext(&t, nullptr))
        sum += *p;
    EXPECT_EQ(sum, 6);
    nivoTableFree(&t);
}

TEST(TableNames, CaseSensitiveCutAndNullRefused) {
    Table t;
    nivoTableInit(&t, sizeof(int), TABLE_NAME_KEY);
    *(int *)nivoTableAdd(&t, "Wing") = 1;
    *(int *)nivoTableAdd(&t, "wing") = 2;
    EXPECT_EQ(nivoTableCount(&t), 2);
    EXPECT_EQ(*(int *)nivoTableFind(&t, "Wing"), 1);
    EXPECT_EQ(*(int *)nivoTableFind(&t, "wing"), 2);
    EXPECT_EQ(nivoTableAdd(&t, (const char *)nullptr), nullptr);
    EXPECT_EQ(nivoTableRemove(&t, (const char *)nullptr), 0);
    EXPECT_EQ(nivoTableFind(&t, (const char *)nullptr), nullptr);
    EXPECT_EQ(nivoTableAdd(&t, 5), nullptr) << "an integer key does not fit a name table";

    std::string longName(300, 'a');
    // Only the stored copy is cut; a lookup uses the full text it is given. So 300 letters do not
    // match their own entry, while 255 do.
    ASSERT_NE(nivoTableAdd(&t, longName.c_str()), nullptr);
    EXPECT_EQ(nivoTableFind(&t, longName.c_str()), nullptr) << "stored cut to 255";
    EXPECT_NE(nivoTableFind(&t, std::string(255, 'a').c_str()), nullptr);

    TableKey key;
    nivoTableFirst(&t, &key);
    EXPECT_STREQ(key.name, "Wing");
    EXPECT_EQ(nivoTableRemove(&t, "Wing"), 1);
    EXPECT_EQ(nivoTableFind(&t, "Wing"), nullptr);
    EXPECT_EQ(*(int *)nivoTableFind(&t, "wing"), 2);
    nivoTableFree(&t);
}

TEST_F(TableTest, WalkSkipsFreeSlotsAndSurvivesRemovalOfCurrent) {
    for (int k = 1; k <= 6; k++) add(k, k);
    nivoTableRemove(&t, 2); // slot 1
    nivoTableRemove(&t, 4); // slot 3
    nivoTableRemove(&t, 5); // slot 4
    TableKey key;
    // Keys 1, 3 and 6 remain, in slots 0, 2 and 5. The table itself holds the walk position, so
    // removing key 3 while the cursor is on slot 2 still lets the next step go on to slot 5. It
    // also means that a table carries one walk at a time.
    Item *it = (Item *)nivoTableFirst(&t, &key);
    EXPECT_EQ(key.key, 1);
    it = (Item *)nivoTableNext(&t, &key);
    EXPECT_EQ(key.key, 3);
    EXPECT_EQ(t.cursor, 2);
    nivoTableRemove(&t, 3);
    it = (Item *)nivoTableNext(&t, &key);
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(key.key, 6);
    EXPECT_EQ(nivoTableNext(&t, &key), nullptr);
    EXPECT_EQ(nivoTableNext(&t, &key), nullptr);
}

TEST_F(TableTest, GetAtByIndexAndOrdinal) {
    for (int k = 1; k <= 4; k++) add(k, k * 11);
    nivoTableRemove(&t, 2);
    // Slots 0, 2 and 3 are in use, holding 11, 33 and 44. Flag 0 counts slots, so 1 hits the gap;
    // flag 1 counts used ones, so 1 means slot 2, and 3 is past the last.
    EXPECT_EQ(nivoTableGetAt(&t, -1, 0), nullptr);
    EXPECT_EQ(nivoTableGetAt(&t, 16, 0), nullptr);
    EXPECT_EQ(nivoTableGetAt(&t, 1, 0), nullptr) << "free slot";
    EXPECT_EQ(((Item *)nivoTableGetAt(&t, 2, 0))->value, 33);
    EXPECT_EQ(((Item *)nivoTableGetAt(&t, 1, 1))->value, 33) << "second used slot";
    EXPECT_EQ(nivoTableGetAt(&t, 3, 1), nullptr);
    EXPECT_EQ(nivoTableIndexOf(&t, 3, 1), 1) << "one used slot before key 3";
}

TEST_F(TableTest, FreeMakesUnusableClearKeepsKind) {
    add(1, 1);
    // Clear drops the contents but leaves the table ready for adds of the same kind; free also
    // zeroes the element size, after which an add is refused.
    EXPECT_EQ(nivoTableClear(&t), 1);
    EXPECT_EQ(nivoTableCount(&t), 0);
    EXPECT_EQ(t.kind, TABLE_INT_KEY);
    ASSERT_NE(add(7, 7), nullptr);
    EXPECT_EQ(nivoTableFree(&t), 1);
    EXPECT_EQ(nivoTableAdd(&t, 8), nullptr);
    EXPECT_EQ(t.elementSize, 0);
    EXPECT_EQ(nivoTableFree(nullptr), 0);
    EXPECT_EQ(nivoTableClear(nullptr), 0);
}

TEST_F(TableTest, CopyIsIndependent) {
    for (int k = 1; k <= 20; k++) add(k, k);
    Table c;
    ASSERT_EQ(nivoTableCopy(&t, &c), 1);
    EXPECT_EQ(nivoTableCount(&c), 20);
    EXPECT_EQ(c.capacity, 32);
    ((Item *)nivoTableFind(&c, 5))->value = 500;
    EXPECT_EQ(((Item *)nivoTableFind(&t, 5))->value, 5);
    EXPECT_EQ(((Item *)nivoTableFind(&c, 20))->value, 20);
    nivoTableFree(&c);
    EXPECT_EQ(nivoTableCopy(nullptr, &c), 0);
}

// Many adds, removes and re-adds against a plain model of what the table
// must hold, checking every key's slot and the lowest-free-slot rule.
TEST_F(TableTest, ChurnMatchesReferenceModel) {
    std::vector<int> slotKey; // -1 free
    unsigned seed = 12345;
    for (int step = 0; step < 20000; step++) {
        // Unsigned arithmetic wraps, so the sequence is the same in each run. The top 16 bits give
        // a key from 1 to 500, which removal accepts, and bit 8 picks add or remove.
        seed = seed * 1103515245u + 12345u;
        int key = (int)(seed >> 16) % 500 + 1;
        if ((seed >> 8) & 1) {
            // The model picks the slot the table must use: the one already holding the key, else
            // the lowest free one, else a new one at the end. With slots 7, free, 9, key 9 stays
            // in slot 2 and key 4 goes to slot 1.
            int expected = -1;
            for (size_t i = 0; i < slotKey.size(); i++)
                if (slotKey[i] == key) expected = (int)i;
            if (expected < 0) {
                for (size_t i = 0; i < slotKey.size() && expected < 0; i++)
                    if (slotKey[i] == -1) expected = (int)i;
                if (expected < 0) {
                    expected = (int)slotKey.size();
                    slotKey.push_back(-1);
                }
                slotKey[expected] = key;
            }
            add(key, key);
            ASSERT_EQ(nivoTableIndexOf(&t, key, 0), expected);
        } else {
            int had = 0;
            for (int &k : slotKey)
                if (k == key) k = -1, had = 1;
            ASSERT_EQ(nivoTableRemove(&t, key), had);
        }
    }
    int used = 0;
    for (size_t i = 0; i < slotKey.size(); i++) {
        if (slotKey[i] < 0) continue;
        used++;
        Item *it = (Item *)nivoTableFind(&t, slotKey[i]);
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(it->value, slotKey[i]);
    }
    EXPECT_EQ(nivoTableCount(&t), used);
}

// Key patterns that crowd a weak hash: strides of powers of two, negative
// keys, the ends of the int range. Every key is found in its slot, by slot
// and by ordinal, before and after every third one is removed, and in a copy.
struct TableKeyPattern : ::testing::TestWithParam<int> {};

// Within a pattern the keys used here are distinct and never 0, which lets the tests use 0 for a
// free slot. The largest product, 3002 x 65536, is about 197 million and fits an int.
int patternKey(int pattern, int i) {
    switch (pattern) {
        case 0:
            return i + 1;
        case 1:
            return (i + 1) * 16;
        case 2:
            return (i + 1) * 1024;
        case 3:
            return (i + 1) * 65536;
        case 4:
            return -(i + 1) * 4096;
        default:
            return i % 2 ? INT_MAX - i : INT_MIN + i;
    }
}

// Needs the stored value to equal the key. The running ordinal counts the used slots passed so
// far, so it is what a rank query must return: with slots 16, free, 48, key 48 has slot 2 and
// ordinal 1.
void expectEveryKeyInPlace(const Table *t, const std::vector<int> &slotKey) {
    int ordinal = 0;
    for (size_t s = 0; s < slotKey.size(); s++) {
        int key = slotKey[s];
        if (key == 0) {
            ASSERT_EQ(nivoTableGetAt(t, (int)s, 0), nullptr);
            continue;
        }
        Item *it = (Item *)nivoTableFind(t, key);
        ASSERT_NE(it, nullptr) << "key " << key;
        ASSERT_EQ(it->value, key);
        ASSERT_EQ(nivoTableIndexOf(t, key, 0), (int)s);
        ASSERT_EQ(nivoTableIndexOf(t, key, 1), ordinal);
        ASSERT_EQ(nivoTableGetAt(t, ordinal, 1), it);
        ordinal++;
    }
    ASSERT_EQ(nivoTableCount(t), ordinal);
}

TEST_P(TableKeyPattern, FindsEveryKeyAfterRemovesAndInACopy) {
    const int n = 3000;
    Table t;
    nivoTableInit(&t, sizeof(Item), TABLE_INT_KEY);
    std::vector<int> slotKey; // 0 for a free slot
    for (int i = 0; i < n; i++) {
        int key = patternKey(GetParam(), i);
        ((Item *)nivoTableAdd(&t, key))->value = key;
        slotKey.push_back(key);
    }
    expectEveryKeyInPlace(&t, slotKey);
    // The expected result follows the sign of the key. In pattern 4 nothing is removed; in pattern
    // 5 only the slots with an odd index are, starting with slot 3.
    for (int i = 0; i < n; i += 3) {
        ASSERT_EQ(nivoTableRemove(&t, slotKey[i]), slotKey[i] >= 1 ? 1 : 0);
        if (slotKey[i] >= 1) slotKey[i] = 0;
    }
    expectEveryKeyInPlace(&t, slotKey);
    EXPECT_EQ(nivoTableFind(&t, patternKey(GetParam(), n)), nullptr);

    Table c;
    ASSERT_EQ(nivoTableCopy(&t, &c), 1);
    nivoTableFree(&t);
    expectEveryKeyInPlace(&c, slotKey);
    // The copy goes on as the original would: the lowest free slot first.
    int fresh = patternKey(GetParam(), n + 1);
    ((Item *)nivoTableAdd(&c, fresh))->value = fresh;
    size_t lowest = 0;
    while (lowest < slotKey.size() && slotKey[lowest] != 0) lowest++;
    // Pattern 4 has no free slot, so the new key goes to the end; pattern 0 reuses slot 0.
    if (lowest == slotKey.size()) slotKey.push_back(0);
    slotKey[lowest] = fresh;
    expectEveryKeyInPlace(&c, slotKey);
    nivoTableFree(&c);
}

INSTANTIATE_TEST_SUITE_P(Keys, TableKeyPattern, ::testing::Range(0, 6));

// ---- tables without an index ------------------------------------------------

// Adds keys from..to (removes them when remove is set), one by one, upwards
// or downwards.
struct TableSteps {
    int remove;
    int from, to;
};

// How an integer table finds its keys: by their distance from the first
// (dense), through the map of their span, or through the hash index.
enum TableForm { DENSE, MAPPED, INDEXED };

void expectForm(const Table &t, TableForm form) {
    EXPECT_EQ(t.dense, form == DENSE);
    EXPECT_EQ(t.map != nullptr, form == MAPPED);
    EXPECT_EQ(t.index != nullptr, form == INDEXED);
}

struct DenseCase {
    const char *name;
    std::vector<TableSteps> steps;
    TableForm formAtEnd;
};

void PrintTo(const DenseCase &c, std::ostream *os) {
    *os << c.name;
}

const DenseCase kDenseCases[] = {
    {"Sequential", {{0, 1, 40}}, DENSE},
    {"BaseOffset", {{0, 1001, 1040}}, DENSE},
    {"NegativeRun", {{0, -40, -1}}, DENSE},
    {"RepeatedKeysKeepTheRun", {{0, 1, 10}, {0, 5, 5}, {0, 1, 1}, {0, 11, 20}}, DENSE},
    {"RemovingAbsentKeysKeepsTheRun",
     {{0, 101, 120}, {1, 121, 121}, {1, 100, 100}, {1, -3, 0}, {0, 121, 130}},
     DENSE},
    {"AKeyBeyondTheRun", {{0, 1, 20}, {0, 50, 50}, {0, 21, 40}}, MAPPED},
    {"AKeyBeforeTheRun", {{0, 11, 20}, {0, 10, 10}}, MAPPED},
    {"ARemove", {{0, 1, 20}, {1, 7, 7}, {0, 100, 101}, {0, 7, 7}}, MAPPED},
    {"ARemoveOfTheLastKey", {{0, 1, 20}, {1, 20, 20}, {0, 20, 21}}, MAPPED},
    {"TheRunDoesNotWrapPastTheLargestKey",
     {{0, INT_MAX - 2, INT_MAX}, {0, INT_MIN, INT_MIN}},
     INDEXED},
    {"ABreakAfterGrowth", {{0, 5001, 5100}, {1, 5050, 5050}, {0, 1, 3}, {0, 5050, 5050}}, INDEXED},
    {"AGapInTheNumbering", {{0, 1, 300}, {0, 302, 3000}}, MAPPED},
    {"DescendingKeysGrowTheMapDownwards", {{0, 3000, 1}}, MAPPED},
    {"RemovesAndAddsAgainInTheMap",
     {{0, 1, 100}, {0, 102, 140}, {1, 10, 60}, {0, 30, 40}, {1, 1, 5}, {0, 141, 400}},
     MAPPED},
    {"AKeyFarFromTheOthersEndsTheMap",
     {{0, 1, 100}, {0, 200, 250}, {0, 100000, 100000}, {0, 251, 300}},
     INDEXED},
    {"KeysBelowTheMapFarAwayEndIt", {{0, 500, 600}, {0, 400, 450}, {0, -100000, -100000}}, INDEXED},
    {"TheMapStopsAtTheLargestKey", {{0, INT_MAX, INT_MAX - 300}}, MAPPED},
    {"TheMapStopsAtTheSmallestKey",
     {{0, INT_MIN + 200, INT_MIN + 300},
      {0, INT_MIN + 100, INT_MIN + 150},
      {0, INT_MIN, INT_MIN + 99}},
     MAPPED},
};

struct TableDense : ::testing::TestWithParam<DenseCase> {};

// Every step against a plain model of the slots (0 a free slot): each key in
// its slot, by key, slot and ordinal, before and after the table takes its
// index, and the lowest free slot taken by each new key.
TEST_P(TableDense, KeysStayInTheirSlotsAcrossTheSwitch) {
    Table t;
    nivoTableInit(&t, sizeof(Item), TABLE_INT_KEY);
    std::vector<int> slotKey;
    for (const TableSteps &step : GetParam().steps) {
        int by = step.from <= step.to ? 1 : -1;
        for (long long k = step.from; by > 0 ? k <= step.to : k >= step.to; k += by) {
            int key = (int)k;
            size_t at = 0;
            while (at < slotKey.size() && slotKey[at] != key) at++;
            if (step.remove) {
                ASSERT_EQ(nivoTableRemove(&t, key), at < slotKey.size() && key >= 1 ? 1 : 0);
                if (at < slotKey.size() && key >= 1) slotKey[at] = 0;
            } else {
                if (at == slotKey.size()) {
                    at = 0;
                    while (at < slotKey.size() && slotKey[at] != 0) at++;
                    if (at == slotKey.size()) slotKey.push_back(0);
                    slotKey[at] = key;
                }
                ((Item *)nivoTableAdd(&t, key))->value = key;
            }
            expectEveryKeyInPlace(&t, slotKey);
        }
    }
    expectForm(t, GetParam().formAtEnd);
    nivoTableFree(&t);
}

INSTANTIATE_TEST_SUITE_P(Steps, TableDense, ::testing::ValuesIn(kDenseCases),
                         [](const ::testing::TestParamInfo<DenseCase> &i) {
                             return std::string(i.param.name);
                         });

TEST_F(TableTest, DenseFindsOnlyKeysOfTheRun) {
    for (int k = 301; k <= 340; k++) add(k, k);
    ASSERT_EQ(t.dense, 1);
    for (int k : {0, -1, 300, 341, INT_MIN, INT_MAX}) EXPECT_EQ(nivoTableFind(&t, k), nullptr) << k;
    EXPECT_EQ(nivoTableIndexOf(&t, 340, 0), 39);
    EXPECT_EQ(nivoTableIndexOf(&t, 340, 1), 39);
    EXPECT_EQ(nivoTableFind(&t, "301"), nullptr) << "a name does not fit an integer table";
    EXPECT_EQ(nivoTableRemove(&t, 341), 0);
    EXPECT_EQ(t.dense, 1);
}

TEST_F(TableTest, DenseCopyGoesOnByItself) {
    for (int k = 1; k <= 20; k++) add(k, k);
    Table c;
    ASSERT_EQ(nivoTableCopy(&t, &c), 1);
    EXPECT_EQ(c.dense, 1);
    ((Item *)nivoTableAdd(&c, 99))->value = 99; // breaks the copy's run only
    EXPECT_EQ(c.dense, 0);
    EXPECT_EQ(t.dense, 1);
    EXPECT_EQ(((Item *)nivoTableFind(&c, 20))->value, 20);
    EXPECT_EQ(nivoTableIndexOf(&c, 99, 0), 20);
    EXPECT_EQ(nivoTableFind(&t, 99), nullptr);
    add(21, 21);
    EXPECT_EQ(nivoTableIndexOf(&t, 21, 0), 20);
    EXPECT_EQ(nivoTableFind(&c, 21), nullptr);
    nivoTableFree(&c);
}

TEST_F(TableTest, ClearStartsANewRun) {
    for (int k = 1; k <= 20; k++) add(k, k);
    add(50, 50);
    ASSERT_EQ(t.dense, 0);
    nivoTableClear(&t);
    for (int k = 7; k <= 30; k++) add(k, k);
    EXPECT_EQ(t.dense, 1);
    EXPECT_EQ(t.index, nullptr);
    EXPECT_EQ(nivoTableIndexOf(&t, 30, 0), 23);
}

// Keys with gaps, upwards and then downwards from where they began: the map
// stays within its bound on room and grows by doubling, so it is made again
// a number of times logarithmic in the keys, never once an add. Keys that
// come at either end in turn may end the map instead; they are found all the
// same, and the map never outgrows its bound on the way.
struct MapGrowth {
    const char *name;
    int (*key)(int i);
    int mapped; // 1: the table keeps its map to the end
};

void PrintTo(const MapGrowth &c, std::ostream *os) {
    *os << c.name;
}

const MapGrowth kMapGrowths[] = {
    {"UpThenDownWithGaps", [](int i) { return i < 10000 ? 3 * i - i % 2 : 19999 - 2 * i; }, 1},
    {"AtEitherEndInTurn", [](int i) { return i % 2 ? 2 * i : -2 * i; }, 0},
};

struct TableMapGrowth : ::testing::TestWithParam<MapGrowth> {};

TEST_P(TableMapGrowth, StaysWithinItsRoomAndDoubles) {
    Table t;
    nivoTableInit(&t, sizeof(Item), TABLE_INT_KEY);
    const int n = 20000;
    int made = 0, lastSize = 0;
    for (int i = 0; i < n; i++) {
        int key = GetParam().key(i);
        ((Item *)nivoTableAdd(&t, key))->value = key;
        if (t.map && t.map->size != lastSize) made++, lastSize = t.map->size;
        long long room = t.map ? t.map->size : 0;
        ASSERT_LE(room, 8LL * (t.count + 1) + 64) << i;
    }
    ASSERT_EQ(nivoTableCount(&t), n);
    if (GetParam().mapped) expectForm(t, MAPPED);
    EXPECT_LE(made, 40);
    for (int i = 0; i < n; i++) {
        int key = GetParam().key(i);
        ASSERT_EQ(((Item *)nivoTableFind(&t, key))->value, key) << key;
    }
    nivoTableFree(&t);
}

INSTANTIATE_TEST_SUITE_P(Keys, TableMapGrowth, ::testing::ValuesIn(kMapGrowths),
                         [](const ::testing::TestParamInfo<MapGrowth> &i) {
                             return std::string(i.param.name);
                         });

// ---- keys chosen to collide -------------------------------------------------

// The index's hashes as they were before they were seeded: whoever writes a
// model file could compute them and pick keys that all land on one place.
uint32_t unseededIntHash(int key) {
    uint32_t k = (uint32_t)key;
    uint32_t h = (k >> 4) * 0x9E3779B1u;
    h ^= h >> 15;
    // Keeps the low four bits of the key, so 16 keys that differ only there take 16 places in a
    // row: keys 0 to 15 hash to 0 to 15.
    return (h << 4) | (k & 15u);
}

uint32_t unseededNameHash(const std::string &name) {
    uint32_t h = 2166136261u;
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return h;
}

const int kFloodKeys = 8192;
// A hash whose low 15 bits are 0 falls on place 0 in a power-of-two index of 32768 places or
// fewer.
const uint32_t kFloodMask = (1u << 15) - 1; // covers the index that 8192 keys end in

struct Flood {
    const char *name;
    std::function<std::vector<int>()> keys;
    TableForm form;
};

std::vector<int> keyRun(int from, int to, int step) {
    std::vector<int> keys;
    for (int k = from; step > 0 ? k <= to : k >= to; k += step) keys.push_back(k);
    return keys;
}

const Flood kFloods[] = {
    {"RunsOnOnePlaceOfTheOldHash",
     [] {
         // A run of 16 qualifies when its first key hashes to place 0, which takes 11 zero bits in
         // the mixed value, about one run in 2048. Adding whole runs ends at exactly 8192 keys,
         // from 512 runs.
         std::vector<int> keys;
         for (uint32_t run = 1; keys.size() < (size_t)kFloodKeys; run++)
             if ((unseededIntHash((int)(run << 4)) & kFloodMask) == 0)
                 for (int i = 0; i < 16; i++) keys.push_back((int)(run << 4) + i);
         return keys;
     },
     INDEXED},
    {"MultiplesOfTheIndexSize",
     [] {
         return keyRun((int)(kFloodMask + 1), kFloodKeys * (int)(kFloodMask + 1),
                       (int)(kFloodMask + 1));
     },
     INDEXED},
    {"MultiplesOfSixteen", [] { return keyRun(16, kFloodKeys * 16, 16); }, INDEXED},
    {"Sequential", [] { return keyRun(1, kFloodKeys, 1); }, DENSE},
    // The same keys the other way round go through the map of their span.
    {"Descending", [] { return keyRun(kFloodKeys, 1, -1); }, MAPPED},
    {"EveryOther", [] { return keyRun(1, 2 * kFloodKeys, 2); }, MAPPED},
};

void PrintTo(const Flood &f, std::ostream *os) {
    *os << f.name;
}

struct TableFlood : ::testing::TestWithParam<Flood> {};

// Keys that all hash to one place make the longest lookup read the whole key
// set (8192 entries). Keys placed at random in an index kept at most half
// full leave clusters of a few dozen entries at the worst, and a lookup reads
// about 1.5 entries on the mean; blocks of consecutive keys that share one
// hashed place pile into each other, and the mean grows several times over.
const int kShortProbe = kFloodKeys / 8;
const double kShortMeanProbe = 2.5;

TEST_P(TableFlood, NoKeySetMakesLongProbes) {
    std::vector<int> keys = GetParam().keys();
    Table t;
    nivoTableInit(&t, sizeof(Item), TABLE_INT_KEY);
    for (int k : keys) ((Item *)nivoTableAdd(&t, k))->value = k;
    EXPECT_EQ(nivoTableCount(&t), (int)keys.size());
    expectForm(t, GetParam().form);
    if (GetParam().form != INDEXED) {
        // The key gives its slot: one place read.
        EXPECT_EQ(nivoTableLongestProbe(&t), 1);
        EXPECT_EQ(nivoTableMeanProbe(&t), 1.0);
    } else {
        EXPECT_GE(nivoTableLongestProbe(&t), 1);
        EXPECT_LE(nivoTableLongestProbe(&t), kShortProbe);
        EXPECT_GE(nivoTableMeanProbe(&t), 1.0);
        EXPECT_LE(nivoTableMeanProbe(&t), kShortMeanProbe);
    }
    for (int k : keys) ASSERT_EQ(((Item *)nivoTableFind(&t, k))->value, k);
    nivoTableFree(&t);
}

INSTANTIATE_TEST_SUITE_P(Keys, TableFlood, ::testing::ValuesIn(kFloods),
                         [](const ::testing::TestParamInfo<Flood> &i) {
                             // The string becomes part of the test's name, so it may hold only
                             // letters, digits and underscores and must differ between entries.
                             return std::string(i.param.name);
                         });

TEST(TableFloodNames, NamesOnOnePlaceOfTheOldHashStayShort) {
    Table t;
    nivoTableInit(&t, sizeof(Item), TABLE_NAME_KEY);
    std::vector<std::string> names;
    char name[32];
    // About one name in 4096 passes the 12-bit test, so the loop goes through some four million
    // candidates to gather 1000.
    for (unsigned i = 0; names.size() < 1000; i++) {
        snprintf(name, sizeof name, "layer_%u", i);
        if ((unseededNameHash(name) & ((1u << 12) - 1)) == 0) names.push_back(name);
    }
    for (const std::string &n : names) nivoTableAdd(&t, n.c_str());
    EXPECT_EQ(nivoTableCount(&t), (int)names.size());
    // Single entries at random in a half-empty index: a few dozen at worst.
    EXPECT_LE(nivoTableLongestProbe(&t), (int)names.size() / 8);
    for (const std::string &n : names) ASSERT_NE(nivoTableFind(&t, n.c_str()), nullptr) << n;
    nivoTableFree(&t);
}

TEST(TableFloodNames, TheStatisticIsZeroWithoutAnIndex) {
    Table t;
    nivoTableInit(&t, sizeof(Item), TABLE_PLAIN);
    nivoTableAdd(&t, 0);
    EXPECT_EQ(nivoTableLongestProbe(&t), 0);
    EXPECT_EQ(nivoTableMeanProbe(&t), 0.0);
    EXPECT_EQ(nivoTableLongestProbe(nullptr), 0);
    EXPECT_EQ(nivoTableMeanProbe(nullptr), 0.0);
    nivoTableFree(&t);
    // An integer table whose keys were all removed has nothing to look up.
    nivoTableInit(&t, sizeof(Item), TABLE_INT_KEY);
    nivoTableAdd(&t, 1);
    nivoTableRemove(&t, 1);
    EXPECT_EQ(nivoTableLongestProbe(&t), 0);
    EXPECT_EQ(nivoTableMeanProbe(&t), 0.0);
    nivoTableFree(&t);
}

} // namespace
