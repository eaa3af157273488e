#pragma once

// Where an entity files its named values while it is in the world: each entry names a value
// with three words (its kind, its slot and its width).

#include <cstdint>

struct NamedValueTarget {
    static constexpr int32_t kCapacity = 16;
    struct Entry {
        uint64_t name;
        int32_t kind;
        int32_t slot;
        int32_t width;
    };
    Entry entries[kCapacity] = {};
    int32_t count = 0;

    // Files (or refiles) the name; false when the target is full.
    static bool Register(NamedValueTarget* target, uint64_t name, int32_t kind, int32_t slot, int32_t width) {
        for (int32_t i = 0; i < target->count; ++i)
            if (target->entries[i].name == name) {
                target->entries[i] = {name, kind, slot, width};
                return true;
            }
        if (target->count >= kCapacity) return false;
        target->entries[target->count++] = {name, kind, slot, width};
        return true;
    }
    static void Unregister(NamedValueTarget* target, uint64_t name) {
        for (int32_t i = 0; i < target->count; ++i)
            if (target->entries[i].name == name) {
                target->entries[i] = target->entries[--target->count];
                return;
            }
    }
    static const Entry* Find(const NamedValueTarget* target, uint64_t name) {
        for (int32_t i = 0; i < target->count; ++i)
            if (target->entries[i].name == name) return &target->entries[i];
        return nullptr;
    }
};
