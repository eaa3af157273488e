#include "engine/navigation/nav_ray_query.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_region.h"
#include "engine/navigation/query_filter.h"
#include "engine/spatial/spatial.h"

namespace {

constexpr int32_t kMaxObstacles = 16;
constexpr float kReachRounding = 1.0e-4f;

std::mutex g_lock;
uint64_t g_count = 0;
NavRayRequest g_last{};

const Transform* FrameOf(const NavRegion* region) {
    return region != nullptr && region->body != nullptr ? &region->body->frame : nullptr;
}

Vec4 ToWorld(const Transform* frame, const Vec4& point) {
    return frame != nullptr ? Transform::TransformPoint(frame, point) : point;
}

Vec4 ToLocal(const Transform* frame, const Vec4& point) {
    if (frame == nullptr) return point;
    Vec4 local = Transform::InverseRotate(frame, point - frame->position);
    local.w = point.w;
    return local;
}

// The part (0 to 1) of the move from start before it first stands on a node outside the
// mask, sampled at a quarter of a cell; 1 when it never does.
float AreaLimit(const NavMesh* mesh, const Vec4& start, const Vec4& move, uint16_t mask) {
    if (mask == 0) return 1.0f;
    const float length = std::sqrt(move.x * move.x + move.z * move.z);
    const int32_t steps = std::max(1, static_cast<int32_t>(std::ceil(length / (mesh->cellSize * 0.25f))));
    for (int32_t i = 0; i <= steps; ++i) {
        const float part = static_cast<float>(i) / static_cast<float>(steps);
        const NavPolygon* node = NavMesh::FindPolygonAt(mesh, start + move * part);
        if (node != nullptr && (node->areaFlags & mask) == 0) return i == 0 ? 0.0f : part;
    }
    return 1.0f;
}

// The part of the move before the first swept shape the filter says blocks it.
float ObstacleLimit(const Vec4& start, const Vec4& move, float radius, uint64_t filter) {
    SphereHit hits[kMaxObstacles];
    const int32_t count = SpatialScene::SweepSphereAll(start, start + move, std::max(radius, 0.0f),
                                                       0xffffffffu, hits, kMaxObstacles);
    for (int32_t i = 0; i < count; ++i)
        if (NavQueryFilters::Blocks(filter, hits[i].entity)) return hits[i].fraction;
    return 1.0f;
}

}  // namespace

int32_t RunSpatialQuery(const NavRegion* region, NavRayRequest* request) {
    {
        const std::lock_guard hold(g_lock);
        ++g_count;
        g_last = *request;
    }
    request->endRegion = nullptr;
    request->endNode = nullptr;
    const auto* start = reinterpret_cast<const NavPolygon*>(static_cast<uintptr_t>(request->startNode));
    if (start == nullptr || start->mesh == nullptr) {
        request->endPoint = request->start;
        return NavRayQueries::kNoStartNode;
    }
    const Transform* frame = FrameOf(region);
    const Vec4 from = ToWorld(frame, request->start);
    const Vec4 move = frame != nullptr ? Transform::Rotate(frame, request->ray) : request->ray;

    NavMoveQuery surface;
    surface.startPolygon = start;
    surface.start = from;
    surface.move = move;
    NavMesh::CastMove(start->mesh, &surface);
    // The surface carries the ray across, so how far it got is measured across.
    const Vec4 reached = surface.endPosition - from;
    const float lengthSq = move.x * move.x + move.z * move.z;
    const float along = reached.x * move.x + reached.z * move.z;
    float part = lengthSq > 0.0f ? std::clamp(along / lengthSq, 0.0f, 1.0f) : 1.0f;
    part = std::min(part, AreaLimit(start->mesh, from, move, request->areaMask));
    part = std::min(part, ObstacleLimit(from, move * part, request->reach, request->queryFilter) * part);

    const Vec4 end = from + move * part;
    const NavPolygon* endNode = NavMesh::FindPolygonAt(start->mesh, end);
    request->endNode = const_cast<NavPolygon*>(endNode);
    request->endPoint = ToLocal(frame, end);
    // The measure across carries rounding: a ray across open floor at an angle falls short of
    // its whole length by a few millionths of a metre, which is no stop.
    const float shortBy = std::sqrt(lengthSq) * (1.0f - part);
    if (shortBy > std::max(request->tolerance, kReachRounding)) return NavRayQueries::kStopped;
    request->endRegion = const_cast<NavRegion*>(region);
    return NavRayQueries::kReached;
}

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
    request.ray = body != nullptr ? Transform::InverseRotate(&body->frame, move) : move;
    const int32_t code = RunSpatialQuery(region, &request);
    if (outEnd != nullptr)
        *outEnd =
            body != nullptr ? Transform::TransformPoint(&body->frame, request.endPoint) : request.endPoint;
    return code;
}

namespace NavRayQueries {

uint64_t Count() {
    const std::lock_guard hold(g_lock);
    return g_count;
}

NavRayRequest Last() {
    const std::lock_guard hold(g_lock);
    return g_last;
}

void Reset() {
    const std::lock_guard hold(g_lock);
    g_count = 0;
    g_last = NavRayRequest{};
}

}  // namespace NavRayQueries
