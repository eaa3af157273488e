/*
 * Checks the bookkeeping of three tables: resetting actor records, replacing a handle throughout
 * the relation records, and handing out coordinator slots. The engine mode flag and the
 * coordinator registry are shared by the whole process, so the fixture restores both after each
 * test.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/assert.h"
#include "engine/core/game_time.h"
#include "engine/world/entity_state.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/knowledge_tables.h"

namespace {

class KnowledgeTablesTest : public ::testing::Test {
protected:
    void TearDown() override {
        EngineModeFlag = 0;
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    }

    ScopedAssertThrow assertThrow_;
};

TEST_F(KnowledgeTablesTest, ActorRecordResetEmptiesBothHalvesUnlessTheEngineModeIsSet) {
    auto table = std::make_unique<ActorRecordTable>();
    for (ActorRecordHalf& half : table->halves) {
        // Values other than the reset ones, -1 and kNeverTime, so that a skipped reset can be told
        // from a completed one.
        half.index = 3;
        half.blocks[7].stamps[31] = 5;
    }
    EngineModeFlag = 1;
    ActorRecordTable::Reset(table.get());
    EXPECT_EQ(table->halves[1].index, 3);
    EXPECT_EQ(table->halves[1].blocks[7].stamps[31], 5);

    EngineModeFlag = 0;
    ActorRecordTable::Reset(table.get());
    for (const ActorRecordHalf& half : table->halves) {
        EXPECT_EQ(half.index, -1);
        for (const ActorRecordBlock& block : half.blocks) {
            for (int64_t stamp : block.stamps) ASSERT_EQ(stamp, kNeverTime);
        }
    }
}

TEST_F(KnowledgeTablesTest, RelationTableReplacesTheOldHandleInEveryLiveRecordOnly) {
    auto table = std::make_unique<RelationTable>();
    // A made-up address, not a real slot. The three handles share it and differ only in their
    // second value, so a replacement that compared slots alone would also change the unrelated
    // handle.
    HandleSlot* slot = reinterpret_cast<HandleSlot*>(0x40);
    const EntityHandle oldHandle{slot, 7};
    const EntityHandle newHandle{slot, 8};
    const EntityHandle other{slot, 9};
    IndexedHandle key;
    SharedSubjectRecord* aboutOld = RelationTable::CreateRecord(table.get(), oldHandle, &key);
    SharedSubjectRecord* aboutOther = RelationTable::CreateRecord(table.get(), other, &key);
    // Puts the old handle in the second field of a record about someone else, to show that both
    // fields are searched.
    aboutOther->second = oldHandle;
    SharedSubjectRecord* freed = RelationTable::CreateRecord(table.get(), oldHandle, &key);
    // Clears only the occupancy bit; the record still holds the old handle, which must survive the
    // replacement.
    table->occupied.reset(static_cast<size_t>(freed->slot));  // a free slot is not a record

    RelationTable::ReplaceHandle(table.get(), newHandle, oldHandle);
    EXPECT_EQ(aboutOld->subject, newHandle);
    EXPECT_EQ(aboutOther->subject, other);
    EXPECT_EQ(aboutOther->second, newHandle);
    EXPECT_EQ(freed->subject, oldHandle);
}

TEST_F(KnowledgeTablesTest, CoordinatorRegistryTakesTheLowestFreeSlotUntilFull) {
    CoordinatorRegistry* registry = GetCoordinatorRegistry();
    ActorCoordinator coordinator;
    for (int32_t i = 0; i < CoordinatorRegistry::kCapacity; ++i) {
        // One coordinator may be added repeatedly and takes a new slot each time, so a single
        // object fills the registry.
        ASSERT_EQ(CoordinatorRegistry::Add(registry, &coordinator), i);
    }
    EXPECT_EQ(CoordinatorRegistry::Add(registry, &coordinator), -1);

    // Frees slot 5 in an otherwise full registry, so the next Add must return 5.
    registry->occupancy &= ~(uint64_t{1} << 5);
    EXPECT_EQ(CoordinatorRegistry::Add(registry, &coordinator), 5);
}

}  // namespace
