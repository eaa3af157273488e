/*
 * Keeps graph nodes and special state names in two process-wide tables, each behind its own mutex,
 * and times a started action node. AddNode fills the node table that the finders and
 * EvaluateLayeredValue read, keyed by the graph's address. A GraphActionComponent goes through
 * Start, then Step once a frame until it answers false; it takes the key and duration from the
 * record and does not touch the node table.
 */
#include "engine/animation/graph_action.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/core/time.h"
#include "engine/world/entity_state.h"

namespace {

// The inner map is ordered by id, which gives EvaluateLayeredValue its node order. Each node sits
// behind a unique_ptr, so its address holds while the maps grow.
struct NodeTable {
    std::mutex mutex;
    std::unordered_map<const AnimGraph*, std::map<uint32_t, std::unique_ptr<GraphNode>>> graphs;
};

NodeTable& Table() {
    // Never deleted, so the table can still be used while other statics are destroyed at exit.
    static NodeTable* const table = new NodeTable;
    return *table;
}

struct SpecialNames {
    std::mutex mutex;
    std::vector<uint64_t> names;
};

SpecialNames& Specials() {
    static SpecialNames* const names = new SpecialNames;
    return *names;
}

}  // namespace

namespace AnimStateNames {

bool IsSpecial(uint64_t name) {
    SpecialNames& specials = Specials();
    std::lock_guard<std::mutex> hold(specials.mutex);
    for (uint64_t special : specials.names)
        if (special == name) return true;
    return false;
}

void MarkSpecial(uint64_t name) {
    // IsSpecial takes the same non-recursive mutex, so this check has to end before the lock below
    // is taken; calling it under that lock would deadlock.
    if (IsSpecial(name)) return;
    SpecialNames& specials = Specials();
    std::lock_guard<std::mutex> hold(specials.mutex);
    specials.names.push_back(name);
}

void Reset() {
    SpecialNames& specials = Specials();
    std::lock_guard<std::mutex> hold(specials.mutex);
    specials.names.clear();
}

}  // namespace AnimStateNames

void GraphNode::SetFlags(GraphNode* node, uint64_t flags) {
    // Replaces the whole word; a caller that wants to keep other bits must pass them in again.
    node->flags = flags;
    ++node->flagWrites;
}

void GraphNode::SetData(GraphNode* node, const uint8_t* block) {
    // Reads exactly kDataSize (400) bytes, so a shorter block would be overread.
    std::memcpy(node->data, block, kDataSize);
    node->hasData = 1;
    ++node->dataWrites;
}

uint32_t GraphNode::GetLimbTargets(const GraphNode* node, const uint64_t /*query*/[2], int32_t count,
                                   Vec4 out[2][2]) {
    for (int32_t i = 0; i < 2 && i < count; ++i) {
        out[i][0] = node->limbTargets[i][0];
        out[i][1] = node->limbTargets[i][1];
    }
    // The targets are copied whether or not their bits are set, so the mask decides which ones
    // count. With limbMask 3, a count of 1 answers 1 and a count of 2 answers 3.
    return count >= 2 ? node->limbMask & 3u : node->limbMask & 1u;
}

namespace ActionGraph {

GraphNode* AddNode(const AnimGraph* graph, uint32_t id, uint64_t name) {
    NodeTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    std::unique_ptr<GraphNode>& node = table.graphs[graph][id];
    // An id already in use keeps its node untouched and the new name is ignored. make_unique
    // zeroes a fresh node, so only the fields that start non-zero are set here.
    if (node == nullptr) {
        node = std::make_unique<GraphNode>();
        node->id = id;
        node->name = name;
        node->weight = 1.0f;
    }
    return node.get();
}

GraphNode* FindNodeById(const AnimGraph* graph, uint32_t id) {
    NodeTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    const auto found = table.graphs.find(graph);
    if (found == table.graphs.end()) return nullptr;
    const auto node = found->second.find(id);
    return node != found->second.end() ? node->second.get() : nullptr;
}

GraphNode* FindTargetNodeById(const AnimGraph* graph, uint32_t id) {
    return FindNodeById(graph, id);
}

void Forget(const AnimGraph* graph) {
    NodeTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    // Destroys the graph's nodes, so pointers handed out by AddNode or the finders dangle
    // afterwards.
    table.graphs.erase(graph);
}

}  // namespace ActionGraph

