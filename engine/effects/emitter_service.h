#pragma once

// The emitter service: a character starts a looping emitter at spawn, refreshes its named float
// parameters each frame and stops it when it leaves. A fixed table of emitters; starting one
// when the table is full gives the empty handle, which every other call ignores.

#include <cstdint>
#include <source_location>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

// What a caller keeps of a started emitter: its slot's generation, its slot (-1: none) and a
// word the service sets to 1 on a constructed handle.
struct EmitterHandle {
    uint64_t generation = 0;
    int32_t slot = 0;
    int32_t state = 1;
};

// Who an emitter is for: the source entity, then counters and an index the service keeps.
struct EmitterSource {
    EntityHandle entity;
    uint64_t words[2] = {};
    int32_t counters[2] = {1, 1};
    int32_t index = -1;
    uint8_t flag = 0;
};

namespace EmitterService {
constexpr int32_t kCapacity = 256;
constexpr int32_t kParameterCapacity = 4;

struct Emitter {
    uint64_t generation = 0;
    uint8_t running = 0;
    uint64_t key = 0;
    Transform transform{};
    EntityHandle attachTo;
    EmitterSource source;
    uint64_t parameterKeys[kParameterCapacity] = {};
    float parameterValues[kParameterCapacity] = {};
    int32_t parameterCount = 0;
    const char* file = nullptr;
    int32_t line = 0;
};

EmitterHandle Start(const Transform& transform, uint64_t key, const EntityHandle& attachTo,
                    const EmitterSource& source, std::source_location loc = std::source_location::current());
// Sets or adds the named parameter; false for a handle that names no running emitter or when
// the emitter already has kParameterCapacity other parameters.
bool SetParameter(const EmitterHandle& handle, uint64_t name, float value);
// Stops the emitter (mode 0 at once; other modes the same here); the handle then names none.
void Stop(const EmitterHandle& handle, int32_t mode);
// The running emitter the handle names, or null.
const Emitter* Find(const EmitterHandle& handle);
// The named parameter's value, or `fallback` when the emitter has none of that name.
float GetParameter(const EmitterHandle& handle, uint64_t name, float fallback);
int32_t RunningCount();
uint64_t StartedCount();
uint64_t ParameterSets();
void ResetForTests();
}  // namespace EmitterService
