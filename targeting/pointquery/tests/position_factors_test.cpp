/*
 * Compares position scores, and the measures behind them, with values worked out by hand,
 * isolating one factor per table row where it can. Whole-score tests fill the snapshot, the
 * parameters and a single candidate, then run ScorePositionCandidatesAlongPaths; others build a
 * PositionTestRun and call the path walk, the exposure check, the late factors or the route
 * measure directly. The route tests walk search nodes through a small row of polygons held in the
 * nav tile table. Point table, registries, area pool, tile table and tracked handle are global, so
 * set-up order and the resets between cases matter. The snapshot and the run hold pointers into
 * test data, which must outlive the call.
 */
#include "targeting/pointquery/position_factors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "engine/navigation/area_grid.h"
#include "engine/navigation/nav_path.h"
#include "engine/navigation/nav_tile_table.h"
#include "engine/navigation/search_tree.h"
#include "engine/points/candidate_set.h"
#include "engine/points/point_object.h"
#include "engine/points/world_query_registry.h"
#include "engine/world/tracked_entity.h"
#include "targeting/pointquery/position_test.h"
#include "targeting/pointquery/position_test_constants.h"
#include "targeting/pointquery/surroundings_record.h"
#include "targeting/pointquery/tests/point_query_fixture.h"

namespace {

using namespace PositionTestConstants;

// G is 5 from the origin in the x-z plane (a 3-4-5 triangle), so its direction from there is
// exactly (0.6, 0, 0.8), which the facing cases rely on.
constexpr Vec4 kG = {3, 0, 4, 1};
constexpr uint16_t kIndex = 1;
constexpr uint64_t kPointKey = 501;

// Every parameter that would otherwise weigh a plain candidate is neutral, so one case's
// score is the one factor it sets up.
void Neutral(PositionTestParams* p) {
    *p = PositionTestParams{};
    // These values are multiplied into the score, so 1 leaves it alone. A new multiplying
    // parameter has to be set to 1 here as well, or it shifts the expected number of unrelated
    // cases.
    p->kindSixValue = p->otherKindsValue = 1.0f;
    p->kindZeroFlagClear = p->kindZeroFlagSet = p->kindZeroLowGrade = 1.0f;
    p->gapBlendBase = 1.0f;
    p->groundValue = 1.0f;
    p->nearSurroundingsValue = 1.0f;
    p->coverageKindSix = p->coverageOtherKinds = 1.0f;
}

// Fixture for whole-score tests with one candidate at point kIndex. Its members are public because
// the case lambdas receive a plain pointer to it and fill the snapshot, parameters and records
// themselves.
class PositionFactorsTest : public PointQueryFixture {
public:
    using PointQueryFixture::SetReference;  // the cases' set-ups write the snapshot
    using PointQueryFixture::snapshot_;

    void SetUp() override {
        PointQueryFixture::SetUp();
        set_ = std::make_unique<CandidateSet>();
        params_ = std::make_unique<PositionTestParams>();
        Neutral(params_.get());
    }
    // Clears the global registries before the base class takes its own state down. The
    // table-driven test also calls this by hand between cases, so it has to work in the middle of
    // a test as well as at its end.
    void TearDown() override {
        WorldQueryRegistry::Reset();
        PointObjects::Reset();
        PointQueryFixture::TearDown();
    }

    // Registers the point in the global table and lists it as a candidate. The key ties the entry
    // to a WorldQueryRegistry record with the same key. Cases that change the entry's grade,
    // object or flags do so after this call, since the entry is filled in here.
    void Candidate(uint8_t kind, const Vec4& g = kG) {
        AddPoint(kIndex, kind, g);
        PointEntry& entry = GetPointTable()->entries[kIndex];
        entry.data.key = kPointKey;
        CandidateSet::Add(set_.get(), kIndex, g);
    }

    // Scores the set and returns the first candidate's result, so a test that reuses the set must
    // clear it before adding the candidate it wants to read. Path B is always null here; a test
    // that needs it walks the paths directly.
    float Score(int32_t type = 19, const NavPath* pathA = nullptr) {
        set_->type = type;
        ScorePositionCandidatesAlongPaths(&snapshot_, set_.get(), params_.get(), pathA, nullptr);
        return set_->candidates[0].score;
    }

    // Empties what the base fixture may have put in the snapshot, so that a case sees only its own
    // inputs. The ring radius scale goes to 1, not 0, because it is a multiplier.
    void ClearSnapshot() {
        snapshot_.surroundings = nullptr;
        snapshot_.surroundingsCount = 0;
        snapshot_.levelThreshold = 0;
        snapshot_.ringRadiusScale = 1.0f;
        // An absent reference is marked by kUnset in x, y and z; zeros would be a real position at
        // the origin.
        snapshot_.referenceX1 = snapshot_.referenceX2 = {CharacterSnapshot::kUnset, CharacterSnapshot::kUnset,
                                                         CharacterSnapshot::kUnset, 0};
        snapshot_.nearPoints = nullptr;
        snapshot_.nearPointCount = 0;
        snapshot_.spheres = nullptr;
        snapshot_.sphereCount = 0;
        snapshot_.referenceVectorMask = 0;
        snapshot_.referencePointMask = 0;
        snapshot_.flagsF1 = 0;
    }

