/*
 * Stores a polyline in a fixed array and measures it; the methods that index the points check both
 * count and kCapacity, because callers may change the public count.
 */
#include "engine/spatial/point_path.h"

#include <algorithm>
#include <cmath>

bool PointPath::Add(PointPath* path, const Vec4& point) {
    if (path->count < 0 || path->count >= kCapacity) return false;
    path->points[path->count++] = point;
    return true;
}

int32_t PointPath::ReadyCount(const PointPath* path) {
    return std::min(path->ready, path->count);
}

Vec4 PointPath::GetPoint(const PointPath* path, int32_t index) {
    return index >= 0 && index < path->count && index < kCapacity ? path->points[index] : Vec4{};
}

int32_t PointPath::SetPoint(PointPath* path, int32_t index, const Vec4& point) {
    if (index < 0 || index >= path->count || index >= kCapacity) return -1;
    path->points[index] = point;
    return index;
}

float PointPath::GetLength(const PointPath* path) {
    float length = 0.0f;
    for (int32_t i = 1; i < path->count && i < kCapacity; ++i)
        length += Distance3(path->points[i - 1], path->points[i]);
    return length;
}

// The projection t is clamped so the nearest place stays on the segment: from (0, 0, 0) to (10, 0,
// 0) with the point (13, 4, 0), t is 1.3, becomes 1, and the distance is 5. A segment of zero
// length uses its start, which avoids a division by zero. With fewer than two points the passed
// distance comes back.
float PointPath::DistanceToPoint(const PointPath* path, const Vec4& point, float distance) {
    float best = distance;
    for (int32_t i = 1; i < path->count && i < kCapacity; ++i) {
        const Vec4 a = path->points[i - 1];
        const Vec4 ab = path->points[i] - a;
        const float lengthSquared = Dot3(ab, ab);
        const float t =
            lengthSquared > 0.0f ? std::clamp(Dot3(point - a, ab) / lengthSquared, 0.0f, 1.0f) : 0.0f;
        best = std::min(best, Distance3(a + ab * t, point));
    }
    return best;
}
