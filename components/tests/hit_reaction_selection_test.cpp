/*
 * Checks how a hit on a character becomes one reaction clip. A key finds a set of definitions,
 * filtering turns that set into candidates with a start time, start transform, pose distance and
 * blend, and a ranking with a random draw among near ties picks one. The filtering tests start
 * from a hit and a definition that pass together and change little at a time, so a different count
 * points at that change. Survivors land in the fixture's candidates array, which is why the count
 * is asserted before an entry is read. The ranking tests build their candidate lists by hand and
 * do not depend on the filter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "components/tests/hit_reaction_test_support.h"
#include "engine/core/log.h"
#include "world/tracker/target_group_job.h"

namespace {

using namespace hit_reaction_test;

// The id under which the fixture files its clip and which the definitions name. A definition
// naming an id that is not filed is dropped, as the 0xdead row shows.
constexpr uint64_t kClip = 0xc11b;

TEST(HitReactionTable, FindsSetsByHalvingInUnsignedOrderAndNothingForZeroOrUnknown) {
    const HitReactionSet sets[5] = {};
    // Ascending as unsigned numbers. The last two would be negative if compared as signed, so a
    // search for 0x8000000000000000 that starts at the middle key, 0x7fffffffffffffff, would turn
    // left and miss it.
    const uint64_t keys[5] = {1, 5, 0x7fffffffffffffff, 0x8000000000000000, 0xffffffffffffffff};
    // The sets are all empty, so the address alone tells which one a lookup returned.
    const HitReactionSet* pointers[5] = {&sets[0], &sets[1], &sets[2], &sets[3], &sets[4]};
    const HitReactionTable table{5, keys, pointers};
    constexpr uint64_t kLowId = 1;  // any id but 0 names a table
    HitReactionTable::Register(kLowId, &table);
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(HitReactionTable::FindSet(kLowId, keys[i]), &sets[i]) << i;
    // 4 lies between the keys 1 and 5: a search that ends without an exact match gives null, not a
    // neighbour.
    EXPECT_EQ(HitReactionTable::FindSet(kLowId, 4), nullptr);
    EXPECT_EQ(HitReactionTable::FindSet(kLowId, 0), nullptr);
    EXPECT_EQ(HitReactionTable::FindSet(0, 5), nullptr);
    EXPECT_EQ(HitReactionTable::FindSet(kLowId + 1, 5), nullptr);
    // The table and its arrays live on this stack frame, so the id must be unbound before the test
    // returns. The lookup below also shows that a key that was found before is now unknown.
    HitReactionTable::Register(kLowId, nullptr);
    EXPECT_EQ(HitReactionTable::FindSet(kLowId, 5), nullptr);
}

// Adds one filed clip to the shared fixture. The clip is filed by address, so tests may alter it
// in place afterwards and the next filter call works with the altered clip.
class HitSelectionTest : public HitReactionFixture {
protected:
    void SetUp() override {
        HitReactionFixture::SetUp();
        clip = MakeClip(kClip);
        File(&clip);
    }
    // A member rather than a local of SetUp, because the filed address has to stay valid for the
    // whole test body.
    AnimClip clip;
};

// Each row changes the hit, the definition or the call from a pair that passes, and says
// whether the definition survives.
struct FilterCase {
    const char* step;
    // Runs after the hit, the definition and the character have been reset for the row. Rows that
    // need component state capture the fixture and set it here too.
    std::function<void(HitInfo&, HitReactionDef&)> change;
    bool passes;
    // 0 accepts both full-body and partial reactions, 1 refuses full body and 2 refuses partial.
    int32_t mode = 0;
    // Stands in for the random draw, so the chance step is repeatable. A definition is dropped
    // when the draw is less than its rejectBelow: 0.29 against 0.3 fails, 0.3 against 0.3 passes.
    float draw = 0.5f;
    // When set, a definition needs a permission of its own to survive: allowInWindow is enough
    // alone, while allowInWindowKind24 counts only together with allowKind24.
    bool protectedOnly = false;
    bool allowKind24 = false;
};

TEST_F(HitSelectionTest, EachFilterStepDropsTheDefinitionsItShould) {
    // These are static so that the lambdas with empty capture lists can name them. kKey stands
    // second here, so a match needs the whole list to be searched and not just its first entry.
    static const uint64_t keys[] = {0x99, kKey};
    static const uint64_t otherKeys[] = {0x99};
    static const uint64_t tagKeys[] = {CharacterComponent3::kSpecialKeyTag};
    // Both ends belong to the range: a count of 3 passes and 4 does not.
    static const IntRange countRange{-1, 3};
    static const FloatRange amountRange{1.0f, 2.0f};
    static const FloatRange rangeA{0.5f, 1.0f};
    // The loop gives the character a velocity of 3 along x, which is above the upper end of 2.
    static const FloatRange speedRange{-1.0f, 2.0f};
    // Asks for one hit stamp within the last second. No row records a stamp, so the rule cannot be
    // met.
    static const HitCountRule rule{1, 1.0f};
    // The values after the lambda are positional: a row that sets protectedOnly must spell out
    // mode 0 and draw 0.5 before it.
    const FilterCase cases[] = {
        {"base", [](HitInfo&, HitReactionDef&) {}, true},
        {"protected only, not allowed", [](HitInfo&, HitReactionDef&) {}, false, 0, 0.5f, true},
        {"protected only, allowed", [](HitInfo&, HitReactionDef& d) { d.allowInWindow = 1; }, true, 0, 0.5f,
         true},
        {"protected only, kind-24 permission needs the caller's",
         [](HitInfo&, HitReactionDef& d) { d.allowInWindowKind24 = 1; }, false, 0, 0.5f, true},
        {"protected only, kind-24 permission with the caller's",
         [](HitInfo&, HitReactionDef& d) { d.allowInWindowKind24 = 1; }, true, 0, 0.5f, true, true},
        {"no clip", [](HitInfo&, HitReactionDef& d) { d.clip = 0; }, false},
        {"chance above the draw", [](HitInfo&, HitReactionDef& d) { d.rejectBelow = 0.3f; }, false, 0, 0.29f},
        {"chance at the draw", [](HitInfo&, HitReactionDef& d) { d.rejectBelow = 0.3f; }, true, 0, 0.3f},
        {"chance negative", [](HitInfo&, HitReactionDef& d) { d.rejectBelow = -0.5f; }, true, 0, 0.0f},
        {"mode bit missing", [](HitInfo&, HitReactionDef& d) { d.modeMask = 0x4; }, false},
        {"mode bit of mode code 33 & 31", [](HitInfo&, HitReactionDef& d) { d.modeMask = 0x2; }, true},
        {"sector elsewhere", [](HitInfo&, HitReactionDef& d) { d.sectorMask = 0x10; }, false},
        {"sector ahead", [](HitInfo&, HitReactionDef& d) { d.sectorMask = 0x20; }, true},
        {"paired bit of a sector elsewhere", [](HitInfo&, HitReactionDef& d) { d.sectorMask = 0x01; }, false},
        {"source disjoint",
         [](HitInfo& h, HitReactionDef& d) {
             // The two masks are compared only when the hit has a source: 0x1 and 0x2 share no bit
             // and fail, yet the next row passes with the same definition mask.
             h.sourceMask = 0x1;
             d.sourceMask = 0x2;
         },
         false},
        {"source of the hit absent", [](HitInfo&, HitReactionDef& d) { d.sourceMask = 0x2; }, true},
        {"hit type outside", [](HitInfo&, HitReactionDef& d) { d.hitTypeMask = 0x20; }, false},
        {"exact flags differ",
         [](HitInfo&, HitReactionDef& d) {
             // With this option a shared flag bit is not enough; the two flag values have to be
             // equal.
             d.options = HitReactionDef::kOptionExactFlags;
             d.flags = 0x30;
         },
         false},
        {"group bit uncovered", [](HitInfo& h, HitReactionDef&) { h.hitFlags |= 0x1000000; }, false},
        {"group bit covered",
         [](HitInfo& h, HitReactionDef& d) {
             h.hitFlags |= 0x1000000;
             // Added with an or, so the ordinary bit that makes the pair match is kept. A group
             // bit of the hit must also be present in the definition.
             d.flags |= 0x1000000;
         },
         true},
        {"only group bits shared",
         [](HitInfo& h, HitReactionDef& d) {
             // Assigned, not added, which wipes the ordinary bits. The group bit is covered, but
             // group bits alone do not make a match.
             h.hitFlags = 0x1000000;
             d.flags = 0x1000000;
         },
         false},
        {"bit 36 required", [](HitInfo& h, HitReactionDef&) { h.hitFlags |= 1ull << 36; }, false},
        {"bit 41 required", [](HitInfo& h, HitReactionDef&) { h.hitFlags |= 1ull << 41; }, false},
        {"full body in the protection window",
         [this](HitInfo&, HitReactionDef&) {
             component->protectTime = 2.0f;
             // GameTime counts in units of 2^-32 seconds, so the last full-body reaction began one
             // second ago. With a protectTime of 2 the window has one second left and a full-body
             // definition is refused.
             component->lastFullStartTime = clock.now - (GameTime{1} << 32);
         },
         false},
        {"the hit lifts the window",
         [this](HitInfo& h, HitReactionDef&) {
             component->protectTime = 2.0f;
             component->lastFullStartTime = clock.now - (GameTime{1} << 32);
             // The hit's own value replaces the component's 2 seconds. With a window of 0, a start
             // one second ago no longer protects.
             h.protectOverride = 0.0f;
         },
         true},
        {"partial mode refuses full body", [](HitInfo&, HitReactionDef&) {}, false, 1},
        {"full mode refuses partial", [](HitInfo&, HitReactionDef& d) { d.kind = 2; }, false, 2},
        {"full mode keeps full body", [](HitInfo&, HitReactionDef&) {}, true, 2},
        {"partial mode keeps partial", [](HitInfo&, HitReactionDef& d) { d.kind = 4; }, true, 1},
        {"optional not allowed", [](HitInfo&, HitReactionDef& d) { d.options = 1u << 6; }, false},
        {"count at the top of {-1, 3}",
         [](HitInfo& h, HitReactionDef& d) {
             d.countRange = &countRange;
             h.count = 3;
         },
         true},
        {"count above {-1, 3}",
         [](HitInfo& h, HitReactionDef& d) {
             d.countRange = &countRange;
             h.count = 4;
         },
         false},
        {"count above {-1, 0}",
         [](HitInfo& h, HitReactionDef& d) {
             // An upper end of 0 is a real limit and does not mean unlimited. It is static because
             // the definition keeps a pointer that the filter reads after this lambda has
             // returned.
             static const IntRange zeroRange{-1, 0};
             d.countRange = &zeroRange;
             h.count = 1;
         },
         false},
        {"amount below", [](HitInfo&, HitReactionDef& d) { d.amountRange = &amountRange; }, false},
        {"amount at the low end",
         [](HitInfo& h, HitReactionDef& d) {
             d.amountRange = &amountRange;
             h.amount = 1.0f;
         },
         true},
        {"amount below a zero low",
         [](HitInfo& h, HitReactionDef& d) {
             // A lower end of 0 is tested like any other, so -1 falls below it. Static for the
             // same lifetime reason as zeroRange.
             static const FloatRange fromZero{0.0f, 2.0f};
             d.amountRange = &fromZero;
             h.amount = -1.0f;
         },
         false},
        {"key missing", [](HitInfo&, HitReactionDef& d) { d.keys = otherKeys, d.keyCount = 1; }, false},
        {"key listed", [](HitInfo&, HitReactionDef& d) { d.keys = keys, d.keyCount = 2; }, true},
        {"generic key used",
         [](HitInfo& h, HitReactionDef& d) {
             d.keys = keys, d.keyCount = 2;
             // The hit then asks for the generic key instead of its own, so a list that holds kKey
             // no longer matches.
             h.useGenericKey = 1;
         },
         false},
        {"special hit passes a tagged list",
         [](HitInfo& h, HitReactionDef& d) {
             // The list holds the tag but not kKey, so it is the special mark on the hit that lets
             // it through.
             d.keys = tagKeys, d.keyCount = 1;
             h.special = 1;
         },
         true},
        {"no recent hits for the rule", [](HitInfo&, HitReactionDef& d) { d.hitCountRule = &rule; }, false},
        {"value A outside",
         [](HitInfo& h, HitReactionDef& d) {
             d.rangeA = &rangeA;
             h.valueA = 1.5f;
         },
         false},
        {"value A unknown", [](HitInfo&, HitReactionDef& d) { d.rangeA = &rangeA; }, true},
        {"speed above", [](HitInfo&, HitReactionDef& d) { d.speedRange = &speedRange; }, false},
        {"clip not filed", [](HitInfo&, HitReactionDef& d) { d.clip = 0xdead; }, false},
    };
    // Opened before the loop so that the warning from the row with the unfiled clip is still held
    // when it is checked at the end.
    ScopedLogCapture capture;
    for (const FilterCase& c : cases) {
        // Rows may change the component, so shared state is set again for each one. 33 & 31 is 1,
        // which selects mode bit 1 << 1 = 0x2; that is why mask 0x2 passes and 0x4 fails.
        character->modeCode = 33;
        character->velocity = Vec4{3.0f, 0.0f, 0.0f, 0.0f};
        // A negative time turns the protection window off. This is needed because
        // lastFullStartTime keeps the value written by the window rows, and later full-body rows
        // must pass.
        component->protectTime = -1.0f;
        HitInfo hit = MakeHit();
        HitReactionDef def = MakeDef(kClip);
        c.change(hit, def);
        // The set points at the local definition, so the row's change is already visible through
        // it.
        const HitReactionSet set{1, &def};
        EXPECT_EQ(Filter(set, hit, c.mode, c.draw, c.protectedOnly, c.allowKind24), c.passes ? 1 : 0)
            << c.step;
    }
    // A definition whose clip cannot be found is dropped with a warning, not silently. The id is
    // printed in hexadecimal, padded to sixteen digits.
    EXPECT_TRUE(
        capture.Contains("warning: hit reaction: clip 000000000000dead of 0000000000000000 is missing"));
}

TEST_F(HitSelectionTest, TheHitCountRuleCountsRecentStampsNewestFirstAndStopsAtTheFirstOldOne) {
    const GameTime second = GameTime{1} << 32;
    // Entry 0 is the newest. Against a window of one second, stamps 0.25 and 0.5 seconds old
    // count, and the one 2 seconds old ends the scan, giving two hits: enough for a rule of 2, too
    // few for 3.
    component->hitTimes[0] = clock.now - second / 4;
    component->hitTimes[1] = clock.now - second / 2;
    component->hitTimes[2] = clock.now - 2 * second;
    component->hitTimes[3] = clock.now;  // behind an old stamp: never counted
    for (const auto& [needed, passes] : {std::pair{3u, false}, std::pair{2u, true}}) {
        const HitCountRule rule{needed, 1.0f};
        HitReactionDef def = MakeDef(kClip);
        def.hitCountRule = &rule;
        const HitReactionSet set{1, &def};
        EXPECT_EQ(Filter(set, MakeHit()), passes ? 1 : 0) << needed;
    }
}

TEST_F(HitSelectionTest, APreferredBitOfTheHitKeepsOnlyTheCandidatesCarryingIt) {
    std::vector<HitReactionDef> defs(3, MakeDef(kClip));
    // Bit 35 only expresses a preference. Bits 36 and 41 drop a definition that lacks them, but
    // this one narrows the result only if some candidate carries it.
    defs[1].flags |= 1ull << 35;
    HitInfo hit = MakeHit();
    hit.hitFlags |= 1ull << 35;
    ASSERT_EQ(Filter(SetOf(defs), hit), 1);
    // index is the definition's position in the set, not in the candidates array: the one survivor
    // sits in slot 0 and reports 1.
    EXPECT_EQ(candidates[0].index, 1);
    // Without a carrier of the bit, all stay.
    defs[1].flags = 0x10;
    EXPECT_EQ(Filter(SetOf(defs), hit), 3);
}

TEST_F(HitSelectionTest, AMissingNamedBoneOrSetGivesNoCandidate) {
    const HitReactionDef def = MakeDef(kClip);
    const HitReactionSet passing{1, &def};
    // Shows that the pair passes untouched, so the zeros below come from the missing piece and not
    // from a failed filter step.
    ASSERT_EQ(Filter(passing, MakeHit()), 1);
    // Called directly because the helper takes a set itself and has no way to pass a null one.
    EXPECT_EQ(CharacterComponent3::FilterCandidates(component, nullptr, MakeHit(), 0, 0.5f, candidates.data(),
                                                    1, false, false),
              0);
    EXPECT_EQ(CharacterComponent3::FilterCandidates(component, &passing, MakeHit(), 0, 0.5f, nullptr, 1,
                                                    false, false),
              0)
        << "nowhere to write";
    // Renames a bone the pose comparison needs. This comes last, since no set yields a candidate
    // for the rest of the test once a named bone cannot be found.
    boneNames[2] = 0x2;
    EXPECT_EQ(Filter(passing, MakeHit()), 0);
}

TEST_F(HitSelectionTest, TheStartTimeFollowsThePoseMatchWithinTheDefinitionsWindow) {
    // With a window of 0.2 to 0.6, a match at 0.05 is raised to 0.2, one at 0.3 is kept and one at
    // 0.9 is lowered to 0.6.
    for (const auto& [matched, expected] :
         {std::pair{0.05f, 0.2f}, std::pair{0.3f, 0.3f}, std::pair{0.9f, 0.6f}}) {
        clip.bestPoseTime = matched;
        HitReactionDef def = MakeDef(kClip);
        def.startMin = 0.2f;
        def.startMax = 0.6f;
        ASSERT_EQ(Filter(HitReactionSet{1, &def}, MakeHit()), 1);
        EXPECT_FLOAT_EQ(candidates[0].startTime, expected) << matched;
    }
}

TEST_F(HitSelectionTest, PoseDistanceIsTheLargestOfTheThreeAndUnknownWhenATrackIsMissing) {
    bones[1].position = Vec4{0.0f, 1.0f, 0.0f, 1.0f};
    clip.tracks[0].displacement = Vec4{0.0f, 0.0f, 0.8f, 0.0f};  // 0.8 from the root
    clip.tracks[1].displacement = Vec4{0.0f, 2.0f, 0.0f, 0.0f};  // at 1.0: one away from the spine
    // The three distances are 0.8, 1.0 and 0.3. Their sum is 2.1 and their mean 0.7, so a result
    // of 1.0 can only be the largest.
    clip.tracks[2].displacement = Vec4{0.3f, 0.0f, 0.0f, 0.0f};
    HitReactionDef def = MakeDef(kClip);
    // Equal ends pin the start time to 1.0 whatever pose matches best, which fixes where the
    // tracks are sampled.
    def.startMin = 1.0f;
    def.startMax = 1.0f;
    ASSERT_EQ(Filter(HitReactionSet{1, &def}, MakeHit()), 1);
    EXPECT_NEAR(candidates[0].poseDistance, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(candidates[0].blendTime, CharacterComponent3::BlendForDistance(1.0f));

    // The track is still there but no longer answers to the bone's name. One bone without a track
    // makes the whole distance unknown, marked by -1, and the blend is then that of a far pose.
    clip.tracks[2].name = 0x77;
    ASSERT_EQ(Filter(HitReactionSet{1, &def}, MakeHit()), 1);
    EXPECT_EQ(candidates[0].poseDistance, -1.0f);
    EXPECT_FLOAT_EQ(candidates[0].blendTime, CharacterComponent3::BlendForDistance(100.0f));
}

TEST(HitReactionBlend, MapsDistanceLinearlyAndClampsAtBothEnds) {
    const float nearBlend = CharacterComponent3::BlendForDistance(0.0f);
    const float farBlend = CharacterComponent3::BlendForDistance(100.0f);
    EXPECT_LT(nearBlend, farBlend);
    // A negative distance means unknown. It gets the far blend and is not clamped to the near end,
    // as a plain clamp would do.
    EXPECT_FLOAT_EQ(CharacterComponent3::BlendForDistance(-1.0f), farBlend);
    const float a = CharacterComponent3::BlendForDistance(0.2f);
    const float b = CharacterComponent3::BlendForDistance(0.3f);
    EXPECT_GT(a, nearBlend);
    EXPECT_GT(b, a);
    EXPECT_LT(b, farBlend);
    // Equal steps from 0.2 to 0.3 to 0.4 must add equal amounts, which holds only if the mapping
    // is linear there and neither end clamps inside that span.
    EXPECT_NEAR(b - a, CharacterComponent3::BlendForDistance(0.4f) - b, 1e-5f);
    // Halfway between the two bounds, halfway between the two blends.
    EXPECT_NEAR(CharacterComponent3::BlendForDistance(0.275f), (nearBlend + farBlend) / 2.0f, 1e-5f);
}

TEST_F(HitSelectionTest, TheStartFacesWhereTheHitCameFromUnlessTheDefinitionSaysOtherwise) {
    // A hit travelling along +x came from -x.
    HitInfo hit = MakeHit();
    // Neither level nor of unit length: only the horizontal part decides the facing, which is why
    // the forward vector checked below has no height.
    hit.direction = Vec4{2.0f, 0.5f, 0.0f, 0.0f};
    // Bit 0x2 turns the start around, so the character faces along the hit's travel instead of
    // towards its origin.
    for (const auto& [flags, facingX] : {std::pair{0x10ull, -1.0f}, std::pair{0x12ull, 1.0f}}) {
        HitReactionDef def = MakeDef(kClip);
        def.flags = flags;
        ASSERT_EQ(Filter(HitReactionSet{1, &def}, hit), 1);
        Transform start = candidates[0].startTransform;
        const Vec4 forward = Transform::Rotate(&start, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
        EXPECT_NEAR(forward.x, facingX, 1e-4f) << flags;
        EXPECT_NEAR(forward.y, 0.0f, 1e-4f);
    }
    // With its own orientation the clip is fitted to the owner's transform.
    clip.tracks[3].rotation = Quat{0.0f, std::sin(0.25f), 0.0f, std::cos(0.25f)};
    HitReactionDef def = MakeDef(kClip);
    // Bit 0x4 selects the clip's own orientation. The quaternion above holds half angles, so the
    // clip turns 0.5 radians about y by time 1.0, and the start has to be turned back by the same
    // amount.
    def.flags = 0x14;
    def.startMin = 1.0f;
    def.startMax = 1.0f;
    ASSERT_EQ(Filter(HitReactionSet{1, &def}, hit), 1);
    // Started there, the clip's turn brings the root back to the owner's own facing.
    EXPECT_NEAR(candidates[0].startTransform.rotation.y, -std::sin(0.25f), 1e-5f);
}

TEST_F(HitSelectionTest, TheClipsRootAtTheStartTimeLandsOnTheOwnersPivot) {
    character->transform.position = Vec4{10.0f, 0.0f, 5.0f, 1.0f};
    // The pivot is the owner's position plus this root offset: x stays 10 and z becomes 5 + 0.5 =
    // 5.5.
    animation.graph.root.position = Vec4{0.0f, 0.0f, 0.5f, 0.0f};
    // The root has already travelled by the start time, so placing the clip's origin on the pivot
    // would be wrong. The start has to lie behind it by the distance covered up to 0.5, along the
    // new facing.
    clip.tracks[3].displacement = Vec4{0.0f, 0.0f, 4.0f, 0.0f};
    HitReactionDef def = MakeDef(kClip);
    def.startMin = 0.5f;
    def.startMax = 0.5f;
    HitInfo hit = MakeHit();
    hit.direction = Vec4{-1.0f, 0.0f, 0.0f, 0.0f};  // faces +x at the start
    ASSERT_EQ(Filter(HitReactionSet{1, &def}, hit), 1);
    const ReactionCandidate& c = candidates[0];
    Transform root;
    // Plays the root motion from the computed start to the same time, so the check does not depend
    // on how the filter worked the offset out.
    ASSERT_TRUE(AnimClip::SampleRootMotion(0, &clip, 0.5f, c.startTransform, kRootMotionTrack, &root, false));
    EXPECT_NEAR(root.position.x, 10.0f, 1e-4f);
    EXPECT_NEAR(root.position.z, 5.5f, 1e-4f);
}

TEST_F(HitSelectionTest, ChoiceRanksByPriorityThenDistanceAndPicksUniformlyInTheTieGroup) {
    static const uint64_t tagKeys[] = {CharacterComponent3::kSpecialKeyTag};
    static const HitCountRule rule{0, 1.0f};
    // Sized up front because the candidates keep pointers into this vector; growing it later could
    // leave them dangling.
    std::vector<HitReactionDef> defs(6, MakeDef(kClip));
    defs[0].kind = 1;  // 990
    defs[1].kind = 3;  // 991
    defs[2].keys = tagKeys, defs[2].keyCount = 1;
    defs[2].hitCountRule = &rule;  // 1006
    defs[3].keys = tagKeys, defs[3].keyCount = 1;
    defs[3].hitCountRule = &rule;  // 1006
    defs[4].keys = tagKeys, defs[4].keyCount = 1;
    defs[4].hitCountRule = &rule;                  // 1006, but far
    // It ties with the nearest pose but lacks the count rule, so it scores one less and must not
    // be picked: priority is compared before distance.
    defs[5].keys = tagKeys, defs[5].keyCount = 1;  // 1005
    std::vector<ReactionCandidate> list(6);
    // index equals the position in the list, so the number returned can be used directly to count
    // picks.
    for (int32_t i = 0; i < 6; ++i) list[i] = ReactionCandidate{nullptr, &defs[i], i, 0, 0, 0.1f, 0, {}};
    // 0.03 behind the best still belongs to the tie group, while the 0.5 of the next entry does
    // not.
    list[3].poseDistance = 0.13f;
    list[4].poseDistance = 0.5f;
    int32_t picks[6] = {};
    for (int32_t round = 0; round < 400; ++round) {
        const uint16_t pick = CharacterComponent3::ChooseCandidate(component, list.data(), 6, nullptr);
        ASSERT_LT(pick, 6);
        ++picks[pick];
    }
    EXPECT_EQ(picks[2] + picks[3], 400);
    // An even draw gives about 200 each with a standard deviation of 10, so 150 lies five
    // deviations below and chance alone will hardly fail this.
    EXPECT_GT(picks[2], 150);
    EXPECT_GT(picks[3], 150);
    // The same seed picks the same way.
    SeedRandom(11);
    const uint16_t first = CharacterComponent3::ChooseCandidate(component, list.data(), 6, nullptr);
    SeedRandom(11);
    EXPECT_EQ(CharacterComponent3::ChooseCandidate(component, list.data(), 6, nullptr), first);
    // An empty list gives the marker value and not index 0, which would name a real candidate.
    EXPECT_EQ(CharacterComponent3::ChooseCandidate(component, list.data(), 0, nullptr),
              CharacterComponent3::kNoCandidate);
    // A full-body reaction outranks an impulse however much nearer the impulse's pose is.
    list[0] = ReactionCandidate{nullptr, &defs[1], 0, 0, 0, 0.01f, 0, {}};
    // Resets the definition in place to a full-body one. Entry 0 points at defs[1] and is not
    // affected.
    defs[0] = MakeDef(kClip);
    list[1] = ReactionCandidate{nullptr, &defs[0], 1, 0, 0, 0.9f, 0, {}};
    EXPECT_EQ(CharacterComponent3::ChooseCandidate(component, list.data(), 2, nullptr), 1);
    // And an impulse outranks an additive reaction, whose pose is nearer.
    defs[0].kind = 1;
    list[0] = ReactionCandidate{nullptr, &defs[0], 0, 0, 0, 0.01f, 0, {}};
    list[1] = ReactionCandidate{nullptr, &defs[1], 1, 0, 0, 0.9f, 0, {}};
    EXPECT_EQ(CharacterComponent3::ChooseCandidate(component, list.data(), 2, nullptr), 1);
}

TEST_F(HitSelectionTest, ThePoseReferenceHoldsEachBonesRotationInTheOwnersFrame) {
    // The owner leans about its forward axis and turns; the spine bone is turned about x.
    const float n = std::sqrt(0.04f + 0.09f + 0.16f + 0.843f * 0.843f);
    // Dividing by n makes a unit quaternion. It turns about a mixed axis on purpose, because
    // rotations about different axes do not commute and a wrong multiplication order then shows
    // up.
    character->transform.rotation = Quat{0.2f / n, 0.3f / n, 0.4f / n, 0.843f / n};
    bones[1].rotation = Quat{0.6f, 0.0f, 0.0f, 0.8f};
    PoseReference reference{};
    const HitInfo hit = MakeHit();
    ASSERT_TRUE(CharacterComponent3::BuildPoseReference(component, hit, &reference));
    const Transform relative{Vec4{0.0f, 0.0f, 0.0f, 1.0f}, reference.points[1].rotation};
    const Transform bone{Vec4{0.0f, 0.0f, 0.0f, 1.0f}, bones[1].rotation};
    // Compares what the rotations do to the three axes instead of their components, since a
    // quaternion and its negative describe the same rotation.
    for (const Vec4& v :
         {Vec4{1.0f, 0.0f, 0.0f, 0.0f}, Vec4{0.0f, 1.0f, 0.0f, 0.0f}, Vec4{0.0f, 0.0f, 1.0f, 0.0f}}) {
        // The bone's rotation leads into world space, and the inverse of the owner's leads from
        // there into the owner's frame.
        const Vec4 expected = Transform::InverseRotate(&character->transform, Transform::Rotate(&bone, v));
        const Vec4 got = Transform::Rotate(&relative, v);
        EXPECT_NEAR(got.x, expected.x, 1e-4f);
        EXPECT_NEAR(got.y, expected.y, 1e-4f);
        EXPECT_NEAR(got.z, expected.z, 1e-4f);
    }
}

TEST_F(HitSelectionTest, AnUnknownDistanceRanksLastAmongEqualPriorities) {
    std::vector<HitReactionDef> defs(20, MakeDef(kClip));
    std::vector<ReactionCandidate> list(20);
    for (int32_t i = 0; i < 20; ++i)
        list[i] =
            ReactionCandidate{nullptr, &defs[i], i, 0, 0, 0.2f + 0.3f * static_cast<float>(i % 7), 0, {}};
    // Compared as a plain number, -1 would be the smallest distance and win.
    list[13].poseDistance = -1.0f;
    // The next nearest is 0.2, too far away to join the tie group, so the pick is certain despite
    // the random draw.
    list[17].poseDistance = 0.01f;
    EXPECT_EQ(CharacterComponent3::ChooseCandidate(component, list.data(), 20, nullptr), 17);
    for (auto& c : list) c.poseDistance = -1.0f;
    // A known distance wins over the unknown ones even when it is large.
    list[5].poseDistance = 3.0f;
    EXPECT_EQ(CharacterComponent3::ChooseCandidate(component, list.data(), 20, nullptr), 5);
}

TEST_F(HitSelectionTest, TheAttackerModeFollowsTheFlagTheHitTypeAndTheAttackersClass) {
    WorldEntity target;
    // The class is given through the type record alone, so the entity counts as a group target
    // without being built as one.
    target.typeRecord = TypeRegistry::RecordOf(GroupTargetClass());
    WorldEntity plain;
    Character other;
    struct Case {
        uint64_t flags;
        int32_t hitType;
        WorldEntity* attacker;
        int32_t mode;
    } cases[] = {
        {0x1, 16, nullptr, 1},     {0, 16, &other, 0},       {0, 0x200000, &other, 2},
        {0, 0x400000, &target, 1}, {0, 0x200000, &plain, 0}, {0, 0x200000, nullptr, 0},
    };
    for (const Case& c : cases) {
        HitInfo hit = MakeHit();
        hit.hitFlags = c.flags;
        hit.hitType = c.hitType;
        // Hits refer to the attacker by handle, and a default handle stands for no attacker.
        hit.attacker = c.attacker != nullptr ? c.attacker->GetHandle() : EntityHandle{};
        EXPECT_EQ(CharacterComponent3::ClassifyAttacker(hit), c.mode) << c.hitType;
    }
}

TEST_F(HitSelectionTest, OnlyTheRecordedHitTypesPushANewestStamp) {
    HitInfo hit = MakeHit();
    for (int32_t type : {16, 32, 64, 256, 512}) {
        hit.hitType = type;
        // Moves the clock on before each record, so the five stamps differ and their order can be
        // checked.
        clock.now += 1;
        CharacterComponent3::RecordHitTime(component, hit);
    }
    // The clock stays put here, so entry 0 alone could not reveal an extra stamp. Had 128 been
    // recorded, entry 4 would hold now - 3 and entry 5 would hold now - 4.
    hit.hitType = 128;
    CharacterComponent3::RecordHitTime(component, hit);
    EXPECT_EQ(component->hitTimes[0], clock.now);
    EXPECT_EQ(component->hitTimes[4], clock.now - 4);
    EXPECT_EQ(component->hitTimes[5], NeverStamp);
}

TEST(HitReactionCoverage, ReportsEachCombinationNoPlainDefinitionAnswers) {
    static const uint64_t keys[] = {0x5};
    HitReactionDef any = MakeDef(kClip);
    // A definition with no flags answers both flag bits of the sweep, so only its key limits it.
    any.flags = 0;
    any.keys = keys, any.keyCount = 1;
    // One switch for each mode: the middle one is off, leaving two of the three modes in the
    // sweep.
    const uint8_t modes[] = {1, 0, 1};
    const uint64_t sweepKeys[] = {0x5, 0x6};
    const CharacterComponent3::CoverageSweep sweep{0x10, 0x20, 0, sweepKeys, 2, 3, modes};
    ScopedLogCapture capture;
    // 2 flag bits x 2 modes x 4 quadrants x 3 hit types, for key 0x6 only.
    const HitReactionSet plain{1, &any};
    EXPECT_EQ(CharacterComponent3::CheckCoverage(&plain, sweep), 48);
    HitReactionDef optional = any;
    optional.options = 1u << 6;
    const HitReactionSet optionalOnly{1, &optional};
    // An optional definition does not count as an answer, so both keys stay open: 2 x 48 = 96.
    EXPECT_EQ(CharacterComponent3::CheckCoverage(&optionalOnly, sweep), 96);
    // No set means nothing to check and gives 0, not a full count of gaps.
    EXPECT_EQ(CharacterComponent3::CheckCoverage(nullptr, sweep), 0);
    // A definition for hits from the front leaves the other three quadrants of key 0x5 open.
    HitReactionDef front = any;
    front.sectorMask = CharacterComponent3::kSectorFront;
    const HitReactionSet frontOnly{1, &front};
    // Key 0x6 leaves all its 48 open. Key 0x5 is answered in one quadrant of four, which leaves 48
    // x 3 / 4 = 36.
    EXPECT_EQ(CharacterComponent3::CheckCoverage(&frontOnly, sweep), 48 + 36);
    // One for the first flag bit only leaves the second bit's combinations of key 0x5 open.
    HitReactionDef firstBit = any;
    firstBit.flags = 0x10;
    const HitReactionSet firstBitOnly{1, &firstBit};
    // The capture still holds the lines of the earlier checks, so only those added from here on
    // are examined.
    const size_t before = capture.Lines().size();
    // Half of the 48 combinations of key 0x5 use flag 0x20, which this definition does not answer.
    EXPECT_EQ(CharacterComponent3::CheckCoverage(&firstBitOnly, sweep), 48 + 24);
    const std::vector<LogLine> lines = capture.Lines();
    for (size_t i = before; i < lines.size(); ++i) {
        // Lines for key 0x6 may name either flag and are skipped. Those for key 0x5 must name
        // 0x20, which shows that the right half was reported and not just the right number.
        if (lines[i].text.find("key 0000000000000005") != std::string::npos) {
            EXPECT_NE(lines[i].text.find("flag 0000000000000020"), std::string::npos) << lines[i].text;
        }
    }
}

}  // namespace
