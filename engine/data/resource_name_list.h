#pragma once

// The names of the resources an entity asks to be loaded, in the order asked. A fixed list:
// adding never allocates, and a name past the capacity is refused.

#include <cstdint>

struct ResourceNameList {
    static constexpr int32_t kCapacity = 64;
    uint64_t names[kCapacity] = {};
    int32_t count = 0;

    // False when the list is full.
    static bool Add(ResourceNameList* list, uint64_t name) {
        if (list->count >= kCapacity) return false;
        list->names[list->count++] = name;
        return true;
    }
};
