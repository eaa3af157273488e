#pragma once

// An entity's set of named parameters: 32-byte values (a position and a rotation, or two
// vectors) filed under 64-bit name hashes, read by index once found.

#include <cstdint>

#include "engine/world/transform.h"

struct ParameterSet {
    static constexpr int32_t kCapacity = 16;
    // What an index reads as before a search found anything.
    static constexpr uint8_t kNoIndex = 255;

    struct Entry {
        uint64_t key;
        Vec4 values[2];
    };
    Entry entries[kCapacity];
    int32_t count = 0;
    uint8_t mode = 0;  // how the engine reads the set's entries; 1: they name bones
    // What the set was last sized for: the entry count and the key it is kept under.
    int32_t sizedFor = 0;
    uint64_t sizeKey = 0;

    // False, nothing kept, for more entries than the set holds.
    static bool Size(ParameterSet* set, int32_t count, uint64_t key) {
        if (count > kCapacity) return false;
        set->sizedFor = count;
        set->sizeKey = key;
        return true;
    }

    // Files the value under the key (replacing one already there); false when full.
    static bool Set(ParameterSet* set, uint64_t key, const Vec4& first, const Vec4& second);
    // *index := the entry under the key; false (index untouched) for a null set or a key not
    // filed.
    static bool TryGet(const ParameterSet* set, uint64_t key, uint8_t* index);
    // The 32 bytes of entry `index` into out[2]; false for an index TryGet did not give.
    static bool GetVector(const ParameterSet* set, uint8_t index, Vec4 out[2]);
    static void SetMode(ParameterSet* set, uint8_t mode) {
        if (set != nullptr) set->mode = mode;
    }
    // Files a bone index under the name (its first value's x); false for a null or full set.
    static bool Store(ParameterSet* set, uint64_t name, int32_t boneIndex) {
        return set != nullptr &&
               Set(set, name, Vec4{static_cast<float>(boneIndex), 0.0f, 0.0f, 0.0f}, Vec4{});
    }
    // out := the transform filed under the key (position, then rotation); false, out kept, without
    // the key.
    static bool GetTransform(const ParameterSet* set, uint64_t key, Transform* out) {
        uint8_t index = kNoIndex;
        Vec4 values[2];
        if (!TryGet(set, key, &index) || !GetVector(set, index, values)) return false;
        *out = Transform{values[0], Quat{values[1].x, values[1].y, values[1].z, values[1].w}};
        return true;
    }
};
