/*
 * Checks a perception component that counts its show and hide calls, and a facing object that
 * holds a direction until it is reset.
 */
#include <gtest/gtest.h>

#include "engine/actors/perception_component.h"
#include "engine/motion/facing_object.h"

namespace {

TEST(PerceptionComponent, StartsShownAndCountsEachTelling) {
    PerceptionComponent* component = PerceptionComponent::Create();
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->shown, 1);
    EXPECT_FALSE(PerceptionComponent::ReportsFirstState(component));
    EXPECT_FALSE(PerceptionComponent::ReportsFirstState(nullptr));
    PerceptionComponent::Show(component, false);
    // A repeated hide leaves the shown state as it is but still counts: two hides and one show
    // give 2 and 1.
    PerceptionComponent::Show(component, false);
    PerceptionComponent::Show(component, true);
    EXPECT_EQ(component->shown, 1);
    EXPECT_EQ(component->hides, 2u);
    EXPECT_EQ(component->shows, 1u);
    component->firstState = 1;
    EXPECT_TRUE(PerceptionComponent::ReportsFirstState(component));
    PerceptionComponent::Destroy(component);
}

TEST(FacingObject, HoldsTheFacingItWasGivenUntilReset) {
    FacingObject* facing = FacingObject::Create();
    ASSERT_NE(facing, nullptr);
    FacingObject::SetFacing(facing, Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(facing->held, 1);
    EXPECT_EQ(facing->facing.x, 1.0f);
    FacingObject::Reset(facing);
    EXPECT_EQ(facing->held, 0);
    // Reset drops the hold and counts itself. The facing value is not checked afterwards, so
    // nothing here promises what it reads.
    EXPECT_EQ(facing->resets, 1u);
    FacingObject::Destroy(facing);
}

}  // namespace