    std::unique_ptr<CandidateSet> set_;
    std::unique_ptr<PositionTestParams> params_;
    // Backing store for snapshot_.surroundings, which points straight at it. The helpers below
    // write from index 0 without a bound, so a case may pass at most four records.
    SurroundingsRecord ring_[4] = {};
};

TEST_F(PositionFactorsTest, EachNearFactorWeighsThePoint) {
    struct Case {
        const char* name;
        std::function<void(PositionFactorsTest*)> setUp;
        float expected;
    };
    // Puts up to four records round G in the order +x, +z, -x, -z. Their near points sit on G
    // itself and their far points one unit out, so cases can pick a direction by index.
    const auto ring = [](PositionFactorsTest* t, int32_t n, uint8_t level) {
        const Vec4 around[4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {-1, 0, 0, 0}, {0, 0, -1, 0}};
        for (int32_t i = 0; i < n; ++i) t->ring_[i] = SurroundingsRecord{kG, kG + around[i], level};
        t->snapshot_.surroundings = t->ring_;
        t->snapshot_.surroundingsCount = static_cast<uint8_t>(n);
    };
    // Makes a kind 0 candidate that stands at an object. The identity transform makes the object
    // face +z, so a record at +z is ahead of it and one at -z behind.
    const auto object = [](PositionFactorsTest* t, int32_t grade) {
        PointObject o{};
        o.id = 9;
        o.grade = grade;
        Transform::InitIdentity(&o.transform);
        // A failed ASSERT returns from this lambda only; the case would still go on to score
        // without a candidate of its own.
        ASSERT_TRUE(PointObjects::Add(o));
        t->Candidate(0);
        GetPointTable()->entries[kIndex].objectId = 9;
    };
    // Records seen from G: far points at the offsets, each with its own near point and level.
    const auto records = [](PositionFactorsTest* t, std::initializer_list<SurroundingsRecord> list) {
        int32_t n = 0;
        for (SurroundingsRecord r : list) {
            r.nearPoint = kG + r.nearPoint;
            r.farPoint = kG + r.farPoint;
            t->ring_[n++] = r;
        }
        t->snapshot_.surroundings = t->ring_;
        t->snapshot_.surroundingsCount = static_cast<uint8_t>(n);
    };
    // Unit offset in the x-z plane, with the angle counted from +x towards +z, so pi/2 gives +z.
    const auto at = [](float angle) { return Vec4{std::cos(angle), 0, std::sin(angle), 0}; };
    // Static because the snapshot keeps only their addresses and reads them after the set-up
    // lambda has returned. Lambdas without captures can still name them.
    static Vec4 nearPoint;
    static Vec4 sphere;
    const Case cases[] = {
        {"kind six",
         [](auto* t) {
             t->Candidate(6);
             t->params_->kindSixValue = 0.6f;
         },
         0.6f},
        {"another kind",
         [](auto* t) {
             t->Candidate(2);
             t->params_->otherKindsValue = 0.7f;
         },
         0.7f},
        {"a kind value is floored while the surroundings are not weighed",
         [](auto* t) {
             t->Candidate(2);
             t->params_->otherKindsValue = 0.1f;
         },
         kUnweighedKindFloor},
        {"grade 3 takes the level value",
         [](auto* t) {
             t->Candidate(1);
             t->params_->levelValue = 0.6f;
             GetPointTable()->entries[kIndex].record.grade = 3;
         },
         0.6f},
        {"grade 2 does not",
         [](auto* t) {
             t->Candidate(1);
             t->params_->levelValue = 0.6f;
             GetPointTable()->entries[kIndex].record.grade = 2;
         },
         1.0f},
        {"registry flags A and C",
         [](auto* t) {
             t->Candidate(1);
             t->params_->flagAValue = 0.5f, t->params_->flagBValue = 0.7f, t->params_->flagCValue = 0.9f;
             // Flags A and C are on and B is off: 0.5 x 0.9 = 0.45. Had B counted too, the score
             // would be 0.315.
             ASSERT_TRUE(WorldQueryRegistry::AddPoint({kPointKey, 1, 0, 0, 1}));
         },
         0.45f},
        {"registry reject ends the candidate",
         [](auto* t) {
             t->Candidate(6);
             t->params_->kindSixValue = 0.6f;
             // The kind value 0.6 must not show in the result: a reject replaces the score instead
             // of multiplying it.
             ASSERT_TRUE(WorldQueryRegistry::AddPoint({kPointKey, 1, 1, 1, 1}));
         },
         kRejectedScore},
        {"reference X1 counts height twice",
         [](auto* t) {
             t->Candidate(1);
             // One unit of height counts as a distance of 2, and the curve from (0, 0) to (10, 1)
             // turns that into 0.2. Counted once, it would give 0.1.
             t->snapshot_.referenceX1 = kG + Vec4{0, 1, 0, 0};
             t->params_->c1 = KnotCurve{2, {0, 10}, {0, 1}};
         },
         0.2f},
        {"reference X2 on kind six reads its own curve",
         [](auto* t) {
             t->Candidate(6);
             t->snapshot_.referenceX2 = kG + Vec4{4, 0, 0, 0};
             t->params_->c3 = KnotCurve{2, {0, 10}, {0, 1}};
             // The two curves run in opposite directions, so the result tells which was read: at
             // distance 4, c4 gives 0.6 while c3 would give 0.4.
             t->params_->c4 = KnotCurve{2, {0, 10}, {1, 0}};
         },
         0.6f},
        {"a near point very close costs the exclusion score",
         [](auto* t) {
             t->Candidate(1);
             t->params_->nearPointValue = 0.5f;
             // Only 0.2 away on the ground. The factor takes its full low value of 0.5 and the
             // exclusion score is subtracted on top, so the score is changed, not replaced.
             nearPoint = kG + Vec4{0.2f, 0.5f, 0, 0};
             t->snapshot_.nearPoints = &nearPoint, t->snapshot_.nearPointCount = 1;
         },
         0.5f - kExclusionScore},
        {"a near point on the ramp",
         [](auto* t) {
             t->Candidate(1);
             t->params_->nearPointValue = 0.5f;
             // At 3 units the point lies halfway up the ramp from 0.5 to 1, hence 0.75.
             nearPoint = kG + Vec4{3, 0, 0, 0};
             t->snapshot_.nearPoints = &nearPoint, t->snapshot_.nearPointCount = 1;
         },
         0.75f},
        {"a near point above or below counts for nothing",
         [](auto* t) {
             t->Candidate(1);
             t->params_->nearPointValue = 0.5f;
             // On the ground this is as close as the 0.2 case above, but a height difference of
             // exactly kNearPointHeight is already out of range.
             nearPoint = kG + Vec4{0.2f, kNearPointHeight, 0, 0};
             t->snapshot_.nearPoints = &nearPoint, t->snapshot_.nearPointCount = 1;
         },
         1.0f},
        {"inside a sphere",
         [](auto* t) {
             t->Candidate(1);
             t->params_->sphereValue = 0.3f;
             // The centre is 1 from G along z, within the radius carried in w.
             sphere = kG + Vec4{0, 0, 1, 1.5f};
             t->snapshot_.spheres = &sphere, t->snapshot_.sphereCount = 1;
         },
         0.3f},
        {"beside a sphere's height",
         [](auto* t) {
             t->Candidate(1);
             t->params_->sphereValue = 0.3f;
             // Same ground distance as the case before; a height difference equal to kSphereHeight
             // takes the point out of the sphere.
             sphere = kG + Vec4{0, kSphereHeight, 1, 1.5f};
             t->snapshot_.spheres = &sphere, t->snapshot_.sphereCount = 1;
         },
         1.0f},
        {"facing away from the querier",
         [](auto* t) {
             t->Candidate(1);
             t->params_->facingValue = 0.4f;
             // Bit n of the mask says that referenceVectors[n] is set, so 0x02 goes with index 1.
             // The vector equals G's direction from the origin, so the dot product is 1 and the
             // low value applies in full.
             t->snapshot_.referenceVectorMask = 0x02, t->snapshot_.referenceVectors[1] = {0.6f, 0, 0.8f, 0};
         },
         0.4f},
        {"facing across takes the middle value",
         [](auto* t) {
             t->Candidate(1);
             t->params_->facingValue = 0.4f;
             // At right angles to G's direction: 0.8 x 0.6 - 0.6 x 0.8 = 0. That is halfway
             // between 0.4 and 1, so 0.7.
             t->snapshot_.referenceVectorMask = 0x02, t->snapshot_.referenceVectors[1] = {0.8f, 0, -0.6f, 0};
         },
         0.7f},
        {"ground near a record",
         [&](auto* t) {
             t->Candidate(1);
             // The record puts G halfway up the ground ramp: 0.5 + 0.5 / 2 = 0.75.
             t->params_->groundValue = 0.5f, t->snapshot_.ringRadiusScale = 0.5f;
             ring(t, 1, 1);
         },
         0.75f},
        {"ground near a record for kind six starts from its own low value",
         [&](auto* t) {
             t->Candidate(6);
             t->params_->groundValue = 0.5f, t->snapshot_.ringRadiusScale = 0.5f;
             ring(t, 1, 1);
         },
         // Halfway up the ramp from kGroundLowScale x 0.5 + kGroundLowBase.
         0.5f + (kGroundLowScale * 0.5f + kGroundLowBase) * 0.5f},
        {"coverage of three quarters of the turn",
         [&](auto* t) {
             // Coverage is the full turn less its widest gap. Four records at right angles leave
             // gaps of a quarter each, so three quarters are covered: 1 - 0.75 x (1 - 0.2) = 0.4.
             t->Candidate(1), ring(t, 4, 1);
             t->params_->coverageEnd = 1.0f, t->params_->coverageOtherKinds = 0.2f;
         },
         0.4f},
        {"an inner gap of the coverage",
         [&](auto* t) {
             t->Candidate(1);
             // The widest gap here lies between two neighbouring angles, -2.9 and 2.9, and
             // measures 5.8; the one across the wrap from 3.0 to -3.0 is only about 0.28. Coverage
             // is (6.283 - 5.8) / 6.283, about 0.077, and the score about 0.938.
             records(t, {{at(-3.0f), at(-3.0f), 1},
                         {at(-2.9f), at(-2.9f), 1},
                         {at(2.9f), at(2.9f), 1},
                         {at(3.0f), at(3.0f), 1}});
             t->params_->coverageEnd = 1.0f, t->params_->coverageOtherKinds = 0.2f;
         },
         1.0f - (kTwoPi - 5.8f) / kTwoPi * 0.8f},
        {"a record beyond the coverage's reach covers nothing",
         [&](auto* t) {
             t->Candidate(1);
             // A record exactly at the reach is left out. The other three at 0, pi/2 and pi leave
             // a gap of half a turn: 1 - 0.5 x 0.8 = 0.6. Counting the fourth would give 0.4.
             records(t, {{at(0), at(0), 1},
                         {at(kPi / 2), at(kPi / 2), 1},
                         {at(kPi), at(kPi), 1},
                         {at(-kPi / 2) * kCoverageReach, at(-kPi / 2) * kCoverageReach, 1}});
             t->params_->coverageEnd = 1.0f, t->params_->coverageOtherKinds = 0.2f;
         },
         0.6f},
        {"coverage near P1 blends its far value",
         [&](auto* t) {
             t->Candidate(1), ring(t, 4, 1);
             // The same ring scores 0.4 without P1. With P1 two units from G the low value acts as
             // if raised from 0.2 to 0.5: 1 - 0.75 x 0.5 = 0.625.
             t->SetReference(7, kG + Vec4{0, 0, 2, 0});
             t->params_->coverageEnd = 1.0f, t->params_->coverageOtherKinds = 0.2f;
         },
         0.625f},
        {"the level curve reads the nearest near point",
         [&](auto* t) {
             // The near point is 2 away and the far point 6, so 0.2 shows that the near one is
             // measured; the far one would give 0.6.
             t->Candidate(1), records(t, {{{2, 0, 0, 0}, {6, 0, 0, 0}, 1}});
             t->params_->c7 = KnotCurve{2, {0, 10}, {0, 1}};
         },
         0.2f},
        {"the level curve leaves out a record below the level",
         [&](auto* t) {
             // The snapshot's threshold is 0 in this case, yet a level 0 record is still left out,
             // while level 1 in the case above counts.
             t->Candidate(1), records(t, {{{2, 0, 0, 0}, {6, 0, 0, 0}, 0}});
             t->params_->c7 = KnotCurve{2, {0, 10}, {0, 1}};
         },
         1.0f},
        {"the level curve for kind six only",
         [&](auto* t) {
             t->Candidate(1), records(t, {{{2, 0, 0, 0}, {6, 0, 0, 0}, 1}});
             t->params_->c7 = KnotCurve{2, {0, 10}, {0, 1}}, t->params_->levelCurveKindSixOnly = 1;
         },
         1.0f},
        {"near surroundings beside an object",
         [&](auto* t) {
             object(t, 2), records(t, {{{1, 0, 0, 0}, {1, 0, 0, 0}, 1}});
             t->params_->nearSurroundingsValue = 0.3f;
             // Elements 1 and 2 are the ends of the facing ramp, 3 the limit below which the
             // candidate ends. The record at the object's side gives 0, past the ramp end of -1,
             // so the facing factor stays 1 and only the 0.3 remains.
             t->params_->surroundings[1] = -2, t->params_->surroundings[2] = -1,
             t->params_->surroundings[3] = -1;
         },
         0.3f},
        {"near surroundings count only beside an object",
         [&](auto* t) {
             t->Candidate(1), records(t, {{{1, 0, 0, 0}, {1, 0, 0, 0}, 1}});
             t->params_->nearSurroundingsValue = 0.3f;
         },
         1.0f},
        {"a far and a steep record weigh less, a record as steep as the limit not at all",
         [&](auto* t) {
             object(t, 2);
             // Record directions are added up by weight, normalised and compared with the object's
             // facing. The near one ahead weighs 1, the far and sloping one 0.125 and the third,
             // rising 1 over 1, nothing. The sum (0.125, 0, 1) has a facing part of 1 / sqrt(1 +
             // 0.125 squared), and the ramp 0..2 from 0.2 halves it into 0.4 of the remaining 0.8.
             records(t, {{{0, 0, 1, 0}, {0, 0, 1, 0}, 2},
                         {{6, 1.5f, 0, 0}, {6, 1.5f, 0, 0}, 2},
                         {{-1, 1, 0, 0}, {-1, 1, 0, 0}, 2}});
             t->snapshot_.levelThreshold = 2;
             t->params_->surroundings[0] = 0.2f, t->params_->surroundings[2] = 2.0f;
             t->params_->surroundings[3] = -1.0f;
         },
         0.2f + 0.4f / std::sqrt(1.0f + 0.125f * 0.125f)},
        {"at close range a far record weighs more, the low value blended",
         [&](auto* t) {
             object(t, 2);
             // Both records now weigh the same, so their sum lies at 45 degrees to the facing,
             // with a dot product of sqrt(0.5). The low value has moved from 0.2 to 0.6: 0.6 + 0.4
             // x sqrt(0.5) / 2.
             records(t, {{{0, 0, 1, 0}, {0, 0, 1, 0}, 2}, {{6, 0, 0, 0}, {6, 0, 0, 0}, 2}});
             t->snapshot_.flagsF1 = 0x40;
             t->params_->closeRange = 1;
             t->params_->surroundings[0] = 0.2f, t->params_->surroundings[2] = 2.0f;
             t->params_->surroundings[3] = -1.0f;
         },
         0.6f + 0.2f * std::sqrt(0.5f)},
        {"an object without surroundings",
         [&](auto* t) {
             object(t, 2);
             t->params_->kindZeroFlagClear = 0.5f;
         },
         0.5f * kNoSurroundings},
        {"surroundings ahead of the object",
         [&](auto* t) {
             object(t, 2), ring(t, 2, 2);
             t->ring_[0].level = 0;  // only the record ahead counts
             t->snapshot_.levelThreshold = 2;
             // The record left at +z gives a dot product of 1, halfway up the ramp from 0 to 2:
             // 0.2 + 0.8 x 0.5 = 0.6.
             t->params_->surroundings[0] = 0.2f, t->params_->surroundings[2] = 2.0f;
             t->params_->surroundings[3] = -0.5f;
         },
         0.6f},
        {"surroundings behind the object end the candidate",
         [&](auto* t) {
             object(t, 2), ring(t, 4, 1);
             // Leaves only the fourth record, at -z. Its dot product of -1 is below the limit of
             // -0.5, so the candidate ends whatever its other factors are.
             for (int32_t i = 0; i < 3; ++i) t->ring_[i].level = 0;
             t->params_->surroundings[3] = -0.5f;
         },
         kExclusionScore},
        {"a low-grade object at a flagged place, close by, ends the candidate",
         [&](auto* t) {
             object(t, 1);
             t->params_->closeRange = 1;
             GetPointTable()->entries[kIndex].data.navLocation.flags = 0x02;
         },
         kCloseLowGradeScore},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one gtest fixture, so each rebuilds it by hand. TearDown comes first
        // because a SetUp is already in force, gtest's own or that of the previous case; gtest's
        // final TearDown then closes the last one.
        TearDown();
        SetUp();
        // Has to follow SetUp, which would otherwise bring back the base fixture's snapshot data,
        // and precede the case's own set-up, which it would wipe.
        ClearSnapshot();
        c.setUp(this);
        EXPECT_NEAR(Score(), c.expected, 1e-5f);
    }
    // The registry is asked with the parameters' two options around the fixed ones.
    params_->registryOptionOne = 1;
    Candidate(1);
    // The score is dropped: the last table case's set-up is still in place, and only the options
    // of the latest registry call are checked.
    Score();
    uint8_t options[4];
    WorldQueryRegistry::LastPointOptions(options);
    EXPECT_EQ((std::vector<uint8_t>(options, options + 4)), (std::vector<uint8_t>{1, 1, 0, 2}));
}

TEST_F(PositionFactorsTest, TheTrackedKindTakesTheBoxValueInsideTheBoxOnly) {
    WorldEntity tracked;
    tracked.id = 5;
    tracked.definitionName = 0x63e53b8a2c809f5b;
    *GlobalTrackedEntityHandle() = EntityHandle::FromEntity(&tracked);
    params_->otherKindsValue = 0.6f;
    params_->kindSixValue = 0.9f;
    // The box value replaces the kind value 0.6 only for kind 2, types 19 and 20, and points
    // strictly inside: a point on the high x bound or the low y bound already keeps 0.6. Kind 6
    // keeps its own 0.9 even inside the box.
    const struct {
        uint8_t kind;
        Vec4 g;
        int32_t type;
        float expected;
    } cases[] = {
        {2, {50, 0, 0, 1}, 19, kBoxValue},   {2, {50, 0, 0, 1}, 20, kBoxValue},
        {2, {50, 0, 0, 1}, 21, 0.6f},  // only types 19 and 20 track the kind
        {2, {kBoxHighX, 0, 0, 1}, 19, 0.6f}, {2, {50, kBoxLowY, 0, 1}, 19, 0.6f},
        {6, {50, 0, 0, 1}, 19, 0.9f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.g.x);
        // Without this the second row onwards would read the first row's candidate, since Score
        // looks at index 0.
        CandidateSet::Clear(set_.get());
        Candidate(c.kind, c.g);
        // An EXPECT, not an ASSERT: a fatal failure would return before the tracked handle is
        // released below.
        EXPECT_FLOAT_EQ(Score(c.type), c.expected);
    }
    HandleSlot::Release(tracked.handleSlot);
    GlobalTrackedEntityHandle()->Clear();
}

TEST_F(PositionFactorsTest, ThePathWalkCrossesTheLinesAndComesNearTheAnchor) {
    // Line 1 runs along +x through P1, moved back by 1 along itself (close range): origin
    // (-1, 5). A path along x = 3 crosses it 4 along the line, 3 from P1 at its nearest.
    SetReference(7, {0, 0, 5, 1});
    SetReference(8, {0, 0, 5, 1});
    snapshot_.referenceVectorMask = 0x04;
    snapshot_.referenceVectors[2] = {1, 0, 0, 0};
    params_->closeRange = 1;
    set_->type = 19;
    PositionTestRun run;
    // Derives the lines and reference points the walk reads, so it must run before
    // WalkQuerierPaths. It takes no paths; they are attached to the run afterwards.
    PreparePositionTest(&snapshot_, set_.get(), params_.get(), &run);
    NavPath a;
    a.count = 2;
    a.points[0] = {3, 0, 0, 1};
    a.points[1] = {3, 0, 10, 1};
    NavPath b = a;  // path B goes on from A's last point
    b.count = 1;
    b.points[0] = {3, 0, 12, 1};
    run.pathA = &a;
    run.pathB = &b;
    PositionWalk walk;
    WalkQuerierPaths(&run, &walk);
    EXPECT_FLOAT_EQ(walk.walked, 10.0f);  // B has one point: it is no path
    b.count = 2;
    b.points[1] = {3, 0, 14, 1};
    WalkQuerierPaths(&run, &walk);
    // The joint between the paths counts: 10 along A, 2 from A's end to B's first point, 2 along
    // B.
    EXPECT_FLOAT_EQ(walk.walked, 14.0f);
    EXPECT_FLOAT_EQ(walk.crossing[0], 4.0f);
    // P1 is at (0, 0, 5) and the path passes it at x = 3, so the nearest squared distance is 9,
    // reached inside a segment and not at a path point.
    EXPECT_NEAR(walk.nearestSquared, 9.0f, 1e-3f);
    EXPECT_EQ(walk.crossing[1], kBig);  // no aim: line 2 has no direction
    a.count = 1;
    // B still has two points, but with A too short nothing is walked, so the walk must also
    // overwrite the results of the previous call.
    WalkQuerierPaths(&run, &walk);
    EXPECT_EQ(walk.walked, 0.0f);
    EXPECT_EQ(walk.nearestSquared, kBig);
}

TEST_F(PositionFactorsTest, TheFirstLayerAboveItsCapEndsTheCandidateInTheLayersOrder) {
    PositionTestRun run{};
    for (int32_t layer = 0; layer < 4; ++layer) {
        // Gives every layer its own end value, 0.1 to 0.4, so the returned value names the layer
        // that ended the candidate.
        run.exposureRamps[layer][2] = 0.1f * static_cast<float>(layer + 1);
        run.exposureCaps[layer] = 0.5f;
    }
    // The rows pin the order in which layers are asked: 2, 3, 1, 0. With all of them over the cap,
    // layer 2 answers (0.3); drop it and layer 3 answers (0.4), then layer 1 (0.2), then layer 0
    // (0.1).
    const struct {
        float exposure[4];
        float ended;  // -1: the candidate goes on
    } cases[] = {
        {{0.5f, 0.5f, 0.5f, 0.5f}, -1.0f},  // at a cap is not above it
        {{9, 9, 1, 9}, 0.3f},
        {{9, 9, 0, 9}, 0.4f},
        {{9, 9, 0, 0}, 0.2f},
        {{9, 0, 0, 0}, 0.1f},
    };
    for (const auto& c : cases) {
        // Starts at -1 so that the first row also proves the output is left untouched when no
        // layer is over its cap.
        float ended = -1.0f;
        EXPECT_EQ(ExposureEndsCandidate(&run, c.exposure, &ended), c.ended >= 0.0f);
        EXPECT_FLOAT_EQ(ended, c.ended);
    }
}

TEST_F(PositionFactorsTest, APathOverAnAreaWithCoverEndsTheCandidateWithThatLayersValue) {
    // A 6 x 6 grid whose inner cells all carry layer 2; the querier is near (far flag clear),
    // so any layer-2 exposure passes its cap of 0 and the candidate takes the exclusion score.
    uint32_t occupancy[2] = {};
    uint32_t base[10] = {};
    uint32_t layer2[2] = {};
    uint32_t layer3[2] = {};
    // One bit per cell, 32 to a word: cell 35 is bit 3 of word 1, which is why 36 cells need two
    // words.
    for (uint32_t i = 0; i < 36; ++i) occupancy[i / 32] |= 1u << (i % 32), layer2[i / 32] |= 1u << (i % 32);
    AreaGrid grid{0, 0, 6, 6, 6, 2, occupancy, base, layer2, layer3, {1, 0, 0}};
    Transform at;
    Transform::InitIdentity(&at);
    AreaHandle handle;
    ASSERT_TRUE(AreaPool::Add(GetAreaPool(), 31, at, &handle));
    // The pool entry only points at the grid, and the grid at the arrays above, so all of them
    // must stay alive through the Score calls.
    AreaPool::Edit(GetAreaPool(), handle)->grid = &grid;
    NavPath path;
    path.count = 2;
    path.points[0] = {1.0f, 0, 1.0f, 1};
    path.points[1] = {2.0f, 0, 1.0f, 1};
    for (NavPath::PointLocation& location : path.locations) location = {handle.id, handle.slot, 0};
    Candidate(1);
    EXPECT_EQ(Score(19, &path), kExclusionScore);
    // Three cells of layer 2 (weight 0.5 each), weighted by round(2 x 1 / 3): the area is
    // listed once although both points lie in it.
    PositionTestRun run;
    PreparePositionTest(&snapshot_, set_.get(), params_.get(), &run);
    run.pathA = &path;
    PositionWalk walk;
    WalkQuerierPaths(&run, &walk);
    // 3 cells x 0.5 x round(0.67) = 1.5. Listing the area once per path point would double it.
    EXPECT_FLOAT_EQ(walk.exposure[2], 1.5f);
    EXPECT_EQ(walk.exposure[0], 0.0f);
    // Without the area the same path exposes nothing.
    for (NavPath::PointLocation& location : path.locations) location = {};
    // Scores the same candidate again, so this also shows that the earlier exclusion score does
    // not carry over.
    EXPECT_EQ(Score(19, &path), 1.0f);
}

// A row of polygons, a tile and a two-node search tree, ready for MeasureRouteLength. The global
// tile table, the run and the candidate hold addresses of its members, so it must not be copied or
// moved; the destructor empties the table again.
struct CorridorFixture {
    CorridorFixture() {
        // Two 2 x 2 quads side by side: polygon 1 over x 0..2, polygon 2 over x 2..4; the
        // edge from corner 1 to corner 2 of polygon 1 leads into polygon 2.
        const float first[4][3] = {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}};
        const float second[4][3] = {{2, 0, 0}, {4, 0, 0}, {4, 0, 2}, {2, 0, 2}};
        polygons[0].id = 1;
        polygons[1].id = 2;
        for (int32_t i = 0; i < 4; ++i) {
            for (int32_t k = 0; k < 3; ++k)
                polygons[0].corners[i][k] = first[i][k], polygons[1].corners[i][k] = second[i][k];
        }
        // Neighbours are stored as polygon ids, which here are the array index plus one, whereas
        // search nodes name a polygon by index. Edge i starts at corner i, so edge 1 of the first
        // polygon and edge 3 of the second are the same segment.
        polygons[0].neighbours[1] = 2;
        polygons[1].neighbours[3] = 1;
        // Deliberately on the polygon's edge and away from the first node at (1, 0, 1), so that a
        // route through it has a different length.
        polygons[0].referencePoint = {1, 0, 0, 0};
        // A third quad beyond polygon 2, over x 4..6 and z 0..4, for routes that bend.
        const float third[4][3] = {{4, 0, 0}, {6, 0, 0}, {6, 0, 4}, {4, 0, 4}};
        polygons[2].id = 3;
        for (int32_t i = 0; i < 4; ++i) {
            for (int32_t k = 0; k < 3; ++k) polygons[2].corners[i][k] = third[i][k];
        }
        tile.origin = {};
        tile.polygons = polygons;
        tile.polygonCount = 3;
        // The returned generation is copied into the search nodes; setting the tile again makes
        // those nodes stale.
        generation = NavTileTable::SetTile(GetNavTileTable(), 3, &tile);
        tree = std::make_unique<SearchTree>();
        // Fields in order: x, y, z, tile, generation, polygon index, parent node, flags. The route
        // is found by following parents back from the candidate's searchNode to the node without a
        // parent.
        tree->nodes[0] = SearchNode{1, 0, 1, 3, generation, 0, SearchTree::kNoParent, 1};
        tree->nodes[1] = SearchNode{3, 0, 1, 3, generation, 1, 0, 1};
        tree->count = 2;
        run.searchTree = tree.get();
        location.searchNode = 1;
        candidate.location = &location;
    }
    ~CorridorFixture() { NavTileTable::Reset(GetNavTileTable()); }

