// What a character carries and holds ready: finding items by kind and role, equipping them,
// handing it items by id, keeping its loadout, and using the item in hand.

#include <cstring>

#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/item_records.h"
#include "components/character_component19.h"
#include "components/table_parts.h"
#include "engine/core/assert.h"
#include "engine/data/data_loader.h"
#include "engine/data/name_key_table.h"
#include "engine/interaction/item_component.h"
#include "engine/interaction/item_entity.h"
#include "engine/interaction/item_users.h"
#include "engine/platform/session.h"
#include "engine/world/entity_now.h"
#include "engine/world/messages.h"
#include "navigation/inventory.h"
#include "navigation/tuning_record.h"

namespace {

// The kind GiveItemByHash inserts new items as, and the one kind ApplyLoadout may take away; items
// of other kinds pass through a loadout change untouched.
constexpr int32_t kCarriedKind = 4;
constexpr int32_t kSecondKind = 2;
// A config that sets this keeps the character from its loadout.
constexpr uint64_t kNoLoadoutField = 0xec2f5e28f67d2ff1;
// What a new item is told: it came as a fresh item (with 1), or replaced one in hand.
constexpr uint64_t kFreshItemMessage = 0xd9712643894e84d;
constexpr uint64_t kReplacingItemMessage = 0x1142efdd055765ee;
// The hand sockets; kind 8 items go to the other hand of a mirrored character.
constexpr uint64_t kLeftHandSocket = 0x784a7089a57078e0;
constexpr uint64_t kRightHandSocket = 0xf170dca7466d11c1;
constexpr int32_t kOtherHandKind = 8;
constexpr uint64_t kDefaultLoadoutId = 0;
// Bit 1 of the first flag byte: the character's full spawn parts (and its view option).
constexpr uint8_t kFullPartsFlag = 0x02;

// The role hashes FindItemByRole answers.
constexpr uint64_t kRoleUsable = 0x23be258a4c791706;
constexpr uint64_t kRoleSecondKind = 0x56c77be85a1c06a2;
constexpr uint64_t kRoleReadyCarried = 0x91e60402c4fc16dd;
constexpr uint64_t kRolePrimaryItem = 0x6c0bce8a3799eae2;
constexpr uint64_t kRolePrimary = 0xc1b9efbca32c4291;
constexpr uint64_t kRoleSecondaryItem = 0xdfe7e5a953101b56;
constexpr uint64_t kRoleSecondary = 0x726658adf72cdfe5;
constexpr uint64_t kRoleEquipmentItem = 0xa0cbeb8a9fb90569;
constexpr uint64_t kRoleEquipment = 0xd1f764d03a82e08a;
// Bits 1 and 7 of the control record's flag byte keep a use from the equipment; bit 7 of the
// behaviour state's second byte lets the equipment hear of it.
constexpr uint8_t kUseUnannouncedBits = 0x82;
constexpr uint32_t kAnnounceUseFlag = 0x8000;

// Null when the character has no component table or the table has no equipment, so callers test
// the result before use.
EquipmentComponent* EquipmentOf(const Character* character) {
    const CharacterComponentTable* table = character->GetComponentTable();
    return table != nullptr ? table->GetEquipmentComponent() : nullptr;
}

// The item of an entity: its item component; null when either is missing.
ItemComponent* ItemOfEntity(const WorldEntity* entity) {
    return entity != nullptr ? Entity::GetItemComponent(entity) : nullptr;
}

WorldEntity* RoleItemOf(const Character* character) {
    const EquipmentComponent* equipment = EquipmentOf(character);
    return equipment != nullptr ? equipment->GetRoleItem() : nullptr;
}

// A character without a config record does not skip its loadout; the field has to be present and
// set for that.
bool ConfigSkipsLoadout(const Character* character) {
    const PropertyTree* config = character->GetConfigRecord();
    return config != nullptr && config->GetBool(kNoLoadoutField, false);
}

// Goes by slot order as FindIndexOfKind sees it. The index is passed on untested, so what a miss
// gives is GetItem's answer for it.
InventoryItem* FirstOfKind(const Character* character, int32_t kind) {
    const Inventory* inventory = character->inventory;
    if (inventory == nullptr) return nullptr;
    return Inventory::GetItem(inventory, Inventory::FindIndexOfKind(inventory, kind));
}

template <typename Test>
bool AnyItem(const Character* character, Test test) {
    const Inventory* inventory = character->inventory;
    if (inventory == nullptr) return false;
    for (int32_t i = 0; i < Inventory::GetItemCount(inventory); ++i)
        if (test(Inventory::GetItem(inventory, i))) return true;
    return false;
}

// Assigns the id first and then activates, so that the activation applies to the new item. Unlike
// EquipItem it leaves currentItemId and itemStamp as they were.
bool Equip(Character* character, uint64_t id, int32_t flag) {
    EquipmentComponent* equipment = EquipmentOf(character);
    if (equipment == nullptr) return false;
    equipment->AssignItem(id);
    equipment->Activate(1, flag != 0, 0);
    return true;
}

// The new item and its entity hear that it came, with no sender.
void Announce(InventoryItem* item, bool fresh) {
    NamedMessage message;
    message.id = fresh ? kFreshItemMessage : kReplacingItemMessage;
    if (fresh) message.args[0] = TypedValue::MakeInt(1);
    // The item hears the message even when it has no entity. The entity then gets the same id and
    // first argument, so both can tell a fresh item from a replacing one.
    item->OnMessage(&message, 0);
    // An empty target would reach the id's listeners instead.
    if (!item->entity.IsSet()) return;
    TypedValue reply;
    SendNamedMessage(&reply, item->entity, message.id, EntityHandle{}, message.args[0]);
}

// The entity of an item given by id: made by an item request where the item has a definition,
// else as a plain carried item; the character holds it.
ItemEntity* MakeGivenEntity(const Character* character, uint64_t id, bool fresh) {
    // On this path the holder goes in as an argument; the request path below has to set it on the
    // finished entity.
    if (ItemRecords::FindDefinitionOfItem(id) == nullptr)
        return ItemEntity::MakeCarried(id, character->GetHandle());
    ObjectRequest request{};
    Character::FillItemRequest(character, &request, id, fresh, 0);
    // Set after FillItemRequest, so the item appears at the character's own transform whatever the
    // fill put there.
    request.transform = character->transform;
    ItemEntity* entity = ObjectRequest::Make(&request);
    // Make can give null, which goes back to the caller; the item is then kept without an entity.
    if (entity != nullptr) entity->object.holder = character->GetHandle();
    return entity;
}

// The bundle table names an item definition per bundle id; an empty table or a miss adds
// nothing (the search never reads outside the table).
void AddBundleItem(Inventory* inventory, uint64_t id) {
    const NameKeyTable* table = NameRegistry::Find(Character::kItemBundleTable);
    // The record is read as a single 64-bit item id, and a stored zero counts as no item, just
    // like a missing row.
    const auto* record = static_cast<const uint64_t*>(NameRegistry::Get(table, id));
    if (record == nullptr || *record == 0) return;
    Inventory::AddNewItem(inventory, *record, false);
}

// Removal goes by id, not by pointer: when two slots share an id, the one FindIndexByName reports
// is taken. The item pointer should not be used afterwards.
void RemoveItem(Inventory* inventory, InventoryItem* item) {
    if (item != nullptr) Inventory::RemoveAt(inventory, Inventory::FindIndexByName(inventory, item->id));
}

// Which loadout entry (0 to 2) names the id; -1 for none.
int32_t LoadoutEntryOf(const LoadoutRecord* loadout, uint64_t id) {
    // Empty entries are passed over, and the lowest index wins when two entries name the same id.
    for (int32_t i = 0; i < 3; ++i)
        if (loadout->entries[i] != nullptr && loadout->entries[i]->itemId == id) return i;
    return -1;
}

}  // namespace

