/*
 * Checks the lookup in a sorted key table and the store that builds such a table from its records.
 * Records are filed under a key first, and RebuildTable then fills the table with the pointer its
 * callback picks for a record. The tests hold the store to stable record addresses, ascending keys
 * and a table that follows the latest rebuild.
 */
#include "engine/data/keyed_record_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

struct Filed {
    int32_t value = 0;
    int32_t part = 0;
};

TEST(KeyedRecordTable, FindsEveryKeyOfASortedTableAndNothingBetweenOrOutside) {
    const uint64_t keys[] = {3, 9, 10, 0x8000000000000000u, 0xffffffffffffffffu};
    int records[5] = {};
    void* const pointers[] = {&records[0], &records[1], &records[2], &records[3], &records[4]};
    // Searching prefixes of one to five keys covers odd and even table sizes. The missing keys
    // fall below the first key (0), between two keys (4 with 3 and 9) or past the end of the
    // shorter tables.
    for (int32_t count = 1; count <= 5; ++count) {
        SCOPED_TRACE(count);
        const KeyedRecordTable table{count, keys, pointers};
        for (int32_t i = 0; i < count; ++i) EXPECT_EQ(KeyedRecordTable::Find(&table, keys[i]), pointers[i]);
        for (uint64_t missing : {0ull, 4ull, 11ull, 0x7fffffffffffffffull})
            EXPECT_EQ(KeyedRecordTable::Find(&table, missing), nullptr) << missing;
    }
    // Keys compare unsigned: the top bit sorts last, so a signed compare would miss it.
    const KeyedRecordTable table{5, keys, pointers};
    EXPECT_EQ(KeyedRecordTable::Find(&table, 0xffffffffffffffffu), pointers[4]);

    const KeyedRecordTable empty{0, nullptr, nullptr};
    EXPECT_EQ(KeyedRecordTable::Find(&empty, 3), nullptr);
    EXPECT_EQ(KeyedRecordTable::Find(nullptr, 3), nullptr);
}

TEST(KeyedRecordStore, RecordsStayWhereTheyWereFiledAndTheTableFollowsARebuild) {
    KeyedRecordStore<Filed> store;
    EXPECT_EQ(store.Table()->count, 0) << "empty before the first rebuild";
    // This reference is held across all the filing below, so the store must not move its records
    // as it grows.
    Filed& first = store.FindOrAdd(20);
    first.value = 1;
    EXPECT_EQ(store.FindOrAdd(20).value, 1) << "a filed key gives its record back";
    // Keys 21 to 59 add 39 records; with 20 and 5 that makes 41.
    for (uint64_t key = 21; key < 60; ++key) store.FindOrAdd(key).value = static_cast<int32_t>(key);
    store.FindOrAdd(5).value = 5;
    EXPECT_EQ(store.Find(20), &first) << "filing others moves no record";
    EXPECT_EQ(store.Count(), 41);
    EXPECT_EQ(store.Find(4), nullptr);

    // Picking a member that is not at the start of the record tells the callback's pointer apart
    // from the record's own address.
    store.RebuildTable([](Filed& filed) -> void* { return &filed.part; });
    const KeyedRecordTable* table = store.Table();
    ASSERT_EQ(table->count, 41);
    // Strictly ascending keys mean both sorted and free of duplicates, as the lookup needs.
    for (int32_t i = 1; i < table->count; ++i) EXPECT_LT(table->keys[i - 1], table->keys[i]);
    EXPECT_EQ(KeyedRecordTable::Find(table, 20), &first.part) << "the table holds what recordOf gave";
    store.RebuildTable([](Filed& filed) -> void* { return &filed.value; });
    EXPECT_EQ(KeyedRecordTable::Find(store.Table(), 20), &first.value) << "a rebuild replaces every pointer";
    EXPECT_EQ(store.Table()->count, 41);

    std::vector<std::pair<uint64_t, int32_t>> seen;
    store.ForEach([&](uint64_t key, const Filed& filed) { seen.emplace_back(key, filed.value); });
    ASSERT_EQ(seen.size(), 41u);
    // Key 5 was filed last but comes first, so the visit goes by key and not by filing order.
    EXPECT_EQ(seen.front(), (std::pair<uint64_t, int32_t>{5, 5}));
    EXPECT_EQ(seen.back(), (std::pair<uint64_t, int32_t>{59, 59}));

    store.Clear();
    EXPECT_EQ(store.Count(), 0);
    EXPECT_EQ(store.Find(20), nullptr);
    store.RebuildTable([](Filed& filed) -> void* { return &filed; });
    EXPECT_EQ(store.Table()->count, 0);
}

}  // namespace