    // Changes only the goal; the tree, the start node and P0 stay as the test last left them.
    float Route(const Vec4& g, bool* link) {
        candidate.g = g;
        return MeasureRouteLength(&run, &candidate, link);
    }

    NavPolygon polygons[3];
    NavTile tile{};
    uint16_t generation = 0;
    std::unique_ptr<SearchTree> tree;
    PositionTestRun run{};
    PointNavLocation location{};
    PositionCandidate candidate{};
};

TEST(PositionRoute, TheRouteLengthFollowsTheCorridorThroughItsPortals) {
    CorridorFixture f;
    bool link = true;
    // Straight through the portal: from the first node to G.
    EXPECT_FLOAT_EQ(f.Route({3, 0, 1, 1}, &link), 2.0f);
    // link starts out true, so this shows that the call writes it even when the route holds no
    // link.
    EXPECT_FALSE(link);
    // G lies beyond the portal's end: the route bends round the portal's corner (2, 0, 2).
    EXPECT_FLOAT_EQ(f.Route({3, 0, 5, 1}, &link), std::sqrt(2.0f) + std::sqrt(10.0f));
    // From a start level with the portal's corner, the route still bends round that corner.
    f.tree->nodes[0].z = 2;
    // (1, 2) to (2, 2) is 1, then (2, 2) to (3, 5) is sqrt(10), in x-z.
    EXPECT_FLOAT_EQ(f.Route({3, 0, 5, 1}, &link), 1.0f + std::sqrt(10.0f));
    f.tree->nodes[0].z = 1;
    // A search that did not reach the node gives the straight length from P0, height twice.
    f.location.searchNode = 7;
    f.run.p0 = {1, 0, 0, 1};
    // Node 7 is past the tree's count of 2. From P0 the steps are 2 in x, 1 in height counted as
    // 2, and 4 in z, hence the root of 4 + 4 + 16.
    EXPECT_FLOAT_EQ(f.Route({3, 1, 4, 1}, &link), std::sqrt(4.0f + 4.0f + 16.0f) * kStraightRouteScale);
    f.run.p0 = {};
    f.location.searchNode = 1;
    // Link records before the first polygon: the route goes through the polygon's reference
    // point and says it held a link.
    f.tree->nodes[0].flags = 0;
    // From the first node at (1, 1) down to the reference point at (1, 0) is 1; from there to (3,
    // 1) is sqrt(5) and passes the portal at z = 0.5.
    EXPECT_FLOAT_EQ(f.Route({3, 0, 1, 1}, &link), 1.0f + std::sqrt(5.0f));
    EXPECT_TRUE(link);
    // A replaced tile leaves the corridor empty: the straight length again.
    f.tree->nodes[0].flags = 1;
    NavTileTable::SetTile(GetNavTileTable(), 3, &f.tile);
    // Measured from P0 at the origin: sqrt(9 + 1). Unlike the unreached node above, this fallback
    // is expected without kStraightRouteScale, and so is the one without a tree.
    EXPECT_FLOAT_EQ(f.Route({3, 0, 1, 1}, &link), std::sqrt(10.0f));
    EXPECT_FALSE(link);
    // No search tree at all.
    f.run.searchTree = nullptr;
    EXPECT_FLOAT_EQ(f.Route({0, 0, 2, 1}, &link), 2.0f);
}

