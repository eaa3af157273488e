// What a character lets go of when it is defeated or leaves play: its linked items and its
// inventory's, handed over as loot, released into the world or discarded, a loot container in
// their place, pickups scattered around it, and which loot table applies to it.

#include <cstdio>
#include <memory>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/item_records.h"
#include "components/table_parts.h"
#include "engine/actors/actor_entity.h"
#include "engine/actors/attached_children.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/data/property_list.h"
#include "engine/interaction/item_entity.h"
#include "engine/memory/zone_scope.h"
#include "engine/platform/session.h"
#include "engine/platform/stats.h"
#include "engine/players/player_record.h"
#include "engine/spatial/ray_batch.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/placed_object.h"
#include "engine/world/world.h"
#include "gameplay/item_request.h"
#include "gameplay/loot_table.h"
#include "gameplay/weighted_table.h"
#include "navigation/inventory.h"

namespace {

// A linked item without this tag is passed over by LinkedItemsLetGo. Of the ids below, the Message
// ones are sent with SendNamedMessage and the Event ones are posted to the global queue.
constexpr uint64_t kCountedItemTag = 0x9f6eeb8259b5ee25;
constexpr uint64_t kReleasedToHolderMessage = 0x45aed3e3c7a9a31e;
constexpr uint64_t kHandedOverAsLootMessage = 0xd5233d32b1d07011;
constexpr uint64_t kDroppedWithoutLootMessage = 0x94276685f7b77bb2;
constexpr uint64_t kItemLetGoEvent = 0x50f7cd5502e000e0;
constexpr uint64_t kItemDiscardedEvent = 0xc966921c76cbfdd3;
constexpr uint64_t kContainerSpawnedEvent = 0xffd315db912da9c6;
constexpr uint64_t kPickupSpawnedMessage = 0x79ea20c686c765c5;
constexpr uint64_t kContainerSocket = 0x66d45209cfe6287e;
constexpr uint64_t kTeamTableKind = 0x9ac5fba6ad7337b9;
constexpr uint64_t kPayloadTags[2] = {0x26c34b7ed9635c81, 0x84a6c51e953c0faf};
constexpr uint64_t kPickupPreset = 0xf1870af907056ba6;
constexpr uint64_t kPickupType = 0x50b61871306eb95e;
constexpr uint64_t kDefaultAttachPreset = 0xa354fd1ff0c467c5;
// While this flag is set on the character, DropPrimaryItem does nothing unless it is forced.
constexpr uint8_t kFullPartsFlag = 0x02;

// The override list's keys.
constexpr uint64_t kOverrideIdKey = 0x8b72e07b55c3ac0;
constexpr uint64_t kOverrideWeightKey = 0x4a5493034c714e81;
constexpr uint64_t kOverrideRecordKey = 0x77203729b376a83f;

// The property holder's loot keys.
// An object the character must carry attached (when it carries any) for the holder's loot.
constexpr uint64_t kRequiredAttachmentKey = 0x5f458b7147cf6537;
constexpr uint64_t kNoLootKey = 0xb7e1b7b79bd5ce6e;
constexpr uint64_t kTableIdKey = 0xf68444a9213cb40e;
constexpr uint64_t kTableCountKey = 0xb76011f525002f60;
constexpr uint64_t kFixedEntryKey = 0xb6e76d6010c2b8d0;
// A nonzero value is passed to the table picks as skipNothing, and it also turns a resolved count
// of 0 into 1.
constexpr uint64_t kSkipNothingKey = 0x14534e19f75cbadf;

// How hard a released item is pushed off, and how the pickups scatter: each offset is
// (r * a - b) along x and z from two fresh draws, scaled by the spread.
constexpr float kReleasePush = 1.0f;
constexpr float kScatterScale = 2.0f;
constexpr float kScatterBias = 1.0f;
constexpr Vec4 kScatterSpread{1.5f, 0.0f, 1.5f, 0.0f};
// The drop probes: five horizontal offsets, probed from above to below each point; a hit is
// taken when its ground is at least this flat, and the drop sits this far above it.
constexpr Vec4 kDropOffsets[5] = {
    {0.0f, 0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f, 0.0f},  {-0.5f, 0.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.5f, 0.0f}, {0.0f, 0.0f, -0.5f, 0.0f},
};
// Together these make a vertical probe 3 units long: for a base height of 10 it runs from 11 down
// to 8.
constexpr float kProbeAbove = 1.0f;
constexpr float kProbeBelow = 2.0f;
constexpr float kFlatEnough = 0.7f;
constexpr float kDropRaise = 0.05f;
constexpr uint64_t kDropProbeMask = ~uint64_t{0};
// The loot fraction of a name: (its low 31 bits mod 1000) over this divisor.
constexpr float kFractionDivisor = 1000.0f;

EquipmentComponent* EquipmentOf(const Character* character) {
    return CharacterComponentTable::GetEquipmentObject(character->GetComponentTable());
}

void PutEquipmentAway(const Character* character) {
    if (EquipmentComponent* equipment = EquipmentOf(character)) equipment->SetState(0, false, false, 0.0f, 0);
}

TypedValue Id(uint64_t value) {
    return TypedValue::MakeKey(value);
}

// The item may be null, because callers pass on what ReleaseIntoWorld returned; the event is
// posted all the same and still carries the item's id.
void PostLetGo(const Character* character, uint64_t itemId, const WorldEntity* item) {
    EventQueue::PostNamed(GetGlobalMessageQueue(), kItemLetGoEvent, Id(itemId),
                          Id(WorldEntity::GetEventId(character)), Id(WorldEntity::GetEventId(item)));
}

// The character is named as the sender and the reply is dropped, so no caller here learns what the
// recipient answered.
void SendTo(const Character* character, uint64_t message, const EntityHandle& recipient,
            const TypedValue& a1 = EmptyTypedValue(), const TypedValue& a2 = EmptyTypedValue()) {
    TypedValue reply;
    SendNamedMessage(&reply, recipient, message, character->GetHandle(), a1, a2);
}

// An inventory item leaves the inventory for the world: its entity stands where the character
// stands, released with the push; the inventory's item is gone. Null when the item had no
// entity and none could be made (the item is gone all the same).
ItemEntity* ReleaseIntoWorld(Character* character, InventoryItem* item, void* link) {
    // The item is deleted at the end of this function, so a caller must copy what it still needs,
    // such as the id, before the call and use only the returned entity afterwards.
    Inventory::Release(character->inventory, item);
    ItemEntity* released = Item::HandOverEntity(item, character->transform);
    if (released != nullptr) {
        if (link != nullptr) SetOwnerLink(released, link);
        ItemObject::Release(released, kReleasePush);
    }
    delete item;
    return released;
}

void RecordFor(const Character* character, uint64_t itemId, const Vec4& position) {
    Character::RecordLootStatistics(character->GetDebugName(), itemId, 1, position);
}

// Two cases are told apart. A placed item with a holder and no valid binding is reported to that
// holder, and does not count as handed over. An item that is not placed is handled only when the
// loot is valid and the item is this character's loot; that alone makes the result true. At most
// two linked handles are looked at, even if handleCount is larger.
bool LinkedItemsLetGo(Character* character, bool lootValid) {
    bool handedOver = false;
    for (int32_t i = 0; i < character->lifecycleRecords.handleCount && i < 2; ++i) {
        auto* item = ItemEntity::Cast(Entity::GetItem(character->lifecycleRecords.handles[i].Resolve()));
        if (item == nullptr || !HasTag(item, kCountedItemTag)) continue;
        if (ItemObject::IsPlaced(&item->object)) {
            const EntityHandle* binding = ItemObject::GetBinding(&item->object);
            WorldEntity* holder = ItemObject::GetHolder(&item->object);
            // An item with a valid binding, or with nobody holding it, is left untouched: no
            // message, no statistics and no event.
            if ((binding != nullptr && binding->IsValid()) || holder == nullptr) continue;
            SendTo(character, kReleasedToHolderMessage, holder->GetHandle());
            RecordFor(character, item->component.itemId, holder->transform.position);
            PostLetGo(character, item->component.itemId, item);
            continue;
        }
        if (!lootValid || !ItemComponent::IsLootOf(&item->component, character->lootId)) continue;
        SendTo(character, kHandedOverAsLootMessage, item->GetHandle(), Id(character->lootId),
               TypedValue::MakeKey(character->lootValue, 2));
        RecordFor(character, item->component.itemId, character->transform.position);
        PostLetGo(character, item->component.itemId, item);
        handedOver = true;
    }
    return handedOver;
}

// A selected item that was placed in the world, unbound, goes back to the object holding it
// (when nothing was linked to the character).
void PlacedSelectedItemLetsGo(Character* character, void* link) {
    InventoryItem* selected = Inventory::GetSelectedItem(character->inventory);
    const ItemEntity* entity = Item::GetEntity(selected);
    if (entity == nullptr || !ItemObject::IsPlaced(&entity->object)) return;
    const EntityHandle* binding = ItemObject::GetBinding(&entity->object);
    WorldEntity* holder = ItemObject::GetHolder(&entity->object);
    if ((binding != nullptr && binding->IsValid()) || holder == nullptr) return;
    SendTo(character, kReleasedToHolderMessage, holder->GetHandle());
    // The id and the place are copied before the release, which deletes the selected item. The
    // statistics get the holder's position, not the character's, because that is where the item
    // was.
    const uint64_t id = selected->id;
    const Vec4 at = holder->transform.position;
    ItemEntity* released = ReleaseIntoWorld(character, selected, link);
    RecordFor(character, id, at);
    PostLetGo(character, id, released);
}

// The inventory's items go: every one of them when the loot is valid (the loot among them
// handed over), else only the selected one, dropped.
bool InventoryLetsGo(Character* character, bool lootValid, void* link) {
    Inventory* inventory = character->inventory;
    if (inventory == nullptr) return false;
    // This comes before both branches below, so an item it releases has already left the inventory
    // when they look at it. With linked handles present it is skipped.
    if (character->lifecycleRecords.handleCount == 0) PlacedSelectedItemLetsGo(character, link);
    if (character->lootId != 0 && lootValid) {
        bool handedOver = false;
        // Index 0 is a different item on each pass because ReleaseIntoWorld takes the item out of
        // the inventory; the loop would not end otherwise. The id is read first, since the item is
        // deleted by that call.
        while (Inventory::GetItemCount(inventory) > 0) {
            InventoryItem* item = Inventory::GetItem(inventory, 0);
            const uint64_t id = item->id;
            ItemEntity* released = ReleaseIntoWorld(character, item, link);
            // An item whose entity could not be made sends no hand-over message and does not count
            // as handed over, but its statistics and event still follow. The loot then goes into a
            // container, unless another item handed it over.
            if (released != nullptr && ItemComponent::IsLootOf(&released->component, character->lootId)) {
                SendTo(character, kHandedOverAsLootMessage, released->GetHandle(), Id(character->lootId),
                       TypedValue::MakeKey(character->lootValue, 2));
                handedOver = true;
            }
            RecordFor(character, id, character->transform.position);
            PostLetGo(character, id, released);
        }
        return handedOver;
    }
    // Without valid loot only the selected item is released and the others stay in the inventory.
    // This path records no statistics and posts no let-go event, and its false result lets a
    // nonzero loot id still get a container.
    if (InventoryItem* selected = Inventory::GetSelectedItem(inventory)) {
        if (ItemEntity* released = ReleaseIntoWorld(character, selected, link))
            SendTo(character, kDroppedWithoutLootMessage, released->GetHandle());
    }
    return false;
}

// Every inventory item is discarded, each with its event.
void DiscardInventoryItems(Character* character) {
    Inventory* inventory = character->inventory;
    while (Inventory::GetItemCount(inventory) > 0) {
        const InventoryItem* item = Inventory::GetItem(inventory, 0);
        // The event is posted before the removal because it reads the id and the entity from the
        // item, and both go with it.
        EventQueue::PostNamed(GetGlobalMessageQueue(), kItemDiscardedEvent, Id(item->id),
                              Id(WorldEntity::GetEventId(character)),
                              Id(WorldEntity::GetEventId(Item::GetEntity(item))));
        // The item goes with its entity.
        Inventory::RemoveAt(inventory, 0);
    }
}

// The socket supplies only the position; the rest of the transform stays the character's. A
// character without that socket gets the container where it stands.
Transform ContainerPlace(const Character* character) {
    Transform place = character->transform;
    Vec4 socket;
    if (character->GetNamedPoint(kContainerSocket, &socket)) place.position = socket;
    return place;
}

bool IsOfKind(const WorldEntity* entity, uint64_t kind) {
    return IsOfClass(entity->typeRecord, TypeRegistry::Find(kind));
}

ZoneRecord g_lootZone{"loot container", 0, 0};

// The container's spawn runs inside a zone scope of its own, ended on every path.
void SpawnLootContainer(Character* character, bool lootValid, void* link);

// SpawnLootContainer returns early when the spawn fails. Keeping Begin and End out here means that
// return cannot leave the scope open.
void SpawnLootContainerInZone(Character* character, bool lootValid, void* link) {
    ZoneScope scope{};
    ZoneScope::Begin(&scope, 0, &g_lootZone);
    SpawnLootContainer(character, lootValid, link);
    ZoneScope::End(&scope);
}

void SpawnLootContainer(Character* character, bool lootValid, void* link) {
    SpawnParams params;
    SpawnParams::ConstructAt(&params, LootContainerEntity::kTypeHash, nullptr, ContainerPlace(character));
    SpawnParams::Init(&params);
    LootContainerEntity* container = LootContainerEntity::Cast(SpawnEntity(&params));
    if (container == nullptr) {
        LogWarning("%s: the loot container could not be spawned", character->GetDebugName());
        return;
    }
    // The character's own second id wins. Only when it is 0, the loot is valid and the character
    // is of the team table kind does the loot's first id for its team take its place.
    container->secondId = character->lootSecondId;
    if (IsOfKind(character, kTeamTableKind) && lootValid && container->secondId == 0)
        container->secondId =
            LootDefinition::FirstIdForTeam(LootDefinition::Find(character->lootId), character->team);
    container->payload = LootContainerEntity::Payload{{kPayloadTags[0], kPayloadTags[1]},
                                                      character->lootId,
                                                      character->lootValue,
                                                      character->nameHash,
                                                      link,
                                                      character->team};
    EventQueue::PostNamed(GetGlobalMessageQueue(), kContainerSpawnedEvent, Id(character->lootId),
                          TypedValue::MakeKey(character->lootValue, 2),
                          Id(WorldEntity::GetEventId(container)));
    // The container is counted in the statistics only when there is an owner link. The loot id
    // stands in the item id's place, since no single item is involved.
    if (link != nullptr) {
        SetOwnerLink(container, link);
        RecordFor(character, character->lootId, container->transform.position);
    }
    container->bodyMode = 3;
    for (uint8_t& enabled : container->elementsEnabled) enabled = 1;
}

// The found flag separates a property that is absent from one that holds 0, as both return 0. A
// null holder reads as absent. Each call overwrites the flag, so it must be tested before the next
// read.
uint64_t PropertyOf(const PlacedObject* holder, uint64_t key, bool* found) {
    const ObjectProperty* property = holder != nullptr ? FindProperty(holder->properties, key, 0) : nullptr;
    *found = property != nullptr;
    return property != nullptr ? ReadPropertyValue(property) : 0;
}

// The same name hash gives the same fraction each time, from 0 to 0.999. If the low 31 bits are
// 123456, the remainder is 456 and the fraction 0.456.
float LootFraction(const Character* character) {
    return static_cast<float>((character->nameHash & 0x7fffffffu) % 1000u) / kFractionDivisor;
}

// The overrides' entries as the rows of a weighted group: each level's weight in its column.
const WeightedTable* PickOverrideTable(const Character::LootOverrides& overrides, bool skipNothing) {
    // The rows start zeroed and the count is capped at the capacity, so a larger stored count
    // cannot run past either array. The group points at these local rows and must not outlive this
    // call.
    WeightedGroupRow rows[Character::kLootOverrideCapacity] = {};
    const int32_t count = overrides.count < Character::kLootOverrideCapacity
                              ? overrides.count
                              : Character::kLootOverrideCapacity;
    for (int32_t i = 0; i < count; ++i) {
        rows[i].key = overrides.entries[i].id;
        for (int32_t level = 0; level < Character::kLootLevels; ++level)
            rows[i].weights[level] = overrides.entries[i].weights[level];
        rows[i].member = static_cast<const WeightedTable*>(overrides.entries[i].record);
    }
    const WeightedGroup group{count, rows};
    return WeightedGroup::PickMember(&group, skipNothing, false);
}

const PlayerRecord* PlayerRecordOf(const WorldEntity* player) {
    return player != nullptr ? PlayerRecord::Cast(player->attachedState) : nullptr;
}

// Leaving early keeps the output untouched, which means no loot because ResolveLoot has already
// emptied it. The table comes from the overrides when they are ready, else from the character's
// own table id, else from the default id.
void DefaultLoot(const Character* character, const PlacedObject* holder, Character::LootChoice* out) {
    bool found = false;
    const bool skipNothing = PropertyOf(holder, kSkipNothingKey, &found) != 0;
    const WeightedTable* table = nullptr;
    if (character->lootOverrides.ready != 0) {
        table = PickOverrideTable(character->lootOverrides, skipNothing);
    } else {
        uint64_t tableId = character->lootOverrides.tableId;
        if (tableId == 0) GetDefaultLootTableId(&tableId);
        table = ResolveTaggedDefinition(tableId, skipNothing, false);
    }
    bool nothing = false;
    const WeightedEntry* entry = WeightedTable::PickEntry(table, &nothing);
    // A failed pick and a pick of the nothing entry end the same way, without a choice.
    if (entry == nullptr || entry->key == kNothingKey) return;
    const PlayerRecord* player = PlayerRecordOf(GetPlayerCharacter());
    uint64_t definition = 0;
    int32_t count = 0;
    // Without a player record the first option counts as off. The definition and count start at 0,
    // so they are defined even if the call leaves them alone.
    WeightedTable::ResolveChoice(entry, player != nullptr && player->lootOptions[0] != 0, &definition,
                                 nullptr, &count, -1.0f, -1.0f);
    if (skipNothing && count == 0) count = 1;
    // The player's second option turns valid loot down: nothing is chosen then.
    if (LootDefinition::IsValid(definition) && player != nullptr && player->lootOptions[1] != 0) return;
    *out = Character::LootChoice{LootDefinition::Find(definition), entry, count};
}

// Where dropped items scatter from: the character's body while the simulation drives it
// (the body may lie far from where the character last stood), else the character.
Vec4 DropOrigin(const Character* character) {
    const BodyPartList* body = character->physicsParts;
    if (ActorEntity::IsBodySimulated(character) && body != nullptr && body->count > 0 &&
        body->parts != nullptr)
        return body->parts[0].transform.position;
    return character->transform.position;
}

// The character's attached objects hold one whose type key is `key`; true too without any.
bool AttachedObjectsAllow(const Character* character, uint64_t key) {
    const AttachedChild* child = Entity::FirstChild(character);
    if (child == nullptr) return true;
    for (; child != nullptr; child = Entity::NextSibling(child))
        if (child->definitionRecord.typeKey == key) return true;
    return false;
}

// Maps a draw from 0 to 1 onto -1 to 1. A draw of 0.25 gives 0.25 * 2 - 1 = -0.5, which the spread
// of 1.5 turns into an offset of -0.75.
float Range(float r) {
    return r * kScatterScale - kScatterBias;
}

}  // namespace

