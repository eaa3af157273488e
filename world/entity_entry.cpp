#include "world/entity_entry.h"

#include <cstring>

#include "character/class/character.h"
#include "character/core/character_group_registry.h"
#include "character/core/character_slot_registry.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/core/phase_result.h"
#include "engine/memory/memory.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_state_object.h"
#include "engine/world/population.h"
#include "engine/world/world.h"
#include "engine/world/world_queries.h"
#include "options/spawn_and_track.h"
#include "options/target_eval_record.h"
#include "world/character_reads.h"
#include "world/team_entity_sets.h"

namespace {

// Levels 0 and 1 file under bank 0, level 2 under bank 1; level 3 and above under none.
constexpr uint8_t kLevelToBank[] = {0, 0, 1, EntityEntry::kNoBank};

// The caller holds the world lock exclusive.
void TakeOutOfWorld(WorldEntityManager* m, EntityPoolRecord* record, WorldEntity* entity) {
    const EntityHandle handle = record->handle;
    SlotPool::Free(&m->entityPool, record);
    TeamEntitySets::LeaveEntity(handle);
    if (Character* character = Character::Cast(entity)) {
        Character::ReleaseWorldEntryLocked(character);
        CharacterGroupRegistry::RemoveCharacter(GetCharacterGroupRegistry(), character);
    }
    WorldEntityManager::RemoveFromAdmitted(m, handle);
}

// The first out-of-action entity of a full pool, taken out of the world; its handle goes to
// `evicted`. False when there is none.
bool EvictOne(WorldEntityManager* m, EntityHandle* evicted) {
    EntityPoolIterator it;
    EntityPoolIterator::InitUnfiltered(&it, &m->entityPool);
    EntityPoolIterator end;
    EntityPool::EndUnfiltered(&m->entityPool, &end);
    for (; it.index != end.index; EntityPoolIterator::NextSetBit(&it)) {
        EntityPoolRecord* record = EntityPoolIterator::Record(&it);
        WorldEntity* entity = record->handle.Resolve();
        if (entity == nullptr || !entity->IsOutOfAction()) continue;
        *evicted = record->handle;
        TakeOutOfWorld(m, record, entity);
        return true;
    }
    return false;
}

// A walk holds the world lock shared and the lock cannot be raised to exclusive, so entering
// or removing from inside one would wait for ever; walkers act after releasing it.
void CheckNotInsideWalk(const WorldEntityManager* m) {
    const bool walking =
        m->worldLock.SharedDepthOfThisThread() > 0 && !m->worldLock.IsHeldExclusiveByThisThread();
    Check(!walking, "!walking", "entities enter and leave the world only outside a world walk");
}

bool RingHolds(const EntityHandleRing* ring, const EntityHandle& handle) {
    for (uint32_t i = 0; i < ring->count; ++i) {
        if (ring->storage[(ring->head + i) % ring->capacity] == handle) return true;
    }
    return false;
}

// Appends at the write position; a full ring takes nothing more, so no unread entry is
// overwritten.
void RingAppend(EntityHandleRing* ring, const EntityHandle& handle) {
    if (ring->count >= ring->capacity) return;
    ring->storage[ring->tail] = handle;
    ring->tail = (ring->tail + 1) % ring->capacity;
    ++ring->count;
}

uint64_t KindOf(const WorldEntity* entity) {
    const Character* character = Character::Cast(const_cast<WorldEntity*>(entity));
    return character != nullptr ? character->typeKey : 0;
}

void CarryOver(const Character* from, Character* to) {
    if (from->bestHitTime > 0 && from->bestHitTime >= to->bestHitTime) {
        to->bestHitTime = from->bestHitTime;
        to->bestHitValue = from->bestHitValue;
    }
    std::memcpy(to->keyedValues, from->keyedValues, sizeof(to->keyedValues));
    to->flagTable = from->flagTable;
    to->flags2 = static_cast<uint8_t>((to->flags2 & ~EntityEntry::kCarriedFlag2Bit) |
                                      (from->flags2 & EntityEntry::kCarriedFlag2Bit));
    to->appearance = from->appearance;
    to->appearanceFlags = from->appearanceFlags;
}

void DescribeReplacement(const Character* character, TargetEvalRecord* description) {
    TargetEvalRecord::Init(description);
    Character::FillTargetEvalRecord(character, description);
    EntityHandle::FromEntity(&description->source, character);
    description->canTakeBinding = character->CanTakeBinding() ? 1 : 0;
    description->stateData = character->stateFlags;
    for (int32_t i = 0; i < 3; ++i) {
        description->engineValues[i] =
            Population::EntityValue(character, EntityEntry::kFirstDescribedValue + i);
    }
    if (character->heldRecord != nullptr) {
        description->heldPosition = character->heldRecord->position;
        description->hasHeldPosition = 1;
    }
    if (character->attachedRecord != nullptr) description->attachedValue = character->attachedRecord->value;
    if ((character->stateFlags & EntityEntry::kRaiseReplacementFlagBit) != 0)
        Population::RaiseReplacementFlag();
}

// Moves the retirement binding's value into the description and frees the binding.
void TakeRetirementBinding(Character* character, TargetEvalRecord* description) {
    AnimationComponent* animation = Entity::GetAnimationComponent(character);
    if (animation == nullptr) return;
    AnimationBinding* binding =
        AnimationComponent::RemoveBinding(animation, EntityEntry::kRetirementBindingKey);
    if (binding == nullptr) return;
    description->bindingValue = reinterpret_cast<uintptr_t>(binding->component);
    MemFree(binding, sizeof(AnimationBinding));
}

// Destroys an entity that is leaving for good; its record goes first so that the pool
// keeps no stale record of it.
void DestroyLeaving(WorldEntityManager* m, WorldEntity* entity) {
    WorldEntityManager::RemoveEntity(m, entity);
    Entity::Destroy(entity);
}

}  // namespace

