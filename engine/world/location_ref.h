#pragma once

// A position on the navigation surface: the reference of the polygon that holds it (its mesh
// reference is the same with the polygon field cleared), a 32-bit value, four further bytes and
// the position itself. The empty location holds the no-position vector.

#include <cstdint>

#include "engine/world/transform.h"

// What an empty location's position reads as, compared lane by lane.
constexpr Vec4 kNoPosition{3.0e38f, 3.0e38f, 3.0e38f, 0.0f};

struct NavPolygon;
struct NavRegion;
class NavMesh;

struct LocationRef {
    uint64_t polygonRef = 0;
    uint32_t value = 0;
    uint8_t extra[4] = {};
    Vec4 position = kNoPosition;

    static LocationRef Empty() { return LocationRef{}; }
    static LocationRef At(const Vec4& point) {
        LocationRef location;
        location.position = Vec4{point.x, point.y, point.z, 1.0f};
        return location;
    }
    static bool IsValid(const LocationRef& location) { return !(location.position == kNoPosition); }
    static Vec4 GetPosition(const LocationRef& location) { return location.position; }
    // Moves the position and keeps the polygon it names (a raised or lowered point stays on it).
    static void SetPositionKeepPolygon(LocationRef* location, const Vec4& position) {
        location->position = Vec4{position.x, position.y, position.z, 1.0f};
    }
    // The location of `polygon` (none for null) at `position`; returns out.
    static LocationRef* MoveTo(LocationRef* out, const Vec4& position, const NavPolygon* polygon);
    // The polygon the location names, with its mesh in *outMesh (when given); null, and null
    // in *outMesh, when it names none.
    static NavPolygon* GetPolygon(const LocationRef* location, NavMesh** outMesh);
    // The location on the navigation data under `point`: the polygon of the first mesh whose
    // box holds it, at the point brought onto that polygon's surface; the empty location when
    // no mesh holds the point.
    static LocationRef FromPoint(const Vec4& point);
    // The navigation section (mesh) that holds the location, or null when it names none.
    static NavMesh* GetSection(const LocationRef& location);

    // ---- as the navigation queries read a location (NavLocation) ----
    // *scratch := the location's point in the world; returns scratch. The meshes lie in the
    // world's frame, so the point relative to the location's base is its world point.
    static const Vec4* GetWorldPoint(const LocationRef* location, Vec4* scratch);
    // The node (polygon) the location's reference names, or null; `flags` is not read.
    static NavPolygon* FindNode(const LocationRef* location, int32_t flags);
    // The node under the location's point, found from the point alone (a location whose
    // reference went stale still finds its base); null off the surface.
    static NavPolygon* FindBaseNode(const LocationRef* location);
    // The walkable region that holds the location's point, or null.
    static const NavRegion* GetRegion(const LocationRef* location);
    // out := the location on `node` (none for null) at `point`; returns out.
    static LocationRef* FromNode(LocationRef* out, const NavPolygon* node, const Vec4& point);
    // out := FromPoint(point); returns out.
    static LocationRef* FromWorldPoint(LocationRef* out, const Vec4& point);
    // out := the location on the surface node nearest `point` (within `radius` across and
    // `height` up or down) of a node whose area bits meet `areaMask`, at the point brought onto
    // that node; the empty location when none lies so near. `one`, `zero` and `offset` are the
    // engine's search options and are not read here. Returns out.
    static LocationRef* FindNearest(LocationRef* out, const Vec4& point, int32_t one, float zero,
                                    const Vec4& offset, float radius, float height, uint16_t areaMask);
};
static_assert(sizeof(LocationRef) == 32);

// The navigation layer's name for the same 32 bytes: the base reference, then the point.
using NavLocation = LocationRef;
