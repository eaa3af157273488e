#pragma once

// The engine's volume system: the presentation batches the world hands over once a frame
// (look and goal records of up to 16 characters each, spheres and level grids), each batch
// kept until the next one of its kind replaces it, with totals of what was handed over.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/world/transform.h"

// One character's look or goal record. A record nobody filled has the object id 0.
struct VolumeRecord {
    Transform first;  // the head's (look) or the near goal's (goal) position and rotation
    Transform second;
    uint64_t objectId;  // the looked-at or goal object
    Vec4 headPosition;
    Vec4 profileValues[2];
    uint8_t rest[136];  // zero
};
static_assert(sizeof(VolumeRecord) == 256, "the volume system reads 256-byte records");

class VolumeSystem {
public:
    static constexpr int32_t kLookKind = 1;
    static constexpr int32_t kGoalKind = 2;
    static constexpr int32_t kRecordCapacity = 16;
    static constexpr int32_t kSphereCapacity = 152;
    static constexpr int32_t kGridCapacity = 128;
    // The engine reads level grids as records of this size.
    static constexpr size_t kGridRecordSize = 192;

    struct Totals {
        uint64_t lookBatches;
        uint64_t lookRecords;  // records naming an object
        uint64_t goalBatches;
        uint64_t goalRecords;
        uint64_t sphereBatches;
        uint64_t spheres;
        uint64_t gridBatches;
        uint64_t grids;
    };

    // Takes the kind's 16 records; a kind other than 1 or 2 is a failed check.
    static void SubmitRecords(VolumeSystem* system, int32_t kind, const VolumeRecord* records);
    // A count outside 0..capacity is a failed check; what fits is kept.
    static void SubmitSpheres(VolumeSystem* system, const Vec4* spheres, int32_t count);
    static void SubmitGrids(VolumeSystem* system, const void* grids, int32_t count);

    // The kind's last 16 records (all zero before the first batch); null for another kind.
    static const VolumeRecord* GetRecords(const VolumeSystem* system, int32_t kind);
    static int32_t GetSphereCount(const VolumeSystem* system) { return system->sphereCount; }
    static const Vec4* GetSpheres(const VolumeSystem* system) { return system->spheres; }
    static int32_t GetGridCount(const VolumeSystem* system) { return system->gridCount; }
    // The i-th grid of the last batch as the engine keeps it, or null past the count.
    static const void* GetGrid(const VolumeSystem* system, int32_t i);
    static Totals GetTotals(const VolumeSystem* system);
    // Empties the batches and the totals.
    static void Reset(VolumeSystem* system);

    VolumeRecord looks[kRecordCapacity];
    VolumeRecord goals[kRecordCapacity];
    Vec4 spheres[kSphereCapacity];
    int32_t sphereCount;
    alignas(16) uint8_t grids[kGridCapacity * kGridRecordSize];
    int32_t gridCount;
    std::atomic<uint64_t> totals[8];
};

// The engine's one volume system.
VolumeSystem* GetVolumeSystem();
