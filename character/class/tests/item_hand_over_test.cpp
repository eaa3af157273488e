/*
 * Gives, equips and fires items through static calls on Character and checks what those calls
 * leave behind. The fixture builds a character with a component table and an equipment component,
 * and tests swap table parts in and out to reach the refusals. Results are read from giver
 * records, the item handler's fields and shot records. Some of that state lives outside the
 * fixture, so what a test puts there has to be taken out again.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/item_handler.h"
#include "components/table_parts.h"
#include "engine/core/assert.h"
#include "engine/interaction/giver_record.h"
#include "engine/interaction/item_entity.h"
#include "engine/interaction/shot_routines.h"
#include "engine/platform/session.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "entities/base/component_base.h"

namespace {

class ItemHandOverTest : public ::testing::Test {
protected:
    void SetUp() override {
        GiverRecords::Reset();
        ShotRoutines::Reset();
        character.componentTable = CharacterComponentTable::Create();
        table = static_cast<CharacterComponentTable*>(character.componentTable);
        ASSERT_NE(table, nullptr);
        table->equipment = ComponentBase::Create<EquipmentComponent>(&character);
        item.component.itemId = 0x77;
        other.component.itemId = 0x78;
    }
    void TearDown() override {
        SetPlayerCharacter(nullptr);
        // A test may leave a handler that lived on its stack in the table, for instance when an
        // ASSERT ends it early, so the pointer is dropped before the character and its table go.
        table->itemHandler = nullptr;
        GiverRecords::Reset();
        ShotRoutines::Reset();
        Entity::ForgetState(&character);
    }

    ScopedAssertThrow asserts;
    Character character;
    Character player;
    CharacterComponentTable* table = nullptr;
    ItemEntity item;
    ItemEntity other;
};

// A give from the player takes a giver record along; a refused add (the item is held already)
// releases its record, and nothing resolves to nothing given.
TEST_F(ItemHandOverTest, AGiftFromThePlayerKeepsItsGiverOnlyWhileTheAddIsTaken) {
    SetPlayerCharacter(&player);
    LocalPlayerRecord record{};
    record.value = 0x1234;
    SetLocalPlayerRecord(&record);
    ASSERT_TRUE(Character::GiveItem(&character, &item, true, 0));
    EXPECT_EQ(GiverRecords::LiveCount(), 1);
    const GiverRecord* giver = table->equipment->addedGivers[0];
    ASSERT_NE(giver, nullptr);
    EXPECT_EQ(giver->receiver, character.GetHandle());
    EXPECT_EQ(giver->player, player.GetHandle());
    EXPECT_EQ(giver->value, 0x1234);
    EXPECT_FALSE(Character::GiveItem(&character, &item, true, 0)) << "held already";
    EXPECT_EQ(GiverRecords::LiveCount(), 1) << "the refused add's record went back";
    ASSERT_TRUE(Character::GiveItem(&character, &other, false, 0));
    EXPECT_EQ(table->equipment->addedGivers[1], nullptr) << "not from the player";

    EXPECT_FALSE(Character::GiveItem(nullptr, &item, false, 0));
    EXPECT_FALSE(Character::GiveItem(&character, nullptr, false, 0));
    // Taking the equipment component out leaves an item with nowhere to go; the live count of 1
    // afterwards shows that even a give from the player then leaves no record behind.
    EquipmentComponent* holder = table->equipment;
    table->equipment = nullptr;
    EXPECT_FALSE(Character::GiveItem(&character, &other, true, 0)) << "no holder";
    EXPECT_EQ(GiverRecords::LiveCount(), 1);
    table->equipment = holder;  // the table frees it
    SetLocalPlayerRecord(nullptr);
}

TEST_F(ItemHandOverTest, AnEquipActivatesByTypeAndARefusedItemActivatesNothing) {
    ItemHandler handler;
    table->itemHandler = &handler;
    // Type 1 sets the flagged field and type 4 the alternate one, while 0, 2 and 3 set neither.
    // The same handler serves all five rounds, so the zeros after type 1 also show that the flag
    // does not linger.
    const struct {
        int32_t type;
        uint8_t flagged;
        uint8_t alternate;
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.type);
        ASSERT_TRUE(Character::EquipItemAs(&character, &item, k.type, 0.5f, true));
        EXPECT_EQ(handler.takenItem, 0x77u);
        EXPECT_EQ(handler.activeFlagged, k.flagged);
        EXPECT_EQ(handler.alternate, k.alternate);
        EXPECT_FLOAT_EQ(handler.activeX, 0.5f);
    }
    // The alternate activation passes false for the value.
    EXPECT_EQ(handler.activeValue, 0);
    handler.mayEquip = 0;
    // The refusal has to come before the handler is changed: the activation count stays put and
    // takenItem keeps 0x77 instead of other's 0x78.
    const uint32_t before = handler.activations;
    EXPECT_FALSE(Character::EquipItemAs(&character, &other, 0, 1.0f, false));
    EXPECT_EQ(handler.activations, before);
    EXPECT_EQ(handler.takenItem, 0x77u);
    EXPECT_FALSE(Character::EquipItemAs(&character, nullptr, 0, 1.0f, false));
    table->itemHandler = nullptr;
    EXPECT_FALSE(Character::EquipItemAs(&character, &item, 0, 1.0f, false)) << "no handler";
}

// The special kind goes to the special routine; every other kind to the general one, whose
// trace takes the segment. The range is the given one, else the item's (or its parent's); a
// shooter shortens it; the rise is capped.
TEST_F(ItemHandOverTest, AShotTakesItsRoutineByKindAndItsRangeFromTheItemWhenNoneIsGiven) {
    // A range of 0 in a record defers to its parent. Fired with 0 as well, the shot falls through
    // own (0) to parent (40), so the segment is 1 * 40 along z and the trace ends at the start's 1
    // plus 40, which is 41.
    const ItemShotRecord parent{40.0f, nullptr};
    const ItemShotRecord own{0.0f, &parent};
    ShotRoutines::SetRecord(&item, &own);
    const Vec4 start{1.0f, 1.0f, 1.0f, 1.0f};
    const Vec4 ahead{0.0f, 0.0f, 1.0f, 0.0f};

    ShotRecord* general = Character::FireItemShot(start, ahead, &item, 0x51, 0.0f, nullptr);
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(general->special, 0);
    EXPECT_FLOAT_EQ(general->segment.z, 40.0f) << "the parent record's range";
    EXPECT_EQ(general->trace.set, 1);
    EXPECT_FLOAT_EQ(general->trace.end.z, 41.0f);

    // The given range of 10 wins over the parent's 40, and the shooter then brings it below 10. No
    // trace is set on this path.
    ShotRecord* special = Character::FireItemShot(start, ahead, &item, 0x496ddfd2391982c0, 10.0f, &character);
    ASSERT_NE(special, nullptr);
    EXPECT_EQ(special->special, 1);
    EXPECT_EQ(special->trace.set, 0);
    EXPECT_EQ(special->shooter, character.GetHandle());
    EXPECT_LT(special->segment.z, 10.0f) << "a shooter's reach is shortened";
    EXPECT_EQ(ShotRoutines::SpecialCount(), 1);
    EXPECT_EQ(ShotRoutines::GeneralCount(), 1);

    const ShotRecord* steep =
        Character::FireItemShot(start, Vec4{0.0f, 1.0f, 0.0f, 0.0f}, &item, 0x51, 100.0f, nullptr);
    EXPECT_LT(steep->segment.y, 100.0f) << "the rise is capped";
    EXPECT_EQ(Character::FireItemShot(start, ahead, nullptr, 0x51, 1.0f, nullptr), nullptr);
    // Both records are locals of this test, so the item's record is taken away before they go out
    // of scope.
    ShotRoutines::SetRecord(&item, nullptr);
}

}  // namespace
