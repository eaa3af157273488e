// A knowledge entry carries its owner's claim on engaging the subject: made when the entry is
// initialised, run by the entry's update, ended when the container removes the entry.

#include "knowledge/entries/tests/knowledge_fixture.h"

#include "character/class/engagement_claim.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_knowledge.h"

namespace {

constexpr uint8_t kOwnerClassFlag = 1u << 1;  // keeps the alert state from standing down

class EntryClaimTest : public KnowledgeFixture {
protected:
    void SetUp() override {
        KnowledgeFixture::SetUp();
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        CoordinatorRegistry::Start(GetCoordinatorRegistry(), CoordinatorRegistry::kStartCount);
        owner_.team = 3;
        owner_.flags |= kOwnerClassFlag;
        Character::JoinCoordinator(&owner_);
        owner_.knowledge = &knowledge_;
        subjectCharacter_.team = 4;
        TeamRelations::SetHostile(TeamRelations::GetTable(), 3, 4, true);
    }
    void TearDown() override {
        TeamRelations::SetHostile(TeamRelations::GetTable(), 3, 4, false);
        knowledge_.UnlinkEntry(&entry_);
        owner_.knowledge = nullptr;
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        KnowledgeFixture::TearDown();
    }

    // The entry about the hostile character, in the owner's container.
    void StartEntry() {
        Start(&entry_);
        entry_.Perception.subjectHandle = subjectCharacter_.GetHandle();
        knowledge_.AppendEntry(&entry_);
    }
    void SeenNowAtLevel(int32_t level) {
        entry_.SightLevelStamps[1] = Now();
        entry_.SwitchToLevel(level);
        entry_.SyncRunner();
    }
    EngagementClaim* PartOf() const {
        return static_cast<EngagementClaim*>(
            Character::GetKnowledgeRecordPart(&owner_, subjectCharacter_.GetHandle()));
    }

    CharacterKnowledge knowledge_;
    KnowledgeEntry entry_;
    Character subjectCharacter_;
};

TEST_F(EntryClaimTest, TheEntrysClaimFollowsItsLevelTakesTheGroupKeyAndEndsWithTheEntry) {
    StartEntry();
    ASSERT_EQ(PartOf(), &entry_.Claim) << "the owner's record part for the subject is the entry's claim";
    EXPECT_EQ(entry_.Claim.owner, owner_.GetHandle());
    EXPECT_EQ(entry_.OwnerWatch.owner, owner_.GetHandle()) << "the entry watches its owner too";
    EXPECT_EQ(entry_.Claim.flags, EngagementClaim::kFirstRequest);

    // Alerted on a fresh sighting of a subject known for a while: the claim looks for a
    // claimant, and the owner, alone in its group, takes the key on the next update.
    Advance(1000);
    SeenNowAtLevel(2);
    entry_.Update();
    ASSERT_EQ(entry_.Level, 2);
    EXPECT_EQ(entry_.Claim.state, 2);
    EXPECT_NE(entry_.Claim.flags & EngagementClaim::kSeeking, 0);
    Advance(1);
    entry_.Update();
    const ActorCoordinator* group = Character::GetCoordinator(&owner_);
    EXPECT_TRUE(ActorCoordinator::HasKeyFor(group, &owner_, EngagementClaim::kKey));
    EXPECT_TRUE(EngagementClaim::IsEngaged(&entry_.Claim));

    EXPECT_EQ(entry_.Claim.reportFlags & EngagementClaim::kYoungEntry, 0) << "known for 1000 units";

    // Removing the entry finishes the claim: the grant and the group's key go, the state words
    // stay.
    knowledge_.Remove(&entry_);
    EXPECT_EQ(entry_.Claim.flags, EngagementClaim::kFirstRequest);
    EXPECT_EQ(entry_.Claim.state, 2);
    EXPECT_FALSE(ActorCoordinator::HasKeyFor(group, &owner_, EngagementClaim::kKey));
    EXPECT_EQ(PartOf(), nullptr);
}

// An entry taken up afresh for another sighting ends the claim it held first, so the key it
// took goes back to the group rather than stay with an owner that no longer engages.
TEST_F(EntryClaimTest, InitialisingAnEngagedEntryAgainGivesTheGroupKeyBack) {
    StartEntry();
    Advance(1000);
    SeenNowAtLevel(2);
    entry_.Update();
    Advance(1);
    entry_.Update();
    const ActorCoordinator* group = Character::GetCoordinator(&owner_);
    ASSERT_TRUE(ActorCoordinator::HasKeyFor(group, &owner_, EngagementClaim::kKey));

    entry_.Initialise(owner_.GetHandle(), nullptr, 1);
    EXPECT_FALSE(ActorCoordinator::HasKeyFor(group, &owner_, EngagementClaim::kKey));
    EXPECT_FALSE(EngagementClaim::IsEngaged(&entry_.Claim));
    EXPECT_EQ(entry_.Level, 0);
}

TEST_F(EntryClaimTest, AYoungEntrysClaimTakesTheKeyAsARequestWaitingForTheGroup) {
    StartEntry();
    Advance(899);
    SeenNowAtLevel(2);
    entry_.Update();
    EXPECT_NE(entry_.Claim.reportFlags & EngagementClaim::kYoungEntry, 0) << "made 899 units ago";
    EXPECT_EQ(entry_.Claim.flags & (EngagementClaim::kSeeking | EngagementClaim::kFirstRequest),
              EngagementClaim::kSeeking);
    Advance(1);
    entry_.Update();
    const ActorCoordinator* group = Character::GetCoordinator(&owner_);
    EXPECT_TRUE(ActorCoordinator::HasKeyFor(group, &owner_, EngagementClaim::kKey));
    EXPECT_EQ(entry_.Claim.flags & (EngagementClaim::kPending | EngagementClaim::kGranted),
              EngagementClaim::kPending);
}

TEST_F(EntryClaimTest, AnEntryWithoutARecentSightingEngagesWithoutSeekingAndLeavingReleasesTheKey) {
    StartEntry();
    entry_.SwitchToLevel(2);
    entry_.SyncRunner();
    entry_.Update();
    EXPECT_EQ(entry_.Claim.state, 2);
    EXPECT_EQ(entry_.Claim.flags & EngagementClaim::kSeeking, 0) << "no event of kind 3, 2 or 1 was recent";

    ActorCoordinator* group = Character::GetCoordinator(&owner_);
    ASSERT_TRUE(ActorCoordinator::TryTakeKey(group, &owner_, EngagementClaim::kKey));
    entry_.SwitchToLevel(3);
    entry_.SyncRunner();
    entry_.Update();
    EXPECT_EQ(entry_.Claim.state, 3);
    EXPECT_EQ(entry_.Claim.previousState, 2);
    EXPECT_FALSE(ActorCoordinator::HasKeyFor(group, &owner_, EngagementClaim::kKey));
}

}  // namespace
