#pragma once

// What the world keeps of carriers in hits: each carrier's hit record (the hits it dealt that a
// victim took, and the last victim), filed under the carrier when first noted; and the downs of
// characters that a carrier's impact brought down, the last one kept with their count.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct CarrierHitRecord {
    static constexpr int32_t kFiledCapacity = 32;

    EntityHandle carrier;
    uint32_t hits = 0;
    EntityHandle lastVictim;

    // A down by a carrier: where the carrier was, the victim, the cause, and whether the
    // world's mode lets it count.
    struct Down {
        Vec4 position{};
        EntityHandle victim;
        uint64_t cause = 0;
        bool counts = false;
        uint32_t count = 0;  // downs noted since the last reset
    };

    // The carrier's record; with `create` one is filed for a carrier without, unless all are
    // taken. Null for null.
    static CarrierHitRecord* Of(const WorldEntity* carrier, bool create);
    static void NoteHit(CarrierHitRecord* record, const WorldEntity* victim);
    static void NoteDown(const Vec4& carrierPosition, const WorldEntity* victim, uint64_t cause,
                         int32_t zeroA, int32_t zeroB, bool one, bool counts);
    // A copy of the record, read under its lock (an empty one for null).
    static CarrierHitRecord Read(const CarrierHitRecord* record);
    static Down LastDown();
    // Every record and the downs back to empty, for tests that start clean.
    static void Reset();
};
