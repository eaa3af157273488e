#pragma once

// A value a record gives as a range: each sample draws once from the shared random sequence,
// uniform between the two ends.

struct RangeValue {
    float low = 0.0f;
    float high = 0.0f;

    // low + RandomFloat01() x (high - low): one draw, even when the ends are equal, so the
    // sequence after it does not depend on the record's values.
    static float Sample(const RangeValue& range);
};
