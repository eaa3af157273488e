// What a character passes on to the items it carries: named states cleared, the part flag,
// notices, spawn values and the list of their ids. The character itself hears each first.

#include "character/class/character.h"
#include "engine/bodies/parts_component.h"
#include "engine/world/entity_notices.h"
#include "engine/world/messages.h"
#include "navigation/inventory.h"

namespace {

// The event the character's linked objects hear when its spawn value changes.
constexpr uint64_t kSpawnValueChanged = 0x9df212d89cab196d;

template <typename Visit>
void ForEachInventoryItem(const Character* character, Visit visit) {
    const Inventory* inventory = character->inventory;
    if (inventory == nullptr) return;
    for (int32_t i = 0; i < Inventory::GetItemCount(inventory); ++i) visit(Inventory::GetItem(inventory, i));
}

}  // namespace

void Character::ClearNamedStates(Character* character) {
    Entity::ClearNamedStates(character);
    ForEachInventoryItem(character, [](InventoryItem* item) { item->namedStates = 0; });
}

void Character::SetInventoryItemsFlag(Character* character, bool on) {
    ForEachInventoryItem(character, [on](InventoryItem* item) {
        if (PartsComponent* parts = item->parts) {
            parts->flags = on ? parts->flags | PartsComponent::kHeldItemParts
                              : parts->flags & ~PartsComponent::kHeldItemParts;
        }
        // Only a set marks the object; clearing leaves its mark as it was.
        if (on) item->objectFlags |= InventoryItem::kObjectMarked;
    });
}

int32_t Character::CollectInventoryItemIds(const Character* character, uint64_t* ids, int32_t* count,
                                           int32_t maximum) {
    *count = 0;
    ForEachInventoryItem(character, [&](const InventoryItem* item) {
        if (*count < maximum) ids[(*count)++] = item->id;
    });
    return *count;
}

void Character::NotifyAll(Character* character, uint64_t a, uint64_t b, uint64_t c) {
    Entity::Notify(character, a, b, c);
    if (const auto* primary = static_cast<const WorldEntity*>(character->GetPrimaryItem()))
        Entity::Notify(primary, a, b, 0);
    if (const EntityParameterSet* set = Entity::GetParameterSet(character)) {
        for (int32_t i = 0; i < set->listedCount; ++i) {
            if (const WorldEntity* listed = set->listed[i].Resolve()) Entity::Notify(listed, a, 1, 0);
        }
    }
    ForEachInventoryItem(character, [a, b](InventoryItem* item) { item->OnNotify(a, b); });
}

void Character::SetSpawnValue(Character* character, uint64_t a, uint64_t b) {
    Entity::SetSpawnValue(character, a, b);
    ForEachInventoryItem(character, [a, b](InventoryItem* item) { item->SetSpawnValue(a, b); });
    NamedMessage changed;
    changed.id = kSpawnValueChanged;
    BroadcastToLinked(character, &changed);
}
