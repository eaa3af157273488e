/*
 * Runs the start-up registration once on emptied registries and checks which records land in which
 * registry, and in what order the flags and reset objects are touched.
 */
#include "entities/types/startup_records.h"

#include <gtest/gtest.h>

#include "engine/startup/startup_registries.h"
#include "engine/world/world.h"

namespace {

TEST(StartupRecords, HandTheFourRecordsAndResetTheObjectsInOrder) {
    ResetStartupRegistries();
    int profile = 1;
    int contentB = 2;
    NameRegistry::Register(kStartupRecordProfile, &profile);
    NameRegistry::Register(kStartupRecordContentB, &contentB);
    // Starts at 1 so that the order shows: the first reset object must still see 1 and the second
    // 0.
    GetStartupFlags()->second = 1;

    RegisterStartupRecords();
    const StartupRegistry* content = GetStartupRegistryA();
    // Names with nothing registered keep their place with a null record, so the count is 3
    // although only one content record exists.
    ASSERT_EQ(content->count, 3);
    EXPECT_EQ(content->keys[0], kStartupRecordContentA);
    EXPECT_EQ(content->records[0], nullptr) << "nothing registered under it";
    EXPECT_EQ(StartupRegistry::Find(content, kStartupRecordContentB), &contentB);
    EXPECT_EQ(content->keys[2], kStartupRecordContentC);
    EXPECT_EQ(GetStartupRegistryB()->count, 1);
    EXPECT_EQ(StartupRegistry::Find(GetStartupRegistryB(), kStartupRecordProfile), &profile);
    EXPECT_EQ(GetStartupFlags()->first, 1);
    // The second flag is cleared between the two resets.
    EXPECT_EQ(GetStartupResetObject(0)->secondFlagAtReset, 1);
    EXPECT_EQ(GetStartupResetObject(1)->secondFlagAtReset, 0);
    EXPECT_EQ(GetStartupResetObject(0)->resets, 1);
    EXPECT_EQ(*GetStartupInitCount(0), 1);
    EXPECT_EQ(*GetStartupInitCount(1), 1);

    // The registry holds addresses of this test's locals, so both names go before the function
    // returns.
    NameRegistry::Unregister(kStartupRecordProfile);
    NameRegistry::Unregister(kStartupRecordContentB);
    ResetStartupRegistries();
}

}  // namespace
