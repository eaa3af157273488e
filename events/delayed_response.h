#pragma once

// A paused response chain. The response handling spawns one for the delay response: it keeps
// the event instance, the response record that led to the pause, its own copy of the event's
// values and the completion chain. Once its pause has passed it ends, and the rest of the
// chain waits in the deferred queue as an instance step until the next flush redirects it.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/events/event_completion.h"
#include "engine/events/event_instance.h"
#include "entities/base/registered_object.h"
#include "events/response_handling.h"

struct LockedKeyVector;

// What the response handling hands the spawn. The object takes the completion; the handle
// copy is the parameters' own and goes with them.
struct DelayedResponseParams {
    SpawnParams params;
    EventInstanceHandle instance;
    const ResponseRecord* record = nullptr;
    LockedKeyVector* values = nullptr;
    EventCompletion* completion = nullptr;  // cleared once the object has taken it

    static DelayedResponseParams* Construct(DelayedResponseParams* params,
                                            const EventInstanceHandle& instance, const ResponseRecord* record,
                                            LockedKeyVector* values, EventCompletion* completion);

    DelayedResponseParams() = default;
    ~DelayedResponseParams() { EventInstanceHandle::Release(&instance); }
    DelayedResponseParams(const DelayedResponseParams&) = delete;
    DelayedResponseParams& operator=(const DelayedResponseParams&) = delete;
};

class DelayedResponseObject : public RegisteredObject {
public:
    static constexpr uint64_t kClassKey = kDelayedResponseClass;
    static ClassDescriptor descriptor;

    DelayedResponseObject();
    // A completion still held was never handed on: it is signalled as not handled.
    ~DelayedResponseObject() override;

    static DelayedResponseObject* Cast(WorldEntity* object);
    static DelayedResponseObject* CastAny(void* object);
    static const TypeRecord* StaticType();

    // Fails with 0xcf10002 without parameters or a record; otherwise keeps the instance, the
    // record, a copy of the values and the completion, and ends its pause the record's delay
    // from now.
    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;
    // The pause's end while the clock is before it; now once it has passed.
    GameTime NextWakeTime(GameTime now) const;
    // The end: a completed object queues the rest of its chain, unless events are handled
    // at once (then nothing is queued).
    void Remove() override;
    void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) override;
    // Completes and ends every delayed response of its group whose pause has passed.
    static void UpdateAll();
    // Delayed responses that queued the rest of their chain.
    static int64_t QueuedCount();
    static void ResetQueuedCount();

    static constexpr uint64_t kInitFailureCode = 0xcf10002;

    EventInstanceHandle instance;
    ResponseRecord record{};
    LockedKeyVector* values = nullptr;
    GameTime expiry = 0;
    EventCompletion* completions = nullptr;
};