// Linked items go first, then the inventory, and a container last, because whether it is needed
// depends on the first two. Valid loot gets a container only when no item handed it over; a
// nonzero loot id that is not valid gets one regardless; a loot id of 0 gets none.
const char* Character::NotifyLifecycleLinks(Character* character) {
    void* link = character->ownerLink;
    const bool lootValid = LootDefinition::IsValid(character->lootId);
    bool handedOver = LinkedItemsLetGo(character, lootValid);
    // The call stands in its own condition so that the inventory lets go even when a linked item
    // has already handed the loot over. Joining it to the flag with a short-circuit would skip it.
    if (InventoryLetsGo(character, lootValid, link)) handedOver = true;
    if (character->lootId != 0 && (!handedOver || !lootValid))
        SpawnLootContainerInZone(character, lootValid, link);
    return character->GetDebugName();
}

// The property holder's answers are tried in a fixed order: a required attachment or the no-loot
// value can end with an empty choice, then a missing table id falls back to DefaultLoot, and last
// the named table gives a fixed entry or one chosen by name and team. Without a holder the default
// applies at once.
Character::LootChoice* Character::ResolveLoot(const Character* character, LootChoice* out) {
    *out = LootChoice{};
    const PlacedObject* holder = character->GetPropertyHolder();
    if (holder == nullptr) {
        DefaultLoot(character, nullptr, out);
        return out;
    }
    bool found = false;
    const uint64_t attached = PropertyOf(holder, kRequiredAttachmentKey, &found);
    // A required key of 0 is the same as no requirement. A character with nothing attached passes
    // too, as AttachedObjectsAllow returns true for it.
    if (found && attached != 0 && !AttachedObjectsAllow(character, attached)) return out;
    if (PropertyOf(holder, kNoLootKey, &found) != 0) return out;
    const uint64_t tableId = PropertyOf(holder, kTableIdKey, &found);
    if (!found || tableId == 0) {
        DefaultLoot(character, holder, out);
        return out;
    }
    // A missing or negative count becomes 1, while a stored 0 stays 0: absent gives -1 and then 1,
    // and a stored 3 stays 3. The count must be settled here because the table lookup below takes
    // it.
    auto count = static_cast<int32_t>(PropertyOf(holder, kTableCountKey, &found));
    if (!found) count = -1;
    if (count < 0) count = 1;
    const LootTable* table = LootTable::Get(tableId, count);
    if (table == nullptr) return out;
    const uint64_t fixed = PropertyOf(holder, kFixedEntryKey, &found);
    // The property's value is used directly as the entry's address, not looked up as a key. The
    // entry must therefore live as long as the choice that points to it.
    if (fixed != 0) {
        *out = LootChoice{table, reinterpret_cast<const void*>(fixed), count};
        return out;
    }
    *out = LootChoice{table, LootTable::GetEntry(table, LootFraction(character), character->team), count};
    return out;
}

