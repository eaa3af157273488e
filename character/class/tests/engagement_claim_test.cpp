#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/class/engagement_claim.h"
#include "engine/core/assert.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"

namespace {

constexpr uint64_t kKey = EngagementClaim::kKey;

// A knowledge entry about one subject, in a state the test sets, whose part is its claim.
class ClaimEntry : public KnowledgeEntryBase {
public:
    WorldEntity* GetSubjectEntity() const override { return subject; }
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject != nullptr ? subject->GetHandle() : EntityHandle{};
        return out;
    }
    int32_t GetStateValue() const override { return state; }
    void* GetStatusRecord() const override { return const_cast<EngagementClaim*>(&claim); }

    WorldEntity* subject = nullptr;
    int32_t state = 0;
    EngagementClaim claim;
};

// A character the test can make busy.
class MemberCharacter : public Character {
public:
    bool IsBusyState() const override { return busy; }
    bool busy = false;
};

// A member of the team-3 group that knows the team-4 subject through one entry.
struct Member {
    MemberCharacter character;
    CharacterKnowledge knowledge;
    ClaimEntry entry;
};

class Claims : public ::testing::Test {
protected:
    void SetUp() override {
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        CoordinatorRegistry::Start(GetCoordinatorRegistry(), CoordinatorRegistry::kStartCount);
        subject_.team = 4;
        for (Member& m : members_) {
            m.character.team = 3;
            Character::JoinCoordinator(&m.character);
            m.entry.subject = &subject_;
            EngagementClaim::Init(&m.entry.claim, m.character.GetHandle());
            m.knowledge.AppendEntry(&m.entry);
            m.character.knowledge = &m.knowledge;
        }
        group_ = Character::GetCoordinator(&members_[0].character);
        TeamRelations::SetHostile(TeamRelations::GetTable(), 3, 4, true);
    }
    void TearDown() override {
        TeamRelations::SetHostile(TeamRelations::GetTable(), 3, 4, false);
        for (Member& m : members_) {
            m.knowledge.UnlinkEntry(&m.entry);
            m.character.knowledge = nullptr;
        }
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    }

    MemberCharacter* At(int32_t i) { return &members_[i].character; }
    EngagementClaim* ClaimOf(int32_t i) { return &members_[i].entry.claim; }

    ScopedAssertThrow assertThrow_;
    Character subject_;
    Member members_[3];
    ActorCoordinator* group_ = nullptr;
};

TEST_F(Claims, AKeyHolderCanAlwaysClaimAndAnyoneCanWhileNobodyHoldsIt) {
    const EngagementClaim* claim = ClaimOf(0);
    EXPECT_TRUE(EngagementClaim::CanClaim(claim, At(1))) << "nobody holds the key";
    ASSERT_TRUE(ActorCoordinator::TryTakeKey(group_, At(1), kKey));
    EXPECT_TRUE(EngagementClaim::CanClaim(claim, At(1))) << "the holder";
    EXPECT_FALSE(EngagementClaim::CanClaim(claim, At(2))) << "someone else holds it";
    At(1)->busy = true;
    EXPECT_FALSE(EngagementClaim::CanClaim(claim, At(1))) << "a busy holder";
    At(1)->busy = false;

    Character stranger;
    EXPECT_FALSE(EngagementClaim::CanClaim(claim, &stranger)) << "no coordinator entry";
    EXPECT_FALSE(EngagementClaim::CanClaim(claim, nullptr));
}

TEST_F(Claims, AFreeKeyGoesToTheOwnerAndItsFirstRequestIsGranted) {
    EngagementClaim* claim = ClaimOf(0);
    EXPECT_EQ(EngagementClaim::HandOver(claim, &members_[0].entry), 0);
    EXPECT_TRUE(ActorCoordinator::HasKeyFor(group_, At(0), kKey));
    EXPECT_EQ(claim->flags & (EngagementClaim::kFirstRequest | EngagementClaim::kGranted),
              EngagementClaim::kGranted);
}

TEST_F(Claims, AHandOverGivesTheClaimToTheFirstMemberThatMayTakeIt) {
    // Member 2 holds the key, so the owner cannot take it and member 1 may not claim it.
    ASSERT_TRUE(ActorCoordinator::TryTakeKey(group_, At(2), kKey));
    EngagementClaim* claim = ClaimOf(0);

    EXPECT_EQ(EngagementClaim::HandOver(claim, &members_[0].entry), 0);
    EXPECT_EQ(claim->flags & EngagementClaim::kGranted, 0) << "the owner's claim went on";
    EXPECT_EQ(claim->flags & EngagementClaim::kPending, 0);
    EXPECT_EQ(ClaimOf(1)->flags & EngagementClaim::kGranted, 0) << "member 1 was passed over";
    EXPECT_EQ(ClaimOf(2)->flags & (EngagementClaim::kFirstRequest | EngagementClaim::kPending),
              EngagementClaim::kPending)
        << "member 2 took it as a request that was not its own first";
}

