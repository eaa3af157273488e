#pragma once

// The engine's wound system: one registry of 48 entries, each the wounds one body shows in 32
// effect slots (16 pairs of 16-bit slot values; 254 marks an empty slot), the anchor record
// index its next wounds sit at and up to four items that show its wounds too. A body takes the
// first entry that is free or whose body is gone.

#include <cstdint>
#include <mutex>

#include "engine/world/entity.h"

struct WoundEntry {
    static constexpr uint8_t kInUse = 0x01;
    static constexpr uint8_t kStale = 0x02;  // changed since the body's look was refreshed
    static constexpr int32_t kSlotCount = 32;
    static constexpr uint16_t kEmptySlot = 254;
    static constexpr uint16_t kNoAnchor = 0xffff;
    static constexpr int32_t kItemCount = 4;

    uint8_t flags;
    uint16_t slots[kSlotCount];  // 16 pairs: the anchor index each slot's wound sits at
    uint64_t effectKeys[kSlotCount];
    uint16_t anchorIndex;
    EntityHandle body;
    EntityHandle items[kItemCount];
};

struct WoundRegistry {
    static constexpr int32_t kEntryCount = 48;

    WoundEntry entries[kEntryCount];
    std::mutex* lock;  // the engine's two members: the lock and the refresh target
    void* refreshTarget;
    void* pointer;
    int32_t counter;  // refreshes made
};

namespace WoundEffects {

// The program's registry.
WoundRegistry* Registry();
// The start-up fill: every entry with the two low flag bits clear and every slot empty, then
// the engine's members, the pointer and the counter.
void Setup(WoundRegistry* registry);
// Shows the wound `key` in `slot` (0 to 31) of the body; false for a null body or key, a slot
// past 31 or no entry to spare.
bool Apply(WoundRegistry* registry, const WorldEntity* body, uint64_t key, uint32_t slot);
// The anchor record index the body's next wounds sit at.
bool SetSlot(WoundRegistry* registry, const WorldEntity* body, uint16_t index);
// With `flag` 1 the body's changed wounds are pushed to its look: the stale bit clears and the
// counter counts the refresh.
void Refresh(WoundRegistry* registry, const WorldEntity* body, int32_t flag);
// The item shows the body's wounds too; false when the body has no entry or four items are
// registered already.
bool RegisterItem(WoundRegistry* registry, const WorldEntity* body, const WorldEntity* item);
// A copy of the body's entry; false when it has none.
bool Find(WoundRegistry* registry, const WorldEntity* body, WoundEntry* out);

}  // namespace WoundEffects
