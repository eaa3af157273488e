#pragma once

// An engine object's named values: 32-bit values under 64-bit name hashes, each with a flag
// word, and the engine's 32-bit value computed from an object and three words.

#include <cstdint>

struct NamedValueObject {
    static constexpr int32_t kCapacity = 16;
    struct Entry {
        uint64_t key;
        uint32_t value;
        uint32_t flags;
    };
    Entry entries[kCapacity] = {};
    int32_t count = 0;

    // Stores or replaces the value under key; false when every entry holds another key.
    static bool Set(NamedValueObject* object, uint64_t key, uint32_t value, uint32_t flags);
    // The entry under key, or null.
    static const Entry* Find(const NamedValueObject* object, uint64_t key);
};

// The engine's value of (object, a, b, c): the 32-bit name hash of the three words, the same
// for every object.
uint32_t ComputeNamedValue(const NamedValueObject* object, uint64_t a, uint64_t b, uint64_t c);