TEST(PositionRoute, ARouteStepsWithinAPolygonAndBendsRoundAPortalItPassesNearItsEnd) {
    CorridorFixture f;
    bool link = true;
    // Two nodes in polygon 1: the route steps on from the polygon's reference point (1, 0, 0)
    // and sees the portal inside, so it runs straight from the first node to G.
    f.tree->nodes[1] = SearchNode{1.5f, 0, 1.8f, 3, f.generation, 0, 0, 1};
    f.tree->nodes[2] = SearchNode{3, 0, 1, 3, f.generation, 1, 1, 1};
    f.tree->count = 3;
    f.location.searchNode = 2;
    // The line from (1, 1) to (3, 2.5) crosses x = 2 at z = 1.75, inside the portal, so its length
    // is sqrt(4 + 2.25) = 2.5.
    EXPECT_FLOAT_EQ(f.Route({3, 0, 2.5f, 1}, &link), 2.5f);

    // Three polygons, polygon 2 taller, leading into polygon 3 across x = 4 (z 0..4). The line
    // from the first node to G passes the first portal just below its top corner (2, 0, 2):
    // the route bends there and goes on to G through the second portal.
    f.polygons[1].corners[2][2] = 4;
    // The polygons are edited in place without setting the tile again, which would change the
    // generation and make the nodes stale.
    f.polygons[1].corners[3][2] = 4;
    f.polygons[1].neighbours[1] = 3;
    f.tree->nodes[1] = SearchNode{3, 0, 1, 3, f.generation, 1, 0, 1};
    f.tree->nodes[2] = SearchNode{5, 0, 1, 3, f.generation, 2, 1, 1};
    // The straight line would cross x = 2 at z = 1.875, only 0.125 short of the corner, and still
    // the route bends there. From (2, 2) to (5, 4.5) is sqrt(9 + 6.25), crossing x = 4 at about z
    // = 3.67, inside the taller portal.
    EXPECT_FLOAT_EQ(f.Route({5, 0, 4.5f, 1}, &link), std::sqrt(2.0f) + std::sqrt(15.25f));
    EXPECT_FALSE(link);

    // A link record between the polygons: the route runs through the link's position.
    f.tree->nodes[1].flags = 0;
    // (1, 1) to the link at (3, 1) is 2, then (3, 1) to (5, 3) is sqrt(8).
    EXPECT_FLOAT_EQ(f.Route({5, 0, 3, 1}, &link), 2.0f + std::sqrt(8.0f));
    EXPECT_TRUE(link);
}

