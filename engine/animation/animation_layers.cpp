/*
 * Looks up a layer by index, giving null for -1 or an index past the count or the array.
 */
#include "engine/animation/animation_layers.h"

AnimationLayer* AnimationLayerSet::At(const AnimationLayerSet* set, int32_t index) {
    if (set == nullptr || index < 0 || index >= set->count || index >= kMaxLayers) return nullptr;
    return set->layers[index];
}
