#pragma once

// Events raised later: gameplay code fills a DelayedEventRequest on its stack and hands it to
// SpawnEntity. The DelayedEventObject spawned for it copies the event's roles and values at
// once (nothing the request points to need outlive the spawn) and raises the event through
// the event service on the first update after its delay has passed; then it leaves the world.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/events/event_completion.h"
#include "engine/world/world.h"
#include "entities/base/registered_object.h"
#include "events/event_context.h"
#include "events/sorted_key_vector.h"

struct DelayedEventRequest {
    static constexpr uint64_t kClassKey = 0xdde38d85cef063d3;

    SpawnParams params;
    uint64_t eventKey = 0;
    EventContext* context = nullptr;
    LockedKeyVector* extraValues = nullptr;
    GameTime delay = 0;  // clock ticks (32.32 seconds)
    uint8_t instanceFlag = 0;
    EventCompletionCallback callback = nullptr;
    EntityHandle payload;  // handed to the completion

    // A request for the service-object group; the spawn finds it through the parameters'
    // source record.
    static DelayedEventRequest* Construct(DelayedEventRequest* request, uint64_t eventKey,
                                          EventContext* context, LockedKeyVector* extraValues,
                                          const GameTime* delay, EventCompletionCallback callback,
                                          const EntityHandle& payload, uint8_t instanceFlag);
};

class DelayedEventObject : public RegisteredObject {
public:
    static ClassDescriptor descriptor;

    DelayedEventObject();
    ~DelayedEventObject() override;

    static DelayedEventObject* Cast(WorldEntity* object);
    static DelayedEventObject* CastAny(void* object);
    static const TypeRecord* StaticType();
    // Copies the request's roles and values (the context's value wins a shared key) and
    // starts the delay; a spawn without a request fails.
    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;
    // Raises the event when more than the delay has passed; true once it is done (raised, or
    // never to be raised because it has no roles).
    static bool Update(DelayedEventObject* object);
    // Updates every delayed event of the service-object group; those done leave the world.
    static void UpdateAll();
    // The end: the values are emptied.
    void Remove() override;
    // The values' storage is a block of its own, so only a pointer into the moved block moves.
    void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) override;

    uint64_t eventKey = 0;
    uint64_t roleKeys[kEventRoleCount] = {};
    uint64_t roleIds[kEventRoleCount] = {};
    uint32_t roleCount = 0;
    LockedKeyVector values;
    KeyedValue* storage = nullptr;  // owned, a block of its own (a move of the object leaves it)
    uint64_t storageCapacity = 0;
    uint8_t instanceFlag = 0;
    GameTime delay = 0;
    GameTime start = 0;
    EventCompletionCallback callback = nullptr;
    EntityHandle payload;
};
