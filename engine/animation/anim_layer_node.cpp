/*
 * Keeps each component's layer nodes in one shared table and runs their weight fades. Play picks
 * or adds a node, hands it the clip and starts a fade through SetFloat; AdvanceAll then moves each
 * node's weight towards its target. Node 0 is the base layer that plain plays reuse, and layered
 * plays take the nodes after it. The table's mutex covers lookups and the whole of AdvanceAll,
 * while node pointers are handed out and changed without it, and stay valid until Forget or Reset.
 */
#include "engine/animation/anim_layer_node.h"

#include "engine/animation/anim_play_request.h"

#include <bit>
#include <mutex>
#include <unordered_map>

namespace {

struct ComponentLayers {
    // A fixed array inside the record: adding a node never moves the earlier ones, and an index
    // stays with its node.
    AnimLayerNode nodes[AnimLayers::kMaxNodes];
    int32_t count = 0;
    AnimSyncRecord sync;
};

struct LayerTable {
    std::mutex mutex;
    // Node-based, so a node found stays where it is while other components are added.
    std::unordered_map<const AnimationComponent*, ComponentLayers> owned;
};

LayerTable& Table() {
    static LayerTable* const table = new LayerTable;
    return *table;
}

}  // namespace

void AnimLayerNode::SetFloat(AnimLayerNode* node, float target, float blendTime, int32_t mode) {
    ++node->fades;
    // Asked again for the fade it runs, the node keeps running it rather than start over.
    if (node->fades > 1 && target == node->targetWeight && mode == node->fadeMode) return;
    node->targetWeight = target;
    node->blendTime = blendTime;
    node->fadeMode = mode;
    // Without a blend time the weight jumps now, not at the next Advance.
    if (blendTime <= 0.0f) node->weight = target;
}

int32_t AnimLayerNode::FirstFreeSlot(const AnimLayerNode* node) {
    if (node->occupancy == ~0ULL) return -1;
    // Counts the set bits from the lowest up, which is the place of the first clear one: occupancy
    // 0b1011 gives slot 2.
    return std::countr_one(node->occupancy);
}

bool AnimLayerNode::HasFreeSlot(const AnimLayerNode* node) {
    const int32_t slot = FirstFreeSlot(node);
    // The mask has 64 bits whatever slotCount is: with 2 slots, both taken, the first clear bit is
    // 2, which is out of range.
    return slot >= 0 && slot < node->slotCount;
}

bool AnimLayerNode::Request(AnimLayerNode* node, const ResourceRef& clip, const AnimLayerRequest& request) {
    if (clip.resource == nullptr || !HasFreeSlot(node)) return false;
    node->currentClip = clip.currentKey;
    node->lastRequest = request;
    ++node->requests;
    return true;
}

void AnimLayerNode::PlayDirect(AnimLayerNode* node, uint64_t state, const AnimLayerRequest& request,
                               uint64_t clip) {
    node->stateName = state;
    node->stateClip = clip;
    node->playedState = state;
    node->lastRequest = request;
    ++node->directPlays;
}

void AnimLayerNode::Advance(AnimLayerNode* node, float step) {
    if (node->weight == node->targetWeight) return;
    // With a step of 0 or more this also catches a blend time of 0, which must not reach the
    // division.
    if (node->blendTime <= step) {
        node->weight = node->targetWeight;
        return;
    }
    // The rest of the fade shrinks by the step; the weight covers the same share of the gap.
    const float share = step / node->blendTime;
    // From 0 to 1 over 0.4 with steps of 0.1, the shares 1/4, 1/3, 1/2 and then the rest give
    // 0.25, 0.5, 0.75 and 1, a straight line.
    node->weight += (node->targetWeight - node->weight) * share;
    node->blendTime -= step;
}

