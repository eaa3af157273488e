/*
 * Maps one random draw onto a range.
 */
#include "engine/core/value_source.h"

#include "engine/core/random.h"

float ValueSource::Sample(const ValueSource* source) {
    // The negated test also returns early for a NaN end.
    if (!(source->maximum > source->minimum)) return source->minimum;
    return source->minimum + RandomFloat01() * (source->maximum - source->minimum);
}