// The ready mark is cleared first and set only after the whole list is copied. A list id of 0 or
// an unreadable list thus switches the overrides off, and DefaultLoot goes back to the table id.
void Character::SetLootOverrides(Character* character, uint64_t listId) {
    LootOverrides& overrides = character->lootOverrides;
    overrides.ready = 0;
    if (listId == 0) return;
    const PropertyList* list = PropertyList::Open(listId);
    if (list == nullptr) {
        LogWarning("%s: the loot override list cannot be read", character->GetDebugName());
        return;
    }
    overrides.count = list->count < kLootOverrideCapacity ? list->count : kLootOverrideCapacity;
    for (int32_t i = 0; i < overrides.count; ++i) {
        LootOverrideEntry& entry = overrides.entries[i];
        entry.record = nullptr;
        const PropertyListEntry& source = list->entries[i];
        for (int32_t v = 0; v < source.count; ++v) {
            const PropertyListValue& value = source.values[v];
            if (value.key == kOverrideIdKey) entry.id = value.integer;
            // One weight from the list fills every level, so the column PickOverrideTable reads
            // for a level makes no difference to that entry.
            if (value.key == kOverrideWeightKey)
                for (float& weight : entry.weights) weight = value.number;
            if (value.key == kOverrideRecordKey) {
                uint64_t tag = 0;
                // A record under another tag is stored as null, because PickOverrideTable casts
                // whatever is stored here to a weighted table without checking it again.
                const void* record = TaggedDefinitions::Find(value.integer, &tag);
                entry.record = tag == kWeightedTableTag ? record : nullptr;
            }
        }
    }
    overrides.ready = 1;
}

