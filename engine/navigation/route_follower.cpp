/*
 * Tracks a follower's distance along one straight route node and turns it back into a point or
 * direction, and checks whether a target node can be reached. Progress is a length, not a
 * fraction, and belongs to the current node, so setting a route starts it again at 0. Updating it
 * does not step on to the next node; the caller does that by setting the route.
 */
#include "engine/navigation/route_follower.h"

#include <algorithm>
#include <cmath>

#include "engine/navigation/nav_graph.h"

namespace {

// Continuations a plan follows at most (a ring of nodes never ends).
constexpr int32_t kMaxPlanSteps = 256;

}  // namespace

float RouteNode::Length(const RouteNode* node) {
    return std::sqrt(DistanceSquared3(node->end, node->start));
}

void RouteFollower::SetRoute(RouteFollower* follower, const RouteNode* node, int32_t /*zero*/) {
    follower->current = node;
    follower->progress = 0.0f;
}

void RouteFollower::UpdateProgress(RouteFollower* follower, const Vec4& position) {
    const RouteNode* node = follower->current;
    if (node == nullptr) return;
    const float length = RouteNode::Length(node);
    if (length <= 0.0f) {
        follower->progress = 0.0f;
        return;
    }
    const Vec4 along = node->end - node->start;
    // Dividing by the squared length gives a fraction of the node. For a node from (0, 0, 0) to
    // (10, 0, 0) and position (4, 0, 3) it is 40 / 100 = 0.4, so the progress is 4. Positions
    // before the start or past the end clamp to 0 or 10.
    const float t = Dot3(position - node->start, along) / (length * length);
    follower->progress = std::clamp(t, 0.0f, 1.0f) * length;
}

float RouteFollower::Progress(const RouteFollower* follower, const RouteNode* node, int32_t /*one*/) {
    return node == follower->current ? follower->progress : 0.0f;
}

Vec4 RouteFollower::RoutePoint(const RouteFollower* follower) {
    const RouteNode* node = follower->current;
    if (node == nullptr) return Vec4{};
    const float length = RouteNode::Length(node);
    // A node without length would divide by zero below, and its start is its one point.
    if (length <= 0.0f) return node->start;
    Vec4 point = node->start + (node->end - node->start) * (follower->progress / length);
    point.w = 1.0f;
    return point;
}

Vec4 RouteFollower::Direction(const RouteFollower* follower) {
    const RouteNode* node = follower->current;
    if (node == nullptr) return Vec4{};
    const float length = RouteNode::Length(node);
    if (length <= 0.0f) return Vec4{};
    return (node->end - node->start) * (1.0f / length);
}

bool RouteFollower::PlanRoute(RouteFollower* /*follower*/, NodeRef* out, const RouteNode* target,
                              int32_t /*mode*/, const RouteNode* start) {
    NavGraph::Graph* graph = NavGraph::Global();
    const NodeRef ref = NavGraph::RefOf(graph, target);
    if (NodeRef::IsEmpty(ref) || start == target) return false;
    // Without a start node there is no chain to follow, so a filed target is enough.
    bool reached = start == nullptr;
    const RouteNode* node = start != nullptr ? start->next : nullptr;
    // The walk begins at the start's first continuation and gives up after kMaxPlanSteps nodes, so
    // a target further along counts as not reached.
    for (int32_t step = 0; !reached && node != nullptr && step < kMaxPlanSteps; ++step, node = node->next)
        reached = node == target;
    if (!reached) return false;
    *out = ref;
    return true;
}

bool RouteFollower::IsValidRef(const RouteFollower* /*follower*/, const NodeRef& ref) {
    return NavGraph::ResolveNodeRef(NavGraph::Global(), ref) != nullptr;
}