namespace AnimLayers {

AnimLayerNode* Find(const AnimationComponent* component, uint64_t name) {
    if (component == nullptr) return nullptr;
    LayerTable& table = Table();
    const std::lock_guard hold(table.mutex);
    const auto found = table.owned.find(component);
    if (found == table.owned.end()) return nullptr;
    for (int32_t i = 0; i < found->second.count; ++i)
        if (found->second.nodes[i].name == name) return &found->second.nodes[i];
    return nullptr;
}

AnimLayerNode* Add(const AnimationComponent* component, uint64_t name, int32_t kind) {
    // Find takes the mutex itself, so it runs before the lock below. An existing node comes back
    // with the kind it already had.
    if (AnimLayerNode* node = Find(component, name)) return node;
    if (component == nullptr) return nullptr;
    LayerTable& table = Table();
    const std::lock_guard hold(table.mutex);
    ComponentLayers& layers = table.owned[component];
    if (layers.count >= kMaxNodes) return nullptr;
    AnimLayerNode* node = &layers.nodes[layers.count++];
    *node = AnimLayerNode{};
    node->name = name;
    node->kind = kind;
    return node;
}

int32_t Count(const AnimationComponent* component) {
    LayerTable& table = Table();
    const std::lock_guard hold(table.mutex);
    const auto found = table.owned.find(component);
    return found != table.owned.end() ? found->second.count : 0;
}

AnimLayerNode* At(const AnimationComponent* component, int32_t index) {
    LayerTable& table = Table();
    const std::lock_guard hold(table.mutex);
    const auto found = table.owned.find(component);
    if (found == table.owned.end() || index < 0 || index >= found->second.count) return nullptr;
    return &found->second.nodes[index];
}

AnimLayerNode* Play(const AnimationComponent* component, const AnimPlayRequest& request) {
    if (component == nullptr || request.name == 0) return nullptr;
    AnimLayerNode* node = nullptr;
    if ((request.flags & kLayeredPlay) != 0) {
        // Starts past the base layer; a clip already on a layer is reused, so a repeated play does
        // not use up nodes.
        for (int32_t i = 1; i < Count(component) && node == nullptr; ++i) {
            AnimLayerNode* at = At(component, i);
            if (at->kind == AnimLayerNode::kClipNode && at->currentClip == request.name) node = at;
        }
        // The base layer is never taken by a layered play: a component without one gets it first.
        if (node == nullptr && Count(component) == 0) Add(component, 0, AnimLayerNode::kClipNode);
        if (node == nullptr) node = Add(component, request.name, AnimLayerNode::kClipNode);
    } else {
        node = Count(component) > 0 ? At(component, 0) : Add(component, 0, AnimLayerNode::kClipNode);
    }
    if (node == nullptr) return nullptr;
    node->currentClip = request.name;
    node->clipTime = request.values[1];
    // Asking again for weight 1 lets a running fade go on, so repeated plays do not restart it.
    AnimLayerNode::SetFloat(node, 1.0f, request.timing[0], 0);
    ++node->requests;
    return node;
}

AnimSyncRecord* GetSyncRecord(const AnimationComponent* component) {
    if (component == nullptr) return nullptr;
    LayerTable& table = Table();
    const std::lock_guard hold(table.mutex);
    // Creates the component's record if needed; it then has a sync record while its Count is still
    // 0.
    return &table.owned[component].sync;
}

void AdvanceAll(float step) {
    LayerTable& table = Table();
    const std::lock_guard hold(table.mutex);
    for (auto& [component, layers] : table.owned)
        for (int32_t i = 0; i < layers.count; ++i) AnimLayerNode::Advance(&layers.nodes[i], step);
}

void Forget(const AnimationComponent* component) {
    LayerTable& table = Table();
    const std::lock_guard hold(table.mutex);
    table.owned.erase(component);
}

int32_t CountPlaying(uint64_t clip) {
    LayerTable& table = Table();
    const std::lock_guard hold(table.mutex);
    int32_t n = 0;
    for (const auto& [component, layers] : table.owned) {
        for (int32_t i = 0; i < layers.count; ++i) {
            const AnimLayerNode& node = layers.nodes[i];
            const uint64_t playing =
                node.kind == AnimLayerNode::kClipNode ? node.currentClip : node.stateClip;
            // A clip of 0 counts each node that has something to play. Weight is not looked at, so
            // a faded-out node still counts.
            if (playing != 0 && (clip == 0 || playing == clip)) ++n;
        }
    }
    return n;
}

void Reset() {
    LayerTable& table = Table();
    const std::lock_guard hold(table.mutex);
    table.owned.clear();
}

}  // namespace AnimLayers