TEST_F(Claims, WhenNoMemberTakesItTheOwnersRequestWaits) {
    At(1)->statusFlags[5] |= 0x08;  // member 1 has claims switched off
    ActorCoordinator::SetRoleLimit(group_, kKey, 1);
    Character other;
    other.team = 3;
    ASSERT_TRUE(ActorCoordinator::TryTakeKey(group_, &other, kKey)) << "held outside the members";

    EngagementClaim* claim = ClaimOf(0);
    EXPECT_EQ(EngagementClaim::HandOver(claim, &members_[0].entry), 0);
    EXPECT_EQ(claim->flags & (EngagementClaim::kFirstRequest | EngagementClaim::kPending),
              EngagementClaim::kPending);
    EXPECT_EQ(claim->requestStamp, At(0)->clock->now);
}

TEST_F(Claims, LeavingTheEngagedStateGivesTheKeyBackAndStartsTheClaimAfresh) {
    ClaimEntry* entry = &members_[0].entry;
    EngagementClaim* claim = &entry->claim;
    entry->state = EngagementClaim::kEngagedState;
    EngagementClaim::Update(claim, entry);
    EXPECT_EQ(claim->state, EngagementClaim::kEngagedState);
    ASSERT_TRUE(ActorCoordinator::TryTakeKey(group_, At(0), kKey));
    claim->flags = EngagementClaim::kGranted | EngagementClaim::kSeeking | 0x40;
    claim->reportFlags = 0x1f;

    entry->state = EngagementClaim::kSearchState;
    EngagementClaim::Update(claim, entry);
    EXPECT_FALSE(ActorCoordinator::HasKeyFor(group_, At(0), kKey));
    EXPECT_EQ(claim->previousState, EngagementClaim::kEngagedState);
    EXPECT_EQ(claim->state, EngagementClaim::kSearchState);
    EXPECT_EQ(claim->flags, EngagementClaim::kFirstRequest | EngagementClaim::kFromEngaged | 0x40)
        << "bits 6 and 7 kept, and the search marked as entered from the engaged state";
    EXPECT_EQ(claim->reportFlags, 0);
    EXPECT_EQ(claim->stateStamp, kNeverTime);
}

TEST_F(Claims, TheSearchStateRemembersOnlyAnEntryFromTheEngagedState) {
    ClaimEntry* entry = &members_[0].entry;
    EngagementClaim* claim = &entry->claim;
    entry->state = 1;
    EngagementClaim::Update(claim, entry);
    entry->state = EngagementClaim::kSearchState;
    EngagementClaim::Update(claim, entry);
    EXPECT_EQ(claim->flags & EngagementClaim::kFromEngaged, 0) << "from state 1";

    entry->state = EngagementClaim::kEngagedState;
    EngagementClaim::Update(claim, entry);
    entry->state = EngagementClaim::kSearchState;
    EngagementClaim::Update(claim, entry);
    EXPECT_NE(claim->flags & EngagementClaim::kFromEngaged, 0) << "from state 2";
    entry->state = 1;
    EngagementClaim::Update(claim, entry);
    EXPECT_EQ(claim->flags & EngagementClaim::kFromEngaged, 0) << "left again";
}

TEST_F(Claims, ABlockedOwnerOrOneWithClaimsSwitchedOffIsNotUpdated) {
    struct Blocked : Character {
        bool IsActionBlocked() const override { return true; }
    };
    ClaimEntry* entry = &members_[0].entry;
    entry->state = EngagementClaim::kLostState;
    At(0)->statusFlags[5] |= 0x08;
    EngagementClaim::Update(&entry->claim, entry);
    EXPECT_EQ(entry->claim.state, 0) << "claims switched off";

    Blocked blocked;
    blocked.team = 3;
    Character::JoinCoordinator(&blocked);
    ClaimEntry own;
    own.subject = &subject_;
    own.state = EngagementClaim::kLostState;
    EngagementClaim::Init(&own.claim, blocked.GetHandle());
    EngagementClaim::Update(&own.claim, &own);
    EXPECT_EQ(own.claim.state, 0) << "blocked";

    At(0)->statusFlags[5] = 0;
    EngagementClaim::Update(&entry->claim, entry);
    EXPECT_EQ(entry->claim.state, EngagementClaim::kLostState);
    EXPECT_NE(entry->claim.flags & EngagementClaim::kFirstRequest, 0);
}

TEST_F(Claims, AnEngagedClaimNeedsAnEngagedStateAndAGrantWithoutAPendingRequest) {
    EngagementClaim* claim = ClaimOf(0);
    struct Case {
        int32_t state;
        uint8_t flags;
        bool engaged;
    };
    const Case cases[] = {
        {2, EngagementClaim::kGranted, true},
        {3, EngagementClaim::kGranted, true},
        {5, EngagementClaim::kGranted, true},
        {4, EngagementClaim::kGranted, false},
        {1, EngagementClaim::kGranted, false},
        {2, EngagementClaim::kGranted | EngagementClaim::kPending, false},
        {2, EngagementClaim::kFirstRequest | EngagementClaim::kSeeking, true},
        {2, EngagementClaim::kFirstRequest, false},
    };
    for (const Case& k : cases) {
        claim->state = k.state;
        claim->flags = k.flags;
        EXPECT_EQ(EngagementClaim::IsEngaged(claim), k.engaged) << k.state << " " << int{k.flags};
    }
    claim->state = 2;
    claim->flags = EngagementClaim::kGranted;
    Character::LeaveCoordinator(At(0));
    EXPECT_FALSE(EngagementClaim::IsEngaged(claim)) << "no coordinator entry";
}

}  // namespace
