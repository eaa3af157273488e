// Raising events: contexts, values, entity ids and property records become one value
// container with the role keys set, which is handled at once or queued as a pending request.

#include <algorithm>
#include <cmath>

#include "engine/events/named_event_params.h"
#include "engine/memory/memory.h"
#include "engine/memory/profile_scope.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "events/event_context.h"
#include "events/event_entity_hooks.h"
#include "events/event_run_counts.h"
#include "events/event_service.h"
#include "events/participant_lookup.h"
#include "events/response_rules.h"
#include "events/service/deferred_queue_store.h"
#include "events/service/pending_event_request.h"
#include "events/sorted_key_vector.h"

namespace {

// Spare records for the role keys, one for each of the seven roles.
constexpr uint64_t kRoleRoom = 7;
// Spare records for what AddDispatchValues adds: the payload entity and the role distance.
constexpr uint64_t kDispatchRoom = 2;
constexpr uint64_t kPayloadEntityKey = 0x6a15b4158aa383d7;
constexpr uint64_t kRoleDistanceKey = 0x286d63fbb9516c7c;
constexpr uint64_t kEventPropertyKey = 0xc4bcadba8e631b86;
// An id property that names no entity on purpose.
constexpr uint64_t kNoEntityId = 0x2d19e518d40792b7;
// The order fits the ids array in RaiseFromProperties: primary, second, third.
constexpr uint64_t kPropertyRoleKeys[3] = {kPrimaryRoleKey, kSecondaryRoleKey, kThirdRoleKey};

// Short-lived vector storage: the current heap, freed by the same call.
struct LocalValues {
    LockedKeyVector values;
    KeyedValue* storage = nullptr;
    uint64_t capacity = 0;

