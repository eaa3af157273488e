/*
 * Holds a paused response chain in a world object and passes it on when the pause ends. SpawnInit
 * takes copies of the caller's data and the completion chain itself; UpdateAll marks due objects
 * with kCompletedState and destroys them. Remove looks for that mark to decide whether the rest of
 * the chain is queued. Ownership of the completions moves from the parameters to the object and
 * then to the queued step, and each giver clears its pointer. What the object still holds at its
 * end is signalled by its destructor.
 */
#include "events/delayed_response.h"

#include <atomic>
#include <new>
#include <vector>

#include "engine/world/relocate_pointer.h"
#include "entities/base/class_registry.h"
#include "events/event_service.h"
#include "events/participant_lookup.h"
#include "events/response_rules.h"
#include "events/service/deferred_queue_store.h"
#include "events/service/pending_event_request.h"
#include "options/frame_state.h"

ClassDescriptor DelayedResponseObject::descriptor{};

namespace {

const bool kDelayedResponseRegistered = RegisterClass<DelayedResponseObject>(
    DelayedResponseObject::kClassKey, kRegisteredObjectType, 0x10000, &ClassFactoryOf<DelayedResponseObject>);

// A plain tally shared by all objects. Relaxed order is enough because no other data is published
// through it.
std::atomic<int64_t> g_queued{0};

// Returns null for a null source, an empty one and a failed allocation alike, so users of the
// result must accept null. The source is locked shared while its records are copied.
LockedKeyVector* CopyOfValues(LockedKeyVector* source) {
    const uint64_t count = source != nullptr ? LockedKeyVector::Size(source) : 0;
    if (count == 0) return nullptr;
    LockedKeyVector* copy = ResponseRules::MakeEmptyValues(ResponseRules::GetStore(), count);
    if (copy == nullptr) return nullptr;
    source->lock.LockShared();
    LockedKeyVector::CopyFrom(copy, source);
    source->lock.UnlockShared();
    return copy;
}

// Queues the rest of the chain for the next flush; the step takes the completion. False when
// the step could not be made or queued (the completion then stays with the caller).
bool QueueRestOfChain(DelayedResponseObject* object) {
    // Held until return, so making the step, filling it and pushing it all happen under one event
    // lock.
    EventLockScope lock;
    PendingInstanceStep* step = PendingInstanceStep::Create();
    if (step == nullptr) return false;
    // The object goes when it has ended; the step must not point into it.
    auto* copy = new (std::nothrow) ResponseRecord(object->record);
    if (copy == nullptr) {
        step->Destroy();
        return false;
    }
    // From here the step owns the record copy, together with the function that deletes it, so the
    // later failure path does not delete the copy itself.
    step->OwnRecord(copy, [](void* made) { delete static_cast<ResponseRecord*>(made); });
    step->stamp = GetDeferredQueueRound();
    EventInstanceHandle::Copy(&step->instance, object->instance);
    step->flag = 0;
    step->completion = object->completions;
    step->values = PendingEventRequest::CopyValues(object->values);
    if (!DeferredQueueStore::Push(GetDeferredQueueStore(), step)) {
        // The step must let go of the completions before it is destroyed, since the object still
        // owns them and its destructor will signal them.
        step->completion = nullptr;
        step->Destroy();
        return false;
    }
    // Cleared only after a successful push; otherwise the destructor would signal a chain that the
    // step now holds.
    object->completions = nullptr;
    return true;
}

}  // namespace

DelayedResponseParams* DelayedResponseParams::Construct(DelayedResponseParams* params,
                                                        const EventInstanceHandle& instance,
                                                        const ResponseRecord* record, LockedKeyVector* values,
                                                        EventCompletion* completion) {
    SpawnParams::ConstructWithOwner(&params->params, DelayedResponseObject::kClassKey,
                                    WorldGroup::DelayedResponses);
    SpawnParams::Init(&params->params, 0);
    // SpawnInit gets back to these parameters through this pointer, so they must outlive the
    // spawn. The record, values and completion are stored as bare pointers, while the instance
    // handle is a copy.
    params->params.parameters.sourceRecord = params;
    EventInstanceHandle::Copy(&params->instance, instance);
    params->record = record;
    params->values = values;
    params->completion = completion;
    return params;
}

DelayedResponseObject::DelayedResponseObject() {
    typeRecord = ClassRecord<DelayedResponseObject>();
}

DelayedResponseObject::~DelayedResponseObject() {
    EventCompletion::Signal(completions, record.rootKey, false);
    ResponseRules::ReleaseValues(values);
    EventInstanceHandle::Release(&instance);
}

