/*
 * Keeps a fixed table of slots, each holding what is needed to spawn a character again once its
 * entity is gone. StoreCharacter, set as the entity store operation at the end, refreshes a
 * character's slot or takes a new one; Fill and Refresh do the copying and read characters and
 * restored characters alike through StoreSource. Update walks the occupied slots, takes some live
 * characters out of the marked set and respawns gone ones, while RestoreById respawns one on
 * request. The priority alone tells whether a slot is free. The helpers that touch slots take no
 * registry lock themselves and rely on their caller holding it.
 */
#include "character/core/character_slot_registry.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "character/class/character.h"
#include "character/core/character_slot_entries.h"
#include "engine/actors/slot_registry_notice.h"
#include "engine/actors/spawn_entry_copy.h"
#include "engine/core/run_summary.h"
#include "engine/data/archetype_query.h"
#include "engine/data/definition_store.h"
#include "engine/data/level_state.h"
#include "engine/data/setting_queries.h"
#include "engine/memory/memory_region.h"
#include "engine/render/camera.h"
#include "engine/world/entity_attributes.h"
#include "engine/world/markable_state.h"
#include "engine/world/marked_entity_set.h"
#include "engine/world/world.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/inventory.h"
#include "options/restore_request.h"
#include "options/restored_character.h"
#include "options/store_all_characters.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

// Negative means no override. Otherwise TakeSlot gives the low byte to each slot it takes,
// whatever priority was asked for: 5 gives 5, and 300 gives 44.
int32_t SlotPriorityOverride = -1;
// While non-zero, neither a character nor a restored character takes a new slot; slots already
// held are still refreshed.
uint8_t SlotStoreSuspended = 0;
// Holds back new slots for characters only; AddRestoredCharacter does not look at it.
uint8_t SlotStoreModeFlag = 0;
// The counterpart for restored characters, not looked at by AddCharacter.
uint8_t RestoredStoreSuspended = 0;

namespace {

// The eviction limit after Init and after Destroy. It is also the priority a newly added character
// gets until SetMaxEvictablePriority changes it.
constexpr uint8_t kInitialEvictable = 10;
// The highest value the eviction limit is clamped to, and the highest stored priority a restored
// character may bring along.
constexpr uint8_t kHighestPriority = 253;
constexpr uint8_t kSlotStoredBit = 0x08;  // status byte 7
constexpr int32_t kSlotStoredByte = 7;
constexpr uint8_t kFlagABit = 0x04;  // status byte 4
constexpr int32_t kFlagAByte = 4;
// The fourth lane of a stored position; a refresh keeps it.
constexpr float kStoredPositionW = 1.0f;
// The sphere of a character that may not act: around its position, of a character's reach.
constexpr float kBlockedRadius = 0.5f;
// The size of the team array on Update's stack; CollectAlertedTeams stops at this count so as not
// to write past it.
constexpr int32_t kTeamCapacity = 32;

// The table of definitions a stored character may be restored with when its own is not
// available; none are paired by default.
constexpr DefinitionAlias kNoAliases[] = {{0, 0}};

// Counts for the run summary. They order no other memory, so relaxed access is enough.
std::atomic<uint64_t> g_updates{0};
std::atomic<uint64_t> g_restores{0};
std::atomic<uint64_t> g_unmarked{0};

bool IsLive(const CharacterSlot& slot) {
    // A slot can be occupied and not live: its entity is gone, but the record stays so that the
    // character can be restored.
    return slot.character.Resolve() != nullptr;
}

// Marks the entity as stored: touched, and its slot-stored mark set (the restored
// character's own byte, else the character's status bit).
void MarkStored(WorldEntity* entity) {
    if (entity == nullptr) return;
    entity->touched = 1;
    // The restored kind is tested first and returns even when it has no state, so a restored
    // character's status bits are left alone.
    if (RestoredCharacter::IsRestored(entity)) {
        if (RestoredCharacterState* state = RestoredCharacter::StateOf(entity)) state->slotStored = 1;
        return;
    }
    if (auto* character = Character::CastAny(entity))
        character->statusFlags[kSlotStoredByte] |= kSlotStoredBit;
}

// The entity a slot is filled from: a character, or a restored character, whose character
// values are those of the record it was restored from.
struct StoreSource {
    // The entity is set in both cases, together with exactly one of the two pointers below. The
    // readers branch on restored, so a source with neither would dereference a null character.
    WorldEntity* entity = nullptr;
    Character* character = nullptr;
    RestoredCharacterState* restored = nullptr;