// Unlike DropInventory this leaves no pickups behind, but it does reset the equipment's state,
// which would otherwise go on without the items.
void Character::ClearInventory(Character* character) {
    if (character->inventory == nullptr) return;
    DiscardInventoryItems(character);
    PutEquipmentAway(character);
}

void Character::DropInventory(Character* character) {
    if (character->inventory == nullptr) return;
    DiscardInventoryItems(character);
    TuningRecord* stance = character->tuningRecord;
    const int32_t n = stance != nullptr ? stance->dropCount : 0;
    // In a networked session only the host makes pickups. Elsewhere the items have already been
    // discarded by now, and the drop count keeps its value.
    if (n == 0 || (IsNetworkedSession() && !Session::IsHost())) return;
    const Vec4 origin = DropOrigin(character);
    ObjectRequest request;
    // One request serves all the pickups; only its transform changes from turn to turn.
    InitDefaultsRecord(&request);
    request.preset = kPickupPreset;
    request.type = kPickupType;
    request.count = 1;
    request.owner = character->GetHandle();
    for (int32_t i = 0; i < n; ++i) {
        const float r1 = RandomFloat01();
        const float r2 = RandomFloat01();
        const Vec4 from{origin.x + Range(r1) * kScatterSpread.x, origin.y,
                        origin.z + Range(r2) * kScatterSpread.z, origin.w};
        DropPoint point;
        FindDropPoint(character, &point, from);
        // The pickup is made at the scattered point with the character's orientation. If ground
        // was found it is marked as placed and later moved there, taking the identity orientation
        // of the drop point; if not, it stays at the scattered point.
        request.transform = character->transform;
        request.transform.position = from;
        ItemEntity* pickup = ObjectRequest::Make(&request);
        // A pickup that cannot be made is passed over and not tried again, so fewer than n may
        // appear.
        if (pickup == nullptr) continue;
        if (point.found) pickup->object.placed = 1;
        TypedValue reply;
        SendNamedMessage(&reply, EntityHandle{}, kPickupSpawnedMessage, pickup->GetHandle());
        if (IsNetworkedSession()) Session::ReplicateEntity(pickup, -1);
        if (point.found) pickup->transform = point.transform;
    }
    // The count is used up, so another call discards items but scatters no more pickups. The
    // record cannot be null here, since n would then be 0 and the function would have returned.
    stance->dropCount = 0;
}