// Primary here means the inventory's selected slot. GetPrimaryItem, used by FindItemByRole and
// TryUseEquippedItem, answers with a world entity instead.
InventoryItem* Character::GetPrimaryInventoryItem(const Character* character) {
    return character->inventory != nullptr ? Inventory::GetSelectedItem(character->inventory) : nullptr;
}

Character::ActiveItemEntity Character::GetActiveItemEntity(const Character* character) {
    ActiveItemEntity active;
    active.entity = character->GetLinkedEntity();
    // A linked entity takes precedence: while there is one, the inventory is not consulted and the
    // item field keeps its default.
    if (active.entity == nullptr && character->inventory != nullptr)
        active.item = Inventory::GetSelectedItem(character->inventory);
    return active;
}

InventoryItem* Character::FindItemOfKind4(const Character* character) {
    return FirstOfKind(character, kCarriedKind);
}

InventoryItem* Character::FindItemOfKind2(const Character* character) {
    return FirstOfKind(character, kSecondKind);
}

InventoryItem* Character::FindUsableItem(const Character* character) {
    const Inventory* inventory = character->inventory;
    if (inventory == nullptr) return nullptr;
    // The mode is the inverse of the flag bit: flags 0x02 give false, flags 0x00 give true. The
    // first slot that IsUsable accepts under that mode wins.
    const bool mode = (character->flags & kFullPartsFlag) == 0;
    for (int32_t i = 0; i < Inventory::GetItemCount(inventory); ++i) {
        InventoryItem* item = Inventory::GetItem(inventory, i);
        if (Item::IsUsable(item, mode)) return item;
    }
    return nullptr;
}

