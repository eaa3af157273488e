/*
 * Checks that the stored tick count replaces the real clock while manual mode is on, and that real
 * time returns afterwards.
 */
#include "engine/core/time.h"

#include <gtest/gtest.h>

namespace {

TEST(TimeTest, ManualTicksReplaceTheClockUntilSwitchedOff) {
    EXPECT_EQ(GetTickFrequency(), 1000000000u);
    SetManualTicks(true, 500);
    EXPECT_EQ(GetTicks(), 500u);
    AdvanceManualTicks(250);
    EXPECT_EQ(GetTicks(), 750u);
    SetManualTicks(false);
    uint64_t first = GetTicks();
    SleepMs(2);
    // 2 ms at one tick per nanosecond.
    EXPECT_GE(GetTicks() - first, 2000000u);
}

}  // namespace
