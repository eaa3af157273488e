#pragma once

// The layer set of an entity's animation graph as the game reads it: layers with a flag word
// and a pose record that can carry two 64-bit pose tags, a current layer, a primary layer,
// and the graph's own record of the tags.

#include <cstdint>

struct PoseTagRecord {
    uint8_t tagged;
    uint64_t tags[2];
};

struct AnimationLayer {
    static constexpr uint32_t kHoldAnchor = 1u << 8;  // flags: the layer holds its anchor
    static constexpr uint32_t kKeepsUpright = 1u << 10;

    uint32_t flags;
    PoseTagRecord pose;
};

struct AnimationLayerSet {
    static constexpr int32_t kMaxLayers = 8;

    AnimationLayer* layers[kMaxLayers];
    int32_t count;
    int32_t current;       // -1: none
    int32_t primary;       // -1: none
    PoseTagRecord record;  // the graph's record of the tags of its primary layer

    // The layer at `index`, or null.
    static AnimationLayer* At(const AnimationLayerSet* set, int32_t index);
    static AnimationLayer* Current(const AnimationLayerSet* set) { return At(set, set->current); }
};
