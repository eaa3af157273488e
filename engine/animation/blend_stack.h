#pragma once

// The layered blend stack of an animation graph: layers of entries, each entry an animation
// key with two weights, a flag word and the id of the handler that may adjust its value. The
// engine also answers which keys it leaves out of a blend and what weight an entry plays at.

#include <cstdint>

class WorldEntity;

struct BlendStackEntry {
    static constexpr uint64_t kFullWeightFlag = uint64_t{1} << 48;

    float firstWeight = 1.0f;
    float secondWeight = 1.0f;
    uint64_t animationKey = 0;
    uint64_t flags = 0;
    uint32_t handlerId = 0;
};

struct BlendStackLayer {
    static constexpr int32_t kMaxEntries = 8;

    uint16_t count = 0;
    float weights[3] = {1.0f, 1.0f, 1.0f};
    BlendStackEntry entries[kMaxEntries];
};

struct BlendStack {
    static constexpr int32_t kMaxLayers = 4;

    int32_t layerCount = 0;
    BlendStackLayer layers[kMaxLayers];

    // False when the stack or the layer is full.
    static bool AddLayer(BlendStack* stack, float w0, float w1, float w2);
    static bool AddEntry(BlendStack* stack, const BlendStackEntry& entry);

    // The engine leaves these keys out of every blend (tests and data name them).
    static bool IsKeyExcluded(uint64_t key);
    static void ExcludeKey(uint64_t key);
    static void ResetExcludedKeys();
    // The weight the engine plays the entry at for the entity: its first weight, clamped to
    // [0, 1].
    static float ComputeEntryWeight(const BlendStackEntry& entry, const WorldEntity* entity);
};
