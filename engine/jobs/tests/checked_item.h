#pragma once

// An item for queue tests: two words that say whether it was copied whole.

#include <cstdint>
#include <vector>

struct CheckedItem {
    uint64_t value;
    uint64_t check;
};

inline CheckedItem MakeItem(uint64_t value) {
    return CheckedItem{value, ~value};
}

inline std::vector<CheckedItem> Items(uint64_t first, uint64_t count) {
    std::vector<CheckedItem> items;
    for (uint64_t i = 0; i < count; ++i) items.push_back(MakeItem(first + i));
    return items;
}
