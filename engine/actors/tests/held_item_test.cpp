/*
 * Checks the widening of 16-bit floats to 32 bits, special values included.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/actors/held_item.h"

namespace {

TEST(HalfToFloat, WidensBinary16) {
    EXPECT_EQ(HalfToFloat(0x3c00), 1.0f);
    EXPECT_EQ(HalfToFloat(0xc000), -2.0f);
    EXPECT_EQ(HalfToFloat(0x3800), 0.5f);
    EXPECT_TRUE(std::isinf(HalfToFloat(0x7c00)) && HalfToFloat(0x7c00) > 0.0f);
    EXPECT_TRUE(std::isnan(HalfToFloat(0x7e00)));
    const float negativeZero = HalfToFloat(0x8000);
    EXPECT_EQ(negativeZero, 0.0f);
    // Negative zero compares equal to 0.0, so only the sign bit tells them apart.
    EXPECT_TRUE(std::signbit(negativeZero));
    // Exponent 0 takes the normal path: no subnormal case.
    EXPECT_EQ(HalfToFloat(0x0001), std::ldexp(1.0f + 1.0f / 1024.0f, -15));
}

}  // namespace
