#pragma once

// The engine's test of a point's data against a test id: the id decodes into a mask (high
// word) and a wanted value (low word), and the data passes when its key's low word, masked,
// is the wanted value.

#include <cstdint>

#include "engine/points/point_table.h"

struct PointDataCondition {
    uint32_t mask;
    uint32_t wanted;
};

inline PointDataCondition DecodePointDataTest(uint64_t id) {
    return PointDataCondition{static_cast<uint32_t>(id >> 32), static_cast<uint32_t>(id)};
}

inline bool PointDataPasses(const PointData* data, const PointDataCondition& condition) {
    return data != nullptr && (static_cast<uint32_t>(data->key) & condition.mask) == condition.wanted;
}
