#pragma once

// The navigation areas characters are grouped in: 64 slots, each with an id that handles
// check, and the transform of the area.

#include <cstdint>

#include "engine/world/transform.h"

// A handle to an area: valid while its slot holds a record with the same id.
struct AreaHandle {
    uint32_t id;
    uint16_t slot;
};

struct AreaRecord {
    uint32_t id;
    Transform transform;
};

struct AreaPool {
    static constexpr uint16_t kSlotCount = 64;

    uint64_t occupancy;  // bit i: slot i holds a record
    AreaRecord records[kSlotCount];

    // The record of the handle's slot; the caller has checked the handle.
    static const AreaRecord* Get(const AreaPool* pool, const AreaHandle& handle);
    // Puts a record with `id` in the lowest free slot; false when every slot is taken.
    static bool Add(AreaPool* pool, uint32_t id, const Transform& transform, AreaHandle* out);
    static void Remove(AreaPool* pool, const AreaHandle& handle);
};

AreaPool* GetAreaPool();

// True when the slot (below 64) of the global pool is occupied and its record's id is the
// handle's.
bool IsAreaHandleValid(const AreaHandle& handle);
