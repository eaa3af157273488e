#pragma once

// A navigation path as characters hold it: up to 32 points with a validity flag; its first
// operation answers the most points it holds, its second a point's world position. Its measure
// at a position is the length along the path up to the path point nearest to it.

#include <cstdint>

#include "engine/world/transform.h"

class NavPath {
public:
    static constexpr uint32_t kCapacity = 32;

    virtual ~NavPath() = default;
    virtual uint32_t PointLimit() const { return kCapacity; }
    virtual Vec4 PointAt(uint32_t index) const { return index < count ? points[index] : Vec4{}; }

    static constexpr uint8_t kUsable = 0x01;
    static constexpr uint8_t kClosed = 0x02;  // the last point joins the first

    static bool IsValid(const NavPath* path) { return path != nullptr && (path->flags & kUsable) != 0; }
    static bool IsClosed(const NavPath* path) { return (path->flags & kClosed) != 0; }
    // The length along the points, with the closing segment of a closed path.
    static float GetLength(const NavPath* path);
    // The length along the path up to the point of the path nearest to `point` (the
    // projection onto the nearest segment, in 3-D).
    static float ProjectDistance(const NavPath* path, const Vec4& point);
    static float MeasureAt(const NavPath* path, const Vec4& position);
    // The navigation layer's path from `from` to `to` into *out (its points in the world
    // frame); false when none is found. Without a walkable mesh the path is the straight one;
    // it names the filed link object it passes closest to, when one lies on it.
    static bool Request(const Vec4& from, const Vec4& to, NavPath* out);

    // Where a point lies for the navigation layer: the handle of its area record (id ~0 for
    // none) and its kind (4: the segment that ends there is a special one).
    struct PointLocation {
        uint32_t areaId = ~0u;
        uint16_t areaSlot = 0;
        uint8_t kind = 0;
    };
    static constexpr uint8_t kSpecialPoint = 4;
    // The point's location (the hint is the engine's lookup start), or null outside the path.
    static const PointLocation* GetPointLocation(const NavPath* path, uint32_t index, int32_t hint);
    static uint8_t GetPointKind(const NavPath* path, uint32_t index);

    uint32_t count = 0;
    Vec4 points[kCapacity];
    PointLocation locations[kCapacity];
    uint8_t flags = 0;  // kUsable, kClosed
    // The link object the path crosses (the navigation service's id), 0 for none.
    uint32_t objectId = 0;
};

// Queries at a distance along a path: where a distance falls (segment and fraction), the
// path's direction and its placement there.
namespace Path {

struct Location {
    uint32_t segment = 0;  // the segment from point `segment` to the next
    float fraction = 0.0f;
};

// The distance clamped to the path; a path of fewer than two points gives segment 0 at 0.
Location Locate(const NavPath* path, float distance);
// The segment's direction (not normalised); zero for a path of fewer than two points.
Vec4 GetTangent(const NavPath* path, const Location& at);
// The position there, facing along the tangent (the identity rotation without one).
Transform GetPlacement(const NavPath* path, const Location& at);

}  // namespace Path
