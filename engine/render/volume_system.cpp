/*
 * Copies each submitted batch over the last one of its kind and adds to running totals. Records
 * arrive as full arrays of 16, where an object id of 0 marks an unfilled one, while spheres and
 * grids come with a count that is fitted to the capacity first. The getters return pointers into
 * the kept arrays, so the next batch of that kind changes what they show.
 */
#include "engine/render/volume_system.h"

#include <algorithm>
#include <cstring>

#include "engine/core/assert.h"

namespace {

// Indexes into the totals array, in the order of the fields of Totals; GetTotals fills that struct
// by position.
enum Total {
    kLookBatches,
    kLookRecords,
    kGoalBatches,
    kGoalRecords,
    kSphereBatches,
    kSpheres,
    kGridBatches,
    kGrids
};

void Add(VolumeSystem* system, Total total, uint64_t amount) {
    // Relaxed is enough for a plain counter, but it orders no other memory: a total that has gone
    // up does not tell another thread that the batch can be read.
    system->totals[total].fetch_add(amount, std::memory_order_relaxed);
}

uint64_t Read(const VolumeSystem* system, Total total) {
    return system->totals[total].load(std::memory_order_relaxed);
}

int32_t Fitting(int32_t count, int32_t capacity, const char* what) {
    Check(count >= 0 && count <= capacity, "a batch within its capacity", what);
    // Where execution goes on after a failed check, this bounds the copy: 153 spheres become 152
    // and -1 becomes 0.
    return std::clamp(count, 0, capacity);
}

}  // namespace

void VolumeSystem::SubmitRecords(VolumeSystem* system, int32_t kind, const VolumeRecord* records) {
    VolumeRecord* kept = kind == kLookKind ? system->looks : kind == kGoalKind ? system->goals : nullptr;
    Check(kept != nullptr, "a look or goal batch", "the volume system was handed records of an unknown kind");
    if (kept == nullptr) return;
    // Copies all 16 records whatever their ids, so the caller must supply the full array.
    std::memcpy(static_cast<void*>(kept), records, sizeof(VolumeRecord) * kRecordCapacity);
    const auto filled =
        std::count_if(kept, kept + kRecordCapacity, [](const VolumeRecord& r) { return r.objectId != 0; });
    // A batch with 3 named objects adds 1 to the batches and 3 to the records.
    Add(system, kind == kLookKind ? kLookBatches : kGoalBatches, 1);
    Add(system, kind == kLookKind ? kLookRecords : kGoalRecords, static_cast<uint64_t>(filled));
}

void VolumeSystem::SubmitSpheres(VolumeSystem* system, const Vec4* spheres, int32_t count) {
    system->sphereCount = Fitting(count, kSphereCapacity, "more spheres than the volume system holds");
    // Entries past the new count keep the values of an earlier, larger batch.
    std::copy(spheres, spheres + system->sphereCount, system->spheres);
    Add(system, kSphereBatches, 1);
    Add(system, kSpheres, static_cast<uint64_t>(system->sphereCount));
}

void VolumeSystem::SubmitGrids(VolumeSystem* system, const void* grids, int32_t count) {
    system->gridCount = Fitting(count, kGridCapacity, "more grids than the volume system holds");
    // The source must be packed in 192-byte records: 2 grids copy 384 bytes.
    std::memcpy(system->grids, grids, kGridRecordSize * static_cast<size_t>(system->gridCount));
    Add(system, kGridBatches, 1);
    Add(system, kGrids, static_cast<uint64_t>(system->gridCount));
}

const VolumeRecord* VolumeSystem::GetRecords(const VolumeSystem* system, int32_t kind) {
    if (kind == kLookKind) return system->looks;
    return kind == kGoalKind ? system->goals : nullptr;
}

const void* VolumeSystem::GetGrid(const VolumeSystem* system, int32_t i) {
    // Bounded by the current count, not the capacity, so grids left from a larger batch are not
    // returned.
    if (i < 0 || i >= system->gridCount) return nullptr;
    return system->grids + kGridRecordSize * static_cast<size_t>(i);
}

// Eight separate loads: a submit running meanwhile may show in some fields and not in others.
VolumeSystem::Totals VolumeSystem::GetTotals(const VolumeSystem* system) {
    return {Read(system, kLookBatches), Read(system, kLookRecords),   Read(system, kGoalBatches),
            Read(system, kGoalRecords), Read(system, kSphereBatches), Read(system, kSpheres),
            Read(system, kGridBatches), Read(system, kGrids)};
}

// Sphere and grid bytes stay in place; the zero counts mark them as gone, so readers of GetSpheres
// must go by the count.
void VolumeSystem::Reset(VolumeSystem* system) {
    std::memset(static_cast<void*>(system->looks), 0, sizeof(system->looks));
    std::memset(static_cast<void*>(system->goals), 0, sizeof(system->goals));
    system->sphereCount = 0;
    system->gridCount = 0;
    for (std::atomic<uint64_t>& total : system->totals) total.store(0, std::memory_order_relaxed);
}

VolumeSystem* GetVolumeSystem() {
    static VolumeSystem system{};
    return &system;
}
