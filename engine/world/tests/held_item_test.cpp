/*
 * Checks the widening of 16-bit half floats to 32-bit floats for normal, negative, smallest
 * subnormal and infinite inputs.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/world/held_item.h"

namespace {

TEST(HalfToFloat, WidensBinary16) {
    EXPECT_EQ(HalfToFloat(0x3c00), 1.0f);
    EXPECT_EQ(HalfToFloat(0xc000), -2.0f);
    EXPECT_EQ(HalfToFloat(0x3800), 0.5f);
    EXPECT_EQ(HalfToFloat(0x0001), std::ldexp(1.0f, -24));
    EXPECT_TRUE(std::isinf(HalfToFloat(0x7c00)));
}

}  // namespace
