#pragma once

// An entity's animation layer stack: layers bottom to top, each under a key, with its
// weight, the weight below which it counts as not yet up, its blend time and the controller
// state last applied to it. Keyed pushes put a layer on top, or refresh the one already
// under the key; a stop fades it out.

#include <cstdint>

#include "engine/world/entity.h"

// What a caller sets on a layer: weights 0, scales 1 and ids -1 are the neutral layer.
struct LayerRecord {
    float weight = 0.0f;
    float scale = 1.0f;
    int32_t id = -1;
    float blendTime = -1.0f;  // negative: the layer's own
    float blends[2] = {-1.0f, -1.0f};
    uint8_t modes[2] = {};
};

struct AnimLayer {
    uint64_t key;
    float weight;
    float threshold;
    LayerRecord record;
    uint8_t stopping;
    EntityHandle towards;  // the entity the layer turns its owner towards; empty for none
};

struct LayerStack {
    static constexpr int32_t kMaxLayers = 16;

    AnimLayer layers[kMaxLayers];
    int32_t count;
    LayerRecord applied;  // the controller state applied to the whole stack last
    uint32_t applyCount;

    // The layer under the key, or null.
    static AnimLayer* FindLayer(LayerStack* stack, uint64_t key);
    // The index of the top layer; -1 while the stack is empty.
    static int32_t GetTop(const LayerStack* stack) { return stack->count - 1; }
    // The record of the layer at the index, which may be one above the top (a new unkeyed
    // layer); false for any other index.
    static bool SetLayer(LayerStack* stack, int32_t index, const LayerRecord& record);
    // The layer under the key takes the record.
    static bool SetLayer(LayerStack* stack, uint64_t key, const LayerRecord& record);
    static void ApplyControllerState(LayerStack* stack, const LayerRecord& record);
    // Puts the layer on top, or refreshes the layer already under the key; -1 when full.
    static int32_t Push(LayerStack* stack, uint64_t key, float weight, float threshold,
                        const LayerRecord& record);
    // The same push, with the layer turning its owner towards the entity.
    static int32_t PushTowards(LayerStack* stack, uint64_t key, float weight, float threshold,
                               const LayerRecord& record, const WorldEntity* towards);
    // Starts fading the keyed layer out with the blend (negative: its own); false without one.
    static bool Stop(LayerStack* stack, uint64_t key, float blend);
};

namespace Entity {
// The entity's layer stack, made empty on first use; null for a null entity.
LayerStack* GetLayerStack(const WorldEntity* entity);
void ForgetLayerStack(const WorldEntity* entity);
}  // namespace Entity
