/*
 * Allocates side volumes one by one on the heap and counts those alive. Create and Release form a
 * pair: a volume deleted any other way would leave the count one too high.
 */
#include "engine/spatial/side_volume.h"

#include <atomic>
#include <new>

namespace {
std::atomic<int32_t> g_live{0};
}  // namespace

SideVolume* SideVolume::Create(const WorldEntity* owner, const Transform* transform, const void* record,
                               uint64_t key, const SpawnParameterSet* /*params*/,
                               std::source_location /*loc*/) {
    auto* volume =
        new (std::nothrow) SideVolume{EntityHandle::FromEntity(owner), key, *transform, record, 1, 0};
    // Relaxed order is enough, as the counter guards no other data.
    if (volume != nullptr) g_live.fetch_add(1, std::memory_order_relaxed);
    return volume;
}

void SideVolume::SetEnabled(SideVolume* volume, bool enabled) {
    volume->enabled = enabled ? 1 : 0;
    // Counts calls, not changes: enabling an enabled volume still adds one.
    ++volume->enableSets;
}

void SideVolume::Release(SideVolume* volume) {
    if (volume == nullptr) return;
    delete volume;
    g_live.fetch_sub(1, std::memory_order_relaxed);
}

int32_t SideVolume::LiveCount() {
    return g_live.load(std::memory_order_relaxed);
}
