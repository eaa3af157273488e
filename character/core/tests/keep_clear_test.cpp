/*
 * Checks how Character::KeepClearOfPlayers moves a point out of a radius around the player, and
 * when it leaves the point alone. The fixture publishes a player at the origin and gives the
 * tested character a half-second clock; Keep runs the call and hands back the resulting point.
 * Player, rate, option and exclusions are process-wide, so TearDown puts them back for the next
 * test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "character/class/character.h"
#include "character/core/character_base_snapshot.h"
#include "engine/actors/entity_exclusion.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state.h"

namespace {

class ClearingCharacter : public Character {
public:
    bool IsKeepClearSuppressed() const override { return suppressed; }
    void OnTooCloseToPlayer(const Vec4& player, float distanceSquared) override {
        ++tooClose;
        lastSquared = distanceSquared;
        (void)player;
    }
    bool suppressed = false;
    int tooClose = 0;
    float lastSquared = 0.0f;
};

class KeepClearTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppState::Register(&app_);
        SetPlayerCharacter(&player_);
        playerSnapshot_.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        player_.attachedState = &playerSnapshot_;
        clock_.elapsed = GameTime{1} << 31;  // half a second
        c_.clock = &clock_;
        g_keepClearRate = 1.0f;
        g_keepClearOption = 0;
    }
    void TearDown() override {
        // The snapshot is declared after the player and so destroyed before it; detaching here
        // keeps the player from pointing at a dead object.
        player_.attachedState = nullptr;
        SetPlayerCharacter(nullptr);
        AppState::Register(nullptr);
        g_keepClearRate = 4.0f;
        g_keepClearOption = 0;
        ResetEntityExclusions();
    }
    Vec4 Keep(const Vec4& point) {
        Vec4 out{};
        EXPECT_EQ(Character::KeepClearOfPlayers(&c_, &out, point, nullptr), &out);
        return out;
    }
    AppState app_;
    WorldEntity player_;
    CharacterBaseSnapshot playerSnapshot_;
    EntityClock clock_{};
    ClearingCharacter c_;
};

TEST_F(KeepClearTest, APointNearThePlayerMovesOutAtTheRate) {
    // The radius is 1.2; half a second at rate 1 moves the point at most 0.5.
    const Vec4 moved = Keep(Vec4{0.3f, 0.0f, 0.0f, 1.0f});
    // 0.3 + 0.5 = 0.8 falls short of 1.2, so the rate sets the result and not the radius.
    EXPECT_FLOAT_EQ(moved.x, 0.8f);
    EXPECT_EQ(c_.tooClose, 1);
    // The callback gets the squared distance from before the move: 0.3 * 0.3.
    EXPECT_FLOAT_EQ(c_.lastSquared, 0.09f);

    g_keepClearRate = -1.0f;
    EXPECT_FLOAT_EQ(Keep(Vec4{0.3f, 0.0f, 0.0f, 1.0f}).x, 1.2f) << "a negative rate corrects all at once";
    g_keepClearOption = 1;
    EXPECT_FLOAT_EQ(Keep(Vec4{0.3f, 0.0f, 0.0f, 1.0f}).x, 2.0f) << "the option's wider radius";

    // The player in the character's frame: the character stands 5 along z, turned a half
    // turn about y, so the player lies 5 ahead of it.
    c_.transform.position = Vec4{0.0f, 0.0f, 5.0f, 1.0f};
    c_.transform.rotation = Quat{0.0f, 1.0f, 0.0f, 0.0f};
    // The local point maps to world z 5 - 4.5 = 0.5. The option and the negative rate are still in
    // force, so it goes out to world z 2, which is local z 5 - 2 = 3.
    const Vec4 local = Keep(Vec4{0.0f, 0.0f, 4.5f, 1.0f});
    EXPECT_NEAR(local.z, 3.0f, 1e-5f) << "pushed back to 2 from the player at 5";
}

TEST_F(KeepClearTest, PointsOutsideTheRadiusOrWithoutPlayersStay) {
    const Vec4 far{1.2f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(Keep(far), far) << "exactly at the radius";
    EXPECT_EQ(c_.tooClose, 0);

    const Vec4 near{0.3f, 0.0f, 0.0f, 1.0f};
    c_.suppressed = true;
    EXPECT_EQ(Keep(near), near) << "suppressed";
    EXPECT_NE(c_.stateFlags & 0x10, 0u) << "and the character notes it";
    // Suppression is undone before the exclusion is set, so one cause alone explains the unmoved
    // point.
    c_.suppressed = false;
    SetEntityExcluded(&player_, true);
    EXPECT_EQ(Keep(near), near) << "the nearest player is excluded";
    SetEntityExcluded(&player_, false);
    SetPlayerCharacter(nullptr);
    EXPECT_EQ(Keep(near), near) << "no local player";
}

}  // namespace
