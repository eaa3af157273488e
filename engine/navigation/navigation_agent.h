#pragma once

// The engine's navigation agent of an entity: where it may stand (the walkable regions it
// projects points onto), the region it stands in, and the obstacles it avoids and is pushed
// out of. Every answer is a plain geometric test over those.

#include <cstdint>

#include "engine/navigation/nav_region.h"
#include "engine/world/transform.h"

struct NavObstacle {
    Vec4 centre;
    float radius;
    uint64_t objectId;
    uint16_t mask;  // the avoidance masks that see it
};

struct RouteNode;

struct NavigationAgent {
    static constexpr int32_t kMaxObstacles = 16;
    static constexpr int32_t kMaxWalkable = 8;

    const NavRegion* walkable[kMaxWalkable] = {};
    int32_t walkableCount = 0;
    const NavRegion* region = nullptr;  // the region the agent stands in
    NavObstacle obstacles[kMaxObstacles] = {};
    int32_t obstacleCount = 0;
    void* navObject = nullptr;               // the navigation object bound to the agent, when any
    const RouteNode* currentNode = nullptr;  // the route node the agent stands on, when any
    // The index of the region point the agent stands at, -1 for none.
    int32_t pointIndex = -1;
    uint32_t releases = 0;  // how many times its owner let go of what it was bound to

    // The owner is done with the navigation object the agent was bound to.
    static void Release(NavigationAgent* agent) {
        agent->navObject = nullptr;
        ++agent->releases;
    }

    // True when the point lies (within `tolerance`) in one of the agent's walkable regions.
    static bool Projects(const NavigationAgent* agent, const Vec4& point, float tolerance);
    // The engine's agent test: the number of walkable regions the agent knows.
    static int32_t Test(const NavigationAgent* agent) { return agent->walkableCount; }
    static void* GetNavObject(const NavigationAgent* agent) { return agent->navObject; }
    static const RouteNode* CurrentNode(const NavigationAgent* agent) { return agent->currentNode; }
    static int32_t GetPointIndex(const NavigationAgent* agent) { return agent->pointIndex; }
    // The agent's point test: true when an obstacle the agent knows covers the point.
    static bool IsPointBlocked(const NavigationAgent* agent, const Vec4& point) {
        return FindOverlap(agent, point, 0.0f) != nullptr;
    }

    // One avoidance step from `from` toward `to`: true with `to` moved out of every obstacle that
    // `mask` sees (obstacle radius plus `radius`, horizontally), the last one it moved away from
    // written to *tracker; false when the agent has no obstacles.
    static bool Step(NavigationAgent* agent, const Transform& from, const Vec4& to, float radius, float dt,
                     uint64_t* tracker, uint16_t mask, Vec4* out);
    // The first obstacle that a sphere of `radius` at `point` overlaps; null when none.
    static const NavObstacle* FindOverlap(const NavigationAgent* agent, const Vec4& point, float radius);
    // The contact point on the obstacle nearest to `point`; false when the obstacle has no object.
    static bool Contact(const NavObstacle* obstacle, const Vec4& point, Vec4* out);
    // The push away from a contact at horizontal `offset`: `amount` along -offset.
    static Vec4 ResolvePush(const Vec4& offset, const Vec4& zero, float amount);
};
