#pragma once

// The per-frame driver of the effect service's screen layers. Each frame one of four sources
// takes layer 0 (an override the service reports, a fade, the global intensity, the named
// level, first match wins), keeps the helper entity its source needs, resets the layers of
// the sources that stopped, and sets layer 1 from the engine's effect state.

#include <cstdint>
#include <string>

#include "engine/core/name_hash.h"
#include "engine/data/named_ref.h"
#include "engine/world/entity.h"

namespace EffectLayerDriver {

constexpr uint64_t kIntensityParameter = 0x72649b9066eeff82;
constexpr uint64_t kSettingsName = 0x69aa8b59307e62d1;
constexpr uint64_t kOverrideHelperType = 0x6f1e26e4bfb50165;
constexpr uint64_t kIntensityHelperType = HashName64("screen effect intensity helper");
constexpr uint64_t kIntensityMessage = 0x118de5aa8a51b44e;
// The level of the effect service the level source follows.
constexpr uint64_t kLevelName = HashName64("screen effect level");

struct HeldHelper {
    EntityHandle handle;
    uint8_t held;
};

// Which source set what in the previous frame, the helpers, and what was read this frame.
struct DriverState {
    uint8_t overrideActive;
    uint8_t fadeSourceActive;
    uint8_t intensitySourceActive;
    uint8_t levelSourceActive;
    // Set by other code: its layers are reset (and the flag cleared) on the next update.
    uint8_t externalSourceActive;
    uint8_t layer1Active;
    uint8_t lastOverrideSet;
    HeldHelper overrideHelper;
    HeldHelper intensityHelper;
    float lastScreenValue;
    float intensity;
    // Positive values put the fade source in charge.
    float fadeLevel;
    NamedRef settingsRef;
    uint8_t settingsBuilt;
    int32_t intensityMessageValue;
    // What the run did: updates, and the frames each source held layer 0 or the effect state
    // set layer 1.
    uint64_t updates;
    uint64_t sourceFrames[4];  // override, fade, intensity, level
    uint64_t layerOneFrames;
    // Helpers spawned (override, intensity) and intensity messages sent to a live helper.
    uint64_t helpersSpawned[2];
    uint64_t intensityMessages;
};

DriverState* GetState();
// Releases the helpers and starts the state afresh.
void Reset();

// The per-frame callback GameMain registers, and its companion, which does nothing.
void Update();
void Companion();

// The run's line (without its name): updates, commits, the frames of each source, the helpers
// spawned and the intensity messages sent.
std::string Describe();

}  // namespace EffectLayerDriver
