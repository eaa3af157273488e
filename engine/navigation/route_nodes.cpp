/*
 * Turns a position, counted in nodes and not in world units, into points, directions and node
 * indices of a route. The geometry rests on the clamped point count and on a segment count that
 * adds the closing segment of a closed route; indices past either end wrap through one helper. The
 * keyed reads pass on to the route's info record, with the node as its index.
 */
#include "engine/navigation/route_nodes.h"

#include <algorithm>
#include <cmath>

#include "engine/navigation/route_info.h"

namespace RouteNodes {

namespace {

// Four points make 3 segments when open and 4 when closed. Zero means there is nothing to
// interpolate, which callers check before using a segment index.
int32_t SegmentCount(const RouteRecord* route) {
    const int32_t count = Count(route);
    if (count < 2) return 0;
    return IsClosed(route) ? count : count - 1;
}

// The second modulo brings negative indices into range: with 4 points, node -1 gives 3 and node 4
// gives 0. The count must not be zero, so callers rule that out first.
Vec4 NodePoint(const RouteRecord* route, int32_t node) {
    const int32_t count = Count(route);
    return route->points[((node % count) + count) % count];
}

// A vector too short to normalise gives zero instead of a division by almost nothing.
Vec4 Unit(const Vec4& v) {
    const float length = Length3(v);
    return length > 1.0e-6f ? v * (1.0f / length) : Vec4{};
}

}  // namespace

int32_t Count(const RouteRecord* route) {
    // Clamping to the array's capacity keeps the loops and indices built on this count inside
    // points.
    return route != nullptr ? std::clamp(route->pointCount, 0, RouteRecord::kMaxPoints) : 0;
}

bool IsClosed(const RouteRecord* route) {
    return route != nullptr && route->closed != 0;
}

float Length(const RouteRecord* route) {
    return static_cast<float>(SegmentCount(route));
}

float PositionOf(const RouteRecord* /*route*/, int32_t node) {
    return static_cast<float>(node);
}

Vec4 PointAt(const RouteRecord* route, float position) {
    const int32_t count = Count(route);
    if (count == 0) return Vec4{};
    const int32_t segments = SegmentCount(route);
    if (segments == 0) return route->points[0];
    float p = position;
    if (IsClosed(route)) {
        p = std::fmod(p, static_cast<float>(segments));
        // fmod keeps the sign of its dividend, so on 4 segments -0.5 stays -0.5 and becomes 3.5
        // here.
        if (p < 0.0f) p += static_cast<float>(segments);
    } else {
        p = std::clamp(p, 0.0f, static_cast<float>(segments));
    }
    // A position at the very end belongs to the last segment: with 3 open segments, 3.0 gives
    // segment 2 and t 1, which is the last point.
    const int32_t i = std::min(static_cast<int32_t>(p), segments - 1);
    const float t = p - static_cast<float>(i);
    const Vec4 a = NodePoint(route, i);
    return a + (NodePoint(route, i + 1) - a) * t;
}

Vec4 DirectionAt(const RouteRecord* route, int32_t node) {
    const int32_t count = Count(route);
    if (count < 2) return Vec4{};
    if (!IsClosed(route) && node >= count - 1)
        return Unit(NodePoint(route, count - 1) - NodePoint(route, count - 2));
    return Unit(NodePoint(route, node + 1) - NodePoint(route, node));
}

float Project(const RouteRecord* route, const Vec4& point) {
    const int32_t segments = SegmentCount(route);
    float best = 0.0f;
    // Squared distances are never negative, so a negative best marks that no segment has been
    // measured yet.
    float bestDistance = -1.0f;
    for (int32_t i = 0; i < segments; ++i) {
        const Vec4 a = NodePoint(route, i);
        const Vec4 ab = NodePoint(route, i + 1) - a;
        const float squared = Dot3(ab, ab);
        // Two coinciding points make a segment without length; its start stands for it, which
        // avoids dividing by zero.
        const float t = squared > 0.0f ? std::clamp(Dot3(point - a, ab) / squared, 0.0f, 1.0f) : 0.0f;
        const float distance = DistanceSquared3(a + ab * t, point);
        if (bestDistance < 0.0f || distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<float>(i) + t;
        }
    }
    // The end of the closing segment is node 0 again, so it is reported as 0 and not as the
    // segment count.
    return IsClosed(route) && best >= static_cast<float>(segments) ? 0.0f : best;
}

int32_t NodeAt(const RouteRecord* route, float position) {
    const int32_t count = Count(route);
    if (count == 0) return -1;
    // Floor, unlike a plain cast, sends -0.5 to -1, which a closed route wraps to its last node.
    const int32_t node = static_cast<int32_t>(std::floor(position));
    if (IsClosed(route)) return ((node % count) + count) % count;
    return std::clamp(node, 0, count - 1);
}

uint64_t GetU64(const RouteRecord* route, uint64_t key, int32_t node, uint64_t fallback) {
    return route != nullptr ? RouteInfo::GetU64(route->info, key, node, fallback) : fallback;
}

int32_t GetInt(const RouteRecord* route, uint64_t key, int32_t node, int32_t fallback) {
    return route != nullptr ? RouteInfo::GetInt(route->info, key, node, fallback) : fallback;
}

float GetFloat(const RouteRecord* route, uint64_t key, int32_t node, float fallback) {
    return route != nullptr ? RouteInfo::GetFloat(route->info, key, node, fallback) : fallback;
}

}  // namespace RouteNodes
