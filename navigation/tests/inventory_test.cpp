/*
 * Checks which preset an item definition yields, how a definition's JSON text is read or refused,
 * and how the entity of an inventory item is made, held and freed. The preset test builds its
 * definitions in place, while the data test files them in shared records and empties those at its
 * end. The entity test is one long sequence whose steps build on each other: three items join in
 * different ways, one is removed, one is handed over to the world, and the last goes with the
 * inventory.
 */
#include "navigation/inventory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "character/class/item_records.h"
#include "character/class/tests/item_definition_text.h"
#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/interaction/item_entity.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "engine/world/world_build.h"

namespace {

TEST(ItemPresetByType, TheDefinitionsOwnPresetElseItsTypesElseNone) {
    // A definition's own preset wins, even for a type that has none: type 4 with 0x1234 gives
    // 0x1234. With own at 0 the type decides: 2 and 3 share one preset, and 0, 4 and 5 give 0.
    const struct {
        int32_t typeCode;
        uint64_t own;
        uint64_t preset;
    } cases[] = {
        {1, 0, 0x78e57ec08f581669},
        {2, 0, 0x5334ec1c906cc4ba},
        {3, 0, 0x5334ec1c906cc4ba},
        {6, 0, 0xecfdc94ee78ef5ed},
        {7, 0, 0x7e8bf695fbb4a954},
        {4, 0, 0},
        {5, 0, 0},
        {0, 0, 0},
        {4, 0x1234, 0x1234},
        {2, 0x1234, 0x1234},
    };
    for (const auto& k : cases) {
        ItemDefinitionRecord definition{};
        definition.typeCode = k.typeCode;
        definition.presetKey = k.own;
        ItemPreset preset;
        // A leftover value that no row expects, so a call that wrote nothing would also fail the
        // rows expecting 0.
        preset.presetKey = 0x99;
        EXPECT_EQ(GetItemPresetByType(&preset, &definition)->presetKey, k.preset)
            << k.typeCode << " " << k.own;
    }
    ItemPreset preset;
    preset.presetKey = 0x99;
    EXPECT_EQ(GetItemPresetByType(&preset, nullptr)->presetKey, 0u) << "no definition: no preset";
}

// Files the item definition the JSON text gives under "item"; false, with the reason, when refused.
bool FileItem(const char* json, const char** why) {
    // Each text is filed under the one key hashed from "item"; the itemId inside the text is a
    // second key for lookups.
    return FileItemDefinition(HashName64("item"), json, why);
}

TEST(ItemDefinitionData, TypePresetModeKeyAndNamesAreReadAndBadOnesRefused) {
    const char* why = "";
    ASSERT_TRUE(FileItem(R"({"itemId": "0x77", "type": 6, "preset": "0x55", "modeKey": true, "name": "lamp",
                             "secondName": "light"})",
                         &why))
        << why;
    const ItemDefinitionRecord* definition = ItemDefinition::FindByKey(0x77);
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(definition, ItemDefinition::FindByKey(HashName64("item"))) << "by its id or by its own key";
    EXPECT_EQ(definition->typeCode, 6);
    EXPECT_EQ(definition->presetKey, 0x55u);
    EXPECT_EQ(definition->usesModeKey, 1);
    EXPECT_STREQ(definition->names[0], "lamp");
    EXPECT_STREQ(definition->names[1], "light");

    const char* refused[] = {
        R"({"itemId": "0x78", "type": -1})",
        R"({"itemId": "0x78", "name": "a name far longer than thirty-one characters"})",
        R"({"itemId": "0x78", "secondName": "0123456789012345678901234567890123"})",
    };
    for (const char* json : refused) {
        // Cleared for each text, so the reason checked below comes from this refusal and not from
        // the one before.
        why = "";
        EXPECT_FALSE(FileItem(json, &why)) << json;
        EXPECT_STRNE(why, "") << json;
    }
    // The refused texts share the id 0x78, so this one lookup shows that none of them was filed.
    EXPECT_EQ(ItemDefinition::FindByKey(0x78), nullptr);
    ItemRecords::Reset();
}

}  // namespace

