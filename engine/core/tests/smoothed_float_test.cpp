#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/smoothed_float.h"

namespace {

// The value closes the part of its gap the rate gives for the time passed, at most the limit
// per second; a gap within the tolerance closes at once, and no time moves nothing.
TEST(SmoothedFloatTest, TheValueClosesItsGapByTheRateWithinTheLimit) {
    const struct {
        const char* what;
        float start;
        float target;
        float tolerance;
        float elapsed;
        float rate;
        float limit;
        float after;
    } cases[] = {
        {"by the rate", 0.0f, 2.0f, 0.0f, 0.5f, 2.0f, 0.0f, 2.0f * (1.0f - std::exp(-1.0f))},
        {"capped", 0.0f, 10.0f, 0.0f, 0.5f, 4.0f, 2.0f, 1.0f},
        {"capped downward", 10.0f, 0.0f, 0.0f, 0.5f, 4.0f, 2.0f, 9.0f},
        {"within the tolerance", 1.0f, 1.2f, 0.5f, 0.0f, 2.0f, 0.0f, 1.2f},
        {"no time", 1.0f, 3.0f, 0.0f, 0.0f, 2.0f, 0.0f, 1.0f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        float value = k.start;
        EXPECT_NEAR(SmoothedFloat::Update(&value, k.target, k.tolerance, k.elapsed, k.rate, k.limit), k.after,
                    1e-5f);
        EXPECT_NEAR(value, k.after, 1e-5f);
    }
}

}  // namespace
