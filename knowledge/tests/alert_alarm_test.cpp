/*
 * Drives knowledge entries to level 2 and level 4 and reads the deferred event queue to see which
 * alarm or stand-down report they raised. The fixture places an owner at 0 and an allied character
 * at 50, and the distance of an entry's last position from that ally decides whether it counts as
 * near. Each case empties the queue, builds a new entry, switches its level, runs SyncRunner and
 * then searches the queue by event key. Queue, team relations and coordinator registry are shared,
 * so they are reset around the tests.
 */
#include <gtest/gtest.h>

#include "character/variants/character_variants.h"
#include "events/service/deferred_queue_store.h"
#include "events/service/pending_event_request.h"
#include "events/sorted_key_vector.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/awareness_states.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/entries/knowledge_time.h"
#include "knowledge/event_tracker.h"
#include "navigation/timed_status.h"
#include "world/tests/population_fixture.h"

namespace {

constexpr uint64_t kAlarmEvent = 0xf704515bcd62cbb4;
constexpr uint64_t kAlarmValueKey = 0xa2f7d0d01cc14587;
constexpr uint64_t kRevealingEvent = 0x603671b8787c6f33;  // one of the alarm names
constexpr uint8_t kOwnerTeam = 4;
constexpr uint8_t kAllyTeam = 5;

constexpr uint64_t kStandDownReport = 0x13e0075deef444c3;

// An entry that asks for its stand-down to be reported.
class ReportingEntry : public KnowledgeEntry {
public:
    bool StateTestI() const override { return true; }
};

// A character that keeps named values.
class ValuedCharacter : public Character {
public:
    ValuedCharacter() {
        // The vector works on the character's own array, so it holds at most 4 values and the
        // character has to stay where it was made.
        values.vector.items = storage;
        values.vector.capacity = 4;
    }
    LockedKeyVector* GetNamedValues() override { return &values; }
    KeyedValue storage[4] = {};
    LockedKeyVector values;
};

class AlertAlarmTest : public PopulationFixture {
protected:
    void SetUp() override {
        PopulationFixture::SetUp();
        ResetDeferredQueueStoreForTests();
        TeamRelations::SetAllied(TeamRelations::GetTable(), kOwnerTeam, kAllyTeam, true);
        owner_ = Spawn<ValuedCharacter>(0.0f);
        owner_->team = kOwnerTeam;
        ally_ = Spawn(50.0f);
        Settle();
        // The ally's team is given through the snapshot and not written to the character, unlike
        // the owner's.
        GiveSnapshot(ally_, kAllyTeam, 50.0f);
    }
    void TearDown() override {
        // The relation table and the queue outlive a test, so both are reset before the base
        // fixture takes its world down.
        TeamRelations::Reset(TeamRelations::GetTable());
        ResetDeferredQueueStoreForTests();
        PopulationFixture::TearDown();
    }
    // Answers the first queued raise with this key, or null when there is none. Raised counts them
    // all, so a duplicate shows there.
    static const PendingRaise* RaisedOf(uint64_t event) {
        const DeferredQueueStore* store = GetDeferredQueueStore();
        for (int32_t i = 0; i < store->count; ++i) {
            // The cast is unchecked: it relies on these tests queueing nothing but PendingRaise
            // items.
            const auto* raise = static_cast<const PendingRaise*>(store->items[i]);
            if (raise->eventKey == event) return raise;
        }
        return nullptr;
    }
    static int32_t Raised(uint64_t event) {
        int32_t count = 0;
        const DeferredQueueStore* store = GetDeferredQueueStore();
        for (int32_t i = 0; i < store->count; ++i)
            if (static_cast<PendingRaise*>(store->items[i])->eventKey == event) ++count;
        return count;
    }

