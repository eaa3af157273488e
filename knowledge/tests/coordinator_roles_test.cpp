/*
 * Drives the role and slot bookkeeping of an ActorCoordinator through its static functions, with
 * three entities as members. The role tests take, drop and refresh holdings and then read back
 * counts, numbers and elapsed time, so each step depends on the holdings left by the one before.
 * The slot test seats members by handle, and it invalidates a handle without destroying the entity
 * behind it. The last test uses a Character with a stand-alone knowledge object to show which
 * roles ask for a primary record before they want a member.
 */
#include <gtest/gtest.h>

#include <vector>

#include "character/class/character.h"
#include "engine/core/assert.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"

namespace {

constexpr uint64_t kGuard = 0x21b06238fc4153dd;
constexpr uint64_t kScout = 0x685cb05372a4a120;

// Each test gets a fresh coordinator and three entities with the distinct ids 100, 101 and 102, so
// no holding carries over from one test to the next.
class CoordinatorRolesTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int32_t i = 0; i < 3; ++i) members_[i].id = 100 + i;
    }

    ScopedAssertThrow assertThrow_;
    ActorCoordinator coordinator_;
    WorldEntity members_[3];
};

TEST_F(CoordinatorRolesTest, ARoleAdmitsItsLimitOfHoldersNumberedInTheOrderTheyTookIt) {
    WorldEntity* a = &members_[0];
    WorldEntity* b = &members_[1];
    WorldEntity* c = &members_[2];
    EXPECT_TRUE(ActorCoordinator::IsRoleWanted(&coordinator_, a, kGuard));
    EXPECT_TRUE(ActorCoordinator::TakeRole(&coordinator_, a, kGuard, 0));
    EXPECT_TRUE(ActorCoordinator::TakeRole(&coordinator_, a, kGuard, 0)) << "taking a held role again holds";
    EXPECT_EQ(ActorCoordinator::CountRoleHolders(&coordinator_, kGuard), 1);

    // One holder by default: the others are blocked and not wanted.
    EXPECT_TRUE(ActorCoordinator::IsRoleBlocked(&coordinator_, b, kGuard));
    EXPECT_FALSE(ActorCoordinator::IsRoleWanted(&coordinator_, b, kGuard));
    EXPECT_FALSE(ActorCoordinator::TakeRole(&coordinator_, b, kGuard, 0));
    EXPECT_FALSE(ActorCoordinator::HasRole(&coordinator_, b, kGuard));
    EXPECT_TRUE(ActorCoordinator::TakeRole(&coordinator_, b, kScout, 0)) << "roles are apart";

    // The limit belongs to one role and can be raised while the role is held: a keeps its place
    // and two more holders now fit. It is an ASSERT because the numbers below need both further
    // takes to succeed.
    ASSERT_TRUE(ActorCoordinator::SetRoleLimit(&coordinator_, kGuard, 3));
    EXPECT_TRUE(ActorCoordinator::TakeRole(&coordinator_, b, kGuard, 0));
    EXPECT_TRUE(ActorCoordinator::TakeRole(&coordinator_, c, kGuard, 0));
    // Numbers start at 1 and are counted per role. b took the scout role before the guard role,
    // yet it is number 2 as guard and number 1 as scout.
    EXPECT_EQ(ActorCoordinator::GetRoleNumber(&coordinator_, a, kGuard), 1);
    EXPECT_EQ(ActorCoordinator::GetRoleNumber(&coordinator_, b, kGuard), 2);
    EXPECT_EQ(ActorCoordinator::GetRoleNumber(&coordinator_, c, kGuard), 3);
    EXPECT_EQ(ActorCoordinator::GetRoleNumber(&coordinator_, b, kScout), 1);

    // Dropping number 1 closes the gap: b goes from 2 to 1 and c from 3 to 2, while a, no longer a
    // holder, reads -1. A role number is therefore not a stable id.
    ActorCoordinator::DropRole(&coordinator_, a, kGuard);
    EXPECT_FALSE(ActorCoordinator::HasRole(&coordinator_, a, kGuard));
    EXPECT_EQ(ActorCoordinator::GetRoleNumber(&coordinator_, a, kGuard), -1);
    EXPECT_EQ(ActorCoordinator::GetRoleNumber(&coordinator_, b, kGuard), 1);
    EXPECT_EQ(ActorCoordinator::GetRoleNumber(&coordinator_, c, kGuard), 2);
    EXPECT_TRUE(ActorCoordinator::HasRole(&coordinator_, b, kScout)) << "dropping one role keeps the others";
}

