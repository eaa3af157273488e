#pragma once

// The definition list the game build makes, and the weighted random pick lists.

#include <cstdint>
#include <vector>

struct DefinitionList {
    std::vector<const void*> lists[2];
    uint8_t tables[64];

    static DefinitionList* Construct(void* block);
};

namespace WeightedPicks {
void Build();
bool IsBuilt();
void ResetForTests();
}  // namespace WeightedPicks