// Within a run of records in one polygon only the last one aims the route at the portal into
// that polygon, so a record off to the side does not bend it.
TEST(PositionRoute, OnlyTheLastRecordInAPolygonAimsTheRouteAtItsPortal) {
    CorridorFixture f;
    bool link = true;
    // Polygon 2 holds a node well past the portal's top corner, then one in line with it.
    f.tree->nodes[1] = SearchNode{3, 0, 3.5f, 3, f.generation, 1, 0, 1};
    f.tree->nodes[2] = SearchNode{3, 0, 1, 3, f.generation, 1, 1, 1};
    f.tree->nodes[3] = SearchNode{5, 0, 1, 3, f.generation, 2, 2, 1};
    f.tree->count = 4;
    f.location.searchNode = 3;
    // Aiming at the first record, (3, 3.5), would cross x = 2 at z = 2.25, above the portal's end
    // at 2, and force a bend.
    EXPECT_FLOAT_EQ(f.Route({5, 0, 1, 1}, &link), 4.0f) << "straight from the first node";
    // The same records the other way round: the last one lies past the corner, so the route
    // bends there.
    f.tree->nodes[1].z = 1;
    f.tree->nodes[2].z = 3.5f;
    // Once bent at (2, 2) the detour stays, although G itself is in line with the start: sqrt(2),
    // then (2, 2) to (5, 1).
    EXPECT_FLOAT_EQ(f.Route({5, 0, 1, 1}, &link), std::sqrt(2.0f) + std::sqrt(10.0f));
    // The record past the corner is followed only by the goal in the same polygon: the goal
    // aims the route, straight through the portal.
    f.tree->nodes[1].z = 3.5f;
    f.tree->nodes[2].polygon = 1;
    f.tree->count = 3;
    f.location.searchNode = 2;
    EXPECT_FLOAT_EQ(f.Route({3, 0, 1, 1}, &link), 2.0f);
}

