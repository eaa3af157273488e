/*
 * Keeps track of a character's current item by id, finds the records that go with it, and measures
 * navigation paths from the character to a place. EquipItem and EquipSuitableItem write
 * currentItemId with its time stamp, and GetCurrentItem looks that id up in the inventory at each
 * call. GetActionItem narrows the result to kind 4, and GetActionRecord builds on that. This id is
 * kept apart from the inventory's selected slot, so the two can name different items.
 */
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/item_records.h"
#include "character/core/action_record.h"
#include "components/counter_component.h"
#include "components/table_parts.h"
#include "engine/actors/held_item.h"
#include "engine/navigation/nav_path.h"
#include "engine/navigation/nav_query.h"
#include "engine/world/entity_now.h"
#include "navigation/inventory.h"

namespace {

constexpr int32_t kReadyItemState = 8;
constexpr int32_t kCarriedKind = 4;
// Bit 1 of the character's first flag byte lets a kind-4 item in the ready state count.
constexpr uint8_t kReadyKind4Allowed = 0x02;

// The navigation stand-in measures from a location named by the entity's id.
uint64_t LocationIdOf(const WorldEntity* entity) {
    // The step through 32 bits keeps a negative id from being sign-extended: -1 becomes
    // 0xffffffff, not sixty-four set bits.
    return static_cast<uint64_t>(static_cast<uint32_t>(entity->id));
}

}  // namespace

// Flag 0 clears the current item, another value takes the one in slot 0. The equipment is not
// told, unlike in EquipItem.
void Character::EquipSuitableItem(Character* character, int32_t flag) {
    if (character->inventory == nullptr) return;
    const InventoryItem* item = flag != 0 ? Inventory::GetItem(character->inventory, 0) : nullptr;
    if (flag != 0 && item == nullptr) return;
    const uint64_t wanted = item != nullptr ? item->id : 0;
    // Keeps the old stamp when the id is unchanged, so itemStamp marks the last change and not the
    // last call.
    if (wanted == character->currentItemId) return;
    character->currentItemId = wanted;
    character->itemStamp = NowOf(character);
}

uint64_t* Character::GetCurrentItemId(const Character* character, uint64_t* out) {
    *out = character->currentItemId;
    return out;
}

void* Character::GetItemActionObject(const Character* character) {
    const CharacterComponentTable* table = character->GetComponentTable();
    const ItemActionComponent* action = table != nullptr ? table->GetItemActionComponent() : nullptr;
    return action != nullptr ? action->actionObject : nullptr;
}

WorldEntity* Character::GetHostEntity(const Character* character) {
    return character->hostHandle.Resolve();
}

InventoryItem* Character::FindReadyItemOfKind4(const Character* character) {
    const Inventory* inventory = character->inventory;
    if (inventory == nullptr) return nullptr;
    const bool readyAllowed = (character->flags & kReadyKind4Allowed) != 0;
    for (int32_t i = 0; i < Inventory::GetItemCount(inventory); ++i) {
        InventoryItem* item = Inventory::GetItem(inventory, i);
        if (item == nullptr || item->kind != kCarriedKind || item->state == 2 || item->state == 3) continue;
        // With flags 0x02 a kind 4 item in state 8 is returned; with that bit clear it is passed
        // over and the search goes on to later slots.
        if (item->state == kReadyItemState && !readyAllowed) continue;
        return item;
    }
    return nullptr;
}

// Accepts a null character, for which it gives null.
EquipmentComponent* Character::GetItemHolder(const Character* character) {
    const CharacterComponentTable* table = character != nullptr ? character->GetComponentTable() : nullptr;
    return table != nullptr ? table->GetEquipmentComponent() : nullptr;
}

// The attach point of an item's kind is the one the character names for that kind.
uint64_t* Character::GetItemKindPresetKey(uint64_t* out, int32_t kind) const {
    return GetItemKeyFor(out, kind);
}

const ItemDefinitionRecord* Character::LookupVirtual733Definition(const Character* character) {
    return character != nullptr ? ItemRecords::FindDefinition(character->typeRef.key) : nullptr;
}

bool Character::EquipItem(Character* character, InventoryItem* item, int32_t flag) {
    CharacterComponentTable* table = character->GetComponentTable();
    EquipmentComponent* equipment = table != nullptr ? table->GetEquipmentComponent() : nullptr;
    // Both are checked before anything is written, so false means nothing has changed.
    if (item == nullptr || equipment == nullptr) return false;
    equipment->AssignItem(item->id);
    equipment->Activate(1, flag != 0, 0);
    // Equipping the same item again activates the equipment once more but leaves the stamp alone.
    if (item->id != character->currentItemId) {
        character->currentItemId = item->id;
        character->itemStamp = NowOf(character);
    }
    return true;
}

InventoryItem* Character::GetCurrentItem() const {
    // Id 0 stands for no current item and is never searched for.
    if (inventory == nullptr || currentItemId == 0) return nullptr;
    return Inventory::GetItem(inventory, Inventory::FindIndexByName(inventory, currentItemId));
}

void* Character::GetActionItem() const {
    InventoryItem* item = GetCurrentItem();
    return item != nullptr && item->kind == kCarriedKind ? item : nullptr;
}

// GiveItemByHash uses a null result here to refuse restricted items. The cast removes const just
// to fit the return type; the record should be treated as read-only.
void* Character::GetActionRecord() const {
    const auto* item = static_cast<const InventoryItem*>(GetActionItem());
    return item != nullptr ? const_cast<ActionRecord*>(ItemRecords::FindActionOfItem(item->id)) : nullptr;
}

void Character::OnCounterChanged(Character* character) {
    CounterComponent* counter = CharacterComponentTable::GetCounterComponent(character->GetComponentTable());
    if (counter != nullptr)
        CounterComponent::NoteChange(counter, CounterComponent::GetValue(counter), NowOf(character));
}

float Character::NavDistanceTo(const Character* character, const LocationRef& location) {
    // Leaves before PrepareLocation, so there is nothing to release on this path.
    if (!LocationRef::IsValid(location)) return kUnreachablePathDistance;
    Vec4 probe{};
    character->GetProbePosition(&probe);
    NavQuery::Context* context = NavQuery::Global();
    const uint64_t from = LocationIdOf(character);
    NavQuery::PrepareLocation(context, from, probe, 0);
    uint8_t reached = 1;
    const float distance =
        NavQuery::PathDistance(context, from, NavPoint::Make(location.position, {}), &reached);
    // Pairs with PrepareLocation under the same id, so a new early return between the two would
    // have to release as well.
    NavQuery::Release(context, from, kNoPosition);
    return distance;
}

float Character::NavigationDistance(const Vec4& point) const {
    return NavDistanceTo(this, LocationRef::At(point));
}

NavPath* Character::NavQueryInto(const Character* character, NavPath* out, const LocationRef& location) {
    // Cleared first, so an invalid location gives an empty path and not the caller's old one.
    out->count = 0;
    out->flags = 0;
    if (!LocationRef::IsValid(location)) return out;
    Vec4 probe{};
    character->GetProbePosition(&probe);
    // A failed request may have written to the path, so the count goes back to 0, which is how
    // callers recognise that there is no route.
    if (!NavPath::Request(probe, location.position, out)) out->count = 0;
    return out;
}
