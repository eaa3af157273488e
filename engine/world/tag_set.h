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
    // The tag's place in the set, -1 when it lacks it.
    static int32_t Find(const TagSet* set, uint64_t tag) {
        if (set == nullptr) return -1;
        const uint64_t* at = std::find(set->tags, set->tags + set->count, tag);
        return at != set->tags + set->count ? static_cast<int32_t>(at - set->tags) : -1;
    }
    // The others keep their order.
    static void Remove(TagSet* set, uint64_t tag) {
        const int32_t at = Find(set, tag);
        if (at < 0) return;
        std::copy(set->tags + at + 1, set->tags + set->count, set->tags + at);
        --set->count;
    }
    // False when the set is full and lacks the tag.
    static bool Add(TagSet* set, uint64_t tag) {
        if (Has(set, tag)) return true;
        if (set->count >= kCapacity) return false;
        set->tags[set->count++] = tag;
        return true;
    }
};
