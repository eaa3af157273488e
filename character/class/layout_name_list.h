#pragma once

// A short list of layout item names, its storage taken from the temporary allocator: it lives
// until the zone scope it was made in ends.

#include <cstdint>

struct LayoutNameList {
    uint64_t* names = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};
static_assert(sizeof(LayoutNameList) == 16, "a 16-byte list");
