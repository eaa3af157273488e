#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "components/table_parts.h"
#include "engine/world/held_item.h"
#include "navigation/inventory.h"

namespace {

// Seconds between two actions of a character without a weapon record.
constexpr float kDefaultActionDuration = 1.0f;
constexpr int32_t kNoItem = 14;
constexpr int32_t kReadyItemState = 8;

}  // namespace

int32_t Character::GetItemUseStatus(const Character* character, bool usePrimary) {
    const HeldItem* item = static_cast<const HeldItem*>(character->GetHeldItem());
    if (item == nullptr || item->definition == nullptr || item->definition->useValidator == nullptr) return kNoItem;
    return item->definition->useValidator(item, character, usePrimary);
}

bool Character::IsActionTimedOut(const Character* character) {
    if (character->linkedEntity.IsLive()) return true;
    if (!character->IsReadyToAct()) return false;
    return character->clock->now - character->lastActionStamp >= SecondsToClockTicks(kDefaultActionDuration);
}

void Character::EquipSuitableItem(Character* character, int32_t flag) {
    (void)flag;
    if (character->inventory == nullptr) return;
    const InventoryItem* item = Inventory::GetItem(character->inventory, 0);
    if (item == nullptr || item->id == character->currentItemId) return;
    character->currentItemId = item->id;
    character->itemStamp = character->clock != nullptr ? character->clock->now : GetEntityClock()->now;
}

uint64_t* Character::GetCurrentItemId(const Character* character, uint64_t* out) {
    *out = character->currentItemId;
    return out;
}

InventoryItem* Character::GetReadyItem(const Character* character) {
    if (character->inventory == nullptr) return nullptr;
    return Inventory::FindItemInState(character->inventory, kReadyItemState);
}

void* Character::GetItemActionObject(const Character* character) {
    const CharacterComponentTable* table = character->GetComponentTable();
    const ItemActionComponent* action = table != nullptr ? table->GetItemActionComponent() : nullptr;
    return action != nullptr ? action->actionObject : nullptr;
}

WorldEntity* Character::GetHostEntity(const Character* character) {
    return character->hostHandle.Resolve();
}
