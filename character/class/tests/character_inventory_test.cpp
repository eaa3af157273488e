/*
 * Exercises how a Character gains, loses, selects and uses the items of its Inventory, and how its
 * EquipmentComponent hears of it. The CharacterInventory fixture wires a character to an inventory
 * and an equipment component; CharacterLoadout adds a tuning record and a filed loadout table on
 * top. Most tests fill the inventory, call a static Character function, then read back the id
 * list, the selection and the counters the equipment kept. Definitions and tables filed in global
 * registries outlive a test body, so the tests that file them also take them out again.
 * Table-driven tests rebuild their state for each case so that none inherits items from the one
 * before.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/item_records.h"
#include "character/class/tests/item_definition_text.h"
#include "character/core/look_ahead_validator.h"
#include "components/table_parts.h"
#include "engine/core/assert.h"
#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/data/name_key_table.h"
#include "engine/interaction/item_entity.h"
#include "engine/interaction/item_users.h"
#include "engine/navigation/point_list.h"
#include "engine/world/world_build.h"
#include "entities/types/character_hooks.h"
#include "navigation/inventory.h"
#include "navigation/tuning_record.h"
#include "tasks/data_record_registry.h"

namespace {

// Stands in for the character's component lookup and answers with the one pointer the fixture
// sets, so a test can inspect the same equipment object that the Character functions change.
class EquippedTable : public CharacterComponentTable {
public:
    EquipmentComponent* GetEquipmentComponent() const override { return equipment; }
    EquipmentComponent* equipment = nullptr;
};

// A character with an inventory of carried items (ids in order, the first selected) and an
// equipment component holding item number `state`.
class CharacterInventory : public ::testing::Test {
protected:
    // The character only borrows table_ and equipment_, which are fixture members, but the
    // inventory is made on the heap here and has to be released in TearDown.
    void SetUp() override {
        table_.equipment = &equipment_;
        c_.componentTable = &table_;
        c_.inventory = new Inventory;
    }
    // c_ is declared before table_ and equipment_ and so is destroyed after them. Clearing the
    // borrowed pointers here keeps the character from holding addresses of dead members. The
    // tuning record is cleared too, since the derived loadout fixture points it at its own member,
    // which goes earlier still.
    void TearDown() override {
        Inventory::Release(c_.inventory);
        c_.inventory = nullptr;
        c_.componentTable = nullptr;
        c_.tuningRecord = nullptr;
    }
    // Selects by position, not by id, and only after all items are in, so the index can refer to
    // any of them. Carry({10, 20}, 1) leaves 20 selected.
    void Carry(std::initializer_list<uint64_t> ids, int32_t selected = 0) {
        for (uint64_t id : ids) Inventory::AddNewItem(c_.inventory, id, false);
        Inventory::SelectItem(c_.inventory, selected);
    }
    std::vector<uint64_t> Ids() const {
        std::vector<uint64_t> ids;
        for (int32_t i = 0; i < Inventory::GetItemCount(c_.inventory); ++i)
            ids.push_back(Inventory::GetItem(c_.inventory, i)->id);
        return ids;
    }
    // Returns 0 when nothing is selected, so an expected 0 in the tests means an empty selection
    // rather than an item with that id.
    uint64_t SelectedId() const {
        const InventoryItem* item = Inventory::GetSelectedItem(c_.inventory);
        return item != nullptr ? item->id : 0;
    }

    ScopedAssertThrow assertThrow_;
    Character c_;
    EquippedTable table_;
    EquipmentComponent equipment_;
};

// Each case starts from items 10 and 20 with 10 selected and gives one id in one mode. The results
// cover both sides of the handover: the inventory's ids and selection, and the equipment's
// assigned item and state.
TEST_F(CharacterInventory, GiveItemByHashHandsItemsOverByMode) {
    struct Case {
        const char* name;
        int32_t state;  // the equipment's item number
        uint64_t id;
        int32_t mode;
        bool made;
        uint8_t alreadyHeld;
        std::vector<uint64_t> ids;
        uint64_t selected;
        uint64_t assigned;
        int32_t stateAfter;
    };
    // Replacing drops the selected item and appends the new one: giving 30 in mode 0 turns {10,
    // 20} into {20, 30} with 30 selected. Modes 1 and 2 append and leave 10 selected; only mode 1
    // also makes 30 the assigned item. Giving the held id 10 makes no second copy and sets
    // alreadyHeld instead.
    const std::vector<Case> cases = {
        {"the held item's id", 1, 10, 0, false, 1, {10, 20}, 10, 0, 1},
        {"id 0 replaces the held item by nothing", 1, 0, 0, false, 0, {20}, 0, 0, 1},
        {"replace in hand: fresh, item number 1", 1, 30, 0, true, 0, {20, 30}, 30, 0, 1},
        {"replace while put away keeps the number", 0, 30, 0, true, 0, {20, 30}, 30, 0, 0},
        {"add and assign", 1, 30, 1, true, 0, {10, 20, 30}, 10, 30, 1},
        {"add only", 1, 30, 2, true, 0, {10, 20, 30}, 10, 0, 1},
        {"an unknown mode makes nothing", 1, 30, 7, false, 0, {10, 20}, 10, 0, 1},
    };
    for (const Case& k : cases) {
        // SetUp renews the inventory but not equipment_, so the component is reset by hand after
        // it. Without both steps a case would see the items and the assigned id of the case
        // before.
        TearDown();
        SetUp();
        equipment_ = EquipmentComponent{};
        equipment_.equippedItem = k.state;
        Carry({10, 20});
        Character::GiveItemOptions options;
        options.mode = k.mode;
        // 7 is neither of the expected answers, so a call that left the field untouched would fail
        // the check. Even the unknown mode has to write 0 here.
        options.alreadyHeld = 7;
        InventoryItem* made = Character::GiveItemByHash(&c_, k.id, &options);
        EXPECT_EQ(made != nullptr, k.made) << k.name;
        if (made != nullptr) {
            EXPECT_EQ(made->kind, 4) << k.name;
        }
        EXPECT_EQ(options.alreadyHeld, k.alreadyHeld) << k.name;
        EXPECT_EQ(Ids(), k.ids) << k.name;
        EXPECT_EQ(SelectedId(), k.selected) << k.name;
        EXPECT_EQ(equipment_.assignedItem, k.assigned) << k.name;
        EXPECT_EQ(equipment_.GetState(), k.stateAfter) << k.name;
    }
}

// The item bundle id is not given as an item itself. It is looked up as a key in the bundle table,
// and the record found there holds the id to add; null comes back even when an item was added.
TEST_F(CharacterInventory, ABundleAddsTheItemItsTableNamesAndReturnsNull) {
    const uint64_t keys[] = {0x10, Character::kItemBundleId};
    const uint64_t named[] = {0x99};
    const uint64_t zero[] = {0};
    // The first round's record names 0x99, which joins 10 in the inventory. The second round's
    // record holds 0, which adds nothing. The other key, 0x10, always has the zero record, so
    // picking the wrong row would fail the first round.
    for (const uint64_t* record : {named, zero}) {
        const void* records[] = {zero, record};
        const NameKeyTable table{2, keys, records};
        NameRegistry::RegisterTable(Character::kItemBundleTable, &table);
        Carry({10});
        EXPECT_EQ(Character::GiveItemByHash(&c_, Character::kItemBundleId, nullptr), nullptr);
        EXPECT_EQ(Ids(), (record == named ? std::vector<uint64_t>{10, 0x99} : std::vector<uint64_t>{10}));
        // The registered table is a local of this loop body, so it is taken out of the registry
        // before it goes out of scope.
        NameRegistry::RegisterTable(Character::kItemBundleTable, nullptr);
        TearDown();
        SetUp();
    }
    // An empty table, and none at all, add nothing.
    const NameKeyTable empty{0, nullptr, nullptr};
    NameRegistry::RegisterTable(Character::kItemBundleTable, &empty);
    EXPECT_EQ(Character::GiveItemByHash(&c_, Character::kItemBundleId, nullptr), nullptr);
    NameRegistry::RegisterTable(Character::kItemBundleTable, nullptr);
    EXPECT_EQ(Character::GiveItemByHash(&c_, Character::kItemBundleId, nullptr), nullptr);
    EXPECT_TRUE(Ids().empty());
}

// The same restricted item is given twice in add-only mode, first without and then with
// keepRestricted. The refusal comes after the item is made, so the count of made entities rises in
// both calls while the inventory gains an item in the second only.
TEST_F(CharacterInventory, ARestrictedItemIsKeptOnlyWithAnActionRecordOrWhenAsked) {
    const char* why = "";
    ASSERT_TRUE(FileItemDefinition(HashName64("def"), R"({"itemId": "guarded", "restricted": true})", &why))
        << why;
    const uint64_t guarded = WorldBuild::ParseKeyText("guarded");
    Character::GiveItemOptions options;
    options.mode = 2;
    // Clears the shared count so that the 2 expected below covers just the two calls of this test.
    ItemEntity::ResetCounts();
    EXPECT_EQ(Character::GiveItemByHash(&c_, guarded, &options), nullptr);
    EXPECT_TRUE(Ids().empty());
    options.keepRestricted = 1;
    InventoryItem* kept = Character::GiveItemByHash(&c_, guarded, &options);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->restricted, 1);
    // An item with a definition is made by an item request for the character, and its entity
    // hears that it came (not fresh: given to add only).
    const ItemEntity* entity = Item::GetEntity(kept);
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(ItemEntity::MadeCount(), 2) << "the refused item was made too";
    EXPECT_EQ(entity->requestOwner, c_.GetHandle());
    EXPECT_EQ(entity->object.holder, c_.GetHandle());
    EXPECT_EQ(entity->component.itemId, guarded);
    EXPECT_EQ(entity->lastMessage, 0x1142efdd055765eeu);
    // The definition was filed in shared records; resetting them keeps "guarded" from being known
    // to later tests.
    ItemRecords::Reset();
}

// A character that names the attach point of each item type by the type's code.
class TypedHolder : public Character {
public:
    // Writes the key through out and returns the same pointer. The code is added to a base, so
    // each type code gives a different key and the test can tell which code was asked for.
    uint64_t* GetItemKeyFor(uint64_t* out, int32_t code) const override {
        *out = 0xa770 + static_cast<uint64_t>(code);
        return out;
    }
};

// The lamp definition has type 6, so the holder must be asked for code 6 and the request must
// carry 0xa770 + 6 = 0xa776. This shows the key going from the definition's type through the
// virtual lookup into the request.
TEST(FillItemRequest, TheAttachKeyIsTheHoldersKeyForTheItemsTypeCode) {
    const char* why = "";
    ASSERT_TRUE(FileItemDefinition(HashName64("lamp"), R"({"itemId": "lamp", "type": 6})", &why)) << why;
    TypedHolder holder;
    ObjectRequest request{};
    Character::FillItemRequest(&holder, &request, WorldBuild::ParseKeyText("lamp"), true, 0);
    EXPECT_EQ(request.attachKey, 0xa776u);
    ItemRecords::Reset();
}

// The mode argument is translated before it is stored: mode 3 is stored as 5 and mode 5 as 1. Mode
// 3 also activates a carried item, passing over 10 because its state is 2, and mode 5 clears the
// requested item.
TEST_F(CharacterInventory, SetEquipModeRequestsTheCodeAndTakesOrPutsAwayTheItem) {
    Carry({10, 20});
    Inventory::GetItem(c_.inventory, 0)->state = 2;  // not ready
    Character::SetEquipMode(&c_, 3, true, false);
    EXPECT_EQ(c_.headingEquipMode, 5);
    EXPECT_EQ(equipment_.activatedItem, 20u) << "the first ready carried item";

    // A nonzero request is planted first, so the 0 below can only come from the call.
    c_.requestedItem = 9;
    Character::SetEquipMode(&c_, 5, true, false);
    EXPECT_EQ(c_.headingEquipMode, 1);
    EXPECT_EQ(c_.requestedItem, 0) << "the held item is put away";

    // A mode from outside the table is reported and changes nothing.
    EXPECT_NO_THROW(Character::SetEquipMode(&c_, 6, true, false));
    EXPECT_EQ(c_.headingEquipMode, 1);
}

// The search goes in inventory order. With 10 in state 8 it moves on to 20; once flag bit 0x02 is
// set, state 8 no longer disqualifies and 10, being earlier, is found again.
TEST_F(CharacterInventory, TheReadyCarriedItemSkipsStateEightUnlessTheFullPartsFlagIsSet) {
    Carry({10, 20});
    Inventory::GetItem(c_.inventory, 0)->state = 8;
    EXPECT_EQ(Character::FindReadyItemOfKind4(&c_)->id, 20u);
    c_.flags |= 0x02;
    EXPECT_EQ(Character::FindReadyItemOfKind4(&c_)->id, 10u);
}

// A loadout of three entries filed where the character's loadout id finds it.
class CharacterLoadout : public CharacterInventory {
protected:
    // The lookup is a chain: the character's tuning record holds kLoadoutKey as its data id, and
    // the filed table maps that key to loadout_. The base SetUp runs first and wires the equipment
    // through the base class's own table_, which the table_ of this class hides.
    void SetUp() override {
        CharacterInventory::SetUp();
        TuningRecord::Construct(&tuning_);
        tuning_.dataIdFlag = 1;
        tuning_.dataId = kLoadoutKey;
        c_.tuningRecord = &tuning_;
        GameDataRecords::FileTable(&DataRecordRegistry::secondTable, &table_);
    }
    // The filed table is a member of this fixture, so it is withdrawn from the shared registry
    // before the fixture is destroyed.
    void TearDown() override {
        GameDataRecords::FileTable(&DataRecordRegistry::secondTable, nullptr);
        CharacterInventory::TearDown();
    }
    static constexpr uint64_t kLoadoutKey = 0x1234;
    // These members point at one another: the loadout at the three item records, records_ at the
    // loadout, and table_ at keys_ and records_. Entry order matters to the tests, since missing
    // items are added in the order 101, 102, 103.
    ItemDefinitionRecord a_{101, 0, 0.0f}, b_{102, 0, 0.0f}, c3_{103, 0, 0.0f};
    LoadoutRecord loadout_{{&a_, &b_, &c3_}};
    uint64_t keys_[1] = {kLoadoutKey};
    void* records_[1] = {&loadout_};
    KeyedRecordTable table_{1, keys_, records_};
    TuningRecord tuning_{};
};

// Applying a loadout removes carried items it does not list, keeps listed ones where they are and
// appends the missing ones. An item becomes pending only if the removal took the selected one.
TEST_F(CharacterLoadout, ApplyingKeepsLoadoutItemsRemovesOthersAndReequipsOnlyWhenTheSelectedWent) {
    struct Case {
        const char* name;
        std::vector<uint64_t> carried;
        int32_t selected;
        std::vector<uint64_t> after;
        uint64_t pending;
    };
    // In the first case 7 and 8 go, 102 stays, and 101 and 103 are appended, giving {102, 101,
    // 103}; 102 was selected, so nothing is pending. With 7 selected instead, the first added
    // entry, 101, becomes pending. In the last case nothing is added after 9 goes, so the first
    // item still carried, 101, is taken.
    const std::vector<Case> cases = {
        {"two strangers around a kept one, the selected kept", {7, 102, 8}, 1, {102, 101, 103}, 0},
        {"the selected stranger went: the first added entry is pending",
         {7, 102, 8},
         0,
         {102, 101, 103},
         101},
        {"all present: nothing changes", {101, 102, 103}, 2, {101, 102, 103}, 0},
        {"the selected went, every entry present: the first carried",
         {101, 9, 102, 103},
         1,
         {101, 102, 103},
         101},
    };
    for (const Case& k : cases) {
        TearDown();
        SetUp();
        equipment_ = EquipmentComponent{};
        equipment_.equippedItem = 1;
        // Carry takes an initializer list and cannot be handed the case's vector, so its two steps
        // are spelled out here.
        for (uint64_t id : k.carried) Inventory::AddNewItem(c_.inventory, id, false);
        Inventory::SelectItem(c_.inventory, k.selected);
        Character::ApplyLoadout(&c_);
        EXPECT_EQ(Ids(), k.after) << k.name;
        EXPECT_EQ(equipment_.pendingItem, k.pending) << k.name;
        EXPECT_EQ(equipment_.stateChanges, k.pending != 0 ? 1u : 0u) << k.name;
    }
}

TEST_F(CharacterLoadout, TheConfigFlagSkipsTheLoadoutAndAnEmptyHandIsPutAway) {
    Carry({9});
    StartupDataService service{};
    // The callback receives a pointer and a length, while ParseKeyText is given a C string.
    // Copying into a std::string adds the terminator, and hashing this way lets keys written as
    // hex text match.
    StartupDataService::SetKeyHash(&service, [](const char* text, size_t length) {
        return WorldBuild::ParseKeyText(std::string(text, length).c_str());
    });
    auto load = [&](const char* text) {
        const StartupDataLoadParams params = {nullptr, "config.json", text, std::strlen(text), 8192, 16,
                                              {},      false};
        return StartupDataService::Load(&service, params);
    };
    StartupData* skip = load(R"({"0xec2f5e28f67d2ff1": true})");
    StartupData* other = load(R"({"0x1": true})");
    c_.configRecord = &skip->root;
    Character::ApplyLoadout(&c_);
    EXPECT_EQ(Ids(), std::vector<uint64_t>{9}) << "the config skips the loadout";
    c_.configRecord = &other->root;
    // With all three entries null the loadout lists no item, so the carried 9 counts as a stranger
    // and nothing is added in its place. Setting the equipment's item number to 1 next makes the
    // drop to state 0 visible.
    loadout_.entries[0] = loadout_.entries[1] = loadout_.entries[2] = nullptr;
    equipment_.equippedItem = 1;
    Character::ApplyLoadout(&c_);
    EXPECT_EQ(Ids(), std::vector<uint64_t>{}) << "a config without the flag: the stranger goes";
    EXPECT_EQ(equipment_.GetState(), 0) << "the selected went and no carried item is left";
    EXPECT_EQ(equipment_.lastKeepPending, 1);
    // The character lets go of the config before the data that holds it is released.
    c_.configRecord = nullptr;
    StartupDataService::Release(skip);
    StartupDataService::Release(other);
}

// The id is compared with the one in the tuning record. While they are equal the call does
// nothing, and 7 stays although the loadout does not list it. Changing the record to 0x55 makes
// kLoadoutKey a new id, and the loadout is applied.
TEST_F(CharacterLoadout, SetLoadoutIdAppliesOnlyANewId) {
    Carry({7});
    Character::SetLoadoutId(&c_, kLoadoutKey);
    EXPECT_EQ(Ids(), std::vector<uint64_t>{7}) << "the current id changes nothing";
    tuning_.dataId = 0x55;
    Character::SetLoadoutId(&c_, kLoadoutKey);
    EXPECT_EQ(Ids(), (std::vector<uint64_t>{101, 102, 103}));
    EXPECT_EQ(Character::GetActiveLoadoutEntry(&c_), nullptr) << "nothing is selected";
    // Index 1 holds 102, the id of b_, so the active entry is found by matching the selected item
    // against the loadout.
    Inventory::SelectItem(c_.inventory, 1);
    EXPECT_EQ(Character::GetActiveLoadoutEntry(&c_), &b_);
}

// Each role hash selects one source: an inventory item, the primary item or the equipment's role
// item. The second item gets kind 2 and a usable mode so that it can be told from the first.
TEST_F(CharacterInventory, TheRoleHashesNameTheirItems) {
    Carry({10, 20});
    Inventory::GetItem(c_.inventory, 1)->kind = 2;
    Inventory::GetItem(c_.inventory, 1)->usableModes = 0x02;
    ItemEntity primary;
    ItemEntity role;
    c_.primaryItem = primary.GetHandle();
    equipment_.roleItem = &role;
    const InventoryItem* first = Inventory::GetItem(c_.inventory, 0);
    const InventoryItem* second = Inventory::GetItem(c_.inventory, 1);
    // Results are compared as bare addresses, so an entity and the component inside it count as
    // different answers: one hash must yield primary itself, another primary.component. An unknown
    // hash such as 0x1 gives null.
    const struct {
        uint64_t role;
        const void* found;
    } cases[] = {
        {0x23be258a4c791706, second},   {0x56c77be85a1c06a2, second},
        {0x91e60402c4fc16dd, first},    {0x6c0bce8a3799eae2, &primary.component},
        {0xc1b9efbca32c4291, &primary}, {0xa0cbeb8a9fb90569, &role.component},
        {0xd1f764d03a82e08a, &role},    {0xdfe7e5a953101b56, nullptr},
        {0x726658adf72cdfe5, nullptr},  {0x1, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Character::FindItemByRole(&c_, c.role), c.found) << std::hex << c.role;
    // The primary item is a local, so the character's handle to it is cleared before the test
    // ends. The checks after this concern carried items.
    c_.primaryItem.Clear();
    EXPECT_TRUE(Character::HasItemOfKind2(&c_));
    EXPECT_TRUE(Character::HasItemNamed(&c_, 20));
    EXPECT_FALSE(Character::HasItemNamed(&c_, 30));
}

// The return value is the number of items removed. Id 10 is carried twice, yet nothing goes until
// the equipment holds 10 as well; then both copies are removed and 2 is returned. Without a
// component table the call returns 0 and leaves 20 alone.
TEST_F(CharacterInventory, ForEachEquippedItemRemovesTheItemsOfAnIdTheEquipmentHolds) {
    Carry({10, 20, 10});
    EXPECT_EQ(Character::ForEachEquippedItem(&c_, 10), 0) << "the equipment holds no 10";
    equipment_.AssignPendingItem(10);
    EXPECT_EQ(Character::ForEachEquippedItem(&c_, 10), 2);
    EXPECT_EQ(Ids(), std::vector<uint64_t>{20});
    c_.componentTable = nullptr;
    EXPECT_EQ(Character::ForEachEquippedItem(&c_, 20), 0) << "no equipment component";
    EXPECT_EQ(Ids(), std::vector<uint64_t>{20});
}

// The answer is the selected inventory item, here 20 at index 1, but only while the equipment's
// item number is 1. With number 0 the selection still stands and null is returned all the same.
TEST_F(CharacterInventory, TheEquippedPrimaryItemIsThePrimaryOnlyWhileItemOneIsInHand) {
    Carry({10, 20}, 1);
    equipment_.equippedItem = 1;
    EXPECT_EQ(Character::GetEquippedPrimaryItem(&c_)->id, 20u);
    equipment_.equippedItem = 0;
    EXPECT_EQ(Character::GetEquippedPrimaryItem(&c_), nullptr);
    // Without an inventory nothing is found or held.
    Inventory::Release(c_.inventory);
    c_.inventory = nullptr;
    EXPECT_FALSE(Character::HasItemOfKind2(&c_));
    EXPECT_FALSE(Character::HasItemOfKindFourOrAbove(&c_));
    EXPECT_EQ(Character::FindUsableItem(&c_), nullptr);
    // TearDown releases whatever the field holds, so a new inventory replaces the one released
    // above.
    c_.inventory = new Inventory;
}

// Both items are usable, so finding 10 proves that the search starts at index 0 and returns the
// first match.
TEST_F(CharacterInventory, TheFirstSlotCountsForTheUsableAndNamedItems) {
    Carry({10, 20});
    Inventory::GetItem(c_.inventory, 0)->usableModes = 0x02;
    Inventory::GetItem(c_.inventory, 1)->usableModes = 0x02;
    EXPECT_EQ(Character::FindUsableItem(&c_)->id, 10u);
    EXPECT_TRUE(Character::HasItemNamed(&c_, 10));
}

// Null options act as a replacement. Unlike the put-away case of the mode table, where 10 was
// still selected and the number stayed 0, here there is no item to replace, so the new one counts
// as fresh and the item number rises to 1.
TEST_F(CharacterInventory, ReplacingIntoAnEmptyHandIsFreshAndTakesItemNumberOne) {
    equipment_.equippedItem = 0;
    InventoryItem* made = Character::GiveItemByHash(&c_, 30, nullptr);
    ASSERT_NE(made, nullptr);
    ASSERT_NE(Item::GetEntity(made), nullptr) << "an item without a definition is carried all the same";
    EXPECT_EQ(Item::GetEntity(made)->lastMessage, 0xd9712643894e84du) << "announced fresh";
    EXPECT_EQ(equipment_.GetState(), 1) << "no held item: fresh";
    EXPECT_EQ(equipment_.stateChanges, 1u);
    EXPECT_EQ(equipment_.lastKeepPending, 1);
}

// Forcing a use does not get past IsUseBlocked. Refused tries leave the cooldown alone: after the
// use at 100, the try at 103 fails and the one at 105 succeeds, which it would not if the failed
// try had restarted the 5 seconds.
TEST_F(CharacterInventory, AUseIsRefusedWhileBlockedAndTheCooldownCountsFromTheLastUse) {
    struct Blocked : Character {
        bool IsUseBlocked() const override { return blocked; }
        bool blocked = true;
    };
    Blocked c;
    c.inventory = new Inventory;
    Inventory::AddNewItem(c.inventory, 10, false);
    Inventory::SelectItem(c.inventory, 0);
    InventoryItem* item = Inventory::GetItem(c.inventory, 0);
    item->cooldown = 5.0f;
    EntityClock clock{};
    // GameTime is fixed point with 32 fraction bits, so whole seconds are shifted up by 32.
    clock.now = GameTime{100} << 32;
    c.clock = &clock;
    EXPECT_FALSE(Character::TryUseEquippedItem(&c, true)) << "a blocked use, even forced";
    c.blocked = false;
    EXPECT_TRUE(Character::TryUseEquippedItem(&c, false));
    clock.now += GameTime{3} << 32;
    EXPECT_FALSE(Character::TryUseEquippedItem(&c, false)) << "3 of the 5 seconds";
    clock.now += GameTime{2} << 32;
    EXPECT_TRUE(Character::TryUseEquippedItem(&c, false)) << "5 seconds after the last use";
    EXPECT_EQ(item->uses, 2u);
    Inventory::Release(c.inventory);
    c.inventory = nullptr;
}

// The second release passes no point and has to clear the flag the first one set, or an old point
// would still pass as valid. With no linked entity the release is refused.
TEST_F(CharacterInventory, ALinkedReleaseKeepsWhetherItHadAPoint) {
    WorldEntity linked;
    c_.linkedEntity = linked.GetHandle();
    const Vec4 point{1, 2, 3, 1};
    ASSERT_TRUE(Character::StartLinkedRelease(&c_, &point, 2));
    EXPECT_EQ(c_.releasePointValid, 1);
    ASSERT_TRUE(Character::StartLinkedRelease(&c_, nullptr, 2));
    EXPECT_EQ(c_.releasePointValid, 0);
    c_.linkedEntity = EntityHandle{};
    EXPECT_FALSE(Character::StartLinkedRelease(&c_, nullptr, 2));
}

TEST_F(CharacterInventory, TheRecentLinkHoldsFortyUnitsAndTheUsedItemGivesItsState) {
    struct Targeting : Character {
        void* GetUseTargetItem() const override { return item; }
        WorldEntity* item = nullptr;
    };
    Targeting c;
    EntityClock clock{};
    clock.now = GameTime{500} << 32;
    c.clock = &clock;
    WorldEntity linked;
    EXPECT_EQ(Character::GetRecentLinkedEntity(&c), nullptr) << "no link";
    c.recentLink = linked.GetHandle();
    EXPECT_EQ(Character::GetRecentLinkedEntity(&c), nullptr) << "a link never stamped";
    struct Case {
        GameTime age;
        bool recent;
    };
    // An age of 40 units is 0x2800000000 and still counts as recent. The limit has a small
    // tolerance: 0x3fff raw steps more are accepted and 0x4000 are not. That is 2^-18 of a unit,
    // the spacing of 32-bit floats just above 40.
    for (const Case& k :
         {Case{GameTime{40} << 32, true}, Case{0x2800003fff, true}, Case{0x2800004000, false}}) {
        c.recentLinkStamp = clock.now - k.age;
        EXPECT_EQ(Character::GetRecentLinkedEntity(&c) == &linked, k.recent) << std::hex << k.age;
    }
    EXPECT_EQ(Character::GetUsedItemState(&c), 0) << "no item";
    WorldEntity item;
    c.item = &item;
    ItemUsers::SetUse(&item, 7, EntityHandle{});
    EXPECT_EQ(Character::GetUsedItemState(&c), 7);
    // The item is a local, so the use recorded for it is dropped before it goes out of scope.
    ItemUsers::Forget(&item);
}

TEST_F(CharacterInventory, EveryInventoryItemIsRefreshed) {
    Carry({10, 20});
    Character::RefreshInventoryItems(&c_);
    EXPECT_EQ(Inventory::GetItem(c_.inventory, 0)->refreshes, 1u);
    EXPECT_EQ(Inventory::GetItem(c_.inventory, 1)->refreshes, 1u);
}

// A first use goes through, a second within the 5 second cooldown is refused, and a forced one
// ignores the cooldown. The final count of 2 shows that the refused try was not counted.
TEST_F(CharacterInventory, UsingTheItemWaitsForItsCooldownUnlessForced) {
    Carry({10});
    InventoryItem* item = Inventory::GetItem(c_.inventory, 0);
    item->cooldown = 5.0f;
    LookAheadValidator validator;
    c_.lookAheadValidator = &validator;
    // The aim and one look-ahead point start out nonzero, so the zeros checked after the use must
    // have been written by it.
    c_.aimValue = 0.7f;
    c_.aimVelocity = 2.0f;
    PointList points;
    PointList::Construct(&points, false);
    PointList::GetPoint(&points, 4)->flags = ProbePoint::kArmed;
    c_.lookAheadPoints = &points;
    EXPECT_TRUE(Character::TryUseEquippedItem(&c_, false));
    EXPECT_EQ(c_.aimValue, 0.0f) << "a use starts the aim over";
    EXPECT_EQ(c_.aimVelocity, 0.0f);
    EXPECT_EQ(PointList::GetPoint(&points, 4)->flags, 0) << "and its look-ahead points";
    // The points and the validator are locals of this test; detaching them also lets the remaining
    // tries run without either.
    c_.lookAheadPoints = nullptr;
    c_.lookAheadValidator = nullptr;
    EXPECT_FALSE(Character::TryUseEquippedItem(&c_, false)) << "within the cooldown";
    EXPECT_TRUE(Character::TryUseEquippedItem(&c_, true));
    EXPECT_EQ(item->uses, 2u);
    // Id 77 is not in the inventory; the call still succeeds and passes the id on to the
    // equipment.
    EXPECT_TRUE(Character::EquipItemById(&c_, 77, 1));
    EXPECT_EQ(equipment_.activatedItem, 77u);
}

// The primary item is told of every use here, whatever the control says. The equipment hears only
// when the behaviour state has 0x8000 and the control has neither 0x02 nor 0x80 set; control bit
// 0x01 does not matter.
TEST_F(CharacterInventory, AUseReachesThePrimaryItemAndTheEquipmentHearsOfItUnlessTheControlHoldsItBack) {
    Carry({10});
    ItemEntity primary;
    c_.primaryItem = primary.GetHandle();
    BehaviourStateRecord state{};
    c_.behaviourState = &state;
    const struct {
        uint32_t stateFlags;
        uint8_t controlBits;
        uint32_t heard;
    } cases[] = {{0x8000, 0, 1}, {0x0080, 0, 0}, {0x8000, 0x02, 0}, {0x8000, 0x80, 0}, {0x8000, 0x01, 1}};
    int64_t uses = 0;
    for (const auto& k : cases) {
        state.flags = k.stateFlags;
        c_.control.flagBits = k.controlBits;
        // The equipment's count restarts for each case, while the primary item's keeps rising and
        // is matched by the running total in uses.
        equipment_.itemUses = 0;
        ASSERT_TRUE(Character::TryUseEquippedItem(&c_, true));
        EXPECT_EQ(primary.component.uses, ++uses);
        EXPECT_EQ(primary.component.lastUseSlot, -1);
        EXPECT_EQ(equipment_.itemUses, k.heard) << std::hex << k.stateFlags << " " << int{k.controlBits};
    }
    c_.behaviourState = nullptr;
    c_.primaryItem.Clear();
}

}  // namespace

// Checks the lookup and the hook together, since the hook must report the same object along with
// its key: the name hash 0x5e for a linked entity, the item id 0xa2 for the selected item.
TEST_F(CharacterInventory, TheActiveItemIsTheLinkedEntityElseTheSelectedItemAndCarriesItsKey) {
    Carry({0xa1, 0xa2}, 1);
    WorldEntity linked;
    linked.nameHash = 0x5e;
    const void* object = nullptr;
    uint64_t key = 0;

    c_.linkedEntity = linked.GetHandle();
    Character::ActiveItemEntity active = Character::GetActiveItemEntity(&c_);
    EXPECT_EQ(active.entity, &linked);
    EXPECT_EQ(active.item, nullptr) << "the link wins over the selection";
    ASSERT_TRUE(ActiveItemByHook(&c_, &object, &key));
    EXPECT_EQ(object, &linked);
    EXPECT_EQ(key, 0x5eu);

    c_.linkedEntity = EntityHandle{};
    active = Character::GetActiveItemEntity(&c_);
    EXPECT_EQ(active.entity, nullptr);
    EXPECT_EQ(active.item, Inventory::GetItem(c_.inventory, 1));
    ASSERT_TRUE(ActiveItemByHook(&c_, &object, &key));
    EXPECT_EQ(object, Inventory::GetItem(c_.inventory, 1));
    EXPECT_EQ(key, 0xa2u);

    {
        // The entity dies at the end of this block while the character keeps its handle. The
        // handle must then resolve to nothing, and the lookup falls back to the selected item.
        WorldEntity gone;
        c_.linkedEntity = gone.GetHandle();
    }
    EXPECT_EQ(Character::GetActiveItemEntity(&c_).item, Inventory::GetItem(c_.inventory, 1))
        << "a stale link is no link";

    Inventory::SelectItem(c_.inventory, -1);
    EXPECT_FALSE(ActiveItemByHook(&c_, &object, &key)) << "nothing selected";
    Inventory::Release(c_.inventory);
    c_.inventory = nullptr;
    active = Character::GetActiveItemEntity(&c_);
    EXPECT_EQ(active.entity, nullptr);
    EXPECT_EQ(active.item, nullptr) << "no inventory";
    // The hook is handed an entity that is not a Character and has to turn it down instead of
    // reading it as one.
    EXPECT_FALSE(ActiveItemByHook(&linked, &object, &key)) << "no character";
}

namespace {

// Equip state 1 takes the first inventory item, state 0 leaves the character holding none;
// each change is stamped, and nothing changes without an inventory or, for state 1, an item.
TEST(EquipSuitableItemTest, StateOneTakesTheFirstItemStateZeroHoldsNone) {
    EntityClock clock{};
    clock.now = 50;
    Character character;
    character.clock = &clock;
    // 5 marks the value before any change, so the first two calls, which have no inventory and
    // then no item, can be seen to leave it alone.
    character.currentItemId = 5;
    Character::EquipSuitableItem(&character, 0);
    EXPECT_EQ(character.currentItemId, 5u) << "no inventory";
    character.inventory = new Inventory;
    Character::EquipSuitableItem(&character, 1);
    EXPECT_EQ(character.currentItemId, 5u) << "no item to take";
    Inventory::AddNewItem(character.inventory, 9, false);
    Character::EquipSuitableItem(&character, 1);
    EXPECT_EQ(character.currentItemId, 9u);
    EXPECT_EQ(character.itemStamp, 50);
    // Moving the clock on separates the two stamps: taking item 9 is stamped 50, and letting go of
    // it is stamped 60.
    clock.now = 60;
    Character::EquipSuitableItem(&character, 0);
    EXPECT_EQ(character.currentItemId, 0u);
    EXPECT_EQ(character.itemStamp, 60);
}

}  // namespace
