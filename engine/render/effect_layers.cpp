/*
 * Keeps in process globals what the effect layers, effect state, screen value and float parameters
 * were set to, so callers can read it back. The service setters here ignore the service pointer
 * they get and write one shared set of layers, which GetEffectLayers also hands out directly. The
 * parameters sit behind a mutex and the frame callbacks in atomics; the other values are plain
 * globals.
 */
#include "engine/render/effect_layers.h"

#include <atomic>
#include <mutex>

#include "engine/render/effect_service.h"

namespace {

constexpr int32_t kParameterCapacity = 64;

EffectLayers g_layers;
bool g_stateEnabled = false;
EffectStateAnswer g_state{};
uint8_t g_appDisable = 0;
float g_screenValue = 0.0f;

// An unsorted table searched from the front; entries at `count` and beyond are leftovers and are
// not read.
struct Parameters {
    std::mutex mutex;
    uint64_t keys[kParameterCapacity] = {};
    float values[kParameterCapacity] = {};
    int32_t count = 0;
};
Parameters g_parameters;

std::atomic<EffectFrameCallback> g_update{nullptr};
std::atomic<EffectFrameCallback> g_companion{nullptr};

bool InRange(int32_t slot) {
    return slot >= 0 && slot < EffectLayers::kSlotCount;
}

}  // namespace

EffectLayers* GetEffectLayers() {
    return &g_layers;
}

// Assigns in place, so pointers from GetEffectLayers stay valid; the layer scalars return to 1,
// not 0.
void ResetEffectLayers() {
    g_layers = EffectLayers{};
}

// Name 0 is ruled out first because levelName starts as 0 and would otherwise match it.
float EffectService::GetLevel(const EffectService*, uint64_t name) {
    return name != 0 && name == g_layers.levelName ? g_layers.level : 0.0f;
}

bool EffectService::IsOverridden(const EffectService*) {
    return g_layers.overridden;
}

void EffectService::SetLayer(EffectService*, int32_t slot, int32_t layer, const EffectLayerParams& params) {
    if (!InRange(slot) || layer < 0 || layer >= EffectLayers::kLayerCount) return;
    g_layers.slots[slot].layers[layer] = params;
}

void EffectService::SetOverride(EffectService*, int32_t slot, const EffectLayerParams& params) {
    if (InRange(slot)) g_layers.slots[slot].override = params;
}

void EffectService::SetLayerScalar(EffectService*, int32_t slot, float value) {
    if (InRange(slot)) g_layers.slots[slot].layerScalar = value;
}

// The setters write straight into the layers, so nothing waits for a commit; it is just counted.
void EffectService::Commit(EffectService*, int32_t) {
    ++g_layers.commits;
}

void EffectState::SetEnabled(bool enabled) {
    g_stateEnabled = enabled;
}

bool EffectState::IsEnabled() {
    return g_stateEnabled;
}

// A disabled state reports nothing (state 0).
EffectStateAnswer* EffectState::Query(EffectStateAnswer* out) {
    *out = g_stateEnabled ? g_state : EffectStateAnswer{0, 0.0f};
    return out;
}

// Kept even while the state is disabled; Query reports it once the state is enabled.
void EffectState::Set(int32_t state, float value) {
    g_state = {state, value};
}

uint8_t& EffectState::AppDisableFlag() {
    return g_appDisable;
}

void EffectState::Reset() {
    g_stateEnabled = false;
    g_state = {};
    g_appDisable = 0;
}

float Engine::GetScreenValue() {
    return g_screenValue;
}

void Engine::SetScreenValue(float value) {
    g_screenValue = value;
}

float GlobalParameter::GetFloat(uint64_t key) {
    std::lock_guard hold(g_parameters.mutex);
    for (int32_t i = 0; i < g_parameters.count; ++i)
        if (g_parameters.keys[i] == key) return g_parameters.values[i];
    return 0.0f;
}

bool GlobalParameter::SetFloat(uint64_t key, float value) {
    std::lock_guard hold(g_parameters.mutex);
    for (int32_t i = 0; i < g_parameters.count; ++i) {
        if (g_parameters.keys[i] != key) continue;
        g_parameters.values[i] = value;
        return true;
    }
    // Reached for a new key alone: with 64 keys stored, a known key can still be updated, but a
    // 65th is refused.
    if (g_parameters.count >= kParameterCapacity) return false;
    g_parameters.keys[g_parameters.count] = key;
    g_parameters.values[g_parameters.count++] = value;
    return true;
}

void GlobalParameter::Reset() {
    std::lock_guard hold(g_parameters.mutex);
    g_parameters.count = 0;
}

void RegisterEffectFrameCallbacks(EffectFrameCallback update, EffectFrameCallback companion) {
    g_update.store(update);
    g_companion.store(companion);
}

void RunEffectFrameCallbacks() {
    // Each pointer is loaded once into a local, so the null test and the call use the same value
    // even if another thread registers in between.
    if (EffectFrameCallback update = g_update.load()) update();
    if (EffectFrameCallback companion = g_companion.load()) companion();
}
