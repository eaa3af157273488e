#pragma once

// The probe set: the regions of the level that characters' probes test against, each a
// sphere with the modes it answers (bit 1 for mode 1, bit 2 for mode 2) and whether it is a
// held region or an open area. Tests hold the set's lock shared; filling it holds it
// exclusive. Headless, the level fills nothing, so every test answers false until a caller
// adds regions.

#include <cstdint>

#include "engine/sync/sync.h"
#include "engine/world/transform.h"

struct ProbeRegion {
    static constexpr uint8_t kModeOne = 0x02;
    static constexpr uint8_t kModeTwo = 0x04;
    static constexpr uint8_t kHeld = 0x08;  // answers TestRegion
    static constexpr uint8_t kArea = 0x10;  // answers TestArea

    Vec4 centre;
    float radius;
    uint8_t flags;
};

namespace ProbeSet {

constexpr int32_t kCapacity = 64;

// The set's lock; the tests below take it shared themselves.
RwLock* GetLock();
// Whether a region answering the mode (1 or 2) holds the point.
bool TestPoint(const Vec4& point, int32_t mode);
// Whether a held region, or an open area, holds the point.
bool TestRegion(const Vec4& point);
bool TestArea(const Vec4& point);
// Whether a region of any kind crosses the segment from a to b.
bool TestLine(const Vec4& a, const Vec4& b);
// How much of the path's first `length` metres (its `count` points in order) runs inside the
// regions; 0 when that stretch is clear, and for a length of 0 or less.
float ClearLength(const Vec4* points, int32_t count, float length);
// False once the set is full.
bool Add(const ProbeRegion& region);
void Reset();
int32_t Count();

}  // namespace ProbeSet
