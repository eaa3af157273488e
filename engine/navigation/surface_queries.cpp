/*
 * Samples a way at short steps and asks the navigation mesh for the polygon under each sample. One
 * query keeps the smallest kind seen; the others stop at the first sample that fails their test.
 * What lies between two samples goes unseen.
 */
#include "engine/navigation/surface_queries.h"

#include <algorithm>
#include <cmath>

#include "engine/navigation/nav_mesh.h"

namespace {

// A point off the surface leaves the minimum so far as it is.
uint8_t KindAt(const Vec4& point, uint8_t least) {
    const NavPolygon* polygon = NavMesh::FindPolygon(point);
    return polygon != nullptr ? std::min(least, polygon->kind) : least;
}

}  // namespace

namespace Navigation {

uint8_t QueryKindAlongPath(const Vec4* points, int32_t count, float reach) {
    uint8_t least = NavPolygon::kPlainKind;
    if (points == nullptr || count <= 0) return least;
    least = KindAt(points[0], least);
    float walked = 0.0f;
    for (int32_t i = 0; i + 1 < count && walked < reach; ++i) {
        const Vec4 a = points[i];
        const Vec4 ab = points[i + 1] - a;
        const float length = std::sqrt(Dot3(ab, ab));
        const float span = std::min(length, reach - walked);
        // Rounding up keeps samples within the step: a span of 0.6 takes 3 steps of 0.2. The last
        // segment is cut to the reach that remains.
        const int32_t steps = std::max(1, static_cast<int32_t>(std::ceil(span / kSampleStep)));
        // Starts at 1 because the segment's start was sampled already, as the first point or as
        // the previous segment's end. A segment without length is skipped, since its length is a
        // divisor.
        for (int32_t s = 1; s <= steps && length > 0.0f; ++s)
            least = KindAt(a + ab * (span * s / steps / length), least);
        walked += length;
    }
    return least;
}

bool CheckClipPath(const Vec4& from, const Vec4& offset) {
    const float length = std::sqrt(Dot3(offset, offset));
    const int32_t steps = std::max(1, static_cast<int32_t>(std::ceil(length / kSampleStep)));
    // Both ends are sampled. At least one step keeps the division valid for a zero offset, which
    // tests the same point twice.
    for (int32_t s = 0; s <= steps; ++s) {
        if (NavMesh::FindPolygon(from + offset * (static_cast<float>(s) / steps)) == nullptr) return false;
    }
    return true;
}

bool ProbeSegment(const Vec4& from, const Vec4& to, SurfaceProbeHit* hit) {
    const Vec4 offset = to - from;
    const float length = std::sqrt(Dot3(offset, offset));
    const int32_t steps = std::max(1, static_cast<int32_t>(std::ceil(length / kSampleStep)));
    for (int32_t s = 0; s <= steps; ++s) {
        const Vec4 point = from + offset * (static_cast<float>(s) / steps);
        const NavPolygon* polygon = NavMesh::FindPolygon(point);
        // Only a polygon without the pass-through bit lets the walk go on; the hit is left
        // untouched if no sample stops it.
        if (polygon != nullptr && (polygon->flags & kPassThroughFlag) == 0) continue;
        hit->point = point;
        hit->polygon = polygon;
        return true;
    }
    return false;
}

bool AcceptsCrossing(uint16_t areaMask, const NavPolygon* polygon) {
    return polygon != nullptr && (polygon->flags & kPassThroughFlag) != 0 &&
           (polygon->areaFlags & areaMask) != 0;
}

}  // namespace Navigation