TEST_F(CoordinatorRolesTest, AFullTableTakesNoMoreHoldings) {
    std::vector<uint64_t> keys;
    // The capacity counts holdings, not members: one entity fills the whole table here by taking a
    // different key each time. A repeated key would add nothing, since taking a held role again
    // keeps the one holding.
    for (int32_t i = 0; i < CoordinatorRoles::kCapacity; ++i) {
        keys.push_back(0x1000 + static_cast<uint64_t>(i));
        ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &members_[0], keys.back(), 0));
    }
    // Nobody holds this role, so its limit of one would let the member in. The full table is what
    // refuses it, and the refusal leaves no holding behind.
    EXPECT_FALSE(ActorCoordinator::TakeRole(&coordinator_, &members_[1], kGuard, 0));
    EXPECT_FALSE(ActorCoordinator::HasRole(&coordinator_, &members_[1], kGuard));
    ActorCoordinator::DropRole(&coordinator_, &members_[0], keys[5]);
    EXPECT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &members_[1], kGuard, 0));
}

}  // namespace

namespace {

constexpr uint64_t kSlot = 0xcd1a797bec3cf74d;

TEST_F(CoordinatorRolesTest, SlotsSeatEachMemberOnceAndCountOnlyTheLiving) {
    int32_t out[3] = {};
    // After a join, out[0] is the number of seated members, out[1] the caller's own seat number
    // and out[2] reads 4, the first number passed in.
    EXPECT_TRUE(ActorCoordinator::JoinSlot(&coordinator_, members_[0].GetHandle(), kSlot, 4, 2, out));
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(out[2], 4);
    EXPECT_TRUE(ActorCoordinator::JoinSlot(&coordinator_, members_[1].GetHandle(), kSlot, 2, 2, out));
    EXPECT_TRUE(ActorCoordinator::JoinSlot(&coordinator_, members_[0].GetHandle(), kSlot, 4, 2, out));
    EXPECT_EQ(out[0], 2) << "joining again keeps one seat";
    EXPECT_EQ(out[1], 1);
    int32_t count[4] = {};
    EXPECT_EQ(ActorCoordinator::CountSlot(&coordinator_, kSlot, count), 2);
    // count[1] repeats the number seated. count[2] is still 4 although the second member joined
    // with 2, so the two values are not added up to 6. For an empty slot count[1] reads -1.
    EXPECT_EQ(count[1], 2);
    EXPECT_EQ(count[2], 4);
    EXPECT_EQ(ActorCoordinator::CountSlot(&coordinator_, kGuard, count), 0) << "another slot is empty";
    EXPECT_EQ(count[1], -1);

    // The entity stays alive; only its handle slot is given up and replaced by one that names
    // another entity. The seat stored under the old handle then counts as gone: one living member,
    // one gone.
    HandleSlot::Release(members_[1].handleSlot);
    members_[1].handleSlot = HandleSlot::Acquire(&members_[2]);  // the old handle no longer resolves
    EXPECT_EQ(ActorCoordinator::CountSlot(&coordinator_, kSlot, count), 1);
    EXPECT_EQ(count[3], 1) << "the gone member's seat is reported";
    ActorCoordinator::LeaveSlot(&coordinator_, members_[0].GetHandle(), kSlot, out);
    EXPECT_EQ(ActorCoordinator::CountSlot(&coordinator_, kSlot, count), 0);
    // Gives the entity a slot that names itself again before the fixture is destroyed.
    HandleSlot::Release(members_[1].handleSlot);
    members_[1].handleSlot = HandleSlot::Acquire(&members_[1]);
}

TEST_F(CoordinatorRolesTest, TheRoleElapsedTimeRunsFromTheTakeAndRefreshDropsTheGone) {
    EntityClock clock{0, GameTime{100} << 32, 0};
    for (WorldEntity& m : members_) m.clock = &clock;
    // All three members have to hold the role at once, which the default limit of one would not
    // allow.
    ActorCoordinator::SetRoleLimit(&coordinator_, kGuard, 3);
    GameTime elapsed = 0;
    ActorCoordinator::GetRoleElapsed(&coordinator_, &members_[0], kGuard, &elapsed);
    EXPECT_EQ(elapsed, clock.now - kNeverTime) << "never held";
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &members_[0], kGuard, 0));
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &members_[1], kGuard, 0));
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &members_[2], kGuard, 0));
    // Whole time units sit above the low 32 bits, so moving from 100 to 130 must read as exactly
    // 30 << 32 since the take.
    clock.now += GameTime{30} << 32;
    EXPECT_EQ(*ActorCoordinator::GetRoleElapsed(&coordinator_, &members_[0], kGuard, &elapsed),
              GameTime{30} << 32);

    // The new slot is acquired before the old one is released, so the two cannot be the same slot
    // and the handle stored with the role really goes stale. Refreshing then removes that holding,
    // and the third member moves from number 3 to 2.
    HandleSlot* old = members_[1].handleSlot;
    members_[1].handleSlot = HandleSlot::Acquire(&members_[1]);
    HandleSlot::Release(old);
    ActorCoordinator::RefreshRole(&coordinator_, kGuard);
    EXPECT_EQ(ActorCoordinator::CountRoleHolders(&coordinator_, kGuard), 2);
    EXPECT_EQ(ActorCoordinator::GetRoleNumber(&coordinator_, &members_[2], kGuard), 2)
        << "the living close up";
    // The clock is a local of this test, while the members belong to the fixture and outlive it.
    for (WorldEntity& m : members_) m.clock = nullptr;
}

