#pragma once

// What a character's use gathering writes for each thing it may use (a point or an
// interactive object), and the query a use-block test fills in.

#include <cstdint>

#include "engine/world/entity.h"

struct UseCandidate {
    static constexpr uint32_t kKindMask = 0x03;
    static constexpr uint32_t kObject = 0x01;  // clear: a point
    static constexpr uint8_t kObjectByte = 255;

    uint32_t flags;
    uint8_t objectByte;
    uint16_t pointIndex;
    uint64_t key;       // the point use record, or the object's setting
    uint64_t words[2];  // the object's vector
    float reach;        // -1 for points
    uint64_t values[2];
    EntityHandle object;
};

// Reason codes: -1 no objection, 12 and 13 the character's state or target, 18 its slot-19
// component refuses, 20 held by the engine, 26 it holds an item.
struct UseBlockQuery {
    static constexpr int32_t kNoObjection = -1;

    WorldEntity* candidate = nullptr;
    float distanceLimit = 0.0f;
    float distance = 0.0f;  // out: the distance that refused the use
    int32_t threshold = kNoObjection;
    const char* text = nullptr;   // out
    int32_t code = kNoObjection;  // out
};

// The fixed text of a reason code ("" for -1 and for codes without a text).
const char* UseBlockText(int32_t code);

// What the use gathering did over a run, for its end-of-run line.
struct UseCandidateCounts {
    uint64_t gathers;
    uint64_t pointEntries;
    uint64_t objectEntries;
};
UseCandidateCounts ReadUseCandidateCounts();
void ResetUseCandidateCounts();
