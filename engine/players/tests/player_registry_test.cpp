/*
 * Fills a player registry and checks lookups by index, the special index -1 for the local player,
 * refusal when full, and the entity a player controls. The tests share a fixture, which gtest
 * builds anew for each of them, so players added in one are not seen in another.
 */
#include "engine/players/player_registry.h"

#include <gtest/gtest.h>

namespace {

class PlayerRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { PlayerRegistry::Clear(&registry); }
    PlayerRegistry registry{};
    // One more than the registry holds, so the full-registry test has a real player left to be
    // refused.
    PlayerObject players[PlayerRegistry::kCapacity + 1];
};

TEST_F(PlayerRegistryTest, RecordsAreFoundByIndexAndTheLocalOneByMinusOne) {
    EXPECT_EQ(PlayerRegistry::GetRecord(&registry, -1), nullptr) << "no local player yet";
    ASSERT_TRUE(PlayerRegistry::Add(&registry, &players[0], false));
    ASSERT_TRUE(PlayerRegistry::Add(&registry, &players[1], true));

    EXPECT_EQ(PlayerRegistry::GetRecord(&registry, 0), &players[0]);
    EXPECT_EQ(PlayerRegistry::GetRecord(&registry, 1), &players[1]);
    EXPECT_EQ(PlayerRegistry::GetRecord(&registry, -1), &players[1]);
    // With two players added, 2 is the first index past the end, and -2 shows that only -1 has a
    // special meaning among the negatives tried.
    for (int32_t outside : {-2, 2, PlayerRegistry::kCapacity}) {
        EXPECT_EQ(PlayerRegistry::GetRecord(&registry, outside), nullptr) << outside;
    }
}

TEST_F(PlayerRegistryTest, AFullRegistryRefusesTheNextPlayerAndClearEmptiesIt) {
    for (int32_t i = 0; i < PlayerRegistry::kCapacity; ++i) {
        ASSERT_TRUE(PlayerRegistry::Add(&registry, &players[i], i == 3)) << i;
    }
    // The refused player asks to be local, so a registry that set localIndex before checking for
    // room would fail the check below.
    EXPECT_FALSE(PlayerRegistry::Add(&registry, &players[PlayerRegistry::kCapacity], true));
    EXPECT_EQ(registry.count, PlayerRegistry::kCapacity);
    EXPECT_EQ(registry.localIndex, 3) << "a refused player does not become the local one";

    PlayerRegistry::Clear(&registry);
    EXPECT_EQ(registry.count, 0);
    EXPECT_EQ(PlayerRegistry::GetRecord(&registry, 0), nullptr);
    EXPECT_EQ(PlayerRegistry::GetRecord(&registry, -1), nullptr);
}

TEST_F(PlayerRegistryTest, TheControlledEntityIsTheLiveOneTheRecordNames) {
    // These lookups use the player object alone; it is never added to the registry here.
    EXPECT_EQ(PlayerRegistry::GetControlledEntity(nullptr), nullptr);
    EXPECT_EQ(PlayerRegistry::GetControlledEntity(&players[0]), nullptr) << "controls nothing";
    WorldEntity entity;
    players[0].controlled = entity.GetHandle();
    EXPECT_EQ(PlayerRegistry::GetControlledEntity(&players[0]), &entity);
}

}  // namespace
