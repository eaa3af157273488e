/*
 * Keeps axis-aligned boxes in a fixed array and counts the enters and leaves of each one. Add
 * fills a new slot under a lock and then publishes it by raising g_count; lookups by point or ref
 * read just the slots below that count and need no lock. The two counters are atomic, so several
 * workers can count into one volume at once. Callers hold an AreaVolumeRef, whose id is looked up
 * again on each use.
 */
#include "engine/spatial/area_volume.h"

#include <atomic>
#include <mutex>

namespace {

struct AreaVolume {
    uint64_t id;
    Vec4 minimum;
    Vec4 maximum;
    std::atomic<int32_t> enters;
    std::atomic<int32_t> leaves;
};

// Volumes are added at load and by tests; characters of several workers count into them.
std::mutex g_addLock;
AreaVolume g_volumes[AreaVolumes::kCapacity];
std::atomic<int32_t> g_count{0};

bool Holds(const AreaVolume& volume, const Vec4& point) {
    return point.x >= volume.minimum.x && point.x <= volume.maximum.x && point.y >= volume.minimum.y &&
           point.y <= volume.maximum.y && point.z >= volume.minimum.z && point.z <= volume.maximum.z;
}

AreaVolume* Find(AreaVolumeRef ref) {
    if (ref.IsNone()) return nullptr;
    // Pairs with the release store in Add: a slot below this count is seen fully written.
    const int32_t count = g_count.load(std::memory_order_acquire);
    for (int32_t i = 0; i < count; ++i) {
        if (g_volumes[i].id == ref.id) return &g_volumes[i];
    }
    return nullptr;
}

}  // namespace

namespace AreaVolumes {

bool Add(uint64_t id, const Vec4& minimum, const Vec4& maximum) {
    const std::lock_guard<std::mutex> hold(g_addLock);
    // Relaxed is enough, as g_count is written only under the lock held here.
    const int32_t count = g_count.load(std::memory_order_relaxed);
    if (id == 0 || count == kCapacity || Find(AreaVolumeRef{id}) != nullptr) return false;
    AreaVolume& volume = g_volumes[count];
    volume.id = id;
    volume.minimum = minimum;
    volume.maximum = maximum;
    volume.enters.store(0);
    volume.leaves.store(0);
    // Comes after the slot is filled; raised earlier, it would let a reader see a half-written
    // box.
    g_count.store(count + 1, std::memory_order_release);
    return true;
}

// Where boxes overlap, the one added first wins.
AreaVolumeRef FindAt(const Vec4& point) {
    const int32_t count = g_count.load(std::memory_order_acquire);
    for (int32_t i = 0; i < count; ++i) {
        if (Holds(g_volumes[i], point)) return AreaVolumeRef{g_volumes[i].id};
    }
    return AreaVolumeRef{};
}

int32_t CountAt(const Vec4& point) {
    const int32_t count = g_count.load(std::memory_order_acquire);
    int32_t holding = 0;
    for (int32_t i = 0; i < count; ++i) holding += Holds(g_volumes[i], point) ? 1 : 0;
    return holding;
}

void Enter(AreaVolumeRef ref) {
    // A ref that names no volume is ignored. The counters order no other data, so relaxed
    // suffices.
    if (AreaVolume* volume = Find(ref)) volume->enters.fetch_add(1, std::memory_order_relaxed);
}

void Leave(AreaVolumeRef ref) {
    if (AreaVolume* volume = Find(ref)) volume->leaves.fetch_add(1, std::memory_order_relaxed);
}

int32_t MemberCount(AreaVolumeRef ref) {
    const AreaVolume* volume = Find(ref);
    return volume == nullptr ? 0 : volume->enters.load() - volume->leaves.load();
}

int32_t EnterCount(AreaVolumeRef ref) {
    const AreaVolume* volume = Find(ref);
    return volume == nullptr ? 0 : volume->enters.load();
}

int32_t LeaveCount(AreaVolumeRef ref) {
    const AreaVolume* volume = Find(ref);
    return volume == nullptr ? 0 : volume->leaves.load();
}

int32_t Count() {
    return g_count.load();
}

void Reset() {
    const std::lock_guard<std::mutex> hold(g_addLock);
    // The slots keep their old data; Add zeroes the counters when it uses one again.
    g_count.store(0);
}

bool GetBox(AreaVolumeRef ref, Transform* transform, Vec4* halfExtents) {
    const AreaVolume* volume = Find(ref);
    if (volume == nullptr) return false;
    Transform::InitIdentity(transform);
    transform->position = (volume->minimum + volume->maximum) * 0.5f;
    // The sum above also mixes the corners' w, so w is set by hand: 1 for the position, 0 for the
    // extents. Corners at x 2 and 6 give a centre of 4 and a half extent of 2.
    transform->position.w = 1.0f;
    *halfExtents = (volume->maximum - volume->minimum) * 0.5f;
    halfExtents->w = 0.0f;
    return true;
}

bool ProjectPoint(AreaVolumeRef ref, Vec4* point) {
    const AreaVolume* volume = Find(ref);
    if (volume == nullptr) return false;
    // Only the height is corrected: outside the box in x or z the point is refused and left as it
    // was. With y from 0 to 2, a point at height 5 comes back at 2.
    if (point->x < volume->minimum.x || point->x > volume->maximum.x || point->z < volume->minimum.z ||
        point->z > volume->maximum.z)
        return false;
    point->y = point->y < volume->minimum.y ? volume->minimum.y
                                            : (point->y > volume->maximum.y ? volume->maximum.y : point->y);
    return true;
}

}  // namespace AreaVolumes
