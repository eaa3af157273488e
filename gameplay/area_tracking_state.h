#pragma once

// What a tracker remembers of the areas it passed: five {value, time} pairs and the named
// reference of its area record.

#include <cstdint>

struct AreaTrackingPair {
    int64_t value;
    int64_t time;  // the never time until first stamped
};

struct AreaTrackingState {
    static constexpr int32_t kPairCount = 5;

    // Clears the pairs and binds the named reference of `areaReference`'s record.
    static void Init(AreaTrackingState* record, uint64_t areaReference);
    // Clears the pairs only; the reference stays bound.
    static void Reset(AreaTrackingState* record);

    AreaTrackingPair pairs[kPairCount];
    uint64_t namedReference;
};
