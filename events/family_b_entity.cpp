/*
 * Implements a participant's lifetime, the choice of its response set and the read access to its
 * current performer. Questions about the performer go through one checked resolve of its handle
 * and get a neutral answer when there is none. The response set key is computed in one method and
 * stored, so a change of owner, kind or alternate class shows after the next update. Several
 * methods hold the event lock while they read; the small performer accessors do not take it
 * themselves, and locked methods build on them.
 */
#include "events/family_b_entity.h"

#include <atomic>

#include "engine/events/sequencer.h"
#include "engine/interaction/spawned_object.h"
#include "engine/world/entity_kind_tables.h"
#include "events/definition_records.h"
#include "events/definition_scopes.h"
#include "events/event_service.h"
#include "events/family_b_performer.h"
#include "events/keyed_registries.h"
#include "events/name_references.h"
#include "events/participant_lookup.h"
#include "events/response_handling.h"

namespace {
// Shared by all participants, not kept per object.
std::atomic<uint32_t> g_alternateResponseClass{FamilyBEntity::kNoClassBit};
}

FamilyBEntity::FamilyBEntity() {
    EventInstanceHandle::Copy(&instance, EventInstanceHandle::None);
    // Points into the object itself, so a bytewise move of the participant would leave this
    // pointer at the old place unless it is adjusted.
    recentInstances.storage = recentInstances.inlineStorage;
}

FamilyBEntity::~FamilyBEntity() {
    CountedResource::ReleaseField(&resourceA);
    CountedResource::ReleaseField(&resourceB);
    // A stale companion handle is left as it was: whatever it named is gone already.
    if (WorldEntity* object = companion.ResolveAndTouch()) {
        SpawnedObject::Despawn(object);
        companion.Clear();
    }
    // The streamed name the participant took is given back, or its resource would stay held.
    if ((stateFlags & kStreamedNameFlag) != 0) NameReferenceTable::Release(name.Text(), false);
    EventInstanceHandle::Release(&startRequest.instance);
    EventInstanceHandle::Release(&instance);
    EngineSequencer::Destroy(sequencer);
}

// A stored key of 0 is valid and means that no set was found; readers who come through here get
// the default set instead.
void FamilyBEntity::GetResponseSetKey(uint64_t* out) const {
    *out = responseSetKey != 0 ? responseSetKey : kDefaultResponseSetKey;
}

WorldEntity* FamilyBEntity::GetAuxiliary() const {
    EventLockScope lock;
    return auxiliary.ResolveAndTouch();
}

void FamilyBEntity::CopyOwnerHandle(EntityHandle* out) const {
    EventLockScope lock;
    *out = owner;
}

bool FamilyBEntity::IsInstanceKey(uint64_t key) const {
    EventLockScope lock;
    if (!instance.IsLive()) return false;
    const EventInstance* live = instance.instance;
    // A live instance with the right key is not enough: it must also be flagged active.
    return (live->flags & kActiveInstanceFlag) != 0 && live->eventKey == key;
}

// Looks for a key in the order base key, table entry for the owner's type, kind's group key. The
// alternate set then replaces the result, even a base key, when alternate content is on and the
// owner's type has the alternate class bit; the kept key alone is exempt.
void FamilyBEntity::UpdateResponseSetKey() {
    const WorldEntity* ownerEntity = owner.Resolve();
    const TypeRecord* type = ownerEntity != nullptr ? ownerEntity->typeRecord : nullptr;
    uint64_t key = baseResponseSetKey;
    if (key == 0) {
        if (type == nullptr || !EntityKindTables::Find(type->bitIndex, &key)) key = 0;
        if (key == 0 && settings != nullptr) key = settings->groupKey;
    }
    const uint32_t alternateClass = g_alternateResponseClass.load(std::memory_order_relaxed);
    if (GetEventServiceShared()->alternateContentSet != 0 && type != nullptr &&
        type->HasBit(alternateClass) && key != kKeptResponseSetKey)
        key = kAlternateResponseSetKey;
    const uint64_t previous = responseSetKey;
    responseSetKey = key;
    // Runs after the new key is stored and not on an update that ends at the same key, so the
    // handler can read the new value and repeated updates stay quiet.
    if (key != previous) OnResponseSetChanged();
}

void FamilyBEntity::SetAlternateResponseClass(uint32_t typeBit) {
    // Relaxed order is enough because the number stands alone and publishes no other data.
    g_alternateResponseClass.store(typeBit, std::memory_order_relaxed);
}

void FamilyBEntity::GetStyleKeys(uint32_t eventFlags, uint64_t* out1, uint64_t* out2, uint64_t* out3) const {
    *out1 = styleKeys[0];
    *out2 = styleKeys[1];
    *out3 = styleKeys[2];
    // Defaults are filled in only when the event asks for them and does not also insist on the
    // participant's own styles.
    if ((eventFlags & kDefaultStyleBit) == 0 || (eventFlags & kOwnStyleBit) != 0) return;
    if (*out1 == 0)
        *out1 = GetEventServiceShared()->alternateContentSet != 0 ? kAlternateFirstStyleKey : kFirstStyleKey;
    // The second and third styles are defaulted as a pair, decided by the second. Own keys (5, 0,
    // 7) lose the 7 to the default third, while (5, 6, 0) keep their 0.
    if (*out2 == 0) {
        *out2 = kSecondStyleKey;
        *out3 = kThirdStyleKey;
    }
}

