/*
 * Runs the computation for one target group by calling ComputeTargetGroup directly, and checks the
 * sectors, candidates and assignments in its result. A test places a target, members and posts
 * through the fixture, may set a view frame or a spacing list, and then calls Compute, which
 * settles the world, builds a record and returns a copy of the result. Sixteen sectors ring the
 * target's ground point: sector 0 lies along +z and sector 8 along -z. Candidates hold the
 * members' directions after turning and spreading, assignments the sectors finally given. The
 * spacing list is registered outside the fixture, so TearDown has to take it out again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/actors/held_item.h"
#include "engine/core/game_time.h"
#include "engine/data/registry_entries.h"
#include "engine/platform/session.h"
#include "engine/world/vector_math.h"
#include "world/tracker/tests/group_fixture.h"
#include "world/tracker/tracker_queries.h"

namespace {

// Used mostly on dot products of unit directions. Near 1 a cosine changes slowly: an error of 1e-4
// there still allows about 0.014 radians between the two directions.
constexpr float kTolerance = 1.0e-4f;

// Steps between two sectors the shorter way round a ring of sixteen. Sectors 15 and 0 differ by
// 15, which is more than 8, so the result is 16 - 15 = 1; the largest result is 8, for opposite
// sectors. Both arguments must lie in 0 to 15.
int32_t CircularDistance(int32_t a, int32_t b) {
    const int32_t d = std::abs(a - b);
    return d > 8 ? 16 - d : d;
}

constexpr Vec4 kUp{0, 1, 0, 0};
// The ground point below a target made with Target(10, 10). Along measures from here, so a test
// that uses it has to put its target at that spot.
constexpr Vec4 kGround{10, 0, 10, 1};

// The horizontal unit direction `angle` radians round from `from` about the up axis.
Vec4 Turned(const Vec4& from, float angle) {
    Vec4 out;
    RotateAboutAxis(&out, from, kUp, angle);
    // A direction carries w = 0, so adding it to a point leaves the point's w alone.
    out.w = 0.0f;
    return out;
}

Vec4 SectorCentre(int32_t k) {
    return Turned(SectorReferenceAxis, static_cast<float>(k) * SectorAngle);
}

// The point `distance` from the ground point along `direction`, as a place to stand.
Vec4 Along(const Vec4& direction, float distance) {
    Vec4 p = kGround + direction * distance;
    p.w = 1.0f;
    return p;
}

// Fixture for computing one group without stepping the tracker's pipeline. It owns the spacing
// list that Spacing registers and removes it from the registry after each test.
class TargetGroupJobTest : public GroupFixture {
protected:
    void TearDown() override {
        // Registers null under the list's key, because the registry holds a pointer to a list
        // owned by the fixture or by a test's stack. It must go before the next test, which may
        // count on there being no list.
        NameRegistry::RegisterTagged(kSpacingListGroup, kSpacingListKey, nullptr, kKeyedFloatListTag);
        GroupFixture::TearDown();
    }
    // The list's spacing for every group size from one to four members.
    void Spacing(float g) {
        // The entry for a group of n members is at index n - 1, so filling the four entries alike
        // makes the spacing independent of the group's size.
        for (float& entry : spacing_) entry = g;
        NameRegistry::RegisterTagged(kSpacingListGroup, kSpacingListKey, &spacingList_, kKeyedFloatListTag);
    }
    // Takes a world point, of which x and z are used, so that Along and Turned can say where a
    // member stands. The defaults give a band from 1 to 4 and a placement that skips the path
    // test; pass 0 as the last argument to have paths tested.
    GroupCharacter* MemberAt(const Vec4& p, GroupCharacter* target, float nearBand = 1.0f,
                             float farBand = 4.0f, uint8_t freePlacement = 1) {
        return Member(p.x, p.z, target, nearBand, farBand, freePlacement);
    }
    // Computes the group on the calling thread and returns a copy of the result, so two results
    // can be held side by side. Settle has to run first, since a test moves characters and adds
    // posts between calls. The record lists just the members passed in: characters left over from
    // an earlier pass of a loop do not join the group, though their bands can still count towards
    // its reach.
    TargetGroupResult Compute(GroupCharacter* target, std::vector<GroupCharacter*> members,
                              uint8_t flags = 0) {
        Settle();
        TargetGroupRecord record = RecordOf(target, std::move(members), flags);
        ComputeTargetGroup(tracker_.get(), &record);
        return record.result;
    }

    // Declared before spacingList_, which keeps a pointer to this array.
    float spacing_[4] = {};
    KeyedFloatList spacingList_{4, spacing_};
};

// The job stops before it fills in any member, yet it still writes the target's handle, so a
// dropped result can be traced to its group.
TEST_F(TargetGroupJobTest, ATargetOffTheSurfaceGivesAResultTheHarvestDrops) {
    GroupCharacter* target = Target(40, 40);  // off the floor: no probe location
    GroupCharacter* member = Member(4, 4, target);
    const TargetGroupResult result = Compute(target, {member});
    EXPECT_EQ(result.valid, 0);
    EXPECT_EQ(result.target, target->GetHandle());
    EXPECT_EQ(result.memberCount, 0u);
}

TEST_F(TargetGroupJobTest, OneMemberOnOpenGroundKeepsItsOwnDirectionAndSector) {
    // The group's reach is the largest of every entity's second band, wherever it stands in the pool.
    GroupCharacter* bystander = At<GroupCharacter>(1, 1);
    // This second band ends at 2. If it were picked by its place in the pool instead of by size,
    // the sector clearances below would come from it.
    ActorSettings::Set(bystander, {{3, 0.0f, 0.0f}, {3, 0.0f, 2.0f}});
    GroupCharacter* target = Target(10, 10);
    GroupCharacter* member = Member(10, 4, target);
    const TargetGroupResult result = Compute(target, {member});
    ASSERT_EQ(result.valid, 1);
    EXPECT_EQ(result.memberCount, 1u);
    EXPECT_EQ(result.groundLocation.position, (Vec4{10, 0, 10, 1}));
    // The member stands at z = 4 and the target at z = 10, so the direction from target to member
    // is -z. With one member the group's axis is that same direction, which is why the member's
    // angle from the axis is 0.
    const Vec4 away{0, 0, -1, 0};
    EXPECT_EQ(result.candidates[0].direction, away) << "nothing is re-placed";
    EXPECT_EQ(result.axis, away);
    EXPECT_EQ(result.assignments[0].member, member->GetHandle());
    EXPECT_EQ(result.assignments[0].sector, 8);
    EXPECT_NEAR(result.assignments[0].angle, 0.0f, kTolerance);
    for (int32_t k = 0; k < 16; ++k) {
        // The sector flag bits, as these tests use them: 0x01 there is room to stand, 0x02 the
        // sector faces the group, 0x04 it is out of view, 0x08 an entity out of action takes it
        // up, 0x10 it lies in the facing cone of a target carrying an engaging item.
        const GroupSector& sector = result.sectors[k];
        EXPECT_NEAR(sector.clearance, kReach, 1.0e-3f) << k;
        EXPECT_NEAR(std::sqrt(Dot3(sector.nearPoint, sector.nearPoint)), SectorNearPointLength, 1.0e-3f) << k;
        EXPECT_EQ(sector.reachPoint, sector.direction * kReach) << k;
        EXPECT_EQ(sector.flags & 0x01, 0x01) << k;
        EXPECT_EQ(SectorIndexOf(sector.direction), k) << k;
    }
    EXPECT_EQ(result.sectors[8].flags & 0x02, 0x02) << "the member's own sector faces the group";
    EXPECT_EQ(result.sectors[0].flags & 0x02, 0);
}

TEST_F(TargetGroupJobTest, TwoMembersAreSpreadToEitherSideOfTheirBisectorByTheListSpacing) {
    // A group of two reads the second entry, 0.8. The first differs on purpose, so that reading
    // the entry for one member would fail the angles below.
    const float spacing[2] = {0.1f, 0.8f};
    KeyedFloatList list{2, spacing};
    NameRegistry::RegisterTagged(kSpacingListGroup, kSpacingListKey, &list, kKeyedFloatListTag);
    GroupCharacter* target = Target(10, 10);
    GroupCharacter* left = Member(11, 4, target);
    GroupCharacter* right = Member(9, 4, target);
    const TargetGroupResult result = Compute(target, {left, right});
    ASSERT_EQ(result.valid, 1);
    // The members stand at (1, -6) and (-1, -6) from the target, so their bisector is straight
    // back. Each is about 0.165 radians from it before the spread.
    const Vec4 bisector{0, 0, -1, 0};
    const float half = 0.8f * HalfFactor * SpacingTurnScale;
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_NEAR(Dot3(result.candidates[i].direction, bisector), std::cos(half), kTolerance) << i;
    // Each member's cosine to the bisector is the same on either side, so the check above would
    // pass with both on one side. Twice the half angle between them shows that they were spread
    // apart.
    EXPECT_NEAR(Dot3(result.candidates[0].direction, result.candidates[1].direction), std::cos(2 * half),
                kTolerance);
    EXPECT_NEAR(result.candidates[0].angle, half, kTolerance) << "largest angle first";
    EXPECT_NEAR(result.candidates[1].angle, -half, kTolerance);
}

TEST_F(TargetGroupJobTest, TwoMembersInOneSectorEndMoreThanTheSeparationApart) {
    GroupCharacter* target = Target(10, 10);
    GroupCharacter* first = Member(10, 4, target);
    GroupCharacter* second = Member(10, 3, target);
    const TargetGroupResult result = Compute(target, {first, second});
    ASSERT_EQ(result.valid, 1);
    // No list is registered here, so the spacing falls back to the full angle divided by the
    // number of members.
    const float g = SpacingFullAngle / 2.0f;
    // The separation in sectors: the spacing in sector widths, rounded up, less one. A spacing of
    // 2.5 widths gives 3 - 1 = 2, and one of exactly 2 widths gives 1. Members must end more than
    // this many sectors apart.
    const int32_t s = static_cast<int32_t>(std::ceil(g / SpacingSectorWidth)) - 1;
    ASSERT_GE(result.assignments[0].sector, 0);
    ASSERT_GE(result.assignments[1].sector, 0);
    EXPECT_GT(CircularDistance(result.assignments[0].sector, result.assignments[1].sector), s);
}

TEST_F(TargetGroupJobTest, AMemberEveryNearbySectorRejectsFallsBackToItsPursuitEndOrItsOwnSector) {
    GroupCharacter* target = Target(10, 10);
    // Its band asks for more clearance than the floor gives anywhere.
    GroupCharacter* withPath = Member(11, 4, target, 100.0f, 110.0f);
    GroupCharacter* withoutPath = Member(9, 4, target, 100.0f, 110.0f);
    // The last argument is the direction of travel at the path's end. Moving along +x the member
    // comes in from the -x side, so the sector expected below is that of the reversed direction.
    Arrives(withPath, target, Vec4{1, 0, 0, 0});
    const TargetGroupResult result = Compute(target, {withPath, withoutPath});
    ASSERT_EQ(result.valid, 1);
    // Slots are ordered by angle and not by the order the members were passed in, so each one is
    // looked up by its member's handle.
    const GroupMemberSlot& arrived =
        result.assignments[0].member == withPath->GetHandle() ? result.assignments[0] : result.assignments[1];
    const GroupMemberSlot& own =
        result.assignments[0].member == withPath->GetHandle() ? result.assignments[1] : result.assignments[0];
    const GroupMemberSlot& ownCandidate =
        result.candidates[0].member == withoutPath->GetHandle() ? result.candidates[0] : result.candidates[1];
    EXPECT_EQ(arrived.sector, SectorIndexOf(Vec4{-1, 0, 0, 0}));
    EXPECT_EQ(own.sector, SectorIndexOf(ownCandidate.direction));
    EXPECT_EQ(own.direction, ownCandidate.direction) << "a copy of its candidate";
}

TEST_F(TargetGroupJobTest, AFreshMemberWhoseSectorGivesCoverTakesTheNextSectorUp) {
    GroupCharacter* target = Target(10, 10);
    // The post stands one metre from the ground point in sector 8, the member's own. It leaves no
    // room there and also brings the clearance below CoverClearance.
    Post({10, 0, 9, 1}, 0.2f);  // a post just short of the target on the member's side
    GroupCharacter* member = Member(10, 4, target);
    // The same scene is computed twice and differs only in the fresh request flag. Without it the
    // ordinary search tries 7 before 9; with it the member goes next to the sector that gives
    // cover, which here is 9.
    const TargetGroupResult searched = Compute(target, {member});
    const TargetGroupResult fresh = Compute(target, {member}, TargetGroupRecord::kFreshRequestFlag);
    ASSERT_EQ(fresh.valid, 1);
    EXPECT_LT(fresh.sectors[8].clearance, CoverClearance);
    EXPECT_EQ(fresh.sectors[8].flags & 0x01, 0) << "too little clearance to stand in";
    EXPECT_EQ(searched.assignments[0].sector, 7) << "the search looks down first";
    EXPECT_EQ(fresh.assignments[0].sector, 9);

    // A post on the side above: the member keeps to the sector below it.
    SpatialScene::Clear();
    Vec4 up;
    RotateAboutAxis(&up, SectorReferenceAxis, Vec4{0, 1, 0, 0}, 9 * SectorAngle);
    Post(Vec4{10, 0, 10, 1} + up, 0.2f);
    EXPECT_EQ(Compute(target, {member}, TargetGroupRecord::kFreshRequestFlag).assignments[0].sector, 8);
    SpatialScene::Clear();
    RotateAboutAxis(&up, SectorReferenceAxis, Vec4{0, 1, 0, 0}, 10 * SectorAngle);
    Post(Vec4{10, 0, 10, 1} + up, 0.2f);
    EXPECT_EQ(Compute(target, {member}, TargetGroupRecord::kFreshRequestFlag).assignments[0].sector, 9)
        << "cover two sectors up: the one next to it on the member's side";

    // A post only in the sector opposite: cover is looked for no more than seven sectors round.
    SpatialScene::Clear();
    Post(Vec4{10, 0, 10, 1} + SectorReferenceAxis, 0.2f);
    const TargetGroupResult opposite = Compute(target, {member}, TargetGroupRecord::kFreshRequestFlag);
    // Makes sure the post does count as cover in sector 0. Otherwise the member would keep sector
    // 8 simply because no cover exists, and the limit on the search would go untested.
    ASSERT_LT(opposite.sectors[0].clearance, CoverClearance);
    EXPECT_EQ(opposite.assignments[0].sector, 8);
}

TEST_F(TargetGroupJobTest, SectorsWhoseClearEndLiesBehindTheCameraAreOutOfView) {
    GroupCharacter* target = Target(10, 10);
    GroupCharacter* member = Member(10, 4, target);
    // The view stands at z = 30 and looks along +z, so every sector's end, being nearer the target
    // at z = 10, lies behind it. The second view keeps the direction and moves to z = -30, which
    // puts the same ends in front.
    ViewService::SetViewFrame(ViewService::Get(),
                              {{10, 2, 30, 1}, {0, 0, 1, 0}});  // beyond the floor, looking away
    const TargetGroupResult behind = Compute(target, {member});
    for (const GroupSector& sector : behind.sectors) EXPECT_EQ(sector.flags & 0x04, 0x04);
    ViewService::SetViewFrame(ViewService::Get(), {{10, 2, -30, 1}, {0, 0, 1, 0}});
    const TargetGroupResult ahead = Compute(target, {member});
    for (const GroupSector& sector : ahead.sectors) EXPECT_EQ(sector.flags & 0x04, 0);
}

TEST_F(TargetGroupJobTest, AnOutOfActionEntityActiveExactly1500UnitsAgoStillTakesItsSector) {
    GroupCharacter* target = Target(10, 10);
    GroupCharacter* member = Member(10, 4, target);
    // It must be made before the fallen one, since the walk follows the order of creation.
    // Standing at z = 1 it is nine metres from the ground point.
    GroupCharacter* distant = At<GroupCharacter>(10, 1);  // walked first, and too far out to count
    GroupCharacter* fallen = At<GroupCharacter>(10, 12);  // sector 0, two metres from the ground point
    fallen->outOfAction = true;
    // Read once and used for each stamp below. The checks at exactly 1500 units hold only while
    // the game clock stands still between the calls to Compute.
    const GameTime now = NowOf(fallen);
    distant->outOfAction = true;

    // An entity walked before the fallen one never stops the walk, whether it counts or not.
    struct Row {
        const char* what;
        float z;
        bool noStamp;
        GameTime stamp;
        bool countsToo;
    };
    // The first three rows each fail one condition: distance, having a stamp, age. At z = 9 the
    // entity is one metre out in sector 8, so the last row, which meets them all, marks that
    // sector as well as sector 0.
    const Row rows[] = {
        {"too far out", 1.0f, false, now, false},
        {"without a stamp", 9.0f, true, now, false},
        {"active too long ago", 9.0f, false, now - (GameTime{1501} << 32), false},
        {"counting too", 9.0f, false, now, true},
    };
    fallen->activityStamp = now;
    for (const Row& row : rows) {
        distant->transform.position = {10, 0, row.z, 1};
        distant->noStamp = row.noStamp;
        distant->activityStamp = row.stamp;
        const TargetGroupResult result = Compute(target, {member});
        // Sector 0 belongs to the fallen entity, which is walked second. It stays marked in each
        // row only if the walk skips an entity that does not count and goes on, and does not stop
        // after one that does.
        EXPECT_EQ(result.sectors[0].flags & 0x08, 0x08) << row.what;
        EXPECT_EQ((result.sectors[8].flags & 0x08) != 0, row.countsToo) << row.what;
    }
    // Puts the first entity out of range again, so that the checks from here on depend on the
    // fallen one alone.
    distant->transform.position = {10, 0, 1, 1};
    distant->noStamp = false;
    distant->activityStamp = now;

    // Whole units sit in the upper 32 bits of a GameTime. Exactly 1500 units ago still counts;
    // taking off one more, the smallest step the type has, is already too old.
    fallen->activityStamp = now - (GameTime{1500} << 32);
    EXPECT_EQ(Compute(target, {member}).sectors[0].flags & 0x08, 0x08);
    fallen->activityStamp = now - (GameTime{1500} << 32) - 1;
    EXPECT_EQ(Compute(target, {member}).sectors[0].flags & 0x08, 0);
    fallen->transform.position = {10, 0, 14, 1};  // exactly four metres out
    fallen->activityStamp = now;
    EXPECT_EQ(Compute(target, {member}).sectors[0].flags & 0x08, 0x08) << "at four metres";
    fallen->transform.position = {10, 0, 14.5f, 1};  // four and a half metres out
    fallen->activityStamp = now;
    EXPECT_EQ(Compute(target, {member}).sectors[0].flags & 0x08, 0) << "beyond four metres";
    fallen->transform.position = {10, 0, 12, 1};
    fallen->noStamp = true;
    EXPECT_EQ(Compute(target, {member}).sectors[0].flags & 0x08, 0) << "no stamp at all";
    // Stamp, distance and age are all made good again, so being out of action is the one condition
    // that fails.
    fallen->noStamp = false;
    fallen->outOfAction = false;
    fallen->activityStamp = now;
    EXPECT_EQ(Compute(target, {member}).sectors[0].flags & 0x08, 0) << "only entities out of action";
}

TEST_F(TargetGroupJobTest, TheGroupTurnsTowardTheViewUnlessANetworkedSessionRuns) {
    GroupCharacter* target = Target(10, 10);
    GroupCharacter* member = Member(10, 4, target);
    GroupCharacter* player = At<GroupCharacter>(1, 10);  // the look point lies two metres ahead of the view
    SetPlayerCharacter(player);
    // From x = 0 the view looks along +x and down, so its look point falls beyond the player at x
    // = 1. The horizontal direction from player to look point is therefore +x, away from the
    // member's own -z.
    ViewService::SetViewFrame(ViewService::Get(), {{0, 3, 10, 1}, {1, -0.5f, 0, 0}});

    const TargetGroupResult turned = Compute(target, {member});
    EXPECT_NEAR(Dot3(turned.axis, Vec4{1, 0, 0, 0}), 1.0f, kTolerance)
        << "from the player toward the look point";
    EXPECT_EQ(turned.candidates[0].sector, SectorIndexOf(Vec4{1, 0, 0, 0}))
        << "a view-side member turns with it";

    // The view frame and the player stay as they were. With the flag set they no longer turn the
    // group, so both the axis and the member's sector go back to those of its own direction.
    NetworkSessionFlag = 1;
    const TargetGroupResult kept = Compute(target, {member});
    EXPECT_EQ(kept.axis, (Vec4{0, 0, -1, 0}));
    EXPECT_EQ(kept.candidates[0].sector, 8);
}

TEST_F(TargetGroupJobTest, MoreMembersAreSortedByAngleAndSpreadOutwardsFromTheMiddleAtTheSpacing) {
    constexpr float g = 0.5f;
    const float turn = g * SpacingTurnScale;
    Spacing(g);
    struct Case {
        const char* what;
        std::vector<float> angles;  // of the members' directions from straight back, in member order
    };
    // Sorted from the largest angle, the first case becomes 0.3, 0.05, -0.2 and the second 0.4, 0,
    // -0.1, -0.3. The middle is therefore slot 1 of three, and slots 1 and 2 of four.
    const Case cases[] = {
        {"three, given out of order", {0.05f, 0.3f, -0.2f}},
        {"four, given out of order", {-0.1f, 0.4f, 0.0f, -0.3f}},
    };
    const Vec4 back{0, 0, -1, 0};
    for (const Case& c : cases) {
        GroupCharacter* target = Target(10, 10);
        std::vector<GroupCharacter*> members;
        for (float angle : c.angles) members.push_back(MemberAt(Along(Turned(back, angle), 5.0f), target));
        const TargetGroupResult result = Compute(target, members);
        ASSERT_EQ(result.valid, 1) << c.what;
        const uint32_t n = static_cast<uint32_t>(c.angles.size());
        for (uint32_t i = 0; i + 1 < n; ++i)
            EXPECT_GT(result.candidates[i].angle, result.candidates[i + 1].angle) << c.what << ", " << i;
        // Every neighbour lies the spacing from the next one in, the middle pair half of it either
        // side of the pair's bisector.
        const uint32_t k = n / 2;
        for (uint32_t i = 0; i + 1 < n; ++i) {
            // For n = 4, k is 2 and the middle pair starts at i = 1, so the loop checks pairs 0-1
            // and 2-3 and leaves 1-2 to the check below. An odd group has no middle pair, and each
            // of its pairs is checked here.
            const bool middlePair = n % 2 == 0 && i == k - 1;
            if (middlePair) continue;
            EXPECT_NEAR(Dot3(result.candidates[i].direction, result.candidates[i + 1].direction),
                        std::cos(turn), kTolerance)
                << c.what << ", " << i;
        }
        if (n % 2 == 0) {
            EXPECT_NEAR(Dot3(result.candidates[k - 1].direction, result.candidates[k].direction),
                        std::cos(turn * 2.0f * HalfFactor), kTolerance)
                << c.what;
        } else {
            EXPECT_NEAR(Dot3(result.candidates[k].direction, Turned(back, 0.05f)), 1.0f, kTolerance)
                << c.what << ": the middle member stays";
        }
        // The next pass makes new characters in the same world, so the tracker's jobs have to end
        // first.
        CharacterTracker::WaitForAllJobs(tracker_.get());
    }
}

TEST_F(TargetGroupJobTest, MembersAllToOneSideOfATurnedAxisAreSpreadFromTheMiddleOneAndKeepTheirAngles) {
    constexpr float g = 0.2f;
    Spacing(g);
    GroupCharacter* target = Target(10, 10);
    GroupCharacter* player = At<GroupCharacter>(1, 10);  // the view turns the axis to +x, as above
    SetPlayerCharacter(player);
    ViewService::SetViewFrame(ViewService::Get(), {{0, 3, 10, 1}, {1, -0.5f, 0, 0}});
    const Vec4 axis{1, 0, 0, 0};
    std::vector<GroupCharacter*> members;
    for (float angle : {0.6f, 0.3f, 0.9f}) {
        GroupCharacter* m = MemberAt(Along(Turned(axis, angle), 5.0f), target);
        // Both fields are needed: with stateA set and gait at 0 a member still counts as view-side
        // and would be turned along with the axis, losing the angles this test relies on.
        m->pace.stateA = 1;  // moving in their own state: they keep their directions as the axis turns
        m->pace.gait = 1;
        members.push_back(m);
    }
    const TargetGroupResult result = Compute(target, members);
    ASSERT_EQ(result.valid, 1);
    ASSERT_NEAR(Dot3(result.axis, axis), 1.0f, kTolerance);
    // Sorted 0.9, 0.6, 0.3 and spread to the spacing either side of the middle one, each angle
    // that of the direction it now has.
    const float expected[3] = {0.6f + g * SpacingTurnScale, 0.6f, 0.6f - g * SpacingTurnScale};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(result.candidates[i].angle, expected[i] * AngleUnitScale, 1.0e-3f) << i;
        // The tolerance is tighter than kTolerance because the cosine is compared near 1, where
        // 1e-5 still allows about 0.0045 radians.
        EXPECT_NEAR(Dot3(result.candidates[i].direction, Turned(axis, expected[i])), 1.0f, 1.0e-5f) << i;
    }
}

TEST_F(TargetGroupJobTest, TheLeadMemberIsTheNearestActiveOneAndKeepsItsPursuitSectorUntested) {
    GroupCharacter* target = Target(10, 10);
    // The sector its pursuit path arrives from has a post in it: too little room to stand.
    const int32_t arrival = 4;
    Post(Along(SectorCentre(arrival), 0.8f), 0.2f);
    GroupCharacter* lead = MemberAt(Along(SectorCentre(arrival), 5.0f), target);
    GroupCharacter* nearer = MemberAt(Along(SectorCentre(12), 3.0f), target);
    // The other member is closer, at 3 against 5, but has no recent regionStamp. Being active is
    // weighed before distance, so the farther one leads.
    lead->trackedDistance = 5.0f;
    nearer->trackedDistance = 3.0f;
    lead->regionStamp = NowOf(lead);  // active lately; the nearer one not for a long while
    // A path ends by travelling towards the target, so the direction of travel is the negated
    // centre of the sector it arrives from.
    Arrives(lead, target, Vec4{} - SectorCentre(arrival));
    const TargetGroupResult result = Compute(target, {lead, nearer});
    ASSERT_EQ(result.valid, 1);
    // Shows that an ordinary member would be refused here, so the assignment below can come only
    // from the lead's exemption.
    EXPECT_EQ(result.sectors[arrival].flags & 0x01, 0) << "the post leaves no room";
    const GroupMemberSlot& slot =
        result.assignments[0].member == lead->GetHandle() ? result.assignments[0] : result.assignments[1];
    EXPECT_EQ(slot.sector, arrival) << "the lead takes the sector it arrives from without a test";
}

TEST_F(TargetGroupJobTest, MembersNeighbouringSectorsApartAreKeptMoreThanTheSeparationApart) {
    // Spread by a little over one sector width: one sector apart, and one within the separation.
    const float g = 1.15f * SpacingSectorWidth;
    ASSERT_EQ(static_cast<int32_t>(std::ceil(g / SpacingSectorWidth)) - 1, 1);
    Spacing(g);
    // Behind the target, and in front of it where the neighbours are sectors 15 and 0.
    const Vec4 sides[] = {Turned(Vec4{0, 0, -1, 0}, 0.3f * SpacingSectorWidth),
                          Turned(SectorReferenceAxis, -0.3f * SpacingSectorWidth)};
    for (const Vec4& direction : sides) {
        GroupCharacter* target = Target(10, 10);
        // Both members stand in the same direction at different distances, so their bisector is
        // that direction and the spread alone decides which sectors they fall in.
        GroupCharacter* first = MemberAt(Along(direction, 4.0f), target);
        GroupCharacter* second = MemberAt(Along(direction, 5.0f), target);
        const TargetGroupResult result = Compute(target, {first, second});
        ASSERT_EQ(result.valid, 1);
        const int32_t own = SectorIndexOf(result.candidates[0].direction);
        ASSERT_EQ(CircularDistance(own, SectorIndexOf(result.candidates[1].direction)), 1)
            << "the spread leaves them in neighbouring sectors";
        EXPECT_EQ(result.assignments[0].sector, own);
        // On the second side the pair straddles sectors 15 and 0, where a plain difference of the
        // indices would give the wrong distance.
        EXPECT_EQ(CircularDistance(result.assignments[0].sector, result.assignments[1].sector), 2) << own;
        CharacterTracker::WaitForAllJobs(tracker_.get());
    }
}

TEST_F(TargetGroupJobTest, TheSearchNeverReachesTheSectorOppositeAMembersOwn) {
    GroupCharacter* target = Target(10, 10);
    // Posts close round the target in every sector but the one opposite the member's.
    for (int32_t k = 1; k < 16; ++k) Post(Along(SectorCentre(k), 0.8f), 0.2f);
    ViewService::SetViewFrame(ViewService::Get(), {{10, 2, -30, 1}, {0, 0, 1, 0}});  // every sector in view
    GroupCharacter* member = MemberAt(Along(SectorCentre(8), 5.0f), target);
    const TargetGroupResult result = Compute(target, {member});
    ASSERT_EQ(result.valid, 1);
    // The mask 0x1d leaves out 0x02, whether the sector faces the group. The other bits must show
    // room to stand and nothing against the sector, so only the range of the search can explain
    // why it is not taken.
    EXPECT_EQ(result.sectors[0].flags & 0x1d, 0x01) << "the opposite sector is open, in view and free";
    EXPECT_EQ(result.assignments[0].sector, 8) << "no sector found: the member keeps its own";
}

TEST_F(TargetGroupJobTest, AFixedPlacementRefusesASectorWhosePathRunsPastTheTarget) {
    GroupCharacter* target = Target(10, 10);
    // Its pursuit path arrives from the far side, so the search starts from the sector beyond the
    // target; the path there runs straight past it.
    const Vec4 start = Along(SectorCentre(8), 5.0f);
    for (uint8_t freePlacement : {uint8_t{1}, uint8_t{0}}) {
        GroupCharacter* member = MemberAt(start, target, 5.0f, 9.0f, freePlacement);
        Arrives(member, target, Vec4{0, 0, -1, 0});
        const TargetGroupResult result = Compute(target, {member});
        ASSERT_EQ(result.valid, 1);
        // The starting sector comes from where the pursuit path arrives and not from where the
        // member stands, which is in sector 8.
        ASSERT_EQ(result.candidates[0].sector, 0);
        if (freePlacement != 0) {
            EXPECT_EQ(result.assignments[0].sector, 0) << "free to stand anywhere: no path test";
        } else {
            EXPECT_NE(result.assignments[0].sector, 0) << "a detour worth more than half the path";
            EXPECT_LE(CircularDistance(result.assignments[0].sector, 0), 2)
                << "a sector a little to the side is reached without one";
        }
        CharacterTracker::WaitForAllJobs(tracker_.get());
    }
}

TEST_F(TargetGroupJobTest, AFixedPlacementTakesASectorAMetreAwayWithoutTheDetourTest) {
    GroupCharacter* target = Target(10, 10);
    // Raised above the floor, the target makes every path seem to lead away from it: the
    // detour test would refuse this one.
    target->transform.position.y = 0.8f;
    ViewService::SetViewFrame(ViewService::Get(), {{10, 2, -30, 1}, {0, 0, 1, 0}});  // every sector in view
    // Its sector's place lies exactly a metre further out along the sector's centre.
    GroupCharacter* member = MemberAt(Along(SectorCentre(0), 2.0f), target, 1.0f, 5.0f, 0);
    const TargetGroupResult result = Compute(target, {member});
    ASSERT_EQ(result.valid, 1);
    EXPECT_EQ(result.assignments[0].sector, 0);
    EXPECT_EQ(PathService::GetStats(PathService::Get()).lastRequest.requestClass, GetPathRequestClass());
}

TEST_F(TargetGroupJobTest, AFixedPlacementTakesItsSectorWhenThePathMakesNoLongDetour) {
    GroupCharacter* target = Target(10, 10);
    ViewService::SetViewFrame(ViewService::Get(), {{10, 2, -30, 1}, {0, 0, 1, 0}});  // every sector in view
    HeldItemDefinition special{};
    special.flags = 0x10;
    HeldItem item{};
    item.definition = &special;
    // Each member stands inside sector 0, off its centre; its sector's place lies on the centre at
    // the middle of its band. Every path is longer than a metre.
    struct Row {
        const char* what;
        float angle;
        float out;
        float nearBand;
        float farBand;
        bool specialTarget;  // allows no detour at all
    };
    // The place is at the middle of the band: 6 for a band of 4 to 8, 5 for 4 to 6, 5.95 for 3.9
    // to 8. An angle of 0.192 is just inside sector 0, whose half width is about 0.196. Going
    // across at that angle covers more than a metre and dips nearer the target on the way, while
    // the second row goes straight out from 3 to 5.
    const Row rows[] = {
        {"passing a little nearer, then ending 5 cm further out", 0.192f, 5.95f, 4.0f, 8.0f, false},
        {"straight out, never nearer than it starts", 0.05f, 3.0f, 4.0f, 6.0f, false},
        {"passing nearer, then ending 5 cm nearer", 0.192f, 6.0f, 3.9f, 8.0f, true},
    };
    for (const Row& row : rows) {
        target->held = row.specialTarget ? &item : nullptr;
        GroupCharacter* member = MemberAt(Along(Turned(SectorCentre(0), row.angle), row.out), target,
                                          row.nearBand, row.farBand, 0);
        const TargetGroupResult result = Compute(target, {member});
        ASSERT_EQ(result.valid, 1) << row.what;
        EXPECT_EQ(result.assignments[0].sector, 0) << row.what;
        EXPECT_NEAR(Dot3(result.assignments[0].direction, SectorCentre(0)), 1.0f, kTolerance)
            << row.what << ": the sector's own direction, not the member's";
        member->groupReady = 0;
        CharacterTracker::WaitForAllJobs(tracker_.get());
    }
    // The item and its definition live on this test's stack, so the target lets go of them before
    // they are gone.
    target->held = nullptr;
}

TEST_F(TargetGroupJobTest, TheGroundProbesStopAtEveryShapeWhateverFiltersExist) {
    // The first filter made lets everything through; the ground's probes ask none.
    NavQueryFilters::Reset();
    uint64_t filter = 0;
    NavAgent::GetQueryFilter(
        &filter, nullptr, [](const EntityHandle&, const WorldEntity*) { return false; }, 1, EntityHandle{});
    ASSERT_EQ(filter, 1u);
    GroupCharacter* target = Target(10, 10);
    Post(Along(SectorCentre(3), 2.0f), 0.3f);
    GroupCharacter* member = MemberAt(Along(SectorCentre(8), 5.0f), target);
    const TargetGroupResult result = Compute(target, {member});
    ASSERT_EQ(result.valid, 1);
    // The post is centred two metres out with a radius of 0.3, so a probe that stops at it ends at
    // about 1.7 metres at most.
    EXPECT_LT(result.sectors[3].clearance, 2.0f);
    // Removes the filter that lets everything through, so that later tests do not find it under
    // number 1.
    NavQueryFilters::Reset();
}

TEST_F(TargetGroupJobTest, TheSearchLooksDownThenUpAtEachStepRound) {
    GroupCharacter* target = Target(10, 10);
    ViewService::SetViewFrame(ViewService::Get(), {{10, 2, -30, 1}, {0, 0, 1, 0}});  // every sector in view
    GroupCharacter* member = MemberAt(Along(SectorCentre(8), 5.0f), target);
    struct Case {
        std::vector<int32_t> blocked;
        int32_t sector;
    };
    // With every sector facing the group blocked, the first open one is taken all the same.
    const Case cases[] = {{{8}, 7}, {{8, 7}, 9}, {{8, 7, 9}, 6}, {{8, 7, 9, 6}, 10}, {{8, 7, 9, 6, 10}, 5}};
    for (const Case& c : cases) {
        SpatialScene::Clear();
        for (int32_t k : c.blocked) Post(Along(SectorCentre(k), 0.8f), 0.2f);
        EXPECT_EQ(Compute(target, {member}).assignments[0].sector, c.sector)
            << c.blocked.size() << " blocked";
    }
}

TEST_F(TargetGroupJobTest, AViewSideMemberKeepsASectorFacingTheGroupRatherThanOneFarEnoughAway) {
    // Spacing for a separation of two sectors.
    Spacing(2.5f * SpacingSectorWidth);
    ViewService::SetViewFrame(ViewService::Get(), {{10, 2, -30, 1}, {0, 0, 1, 0}});
    for (int32_t leadSector : {8, 2}) {
        GroupCharacter* target = Target(10, 10);
        // The lead arrives from its sector and is fixed there; the other stands just beside it.
        GroupCharacter* lead = MemberAt(Along(SectorCentre(leadSector), 5.0f), target);
        // A recent stamp and a pursuit path that arrives make this member the lead. Its sector is
        // then fixed before the other member searches.
        lead->regionStamp = NowOf(lead);
        lead->trackedDistance = 5.0f;
        Arrives(lead, target, Vec4{} - SectorCentre(leadSector));
        GroupCharacter* other = MemberAt(Along(Turned(SectorCentre(leadSector), -0.1f), 5.0f), target);
        const TargetGroupResult result = Compute(target, {lead, other});
        ASSERT_EQ(result.valid, 1);
        ASSERT_EQ(result.candidates[0].member, lead->GetHandle()) << "the lead is placed first";
        ASSERT_EQ(result.assignments[0].sector, leadSector);
        const GroupMemberSlot& placed = result.assignments[1];
        ASSERT_EQ(placed.member, other->GetHandle());
        EXPECT_EQ(result.sectors[placed.sector].flags & 0x02, 0x02) << leadSector << ": it faces the group";
        // With the lead in 8 the other gets 6, and with the lead in 2 it gets 0. Both are two
        // sectors away, one short of far enough: facing the group outweighs the separation for a
        // view-side member.
        EXPECT_EQ(placed.sector, leadSector - 2)
            << "nearer than the separation: the last facing sector the search tried";
        CharacterTracker::WaitForAllJobs(tracker_.get());
    }
}

TEST_F(TargetGroupJobTest, MembersOutOfActionOrHoldingAnEngagingItemLeaveTheGroup) {
    HeldItemDefinition engaging{};
    engaging.flags = 0x2;
    HeldItem item{};
    item.definition = &engaging;
    struct Case {
        const char* what;
        bool outOfAction;
        bool holds;
    };
    for (const Case& k :
         {Case{"out of action", true, false}, Case{"holding an engaging item", false, true}}) {
        GroupCharacter* target = Target(10, 10);
        GroupCharacter* leaving = MemberAt(Along(SectorCentre(8), 5.0f), target);
        GroupCharacter* staying = MemberAt(Along(SectorCentre(4), 5.0f), target);
        leaving->outOfAction = k.outOfAction;
        leaving->held = k.holds ? &item : nullptr;
        // The record still lists both members, and it is the job that leaves one out. The result's
        // count and its first slot therefore describe the member that stays.
        const TargetGroupResult result = Compute(target, {leaving, staying});
        ASSERT_EQ(result.valid, 1) << k.what;
        EXPECT_EQ(result.memberCount, 1u) << k.what;
        EXPECT_EQ(result.assignments[0].member, staying->GetHandle()) << k.what;
        CharacterTracker::WaitForAllJobs(tracker_.get());
    }
}

TEST_F(TargetGroupJobTest, ATargetCarryingAnEngagingItemKeepsPlainMembersOutOfItsFacingCone) {
    GroupCharacter* target = Target(10, 10);  // facing along the sectors' reference axis
    HeldItemDefinition engaging{};
    engaging.flags = 0x2;
    HeldItem item{};
    item.definition = &engaging;
    target->held = &item;
    GroupCharacter* member = MemberAt(Along(SectorCentre(0), 5.0f), target);

    // Holding alone is not enough: the item's holder must be the target itself before the cone is
    // closed to members.
    item.holder = member->GetHandle();  // an item the target holds but does not carry
    TargetGroupResult result = Compute(target, {member});
    EXPECT_EQ(result.sectors[0].flags & 0x10, 0);
    EXPECT_EQ(result.assignments[0].sector, 0);

    item.holder = target->GetHandle();
    result = Compute(target, {member});
    for (int32_t k : {15, 0, 1}) EXPECT_EQ(result.sectors[k].flags & 0x10, 0x10) << k;
    EXPECT_EQ(result.sectors[2].flags & 0x10, 0);
    // From its own sector 0 the member tries 15 and 1, both inside the cone, and then 14, the
    // second step down, which comes before 2.
    EXPECT_EQ(result.assignments[0].sector, 14) << "the first sector below the cone";
    target->held = nullptr;
}

TEST_F(TargetGroupJobTest, AMemberMovingInItsOwnStateKeepsOffTheViewSide) {
    GroupCharacter* target = Target(10, 10);
    GroupCharacter* member = MemberAt(Along(SectorCentre(8), 5.0f), target);
    member->pace.stateA = 1;
    EXPECT_EQ(Compute(target, {member}).candidates[0].flags & GroupMemberSlot::kViewSide,
              GroupMemberSlot::kViewSide)
        << "standing in its state";
    // Together with stateA this counts as moving. Standing in the state, as checked just before,
    // leaves the member on the view side.
    member->pace.gait = 1;
    EXPECT_EQ(Compute(target, {member}).candidates[0].flags & GroupMemberSlot::kViewSide, 0);
}

TEST_F(TargetGroupJobTest, AFixedPlacementWithoutAWayAnywhereKeepsItsOwnSector) {
    GroupCharacter* target = Target(10, 10);
    Post(Along(SectorCentre(8), 0.8f), 0.2f);                   // its own sector has no room
    // Made by hand rather than through Member, so each thing a group member needs is set below:
    // being ready, a pursuit, a placement record and its bands.
    GroupCharacter* member = At<GroupCharacter>(10, 5, false);  // no agent: no path anywhere
    member->groupReady = 1;
    Pursue(member, target);
    PlacementRecord placement{};
    placement.bandMode = 2;
    member->indexedRecordIndex = PlacementTable::AddRecord(placement);
    ActorSettings::Set(member, {{3, 1.0f, 8.0f}, {3, 1.0f, 8.0f}});
    const TargetGroupResult result = Compute(target, {member});
    ASSERT_EQ(result.valid, 1);
    // Sector 8 has no room, and without an agent no path leads to any other, so the search ends
    // with nothing and the member falls back on its own sector.
    EXPECT_EQ(result.assignments[0].sector, 8);
}

}  // namespace
