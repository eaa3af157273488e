#pragma once

// The nodes an animation graph makes from its data by type hash: every node type registers
// with the type registry under one of the two bases below, and the graph builds a node by its
// hash in memory it is given (or allocates it). A node knows its owner entity and, when the
// graph gives it one, the output record it writes.

#include <cstdint>

#include "engine/memory/memory.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

constexpr uint64_t kGraphNodeTypeHash = 0xf3a00bb5de301401;
constexpr uint64_t kGraphEffectTypeHash = 0x12191e24e2d8c80a;

// What an activation answers: code 0 on success, 1 or more a failure, with its detail.
struct GraphNodeResult {
    int32_t code = 0;
    void* pointer = nullptr;
};

// What the graph's data hands a node at activation.
struct GraphNodeParams {
    uint64_t carrierName = 0;  // the carrier a seat node follows, by name
    int32_t seatValue = 0;
    int32_t mode = 0;
    uint64_t boneName = 0;
    const WorldEntity* target = nullptr;
    float duration = 0.0f;
};

// A graph output a node places: its name, transform, progress value and whether it plays.
struct GraphOutput {
    uint64_t name = 0;
    Transform transform;
    float progress = 0.0f;
    uint8_t active = 0;

    static bool IsActive(const GraphOutput* output) { return output->active != 0; }
    static void SetTransform(GraphOutput* output, const Transform& transform) {
        output->transform = transform;
    }
};

class GraphNode {
public:
    static constexpr size_t kAlignment = 16;

    virtual ~GraphNode() = default;
    // Nodes live in engine memory; placement stays for the graph's own storage.
    static void* operator new(size_t size) { return MemAllocAligned(size, kAlignment); }
    static void* operator new(size_t, void* place) { return place; }
    static void operator delete(void* block, size_t size) { MemFreeAligned(block, size, kAlignment); }
    static void operator delete(void*, void*) {}
    // The base activation: a node without an owner fails with code 1.
    virtual void OnActivate(GraphNodeResult* result, const GraphNodeParams* params, int32_t a);
    static void Activate(GraphNode* node, GraphNodeResult* result, const GraphNodeParams* params, int32_t a);
    static WorldEntity* GetOwner(const GraphNode* node) { return node->owner.Resolve(); }
    static GraphOutput* GetOutput(GraphNode* node) { return node->output; }
    // After the engine moved the node: pointers into [oldBegin, oldEnd) move by delta.
    virtual void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd);

    static ClassDescriptor* Descriptor();

    EntityHandle owner;
    GraphOutput* output = nullptr;  // not owned
};

// A node that works on its owner's pose each frame and ends itself once released.
class GraphEffectBase : public GraphNode {
public:
    static ClassDescriptor* Descriptor();
    static void Release(GraphEffectBase* effect) { effect->released = 1; }
    static bool IsReleased(const GraphEffectBase* effect) { return effect->released != 0; }

    uint8_t released = 0;
};

namespace NodeGraph {
// The node of the registered type built for the owner (in place when given); null for an
// unknown type or a failed build.
GraphNode* CreateNode(uint64_t typeHash, const WorldEntity* owner, void* place = nullptr);
}  // namespace NodeGraph
