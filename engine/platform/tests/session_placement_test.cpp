#include "engine/platform/session_placement.h"

#include <gtest/gtest.h>

namespace {

TEST(StoredPlacementsTest, ARemovedPlacementGoesAndTheOthersStayFindable) {
    for (const uint64_t id : {uint64_t{1}, uint64_t{2}, uint64_t{3}}) {
        StoredPlacement placement;
        placement.targetIndex = static_cast<int32_t>(id);
        ASSERT_TRUE(StoredPlacements::Store(id, placement));
    }
    EXPECT_TRUE(StoredPlacements::Remove(1));
    EXPECT_FALSE(StoredPlacements::Remove(1)) << "gone already";
    StoredPlacement out;
    EXPECT_FALSE(StoredPlacements::Find(1, &out));
    for (const uint64_t id : {uint64_t{2}, uint64_t{3}}) {
        ASSERT_TRUE(StoredPlacements::Find(id, &out)) << id;
        EXPECT_EQ(out.targetIndex, static_cast<int32_t>(id));
    }
    EXPECT_TRUE(StoredPlacements::Remove(3));
    EXPECT_TRUE(StoredPlacements::Remove(2));
    EXPECT_FALSE(StoredPlacements::Remove(2)) << "an emptied store keeps no stale place";
    EXPECT_FALSE(StoredPlacements::Find(2, &out));
    StoredPlacements::Reset();
}

TEST(SessionPlacementTest, RemovalsAreCounted) {
    SessionPlacement::Reset();
    SessionPlacement::RemoveCharacter(5);
    SessionPlacement::RemoveCharacter(6);
    EXPECT_EQ(SessionPlacement::RemovedCount(), 2);
    SessionPlacement::Reset();
    EXPECT_EQ(SessionPlacement::RemovedCount(), 0);
}

}  // namespace
