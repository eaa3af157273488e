#pragma once

// A 32-byte result set of an interaction request: the point ids gathered for it and the shared
// record (the game's) it holds a reference to, with the holder's word.

#include <cstdint>

struct InteractionResultSet {
    static constexpr int32_t kCapacity = 4;

    uint16_t points[kCapacity];
    int32_t count;
    uint32_t reserved;
    void* entry;  // a shared record the set holds one reference to, or null
    uint64_t key;

    static void Init(InteractionResultSet* set);
    // False when the set is full.
    static bool Add(InteractionResultSet* set, uint16_t point);
    // No points and no record.
    static bool IsEmpty(const InteractionResultSet* set) { return set->count == 0 && set->entry == nullptr; }
};
static_assert(sizeof(InteractionResultSet) == 32);
