#pragma once

// The navigation world an entity moves in, as segment probes ask it: the blockers of its
// surface, each a wall from one point to another across the ground. A probe hits when its
// segment crosses a blocker its filter does not let through.

#include <cstdint>
#include <vector>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct NavSegmentQuery {
    Vec4 from;
    Vec4 to;
    uint32_t filterId;
};

struct NavWorld {
    struct Blocker {
        Vec4 a;
        Vec4 b;
        uint32_t passFilter;  // a query with this filter id passes through (0: none does)
    };
    std::vector<Blocker> blockers;
    Transform frame;  // the world's frame in the entities' world
    uint32_t probes = 0;

    NavWorld() { Transform::InitIdentity(&frame); }
    // Whether the segment (in the navigation world's frame) crosses a blocker.
    static bool ProbeSegment(NavWorld* world, const NavSegmentQuery& query);
};

namespace Entity {
// The navigation world the entity moves in, or null; its owner keeps it alive while set.
NavWorld* GetNavWorld(const WorldEntity* entity);
void SetNavWorld(const WorldEntity* entity, NavWorld* world);
}  // namespace Entity
