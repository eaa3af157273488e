/*
 * Checks what a character leaves behind: which items it drops, hands over or returns to a holder,
 * when a container or scattered pickups appear, and how a loot row is chosen. In the item tests
 * Carry fills the inventory, a static Character function acts on it, and Left and Events report
 * the entities and posted events that result. A spawn hook collects new entities, so the tear-down
 * can destroy them. Definitions, tables and session flags live in shared registries, which the
 * tests or the fixture put back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "components/table_parts.h"
#include "engine/actors/actor_entity.h"
#include "engine/actors/attached_children.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/data/property_list.h"
#include "engine/data/record_registry.h"
#include "engine/interaction/item_entity.h"
#include "engine/platform/session.h"
#include "engine/platform/stats.h"
#include "engine/players/player_record.h"
#include "engine/spatial/static_level.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/placed_object.h"
#include "engine/world/world.h"
#include "gameplay/loot_table.h"
#include "gameplay/weighted_table.h"
#include "navigation/inventory.h"
#include "navigation/tuning_record.h"

namespace {

constexpr uint64_t kLootId = 0x1111;
constexpr uint64_t kCountedItemTag = 0x9f6eeb8259b5ee25;
constexpr uint64_t kHandedOverAsLootMessage = 0xd5233d32b1d07011;
constexpr uint64_t kDroppedWithoutLootMessage = 0x94276685f7b77bb2;
constexpr uint64_t kItemLetGoEvent = 0x50f7cd5502e000e0;
constexpr uint64_t kItemDiscardedEvent = 0xc966921c76cbfdd3;
constexpr uint64_t kContainerSpawnedEvent = 0xffd315db912da9c6;

// Gives the character the fixture's equipment component, so the tests can set its state and see it
// put away.
class EquippedTable : public CharacterComponentTable {
public:
    EquipmentComponent* GetEquipmentComponent() const override { return equipment; }
    EquipmentComponent* equipment = nullptr;
};

struct Heard {
    std::vector<uint64_t> ids;
};

// Keeps the ids in the order they arrive, which lets a test compare a whole sequence and so notice
// an extra or misplaced event.
void Hear(void* context, NamedMessage* message) {
    static_cast<Heard*>(context)->ids.push_back(message->id);
}

// A character carrying items (the first selected), with the events it posts heard by id and
// the item entities and containers it leaves behind collected for the test.
class CharacterLoot : public ::testing::Test {
protected:
    void SetUp() override {
        GetGlobalMessageQueue()->Clear();
        for (uint64_t id : {kItemLetGoEvent, kItemDiscardedEvent, kContainerSpawnedEvent})
            RegisterNamedMessageListener(id, Hear, &heard_);
        ItemEntity::ResetCounts();
        // From here on each spawned entity is noted in spawned_. The hook holds a pointer to this
        // fixture, so TearDown removes it.
        SetSpawnHook(Spawned, this);
        LootDefinition::Reset();
        Stats::Reset();
        table_.equipment = &equipment_;
        c_.componentTable = &table_;
        c_.inventory = new Inventory;
        TuningRecord::Construct(&stance_);
        c_.tuningRecord = &stance_;
        // Only filled in here. A test has to register it first, which leaves the case of an id
        // without a definition open to the others. The one row covers team 3, by bit 1 << 3.
        definition_.id = kLootId;
        definition_.teamRows[0] = {1u << 3, 0x5151};
        definition_.teamRowCount = 1;
    }
    void TearDown() override {
        for (uint64_t id : {kItemLetGoEvent, kItemDiscardedEvent, kContainerSpawnedEvent})
            UnregisterNamedMessageListener(id, Hear, &heard_);
        GetGlobalMessageQueue()->Clear();
        Inventory::Release(c_.inventory);
        c_.inventory = nullptr;
        // The table and the tuning record are declared after the character and so destroyed before
        // it; its destructor must not find pointers to them.
        c_.componentTable = nullptr;
        c_.tuningRecord = nullptr;
        SetSpawnHook(nullptr, nullptr);
        for (WorldEntity* e : spawned_) {
            // The state is looked up by the entity, so it is dropped while the pointer is still
            // valid.
            Entity::ForgetState(e);
            Entity::Destroy(e);
        }
        // The carried entities let go into the world; those still carried went with the inventory.
        for (const EntityHandle& h : carried_) Entity::Destroy(h.Resolve());
        LootDefinition::Reset();
        StaticLevel::Clear();
    }
    // Adds the items in the order given, marks each as loot of lootOf, and selects the first. Zero
    // leaves them as loot of nothing. A second call appends to what is already carried.
    void Carry(std::initializer_list<uint64_t> ids, uint64_t lootOf = 0) {
        for (uint64_t id : ids) {
            Inventory::AddNewItem(c_.inventory, id, false);
            InventoryItem* item = Inventory::GetItem(c_.inventory, Inventory::GetItemCount(c_.inventory) - 1);
            item->lootOf = lootOf;
            // The handle is remembered because an item that is let go leaves the inventory, and
            // its entity can then be found only this way.
            carried_.push_back(item->entity);
        }
        Inventory::SelectItem(c_.inventory, 0);
    }
    // Pumps the queue and returns everything heard since the list was last cleared, so tests that
    // loop over cases clear it between rounds.
    std::vector<uint64_t> Events() {
        GetGlobalMessageQueue()->Pump();
        return heard_.ids;
    }
    // Every item entity or container spawned since the set-up, and the carried items' entities
    // that the inventory let go, kept for the tear-down.
    template <typename T>
    std::vector<T*> Left() {
        // Carried entities come first and spawned ones after them in order of spawning, so back()
        // is the newest entity whenever something was spawned.
        std::vector<T*> found;
        for (const EntityHandle& h : carried_) {
            if (T* t = T::Cast(h.Resolve()); t != nullptr && !StillCarried(h)) found.push_back(t);
        }
        for (WorldEntity* e : spawned_)
            if (T* t = T::Cast(e)) found.push_back(t);
        return found;
    }
    // Compares entity handles rather than item ids, because two carried items may have the same
    // id.
    bool StillCarried(const EntityHandle& h) const {
        for (int32_t i = 0; i < Inventory::GetItemCount(c_.inventory); ++i)
            if (Inventory::GetItem(c_.inventory, i)->entity == h) return true;
        return false;
    }
    // Static, as the hook takes a plain function; the fixture comes back through the context
    // pointer.
    static void Spawned(void* context, WorldEntity* entity) {
        static_cast<CharacterLoot*>(context)->spawned_.push_back(entity);
    }

    ScopedAssertThrow assertThrow_;
    Character c_;
    EquippedTable table_;
    EquipmentComponent equipment_;
    TuningRecord stance_{};
    LootDefinition definition_{};
    Heard heard_;
    std::vector<WorldEntity*> spawned_;
    std::vector<EntityHandle> carried_;
};

TEST_F(CharacterLoot, WithoutLootTheSelectedItemIsDroppedAndNoContainerSpawns) {
    Carry({10, 20});
    // The character has no loot id here, so this takes the plain path: item 10, selected by Carry,
    // is dropped and item 20 is left alone.
    Character::NotifyLifecycleLinks(&c_);
    ASSERT_EQ(Inventory::GetItemCount(c_.inventory), 1);
    EXPECT_EQ(Inventory::GetItem(c_.inventory, 0)->id, 20u) << "only the selected item goes";
    const std::vector<ItemEntity*> items = Left<ItemEntity>();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->component.itemId, 10u);
    EXPECT_EQ(items[0]->lastMessage, kDroppedWithoutLootMessage);
    EXPECT_EQ(items[0]->object.released, 1);
    EXPECT_TRUE(Left<LootContainerEntity>().empty());
    EXPECT_EQ(ItemEntity::ReleasedCount(), 1);
}

// A selected item set down in the world, unbound, goes back to the object holding it when
// nothing is linked to the character; in every other case it is dropped as usual.
TEST_F(CharacterLoot, APlacedSelectedItemGoesBackToItsHolderOnlyWhenUnboundAndNothingIsLinked) {
    constexpr uint64_t kReleasedToHolderMessage = 0x45aed3e3c7a9a31e;
    const struct {
        // The first case meets every condition for going back. Each of the other four changes
        // exactly one of them, so a failure points at the condition that is no longer respected.
        bool placed, bound, holder, linked, backToHolder;
    } cases[] = {
        {true, false, true, false, true}, {false, false, true, false, false},
        {true, true, true, false, false}, {true, false, false, false, false},
        {true, false, true, true, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.placed << k.bound << k.holder << k.linked);
        ItemEntity stand;
        stand.transform.position = Vec4{4.0f, 0.0f, 0.0f, 1.0f};
        ItemEntity binding;
        ItemEntity link;
        Carry({10, 20});
        // Fetched before the call, since the item is no longer in the inventory afterwards.
        ItemEntity* entity = Item::GetEntity(Inventory::GetItem(c_.inventory, 0));
        ASSERT_NE(entity, nullptr);
        entity->object.placed = k.placed ? 1 : 0;
        entity->object.holder = k.holder ? stand.GetHandle() : EntityHandle{};
        if (k.bound) entity->object.binding = binding.GetHandle();
        // The handle is stored in every case; handleCount alone decides whether the character
        // counts as linked.
        c_.lifecycleRecords.handles[0] = link.GetHandle();
        c_.lifecycleRecords.handleCount = k.linked ? 1 : 0;
        // The samples and the heard events add up over the rounds, so both start again from
        // nothing here.
        Stats::Reset();
        heard_.ids.clear();

        Character::NotifyLifecycleLinks(&c_);
        EXPECT_EQ(stand.lastMessage, k.backToHolder ? kReleasedToHolderMessage : 0u);
        EXPECT_EQ(entity->object.released, 1) << "let go into the world either way";
        EXPECT_EQ(entity->lastMessage, k.backToHolder ? 0u : kDroppedWithoutLootMessage);
        EXPECT_EQ(Stats::Count(), k.backToHolder ? 8 : 0);
        EXPECT_EQ(Events(),
                  k.backToHolder ? std::vector<uint64_t>{kItemLetGoEvent} : std::vector<uint64_t>{});
        ASSERT_EQ(Inventory::GetItemCount(c_.inventory), 1) << "the other item stays";
        EXPECT_EQ(Inventory::GetItem(c_.inventory, 0)->id, 20u);
        // Takes away the item that stayed, so that the next round's Carry again puts item 10 at
        // index 0, where it is selected.
        Inventory::RemoveAt(c_.inventory, 0);
        c_.lifecycleRecords.handleCount = 0;
    }
}

TEST_F(CharacterLoot, LootHandedOverMeansNoContainer) {
    LootDefinition::Register(&definition_);
    c_.lootId = kLootId;
    int link = 0;
    // Any address will do, as the test only checks that the same pointer arrives on the items.
    c_.ownerLink = &link;
    // Both items are marked as loot of the registered definition, which is what makes them count
    // as handed over and the container unnecessary.
    Carry({10, 20}, kLootId);
    Character::NotifyLifecycleLinks(&c_);
    EXPECT_EQ(Inventory::GetItemCount(c_.inventory), 0) << "a valid loot takes every item";
    const std::vector<ItemEntity*> items = Left<ItemEntity>();
    ASSERT_EQ(items.size(), 2u);
    for (const ItemEntity* item : items) {
        EXPECT_EQ(item->lastMessage, kHandedOverAsLootMessage);
        EXPECT_EQ(item->ownerLink, &link);
    }
    EXPECT_TRUE(Left<LootContainerEntity>().empty());
    EXPECT_EQ(Events(), (std::vector<uint64_t>{kItemLetGoEvent, kItemLetGoEvent}));
    EXPECT_EQ(Stats::Count(), 16) << "eight samples for each item";
}

TEST_F(CharacterLoot, LootWithNoTakerLeavesAContainerWithTheTeamsId) {
    LootDefinition::Register(&definition_);
    c_.lootId = kLootId;
    // Value and team are given distinct numbers so that the container's payload can be checked
    // field by field.
    c_.lootValue = 77;
    c_.team = 3;
    Carry({10});  // not loot of this definition
    Character::NotifyLifecycleLinks(&c_);
    const std::vector<LootContainerEntity*> containers = Left<LootContainerEntity>();
    ASSERT_EQ(containers.size(), 1u);
    const LootContainerEntity* container = containers[0];
    EXPECT_EQ(container->payload.lootId, kLootId);
    EXPECT_EQ(container->payload.lootValue, 77u);
    EXPECT_EQ(container->payload.team, 3);
    EXPECT_EQ(container->bodyMode, 3);
    EXPECT_EQ(container->elementsEnabled[1], 1);
    // A character not of the team-table kind keeps its own (zero) second id.
    EXPECT_EQ(container->secondId, 0u);
    // The order matters: the item is let go before the container appears.
    EXPECT_EQ(Events(), (std::vector<uint64_t>{kItemLetGoEvent, kContainerSpawnedEvent}));

    const TypeRecord* own = c_.typeRecord;
    // Makes the character pass as the kind that looks its second id up by team. Team 3 has bit 1
    // << 3, which the definition's first row covers, so the second container gets 0x5151 where the
    // first got 0.
    c_.typeRecord = TypeRegistry::RecordOf(TypeRegistry::Find(0x9ac5fba6ad7337b9));
    Character::NotifyLifecycleLinks(&c_);
    // Put back before the assertions, because a failing ASSERT leaves the function at once.
    c_.typeRecord = own;
    ASSERT_EQ(Left<LootContainerEntity>().size(), 2u);
    EXPECT_EQ(Left<LootContainerEntity>()[1]->secondId, 0x5151u) << "the first row with the team's bit";
}

TEST_F(CharacterLoot, AnInvalidLootIdStillSpawnsItsContainer) {
    // A nonzero id is enough for a container, even when nothing is registered under it; with no
    // loot id at all none is spawned.
    c_.lootId = 0x9999;  // names no definition
    Carry({10});
    Character::NotifyLifecycleLinks(&c_);
    EXPECT_EQ(Left<LootContainerEntity>().size(), 1u);
    ASSERT_EQ(Left<ItemEntity>().size(), 1u);
}

TEST_F(CharacterLoot, LinkedLootItemsAreHandedOverWithoutLeavingTheLinks) {
    LootDefinition::Register(&definition_);
    c_.lootId = kLootId;
    // Both items are spawned through the hook and get the same loot id, so the tag added to the
    // first is the only difference between them.
    ItemEntity* linked = ItemEntity::Spawn(5, c_.transform);
    ItemEntity* untagged = ItemEntity::Spawn(6, c_.transform);
    linked->component.lootOf = kLootId;
    untagged->component.lootOf = kLootId;
    Entity::AddTag(linked, kCountedItemTag);
    c_.lifecycleRecords.handles[0] = linked->GetHandle();
    c_.lifecycleRecords.handles[1] = untagged->GetHandle();
    c_.lifecycleRecords.handleCount = 2;
    Character::NotifyLifecycleLinks(&c_);
    EXPECT_EQ(linked->lastMessage, kHandedOverAsLootMessage);
    EXPECT_EQ(untagged->messages, 0) << "only tagged items count";
    // One linked item handed over is enough to make the container unnecessary, although the
    // character carries nothing.
    EXPECT_TRUE(Left<LootContainerEntity>().empty());
    EXPECT_EQ(Stats::Count(), 8) << "the handed-over item's samples";

    // A tagged item that is no loot of the definition is not handed over.
    Entity::AddTag(untagged, kCountedItemTag);
    // Now the other way round: the tag is there but the loot id differs. An item needs both to be
    // handed over.
    untagged->component.lootOf = 0x2222;
    Character::NotifyLifecycleLinks(&c_);
    EXPECT_EQ(untagged->messages, 0);
}

// A placed linked item goes back to the object holding it, unless it is bound or has no holder.
TEST_F(CharacterLoot, APlacedLinkedItemGoesBackToItsHolderUnlessBound) {
    constexpr uint64_t kReleasedToHolderMessage = 0x45aed3e3c7a9a31e;
    const struct {
        bool bound, holder, back;
    } cases[] = {{false, true, true}, {true, true, false}, {false, false, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.bound << k.holder);
        ItemEntity stand;
        ItemEntity binding;
        ItemEntity* linked = ItemEntity::Spawn(5, c_.transform);
        // Without this tag a linked item is not considered at all, so the cases would pass or fail
        // for the wrong reason.
        Entity::AddTag(linked, kCountedItemTag);
        linked->object.placed = 1;
        if (k.holder) linked->object.holder = stand.GetHandle();
        if (k.bound) linked->object.binding = binding.GetHandle();
        c_.lifecycleRecords.handles[0] = linked->GetHandle();
        c_.lifecycleRecords.handleCount = 1;
        Stats::Reset();
        heard_.ids.clear();
        Character::NotifyLifecycleLinks(&c_);
        EXPECT_EQ(stand.lastMessage, k.back ? kReleasedToHolderMessage : 0u);
        EXPECT_EQ(Stats::Count(), k.back ? 8 : 0);
        // An item that does not go back posts nothing, unlike a linked item that is handed over as
        // loot, which leaves its samples.
        EXPECT_EQ(Events(), k.back ? std::vector<uint64_t>{kItemLetGoEvent} : std::vector<uint64_t>{});
    }
    c_.lifecycleRecords.handleCount = 0;
}

TEST_F(CharacterLoot, DropInventoryWithoutDropCountOnlyEmptiesTheInventory) {
    Carry({10, 20});
    // The drop count is zero here, so no pickup is made, and the carried items post the discard
    // event instead of the one for items let go.
    Character::DropInventory(&c_);
    EXPECT_EQ(Inventory::GetItemCount(c_.inventory), 0);
    EXPECT_EQ(ItemEntity::MadeCount(), 0);
    EXPECT_EQ(Events(), (std::vector<uint64_t>{kItemDiscardedEvent, kItemDiscardedEvent}));
}

TEST_F(CharacterLoot, DropInventoryScattersItsPickupsOntoTheGround) {
    // The top face lies at y = 0 and serves as ground, wide enough for any scattered point to land
    // on it.
    StaticLevel::AddBox(Vec4{-50, -1, -50, 0}, Vec4{50, 0, 50, 0}, StaticShapeInfo{~0ull, 0, 0, nullptr});
    stance_.dropCount = 3;
    // A fixed seed makes the scattered positions the same on every run.
    SeedRandom(7);
    Character::DropInventory(&c_);
    // The count is used up by the call, so a second call would drop nothing until it is set again.
    EXPECT_EQ(stance_.dropCount, 0);
    const std::vector<ItemEntity*> pickups = Left<ItemEntity>();
    ASSERT_EQ(pickups.size(), 3u);
    for (const ItemEntity* pickup : pickups) {
        EXPECT_EQ(pickup->object.placed, 1) << "a drop point was found";
        EXPECT_NEAR(pickup->transform.position.y, 0.05f, 1e-4f) << "resting just above the ground";
        EXPECT_EQ(pickup->requestType, 0x50b61871306eb95eu);
        // The character stands at the origin, so x may be at most 1.5 + 0.5 = 2 in either
        // direction.
        EXPECT_LE(std::abs(pickup->transform.position.x), 1.5f + 0.5f);
    }
}

TEST_F(CharacterLoot, ASimulatedBodyIsWhereThePickupsScatterFrom) {
    StaticLevel::AddBox(Vec4{-50, -1, -50, 0}, Vec4{50, 0, 50, 0}, StaticShapeInfo{~0ull, 0, 0, nullptr});
    BodyPart part{};
    // Far from the character at the origin, so a pickup's position tells clearly whether the body
    // or the character was the centre.
    part.transform.position = Vec4{20, 0, -20, 1};
    BodyPartList body{1, &part};
    c_.physicsParts = &body;
    stance_.dropCount = 1;
    Character::DropInventory(&c_);
    ASSERT_EQ(Left<ItemEntity>().size(), 1u);
    EXPECT_LE(std::abs(Left<ItemEntity>()[0]->transform.position.x), 2.0f) << "a body at rest is not asked";
    ActorEntity::SetBodySimulated(&c_, true);
    // Set again because the first drop brought it to zero.
    stance_.dropCount = 1;
    Character::DropInventory(&c_);
    // Simulation is switched off and the parts are detached while the local body still exists; the
    // character outlives it.
    ActorEntity::SetBodySimulated(&c_, false);
    c_.physicsParts = nullptr;
    const std::vector<ItemEntity*> pickups = Left<ItemEntity>();
    ASSERT_EQ(pickups.size(), 2u);
    // The newest pickup is the last in the list. It lies within 2 of the body at (20, -20), the
    // same spread the first one had around the character.
    EXPECT_NEAR(pickups.back()->transform.position.x, 20.0f, 2.0f);
    EXPECT_NEAR(pickups.back()->transform.position.z, -20.0f, 2.0f);
}

TEST_F(CharacterLoot, DropInventoryOnAMachineThatIsNotTheHostScattersNothing) {
    stance_.dropCount = 2;
    NetworkSessionFlag = 1;
    Session::SetAuthority(false);
    Character::DropInventory(&c_);
    // The session settings are shared by the process, so they are put back before anything is
    // checked.
    NetworkSessionFlag = 0;
    Session::SetAuthority(true);
    EXPECT_EQ(ItemEntity::MadeCount(), 0);
    // The count is not used up on a machine without authority, unlike on one that scatters the
    // pickups.
    EXPECT_EQ(stance_.dropCount, 2);
}

TEST_F(CharacterLoot, FindDropPointTakesOnlyFlatEnoughGround) {
    Character::DropPoint point;
    Character::FindDropPoint(&c_, &point, Vec4{0, 0, 0, 0});
    EXPECT_FALSE(point.found) << "no ground";
    // A 60 degree slope is too steep.
    StaticLevel::AddPlane(Vec4{0.866f, 0.5f, 0, 0}, 0.0f, StaticShapeInfo{~0ull, 0, 0, nullptr});
    // The plane's normal has a y of 0.5, the cosine of 60 degrees, so ground is there but is
    // refused for its slope.
    Character::FindDropPoint(&c_, &point, Vec4{0, 0, 0, 0});
    EXPECT_FALSE(point.found);
    // The steep plane stays in the level, so a flat surface has to be found in spite of it. The
    // box's top is at -0.5 and the point rests 0.05 above, at -0.45.
    StaticLevel::AddBox(Vec4{-5, -1.5f, -5, 0}, Vec4{5, -0.5f, 5, 0}, StaticShapeInfo{~0ull, 0, 0, nullptr});
    Character::FindDropPoint(&c_, &point, Vec4{0, 0, 0, 0});
    ASSERT_TRUE(point.found);
    EXPECT_NEAR(point.transform.position.y, -0.45f, 1e-4f);
    EXPECT_EQ(point.transform.rotation.w, 1.0f);
}

TEST_F(CharacterLoot, DropPrimaryItemReleasesItWithTheDropNumber) {
    Carry({10, 20});
    stance_.dropItemNumber = 4;
    // Gives the equipment a state other than 0, otherwise the check that it was put away would
    // pass without any change.
    equipment_.SetState(1, false, false, 0.0f, 0);
    c_.flags = 0x02;  // full parts: only when forced
    // Not forced, so with this flag set the call leaves both items in place; the same call with
    // true then lets the selected one go.
    Character::DropPrimaryItem(&c_, false);
    EXPECT_EQ(Inventory::GetItemCount(c_.inventory), 2);
    Character::DropPrimaryItem(&c_, true);
    ASSERT_EQ(Inventory::GetItemCount(c_.inventory), 1);
    const std::vector<ItemEntity*> items = Left<ItemEntity>();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->component.itemId, 10u);
    EXPECT_EQ(items[0]->component.dropValue, 4);
    EXPECT_EQ(equipment_.GetState(), 0) << "the equipment is put away";
    EXPECT_EQ(Events(), (std::vector<uint64_t>{kItemLetGoEvent}));
}

TEST_F(CharacterLoot, ClearInventoryDiscardsEveryItemAndPutsTheEquipmentAway) {
    Carry({10, 20, 30});
    equipment_.SetState(1, false, false, 0.0f, 0);
    Character::ClearInventory(&c_);
    EXPECT_EQ(Inventory::GetItemCount(c_.inventory), 0);
    EXPECT_EQ(equipment_.GetState(), 0);
    // One event for each of the three items, whether selected or not.
    EXPECT_EQ(Events().size(), 3u);
    EXPECT_EQ(ItemEntity::ReleasedCount(), 0) << "discarded, not released";
}

TEST_F(CharacterLoot, SetLootOverridesReadsEachEntry) {
    Character::SetLootOverrides(&c_, 0);
    EXPECT_EQ(c_.lootOverrides.ready, 0) << "id 0: not ready";
    // Nothing is registered under this id yet. The same id is read again further down, once a list
    // exists, so the two results differ only by the registration.
    Character::SetLootOverrides(&c_, 0x4242);
    EXPECT_EQ(c_.lootOverrides.ready, 0) << "an unreadable list";
    static const WeightedEntry entries[] = {{0xabc, 1.0f, nullptr}};
    static const WeightedTable table{entries, 1};
    // The third property of the first entry holds 0x7777, and the read turns that id into the
    // address of this table.
    TaggedDefinitions::Register(0x7777, kWeightedTableTag, &table);
    const PropertyListValue first[] = {{0x8b72e07b55c3ac0, PropertyListValue::kInteger, 0x55, 0.0f},
                                       {0x4a5493034c714e81, PropertyListValue::kFloat, 0, 0.25f},
                                       {0x77203729b376a83f, PropertyListValue::kInteger, 0x7777, 0.0f}};
    // Has the id alone, so the fields it does not name must come out at their defaults, among them
    // a null record.
    const PropertyListValue second[] = {{0x8b72e07b55c3ac0, PropertyListValue::kInteger, 0x66, 0.0f}};
    const PropertyListEntry listEntries[] = {{first, 3}, {second, 1}};
    const PropertyList list{listEntries, 2};
    PropertyList::Register(0x4242, &list);
    // A pointer left from an earlier read must not survive; the second entry names no table and
    // would otherwise keep this one.
    c_.lootOverrides.entries[1].record = &table;  // cleared by the read
    Character::SetLootOverrides(&c_, 0x4242);
    // The registered list is a local and the ASSERT lines below may leave early, so the registries
    // are emptied first.
    PropertyList::Reset();
    TaggedDefinitions::Reset();
    ASSERT_EQ(c_.lootOverrides.ready, 1);
    ASSERT_EQ(c_.lootOverrides.count, 2);
    EXPECT_EQ(c_.lootOverrides.entries[0].id, 0x55u);
    EXPECT_EQ(c_.lootOverrides.entries[0].weights[6], 0.25f);
    EXPECT_EQ(c_.lootOverrides.entries[0].record, &table);
    EXPECT_EQ(c_.lootOverrides.entries[1].id, 0x66u);
    EXPECT_EQ(c_.lootOverrides.entries[1].record, nullptr);
}

TEST_F(CharacterLoot, ResolveLootPicksFromTheOverridesOrTheTable) {
    static const WeightedEntry gives[] = {{kLootId, 1.0f, nullptr}};
    static const WeightedEntry nothing[] = {{kNothingKey, 1.0f, nullptr}};
    static const WeightedTable givesTable{gives, 1};
    static const WeightedTable nothingTable{nothing, 1};
    LootDefinition::Register(&definition_);
    // Used again for each call below, so a call that finds nothing must also clear what the
    // previous one stored.
    Character::LootChoice choice;

    Character::ResolveLoot(&c_, &choice);
    EXPECT_EQ(choice.definition, nullptr) << "no table anywhere";

    c_.lootOverrides.ready = 1;
    c_.lootOverrides.count = 2;
    // Of the seven weights this character uses the one at index 3. The first member has 0 there
    // and the second 1, so the second is picked whatever the random number.
    c_.lootOverrides.entries[0] = {1, {0, 0, 0, 0, 0, 0, 0}, &nothingTable};
    c_.lootOverrides.entries[1] = {2, {0, 0, 0, 1, 0, 0, 0}, &givesTable};
    Character::ResolveLoot(&c_, &choice);
    EXPECT_EQ(choice.definition, &definition_) << "the tier's column weighs the second member";
    EXPECT_EQ(choice.entry, &gives[0]);
    EXPECT_EQ(choice.count, 1);

    // Swaps the two weights, which makes the table holding the nothing entry the certain pick.
    c_.lootOverrides.entries[0].weights[3] = 1.0f;
    c_.lootOverrides.entries[1].weights[3] = 0.0f;
    Character::ResolveLoot(&c_, &choice);
    EXPECT_EQ(choice.entry, nullptr) << "the nothing entry gives nothing";

    c_.lootOverrides.count = 1;
    c_.lootOverrides.entries[0] = {2, {0, 0, 0, 1, 0, 0, 0}, &givesTable};
    Character::ResolveLoot(&c_, &choice);
    EXPECT_EQ(choice.entry, &gives[0]) << "a list of one member";

    // The distinguished character's player record may turn valid loot down.
    Character player;
    PlayerRecord record;
    player.attachedState = &record;
    // Registers this character as the distinguished one, although the loot is still resolved for
    // the fixture's character.
    SetPlayerCharacter(&player);
    record.lootOptions[0] = 1;
    Character::ResolveLoot(&c_, &choice);
    EXPECT_EQ(choice.entry, &gives[0]) << "the first option alone keeps the loot";
    // The first option is still on, so the loot is turned down with both set.
    record.lootOptions[1] = 1;
    Character::ResolveLoot(&c_, &choice);
    EXPECT_EQ(choice.entry, nullptr);
    EXPECT_EQ(choice.definition, nullptr);
    static const WeightedEntry unknown[] = {{0x5150, 1.0f, nullptr}};
    static const WeightedTable unknownTable{unknown, 1};
    c_.lootOverrides.entries[0].record = &unknownTable;
    Character::ResolveLoot(&c_, &choice);
    EXPECT_EQ(choice.entry, &unknown[0]) << "an id naming no definition is not valid loot";

    // The first option lets the tier pick drop its lowest amount.
    static const RangeEntry levels[] = {{1, 0, -1, 0, 1.0f}, {2, 3, -1, 0, 1.0e-6f}};
    static TierTable tiers{};
    // The tiers share one list, so the result does not depend on which tier applies.
    for (TierList& list : tiers.tiers) list = {levels, 2};
    static const WeightedEntry tiered[] = {{kLootId, 1.0f, &tiers}};
    static const WeightedTable tieredTable{tiered, 1};
    c_.lootOverrides.entries[0].record = &tieredTable;
    // Switched off again, as it would turn the loot down before the count could be seen.
    record.lootOptions[1] = 0;
    for (const uint8_t option : {uint8_t{0}, uint8_t{1}}) {
        record.lootOptions[0] = option;
        Character::ResolveLoot(&c_, &choice);
        // The plus promotes the byte to int, so a failure prints 0 or 1 instead of a control
        // character.
        EXPECT_EQ(choice.count, option != 0 ? 2 : 1) << +option;
    }
    // The player and its record are locals while the registration is global, so both links are cut
    // before they are destroyed.
    SetPlayerCharacter(nullptr);
    player.attachedState = nullptr;
}

TEST_F(CharacterLoot, AMixedTableSometimesGivesNothing) {
    static const WeightedEntry mixed[] = {{kNothingKey, 1.0f, nullptr}, {kLootId, 1.0f, nullptr}};
    static const WeightedTable table{mixed, 2};
    LootDefinition::Register(&definition_);
    c_.lootOverrides.ready = 1;
    c_.lootOverrides.count = 1;
    // Weight 1 in each column, so the character's tier plays no part and the table itself is what
    // gets tested.
    c_.lootOverrides.entries[0] = {2, {1, 1, 1, 1, 1, 1, 1}, &table};
    // With two rows of equal weight, 32 draws are very unlikely to fall on one side, and the seed
    // makes the sequence repeatable.
    SeedRandom(75);
    int32_t nothing = 0;
    int32_t loot = 0;
    for (int32_t i = 0; i < 32; ++i) {
        Character::LootChoice choice;
        Character::ResolveLoot(&c_, &choice);
        ++(choice.entry == nullptr ? nothing : loot);
    }
    EXPECT_GT(nothing, 0) << "the nothing row keeps its weight without the skip flag";
    EXPECT_GT(loot, 0);
}

TEST_F(CharacterLoot, TheSkipNothingFlagOfTheHolderMakesANoneCountOne) {
    // The only amount that can be drawn is 0, so a count of 1 must come from the flag and not from
    // the table.
    static const RangeEntry none[] = {{0, 0, -1, 0, 1.0f}};
    static TierTable tiers{};
    for (TierList& list : tiers.tiers) list = {none, 1};
    static const WeightedEntry gives[] = {{kLootId, 1.0f, &tiers}};
    static const WeightedTable table{gives, 1};
    LootDefinition::Register(&definition_);
    c_.lootOverrides.ready = 1;
    c_.lootOverrides.count = 1;
    c_.lootOverrides.entries[0] = {2, {1, 1, 1, 1, 1, 1, 1}, &table};
    struct Placed : Character {
        PlacedObject* holder = nullptr;
        PlacedObject* GetPropertyHolder() const override { return holder; }
    };
    Placed placed;
    // The subclass is what supplies the holder, so the loot is resolved for this character and the
    // overrides have to be copied to it.
    placed.lootOverrides = c_.lootOverrides;
    PlacedObject holder;
    placed.holder = &holder;
    Character::LootChoice choice;
    for (const uint64_t skip : {uint64_t{0}, uint64_t{1}}) {
        const ObjectProperty properties[] = {{0x14534e19f75cbadf, skip}};
        const ObjectPropertyTable propertyTable{properties, 1};
        holder.properties = &propertyTable;
        Character::ResolveLoot(&placed, &choice);
        EXPECT_EQ(choice.entry, &gives[0]);
        EXPECT_EQ(choice.count, skip != 0 ? 1 : 0) << skip;
    }
    // The table the holder points at lives inside the loop body, so the pointer is cleared once
    // the loop is over.
    holder.properties = nullptr;
}

TEST_F(CharacterLoot, ResolveLootFromThePlacedTableUsesTheNamesFractionAndTeam) {
    PlacedObject holder;
    static const ObjectProperty properties[] = {{0xf68444a9213cb40e, 0x3030}, {0xb76011f525002f60, 2}};
    static const ObjectPropertyTable propertyTable{properties, 2};
    holder.properties = &propertyTable;
    LootTable table{};
    table.id = 0x3030;
    table.count = 2;
    // The first number is the upper bound of an entry's fraction and the second its team mask. The
    // name hash 700 gives 0.7, which is above 0.5 and below 1.0, and team 1 matches 1 << 1, so the
    // second entry is taken.
    table.entries[0] = {0.5f, 1u << 1, 0xa};
    table.entries[1] = {1.0f, 1u << 1, 0xb};
    table.entryCount = 2;
    LootTable::Register(&table);
    struct Placed : Character {
        PlacedObject* holder = nullptr;
        PlacedObject* GetPropertyHolder() const override { return holder; }
    };
    Placed placed;
    placed.holder = &holder;
    placed.team = 1;
    placed.nameHash = 700;  // fraction 0.7
    Character::LootChoice choice;
    Character::ResolveLoot(&placed, &choice);
    EXPECT_EQ(choice.definition, &table);
    EXPECT_EQ(choice.entry, &table.entries[1]);
    EXPECT_EQ(choice.count, 2);
    // Team 2 needs bit 1 << 2, which neither entry has.
    placed.team = 2;
    Character::ResolveLoot(&placed, &choice);
    EXPECT_EQ(choice.entry, nullptr) << "no entry for that team";

    // The holder asks for an attached object: a character carrying others but not that one
    // gets nothing; one carrying it, or carrying none, gets the table.
    static const ObjectProperty needing[] = {
        {0xf68444a9213cb40e, 0x3030}, {0xb76011f525002f60, 2}, {0x5f458b7147cf6537, 0x77}};
    static const ObjectPropertyTable needingTable{needing, 3};
    holder.properties = &needingTable;
    // Back to the team that has entries, so that the results below depend on the attached objects
    // alone.
    placed.team = 1;
    Character::ResolveLoot(&placed, &choice);
    EXPECT_EQ(choice.definition, &table) << "no attached objects at all";
    // One off from the 0x77 the holder asks for. Having this child and not the other is what
    // blocks the table; having no children does not.
    AttachedChild* other = new AttachedChild(1, 0x76);
    Entity::AttachChild(&placed, other);
    Character::ResolveLoot(&placed, &choice);
    EXPECT_EQ(choice.definition, nullptr) << "attached objects without the one asked for";
    AttachedChild* asked = new AttachedChild(1, 0x77);
    Entity::AttachChild(&placed, asked);
    Character::ResolveLoot(&placed, &choice);
    EXPECT_EQ(choice.definition, &table);
    // The registry hands out the address of the local table, so it is emptied before the table
    // goes away.
    LootTable::Reset();
}

TEST_F(CharacterLoot, ADropOnTheHostIsHandedToTheSession) {
    stance_.dropCount = 2;
    NetworkSessionFlag = 1;
    // Starts the count afresh, so the two replicated drops can only come from the call below.
    Session::ResetReplicated();
    Character::DropInventory(&c_);
    NetworkSessionFlag = 0;
    EXPECT_EQ(Session::GetReplicatedCount(), 2);
    // The pickups are made here as well, besides being handed to the session.
    EXPECT_EQ(ItemEntity::MadeCount(), 2);
}

TEST_F(CharacterLoot, WithoutAnInventoryNothingIsLetGo) {
    Inventory::Release(c_.inventory);
    c_.inventory = nullptr;
    // Asks for drops, so that the untouched count afterwards shows DropInventory gave up before
    // scattering anything.
    stance_.dropCount = 2;
    Character::ClearInventory(&c_);
    Character::DropInventory(&c_);
    Character::DropPrimaryItem(&c_, true);
    EXPECT_EQ(ItemEntity::MadeCount(), 0);
    EXPECT_EQ(stance_.dropCount, 2);
}

TEST_F(CharacterLoot, WithoutATableIdTheDataRecordsNameTheDefaultTable) {
    static const WeightedEntry gives[] = {{kLootId, 1.0f, nullptr}};
    static const WeightedTable table{gives, 1};
    // The first record has 0 for its table id and must be skipped; the second then names 0x6060,
    // under which the table is registered.
    static const LootDataRecord records[] = {{1, 0}, {2, 0x6060}};
    LootDefinition::Register(&definition_);
    TaggedDefinitions::Register(0x6060, kWeightedTableTag, &table);
    RecordRegistry::Register(kLootDataRecordType, &records[0]);
    RecordRegistry::Register(kLootDataRecordType, &records[1]);
    Character::LootChoice choice;
    Character::ResolveLoot(&c_, &choice);
    TaggedDefinitions::Reset();
    EXPECT_EQ(choice.definition, &definition_) << "the first record with a table id";
    EXPECT_EQ(choice.count, 1);
}

}  // namespace
