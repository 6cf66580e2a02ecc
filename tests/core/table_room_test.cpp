// The keyed table's room: a reserve taken ahead of the adds, given back by a
// trim, and the dense run that keeps no slot array. The capacity, the slots
// and every element read exactly as without them.
#include "core/table.h"

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

namespace {

struct Item {
    int value;
    char tag[12];
};

struct TableRoom : ::testing::Test {
    Table t{};
    void SetUp() override { ASSERT_EQ(nivoTableInit(&t, sizeof(Item), TABLE_INT_KEY), 1); }
    void TearDown() override { nivoTableFree(&t); }
    Item *add(int key) {
        Item *it = (Item *)nivoTableAdd(&t, key);
        EXPECT_NE(it, nullptr);
        if (!it) return nullptr;
        // A slot used for the first time hands out zero bytes.
        static const Item zero{};
        if (nivoTableFind(&t, key) == it && memcmp(it, &zero, sizeof zero) != 0 && it->value != key)
            ADD_FAILURE() << "key " << key << " got bytes it never had";
        it->value = key;
        return it;
    }
    // Every key where it was added, by find, slot and walk.
    void expectKeys(const std::vector<int> &keys) {
        ASSERT_EQ(nivoTableCount(&t), (int)keys.size());
        for (size_t i = 0; i < keys.size(); i++) {
            Item *it = (Item *)nivoTableFind(&t, keys[i]);
            ASSERT_NE(it, nullptr) << keys[i];
            EXPECT_EQ(it->value, keys[i]);
            EXPECT_EQ(nivoTableIndexOf(&t, keys[i], 0), (int)i);
            EXPECT_EQ(nivoTableGetAt(&t, (int)i, 0), it);
        }
        TableKey key;
        size_t walked = 0;
        for (void *e = nivoTableFirst(&t, &key); e; e = nivoTableNext(&t, &key), walked++) {
            ASSERT_LT(walked, keys.size());
            EXPECT_EQ(key.key, keys[walked]);
        }
        EXPECT_EQ(walked, keys.size());
    }
};

TEST_F(TableRoom, ReserveKeepsCapacityAndMovesNothingWhileItLasts) {
    ASSERT_EQ(nivoTableReserve(&t, 1000), 1);
    EXPECT_EQ(t.room, 1024) << "room for the capacity that 1,000 elements reach";
    EXPECT_EQ(t.capacity, 0) << "a reserve adds no slot";
    EXPECT_EQ(nivoTableCount(&t), 0);
    EXPECT_EQ(nivoTableGetAt(&t, 0, 0), nullptr);
    std::vector<int> keys;
    Item *first = add(1);
    keys.push_back(1);
    EXPECT_EQ(t.capacity, 16);
    for (int k = 2; k <= 1000; k++) add(k), keys.push_back(k);
    EXPECT_EQ(t.capacity, 1024) << "the capacity doubles as without the reserve";
    EXPECT_EQ(nivoTableFind(&t, 1), first) << "growing within the room moves nothing";
    expectKeys(keys);
    add(1001), add(1002);
    keys.push_back(1001), keys.push_back(1002);
    expectKeys(keys);
}

TEST_F(TableRoom, TrimGivesBackTheRoomAndAddsGoOn) {
    ASSERT_EQ(nivoTableReserve(&t, 5000), 1);
    std::vector<int> keys;
    for (int k = 10; k < 110; k++) add(k), keys.push_back(k);
    ASSERT_EQ(nivoTableTrim(&t), 1);
    EXPECT_EQ(t.room, t.capacity);
    EXPECT_EQ(t.capacity, 128);
    expectKeys(keys);
    // Past the capacity the table grows as ever, new elements zero.
    for (int k = 110; k < 300; k++) add(k), keys.push_back(k);
    EXPECT_EQ(t.capacity, 512);
    expectKeys(keys);
}

TEST_F(TableRoom, TrimOfAnUnusedReserveLeavesNoStorage) {
    ASSERT_EQ(nivoTableReserve(&t, 64), 1);
    ASSERT_EQ(nivoTableTrim(&t), 1);
    EXPECT_EQ(t.elements, nullptr);
    EXPECT_EQ(t.room, 0);
    add(3);
    expectKeys({3});
}

TEST_F(TableRoom, ReserveOfAFilledTableKeepsItsElementsAndSlots) {
    std::vector<int> keys;
    for (int k = 1; k <= 20; k++) add(k), keys.push_back(k);
    add(40), keys.push_back(40); // the run ends: the slots are kept from here on
    ASSERT_EQ(t.dense, 0);
    ASSERT_EQ(nivoTableReserve(&t, 3000), 1);
    EXPECT_EQ(t.capacity, 32);
    expectKeys(keys);
    for (int k = 41; k < 2000; k++) add(k), keys.push_back(k);
    expectKeys(keys);
    EXPECT_EQ(nivoTableReserve(&t, 10), 1) << "a smaller reserve changes nothing";
    expectKeys(keys);
}

// A dense run keeps no slot array; when it ends, by a key out of the run or
// a remove, the slots it implied are made and every key stays in its slot.
TEST_F(TableRoom, DenseRunHasNoSlotsUntilItEnds) {
    std::vector<int> keys;
    for (int k = 500; k < 540; k++) add(k), keys.push_back(k);
    EXPECT_EQ(t.slots, nullptr);
    expectKeys(keys);
    add(7), keys.push_back(7);
    EXPECT_NE(t.slots, nullptr);
    expectKeys(keys);

    Table u;
    nivoTableInit(&u, sizeof(Item), TABLE_INT_KEY);
    for (int k = 1; k <= 30; k++) ((Item *)nivoTableAdd(&u, k))->value = k;
    ASSERT_EQ(u.slots, nullptr);
    ASSERT_EQ(nivoTableRemove(&u, 3), 1);
    EXPECT_NE(u.slots, nullptr);
    EXPECT_EQ(nivoTableFind(&u, 3), nullptr);
    EXPECT_EQ(nivoTableIndexOf(&u, 30, 0), 29);
    Item *again = (Item *)nivoTableAdd(&u, 99);
    EXPECT_EQ(nivoTableIndexOf(&u, 99, 0), 2) << "the freed slot is taken first";
    EXPECT_EQ(again->value, 3) << "with the removed element's bytes";
    nivoTableFree(&u);
}

TEST_F(TableRoom, CopyOfADenseReservedTable) {
    ASSERT_EQ(nivoTableReserve(&t, 200), 1);
    for (int k = 1; k <= 50; k++) add(k);
    Table c;
    ASSERT_EQ(nivoTableCopy(&t, &c), 1);
    EXPECT_EQ(c.capacity, 64);
    EXPECT_EQ(nivoTableCount(&c), 50);
    for (int k = 1; k <= 50; k++) EXPECT_EQ(((Item *)nivoTableFind(&c, k))->value, k);
    for (int k = 51; k <= 70; k++) ((Item *)nivoTableAdd(&c, k))->value = k;
    EXPECT_EQ(((Item *)nivoTableFind(&c, 70))->value, 70);
    EXPECT_EQ(nivoTableFind(&t, 70), nullptr);
    nivoTableFree(&c);
}

TEST(TableRoomRefusals, UnusableTables) {
    EXPECT_EQ(nivoTableReserve(nullptr, 10), 0);
    EXPECT_EQ(nivoTableTrim(nullptr), 0);
    Table t{};
    EXPECT_EQ(nivoTableReserve(&t, 10), 0) << "not initialised";
    nivoTableInit(&t, 4, TABLE_NAME_KEY);
    ASSERT_EQ(nivoTableReserve(&t, 100), 1);
    EXPECT_EQ(nivoTableFind(&t, "a"), nullptr);
    EXPECT_NE(nivoTableAdd(&t, "a"), nullptr);
    EXPECT_EQ(t.capacity, 16);
    nivoTableFree(&t);
}

} // namespace