uint8_t WorldEntityManager::BankOfLevel(int32_t level) {
    if (level < 0 || level >= static_cast<int32_t>(sizeof(kLevelToBank))) return EntityEntry::kNoBank;
    return kLevelToBank[level];
}

bool WorldEntityManager::EnterEntity(WorldEntityManager* m, WorldEntity* entity, const void* placement) {
    if (entity == nullptr) return false;
    CheckNotInsideWalk(m);
    const EntityHandle handle = EntityHandle::FromEntity(entity);
    EntityHandle evicted;
    bool entered = false;
    {
        ScopedExclusiveLock hold(&m->worldLock);
        // Both the spawn routine and the spawn record may enter one entity; it keeps one record.
        if (FindRecordOfHandle(m, handle) != nullptr) return true;
        if (m->entityPool.IsFull()) EvictOne(m, &evicted);
        if (auto* record = static_cast<EntityPoolRecord*>(SlotPool::Alloc(&m->entityPool))) {
            record->pending = 1;
            record->handle = handle;
            InteractionRecord::Init(&record->interaction);
            // Filed while the lock is still held, so that two spawns cannot interleave on the list.
            AdmitWithBank(&m->admittedEntities, handle, 0);
            TeamEntitySets::EnterEntity(entity);
            entered = true;
        }
    }
    // After the lock, so that the evicted entity's teardown may walk the world. Our handles
    // hold nothing, so the release that would end the entity's last hold is the destroy here;
    // within a frame it stays in memory until the frame's safe point.
    if (evicted.slot != nullptr) {
        Handle16::Release(&evicted);
        Entity::Destroy(evicted.Resolve());
    }
    // Outside the lock: the character's enter step posts events and may walk the world.
    if (Character* character = entered ? Character::Cast(entity) : nullptr) {
        SpawnResult presence;
        character->AcquirePresenceRecord(&presence);
        SpawnResult provided;
        character->CreatePointProvider(&provided, 0);
        // The engine's own objects for the character: its attachments and its collision object.
        SpawnResult attached;
        character->CreateKeyedAttachments(&attached);
        PhaseResult collision;
        character->CreateCollisionObject(&collision);
        // The class's animation set, its flag from the script id and its animation parameters.
        SpawnResult bound;
        character->BindAnimationSet(&bound);
        character->SetStatusBit2FromScriptId();
        character->BindAnimationParameters(&bound, Entity::GetAnimationComponent(character), 0);
        // Its stance profile and slot records by what it now holds, and the handlers its state
        // object runs from here on.
        character->RefreshStanceProfile(&bound, true);
        character->BindSlotRecordsOrFallback(&bound, 0);
        Entity::SetStateHandlers(character, character->GetStateHandlers());
        PhaseResult result;
        character->OnEnterWorld(&result, placement, nullptr);
    }
    return entered;
}

