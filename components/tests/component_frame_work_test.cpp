/*
 * Checks the per-slot tally of ticks and late ticks, which is one static count shared by the
 * process, so the test resets it before and after use.
 */
#include <gtest/gtest.h>

#include "components/component_frame_work.h"

namespace {

TEST(ComponentFrameWorkTest, TheLineSaysEachSlotThatRanInSlotOrderAndIgnoresSlotsOutsideTheTable) {
    ComponentFrameWork::Reset();
    EXPECT_EQ(ComponentFrameWork::Describe(), "none ticked");
    ComponentFrameWork::Note(19);
    ComponentFrameWork::Note(3);
    ComponentFrameWork::NoteLate(3);
    ComponentFrameWork::Note(3);
    // These values lie just past both ends, so valid slots run from 0 to kSlotCount - 1.
    for (int32_t outside : {-1, ComponentFrameWork::kSlotCount}) {
        ComponentFrameWork::Note(outside);
        ComponentFrameWork::NoteLate(outside);
        EXPECT_EQ(ComponentFrameWork::Count(outside), 0u);
    }
    EXPECT_EQ(ComponentFrameWork::Describe(), "slot 3: 2 ticked, 1 late; slot 19: 1 ticked, 0 late");
    ComponentFrameWork::Reset();
    EXPECT_EQ(ComponentFrameWork::LateCount(3), 0u);
}

}  // namespace
