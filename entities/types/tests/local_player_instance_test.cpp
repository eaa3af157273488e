#include "entities/types/local_player_instance.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/core/name_hash_append.h"
#include "engine/core/time.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"

namespace {

class LocalPlayerInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPlayerContexts();
        Clock::ResetForTests();
        AnimClips::Reset();
        LocalPlayerInstances::Reset();
        SetFrameDeltaTime(0.1f);
        Entity::SetAnimationComponent(&player_, &animation_);
        animation_.graph.activeState = &state_;
        // A clip with two variant tracks, and one with none.
        variants_.key = 0x301;
        for (uint32_t n = 1; n <= 2; ++n) {
            AnimTrack& track = variants_.tracks[variants_.trackCount++];
            track.name = NameHashWithNumber(PlayerInstanceController::kVariantTrack, n);
            track.value = 1.0f;
        }
        plain_.key = 0x302;
        AnimClips::File(&variants_);
        AnimClips::File(&plain_);
    }
    void TearDown() override {
        SetPlayerCharacter(nullptr);
        LocalPlayerInstances::Reset();
        Entity::SetAnimationComponent(&player_, nullptr);
        AnimClips::Reset();
        ResetPlayerContexts();
        Clock::ResetForTests();
    }

    WorldEntity player_;
    AnimationComponent animation_{};
    AnimState state_{};
    AnimClip variants_{};
    AnimClip plain_{};
};

// The player's entity gets a controller whose variant follows the clip it plays: a clip with
// variant tracks starts an instance, one without stops it; a new entity for the player
// replaces the controller, and none drops it.
TEST_F(LocalPlayerInstanceTest, TheControllerFollowsThePlayersEntityAndItsClip) {
    LocalPlayerInstances::Step(0);
    EXPECT_EQ(LocalPlayerInstances::Get(0), nullptr) << "no entity plays the player";

    SetPlayerCharacter(&player_);
    state_.clipKey = 0x301;
    LocalPlayerInstances::Step(0);
    LocalPlayerInstanceController* controller = LocalPlayerInstances::Get(0);
    ASSERT_NE(controller, nullptr);
    EXPECT_GE(controller->variant, 0);
    EXPECT_LT(controller->variant, 2);
    EXPECT_TRUE(controller->IsInstanceAlive());
    const int32_t variant = controller->variant;
    LocalPlayerInstances::Step(0);
    EXPECT_EQ(controller->variant, variant) << "the same clip keeps its variant";
    EXPECT_EQ(GetPlayerContext(0)->created, 1u);

    state_.clipKey = 0x302;
    LocalPlayerInstances::Step(0);
    EXPECT_EQ(controller->variant, PlayerInstanceController::kNoVariant);
    EXPECT_FALSE(controller->IsInstanceAlive());

    // Another entity for the player: the old controller stops its instance and goes.
    state_.clipKey = 0x301;
    LocalPlayerInstances::Step(0);
    ASSERT_TRUE(controller->IsInstanceAlive());
    WorldEntity other;
    SetPlayerCharacter(&other);
    LocalPlayerInstances::Step(0);
    EXPECT_NE(LocalPlayerInstances::Get(0), nullptr);
    EXPECT_EQ(PlayerContext::LiveInstances(GetPlayerContext(0)), 0) << "the old instance was stopped";
    SetPlayerCharacter(nullptr);
    LocalPlayerInstances::Step(0);
    EXPECT_EQ(LocalPlayerInstances::Get(0), nullptr);
    const LocalPlayerInstances::Counts counts = LocalPlayerInstances::GetCounts();
    EXPECT_EQ(counts.made, 2u);
    EXPECT_EQ(counts.dropped, 2u);
    EXPECT_EQ(counts.updates, 5u);
    LocalPlayerInstances::Step(PlayerContext::kMaxPlayers);  // beyond the last player: nothing
    EXPECT_EQ(LocalPlayerInstances::GetCounts().updates, 5u);
    EXPECT_EQ(LocalPlayerInstances::Get(PlayerContext::kMaxPlayers), nullptr);
}

}  // namespace
