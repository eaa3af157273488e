/*
 * Keeps surfaces in two tables behind one mutex, one by component and key, the other by key alone
 * with several surfaces to a key, and finds points on them. The area lookup and the radius query
 * both measure through NearestOnLine, which walks a surface's segments. Find and FindInArea return
 * pointers into the tables and release the mutex on return, so a pointer holds only until Forget
 * or Reset drops its surface.
 */
#include "engine/animation/anim_surfaces.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

struct SurfaceTable {
    std::mutex mutex;
    // Node-based, so a surface found stays where it is while others are added.
    std::unordered_map<const AnimationComponent*, std::unordered_map<uint64_t, AnimSurface>> owned;
    // Each surface has its own allocation, so when a vector grows, pointers from FindInArea still
    // hold.
    std::unordered_map<uint64_t, std::vector<std::unique_ptr<AnimSurface>>> areas;
};

// The table is allocated on first use and never deleted, so it stays usable while static objects
// are destroyed at exit.
SurfaceTable& Table() {
    static SurfaceTable* const table = new SurfaceTable;
    return *table;
}

// Ignores w. Squares rank in the same order as the distances themselves, so no root is needed.
float DistanceSquared(const Vec4& a, const Vec4& b) {
    const float x = a.x - b.x;
    const float y = a.y - b.y;
    const float z = a.z - b.z;
    return x * x + y * y + z * z;
}

// The point of segment ab nearest p.
Vec4 NearestOnSegment(const Vec4& a, const Vec4& b, const Vec4& p) {
    const Vec4 ab{b.x - a.x, b.y - a.y, b.z - a.z, 0.0f};
    const float length = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
    float t = 0.0f;
    // With a at x 0, b at x 4 and p at x 3, this is 12 / 16, so t is 0.75. When a and b coincide,
    // t stays 0 and the answer is a, without a division by zero.
    if (length > 0.0f) t = ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y + (p.z - a.z) * ab.z) / length;
    // Keeps the answer on the segment: p at x 6 would give 1.5, which becomes 1, the end b.
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return Vec4{a.x + ab.x * t, a.y + ab.y * t, a.z + ab.z * t, 1.0f};
}

// The line's point nearest p; false for a line without points.
bool NearestOnLine(const AnimSurface& surface, const Vec4& p, Vec4* out) {
    if (surface.pointCount <= 0) return false;
    *out = surface.points[0];
    // Starting from the first point gives a line of a single point its answer, since the loop then
    // never runs.
    float best = DistanceSquared(*out, p);
    // The second bound keeps reads inside the array when pointCount is above kMaxPoints; the
    // surplus is ignored.
    for (int32_t i = 1; i < surface.pointCount && i < AnimSurface::kMaxPoints; ++i) {
        const Vec4 at = NearestOnSegment(surface.points[i - 1], surface.points[i], p);
        const float d = DistanceSquared(at, p);
        if (d < best) {
            best = d;
            *out = at;
        }
    }
    // The first point is copied with whatever w it was stored with, so w is set here for every
    // outcome.
    out->w = 1.0f;
    return true;
}

}  // namespace

namespace AnimSurfaces {

bool Add(const AnimationComponent* component, const AnimSurface& surface) {
    if (component == nullptr || surface.pointCount <= 0) return false;
    const std::lock_guard hold(Table().mutex);
    // A second surface under the same key is written over the first in place, so a pointer from an
    // earlier Find now shows the new one.
    Table().owned[component][surface.key] = surface;
    return true;
}

const AnimSurface* Find(const AnimationComponent* component, uint64_t key) {
    const std::lock_guard hold(Table().mutex);
    const auto found = Table().owned.find(component);
    if (found == Table().owned.end()) return nullptr;
    const auto surface = found->second.find(key);
    return surface != found->second.end() ? &surface->second : nullptr;
}

void Forget(const AnimationComponent* component) {
    if (component == nullptr) return;
    const std::lock_guard hold(Table().mutex);
    Table().owned.erase(component);
}

bool AddArea(const AnimSurface& surface) {
    if (surface.pointCount <= 0) return false;
    const std::lock_guard hold(Table().mutex);
    // Nothing is replaced here: adding the same surface twice keeps two copies.
    Table().areas[surface.key].push_back(std::make_unique<AnimSurface>(surface));
    return true;
}

const AnimSurface* FindInArea(uint64_t key, const Vec4& near) {
    const std::lock_guard hold(Table().mutex);
    const auto found = Table().areas.find(key);
    if (found == Table().areas.end()) return nullptr;
    const AnimSurface* best = nullptr;
    float bestDistance = 0.0f;
    for (const std::unique_ptr<AnimSurface>& surface : found->second) {
        Vec4 at;
        if (!NearestOnLine(*surface, near, &at)) continue;
        const float d = DistanceSquared(at, near);
        // The first candidate is taken at any distance, as there is no radius here. On a tie the
        // surface added earlier stays.
        if (best == nullptr || d < bestDistance) {
            best = surface.get();
            bestDistance = d;
        }
    }
    return best;
}

bool FindNearestPoint(const AnimSurface* surface, const Transform& from, float radius, uint64_t /*queryKind*/,
                      Transform* out) {
    // Written as a negation so that a NaN radius is refused along with 0 and negative ones.
    if (surface == nullptr || !(radius > 0.0f)) return false;
    Vec4 at;
    // NearestOnLine must run first, as it fills the point the distance is measured to. A radius of
    // 2 accepts squared distances up to and including 4.
    if (!NearestOnLine(*surface, from.position, &at) || DistanceSquared(at, from.position) > radius * radius)
        return false;
    out->position = at;
    out->rotation = from.rotation;
    return true;
}

void Reset() {
    const std::lock_guard hold(Table().mutex);
    Table().owned.clear();
    Table().areas.clear();
}

}  // namespace AnimSurfaces
