#include "platform/platform_services.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressTracker, TrackedEntityIsLiveOnlyWhileItsHandleResolves) {
    ProgressTracker::g_trackedEntity.Clear();
    EXPECT_FALSE(ProgressTracker::IsTrackedEntityLive());

    auto* entity = new WorldEntity();
    ProgressTracker::g_trackedEntity = EntityHandle::FromEntity(entity);
    EXPECT_TRUE(ProgressTracker::IsTrackedEntityLive());
    delete entity;
    EXPECT_FALSE(ProgressTracker::IsTrackedEntityLive());
    ProgressTracker::g_trackedEntity.Clear();
}

TEST(DeviceOutputs, CreationFillsOnlyTheMissingBackEndsAndUpdateReachesEach) {
    DeviceOutputSet set;
    set.outputs[1] = new DeviceOutput{1, 1, 5};
    DeviceOutput* kept = set.outputs[1];
    CreateDeviceOutputs(&set);
    EXPECT_EQ(set.outputs[1], kept);
    for (int32_t i = 0; i < DeviceOutputSet::kBackEndCount; ++i) {
        ASSERT_NE(set.outputs[i], nullptr);
        EXPECT_EQ(set.outputs[i]->backEnd, i);
        EXPECT_EQ(set.outputs[i]->started, 1);
    }
    DeviceOutputSet::UpdateAll(&set);
    EXPECT_EQ(set.outputs[0]->updates, 1u);
    EXPECT_EQ(set.outputs[1]->updates, 6u);
    DeviceOutputSet::Destroy(&set);
    EXPECT_EQ(set.outputs[2], nullptr);
}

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