// Takes only the primary item and leaves the rest of the inventory in place. Without an inventory
// or a primary item nothing happens, and the equipment keeps its state.
void Character::DropPrimaryItem(Character* character, bool force) {
    if (((character->flags & kFullPartsFlag) != 0 && !force) || character->inventory == nullptr) return;
    InventoryItem* item = GetPrimaryInventoryItem(character);
    if (item == nullptr) return;
    const uint64_t id = item->id;
    const PlacedObject* holder = character->GetPropertyHolder();
    ItemEntity* released = ReleaseIntoWorld(character, item, nullptr);
    if (released != nullptr) {
        const WorldEntity* spawned = holder != nullptr ? holder->spawned.Resolve() : nullptr;
        // The owner link comes from the entity that the property holder spawned, not from the
        // character's own link, which is why null is passed as the link to ReleaseIntoWorld above.
        if (spawned != nullptr) SetOwnerLink(released, spawned->attachedState);
        ItemComponent::SetDropValue(&released->component, GetDropItemNumber(character));
    }
    PostLetGo(character, id, released);
    // The host replicates the released entity, while other machines destroy their own copy of it.
    // This follows PostLetGo, which needs the entity for its event id; the item has left the
    // inventory on either side.
    if (released != nullptr && IsNetworkedSession()) {
        if (Session::IsHost())
            Session::ReplicateEntity(released, -1);
        else
            Entity::Destroy(released);
    }
    PutEquipmentAway(character);
}

