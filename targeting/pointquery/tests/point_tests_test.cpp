/*
 * Runs the point test functions on small candidate sets and compares the scores with values worked
 * out by hand. Candidate places a level point and adds it to set_, the case fills snapshot_ and
 * the registries its function reads, and Run calls the function and returns the scores in the
 * order the candidates were added. The functions write into the set itself, so a score that a
 * function leaves alone survives from before. The last test walks a table of cases and clears the
 * shared state between them.
 */
#include "targeting/pointquery/point_tests.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "character/variants/character_variant_c_snapshot.h"
#include "engine/navigation/nav_path.h"
#include "engine/navigation/nav_region.h"
#include "engine/navigation/navigation_agent.h"
#include "engine/points/candidate_set.h"
#include "engine/points/keyed_collection.h"
#include "engine/points/point_object.h"
#include "engine/render/debug_draw.h"
#include "navigation/area_record_log.h"
#include "options/sphere_volumes.h"
#include "targeting/pointquery/tests/point_query_fixture.h"

namespace {

using namespace PointTests;
using namespace PointTestParams;

constexpr float kD = 0.3f;  // the snapshot's default score in every case

// The points are stored as x, y pairs and the cases read values off the line between them: Line(0,
// 0, 60, 1) gives 0.5 at 30.
CurveParameter Line(float x0, float y0, float x1, float y1) {
    CurveParameter c{};
    c.count = 2;
    c.points[0] = x0;
    c.points[1] = y0;
    c.points[2] = x1;
    c.points[3] = y1;
    return c;
}

// y = x over 0..100: a curve that hands its argument back.
CurveParameter Identity() {
    return Line(0.0f, 0.0f, 100.0f, 100.0f);
}

// The x of the point stays 0. One point does not make a usable curve: PointTest2496 falls back on
// it in the gate cases below.
CurveParameter OnePoint(float y) {
    CurveParameter c{};
    c.count = 1;
    c.points[1] = y;
    return c;
}

// Adds a candidate set and the clean-up of the registries these tests fill. Its TearDown empties
// those first and then lets the base class reset the tables and withdraw the clock.
class PointTestsTest : public PointQueryFixture {
protected:
    void SetUp() override {
        PointQueryFixture::SetUp();
        snapshot_.defaultScore = kD;
        set_ = std::make_unique<CandidateSet>();
    }
    void TearDown() override {
        PointObjects::Reset();
        KeyedCollections::Reset();
        GetGlobalVolumeOwner()->count = 0;
        PointQueryFixture::TearDown();
    }

    // A level point of `kind` at `position`, added to the set as a candidate.
    void Candidate(uint16_t index, uint8_t kind, const Vec4& position) {
        // The point has to be in the table as well as in the set, because kind, record, object and
        // direction belong to the table entry and not to the candidate.
        AddPoint(index, kind, position);
        CandidateSet::Add(set_.get(), index, position);
    }

    // Gives direct access to a table entry for fields AddPoint does not set. Edit it after
    // Candidate, which files a whole new entry under the index.
    PointEntry* Entry(uint16_t index) { return &GetPointTable()->entries[index]; }

    // Runs one function on snapshot_ and set_ as they stand and reads back a score for each
    // candidate. Nothing is reset beforehand, so calling it twice in a test scores the same
    // candidates again. Functions that take no settings are run with null params.
    std::vector<float> Run(PointTestFn test, const PointTestHeader* params, uint64_t value = 0) {
        test(params, &snapshot_, set_.get(), value);
        std::vector<float> scores;
        for (int32_t i = 0; i < set_->count; ++i) scores.push_back(set_->candidates[i].score);
        return scores;
    }

    // Each code describes one layer with two bits per quadrant, quadrant 0 lowest: 0b11100100
    // gives the quadrants 0 to 3 the levels 0, 1, 2 and 3. A point this was not called for counts
    // as having no cover data.
    void SetCover(uint16_t index, uint8_t code0, uint8_t code1, uint8_t code2) {
        PointStatus status{};
        status.coverData = 1;
        status.lastUse = PointStatus::kNeverUsed;
        status.coverCodes[0] = code0;
        status.coverCodes[1] = code1;
        status.coverCodes[2] = code2;
        PointStatusTable::Write(GetPointStatusTable(), index, status);
    }

    // A resolvable handle to the entity.
    EntityHandle Bind(WorldEntity* entity, int32_t id) {
        entity->id = id;
        return EntityHandle::FromEntity(entity);
    }

