#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_region.h"
#include "engine/world/location_ref.h"

const Vec4* LocationRef::GetWorldPoint(const LocationRef* location, Vec4* scratch) {
    *scratch = location->position;
    return scratch;
}

NavPolygon* LocationRef::FindNode(const LocationRef* location, int32_t /*flags*/) {
    return NavPolygon::FindFromRef(location->polygonRef);
}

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
