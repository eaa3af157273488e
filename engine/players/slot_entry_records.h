#pragma once

// Slot definitions and the per-character records of which of a definition's slots hold an entry.
// The engine asks the game whether the player's records for an object's definition show entries
// in a set of slots (PlayerHasSlotEntries); the game registers the answer at start-up.

#include <cstdint>

// A definition names up to sixteen slots by the bits of its mask.
struct SlotDefinition {
    uint64_t key;
    uint16_t slotMask;
};

// An engine object that carries slots: it points at its definition (null: it has none).
struct SlotCarrier {
    const SlotDefinition* definition;
};

// The object's slot definition, or null for a null object or one without a definition.
const SlotDefinition* ResolveSlotDefinition(const SlotCarrier* object);

struct SlotEntry {
    uint8_t slotIndex;
    uint8_t present;  // 0: the slot's entry is missing
};

struct SlotEntryRecord {
    static constexpr int32_t kMaxEntries = 15;
    const SlotDefinition* definition;
    SlotEntry entries[kMaxEntries];
    uint8_t count;
};

// A character's records, one per definition; fixed room so a record never allocates.
struct SlotRecordSet {
    static constexpr int32_t kCapacity = 16;
    SlotEntryRecord records[kCapacity];
    int32_t count;

    // The first record at or after index `from` kept for `definition`, else null.
    static SlotEntryRecord* Find(SlotRecordSet* set, const SlotDefinition* definition, int32_t from);
};

// The game's answer to "does the player's record for this object's definition show entries in
// the slots of mask (all of them when `all`)"; false while no answer is registered.
using PlayerSlotEntriesQuery = bool (*)(const SlotCarrier* object, uint32_t mask, bool all);
void SetPlayerSlotEntriesQuery(PlayerSlotEntriesQuery query);
bool AskPlayerHasSlotEntries(const SlotCarrier* object, uint32_t mask, bool all);
