/*
 * Checks the world's copies of the interaction points that characters hold, filed under the
 * holder's handle. Storing a record adds or replaces the holder's copy, and gathering returns the
 * copies of others, by team and up to a maximum. The last test goes through a character's own
 * setter and its destruction instead of storing directly.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "world/tests/population_fixture.h"

namespace {

class InteractionCopiesTest : public PopulationFixture {};

InteractionRecord Point(uint16_t id) {
    InteractionRecord record;
    record.pointId = id;
    return record;
}

TEST_F(InteractionCopiesTest, OthersHeldPointsAreGatheredByTeamAndTheEmptyRecordDropsACopy) {
    Character asker, mate, rival;
    asker.team = mate.team = 1;
    rival.team = 2;
    WorldEntityManager::StoreInteractionRecord(manager_, asker.GetHandle(), Point(1));
    WorldEntityManager::StoreInteractionRecord(manager_, mate.GetHandle(), Point(2));
    WorldEntityManager::StoreInteractionRecord(manager_, rival.GetHandle(), Point(3));
    WorldEntityManager::StoreInteractionRecord(manager_, mate.GetHandle(), Point(4));  // replaces 2

    InteractionRecord out[4];
    ASSERT_EQ(WorldEntityManager::GatherEntityHandles(manager_, out, 4, asker.GetHandle(), 255), 2);
    // Team 255 takes in both other teams. The sum is compared because the order of the results is
    // not part of the rule.
    EXPECT_EQ(out[0].pointId + out[1].pointId, 4 + 3) << "never the asker's own";
    ASSERT_EQ(WorldEntityManager::GatherEntityHandles(manager_, out, 4, asker.GetHandle(), 1), 1);
    EXPECT_EQ(out[0].pointId, 4);
    // An empty handle leaves nobody out, so three copies qualify and the maximum of 1 cuts them.
    EXPECT_EQ(WorldEntityManager::GatherEntityHandles(manager_, out, 1, EntityHandle{}, 255), 1)
        << "the maximum";

    WorldEntityManager::StoreInteractionRecord(manager_, rival.GetHandle(), InteractionRecord{});
    EXPECT_EQ(WorldEntityManager::GatherEntityHandles(manager_, out, 4, asker.GetHandle(), 255), 1);
    // The asker's and the mate's copies remain.
    EXPECT_EQ(manager_->interactionCopyCount, 2u);
}

TEST_F(InteractionCopiesTest, ACharacterHoldingAPointTellsTheWorldAndLeavesItWhenDestroyed) {
    Character watcher;
    {
        Character holder;
        Character::SetInteractionRecord(&holder, Point(9), true);
        InteractionRecord out[2];
        ASSERT_EQ(WorldEntityManager::GatherEntityHandles(manager_, out, 2, watcher.GetHandle(), 255), 1);
        EXPECT_EQ(out[0].pointId, 9);
    }
    InteractionRecord out[2];
    EXPECT_EQ(WorldEntityManager::GatherEntityHandles(manager_, out, 2, watcher.GetHandle(), 255), 0);
}

}  // namespace