    explicit LocalValues(uint64_t room) : capacity(room) {
        if (room != 0) {
            storage =
                static_cast<KeyedValue*>(MemAllocAligned(room * sizeof(KeyedValue), alignof(KeyedValue)));
            // After a failed allocation the capacity of 0 keeps both the construction loop and the
            // destructor away from the null storage.
            if (storage == nullptr) capacity = 0;
            // The allocation is raw memory, so each record is constructed by hand here and
            // destroyed by hand in the destructor.
            for (uint64_t i = 0; i < capacity; ++i) new (&storage[i]) KeyedValue{};
        }
        values.vector = {storage, capacity, 0};
    }
    ~LocalValues() {
        // The vector is freed first, while the records it may refer to still exist.
        SortedKeyVector::Free(&values.vector);
        for (uint64_t i = 0; i < capacity; ++i) storage[i].~KeyedValue();
        if (storage != nullptr) MemFreeAligned(storage, capacity * sizeof(KeyedValue), alignof(KeyedValue));
    }
    LocalValues(const LocalValues&) = delete;
    LocalValues& operator=(const LocalValues&) = delete;
};

// Inserts every record of the source (under its shared lock) into the destination, one at a
// time under the destination's exclusive lock; a key already there keeps its value.
void MergeInto(LockedKeyVector* destination, LockedKeyVector* source) {
    if (source == nullptr) return;
    // The source stays locked over the whole walk, since a change by another thread could move its
    // records meanwhile. The destination must be a different vector, as its exclusive lock is
    // taken inside the loop.
    source->lock.LockShared();
    for (uint64_t i = 0; i < source->vector.count; ++i) {
        const KeyedValue& record = source->vector.items[i];
        SortedKeyInsertResult result;
        LockedKeyVector::Insert(destination, &result, &record.key, &record.value);
    }
    source->lock.UnlockShared();
}

void SetKeyed(LockedKeyVector* values, uint64_t key, const TypedValue& value) {
    // Unlike the insert in MergeInto, this overwrites a value already under the key.
    SortedKeyInsertResult result;
    LockedKeyVector::InsertOrAssign(values, &result, &key, value);
}

// The payload's entity and the distance between roles 0 and 1, as the dispatch adds them.
void AddDispatchValues(LockedKeyVector* values, LockedKeyVector* roles, const EventCompletion* completion) {
    if (completion != nullptr) {
        if (const WorldEntity* payload = completion->payload.Resolve())
            SetKeyed(values, kPayloadEntityKey, TypedValue::MakeKey(payload->scriptId));
    }
    if (roles == nullptr) return;
    const WorldEntity* first = LockedKeyVector::GetRoleEntity(0, roles);
    const WorldEntity* second = LockedKeyVector::GetRoleEntity(1, roles);
    // The distance needs both entities; with only one, whatever values holds under the distance
    // key stays.
    if (first == nullptr || second == nullptr) return;
    Transform a, b;
    Transform::GetWorld(&first->transform, &a);
    Transform::GetWorld(&second->transform, &b);
    // Positions (0, 0, 0) and (3, 0, 4) give a squared distance of 25, stored as 5.0.
    SetKeyed(values, kRoleDistanceKey,
             TypedValue::MakeFloat(std::sqrt(DistanceSquared3(a.position, b.position))));
}

void DispatchImmediately(EventService* service, uint64_t eventKey, LockedKeyVector* values,
                         const EventInstanceHandle& instance, EventCompletion* completion, uint8_t flag) {
    // Room is made for the copy plus the two dispatch values: 5 records give a capacity of 7, and
    // a null container gives 2.
    const uint64_t size = values != nullptr ? LockedKeyVector::Size(values) : 0;
    LocalValues local(size + kDispatchRoom);
    if (values != nullptr) {
        values->lock.LockShared();
        // Working on a copy keeps the added values out of the caller's container. The shared lock
        // covers just the copying and is released before the handling starts.
        LockedKeyVector::CopyFrom(&local.values, values);
        values->lock.UnlockShared();
    }
    AddDispatchValues(&local.values, values, completion);
    EventService::HandleImmediately(service, eventKey, &local.values, instance, completion, flag);
}

// A queued raise is dropped without a signal when it repeats one of this round, when its
// record cannot be made, or when the store is full; a completion nobody will signal is
// released so nothing it holds outlives it.
void DispatchQueued(uint64_t eventKey, LockedKeyVector* values, const EventInstanceHandle& instance,
                    EventCompletion* completion, uint8_t flag) {
    DeferredQueueStore* store = GetDeferredQueueStore();
    // The round is read once so that the duplicate check and the stamp use the same one.
    const uint64_t round = GetDeferredQueueRound();
    WorldEntity* primary = values != nullptr ? LockedKeyVector::GetRoleEntity(0, values) : nullptr;
    // The duplicate check needs an entity in role 0; without one the raise is queued however often
    // it repeats.
    if (primary != nullptr && DeferredQueueStore::CountMatching(store, eventKey, PendingEventRequest::kRaise,
                                                                primary, round) != 0) {
        EventCompletion::Release(completion);
        return;
    }
    PendingRaise* request = nullptr;
    {
        // The event lock covers only the creation of the record and is released before the record
        // is filled and pushed.
        EventLockScope lock;
        request = PendingRaise::Create();
    }
    if (request == nullptr) {
        EventCompletion::Release(completion);
        return;
    }
    request->stamp = round;
    request->eventKey = eventKey;
    EventInstanceHandle::Copy(&request->instance, instance);
    request->completion = completion;
    request->flag = flag;
    // The request needs its own copy, because RaiseRoleArrays releases its container once Dispatch
    // returns.
    request->values = PendingEventRequest::CopyValuesWithRoom(values, kDispatchRoom);
    if (request->values != nullptr) AddDispatchValues(request->values, values, completion);
    if (DeferredQueueStore::Push(store, request)) {
        CountEventQueued();
        return;
    }
    // The pointer is cleared so that Destroy does not find a completion that is released here.
    request->completion = nullptr;
    EventCompletion::Release(completion);
    request->Destroy();
}

void RaiseFromIds(EventService* service, uint64_t eventKey, uint32_t count, const uint64_t* ids,
                  const EntityHandle* handles, LockedKeyVector* values, const EventInstanceHandle& instance,
                  EventCompletion* completion, uint8_t flag) {
    // Holds the ids read from the handles, so count may be at most 4 when handles is given;
    // RaiseForFour is the largest caller.
    uint64_t fromHandles[4] = {};
    for (uint32_t i = 0; handles != nullptr && i < count; ++i)
        EntityHandle::GetEntityId(handles[i], &fromHandles[i]);
    EventService::RaiseForEntities(service, eventKey, count, handles != nullptr ? fromHandles : ids, values,
                                   instance, completion, flag);
}

// The live entity the id property names, or null (0 and the no-entity id name none).
WorldEntity* PropertyEntity(const SpawnParameterSet* record, uint64_t key) {
    const uint64_t id = SpawnParameterSet::GetU64(record, key, 0);
    if (id == 0 || id == kNoEntityId) return nullptr;
    return World::FindEntityById(id);
}

// The other character of a pair object the primary is targeting: the object's first character,
// or its second when the first is the primary itself.
WorldEntity* PairPartner(const WorldEntity* primary) {
    if (!EventEntity::IsCharacter(primary)) return nullptr;
    const auto* target = static_cast<const EngineObject*>(primary->GetCurrentTarget());
    // The character ids mean something only for a pair object, so the kind is tested before they
    // are read.
    if (target == nullptr || target->kind != EngineObject::kPairKind || !EngineObject::IsValid(target))
        return nullptr;
    // With character ids {40, 70}, primary 40 gets 70 and primary 70 gets 40; a primary that is
    // neither gets the first, 40.
    const uint64_t id =
        target->characterIds[0] != primary->scriptId ? target->characterIds[0] : target->characterIds[1];
    WorldEntity* partner = id != 0 ? World::FindEntityById(id) : nullptr;
    return EventEntity::IsCharacter(partner) ? partner : nullptr;
}

}  // namespace

