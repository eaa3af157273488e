/*
 * Covers three pieces of playback bookkeeping: the standalone player with its ids and played
 * length, the clip an entity currently plays, and the frame's list of presence records. The
 * players keep their state in the object handed in, while entity clips and presence records sit in
 * shared tables that are emptied with Reset and ClearFrame. Time moves on only through explicit
 * Update and Advance calls, so the expected times are exact sums of the steps.
 */
#include <gtest/gtest.h>

#include "engine/actors/presence_registry.h"
#include "engine/animation/animation_player.h"
#include "engine/animation/entity_clips.h"
#include "engine/animation/target_params.h"
#include "engine/world/entity.h"

namespace {

TEST(AnimationPlayerTest, EachPlayerHasItsOwnIdAndAPlayedLengthStopsTheClip) {
    AnimationPlayer a, b;
    AnimationPlayer::Init(&a);
    AnimationPlayer::Init(&b);
    EXPECT_NE(a.id, 0u);
    EXPECT_NE(a.id, b.id);

    AnimationPlayer::Update(&a, nullptr, 1.0f);
    EXPECT_EQ(a.time, 0.0f) << "nothing plays: no time passes";
    TargetParams params;
    TargetParams::Init(&params);
    params.target.position = Vec4{3.0f, 0.0f, 4.0f, 1.0f};
    // Play takes this as the length to play; zero or less would mean no end, as the second player
    // shows.
    params.secondTime = 2.0f;
    AnimationPlayer::Play(&a, 77, params, 0.5f, 0.25f);
    EXPECT_EQ(a.at.position.z, 4.0f);
    EXPECT_EQ(a.length, 2.0f);
    AnimationPlayer::Update(&a, nullptr, 1.0f);
    EXPECT_TRUE(AnimationPlayer::IsPlaying(&a));
    // The offset of 0.5 plus one second played.
    EXPECT_FLOAT_EQ(AnimationPlayer::ClipTime(&a), 1.5f) << "from its play offset";
    // The length counts played time, not clip time: the clip stops after 2 seconds of play, when
    // its clip time would be 2.5.
    AnimationPlayer::Update(&a, nullptr, 1.0f);
    EXPECT_FALSE(AnimationPlayer::IsPlaying(&a)) << "two seconds played from the offset";

    // Without a positive length the clip plays on.
    params.secondTime = -1.0f;
    AnimationPlayer::Play(&b, 78, params, 0.0f, 0.0f);
    AnimationPlayer::Update(&b, nullptr, 100.0f);
    EXPECT_TRUE(AnimationPlayer::IsPlaying(&b));
    AnimationPlayer::Stop(&b);
    EXPECT_FALSE(AnimationPlayer::IsPlaying(&b));
    EXPECT_EQ(b.time, 0.0f);
}

TEST(EntityClipsTest, NoEntityOrClipPlaysNothingAndAnEndTimeStopsTheClip) {
    WorldEntity entity;
    ClipPlayRequest request;
    EXPECT_FALSE(EntityClips::Play(&entity, request)) << "clip 0";
    request.clip = 5;
    EXPECT_FALSE(EntityClips::Play(nullptr, request));
    request.speed = 2.0f;
    // The end time is measured in clip time. At speed 2, one second brings the clip to 2 and
    // another half second to 3, so it ends after 1.5 seconds of real time.
    request.endTime = 3.0f;
    ASSERT_TRUE(EntityClips::Play(&entity, request));
    float time = -1.0f;
    EXPECT_FALSE(EntityClips::GetTime(&entity, 6, &time)) << "another clip";
    EntityClips::Advance(&entity, 1.0f);
    ASSERT_TRUE(EntityClips::GetTime(&entity, 5, &time));
    EXPECT_FLOAT_EQ(time, 2.0f) << "at twice the speed";
    EntityClips::Advance(&entity, 0.5f);
    EXPECT_EQ(EntityClips::GetCurrent(&entity), 0u) << "the end time is reached";
    ASSERT_TRUE(EntityClips::Play(&entity, request));
    EntityClips::Stop(&entity);
    EXPECT_EQ(EntityClips::GetCurrent(&entity), 0u);
    // Started again so that Reset has a playing clip to clear.
    ASSERT_TRUE(EntityClips::Play(&entity, request));
    EntityClips::Reset();
    EXPECT_EQ(EntityClips::GetCurrent(&entity), 0u);
}

TEST(PresenceRegistryTest, AFrameKeepsItsRecordsUpToTheCapacity) {
    // The registry is shared, so records left by earlier code would otherwise take up room and
    // shift the indices.
    PresenceRegistry::ClearFrame();
    PresenceRecord record;
    for (int32_t i = 0; i < PresenceRegistry::kCapacity; ++i) {
        // The same record object is submitted again and again with a new value. Index 0 still
        // answers 0 afterwards, so the registry holds its own copies in the order they were
        // submitted.
        record.value = i;
        ASSERT_TRUE(PresenceRegistry::Submit(record));
    }
    EXPECT_FALSE(PresenceRegistry::Submit(record)) << "full";
    EXPECT_EQ(PresenceRegistry::Count(), PresenceRegistry::kCapacity);
    ASSERT_NE(PresenceRegistry::Get(0), nullptr);
    EXPECT_EQ(PresenceRegistry::Get(0)->value, 0);
    ASSERT_NE(PresenceRegistry::Get(PresenceRegistry::kCapacity - 1), nullptr);
    EXPECT_EQ(PresenceRegistry::Get(PresenceRegistry::kCapacity - 1)->value, PresenceRegistry::kCapacity - 1);
    EXPECT_EQ(PresenceRegistry::Get(PresenceRegistry::kCapacity), nullptr);
    EXPECT_EQ(PresenceRegistry::Get(-1), nullptr);
    PresenceRegistry::ClearFrame();
    EXPECT_EQ(PresenceRegistry::Count(), 0);
    EXPECT_EQ(PresenceRegistry::Get(0), nullptr);
}

}  // namespace
