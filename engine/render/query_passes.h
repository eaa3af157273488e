#pragma once

// The engine's two compute passes of the query batch, chosen by an engine switch: the first
// measures each record's segment, the second the same segment flattened onto the ground plane.

#include <cstdint>

// A segment in, its length and direction out.
struct SegmentQueryRecord {
    float from[3];
    float to[3];
    uint32_t filter;
    uint32_t tag;  // handed back with the result
    uint32_t reserved;
};
struct SegmentQueryResult {
    float length;
    float direction[3];  // unit length; zero for a segment of no length
    uint32_t tag;
};
static_assert(sizeof(SegmentQueryRecord) == 36 && sizeof(SegmentQueryResult) == 20);

// A compute pass program: one result record per input record.
using ComputeProgram = void (*)(const uint8_t* input, uint8_t* output, uint32_t count);
struct ComputePassObject {
    ComputeProgram program;
    uint32_t inputStride;
    uint32_t outputStride;
};

const ComputePassObject* GetQueryPassObject(bool second);
bool IsSecondQueryPassOn();
void SetSecondQueryPassForTests(bool on);