void WorldEntityManager::UnregisterCharacter(WorldEntityManager* m, Character* character) {
    RemoveEntity(m, character);
}

void WorldEntityManager::AddLifecycleId(WorldEntityManager* m, uint64_t id) {
    for (int32_t i = 0; i < m->lifecycleIdCount; ++i)
        if (m->lifecycleIds[i] == id) return;
    if (m->lifecycleIdCount >= kLifecycleIdCapacity) return;
    m->lifecycleIds[m->lifecycleIdCount++] = id;
}

int32_t WorldEntityManager::RemoveEntityLocked(WorldEntityManager* m, WorldEntity* entity) {
    if (entity == nullptr) return 0;
    EntityPoolRecord* record = FindRecordOfHandle(m, EntityHandle::FromEntity(entity));
    if (record == nullptr) return 0;
    TakeOutOfWorld(m, record, entity);
    return 1;
}

int32_t WorldEntityManager::RemoveEntity(WorldEntityManager* m, WorldEntity* entity) {
    CheckNotInsideWalk(m);
    ScopedExclusiveLock hold(&m->worldLock);
    return RemoveEntityLocked(m, entity);
}

WorldEntity* WorldEntityManager::ReplaceEntity(WorldEntityManager* m, WorldEntity* entity) {
    CheckNotInsideWalk(m);
    Character* character = Character::Cast(entity);
    if (character == nullptr || !Population::ReplacementsAllowed()) {
        if (entity != nullptr) DestroyLeaving(m, entity);
        return nullptr;
    }
    TargetEvalRecord description;
    DescribeReplacement(character, &description);
    {
        ScopedExclusiveLock hold(&m->worldLock);
        RemoveEntityLocked(m, character);
    }
    character->OnLeave();
    character->stateFlags |= EntityEntry::kLeavingBit;
    TakeRetirementBinding(character, &description);
    description.visible = Population::SpawnTest(character) ? 1 : 0;
    if ((character->appearanceFlags & EntityEntry::kHiddenAppearanceBit) != 0) description.visible = 0;

    // The successor is spawned from what its predecessor was spawned from.
    SpawnParameterSet parameters;
    DescribeRespawn(character, &parameters);
    WorldEntity* made = SpawnAndTrack(&description, character->nameHash, character->typeKey,
                                      character->scriptId, &parameters);
    if (made == nullptr) {
        Entity::Destroy(character);
        return nullptr;
    }
    if (Character* replacement = Character::Cast(made)) {
        CarryOver(character, replacement);
        if (CharacterSlotRegistry::UpdateFromCharacter(GetCharacterSlotRegistry(), replacement))
            Population::RefreshSlots();
    }
    // The replacement takes the retired entity's place in the pool, and the retired entity
    // ends: its handles go stale now, its memory at the frame's safe point.
    EnterEntity(m, made);
    Entity::Destroy(character);
    return made;
}

void WorldEntityManager::SetEntityLevel(WorldEntityManager* m, Character* character, int32_t level) {
    character->SetLevel(level);
    const uint8_t bank = BankOfLevel(level);
    const EntityHandle handle = EntityHandle::FromEntity(character);
    if (bank == EntityEntry::kNoBank) {
        RemoveFromAdmitted(m, handle);
        return;
    }
    AdmitWithBank(&m->admittedEntities, handle, bank);
}

void WorldEntityManager::AdmitWithBank(AdmittedEntityVector* admitted, const EntityHandle& handle,
                                       uint8_t bank) {
    uint32_t low = 0;
    uint32_t high = admitted->count;
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        if (admitted->storage[middle].handle.id < handle.id) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    for (uint32_t i = low; i < admitted->count && admitted->storage[i].handle.id == handle.id; ++i) {
        if (admitted->storage[i].handle != handle) continue;
        admitted->storage[i].bank = bank;
        return;
    }
    if (admitted->count >= admitted->capacity) return;
    for (uint32_t i = admitted->count; i > low; --i) admitted->storage[i] = admitted->storage[i - 1];
    admitted->storage[low] = {handle, bank};
    ++admitted->count;
}

