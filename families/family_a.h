#pragma once

// Entity family A's set-up: its own linear heap over a block of memory region 142.

#include <cstdint>

#include "engine/memory/linear_heap.h"

struct FamilyA {
    static constexpr int32_t kRegion = 142;

    LinearHeap heap;
    void* block;
    bool ready;

    // 0 when region 142 has no size (nothing is made); otherwise makes the heap from heap 5.
    static int32_t SetUp(FamilyA* family);
    static void Release(FamilyA* family);
    // The per-frame marker pass over family A's marker records (the phase-5 marker job).
    static void MarkerPass();
};

FamilyA* GetFamilyA();
