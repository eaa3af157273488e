#pragma once

// The registry of per-character records, kept in a block of memory region 68.

#include <cstddef>
#include <cstdint>

class Character;

// The head of each per-character record: whose it is and the entity that now plays it.
struct CharacterSlot {
    uint64_t scriptId;  // 0: a free slot
    int32_t entityId;
    uint8_t flag;
};

struct CharacterSlotRegistry {
    static constexpr size_t kBlockBytes = 49152;
    static constexpr int32_t kSlotCount = 32;
    static constexpr int32_t kRegion = 68;

    void* block;
    int32_t slotCount;

    // Takes the region block and sets up the 32 records in it; no block leaves the registry empty.
    static void Init(CharacterSlotRegistry* registry);
    // The record of slot `index`, or null outside the slots the registry holds.
    static CharacterSlot* SlotAt(CharacterSlotRegistry* registry, int32_t index);
    // Points the slot of the character's script id at the character; true when that changed
    // the slot (false too when no slot holds the script id).
    static bool UpdateFromCharacter(CharacterSlotRegistry* registry, const Character* character);
    // The registry's per-frame step, taken under the registry's lock. Its records need no
    // per-frame work yet.
    static void FrameStep(CharacterSlotRegistry* registry);
    // Under the registry's lock, sets the flag byte of the slot that holds the character
    // (its script id, played by its entity); nothing when no slot holds it.
    static void FlagSlotOf(CharacterSlotRegistry* registry, const Character* character);
    // Under the registry's lock, stores the character's state in the slot of its script id
    // (the slot names its entity from then on); false when no slot holds the script id.
    static bool StoreCharacterState(CharacterSlotRegistry* registry, const Character* character);
};

CharacterSlotRegistry* GetCharacterSlotRegistry();
