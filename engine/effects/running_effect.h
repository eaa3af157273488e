#pragma once

// The effect an entity has running (a sound or particle record it plays on), one at a time:
// started by whoever plays it and stopped on request with a stop mode and a fade value.

#include <cstdint>

class WorldEntity;

struct RunningEffect {
    uint64_t key = 0;
    uint8_t running = 0;
    int32_t stopMode = 0;  // how the last stop asked it to end
    int32_t stopValue = 0;
    uint32_t stops = 0;
};

void StartRunningEffect(const WorldEntity* entity, uint64_t key);
// Nothing when the entity has no effect running.
void StopRunningEffect(const WorldEntity* entity, int32_t mode, int32_t value);
bool IsEffectRunning(const WorldEntity* entity);
// The entity's record (null while nothing was ever started on it), for tests and tools.
const RunningEffect* FindRunningEffect(const WorldEntity* entity);
void ForgetRunningEffect(const WorldEntity* entity);
void ResetRunningEffects();
