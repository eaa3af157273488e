/*
 * Steps the tracker's group pipeline frame by frame and checks its table, cursors, results and
 * counters. A step first harvests the job launched the frame before, rebuilds the table from the
 * characters once every group has been harvested, and then launches one job. With a single group,
 * then, each step rebuilds the table. Tests place their characters and call Settle before the
 * first step, and they must wait for a running job before touching the record it writes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "world/tracker/tests/group_fixture.h"

namespace {

class TargetGroupPipelineTest : public GroupFixture {
protected:
    void Step() { CharacterTracker::StepGroups(tracker_.get()); }
    // A reference to the tracker's own counters, so each call shows their values after the latest
    // step. They are running totals over rebuilds and are not cleared by a reset.
    const CharacterTracker::GroupStats& Stats() const { return tracker_->groupStats; }
};

TEST_F(TargetGroupPipelineTest, TwoAfterOneEntityMakeOneGroupAndAThirdAfterAnotherASecond) {
    GroupCharacter* a = Target(5, 10);
    GroupCharacter* b = Target(15, 10);
    GroupCharacter* first = Member(2, 2, a);
    GroupCharacter* second = Member(4, 2, a);
    GroupCharacter* third = Member(14, 2, b);
    // Set on the first member that goes after a, since a group takes its flag from the member that
    // opens it.
    first->requestFlags = Character::kFreshRequest;
    Settle();

    Step();
    ASSERT_EQ(tracker_->groupCount, 2u);
    EXPECT_EQ(tracker_->groups[0].target, a->GetHandle());
    EXPECT_EQ(tracker_->groups[0].memberCount, 2u);
    EXPECT_EQ(tracker_->groups[0].members[0], first->GetHandle());
    EXPECT_EQ(tracker_->groups[0].members[1], second->GetHandle());
    EXPECT_EQ(tracker_->groups[0].owner, tracker_.get());
    EXPECT_EQ(tracker_->groups[0].flags, TargetGroupRecord::kFreshRequestFlag)
        << "taken from the first member";
    EXPECT_EQ(tracker_->groups[1].target, b->GetHandle());
    EXPECT_EQ(tracker_->groups[1].memberCount, 1u);
    EXPECT_EQ(tracker_->groups[1].members[0], third->GetHandle());
    EXPECT_EQ(tracker_->groups[1].flags, 0);
    EXPECT_EQ(tracker_->groupLaunchCursor, 1u) << "one job a frame";
    // A group has a job counter only once its job is launched, so the second group, which waits
    // for the next frame, still has none.
    EXPECT_NE(tracker_->groups[0].jobCounter, nullptr);
    EXPECT_EQ(tracker_->groups[1].jobCounter, nullptr);
}

TEST_F(TargetGroupPipelineTest, ThreeGroupsLaunchOnFramesOneToThreeAndTheFourthHarvestsAndRebuilds) {
    std::vector<GroupCharacter*> targets;
    for (int32_t i = 0; i < 3; ++i) {
        targets.push_back(Target(4.0f + 6.0f * static_cast<float>(i), 12));
        Member(4.0f + 6.0f * static_cast<float>(i), 4, targets.back());
    }
    Settle();

    // Launching runs one frame ahead of harvesting: after frame 2 two jobs are launched and one
    // result is read. The table stays as built on frame 1 until the third result is in.
    for (uint32_t frame = 1; frame <= 3; ++frame) {
        Step();
        EXPECT_EQ(tracker_->groupLaunchCursor, frame) << frame;
        EXPECT_EQ(tracker_->groupHarvestCursor, frame - 1) << frame;
        EXPECT_EQ(Stats().rebuilds, 1u) << frame;
        EXPECT_EQ(tracker_->groupResults.count, frame - 1)
            << "each result is read the frame after its launch";
    }
    // Frame 4 reads the third result, rebuilds the table and launches the first job of the new
    // cycle. That makes four launches but three results kept.
    Step();
    EXPECT_EQ(Stats().rebuilds, 2u);
    EXPECT_EQ(Stats().launched, 4u);
    EXPECT_EQ(Stats().kept, 3u);
    EXPECT_EQ(RingTargets(), (std::vector<EntityHandle>{targets[0]->GetHandle(), targets[1]->GetHandle(),
                                                        targets[2]->GetHandle()}));
    EXPECT_EQ(tracker_->groupLaunchCursor, 1u) << "the new cycle's first launch";
}

TEST_F(TargetGroupPipelineTest, ARebuildConsumesTheFreshRequestBitOnlyWhileTheFrameSteps) {
    GroupCharacter* a = Target(5, 10);
    GroupCharacter* idle = At<GroupCharacter>(12, 3);  // after nothing: it does not qualify
    GroupCharacter* member = Member(2, 2, a);
    idle->requestFlags = Character::kFreshRequest;
    member->requestFlags = Character::kFreshRequest;
    Settle();

    // With no frame time the rebuild still reads the bit into the group's flags but leaves it set
    // on the characters, so the request is not lost while the game is paused.
    SetFrameDeltaTime(0.0f);
    Step();
    EXPECT_EQ(idle->requestFlags & Character::kFreshRequest, Character::kFreshRequest);
    EXPECT_EQ(member->requestFlags & Character::kFreshRequest, Character::kFreshRequest);
    EXPECT_EQ(tracker_->groups[0].flags, TargetGroupRecord::kFreshRequestFlag);

    SetFrameDeltaTime(1.0f / 30.0f);
    Step();  // harvests the one group and rebuilds
    // The bit is cleared on a character that joins no group as well, so an old request cannot take
    // effect when it starts a pursuit later.
    EXPECT_EQ(idle->requestFlags & Character::kFreshRequest, 0);
    EXPECT_EQ(member->requestFlags & Character::kFreshRequest, 0);
    EXPECT_EQ(tracker_->groups[0].flags, TargetGroupRecord::kFreshRequestFlag)
        << "read before it was cleared";

    // The bit was consumed by the rebuild before, so the group built now is an ordinary one.
    Step();
    EXPECT_EQ(tracker_->groups[0].flags, 0);
}

// Each character here fails a single requirement: a target of the right class, a placement, being
// in action, being ready. Any one of them let through would make a group.
TEST_F(TargetGroupPipelineTest, OnlyReadyCharactersAfterAGroupTargetWithAPlacementFormGroups) {
    GroupCharacter* plain = At<GroupCharacter>(5, 10);  // not of the group target class
    Member(2, 2, reinterpret_cast<GroupCharacter*>(plain));
    GroupCharacter* a = Target(15, 10);
    GroupCharacter* unplaced = Member(12, 2, a);
    unplaced->indexedRecordIndex = -1;
    GroupCharacter* down = Member(14, 2, a);
    down->outOfAction = true;  // not ready for a group
    GroupCharacter* holding = Member(16, 2, a);
    holding->groupReady = 0;
    Settle();

    Step();
    EXPECT_EQ(tracker_->groupCount, 0u);
    // A rebuild that finds nobody is counted apart, and with an empty table there is nothing to
    // launch.
    EXPECT_EQ(Stats().emptyRebuilds, 1u);
    EXPECT_EQ(tracker_->groupLaunchCursor, 0u);
}

// A character whose type keeps it out of groups (bit 7 of its type record's first byte) joins
// none, though it is ready and after a group target.
TEST_F(TargetGroupPipelineTest, ACharacterWhoseTypeKeepsItOutOfGroupsJoinsNone) {
    GroupCharacter* a = Target(15, 10);
    GroupCharacter* member = Member(12, 2, a);
    CharacterProfileRecord profile{};
    profile.flags = 0x80;
    member->typeRef.profile = &profile;
    Settle();

    Step();
    EXPECT_EQ(tracker_->groupCount, 0u);
    // The profile lives on this test's stack, so the character is detached from it before it goes
    // out of scope.
    member->typeRef.profile = nullptr;
}

// The harvest keeps only a result its job marked valid: a job that stopped early adds nothing.
TEST_F(TargetGroupPipelineTest, TheHarvestDropsAResultTheJobLeftInvalid) {
    GroupCharacter* a = Target(5, 10);
    Member(2, 2, a);
    Settle();

    Step();
    ASSERT_EQ(tracker_->groupLaunchCursor, 1u);
    // The job writes the same record, so the flag may be cleared only after it has ended;
    // otherwise the job could set it again.
    CharacterTracker::WaitForGroupJobs(tracker_.get());
    tracker_->groups[0].result.valid = 0;
    Step();
    EXPECT_EQ(tracker_->groupResults.count, 0u);
    EXPECT_EQ(Stats().kept, 0u);
}

// The tracker's frame update runs the group pipeline: the first frame makes the group and
// launches its job.
TEST_F(TargetGroupPipelineTest, TheTrackersUpdateStepsTheGroupPipeline) {
    GroupCharacter* a = Target(5, 10);
    Member(2, 2, a);
    Settle();

    CharacterTracker::Update(tracker_.get());
    EXPECT_EQ(tracker_->groupCount, 1u);
    EXPECT_EQ(Stats().launched, 1u);
}

TEST_F(TargetGroupPipelineTest, TheTableTakesNoFifthMemberAndNoThirtyThirdGroup) {
    GroupCharacter* crowded = Target(10, 18);
    // Made first, so the crowded target opens group 0 and its fifth pursuer meets a full member
    // list.
    for (int32_t i = 0; i < 5; ++i) Member(2.0f + 2.0f * static_cast<float>(i), 1, crowded);
    // Together with the crowded target these make 33 targets with pursuers, one more than the
    // table holds.
    for (int32_t i = 0; i < 32; ++i) {
        GroupCharacter* t = Target(0.5f + 0.6f * static_cast<float>(i), 10);
        Member(0.5f + 0.6f * static_cast<float>(i), 6, t);
    }
    Settle();

    Step();
    EXPECT_EQ(tracker_->groupCount, CharacterTracker::kGroupCapacity);
    EXPECT_EQ(tracker_->groups[0].memberCount, TargetGroupResult::kMemberCapacity);
}

TEST_F(TargetGroupPipelineTest, ResetWaitsForARunningGroupJobAndTheNextRebuildRefillsTheTable) {
    GroupCharacter* a = Target(5, 10);
    GroupCharacter* member = Member(2, 2, a);
    Settle();

    Step();
    ASSERT_NE(tracker_->groups[0].jobCounter, nullptr);
    CharacterTracker::Reset(tracker_.get());  // while the job may still write its record
    // Reset clears the counter after waiting for the job. Had it started the cursors over first,
    // the job could still write into a record that the next rebuild fills again.
    EXPECT_EQ(tracker_->groups[0].jobCounter, nullptr) << "the job ended before the cursors started over";
    EXPECT_EQ(tracker_->groupCount, 0u);
    EXPECT_EQ(tracker_->groupResults.count, 0u);

    Step();
    EXPECT_EQ(tracker_->groupCount, 1u);
    EXPECT_EQ(tracker_->groups[0].members[0], member->GetHandle());
    // The first rebuild came before the reset and is still counted, so the one after it is the
    // second.
    EXPECT_EQ(Stats().rebuilds, 2u);
}

}  // namespace
