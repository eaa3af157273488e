#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "components/table_parts.h"
#include "engine/core/assert.h"
#include "engine/world/activity_postings.h"
#include "engine/world/entity_now.h"
#include "engine/world/name_key_table.h"
#include "engine/world/placement_table.h"
#include "navigation/inventory.h"

namespace {

constexpr GameTime kUnit = GameTime{1} << 32;
constexpr uint64_t kLeaveEvent = 0xf9f4f5e3415d8a14;
constexpr uint64_t kEnterEvent = 0x657681080dd90790;

// A character holding an activity record, and two objects whose tables hear of it.
class ActivityRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlacementTable::ResetRecords();
        ActivityObjects::Reset();
        clock_.now = 100 * kUnit;
        c_.clock = &clock_;
        c_.scriptId = 0x51;
        c_.indexedRecordIndex = ActivityTable::Allocate();
        first_ = {0x1111, &enter_, &leave_, -1.0f, 0, 0};
        second_ = {0x2222, &enter_, &leave_, -1.0f, 0, 0};
        ActivityObjects::Register(&a_, &first_);
        ActivityObjects::Register(&b_, &second_);
    }
    void TearDown() override {
        ActivityObjects::Reset();
        PlacementTable::ResetRecords();
    }
    const ActivityRecord* Record() const { return ActivityTable::Get(c_.indexedRecordIndex); }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{};
    Character c_;
    ActivityTable enter_;
    ActivityTable leave_;
    ActivityObject first_;
    ActivityObject second_;
    int64_t a_ = 0;
    int64_t b_ = 0;
};

TEST_F(ActivityRecordTest, ANewObjectIsEnteredAndTheOldOneLeft) {
    Character::SetIndexedRecordObject(&c_, &a_);
    EXPECT_EQ(Character::GetIndexedRecordObject(&c_), &a_);
    EXPECT_EQ(first_.lastEvent, kEnterEvent);
    EXPECT_EQ(enter_.postings, 1u);
    EXPECT_EQ(enter_.lastValues[0], reinterpret_cast<uintptr_t>(&a_));
    EXPECT_EQ(enter_.lastValues[2], 0x51u) << "the character's script id";
    EXPECT_EQ(Record()->objectKey, 0x1111u);
    EXPECT_FLOAT_EQ(Record()->startTime, 100.0f);
    EXPECT_EQ(Record()->values[0], -1.0f);

    clock_.now = 105 * kUnit;
    ActivityTable::Get(c_.indexedRecordIndex)->values[0] = 3.0f;
    ActivityTable::Get(c_.indexedRecordIndex)->values[1] = 4.0f;
    Character::SetIndexedRecordObject(&c_, &b_);
    EXPECT_EQ(Record()->values[0], -1.0f) << "both values reset on a change of object";
    EXPECT_EQ(Record()->values[1], -1.0f);
    EXPECT_EQ(first_.lastEvent, kLeaveEvent);
    EXPECT_EQ(leave_.postings, 1u);
    EXPECT_EQ(second_.lastEvent, kEnterEvent);
    EXPECT_FLOAT_EQ(Record()->startTime, 105.0f);
    EXPECT_NE(*Character::GetActivityValue(&c_), 0u);
}

TEST_F(ActivityRecordTest, TheSameObjectOnlyRefreshesItsKeys) {
    Character::SetIndexedRecordObject(&c_, &a_);
    ActivityTable::Get(c_.indexedRecordIndex)->values[0] = 3.0f;
    clock_.now = 200 * kUnit;
    Character::SetIndexedRecordObject(&c_, &a_);
    EXPECT_EQ(enter_.postings, 1u) << "no second notice";
    EXPECT_EQ(leave_.postings, 0u);
    EXPECT_EQ(Record()->values[0], 3.0f) << "the values stay";
    EXPECT_FLOAT_EQ(Record()->startTime, 100.0f) << "the key did not change";
    first_.key = 0x3333;
    Character::SetIndexedRecordObject(&c_, &a_);
    EXPECT_FLOAT_EQ(Record()->startTime, 200.0f) << "a new key restarts the time";
}