// With a Combine that blends linearly, start 0 and one node of value 10 and weight 0.5 in a layer
// of weight 0.5, the layer gives 5 and the total 2.5.
float EvaluateLayeredValue(LayeredValueEvaluator* evaluator, const AnimGraph* graph, float start) {
    if (graph == nullptr) return start;
    std::map<int32_t, std::vector<const GraphNode*>> layers;
    {
        NodeTable& table = Table();
        std::lock_guard<std::mutex> hold(table.mutex);
        const auto found = table.graphs.find(graph);
        if (found == table.graphs.end()) return start;
        // Only the pointers are gathered under the lock. The evaluator's callbacks run without it
        // and may call ActionGraph themselves, but the graph must not be forgotten before the walk
        // ends.
        for (const auto& [id, node] : found->second) layers[node->layer].push_back(node.get());
    }
    float total = start;
    for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
        // Each layer folds from start, not from the running total. A layer whose nodes are all
        // refused therefore still folds start into the total.
        float result = start;
        for (auto node = layer->second.rbegin(); node != layer->second.rend(); ++node) {
            float value = 0.0f;
            if (!evaluator->Accept(*node, &value)) continue;
            evaluator->Notify(*node, value);
            result = evaluator->Combine(result, value, (*node)->weight);
        }
        const int32_t index = layer->first;
        const bool hasLayer = index >= 0 && index < graph->layerCount && index < AnimGraph::kMaxLayers &&
                              graph->layers[index] != nullptr;
        total = evaluator->Combine(total, result, hasLayer ? graph->layers[index]->weight : 1.0f);
    }
    return total;
}

void GraphActionComponent::Construct(GraphActionComponent* component, WorldEntity* owner, uint64_t graphName,
                                     uint8_t side, uint8_t mode) {
    component->owner = owner;
    component->graphName = graphName;
    component->side = side;
    component->modeFlag = mode;
    component->enableFlags = 1;
    component->ownerSlot = -1;
}

void GraphActionComponent::Destroy(GraphActionComponent* component) {
    // Stops the node without calling Finish and frees nothing.
    component->running = 0;
    component->runningNode = 0;
}

AnimGraph* GraphActionComponent::GetGraph() const {
    AnimationComponent* animation = owner != nullptr ? Entity::GetAnimationComponent(owner) : nullptr;
    return animation != nullptr ? AnimationComponent::GetGraph(animation) : nullptr;
}

bool GraphActionComponent::Start(const ActionNodeRecord* record, int32_t /*a*/, int32_t /*b*/,
                                 const ActionNodePlacement* /*placement*/, int32_t /*p*/) {
    // A refused start changes nothing, so a node already running goes on. An accepted one replaces
    // that node without a call to Finish.
    if (record == nullptr || GetGraph() == nullptr) return false;
    runningNode = record->key;
    running = 1;
    elapsed = 0.0f;
    duration = record->duration;
    pending = 0;
    ++starts;
    return true;
}

bool GraphActionComponent::Step(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) {
    if (running == 0) return false;
    elapsed += GetFrameDeltaTime();
    // With a duration of 0.5 and frames of 0.2, the calls reach 0.2, 0.4 and 0.6, and the third
    // one ends the node.
    if (duration <= 0.0f || elapsed < duration) return true;
    // Cleared before Finish, so an override sees the component as stopped and can start another
    // node; this Step still answers false.
    running = 0;
    Finish();
    return false;
}

void GraphActionComponent::Prepare(const ActionNodeRecord* /*record*/, const uint8_t value[16]) {
    std::memcpy(prepared, value, sizeof(prepared));
    ++prepares;
}
