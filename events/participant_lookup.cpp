/*
 * Decides whether an entity may take part in events and hands out its participant object, next to
 * the event lock scope and small queries on listed keys and owner data. Handler requests pass
 * through IsExcluded, which checks the entity's flag, then the actor or family A state, then the
 * status object, and stops at the first that excludes.
 */
#include "events/participant_lookup.h"

#include "engine/world/entity_queries.h"
#include "engine/world/world.h"
#include "events/event_entity_hooks.h"
#include "events/event_service.h"
#include "events/family_b_entity.h"

uint8_t EventGlobalLockOff = 0;

namespace {

constexpr uint8_t kNeverInEventsFlag = 0x01;
constexpr uint64_t kAlwaysListedBit = uint64_t{1} << 62;
constexpr uint64_t kOwnerStateBit = 0x04;

GlobalLock g_lock;

bool FlagSet(const WorldEntity* entity) {
    return (entity->flags & kNeverInEventsFlag) != 0;
}

// The first source that exists decides alone: the awareness object, then an override test found
// for the actor, then the actor itself.
bool ActorExcluded(const WorldEntity* actor) {
    if (const WorldEntity* awareness = actor->GetAwarenessObject()) return awareness->IsInactive();
    if (ExclusionTest test = ExclusionOverrides::Find(actor)) return test(actor);
    return actor->IsInactive();
}

FamilyBEntity* ParticipantOf(WorldEntity* entity) {
    return static_cast<FamilyBEntity*>(entity->GetFamilyBEntity());
}

// The first element not below the key, by halving [lo, hi].
bool Listed(const NameKeyList* table, uint64_t key) {
    if (table == nullptr || table->keys == nullptr || table->count <= 0) return false;
    int32_t lo = 0;
    int32_t hi = table->count - 1;
    // The keys must be in ascending order. With keys 3, 7, 9 and key 7, mid 1 moves hi to 1, mid 0
    // moves lo to 1, and the loop ends on 7. An absent key ends on another element and fails the
    // final comparison.
    while (hi > lo) {
        const int32_t mid = (lo + hi) >> 1;
        if (table->keys[mid] >= key) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return hi == lo && table->keys[lo] == key;
}

}  // namespace

GlobalLock* GetEventGlobalLock() {
    return &g_lock;
}

// The off flag is read once and the answer kept, so the destructor unlocks only what this scope
// locked, even if the flag changes in between.
EventLockScope::EventLockScope(std::source_location loc) : held_(EventGlobalLockOff == 0) {
    if (held_) GlobalLock::Lock(&g_lock, loc);
}

EventLockScope::~EventLockScope() {
    if (held_) GlobalLock::Unlock(&g_lock);
}

bool IsExcluded(WorldEntity* entity) {
    if (entity == nullptr || FlagSet(entity)) return true;
    WorldEntity* actor = Entity::AsTargetActor(entity);
    uint8_t familyAFlags = 0;
    WorldEntity* asked = nullptr;
    bool excluded = false;
    if (actor != nullptr) {
        excluded = ActorExcluded(actor);
        asked = actor;
    } else if (EventEntity::FamilyAStateFlags(entity, &familyAFlags)) {
        excluded = (familyAFlags & kFamilyAEventsBlocked) != 0;
        asked = entity;
    }
    // An entity that is neither a target actor nor of family A has no status to ask for and counts
    // as not excluded.
    if (excluded || asked == nullptr) return excluded;
    const EntityStatus* status = asked->GetStatusObject();
    return status != nullptr && status->IsExcluded();
}

FamilyBEntity* GetEntityRequestHandler(WorldEntity* entity, bool force) {
    if (!IsExcluded(entity)) return ParticipantOf(entity);
    // Force overrides the state and status tests, but not a null entity or the entity's own flag.
    if (force && entity != nullptr && !FlagSet(entity)) return ParticipantOf(entity);
    return nullptr;
}

FamilyBEntity* GetEntityRequestHandlerB(WorldEntity* entity, bool force) {
    return GetEntityRequestHandler(entity, force);
}

EventInstanceHandle* FamilyBEntity::InstanceHandleAddress(FamilyBEntity* participant) {
    { EventLockScope lock; }
    return &participant->instance;
}

EventInstanceHandle* FamilyBEntity::InstanceHandleAddressUnlocked(FamilyBEntity* participant) {
    return &participant->instance;
}

bool IsKeyListed(uint64_t key, uint64_t recordFlags) {
    if ((recordFlags & kAlwaysListedBit) != 0) return true;
    const EventServiceShared* shared = GetEventServiceShared();
    const uint64_t contentSet =
        shared->alternateContentSet != 0 ? shared->alternateScopeKey : shared->primaryScopeKey;
    return Listed(static_cast<const NameKeyList*>(NameRegistry::GetGroup(kListedKeyGroup, contentSet, 0)),
                  key);
}

int32_t OwnerStateBit(WorldEntity* entity) {
    if (const WorldEntity* actor = Entity::AsActor(entity))
        return (actor->stateFlags & kOwnerStateBit) != 0 ? 1 : 0;
    uint8_t familyAFlags = 0;
    if (EventEntity::FamilyAStateFlags(entity, &familyAFlags))
        return (familyAFlags & kFamilyAStateBit) != 0 ? 1 : 0;
    // The value 2 separates an entity of neither kind from one whose bit is clear, so callers
    // cannot treat the result as a boolean.
    return 2;
}

void* OwnerDataRecord(WorldEntity* entity) {
    if (const WorldEntity* actor = Entity::AsActor(entity))
        return const_cast<EntityDefinition*>(actor->definition);
    uint8_t familyAFlags = 0;
    if (EventEntity::FamilyAStateFlags(entity, &familyAFlags))
        return EventEntity::FamilyADataComponent(entity);
    return nullptr;
}
