/*
 * Turns a request into a world object that waits and later raises the event from its own copies.
 * Construct stores the request's own address as the spawn's source record, SpawnInit reads it back
 * during the spawn, and UpdateAll then polls the objects through Update until each reports that it
 * is done. A spawn that found no raise context leaves roleCount at zero, which makes Update finish
 * without raising. The keyed values live in one block that SpawnInit sizes once and the destructor
 * frees; values.vector only points into it.
 */
#include "events/delayed_event.h"

#include <new>
#include <vector>

#include "engine/memory/memory.h"
#include "engine/memory/profile_scope.h"
#include "engine/world/relocate_pointer.h"
#include "entities/base/class_registry.h"
#include "events/event_service.h"
#include "options/frame_state.h"

ClassDescriptor DelayedEventObject::descriptor{};

namespace {

// The constant exists for the side effect of its initializer, which registers the class under the
// key that Construct puts into the spawn parameters.
const bool kDelayedEventRegistered = RegisterClass<DelayedEventObject>(
    DelayedEventRequest::kClassKey, kRegisteredObjectType, 0x10000, &ClassFactoryOf<DelayedEventObject>);

// Inserts the records one at a time and ignores each result, so a key the target already has is
// not treated as an error. A null source adds nothing.
void InsertAbsent(LockedKeyVector* into, const LockedKeyVector* from) {
    if (from == nullptr) return;
    for (uint64_t i = 0; i < from->vector.count; ++i) {
        const KeyedValue& record = from->vector.items[i];
        SortedKeyInsertResult result;
        LockedKeyVector::Insert(into, &result, &record.key, &record.value);
    }
}

}  // namespace

DelayedEventRequest* DelayedEventRequest::Construct(DelayedEventRequest* request, uint64_t eventKey,
                                                    EventContext* context, LockedKeyVector* extraValues,
                                                    const GameTime* delay, EventCompletionCallback callback,
                                                    const EntityHandle& payload, uint8_t instanceFlag) {
    SpawnParams::ConstructWithOwner(&request->params, kClassKey, WorldGroup::ServiceObjects);
    SpawnParams::Init(&request->params, 0);
    // The source record is the request itself, so the request must stay alive and in place until
    // SpawnInit has run.
    request->params.parameters.sourceRecord = request;
    request->eventKey = eventKey;
    request->context = context;
    request->extraValues = extraValues;
    // No delay given means zero. That still waits for the frame time to move on, because Update
    // wants strictly more than the delay to have passed.
    request->delay = delay != nullptr ? *delay : 0;
    request->instanceFlag = instanceFlag;
    request->callback = callback;
    request->payload = payload;
    return request;
}

DelayedEventObject::DelayedEventObject() {
    typeRecord = ClassRecord<DelayedEventObject>();
}

DelayedEventObject::~DelayedEventObject() {
    SortedKeyVector::Free(&values.vector);
    // SpawnInit constructed every slot up to the capacity, including those no record went into, so
    // the loop follows the capacity and not the vector's count.
    for (uint64_t i = 0; i < storageCapacity; ++i) storage[i].~KeyedValue();
    if (storage != nullptr)
        MemFreeAligned(storage, storageCapacity * sizeof(KeyedValue), alignof(KeyedValue));
}

DelayedEventObject* DelayedEventObject::Cast(WorldEntity* object) {
    return CheckedCast<DelayedEventObject>(object);
}

DelayedEventObject* DelayedEventObject::CastAny(void* object) {
    return CheckedCastAny<DelayedEventObject>(object);
}

const TypeRecord* DelayedEventObject::StaticType() {
    return ClassRecord<DelayedEventObject>();
}

void DelayedEventObject::Remove() {
    values.lock.LockExclusive();
    // Only the count drops here; the slots and their block stay until the destructor.
    values.vector.count = 0;
    values.lock.UnlockExclusive();
    RegisteredObject::Remove();
}

