/*
 * Checks with GoogleTest whether spheres fall inside a viewing cone that is described by a few
 * distance samples, and how the scales and limits for that check are worked out. The volume tests
 * share a three-sample cone and an eye at the origin looking along +z, so expected values can be
 * found by hand. Init takes the near and far limits from a profile, Compute then applies scales
 * and caps, and TestViewVolume takes the resulting params or null. Shared settings, override and
 * difficulty switches, tier records and the debug draw list outlive a test, so tests that change
 * them put them back before they end.
 */
#include "navigation/sight/view_volume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "character/class/shared_settings.h"
#include "engine/memory/block_alloc_scope.h"
#include "engine/render/debug_draw.h"
#include "engine/render/debug_draw_interface.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/sight/sight_profile.h"
#include "navigation/sight/tests/sight_fixture.h"
#include "options/tier_record4.h"

namespace {

// Three samples: 1 m wide at the eye, 4 m wide at 10, 8 m at 20; heights grow alike.
struct ConeProfile {
    ViewProfilePoint points[3];
    // The list points at this object's own array, and the constructor points the profile at this
    // list. A copied ConeProfile would still refer to the original's samples, so tests build one
    // in place and edit it there.
    ViewProfilePointList list{3, points};
    ViewProfile profile;

    ConeProfile() {
        // Init runs first because the lines below set only distance and extents; altHalfWidth and
        // widthWeight keep the values Init gives, -1 and 1.
        for (ViewProfilePoint& point : points) ViewProfilePoint::Init(&point);
        points[0].distance = 0.0f;
        points[0].halfWidth = 0.5f;
        points[0].up = points[0].down = 0.5f;
        points[1].distance = 10.0f;
        points[1].halfWidth = 2.0f;
        points[1].up = points[1].down = 2.0f;
        points[2].distance = 20.0f;
        points[2].halfWidth = 4.0f;
        points[2].up = points[2].down = 4.0f;
        profile.points = &list;
    }
};

Transform Eye() {
    Transform eye;
    Transform::InitIdentity(&eye);
    return eye;
}

TEST(ViewProfileDefaults, NewRecordsCarryTheirStatedValues) {
    const ViewProfile profile;
    EXPECT_EQ(profile.fixedRange, 40.0f);
    EXPECT_EQ(profile.stateFactor, 0.75f);
    EXPECT_EQ(profile.reachLimit, 40.0f);
    ViewProfilePoint point;
    ViewProfilePoint::Init(&point);
    // -1 stands for "no alternate width": a sample left at this value uses its plain halfWidth
    // even against a known hostile.
    EXPECT_EQ(point.altHalfWidth, -1.0f);
    EXPECT_EQ(point.widthWeight, 1.0f);

    ViewVolumeParams params;
    // Without a profile there are no samples to take limits from, so both stay at -1. With the
    // cone they become the first and last sample distances, 0 and 20.
    ViewVolumeParams::Init(&params, nullptr);
    EXPECT_EQ(params.nearLimit, -1.0f);
    EXPECT_EQ(params.farLimit, -1.0f);
    const ConeProfile cone;
    ViewVolumeParams::Init(&params, &cone.profile);
    EXPECT_EQ(params.nearLimit, 0.0f);
    EXPECT_EQ(params.farLimit, 20.0f);
    // Init leaves reach at -1; it gets a real value only once Compute has run.
    EXPECT_EQ(params.reach, -1.0f);
}

TEST(ClampedLerp, ClampsAtBothEndsWhicheverWayTheyLie) {
    struct Case {
        float x0, x1, y0, y1, x, expected;
    } cases[] = {
        {0, 10, 1, 3, -5, 1}, {0, 10, 1, 3, 15, 3},
        {0, 10, 1, 3, 5, 2},  {10, 0, 1, 3, -5, 3},  // reversed: below x1 gives y1
        {10, 0, 1, 3, 15, 1},                        // reversed: above x0 gives y0
        {4, 4, 1, 3, 4, 1},                          // equal ends never divide
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(ClampedLerp(c.x0, c.x1, c.y0, c.y1, c.x), c.expected) << c.x;
}

// Each sphere is x, y, z with the radius in w, and extents are interpolated between the two
// samples around z. At z = 15 the up and down extents are 3, so 2.5 is inside and -3.5 is not. At
// z = 5 the half-width is 1.25, so 1.5 is outside. The radius is taken off the offset: 2.1 with
// radius 0.2 counts as 1.9 against 2.
TEST(TestViewVolume, SpheresAgainstTheConeAndItsLimits) {
    const ConeProfile cone;
    struct Case {
        Vec4 sphere;
        bool inside;
        const char* what;
    } cases[] = {
        {{0, 0, 10, 0}, true, "on the axis"},
        {{1.9f, 0, 10, 0}, true, "inside the half-width"},
        {{2.1f, 0, 10, 0}, false, "outside the half-width"},
        {{2.1f, 0, 10, 0.2f}, true, "the radius reaches in"},
        {{0, 0, 20.3f, 0.5f}, false, "past the last sample: no segment, though within far + r"},
        {{0, 0, -0.3f, 0.5f}, true, "behind the near limit by less than the radius"},
        {{0, 0, -1.0f, 0.5f}, false, "behind the near limit by more than the radius"},
        {{0, 2.5f, 15, 0}, true, "up extent widens between samples"},
        {{0, -3.5f, 15, 0}, false, "below the down extent"},
        {{0, -2.2f, 10, 0.3f}, true, "the radius reaches up from below"},
        {{1.5f, 0, 5, 0}, false, "the first segment is narrower than the second"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TestViewVolume(Eye(), c.sphere, &cone.profile, nullptr, false), c.inside) << c.what;
    }
}

TEST(TestViewVolume, TooFewSamplesContainNothing) {
    ConeProfile cone;
    // A segment needs two samples, so one sample gives no volume, even for a sphere of radius 1
    // centred on the eye.
    cone.list.count = 1;
    EXPECT_FALSE(TestViewVolume(Eye(), {0, 0, 0, 1}, &cone.profile, nullptr, false));
    cone.profile.points = nullptr;
    EXPECT_FALSE(TestViewVolume(Eye(), {0, 0, 0, 1}, &cone.profile, nullptr, false));
    EXPECT_EQ(GetLastPointValue(&cone.profile), 0.0f);
    EXPECT_EQ(GetFirstPointValue(&cone.profile), 0.0f);
}

TEST(TestViewVolume, TheEyeRotationTurnsTheVolume) {
    const ConeProfile cone;
    Transform eye = Eye();
    // A quarter turn about +y: the forward axis points along +x.
    eye.rotation = {0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)};
    EXPECT_TRUE(TestViewVolume(eye, {10, 0, 0, 0}, &cone.profile, nullptr, false));
    EXPECT_FALSE(TestViewVolume(eye, {0, 0, 10, 0}, &cone.profile, nullptr, false));
}

TEST(TestViewVolume, ScaleWeightsAndAlternateWidths) {
    ConeProfile cone;
    ViewVolumeParams params;
    ViewVolumeParams::Init(&params, &cone.profile);
    params.scale = 2.0f;
    // Only Init has run here, which left the far limit at the unscaled 20. It is raised by hand to
    // 20 * 2 to match the scale, as Compute would otherwise do.
    params.farLimit = 40.0f;
    // At z = 20 the scaled samples are 10 and 20 apart: sample 1 sits at 20.
    // widthWeight 1: half-width 2 * (1 + 1 * 1) = 4.
    EXPECT_TRUE(TestViewVolume(Eye(), {3.9f, 0, 20, 0}, &cone.profile, &params, false));
    cone.points[1].widthWeight = 0.0f;  // never scaled
    // With weight 0 the half-width stays 2 while the sample still moves out to 20, so 3.9 falls
    // outside and 1.9 stays inside.
    EXPECT_FALSE(TestViewVolume(Eye(), {3.9f, 0, 20, 0}, &cone.profile, &params, false));
    EXPECT_TRUE(TestViewVolume(Eye(), {1.9f, 0, 20, 0}, &cone.profile, &params, false));

    // Known hostile: each sample uses its alternate half-width when it has one.
    ViewVolumeParams::Init(&params, &cone.profile);
    // Init has put the scale back, so sample 1 is at distance 10 again. Its plain half-width is 2
    // and its alternate 3, which makes 2.9 at z = 10 tell the two apart.
    cone.points[1].widthWeight = 1.0f;
    cone.points[1].altHalfWidth = 3.0f;
    params.flags = ViewVolumeParams::kKnownHostile;
    EXPECT_TRUE(TestViewVolume(Eye(), {2.9f, 0, 10, 0}, &cone.profile, &params, false));
    // Between sample 1 (alternate 3) and sample 2 (none: 4) the width runs 3 to 4.
    EXPECT_TRUE(TestViewVolume(Eye(), {3.4f, 0, 15, 0}, &cone.profile, &params, false));
    // Halfway between 3 and 4 the half-width is 3.5, so 3.4 passes and 3.6 fails.
    EXPECT_FALSE(TestViewVolume(Eye(), {3.6f, 0, 15, 0}, &cone.profile, &params, false));
    params.flags = 0;
    EXPECT_FALSE(TestViewVolume(Eye(), {2.9f, 0, 10, 0}, &cone.profile, &params, false));
}

TEST(ViewVolumeParamsCompute, TargetlessScaleCapsAndTheDeveloperOverride) {
    ConeProfile cone;
    SightProfile sight{};
    sight.scale = 1.5f;
    sight.heightScale = 2.0f;
    sight.heightScaleFactor = 3.0f;
    // The record is shared by the whole process. A distance cap left in it would lower the far
    // limits expected below.
    SharedSettingsRecord::Reset(GetSharedSettingsRecord());

    ViewVolumeParams params;
    ViewVolumeParams::Init(&params, &cone.profile);
    // No observer and no target: the scale comes from the sight profile alone. The far limit
    // becomes 20 * 1.5 = 30 and the height scale 2 * 3 = 6.
    ViewVolumeParams::Compute(nullptr, nullptr, &sight, &params, kSightNoLimit);
    EXPECT_FLOAT_EQ(params.scale, 1.5f);
    EXPECT_FLOAT_EQ(params.farLimit, 30.0f);
    EXPECT_FLOAT_EQ(params.heightScale, 6.0f);  // not a hostile target: the factor applies
    EXPECT_FLOAT_EQ(params.reach, 30.0f);       // min(1.5 * min(20, 40), 30)
    EXPECT_EQ(params.distanceCap, kSightNoLimit);

    // Init runs again before each Compute so that every case starts from the profile's own limits
    // and not from the previous result.
    ViewVolumeParams::Init(&params, &cone.profile);
    ViewVolumeParams::Compute(nullptr, nullptr, &sight, &params, 12.0f);
    // The limit passed in wins over the scaled 30 because it is smaller, and it cuts the reach as
    // well.
    EXPECT_FLOAT_EQ(params.farLimit, 12.0f);
    EXPECT_FLOAT_EQ(params.reach, 12.0f);

    // A cap in the shared settings works even when the caller passes no limit: the far limit drops
    // from 30 to 8, and distanceCap reports it.
    GetSharedSettingsRecord()->sightDistanceCap = 8.0f;
    ViewVolumeParams::Init(&params, &cone.profile);
    ViewVolumeParams::Compute(nullptr, nullptr, &sight, &params, kSightNoLimit);
    EXPECT_FLOAT_EQ(params.farLimit, 8.0f);
    EXPECT_FLOAT_EQ(params.distanceCap, 8.0f);
    SharedSettingsRecord::Reset(GetSharedSettingsRecord());

    SightScaleOverrideOn = 1;
    SightScaleOverride = 0.5f;
    ViewVolumeParams::Init(&params, &cone.profile);
    ViewVolumeParams::Compute(nullptr, nullptr, &sight, &params, kSightNoLimit);
    // The switch is turned off as soon as Compute has read it, since it would affect other tests
    // too.
    SightScaleOverrideOn = 0;
    // The override replaces the profile's 1.5; multiplying the two would have given 0.75.
    EXPECT_FLOAT_EQ(params.scale, 0.5f);
    EXPECT_NE(params.flags & ViewVolumeParams::kDeveloperScale, 0);
}

TEST(BuildPitchedProfile, LookingLevelWidensDownAndLookingUpWidensUp) {
    ConeProfile cone;
    alignas(16) unsigned char buffer[1024];
    // The copy lives in the outer buffer, so the returned pointer stays usable after the scope
    // ends. Each call starts again at the front of that buffer and overwrites the previous result,
    // so check one profile before building the next.
    const auto build = [&](const Transform& eye) {
        BlockAllocScope scope;
        BlockAllocScope::Begin(&scope, buffer, sizeof(buffer));
        ViewProfile* copy = BuildPitchedProfile(eye, &cone.profile);
        BlockAllocScope::End(&scope);
        return copy;
    };
    const ViewProfile* level = build(Eye());
    ASSERT_EQ(static_cast<const void*>(level), static_cast<const void*>(buffer));
    ASSERT_EQ(level->points->count, 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(level->points->points[i].up, cone.points[i].up) << i;
        EXPECT_GE(level->points->points[i].down, cone.points[i].down) << i;
    }

    Transform up = Eye();
    // Pitched up by 30 degrees: forward gains a positive y.
    const float half = 0.2617994f;
    up.rotation = {-std::sin(half), 0.0f, 0.0f, std::cos(half)};
    const ViewProfile* pitched = build(up);
    EXPECT_GT(pitched->points->points[1].up, cone.points[1].up);
    EXPECT_FLOAT_EQ(pitched->points->points[1].down, cone.points[1].down);
    // Each sample's height is read on the segment that its horizontal reach falls in: the first
    // segment for the first sample, the last for the last.
    const float expectedUp[3] = {0.6321f, 8.7883f, 17.5766f};
    for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(pitched->points->points[i].up, expectedUp[i], 1e-3f) << i;
    cone.list.count = 2;
    // With the third sample gone, the first segment has to be extended past its end at 10. Its
    // slope is 0.15 instead of 0.2, hence the slightly lower height.
    EXPECT_NEAR(build(up)->points->points[1].up, 8.5952f, 1e-3f) << "two samples are pitched too";
    cone.list.count = 1;
    const ViewProfile* single = build(up);
    ASSERT_NE(single, nullptr) << "a single sample is copied, not pitched";
    EXPECT_EQ(single->points->count, 1);
    cone.list.count = 3;

    cone.profile.rangeOnly = 1;
    const ViewProfile* range = build(Eye());
    EXPECT_EQ(range->rangeOnly, 1);
    // The source sample is at 10, so reading 0 shows that a range-only profile does not get its
    // samples copied.
    EXPECT_EQ(range->points->points[1].distance, 0.0f);  // not filled in
}

TEST(BuildPitchedProfile, WithoutRoomForTheCopyItsListOrItsSamplesNothingIsBuilt) {
    ConeProfile cone;
    alignas(16) unsigned char buffer[1024];
    const struct {
        int32_t count;
        // The rooms fail one step after another: 8 bytes cannot hold the profile, one profile's
        // size leaves nothing for the list, even an empty one, and two leave too little for three
        // samples.
        size_t room;
    } cases[] = {{3, 8}, {3, sizeof(ViewProfile)}, {0, sizeof(ViewProfile)}, {3, 2 * sizeof(ViewProfile)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " samples in " << c.room << " bytes");
        cone.list.count = c.count;
        BlockAllocScope scope;
        BlockAllocScope::Begin(&scope, buffer, c.room);
        // EXPECT rather than ASSERT, because a failing ASSERT would leave the test before End
        // closes the scope.
        EXPECT_EQ(BuildPitchedProfile(Eye(), &cone.profile), nullptr);
        BlockAllocScope::End(&scope);
    }
}

TEST(ViewProfilePoints, FirstAndLastValuesOfNoProfileARangeOnlyOneAndSamples) {
    ConeProfile cone;
    EXPECT_EQ(GetFirstPointValue(nullptr), 0.0f);
    EXPECT_EQ(GetLastPointValue(nullptr), 0.0f);
    EXPECT_EQ(GetFirstPointValue(&cone.profile), 0.0f);
    EXPECT_EQ(GetLastPointValue(&cone.profile), 20.0f);
    cone.profile.rangeOnly = 1;
    cone.profile.fixedRange = 7.0f;
    // A range-only profile answers with fixedRange, although its samples still end at 20.
    EXPECT_EQ(GetLastPointValue(&cone.profile), 7.0f);
}

TEST(TestViewVolume, ADrawnTestShowsTheSphereAndTheCrossSectionItWasTestedAgainst) {
    const ConeProfile cone;
    DebugDraw::Reset();
    EXPECT_TRUE(TestViewVolume(Eye(), {0, 0, 10, 0}, &cone.profile, nullptr, false));
    EXPECT_EQ(DebugDraw::SphereCount(), 0u) << "only when asked";

    // At 10 the section is 2 each way: its four edges join the corners (+-2, +-2, 10).
    for (const auto& [sphere, colour] :
         {std::pair{Vec4{0, 0, 10, 0}, 0xffffff00u}, std::pair{Vec4{3, 0, 10, 0.5f}, 0xffff00ffu}}) {
        // Clearing first keeps the counts below to the shapes of one test. The second sphere
        // reaches in only to 3 - 0.5 = 2.5, outside the half-width of 2.
        DebugDraw::Reset();
        TestViewVolume(Eye(), sphere, &cone.profile, nullptr, true);
        ASSERT_EQ(DebugDraw::SphereCount(), 1u);
        const DebugSphere marker = DebugDraw::SphereAt(0);
        EXPECT_EQ(marker.colour, colour) << "green inside, red outside";
        EXPECT_EQ(marker.centre.x, sphere.x);
        EXPECT_GT(marker.radius, 0.0f) << "a point still shows";
        EXPECT_GE(marker.radius, sphere.w);
        ASSERT_EQ(DebugDraw::LineCount(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            const DebugLine edge = DebugDraw::LineAt(i);
            EXPECT_EQ(edge.colour, colour);
            EXPECT_FLOAT_EQ(std::fabs(edge.from.x), 2.0f) << i;
            EXPECT_FLOAT_EQ(std::fabs(edge.from.y), 2.0f) << i;
            EXPECT_FLOAT_EQ(edge.from.z, 10.0f) << i;
            // Each edge must start where the one before it ended; adding 3 modulo 4 steps back by
            // one, so edge 0 is compared with edge 3.
            EXPECT_EQ(edge.from, DebugDraw::LineAt((i + 3) % 4).to) << "a closed outline";
        }
        // The checks on absolute values would also pass if one corner were repeated four times.
        // Collecting the signs of x and y proves that four different corners are used.
        std::set<std::pair<bool, bool>> sides;
        for (size_t i = 0; i < 4; ++i)
            sides.insert({DebugDraw::LineAt(i).from.x > 0, DebugDraw::LineAt(i).from.y > 0});
        EXPECT_EQ(sides.size(), 4u) << "one corner each way";
    }
    DebugDraw::Reset();
}

using ComputeTest = SightFixture;

TEST_F(ComputeTest, AHostileIsScaledByTheTierAndAKnownOneTakesTheAlternateWidths) {
    Character* observer = Add(kObserverTeam, 0, 0);
    Character* hostile = Add(kHostileTeam, 0, 10);
    Character* ally = Add(kAlliedTeam, 0, 10);
    CharacterKnowledge knowledge(0);
    knowledge.Attach(observer->GetHandle());
    // The observer's own knowledge is kept so it can be handed back at the end; the replacement is
    // a local and must not stay attached after the test returns.
    ActorKnowledge* own = observer->knowledge;
    observer->knowledge = &knowledge;
    AboutEntry about;
    about.subject = hostile->GetHandle();
    // The entry is linked, not copied: the loop below changes about.confirmed and Compute sees the
    // new value.
    knowledge.AppendEntry(&about);
    TierRecord4 tier{};
    tier.sightFactors[0] = 2.0f;
    tier.sightFactors[1] = 3.0f;
    SetTierRecord4(0, &tier);
    SharedSettingsRecord::Reset(GetSharedSettingsRecord());
    ConeProfile cone;
    SightProfile sight{};
    sight.scale = 1.5f;
    sight.heightScale = 2.0f;
    sight.heightScaleFactor = 3.0f;
    const uint8_t stateWithBit6 = 0x40;
    struct Case {
        const char* what;
        const Character* target;
        bool confirmed;
        uint8_t switches;
        const uint8_t* difficulty;
        bool knownHostile;
        float heightScale;
        float scale;
    };
    // A hostile multiplies the scale by the first tier factor, 1.5 * 2 = 3, and the switches add
    // the second, 3 * 3 = 9, unless bit 6 of the state is set. The height factor is left out only
    // for a hostile that is not confirmed, giving 2 instead of 2 * 3 = 6.
    for (const Case& c : {
             Case{"an ally", ally, false, 0, nullptr, false, 6.0f, 1.5f},
             Case{"a hostile not confirmed", hostile, false, 0, nullptr, false, 2.0f, 3.0f},
             Case{"a confirmed hostile", hostile, true, 0, nullptr, true, 6.0f, 3.0f},
             Case{"both difficulty switches", hostile, false, 1, nullptr, false, 2.0f, 9.0f},
             Case{"both switches, the state's bit 6", hostile, false, 1, &stateWithBit6, false, 2.0f, 3.0f},
         }) {
        about.confirmed = c.confirmed;
        SightDifficultySwitchA = SightDifficultySwitchB = c.switches;
        SetDifficultyState(c.difficulty);
        ViewVolumeParams params;
        ViewVolumeParams::Init(&params, &cone.profile);
        ViewVolumeParams::Compute(observer, c.target, &sight, &params, kSightNoLimit);
        EXPECT_EQ((params.flags & ViewVolumeParams::kKnownHostile) != 0, c.knownHostile) << c.what;
        EXPECT_FLOAT_EQ(params.heightScale, c.heightScale) << c.what;
        EXPECT_FLOAT_EQ(params.scale, c.scale) << c.what;
    }
    // The tier record and the difficulty state were given pointers to locals, so both are cleared
    // before those locals go away.
    SightDifficultySwitchA = SightDifficultySwitchB = 0;
    SetDifficultyState(nullptr);
    SetTierRecord4(0, nullptr);
    // The entry is declared after the knowledge and so is destroyed first; unlinking it keeps the
    // list from holding a dead entry.
    knowledge.UnlinkEntry(&about);
    observer->knowledge = own;
}

}  // namespace