// Higher kinds count too, so a character with just a kind 8 item gets true here, although it has
// no item of kind 4.
bool Character::HasItemOfKindFourOrAbove(const Character* character) {
    return AnyItem(character, [](const InventoryItem* item) { return item->kind >= kCarriedKind; });
}

bool Character::HasItemOfKind2(const Character* character) {
    return AnyItem(character, [](const InventoryItem* item) { return item->kind == kSecondKind; });
}

bool Character::HasItemNamed(const Character* character, uint64_t id) {
    return character->inventory != nullptr && Inventory::FindIndexByName(character->inventory, id) >= 0;
}

// Answers for the selected item and matches by id, so an item that came from elsewhere gives null
// unless the loadout names the same id.
const ItemDefinitionRecord* Character::GetActiveLoadoutEntry(const Character* character) {
    const LoadoutRecord* loadout = GetLoadoutDefinition(character);
    const InventoryItem* active = GetPrimaryInventoryItem(character);
    if (loadout == nullptr || active == nullptr) return nullptr;
    const int32_t entry = LoadoutEntryOf(loadout, active->id);
    return entry >= 0 ? loadout->entries[entry] : nullptr;
}

// An item may well be selected while this gives null: the equipment must also be in state 1, the
// state GiveItemByHash sets for a fresh item.
InventoryItem* Character::GetEquippedPrimaryItem(const Character* character) {
    const EquipmentComponent* equipment = EquipmentOf(character);
    return equipment != nullptr && equipment->GetState() == 1 ? GetPrimaryInventoryItem(character) : nullptr;
}

uint64_t* Character::GetLoadoutId(const Character* character, uint64_t* out) {
    *out = character->tuningRecord != nullptr ? character->tuningRecord->dataId : 0;
    // A linked entity overrides the tuning record completely: if the type record is then missing,
    // the answer is the default id 0 and not the tuning id read above.
    if (HasLinkedEntity(character)) {
        const CharacterTypeRecord* type = character->typeRef.typeRecord;
        *out = type != nullptr ? type->loadoutKey : kDefaultLoadoutId;
    }
    return out;
}

void Character::SetLoadoutId(Character* character, uint64_t id) {
    uint64_t current = 0;
    character->GetLoadoutKey(&current);
    // Setting the id already in force does nothing, so the inventory is not gone through again and
    // dataIdFlag stays as it was.
    if (current == id || character->tuningRecord == nullptr) return;
    character->tuningRecord->dataId = id;
    character->tuningRecord->dataIdFlag = 1;
    // Comes after the new id is stored, so that a lookup reading the tuning record finds the new
    // loadout and not the old one.
    ApplyLoadout(character);
}

int32_t Character::GetDropItemNumber(const Character* character) {
    return character->tuningRecord != nullptr ? character->tuningRecord->dropItemNumber : 0;
}

// Left is chosen when "mirrored" and "is kind 8" agree. Unmirrored with kind 4 is false and false,
// so left; mirrored with kind 4 gives right; mirrored with kind 8 gives left again; unmirrored
// with kind 8 gives right.
uint64_t* Character::GetHandSocketKey(const Character* character, uint64_t* out, int32_t kind) {
    *out = GetHandednessFlag(character) == (kind == kOtherHandKind) ? kLeftHandSocket : kRightHandSocket;
    return out;
}

// A character without component 19, or whose component has no handedness object, counts as not
// mirrored.
bool Character::GetHandednessFlag(const Character* character) {
    const auto* use = static_cast<const CharacterComponent19*>(GetComponentOfOwner(character, 19));
    const HandednessObject* hands = use != nullptr ? use->GetHandednessObject() : nullptr;
    return hands != nullptr && hands->IsMirrored();
}