void EventService::RaiseFromContext(EventService* service, uint64_t eventKey, EventContext* context,
                                    LockedKeyVector* extraValues, EventCompletion* completion, uint8_t flag) {
    static ProfileRecord profile{"RaiseFromContext"};
    const uint64_t profileStart = ProfileScope::Begin(&profile);
    EventContext* raised = context != nullptr ? context->GetRaiseContext() : nullptr;
    if (raised != nullptr) raised->Prepare();
    // Roles are counted after Prepare has run, so an override that changes them is judged by its
    // result. A context with no roles is answered with a false signal and raises nothing.
    if (raised == nullptr || raised->roleCount == 0) {
        EventCompletion::Signal(completion, eventKey, false);
        ProfileScope::End(&profile, profileStart);
        return;
    }
    raised->OnRaise();
    const uint64_t room = LockedKeyVector::Size(&raised->values) +
                          (extraValues != nullptr ? LockedKeyVector::Size(extraValues) : 0);
    LocalValues merged(room);
    // The context's values go in first and so win over extra values with the same key: with 1 in
    // the context and 2 in the extras, 1 is raised.
    MergeInto(&merged.values, &raised->values);
    MergeInto(&merged.values, extraValues);
    RaiseRoleArrays(service, eventKey, raised->roleCount, raised->roleKeys, raised->roleIds,
                    room != 0 ? &merged.values : nullptr, EventInstanceHandle::None, completion, flag);
    ProfileScope::End(&profile, profileStart);
}

void EventService::RaiseRoleArrays(EventService* service, uint64_t eventKey, uint32_t count,
                                   const uint64_t* roleKeys, const uint64_t* roleIds, LockedKeyVector* values,
                                   const EventInstanceHandle& instance, EventCompletion* completion,
                                   uint8_t flag) {
    // A count of 0 takes the same way out as a container that could not be made: the completion is
    // signalled false.
    LockedKeyVector* container =
        count != 0 ? ResponseRules::MakeValues(ResponseRules::GetStore(), values, kRoleRoom) : nullptr;
    if (container == nullptr) {
        EventCompletion::Signal(completion, eventKey, false);
        return;
    }
    // At most seven roles are written: a count of 9 uses the first 7 entries.
    const uint32_t roles = std::min<uint32_t>(count, kEventRoleCount);
    for (uint32_t i = 0; i < roles; ++i) {
        // Without keys, position decides the role: roleIds[0] goes under role 0's key, roleIds[1]
        // under role 1's.
        const uint64_t key = roleKeys != nullptr ? roleKeys[i] : kEventRoleKeys[i];
        // Roles are written last and overwrite, so a role key that came in with values gives way
        // to roleIds; of a key repeated in roleKeys the later id stays.
        SetKeyed(container, key, TypedValue::MakeKey(roleIds[i]));
    }
    Dispatch(service, eventKey, container, instance, completion, flag);
    // Both dispatch paths work on their own copy, so the container is no longer needed here.
    ResponseRules::ReleaseValues(container);
}

