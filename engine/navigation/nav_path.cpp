/*
 * Measures a polyline of points, projects positions onto it and samples it. Lengths add up segment
 * by segment from the first point, and a closed path has one more segment back to the start, which
 * MeasureAt leaves out. Locate turns a distance into a segment and a fraction, which GetTangent
 * and GetPlacement then read against the same path. Only Request writes to a path.
 */
#include "engine/navigation/nav_path.h"

#include <cmath>

#include "engine/navigation/link_object.h"

// Snaps to a path point, not to the segment between two: with points at x = 0, 10 and 20, a
// position at x = 6 measures 10, where ProjectDistance gives 6.
float NavPath::MeasureAt(const NavPath* path, const Vec4& position) {
    const uint32_t count = path->count < kCapacity ? path->count : kCapacity;
    float along = 0.0f;
    float nearestAlong = 0.0f;
    float nearest = -1.0f;
    for (uint32_t i = 0; i < count; ++i) {
        if (i > 0) along += std::sqrt(DistanceSquared3(path->points[i], path->points[i - 1]));
        const float squared = DistanceSquared3(path->points[i], position);
        // A negative nearest means nothing is measured yet. On a tie the earlier point stays.
        if (nearest >= 0.0f && squared >= nearest) continue;
        nearest = squared;
        nearestAlong = along;
    }
    return nearestAlong;
}

bool NavPath::Request(const Vec4& from, const Vec4& to, NavPath* out) {
    out->points[0] = from;
    out->points[1] = to;
    out->count = 2;
    // Sets kUsable alone, so a reused path that was closed comes out open.
    out->flags = 1;
    out->objectId = static_cast<uint32_t>(NavLink::FindOnSegment(from, to));
    return true;
}

namespace {

uint32_t PointCount(const NavPath* path) {
    return path->count < NavPath::kCapacity ? path->count : NavPath::kCapacity;
}

// The segments of the path in order: i to i + 1, and for a closed path the last to the first.
uint32_t SegmentCount(const NavPath* path) {
    const uint32_t count = PointCount(path);
    if (count < 2) return 0;
    return NavPath::IsClosed(path) ? count : count - 1;
}

// The modulo closes the loop: with 3 points, segment 2 ends at point 0. The path must hold at
// least one point.
const Vec4& SegmentEnd(const NavPath* path, uint32_t segment) {
    return path->points[(segment + 1) % PointCount(path)];
}

}  // namespace

const NavPath::PointLocation* NavPath::GetPointLocation(const NavPath* path, uint32_t index, int32_t) {
    return index < path->count && index < kCapacity ? &path->locations[index] : nullptr;
}

uint8_t NavPath::GetPointKind(const NavPath* path, uint32_t index) {
    const PointLocation* location = GetPointLocation(path, index, 0);
    return location != nullptr ? location->kind : 0;
}

float NavPath::GetLength(const NavPath* path) {
    float length = 0.0f;
    for (uint32_t i = 0; i < SegmentCount(path); ++i)
        length += Distance3(path->points[i], SegmentEnd(path, i));
    return length;
}

float NavPath::ProjectDistance(const NavPath* path, const Vec4& point) {
    float along = 0.0f;
    float best = -1.0f;
    float bestAlong = 0.0f;
    for (uint32_t i = 0; i < SegmentCount(path); ++i) {
        const Vec4& a = path->points[i];
        const Vec4 ab = SegmentEnd(path, i) - a;
        const float lengthSq = Dot3(ab, ab);
        // A segment between two equal points has no direction to divide by, so its start stands
        // for it.
        float t = lengthSq > 0.0f ? Dot3(point - a, ab) / lengthSq : 0.0f;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        const float squared = DistanceSquared3(a + ab * t, point);
        // The strict test keeps the earlier segment on a tie, so the first point of a closed path
        // measures 0 and not the full length.
        if (best < 0.0f || squared < best) {
            best = squared;
            bestAlong = along + std::sqrt(lengthSq) * t;
        }
        along += std::sqrt(lengthSq);
    }
    return bestAlong;
}

namespace Path {

namespace {

uint32_t SegmentCount(const NavPath* path) {
    const uint32_t count = path->count < NavPath::kCapacity ? path->count : NavPath::kCapacity;
    if (count < 2) return 0;
    return NavPath::IsClosed(path) ? count : count - 1;
}

Vec4 SegmentEnd(const NavPath* path, uint32_t segment) {
    const uint32_t count = path->count < NavPath::kCapacity ? path->count : NavPath::kCapacity;
    return path->points[(segment + 1) % count];
}

}  // namespace

Location Locate(const NavPath* path, float distance) {
    const uint32_t segments = SegmentCount(path);
    if (segments == 0) return Location{};
    float along = 0.0f;
    for (uint32_t i = 0; i < segments; ++i) {
        const float length = Distance3(path->points[i], SegmentEnd(path, i));
        if (length <= 0.0f) continue;
        // With two segments of 10, distance 15 gives segment 1 at 0.5, and exactly 10 gives
        // segment 0 at 1. The last segment also takes distances past the end, which the clamp
        // brings to 1.
        if (along + length >= distance || i + 1 == segments) {
            float t = (distance - along) / length;
            t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
            return Location{i, t};
        }
        along += length;
    }
    return Location{segments - 1, 1.0f};
}

Vec4 GetTangent(const NavPath* path, const Location& at) {
    if (SegmentCount(path) == 0) return Vec4{};
    const Vec4 d = SegmentEnd(path, at.segment) - path->points[at.segment];
    return Vec4{d.x, d.y, d.z, 0.0f};
}

Transform GetPlacement(const NavPath* path, const Location& at) {
    Transform out;
    Transform::InitIdentity(&out);
    const uint32_t count = path->count < NavPath::kCapacity ? path->count : NavPath::kCapacity;
    if (count == 0) return out;
    const Vec4 tangent = GetTangent(path, at);
    // The tangent spans the whole segment, so the fraction scales it directly; normalising it
    // would misplace the point.
    out.position = path->points[at.segment] + tangent * at.fraction;
    out.position.w = 1.0f;
    if (Dot3(tangent, tangent) > 0.0f)
        Quat::FromDirection(&out.rotation, tangent, Vec4{0.0f, 1.0f, 0.0f, 0.0f}, Quat::kAboutUp);
    return out;
}

}  // namespace Path