// An item without a definition leaves the request untouched, so the caller's earlier values stay
// in it. Fields not assigned here also keep what they held.
void Character::FillItemRequest(const Character* character, ObjectRequest* out, uint64_t itemId, bool fresh,
                                uint64_t value) {
    const ItemDefinitionRecord* definition = ItemRecords::FindDefinitionOfItem(itemId);
    if (definition == nullptr) return;
    out->itemId = itemId;
    out->owner = character->GetHandle();
    out->preset = definition->attachPreset != 0 ? definition->attachPreset : kDefaultAttachPreset;
    character->GetItemKeyFor(&out->attachKey, definition->typeCode);
    // The key looked up from the item's type code is kept only for a fresh item. Otherwise the
    // preset replaces it, so this line has to come after both the preset and the lookup.
    if (!fresh) out->attachKey = out->preset;
    out->value = value;
}

// Probes the ground at the base and at four points half a unit around it, then takes the flattest
// hit. The output stays not found when nothing is hit or even the best hit is too steep.
Character::DropPoint* Character::FindDropPoint(const Character* character, DropPoint* out, const Vec4& base) {
    (void)character;
    *out = DropPoint{};
    const auto batch = std::make_unique<RayBatch>();
    for (const Vec4& offset : kDropOffsets) {
        const Vec4 at{base.x + offset.x, base.y, base.z + offset.z, 0.0f};
        batch->Add(Vec4{at.x, at.y + kProbeAbove, at.z, 0.0f}, Vec4{at.x, at.y - kProbeBelow, at.z, 0.0f},
                   kDropProbeMask);
    }
    batch->Run();
    const RayBatchResult* best = nullptr;
    for (int32_t i = 0; i < batch->Count(); ++i) {
        const RayBatchResult* result = batch->Result(i);
        // The greater the normal's y, the flatter the ground. Hits with 0.6, 0.95 and 0.8 give the
        // second one. The comparison is strict, so on equal ground the earlier result stays.
        if (result->hit != 0 && (best == nullptr || result->detail.normal.y > best->detail.normal.y))
            best = result;
    }
    // The limit itself is refused: a best hit of exactly 0.7 counts as too steep, one of 0.72 is
    // taken.
    if (best == nullptr || !(best->detail.normal.y > kFlatEnough)) return out;
    out->found = true;
    Transform::InitIdentity(&out->transform);
    out->transform.position = best->detail.position;
    // The small lift keeps the drop point just above the surface that was hit instead of level
    // with it: ground at 2 gives 2.05.
    out->transform.position.y += kDropRaise;
    return out;
}

