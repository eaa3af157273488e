/*
 * Turns a spawn request into a signal for one entity. Construct packs the entity id, delay and
 * payload into a spawn parameter block, and SpawnInit reads them back, looks up the entity,
 * records the wake time and sends the signal. Two global switches, read at each spawn, choose the
 * clock and the route.
 */
#include "events/timed_signal.h"

#include <cstring>

#include "engine/events/timed_requests.h"
#include "entities/base/class_registry.h"
#include "options/frame_state.h"

ClassDescriptor TimedSignal::descriptor{};
uint8_t TimedSignalUsesRealClock = 0;
uint8_t TimedSignalThroughQueue = 0;

namespace {

const bool kTimedSignalRegistered = RegisterClass<TimedSignal>(
    TimedSignalParams::kClassKey, kRegisteredObjectType, 0x10000, &ClassFactoryOf<TimedSignal>);

GameTime ClockNow() {
    const FrameState* clock = GetFrameState();
    if (clock == nullptr) return 0;
    return TimedSignalUsesRealClock != 0 ? clock->realTime : clock->time;
}

}  // namespace

TimedSignalParams* TimedSignalParams::Construct(TimedSignalParams* params, uint64_t entityId,
                                                float delaySeconds, const uint8_t payload[16]) {
    SpawnParams::ConstructWithOwner(&params->params, kClassKey, WorldGroup::ServiceObjects);
    SpawnParams::Init(&params->params, 0);
    // SpawnInit finds the id, delay and payload only through this back pointer, so the block must
    // stay alive until the spawn has run.
    params->params.parameters.sourceRecord = params;
    params->entityId = entityId;
    params->delaySeconds = delaySeconds;
    // A null payload leaves the bytes already in the block untouched.
    if (payload != nullptr) std::memcpy(params->payload, payload, sizeof(params->payload));
    return params;
}

TimedSignal::TimedSignal() {
    typeRecord = ClassRecord<TimedSignal>();
}

void TimedSignal::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    RegisteredObject::SpawnInit(out, params);
    if (out->code >= 1) return;
    const auto* given = static_cast<const TimedSignalParams*>(params->sourceRecord);
    WorldEntity* entity = given != nullptr ? World::FindEntityById(given->entityId) : nullptr;
    *out = SpawnResult{};
    // The result was just reset, so a missing entity does not count as a failed spawn; wakeTime
    // stays kNeverTime.
    if (entity == nullptr) return;
    wakeTime = ClockNow() + SecondsToClockTicks(given->delaySeconds);
    if (TimedSignalThroughQueue == 0) {
        // This route posts during the spawn itself and passes no delay along; only wakeTime
        // reflects it.
        EntitySignals::Post(entity->scriptId, given->payload);
        return;
    }
    TimedRequest request{};
    request.entity = entity->GetHandle();
    request.kindValue = entity->typeRecord != nullptr ? entity->typeRecord->bitIndex : 0;
    request.stamp = kNeverTime;
    std::memcpy(request.payload, given->payload, sizeof(request.payload));
    // The queue gets the delay in seconds, relative, rather than the computed wake time.
    request.delaySeconds = given->delaySeconds;
    TimedRequestQueue::Post(request);
}
