/*
 * Checks where a clip's root ends up when it is sampled from a given start, and that a played
 * action takes over the blend record named in its target parameters. The clips are looked up by
 * key among the filed ones, so the fixture files one with a root track and clears the table
 * afterwards.
 */
#include <gtest/gtest.h>

#include "engine/animation/anim_action_player.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/animation/target_params.h"

namespace {

// SampleEndPoint looks for the root under this track key; a clip without it gives no end point.
constexpr uint64_t kRootTrack = 0x5fed8d7a1d8cf89;

// A clip whose root walks one unit to the side and two ahead.
class ClipEndPointTest : public ::testing::Test {
protected:
    void SetUp() override {
        clip.key = 0xc11;
        clip.duration = 1.0f;
        // The offset reached at the end of the clip, so a t of 0.5 gives half of it. The clip
        // lasts one second, which makes seconds and fraction of the clip the same number here.
        clip.tracks[0] = AnimTrack{kRootTrack, Vec4{1, 0, 2, 0}, Quat{}};
        clip.trackCount = 1;
        AnimClips::File(&clip);
    }
    // The filed clip is a member of the fixture, so the table is emptied before the clip is
    // destroyed.
    void TearDown() override { AnimClips::Reset(); }

    AnimClip clip;
    AnimationComponent animation{};
};

}  // namespace

TEST_F(ClipEndPointTest, TheEndPointIsTheRootsPlaceFromTheStartMirroredWhenAsked) {
    const Transform from{Vec4{10, 0, 0, 1}, Quat{}};
    const struct {
        float t;
        bool mirror;
        Vec4 expected;
    } cases[] = {
        {1.0f, false, {11, 0, 2, 1}},
        {0.5f, false, {10.5f, 0, 1, 1}},
        {1.0f, true, {9, 0, 2, 1}},
    };
    // Mirroring turns the sideways part round and keeps the part ahead: from x 10 the root ends at
    // 10 - 1 = 9, still at z 2.
    for (const auto& k : cases) {
        Vec4 out{};
        ASSERT_TRUE(AnimClip::SampleEndPoint(&animation, clip.key, k.t, from, k.mirror, &out));
        EXPECT_FLOAT_EQ(out.x, k.expected.x) << k.t << " " << k.mirror;
        EXPECT_FLOAT_EQ(out.z, k.expected.z) << k.t << " " << k.mirror;
    }
}

TEST_F(ClipEndPointTest, AMissingClipOrRootTrackGivesNoEndPointAndKeepsOut) {
    // Filed but without tracks, so the lookup succeeds and the root track is what fails; 0xdead
    // fails at the lookup.
    AnimClip still;
    still.key = 0xc12;
    AnimClips::File(&still);
    const Transform from{};
    // The sevens are a marker: a refused call must leave the caller's point as it was.
    Vec4 out{7, 7, 7, 7};
    EXPECT_FALSE(AnimClip::SampleEndPoint(&animation, 0xdead, 1.0f, from, false, &out));
    EXPECT_FALSE(AnimClip::SampleEndPoint(&animation, still.key, 1.0f, from, false, &out));
    EXPECT_FALSE(AnimClip::SampleEndPoint(nullptr, clip.key, 1.0f, from, false, &out));
    EXPECT_FLOAT_EQ(out.x, 7.0f);
}

TEST(AnimActionPlayer, AnActionPlayedWithABlendSourceAlignsWithItFromItsStart) {
    AnimationComponent animation{};
    AnimActionPlayer player;
    ActionBlendRecord source;
    source.values[0] = 0.25f;
    source.values[1] = 0.75f;
    source.mode = 1;
    TargetParams params;
    TargetParams::Init(&params);
    // Init leaves no source, so the player gets one only through SetBlendSource.
    EXPECT_EQ(params.blendSource, nullptr);
    TargetParams::SetBlendSource(&params, &source);
    // The source's two values and its mode have to be in the player's own blend record as soon as
    // Play returns, before any update.
    ASSERT_TRUE(AnimActionPlayer::Play(&player, &animation, 0xac7, &params, 1));
    EXPECT_FLOAT_EQ(player.blendRecord.values[0], 0.25f);
    EXPECT_FLOAT_EQ(player.blendRecord.values[1], 0.75f);
    EXPECT_EQ(player.blendRecord.mode, 1);
}
