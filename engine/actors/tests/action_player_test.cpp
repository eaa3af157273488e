/*
 * Checks a player's busy state through start, finish and stop, and the lookup that ties a player
 * to an entity.
 */
#include <gtest/gtest.h>

#include "engine/actors/action_player.h"
#include "engine/world/entity.h"

TEST(ActionPlayer, IsBusyFromItsStartUntilItFinishesOrStops) {
    ActionPlayer player;
    EXPECT_FALSE(ActionPlayer::IsBusy(&player));
    EXPECT_FALSE(ActionPlayer::IsBusy(nullptr)) << "no player plays nothing";
    ActionPlayRequest request;
    // The default request carries the empty type, so this start is refused; the count of 1 further
    // down shows that a refused start is not counted.
    EXPECT_FALSE(ActionPlayer::Start(&player, request)) << "the empty type";
    EXPECT_FALSE(ActionPlayer::IsBusy(&player));
    request.type = 0x42;
    EXPECT_TRUE(ActionPlayer::Start(&player, request));
    EXPECT_TRUE(ActionPlayer::IsBusy(&player));
    EXPECT_EQ(player.last.type, 0x42u);
    EXPECT_EQ(player.starts, 1u);
    ActionPlayer::Finish(&player);
    EXPECT_FALSE(ActionPlayer::IsBusy(&player));
    ActionPlayer::Start(&player, request);
    ActionPlayer::Stop(&player);
    EXPECT_FALSE(ActionPlayer::IsBusy(&player));
}

TEST(ActionPlayer, EachEntityHasItsOwnPlayerUntilItIsTakenAway) {
    WorldEntity a;
    WorldEntity b;
    ActionPlayer player;
    EXPECT_EQ(GetActionPlayer(&a), nullptr);
    SetActionPlayer(&a, &player);
    EXPECT_EQ(GetActionPlayer(&a), &player);
    EXPECT_EQ(GetActionPlayer(&b), nullptr);
    // Null detaches the player, which also keeps the lookup from holding a pointer to this local
    // after the test ends.
    SetActionPlayer(&a, nullptr);
    EXPECT_EQ(GetActionPlayer(&a), nullptr);
}