// The untyped result hides different types, and the caller must cast by role: the usable,
// second-kind and ready-carried roles give an InventoryItem, the roles whose constants end in Item
// give an ItemComponent, and the remaining three give the entity itself. A wrong cast compiles
// without complaint.
void* Character::FindItemByRole(const Character* character, uint64_t role) {
    switch (role) {
        case kRoleUsable:
            return FindUsableItem(character);
        case kRoleSecondKind:
            return FindItemOfKind2(character);
        case kRoleReadyCarried:
            return FindReadyItemOfKind4(character);
        case kRolePrimaryItem:
            return ItemOfEntity(static_cast<const WorldEntity*>(character->GetPrimaryItem()));
        case kRolePrimary:
            return character->GetPrimaryItem();
        case kRoleSecondaryItem:
            return ItemOfEntity(static_cast<const WorldEntity*>(character->GetSecondaryItem()));
        case kRoleSecondary:
            return character->GetSecondaryItem();
        case kRoleEquipmentItem:
            return ItemOfEntity(RoleItemOf(character));
        case kRoleEquipment:
            return RoleItemOf(character);
        default:
            // The engine's role lookup knows no other role.
            return nullptr;
    }
}

// The id goes straight to the equipment; whether the inventory carries such an item is not checked
// here.
bool Character::EquipItemById(Character* character, uint64_t id, int32_t flag) {
    return Equip(character, id, flag);
}

// With no kind 4 item the search gives null, which EquipItem turns into false without changing
// anything.
bool Character::EquipFirstItemOfKind4(Character* character, int32_t flag) {
    return EquipItem(character, FindItemOfKind4(character), flag);
}

// Only records the request on the character, and leaves its fields alone when nothing is linked.
bool Character::StartLinkedRelease(Character* character, const Vec4* point, int32_t mode) {
    if (character->GetLinkedEntity() == nullptr) return false;
    // Without a point the old releasePoint stays in place, so a reader must check
    // releasePointValid before using it.
    character->releasePointValid = point != nullptr ? 1 : 0;
    if (point != nullptr) character->releasePoint = *point;
    character->releaseMode = mode;
    character->releaseStarted = 1;
    return true;
}

// Mode 0 replaces the selected item and selects the new one, mode 1 adds the item and assigns it
// to the equipment, mode 2 just adds it. Null does not always mean failure: a bundle, an item
// already in hand and id 0 return it too.
InventoryItem* Character::GiveItemByHash(Character* character, uint64_t id, GiveItemOptions* options) {
    Inventory* inventory = character->inventory;
    if (inventory == nullptr) return nullptr;
    // Stands in when the caller passes no options; alreadyHeld is then written to this local and
    // lost.
    GiveItemOptions defaults;
    GiveItemOptions* o = options != nullptr ? options : &defaults;
    // Handled before alreadyHeld is cleared, so on this path the caller's options are left as they
    // came.
    if (id == kItemBundleId) {
        AddBundleItem(inventory, id);
        return nullptr;
    }
    o->alreadyHeld = 0;
    InventoryItem* held = GetPrimaryInventoryItem(character);
    // Compares with the selected item alone; the same id in another slot does not stop a second
    // one from being made.
    if (held != nullptr && held->id == id) {
        o->alreadyHeld = 1;
        return nullptr;
    }
    // Tested after the held check, so an out-of-range mode can still report alreadyHeld.
    if (o->mode < 0 || o->mode > 2) return nullptr;
    const EquipmentComponent* equipment = EquipmentOf(character);
    // Missing equipment counts as state 2, so the item is fresh only if nothing is held. With an
    // item in hand, mode 0 and state 1 give fresh, while mode 0 and state 2 give a replacement;
    // modes 1 and 2 are never fresh.
    const int32_t state = equipment != nullptr ? equipment->GetState() : 2;
    const bool fresh = o->mode == 0 && (state == 1 || held == nullptr);
    InventoryItem* made = nullptr;
    // Id 0 makes no item. In mode 0 it still goes on to take the held item away, which empties the
    // hand.
    if (id != 0) {
        made = new InventoryItem(id);
        if (made == nullptr) return nullptr;
        // The restriction has to be copied before the refusal test below reads it; without a
        // definition the item keeps the value it was constructed with.
        if (const ItemDefinitionRecord* definition = ItemRecords::FindDefinitionOfItem(id))
            made->restricted = definition->restricted;
        if (ItemEntity* entity = MakeGivenEntity(character, id, fresh)) made->entity = entity->GetHandle();
        // A refused item goes with its entity.
        if (made->restricted != 0 && character->GetActionRecord() == nullptr && o->keepRestricted == 0) {
            // The refusal falls before the announcement and before any inventory change, so the
            // item heard nothing and the character still has what it held.
            delete made;
            return nullptr;
        }
        // The item hears this before it is inserted, so a handler that searches the inventory will
        // not find it yet.
        Announce(made, fresh);
    }
    if (o->mode == 0) {
        // From here on held must not be used. The equipment state was read earlier, so the call
        // below can put it back after the swap.
        if (held != nullptr) RemoveItem(inventory, held);
        if (made == nullptr) return nullptr;
        if (!Inventory::InsertItem(inventory, made, kCarriedKind)) return nullptr;
        Inventory::SelectItemByName(inventory, id);
        // A replacement gets back the state read at the start, a fresh item gets state 1: held
        // with state 3 ends in 3, while empty-handed with state 0 ends in 1.
        if (EquipmentComponent* e = EquipmentOf(character))
            e->SetState(fresh ? 1 : state, true, true, 0.0f, 0);
        return made;
    }
    if (made == nullptr) return nullptr;
    if (!Inventory::InsertItem(inventory, made, kCarriedKind)) return nullptr;
    // Mode 1 assigns the id without selecting the item or setting a state, so
    // GetPrimaryInventoryItem is not redirected here.
    if (o->mode == 1) {
        if (EquipmentComponent* e = EquipmentOf(character)) e->AssignItem(id);
    }
    return made;
}

