// Slot definitions, the records of a character's slot entries and the engine's question about them.

#include "engine/players/slot_entry_records.h"

#include <algorithm>

namespace {
// Null until a query is set, and null again when one is removed by passing null.
PlayerSlotEntriesQuery g_playerSlotEntriesQuery = nullptr;
}

const SlotDefinition* ResolveSlotDefinition(const SlotCarrier* object) {
    return object != nullptr ? object->definition : nullptr;
}

// Matches definitions by address, not by key. Pass the found index plus one as `from` to continue
// the search.
SlotEntryRecord* SlotRecordSet::Find(SlotRecordSet* set, const SlotDefinition* definition, int32_t from) {
    if (set == nullptr || definition == nullptr) return nullptr;
    // Both ends are clamped: a count of 20 reads 16 records, and a `from` of -3 starts at 0.
    const int32_t count = std::min(set->count, kCapacity);
    for (int32_t i = std::max(from, 0); i < count; ++i) {
        if (set->records[i].definition == definition) return &set->records[i];
    }
    return nullptr;
}

void SetPlayerSlotEntriesQuery(PlayerSlotEntriesQuery query) {
    g_playerSlotEntriesQuery = query;
}

bool AskPlayerHasSlotEntries(const SlotCarrier* object, uint32_t mask, bool all) {
    return g_playerSlotEntriesQuery != nullptr && g_playerSlotEntriesQuery(object, mask, all);
}
