/*
 * Tests three keyed containers of fixed capacity: times told per key, typed values per key, and
 * lists of script ids filed by name. They share one rule: a key already present is accepted even
 * when the container is full, while a new one is then refused and leaves no trace. The first two
 * live in local objects, but the script id registry is global, so its test resets it at both ends.
 */
#include <gtest/gtest.h>

#include "engine/world/keyed_values.h"
#include "engine/world/named_times.h"
#include "engine/world/script_id_registry.h"

namespace {

TEST(NamedTimeStore, ATellingReplacesItsKeysTimeAndAFullStoreRefusesANewKey) {
    NamedTimeStore store;
    EXPECT_EQ(NamedTimeStore::Find(&store, 0), nullptr) << "an empty store holds no key, not even 0";
    ASSERT_TRUE(NamedTimeStore::Tell(&store, 0xa, 0x1, 10));
    ASSERT_TRUE(NamedTimeStore::Tell(&store, 0xa, 0x2, 20));
    const NamedTimeStore::Entry* entry = NamedTimeStore::Find(&store, 0xa);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->time, 20);
    EXPECT_EQ(entry->valueType, 0x2u);
    EXPECT_EQ(store.count, 1);
    // Together with 0xa, the keys 1 to kCapacity - 1 fill the store exactly. This needs a
    // kCapacity of at most 10, since a larger one would make the loop meet 0xa again and leave a
    // slot free.
    for (uint64_t key = 1; key < NamedTimeStore::kCapacity; ++key)
        ASSERT_TRUE(NamedTimeStore::Tell(&store, key, 0, 1));
    EXPECT_FALSE(NamedTimeStore::Tell(&store, 0xff, 0, 1));
    EXPECT_EQ(NamedTimeStore::Find(&store, 0xff), nullptr);
    EXPECT_TRUE(NamedTimeStore::Tell(&store, 0xa, 0x3, 30)) << "a known key still takes its time";
    // The sum is two tellings of 0xa, kCapacity - 1 from the loop and the last one for 0xa; the
    // refused telling of 0xff is not counted.
    EXPECT_EQ(store.tellings, 2u + NamedTimeStore::kCapacity - 1 + 1);
    NamedTimeStore::Step(&store, 40, 3, -1);
    EXPECT_EQ(store.steps, 1u);
    EXPECT_EQ(store.stepTime, 40);
    EXPECT_EQ(store.stepMode, 3);
    EXPECT_EQ(store.stepLevel, -1);
}

TEST(EntityKeyedValues, AWordKeepsItsEightBytesAndTypeAndTheKeysStayInOrder) {
    EntityKeyedValues values;
    ASSERT_TRUE(EntityKeyedValues::Set(&values, 0x30, 1));
    // Keys are set as 0x30, 0x10, 0x20 but must be stored in ascending order, so each insertion
    // here has to move the larger key along.
    ASSERT_TRUE(EntityKeyedValues::SetWord(&values, 0x10, 0x0102030405060708, 8));
    ASSERT_TRUE(EntityKeyedValues::SetWord(&values, 0x20, 0, 8));
    EXPECT_EQ(values.entries[0].key, 0x10u);
    EXPECT_EQ(values.entries[1].key, 0x20u);
    EXPECT_EQ(values.entries[2].key, 0x30u);
    uint64_t word = 0;
    ASSERT_TRUE(EntityKeyedValues::GetWord(&values, 0x10, &word));
    EXPECT_EQ(word, 0x0102030405060708u);
    EXPECT_EQ(values.entries[0].type, 8);
    EXPECT_TRUE(EntityKeyedValues::IsTrue(&values, 0x30)) << "the flag is untouched";
    EXPECT_FALSE(EntityKeyedValues::IsTrue(&values, 0x20));
    EXPECT_FALSE(EntityKeyedValues::GetWord(&values, 0x40, &word));
    // Keys from 0x100 upwards cannot meet the three already set, so each pass adds an entry and
    // the loop ends when the store is full.
    for (uint64_t key = 0x100; values.count < EntityKeyedValues::kCapacity; ++key)
        ASSERT_TRUE(EntityKeyedValues::SetWord(&values, key, key, 8));
    EXPECT_FALSE(EntityKeyedValues::SetWord(&values, 0x5, 1, 8)) << "full";
    EXPECT_TRUE(EntityKeyedValues::SetWord(&values, 0x10, 2, 8)) << "a known key is rewritten";
}

TEST(ScriptIdRegistry, AListTakesAnIdOnceAndTheRegistryKeepsOneListAName) {
    ScriptIdRegistry::Reset();
    ScriptIdList* list = ScriptIdRegistry::Add(0x77, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ScriptIdRegistry::Add(0x77, 0x5), list) << "the list there, its own key kept";
    EXPECT_EQ(list->ownKey, 0u);
    EXPECT_TRUE(ScriptIdRegistry::AddId(list, 4));
    EXPECT_TRUE(ScriptIdRegistry::AddId(list, 4));
    EXPECT_EQ(list->count, 1);
    // Ids from 100 upwards avoid 4, which is listed, and 5, which must still be new when it is
    // refused.
    for (int64_t id = 100; list->count < ScriptIdList::kCapacity; ++id)
        ASSERT_TRUE(ScriptIdRegistry::AddId(list, id));
    EXPECT_FALSE(ScriptIdRegistry::AddId(list, 5));
    EXPECT_TRUE(ScriptIdRegistry::Contains(0x77, 4));
    EXPECT_FALSE(ScriptIdRegistry::Contains(0x77, 5)) << "refused, so not listed";
    EXPECT_FALSE(ScriptIdRegistry::Contains(0x78, 4));
    // The list named 0x77 already takes one place, so kCapacity - 1 further names fill the
    // registry. That holds while kCapacity does not exceed 0x77, as the loop would otherwise
    // repeat that name.
    for (uint64_t name = 1; name < ScriptIdRegistry::kCapacity; ++name)
        ASSERT_NE(ScriptIdRegistry::Add(name, 0), nullptr);
    EXPECT_EQ(ScriptIdRegistry::Add(0x999, 0), nullptr);
    ScriptIdRegistry::Reset();
    EXPECT_EQ(ScriptIdRegistry::Find(0x77), nullptr);
}

}  // namespace
