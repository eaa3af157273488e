// A character carrying an item with an action gets the item's entity as its primary item; the
// item's trigger follows the character's trigger, fires an action once per cooldown and keeps
// the item unusable while it cools down.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "character/class/character.h"
#include "character/class/item_records.h"
#include "character/class/tests/item_definition_text.h"
#include "engine/actors/held_item.h"
#include "engine/actors/held_item_records.h"
#include "engine/core/assert.h"
#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/interaction/item_component.h"
#include "engine/interaction/item_entity.h"
#include "engine/interaction/item_users.h"
#include "engine/world/world_build.h"
#include "gameplay/handle_record.h"
#include "navigation/inventory.h"

namespace {

class Shooter : public Character {
public:
    bool PerformActionOnTarget(WorldEntity* /*target*/, const uint64_t* /*option*/,
                               bool /*aimAtBody*/) override {
        ++shots;
        return performs;
    }
    int32_t shots = 0;
    bool performs = true;
};

// How many entries of the world's handle table name the entity.
int32_t SlotsNaming(const WorldEntity* entity) {
    struct Count {
        const WorldEntity* entity;
        int32_t n;
    } count{entity, 0};
    ForEachEntity(
        [](WorldEntity* seen, void* context) {
            auto* c = static_cast<Count*>(context);
            if (seen == c->entity) ++c->n;
            return true;
        },
        &count);
    return count.n;
}

void FileItem(const char* json) {
    const char* why = "";
    EXPECT_TRUE(FileItemDefinition(HashName64("item.used"), json, &why)) << why;
}

class PrimaryItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileItem(
            R"({"itemId": "sling", "flags": [56, 3], "action": {"cooldown": 2, "source": "source.shot"}})");
        sling_ = WorldBuild::ParseKeyText("sling");
        clock_.now = 0;
        c_.clock = &clock_;
        c_.inventory = new Inventory;
        c_.handleRecord = &trigger_;
    }
    void TearDown() override {
        Character::ReleasePrimaryItem(&c_);
        Inventory::Release(c_.inventory);
        c_.inventory = nullptr;
        c_.handleRecord = nullptr;
        ItemRecords::Reset();
    }
    // One frame: the character's trigger as the tasks left it, then the item's update.
    void Frame(bool held, float seconds) {
        clock_.now += SecondsToClockTicks(seconds);
        trigger_.active = held ? 1 : 0;
        Character::UpdatePrimaryItem(&c_, clock_.now);
    }
    InventoryItem* Sling() const { return Inventory::GetItem(c_.inventory, 1); }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{};
    HandleRecord trigger_;
    Shooter c_;
    uint64_t sling_ = 0;
};

TEST_F(PrimaryItemTest, TheFirstCarriedItemWithAnActionBecomesThePrimaryItem) {
    Inventory::AddNewItem(c_.inventory, WorldBuild::ParseKeyText("lamp"), false);
    Character::MakePrimaryItem(&c_);
    EXPECT_EQ(c_.GetPrimaryItem(), nullptr) << "the lamp is used for no action";
    Frame(true, 0.1f);
    EXPECT_EQ(c_.shots, 0) << "no item to fire";
    Inventory::AddNewItem(c_.inventory, sling_, false);
    Character::MakePrimaryItem(&c_);
    auto* entity = static_cast<ItemEntity*>(c_.GetPrimaryItem());
    ASSERT_NE(entity, nullptr);
    ItemComponent* component = Entity::GetItemComponent(entity);
    ASSERT_EQ(component, &entity->component);
    EXPECT_EQ(component->itemId, sling_);
    EXPECT_EQ(component->hitDefinition, WorldBuild::ParseKeyText("source.shot"));
    EXPECT_EQ(ItemUsers::GetPrimaryUser(entity), &c_);
    EXPECT_EQ(ItemObject::GetHolder(&entity->object), &c_) << "carried, not placed";
    EXPECT_TRUE(Item::IsUsable(Sling(), false));
    Character::MakePrimaryItem(&c_);
    EXPECT_EQ(c_.GetPrimaryItem(), entity) << "made once";

    EXPECT_EQ(entity, Item::GetEntity(Sling())) << "the sling's own entity, not a second one";
    EXPECT_EQ(SlotsNaming(entity), 1) << "one handle slot, so walks of the world see it once";
    const EntityHandle handle = entity->GetHandle();
    EXPECT_EQ(handle.Resolve(), entity);

    // Given up, the entity stays with its item without the records of its use.
    Character::ReleasePrimaryItem(&c_);
    EXPECT_EQ(c_.GetPrimaryItem(), nullptr);
    EXPECT_EQ(HeldItemRecords::Find(entity), nullptr) << "its held record goes";
    EXPECT_EQ(ItemUsers::GetPrimaryUser(entity), nullptr);
    EXPECT_TRUE(handle.IsLive());

    // Chosen again, the entity goes with its item, and the character holds no primary item.
    Character::MakePrimaryItem(&c_);
    ASSERT_EQ(c_.GetPrimaryItem(), entity);
    Inventory::RemoveAt(c_.inventory, 1);
    EXPECT_FALSE(handle.IsLive());
    EXPECT_EQ(SlotsNaming(entity), 0) << "no slot names the item once it is gone";
    EXPECT_EQ(c_.GetPrimaryItem(), nullptr);
    EXPECT_EQ(HeldItemRecords::Find(entity), nullptr) << "its held record goes with it";
    EXPECT_EQ(ItemUsers::GetPrimaryUser(entity), nullptr) << "and its users";
}