namespace {

// Every way an item joins an inventory gives it an entity of its id that the inventory's owner
// holds; the entity goes with the item, unless it was handed over to the world first.
TEST(InventoryItemEntities, EachItemHasItsOwnEntityHeldByTheOwnerAndFreedWithIt) {
    WorldEntity owner;
    auto* inventory = new Inventory;
    // Set before the first item joins, because the entities made below take the owner as their
    // holder.
    Inventory::SetOwner(inventory, owner.GetHandle());
    ASSERT_TRUE(Inventory::AddNewItem(inventory, 10, true));
    ASSERT_TRUE(Inventory::AddByName(inventory, 20, 0));
    // Index 2 is right behind the two items already added, so the loop below finds them at 0 to 2.
    ASSERT_TRUE(Inventory::InsertItem(inventory, new InventoryItem(30), 2));
    EntityHandle entities[3];
    for (int32_t i = 0; i < 3; ++i) {
        const InventoryItem* item = Inventory::GetItem(inventory, i);
        const ItemEntity* entity = Item::GetEntity(item);
        ASSERT_NE(entity, nullptr) << i;
        EXPECT_EQ(entity->component.itemId, item->id);
        EXPECT_EQ(entity->object.holder, owner.GetHandle()) << "held by the inventory's owner";
        EXPECT_EQ(Entity::GetItem(const_cast<ItemEntity*>(entity)), entity) << "marked an item";
        // The handles are kept because an item may be gone by the time its entity is checked.
        entities[i] = item->entity;
    }
    EXPECT_NE(entities[0], entities[1]) << "one entity per item";

    Inventory::RemoveAt(inventory, 1);
    EXPECT_FALSE(entities[1].IsLive()) << "a removed item's entity goes with it";

    // A handed-over entity carries what the item was and outlives it.
    InventoryItem* item = Inventory::GetItem(inventory, 0);
    // These values are set on the item alone; the checks after the hand-over show that they reach
    // the entity.
    item->state = 8;
    item->uses = 3;
    item->lootOf = 0x77;
    // Given an item, Release takes it out and leaves it to the caller, who deletes it below.
    ASSERT_TRUE(Inventory::Release(inventory, item));
    Transform at;
    Transform::InitIdentity(&at);
    at.position = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
    ItemEntity* released = Item::HandOverEntity(item, at);
    EXPECT_EQ(released, entities[0].Resolve()) << "the item's own entity, not a new one";
    EXPECT_EQ(Item::GetEntity(item), nullptr);
    delete item;
    ASSERT_TRUE(entities[0].IsLive()) << "handed over: the item no longer frees it";
    EXPECT_EQ(released->kind, 4);
    EXPECT_EQ(released->state, 8);
    EXPECT_EQ(released->uses, 3u);
    EXPECT_EQ(released->component.lootOf, 0x77u);
    EXPECT_FLOAT_EQ(released->transform.position.y, 2.0f);
    // No item owns the entity any more, so the test has to destroy it itself.
    Entity::Destroy(released);

    // Only the item inserted third is left here: the second was removed and the first taken out.
    Inventory::Release(inventory);
    EXPECT_FALSE(entities[2].IsLive()) << "released with the inventory";

    // An item that never joined an inventory has no entity: one is made where it is let go.
    InventoryItem loose(40);
    loose.kind = 2;
    ItemEntity* made = Item::HandOverEntity(&loose, at);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->component.itemId, 40u);
    EXPECT_EQ(made->kind, 2);
    // The item keeps no link to the entity made for it, so destroying that entity is again up to
    // the caller.
    EXPECT_FALSE(loose.entity.IsSet());
    Entity::Destroy(made);
}

}  // namespace
