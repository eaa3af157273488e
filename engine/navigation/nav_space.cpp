/*
 * Measures the free room around a location by trying eight straight moves, 45 degrees apart, and
 * keeping the shortest as a share of the radius.
 */
#include "engine/navigation/nav_space.h"

#include <algorithm>
#include <cmath>

#include "engine/navigation/nav_ray_query.h"

namespace NavSpace {

bool Probe(const LocationRef& at, float radius, float* outClearance) {
    *outClearance = 1.0f;
    if (LocationRef::FindNode(&at, 0) == nullptr && LocationRef::FindBaseNode(&at) == nullptr) return false;
    // Written as a negation so that a NaN radius is turned away along with zero and negative ones.
    if (!(radius > 0.0f)) return false;
    const Vec4 from = LocationRef::GetPosition(at);
    float clearance = 1.0f;
    for (int32_t k = 0; k < 8; ++k) {
        const float angle = static_cast<float>(k) * 0.785398163f;
        Vec4 end{};
        RunStraightQuery(at, Vec4{std::sin(angle) * radius, 0.0f, std::cos(angle) * radius, 0.0f}, 0, &end);
        const Vec4 moved = end - from;
        // Height is left out: 0.5 moved across under a radius of 2 gives 0.25, which is not yet
        // blocked.
        clearance = std::min(clearance, std::sqrt(moved.x * moved.x + moved.z * moved.z) / radius);
    }
    *outClearance = std::clamp(clearance, 0.0f, 1.0f);
    return *outClearance < kBlockedShare;
}

}  // namespace NavSpace
