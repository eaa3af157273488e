#pragma once

// The query record a component that works on one world object hands the link query: the
// component fills what it knows, the query fills and reads the rest. Every field keeps its
// place, the ones only the query reads included.

#include <cstdint>

#include "engine/world/transform.h"

struct PresentationRecord {
    Transform transform;
    int32_t word = 0;
    uint8_t block[16] = {};
    int32_t count = 1;
    int32_t kind = 3;
    uint64_t kindHash = 0;  // the special entry kind marks queries treated apart
    float firstValue = 0.0f;
    float secondValue = 0.0f;
    float thirdValue = 0.0f;
    float fourthValue = 0.25f;
    uint64_t values[2] = {};
    int32_t wordB = 0;
    uint8_t blockB[32] = {};
    int32_t wordC = 0;
    // Byte 0 and 1: checks the query makes; byte 2: the object's data flag; byte 3: an end
    // point was found.
    uint8_t checkBytes[4] = {0, 1, 0, 0};
    Transform endTransform;
    uint8_t blockC[16] = {};
    uint64_t value = 0;
};
