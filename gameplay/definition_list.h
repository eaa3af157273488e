#pragma once

// The definition list: the game's definitions in two engine lists with the lookup tables
// built over them.

#include <cstdint>

struct DefinitionEngineList {
    void* head;
    int32_t count;
};

struct DefinitionList {
    static constexpr int32_t kTableCapacity = 64;

    // Builds the list in `block` (sizeof(DefinitionList) bytes): both lists empty, the tables
    // cleared.
    static DefinitionList* Construct(void* block);

    DefinitionEngineList lists[2];
    uint64_t keys[kTableCapacity];
    void* entries[kTableCapacity];
    int32_t tableCount;
};
