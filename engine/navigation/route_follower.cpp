#include "engine/navigation/route_follower.h"

#include <algorithm>
#include <cmath>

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
