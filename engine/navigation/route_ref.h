#pragma once

// Routes of the navigation graph: a 16-byte reference (a key, a key part and an id) and the
// registry that finds a route's record by id or by key.

#include <cstdint>

#include "engine/world/transform.h"

struct RouteRef {
    uint64_t key = 0;
    uint32_t keyPart = 0;
    uint32_t id = 0;

    static RouteRef Make(const void* route);
};

inline bool operator==(const RouteRef& a, const RouteRef& b) {
    return a.key == b.key && a.keyPart == b.keyPart && a.id == b.id;
}

// A route: its points in order; a position along it runs from 0 at the first point to the
// number of segments at the last.
struct RouteRecord {
    static constexpr int32_t kMaxPoints = 32;

    uint32_t id = 0;
    uint64_t key = 0;
    uint32_t keyPart = 0;
    int32_t pointCount = 0;
    Vec4 points[kMaxPoints];

    // The point at a position along the route, clamped to its ends.
    static Vec4 PointAt(const RouteRecord* route, float position);
};

namespace RouteRegistry {

// The route is not copied: it stays registered until removed.
void Add(RouteRecord* route);
void Remove(RouteRecord* route);
RouteRecord* FindById(uint32_t id);
RouteRecord* FindByKey(uint32_t keyPart, uint64_t key);
void Reset();

}  // namespace RouteRegistry
