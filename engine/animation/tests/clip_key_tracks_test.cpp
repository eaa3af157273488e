/*
 * Checks named points sampled from a clip's key tracks, and limb targets carried through a chain
 * to a slot. Tracks are filed under the clip's key before they can be sampled. For the limb
 * targets, slot, chain and set are built in that order, each on the one before, and the set is
 * applied inside a slot update.
 */
#include "engine/animation/clip_key_tracks.h"

#include <gtest/gtest.h>

#include "engine/animation/limb_targets.h"

namespace {

TEST(ClipKeyTracks, ANamedPointIsSampledBetweenItsNeighbouringKeysAndClampedToTheClip) {
    AnimClip clip{};
    clip.key = 0x5a3;
    const Transform keys[3] = {{Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Quat{}},
                               {Vec4{2.0f, 0.0f, 0.0f, 1.0f}, Quat{}},
                               {Vec4{2.0f, 4.0f, 0.0f, 1.0f}, Quat{}}};
    const AnimKeyTrack track{0x77, 3, keys};
    const ClipKeyTrackSet set{clip.key, &track, 1};
    ClipKeyTracks::File(&set);
    struct Case {
        float time;
        Vec4 position;
    };
    // Three keys span times 0 to 1, so 0.25 falls at key position 0.5, halfway from x 0 to x 2,
    // and 0.75 at 1.5, halfway from y 0 to y 4.
    for (const Case& c : {Case{0.25f, {1.0f, 0.0f, 0.0f, 1.0f}}, Case{0.75f, {2.0f, 2.0f, 0.0f, 1.0f}},
                          Case{-1.0f, {0.0f, 0.0f, 0.0f, 1.0f}}, Case{3.0f, {2.0f, 4.0f, 0.0f, 1.0f}}}) {
        Transform out;
        ASSERT_TRUE(ClipKeyTracks::SampleNamedPoint(&clip, 0x77, c.time, &out));
        EXPECT_EQ(out.position, c.position) << c.time;
    }
    Transform kept{Vec4{9.0f, 9.0f, 9.0f, 1.0f}, Quat{}};
    EXPECT_FALSE(ClipKeyTracks::SampleNamedPoint(&clip, 0x78, 0.5f, &kept));
    // Indices 0 to 2 are valid; a refused read leaves the output as it was.
    EXPECT_FALSE(AnimKeyTrack::ReadKey(&track, 3, &kept));
    EXPECT_EQ(kept.position.x, 9.0f);
    // The set, track and keys are locals, so the filing is withdrawn before they go.
    ClipKeyTracks::Remove(clip.key);
    EXPECT_EQ(ClipKeyTracks::FindTrack(&clip, 0x77), nullptr);
}

TEST(LimbTargetSet, ApplyGivesEachChainEntryItsChannelOfTheSameTargetAndPullsTheSlot) {
    LimbChainSlot slot;
    LimbChainSlot::ConstructStandalone(&slot);
    const LimbTargetEntry entries[2] = {{0xa, LimbTargetEntry::kPositionChannel, {}, Quat{}, 1},
                                        {0xa, LimbTargetEntry::kRotationChannel, {}, Quat{}, 1}};
    LimbTargetChain chain;
    LimbTargetChain::Construct(&chain);
    LimbTargetChain::Setup(&chain, &slot, 0xc, 2, entries);
    LimbTargetSet set;
    LimbTargetSet::Construct(&set, &slot, &chain, 7);
    EXPECT_EQ(set.targets[15].weight, 1.0f);
    set.targetCount = 10;
    const Quat turn{0.0f, 1.0f, 0.0f, 0.0f};
    LimbTargetSet::SetPosition(&set, 0, Vec4{1.0f, 2.0f, 3.0f, 1.0f});
    LimbTargetSet::SetRotation(&set, 0, turn);  // entry 0 takes positions only
    LimbTargetSet::SetRotation(&set, 1, turn);
    LimbTargetSet::SetPosition(&set, 16, Vec4{5.0f, 5.0f, 5.0f, 1.0f});  // past the set: dropped

    LimbChainSlot::BeginUpdate(&slot);
    LimbTargetSet::Apply(&set);
    LimbChainSlot::EndUpdate(&slot, true);

    EXPECT_EQ(chain.appliedPositions[0], (Vec4{1.0f, 2.0f, 3.0f, 1.0f}));
    // The refused turn has w 0, so a w of 1 shows it never reached entry 0.
    EXPECT_EQ(chain.appliedRotations[0].w, 1.0f);
    EXPECT_EQ(chain.appliedRotations[1].y, 1.0f);
    EXPECT_EQ(chain.appliedPositions[1], Vec4{});
    EXPECT_EQ(chain.applyCount, 1u);
    // The position applied to the chain also becomes the slot's target once the update ends as
    // applied.
    EXPECT_EQ(slot.target, (Vec4{1.0f, 2.0f, 3.0f, 1.0f}));
    EXPECT_EQ(slot.targetWeight, 1.0f);
}

}  // namespace
