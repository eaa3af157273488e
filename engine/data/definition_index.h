#pragma once

// The engine's definition index: the record under kDefinitionIndexName in the name registry,
// its keys sorted ascending, each with a value of two words. It is read only once the engine
// says its definitions are ready.

#include <cstdint>

constexpr uint64_t kDefinitionIndexName = 0x177d05a02a6b4482;

struct DefinitionValue {
    uint64_t first;
    uint64_t second;
};

struct DefinitionIndex {
    int32_t count;
    const uint64_t* keys;  // ascending
    const DefinitionValue* values;
};

// Set by the engine once the definitions are loaded.
extern uint8_t DefinitionsReady;