void WorldEntityManager::RebuildRecentRing(WorldEntityManager* m, uint32_t bank) {
    if (bank > 1) return;
    EntityHandleRing* ring = &m->recentEntities[bank];
    EntityHandle kept[AdmittedEntityVector::kCapacity];
    uint32_t keptCount = 0;
    for (uint32_t i = m->admittedEntities.count; i-- > 0;) {
        const AdmittedEntity& entry = m->admittedEntities.storage[i];
        if (entry.bank != bank) continue;
        if (RingHolds(ring, entry.handle)) {
            kept[keptCount++] = entry.handle;
        } else {
            RingAppend(ring, entry.handle);
        }
    }
    for (uint32_t i = 0; i < keptCount; ++i) RingAppend(ring, kept[i]);
    m->recentEntityCounts[bank] = static_cast<uint8_t>(ring->count & 0xff);
}

uint64_t* WorldEntityManager::ResolveKindId(uint64_t* out, uint64_t kind) {
    // The reference is bound once per run; the record behind it may come and go.
    static const uint64_t reference = EntityEntry::kKindTranslationKey;
    *out = kind;
    const auto* table = static_cast<const KindTranslationTable*>(NameRegistry::Get(reference));
    if (table == nullptr || table->pairs == nullptr) return out;
    for (uint32_t i = 0; i < table->count; ++i) {
        if (table->pairs[i].kind != kind) continue;
        *out = table->pairs[i].replacement;
        return out;
    }
    return out;
}

void WorldEntityManager::RememberKind(WorldEntityManager* m, uint64_t kind) {
    uint64_t resolved = 0;
    ResolveKindId(&resolved, kind);
    m->recentEvents[m->recentEventCount % kRecentEventCapacity] = {resolved, kind};
    ++m->recentEventCount;
}

bool WorldEntityManager::IsKindIdFree(WorldEntityManager* m, uint64_t kind, bool checkRecent,
                                      std::source_location loc) {
    uint64_t resolved = 0;
    ResolveKindId(&resolved, kind);
    if (checkRecent) {
        const uint32_t held =
            m->recentEventCount < kRecentEventCapacity ? m->recentEventCount : kRecentEventCapacity;
        for (uint32_t i = 0; i < held; ++i) {
            if (m->recentEvents[i].resolvedKind == resolved) return false;
        }
    }
    bool found = false;
    WalkEntityPool(
        &m->entityPool, &m->worldLock, EntityFilter::Default,
        [&](WorldEntity* entity) {
            found = KindOf(entity) == resolved;
            return !found;
        },
        loc);
    return !found;
}

void WorldEntityManager::RegisterObject(WorldEntityManager* m, EntityCarrier* object) {
    if (object == nullptr) return;
    m->registeredObjectsLock.LockExclusive();
    bool known = false;
    for (int32_t i = 0; i < m->registeredObjectCount; ++i) known = known || m->registeredObjects[i] == object;
    if (object->entity != nullptr && !known &&
        m->registeredObjectCount < static_cast<int32_t>(kRegisteredObjectCapacity)) {
        m->registeredObjects[m->registeredObjectCount++] = object;
    }
    m->registeredObjectsLock.UnlockExclusive();
}

void WorldEntityManager::UnregisterObject(WorldEntityManager* m, const EntityCarrier* object) {
    if (object == nullptr) return;
    m->registeredObjectsLock.LockExclusive();
    for (int32_t i = m->registeredObjectCount; i-- > 0;) {
        const auto* held = static_cast<const EntityCarrier*>(m->registeredObjects[i]);
        if (held->entity != object->entity) continue;
        m->registeredObjects[i] = m->registeredObjects[--m->registeredObjectCount];
        m->registeredObjects[m->registeredObjectCount] = nullptr;
    }
    m->registeredObjectsLock.UnlockExclusive();
}

bool WorldEntityManager::CanBeTargeted(WorldEntityManager* /*manager*/, Character* character) {
    if (character == nullptr || Population::IsExcluded(character) || character->IsOutOfAction()) return false;
    return character->eventTracker != nullptr ||
           !Population::TeamPasses(character->team, EntityEntry::kTargetTeamKey);
}
