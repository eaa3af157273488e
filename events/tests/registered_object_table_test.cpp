/*
 * Checks the bucketed table that finds an entry by the key of the object it points to, and the
 * lookup of AppState that reads an entry's value and data through it. Entries are added and
 * removed by address and belong to the test.
 */
#include "events/registered_object_table.h"

#include <gtest/gtest.h>

#include "entities/appstate/app_state.h"

namespace {

class RegisteredObjectTableTest : public ::testing::Test {
protected:
    // The entries are locals of each test, so their addresses must not stay in the table for the
    // next one.
    void TearDown() override { RegisteredObjectTable::Reset(); }
};

TEST_F(RegisteredObjectTableTest, EntriesAreFoundByTheirObjectsKeyInEveryBucket) {
    int data[3];
    // Keys 5 and 69 share a bucket; 6 has one of its own.
    FamilyBRegisteredObject objects[3] = {
        {5, &data[0]}, {5 + RegisteredObjectTable::kBucketCount, &data[1]}, {6, &data[2]}};
    // The number in the entry itself is not what Find compares: key 5 leads to the entry that
    // holds 50.
    RegisteredObjectEntry entries[3] = {
        {nullptr, 50, &objects[0]}, {nullptr, 69, &objects[1]}, {nullptr, 60, &objects[2]}};
    for (RegisteredObjectEntry& entry : entries) RegisteredObjectTable::Add(&entry);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(RegisteredObjectTable::Find(objects[i].key), &entries[i]) << i;
    EXPECT_EQ(RegisteredObjectTable::Find(7), nullptr);

    // Taking one entry out of a shared bucket must leave the other one reachable.
    RegisteredObjectTable::Remove(&entries[0]);
    EXPECT_EQ(RegisteredObjectTable::Find(5), nullptr);
    EXPECT_EQ(RegisteredObjectTable::Find(5 + RegisteredObjectTable::kBucketCount), &entries[1]);
    RegisteredObjectTable::Remove(&entries[0]);  // no longer there: nothing happens
    RegisteredObjectTable::Remove(&entries[1]);
    EXPECT_EQ(RegisteredObjectTable::Find(5 + RegisteredObjectTable::kBucketCount), nullptr);
}

// Service 0 finds the value and the data of a registered object through the event service.
TEST_F(RegisteredObjectTableTest, ServiceZeroReadsTheValueAndTheData) {
    int data = 0;
    FamilyBRegisteredObject object = {0x99, &data};
    RegisteredObjectEntry entry = {nullptr, 1234, &object};
    RegisteredObjectTable::Add(&entry);
    AppState app;
    uint64_t value = 0;
    void* found = nullptr;
    EXPECT_EQ(*app.FindRegisteredByKey(&value, 0x99, &found), 1234u);
    EXPECT_EQ(found, &data);
    // A miss overwrites both results of the hit before it, the value with 0 and the data with
    // null.
    EXPECT_EQ(*app.FindRegisteredByKey(&value, 0x98, &found), 0u);
    EXPECT_EQ(found, nullptr);
}

}  // namespace