// A route that reached a portal's corner goes on from that corner: the corner is not a new
// apex to bend round again, even where the next line runs almost along the last one.
TEST(PositionRoute, ARouteOnAPortalCornerDoesNotBendAgainThere) {
    CorridorFixture f;
    bool link = true;
    // A slanted portal from (2, 0, 0) to (2.5, 0, 2). The node in polygon 2 lies past its top
    // corner; polygon 2 has no portal into polygon 3, so nothing beyond the corner moves the
    // route.
    f.polygons[0].corners[2][0] = 2.5f;
    // Only the first polygon's corner was moved; the second still has its edge at x = 2. The
    // expected length turns at x = 2.5, so the portal is read from the polygon being left.
    f.tree->nodes[1] = SearchNode{3, 0, 3.5f, 3, f.generation, 1, 0, 1};
    f.tree->nodes[2] = SearchNode{4, 0, 7.5f, 3, f.generation, 2, 1, 1};
    f.tree->count = 3;
    f.location.searchNode = 2;
    // (1, 1) to the corner (2.5, 2) is sqrt(2.25 + 1), and from there to (4, 7.5) sqrt(2.25 +
    // 30.25).
    EXPECT_FLOAT_EQ(f.Route({4, 0, 7.5f, 1}, &link), std::sqrt(3.25f) + std::sqrt(32.5f));
}