// Works in two passes: first it drops kind 4 items the loadout does not name, then it adds the
// entries that were not found. If the selected item was among those dropped, the equipment is
// pointed at a substitute and given its earlier state.
void Character::ApplyLoadout(Character* character) {
    Inventory* inventory = character->inventory;
    if (inventory == nullptr || ConfigSkipsLoadout(character)) return;
    const LoadoutRecord* loadout = GetLoadoutDefinition(character);
    if (loadout == nullptr) return;
    EquipmentComponent* equipment = EquipmentOf(character);
    // Read before anything is removed, so that the substitute takes over the state the equipment
    // had at the start.
    const int32_t current = equipment != nullptr ? equipment->GetState() : 0;
    bool present[3] = {false, false, false};
    bool removedSelected = false;
    // Every carried slot is visited once: a removal keeps the index on the slot that moved in.
    for (int32_t i = 0; i < Inventory::GetItemCount(inventory);) {
        const InventoryItem* item = Inventory::GetItem(inventory, i);
        if (item->kind != kCarriedKind) {
            ++i;
            continue;
        }
        const int32_t entry = LoadoutEntryOf(loadout, item->id);
        if (entry >= 0) {
            present[entry] = true;
            ++i;
            continue;
        }
        // Has to be asked before RemoveAt, since afterwards the index stands for a different item.
        if (i == Inventory::GetSelectedIndex(inventory)) removedSelected = true;
        // With slots A, X, B and X not in the loadout, removal at 1 brings B to 1; the loop looks
        // at 1 again and ends at count 2.
        Inventory::RemoveAt(inventory, i);
    }
    for (int32_t entry = 0; entry < 3; ++entry) {
        const ItemDefinitionRecord* definition = loadout->entries[entry];
        if (present[entry] || definition == nullptr) continue;
        Inventory::AddNewItem(inventory, definition->itemId, false);
        // The first entry added takes the lost item's place, and clearing the flag keeps later
        // ones from doing so. If A is carried, selected X was dropped and the loadout is A, B, C,
        // then B becomes pending and C is merely added.
        if (removedSelected && equipment != nullptr) {
            equipment->AssignPendingItem(definition->itemId);
            equipment->SetState(current, true, true, 0.0f, 0);
            removedSelected = false;
        }
    }
    // The flag is still set here when no added entry took over, so with equipment present the
    // substitute must come from the items that stayed.
    if (!removedSelected || equipment == nullptr) return;
    if (const InventoryItem* first = FindItemOfKind4(character)) {
        equipment->AssignPendingItem(first->id);
        equipment->SetState(current, true, true, 0.0f, 0);
    } else {
        // No kind 4 item is left to assign, so the equipment goes to state 0 instead of back to
        // its earlier one.
        equipment->SetState(0, true, true, 0.0f, 0);
    }
}

