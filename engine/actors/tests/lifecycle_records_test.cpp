/*
 * Fills the record and marker lists to capacity, checks that one more is refused and reads entries
 * back by index. Both lists are shared by the whole process, so the fixture empties them after
 * each test and the tests count from zero.
 */
#include "engine/actors/lifecycle_records.h"

#include <gtest/gtest.h>

namespace {

LifecycleRecord Keyed(uint64_t key) {
    LifecycleRecord record;
    record.key = key;
    return record;
}

class LifecycleRecordsTest : public ::testing::Test {
protected:
    void TearDown() override {
        LifecycleRecords::Reset();
        LifecycleMarkers::Reset();
    }
};

TEST_F(LifecycleRecordsTest, TheServiceKeepsRecordsInOrderAndRefusesWhenFull) {
    for (int32_t i = 0; i < LifecycleRecords::kCapacity; ++i) {
        ASSERT_TRUE(LifecycleRecords::Accepts());
        // Keys start at 1, so index i holds key i + 1 and the last index must answer kCapacity.
        ASSERT_TRUE(LifecycleRecords::Register(Keyed(static_cast<uint64_t>(i + 1))));
    }
    EXPECT_FALSE(LifecycleRecords::Accepts());
    EXPECT_FALSE(LifecycleRecords::Register(Keyed(99)));
    EXPECT_EQ(LifecycleRecords::Count(), LifecycleRecords::kCapacity);
    LifecycleRecord out = Keyed(7);
    ASSERT_TRUE(LifecycleRecords::At(LifecycleRecords::kCapacity - 1, &out));
    EXPECT_EQ(out.key, static_cast<uint64_t>(LifecycleRecords::kCapacity));
    // The read above left kCapacity in out; a known 7 shows whether a refused At writes to it.
    out.key = 7;
    EXPECT_FALSE(LifecycleRecords::At(LifecycleRecords::kCapacity, &out));
    EXPECT_FALSE(LifecycleRecords::At(-1, &out));
    EXPECT_EQ(out.key, 7u) << "untouched past the count";
    ASSERT_TRUE(LifecycleRecords::At(0, &out));
    EXPECT_EQ(out.key, 1u);
    LifecycleRecords::Reset();
    EXPECT_EQ(LifecycleRecords::Count(), 0);
    EXPECT_TRUE(LifecycleRecords::Accepts());
}

TEST_F(LifecycleRecordsTest, MarkersTakeTheNextIndexUntilEveryPlaceIsTaken) {
    LifecycleMarker marker;
    marker.resource = 0x44;
    for (int32_t i = 0; i < LifecycleMarkers::kCapacity; ++i) ASSERT_EQ(LifecycleMarkers::Place(marker), i);
    EXPECT_EQ(LifecycleMarkers::Place(marker), LifecycleMarkers::kRefused);
    EXPECT_EQ(LifecycleMarkers::Count(), LifecycleMarkers::kCapacity);
    LifecycleMarker out;
    ASSERT_TRUE(LifecycleMarkers::At(0, &out));
    EXPECT_EQ(out.resource, 0x44u);
    EXPECT_FALSE(LifecycleMarkers::At(LifecycleMarkers::kCapacity, &out));
}

TEST_F(LifecycleRecordsTest, TheClockServiceWatchesOnlyRealKeys) {
    const uint64_t keys[] = {1, 0, 3};
    // The count adds up over calls, and a repeated key counts again: {1, 0, 3} gives 2 because the
    // 0 is skipped, then key 1 alone adds 1, making 3.
    LifecycleRecords::WatchKeys(keys, 3);
    LifecycleRecords::WatchKeys(keys, 1);
    EXPECT_EQ(LifecycleRecords::WatchedKeyCount(), 3);
}

}  // namespace
