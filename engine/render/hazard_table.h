#pragma once

// The hazard table: the engine's 32 light slots, each a light that exposes what it shines on.
// The render side reads a slot's kind (the low three bits of `bits`, bit 3 a flag) and colour;
// the game reads its origin, direction and owner, and bit 1 of `flags` marking it active. The
// frame snapshot copies the whole table into frame memory each frame.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct HazardRecord {
    static constexpr uint32_t kKindMask = 0x7;
    static constexpr uint32_t kFlagBit = 0x8;
    static constexpr uint8_t kActive = 0x02;    // flags
    static constexpr uint8_t kFlagBits = 0x03;  // flags: the record's own two bits
    static constexpr int32_t kParameterCount = 7;

    // The record's defaults: everything zero but the first weight (1.0), `enabled` (1) and the
    // parameter block (5.0, 1.0, 8.0, 3.0, 0.3, 1.0, -1.0); the flag bits clear.
    static HazardRecord* Init(HazardRecord* record);
    static bool IsActive(const HazardRecord* record) { return (record->flags & kActive) != 0; }

    Vec4 position;  // the origin the light shines from
    Vec4 direction;
    Vec4 colour;
    Vec4 extent;
    int32_t counters[2];
    float weights[2];
    float range;
    uint8_t enabled;
    float parameters[kParameterCount];
    uint32_t bits;
    EntityHandle owner;
    uint8_t flags;
};

// The render side's name for the same records.
using LightSlotRecord = HazardRecord;
constexpr int32_t kLightSlotCount = 32;
constexpr int32_t kHazardRecordCount = kLightSlotCount;

// The engine's table of kHazardRecordCount records.
HazardRecord* GetHazardTable();
