#pragma once

// A path of points (a polyline) as the engine builds it: points are filled in order and a
// path may be read while it is still filling (ReadyCount says how many points are there); the
// caller may cut its count to shorten it.

#include <cstdint>

#include "engine/world/transform.h"

class PointPath {
public:
    static constexpr int32_t kCapacity = 64;

    int32_t count = 0;  // the caller may lower it to cut the path
    int32_t ready = kCapacity;
    Vec4 points[kCapacity];

    // Appends a point; false when full.
    static bool Add(PointPath* path, const Vec4& point);
    // The points already available (all of them once filled).
    static int32_t ReadyCount(const PointPath* path);
    // Point `index`; the zero vector outside the points.
    static Vec4 GetPoint(const PointPath* path, int32_t index);
    // Replaces point `index`; answers the index, or -1 outside the points.
    static int32_t SetPoint(PointPath* path, int32_t index, const Vec4& point);
    // The length along the points.
    static float GetLength(const PointPath* path);
    // The distance from the point to the nearest segment, when below `distance` (else
    // `distance` itself): the search is bounded by the distance the caller passes in.
    static float DistanceToPoint(const PointPath* path, const Vec4& point, float distance);
};