// Lets a test choose the primary record directly; the pointer is not owned.
class PrimaryKnowledge : public ActorKnowledge {
public:
    PrimaryKnowledge() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

// The engage, first-hold and cover roles rank members by their primary knowledge record: a
// character that knows nothing is no candidate, unless it already holds the role.
TEST(CoordinatorRoleCandidates, TheRolesScoredByKnowledgeWantNoMemberThatKnowsNothing) {
    ScopedAssertThrow assertThrow;
    ActorCoordinator coordinator;
    Character member;
    PrimaryKnowledge knowledge;
    member.knowledge = &knowledge;
    KnowledgeEntryBase record;
    for (uint64_t role :
         {uint64_t{0x150d50340ed615b9}, uint64_t{0x4f8b891466d52a93}, uint64_t{0xcefe7301d3f21707}}) {
        SCOPED_TRACE(role);
        knowledge.primary = nullptr;
        EXPECT_FALSE(ActorCoordinator::IsRoleWanted(&coordinator, &member, role));
        // Taking the role succeeds without a record: the knowledge test belongs to IsRoleWanted,
        // not to TakeRole. Once held, the role stays wanted, so it must be dropped before the
        // record alone can be tested.
        ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator, &member, role, 0));
        EXPECT_TRUE(ActorCoordinator::IsRoleWanted(&coordinator, &member, role)) << "held";
        ActorCoordinator::DropRole(&coordinator, &member, role);
        knowledge.primary = &record;
        EXPECT_TRUE(ActorCoordinator::IsRoleWanted(&coordinator, &member, role));
    }
    knowledge.primary = nullptr;
    EXPECT_TRUE(ActorCoordinator::IsRoleWanted(&coordinator, &member, kGuard)) << "other roles ask no record";
    // The knowledge object lives on the stack, and a character deletes the container it still
    // points to.
    member.knowledge = nullptr;
}

}  // namespace
