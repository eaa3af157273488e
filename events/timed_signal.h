#pragma once

// A timed signal: a spawned object that, at its initialisation, has an entity signalled after
// a delay. It wakes the delay after the clock's now (the game clock, or service 1's unscaled
// clock with TimedSignalUsesRealClock); with TimedSignalThroughQueue the signal goes to the
// engine as a timed request, otherwise straight to the entity's script id with the payload.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/core/name_hash.h"
#include "entities/base/registered_object.h"

struct TimedSignalParams {
    static constexpr uint64_t kClassKey = HashName64("family-b timed signal");

    SpawnParams params;
    uint64_t entityId = 0;
    float delaySeconds = 0.0f;
    uint8_t payload[16] = {};

    static TimedSignalParams* Construct(TimedSignalParams* params, uint64_t entityId, float delaySeconds,
                                        const uint8_t payload[16]);
};

class TimedSignal : public RegisteredObject {
public:
    static ClassDescriptor descriptor;

    TimedSignal();

    // Without parameters, or when the entity is not found, nothing is signalled.
    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;

    GameTime wakeTime = kNeverTime;
};

// Developer switches: the clock the wake time is read from, and the way the signal goes.
extern uint8_t TimedSignalUsesRealClock;
extern uint8_t TimedSignalThroughQueue;
