#include "app/frame/frame_record.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/frame.h"
#include "engine/simulation.h"

namespace {

// Clamp written with comparisons that send a NaN to 0 rather than into the byte conversion.
uint8_t ColorComponentToByte(float x) {
    float v = x > 0.0f ? x : 0.0f;
    v = v < kColorUnit ? v : kColorUnit;
    return static_cast<uint8_t>(v * kColorByteScale);
}

}  // namespace

uint8_t* ColorToRGBA8(uint8_t* out, const float* colour) {
    const uint8_t alpha = ColorComponentToByte(colour[3]);
    const uint8_t red = ColorComponentToByte(colour[0]);
    const uint8_t green = ColorComponentToByte(colour[1]);
    const uint8_t blue = ColorComponentToByte(colour[2]);
    out[0] = red;
    out[1] = green;
    out[2] = blue;
    out[3] = alpha;
    return out;
}

SettingsWithTransform* SettingsWithTransform::Init(SettingsWithTransform* record) {
    std::memset(static_cast<void*>(record), 0, sizeof(*record));
    record->spawnRange = 200.0f;
    record->spawnLimit = -1.0f;
    record->spawnScale = 1.0f;
    Transform::InitIdentity(&record->spawnTransform);
    record->spawnIndex = -1;
    return record;
}

HazardRecord* HazardRecord::Init(HazardRecord* record) {
    static constexpr float kParameters[kParameterCount] = {5.0f, 1.0f, 8.0f, 3.0f, 0.3f, 1.0f, -1.0f};
    std::memset(static_cast<void*>(record), 0, sizeof(*record));
    record->weights[0] = 1.0f;
    record->enabled = 1;
    std::copy(std::begin(kParameters), std::end(kParameters), record->parameters);
    return record;
}

void ResetRenderWorker(RenderWorkerState* state) {
    state->endMarker = -1;
    for (int32_t& marker : state->markers) marker = -1;
    state->useFields[0] = 0;
    state->useFields[1] = 0;
    state->link = nullptr;
    state->firstWord = 0;
    state->useCount += 1;
    for (RenderWorkerState::Slot& slot : state->slots) {
        slot.flag = 0;
        slot.generation += 1;
    }
}

uint32_t ClampU32(uint32_t value, uint32_t low, uint32_t high) {
    return std::min(std::max(value, low), high);
}

void BitsetAndNot(uint64_t* out, const uint64_t* a, const uint64_t* b) {
    for (int32_t i = 0; i < kBitsetWords; ++i) out[i] = a[i] & ~b[i];
}

void SetLowHalfSentinel(uint32_t* out) {
    *out = 0xffff0000u;
}

float TicksToSecondsAlt(uint64_t ticks) {
    const uint64_t frequency = GetTickFrequencyAlt();
    const uint64_t whole = ticks / frequency;
    const uint64_t remainder = ticks - whole * frequency;
    return static_cast<float>(remainder) / static_cast<float>(frequency) + static_cast<float>(whole);
}

void CopyStateWords(uint16_t* out) {
    out[0] = EngineStateWords[0];
    out[1] = EngineStateWords[1];
}

void ScopedNamedLock::Unlock(ScopedNamedLock* guard) {
    if (guard->mutex == nullptr) return;
    Mutex::Unlock(guard->mutex);
    guard->mutex = nullptr;
}

void WalkSetDifference(Simulation* simulation, void (*callback)(uint32_t, void*), void* context) {
    static_assert(kBitsetWords == kSimulationSetWords);
    uint64_t set[kBitsetWords];
    BitsetAndNot(set, simulation->objectSets[1], simulation->objectSets[0]);
    BitsetAndNot(set, set, simulation->objectSets[2]);
    Simulation::WalkSetMembers(set, callback, context);
}
