/*
 * Submits batches of records, spheres and grids to a VolumeSystem and reads them back, then
 * queries single VolumeTable entries. Each system test gets its own system, reset in SetUp, while
 * the table is one shared object. Reads outside the range give null, whereas bad submissions are
 * failed checks.
 */
#include "engine/render/volume_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/assert.h"
#include "engine/render/volume_table.h"

namespace {

class VolumeSystemTest : public ::testing::Test {
protected:
    void SetUp() override { VolumeSystem::Reset(system_.get()); }

    // Turns a failed check into an AssertionFailure exception, which is what EXPECT_THROW below
    // relies on.
    ScopedAssertThrow assertThrow_;
    std::unique_ptr<VolumeSystem> system_ = std::make_unique<VolumeSystem>();
};

TEST_F(VolumeSystemTest, EachKindKeepsItsLastBatchAndCountsTheRecordsNamingAnObject) {
    // All records start zeroed, and an objectId of 0 means the record names no object and is left
    // out of the totals.
    VolumeRecord records[VolumeSystem::kRecordCapacity] = {};
    records[0].objectId = 4;
    records[3].objectId = 9;
    VolumeSystem::SubmitRecords(system_.get(), VolumeSystem::kGoalKind, records);
    // Changing the caller's array after the first submit also shows that the system keeps a copy:
    // the goal batch still reads 4 below.
    records[0].objectId = 0;
    VolumeSystem::SubmitRecords(system_.get(), VolumeSystem::kLookKind, records);

    EXPECT_EQ(VolumeSystem::GetRecords(system_.get(), VolumeSystem::kGoalKind)[0].objectId, 4u);
    EXPECT_EQ(VolumeSystem::GetRecords(system_.get(), VolumeSystem::kLookKind)[0].objectId, 0u);
    EXPECT_EQ(VolumeSystem::GetRecords(system_.get(), 3), nullptr);
    const VolumeSystem::Totals totals = VolumeSystem::GetTotals(system_.get());
    EXPECT_EQ(totals.goalBatches, 1u);
    // Objects 4 and 9 count for the goal batch. The look batch counts only 9, as its first record
    // was cleared.
    EXPECT_EQ(totals.goalRecords, 2u);
    EXPECT_EQ(totals.lookRecords, 1u);
    EXPECT_THROW(VolumeSystem::SubmitRecords(system_.get(), 3, records), AssertionFailure);
}

TEST_F(VolumeSystemTest, BatchesPastTheirCapacityAreFailedChecksAndNoMoreIsKept) {
    // One sphere more than fits, so the oversized count used below still matches the array it is
    // read from.
    std::vector<Vec4> spheres(VolumeSystem::kSphereCapacity + 1, Vec4{1, 2, 3, 4});
    VolumeSystem::SubmitSpheres(system_.get(), spheres.data(), 2);
    EXPECT_EQ(VolumeSystem::GetSphereCount(system_.get()), 2);
    EXPECT_EQ(VolumeSystem::GetSpheres(system_.get())[1].w, 4.0f);
    EXPECT_THROW(
        VolumeSystem::SubmitSpheres(system_.get(), spheres.data(), VolumeSystem::kSphereCapacity + 1),
        AssertionFailure);

    std::vector<uint8_t> grids(VolumeSystem::kGridRecordSize * 2, 0);
    // Marks the first byte of the second record; reading it back through index 1 shows that grids
    // are spaced kGridRecordSize apart.
    grids[VolumeSystem::kGridRecordSize] = 7;
    VolumeSystem::SubmitGrids(system_.get(), grids.data(), 2);
    ASSERT_EQ(VolumeSystem::GetGridCount(system_.get()), 2);
    EXPECT_EQ(*static_cast<const uint8_t*>(VolumeSystem::GetGrid(system_.get(), 1)), 7);
    EXPECT_EQ(VolumeSystem::GetGrid(system_.get(), 2), nullptr);
    // A negative count fails the check just as one past the capacity does.
    EXPECT_THROW(VolumeSystem::SubmitGrids(system_.get(), grids.data(), -1), AssertionFailure);
}

TEST(VolumeTableTest, AQueryAcceptsAnEntryWithinItsRadiusAndGivesAtMostTheRoomLeft) {
    VolumeTableEntry entry{};
    entry.reach = 5.0f;
    entry.resultCount = 3;
    entry.results[2] = {1, 1, 1, 2};
    Vec4 out[VolumeTableEntry::kResultCapacity];
    // The entry's reach is 5, so a radius of 4 is refused with -1, which is distinct from an
    // accepted entry with no results. A radius equal to the reach is accepted.
    EXPECT_EQ(VolumeTable::Query(&entry, 4.0f, out, 4), -1);
    EXPECT_EQ(VolumeTable::Query(&entry, 5.0f, out, 4), 3);
    EXPECT_EQ(out[2].w, 2.0f);
    // With room for one, only one of the three results is given.
    EXPECT_EQ(VolumeTable::Query(&entry, 5.0f, out, 1), 1);
    entry.resultCount = 200;  // never more than the entry holds
    EXPECT_EQ(VolumeTable::Query(&entry, 5.0f, out, 4), VolumeTableEntry::kResultCapacity);

    // This table is shared by the whole process; the Reset below also leaves it at its defaults
    // for later users.
    VolumeTable* table = GetVolumeTable();
    table->entries[9].word = 1;
    table->header[0] = 0;
    VolumeTable::Reset(table);
    EXPECT_EQ(table->entries[9].word, 0u);
    EXPECT_EQ(table->header[0], VolumeTable::kDefaultHeader[0]);
}

}  // namespace
