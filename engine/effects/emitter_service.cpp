/*
 * Hands out emitter slots from a fixed table and checks a handle's generation against its slot, so
 * a handle to a stopped emitter finds nothing even once the slot runs another. Start takes a slot,
 * SetParameter and GetParameter work on it by name, and Stop gives it back. Each public function
 * takes g_lock once, and those given a handle search with Lookup, since Lookup takes no lock and
 * Find does.
 */
#include "engine/effects/emitter_service.h"

#include <mutex>

namespace {

// Characters start and stop emitters from the frame's workers.
std::mutex g_lock;
EmitterService::Emitter g_emitters[EmitterService::kCapacity];
uint64_t g_nextGeneration = 1;
uint64_t g_started = 0;
uint64_t g_parameterSets = 0;

EmitterService::Emitter* Lookup(const EmitterHandle& handle) {
    // A default handle has slot 0, which is a real slot, so generation 0 is what marks it as
    // empty.
    if (handle.slot < 0 || handle.slot >= EmitterService::kCapacity || handle.generation == 0) return nullptr;
    EmitterService::Emitter& emitter = g_emitters[handle.slot];
    return emitter.running != 0 && emitter.generation == handle.generation ? &emitter : nullptr;
}

}  // namespace

namespace EmitterService {

EmitterHandle Start(const Transform& transform, uint64_t key, const EntityHandle& attachTo,
                    const EmitterSource& source, std::source_location loc) {
    const std::lock_guard hold(g_lock);
    for (int32_t slot = 0; slot < kCapacity; ++slot) {
        Emitter& emitter = g_emitters[slot];
        if (emitter.running != 0) continue;
        // Stop leaves the old contents in place, so the slot is wiped here and the new emitter
        // starts without parameters.
        emitter = Emitter{};
        emitter.generation = g_nextGeneration++;
        emitter.running = 1;
        emitter.key = key;
        emitter.transform = transform;
        emitter.attachTo = attachTo;
        emitter.source = source;
        emitter.file = loc.file_name();
        emitter.line = static_cast<int32_t>(loc.line());
        ++g_started;
        return EmitterHandle{emitter.generation, slot, 1};
    }
    return EmitterHandle{0, -1, 1};
}

bool SetParameter(const EmitterHandle& handle, uint64_t name, float value) {
    const std::lock_guard hold(g_lock);
    Emitter* emitter = Lookup(handle);
    if (emitter == nullptr) return false;
    // A known name is updated before the capacity is checked, so it still succeeds with all four
    // places in use, while a fifth name gives false.
    for (int32_t i = 0; i < emitter->parameterCount; ++i) {
        if (emitter->parameterKeys[i] != name) continue;
        emitter->parameterValues[i] = value;
        ++g_parameterSets;
        return true;
    }
    if (emitter->parameterCount == kParameterCapacity) return false;
    emitter->parameterKeys[emitter->parameterCount] = name;
    emitter->parameterValues[emitter->parameterCount] = value;
    ++emitter->parameterCount;
    ++g_parameterSets;
    return true;
}

void Stop(const EmitterHandle& handle, int32_t /*mode*/) {
    const std::lock_guard hold(g_lock);
    if (Emitter* emitter = Lookup(handle)) emitter->running = 0;
}

const Emitter* Find(const EmitterHandle& handle) {
    const std::lock_guard hold(g_lock);
    return Lookup(handle);
}

float GetParameter(const EmitterHandle& handle, uint64_t name, float fallback) {
    const std::lock_guard hold(g_lock);
    const Emitter* emitter = Lookup(handle);
    if (emitter == nullptr) return fallback;
    for (int32_t i = 0; i < emitter->parameterCount; ++i)
        if (emitter->parameterKeys[i] == name) return emitter->parameterValues[i];
    return fallback;
}

int32_t RunningCount() {
    const std::lock_guard hold(g_lock);
    int32_t count = 0;
    // running is 0 or 1, so the sum is the count.
    for (const Emitter& emitter : g_emitters) count += emitter.running;
    return count;
}

uint64_t StartedCount() {
    const std::lock_guard hold(g_lock);
    return g_started;
}

uint64_t ParameterSets() {
    const std::lock_guard hold(g_lock);
    return g_parameterSets;
}

void ResetForTests() {
    const std::lock_guard hold(g_lock);
    // g_nextGeneration runs on, so a handle from before the reset cannot match a new emitter in
    // its slot.
    for (Emitter& emitter : g_emitters) emitter = Emitter{};
    g_started = 0;
    g_parameterSets = 0;
}

}  // namespace EmitterService
