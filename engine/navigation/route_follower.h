#pragma once

// Routes through the navigation graph as a follower sees them: a route node is a straight
// stretch from its start to its end owned by a record with an id, and may continue into a
// next node; a follower stands on its current node at a progress along it.

#include <cstdint>

#include "engine/navigation/node_ref.h"
#include "engine/world/transform.h"

struct RouteNode {
    uint64_t ownerId;  // the id of the record the node belongs to
    Vec4 start;
    Vec4 end;
    const RouteNode* next;  // null: the route ends with this node

    static float Length(const RouteNode* node);
    static bool Continues(const RouteNode* node) { return node->next != nullptr; }
};

struct RouteFollower {
    static constexpr uint8_t kGivenByKindTwo = 0x08;  // flags

    const RouteNode* current = nullptr;
    float progress = 0.0f;
    uint8_t flags = 0;

    static const RouteNode* CurrentNode(const RouteFollower* follower) { return follower->current; }
    // Puts the follower on `node` (null: no route) at its start.
    static void SetRoute(RouteFollower* follower, const RouteNode* node, int32_t zero);
    // The progress becomes the distance along the node of the point nearest to `position`.
    static void UpdateProgress(RouteFollower* follower, const Vec4& position);
    static float Progress(const RouteFollower* follower, const RouteNode* node, int32_t one);
    // The point of the route at the follower's progress, and the node's direction there.
    static Vec4 RoutePoint(const RouteFollower* follower);
    static Vec4 Direction(const RouteFollower* follower);
    // Plans a route from `start` (null: wherever the follower stands) to `target` over the
    // global graph's nodes: the target must be filed and, from a start node, reached along
    // the start's continuations; a route from a node to itself is no route. *out := the
    // target's reference on success. `mode` is the caller's node mode.
    static bool PlanRoute(RouteFollower* follower, NodeRef* out, const RouteNode* target, int32_t mode,
                          const RouteNode* start);
    // Whether the reference names a node of the global graph.
    static bool IsValidRef(const RouteFollower* follower, const NodeRef& ref);
};