// A start in line with the portal but short of its end turns at that end.
TEST(PositionRoute, AStartInLineWithThePortalTurnsAtItsEnd) {
    CorridorFixture f;
    bool link = true;
    f.tree->nodes[0].x = 2;
    f.tree->nodes[0].z = -1;
    // The start is at (2, -1), on the portal's line but 1 below its lower end at (2, 0). The route
    // climbs to that end, then runs to (3, 1). A direct line would be sqrt(5), shorter but outside
    // the portal.
    EXPECT_FLOAT_EQ(f.Route({3, 0, 1, 1}, &link), 1.0f + std::sqrt(2.0f));
}

TEST(PositionRoute, EachLateFactorReadsItsMeasure) {
    // Inputs of ComputeLateFactors in a neutral state: nothing walked, no exposure, a route of 4
    // without a link. kBig in the crossings and the nearest distance means that the path never
    // crossed a line or came near P1.
    struct Setting {
        PositionTestRun run{};
        PositionCandidate candidate{};
        PositionWalk walk{0, {0, 0, 0, 0}, {kBig, kBig}, {}, kBig};
        float route = 4.0f;
        bool link = false;
    };
    struct Case {
        const char* name;
        std::function<void(Setting*)> setUp;
        // A pointer to member, so each row reads just the factor it is about and ignores what its
        // inputs do to the others.
        float PositionFactors::*factor;
        float expected;
    };
    // Drops from 1 at 0 to 0 at 10, so the default route of 4 gives 0.6.
    const KnotCurve falling{2, {0, 10}, {1, 0}};
    const Case cases[] = {
        {"line one on its ramp",
         [](Setting* s) {
             // A non-zero V2 is what makes line one exist. A crossing at 4 is halfway up the ramp
             // from 0.2: 0.2 + 0.8 / 2 = 0.6.
             s->run.v2 = {1, 0, 0, 0}, s->walk.crossing[0] = 4;
         },
         &PositionFactors::lineOne, 0.6f},
        {"line one at the querier's point",
         [](Setting* s) {
             s->run.v2 = {1, 0, 0, 0}, s->walk.crossing[0] = 4, s->candidate.atCurrentPoint = true;
         },
         &PositionFactors::lineOne, 1.0f},
        {"the path came near P1",
         [](Setting* s) {
             // Differs from the next case only in P0: with P0 left at the origin the same near
             // pass costs nothing.
             s->run.p0 = {0, 0, 10, 1}, s->walk.nearestSquared = 0.5f;
         },
         &PositionFactors::pathNear, 0.3f},
        {"the querier at P0 is never near", [](Setting* s) { s->walk.nearestSquared = 0.5f; },
         &PositionFactors::pathNear, 1.0f},
        {"line two on its ramp", [](Setting* s) { s->run.aimSet = true, s->walk.crossing[1] = 3; },
         &PositionFactors::lineTwo, 0.6f},
        {"the route curve", [&](Setting* s) { s->run.routeCurveWithoutObject = falling; },
         &PositionFactors::route, 0.6f},
        {"the peak step keeps a short route whole",
         [&](Setting* s) {
             // Only the address matters, to mark the candidate as standing at an object; it is
             // static because the pointer is used after the lambda returns. The route of 4 is
             // under the peak of 10, so the curve's 0.6 is not applied.
             static PointObject object{};
             s->candidate.object = &object, s->candidate.atCurrentPoint = true;
             s->run.routeCurveWithObject = falling, s->run.routePeak = 10.0f;
         },
         &PositionFactors::route, 1.0f},
        {"the peak step evaluates a route as long as the peak",
         [&](Setting* s) {
             static PointObject object{};
             s->candidate.object = &object, s->candidate.atCurrentPoint = true;
             // At exactly the peak the curve is read, and gives 0 at 10. The walked peak in the
             // next case works the other way: walking exactly 10 still costs nothing.
             s->run.routeCurveWithObject = falling, s->run.routePeak = 10.0f, s->route = 10.0f;
         },
         &PositionFactors::route, 0.0f},
        {"walked exactly the peak, directional",
         [&](Setting* s) {
             s->run.directional = true, s->run.walkedPeak = 10, s->walk.walked = 10;
             s->run.walkedCurve = falling;
         },
         &PositionFactors::walked, 1.0f},
        {"the gap blend", [](Setting* s) { s->run.params.gapBlendBase = 0.3f, s->route = 20.0f; },
         &PositionFactors::gapBlend, 0.3f},
        {"walked away from the querier's point",
         [&](Setting* s) { s->run.currentPoint = 4, s->run.walkedCurve = falling, s->walk.walked = 5; },
         &PositionFactors::walked, 0.5f},
        {"walked past the peak, directional",
         [](Setting* s) {
             // Past the peak the curve gives 1 - 12 / 20 = 0.4, which is then pulled towards 1:
             // only the kExposureEndOffset share of it counts.
             s->run.directional = true, s->run.walkedPeak = 10, s->walk.walked = 12;
             s->run.walkedCurve = KnotCurve{2, {0, 20}, {1, 0}};
         },
         &PositionFactors::walked, 0.4f * kExposureEndOffset + (1.0f - kExposureEndOffset)},
        {"walked within the peak",
         [&](Setting* s) { s->run.walkedPeak = 10, s->run.walkedCurve = falling, s->walk.walked = 5; },
         &PositionFactors::walked, 1.0f},
        {"route link", [](Setting* s) { s->link = true; }, &PositionFactors::routeLink, 0.7f},
        {"heading along the first direction",
         [](Setting* s) {
             // The first step is at right angles to V3, so the dot product of 0 is the middle of
             // the ramp from -1 to 1: 0.2 + 0.8 / 2 = 0.6.
             s->run.directional = true, s->run.v3 = {1, 0, 0, 0}, s->walk.firstDirection = {0, 0, 1, 0};
         },
         &PositionFactors::heading, 0.6f},
        {"heading without a first direction",
         [](Setting* s) {
             // A path without a direction does not count as neutral; it takes the ramp's low
             // value.
             s->run.directional = true, s->run.v3 = {1, 0, 0, 0};
         },
         &PositionFactors::heading, 0.2f},
        {"the gate shuts on a walk away from the facing",
         [](Setting* s) {
             s->run.facing = {0, 0, -1, 0}, s->run.toward = {0, 0, 1, 0},
             s->walk.firstDirection = {0, 0, 1, 0};
         },
         &PositionFactors::gate, 0.0f},
        {"the gate stays open along the facing",
         [](Setting* s) {
             s->run.facing = {0, 0, 1, 0}, s->run.toward = {0, 0, 1, 0},
             s->walk.firstDirection = {0, 0, 1, 0};
         },
         &PositionFactors::gate, 1.0f},
        {"alignment with V2",
         [](Setting* s) {
             s->run.v2 = {1, 0, 0, 0}, s->candidate.fromP1 = {3, 0, 4, 0}, s->candidate.fromP1Squared = 25;
             // c6 maps 0..1 onto itself, so the expected 0.8 is the alignment measure as it enters
             // the curve.
             s->candidate.segmentSquared = 2.5f, s->run.params.c6 = KnotCurve{2, {0, 1}, {0, 1}};
         },
         &PositionFactors::alignment, 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Setting s;
        s.run.currentPoint = kNoPoint;
        s.run.walkedPeak = kWalkedPeak;
        s.run.params.lineTwoStart = 0.2f;
        s.run.lineOneStart = 0.2f;
        s.run.params.pathNearValue = 0.3f;
        s.run.params.gapBlendBase = 1.0f;
        s.run.params.routeLinkValue = 0.7f;
        s.run.params.headingRamp[0] = -1, s.run.params.headingRamp[1] = 1, s.run.params.headingRamp[2] = 0.2f;
        s.candidate.g = kG;
        // Runs after the defaults above, because some cases override them, such as currentPoint,
        // walkedPeak and gapBlendBase.
        c.setUp(&s);
        PositionFactors factors;
        ComputeLateFactors(&s.run, &s.candidate, &s.walk, s.route, s.link, &factors);
        // The member access binds tighter than the pointer-to-member operator, so this reads the
        // factor named by c.factor.
        EXPECT_NEAR(factors.*c.factor, c.expected, 1e-5f);
    }
}

TEST(PositionRoute, TheExposureLayersRampFromTheirStart) {
    PositionTestRun run{};
    run.currentPoint = kNoPoint;
    // Each row is start, end and the value at the end. Layer 0 at exposure 1 is halfway from 0 to
    // 2: 1 - 0.5 x 0.5 = 0.75. Layer 1 at 2 is halfway from 1 to 3: 1 - 0.5 x 0.8 = 0.6. Layer 3
    // at 8 is past its end and stays at 0. Layer 2 has a ramp of no width, which must not matter
    // while its exposure is 0.
    const float ramps[4][3] = {{0, 2, 0.5f}, {1, 3, 0.2f}, {0, 0, 0.01f}, {0, 4, 0.0f}};
    for (int32_t layer = 0; layer < 4; ++layer)
        for (int32_t i = 0; i < 3; ++i) run.exposureRamps[layer][i] = ramps[layer][i];
    PositionCandidate candidate{};
    PositionWalk walk{0, {1, 2, 0, 8}, {kBig, kBig}, {}, kBig};
    PositionFactors factors;
    ComputeLateFactors(&run, &candidate, &walk, 0.0f, false, &factors);
    EXPECT_FLOAT_EQ(factors.layers[0], 0.75f);
    EXPECT_FLOAT_EQ(factors.layers[1], 0.6f);
    EXPECT_FLOAT_EQ(factors.layers[2], 1.0f);  // no exposure keeps a layer whole
    EXPECT_FLOAT_EQ(factors.layers[3], 0.0f);
}

}  // namespace