void EventService::RaiseForEntities(EventService* service, uint64_t eventKey, uint32_t count,
                                    const uint64_t* ids, LockedKeyVector* values,
                                    const EventInstanceHandle& instance, EventCompletion* completion,
                                    uint8_t flag) {
    RaiseRoleArrays(service, eventKey, count, nullptr, ids, values, instance, completion, flag);
}

void EventService::RaiseForEntity(EventService* service, uint64_t eventKey, const EntityHandle& entity,
                                  LockedKeyVector* values, const EventInstanceHandle& instance,
                                  EventCompletion* completion, uint8_t flag) {
    RaiseFromIds(service, eventKey, 1, nullptr, &entity, values, instance, completion, flag);
}

void EventService::RaiseForTwo(EventService* service, uint64_t eventKey, const EntityHandle& first,
                               const EntityHandle& second, LockedKeyVector* values,
                               const EventInstanceHandle& instance, EventCompletion* completion,
                               uint8_t flag) {
    // Each handle keeps its position, so one that no longer resolves does not shift the other to a
    // lower role.
    const EntityHandle handles[2] = {first, second};
    RaiseFromIds(service, eventKey, 2, nullptr, handles, values, instance, completion, flag);
}

void EventService::RaiseForThree(EventService* service, uint64_t eventKey, const EntityHandle& first,
                                 const EntityHandle& second, const EntityHandle& third,
                                 LockedKeyVector* values, const EventInstanceHandle& instance,
                                 EventCompletion* completion, uint8_t flag) {
    const EntityHandle handles[3] = {first, second, third};
    RaiseFromIds(service, eventKey, 3, nullptr, handles, values, instance, completion, flag);
}

void EventService::RaiseForFour(EventService* service, uint64_t eventKey, const EntityHandle& first,
                                const EntityHandle& second, const EntityHandle& third,
                                const EntityHandle& fourth, LockedKeyVector* values,
                                const EventInstanceHandle& instance, EventCompletion* completion,
                                uint8_t flag) {
    const EntityHandle handles[4] = {first, second, third, fourth};
    RaiseFromIds(service, eventKey, 4, nullptr, handles, values, instance, completion, flag);
}

void EventService::RaiseWithValues(EventService* service, uint64_t eventKey, LockedKeyVector* values,
                                   const EventInstanceHandle& instance, EventCompletion* completion,
                                   uint8_t flag) {
    static ProfileRecord profile{"RaiseWithValues"};
    const uint64_t profileStart = ProfileScope::Begin(&profile);
    int32_t present = 0;
    // Only a count above 0 matters, which means role 0 has to be present: values holding role 1
    // alone stop the loop at once and are signalled false. A tag whose low 16 bits are 0 counts as
    // no value.
    while (present < kEventRoleCount &&
           (ResponseRules::FindValue(values, kEventRoleKeys[present]).tag & 0xffff) != 0)
        ++present;
    if (present > 0) {
        Dispatch(service, eventKey, values, instance, completion, flag);
    } else {
        EventCompletion::Signal(completion, eventKey, false);
    }
    ProfileScope::End(&profile, profileStart);
}

