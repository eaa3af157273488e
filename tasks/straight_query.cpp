/*
 * Carries a location and a world-space move into the frame of the region's body, runs the ray
 * query there and carries the end point back. Without a body the vectors pass through unchanged.
 */
#include "tasks/straight_query.h"

#include "engine/navigation/nav_ray_query.h"
#include "engine/navigation/nav_region.h"

int32_t RunStraightQuery(const LocationRef& from, const Vec4& move, uint64_t queryFilter, Vec4* outEnd) {
    const NavRegion* region = LocationRef::GetRegion(&from);
    const NavRegionBody* body = region != nullptr ? region->body : nullptr;
    NavRayRequest request;
    NavRayRequest::Init(&request);
    request.flags[0] = 1;
    // A location made from a point alone names no node: the node under its point stands in.
    const NavPolygon* node = LocationRef::FindNode(&from, 0);
    if (node == nullptr) node = LocationRef::FindBaseNode(&from);
    request.startNode = reinterpret_cast<uintptr_t>(node);
    request.queryFilter = queryFilter;
    request.start = NavRegions::ToBodyFrame(body, LocationRef::GetPosition(from));
    // A move is a direction, so it is only rotated; the body's translation applies to the start
    // point alone.
    request.ray = body != nullptr ? Transform::InverseRotate(&body->frame, move) : move;
    const int32_t code = RunSpatialQuery(region, &request);
    // Written whatever the code, so a stopped query also reports its end.
    if (outEnd != nullptr)
        *outEnd =
            body != nullptr ? Transform::TransformPoint(&body->frame, request.endPoint) : request.endPoint;
    return code;
}