TEST_F(PrimaryItemTest, TheItemFiresWhileTheTriggerIsHeldOncePerCooldownAndOnlyAsTheActionItem) {
    Inventory::AddNewItem(c_.inventory, WorldBuild::ParseKeyText("lamp"), false);
    Inventory::AddNewItem(c_.inventory, sling_, false);
    Character::MakePrimaryItem(&c_);
    c_.currentItemId = sling_;

    Frame(false, 0.1f);
    EXPECT_EQ(c_.shots, 0) << "the trigger is not held";
    Frame(true, 0.1f);
    EXPECT_EQ(c_.shots, 1);
    EXPECT_FALSE(Item::IsUsable(Sling(), false)) << "cooling down";
    Frame(true, 1.0f);
    EXPECT_EQ(c_.shots, 1) << "not usable, so the trigger is not held";
    Frame(true, 1.0f);
    EXPECT_TRUE(Item::IsUsable(Sling(), false)) << "two seconds after the shot";
    Frame(true, 0.1f);
    EXPECT_EQ(c_.shots, 2);

    // An action the character does not perform leaves the item usable for the next frame.
    Frame(false, 2.5f);
    EXPECT_TRUE(Item::IsUsable(Sling(), false));
    c_.performs = false;
    Frame(true, 0.1f);
    EXPECT_EQ(c_.shots, 3);
    EXPECT_TRUE(Item::IsUsable(Sling(), false));
    c_.performs = true;
    Frame(true, 0.1f);
    EXPECT_EQ(c_.shots, 4);

    // With the lamp in hand the sling is not the action item: its trigger stays up.
    c_.currentItemId = WorldBuild::ParseKeyText("lamp");
    Frame(true, 2.5f);
    Frame(true, 0.1f);
    EXPECT_EQ(c_.shots, 4);
}

// The item in hand is the primary item's held record while that item is the character's action
// item (its equipped carried item); its carrier is the character and it has the definition's
// flags.
TEST_F(PrimaryItemTest, TheHeldItemIsThePrimaryItemWhileItIsInHand) {
    Inventory::AddNewItem(c_.inventory, WorldBuild::ParseKeyText("lamp"), false);
    Inventory::AddNewItem(c_.inventory, sling_, false);
    Character::MakePrimaryItem(&c_);
    EXPECT_EQ(c_.GetHeldItem(), nullptr) << "nothing equipped";
    c_.currentItemId = sling_;
    const auto* held = static_cast<const HeldItem*>(c_.GetHeldItem());
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(HeldItem::GetCarrier(held), &c_);
    EXPECT_EQ(HeldItem::GetUserA(held), &c_);
    EXPECT_EQ(HeldItem::GetDefinition(held)->flagWord, (uint64_t{1} << 56) | (uint64_t{1} << 3));
    c_.currentItemId = WorldBuild::ParseKeyText("lamp");
    EXPECT_EQ(c_.GetHeldItem(), nullptr) << "the lamp is in hand";
    c_.currentItemId = sling_;
    HeldItemRecords::Find(static_cast<ItemEntity*>(c_.GetPrimaryItem()))->holder = EntityHandle{};
    EXPECT_EQ(c_.GetHeldItem(), nullptr) << "the item is no longer carried by the character";
}

}  // namespace