DelayedResponseObject* DelayedResponseObject::Cast(WorldEntity* object) {
    return CheckedCast<DelayedResponseObject>(object);
}

DelayedResponseObject* DelayedResponseObject::CastAny(void* object) {
    return CheckedCastAny<DelayedResponseObject>(object);
}

const TypeRecord* DelayedResponseObject::StaticType() {
    return ClassRecord<DelayedResponseObject>();
}

void DelayedResponseObject::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    completions = nullptr;
    // The const is cast away because a successful spawn clears the completion in the caller's
    // parameters.
    auto* given = params != nullptr
                      ? static_cast<DelayedResponseParams*>(const_cast<void*>(params->sourceRecord))
                      : nullptr;
    if (given == nullptr || given->record == nullptr) {
        *out = SpawnResult{};
        out->code = static_cast<int32_t>(kInitFailureCode);
        return;
    }
    RegisteredObject::SpawnInit(out, params);
    // On this return and the one above, given->completion is untouched, so the completion stays
    // with the caller.
    if (out->code >= 1) return;
    // Keeps bits 0, 1, 2 and 6, clears bits 4 and 7 and sets bits 3 and 5: 0xff becomes 0x6f, and
    // 0x00 becomes 0x28.
    objectState = static_cast<uint8_t>((objectState & 0x47) | 0x28);
    clockRecord = GetFrameState();
    const GameTime now = clockRecord != nullptr ? clockRecord->time : 0;
    expiry = now + SecondsToClockTicks(given->record->delay);
    EventInstanceHandle::Copy(&instance, given->instance);
    record = *given->record;
    // Without a copy the rest of the chain goes on without values, as a failed copy would.
    values = CopyOfValues(given->values);
    // The chain goes with the object: the caller's completion is signalled once, by whoever
    // holds it last.
    completions = given->completion;
    given->completion = nullptr;
}

// UpdateAll takes an object as due when the result is not later than now. With expiry 150, a clock
// of 100 gives 150 and waits, while 150 gives 150 and is due.
GameTime DelayedResponseObject::NextWakeTime(GameTime now) const {
    return now < expiry ? expiry : now;
}

void DelayedResponseObject::Remove() {
    RegisteredObject::Remove();
    // An object removed for another reason than its pause ending lacks the completed bit and
    // queues nothing. Its completions then stay for the destructor.
    if ((objectState & kCompletedState) == 0 || GetEventServiceGlobals()->immediateMode != 0) return;
    if (QueueRestOfChain(this)) g_queued.fetch_add(1, std::memory_order_relaxed);
}

void DelayedResponseObject::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    // Each link is adjusted before it is followed, so the next pointer is read from the
    // completion's new place.
    for (EventCompletion** link = &completions; *link != nullptr; link = &(*link)->next)
        MoveIfInside(*link, delta, oldBegin, oldEnd);
    // The pointer to the values must be corrected before their lock is taken, because the lock
    // lies inside the block that may have moved.
    MoveIfInside(values, delta, oldBegin, oldEnd);
    if (values != nullptr) {
        values->lock.LockExclusive();
        MoveIfInside(values->vector.items, delta, oldBegin, oldEnd);
        values->lock.UnlockExclusive();
    }
    RegisteredObject::Relocate(delta, oldBegin, oldEnd);
}

void DelayedResponseObject::UpdateAll() {
    const GameTime now = GetFrameTime();
    std::vector<WorldEntity*> due;
    struct Walk {
        GameTime now;
        std::vector<WorldEntity*>* due;
    } walk{now, &due};
    ForEachInWorldList(
        nullptr, WorldGroup::DelayedResponses,
        [](WorldEntity* entity, void* context) {
            auto* state = static_cast<Walk*>(context);
            DelayedResponseObject* object = Cast(entity);
            if (object != nullptr && object->NextWakeTime(state->now) <= state->now)
                state->due->push_back(entity);
            return true;
        },
        &walk, 0);
    for (WorldEntity* entity : due) {
        // The mark has to precede Destroy, or Remove would drop the rest of the chain. The cast
        // needs no null check, as only entities that passed it were collected.
        Cast(entity)->objectState |= kCompletedState;
        Entity::Destroy(entity);
    }
}

int64_t DelayedResponseObject::QueuedCount() {
    return g_queued.load(std::memory_order_relaxed);
}

void DelayedResponseObject::ResetQueuedCount() {
    g_queued.store(0, std::memory_order_relaxed);
}
