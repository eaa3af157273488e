#pragma once

// Small pieces the character tracker and the world's pool walks share: the cursor that
// starts a walk at the first occupied slot, a cached setting that re-reads itself when its
// source changed, and the initialisers of small records.

#include <cstdint>

#include "engine/jobs/jobs.h"
#include "engine/world/slot_pool.h"

struct SettingsSource;
struct NavRayRequest;
struct NavPolygon;

// Stands on the first set bit of a bitset, or on the bit count when none is set.
struct OccupancyCursor {
    uint64_t* const* words;  // the bitset's word array field
    uint64_t word;           // the bits of the current word at and above the position
    uint32_t wordCount;
    uint32_t wordIndex;
    uint32_t bitCount;
    uint32_t position;
    const OccupancyBitset* bitset;

    static OccupancyCursor* Begin(const OccupancyBitset* bitset, OccupancyCursor* out);
    bool AtEnd() const { return position == bitCount; }
};

// A bool setting read from a settings source and kept until the source's generation moves.
struct CachedBoolSetting {
    uint64_t key;
    const uint8_t* defaultValue;  // null reads as false
    uint8_t value;
    uint8_t valid;
    uint32_t generation;
};

// Re-reads the entry when it is not valid or the source's generation is newer; an unknown
// key leaves the entry as it was. Always true, so that a walk over many entries goes on.
bool RefreshCachedBoolSetting(const SettingsSource* source, const void* ignored, CachedBoolSetting* entry);

// Waits for and releases the pending job counter when one is set.
void WaitForPendingJob(JobCounter** pendingJob);

struct FloatMaxPair {
    uint64_t word;
    float value;
};
// {0, FLT_MAX}.
FloatMaxPair* InitFloatMaxPair(FloatMaxPair* record);

struct KindRecord {
    uint32_t kind;
    uint64_t words[4];
};
// {kind 3, four zeros}.
KindRecord* InitKindRecord(KindRecord* record);

struct HandleArray4 {
    struct Entry {
        uint64_t word;
        uint32_t value;
    };
    uint64_t word;
    Entry entries[4];
    uint32_t tail;
};
// Every field 0.
HandleArray4* InitHandleArray4(HandleArray4* record);

// A navigation ray as the tracker casts it along the surface: from `node`, with the query
// filter and area mask given, flag bytes 1, 0, 1, 0, no reach, the tolerance and index -1.
// The caller sets the start point and the ray vector.
NavRayRequest* InitTrackerRay(NavRayRequest* request, const NavPolygon* node, uint64_t queryFilter,
                              uint16_t areaMask, float tolerance);