void EventService::RaiseFromProperties(EventService* service, WorldEntity* character,
                                       const SpawnParameterSet* record) {
    const uint64_t eventKey = SpawnParameterSet::GetU64(record, kEventPropertyKey, 0);
    if (record == nullptr || eventKey == 0) return;
    WorldEntity* primary = character;
    if (WorldEntity* named = PropertyEntity(record, kPrimaryRoleKey)) primary = named;
    WorldEntity* second = PropertyEntity(record, kSecondaryRoleKey);
    WorldEntity* third = PropertyEntity(record, kThirdRoleKey);
    if (primary == nullptr) return;
    // The pair partner is looked up only when the record names no live second entity.
    if (second == nullptr) second = PairPartner(primary);
    const uint64_t ids[3] = {primary->scriptId, second != nullptr ? second->scriptId : 0,
                             third != nullptr ? third->scriptId : 0};
    // Roles are raised up to the first gap: second and third give 3, second alone gives 2, and
    // with no second it is 1, so a third is then left out.
    const uint32_t count = second == nullptr ? 1 : third == nullptr ? 2 : 3;
    RaiseRoleArrays(service, eventKey, count, kPropertyRoleKeys, ids, nullptr, EventInstanceHandle::None,
                    nullptr, 0);
}

void EventService::RaiseNamedEvent(EventService* service, const WorldEntity* character,
                                   const NamedEventParams* event) {
    if (character == nullptr || event == nullptr) return;
    uint64_t name = 0;
    NamedEventParams::GetName(event, &name);
    // The character becomes role 0, and the event carries no values and no completion.
    RaiseForEntity(service, name, character->GetHandle(), nullptr, EventInstanceHandle::None, nullptr, 0);
}

void EventService::Dispatch(EventService* service, uint64_t eventKey, LockedKeyVector* values,
                            const EventInstanceHandle& instance, EventCompletion* completion, uint8_t flag) {
    // Counted before the paths part, so it includes queued raises that are then dropped as
    // duplicates; CountEventQueued counts only stored ones.
    CountEventRaise();
    if (GetEventServiceGlobals()->immediateMode != 0) {
        DispatchImmediately(service, eventKey, values, instance, completion, flag);
        return;
    }
    DispatchQueued(eventKey, values, instance, completion, flag);
}

void EventService::QueueInstanceRequest(EventService*, const EventInstanceHandle& instance,
                                        const void* record, LockedKeyVector* values, uint8_t flag,
                                        EventCompletion* completion) {
    if (GetEventServiceGlobals()->immediateMode != 0) return;
    PendingInstanceStep* request = nullptr;
    {
        EventLockScope lock;
        request = PendingInstanceStep::Create();
    }
    if (request == nullptr) {
        EventCompletion::Release(completion);
        return;
    }
    request->stamp = GetDeferredQueueRound();
    EventInstanceHandle::Copy(&request->instance, instance);
    // The record's pointer is kept, not the data behind it, so the record has to live until the
    // request has been handled.
    request->record = record;
    request->flag = flag;
    request->completion = completion;
    request->values = PendingEventRequest::CopyValues(values);
    if (DeferredQueueStore::Push(GetDeferredQueueStore(), request)) return;
    request->completion = nullptr;
    EventCompletion::Release(completion);
    request->Destroy();
}

LockedKeyVector* EventService::RemapRoleValues(EventService*, uint64_t roleKey, LockedKeyVector* values) {
    const int32_t role = EventContext::RoleIndexOf(roleKey);
    // The result can be the very container passed in, for role 0 or a key that is no role key, so
    // compare the pointers before releasing it. A null result for a non-null input means the new
    // container could not be made.
    if (role <= 0 || values == nullptr) return values;
    LockedKeyVector* remapped =
        ResponseRules::MakeEmptyValues(ResponseRules::GetStore(), LockedKeyVector::Size(values));
    if (remapped == nullptr) return nullptr;
    values->lock.LockShared();
    for (uint64_t i = 0; i < values->vector.count; ++i) {
        const KeyedValue& record = values->vector.items[i];
        const int32_t from = EventContext::RoleIndexOf(record.key);
        // For role 2 the row is {2, 1, 0, 3, 4, 5, 6}: role 0's value moves under role 2's key,
        // role 2's under role 0's, and role 1's stays. A row only swaps two roles, so no two
        // records end under one key; keys that are no role pass unchanged.
        const uint64_t key = from >= 0 ? kEventRoleKeys[kEventRoleRemap[role][from]] : record.key;
        SetKeyed(remapped, key, record.value);
    }
    values->lock.UnlockShared();
    return remapped;
}
