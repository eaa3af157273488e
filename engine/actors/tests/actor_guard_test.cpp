/*
 * Checks the guards filed per actor: the arc test in front of an actor, and what a full table does
 * with new and known actors. The guards are shared state, so each test removes its own before it
 * ends, the first by setting zero flags and the second through ResetGuards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/actors/actor_guard.h"

namespace {

TEST(ActorGuard, CoversTheArcInFrontAndForgetsAGuardWithNoFlags) {
    WorldEntity actor;
    actor.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_FALSE(Actor::GuardTest(&actor, Vec4{0.0f, 0.0f, 5.0f, 1.0f})) << "no guard";
    ASSERT_TRUE(Actor::SetGuard(&actor, Actor::kShieldBit, 45.0f));
    EXPECT_EQ(Actor::GetGuardFlags(&actor), Actor::kShieldBit);
    EXPECT_TRUE(Actor::GuardTest(&actor, Vec4{0.0f, 0.0f, 5.0f, 1.0f}));
    // The angle is measured to either side of +z, the way a default actor faces: atan(4/5) is
    // about 38.7 degrees and inside 45, while atan(6/5) below is about 50.2 and outside.
    EXPECT_TRUE(Actor::GuardTest(&actor, Vec4{4.0f, 0.0f, 5.0f, 1.0f})) << "inside 45 degrees";
    EXPECT_FALSE(Actor::GuardTest(&actor, Vec4{6.0f, 0.0f, 5.0f, 1.0f})) << "outside";
    EXPECT_FALSE(Actor::GuardTest(&actor, Vec4{0.0f, 0.0f, -5.0f, 1.0f})) << "behind";
    // A point at the actor itself gives no direction to measure, and it counts as covered.
    EXPECT_TRUE(Actor::GuardTest(&actor, actor.transform.position)) << "at the actor";
    ASSERT_TRUE(Actor::SetGuard(&actor, 0, 45.0f));
    EXPECT_EQ(Actor::GetGuardFlags(&actor), 0);
    EXPECT_FALSE(Actor::GuardTest(&actor, Vec4{0.0f, 0.0f, 5.0f, 1.0f}));
    EXPECT_EQ(Actor::GetGuardFlags(nullptr), 0);
    EXPECT_FALSE(Actor::GuardTest(nullptr, Vec4{}));
}

TEST(ActorGuard, AFullTableRefusesANewActorButStillChangesAKnownOne) {
    // One actor more than the table holds, so the last one finds it full.
    std::vector<WorldEntity> actors(Actor::kMaxGuards + 1);
    for (int32_t i = 0; i < Actor::kMaxGuards; ++i) ASSERT_TRUE(Actor::SetGuard(&actors[i], 1, 10.0f));
    EXPECT_FALSE(Actor::SetGuard(&actors.back(), 1, 10.0f));
    EXPECT_TRUE(Actor::SetGuard(&actors[0], 3, 10.0f));
    EXPECT_EQ(Actor::GetGuardFlags(&actors[0]), 3);
    // Forgetting the first guard moves the last one into its place and makes room for one more.
    ASSERT_TRUE(Actor::SetGuard(&actors[0], 0, 10.0f));
    EXPECT_EQ(Actor::GetGuardFlags(&actors[0]), 0);
    // The moved guard must still be found by its own actor, with its flags of 1 intact.
    EXPECT_EQ(Actor::GetGuardFlags(&actors[Actor::kMaxGuards - 1]), 1);
    EXPECT_TRUE(Actor::SetGuard(&actors.back(), 2, 10.0f));
    EXPECT_EQ(Actor::GetGuardFlags(&actors.back()), 2);
    Actor::ResetGuards();
    EXPECT_EQ(Actor::GetGuardFlags(&actors[0]), 0);
}

}  // namespace
