/*
 * Checks a shared table of ordered body pairs, in which the first body ignores the second but not
 * the reverse. Both tests empty the table at the start and again at the end, since it is static
 * and would otherwise carry pairs of finished tests' local bodies into the next one.
 */
#include <gtest/gtest.h>

#include "engine/spatial/body_ignore_pairs.h"
#include "engine/spatial/physics_body.h"

namespace {

TEST(BodyIgnorePairs, EachCallIgnoresOneWayAndForgettingABodyTakesBothWays) {
    BodyIgnorePairs::Reset();
    PhysicsBody a, b, c;
    ASSERT_TRUE(BodyIgnorePairs::Ignore(&a, &b));
    EXPECT_TRUE(BodyIgnorePairs::Ignores(&a, &b));
    EXPECT_FALSE(BodyIgnorePairs::Ignores(&b, &a)) << "one way only";
    ASSERT_TRUE(BodyIgnorePairs::Ignore(&b, &a));
    ASSERT_TRUE(BodyIgnorePairs::Ignore(&b, &a));
    ASSERT_TRUE(BodyIgnorePairs::Ignore(&c, &b));
    // Four calls leave three pairs, a to b, b to a and c to b: the repeated b to a succeeds
    // without a second entry, yet the call counter includes it.
    EXPECT_EQ(BodyIgnorePairs::Count(), 3);
    EXPECT_EQ(BodyIgnorePairs::Calls(), 4u);
    BodyIgnorePairs::Forget(&a);
    EXPECT_FALSE(BodyIgnorePairs::Ignores(&a, &b));
    EXPECT_FALSE(BodyIgnorePairs::Ignores(&b, &a));
    EXPECT_TRUE(BodyIgnorePairs::Ignores(&c, &b)) << "others' pairs stay";
    ASSERT_TRUE(BodyIgnorePairs::Ignore(&a, &b));
    BodyIgnorePairs::Forget(&c);
    EXPECT_TRUE(BodyIgnorePairs::Ignores(&a, &b)) << "the first pair stays when a later one goes";
    EXPECT_EQ(BodyIgnorePairs::Count(), 1);
    BodyIgnorePairs::Reset();
}

TEST(BodyIgnorePairs, AFullTableRefusesANewPairButKeepsTheOnesItHas) {
    BodyIgnorePairs::Reset();
    static PhysicsBody bodies[BodyIgnorePairs::kCapacity + 1];
    PhysicsBody other;
    for (int32_t i = 0; i < BodyIgnorePairs::kCapacity; ++i)
        ASSERT_TRUE(BodyIgnorePairs::Ignore(&bodies[i], &other));
    // The table holds kCapacity pairs by now, so the extra body in the array supplies a pair it
    // has not seen.
    EXPECT_FALSE(BodyIgnorePairs::Ignore(&bodies[BodyIgnorePairs::kCapacity], &other));
    EXPECT_TRUE(BodyIgnorePairs::Ignore(&bodies[0], &other)) << "a pair it has";
    BodyIgnorePairs::Reset();
}

}  // namespace
