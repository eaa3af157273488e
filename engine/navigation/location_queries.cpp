/*
 * Finds navigation polygons and surface points for world positions. FindNearestOnSurface is the
 * core search, and region queries, the query service, FindNearest and Project all go through it
 * with their own limits. It takes at most one candidate from each mesh, filters it by area,
 * region, radius and height, and keeps the nearest. The remaining functions convert between
 * locations, points and polygons, or test a point against a single polygon.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_query.h"
#include "engine/navigation/nav_region.h"
#include "engine/world/location_ref.h"

const Vec4* LocationRef::GetWorldPoint(const LocationRef* location, Vec4* scratch) {
    *scratch = location->position;
    // The answer is the caller's scratch, so it lives only as long as that does.
    return scratch;
}

NavPolygon* LocationRef::FindNode(const LocationRef* location, int32_t /*flags*/) {
    return NavPolygon::FindFromRef(location->polygonRef);
}

// Looks the polygon up afresh from the position, whereas FindNode goes by the stored polygon
// reference.
NavPolygon* LocationRef::FindBaseNode(const LocationRef* location) {
    if (!IsValid(*location)) return nullptr;
    return NavMesh::FindPolygon(location->position);
}

const NavRegion* LocationRef::GetRegion(const LocationRef* location) {
    if (!IsValid(*location)) return nullptr;
    return NavRegion::FromPoint(location->position);
}

LocationRef* LocationRef::FromNode(LocationRef* out, const NavPolygon* node, const Vec4& point) {
    *out = LocationRef{};
    return MoveTo(out, point, node);
}

LocationRef* LocationRef::FromWorldPoint(LocationRef* out, const Vec4& point) {
    *out = FromPoint(point);
    return out;
}

namespace {

// The polygon of `mesh` under the point brought inside the mesh's box, and that point.
NavPolygon* NearestOnMesh(const NavMesh* mesh, const Vec4& point, Vec4* onSurface) {
    // Clamping x and z moves a point outside the mesh to the nearest place on its box. In a box
    // from 0 to 10 on both axes, (12, 5, 3) becomes x = 10 and z = 3 at the mesh's height.
    const Vec4 clamped{std::clamp(point.x, mesh->min.x, mesh->max.x), mesh->height,
                       std::clamp(point.z, mesh->min.z, mesh->max.z), 1.0f};
    NavPolygon* polygon = NavMesh::FindPolygonAt(mesh, clamped);
    if (polygon == nullptr) return nullptr;
    NavPolygon::ProjectPoint(onSurface, mesh, polygon, clamped, 0);
    onSurface->w = 1.0f;
    return polygon;
}

float AcrossSquared(const Vec4& a, const Vec4& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

}  // namespace

// Leaves the query with a null node and a zero point when nothing qualifies, so results of an
// earlier search do not survive in it.
bool FindNearestOnSurface(const NavRegion* region, NavPointQuery* query) {
    query->node = nullptr;
    query->nearest = Vec4{};
    float bestSq = FLT_MAX;
    // Mesh numbers start at 1, and the first number without a mesh ends the search.
    for (uint32_t number = 1;; ++number) {
        const NavMesh* mesh = NavPolygon::GetMesh(number);
        if (mesh == nullptr) break;
        Vec4 onSurface;
        NavPolygon* polygon = NearestOnMesh(mesh, query->point, &onSurface);
        if (polygon == nullptr || (polygon->areaFlags & query->areaMask) == 0) continue;
        // The region test needs the point in the frame of the region's body, while the distance
        // tests below use world coordinates.
        if (region != nullptr &&
            !NavRegions::Contains(region, NavRegions::ToBodyFrame(region->body, onSurface), 0.0f))
            continue;
        const float acrossSq = AcrossSquared(onSurface, query->point);
        // The radius limits only the horizontal distance and the height only the vertical one.
        // With a radius of 2 and a height of 1, a point 1.5 across and 0.5 up passes, and one 0.5
        // across and 1.5 up does not.
        if (acrossSq > query->radius * query->radius) continue;
        if (std::fabs(onSurface.y - query->point.y) > query->height) continue;
        const float distanceSq = DistanceSquared3(onSurface, query->point);
        // Of two equally near candidates the mesh with the lower number stays.
        if (distanceSq >= bestSq) continue;
        bestSq = distanceSq;
        query->node = polygon;
        query->nearest = onSurface;
    }
    return query->node != nullptr;
}

int32_t NavRegion::FindNearestPoint(const NavRegion* region, NavPointQuery* query) {
    if (region == nullptr) return 1;
    // The result is a code, not a truth value: 0 when a point was found, 1 when none was.
    return FindNearestOnSurface(region, query) ? 0 : 1;
}

bool NavPolygon::ContainsPoint(const NavPolygon* node, const Vec4& localPoint, float radius) {
    if (node == nullptr) return false;
    return localPoint.x >= node->minX - radius && localPoint.x <= node->maxX + radius &&
           localPoint.z >= node->minZ - radius && localPoint.z <= node->maxZ + radius;
}

NavQueryService* NavQueryService::Get() {
    static NavQueryService service;
    return &service;
}

NavPolygon* NavQueryService::FindNearestNode(NavQueryService* service, NavPointQuery* query) {
    ++service->queries;
    FindNearestOnSurface(nullptr, query);
    return query->node;
}

LocationRef* LocationRef::FindNearest(LocationRef* out, const Vec4& point, int32_t /*one*/, float /*zero*/,
                                      const Vec4& /*offset*/, float radius, float height, uint16_t areaMask) {
    NavPointQuery query;
    query.point = point;
    query.radius = radius;
    query.height = height;
    query.areaMask = areaMask;
    *out = LocationRef{};
    if (FindNearestOnSurface(nullptr, &query)) MoveTo(out, query.nearest, query.node);
    return out;
}

bool NavigationQueries::Project(const void* /*query*/, const Vec4& point, Vec4* projected, float radius) {
    // A surface within the radius above or below the point is accepted as it is: the answer is
    // true and *projected is not written.
    if (const NavPolygon* polygon = NavMesh::FindPolygon(point)) {
        if (std::fabs(polygon->mesh->height - point.y) <= radius) return true;
    }
    if (projected == nullptr) return false;
    NavPointQuery query;
    query.point = point;
    query.radius = radius;
    // Only the horizontal radius limits this search, so the surface may lie at any height.
    query.height = FLT_MAX;
    *projected = FindNearestOnSurface(nullptr, &query) ? query.nearest : point;
    return false;
}

Vec4* NavPoint::Settle(Vec4* out, const Vec4& point, float tolerance) {
    *out = point;
    // Only y can change: the point is set on the mesh's height when that is within the tolerance,
    // and is otherwise handed back as it came.
    const NavPolygon* polygon = NavMesh::FindPolygon(point);
    if (polygon != nullptr && std::fabs(polygon->mesh->height - point.y) <= tolerance)
        out->y = polygon->mesh->height;
    return out;
}
