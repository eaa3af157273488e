// The entity of the item a character uses on its targets: the entity of its first carried item
// with an action, its trigger held while the character's trigger is, and its use an action on
// the subject of the character's primary knowledge record.

#include "character/class/character.h"
#include "character/class/item_records.h"
#include "character/core/action_record.h"
#include "engine/actors/held_item_records.h"
#include "engine/interaction/item_entity.h"
#include "engine/interaction/item_users.h"
#include "gameplay/handle_record.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/inventory.h"

namespace {

constexpr int32_t kCarriedKind = 4;
// Both low bits set; UpdatePrimaryItem switches an item's usableModes between this value and 0 as
// the trigger cools down.
constexpr uint8_t kUsableInBothModes = 0x03;

// The trigger's fire callback, given its user as a plain entity, so the cast comes first and a
// user that is no Character gives false. The subject is looked up at the moment of firing, not
// when the item was set up. Without a primary knowledge record the action is still requested, with
// a null target.
bool FireAtPrimarySubject(WorldEntity* user) {
    Character* c = Character::Cast(user);
    if (c == nullptr) return false;
    const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(c);
    return c->PerformActionOnTarget(record != nullptr ? record->GetSubjectEntity() : nullptr, nullptr, false);
}

// Inventory order decides: the first entry that has both the kind and an action wins, and later
// matches are not looked at. Null when nothing matches.
InventoryItem* FirstItemWithAction(const Inventory* inventory) {
    for (int32_t i = 0; i < Inventory::GetItemCount(inventory); ++i) {
        InventoryItem* item = Inventory::GetItem(inventory, i);
        if (item->kind == kCarriedKind && ItemRecords::FindActionOfItem(item->id) != nullptr) return item;
    }
    return nullptr;
}

}  // namespace

// Gives the item only while three sources agree: the primary handle still resolves to an item
// entity, the current action item has the same id, and the held record names this character as
// carrier. GetPrimaryItem asks only for the first.
void* Character::GetHeldItem() const {
    ItemEntity* entity = ItemEntity::Cast(primaryItem.Resolve());
    const auto* equipped = static_cast<const InventoryItem*>(GetActionItem());
    if (entity == nullptr || equipped == nullptr || equipped->id != entity->component.itemId) return nullptr;
    HeldItem* item = HeldItemRecords::Find(entity);
    return item != nullptr && HeldItem::GetCarrier(item) == this ? item : nullptr;
}

void* Character::GetPrimaryItem() const {
    return ItemEntity::Cast(primaryItem.Resolve());
}

// Does nothing while the stored handle is live, so repeated calls do not set the item up twice.
void Character::MakePrimaryItem(Character* character) {
    if (character->primaryItem.IsLive() || character->inventory == nullptr) return;
    InventoryItem* item = FirstItemWithAction(character->inventory);
    const ItemDefinitionRecord* definition =
        item != nullptr ? ItemRecords::FindDefinitionOfItem(item->id) : nullptr;
    ItemEntity* entity = Item::GetEntity(item);
    // definition is also null when no item was found, so below this check item is valid as well.
    if (definition == nullptr || entity == nullptr) return;
    entity->object.holder = character->GetHandle();
    ItemComponent* component = &entity->component;
    component->hitDefinition = definition->hitDefinition;
    component->trigger.user = character->GetHandle();
    component->trigger.fire = &FireAtPrimarySubject;
    component->trigger.cooldown = definition->useCooldown;
    ItemUsers::Set(entity, character->GetHandle(), EntityHandle{});
    HeldItemDefinition carried{};
    carried.flagWord = definition->flagWord;
    HeldItem* held = HeldItemRecords::Take(entity, carried);
    held->holder = held->owner = held->user = character->GetHandle();
    held->kind = static_cast<uint8_t>(item->kind);
    item->usableModes = kUsableInBothModes;
    // Stored last, so the early returns above leave the handle as it was and a later call can try
    // again.
    character->primaryItem = entity->GetHandle();
}

void Character::UpdatePrimaryItem(Character* character, GameTime now) {
    ItemEntity* entity = ItemEntity::Cast(character->primaryItem.Resolve());
    if (entity == nullptr) return;
    ItemTrigger* trigger = &entity->component.trigger;
    auto* item = static_cast<InventoryItem*>(character->GetActionItem());
    const bool ours = item != nullptr && item->id == entity->component.itemId;
    const bool held = character->handleRecord != nullptr && HandleRecord::IsActive(character->handleRecord);
    // Hold is told the result on each update, false included, so switching to another action item
    // or an inactive handle record lets the trigger go.
    ItemTrigger::Hold(trigger, ours && held && Item::IsUsable(item, false));
    // Runs whether or not the trigger is held.
    ItemTrigger::Update(trigger, now);
    // Asked after Update, so the modes follow the trigger's state at the end of this step. Another
    // item's modes are left alone.
    if (ours) item->usableModes = ItemTrigger::HasCooledDown(trigger, now) ? kUsableInBothModes : 0;
}

void Character::ReleasePrimaryItem(Character* character) {
    // The entity stays with its inventory item, which frees it; only the records of its use go.
    if (ItemEntity* entity = ItemEntity::Cast(character->primaryItem.Resolve())) {
        ItemUsers::Forget(entity);
        HeldItemRecords::Forget(entity);
    }
    // Cleared even when the entity no longer resolves, which lets MakePrimaryItem choose again.
    character->primaryItem.Clear();
}
