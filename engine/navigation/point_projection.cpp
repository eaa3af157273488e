/*
 * Pairs an asked point with its place on the navigation surface, then judges the pair by the
 * height between the two.
 */
#include "engine/navigation/point_projection.h"

#include <cmath>

#include "engine/navigation/nav_mesh.h"

namespace Navigation {

ProjectedPoint* ProjectPointForCharacter(const WorldEntity* /*character*/, ProjectedPoint* out,
                                         const Vec4& point, int32_t mode) {
    out->position = Vec4{point.x, point.y, point.z, 1.0f};
    out->surface = out->position;
    // In other modes surface equals position, so the usability check sees a height difference of
    // 0.
    if (mode != kProjectOntoSurface) return out;
    const NavPolygon* polygon = NavMesh::FindPolygon(out->position);
    if (polygon == nullptr) {
        out->surface = kNoPosition;
        return out;
    }
    NavPolygon::ProjectPoint(&out->surface, polygon->mesh, polygon, out->position, 0);
    return out;
}

bool IsPointUsable(const WorldEntity* /*character*/, const ProjectedPoint* point, float tolerance) {
    // The marker is no real place, so it must be ruled out before its height is compared.
    if (point->surface == kNoPosition) return false;
    return std::fabs(point->surface.y - point->position.y) <= tolerance;
}

}  // namespace Navigation
