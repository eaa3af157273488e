#pragma once

// A small fixed set of 64-bit tags an entity carries, each with a value; adding a tag twice
// keeps one.

#include <algorithm>
#include <cstdint>

#include "engine/world/transform.h"

// What a tag says beside its key: a place, a number, two flag bits and the value's type.
struct TagValue {
    static constexpr uint8_t kFlagA = 0x01;
    static constexpr uint8_t kFlagB = 0x02;
    Vec4 position{};
    Quat rotation{0.0f, 0.0f, 0.0f, 1.0f};
    float number = 0.0f;
    uint8_t flags = 0;
    uint8_t type = 0;

    // The value a tag takes when its setter gives none.
    static const TagValue& SharedDefault() {
        static const TagValue value{};
        return value;
    }
};

struct TagSet {
    static constexpr int32_t kCapacity = 8;
    uint64_t tags[kCapacity] = {};
    TagValue values[kCapacity] = {};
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
    // The tag's value, or null when the set lacks it.
    static const TagValue* GetValue(const TagSet* set, uint64_t tag) {
        const int32_t at = Find(set, tag);
        return at >= 0 ? &set->values[at] : nullptr;
    }
    // The others keep their order.
    static void Remove(TagSet* set, uint64_t tag) {
        const int32_t at = Find(set, tag);
        if (at < 0) return;
        std::copy(set->tags + at + 1, set->tags + set->count, set->tags + at);
        std::copy(set->values + at + 1, set->values + set->count, set->values + at);
        --set->count;
    }
    // A tag already held takes the new value. False when the set is full and lacks the tag.
    static bool Put(TagSet* set, uint64_t tag, const TagValue& value) {
        const int32_t at = Find(set, tag);
        if (at >= 0) {
            set->values[at] = value;
            return true;
        }
        if (set->count >= kCapacity) return false;
        set->tags[set->count] = tag;
        set->values[set->count] = value;
        ++set->count;
        return true;
    }
    // A held tag keeps its value; a new one takes the shared default.
    static bool Add(TagSet* set, uint64_t tag) {
        if (Has(set, tag)) return true;
        return Put(set, tag, TagValue::SharedDefault());
    }
};