    // Valid only when restored is set; there is no null check here.
    const TargetEvalRecord* RestoredBody() const { return &restored->spawnRecord.body; }
};

StoreSource SourceOf(Character* character) {
    return StoreSource{character, character, nullptr};
}

// The record holds 4 item ids: a character carrying more stores its first 4.
void StoreItems(TargetEvalRecord* record, const StoreSource& source) {
    if (source.restored != nullptr) {
        const TargetEvalRecord* body = source.RestoredBody();
        // The count comes from another record, so it is clamped before the copy; otherwise a
        // larger value would run past both id arrays.
        record->itemCount = std::min<uint8_t>(body->itemCount, TargetEvalRecord::kItemCapacity);
        std::copy_n(body->itemIds, record->itemCount, record->itemIds);
        return;
    }
    // A character without an inventory stores 0 items. With 6 carried, count becomes 4 and ids 0
    // to 3 are stored. An item that comes back null leaves id 0 in its place, so the positions
    // still match the inventory's.
    const Inventory* inventory = source.character->inventory;
    const int32_t carried = inventory != nullptr ? Inventory::GetItemCount(inventory) : 0;
    const int32_t count = std::min(carried, TargetEvalRecord::kItemCapacity);
    record->itemCount = static_cast<uint8_t>(count);
    for (int32_t k = 0; k < count; ++k) {
        const InventoryItem* item = Inventory::GetItem(inventory, k);
        record->itemIds[k] = item != nullptr ? item->id : 0;
    }
}

// The entries the source's spawn record carries, while copying them is on: a restored
// character's are those of the record it was restored from; a character's spawn record carries
// none in the slot form. Returns how many were copied.
uint8_t StoreEntries(TargetEvalRecord* record, const StoreSource& source) {
    if (!IsSpawnEntryCopyEnabled() || source.restored == nullptr) return 0;
    const TargetEvalRecord* body = source.RestoredBody();
    // The mask drops the top bit, which is no part of the number, before the count is clamped to
    // what the entries array holds.
    const auto count = static_cast<uint8_t>(std::min<int32_t>(
        body->entryCount & TargetEvalRecord::kEntryCountMask, TargetEvalRecord::kEntryCount));
    std::copy_n(body->entries, count, record->entries);
    return count;
}

void StoreWeightedValue(TargetEvalRecord* record, const StoreSource& source) {
    if (source.restored != nullptr) {
        record->weightedValue = source.RestoredBody()->weightedValue;
        record->weight = source.RestoredBody()->weight;
        return;
    }
    // The result, which tells whether the pair is usable, is ignored: value and weight are stored
    // as they are, zeros included.
    Character::GetWeightedValue(source.character, &record->weightedValue, &record->weight);
}

uint64_t LinkedKeyOf(const StoreSource& source) {
    // A restored character's key comes from the record it was spawned from. For a character it is
    // asked of its linked object, and stays 0 when there is none.
    if (source.restored != nullptr) return source.RestoredBody()->linkedKey;
    uint64_t key = 0;
    if (source.character->linkedObject != nullptr) LinkedRecord::GetKey(source.character->linkedObject, &key);
    return key;
}

// Returns a reference into the source's own state, so it must be copied while the entity is still
// there, as Refresh does.
const TargetEvalRecord::PersistBlock& PersistBlockOf(const StoreSource& source) {
    return source.restored != nullptr ? source.RestoredBody()->persistBlock : source.character->persistBlock;
}

void StorePlace(TargetEvalRecord* record, const WorldEntity* entity) {
    Transform world;
    // The world transform is stored, not the local one, so the place does not depend on what the
    // entity may be attached to. Only x, y and z are written, which leaves the fourth lane as Fill
    // set it.
    Transform::GetWorld(&entity->transform, &world);
    record->position.x = world.position.x;
    record->position.y = world.position.y;
    record->position.z = world.position.z;
    record->rotation = world.rotation;
}

// What a refresh and a fill both store.
void Refresh(CharacterSlot* slot, const StoreSource& source) {
    StorePlace(&slot->record, source.entity);
    slot->record.persistBlock = PersistBlockOf(source);
    slot->record.stateStored = 1;
    StoreItems(&slot->record, source);
    // Remembers the membership at the time of storing; BuildRequest hands it to the spawn, so a
    // character that was in the marked set is restored with that knowledge.
    slot->inMarkedSet = MarkedEntitySet::Contains(EntityHandle::FromEntity(source.entity)) ? 1 : 0;
    StoreWeightedValue(&slot->record, source);
}

// A refresh keeps the entry count it had; only its top bit is cleared.
void RefreshEntries(CharacterSlot* slot, const StoreSource& source) {
    // The returned count is dropped on purpose here: for a character it is 0, and storing it would
    // lose the entries the slot already holds.
    StoreEntries(&slot->record, source);
    slot->record.entryCount &= TargetEvalRecord::kEntryCountMask;
}

// Expects a slot just reset by TakeSlot. Fields one branch does not write, such as the extra block
// of a plain character, keep the defaults that the reset gave the record.
void Fill(CharacterSlot* slot, const StoreSource& source, uint64_t definitionId) {
    WorldEntity* entity = source.entity;
    TargetEvalRecord& record = slot->record;
    // Here the copied count is taken over, unlike in a refresh, since a new slot has no earlier
    // entries to keep.
    record.entryCount = StoreEntries(&record, source);
    record.position.w = kStoredPositionW;
    Refresh(slot, source);
    record.filled = 1;
    record.team = entity->team;
    record.attribute4 = Entity::GetAttributeFloat(entity, 4, 0);
    record.attribute5 = Entity::GetAttributeFloat(entity, 5, 0);
    record.attribute6 = Entity::GetAttributeFloat(entity, 6, 0);
    record.linkedKey = LinkedKeyOf(source);
    // A restored character carries the values of the character it stands for partly in its spawn
    // record and partly in its own state, so both are read. A plain character is asked directly in
    // the other branch.
    if (source.restored != nullptr) {
        const TargetEvalRecord* body = source.RestoredBody();
        record.stateCode = body->stateCode;
        record.kindId = body->kindId;
        record.kindParamA = body->kindParamA;
        record.kindParamB = body->kindParamB;
        record.valueKey = body->valueKey;
        record.effectiveName = source.restored->restoredNameValue;
        record.flagA = source.restored->restoredValueFlag;
        record.typeValue = source.restored->restoredTypeValue;
        record.hasExtraBlock = body->hasExtraBlock;
        if (record.hasExtraBlock != 0)
            std::memcpy(&record.extraValue, source.restored->extraBlock, sizeof(record.extraValue));
    } else {
        const Character* character = source.character;
        record.stateCode = static_cast<uint8_t>(character->GetSlotStateCode());
        record.kindId = character->kindId;
        record.kindParamA = character->kindParamA;
        record.kindParamB = character->kindParamB;
        character->GetSlotValueKey(&record.valueKey);
        Character::GetEffectiveNameHash(character, &record.effectiveName);
        record.flagA = (character->statusFlags[kFlagAByte] & kFlagABit) != 0 ? 1 : 0;
        const CharacterTypeRecord* type = character->typeRef.typeRecord;
        record.typeValue = type != nullptr ? static_cast<uint32_t>(type->typeCode) : 0;
    }
    slot->nameHash = entity->nameHash;
    // Only a plain character has a second name to store; for a restored one the key is 0.
    slot->nameKey = source.character != nullptr ? source.character->secondName : 0;
    slot->scriptId = entity->scriptId;
    slot->definitionId = definitionId;
    slot->character = EntityHandle::FromEntity(entity);
    // A newly filled slot may be restored from the start; FlagSlotOf is what parks it later.
    slot->parked = 0;
}

// The id of the definition the entity was made from; 0 without one.
uint64_t DefinitionIdOf(const WorldEntity* entity) {
    return entity->definition != nullptr ? entity->definitionName : 0;
}

template <typename Visit>
void ForLiveSlotsOf(CharacterSlotRegistry* registry, const WorldEntity* entity, Visit&& visit) {
    // The null test on the entity matters beyond safety of access: the handle of a gone slot
    // resolves to null too, so a null entity would match every occupied slot whose character is
    // gone.
    if (registry->slots == nullptr || entity == nullptr) return;
    for (int32_t i = 0; i < CharacterSlotRegistry::kSlotCount; ++i) {
        CharacterSlot& slot = registry->slots[i];
        if (slot.priority == CharacterSlot::kFreePriority || slot.character.Resolve() != entity) continue;
        // The visitor returns true to stop at this slot and false to go on to further slots of the
        // same entity. It may reset the slot it is given, since the walk goes by index and nothing
        // is moved.
        if (visit(slot)) return;
    }
}

// Takes the slot for a new stored character: its live entity (when one still plays it) is
// marked stored, the slot is freed and takes the priority. kNoSlot when none can be taken.
uint32_t TakeSlot(CharacterSlotRegistry* registry, uint8_t priority) {
    const uint32_t i = CharacterSlotRegistry::ChooseSlot(registry);
    // One test covers both an index out of range and the answer that nothing could be taken.
    if (i >= static_cast<uint32_t>(CharacterSlotRegistry::kSlotCount)) return CharacterSlotRegistry::kNoSlot;
    CharacterSlot& slot = registry->slots[i];
    MarkStored(slot.character.Resolve());
    // Resetting clears the handle and writes the free priority. The entity must therefore be
    // marked before it and the new priority written after it, or the slot would still count as
    // free.
    CharacterSlotRegistry::ResetSlot(registry, i);
    slot.priority = SlotPriorityOverride >= 0 ? static_cast<uint8_t>(SlotPriorityOverride & 0xff) : priority;
    return i;
}

// The definition a gone slot is restored with: its own when available, else its alias's;
// null when neither is (the slot is then unparked). With checkStatus, the entry used (and the
// own entry, when there is one) must be usable, else *skip is set.
const DefinitionStore::Entry* ChooseDefinition(CharacterSlot* slot, bool checkStatus, bool* skip) {
    *skip = false;
    // Either lookup can come up empty; without a pair in the alias table, the second one searches
    // for id 0.
    const DefinitionStore::Entry* own = DefinitionStore::FindEntry(slot->definitionId);
    uint64_t aliasId = 0;
    CharacterSlotRegistry::FindAlias(&aliasId, slot->definitionId);
    const DefinitionStore::Entry* alias = DefinitionStore::FindEntry(aliasId);
    if (DefinitionStore::IsAvailable(own)) {
        *skip = checkStatus && own->status != DefinitionStore::kUsableStatus;
        return own;
    }
    if (DefinitionStore::IsAvailable(alias)) {
        *skip = checkStatus && own != nullptr && own->status != DefinitionStore::kUsableStatus;
        return alias;
    }
    // With nothing to spawn from, the parked mark is dropped. The slot stays occupied and can be
    // restored by a later update once a definition is available again.
    slot->parked = 0;
    return nullptr;
}

// Spawns the slot's character again from the request; the slot then names the new entity, or
// is freed when the spawn gave no live one.
WorldEntity* RestoreSlot(CharacterSlotRegistry* registry, uint32_t index, const RestoreRequest* request) {
    CharacterSlot& slot = registry->slots[index];
    WorldEntity* entity = SpawnAndTrack(request, slot.nameHash, slot.nameKey, slot.scriptId);
    slot.character = EntityHandle::FromEntity(entity);
    // The handle is resolved again rather than the pointer trusted, so a spawn that gave nothing
    // and one whose entity is already gone are treated alike. The slot is then freed and its
    // stored character is lost, so the spawn is not tried again.
    if (slot.character.Resolve() == nullptr) {
        CharacterSlotRegistry::ResetSlot(registry, index);
        return nullptr;
    }
    g_restores.fetch_add(1, std::memory_order_relaxed);
    return entity;
}

// Fills all but the body, which the callers set afterwards: Update's path copies the whole record,
// RestoreById a selection of its fields. The definition id is passed separately because it may be
// the alias's and not the slot's own.
void BuildRequest(RestoreRequest* request, const CharacterSlot& slot, uint64_t definitionId) {
    RestoreRequest::Init(request);
    request->definitionId = definitionId;
    request->inMarkedSet = slot.inMarkedSet;
}

// The record RestoreById restores from: the stored values copied one by one into a fresh
// record; the rest keep their defaults.
void CopyStoredFields(TargetEvalRecord* out, const TargetEvalRecord& in) {
    // Not carried over are the three attributes, the weighted value and its weight, the type value
    // and the extra block. A field added to the record has to be added here too if RestoreById is
    // to pass it on.
    TargetEvalRecord::Init(out);
    out->rotation = in.rotation;
    out->position = in.position;
    std::copy_n(in.entries, TargetEvalRecord::kEntryCount, out->entries);
    out->entryCount = in.entryCount;
    out->stateCode = in.stateCode;
    out->kindId = in.kindId;
    out->kindParamA = in.kindParamA;
    out->kindParamB = in.kindParamB;
    out->valueKey = in.valueKey;
    out->effectiveName = in.effectiveName;
    out->team = in.team;
    out->flagA = in.flagA;
    out->persistBlock = in.persistBlock;
    out->stateStored = 1;
    out->filled = 1;
    out->itemCount = std::min<uint8_t>(in.itemCount, TargetEvalRecord::kItemCapacity);
    std::copy_n(in.itemIds, out->itemCount, out->itemIds);
    out->linkedKey = in.linkedKey;
}

// The teams one of whose acting characters holds its primary record confirmed or suspected:
// at most 32 distinct team bytes, the first found kept.
int32_t CollectAlertedTeams(WorldEntityManager* manager, uint8_t* teams) {
    int32_t count = 0;
    // Held for the walk and released on return, so Update does not hold the world lock while it
    // spawns characters from the slots.
    const ScopedSharedLock hold(&manager->worldLock);
    EntityPoolIterator it;
    EntityPoolIterator::InitUnfiltered(&it, &manager->entityPool);
    EntityPoolIterator end;
    EntityPool::EndUnfiltered(&manager->entityPool, &end);
    for (; it.index != end.index && count < kTeamCapacity; EntityPoolIterator::NextSetBit(&it)) {
        const Character* character = Character::CastAny(EntityPoolIterator::Deref(&it)->Resolve());
        if (character == nullptr || character->IsActionBlocked() || character->IsBusyState() ||
            !Character::IsKnowledgeSetFlag1(character))
            continue;
        // A team already listed is skipped before its knowledge record is fetched. Characters of
        // teams 2, 2 and 5, all alerted, give the list 2, 5 and a count of 2.
        if (std::find(teams, teams + count, character->team) != teams + count) continue;
        const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(character);
        if (record != nullptr && (record->HasStateB() || record->HasStateA()))
            teams[count++] = character->team;
    }
    return count;
}

// A live stored character in the marked set whose markable state's team is allied with an
// alerted team leaves the set; true when it left.
bool UnmarkIfAllied(const CharacterSlot& slot, const WorldEntity* entity, const uint8_t* teams,
                    int32_t teamCount) {
    const AttachedState* state = CharacterSlotRegistry::ResolveMarkableState(slot.character);
    if (state == nullptr || entity == nullptr || !MarkedEntitySet::Contains(slot.character)) return false;
    // The cast relies on ResolveMarkableState, which returns a state only when its type carries
    // the markable state's bit.
    const uint8_t team = static_cast<const MarkableState*>(state)->team;
    for (int32_t t = 0; t < teamCount; ++t) {
        // One allied team is enough. With no alerted teams the loop does not run and the character
        // stays in the set.
        if (!TeamRelations::AreAllied(team, teams[t])) continue;
        MarkedEntitySet::Remove(slot.character);
        g_unmarked.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    return false;
}

// Restores a gone slot's character when its definition allows it and no live entity carries
// its script id.
void RestoreGoneSlot(CharacterSlotRegistry* registry, uint32_t index, WorldEntityManager* manager) {
    CharacterSlot& slot = registry->slots[index];
    bool skip = false;
    // Called before the parked test so that a parked slot whose definition has become unavailable
    // is unparked. Since no definition is returned then, the restore itself waits for a later
    // update.
    const DefinitionStore::Entry* definition = ChooseDefinition(&slot, true, &skip);
    if (definition == nullptr || skip || slot.parked != 0) return;
    // Keeps a character from existing twice when it came into the world by another way. The slot
    // stays occupied, and the next update tries again.
    if (manager != nullptr && WorldEntityManager::ScriptIdExists(manager, slot.scriptId)) return;
    RestoreRequest request;
    BuildRequest(&request, slot, definition->id);
    request.body = slot.record;
    RestoreSlot(registry, index, &request);
}

void CollectBlockedSpheres(CharacterSlotRegistry* registry, WorldEntityManager* manager) {
    // Cleared before the manager is looked at, so that without a manager no spheres of an earlier
    // update remain.
    registry->blockedSphereCount = 0;
    if (manager == nullptr) return;
    const ScopedSharedLock hold(&manager->worldLock);
    // Every occupied record, read by its occupancy alone: the world update clears the
    // records' pending bytes meanwhile, holding the world lock only shared.
    EntityPoolIterator it;
    EntityPoolIterator::InitUnfiltered(&it, &manager->entityPool);
    EntityPoolIterator end;
    EntityPool::EndUnfiltered(&manager->entityPool, &end);
    for (; it.index != end.index; EntityPoolIterator::NextSetBit(&it)) {
        const Character* character = Character::CastAny(EntityPoolIterator::Deref(&it)->Resolve());
        if (character == nullptr || !character->IsActionBlocked()) continue;
        // Once the array is full, further blocked characters are left out for this update. Which
        // ones are kept depends on the order of the pool.
        if (registry->blockedSphereCount == CharacterSlotRegistry::kSphereCapacity) break;
        const Vec4 at = character->transform.position;
        registry->blockedSpheres[registry->blockedSphereCount++] = {at.x, at.y, at.z, kBlockedRadius};
    }
}

}  // namespace

const DefinitionAlias* DefinitionAliasTable = kNoAliases;

Vec4 MainViewPosition() {
    const Camera* view = Camera::Get(0);
    // Without a main camera the position is the origin, and ChooseSlot then measures its distances
    // from there.
    return view != nullptr ? view->position : Vec4{};
}

bool Character::GetWeightedValue(const Character* character, uint64_t* value, float* weight) {
    *value = character->weightedValue;
    *weight = character->weight;
    // Both outputs are written before this test, so a caller may use them even when the answer is
    // false.
    return *value != 0 && *weight > 0.0f;
}

void CharacterSlotRegistry::Init(CharacterSlotRegistry* registry) {
    g_updates.store(0, std::memory_order_relaxed);
    g_restores.store(0, std::memory_order_relaxed);
    g_unmarked.store(0, std::memory_order_relaxed);
    // The block is raw memory, so each slot is constructed in place below. If no block is given,
    // slots stays null, and the methods that reach into it test for that and do nothing.
    void* block = AllocateRegionBlock(sizeof(CharacterSlot) * kSlotCount, kRegion);
    registry->slots = static_cast<CharacterSlot*>(block);
    if (registry->slots != nullptr) {
        for (int32_t i = 0; i < kSlotCount; ++i) {
            new (&registry->slots[i]) CharacterSlot{};
            TargetEvalRecord::Init(&registry->slots[i].record);
        }
    }
    // Run after the construction because it resolves the handle of each slot; it leaves every slot
    // with the free priority.
    ReleaseAll(registry);
    registry->maxEvictablePriority = kInitialEvictable;
    registry->enabled = 1;
}

void CharacterSlotRegistry::Destroy(CharacterSlotRegistry* registry) {
    // Has to come before slots is set to null, or the live characters would not be marked and the
    // slots not reset.
    ReleaseAll(registry);
    registry->maxEvictablePriority = kInitialEvictable;
    registry->enabled = 0;
    // The region's blocks go back with the regions; the registry only lets go of it.
    registry->slots = nullptr;
}

void CharacterSlotRegistry::ReleaseAll(CharacterSlotRegistry* registry) {
    registry->lock.LockExclusive();
    if (registry->slots != nullptr) {
        for (int32_t i = 0; i < kSlotCount; ++i) {
            // Marked before the reset clears the handle. While the mark stays set, StoreCharacter
            // only refreshes such a character and does not add it again.
            MarkStored(registry->slots[i].character.Resolve());
            ResetSlot(registry, static_cast<uint32_t>(i));
        }
    }
    registry->lock.UnlockExclusive();
}

void CharacterSlotRegistry::ResetSlot(CharacterSlotRegistry* registry, uint32_t index) {
    // Out-of-range indexes are ignored, so passing on kNoSlot does no harm. No lock is taken: the
    // callers here already hold it exclusively.
    if (index >= static_cast<uint32_t>(kSlotCount) || registry->slots == nullptr) return;
    CharacterSlot& slot = registry->slots[index];
    // The two name values are not cleared; they mean nothing in a free slot and Fill overwrites
    // them.
    slot.definitionId = 0;
    slot.scriptId = 0;
    TargetEvalRecord::Init(&slot.record);
    slot.priority = CharacterSlot::kFreePriority;
    slot.character = EntityHandle{};
    slot.parked = 0;
    slot.inMarkedSet = 0;
}

uint32_t CharacterSlotRegistry::ChooseSlot(CharacterSlotRegistry* registry) {
    // First choice is the lowest free slot. When the table is full, the slot farthest from the
    // main view is given up, provided its character is gone and its priority is within the
    // eviction limit. If none qualifies, the answer is kNoSlot and the new character is not
    // stored.
    if (registry->slots == nullptr) return kNoSlot;
    for (int32_t i = 0; i < kSlotCount; ++i)
        if (registry->slots[i].priority == CharacterSlot::kFreePriority) return static_cast<uint32_t>(i);
    const Vec4 view = MainViewPosition();
    float best = 0.0f;
    uint32_t chosen = kNoSlot;
    for (int32_t i = 0; i < kSlotCount; ++i) {
        const CharacterSlot& slot = registry->slots[i];
        if (IsLive(slot) || slot.priority > registry->maxEvictablePriority) continue;
        const Vec4 d = slot.record.position - view;
        // Squared distance is enough for comparing. With the view at the origin, records at (3, 4,
        // 0) and (0, 0, 6) give 25 and 36, so the second is given up.
        const float distance = d.x * d.x + d.y * d.y + d.z * d.z;
        // Strictly greater: among equal distances the lowest index wins, and a record exactly at
        // the view position, with distance 0, is never chosen.
        if (distance > best) {
            best = distance;
            chosen = static_cast<uint32_t>(i);
        }
    }
    return chosen;
}

void CharacterSlotRegistry::SetMaxEvictablePriority(CharacterSlotRegistry* registry, uint32_t value) {
    registry->lock.LockExclusive();
    // Only the low byte counts, so 261 sets a limit of 5. Values from the free priority upwards
    // are clamped, which keeps the limit, and with it the priority given to added characters, from
    // reading as a free slot.
    const auto low = static_cast<uint8_t>(value & 0xff);
    registry->maxEvictablePriority = low >= CharacterSlot::kFreePriority ? kHighestPriority : low;
    registry->lock.UnlockExclusive();
}

uint64_t* CharacterSlotRegistry::FindAlias(uint64_t* out, uint64_t definitionId) {
    *out = 0;
    if (DefinitionAliasTable == nullptr) return out;
    // The table ends at the first pair with definition id 0, so any replacement table needs such a
    // last pair. With the pairs (7, 9) and (0, 0), id 7 gives 9 and id 8 gives 0.
    for (const DefinitionAlias* pair = DefinitionAliasTable; pair->definitionId != 0; ++pair) {
        if (pair->definitionId != definitionId) continue;
        *out = pair->aliasId;
        break;
    }
    return out;
}

const AttachedState* CharacterSlotRegistry::ResolveMarkableState(const EntityHandle& handle) {
    const WorldEntity* entity = handle.Resolve();
    if (entity == nullptr || entity->attachedState == nullptr) return nullptr;
    const AttachedState* state = entity->attachedState;
    // An entity's attached state can be of another type. Testing the type bit here is what allows
    // UnmarkIfAllied to cast the result.
    if (!state->IsValid() || state->typeRecord == nullptr ||
        !state->typeRecord->HasBit(GetMarkableStateType()->bitIndex))
        return nullptr;
    return state;
}

// Refreshes the first live slot with the character's script id and never takes a new one. False
// means there is no such slot, or the character has no spawn record.
bool CharacterSlotRegistry::StoreCharacterState(CharacterSlotRegistry* registry, Character* character) {
    if (character == nullptr || character->GetSpawnRecord() == nullptr || registry->slots == nullptr)
        return false;
    registry->lock.LockExclusive();
    bool stored = false;
    for (int32_t i = 0; i < kSlotCount && !stored; ++i) {
        CharacterSlot& slot = registry->slots[i];
        // The live test also rules out freed slots, whose script id is 0 and would match a
        // character without an id.
        if (slot.scriptId != character->scriptId || !IsLive(slot)) continue;
        const StoreSource source = SourceOf(character);
        RefreshEntries(&slot, source);
        Refresh(&slot, source);
        stored = true;
    }
    registry->lock.UnlockExclusive();
    return stored;
}

bool CharacterSlotRegistry::AddCharacter(CharacterSlotRegistry* registry, Character* character) {
    if (character == nullptr) return false;
    registry->lock.LockExclusive();
    // A refresh is tried first, even while storing is suspended, so a character does not end up in
    // two slots. The called method takes the same lock again, so the lock must admit its holder a
    // second time.
    bool added = StoreCharacterState(registry, character);
    if (!added && SlotStoreSuspended == 0 && SlotStoreModeFlag == 0 && registry->enabled != 0) {
        const uint64_t definitionId = DefinitionIdOf(character);
        // Stored at the current limit, so the slot may itself be given up once its character is
        // gone, unless the limit is lowered below it or an override applies.
        const uint32_t i = TakeSlot(registry, registry->maxEvictablePriority);
        if (i != kNoSlot) {
            Fill(&registry->slots[i], SourceOf(character), definitionId);
            added = true;
        }
    }
    registry->lock.UnlockExclusive();
    return added;
}

bool CharacterSlotRegistry::AddRestoredCharacter(CharacterSlotRegistry* registry, WorldEntity* restored) {
    RestoredCharacterState* state = RestoredCharacter::StateOf(restored);
    if (state == nullptr) return false;
    registry->lock.LockExclusive();
    bool added = UpdateFromCharacter(registry, restored);
    if (!added && SlotStoreSuspended == 0 && registry->enabled != 0 && RestoredStoreSuspended == 0) {
        const uint64_t definitionId = DefinitionIdOf(restored);
        // The unsigned cast turns a negative value into a very large one: -1 becomes 4294967295,
        // is above 253, and so falls back to the eviction limit. A stored 20 is taken as it is.
        const auto stored = static_cast<uint32_t>(state->storedPriority);
        const uint8_t priority =
            stored <= kHighestPriority ? static_cast<uint8_t>(stored) : registry->maxEvictablePriority;
        const uint32_t i = TakeSlot(registry, priority);
        if (i != kNoSlot) {
            Fill(&registry->slots[i], StoreSource{restored, nullptr, state}, definitionId);
            added = true;
        }
    }
    registry->lock.UnlockExclusive();
    return added;
}

bool CharacterSlotRegistry::UpdateFromCharacter(CharacterSlotRegistry* registry, WorldEntity* restored) {
    RestoredCharacterState* state = RestoredCharacter::StateOf(restored);
    // Only characters spawned by a restore request are matched to a slot here; for others
    // AddRestoredCharacter goes on to take a new one.
    if (state == nullptr || state->spawnKind != RestoreRequest::kSpawnKind || registry->slots == nullptr)
        return false;
    registry->lock.LockExclusive();
    bool updated = false;
    const StoreSource source{restored, nullptr, state};
    for (int32_t i = 0; i < kSlotCount && !updated; ++i) {
        CharacterSlot& slot = registry->slots[i];
        // Unlike StoreCharacterState, this also accepts a slot whose character is gone. Free slots
        // must then be ruled out by priority, since an id of 0 would match them.
        if (slot.priority == CharacterSlot::kFreePriority || slot.scriptId != restored->scriptId) continue;
        RefreshEntries(&slot, source);
        // Binds the slot to this entity, so the next update sees a live character and does not
        // spawn another.
        slot.character = EntityHandle::FromEntity(restored);
        Refresh(&slot, source);
        slot.record.linkedKey = LinkedKeyOf(source);
        updated = true;
    }
    registry->lock.UnlockExclusive();
    return updated;
}

void CharacterSlotRegistry::FlagSlotOf(CharacterSlotRegistry* registry, const WorldEntity* entity) {
    registry->lock.LockExclusive();
    ForLiveSlotsOf(registry, entity, [](CharacterSlot& slot) {
        // Parking has no effect while the character lives. Once it is gone, neither Update nor
        // RestoreById brings it back until the mark is cleared.
        slot.parked = 1;
        return true;
    });
    registry->lock.UnlockExclusive();
}

void CharacterSlotRegistry::ForgetMarkedStateOf(CharacterSlotRegistry* registry, const WorldEntity* entity) {
    registry->lock.LockExclusive();
    ForLiveSlotsOf(registry, entity, [](CharacterSlot& slot) {
        // Only the remembered membership is cleared, for the next restore; the marked set itself
        // is not touched.
        slot.inMarkedSet = 0;
        return false;
    });
    registry->lock.UnlockExclusive();
}

void CharacterSlotRegistry::FreeSlotsOf(CharacterSlotRegistry* registry, const WorldEntity* entity) {
    registry->lock.LockExclusive();
    ForLiveSlotsOf(registry, entity, [registry](CharacterSlot& slot) {
        // The visitor gets a reference, so the index is worked out from the slot's place in the
        // array.
        ResetSlot(registry, static_cast<uint32_t>(&slot - registry->slots));
        return false;
    });
    registry->lock.UnlockExclusive();
}

void CharacterSlotRegistry::Update(CharacterSlotRegistry* registry) {
    // The early returns skip everything, including the sphere list, which keeps the content of the
    // last full update.
    if (EngineSettings::Query(kSuspendSettingKey)) return;
    const LevelState* level = GetLevelState();
    if (level == nullptr || level->HasFlag(LevelState::kHoldsStoredCharactersBit)) return;
    registry->lock.LockExclusive();
    WorldEntityManager* manager = GetWorldEntityManager();
    uint8_t teams[kTeamCapacity];
    // Collected once and used for all slots. Without a manager the count is 0 and the array, which
    // is not initialised, is not read.
    const int32_t teamCount = manager != nullptr ? CollectAlertedTeams(manager, teams) : 0;
    bool changed = false;
    for (int32_t i = 0; registry->slots != nullptr && i < kSlotCount; ++i) {
        const CharacterSlot& slot = registry->slots[i];
        if (slot.priority == CharacterSlot::kFreePriority) continue;
        // The call stands before the "or" so that it runs for each live slot. The other way round,
        // the first removal would keep the remaining characters from being checked.
        if (const WorldEntity* entity = slot.character.Resolve())
            changed = UnmarkIfAllied(slot, entity, teams, teamCount) || changed;
        else
            RestoreGoneSlot(registry, static_cast<uint32_t>(i), manager);
    }
    // Sent once per update, however many characters left the marked set.
    if (changed) NotifySlotRegistryChanged();
    CollectBlockedSpheres(registry, manager);
    g_updates.fetch_add(1, std::memory_order_relaxed);
    registry->lock.UnlockExclusive();
}

EntityHandle* CharacterSlotRegistry::RestoreById(CharacterSlotRegistry* registry, EntityHandle* out,
                                                 uint64_t scriptId) {
    *out = EntityHandle{};
    // Characters store themselves from parallel jobs: the slots are written under the lock.
    registry->lock.LockExclusive();
    for (int32_t i = 0; registry->slots != nullptr && i < kSlotCount; ++i) {
        CharacterSlot& slot = registry->slots[i];
        if (slot.scriptId != scriptId) continue;
        // The first slot with the id decides: if it is free, parked or still live, the search ends
        // and the handle stays empty.
        if (slot.priority == CharacterSlot::kFreePriority || slot.parked != 0 || IsLive(slot)) break;
        bool skip = false;
        // The status is not checked on this path, so an available definition is enough and skip
        // stays false.
        const DefinitionStore::Entry* definition = ChooseDefinition(&slot, false, &skip);
        if (definition == nullptr) break;
        int32_t allowed = 0;
        ArchetypeQuery::Allows(&allowed, slot.record.kindId, kArchetypeKey, 0);
        if (allowed == 0) {
            slot.parked = 0;
            break;
        }
        RestoreRequest request;
        BuildRequest(&request, slot, definition->id);
        CopyStoredFields(&request.body, slot.record);
        if (WorldEntity* entity = RestoreSlot(registry, static_cast<uint32_t>(i), &request))
            EntityHandle::FromEntity(out, entity);
        break;
    }
    registry->lock.UnlockExclusive();
    return out;
}

int32_t CharacterSlotRegistry::UsedSlots(CharacterSlotRegistry* registry) {
    if (registry->slots == nullptr) return 0;
    // A shared hold is enough for reading the priorities. Occupied slots are counted whether or
    // not their character is live.
    registry->lock.LockShared();
    int32_t used = 0;
    for (int32_t i = 0; i < kSlotCount; ++i)
        if (registry->slots[i].priority != CharacterSlot::kFreePriority) ++used;
    registry->lock.UnlockShared();
    return used;
}

uint64_t CharacterSlotRegistry::Updates() {
    return g_updates.load(std::memory_order_relaxed);
}

uint64_t CharacterSlotRegistry::Restores() {
    return g_restores.load(std::memory_order_relaxed);
}

uint64_t CharacterSlotRegistry::Unmarked() {
    return g_unmarked.load(std::memory_order_relaxed);
}

CharacterSlotRegistry* GetCharacterSlotRegistry() {
    // Constructed on the first call and shared by all callers; its slots are allocated separately,
    // by Init.
    static CharacterSlotRegistry registry;
    return &registry;
}

namespace {

// The list the registry exports now, read back from its archive text, comes back equal.
bool ExportRoundTripsEqual(CharacterSlotRegistry* registry, int32_t* exported) {
    // Each list holds 32 full entries, so both are kept on the heap.
    auto before = std::make_unique<CharacterSlotEntryList>();
    before->count = 0;
    CharacterSlotRegistry::Export(registry, before.get(), false);
    *exported = before->count;
    // The import replaces the registry's content, so this check writes to the registry it
    // examines. Equal does not mean identical either: the comparison leaves out the marked set
    // membership, the type value and the filled byte.
    if (!ImportSlotArchiveText(registry, ExportSlotArchiveText(registry), "the run's slot export"))
        return false;
    auto after = std::make_unique<CharacterSlotEntryList>();
    after->count = 0;
    CharacterSlotRegistry::Export(registry, after.get(), false);
    return CharacterSlotEntryList::Equals(*before, *after);
}

// "character slots: 0 of 32 used, 0 blocked spheres; 600 updates, 0 restored, 0 unmarked; an
// export of 0 entries imports back equal"
std::string DescribeSlots() {
    CharacterSlotRegistry* registry = GetCharacterSlotRegistry();
    int32_t exported = 0;
    // Runs before the text is put together, so the number of used slots is the one after the
    // import.
    const bool equal = ExportRoundTripsEqual(registry, &exported);
    return std::to_string(CharacterSlotRegistry::UsedSlots(registry)) + " of " +
           std::to_string(CharacterSlotRegistry::kSlotCount) + " used, " +
           std::to_string(registry->blockedSphereCount) + " blocked spheres; " +
           std::to_string(CharacterSlotRegistry::Updates()) + " updates, " +
           std::to_string(CharacterSlotRegistry::Restores()) + " restored, " +
           std::to_string(CharacterSlotRegistry::Unmarked()) + " unmarked; an export of " +
           std::to_string(exported) + " entries imports back " + (equal ? "equal" : "changed");
}

const RunSummary::Registration kSlotSummary{"character slots", &DescribeSlots};

}  // namespace

namespace {

// A character asked to store itself is marked so; one that may not act and has a spawn
// record stores its slot (refreshed once stored, added the first time).
void StoreCharacter(WorldEntity* entity) {
    if (RestoredCharacterState* restored = RestoredCharacter::StateOf(entity)) {
        if (restored->storeFlag == 0) return;
        CharacterSlotRegistry* registry = GetCharacterSlotRegistry();
        // Looks for an existing slot first. AddRestoredCharacter makes the same attempt again
        // under its own lock before taking a new slot.
        if (!CharacterSlotRegistry::UpdateFromCharacter(registry, entity))
            CharacterSlotRegistry::AddRestoredCharacter(registry, entity);
        return;
    }
    Character* character = Character::CastAny(entity);
    if (character == nullptr) return;
    // Set for every character asked, even when the next test then keeps it from being stored.
    character->statusFlags[0] |= 0x01;
    if (!character->IsActionBlocked() || character->GetSpawnRecord() == nullptr) return;
    CharacterSlotRegistry* registry = GetCharacterSlotRegistry();
    // The bit chooses between refreshing and adding. It is also set by MarkStored when a slot is
    // released under a live character, so such a character takes the refresh path.
    if ((character->statusFlags[kSlotStoredByte] & kSlotStoredBit) != 0) {
        CharacterSlotRegistry::StoreCharacterState(registry, character);
        return;
    }
    CharacterSlotRegistry::AddCharacter(registry, character);
    character->statusFlags[kSlotStoredByte] |= kSlotStoredBit;
}

// The comma expression is there for its side effect: it installs StoreCharacter during static
// initialisation, and the constant exists only to have an initialiser that runs.
const bool kStoreOperationSet = (SetEntityStoreOperation(&StoreCharacter), true);

}  // namespace
