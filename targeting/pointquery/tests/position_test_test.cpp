/*
 * Checks how candidate points are scored by position and which per-run values are derived from the
 * query type, the parameters and the character snapshot. The fixture holds one candidate set and
 * one parameter block; tests change these and the inherited snapshot, then either score the set or
 * look at a prepared run. Scores are read back in the order in which the candidates were added.
 * The rounding mode, the assert hook, the tracked entity handle and the query registry outlive a
 * single test, so the code that changes them puts them back.
 */
#include "targeting/pointquery/position_test.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <limits>
#include <memory>
#include <vector>

#include "engine/points/candidate_set.h"
#include "engine/points/point_data_lock.h"
#include "engine/points/world_query_registry.h"
#include "engine/world/tracked_entity.h"
#include "targeting/pointquery/position_test_constants.h"
#include "targeting/pointquery/tests/point_query_fixture.h"

namespace {

using namespace PositionTestConstants;

class PositionTestTest : public PointQueryFixture {
protected:
    void SetUp() override {
        PointQueryFixture::SetUp();
        set_ = std::make_unique<CandidateSet>();
        // Type 19 is one of the accepted position types; the scoring calls stop the program on a
        // type outside them.
        set_->type = 19;
        params_ = std::make_unique<PositionTestParams>();
        // Values that leave a plain candidate's score whole.
        params_->otherKindsValue = 1.0f;
        params_->gapBlendBase = 1.0f;
    }
    void TearDown() override {
        // The registry is shared by the whole process, so a record added by one test would
        // otherwise change the exposure set and layer two in the next.
        WorldQueryRegistry::Reset();
        PointQueryFixture::TearDown();
    }

    // Enters the point both in the point table and in the set under the same index, because the
    // position comes with the candidate while the navigation flag is kept in the table entry.
    void Candidate(uint16_t index, const Vec4& position, bool navLocation = true) {
        AddPoint(index, 1, position);
        GetPointTable()->entries[index].data.hasNavLocation = navLocation ? 1 : 0;
        CandidateSet::Add(set_.get(), index, position);
    }

    // Entry i belongs to the i-th candidate added, so expected lists can be written in the order
    // of the Candidate calls.
    std::vector<float> Scores() {
        std::vector<float> scores;
        for (int32_t i = 0; i < set_->count; ++i) scores.push_back(set_->candidates[i].score);
        return scores;
    }

    // Runs the set-up step alone, with no scoring, on the snapshot and parameters as they stand.
    // The type stays in the set afterwards.
    PositionTestRun Prepare(int32_t type) {
        set_->type = type;
        PositionTestRun run;
        PreparePositionTest(&snapshot_, set_.get(), params_.get(), &run);
        return run;
    }

    std::unique_ptr<CandidateSet> set_;
    std::unique_ptr<PositionTestParams> params_;
};

TEST_F(PositionTestTest, UnusablePointsScoreZeroAndExcludedOnesTheExclusionScore) {
    const float inf = std::numeric_limits<float>::infinity();
    Candidate(1, {1, 2, 3, 1});
    Candidate(2, {inf, 0, 0, 1});
    Candidate(3, {0, std::numeric_limits<float>::quiet_NaN(), 0, 1});
    // The bound itself is already outside, on both the positive and the negative side; 99999 below
    // still scores 1.
    Candidate(4, {0, 0, kWorldBound, 1});  // at the bound
    Candidate(5, {0, 0, -kWorldBound, 1});
    Candidate(6, {0, 0, 99999.0f, 1});  // just inside
    Candidate(7, {1, 0, 0, 1}, false);  // no navigation location
    Candidate(8, {1, 0, 0, 1});
    Candidate(9, {inf, 0, 0, 1});  // unusable wins over excluded
    // Excluded indices sit in slot 5 and in slot 63 with other slots between them, so a search
    // that stopped early would miss one.
    snapshot_.excludedPoints[5] = 8;
    snapshot_.excludedPoints[63] = 9;
    // No expected score is -1, so a candidate that the scorer skipped would show up as -1 and not
    // pass for a zero.
    CandidateSet::SetAllScores(set_.get(), -1.0f);
    ScorePositionCandidates(&snapshot_, set_.get(), params_.get());
    EXPECT_EQ(Scores(),
              (std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, kExclusionScore, 0.0f}));
    // A depth of zero shows that scoring gave back each shared hold it took on the point data.
    EXPECT_EQ(GetPointDataLock()->SharedDepthOfThisThread(), 0);
}

