/*
 * Checks three sets of shared data: placements stored by id, a count of removed characters, and
 * flags kept for each player. They are reached through functions that take no object, so values
 * set in one call are seen by the next, and the tests call the matching Reset themselves instead
 * of using a fixture.
 */
#include "engine/platform/session_placement.h"

#include <gtest/gtest.h>

namespace {

TEST(StoredPlacementsTest, ARemovedPlacementGoesAndTheOthersStayFindable) {
    for (const uint64_t id : {uint64_t{1}, uint64_t{2}, uint64_t{3}}) {
        StoredPlacement placement;
        // The index repeats the id, so a lookup that lands on another entry is noticed.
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
    // The rest is removed in the reverse of the stored order, taking the store through one entry
    // down to none.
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

// Each player keeps its own two tests; an index outside the players knows nothing and a player
// index is only given for a player character.
TEST(PlacementPlayersTest, EachPlayerKeepsItsTestsAndAnIndexOutsideKnowsNothing) {
    PlacementPlayers::Reset();
    PlacementPlayers::Set(1, true, false);
    PlacementPlayers::Set(3, false, true);
    // Writes outside the players must be dropped, not clamped: if -1 landed on slot 0, the first
    // case below would read true.
    PlacementPlayers::Set(4, true, true);
    PlacementPlayers::Set(-1, true, true);
    const struct {
        int32_t index;
        bool noticed, inSight;
    } cases[] = {
        {0, false, false}, {1, true, false}, {3, false, true}, {4, false, false}, {-1, false, false}};
    for (const auto& k : cases) {
        EXPECT_EQ(PlacementPlayers::HasNoticed(k.index), k.noticed) << k.index;
        EXPECT_EQ(PlacementPlayers::HasInSight(k.index), k.inSight) << k.index;
    }
    WorldEntity player;
    PlacementPlayers::SetPlayerIndex(2);
    EXPECT_EQ(PlacementPlayers::PlayerIndex(&player), 2);
    // Null gives 0, the same answer as after a reset, so 0 does not prove that an entity was
    // passed.
    EXPECT_EQ(PlacementPlayers::PlayerIndex(nullptr), 0);
    PlacementPlayers::Notice(2);
    // The count goes up with each call while the last index is overwritten: 2 and then 0 leave a
    // count of 2 and a last index of 0.
    PlacementPlayers::Notice(0);
    EXPECT_EQ(PlacementPlayers::NoticeCount(), 2);
    EXPECT_EQ(PlacementPlayers::LastNoticed(), 0);
    PlacementPlayers::Reset();
    EXPECT_FALSE(PlacementPlayers::HasNoticed(1));
    EXPECT_EQ(PlacementPlayers::NoticeCount(), 0);
    EXPECT_EQ(PlacementPlayers::PlayerIndex(&player), 0);
}

}  // namespace
