#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/game_time.h"
#include "engine/platform/session.h"
#include "engine/world/registry_entries.h"
#include "engine/world/vector_math.h"
#include "world/tracker/tests/group_fixture.h"
#include "world/tracker/tracker_queries.h"

namespace {

constexpr float kTolerance = 1.0e-4f;

int32_t CircularDistance(int32_t a, int32_t b) {
    const int32_t d = std::abs(a - b);
    return d > 8 ? 16 - d : d;
}

class TargetGroupJobTest : public GroupFixture {
protected:
    void TearDown() override {
        NameRegistry::RegisterTagged(kSpacingListGroup, kSpacingListKey, nullptr, kKeyedFloatListTag);
        GroupFixture::TearDown();
    }
    TargetGroupResult Compute(GroupCharacter* target, std::vector<GroupCharacter*> members,
                              uint8_t flags = 0) {
        Settle();
        TargetGroupRecord record = RecordOf(target, std::move(members), flags);
        ComputeTargetGroup(tracker_.get(), &record);
        return record.result;
    }
};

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
    ActorSettings::Set(bystander, {{3, 0.0f, 0.0f}, {3, 0.0f, 2.0f}});
    GroupCharacter* target = Target(10, 10);
    GroupCharacter* member = Member(10, 4, target);
    const TargetGroupResult result = Compute(target, {member});
    ASSERT_EQ(result.valid, 1);
    EXPECT_EQ(result.memberCount, 1u);
    EXPECT_EQ(result.groundLocation.position, (Vec4{10, 0, 10, 1}));
    const Vec4 away{0, 0, -1, 0};
    EXPECT_EQ(result.candidates[0].direction, away) << "nothing is re-placed";
    EXPECT_EQ(result.axis, away);
    EXPECT_EQ(result.assignments[0].member, member->GetHandle());
    EXPECT_EQ(result.assignments[0].sector, 8);
    EXPECT_NEAR(result.assignments[0].angle, 0.0f, kTolerance);
    for (int32_t k = 0; k < 16; ++k) {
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
    const float spacing[2] = {0.1f, 0.8f};
    KeyedFloatList list{2, spacing};
    NameRegistry::RegisterTagged(kSpacingListGroup, kSpacingListKey, &list, kKeyedFloatListTag);
    GroupCharacter* target = Target(10, 10);
    GroupCharacter* left = Member(11, 4, target);
    GroupCharacter* right = Member(9, 4, target);
    const TargetGroupResult result = Compute(target, {left, right});
    ASSERT_EQ(result.valid, 1);
    const Vec4 bisector{0, 0, -1, 0};
    const float half = 0.8f * HalfFactor * SpacingTurnScale;
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_NEAR(Dot3(result.candidates[i].direction, bisector), std::cos(half), kTolerance) << i;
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
    const float g = SpacingFullAngle / 2.0f;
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
    Arrives(withPath, target, Vec4{1, 0, 0, 0});
    const TargetGroupResult result = Compute(target, {withPath, withoutPath});
    ASSERT_EQ(result.valid, 1);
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
    Post({10, 0, 9, 1}, 0.2f);  // a post just short of the target on the member's side
    GroupCharacter* member = Member(10, 4, target);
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
}

TEST_F(TargetGroupJobTest, SectorsWhoseClearEndLiesBehindTheCameraAreOutOfView) {
    GroupCharacter* target = Target(10, 10);
    GroupCharacter* member = Member(10, 4, target);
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
    GroupCharacter* fallen = At<GroupCharacter>(10, 12);  // sector 0, two metres from the ground point
    fallen->outOfAction = true;
    const GameTime now = NowOf(fallen);

    fallen->activityStamp = now - (GameTime{1500} << 32);
    EXPECT_EQ(Compute(target, {member}).sectors[0].flags & 0x08, 0x08);
    fallen->activityStamp = now - (GameTime{1500} << 32) - 1;
    EXPECT_EQ(Compute(target, {member}).sectors[0].flags & 0x08, 0);
    fallen->outOfAction = false;
    fallen->activityStamp = now;
    EXPECT_EQ(Compute(target, {member}).sectors[0].flags & 0x08, 0) << "only entities out of action";
}

TEST_F(TargetGroupJobTest, TheGroupTurnsTowardTheViewUnlessANetworkedSessionRuns) {
    GroupCharacter* target = Target(10, 10);
    GroupCharacter* member = Member(10, 4, target);
    GroupCharacter* player = At<GroupCharacter>(1, 10);  // the look point lies two metres ahead of the view
    SetPlayerCharacter(player);
    ViewService::SetViewFrame(ViewService::Get(), {{0, 3, 10, 1}, {1, -0.5f, 0, 0}});

    const TargetGroupResult turned = Compute(target, {member});
    EXPECT_NEAR(Dot3(turned.axis, Vec4{1, 0, 0, 0}), 1.0f, kTolerance)
        << "from the player toward the look point";
    EXPECT_EQ(turned.candidates[0].sector, SectorIndexOf(Vec4{1, 0, 0, 0}))
        << "a view-side member turns with it";

    NetworkSessionFlag = 1;
    const TargetGroupResult kept = Compute(target, {member});
    EXPECT_EQ(kept.axis, (Vec4{0, 0, -1, 0}));
    EXPECT_EQ(kept.candidates[0].sector, 8);
}

}  // namespace
