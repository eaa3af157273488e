/*
 * Prices path steps, counts tracking passes and drains job lists, all around one static tracker.
 * Init registers the focus cost, which forwards to PursuitPathCost, so both give a step the same
 * price. WaitForJobs leaves both lists empty for the next fill.
 */
#include "world/character_tracker.h"

#include <algorithm>
#include <cmath>

#include "engine/spatial/named_handlers.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

namespace {

CharacterTracker g_tracker = {};
bool g_focusHandlerRegistered = false;

// The point moved into the space of the region's transform.
Vec4 ToRegionSpace(const Transform* region, const Vec4& point) {
    if (region == nullptr) return point;
    Transform inverse;
    // Negating x, y and z inverts a unit quaternion, so the rotation must be normalised. The
    // position is subtracted before rotating, which undoes a transform that rotates first and
    // moves second.
    inverse.rotation = {-region->rotation.x, -region->rotation.y, -region->rotation.z, region->rotation.w};
    return Transform::Rotate(&inverse, point - region->position);
}

float SegmentToPointDistance(const Vec4& a, const Vec4& b, const Vec4& p) {
    const Vec4 v = b - a;
    const float vv = Dot3(v, v);
    // Clamping keeps the nearest point on the segment: from x = 0 to 4 with p at x = 6, t is 24 /
    // 16 = 1.5, cut to 1, and the distance is 2. A zero-length segment takes t = 0 and avoids
    // dividing by zero.
    const float t = vv > 0.0f ? std::clamp(Dot3(p - a, v) / vv, 0.0f, 1.0f) : 0.0f;
    return std::sqrt(DistanceSquared3(a + v * t, p));
}

float FocusPathCost(const void* context, const void* region, const Vec4* from, const Vec4* to) {
    return PursuitPathCost(context, region, nullptr, from, to);
}

}  // namespace

float PursuitPathCost(const void* context, const void* region, const void* /*ignored*/, const Vec4* from,
                      const Vec4* to) {
    const float length = std::sqrt(DistanceSquared3(*from, *to));
    const auto* avoid = static_cast<const PursuitPathContext*>(context);
    if (avoid == nullptr || (avoid->flags & 0x2) == 0) return length;
    const auto* space = static_cast<const Transform*>(region);
    const Vec4 a = ToRegionSpace(space, *from);
    const Vec4 b = ToRegionSpace(space, *to);
    // Six bits can say up to 63, so the count is capped at the array's 16. Flags of 14 mean
    // avoidance on and 14 >> 2 = 3 volumes.
    const int32_t count = std::min<int32_t>(avoid->flags >> 2, PursuitPathContext::kMaxVolumes);
    for (int32_t i = 0; i < count; ++i) {
        const AvoidVolume& volume = avoid->volumes[i];
        // Measured to the sphere's surface: radius 2 and centre 2.4 away leave 0.4, within 0.5, so
        // a step of length 3 costs 13. Returning here keeps it to one penalty however many volumes
        // are near.
        if (SegmentToPointDistance(a, b, volume.centre) - volume.radius <= AvoidVolumeDistance) {
            return length + AvoidVolumePenalty;
        }
    }
    return length;
}

void CharacterTracker::Init(CharacterTracker* tracker) {
    if (!g_focusHandlerRegistered) {
        // The result is stored, so a registration that reports false is tried again at the next
        // Init.
        g_focusHandlerRegistered = NamedCallbackRegistry::Register(CharacterTracker::kFocusHandlerKey, FocusPathCost);
    }
    tracker->trackedCount = 0;
    tracker->passCount = 0;
    tracker->focusSteps = 0;
    for (auto& value : tracker->focusValues) value[0] = value[1] = 0;
}

CharacterTracker* GetCharacterTracker() {
    return &g_tracker;
}

bool IsFocusHandlerRegistered() {
    return g_focusHandlerRegistered;
}

namespace WorldTracking {

void CharacterPass(CharacterTracker* tracker) {
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return;
    tracker->trackedCount = WalkEntityPool(&manager->entityPool, &manager->worldLock, EntityFilter::Default,
                                           [](WorldEntity*) { return true; });
    tracker->passCount++;
}

void FocusStep(CharacterTracker* tracker) {
    tracker->focusSteps++;
}

void WaitForJobs(CharacterTracker* tracker) {
    for (int32_t list = 0; list < 2; ++list) {
        tracker->jobLocks[list].LockExclusive();
        for (int32_t i = 0; i < tracker->jobCounts[list]; ++i) WaitAndReleaseCounter(&tracker->jobs[list][i]);
        // Reset under the same lock as the waits, so a released counter is not waited on again by
        // a later call.
        tracker->jobCounts[list] = 0;
        tracker->jobLocks[list].UnlockExclusive();
    }
}

}  // namespace WorldTracking

namespace FocusTracker {

void Init(CharacterTracker* tracker) {
    CharacterTracker::Init(tracker);
}

}  // namespace FocusTracker
