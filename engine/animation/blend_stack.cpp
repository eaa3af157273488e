/*
 * Fills a blend stack in its fixed arrays and keeps a process-wide list of excluded keys. AddEntry
 * writes to the layer added last, so a layer's entries must go in before the next AddLayer call.
 * The excluded keys are shared through atomics instead of a lock: ExcludeKey fills slots in order,
 * and IsKeyExcluded scans the filled ones.
 */
#include "engine/animation/blend_stack.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr int32_t kMaxExcluded = 16;
std::atomic<uint64_t> g_excluded[kMaxExcluded];
std::atomic<int32_t> g_excludedCount{0};

}  // namespace

bool BlendStack::AddLayer(BlendStack* stack, float w0, float w1, float w2) {
    if (stack->layerCount >= kMaxLayers) return false;
    BlendStackLayer& layer = stack->layers[stack->layerCount++];
    layer = BlendStackLayer{};
    layer.weights[0] = w0;
    layer.weights[1] = w1;
    layer.weights[2] = w2;
    return true;
}

bool BlendStack::AddEntry(BlendStack* stack, const BlendStackEntry& entry) {
    if (stack->layerCount == 0) return false;
    BlendStackLayer& layer = stack->layers[stack->layerCount - 1];
    if (layer.count >= BlendStackLayer::kMaxEntries) return false;
    layer.entries[layer.count++] = entry;
    return true;
}

bool BlendStack::IsKeyExcluded(uint64_t key) {
    const int32_t count = std::min(g_excludedCount.load(std::memory_order_acquire), kMaxExcluded);
    for (int32_t i = 0; i < count; ++i)
        if (g_excluded[i].load(std::memory_order_relaxed) == key) return true;
    return false;
}

void BlendStack::ExcludeKey(uint64_t key) {
    const int32_t slot = g_excludedCount.load(std::memory_order_relaxed);
    if (slot >= kMaxExcluded || IsKeyExcluded(key)) return;
    // The key goes in before the count is raised with release order, so a reader that acquires the
    // new count also sees the key in its slot.
    g_excluded[slot].store(key, std::memory_order_relaxed);
    g_excludedCount.store(slot + 1, std::memory_order_release);
}

void BlendStack::ResetExcludedKeys() {
    g_excludedCount.store(0, std::memory_order_release);
}

float BlendStack::ComputeEntryWeight(const BlendStackEntry& entry, const WorldEntity* /*entity*/) {
    return std::clamp(entry.firstWeight, 0.0f, 1.0f);
}
