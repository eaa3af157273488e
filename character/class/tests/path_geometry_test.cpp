/*
 * Checks walking, trimming and measuring of point paths, whether a path meets a registered zone,
 * and whether the local player counts as inside an object's outline. Several path tests share one
 * bent path of length seven, so the expected points can be worked out by hand. A cursor is tied to
 * a path by Init, moved by Advance and then read through its getters. The zone set, the local
 * player record and the outline descriptions live outside the tests, so the tests that change them
 * also clear them.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/class/path_geometry.h"
#include "engine/core/assert.h"
#include "engine/core/game_time.h"
#include "engine/platform/session.h"
#include "engine/spatial/outline_object.h"
#include "options/sphere_volumes.h"

namespace {

// Three units along x, then four along z: seven in all.
PointPath Bent() {
    PointPath path;
    PointPath::Add(&path, Vec4{0, 0, 0, 1});
    PointPath::Add(&path, Vec4{3, 0, 0, 1});
    PointPath::Add(&path, Vec4{3, 0, 4, 1});
    return path;
}

// The same number in all four lanes, the form in which Advance and TrimPathEndForward take a
// distance. Distances come back as vectors too, and the tests read lane x.
Vec4 At(float d) {
    return Vec4{d, d, d, d};
}

TEST(PathCursor, WalksByDistanceAndFinishesAtTheLastPointWithTheWholeLength) {
    struct Case {
        float distance;
        float travelled;
        Vec4 position;
        int32_t index;
        bool finished;
    } cases[] = {
        {1.0f, 1.0f, {1, 0, 0, 1}, 0, false},
        {3.0f, 3.0f, {3, 0, 0, 1}, 0, false},  // the end of the first segment, still on it
        {4.0f, 4.0f, {3, 0, 1, 1}, 1, false},
        {7.0f, 7.0f, {3, 0, 4, 1}, 2, true},
        {20.0f, 7.0f, {3, 0, 4, 1}, 2, true},
    };
    const PointPath path = Bent();
    // Distance 4 uses up the 3 units of the first segment and leaves 1 for the second, which gives
    // (3, 0, 1) and index 1. Distance 20 stops at 7 with nothing remaining. Once finished, the
    // index is 2, that of the last point.
    for (const Case& c : cases) {
        PathCursor cursor;
        PathCursor::Init(&cursor, &path);
        PathCursor::Advance(&cursor, At(c.distance));
        Vec4 v;
        EXPECT_FLOAT_EQ(PathCursor::GetTravelled(&cursor, &v)->x, c.travelled) << c.distance;
        EXPECT_FLOAT_EQ(PathCursor::GetRemaining(&cursor, &v)->x, 7.0f - c.travelled) << c.distance;
        PathCursor::GetPosition(&cursor, &v);
        EXPECT_NEAR(Distance3(v, c.position), 0.0f, 1e-3f) << c.distance;
        EXPECT_EQ(PathCursor::GetSegmentIndex(&cursor), c.index) << c.distance;
        EXPECT_EQ(PathCursor::IsFinished(&cursor) != 0, c.finished) << c.distance;
    }
    PathCursor stepped;
    PathCursor::Init(&stepped, &path);
    PathCursor::Advance(&stepped, At(2.5f));
    // The first step ends 0.5 short of the corner, so this one has to cross it: 0.5 finishes the
    // first segment and 1.0 carries on along z.
    PathCursor::Advance(&stepped, At(1.5f));
    Vec4 v;
    EXPECT_NEAR(Distance3(*PathCursor::GetPosition(&stepped, &v), Vec4{3, 0, 1, 1}), 0.0f, 1e-3f)
        << "two steps walk as one";
    // Counted from the start of the current segment: 1.0 here, while the whole distance walked is
    // 4.0.
    EXPECT_FLOAT_EQ(PathCursor::GetSegmentTravelled(&stepped, &v)->x, 1.0f);
}

TEST(PathCursor, ATwoPointPathIsWalkable) {
    PointPath path;
    PointPath::Add(&path, Vec4{0, 0, 0, 1});
    PointPath::Add(&path, Vec4{0, 0, 2, 1});
    PathCursor cursor;
    PathCursor::Init(&cursor, &path);
    EXPECT_EQ(PathCursor::IsFinished(&cursor), 0);
    PathCursor::Advance(&cursor, At(0.5f));
    Vec4 v;
    EXPECT_EQ(*PathCursor::GetPosition(&cursor, &v), (Vec4{0, 0, 0.5f, 1}));
}

TEST(PathCursor, OnePointIsValidAndFinishedAndNoPointsIsNeither) {
    PointPath one;
    PointPath::Add(&one, Vec4{5, 0, 5, 1});
    PathCursor cursor;
    PathCursor::Init(&cursor, &one);
    EXPECT_EQ(PathCursor::IsValid(&cursor), 1);
    EXPECT_EQ(PathCursor::IsFinished(&cursor), 1);
    PathCursor::Advance(&cursor, At(3.0f));
    Vec4 v;
    EXPECT_EQ(*PathCursor::GetPosition(&cursor, &v), (Vec4{5, 0, 5, 1}));
    PointPath none;
    // The cursor is used again on purpose: Init has to replace what it held for the one-point
    // path, or the empty path would still read as valid.
    PathCursor::Init(&cursor, &none);
    EXPECT_EQ(PathCursor::IsValid(&cursor), 0);
    PointPath filling = Bent();
    // All three points are present, so the value of ready alone makes the cursor finished. A value
    // of 1 marks a path that cannot be used yet.
    filling.ready = 1;
    PathCursor::Init(&cursor, &filling);
    EXPECT_EQ(PathCursor::IsFinished(&cursor), 1) << "a path still filling cannot be walked";
}

// The answer is the index of the last point left, one less than the count in each row. Cutting 4
// removes exactly the second segment and leaves the corner as the end, without a doubled point.
// Cutting 5 takes 1 more from the first segment, so the end moves from x = 3 to x = 2.
TEST(PathGeometry, TrimmingCutsTheEndAndMoreThanTheLengthLeavesOnePoint) {
    struct Case {
        float cut;
        int32_t answer;
        int32_t count;
        Vec4 end;
    } cases[] = {
        {2.0f, 2, 3, {3, 0, 2, 1}},
        {4.0f, 1, 2, {3, 0, 0, 1}},
        {5.0f, 1, 2, {2, 0, 0, 1}},
        {10.0f, 0, 1, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        PointPath path = Bent();
        EXPECT_EQ(TrimPathEndForward(&path, At(c.cut)), c.answer) << c.cut;
        // Stops the test on a wrong count, because the next line uses the count to index the last
        // point.
        ASSERT_EQ(path.count, c.count) << c.cut;
        EXPECT_NEAR(Distance3(PointPath::GetPoint(&path, path.count - 1), c.end), 0.0f, 1e-3f) << c.cut;
    }
}

TEST(PathGeometry, DirectionsAndPointsAtADistance) {
    const PointPath path = Bent();
    Vec4 v;
    ASSERT_TRUE(GetPathStartDirection(&path, &v));
    EXPECT_NEAR(v.x, 1.0f, 1e-3f);
    ASSERT_TRUE(GetPathEndDirection(&path, &v));
    EXPECT_NEAR(v.z, 1.0f, 1e-3f);
    ASSERT_TRUE(GetPathPointAtDistance(&path, 5.0f, &v));
    EXPECT_EQ(v, (Vec4{3, 0, 2, 1}));
    ASSERT_TRUE(GetPathPointAtDistance(&path, 100.0f, &v));
    EXPECT_EQ(v, (Vec4{3, 0, 4, 1})) << "beyond the end: the last point";

    PointPath one;
    PointPath::Add(&one, Vec4{5, 0, 5, 1});
    ASSERT_TRUE(GetPathPointAtDistance(&one, 2.0f, &v));
    EXPECT_EQ(v, (Vec4{5, 0, 5, 1}));
    EXPECT_FALSE(GetPathStartDirection(&one, &v));
    EXPECT_FALSE(GetPathEndDirection(&one, &v));
    // The vector still held (5, 0, 5, 1) from the point lookup, so this shows that a failed
    // direction call overwrites its output and does not leave the old value there.
    EXPECT_EQ(v, Vec4{});
    PointPath none;
    EXPECT_FALSE(GetPathPointAtDistance(&none, 0.0f, &v));
}

TEST(PathGeometry, APathMeetsAZoneWhoseCentreLiesWithinItsRadiusInThePathsFrame) {
    SphereVolumeSet::Clear(GetSphereVolumeSet());
    PointPath path;
    PointPath::Add(&path, Vec4{0, 0, 0, 1});
    PointPath::Add(&path, Vec4{10, 0, 0, 1});
    Transform frame;
    Transform::InitIdentity(&frame);
    // The path's points are local to this frame: in the world it runs from (0, 0, 5) to (10, 0,
    // 5).
    frame.position = Vec4{0, 0, 5, 1};
    EXPECT_FALSE(IsWithinAnyRegisteredZone(&path, frame)) << "no zones";
    SphereVolume zone;
    SphereVolume::Init(&zone, Vec4{5, 0, 0, 1}, Quat{}, kNeverTime, nullptr, 0);
    SphereVolumeSet::Add(GetSphereVolumeSet(), zone, 0);
    EXPECT_FALSE(IsWithinAnyRegisteredZone(&path, frame)) << "five away in the path's frame";
    // This centre is (5, 0, 0) in the path's frame, right on the path. The first zone stays
    // registered, but it has just been shown not to match, so the new one decides the answer.
    SphereVolume::Init(&zone, Vec4{5, 0, 5, 1}, Quat{}, kNeverTime, nullptr, 0);
    SphereVolumeSet::Add(GetSphereVolumeSet(), zone, 0);
    EXPECT_TRUE(IsWithinAnyRegisteredZone(&path, frame));
    path.ready = 1;
    EXPECT_FALSE(IsWithinAnyRegisteredZone(&path, frame)) << "not ready";
    SphereVolumeSet::Clear(GetSphereVolumeSet());
}

// An object at the origin facing +z: one part, so the small outline, from three units behind
// it to an arc 1.7 ahead of it on -z, 0.6 to either side.
class OutlineTest : public ::testing::Test {
protected:
    // The starting state passes the outline test: the character has the required flag and the
    // player stands inside. The character is placed 20 units away so that it counts as far; the
    // last test moves it close.
    void SetUp() override {
        Transform::InitIdentity(&object_.transform);
        Transform::InitIdentity(&character_.transform);
        character_.transform.position = Vec4{0, 0, -20, 1};
        character_.worldFlags = Character::kPlayerTeamFlag;
        SetLocalPlayerRecord(&player_);
        Stand(Vec4{0, 0, 1, 1});
    }
    // The record is a member of the fixture, so the global pointer to it must be cleared before
    // the fixture goes. Reset drops any outline a test described.
    void TearDown() override {
        SetLocalPlayerRecord(nullptr);
        OutlineObject::Reset();
    }
    // Setting both points alike makes the way between them a single spot, so near and far
    // characters test the same place.
    void Stand(const Vec4& at) { player_.position = player_.markerPoint = at; }
    bool Inside(bool wide = false) {
        return Character::IsWithinObjectOutline(&character_, &object_, wide, nullptr);
    }

    ScopedAssertThrow assertThrow_;
    WorldEntity object_;
    Character character_;
    LocalPlayerRecord player_{};
};

TEST_F(OutlineTest, ThePlayerInsideTheOutlinePassesAndOutsideItFails) {
    Transform out;
    EXPECT_TRUE(Character::IsWithinObjectOutline(&character_, &object_, false, &out));
    EXPECT_EQ(out.position, player_.position) << "the player's transform handed out";
    Stand(Vec4{0, 0, -1.5f, 1});
    EXPECT_TRUE(Inside()) << "inside the arc";
    Stand(Vec4{-0.58f, 0, -0.3f, 1});
    EXPECT_TRUE(Inside()) << "just inside the side, where it meets the arc";
    Stand(Vec4{0, 0, 5, 1});
    EXPECT_FALSE(Inside());
    // Within the 0.6 half width and short of the 1.7 reach, yet outside, because the arc has
    // already narrowed at this depth.
    Stand(Vec4{0.6f, 0, -1.5f, 1});
    EXPECT_FALSE(Inside()) << "outside the arc's curve";
    // The player has not moved since the check above failed; only the object's description
    // changes.
    OutlineObject::Describe(&object_, Vec4{}, 4);
    EXPECT_TRUE(Inside()) << "the normal outline is wider";
}

TEST_F(OutlineTest, WithoutTheFlagOrAPlayerOrTooHighNothingPasses) {
    // The x and z used in this test lie inside the outline throughout, so height alone decides the
    // first three checks.
    Stand(Vec4{0, 3, 1, 1});
    EXPECT_FALSE(Inside()) << "more than 2 above the centre, though inside";
    Stand(Vec4{0, -2.5f, 1, 1});
    EXPECT_FALSE(Inside()) << "and below";
    Stand(Vec4{0, 1.5f, 1, 1});
    EXPECT_TRUE(Inside());
    character_.worldFlags = 0;
    EXPECT_FALSE(Inside()) << "only characters with the world flag test";
    character_.worldFlags = Character::kPlayerTeamFlag;
    SetLocalPlayerRecord(nullptr);
    EXPECT_FALSE(Inside()) << "no local player";
    EXPECT_FALSE(Character::IsWithinObjectOutline(&character_, nullptr, false, nullptr));
}

TEST_F(OutlineTest, AMarginAroundTheEdgeDependsOnTheWideTestAndThePlayersFlag) {
    Stand(Vec4{0.9f, 0, 1, 1});  // 0.3 outside the side
    struct Case {
        bool wide;
        uint8_t flags;
        bool passes;
    } cases[] = {
        {false, 0, false},
        {false, LocalPlayerRecord::kMarkerHeld, false},  // 0.25 halved for a small object
        {true, 0, false},                                // 0.5 halved
        {true, LocalPlayerRecord::kMarkerHeld, true},    // 1.0 halved
    };
    // The halved margins of the last three rows are 0.125, 0.25 and 0.5, and only 0.5 spans the
    // gap of 0.3.
    for (const Case& c : cases) {
        player_.markerFlags = c.flags;
        EXPECT_EQ(Inside(c.wide), c.passes) << c.wide << " " << int(c.flags);
    }
}

TEST_F(OutlineTest, ANearCharacterTestsWhereThePlayerStandsAndAFarOneTheWayToItsPoint) {
    // The player is 5 beyond the outline's end at z = 3, while its point lies inside. The two
    // rules therefore give opposite answers, and moving the character is all that switches between
    // them.
    player_.position = Vec4{0, 0, 8, 1};
    player_.markerPoint = Vec4{0, 0, 0, 1};
    EXPECT_TRUE(Inside()) << "far: the way to the point crosses the outline";
    character_.transform.position = Vec4{0, 0, -1, 1};
    EXPECT_FALSE(Inside()) << "near: the player's own place, outside";
}

}  // namespace
