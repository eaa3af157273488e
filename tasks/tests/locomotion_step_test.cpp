#include "engine/navigation/locomotion.h"

#include <gtest/gtest.h>

#include "engine/world/world.h"

namespace {

// A walk of 1.5 m/s toward a goal 2 m ahead, in steps of half a second: each step's velocity is
// the walk's, the step that arrives carries only what was left, and a character that stands,
// has arrived or is blocked has none.
TEST(LocomotionTest, AStepsVelocityIsWhatItCarriedTheCharacterBy) {
    WorldEntity entity;
    entity.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    Locomotion::Step(&entity, 0.5f);
    EXPECT_EQ(Locomotion::GetStepVelocity(&entity), Vec4{}) << "asked for no move";

    MoveSettings walk;
    walk.moveMode = 0;
    Locomotion::MoveTowards(&entity, Vec4{0.0f, 0.0f, 2.0f, 1.0f}, walk);
    Locomotion::Step(&entity, 0.5f);
    EXPECT_EQ(Locomotion::GetStepVelocity(&entity), (Vec4{0.0f, 0.0f, 1.5f, 0.0f}));
    Locomotion::Step(&entity, 0.5f);
    EXPECT_EQ(Locomotion::GetStepVelocity(&entity), (Vec4{0.0f, 0.0f, 1.5f, 0.0f}));
    Locomotion::Step(&entity, 0.5f);
    // 0.5 m left, within the arrival radius of 0.5: it arrives where it stands.
    EXPECT_EQ(Locomotion::GetMoveState(&entity), Locomotion::kIdle);
    EXPECT_EQ(Locomotion::GetStepVelocity(&entity), Vec4{});

    Locomotion::MoveTowards(&entity, Vec4{0.0f, 0.0f, 2.9f, 1.0f}, walk);
    Locomotion::Step(&entity, 1.0f);
    const Vec4 last = Locomotion::GetStepVelocity(&entity);
    EXPECT_NEAR(last.z, 1.4f, 1e-4f) << "the arriving step carries what was left";
    EXPECT_NEAR(entity.transform.position.z, 2.9f, 1e-4f);

    Locomotion::MoveTowards(&entity, Vec4{0.0f, 0.0f, 10.0f, 1.0f}, walk);
    Locomotion::SetBlocked(&entity, true);
    Locomotion::Step(&entity, 0.5f);
    EXPECT_EQ(Locomotion::GetStepVelocity(&entity), Vec4{}) << "blocked";
    Locomotion::Forget(&entity);
}

}  // namespace
