#pragma once

// What the animation update hands the game while it applies root motion: the node that moves
// the entity (its data block with the heading it steers to, its flag words, its named vectors
// and its output transform), the nodes attached to the entity's motion controller, and the
// hooks through which the game may turn the root motion. Without registered hooks the root
// motion stays as the clips give it.

#include <cstdint>

#include "engine/world/transform.h"

class WorldEntity;

// The part of a node's data the steering reads: the heading it should face, in degrees.
struct AnimNodeData {
    float heading = 0.0f;
};

struct AnimNode {
    static constexpr int32_t kMaxVectors = 4;
    struct NamedVector {
        uint64_t key = 0;
        Vec4 value{};
    };

    const AnimNodeData* data = nullptr;
    uint32_t flags = 0;
    uint8_t secondFlags = 0;
    uint8_t rootFlag = 0;  // the node follows its entity's placement
    NamedVector vectors[kMaxVectors];
    int32_t vectorCount = 0;
    Transform output{};

    static const AnimNodeData* GetData(const AnimNode* node) {
        return node != nullptr ? node->data : nullptr;
    }
    static bool HasVector(const AnimNode* node, uint64_t key);
    // The named vector, zero when the node has none under the key.
    static Vec4 GetNamedVector(const AnimNode* node, uint64_t key);
    // False when the node already holds kMaxVectors others.
    static bool SetNamedVector(AnimNode* node, uint64_t key, const Vec4& value);
    static const Transform* GetTransform(const AnimNode* node) { return &node->output; }
    static void SetTransform(AnimNode* node, const Transform& transform) { node->output = transform; }
};

// The nodes attached to an entity's motion controller.
struct TravelContext {
    static constexpr int32_t kMaxAttached = 8;
    AnimNode* attached[kMaxAttached] = {};
    int32_t count = 0;

    using NodeFn = void (*)(AnimNode* node, void* context);
    // Visits the attached nodes; those that follow their entity's placement (root flag) count
    // among the nodes followed.
    static void ForEachAttached(TravelContext* travel, NodeFn fn, void* context);
    // False when the context is full.
    static bool Attach(TravelContext* travel, AnimNode* node);
    // Nothing for a node not attached.
    static void Detach(TravelContext* travel, AnimNode* node);
};

// The game's side of root motion, registered once at start-up.
class RootMotionHooks {
public:
    virtual ~RootMotionHooks() = default;
    // May turn the output transform of the node's root motion (in: before the step, out: after
    // it); true when it did.
    virtual bool AdjustRootMotion(WorldEntity* entity, AnimNode* node, const Transform& in,
                                  Transform* out) = 0;
    // May turn the node itself towards where the entity steers; true when it did.
    virtual bool AlignNode(WorldEntity* entity, AnimNode* node) = 0;
};

namespace RootMotion {
void RegisterHooks(RootMotionHooks* hooks);
// What the animation update calls: false, and nothing changed, without hooks.
bool Adjust(WorldEntity* entity, AnimNode* node, const Transform& in, Transform* out);
bool Align(WorldEntity* entity, AnimNode* node);
// The entity's travel context: the one set (the caller keeps it alive while set), else the one
// the engine keeps for an entity while nodes are attached to it; null for neither.
void SetTravelContext(const WorldEntity* entity, TravelContext* travel);
TravelContext* GetTravelContext(const WorldEntity* entity);
// Attaches the node to the entity's travel context, kept by the engine while none is set;
// false when the context is full.
bool AttachToTravel(const WorldEntity* entity, AnimNode* node);
// The engine's own context goes with its last node.
void DetachFromTravel(const WorldEntity* entity, AnimNode* node);
// Attached nodes that followed their entity's placement so far (a reset for tests).
uint64_t FollowedCount();
void ResetFollowedCount();
}  // namespace RootMotion
