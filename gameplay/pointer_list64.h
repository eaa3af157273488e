#pragma once

// A list of at most 64 pointers kept inline, with its 32-bit count stored after the array.

#include <cstdint>

struct PointerList64 {
    static constexpr int32_t kCapacity = 64;

    static int32_t Count(const PointerList64* list) { return list->count; }
    // No bounds test: callers stay below the count.
    static void* At(const PointerList64* list, int32_t index) { return list->items[index]; }

    void* items[kCapacity];
    int32_t count;
};
