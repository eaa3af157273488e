#pragma once

// The options' set of sixteen slot records, built in an 800-byte block that its maker clears:
// every slot starts free.

#include <cstdint>

struct SlotRecordSet16 {
    static constexpr int32_t kSlotCount = 16;
    static constexpr int32_t kBlockBytes = 800;

    struct Slot {
        uint64_t key;  // 0: free
        uint64_t values[5];
    };

    Slot slots[kSlotCount];
    int32_t used;
    int32_t reserved;

    // Builds the set in `block` (kBlockBytes, cleared); returns it.
    static SlotRecordSet16* Construct(void* block);
};
static_assert(sizeof(SlotRecordSet16) <= SlotRecordSet16::kBlockBytes);
