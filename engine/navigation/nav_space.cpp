#include "engine/navigation/nav_space.h"

#include <algorithm>
#include <cmath>

#include "engine/navigation/nav_ray_query.h"
#include "engine/navigation/nav_region.h"

namespace NavSpace {

bool Probe(const LocationRef& at, float radius, float* outClearance) {
    *outClearance = 1.0f;
    const NavPolygon* node = LocationRef::FindNode(&at, 0);
    if (node == nullptr) node = LocationRef::FindBaseNode(&at);
    if (node == nullptr || !(radius > 0.0f)) return false;
    const NavRegion* region = LocationRef::GetRegion(&at);
    const NavRegionBody* body = region != nullptr ? region->body : nullptr;
    const Vec4 from = NavRegions::ToBodyFrame(body, LocationRef::GetPosition(at));
    float clearance = 1.0f;
    for (int32_t k = 0; k < 8; ++k) {
        const float angle = static_cast<float>(k) * 0.785398163f;
        NavRayRequest request;
        NavRayRequest::Init(&request);
        request.flags[0] = 1;
        request.startNode = reinterpret_cast<uintptr_t>(node);
        request.start = from;
        request.ray = Vec4{std::sin(angle) * radius, 0.0f, std::cos(angle) * radius, 0.0f};
        RunSpatialQuery(region, &request);
        const Vec4 moved = request.endPoint - from;
        clearance = std::min(clearance, std::sqrt(moved.x * moved.x + moved.z * moved.z) / radius);
    }
    *outClearance = std::clamp(clearance, 0.0f, 1.0f);
    return *outClearance < kBlockedShare;
}

}  // namespace NavSpace
