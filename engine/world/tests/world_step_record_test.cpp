#include "engine/world/world_step_record.h"

#include <gtest/gtest.h>

namespace {

// A record needs a refresh unless it was taken in the frame asked about; a reset record needs
// one even in its own frame, and a copy carries the transform, the frame and the taken bit.
TEST(WorldStepRecord, NeedsARefreshOutsideTheFrameItWasTakenInOrOnceReset) {
    WorldStepRecord record;
    EXPECT_TRUE(WorldStepRecord::NeedsRefresh(&record, 0, 0)) << "never taken";
    WorldStepRecord::Copy(&record, WorldStepRecord::MakeDefault(3));
    EXPECT_FALSE(WorldStepRecord::NeedsRefresh(&record, 3, 0));
    EXPECT_TRUE(WorldStepRecord::NeedsRefresh(&record, 4, 0));

    WorldStepRecord::Reset(&record);
    EXPECT_TRUE(WorldStepRecord::NeedsRefresh(&record, 3, 0));

    WorldStepRecord moved = WorldStepRecord::MakeDefault(9);
    moved.transform.position = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
    WorldStepRecord::Copy(&record, moved);
    EXPECT_EQ(record.frame, 9u);
    EXPECT_EQ(record.taken, 1);
    EXPECT_EQ(record.transform.position.y, 2.0f);
}

}  // namespace
