/*
 * Steps a list of body parts and checks which parts move, how far, and how their speed is damped;
 * a null list or a step of zero or less moves nothing and returns 0.
 */
#include "engine/spatial/body_part_physics.h"

#include <gtest/gtest.h>

namespace {

TEST(BodyPartPhysics, AStepMovesThePartsOfTheListByTheirDampedVelocityOnlyForAPositiveStep) {
    BodyPart parts[2] = {};
    parts[0].transform.position = Vec4{1, 0, 0, 1};
    parts[0].velocity = Vec4{0, 4, 0, 0};
    parts[1].velocity = Vec4{9, 0, 0, 0};
    BodyPartList list{1, parts};
    BodyPartPhysics::SetRates(&parts[0], 1.0f, 0.0f);

    EXPECT_EQ(BodyPartPhysics::StepList(nullptr, 0.5f), 0);
    for (float step : {0.0f, -0.5f}) {
        EXPECT_EQ(BodyPartPhysics::StepList(&list, step), 0) << step;
        EXPECT_FLOAT_EQ(parts[0].transform.position.y, 0.0f) << step;
    }
    EXPECT_EQ(BodyPartPhysics::StepList(&list, 0.5f), 1);
    // The move uses the speed from before the damping, 4 * 0.5 = 2; the speed then drops to 4 * (1
    // - 1.0 * 0.5) = 2.
    EXPECT_FLOAT_EQ(parts[0].transform.position.y, 2.0f);
    EXPECT_FLOAT_EQ(parts[0].velocity.y, 2.0f) << "damped by its linear rate over the step";
    EXPECT_FLOAT_EQ(parts[1].transform.position.x, 0.0f) << "only the list's count of parts";
    BodyPartPhysics::Forget(&list);
}

}  // namespace