// True means the item is in use, which includes an action already running; in that case no new use
// is counted. Force skips the cooldown but not IsUseBlocked.
bool Character::TryUseEquippedItem(Character* character, bool force) {
    if (IsItemActionActive(character)) return true;
    InventoryItem* item = GetPrimaryInventoryItem(character);
    if (item == nullptr || character->IsUseBlocked()) return false;
    const GameTime now = NowOf(character);
    // The kNeverTime test lets a first use through without subtracting from a stamp that holds no
    // time. With a cooldown of 0.5 s, a use 0.3 s after the last is refused, and one at exactly
    // 0.5 s passes.
    if (!force && item->cooldown > 0.0f && character->lastItemUseStamp != kNeverTime &&
        TimeToSeconds(now - character->lastItemUseStamp) < item->cooldown)
        return false;
    // A use starts the aim over: no look-ahead points and no aim value held from before.
    if (character->lookAheadValidator != nullptr) {
        ResetLookAheadPoints(character);
        ResetAimValue(character, 0.0f);
    }
    // Count and stamp are set before the item component is called, and also when there is no such
    // component, so the cooldown runs either way.
    ++item->uses;
    character->lastItemUseStamp = now;
    if (ItemComponent* component = ItemOfEntity(static_cast<const WorldEntity*>(character->GetPrimaryItem())))
        ItemComponent::Use(component, 0, -1);
    // Either of the two bits is enough to keep the use quiet, and a character without a behaviour
    // state announces nothing.
    const bool announce = (character->control.flagBits & kUseUnannouncedBits) == 0 &&
                          character->behaviourState != nullptr &&
                          (character->behaviourState->flags & kAnnounceUseFlag) != 0;
    if (announce) {
        if (EquipmentComponent* equipment = EquipmentOf(character)) equipment->OnItemUsed();
    }
    return true;
}

// Takes every item with this id out of the inventory and returns how many there were; 0 also
// covers missing equipment or inventory, and an id the equipment does not hold.
int32_t Character::ForEachEquippedItem(Character* character, uint64_t id) {
    const EquipmentComponent* equipment = EquipmentOf(character);
    if (equipment == nullptr || character->inventory == nullptr || !equipment->HoldsItem(id)) return 0;
    int32_t handed = 0;
    // The search starts afresh each time because removal shifts the slots: two matches give two
    // passes and a result of 2. Each pass must remove what it found, or the loop would not end.
    for (int32_t i = Inventory::FindIndexByName(character->inventory, id); i >= 0;
         i = Inventory::FindIndexByName(character->inventory, id)) {
        RemoveInventoryItem(character, Inventory::GetItem(character->inventory, i));
        ++handed;
    }
    return handed;
}

// Leaves currentItemId and the equipment as they are; a caller that needs them to follow must
// update them itself.
void Character::RemoveInventoryItem(Character* character, InventoryItem* item) {
    if (character->inventory != nullptr) RemoveItem(character->inventory, item);
}

int32_t Character::GetUsedItemState(const Character* character) {
    return ItemUsers::GetUseState(static_cast<const WorldEntity*>(character->GetUseTargetItem()));
}

WorldEntity* Character::GetRecentLinkedEntity(const Character* character) {
    // 40 clock units and the low part of a 41st.
    constexpr GameTime kRecentLinkWindow = 0x2800003fff;
    WorldEntity* linked = character->recentLink.ResolveAndTouch();
    // In a networked session the link is returned whatever its age; the time window below applies
    // to other sessions.
    if (linked == nullptr || IsNetworkedSession()) return linked;
    const GameTime stamp = character->recentLinkStamp;
    // The limit itself still counts: an age of 0x2800003fff returns the entity, 0x2800004000 gives
    // null. A stamp of kNeverTime is ruled out before the subtraction.
    return stamp != kNeverTime && NowOf(character) - stamp <= kRecentLinkWindow ? linked : nullptr;
}

// Looks at the kind of the selected item alone; its state and cooldown play no part.
bool Character::IsItemReady() const {
    const InventoryItem* held = GetPrimaryInventoryItem(this);
    return held != nullptr && held->kind == kCarriedKind;
}

const Character::ItemValueRecord* Character::GetItemValueRecord(ItemValueRecord* out) const {
    *out = ItemValueRecord{};
    const InventoryItem* held = GetPrimaryInventoryItem(this);
    // For other kinds, or an empty hand, the record keeps the defaults written above, so nothing
    // from the caller's earlier contents remains.
    if (held != nullptr && held->kind == kCarriedKind) out->range = held->value;
    return out;
}