TEST_F(PositionTestTest, TheRegisteredFormAndThePathFormScoreAlike) {
    Candidate(1, {1, 2, 3, 1});
    Candidate(2, {1, 2, 3, 1}, false);
    PointTestFn registered = FindPointTest(0xe22274efb4b22b63);
    // An assertion that ends the test, because the pointer is called right after it.
    ASSERT_EQ(registered, &PointTestE222);
    CandidateSet::SetAllScores(set_.get(), -1.0f);
    registered(&params_->header, &snapshot_, set_.get(), 0);
    EXPECT_EQ(Scores(), (std::vector<float>{1.0f, 0.0f}));
    // Wipes the first run's scores; without this the second comparison could pass on leftovers.
    CandidateSet::SetAllScores(set_.get(), -1.0f);
    ScorePositionCandidatesAlongPaths(&snapshot_, set_.get(), params_.get(), nullptr, nullptr);
    EXPECT_EQ(Scores(), (std::vector<float>{1.0f, 0.0f}));
    // An empty set takes and leaves the lock and scores nothing.
    CandidateSet::Clear(set_.get());
    ScorePositionCandidates(&snapshot_, set_.get(), params_.get());
    EXPECT_EQ(GetPointDataLock()->SharedDepthOfThisThread(), 0);
}

TEST_F(PositionTestTest, ARoundingModeOtherThanNearestStopsAtItsLine) {
    // Static because a lambda that converts to a plain function pointer can't capture, and the
    // hook has to write its result somewhere.
    static int32_t line;
    line = 0;
    const AssertReportHook previous = GetAssertReportHook();
    SetAssertReportHook([](const char*, const char*, const char*, int at, const char*) {
        line = at;
        // Throwing leaves the scorer at the failed check and brings control back to the test,
        // which can then go on to the next rounding mode.
        throw AssertionFailure("", "", "");
    });
    Candidate(1, {1, 2, 3, 1});
    for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        line = 0;
        std::fesetround(mode);
        bool stopped = false;
        try {
            ScorePositionCandidates(&snapshot_, set_.get(), params_.get());
        } catch (const AssertionFailure&) {
            stopped = true;
        }
        // The mode belongs to the thread's floating-point environment, so it goes back to nearest
        // before the expectations and the next round run.
        std::fesetround(FE_TONEAREST);
        EXPECT_TRUE(stopped) << mode;
        // The 775 is the position the check reports for itself in its own source, so moving that
        // check means changing this value as well.
        EXPECT_EQ(line, 775) << mode;
    }
    SetAssertReportHook(previous);
    // The depth is zero after three exits by exception too, so a stop at the check leaves no
    // shared hold behind.
    EXPECT_EQ(GetPointDataLock()->SharedDepthOfThisThread(), 0);
}

TEST_F(PositionTestTest, TypesOutsideThePositionTypesStopTheProgram) {
    // 18 and 48 lie just outside the range 19 to 47, while 45 and 46 are gaps inside it: 44 and 47
    // are both accepted in the next test.
    for (const int32_t type : {45, 46, 18, 48, -1}) {
        SCOPED_TRACE(type);
        set_->type = type;
        // The death test runs the call in a child process, so the loop goes on to the next type.
        EXPECT_DEATH(ScorePositionCandidates(&snapshot_, set_.get(), params_.get()), "");
    }
}

