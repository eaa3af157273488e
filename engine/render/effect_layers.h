#pragma once

// The screen layers of the effect service (service 11) as a caller can observe them: two
// output slots, each with two layers, an override and a layer scalar, and the commits made;
// the engine's effect state, its screen value and its float parameters by key; and the
// per-frame callback pair the game registers, run by the service's frame step.

#include <cstdint>

// The engine's four-word effect parameter record: a kind or flag word and three floats.
// (The lighting devices' `EffectParams` is another record.)
struct EffectLayerParams {
    uint32_t kind;
    float values[3];

    friend bool operator==(const EffectLayerParams&, const EffectLayerParams&) = default;
};

struct EffectLayerSlot {
    EffectLayerParams layers[2];
    EffectLayerParams override;
    float layerScalar = 1.0f;
};

struct EffectLayers {
    static constexpr int32_t kSlotCount = 2;
    static constexpr int32_t kLayerCount = 2;

    EffectLayerSlot slots[kSlotCount];
    // The service reports an override while this is set.
    bool overridden = false;
    // One named level the service reports; other names read 0.
    uint64_t levelName = 0;
    float level = 0.0f;
    uint64_t commits = 0;
};

// The layers of the one effect service of the process (EffectService::SetLayer and the
// rest write them); Reset empties them.
EffectLayers* GetEffectLayers();
void ResetEffectLayers();

struct EffectStateAnswer {
    int32_t state;  // 0 to 3
    float value;
};

namespace EffectState {
void SetEnabled(bool enabled);
bool IsEnabled();
EffectStateAnswer* Query(EffectStateAnswer* out);
// What the state reports from now on (a test or the engine's effect sets it).
void Set(int32_t state, float value);
// Service 0's byte that turns the effect state off.
uint8_t& AppDisableFlag();
void Reset();
}  // namespace EffectState

namespace Engine {
float GetScreenValue();
void SetScreenValue(float value);
}  // namespace Engine

namespace GlobalParameter {
// 0 for a key never set.
float GetFloat(uint64_t key);
// False when the table is full.
bool SetFloat(uint64_t key, float value);
void Reset();
}  // namespace GlobalParameter

using EffectFrameCallback = void (*)();
// The game's per-frame callback and its companion; null clears them.
void RegisterEffectFrameCallbacks(EffectFrameCallback update, EffectFrameCallback companion);
// The service's frame step calls both, the update first.
void RunEffectFrameCallbacks();
