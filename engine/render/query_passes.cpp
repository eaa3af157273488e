/*
 * Turns packed segment records into length and direction results, in a full and a flat variant
 * that share one loop. GetQueryPassObject picks the variant by its argument alone and returns the
 * program with its strides. The switch is only stored here, so a caller reads it and passes it on.
 */
#include "engine/render/query_passes.h"

#include <cmath>
#include <cstring>

namespace {

bool g_secondQueryPass = false;

void MeasureSegments(const uint8_t* input, uint8_t* output, uint32_t count, bool flat) {
    for (uint32_t i = 0; i < count; ++i) {
        SegmentQueryRecord record;
        // Copying through memcpy lets the byte buffers have any alignment.
        std::memcpy(&record, input + i * sizeof(record), sizeof(record));
        float d[3] = {record.to[0] - record.from[0], flat ? 0.0f : record.to[1] - record.from[1],
                      record.to[2] - record.from[2]};
        SegmentQueryResult result = {};
        result.length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // The length test avoids a division by zero and leaves the direction zero. From (0, 0, 0)
        // to (3, 4, 0) gives length 5 and direction (0.6, 0.8, 0); flat gives 3 and (1, 0, 0).
        for (int32_t axis = 0; axis < 3 && result.length > 0.0f; ++axis)
            result.direction[axis] = d[axis] / result.length;
        result.tag = record.tag;
        std::memcpy(output + i * sizeof(result), &result, sizeof(result));
    }
}

void MeasureSegmentsFull(const uint8_t* input, uint8_t* output, uint32_t count) {
    MeasureSegments(input, output, count, false);
}

void MeasureSegmentsFlat(const uint8_t* input, uint8_t* output, uint32_t count) {
    MeasureSegments(input, output, count, true);
}

const ComputePassObject kQueryPasses[2] = {
    {&MeasureSegmentsFull, sizeof(SegmentQueryRecord), sizeof(SegmentQueryResult)},
    {&MeasureSegmentsFlat, sizeof(SegmentQueryRecord), sizeof(SegmentQueryResult)},
};

}  // namespace

const ComputePassObject* GetQueryPassObject(bool second) {
    return &kQueryPasses[second ? 1 : 0];
}

bool IsSecondQueryPassOn() {
    return g_secondQueryPass;
}

void SetSecondQueryPassForTests(bool on) {
    g_secondQueryPass = on;
}
