/*
 * Checks how a point to aim at is chosen for a shooter and a target. ComputeAimPoint either places
 * a point on the line of fire with a random spread, miss and lead, or, when the target is of the
 * class in ControlledObjectClass, takes one of several candidate points tested with rays against
 * the static level; FindReachableAimPoint is that second search on its own. The tests seed the
 * shared random generator and replay it to count draws or foretell a pick. The class, the roll
 * bounds, the level boxes and the area volumes are global, so the fixture saves or clears them
 * around each test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "character/class/aim_point.h"
#include "character/class/character.h"
#include "character/core/action_record.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/data/named_records.h"
#include "engine/memory/profile_scope.h"
#include "engine/players/player_entities.h"
#include "engine/spatial/area_volume.h"
#include "engine/spatial/body_shape.h"
#include "engine/spatial/height_source.h"
#include "engine/spatial/static_level.h"
#include "options/frame_state.h"

namespace {

using namespace AimTuning;

// SetUp seeds the generator with this value, so DrawsSince(kSeed) is right only for the first aim
// after SetUp or after a new seeding with it.
constexpr uint64_t kSeed = 0x5eed;
// Lengths come from a refined reciprocal square root, good to about a part in a thousand.
constexpr float kNear = 5e-3f;

bool Near(const Vec4& a, const Vec4& b) {
    return Distance3(a, b) < kNear;
}

// A target with a body of its own.
class BodiedTarget : public Character {
public:
    // A shape with no parts is reported as no body at all, so the same target serves the tests of
    // side and ground points until a test adds parts to it.
    const BodyShape* GetBodyShape() const override { return shape.count > 0 ? &shape : nullptr; }
    BodyShape shape{};
};

class FixedGround : public HeightSource {
public:
    // The pointer returned by GetHeight leads into this object, so it has to outlive its use as a
    // target's height source.
    bool HasHeight() const override { return true; }
    const float* GetHeight() const override { return &height; }
    float height = 0.25f;
};

// The draws a call made, read by replaying the sequence from the same seed.
int32_t DrawsSince(uint64_t seed) {
    // Takes the next value as a marker, then restarts the sequence and counts the values that come
    // before it. After four draws the marker is the fifth value, so the loop returns 4; a marker
    // not among the first 64 values gives -1. The seed must be the one in force before the
    // measured call. The generator is left just past the marker, so a test has to seed again
    // before an aim it wants to foretell.
    const uint32_t next = RandomUInt();
    SeedRandom(seed);
    for (int32_t n = 0; n < 64; ++n)
        if (RandomUInt() == next) return n;
    return -1;
}

class AimPointTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The old values are taken before a test can change them, since TargetsAreTypeX and Roll
        // write straight to the globals that TearDown restores.
        savedClass_ = ControlledObjectClass;
        savedRoll_[0] = AimRollMinimum;
        savedRoll_[1] = AimRollMaximum;
        StaticLevel::Clear();
        AreaVolumes::Reset();
        Transform::InitIdentity(&shooter_.transform);
        Transform::InitIdentity(&target_.transform);
        // The target stays at the identity transform, so the shooter stands ten units behind it on
        // z and the line of fire runs along +z. Misses to the side then show in x, and leads for
        // an oncoming target in z.
        shooter_.transform.position = Vec4{0, 1, -10, 1};
        SeedRandom(kSeed);
    }
    void TearDown() override {
        ControlledObjectClass = savedClass_;
        AimRollMinimum = savedRoll_[0];
        AimRollMaximum = savedRoll_[1];
        StaticLevel::Clear();
        AreaVolumes::Reset();
    }
    // Makes the plain Character class the one that is aimed at through candidates. Tests that
    // don't call this get the line-of-fire point.
    void TargetsAreTypeX() { ControlledObjectClass = Character::Descriptor(); }
    // Equal bounds leave one possible angle, yet the roll is still drawn, so the number of draws
    // stays the same as with a real range.
    void Roll(float angle) { AimRollMinimum = AimRollMaximum = angle; }
    // Aims at target_ and also checks that the call returns the address it was given. The origin
    // is kOrigin whichever shooter is passed, so a test's own shooter need not be placed there;
    // only its handle matters.
    Vec4 Aim(const Vec4& point, const Vec4& velocity = Vec4{}, const AimSettings* settings = nullptr,
             bool blocked = false, const Character* shooter = nullptr) {
        Vec4 out{};
        const Character* from = shooter != nullptr ? shooter : &shooter_;
        EXPECT_EQ(ComputeAimPoint(&out, from->GetHandle(), target_.GetHandle(), blocked, kOrigin, point,
                                  velocity, settings),
                  &out);
        return out;
    }
    // Blocks the way from the origin to points on the target's -x side.
    void WallOnTheMinusXSide() {
        // The ray to the side point at x -1, z 2 is at x -0.33 when it reaches the wall's front at
        // z -6, inside the box, whose right edge is at x -0.2. The ray to the other side point
        // keeps to positive x and passes.
        StaticLevel::AddBox({-3, 0, -6, 0}, {-0.2f, 3, -4, 0}, {~0ull, 0, 0, nullptr});
    }

    static constexpr Vec4 kOrigin{0, 1, -10, 1};
    ScopedAssertThrow assertThrow_;
    const ClassDescriptor* savedClass_ = nullptr;
    float savedRoll_[2] = {};
    Character shooter_;
    BodiedTarget target_;
};

// The input runs from 1 down to 0 while the output runs from 1 to 0.5, so an input of 7 lies
// beyond the first end and gives 1, and -7 lies beyond the second and gives 0.5. The middle input
// 0.5 gives the middle output 0.75.
TEST(RemapClamped, AReversedInputRangeMapsEachEndToItsOutputAndClampsBeyondBoth) {
    EXPECT_FLOAT_EQ(RemapClamped(1.0f, 0.0f, 1.0f, 0.5f, 1.0f), 1.0f) << "inMin to outMin";
    EXPECT_FLOAT_EQ(RemapClamped(1.0f, 0.0f, 1.0f, 0.5f, 0.0f), 0.5f) << "inMax to outMax";
    EXPECT_FLOAT_EQ(RemapClamped(1.0f, 0.0f, 1.0f, 0.5f, 7.0f), 1.0f);
    EXPECT_FLOAT_EQ(RemapClamped(1.0f, 0.0f, 1.0f, 0.5f, -7.0f), 0.5f);
    EXPECT_FLOAT_EQ(RemapClamped(1.0f, 0.0f, 1.0f, 0.5f, 0.5f), 0.75f);
}

TEST_F(AimPointTest, WithoutSettingsTheLineOfFireSpreadIsTheDefaultAndTheMissLiesAcrossTheLine) {
    Roll(0.0f);  // the miss then stays level, so the height is the spread alone
    const Vec4 point{0, 1, 0, 1};
    const Vec4 aim = Aim(point);
    EXPECT_FLOAT_EQ(aim.y, point.y + kDefaultVerticalSpread);
    // The side is chosen by a random draw, so only the size of the miss is checked.
    const float miss = std::fabs(aim.x - point.x);
    EXPECT_GE(miss, kMissLower);
    EXPECT_LE(miss, kMissUpper);
    EXPECT_NEAR(aim.z, point.z, kNear) << "across the line of fire";
    EXPECT_EQ(DrawsSince(kSeed), 4) << "spread, roll, miss and the side coin of a still target";
}

TEST_F(AimPointTest, TheSpreadCurvesOfTheSettingsReplaceTheDefaultOnlyWhenBothResolve) {
    Roll(0.0f);
    // A curve of a single point gives 1 for every input. With both curves at 1 the spread has no
    // room to vary, so the height is 1 + 1 = 2 whatever is drawn.
    static const CurvePoint kOne[1] = {{0.0f, 1.0f}};
    static const Curve curve{kOne, 1};
    NameRegistry::RegisterNamed(kNamedRecordNamespace, 0xc0de1, const_cast<Curve*>(&curve));
    NameRegistry::RegisterNamed(kNamedRecordNamespace, 0xc0de2, const_cast<Curve*>(&curve));
    ActionRecord both;
    both.lowerSpreadCurveKey = 0xc0de1;
    both.upperSpreadCurveKey = 0xc0de2;
    ActionRecord one = both;
    // The lower key still resolves here, which shows that one good curve is not used together with
    // a default.
    one.upperSpreadCurveKey = 0xbad;
    EXPECT_FLOAT_EQ(Aim(Vec4{0, 1, 0, 1}, Vec4{}, &both).y, 2.0f);
    EXPECT_FLOAT_EQ(Aim(Vec4{0, 1, 0, 1}, Vec4{}, &one).y, 1.0f + kDefaultVerticalSpread);
    // The fixture does not clean the name registry, so the test takes out its own keys.
    NameRegistry::UnregisterNamed(kNamedRecordNamespace, 0xc0de1);
    NameRegistry::UnregisterNamed(kNamedRecordNamespace, 0xc0de2);
}

TEST_F(AimPointTest, AMovingTargetIsLedByItsCrossingButAVariantDShooterNeverLeads) {
    Roll(1.5707964f);  // the miss then goes straight up, leaving the lead alone across the ground
    const Vec4 point{0, 1, 0, 1};
    // Both moving cases have a speed of 3, so the difference between the two leads comes from the
    // direction of travel alone.
    EXPECT_NEAR(Aim(point, Vec4{3, 0, 0, 0}).x, 2.0f, kNear) << "crossing: the full lead";
    EXPECT_NEAR(Aim(point, Vec4{0, 0, -3, 0}).z, -kFacingLeadEnd, kNear) << "coming straight on";
    EXPECT_NEAR(Aim(point).x, 0.0f, kNear) << "still: no lead";
    CharacterVariantD thrower;
    Transform::InitIdentity(&thrower.transform);
    // The point and velocity are those of the first check, which puts the missing lead down to the
    // shooter's class.
    EXPECT_NEAR(Aim(point, Vec4{3, 0, 0, 0}, nullptr, false, &thrower).x, 0.0f, kNear);
}

TEST_F(AimPointTest, BlockedAllowsAMissOfNothingAndTheVariantDBoundsFollowTheMode) {
    Roll(1.5707964f);
    const Vec4 point{0, 1, 0, 1};
    CharacterVariantD thrower;
    Transform::InitIdentity(&thrower.transform);
    ActionRecord mode8;
    mode8.mode = kShortMissMode;
    // The starting values lie outside the expected misses, so the first seed replaces them all.
    // The columns are an ordinary shooter, the same one blocked, a variant-D shooter, and a
    // variant-D shooter with mode 8.
    float lowest[4] = {10, 10, 10, 10};
    float highest[4] = {0, 0, 0, 0};
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        // The roll points straight up, so taking the point's height and the default spread from
        // the result leaves the miss. Elements of a braced list are evaluated in order, so each
        // SeedRandom takes effect just before its own Aim and all four start from the same
        // sequence.
        const float misses[4] = {
            (SeedRandom(seed), Aim(point).y) - point.y - kDefaultVerticalSpread,
            (SeedRandom(seed), Aim(point, Vec4{}, nullptr, true).y) - point.y - kDefaultVerticalSpread,
            (SeedRandom(seed), Aim(point, Vec4{}, nullptr, false, &thrower).y) - point.y -
                kDefaultVerticalSpread,
            (SeedRandom(seed), Aim(point, Vec4{}, &mode8, false, &thrower).y) - point.y -
                kDefaultVerticalSpread};
        for (int32_t i = 0; i < 4; ++i) {
            lowest[i] = std::min(lowest[i], misses[i]);
            highest[i] = std::max(highest[i], misses[i]);
        }
    }
    // The small allowance covers rounding, as the miss is recovered by subtracting floats.
    EXPECT_GE(lowest[0], kMissLower - 1e-4f);
    EXPECT_LT(lowest[1], kMissLower * 0.5f) << "blocked: down to 0";
    EXPECT_LE(highest[2], kMissUpperVariantD + 1e-4f);
    EXPECT_GT(highest[0], kMissUpperVariantD) << "ordinary shooters miss wider";
    EXPECT_GE(lowest[3], kMissLowerVariantDMode8 - 1e-4f);
    EXPECT_GT(highest[3], kMissUpper) << "mode 8 widens a variant-D shooter's miss";
}

TEST_F(AimPointTest, ATargetAtTheOriginOrWithoutVelocityStillGetsAPoint) {
    // Origin and point coincide, so the line of fire has no length and gives no direction. The
    // result must still be finite and lie away from the origin.
    const Vec4 aim = Aim(kOrigin);
    EXPECT_TRUE(std::isfinite(aim.x) && std::isfinite(aim.y) && std::isfinite(aim.z));
    EXPECT_GT(Distance3(aim, kOrigin), 0.0f);
}

TEST_F(AimPointTest, ATypeXTargetGetsOneOfItsCandidatesAndClearOnesWinOverBlockedOnes) {
    TargetsAreTypeX();
    const Vec4 point{0, 1, 0, 1};
    // The target faces +z: its side points lie one unit to either side, lead two units ahead.
    const Vec4 plusX{1, 1.2f, 2, 1};
    const Vec4 minusX{-1, 1.2f, 2, 1};
    // Two clear side points: both eligible, one draw picks.
    Vec4 aim = Aim(point);
    EXPECT_TRUE(Near(aim, plusX) || Near(aim, minusX)) << aim.x << " " << aim.y << " " << aim.z;
    // A count of one also shows that the side points themselves are placed without using the
    // generator.
    EXPECT_EQ(DrawsSince(kSeed), 1) << "one pick among two clear side points";

    WallOnTheMinusXSide();
    // A single seed could pick the clear point by luck; eight make it plain that the blocked one
    // is not in the draw.
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        SeedRandom(seed);
        EXPECT_TRUE(Near(Aim(point), plusX)) << "only the clear point is near the best";
    }
    // Rays stopped short of their points score by the gap: 0.6 short is near the best, 1.6
    // short is not.
    StaticLevel::Clear();
    // The ray to the +x point meets this box at z 1.4, where it is at x 0.95, and so stops 0.6
    // short of z 2. The next box stops the other ray at z 0.4, which is 1.6 short.
    StaticLevel::AddBox({0.5f, 0, 1.4f, 0}, {2, 3, 1.6f, 0}, {~0ull, 0, 0, nullptr});
    StaticLevel::AddBox({-2, 0, 0.4f, 0}, {-0.5f, 3, 0.6f, 0}, {~0ull, 0, 0, nullptr});
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        SeedRandom(seed);
        EXPECT_TRUE(Near(Aim(point), plusX)) << "the shorter gap wins";
    }
    WallOnTheMinusXSide();
    // No clear ray at all: every blocked candidate is still near the starting minimum.
    StaticLevel::AddBox({0.2f, 0, -6, 0}, {3, 3, -4, 0}, {~0ull, 0, 0, nullptr});
    // Both rays now end at z -6, about 8 short of their points, so neither side has the better
    // score and either may be picked.
    SeedRandom(kSeed);
    aim = Aim(point);
    EXPECT_TRUE(Near(aim, plusX) || Near(aim, minusX));
}

TEST_F(AimPointTest, ATypeXTargetWhosePointLiesFarFromItGetsTheLineOfFirePoint) {
    TargetsAreTypeX();
    Roll(0.0f);
    const Vec4 far{0, 1, 5, 1};
    const Vec4 aim = Aim(far);
    EXPECT_FLOAT_EQ(aim.y, far.y + kDefaultVerticalSpread) << "the line of fire's spread";
    // The sevens are a marker: if they survive both calls, a search that returns false has not
    // written to its output.
    Vec4 untouched{7, 7, 7, 7};
    EXPECT_FALSE(
        FindReachableAimPoint(shooter_.GetHandle(), target_.GetHandle(), kOrigin, far, Vec4{}, &untouched));
    EXPECT_FALSE(
        FindReachableAimPoint(shooter_.GetHandle(), EntityHandle{}, kOrigin, far, Vec4{}, &untouched))
        << "a target that does not resolve";
    EXPECT_EQ(untouched, (Vec4{7, 7, 7, 7}));
}

TEST_F(AimPointTest, TheSolverIsProfiledFromItsTargetTestAndItsRaysOnlyWhenThereAreCandidates) {
    TargetsAreTypeX();
    // The counts keep growing across calls, so the test compares against these starting values and
    // not against fixed numbers.
    const uint32_t solves = AimSolverProfile()->count;
    const uint32_t batches = AimCandidateRaysProfile()->count;
    Vec4 out;
    EXPECT_FALSE(
        FindReachableAimPoint(shooter_.GetHandle(), EntityHandle{}, kOrigin, Vec4{0, 1, 0, 1}, Vec4{}, &out));
    EXPECT_EQ(AimSolverProfile()->count, solves) << "a target that does not resolve is not solved";
    EXPECT_FALSE(FindReachableAimPoint(shooter_.GetHandle(), target_.GetHandle(), kOrigin, Vec4{0, 1, 5, 1},
                                       Vec4{}, &out));
    EXPECT_EQ(AimSolverProfile()->count, solves + 1) << "the early return closes the scope";
    EXPECT_EQ(AimCandidateRaysProfile()->count, batches);
    // From just beside the target both side points lie outside the cone: no rays are cast.
    EXPECT_FALSE(FindReachableAimPoint(shooter_.GetHandle(), target_.GetHandle(), Vec4{0.5f, 1, 0, 1},
                                       Vec4{0, 1, 0, 1}, Vec4{}, &out));
    EXPECT_EQ(AimCandidateRaysProfile()->count, batches);
    EXPECT_TRUE(FindReachableAimPoint(shooter_.GetHandle(), target_.GetHandle(), kOrigin, Vec4{0, 1, 0, 1},
                                      Vec4{}, &out));
    // Three calls have reached the solver by now: the one with the far point, the one from beside
    // the target and this successful one. Only the last had candidates to cast rays for.
    EXPECT_EQ(AimSolverProfile()->count, solves + 3);
    EXPECT_EQ(AimCandidateRaysProfile()->count, batches + 1) << "one batch for all candidates";
}

TEST_F(AimPointTest, BodyPointsBeatSidePointsAndPartsAtEqualDistanceKeepTheirOrder) {
    TargetsAreTypeX();
    // Two parts equally near the lead point, then a nearer one collected last.
    BodyShape::AddPart(&target_.shape, {-0.5f, 0.5f, 1, 1}, {-0.5f, 1.5f, 1, 1}, 1);
    BodyShape::AddPart(&target_.shape, {0.5f, 0.5f, 1, 1}, {0.5f, 1.5f, 1, 1}, 2);
    // Each part's two ends share their x, so the x of the aim tells which part was picked,
    // wherever along the part the point falls.
    BodyShape::AddPart(&target_.shape, {0, 0.5f, 1, 1}, {0, 1.5f, 1, 1}, 3);
    const Vec4 point{0, 1, 0, 1};
    const float expectedX[3] = {0.0f, -0.5f, 0.5f};  // sorted: the nearest, then the first two in order
    BodiedTarget two;
    Transform::InitIdentity(&two.transform);
    // The farther part is added first, so the expected picks hold only if a pair is put in order
    // as well.
    BodyShape::AddPart(&two.shape, {0.5f, 0.5f, 2, 1}, {0.5f, 1.5f, 2, 1}, 1);
    BodyShape::AddPart(&two.shape, {0, 0.5f, 1, 1}, {0, 1.5f, 1, 1}, 2);
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        SeedRandom(seed);
        // Replays what the call will draw: two values for each of the two parts, then the one that
        // picks. Seeding again afterwards lets the real call make the same draws, so k is known
        // beforehand.
        for (int32_t i = 0; i < 4; ++i) RandomFloat01();
        const uint32_t k = RandomUInt() % 2;
        SeedRandom(seed);
        Vec4 out;
        ComputeAimPoint(&out, shooter_.GetHandle(), two.GetHandle(), false, kOrigin, Vec4{0, 1, 0, 1}, Vec4{},
                        nullptr);
        EXPECT_FLOAT_EQ(out.x, k == 0 ? 0.0f : 0.5f) << "two parts are sorted too, the nearer first";
    }
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        SeedRandom(seed);
        for (int32_t i = 0; i < 6; ++i) RandomFloat01();  // two draws a body point
        const uint32_t k = RandomUInt() % 3;
        SeedRandom(seed);
        const Vec4 aim = Aim(point);
        EXPECT_FLOAT_EQ(aim.x, expectedX[k]) << "seed " << seed << " pick " << k;
    }
}

TEST_F(AimPointTest, GroundPointsStandOnTheTargetsHeightSourceAndAreaPointsInItsVolume) {
    TargetsAreTypeX();
    FixedGround ground;
    target_.heightSource = &ground;
    // Side points are blocked, so a ground point wins.
    StaticLevel::AddBox({-3, 1.05f, -6, 0}, {3, 3, -4, 0}, {~0ull, 0, 0, nullptr});
    // The box starts at y 1.05. A ray to a side point climbs from y 1 towards 1.2 and is at about
    // 1.07 when it reaches z -6, so it is stopped, while a ray down to the ground passes
    // underneath.
    const Vec4 point{0, 1, 0, 1};
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        // DrawsSince moves the generator on, so each round has to seed it anew.
        SeedRandom(seed);
        const Vec4 aim = Aim(point);
        EXPECT_EQ(DrawsSince(seed), 7) << "three ground points of two draws each, then the pick";
        EXPECT_FLOAT_EQ(aim.y, ground.height) << seed;
        EXPECT_LE(HorizontalDistance(aim, Vec4{0, 0, 1.5f, 1}), 1.0f)
            << "within the disc ahead of the target";
    }
    // With the height source gone, the area volume added next sets the height. The box above stays
    // in place and still blocks the side points.
    target_.heightSource = nullptr;
    ASSERT_TRUE(AreaVolumes::Add(77, Vec4{-4, 0, -4, 0}, Vec4{4, 0.8f, 4, 0}));
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        SeedRandom(seed);
        const Vec4 aim = Aim(point);
        EXPECT_FLOAT_EQ(aim.y, 0.4f) << "the height of the volume's centre";
    }
}

}  // namespace
