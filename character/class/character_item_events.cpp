// What becomes of a character's items when its life ends: their entities let go where it
// stands, and an event for each item entity it still carries.

#include "character/class/character.h"
#include "character/class/character_run_counts.h"
#include "engine/interaction/item_entity.h"
#include "engine/world/messages.h"
#include "navigation/inventory.h"

namespace {

constexpr float kEndReleasePush = 0.0f;  // the items drop where the character stood

void PostForEachItemEntity(Character* character, uint64_t event) {
    Inventory* inventory = character->inventory;
    if (inventory == nullptr) return;
    for (int32_t i = 0; i < Inventory::GetItemCount(inventory); ++i) {
        const ItemEntity* entity = Item::GetEntity(Inventory::GetItem(inventory, i));
        if (entity == nullptr) continue;
        EventQueue::PostNamed(GetGlobalMessageQueue(), event, TypedValue::MakeHandle(entity->GetHandle()),
                              TypedValue::MakeKey(WorldEntity::GetEventId(character)));
        CharacterRunCounts::NoteItemEventPosted();
    }
}

}  // namespace

void Character::PostItemEventsA(Character* character) {
    PostForEachItemEntity(character, kItemEventA);
}

void Character::PostItemEventsB(Character* character) {
    PostForEachItemEntity(character, kItemEventB);
}

void Character::ReleaseItemsAtEnd(Character* character) {
    Inventory* inventory = character->inventory;
    if (inventory == nullptr) return;
    for (int32_t i = 0; i < Inventory::GetItemCount(inventory); ++i) {
        ItemEntity* entity = Item::GetEntity(Inventory::GetItem(inventory, i));
        if (entity != nullptr && ItemObject::GetHolder(&entity->object) == character)
            ItemObject::Release(entity, kEndReleasePush);
    }
}
