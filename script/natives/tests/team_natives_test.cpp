/*
 * Calls the team natives by hash through the script harness and checks their results, their
 * reports and the world lock they hold while scoring. Each character made by AddMember carries a
 * knowledge with a single entry about one shared subject, so a test steers a native's answer by
 * writing that entry's fields or the character's own. The fixture puts the entity manager, a
 * coordinator for team 3 and the world lock where code outside the fixture can reach them, and
 * TearDown withdraws them before the base fixture ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/script/script_harness.h"
#include "engine/script/script_values.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "options/local_player_team.h"
#include "world/tests/world_fixture.h"

namespace {

constexpr uint64_t kAllMembersMarked = 0xcd470ad5adbf9d01;
constexpr uint64_t kAnyMemberGroupActive = 0x09a7afa6e419125f;
constexpr uint64_t kAnyMemberMarkedB = 0xfc7c32f9fc3483f7;
constexpr uint64_t kLastSeenPosition = 0x53736f5f12728c01;
constexpr uint64_t kRankByPlayerKnowledge = 0x09927ac4fc0ff1a3;

// The world lock, whose holds the entries note when they are scored.
const RwLock* g_worldLock = nullptr;

// One entry about a subject, with the answers a test gives it.
class FakeEntry : public KnowledgeEntryBase {
public:
    // The getters with an out parameter fill the caller's storage and return its address, so a
    // caller may use either.
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override { return &(*out = subject); }
    GameTime* GetNewestStamp(GameTime* out) const override { return &(*out = stamp); }
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        out->handle = subject;
        out->transform.position = position;
        return out;
    }
    bool IsMarked() const override { return marked; }
    bool IsMarkedB() const override { return markedB; }
    bool IsUsable() const override { return usable; }
    // Doubles as a probe: at the moment of scoring it notes whether this thread holds the world
    // lock shared exactly once and not exclusively. A later call overwrites the note.
    float GetValueA(float) override {
        scoredUnderSharedLock = g_worldLock != nullptr && g_worldLock->SharedDepthOfThisThread() == 1 &&
                                !g_worldLock->IsHeldExclusiveByThisThread();
        return value;
    }
    // Constant, so `value` is the one score a test varies.
    float GetValueB(float) override { return 0.0f; }

    EntityHandle subject;
    GameTime stamp = 0;
    Vec4 position;
    bool marked = false;
    bool markedB = false;
    bool usable = true;
    float value = 0.0f;
    // Starts false, so an entry that is never scored fails the lock check too.
    bool scoredUnderSharedLock = false;
};

// Presents its embedded entry as the whole range. The using lines keep base overloads of Begin and
// End visible, which the overrides would otherwise hide.
class OneEntryKnowledge : public ActorKnowledge {
public:
    OneEntryKnowledge() : ActorKnowledge(0) {}
    // The method is const, which makes `entry` const here, while the iterator takes a non-const
    // pointer; hence the cast.
    void Begin(Iterator* out) const override { *out = const_cast<FakeEntry*>(&entry); }
    void End(Iterator* out) const override { *out = nullptr; }
    using ActorKnowledge::Begin;
    using ActorKnowledge::End;

    FakeEntry entry;
};

class ActiveCharacter : public Character {
public:
    bool IsGroupActive() const override { return active; }
    bool active = false;
};

class TeamNativesTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        ServiceLocator::Register(kWorldEntityManagerServiceId, manager_, sizeof(WorldEntityManager));
        // Empties the registry first, so that coordinator_ is the one coordinator in it.
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        coordinator_.team = 3;
        CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator_);
        subject_.scriptId = 0x5000;
        g_worldLock = &manager_->worldLock;
    }
    void TearDown() override {
        g_worldLock = nullptr;
        // The members hold raw pointers into knowledge_, so these are cleared while the characters
        // still exist, before the base teardown.
        for (ActiveCharacter* member : members_) member->knowledge = nullptr;
        // The registry was given the address of coordinator_, a member of this fixture, and must
        // not keep it once the fixture is destroyed.
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        // Undoes the hostility that the ranking test sets.
        TeamRelations::Reset(TeamRelations::GetTable());
        ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
        WorldFixture::TearDown();
    }

    // A member of the team's coordinator, in the world, knowing the subject.
    ActiveCharacter* AddMember(uint64_t scriptId) {
        // The id also serves as the argument of EnterAt: 0x101 gives 257.0f, so members with
        // different ids get different values.
        auto* member = EnterAt<ActiveCharacter>(static_cast<float>(scriptId));
        member->scriptId = scriptId;
        member->team = 3;
        // Held by unique_ptr so that each knowledge keeps its address when the vector grows;
        // member->knowledge depends on that.
        knowledge_.push_back(std::make_unique<OneEntryKnowledge>());
        knowledge_.back()->entry.subject = subject_.GetHandle();
        member->knowledge = knowledge_.back().get();
        // Membership goes by handle. A test that later changes `team` leaves the handle in this
        // set.
        MemberSet::Add(&coordinator_.members, member->GetHandle());
        members_.push_back(member);
        Settle();
        return member;
    }
    // The index is the order of the AddMember calls, the same as in members_.
    FakeEntry& EntryOf(int32_t i) { return knowledge_[i]->entry; }
    uint64_t Subject() { return subject_.scriptId; }

    ActorCoordinator coordinator_;
    WorldEntity subject_;
    std::vector<std::unique_ptr<OneEntryKnowledge>> knowledge_;
    std::vector<ActiveCharacter*> members_;
};

TEST_F(TeamNativesTest, AnInvalidTeamIndexIsReportedWithTheIndexAndAnswersTheFailureValue) {
    for (uint64_t hash : {kAllMembersMarked, kAnyMemberGroupActive, kAnyMemberMarkedB, kLastSeenPosition}) {
        for (int32_t index : {15, 255, -1}) {
            const ScriptCallRecord call = ScriptHarness::Call(hash, {ScriptHarness::Int(index), Subject()});
            ASSERT_TRUE(call.found);
            // A bad index answers 0 even for the all-members query, which answers 1 for a valid
            // team without members.
            EXPECT_EQ(call.result, 0u);
            ASSERT_EQ(call.reports.size(), 1u) << index;
            // Both sides are cut to 32 bits, so -1 matches whether the report holds it as
            // 0xffffffff or sign-extended.
            EXPECT_EQ(static_cast<uint32_t>(call.reports[0].values[0].integer), static_cast<uint32_t>(index));
            EXPECT_TRUE(call.ReaderClosedProperly());
        }
    }
}

TEST_F(TeamNativesTest, MembersKnowledgeAnswersTheMarkQueries) {
    AddMember(0x101);
    AddMember(0x102);
    const auto call = [&](uint64_t hash) { return ScriptHarness::Call(hash, {3, Subject()}).result; };
    EntryOf(0).marked = true;
    EntryOf(1).marked = true;
    EXPECT_EQ(call(kAllMembersMarked), 1u);
    EntryOf(1).marked = false;  // one member's newest entry is not marked
    EXPECT_EQ(call(kAllMembersMarked), 0u);
    // "All" over no members is true, so this answers 1. An unknown subject answers 0 although team
    // 3 has members.
    EXPECT_EQ(ScriptHarness::Call(kAllMembersMarked, {2, Subject()}).result, 1u);  // no member of team 2
    EXPECT_EQ(ScriptHarness::Call(kAllMembersMarked, {3, 0x9999}).result, 0u);     // names nothing

    EXPECT_EQ(call(kAnyMemberMarkedB), 0u);
    // Entry 1 has `marked` false at this point, so the query must be reading the second mark.
    EntryOf(1).markedB = true;
    EXPECT_EQ(call(kAnyMemberMarkedB), 1u);
    EXPECT_EQ(ScriptHarness::Call(kAnyMemberMarkedB, {3, 0x9999}).result, 0u) << "names nothing";

    EXPECT_EQ(call(kAnyMemberGroupActive), 0u);
    // Set on the character itself; the knowledge entries play no part in this answer.
    members_[1]->active = true;
    EXPECT_EQ(call(kAnyMemberGroupActive), 1u);
}

TEST_F(TeamNativesTest, LastSeenPositionIsTheNewestUsableSightingOfAnyone) {
    EXPECT_EQ(ScriptHarness::Call(kLastSeenPosition, {3, Subject()}).result, 0u);  // nobody knows it
    AddMember(0x101);
    AddMember(0x102);
    members_[1]->team = 9;  // not a team member: the walk covers every character
    EntryOf(0).stamp = SecondsToTime(5.0);
    EntryOf(0).position = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
    EntryOf(1).stamp = SecondsToTime(8.0);
    EntryOf(1).position = Vec4{4.0f, 5.0f, 6.0f, 1.0f};

    ScriptCallRecord call = ScriptHarness::Call(kLastSeenPosition, {3, Subject()});
    ASSERT_EQ(call.values.size(), 1u);
    Vec4 seen;
    // The vector comes back as raw bytes in `values`, so it is copied out rather than read from
    // `result`.
    std::memcpy(&seen, call.values[0].data(), sizeof(seen));
    EXPECT_EQ(seen.x, 4.0f);

    // Without the 8 s sighting the walk falls back to the one at 5 s, whose x is 1.
    EntryOf(1).usable = false;
    call = ScriptHarness::Call(kLastSeenPosition, {3, Subject()});
    ASSERT_EQ(call.values.size(), 1u);
    std::memcpy(&seen, call.values[0].data(), sizeof(seen));
    EXPECT_EQ(seen.x, 1.0f);

    // The newest wins whichever character the walk meets first.
    EntryOf(1).usable = true;
    // 9 s now beats 8 s. The second member won before and the first wins here, so neither "first
    // met" nor "last met" would pass both checks.
    EntryOf(0).stamp = SecondsToTime(9.0);
    call = ScriptHarness::Call(kLastSeenPosition, {3, Subject()});
    ASSERT_EQ(call.values.size(), 1u);
    std::memcpy(&seen, call.values[0].data(), sizeof(seen));
    EXPECT_EQ(seen.x, 1.0f);
}

// Five eligible characters and N = 2: the ids of the two best, best first.
TEST_F(TeamNativesTest, TheRankingListsTheBestKnowersOfThePlayerFirst) {
    // Makes the subject the player, so the members' entries count as knowledge of the player.
    SetPlayerCharacter(&subject_);
    SetLocalPlayerTeam(2);
    TeamRelations::SetHostile(TeamRelations::GetTable(), 3, 2, true);  // towards the local team
    // Sorted, these are 0.9 (i = 1), 0.7 (i = 3), 0.5, 0.2 and 0.1, so N = 2 must give 0x201 and
    // then 0x203.
    const float scores[] = {0.2f, 0.9f, 0.5f, 0.7f, 0.1f};
    for (int32_t i = 0; i < 5; ++i) {
        AddMember(0x200 + i);
        EntryOf(i).value = scores[i];
    }
    auto* unrelated = AddMember(0x300);
    unrelated->team = 4;
    // The highest score of all: this character would head the list if team 4, which has no
    // hostility set here, were eligible.
    EntryOf(5).value = 5.0f;

    const ScriptCallRecord call =
        ScriptHarness::Call(kRankByPlayerKnowledge, {2, ScriptHarness::Bool(false)});
    // The native's 64-bit result carries the address of the array.
    auto* array = reinterpret_cast<ScriptArray*>(static_cast<uintptr_t>(call.result));
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(ScriptArray::GetCount(array), 2);
    EXPECT_EQ(ScriptArray::At(array, 0), 0x201u);
    EXPECT_EQ(ScriptArray::At(array, 1), 0x203u);
    // The walk holds the world lock shared while it scores, and lets it go when it ends.
    for (int32_t i = 0; i < 5; ++i) EXPECT_TRUE(EntryOf(i).scoredUnderSharedLock) << i;
    EXPECT_EQ(manager_->worldLock.SharedDepthOfThisThread(), 0);
    // The caller releases the array, after its last read of it.
    ScriptValues::Release(array);

    // Asking for zero characters answers 0, not an empty array.
    EXPECT_EQ(ScriptHarness::Call(kRankByPlayerKnowledge, {0, ScriptHarness::Bool(false)}).result, 0u);
    SetLocalPlayerTeam(0);
}

}  // namespace
