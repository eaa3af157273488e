#include "engine/core/range_value.h"

#include <gtest/gtest.h>

#include "engine/core/random.h"

namespace {

// Each sample is one draw between the ends, also when they are equal.
TEST(RangeValue, ASampleDrawsOnceBetweenTheEnds) {
    SeedRandom(17);
    const float first = RandomFloat01();
    RandomFloat01();
    const float third = RandomFloat01();
    SeedRandom(17);
    EXPECT_FLOAT_EQ(RangeValue::Sample({2.0f, 6.0f}), 2.0f + first * 4.0f);
    EXPECT_FLOAT_EQ(RangeValue::Sample({3.0f, 3.0f}), 3.0f);
    EXPECT_FLOAT_EQ(RandomFloat01(), third) << "the equal ends took the second draw";
    SeedRandom(0);
}

}  // namespace
