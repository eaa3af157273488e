#pragma once

// A small fixed set of 64-bit tags an entity carries; adding a tag twice keeps one.

#include <algorithm>
#include <cstdint>

struct TagSet {
    static constexpr int32_t kCapacity = 8;
    uint64_t tags[kCapacity] = {};
    int32_t count = 0;

    static bool Has(const TagSet* set, uint64_t tag) {
        return set != nullptr && std::find(set->tags, set->tags + set->count, tag) != set->tags + set->count;
    }
    // False when the set is full and lacks the tag.
    static bool Add(TagSet* set, uint64_t tag) {
        if (Has(set, tag)) return true;
        if (set->count >= kCapacity) return false;
        set->tags[set->count++] = tag;
        return true;
    }
};
