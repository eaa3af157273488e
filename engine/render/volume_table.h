#pragma once

// The engine's global volume table: 128 entries of 96 bytes, each a volume the engine tracks
// with the spheres a query of it answers. Static initialisation leaves every entry inactive
// (its word and first flag byte zero) and the header's two values at their defaults.

#include <cstdint>

#include "engine/world/transform.h"

struct VolumeTableEntry {
    static constexpr int32_t kResultCapacity = 4;

    uint64_t word;                  // 0: the entry is inactive
    uint8_t flags[3];               // the gather asks only about entries with all three set
    uint8_t resultCount;            // spheres a query answers with, at most kResultCapacity
    float reach;                    // a query of a smaller radius refuses the entry
    Vec4 results[kResultCapacity];  // centre x, y, z and radius
    Vec4 centre;
};
static_assert(sizeof(VolumeTableEntry) == 96, "the engine's volume table holds 96-byte entries");

struct VolumeTable {
    static constexpr int32_t kEntryCount = 128;
    static constexpr uint32_t kDefaultHeader[2] = {kEntryCount, sizeof(VolumeTableEntry)};

    uint32_t header[2];
    VolumeTableEntry entries[kEntryCount];

    // The entry's spheres when a query of `radius` accepts it (its reach is within the
    // radius), at most `capacity` of them; -1 when refused.
    static int32_t Query(const VolumeTableEntry* entry, float radius, Vec4* out, int32_t capacity);
    // Every entry inactive again and the header at its defaults, as static initialisation leaves it.
    static void Reset(VolumeTable* table);
};

VolumeTable* GetVolumeTable();