TEST_F(ActivityRecordTest, ClearingLeavesTheObjectAndUnsetsTheStart) {
    Character::SetIndexedRecordObject(&c_, &a_);
    Character::SetIndexedRecordObject(&c_, nullptr);
    EXPECT_EQ(first_.lastEvent, kLeaveEvent);
    EXPECT_EQ(leave_.postings, 1u);
    EXPECT_EQ(Record()->object, nullptr);
    EXPECT_EQ(Record()->objectKey, 0u);
    EXPECT_FLOAT_EQ(Record()->startTime, static_cast<float>(TimeToSeconds(kNeverTime)));
    EXPECT_EQ(Character::GetActivityValue(&c_), nullptr);
}

TEST_F(ActivityRecordTest, WithoutARecordOnlyTheCharactersObjectChanges) {
    Character::ReleaseIndexedRecord(&c_, false);
    EXPECT_EQ(c_.indexedRecordIndex, -1);
    Character::SetIndexedRecordObject(&c_, &a_);
    EXPECT_EQ(c_.indexedRecordObject, &a_);
    EXPECT_EQ(Character::GetIndexedRecordObject(&c_), nullptr);
    EXPECT_EQ(enter_.postings, 0u);
    Character::ReleaseIndexedRecord(&c_, true);  // nothing left to release
    EXPECT_EQ(c_.indexedRecordIndex, -1);
    EXPECT_EQ(ActivityTable::Allocate(), 0) << "the freed entry is handed out again";
}

TEST_F(ActivityRecordTest, AnActivityKeyMustNameAGroupAndDiffer) {
    static const uint64_t keys[] = {0x10, 0x20};
    static const int group = 0;
    static const void* const records[] = {&group, &group};
    static const NameKeyTable table{2, keys, records};
    NameRegistry::RegisterTable(0x89c3b07b545891f, &table);
    Character::SetActivityKey(&c_, 0x30);
    EXPECT_EQ(c_.activityKey, 0u) << "no group for the key";
    Character::SetActivityKey(&c_, 0x10);
    EXPECT_EQ(c_.activityKey, 0x10u);
    EXPECT_EQ(Record()->name.key, 0x10u);
    ActivityTable::ReleaseName(&ActivityTable::Get(c_.indexedRecordIndex)->name);
    Character::SetActivityKey(&c_, 0x10);
    EXPECT_EQ(Record()->name.key, 0u) << "the current key does nothing, though the record changed";
    NameRegistry::RegisterTable(0x89c3b07b545891f, nullptr);
}

class EquippedTable : public CharacterComponentTable {
public:
    EquipmentComponent* GetEquipmentComponent() const override { return equipment; }
    EquipmentComponent* equipment = nullptr;
};

TEST_F(ActivityRecordTest, TheEquipModeSelectsItsKindsItem) {
    EquippedTable table;
    EquipmentComponent equipment;
    table.equipment = &equipment;
    c_.componentTable = &table;
    c_.inventory = new Inventory;
    Inventory::AddNewItem(c_.inventory, 0x44, false);
    struct Case {
        int32_t mode;
        uint32_t mask;
        int32_t state;
        uint64_t assigned;
    };
    for (const Case& c : {Case{1, 1, 0, 0}, Case{2, 2, 1, 0x44}, Case{3, 4, 0, 0}, Case{7, 0, 9, 0}}) {
        c_.equipMode = c.mode;
        equipment.SetState(9, false, false, 0.0f, 0);
        equipment.AssignItem(0);
        EXPECT_EQ(Character::GetEquipModeMask(&c_), c.mask) << c.mode;
        EXPECT_EQ(Character::SelectEquipItem(&c_, 0), &equipment) << c.mode;
        EXPECT_EQ(equipment.GetState(), c.state) << c.mode;
        EXPECT_EQ(equipment.assignedItem, c.assigned) << c.mode;
        EXPECT_EQ(equipment.lastImmediate, 0) << c.mode;
    }
    Inventory::Release(c_.inventory);
    c_.inventory = nullptr;
    c_.componentTable = nullptr;
}

}  // namespace