void* FamilyBEntity::AttachToOwner(const EntityHandle& handle, uint64_t, uint64_t) {
    // Stores the handle alone; the response set key, which depends on the owner's type, is not
    // recomputed here.
    owner = handle;
    return nullptr;
}

void FamilyBEntity::GetPerformerKey(uint64_t* out) const {
    *out = fallbackKey;
    const FamilyBPerformer* played = PlayingPerformer();
    // While the participant is busy the fallback key stands, even if a performer is playing.
    if (played == nullptr || IsBusy()) return;
    if (const DefinitionDetail* detail = played->definitionRef.detail;
        detail != nullptr && detail->key != kNoKey) {
        *out = detail->key;
        return;
    }
    // Reached when the detail is missing or has no key, so the definition's identity is the second
    // choice and the fallback the last.
    if (const ResponseDefinition* definition = played->definitionRef.definition;
        definition != nullptr && definition->identity != kNoKey)
        *out = definition->identity;
}

const FamilyBPerformer* FamilyBEntity::PlayingPerformer() const {
    return FamilyBPerformer::Cast(performer.ResolveAndTouch());
}

uint32_t FamilyBEntity::PerformerEngineId() const {
    EventLockScope lock;
    const FamilyBPerformer* played = PlayingPerformer();
    return played != nullptr ? played->engineId : 0;
}

const ResponseDefinition* FamilyBEntity::PerformerDefinition() const {
    const FamilyBPerformer* played = PlayingPerformer();
    return played != nullptr ? played->definitionRef.definition : nullptr;
}

const DefinitionDetail* FamilyBEntity::PerformerDetail() const {
    const FamilyBPerformer* played = PlayingPerformer();
    return played != nullptr ? played->definitionRef.detail : nullptr;
}

const uint64_t* FamilyBEntity::PerformerResponseKey(uint64_t* out) const {
    const FamilyBPerformer* played = PlayingPerformer();
    // `out` is left unwritten in this case, so callers must check the returned pointer before
    // reading it.
    if (played == nullptr) return nullptr;
    *out = played->definitionRef.responseKey;
    return out;
}

int32_t FamilyBEntity::PerformerSlot() const {
    const FamilyBPerformer* played = PlayingPerformer();
    return played != nullptr ? played->slotIndex : -1;
}

bool FamilyBEntity::PerformerKindActive() const {
    EventLockScope lock;
    const ResponseDefinition* definition = PerformerDefinition();
    if (definition == nullptr) return false;
    // Types 10 to 15 and those from 22 up count: 12 and 22 give true, 18 gives false.
    return (definition->type >= 10 && definition->type <= 15) || definition->type > 21;
}

Vec4 FamilyBEntity::GetPerformerPosition() const {
    EventLockScope lock;
    constexpr uint8_t kHeldInPlace = 0x02;
    const WorldEntity* entity = performer.Resolve();
    // No performer, a block and a held place all read as the zero vector, which a caller cannot
    // tell from a performer at the origin.
    if (entity == nullptr || blockedUntil != 0 || (configFlags & kHeldInPlace) != 0) return Vec4{};
    Transform world;
    Transform::GetWorld(&entity->transform, &world);
    return world.position;
}

int32_t FamilyBEntity::DefinitionClass() const {
    EventLockScope lock;
    return KindIndex::Classify(definitionKey);
}

bool FamilyBEntity::HasDefinitionEntry(uint64_t definition, uint64_t detailKey) const {
    // Key 0 stands for no detail here, so it must not match an entry whose detail key happens to
    // be 0.
    if (detailKey == 0) return false;
    const DefinitionEntry* entry = FindDefinitionEntry(FindResponseDefinition(definition), definitionKey);
    if (entry == nullptr || entry->details == nullptr) return false;
    for (int32_t i = 0; i < entry->detailCount; ++i)
        if (entry->details[i].key == detailKey) return true;
    return false;
}

void FamilyBEntity::SetSuspended(bool flag) {
    EventLockScope lock;
    configFlags = flag ? static_cast<uint8_t>(configFlags & ~kSuspendedFlag)
                       : static_cast<uint8_t>(configFlags | kSuspendedFlag);
    if (!flag) Stop();
}

void FamilyBEntity::ClearBlockAndNotify(uint64_t a, uint64_t b, uint64_t c) {
    // The block is lifted before the notification, so whatever the handler starts or asks already
    // sees an unblocked participant.
    blockedUntil = 0;
    OnPerformanceEnded(a, b, c);
}
