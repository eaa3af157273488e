/*
 * Answers an agent's questions with plain geometry over its walkable regions and obstacle array.
 * Step pushes a wanted position out of obstacles across the ground, while FindOverlap and Contact
 * measure in three dimensions.
 */
#include "engine/navigation/navigation_agent.h"

#include <cmath>

namespace {

constexpr float kTinyLength = 1e-6f;

}  // namespace

bool NavigationAgent::Projects(const NavigationAgent* agent, const Vec4& point, float tolerance) {
    for (int32_t i = 0; i < agent->walkableCount; ++i) {
        const NavRegion* region = agent->walkable[i];
        if (region == nullptr) continue;
        // Each region may hang on a different body, so the point is converted anew for every one.
        if (NavRegions::Contains(region, NavRegions::ToBodyFrame(region->body, point), tolerance))
            return true;
    }
    return false;
}

bool NavigationAgent::Step(NavigationAgent* agent, const Transform& /*from*/, const Vec4& to, float radius,
                           float /*dt*/, uint64_t* tracker, uint16_t mask, Vec4* out) {
    if (agent->obstacleCount == 0) return false;
    Vec4 p = to;
    // Pushes add up in array order: each obstacle is measured from where the earlier ones left p.
    for (int32_t i = 0; i < agent->obstacleCount; ++i) {
        const NavObstacle& obstacle = agent->obstacles[i];
        if ((obstacle.mask & mask) == 0) continue;
        const Vec4 away = {p.x - obstacle.centre.x, 0.0f, p.z - obstacle.centre.z, 0.0f};
        const float reach = obstacle.radius + radius;
        const float distance = std::sqrt(Dot3(away, away));
        if (distance >= reach) continue;
        // At the very centre there is no direction to push in, so +x stands in and the division by
        // zero is avoided.
        const Vec4 unit = distance > kTinyLength ? away * (1.0f / distance) : Vec4{1.0f, 0.0f, 0.0f, 0.0f};
        // With reach 1.5 and distance 0.9 the point moves 0.6 outward, ending on the rim.
        p = p + unit * (reach - distance);
        if (tracker != nullptr) *tracker = obstacle.objectId;
    }
    *out = p;
    return true;
}

const NavObstacle* NavigationAgent::FindOverlap(const NavigationAgent* agent, const Vec4& point,
                                                float radius) {
    for (int32_t i = 0; i < agent->obstacleCount; ++i) {
        const NavObstacle& obstacle = agent->obstacles[i];
        const float reach = obstacle.radius + radius;
        // Comparing squares saves the root; a sphere that just touches does not count as
        // overlapping.
        if (DistanceSquared3(point, obstacle.centre) < reach * reach) return &obstacle;
    }
    return nullptr;
}

bool NavigationAgent::Contact(const NavObstacle* obstacle, const Vec4& point, Vec4* out) {
    if (obstacle->objectId == 0) return false;
    const Vec4 away = point - obstacle->centre;
    const float distance = std::sqrt(Dot3(away, away));
    const Vec4 unit = distance > kTinyLength ? away * (1.0f / distance) : Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    *out = obstacle->centre + unit * obstacle->radius;
    return true;
}

Vec4 NavigationAgent::ResolvePush(const Vec4& offset, const Vec4& /*zero*/, float amount) {
    const float length = std::sqrt(Dot3(offset, offset));
    if (length <= kTinyLength) return Vec4{};
    // Offset (3, 0, 4) has length 5, so amount 2 gives (-1.2, 0, -1.6).
    return offset * (-amount / length);
}