    std::unique_ptr<CandidateSet> set_;
};

TEST_F(PointTestsTest, EveryTestIsFiledOnceUnderItsHash) {
    // Each function is named after the first four hex digits of its hash, so a row can be checked
    // by eye: 0x720db147f1e142d8 belongs to PointTest720D.
    const std::pair<uint64_t, PointTestFn> filed[] = {
        {0xba5e92cdce702d1a, &PointTestBA5E}, {0x720db147f1e142d8, &PointTest720D},
        {0x6cebe2158f170636, &PointTest6CEB}, {0x24967bb4944da250, &PointTest2496},
        {0x08340b685892a889, &PointTest0834}, {0xeb5b68a49fef46a2, &PointTestEB5B},
        {0x715b37028242003c, &PointTest715B}, {0x058c742c0a8f2cd8, &PointTest058C},
        {0x09982914a69e8fbe, &PointTest0998}, {0xcb8b2357bd058d51, &PointTestCB8B},
        {0xd867b30235b5796d, &PointTestD867}, {0x40a6fdade2955170, &PointTest40A6},
        {0x26b4915974fbc5c2, &PointTest26B4}, {0x41d7a01b94e78de3, &PointTest41D7},
        {0x4129c6b47b4abc5a, &PointTest4129}, {0xe20b03bcc500cdf4, &PointTestE20B},
        {0x75b47a07a00f964e, &PointTest75B4}, {0x7f92093456414624, &PointTest7F92},
        {0xdddd8f1dea964ebc, &PointTestDDDD}, {0xfe0f1643fddd3f5c, &PointTestFE0F},
        {0x8ff5e21ae2bbbb56, &PointTest8FF5}, {0x63ad40e9f9976118, &PointTest63AD},
        {0x0d6dc88683350539, &PointTest0D6D}, {0x73815c2ce58f3393, &PointTest7381},
        {0xca29d8aa10cdbb97, &PointTestCA29}, {0x73970043d11f79e8, &PointTest7397},
        {0x35fe86f9726af89a, &PointTest35FE}, {0x168c1bb98c7f8189, &PointTest168C},
        {0x16712db98c68d867, &PointTest1671}, {0xc1b31dec31fd3518, &PointTestC1B3},
    };
    for (const auto& [hash, test] : filed) EXPECT_EQ(FindPointTest(hash), test) << std::hex << hash;
    EXPECT_EQ(CountDuplicatePointTests(), 0);
}

// A failed gate gives every candidate the row's fallback, even candidates the walk would score
// otherwise (the points below would all score 1.0 or a curve value).
TEST_F(PointTestsTest, AFailedGateGivesEveryCandidateTheFallback) {
    Candidate(1, 0, {1, 0, 0, 1});
    Candidate(2, 7, {2, 0, 0, 1});
    const OneCurve unset{};
    const OneCurve single{{}, OnePoint(0.9f)};
    const TwoCurves noCurves{};
    // Nothing adds column 0x1234 to the set in this test, so the gate fails and the result is the
    // snapshot's default, not the end score 0.5.
    const Column column{{}, 0x1234, 0.5f, 0.0f, 1.0f};
    // With an id of 0 there is no condition to decode, and both points get the pass score 0.7
    // rather than the fail score 0.1.
    const DataTest noId{{}, 0, 0.7f, 0.1f};
    const Threshold threshold{{}, 1.0f, 0.6f};
    // The two modes fall back differently: mode 0 without a target gives the snapshot's default
    // 0.3, mode 1 without an area gives the row's own 0.8.
    const Cover coverMode0{{}, {1, 1, 1, 1}, {1, 0, 0}, 0.8f, 0, {}};
    const Cover coverMode1{{}, {1, 1, 1, 1}, {1, 0, 0}, 0.8f, 1, {}};
    struct Case {
        const char* name;
        PointTestFn test;
        const PointTestHeader* params;
        std::function<void(CharacterSnapshot*)> arrange;
        float fallback;
    };
    // Each case leaves out one thing its function needs. The fallback differs from function to
    // function, and even within one: PointTest41D7 gives 0.0 without a heading but 1.0 when the
    // heading is valid and its tests are switched off.
    const Case cases[] = {
        {"BA5E without curves", &PointTestBA5E, &noCurves.header, nullptr, kD},
        {"720D without the column", &PointTest720D, &column.header, nullptr, kD},
        {"6CEB without target-relative tests", &PointTest6CEB, &single.header,
         [this](CharacterSnapshot*) { SetReference(0, {}); }, kD},
        {"2496 with a single-point curve", &PointTest2496, &single.header, nullptr, kD},
        {"058C without a test id", &PointTest058C, &noId.header, nullptr, 0.7f},
        {"0998 without curve A", &PointTest0998, &unset.header, nullptr, kD},
        {"CB8B without the capability", &PointTestCB8B, &threshold.header, nullptr, 0.6f},
        {"D867 without a region", &PointTestD867, &unset.header, nullptr, 1.0f},
        {"26B4 on a plain snapshot", &PointTest26B4, &unset.header, nullptr, kD},
        {"41D7 without a heading", &PointTest41D7, &unset.header, nullptr, 0.0f},
        {"41D7 with the heading tests off", &PointTest41D7, &unset.header,
         [this](CharacterSnapshot* s) {
             s->headingFlags = CharacterSnapshot::kHeadingValid;
             SetReference(13, {});
         },
         1.0f},
        {"715B without point 7", &PointTest715B, &unset.header, nullptr, 1.0f},
        {"715B without a type-12 point", &PointTest715B, &unset.header,
         [this](CharacterSnapshot*) { SetReference(7, {}); }, kD},
        {"FE0F without a collection", &PointTestFE0F, &unset.header, nullptr, 1.0f},
        {"63AD without a zone", &PointTest63AD, &single.header, nullptr, 1.0f},
        {"0D6D without point 11", &PointTest0D6D, &single.header, nullptr, kD},
        {"7381 without a tracked zone", &PointTest7381, &unset.header, nullptr, 1.0f},
        {"35FE mode 0 without a target", &PointTest35FE, &coverMode0.header, nullptr, kD},
        {"35FE mode 1 without an area", &PointTest35FE, &coverMode1.header, nullptr, 0.8f},
        {"C1B3 without a target", &PointTestC1B3, &single.header, nullptr, kD},
        {"EB5B without an owner record", &PointTestEB5B, &single.header, nullptr, kD},
        {"0834 without a target", &PointTest0834, &single.header, nullptr, kD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh snapshot keeps one case's flags and reference points from opening the next
        // case's gate; it loses the default score too, which is set again.
        snapshot_ = CharacterSnapshot{};
        snapshot_.defaultScore = kD;
        if (c.arrange) c.arrange(&snapshot_);
        // No case expects -1, so a function that returns without writing a score shows up as a
        // failure.
        CandidateSet::SetAllScores(set_.get(), -1.0f);
        EXPECT_EQ(Run(c.test, c.params), (std::vector<float>{c.fallback, c.fallback}));
    }
}

TEST_F(PointTestsTest, ColumnRampRunsFromOneToTheEndScore) {
    Candidate(1, 0, {});
    Candidate(2, 0, {});
    Candidate(3, 0, {});
    const int32_t column = CandidateSet::AddColumn(set_.get(), 0x1234);
    const float values[] = {1.0f, 2.0f, 5.0f};
    for (int32_t i = 0; i < 3; ++i) CandidateSet::SetValue(set_.get(), column, i, values[i]);
    // Value 1 is at the start and gives 1.0, value 2 is halfway and gives 1 - 0.5 x 0.8 = 0.6, and
    // value 5 lies beyond the end and is held at 0.2.
    const Column ramp{{}, 0x1234, 0.2f, 1.0f, 3.0f};
    EXPECT_EQ(Run(&PointTest720D, &ramp.header), (std::vector<float>{1.0f, 0.6f, 0.2f}));
    // With start and end swapped the ramp runs downwards: 1 is now at the end and gives 0.2, and 5
    // lies before the start and is held at 1.0.
    const Column reversed{{}, 0x1234, 0.2f, 3.0f, 1.0f};
    EXPECT_EQ(Run(&PointTest720D, &reversed.header), (std::vector<float>{0.2f, 0.6f, 1.0f}));
    // No division when both ends are one value: at or below it 1.0, above it the end score.
    const Column step{{}, 0x1234, 0.2f, 2.0f, 2.0f};
    EXPECT_EQ(Run(&PointTest720D, &step.header), (std::vector<float>{1.0f, 1.0f, 0.2f}));
}

TEST_F(PointTestsTest, CoverScoresWeighTheQuadrantsCoverLevels) {
    // Point 1: quadrant levels (layer 0) 0, 1, 2, 3; point 2: every level 3 on every layer;
    // point 3 is of a kind the cover tests leave at 1.0; point 4 has no cover data.
    Candidate(1, 0, {0, 0, 0, 1});
    Candidate(2, 1, {0, 0, 0, 1});
    Candidate(3, 5, {0, 0, 0, 1});
    Candidate(4, 0, {0, 0, 0, 1});
    SetCover(1, 0b11100100, 0, 0);
    SetCover(2, 0xff, 0xff, 0xff);
    Cover cover{{}, {0.0f, 1.0f, 2.0f, 4.0f}, {1.0f, 0.5f, 0.5f}, 0.05f, 0, {}};
    // N = max(1, 4) x (1 + 0.5 + 0.5) = 8.
    EXPECT_EQ(Run(&PointTest168C, &cover.header), (std::vector<float>{0.5f, 1.0f, 1.0f, 0.05f}));
    // The minimum starts at N: with a negative layer weight a point's every quadrant can give
    // more than N (here 16 against N = 8 x 1.5 = 12), and it still scores 1.0.
    cover.levelWeights[3] = 8.0f;
    cover.layerWeights[2] = -0.5f;
    SetCover(2, 0xff, 0xff, 0x00);
    // Where the function above took a point's best quadrant, this one takes the least: quadrant 0
    // of point 1 is at level 0 on all three layers, so the point gives 0.
    EXPECT_EQ(Run(&PointTest1671, &cover.header), (std::vector<float>{0.0f, 1.0f, 1.0f, 0.05f}));
    // Mode 0 looks toward the target: straight along +x is quadrant 1, level 1 on layer 0.
    SetReference(0, {10, 0, 0, 1});
    // The weights go back to their first values, so N is 8 again, but point 2 keeps the codes it
    // was given last, with level 0 on layer 2.
    cover = Cover{{}, {0.0f, 1.0f, 2.0f, 4.0f}, {1.0f, 0.5f, 0.5f}, 0.05f, 0, {}};
    // Point 2 gives 4 x 1 + 4 x 0.5 + 0 = 6, and 6 / 8 = 0.75. Point 3 scores 0.05 here although
    // its kind earned 1.0 above: this function does not pass over that kind, and the point has no
    // cover data.
    EXPECT_EQ(Run(&PointTest35FE, &cover.header), (std::vector<float>{1.0f / 8.0f, 0.75f, 0.05f, 0.05f}));
    // From beyond the target the look is back along -x: quadrant 3, level 3 on layer 0.
    Candidate(5, 0, {20, 0, 0, 1});
    SetCover(5, 0b11100100, 0, 0);
    // The new candidate was added last, so its score is at the back.
    EXPECT_EQ(Run(&PointTest35FE, &cover.header).back(), 4.0f / 8.0f);
}

TEST_F(PointTestsTest, CoverModeOneReadsTheAreaBoundary) {
    AreaHandle handle;
    Transform frame;
    Transform::InitIdentity(&frame);
    ASSERT_TRUE(AreaPool::Add(GetAreaPool(), 7, frame, &handle));
    // The area reaches 10 each way from the origin, so from (8, 0, 0) the face at +x is 2 away
    // while those along y and z are 10 away.
    AreaPool::Edit(GetAreaPool(), handle)->halfExtents = {10, 10, 10, 0};
    snapshot_.area = handle;
    Candidate(1, 0, {8, 0, 0, 1});   // the nearest boundary lies along +x, 2 away
    Candidate(2, 0, {10, 0, 0, 1});  // on the boundary: no direction
    SetCover(1, 0b00000100, 0, 0);   // quadrant 1 level 1
    SetCover(2, 0xff, 0, 0);
    const Cover cover{{}, {0.0f, 1.0f, 2.0f, 4.0f},    {1.0f, 0.0f, 0.0f}, 0.05f,
                      1,  Line(0.0f, 1.0f, 4.0f, 0.0f)};
    // 1 / 4 x curve(2) = 0.25 x 0.5.
    EXPECT_EQ(Run(&PointTest35FE, &cover.header), (std::vector<float>{0.125f, 0.05f}));
}

TEST_F(PointTestsTest, CoverDirectionsAreDrawnAlongWhatTheModeLooksToward) {
    DebugDraw::Reset();
    Candidate(1, 0, {0, 0, 0, 1});
    Candidate(2, 0, {10, 0, 4, 1});
    // No cover data is set in this test, because the drawing depends on positions and the mode
    // alone.
    Cover cover{{}, {0.0f, 1.0f, 2.0f, 4.0f}, {1.0f, 0.0f, 0.0f}, 0.05f, 0, {}};
    DrawCoverDirections(set_.get(), &cover.header, &snapshot_);
    EXPECT_EQ(DebugDraw::LineCount(), 0u) << "mode 0 without a target point";

    SetReference(0, {10, 0, 0, 1});
    DrawCoverDirections(set_.get(), &cover.header, &snapshot_);
    // Stops the test if a line is missing, since LineAt is called for both of them next.
    ASSERT_EQ(DebugDraw::LineCount(), 2u);
    const DebugLine toward = DebugDraw::LineAt(0);
    EXPECT_EQ(toward.colour, 0xff007fffu);
    EXPECT_FLOAT_EQ(toward.from.x, 0.0f);
    EXPECT_GT(toward.from.y, 0.0f) << "raised above the standing position";
    EXPECT_FLOAT_EQ(toward.to.y, toward.from.y);
    EXPECT_GT(toward.to.x, toward.from.x) << "toward the target along +x";
    EXPECT_FLOAT_EQ(toward.to.z, toward.from.z);
    const DebugLine second = DebugDraw::LineAt(1);
    EXPECT_FLOAT_EQ(second.from.x, 10.0f);
    EXPECT_LT(second.to.z, second.from.z) << "from (10, 0, 4) toward (10, 0, 0)";
    // Each line runs along a single axis, the first along x and the second along z, so one
    // component of each is its whole length and the two can be compared.
    EXPECT_FLOAT_EQ(second.to.z - second.from.z, -(toward.to.x - toward.from.x)) << "one length for all";

    // Mode 1: the boundary direction; a candidate on the boundary has none.
    DebugDraw::Clear();
    AreaHandle handle;
    Transform frame;
    Transform::InitIdentity(&frame);
    ASSERT_TRUE(AreaPool::Add(GetAreaPool(), 7, frame, &handle));
    AreaPool::Edit(GetAreaPool(), handle)->halfExtents = {10, 10, 10, 0};
    snapshot_.area = handle;
    // A new set drops the two candidates of mode 0, so that the line count below speaks for points
    // 3 and 4 alone.
    set_ = std::make_unique<CandidateSet>();
    Candidate(3, 0, {8, 0, 0, 1});
    Candidate(4, 0, {10, 0, 0, 1});
    cover.mode = 1;
    DrawCoverDirections(set_.get(), &cover.header, &snapshot_);
    ASSERT_EQ(DebugDraw::LineCount(), 1u);
    EXPECT_FLOAT_EQ(DebugDraw::LineAt(0).from.x, 8.0f);
    EXPECT_GT(DebugDraw::LineAt(0).to.x, 8.0f) << "toward the nearest boundary along +x";

    DebugDraw::Clear();
    cover.mode = 2;
    DrawCoverDirections(set_.get(), &cover.header, &snapshot_);
    EXPECT_EQ(DebugDraw::LineCount(), 0u) << "another mode draws nothing";
    DebugDraw::Reset();
}

TEST_F(PointTestsTest, UseValueChoosesByKindAndFlags) {
    Candidate(1, 5, {});
    Candidate(2, 7, {});
    Candidate(3, 2, {});
    // The two values differ and lie within the 0 to 100 of the identity curve, so a score of 20 or
    // 40 tells which of them was read.
    snapshot_.valueV1 = 20.0f;
    snapshot_.valueV2 = 40.0f;
    struct Case {
        uint8_t f1;
        uint8_t f2;
        std::vector<float> expected;
    };
    // Kind 5 reads valueV1 whenever f2 is set. Kind 7 reads valueV2 with f1 alone and valueV1 with
    // both flags. With neither flag both kinds get the default, and kind 2 scores 1.0 throughout.
    const Case cases[] = {
        {1, 0, {1.0f, 40.0f, 1.0f}},
        {1, 1, {20.0f, 20.0f, 1.0f}},
        {0, 0, {kD, kD, 1.0f}},
        {0, 1, {20.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.f1) << int(c.f2));
        const UseValue params{{}, Identity(), c.f1, c.f2};
        EXPECT_EQ(Run(&PointTestCA29, &params.header), c.expected);
    }
}

TEST_F(PointTestsTest, TheNeutralTestKeepsEarlierScoresAndThePathTestNeedsAnOrigin) {
    Candidate(1, 0, {0, 0, 0, 1});
    Candidate(2, 0, {20, 0, 0, 1});
    Candidate(3, 0, {-20, 0, 0, 1});
    // Three different scores, none of them the default 0.3, show that the neutral function writes
    // nothing at all, neither a constant nor the default.
    set_->candidates[0].score = 0.25f;
    set_->candidates[1].score = 0.5f;
    set_->candidates[2].score = 0.75f;
    EXPECT_EQ(Run(&PointTest7397, nullptr), (std::vector<float>{0.25f, 0.5f, 0.75f}));
    // Candidate 1 has no origin; 2's straight path crosses the zone at (10, 0, 0); 3's does not.
    SphereVolume zone;
    SphereVolume::Init(&zone, Vec4{10, 0, 0, 1}, Quat{}, kNeverTime, nullptr, 0);
    SphereVolumeSet::Add(GetSphereVolumeSet(), zone, 0);
    // An origin counts only with its flag set. Candidate 1 stays without one and scores 0.0, the
    // same as a path that crosses the zone.
    set_->candidates[1].hasOrigin = 1;
    set_->candidates[1].origin.position = {0, 0, 0, 1};
    set_->candidates[2].hasOrigin = 1;
    set_->candidates[2].origin.position = {0, 0, 0, 1};
    EXPECT_EQ(Run(&PointTest7F92, nullptr), (std::vector<float>{0.0f, 0.0f, 1.0f}));
}

// One hand-computed case per test: the candidates and the snapshot arranged so that each
// scoring path the test has gives a value no other path gives.
TEST_F(PointTestsTest, EachTestScoresItsCandidates) {
    struct Case {
        const char* name;
        std::function<std::vector<float>()> run;
        std::vector<float> expected;
    };
    // Clears what nearly every case fills: the set, the point table and the snapshot, whose
    // default score must be set again. The point statuses and the clock carry over from case to
    // case, so a case that depends on a written status or a time sets it itself.
    const auto fresh = [this] {
        CandidateSet::Clear(set_.get());
        PointTable::Reset(GetPointTable());
        snapshot_ = CharacterSnapshot{};
        snapshot_.defaultScore = kD;
    };
    const Case cases[] = {
        {"6CEB: the candidate's lead over the target along the facing",
         [&] {
             Candidate(1, 0, {0, 0, 7, 1});
             snapshot_.scoringFlags = CharacterSnapshot::kTargetRelativeTests;
             SetReference(0, {0, 0, 4, 1});
             // This is an identity curve that also covers negative values. The candidate at z = 7
             // leads the target at z = 4 by 3 along the default facing +z, hence 3.0.
             const OneCurve p{{}, Line(-10, -10, 10, 10)};
             return Run(&PointTest6CEB, &p.header);
         },
         {3.0f}},
        {"2496: other kinds, no object, and facing the object's direction",
         [&] {
             Candidate(1, 3, {});
             Candidate(2, 0, {});
             Candidate(3, 0, {});
             Entry(3)->objectId = 9;
             Entry(3)->hasDirection = 1;
             Entry(3)->direction = {0, 0, -1, 0};
             PointObjects::Add(PointObject{9, {}, 0, 1});
             // The curve is x + 1 between -1 and 1, so the 2.0 expected of point 3 means its
             // direction and the object's facing gave the full 1.
             const OneCurve p{{}, Line(-1, 0, 1, 2)};
             return Run(&PointTest2496, &p.header);
         },
         {1.0f, 0.0f, 2.0f}},
        {"058C: the decoded condition passes or fails each point's data",
         [&] {
             Candidate(1, 0, {});
             Candidate(2, 0, {});
             Entry(1)->data.key = 0x35;
             Entry(2)->data.key = 0x30;
             // The upper half of the id is a mask and the lower half the value wanted: 0x35 & 0x0f
             // is 5 and passes with 0.9, while 0x30 & 0x0f is 0 and fails with 0.2.
             const DataTest p{{}, (uint64_t{0x0f} << 32) | 0x05, 0.9f, 0.2f};
             return Run(&PointTest058C, &p.header);
         },
         {0.9f, 0.2f}},
        {"0998: the age since last use, never used counts as old",
         [&] {
             Candidate(1, 0, {});
             Candidate(2, 0, {});
             clock_->time = SecondsToTime(100);
             PointStatus used{};
             used.lastUse = SecondsToTime(70);
             PointStatusTable::Write(GetPointStatusTable(), 1, used);
             // Point 1 was last used at 70 s and the clock stands at 100 s, so its age is 30 and
             // the curve gives 30 / 60 = 0.5. Point 2 has no use on record and gets the curve's
             // end value 1.0.
             const Age p{{}, Line(0, 0, 60, 1), {}, 0.0f};
             return Run(&PointTest0998, &p.header);
         },
         {0.5f, 1.0f}},
        {"CB8B: the path measure against the threshold, else the floor",
         [&] {
             // Static because the snapshot still points at the path after this lambda has
             // returned; the statics in the other cases serve the same end for snapshots, handles
             // and registries.
             static NavPath path;
             path.count = 3;
             path.points[0] = {0, 0, 0, 1};
             path.points[1] = {5, 0, 0, 1};
             path.points[2] = {10, 0, 0, 1};
             snapshot_.path = &path;
             snapshot_.capabilityFlags = CharacterSnapshot::kPathMeasureTest;
             Candidate(1, 0, {9, 0, 0, 1});
             Candidate(2, 0, {1, 0, 0, 1});
             // The path runs 10 along x and the candidates lie at 9 and at 1, on either side of
             // the threshold 6.
             const Threshold p{{}, 6.0f, 0.6f};
             return Run(&PointTestCB8B, &p.header);
         },
         {1.0f, 0.6f}},
        {"D867: inside the region 0, outside the distance to it",
         [&] {
             static ZoneObject region{{0, 0, 0, 1}, 5.0f, {}};
             snapshot_.regionObject = &region;
             Candidate(1, 0, {1, 0, 0, 1});
             Candidate(2, 0, {8, 0, 0, 1});
             // The region is 5 in radius: the candidate at 1 is inside and gives 0, the one at 8
             // is 8 - 5 = 3 outside, and the identity curve hands both back.
             const OneCurve p{{}, Identity()};
             return Run(&PointTestD867, &p.header);
         },
         {0.0f, 3.0f}},
        {"40A6: the agent projects the point or the floor",
         [&] {
             static NavRegion region{{-5, -1, -5, 0}, {5, 1, 5, 0}, nullptr, NavRegions::kAllObjects};
             static NavigationAgent agent;
             agent.walkable[0] = &region;
             agent.walkableCount = 1;
             snapshot_.navAgent = &agent;
             Candidate(1, 0, {1, 0, 1, 1});
             Candidate(2, 0, {20, 0, 0, 1});
             // The walkable box ends at x = 5, so the candidate at 20 cannot be projected. It gets
             // the snapshot's default 0.3 here, not the row's lower 0.1.
             const PassFloor p{{}, 0.9f, 0.1f};
             return Run(&PointTest40A6, &p.header);
         },
         {0.9f, kD}},
        {"E20B: nearer to the target than the querier's clamped reach",
         [&] {
             snapshot_.transform.position = {0, 0, 0, 1};
             SetReference(0, {10, 0, 0, 1});
             snapshot_.radiusR1 = 4.0f;
             Candidate(1, 0, {8, 0, 0, 1});
             Candidate(2, 0, {3, 0, 0, 1});
             // Candidate 1 is 2 from the target and candidate 2 is 7. The reach, drawn from the
             // querier's distance of 10 and the radius 4, lies between them, so the first gets 0.4
             // and the second 1.0.
             const Proximity p{{}, 0.4f, 0, 1};
             return Run(&PointTestE20B, &p.header);
         },
         {0.4f, 1.0f}},
        {"E20B: a score of exactly 0 is kept, not the default",
         [&] {
             snapshot_.transform.position = {0, 0, 0, 1};
             SetReference(0, {10, 0, 0, 1});
             snapshot_.radiusR1 = 4.0f;
             Candidate(1, 0, {8, 0, 0, 1});
             Candidate(2, 0, {3, 0, 0, 1});
             // The same scene with a row score of 0: a function that took 0 for unset would give
             // the default 0.3 instead.
             const Proximity p{{}, 0.0f, 0, 1};
             return Run(&PointTestE20B, &p.header);
         },
         {0.0f, 1.0f}},
        {"75B4: inside the nearest volume with the record flag",
         [&] {
             SphereVolume volume;
             SphereVolume::Init(&volume, {0, 0, 0, 3}, Quat{}, kNeverTime, nullptr, 0);
             SphereVolumeSet::Add(GetGlobalVolumeOwner(), volume, 0);
             Candidate(1, 0, {1, 0, 0, 1});
             Candidate(2, 0, {1, 0, 0, 1});
             // Both conditions are needed for the 0.0: point 2 stands at the same place without
             // the flag, and point 3 has the flag but stands outside.
             Entry(1)->record.flag = 1;
             Candidate(3, 0, {9, 0, 0, 1});
             Entry(3)->record.flag = 1;
             return Run(&PointTest75B4, nullptr);
         },
         {0.0f, 1.0f, 1.0f}},
        {"DDDD: kind-7 points need their status flag",
         [&] {
             Candidate(1, 7, {});
             Candidate(2, 7, {});
             Candidate(3, 4, {});
             PointStatus status{};
             status.status = 1;
             PointStatusTable::Write(GetPointStatusTable(), 1, status);
             // Point 2 has a status entry too, but with the flag clear, so it is the flag and not
             // the entry that decides.
             PointStatusTable::Write(GetPointStatusTable(), 2, PointStatus{});
             return Run(&PointTestDDDD, nullptr);
         },
         {1.0f, kD, 1.0f}},
        {"FE0F: kinds 5 and 7 must be in the collection under tag 7",
         [&] {
             snapshot_.keyedCollectionKey = 0x77;
             KeyedCollection* collection = KeyedCollections::Open(0x77, true);
             KeyedCollection::Add(collection, 100, 7);
             // This id is in the collection under another tag, so point 2 fails with 0.0: being
             // present is not enough.
             KeyedCollection::Add(collection, 200, 3);
             Candidate(1, 5, {});
             Entry(1)->record.id = 100;
             Candidate(2, 7, {});
             Entry(2)->record.id = 200;
             Candidate(3, 1, {});
             return Run(&PointTestFE0F, nullptr);
         },
         {1.0f, 0.0f, 1.0f}},
        {"8FF5: the record flag or the floor",
         [&] {
             Candidate(1, 0, {});
             Entry(1)->record.flag = 1;
             Candidate(2, 0, {});
             const Floor p{{}, 0.5f};
             return Run(&PointTest8FF5, &p.header);
         },
         {1.0f, 0.5f}},
        {"63AD: distance to the zone, scaled inside",
         [&] {
             static ZoneObject zone{{0, 0, 0, 1}, 5.0f, {}};
             Zones::Register(3, &zone);
             snapshot_.zone = ZoneRef{3};
             snapshot_.transform.position = {20, 0, 0, 1};
             Candidate(1, 0, {8, 0, 0, 1});
             Candidate(2, 0, {4, 0, 0, 1});
             // The distances are measured from the zone's edge: 8 - 5 = 3 outside and 4 - 5 = -1
             // inside, so the curve has to reach below zero.
             const OneCurve p{{}, Line(-10, -10, 10, 10)};
             return Run(&PointTest63AD, &p.header);
         },
         {3.0f, -1.0f}},
        {"0D6D: distance to point 11 over the radius",
         [&] {
             SetReference(11, {0, 0, 0, 1});
             snapshot_.radiusR = 2.0f;
             Candidate(1, 0, {6, 0, 0, 1});
             Candidate(2, 0, {0, 0, 0, 1});
             // The distance 6 over the radius 2 is 3, and the curve adds 1 to give 4.0; at the
             // point itself the distance is 0 and the curve gives 1.0.
             const OneCurve p{{}, Line(0, 1, 10, 11)};
             return Run(&PointTest0D6D, &p.header);
         },
         {4.0f, 1.0f}},
        {"7381: the tracked zone's measure on the inside or outside curve",
         [&] {
             static WorldEntity tracked;
             static ZoneObject zone{{0, 0, 0, 1}, 5.0f, {0, 2, 0, 0}};
             Zones::Register(4, &zone);
             snapshot_.tracked = TrackedZoneRef{Bind(&tracked, 41), 4};
             snapshot_.trackedValue = 1;
             Candidate(1, 0, {1, 0, 0, 1});
             Candidate(2, 0, {9, 0, 0, 1});
             const ThreeCurves p{{}, {}, Line(0, 0, 10, 10), Line(0, 0, 10, 20)};
             return Run(&PointTest7381, &p.header);
         },
         {2.0f, 4.0f}},
        {"C1B3: distance to the target past the clamped approach",
         [&] {
             snapshot_.transform.position = {0, 0, 0, 1};
             SetReference(0, {10, 0, 0, 1});
             snapshot_.maxApproachDistance = 3.0f;
             Candidate(1, 0, {4, 0, 0, 1});
             // The candidate at 4 is 6 from the target, and the approach distance of 3 is taken
             // off, which leaves 3.0.
             const OneCurve p{{}, Line(-10, -10, 10, 10)};
             return Run(&PointTestC1B3, &p.header);
         },
         {3.0f}},
        {"26B4: inside the variant's zone rings",
         [&] {
             static CharacterVariantCSnapshot variant;
             variant.zoneSet = 1;
             variant.zoneMinRadius = 2.0f;
             variant.zoneMaxRadius = 6.0f;
             variant.zoneCentre = {0, 0, 0, 1};
             Candidate(1, 0, {4, 0, 0, 1});
             Candidate(2, 0, {1, 0, 0, 1});
             Candidate(3, 0, {7, 0, 0, 1});
             const Fail p{{}, 0.2f};
             // Called directly because Run would pass snapshot_, a plain snapshot that fails this
             // function's gate. The candidates lie at 4, 1 and 7 from the centre, against a ring
             // from 2 to 6.
             PointTest26B4(&p.header, &variant, set_.get(), 0);
             return std::vector<float>{set_->candidates[0].score, set_->candidates[1].score,
                                       set_->candidates[2].score};
         },
         {1.0f, 0.2f, 0.2f}},
        {"41D7 and 4129: the object's facing and offset along the heading",
         [&] {
             snapshot_.headingFlags = CharacterSnapshot::kHeadingValid;
             snapshot_.behaviourFlags = CharacterSnapshot::kHeadingTests;
             snapshot_.heading = {0, 0, 1, 0};
             SetReference(13, {0, 0, 0, 1});
             PointObjects::Add(PointObject{9, {{0, 0, 3, 1}, {}}, 0, 1});
             Candidate(1, 0, {1, 0, 0, 1});
             Entry(1)->objectId = 9;
             Candidate(2, 0, {1, 0, 0, 1});
             const CurveRadius facing{{}, Line(-1, 0, 1, 4), 5.0f};
             const OneCurve offset{{}, Line(-10, -10, 10, 10)};
             // The object faces along the heading, so the argument is 1 and the curve gives 4.0;
             // point 2 has no object and scores 1.0.
             std::vector<float> scores = Run(&PointTest41D7, &facing.header);
             // The object stands 3 along the heading from reference point 13, hence 3.0, and the
             // point without an object gives 0.0. These two scores go after the two of the first
             // function.
             const std::vector<float> second = Run(&PointTest4129, &offset.header);
             scores.insert(scores.end(), second.begin(), second.end());
             return scores;
         },
         {4.0f, 1.0f, 3.0f, 0.0f}},
        {"BA5E: ahead of the querier, inside the cone and the reach",
         [&] {
             // Facing -z so the negated facing axis looks along +z, toward the target.
             snapshot_.rotation = Quat{0, 1, 0, 0};
             snapshot_.scoringFlags = CharacterSnapshot::kTargetRelativeTests;
             snapshot_.transform.position = {0, 0, 0, 1};
             snapshot_.lookPoint = {-1, 0, 1, 1};  // to the querier's negated side axis (+x flipped)
             SetReference(0, {0, 0, 10, 1});
             Candidate(1, 0, {-2, 0, 6, 1});  // the look side, 6 along, 2 across
             Candidate(2, 0, {2, 0, 6, 1});   // the other side
             // With identity curves the score shows the measures themselves: 6 along times 2
             // across is 12. Candidate 2 mirrors the first on the side away from the look point
             // and gets the default.
             const TwoCurves p{{}, Identity(), Identity()};
             return Run(&PointTestBA5E, &p.header);
         },
         {12.0f, kD}},
        {"BA5E: the same scene with only the first curve gives the fallback",
         [&] {
             snapshot_.rotation = Quat{0, 1, 0, 0};
             snapshot_.scoringFlags = CharacterSnapshot::kTargetRelativeTests;
             snapshot_.transform.position = {0, 0, 0, 1};
             snapshot_.lookPoint = {-1, 0, 1, 1};
             SetReference(0, {0, 0, 10, 1});
             Candidate(1, 0, {-2, 0, 6, 1});
             // The second curve is left empty. The position is the one that scored 12.0 above, so
             // the default can come only from the missing curve.
             const TwoCurves p{{}, Identity(), {}};
             return Run(&PointTestBA5E, &p.header);
         },
         {kD}},
        {"BA5E: the same scene without target-relative tests gives the fallback",
         [&] {
             snapshot_.rotation = Quat{0, 1, 0, 0};
             snapshot_.transform.position = {0, 0, 0, 1};
             snapshot_.lookPoint = {-1, 0, 1, 1};
             SetReference(0, {0, 0, 10, 1});
             Candidate(1, 0, {-2, 0, 6, 1});
             const TwoCurves p{{}, Identity(), Identity()};
             return Run(&PointTestBA5E, &p.header);
         },
         {kD}},
        {"0834: the angle off the boundary ray to point 11",
         [&] {
             AreaHandle handle;
             Transform frame;
             Transform::InitIdentity(&frame);
             AreaPool::Add(GetAreaPool(), 5, frame, &handle);
             AreaPool::Edit(GetAreaPool(), handle)->halfExtents = {10, 10, 10, 0};
             snapshot_.area = handle;
             // The target's position does not enter the expected angle, but the function gives its
             // fallback unless this point is set.
             SetReference(0, {});
             // Seen from the candidate this point lies at (1, 0, 1), which is 45 degrees off +x,
             // and the identity curve returns the angle in degrees.
             SetReference(11, {9, 0, 1, 1});  // 1 off the ray from (8, 0, 0) along +x
             Candidate(1, 0, {8, 0, 0, 1});
             const BoundaryAngle p{{}, 0.0f, 10.0f, Identity()};
             return Run(&PointTest0834, &p.header);
         },
         {45.0f}},
        {"EB5B: the age of the latest matching log record",
         [&] {
             AreaHandle handle;
             Transform frame;
             Transform::InitIdentity(&frame);
             AreaPool::Add(GetAreaPool(), 6, frame, &handle);
             AreaPool::Edit(GetAreaPool(), handle)->halfExtents = {10, 10, 10, 0};
             snapshot_.area = handle;
             static auto* log = new AreaRecordLog{};
             // Ring order decides: the record before the log's start time does not replace.
             AreaRecordLog::Append(log, 6, {{8, 0, 0, 1}, {1, 0, 0, 0}, SecondsToTime(40)});
             AreaRecordLog::Append(log, 6, {{8, 0, 0, 1}, {1, 0, 0, 0}, SecondsToTime(10)});
             // This record is the newest but points away from candidate 1's boundary direction, so
             // it must not match: using it would give an age of 50 - 45 = 5, while the record at
             // 40 s gives the expected 10.
             AreaRecordLog::Append(log, 6, {{8, 0, 0, 1}, {-1, 0, 0, 0}, SecondsToTime(45)});
             snapshot_.areaLog = log;
             snapshot_.areaLogStart = SecondsToTime(20);
             clock_->time = SecondsToTime(50);
             // Without an owner record the function gives every candidate the default, as the gate
             // cases show.
             set_->ownerRecord = &snapshot_;
             Candidate(1, 0, {8, 0, 0, 1});   // boundary along +x
             Candidate(2, 0, {-8, 0, 0, 1});  // boundary along -x, the log records too far
             const OneCurve p{{}, Identity()};
             return Run(&PointTestEB5B, &p.header);
         },
         {10.0f, 1.0f}},
        {"715B: near the approach point toward the linked character",
         [&] {
             static WorldEntity linked;
             static AttachedStateB linkedState;
             linked.attachedState = &linkedState;
             linked.transform.position = {10, 0, 0, 1};
             snapshot_.linkedEntity = Bind(&linked, 42);
             snapshot_.linkedFlag = 1;
             snapshot_.maxApproachDistance = 2.0f;
             snapshot_.radiusR715 = 2.0f;
             // The gate asks for reference point 7 to be set; its position plays no part in the
             // expected scores.
             SetReference(7, {});
             // The approach point lies 2 short of the linked character, at x = 8. This candidate
             // is 0.5 from it, within radiusR715 of 2, while the next one at x = 5 is 3 away and
             // gets the default.
             Candidate(1, 0, {8.5f, 0, 0, 1});
             Candidate(2, 0, {5, 0, 0, 1});
             return Run(&PointTest715B, nullptr);
         },
         {1.0f, kD}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        const std::vector<float> scores = c.run();
        // The sizes must agree before the loop below indexes both vectors with one counter.
        ASSERT_EQ(scores.size(), c.expected.size());
        for (size_t i = 0; i < scores.size(); ++i) EXPECT_NEAR(scores[i], c.expected[i], 1e-4f) << i;
        // These registries are outside what fresh clears, so they are emptied here, once the
        // scores have been copied out; otherwise one case's zones, areas, objects or volumes would
        // reach the next.
        Zones::Reset();
        GetAreaPool()->occupancy = 0;
        PointObjects::Reset();
        KeyedCollections::Reset();
        GetGlobalVolumeOwner()->count = 0;
    }
}

}  // namespace
