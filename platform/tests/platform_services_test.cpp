/*
 * Checks that an AchievementTracker starts idle, reports its busy byte when set, counts repeated
 * Init calls, and is neither started nor busy after Shutdown.
 */
#include "platform/platform_services.h"

#include <gtest/gtest.h>

namespace {

TEST(AchievementTracker, BusyByteIsWhatStartUpWaitsOn) {
    AchievementTracker tracker;
    EXPECT_EQ(AchievementTracker::IsProfileBusy(&tracker), 0);
    tracker.profileBusy = 1;
    EXPECT_EQ(AchievementTracker::IsProfileBusy(&tracker), 1);
    AchievementTracker::Init(&tracker);
    AchievementTracker::Init(&tracker);
    EXPECT_EQ(tracker.initCount, 2);
    AchievementTracker::Shutdown(&tracker);
    EXPECT_EQ(tracker.started, 0);
    EXPECT_EQ(AchievementTracker::IsProfileBusy(&tracker), 0);
}

}  // namespace
