#pragma once

// The nearby-character lists: a character's team mates in order of nearness, kept in a small
// cache that refreshes at most once a frame, and the sort both lists use.

#include <cstdint>

#include "engine/world/entity.h"

class Character;

// One candidate of a refresh: its order key and its character (null: not a character).
struct NearbyEntry {
    float key;
    Character* character;
};

// The handles a list's last refresh found, in order. Made with room for a fixed number of
// handles; frameStamp starts at a value no refresh wrote, so the first call refreshes.
struct NearbyCache {
    static constexpr uint32_t kNeverRefreshed = UINT32_MAX;

    EntityHandle* entries;
    int32_t count;
    uint32_t frameStamp;  // the low 32 bits of the frame counter at the last refresh
    uint32_t capacity;

    // Null when memory ran out; the handles live in the same block.
    static NearbyCache* Create(uint32_t capacity);
    static void Destroy(NearbyCache* cache);
};

using NearbyComparator = int32_t (*)(const NearbyEntry* a, const NearbyEntry* b);

// Entries with a character first, by ascending key, then those without. Never 0: equal keys
// give 1, so the sort needs no tie rule.
int32_t CompareNearbyEntries(const NearbyEntry* a, const NearbyEntry* b);

// Sorts in place without recursion: median-of-three quicksort over an index stack taken from
// the temporary allocator, insertion sort for ranges of at most 7 entries. A stack that cannot
// be taken is reported and leaves the entries as they were.
void SortNearbyEntries(NearbyEntry* entries, uint32_t count, NearbyComparator compare);
