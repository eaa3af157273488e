/*
 * Keeps a character's items packed in a fixed array of slots, in the order they were added, and
 * ties them to entities in the world. Items come in through AddItem, which takes ownership and
 * tries to make an entity for an item without one. They leave through RemoveAt, which destroys
 * them, or Release, which gives them back to the caller. Both use CloseSlot, which also keeps the
 * selection on its item. An item destroys its entity with itself unless HandOverEntity has cleared
 * the handle.
 */
#include "navigation/inventory.h"

#include <new>

#include "character/class/item_records.h"
#include "engine/actors/held_item_records.h"
#include "engine/interaction/item_entity.h"
#include "engine/interaction/item_users.h"
#include "engine/memory/memory.h"
#include "engine/world/transform.h"
#include "engine/world/world.h"

namespace {

void* AllocateOrThrow(size_t size) {
    void* block = MemAlloc(size);
    // Inventory's operator new is not noexcept, so it must throw: a null result would be
    // constructed on.
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

}  // namespace

InventoryItem::~InventoryItem() {
    WorldEntity* own = entity.Resolve();
    // True after a hand-over, which clears the handle, and when the entity is already gone.
    if (own == nullptr) return;
    // The engine's records of a held item are kept by entity: none may outlive it.
    ItemUsers::Forget(own);
    HeldItemRecords::Forget(own);
    Entity::Destroy(own);
}

void* InventoryItem::operator new(size_t size) noexcept {
    // Because this is noexcept, a null result makes the new expression skip the constructor and
    // yield null, which AddItem and AddNewItem test for.
    return MemAlloc(size);
}

void InventoryItem::operator delete(void* block, size_t size) {
    MemFree(block, size);
}

ItemEntity* Item::GetEntity(const InventoryItem* item) {
    return item != nullptr ? ItemEntity::Cast(item->entity.Resolve()) : nullptr;
}

ItemEntity* Item::HandOverEntity(InventoryItem* item, const Transform& at) {
    ItemEntity* entity = GetEntity(item);
    if (entity == nullptr) entity = ItemEntity::Spawn(item->id, at);
    // Leaves before anything is written, so a failed spawn changes nothing on the item.
    if (entity == nullptr) return nullptr;
    entity->transform = at;
    entity->kind = item->kind;
    entity->state = item->state;
    entity->cooldown = item->cooldown;
    entity->uses = item->uses;
    entity->component.lootOf = item->lootOf;
    // From here the destructor finds no entity to destroy, so the one in the world outlives the
    // item.
    item->entity.Clear();
    return entity;
}

void Item::SetValue(InventoryItem* item, float value) {
    item->value = value;
}

const ItemDefinitionRecord* Item::GetDefinition(const InventoryItem* item) {
    return item != nullptr ? ItemRecords::FindDefinitionOfItem(item->id) : nullptr;
}

bool Item::UsesModeKey(const InventoryItem* item) {
    const ItemDefinitionRecord* definition = GetDefinition(item);
    return definition != nullptr && definition->usesModeKey != 0;
}

namespace {

void SitByPreset(InventoryItem* item, uint64_t key, const ItemPresetRecord& record, uint8_t index,
                 float blendTime) {
    item->presetIndex = index;
    item->presetKey = key;
    item->presetRecord = record;
    item->presetBlend = blendTime;
    // Counts every application, including one that repeats the preset already in place.
    ++item->presetApplications;
}

}  // namespace

void Item::ApplyPreset(InventoryItem* item, const ItemPreset& preset, uint8_t index, float blendTime) {
    // The empty record wipes the placement left by an earlier keyed preset. The preset's scale and
    // words are not stored on the item.
    SitByPreset(item, preset.presetKey, ItemPresetRecord{}, index, blendTime);
}

void Item::ApplyPresetKey(InventoryItem* item, uint64_t key, const ItemPresetRecord& record, uint8_t index) {
    SitByPreset(item, key, record, index, 0.0f);
}

void Item::ApplyPresetBlended(InventoryItem* item, uint64_t key, const ItemPresetRecord& record,
                              uint8_t index, float blendTime) {
    SitByPreset(item, key, record, index, blendTime);
}

ItemPreset* GetItemPresetByType(ItemPreset* out, const ItemDefinitionRecord* definition) {
    *out = ItemPreset{};
    if (definition == nullptr) return out;
    // The definition's own key wins over its type: with a key set, a typeCode of 1 is never looked
    // at.
    if (definition->presetKey != 0) {
        out->presetKey = definition->presetKey;
        return out;
    }
    switch (definition->typeCode) {
        case 1:
            out->presetKey = 0x78e57ec08f581669;
            break;
        case 2:
        case 3:
            out->presetKey = 0x5334ec1c906cc4ba;
            break;
        case 6:
            out->presetKey = 0xecfdc94ee78ef5ed;
            break;
        case 7:
            out->presetKey = 0x7e8bf695fbb4a954;
            break;
        // Other types, 4 and 5 among them, keep key 0, which means no preset.
        default:
            break;
    }
    return out;
}

Inventory::~Inventory() {
    // Slots below `count` are never null, since AddItem refuses null and CloseSlot leaves no gaps.
    for (int32_t i = 0; i < count; ++i) delete items_[i];
}

void* Inventory::operator new(size_t size) {
    return AllocateOrThrow(size);
}

void Inventory::operator delete(void* block, size_t size) {
    MemFree(block, size);
}

bool Inventory::AddItem(Inventory* inventory, InventoryItem* item) {
    if (item == nullptr) return false;
    if (inventory->count == kCapacity) {
        // Ownership passed with the call, so after false the caller must not use the pointer
        // again.
        delete item;
        return false;
    }
    if (!item->entity.IsSet()) {
        // When no entity can be made the item is still kept, just without one.
        if (ItemEntity* entity = ItemEntity::MakeCarried(item->id, inventory->owner_))
            item->entity = entity->GetHandle();
    }
    inventory->items_[inventory->count++] = item;
    return true;
}

bool Inventory::AddByName(Inventory* inventory, uint64_t name, int32_t /*flags*/) {
    // If memory ran out the item is null, and AddItem answers false.
    return AddItem(inventory, new InventoryItem(name));
}

void Inventory::RemoveByName(Inventory* inventory, uint64_t name) {
    // A name that is not held gives -1, which RemoveAt ignores.
    RemoveAt(inventory, FindIndexByName(inventory, name));
}

namespace {

// Closes the gap the slot leaves; the selection follows its item down a slot, and a removed
// selected item leaves none.
void CloseSlot(InventoryItem** items, int32_t* count, int32_t* selected, int32_t index) {
    // With 4 items, slot 3 selected and slot 1 closed, items 2 and 3 move to slots 1 and 2, slot 3
    // becomes null, the count is 3 and the selection 2. A selection of -1 stays as it is.
    for (int32_t i = index + 1; i < *count; ++i) items[i - 1] = items[i];
    items[--*count] = nullptr;
    if (*selected == index)
        *selected = -1;
    else if (*selected > index)
        --*selected;
}

}  // namespace

void Inventory::RemoveAt(Inventory* inventory, int32_t index) {
    if (index < 0 || index >= inventory->count) return;
    // Deleted before the slot is closed, because CloseSlot overwrites the pointer.
    delete inventory->items_[index];
    CloseSlot(inventory->items_, &inventory->count, &inventory->selected_, index);
}

bool Inventory::Release(Inventory* inventory, InventoryItem* item) {
    for (int32_t i = 0; i < inventory->count; ++i) {
        // Matched by address, not id, so the right one of two items with the same id is released.
        if (inventory->items_[i] != item) continue;
        CloseSlot(inventory->items_, &inventory->count, &inventory->selected_, i);
        return true;
    }
    return false;
}

bool Inventory::InsertItem(Inventory* inventory, InventoryItem* item, int32_t kind) {
    // Set before AddItem, which may destroy the item.
    if (item != nullptr) item->kind = kind;
    return AddItem(inventory, item);
}

void Inventory::SelectItemByName(Inventory* inventory, uint64_t id) {
    if (id == 0) return;
    const int32_t index = FindIndexByName(inventory, id);
    // An unknown id keeps the current selection, unlike SelectItem, which drops it for a bad
    // index.
    if (index >= 0) inventory->selected_ = index;
}

bool Inventory::AddNewItem(Inventory* inventory, uint64_t id, bool select) {
    // A carried item is of the type its id names: its type's data is filed under that id.
    auto* item = new InventoryItem(id, id);
    if (item == nullptr) return false;
    item->kind = 4;
    if (!AddItem(inventory, item)) return false;
    // AddItem appends, so the new item is in the last slot.
    if (select) inventory->selected_ = inventory->count - 1;
    return true;
}

int32_t Inventory::FindIndexOfKind(const Inventory* inventory, int32_t kind) {
    for (int32_t i = 0; i < inventory->count; ++i)
        if (inventory->items_[i]->kind == kind) return i;
    return -1;
}

void Inventory::SelectItem(Inventory* inventory, int32_t index) {
    // With 3 items, index 2 is selected, while 3 or -1 leaves nothing selected.
    inventory->selected_ = index >= 0 && index < inventory->count ? index : -1;
}

int32_t Inventory::FindIndexByName(const Inventory* inventory, uint64_t name) {
    for (int32_t i = 0; i < inventory->count; ++i)
        if (inventory->items_[i]->id == name) return i;
    return -1;
}

InventoryItem* Inventory::GetItem(const Inventory* inventory, int32_t index) {
    // Also covers a selection of -1, for which GetSelectedItem then returns null.
    if (index < 0 || index >= inventory->count) return nullptr;
    return inventory->items_[index];
}

InventoryItem* Inventory::FindItemInState(const Inventory* inventory, int32_t state) {
    for (int32_t i = 0; i < inventory->count; ++i) {
        if (inventory->items_[i]->state == state) return inventory->items_[i];
    }
    return nullptr;
}
