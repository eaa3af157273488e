#pragma once

// The registry of per-character records, kept in a block of memory region 68.

#include <cstddef>
#include <cstdint>

struct CharacterSlotRegistry {
    static constexpr size_t kBlockBytes = 49152;
    static constexpr int32_t kSlotCount = 32;
    static constexpr int32_t kRegion = 68;

    void* block;
    int32_t slotCount;

    // Takes the region block and sets up the 32 records in it; no block leaves the registry empty.
    static void Init(CharacterSlotRegistry* registry);
};

CharacterSlotRegistry* GetCharacterSlotRegistry();
