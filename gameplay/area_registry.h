#pragma once

// The process-wide area slots: each holds the 64-bit id of whoever claimed it (0: free). An
// area a character may enter names its flag word, its entry point and its anchor.

#include <atomic>
#include <cstdint>

#include "engine/world/transform.h"

struct EnterableArea {
    static constexpr uint32_t kEnterable = 0x2;  // flags: bit 1
    uint32_t flags = 0;
    Vec4 entryPoint{};
    Vec4 anchor{};
};

struct AreaRegistry {
    static constexpr int32_t kSlotCount = 8;
    std::atomic<uint64_t> slots[kSlotCount] = {};

    static AreaRegistry* Get();
    // Claims slot `index` for id: true when it was free or held the id already.
    static bool Claim(AreaRegistry* registry, uint64_t id, int32_t index);
    // When slot `index` holds id: frees it and answers true; else false.
    static bool Clear(AreaRegistry* registry, uint64_t id, int32_t index);
    static bool Test(const AreaRegistry* registry, uint64_t id, int32_t index);
    static void Reset(AreaRegistry* registry);
};
