/*
 * Holds one fixed-size layer stack per entity in a process-wide table and edits its layers by key
 * or index. Stacks are created on first request and live until they are forgotten. The table's
 * mutex guards only lookup, creation and erasure, so callers that share a stack must order their
 * own edits to it. Edits here only record state: stopping a layer marks it and leaves it in place.
 */
#include "engine/animation/layer_stack.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

struct StackTable {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, std::unique_ptr<LayerStack>> stacks;
};

StackTable& Table() {
    // Allocated once and never destroyed, so calls made during static destruction still find a
    // live table.
    static StackTable* const table = new StackTable;
    return *table;
}

}  // namespace

AnimLayer* LayerStack::FindLayer(LayerStack* stack, uint64_t key) {
    for (int32_t i = 0; i < stack->count; ++i)
        if (stack->layers[i].key == key) return &stack->layers[i];
    return nullptr;
}

bool LayerStack::SetLayer(LayerStack* stack, int32_t index, const LayerRecord& record) {
    // An index equal to count appends, so gaps cannot arise. With 3 layers, 3 is accepted and 4
    // refused; with 16, index 16 fails the last test.
    if (index < 0 || index > stack->count || index >= kMaxLayers) return false;
    if (index == stack->count) stack->layers[stack->count++] = AnimLayer{0, 0.0f, 0.0f, {}, 0, {}};
    stack->layers[index].record = record;
    stack->layers[index].weight = record.weight;
    return true;
}

bool LayerStack::SetLayer(LayerStack* stack, uint64_t key, const LayerRecord& record) {
    AnimLayer* layer = FindLayer(stack, key);
    if (layer == nullptr) return false;
    // Threshold, stopping mark and towards entity stay as they were; Push is the call that resets
    // them.
    layer->record = record;
    layer->weight = record.weight;
    return true;
}

void LayerStack::ApplyControllerState(LayerStack* stack, const LayerRecord& record) {
    stack->applied = record;
    ++stack->applyCount;
}

int32_t LayerStack::Push(LayerStack* stack, uint64_t key, float weight, float threshold,
                         const LayerRecord& record) {
    AnimLayer* layer = FindLayer(stack, key);
    if (layer == nullptr) {
        if (stack->count >= kMaxLayers) return -1;
        layer = &stack->layers[stack->count++];
        layer->key = key;
    }
    // A refreshed layer keeps its index. The weight argument goes to the layer and may differ from
    // record.weight, which is stored beside it.
    layer->weight = weight;
    layer->threshold = threshold;
    layer->record = record;
    // Pushing a stopping layer again revives it, and an earlier towards entity is dropped;
    // PushTowards therefore sets its own after the push.
    layer->stopping = 0;
    layer->towards.Clear();
    return static_cast<int32_t>(layer - stack->layers);
}

int32_t LayerStack::PushTowards(LayerStack* stack, uint64_t key, float weight, float threshold,
                                const LayerRecord& record, const WorldEntity* towards) {
    const int32_t index = Push(stack, key, weight, threshold, record);
    if (index >= 0 && towards != nullptr) stack->layers[index].towards = EntityHandle::FromEntity(towards);
    return index;
}

bool LayerStack::Stop(LayerStack* stack, uint64_t key, float blend) {
    AnimLayer* layer = FindLayer(stack, key);
    if (layer == nullptr) return false;
    layer->stopping = 1;
    if (blend >= 0.0f) layer->record.blendTime = blend;
    return true;
}

namespace Entity {

LayerStack* GetLayerStack(const WorldEntity* entity) {
    if (entity == nullptr) return nullptr;
    StackTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    std::unique_ptr<LayerStack>& stack = table.stacks[entity];
    // The map holds pointers, so a returned stack keeps its address when the table rehashes. It
    // dangles once ForgetLayerStack erases the entity.
    if (stack == nullptr) stack = std::make_unique<LayerStack>(LayerStack{});
    return stack.get();
}

void ForgetLayerStack(const WorldEntity* entity) {
    StackTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    table.stacks.erase(entity);
}

}  // namespace Entity
