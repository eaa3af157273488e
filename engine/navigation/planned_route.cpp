/*
 * Plans a three-point route over the navigation surface and builds its record in a buffer the
 * caller supplies. Length and both legs are tested before any bytes are taken, so a plan refused
 * on those leaves the buffer untouched. The record lasts no longer than that buffer, and when the
 * buffer's block moves, the relocation step shifts the record's data pointer.
 */
#include "engine/navigation/planned_route.h"

#include <atomic>
#include <cmath>
#include <new>

#include "engine/navigation/nav_ray_query.h"
#include "engine/world/location_ref.h"

namespace {

std::atomic<uint64_t> g_planned{0};
std::atomic<uint64_t> g_released{0};

bool Walkable(const Vec4& from, const Vec4& to) {
    const LocationRef at = LocationRef::FromPoint(from);
    return LocationRef::IsValid(at) && RunStraightQuery(at, to - from, 0, nullptr) == NavRayQueries::kReached;
}

}  // namespace

void* BufferScope::Allocate(size_t size, size_t alignment) {
    const auto base = reinterpret_cast<uintptr_t>(begin_);
    // The address is rounded up rather than the offset, so a buffer that starts unaligned still
    // works. The mask needs a power-of-two alignment: address 0x1003 with alignment 16 gives
    // 0x1010, and the 13 skipped bytes count as used.
    const uintptr_t at = (base + used_ + alignment - 1) & ~(static_cast<uintptr_t>(alignment) - 1);
    if (at + size > base + size_) return nullptr;
    used_ = at + size - base;
    return reinterpret_cast<void*>(at);
}

namespace Locomotion {

RouteRecord* PlanRoute(BufferScope* scope, const Vec4& from, const Transform& target,
                       const Vec4& startDirection, float lengthLimit) {
    Vec4 direction{startDirection.x, 0.0f, startDirection.z, 0.0f};
    float length = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    if (length <= 0.0f) {
        direction = Transform::Forward(&target);
        direction.y = 0.0f;
        length = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    }
    const Vec4 end = target.position;
    // Dividing by the length leaves a unit step, so the approach point lies one unit behind the
    // target: target (5, 0, 0) with direction (2, 0, 0) gives (4, 0, 0). Without a horizontal
    // direction it falls on the target.
    const Vec4 approach = length > 0.0f ? end - direction * (1.0f / length) : end;
    const float total = Distance3(from, approach) + Distance3(approach, end);
    if (total > lengthLimit || !Walkable(from, approach) || !Walkable(approach, end)) return nullptr;
    void* place = scope->Allocate(sizeof(RouteRecord), alignof(RouteRecord));
    if (place == nullptr) return nullptr;
    auto* route = new (place) RouteRecord();
    route->points[0] = Vec4{from.x, from.y, from.z, 1.0f};
    route->points[1] = Vec4{approach.x, approach.y, approach.z, 1.0f};
    route->points[2] = Vec4{end.x, end.y, end.z, 1.0f};
    route->pointCount = 3;
    g_planned.fetch_add(1, std::memory_order_relaxed);
    return route;
}

void ReleaseRoute(RouteRecord* route) {
    if (route == nullptr) return;
    route->pointCount = 0;
    g_released.fetch_add(1, std::memory_order_relaxed);
}

void RelocateRoute(RouteRecord* route, ptrdiff_t delta, const void* low, const void* high) {
    if (route == nullptr) return;
    const auto at = reinterpret_cast<uintptr_t>(route->data);
    if (at >= reinterpret_cast<uintptr_t>(low) && at < reinterpret_cast<uintptr_t>(high))
        route->data = reinterpret_cast<const RouteData*>(at + delta);
}

float ProjectOnRoute(const RouteRecord* route, const Vec4& point) {
    if (route == nullptr || route->pointCount < 2) return 0.0f;
    float best = 0.0f;
    float bestDistance = -1.0f;
    for (int32_t i = 0; i + 1 < route->pointCount; ++i) {
        const Vec4 a = route->points[i];
        const Vec4 ab = route->points[i + 1] - a;
        const float span = Dot3(ab, ab);
        float t = span > 0.0f ? Dot3(point - a, ab) / span : 0.0f;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        const float d = Distance3(a + ab * t, point);
        // The strict comparison keeps the earlier segment on a tie. On (0, 0, 0), (10, 0, 0), (10,
        // 0, 5) the point (10, 0, 2) is 2 from segment 0 but on segment 1 at t 0.4, so the result
        // is 1.4.
        if (bestDistance < 0.0f || d < bestDistance) {
            bestDistance = d;
            best = static_cast<float>(i) + t;
        }
    }
    return best;
}

uint64_t CountPlanned() {
    return g_planned.load(std::memory_order_relaxed);
}

uint64_t CountReleased() {
    return g_released.load(std::memory_order_relaxed);
}

}  // namespace Locomotion
