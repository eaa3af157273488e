#pragma once

// Graph action nodes: the engine component that plays one action node of an entity's
// animation graph (started from a node record, kept running by its steps, ended by its
// owner), the graph's nodes with their flag words, data blocks and limb targets, and the
// layered evaluation that folds a value over the graph's nodes.

#include <cstdint>

#include "engine/world/transform.h"

class WorldEntity;
struct AnimGraph;

// A node of an entity's animation graph as action nodes reach it.
struct GraphNode {
    static constexpr int32_t kDataSize = 400;
    static constexpr int32_t kPreparedMark = 201;  // data byte: the node was prepared

    uint32_t id;
    uint64_t name;
    uint64_t flags;
    uint32_t flagWrites;
    uint8_t data[kDataSize];
    uint8_t hasData;
    uint32_t dataWrites;
    int32_t layer;  // the graph layer whose weight folds the node's value
    float weight;
    // The limb targets a query answers: bit i of the mask for limb target i, two vectors each.
    uint32_t limbMask;
    Vec4 limbTargets[2][2];

    static void SetFlags(GraphNode* node, uint64_t flags);
    // The node's data block, or null while it has none.
    static const uint8_t* GetData(const GraphNode* node) { return node->hasData != 0 ? node->data : nullptr; }
    // Stores a copy of the block as the node's data.
    static void SetData(GraphNode* node, const uint8_t* block);
    // Fills out with the limb targets and answers their mask (0: none).
    static uint32_t GetLimbTargets(const GraphNode* node, const uint64_t query[2], int32_t count,
                                   Vec4 out[2][2]);
};

namespace ActionGraph {
// A node of the graph under the id; the node already under it when there is one.
GraphNode* AddNode(const AnimGraph* graph, uint32_t id, uint64_t name);
GraphNode* FindNodeById(const AnimGraph* graph, uint32_t id);
// The node the id names as a target of limb queries: the node itself here.
GraphNode* FindTargetNodeById(const AnimGraph* graph, uint32_t id);
void Forget(const AnimGraph* graph);
}  // namespace ActionGraph

// The state names the engine treats as special: an action node ending in one reports its end.
namespace AnimStateNames {
bool IsSpecial(uint64_t name);
void MarkSpecial(uint64_t name);
void Reset();
}  // namespace AnimStateNames

// What EvaluateLayeredValue asks of its evaluator for each node.
class LayeredValueEvaluator {
public:
    virtual ~LayeredValueEvaluator() = default;
    virtual bool Accept(const GraphNode* node, float* value) = 0;
    virtual float Combine(float accumulated, float value, float weight) = 0;
    virtual void Notify(const GraphNode* /*node*/, float /*value*/) {}
};

// Walks the graph's layers last to first and each layer's nodes last to first: each accepted
// node's value folds into its layer with the node's weight, each layer's into the total with
// the layer's weight (1 without a graph layer of that index).
float EvaluateLayeredValue(LayeredValueEvaluator* evaluator, const AnimGraph* graph, float start);

// The record an action node starts from.
struct ActionNodeRecord {
    uint64_t key;
    float blendTime;
    float sampleTime;
    int32_t placementKind;
    uint64_t suffixRef;
    uint8_t flagsA;
    uint8_t flagsB;
    uint8_t flagsC;
    uint8_t alternate;  // what the owner's alternate-key test answers for the record
    float duration;     // seconds the node runs; 0 runs until it is ended

    static bool UsesAlternateKey(const ActionNodeRecord* record, const WorldEntity* /*owner*/) {
        return record->alternate != 0;
    }
};

// A placement an action node starts at: the object its link resolves to and its transform.
struct ActionNodePlacement {
    const void* linkObject;
    Transform transform;
};

class GraphActionComponent {
public:
    virtual ~GraphActionComponent() = default;

    // The owner, the name of the graph the component drives, and its side and mode.
    static void Construct(GraphActionComponent* component, WorldEntity* owner, uint64_t graphName,
                          uint8_t side, uint8_t mode);
    static void Destroy(GraphActionComponent* component);
    WorldEntity* GetOwnerEntity() const { return owner; }
    // The owner's graph (every name reaches the owner's one graph here); null without one.
    AnimGraph* GetGraph() const;

    // Starts the node of the record: it runs from now; false without a graph.
    virtual bool Start(const ActionNodeRecord* record, int32_t a, int32_t b,
                       const ActionNodePlacement* placement, int32_t p);
    // One frame of the running node: true while it still runs. A node with a duration ends
    // when it has run that long, and its end is reported through Finish.
    virtual bool Step(int32_t a, int32_t b, int32_t c);
    bool IsRunning() const { return running != 0; }
    virtual void Prepare(const ActionNodeRecord* record, const uint8_t value[16]);
    virtual void Finish() {}
    void Relocate(intptr_t /*delta*/, uintptr_t /*oldLow*/, uintptr_t /*oldHigh*/) {}

    WorldEntity* owner;
    uint64_t graphName;
    uint8_t side;
    uint8_t modeFlag;
    int32_t kind;
    int32_t subKind;
    float blendIn;
    uint8_t blendMode;
    float transitionBlendOut;
    int32_t motionMode;
    uint8_t hasMotionMode;
    uint64_t runningNode;
    uint8_t pending;
    uint8_t enableFlags;  // bit 0: enabled
    uint8_t baseFlags;
    int32_t ownerSlot;
    uint64_t limbQuery[2];
    uint32_t nodeId;
    uint8_t running;
    float elapsed;
    float duration;
    uint32_t starts;
    uint32_t prepares;
    uint8_t prepared[16];
};