TEST_F(PositionTestTest, TheTypeSetsTheSwitchesAndNothingElse) {
    // 19 and 20 form a pair that differs in the directional switch alone; the values compared
    // below must agree.
    const PositionTestRun plain = Prepare(19);
    const PositionTestRun directional = Prepare(20);
    EXPECT_FALSE(plain.directional);
    EXPECT_TRUE(directional.directional);
    EXPECT_EQ(plain.trackedKind, directional.trackedKind);
    EXPECT_EQ(plain.routeCurve, directional.routeCurve);
    EXPECT_EQ(plain.ownCurves, directional.ownCurves);
    EXPECT_EQ(plain.modeDistance, directional.modeDistance);
    EXPECT_EQ(plain.d0, directional.d0);

    // The tracked kind counts for types 19 and 20 only, and only while its entity lives.
    WorldEntity tracked;
    tracked.id = 5;
    tracked.definitionName = 0x63e53b8a2c809f5b;
    *GlobalTrackedEntityHandle() = EntityHandle::FromEntity(&tracked);
    EXPECT_TRUE(Prepare(19).trackedKind);
    EXPECT_TRUE(Prepare(20).trackedKind);
    EXPECT_FALSE(Prepare(21).trackedKind);
    // Releasing the slot makes the stored handle stale although the object itself is still on the
    // stack, so it is the handle and not the memory that decides.
    HandleSlot::Release(tracked.handleSlot);
    EXPECT_FALSE(Prepare(19).trackedKind);
    // The handle is global and would otherwise go on referring to a local object of this test.
    GlobalTrackedEntityHandle()->Clear();

    struct Case {
        int32_t type;
        bool directional;
        bool routeCurve;
        bool ownCurves;
    };
    // The expectations cover both directional and plain types: 31 and 32 share the route curve and
    // 37 and 44 the own curves, each pair differing only in direction.
    const Case cases[] = {{21, false, false, false}, {24, true, false, false}, {31, false, true, false},
                          {32, true, true, false},   {36, true, false, false}, {37, false, false, true},
                          {44, true, false, true},   {47, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const PositionTestRun run = Prepare(c.type);
        EXPECT_EQ(run.directional, c.directional);
        EXPECT_EQ(run.routeCurve, c.routeCurve);
        EXPECT_EQ(run.ownCurves, c.ownCurves);
    }
}

TEST_F(PositionTestTest, EachExposureLayerKeepsItsOwnRampAndCap) {
    // Distinct start, end and value per layer, so a layer reading another's field shows.
    params_->exposureZero[0] = 1.0f;
    params_->exposureZero[1] = 2.0f;
    params_->exposureZero[2] = 3.0f;  // at or above the cap value: never ends a candidate
    params_->exposureOne[0] = 4.0f;
    params_->exposureOne[1] = 6.0f;
    params_->exposureOne[2] = 0.25f;  // below the cap value: ends one past the ramp's end
    const PositionTestRun run = Prepare(19);
    // A prepared ramp holds start, end and value in that order, with the end pushed out by a fixed
    // offset: layer one turns 4, 6 and 0.25 into 4, 6 plus the offset, and 0.25.
    EXPECT_EQ(run.exposureRamps[0][0], 1.0f);
    EXPECT_EQ(run.exposureRamps[0][1], 2.0f + kExposureEndOffset);
    EXPECT_EQ(run.exposureRamps[0][2], 3.0f);
    EXPECT_EQ(run.exposureCaps[0], kBig);
    EXPECT_EQ(run.exposureRamps[1][0], 4.0f);
    EXPECT_EQ(run.exposureRamps[1][1], 6.0f + kExposureEndOffset);
    EXPECT_EQ(run.exposureRamps[1][2], 0.25f);
    // The value 0.25 is below the cap value, so this cap equals the ramp's shifted end, while
    // layer zero with its 3 gets kBig.
    EXPECT_EQ(run.exposureCaps[1], 6.0f + kExposureEndOffset);
}

TEST_F(PositionTestTest, SetUpReadsTheQuerierOnce) {
    snapshot_.transform.position = {0, 0, 0, 1};
    // The height of 5 must drop out of the direction: the length is sqrt(9 + 16) = 5, which gives
    // 0.6 and 0.8.
    SetReference(7, {3, 5, 4, 1});  // P1: H points along (3, 4) / 5
    SetReference(8, {3, 1, 4, 1});  // P0: D0 = sqrt(9 + 4 x 1 + 16)
    snapshot_.movementMode = 2;
    params_->lineOneStart = 0.9f;
    params_->c8.count = 1;
    // The two sets start with different numbers, so the prepared run shows which of them was read.
    params_->exposureThreeA[0] = 1.0f;
    params_->exposureThreeB[0] = 2.0f;
    // The last knot lies at 6 and is expected as the route peak once the snapshot's own curves are
    // used.
    snapshot_.routeCurve = KnotCurve{2, {1, 6}, {0.2f, 0.9f}};
    snapshot_.flagsF2 = 0x01;
    // No registry record has this key yet, so the first two runs work without one; it is added
    // further down.
    snapshot_.pointRecordKey = 77;
    snapshot_.aim = {1, 0, 0, 0};
    params_->c9 = KnotCurve{2, {0, 1}, {0.7f, 0.8f}};

    PositionTestRun run = Prepare(19);
    EXPECT_FLOAT_EQ(run.toward.x, 0.6f);
    EXPECT_FLOAT_EQ(run.toward.z, 0.8f);
    // With the height difference of 1 weighted, the root is sqrt(29), about 5.39, before the route
    // scale is applied.
    EXPECT_FLOAT_EQ(run.d0, std::sqrt(9.0f + kHeightWeight * kHeightWeight + 16.0f) * kStraightRouteScale);
    EXPECT_EQ(run.modeDistance, kModeTwoDistance);
    EXPECT_EQ(run.lineOneStart, 0.9f);
    EXPECT_EQ(run.walkedCurve.count, 1);
    EXPECT_EQ(run.routePeak, kRoutePeak);
    EXPECT_EQ(run.routeCurveWithObject.y[0], kFirstRouteY);  // the aim is set
    EXPECT_FALSE(run.x1Set);
    EXPECT_EQ(run.exposureThree[0], 1.0f);
    EXPECT_EQ(run.layerTwoValue, kExclusionScore);

    // Own curves with F2's bit: the snapshot's curves and the fixed line-1 start.
    run = Prepare(38);
    EXPECT_TRUE(run.ownCurvesAlternate);
    EXPECT_EQ(run.lineOneStart, kLineOneStart);
    EXPECT_EQ(run.routeCurveWithoutObject.count, 2);
    EXPECT_EQ(run.routePeak, 6.0f);
    EXPECT_EQ(run.routeCurveWithObject.y[0], 0.7f);  // only types 19, 20, 29 and 30 change it

    // A stored distance is kept; the registry's flags pick the exposure set and layer two.
    snapshot_.storedDistance = 2.5f;
    // The record carries the snapshot's key 77 with both flags set. Nothing else about the
    // exposure parameters changes, so the move from 1 to 2 below comes from the record.
    ASSERT_TRUE(WorldQueryRegistry::Add({77, 1, 1}));
    snapshot_.movementMode = 1;
    run = Prepare(19);
    // The reference points are still set and would give a different distance, so 2.5 shows that
    // the stored one wins.
    EXPECT_EQ(run.d0, 2.5f);
    EXPECT_EQ(run.modeDistance, kModeOneDistance);
    EXPECT_EQ(run.exposureThree[0], 2.0f);
    EXPECT_EQ(run.layerTwoEnd, kLayerTwoEnd);
    EXPECT_EQ(run.layerTwoValue, kLayerTwoValue);

    // Without reference points P0 and P1 are the own position and H the default direction.
    snapshot_.referencePointMask = 0;
    snapshot_.storedDistance = CharacterSnapshot::kUnset;
    run = Prepare(19);
    EXPECT_EQ(run.d0, 0.0f);
    EXPECT_EQ(run.toward.z, 1.0f);
}

}  // namespace
