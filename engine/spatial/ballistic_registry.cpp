/*
 * Keeps up to 256 objects in flight in one shared table and does the arithmetic for keeping clear
 * of them. Collect hands out copies made under the registry's lock, so a caller can go on to
 * PositionAt and ClosestApproachTime with its own data and no lock. ClosestApproachTime and
 * SegmentDistance both project onto a line and guard against dividing by a squared length of zero.
 */
#include "engine/spatial/ballistic_registry.h"

#include <algorithm>
#include <cmath>

Vec4 BallisticEntry::PositionAt(const BallisticEntry& entry, float t) {
    Vec4 out = entry.position + entry.velocity * t;
    out.y += 0.5f * BallisticRegistry::kGravity * t * t;
    return out;
}

float ClosestApproachTime(const BallisticEntry& entry, const Vec4& point) {
    const float speedSq = Dot3(entry.velocity, entry.velocity);
    if (speedSq <= 0.0f) return 0.0f;
    // A velocity of 2 along x from the origin and a point at x = 6 give 12 / 4 = 3 seconds.
    return Dot3(point - entry.position, entry.velocity) / speedSq;
}

float SegmentDistance(const Vec4& point, const Vec4& a, const Vec4& b) {
    const Vec4 ab = b - a;
    const float lengthSq = Dot3(ab, ab);
    float t = 0.0f;
    if (lengthSq > 0.0f) t = std::clamp(Dot3(point - a, ab) / lengthSq, 0.0f, 1.0f);
    return Distance3(point, a + ab * t);
}

bool BallisticRegistry::Add(const BallisticEntry& entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ >= kCapacity) return false;
    entries_[count_++] = entry;
    return true;
}

void BallisticRegistry::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    count_ = 0;
}

int32_t BallisticRegistry::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

int32_t BallisticRegistry::Collect(const BallisticRegistry* registry, BallisticEntry* out, int32_t capacity,
                                   const Vec4& centre, float radius, uint32_t /*flags*/) {
    if (registry == nullptr || out == nullptr) return 0;
    std::lock_guard<std::mutex> lock(registry->mutex_);
    int32_t n = 0;
    const float radiusSq = radius * radius;
    for (int32_t i = 0; i < registry->count_ && n < capacity; ++i) {
        // Comparing squares spares the root; an entry exactly at the radius counts as inside.
        if (DistanceSquared3(registry->entries_[i].position, centre) <= radiusSq)
            out[n++] = registry->entries_[i];
    }
    return n;
}

BallisticRegistry* GetBallisticRegistry() {
    static BallisticRegistry registry;
    return &registry;
}
