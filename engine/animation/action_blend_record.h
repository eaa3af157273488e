#pragma once

// The blend an action aligns to its target with: two blend floats (a first one below 0 means
// the blend is left to the node that plays), a mode byte and a flag word.

#include <cstdint>

struct ActionBlendRecord {
    float values[2] = {-1.0f, -1.0f};
    uint8_t mode = 2;
    uint32_t flags = 0;
};
