/*
 * Checks how a character passes a clear, a flag, a notice or a spawn value on to its inventory
 * items and to the entities it refers to. The fixture gives one character two items, each test
 * acts through a static Character function, and the outcome is read back from fields on the items
 * and from the records Entity keeps for a character or entity. Entities a test links to the
 * character are locals that die before it, so the links are emptied at the end of the test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "character/class/character.h"
#include "engine/bodies/parts_component.h"
#include "engine/core/assert.h"
#include "engine/interaction/item_entity.h"
#include "engine/world/entity_notices.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "navigation/inventory.h"

namespace {

// A character carrying two items, the first with parts.
class CharacterItemNotices : public ::testing::Test {
protected:
    void SetUp() override {
        c_.inventory = new Inventory;
        Inventory::AddNewItem(c_.inventory, 10, false);
        Inventory::AddNewItem(c_.inventory, 20, false);
        // Only item 0 gets parts, so one call can be compared on an item with parts and one
        // without. The item just points at the fixture's member, and the inventory is released in
        // TearDown while that member still exists.
        Item(0)->parts = &parts_;
    }
    void TearDown() override {
        Inventory::Release(c_.inventory);
        // Set to null because the character's destructor also releases its inventory and runs
        // later, with the fixture's members.
        c_.inventory = nullptr;
        Entity::ForgetState(&c_);
    }
    InventoryItem* Item(int32_t i) { return Inventory::GetItem(c_.inventory, i); }

    ScopedAssertThrow assertThrow_;
    Character c_;
    PartsComponent parts_{};
};

TEST_F(CharacterItemNotices, NamedStatesAreClearedOnTheCharacterAndEveryItem) {
    Entity::SetNamedState(&c_, 0, true);
    Entity::SetNamedState(&c_, 1, true);
    // The items start from different patterns, so the zeros below show that the field is emptied,
    // not just the one bit they share.
    Item(0)->namedStates = 0x03;
    Item(1)->namedStates = 0x02;
    Character::ClearNamedStates(&c_);
    EXPECT_FALSE(Entity::HasNamedState(&c_, 0));
    EXPECT_FALSE(Entity::HasNamedState(&c_, 1));
    EXPECT_EQ(Item(0)->namedStates, 0);
    EXPECT_EQ(Item(1)->namedStates, 0);
}

TEST_F(CharacterItemNotices, ThePartFlagFollowsOnAndOnlyASetMarksTheObjects) {
    Character::SetInventoryItemsFlag(&c_, true);
    EXPECT_EQ(parts_.flags, PartsComponent::kHeldItemParts);
    EXPECT_EQ(Item(0)->objectFlags, InventoryItem::kObjectMarked);
    EXPECT_EQ(Item(1)->objectFlags, InventoryItem::kObjectMarked) << "an item without parts is marked too";
    Character::SetInventoryItemsFlag(&c_, false);
    EXPECT_EQ(parts_.flags, 0u);
    EXPECT_EQ(Item(1)->objectFlags, InventoryItem::kObjectMarked) << "clearing leaves the mark";
}

TEST_F(CharacterItemNotices, TheIdsStopAtTheMaximum) {
    uint64_t ids[4] = {};
    // Starts at -1 so that the 2 expected below must have been written by the call.
    int32_t count = -1;
    EXPECT_EQ(Character::CollectInventoryItemIds(&c_, ids, &count, 4), 2);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(ids[0], 10u);
    EXPECT_EQ(ids[1], 20u);
    // The first call left 20 here; without this reset a stray write by the second call could not
    // be told from the old value.
    ids[1] = 0;
    EXPECT_EQ(Character::CollectInventoryItemIds(&c_, ids, &count, 1), 1);
    EXPECT_EQ(ids[1], 0u) << "nothing past the maximum";
    Character bare;
    EXPECT_EQ(Character::CollectInventoryItemIds(&bare, ids, &count, 4), 0);
}

TEST_F(CharacterItemNotices, ANoticeReachesTheCharacterItsPrimaryItemItsListedEntitiesAndItsItems) {
    ItemEntity primary;
    c_.primaryItem = primary.GetHandle();
    WorldEntity listed;
    EntityParameterSet set;
    EntityParameterSet::AddEntity(&set, listed.GetHandle());
    EntityParameterSet::AddEntity(&set, EntityHandle{});  // a stale entry is passed over
    WorldEntity unlisted;                                 // past the set's count
    // Written straight into the array without raising listedCount: a loop running past the count
    // would meet a live entity here and leave it a notice.
    set.listed[set.listedCount] = unlisted.GetHandle();
    Entity::SetParameterSet(&c_, &set);

    // Three different values show what each receiver gets: the character's record has 7 in its
    // third slot, the primary item 6 in the second and 0 in the third.
    Character::NotifyAll(&c_, 5, 6, 7);

    const Entity::NoticeRecord self = Entity::GetNotices(&c_);
    EXPECT_EQ(self.notices, 1);
    EXPECT_EQ(self.notice[2], 7u);
    const Entity::NoticeRecord item = Entity::GetNotices(&primary);
    EXPECT_EQ(item.notices, 1);
    EXPECT_EQ(item.notice[1], 6u);
    EXPECT_EQ(item.notice[2], 0u) << "the primary item takes two values";
    const Entity::NoticeRecord other = Entity::GetNotices(&listed);
    EXPECT_EQ(other.notices, 1);
    EXPECT_EQ(other.notice[1], 1u) << "listed entities take true";
    EXPECT_EQ(other.notice[2], 0u);
    EXPECT_EQ(Entity::GetNotices(&unlisted).notices, 0);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(Item(i)->notices, 1u);
        EXPECT_EQ(Item(i)->lastNotice[1], 6u);
    }
    c_.primaryItem.Clear();
    Entity::ForgetState(&primary);
    Entity::ForgetState(&listed);
}

TEST_F(CharacterItemNotices, ASpawnValueReachesTheCharacterAndItsItemsThenItsLinkedEntityHearsTheChange) {
    struct Listening : WorldEntity {
        void HandleMessage(NamedMessage* message) override { heard = message->id; }
        uint64_t heard = 0;
    };
    Listening linked;
    c_.linkedEntity = linked.GetHandle();

    // The character's record keeps 4 in its second slot, the second item 3 in its first, so the
    // two values cannot have been swapped.
    Character::SetSpawnValue(&c_, 3, 4);

    const Entity::NoticeRecord self = Entity::GetNotices(&c_);
    EXPECT_EQ(self.spawnValues, 1);
    EXPECT_EQ(self.spawnValue[1], 4u);
    EXPECT_EQ(Item(1)->spawnValues, 1u);
    EXPECT_EQ(Item(1)->lastSpawnValue[0], 3u);
    EXPECT_EQ(linked.heard, 0x9df212d89cab196du);
    c_.linkedEntity = EntityHandle{};
}

}  // namespace
