#pragma once

// Routes of the navigation graph: a 16-byte reference (a key, a key part and an id) and the
// registry that finds a route's record by id or by key.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/world/transform.h"

struct RouteRecord;

struct RouteRef {
    uint64_t key = 0;
    uint32_t keyPart = 0;
    uint32_t id = 0;

    static RouteRef Make(const void* route);
    // An empty reference: it resolves to nothing usable.
    static void Init(RouteRef* ref);
    static void FromEntry(RouteRef* out, const RouteRecord* entry);
};

inline bool operator==(const RouteRef& a, const RouteRef& b) {
    return a.key == b.key && a.keyPart == b.keyPart && a.id == b.id;
}

// What a registered route refers to while it is available: its own key and name.
struct RouteData {
    static constexpr size_t kNameCapacity = 32;

    uint64_t routeKey = 0;
    char name[kNameCapacity] = {};
};

// A route: its points in order; a position along it runs from 0 at the first point to the
// number of segments at the last.
struct RouteRecord {
    static constexpr int32_t kMaxPoints = 32;

    uint32_t id = 0;
    uint64_t key = 0;
    uint32_t keyPart = 0;
    int32_t pointCount = 0;
    Vec4 points[kMaxPoints];
    const RouteData* data = nullptr;  // null while the route is not available
    // A closed route joins its last point to its first. Its keyed values, per point and for
    // the whole route (route_nodes.h), are level data; null: every value reads as absent.
    uint8_t closed = 0;
    const struct RouteInfo* info = nullptr;

    // The point at a position along the route, clamped to its ends.
    static Vec4 PointAt(const RouteRecord* route, float position);
};

// A registry entry as the route handles name it.
using RouteEntry = RouteRecord;

// The type key the route registry is known by; every lookup passes the one record that
// carries it, and a record with another key is a failed check.
constexpr uint64_t kRouteRegistryTypeKey = 0x56e4458ade130776;
constexpr uint32_t kRouteRegistryValue = 35;

struct RouteRegistryRecord {
    std::atomic<uint64_t> lock;
    uint64_t reserved;
    uint64_t typeKey;
    uint32_t value;
};

// A world object that carries a route: the id of its registry entry.
struct RouteCarrier {
    uint32_t routeId;
};

namespace RouteRegistry {

// The route is not copied: it stays registered until removed.
void Add(RouteRecord* route);
void Remove(RouteRecord* route);
RouteRecord* FindById(uint32_t id);
RouteRecord* FindByKey(uint32_t keyPart, uint64_t key);
// The same lookups through the registry record; a null object finds nothing.
RouteRecord* FindById(const RouteRegistryRecord* registry, uint32_t id);
RouteRecord* FindByKey(const RouteRegistryRecord* registry, uint32_t keyPart, uint64_t key);
RouteRecord* FindForObject(const RouteRegistryRecord* registry, const RouteCarrier* object, int32_t zero);
void Reset();

}  // namespace RouteRegistry