    ValuedCharacter* owner_ = nullptr;
    Character* ally_ = nullptr;
};

// An alarm needs both an alarm event's name and an ally within range. The first case meets both,
// and each later case breaks one condition alone.
TEST_F(AlertAlarmTest, AnAlertAboutAnAlarmEventNearAnAllyRaisesTheAlarmAndKeepsTheEventsName) {
    const float range = WorldEntityManager::kAlliedSearchRange;
    struct Case {
        const char* what;
        uint64_t eventName;
        float distance;  // of the entry's position from the ally
        bool allied;
        bool raised;
    } cases[] = {
        {"an alarm event near an ally", kRevealingEvent, range - 1.0f, true, true},
        {"another event", 0x1234, range - 1.0f, true, false},
        {"beyond the search range", kRevealingEvent, range + 1.0f, true, false},
        {"no ally near", kRevealingEvent, range - 1.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetDeferredQueueStoreForTests();
        // Drops the value kept by the case before; otherwise the cases without an alarm would
        // still find the name from the first one.
        owner_->values.vector.count = 0;
        TeamRelations::SetAllied(TeamRelations::GetTable(), kOwnerTeam, kAllyTeam, c.allied);
        KnowledgeEntryA entry;
        entry.Initialise(owner_->GetHandle(), nullptr, 1);
        entry.EventName = c.eventName;
        // The ally stands at x = 50, so x = 50 - distance puts the entry exactly that far away.
        entry.Perception.lastPosition.transform.position = {50.0f - c.distance, 0.0f, 0.0f, 1.0f};
        entry.SwitchToLevel(2);
        entry.SyncRunner();
        // A missing alarm proves nothing unless the entry really reached level 2, so the case
        // stops here if it did not.
        ASSERT_EQ(entry.Level, 2);
        EXPECT_EQ(Raised(kAlarmEvent), c.raised ? 1 : 0);
        TypedValue kept;
        EXPECT_EQ(LockedKeyVector::TryGetValue(&owner_->values, &kAlarmValueKey, &kept), c.raised);
        if (c.raised) {
            EXPECT_EQ(kept.GetKey(), kRevealingEvent);
            EXPECT_EQ(kept.tag, ValueTag::Key);
        }
    }
}

// A flagged subject holds the report back only when it has an event memory that allows no
// encounter. Without a memory the report goes out, as it does for an unflagged subject.
TEST_F(AlertAlarmTest, AStandDownNearAnAllyIsReportedUnlessAFlaggedSubjectMayNotMeetThePlayer) {
    Character* subject = Spawn(45.0f);
    Settle();
    subject->scriptId = 0x5e;
    // Left as constructed, which is the state that allows no encounter.
    EventTracker memory;
    struct Case {
        const char* what;
        bool flagged;
        bool withMemory;
        float distance;
        bool reported;
    } cases[] = {
        {"an unflagged subject near an ally", false, true, 1.0f, true},
        {"a flagged subject without event memory", true, false, 1.0f, true},
        {"a flagged subject whose memory allows no encounter", true, true, 1.0f, false},
        {"far from any ally", false, true, WorldEntityManager::kAlliedSearchRange + 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetDeferredQueueStoreForTests();
        subject->flags = c.flagged ? Character::kClassFlag : 0;
        subject->eventTracker = c.withMemory ? &memory : nullptr;
        ReportingEntry entry;
        entry.Initialise(owner_->GetHandle(), nullptr, 1);
        entry.Perception.subjectHandle = subject->GetHandle();
        entry.Perception.lastPosition.transform.position = {50.0f - c.distance, 0.0f, 0.0f, 1.0f};
        entry.SwitchToLevel(4);
        entry.SyncRunner();
        ASSERT_EQ(entry.Level, 4);
        const PendingRaise* raise = RaisedOf(kStandDownReport);
        EXPECT_EQ(raise != nullptr, c.reported);
        // The cases that expect no report have nothing further to read.
        if (raise == nullptr) continue;
        ASSERT_NE(raise->values, nullptr);
        TypedValue value;
        constexpr uint64_t kOtherEntityKey = 0x16f3e46051eee3e8;
        constexpr uint64_t kSubjectFlaggedKey = 0x89a973bf9a0215d8;
        ASSERT_TRUE(LockedKeyVector::TryGetValue(raise->values, &kOtherEntityKey, &value));
        // The report names the subject by its script id, 0x5e as set above, and not by its handle.
        EXPECT_EQ(value.GetKey(), 0x5eu);
        ASSERT_TRUE(LockedKeyVector::TryGetValue(raise->values, &kSubjectFlaggedKey, &value));
        EXPECT_EQ(value.GetBool(), c.flagged);
    }
    // The tracker is a local of this test while the subject lives on in the fixture, so the
    // pointer is taken back before the tracker goes.
    subject->eventTracker = nullptr;
}

TEST_F(AlertAlarmTest, AStandDownReportNamesTheGroupsFirstActiveLeaderWhenItStandsForALiveCharacter) {
    Character* subject = Spawn(45.0f);
    auto* leader = Spawn<CharacterVariantA>(20.0f);
    Character* bound = Spawn(30.0f);
    Settle();
    leader->scriptId = 0x1ead;
    TimedStatus status;
    TimedStatus::Init(&status);
    status.current.stamp = owner_->clock->now;  // newer than its floor: active
    leader->timedStatus = &status;
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    CoordinatorRegistry::Start(GetCoordinatorRegistry(), CoordinatorRegistry::kStartCount);
    Character::JoinCoordinator(owner_);
    ActorCoordinator* group = Character::GetCoordinator(owner_);
    ASSERT_NE(group, nullptr);
    // The leader is put straight into the member set, so the group has it without a join of its
    // own.
    ASSERT_TRUE(MemberSet::Add(&group->members, leader->GetHandle()));
    constexpr uint64_t kLeaderLinkedKey = 0x8f04d42893c60e84;
    constexpr uint64_t kLeaderIdKey = 0xbf851f3120ce8d7b;
    // Taken from the clock once, so both passes compare against the same time.
    const GameTime hold = GetEntityClock()->now + Units(1800);
    for (const bool linked : {true, false}) {
        SCOPED_TRACE(linked);
        leader->boundCharacter = linked ? bound->GetHandle() : EntityHandle{};
        // The report holds the group's stamp C 1800 units ahead; a later hold stands.
        group->stampC = linked ? kNeverTime : hold + Units(5);
        ResetDeferredQueueStoreForTests();
        ReportingEntry entry;
        entry.Initialise(owner_->GetHandle(), nullptr, 1);
        entry.Perception.subjectHandle = subject->GetHandle();
        entry.Perception.lastPosition.transform.position = {49.0f, 0.0f, 0.0f, 1.0f};
        entry.SwitchToLevel(4);
        entry.SyncRunner();
        const PendingRaise* raise = RaisedOf(kStandDownReport);
        ASSERT_NE(raise, nullptr);
        TypedValue value;
        // Without a live bound character the report is still raised, but both leader keys are left
        // out.
        EXPECT_EQ(LockedKeyVector::TryGetValue(raise->values, &kLeaderLinkedKey, &value), linked);
        EXPECT_EQ(LockedKeyVector::TryGetValue(raise->values, &kLeaderIdKey, &value), linked);
        EXPECT_EQ(group->stampC, linked ? hold : hold + Units(5));
        if (linked) {
            // Both lookups write to the same variable, so this is the result of the second, the
            // leader's script id.
            EXPECT_EQ(value.GetKey(), 0x1eadu);
        }
    }
    // The status is a local too, so the leader lets go of it before the test returns. The owner
    // then leaves its group before the registry is cleared.
    leader->timedStatus = nullptr;
    Character::LeaveCoordinator(owner_);
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
}

}  // namespace