void DelayedEventObject::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    RegisteredObject::Relocate(delta, oldBegin, oldEnd);
    values.lock.LockExclusive();
    // The vector's items and storage hold the same address, so both need the same adjustment or
    // they would drift apart.
    MoveIfInside(values.vector.items, delta, oldBegin, oldEnd);
    MoveIfInside(storage, delta, oldBegin, oldEnd);
    values.lock.UnlockExclusive();
}

void DelayedEventObject::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    RegisteredObject::SpawnInit(out, params);
    if (out->code >= 1) return;
    const auto* request =
        params != nullptr ? static_cast<const DelayedEventRequest*>(params->sourceRecord) : nullptr;
    if (request == nullptr) {
        out->code = kMissingSpawnRecordCode;
        return;
    }
    static ProfileRecord profile{"DelayedEventObject::Init"};
    const uint64_t profileStart = ProfileScope::Begin(&profile);
    EventContext* raised = request->context != nullptr ? request->context->GetRaiseContext() : nullptr;
    if (raised != nullptr) {
        raised->Prepare();
        // The count is clamped to the size of the fixed role arrays, which bounds the copy below
        // and the count Update later passes on.
        roleCount = raised->roleCount < kEventRoleCount ? raised->roleCount : kEventRoleCount;
        for (uint32_t i = 0; i < roleCount; ++i) {
            roleKeys[i] = raised->roleKeys[i];
            roleIds[i] = raised->roleIds[i];
        }
    }
    ProfileScope::End(&profile, profileStart);
    eventKey = request->eventKey;
    // Exactly the room both lists need; the context's values go in first and so win.
    const uint64_t room = (raised != nullptr ? raised->values.vector.count : 0) +
                          (request->extraValues != nullptr ? request->extraValues->vector.count : 0);
    // For example, context values {A:1, B:2} and extra values {B:9, C:3} make room for 4 records.
    // The result is {A:1, B:2, C:3}, with one constructed slot left unused.
    if (room != 0) {
        storage = static_cast<KeyedValue*>(MemAllocAligned(room * sizeof(KeyedValue), alignof(KeyedValue)));
        if (storage != nullptr) {
            // Set only once the block exists, so after a failed allocation the destructor has no
            // slots to destroy and no block to free.
            storageCapacity = room;
            for (uint64_t i = 0; i < room; ++i) new (&storage[i]) KeyedValue{};
        }
    }
    values.vector = {storage, storageCapacity, 0};
    if (raised != nullptr) InsertAbsent(&values, &raised->values);
    InsertAbsent(&values, request->extraValues);
    instanceFlag = request->instanceFlag;
    delay = request->delay;
    callback = request->callback;
    payload = request->payload;
    start = GetFrameTime();
}

bool DelayedEventObject::Update(DelayedEventObject* object) {
    if (object->roleCount == 0) return true;
    // With start 100 and delay 50, a frame time of 150 still waits and 151 raises the event.
    if (GetFrameTime() - object->start <= object->delay) return false;
    EventCompletion* completion = nullptr;
    // The event is raised even without a callback or when no completion could be created; it then
    // goes out with a null completion.
    if (object->callback != nullptr && (completion = EventCompletion::Create()) != nullptr) {
        completion->callback = object->callback;
        completion->payload = object->payload;
        EventInstance::Create(&completion->instance, object->eventKey, 0);
    }
    EventService::RaiseRoleArrays(EventService::Get(), object->eventKey, object->roleCount, object->roleKeys,
                                  object->roleIds, &object->values, EventInstanceHandle::None, completion,
                                  object->instanceFlag);
    return true;
}

void DelayedEventObject::UpdateAll() {
    std::vector<WorldEntity*> done;
    ForEachInWorldList(
        nullptr, WorldGroup::ServiceObjects,
        [](WorldEntity* entity, void* context) {
            DelayedEventObject* object = Cast(entity);
            if (object != nullptr && Update(object))
                static_cast<std::vector<WorldEntity*>*>(context)->push_back(entity);
            return true;
        },
        &done, 0);
    // Destruction waits until the walk is over, so the group's list does not lose entries while it
    // is being walked.
    for (WorldEntity* entity : done) Entity::Destroy(entity);
}
