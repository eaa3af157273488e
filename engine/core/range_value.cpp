/*
 * Maps one draw linearly onto the range: 0.25 over 2 to 6 gives 3.
 */
#include "engine/core/range_value.h"

#include "engine/core/random.h"

float RangeValue::Sample(const RangeValue& range) {
    return range.low + RandomFloat01() * (range.high - range.low);
}
