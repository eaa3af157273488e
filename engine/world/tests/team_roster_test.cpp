/*
 * Counts and collects the entities of one team through the shared roster. The test never adds a
 * member itself: constructing an entity and setting its team is enough, and destroying it takes it
 * out again.
 */
#include "engine/world/team_roster.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/world/entity.h"

namespace {

class Member : public WorldEntity {};

TEST(TeamRoster, CollectsTheLiveEntitiesOfOneTeamUpToTheCapacity) {
    constexpr uint8_t kTeam = 233;
    Member a;
    Member b;
    Member other;
    a.team = kTeam;
    b.team = kTeam;
    other.team = kTeam + 1;
    WorldEntity* out[4] = {};
    ASSERT_EQ(TeamRoster::CollectMembers(GetTeamRoster(), kTeam, out, 4), 2u);
    // Both orders are accepted, so callers get no promise about the sequence of members.
    EXPECT_TRUE((out[0] == &a && out[1] == &b) || (out[0] == &b && out[1] == &a));
    EXPECT_EQ(TeamRoster::CollectMembers(GetTeamRoster(), kTeam, out, 1), 1u);
    {
        auto gone = std::make_unique<Member>();
        gone->team = kTeam;
        EXPECT_EQ(TeamRoster::CollectMembers(GetTeamRoster(), kTeam, out, 4), 3u);
    }
    EXPECT_EQ(TeamRoster::CollectMembers(GetTeamRoster(), kTeam, out, 4), 2u) << "a destroyed entity is gone";
    EXPECT_EQ(TeamRoster::CollectMembers(GetTeamRoster(), kTeam, nullptr, 4), 0u);
}

}  // namespace
