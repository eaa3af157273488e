/*
 * Exercises a fixed-capacity table whose entries are found by a predicate, first on one thread
 * through filling, replacing, removing and clearing, then with four threads updating the same two
 * entries.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/sync/locked_table.h"

namespace {

struct Entry {
    int32_t key;
    int32_t value;
};

auto Key(int32_t key) {
    return [key](const Entry& entry) { return entry.key == key; };
}

// Returns -1 when no entry matches, because With then never runs the callback; stored values must
// differ from -1.
int32_t ValueOf(LockedTable<Entry, 3>& table, int32_t key) {
    int32_t value = -1;
    table.With(Key(key), [&](const Entry& entry) { value = entry.value; });
    return value;
}

TEST(LockedTableTest, PutReplacesRemoveMovesTheLastIntoThePlaceAndAFullTableRefusesOnlyNewEntries) {
    LockedTable<Entry, 3> table;
    EXPECT_FALSE(table.With(Key(1), [](Entry&) {}));
    EXPECT_TRUE(table.Put(Key(1), {1, 10}));
    EXPECT_TRUE(table.Put(Key(2), {2, 20}));
    EXPECT_TRUE(table.Put(Key(3), {3, 30}));
    EXPECT_FALSE(table.Put(Key(4), {4, 40})) << "full";
    EXPECT_TRUE(table.Put(Key(2), {2, 21})) << "a known key is replaced in place";
    EXPECT_EQ(ValueOf(table, 2), 21);
    EXPECT_TRUE(table.With(Key(2), [](Entry& entry) { entry.value = 22; }));
    EXPECT_EQ(ValueOf(table, 2), 22) << "the use runs on the table's own entry";

    // Key 1 went in first, so its removal leaves a gap ahead of the others; key 3, the last, must
    // still be found.
    table.Remove(Key(1));
    EXPECT_EQ(ValueOf(table, 1), -1);
    EXPECT_EQ(ValueOf(table, 3), 30);
    EXPECT_TRUE(table.Put(Key(4), {4, 40})) << "room again";
    // Removing an absent key must leave the rest alone.
    table.Remove(Key(9));
    EXPECT_EQ(ValueOf(table, 4), 40);

    table.Clear();
    for (int32_t key : {2, 3, 4}) EXPECT_EQ(ValueOf(table, key), -1);
}

TEST(LockedTableTest, UpsertsFromManyThreadsLoseNoUpdate) {
    LockedTable<Entry, 8> table;
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // The first upsert of a key stores 1 and later ones add 1, so a value equals its
            // number of upserts: 4 threads times 500 gives 2000 per key.
            for (int32_t i = 0; i < 1000; ++i)
                table.Upsert(Key(i % 2), [](Entry& entry) { ++entry.value; }, {i % 2, 1});
        });
    for (std::thread& thread : threads) thread.join();
    int32_t total = 0;
    for (int32_t key : {0, 1}) table.With(Key(key), [&](const Entry& entry) { total += entry.value; });
    EXPECT_EQ(total, 4000);
}

}  // namespace
