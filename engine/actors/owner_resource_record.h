#pragma once

// The engine's resource record of an entity: what the entity's participant takes for its
// definition (the key and the streamed name), its idle request and its timer.

#include <cstdint>

struct OwnerResourceRecord {
    uint64_t word;
    uint8_t flag;
    float time;
    uint8_t keep;
    uint64_t key;      // the definition, and the idle request when none other is set
    const char* name;  // the streamed name the definition comes with; may be null
};
