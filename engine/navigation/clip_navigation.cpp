/*
 * Answers whether movement is possible by casting a ray along the navigation surface, and measures
 * distances along a movement path. FitsNavigation and IsStraightPathClear both reduce their
 * question to ProbeSegment, which builds the ray request in the frame of the region's body and
 * hands it to RunSpatialQuery. FindPointAtDistance stands apart: it is plain geometry on the path
 * and asks nothing of the surface.
 */
#include "engine/navigation/clip_navigation.h"

#include <cmath>

#include "engine/navigation/nav_ray_query.h"
#include "engine/world/location_ref.h"

namespace {

constexpr uint64_t kRootTrack = 0x5fed8d7a1d8cf89;

Vec4 ToRegion(const NavRegion* region, const Vec4& point) {
    if (region == nullptr || region->body == nullptr) return point;
    return Transform::InverseRotate(&region->body->frame, point - region->body->frame.position);
}

// A direction turns with the body but takes no offset. Subtracting the body's position here, as
// ToRegion does for points, would change the ray's length and heading.
Vec4 ToRegionVector(const NavRegion* region, const Vec4& v) {
    if (region == nullptr || region->body == nullptr) return v;
    return Transform::InverseRotate(&region->body->frame, v);
}

}  // namespace

namespace ClipNavigation {

int32_t ProbeSegment(const NavRegion* region, const Vec4& a, const Vec4& b) {
    const LocationRef at = LocationRef::FromPoint(a);
    if (!LocationRef::IsValid(at)) return NavRayQueries::kNoStartNode;
    NavRayRequest request;
    NavRayRequest::Init(&request);
    request.flags[0] = 1;
    // The node is looked up with the world point, while the start and the ray below go in the
    // region's frame.
    request.startNode = reinterpret_cast<uintptr_t>(LocationRef::FindBaseNode(&at));
    request.start = ToRegion(region, a);
    request.ray = ToRegionVector(region, b - a);
    return RunSpatialQuery(region, &request);
}

bool FitsNavigation(uint32_t rigId, const AnimClip* clip, const Transform& start, const NavRegion* region) {
    Transform end;
    if (clip == nullptr || !AnimClip::SampleRootMotion(rigId, clip, 1.0f, start, kRootTrack, &end))
        return false;
    return ProbeSegment(region, start.position, end.position) == NavRayQueries::kReached;
}

bool IsStraightPathClear(const Vec4& from, const Vec4& to) {
    const LocationRef at = LocationRef::FromPoint(from);
    return LocationRef::IsValid(at) &&
           ProbeSegment(LocationRef::GetRegion(&at), from, to) == NavRayQueries::kReached;
}

int32_t FindPointAtDistance(const Locomotion::Path& path, const Transform& frame, const Vec4& reference,
                            float distance, Vec4* out) {
    if (path.count <= 0) return -1;
    Vec4 points[Locomotion::Path::kCapacity];
    for (int32_t i = 0; i < path.count && i < Locomotion::Path::kCapacity; ++i)
        points[i] = Transform::TransformPoint(&frame, path.points[i]);
    // Walk on from the reference: first to the path's first point, then along it.
    float left = distance;
    Vec4 from = reference;
    for (int32_t i = 0; i < path.count && i < Locomotion::Path::kCapacity; ++i) {
        // With the reference 1 short of the first point, points 2 apart and a distance of 2, the
        // first leg uses up 1 and the second covers the other 1 of its 2: the answer is that leg's
        // midpoint, with index 1.
        const float leg = Distance3(from, points[i]);
        if (leg >= left) {
            *out = leg > 0.0f ? from + (points[i] - from) * (left / leg) : points[i];
            out->w = 1.0f;
            return i;
        }
        left -= leg;
        from = points[i];
    }
    return -1;
}

}  // namespace ClipNavigation