// One call records eight samples, two for each of the four base keys. A null name becomes an empty
// one, because it is printed as a string.
void Character::RecordLootStatistics(const char* name, uint64_t itemId, int32_t count, const Vec4& position) {
    // The loot seen four ways (by character, by item, by the pair, in total), each sampled for
    // its count and for where it happened.
    const char* who = name != nullptr ? name : "";
    // The cast gives the id the exact type that the llx format expects; the format pads it to 16
    // hex digits, so the keys of different items keep one length.
    const auto item = static_cast<unsigned long long>(itemId);
    char bases[4][StatsSample::kKeyLength];
    std::snprintf(bases[0], sizeof bases[0], "loot.character.%s", who);
    std::snprintf(bases[1], sizeof bases[1], "loot.item.%016llx", item);
    std::snprintf(bases[2], sizeof bases[2], "loot.pair.%s.%016llx", who, item);
    std::snprintf(bases[3], sizeof bases[3], "loot.total");
    char key[StatsSample::kKeyLength + 8];
    for (const char* base : bases) {
        // The base is cut to 63 characters before the suffix is added, so a long character name
        // shortens the base and not the ending that tells the two samples apart.
        std::snprintf(key, sizeof key, "%.63s.count", base);
        Stats::Record(key, count, position);
        std::snprintf(key, sizeof key, "%.63s.place", base);
        Stats::Record(key, count, position);
    }
}
