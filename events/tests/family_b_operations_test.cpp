/*
 * Calls the operations of a participant directly, rather than through its per-frame step, and
 * checks what each one stores, reports or posts. The fixture keeps the participant inside an Owner
 * entity and links the two by handle, because cooldowns, role notices and end notices are worked
 * out through that owner. Calls that report to a sequencer are checked at once on a local one,
 * while role and end notices wait in the global message queue until a test pumps it. The queue,
 * the actor hooks, the team relations and the player character are shared by the whole process, so
 * tests that change them also put them back.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/actors/actor_entity.h"
#include "engine/data/keyed_vector.h"
#include "engine/events/event_instance.h"
#include "engine/events/sequencer.h"
#include "engine/world/entity_now.h"
#include "engine/world/messages.h"
#include "events/event_entity_hooks.h"
#include "events/family_b_entity.h"
#include "events/family_b_performer.h"
#include "events/response_rules.h"
#include "events/service/completion_record.h"
#include "events/sorted_key_vector.h"
#include "events/tests/event_content_fixture.h"

namespace {

constexpr uint64_t kRoleNotice = 0xa89304e7942e9a1b;

// An entity with a participant that counts the role notices it is sent.
class Owner : public ActorEntity {
public:
    EntityRequestHandler* GetFamilyBEntity() override { return &participant; }
    void HandleMessage(NamedMessage* message) override {
        if (message->id == kRoleNotice) ++roleNotices;
        ActorEntity::HandleMessage(message);
    }
    FamilyBEntity participant;
    int32_t roleNotices = 0;
};

class FamilyBOperationsTest : public EventContentFixture {
protected:
    void SetUp() override {
        EventContentFixture::SetUp();
        // Only this owner's participant is linked back to its entity. Owners made later with
        // MakeOwner serve as role entities or members and are found by their id.
        owner_ = MakeOwner(0x500);
        Participant().owner = owner_->GetHandle();
        GetGlobalMessageQueue()->Clear();
    }
    void TearDown() override {
        // Undoes SetUp in reverse: queued messages go first, so none is left for an entity that is
        // about to be destroyed, then the entities, then the content they were made in.
        GetGlobalMessageQueue()->Clear();
        others_.clear();
        owner_.reset();
        EventContentFixture::TearDown();
    }

    static std::unique_ptr<Owner> MakeOwner(uint64_t id) {
        auto owner = std::make_unique<Owner>();
        owner->scriptId = id;
        return owner;
    }

    FamilyBEntity& Participant() { return owner_->participant; }

    std::unique_ptr<Owner> owner_;
    std::vector<std::unique_ptr<Owner>> others_;
};

TEST_F(FamilyBOperationsTest, SettersStoreUnderTheLockAndTheCooldownsNeedAnOwner) {
    FamilyBEntity& p = Participant();
    struct Level {
        int32_t given;
        uint8_t stored;
    };
    // Levels above 3 are stored as 3, so 7 and 4 both end as 3, while 2 and 0 are kept as given.
    for (const Level l : {Level{7, 3}, Level{4, 3}, Level{3, 3}, Level{2, 2}, Level{0, 0}}) {
        p.SetLevelLocked(l.given);
        EXPECT_EQ(p.Level(), l.stored) << l.given;
    }
    p.SetHoldFlag(true);
    EXPECT_NE(p.configFlags & FamilyBEntity::kHoldFlag, 0);
    p.SetHoldFlag(false);
    EXPECT_EQ(p.configFlags & FamilyBEntity::kHoldFlag, 0);

    const GameTime now = NowOf(owner_.get());
    p.SetStartCooldown(2.0f);
    p.SetIdleCooldown(3.0f);
    EXPECT_EQ(p.quietUntilStamp, now + SecondsToClockTicks(2.0f));
    EXPECT_EQ(p.restUntilStamp, now + SecondsToClockTicks(3.0f));
    // Both cooldowns count from the owner's current time. With no owner there is no time to count
    // from, so asking for 9 seconds leaves the earlier stamp of 2 seconds in place.
    p.owner = EntityHandle{};
    p.SetStartCooldown(9.0f);
    EXPECT_EQ(p.quietUntilStamp, now + SecondsToClockTicks(2.0f)) << "without an owner nothing changes";
}

TEST_F(FamilyBOperationsTest, NotificationsFillThirtyTwoSlotsAndAKeyKeepsItsSlot) {
    FamilyBEntity& p = Participant();
    // Key 0 marks a free slot and so cannot be queued: the call returns 0 and sets no bit in the
    // mask.
    EXPECT_EQ(p.QueueNotification(0, 5.0f, 1), 0.0f);
    EXPECT_EQ(p.pendingMask, 0u);
    // Keys 1 to 32 take slots 0 to 31 in order, and each call returns the value it stored. That
    // fills all 32 bits of the mask.
    for (int32_t key = 1; key <= FamilyBEntity::kNotificationSlots; ++key)
        EXPECT_EQ(p.QueueNotification(key, static_cast<float>(key), key), static_cast<float>(key));
    EXPECT_EQ(p.pendingMask, 0xffffffffu);
    EXPECT_EQ(p.QueueNotification(33, 9.0f, 0), 0.0f) << "a 33rd key has no slot";
    EXPECT_EQ(p.QueueNotification(7, 70.0f, 2), 70.0f) << "a queued key takes its own slot again";
    // Key 7 went into slot 6 when the slots were filled. Queuing it again overwrites the value and
    // argument there, so it succeeds even though no slot is free.
    EXPECT_EQ(p.notifyValues[6], 70.0f);
    EXPECT_EQ(p.notifyArguments[6], 2);
    for (int32_t slot = 0; slot < FamilyBEntity::kNotificationSlots; ++slot)
        EXPECT_NE(p.notifyKeys[slot], 33);
}

TEST_F(FamilyBOperationsTest, AFifthNotedInstanceDropsTheOldest) {
    FamilyBEntity& p = Participant();
    EventInstanceHandle instances[5];
    for (EventInstanceHandle& instance : instances) {
        EventInstance::Create(&instance, 0x1, 0);
        // Only an instance whose members are bound is noted; the one made below without this flag
        // leaves the ring empty.
        instance.instance->flags |= EventInstance::kMembersBound;
    }
    EventInstanceHandle unbound;
    EventInstance::Create(&unbound, 0x2, 0);
    p.NoteInstance(unbound);
    EXPECT_EQ(p.recentInstances.size, 0) << "an instance without bound members is not noted";
    for (const EventInstanceHandle& instance : instances) p.NoteInstance(instance);
    auto& ring = p.recentInstances;
    EXPECT_EQ(ring.size, 4);
    // The ring holds four ids. Noting the fifth instance pushes out instances[0], so the head is
    // now instances[1].
    EXPECT_EQ(ring.storage[ring.head].instanceId, static_cast<uint64_t>(instances[1].instance->id.load()));
    // The tail is the next place to write, so the newest entry lies one before it. Adding the
    // capacity first keeps the index from going negative: with a capacity of 4 and a tail of 0 it
    // gives 3.
    const int32_t newest = (ring.tail + ring.capacity - 1) % ring.capacity;
    EXPECT_EQ(ring.storage[newest].instanceId, static_cast<uint64_t>(instances[4].instance->id.load()));
    for (EventInstanceHandle& instance : instances) EventInstanceHandle::Release(&instance);
    EventInstanceHandle::Release(&unbound);
}

TEST_F(FamilyBOperationsTest, TheEndOfAStoppedPerformanceReportsThirtyFourToTheSequencer) {
    FamilyBEntity& p = Participant();
    EngineSequencer sequencer;
    p.sequencer = &sequencer;
    FamilyBPerformer* performer = SpawnPerformer();
    ASSERT_NE(performer, nullptr);
    // The end is reported under this name, which the participant reads from the performer handed
    // to EndNotice.
    performer->definitionRef.nameKey = 0x4e;
    p.performer = performer->GetHandle();
    p.playTime = 4.0f;
    p.blockedUntil = 9;

    p.StopPerformance();
    EXPECT_FALSE(p.performer.IsSet()) << "the stop lets the performer go";
    EXPECT_NE(p.configFlags & FamilyBEntity::kStopRequestedFlag, 0);
    // The end arrives with code 0, but the stop flag set by StopPerformance turns it into
    // kStartStopped for the sequencer. It also resets the play time and the block-until value.
    p.EndNotice(EventInstanceHandle::None, 0, performer->GetHandle());
    EXPECT_EQ(sequencer.ends, 1u);
    EXPECT_EQ(sequencer.lastEndCode, kStartStopped);
    EXPECT_EQ(sequencer.lastEndKey, 0x4eu);
    EXPECT_EQ(p.playTime, 0.0f);
    EXPECT_EQ(p.blockedUntil, 0u);

    // A clean end (code 0, no stop asked) is not the sequencer's to hear.
    p.configFlags = 0;
    p.EndNotice(EventInstanceHandle::None, 0, performer->GetHandle());
    EXPECT_EQ(sequencer.ends, 1u);
    // The sequencer is a local of this test while the participant lives until TearDown, so the
    // pointer is taken back.
    p.sequencer = nullptr;
}

TEST_F(FamilyBOperationsTest, ProgressStampsTheDetailAndTellsEachRoleEntity) {
    const DefinitionDetail details[2] = {{0xd1, 0xe1, 0, nullptr}, {0xd2, 0xe2, 0, nullptr}};
    // The cursor starts at -1, before the first detail. The notice moves it to the index of the
    // detail being played, 1 here.
    DefinitionEntry entry{0x52, 0x3c00, -1, 2, details};
    ResponseDefinition definition{};
    definition.type = 1;
    definition.flags = uint64_t{1} << 10;
    DefinitionRef reference{};
    reference.definition = &definition;
    reference.entry = &entry;
    reference.detail = &details[1];
    reference.detailIndex = 1;
    reference.type = 1;

    others_.push_back(MakeOwner(0x601));
    Owner* second = others_.back().get();
    LockedKeyVector* values = ResponseRules::MakeEmptyValues(ResponseRules::GetStore(), 4);
    SortedKeyInsertResult result;
    // Only the second role is filled in at first, which shows that the roles are looked up
    // separately and a missing first one does not end the search.
    LockedKeyVector::InsertOrAssign(values, &result, &kEventRoleKeys[1],
                                    TypedValue::MakeKey(second->scriptId));
    EventInstanceHandle instance;
    EventInstance::Create(&instance, 0x1, 0);

    FamilyBEntity& p = Participant();
    p.blockedUntil = 5;
    p.ProgressNotice(&reference, instance, values);
    EXPECT_EQ(entry.cursor, 1);
    int64_t stamp = 0;
    // Only the detail that was played is stamped, under its second key 0xe2; the other detail's
    // 0xe1 stays without a stamp.
    EXPECT_TRUE(StampIndex::Get(0xe2, &stamp));
    EXPECT_FALSE(StampIndex::Get(0xe1, &stamp));
    EXPECT_EQ(p.blockedUntil, 0u);
    EXPECT_NE(p.configFlags & FamilyBEntity::kHeldInPlaceFlag, 0) << "the definition's flag bit 10";
    // Progress only queues the role notices, and they reach the entities when the queue is pumped.
    // The counts would still be 0 without this call.
    GetGlobalMessageQueue()->Pump();
    EXPECT_EQ(second->roleNotices, 1) << "a second role entity hears even without a first";
    EXPECT_EQ(owner_->roleNotices, 0);

    LockedKeyVector::InsertOrAssign(values, &result, &kEventRoleKeys[0],
                                    TypedValue::MakeKey(owner_->scriptId));
    p.ProgressNotice(&reference, instance, values);
    GetGlobalMessageQueue()->Pump();
    // The owner has now been named in one notice and the second entity in both, hence 1 and 2.
    EXPECT_EQ(owner_->roleNotices, 1);
    EXPECT_EQ(second->roleNotices, 2);

    // Without a live instance no role entity is told.
    p.ProgressNotice(&reference, EventInstanceHandle::None, values);
    GetGlobalMessageQueue()->Pump();
    EXPECT_EQ(owner_->roleNotices, 1);
    EXPECT_EQ(second->roleNotices, 2);
    EventInstanceHandle::Release(&instance);
    // The set was made by hand from the rule store and has to be given back the same way; the
    // instance handle is released separately.
    ResponseRules::ReleaseValues(values);
}

// A participant that counts what it is told when its block-until value is handed on.
class BlockWatchingOwner : public ActorEntity {
public:
    class Watching : public FamilyBEntity {
    public:
        // Only records the value, so told shows both how often a block-until value was handed on
        // and what it was.
        void OnBlockedUntil(uint64_t value, uint64_t, uint64_t) override { told.push_back(value); }
        std::vector<uint64_t> told;
    };
    EntityRequestHandler* GetFamilyBEntity() override { return &participant; }
    Watching participant;
};

TEST_F(FamilyBOperationsTest, APerformanceThatStartedUnblocksItsOwnerAndCountsPlayTime) {
    BlockWatchingOwner owner;
    BlockWatchingOwner::Watching& p = owner.participant;
    p.owner = owner.GetHandle();
    EngineSequencer sequencer;
    p.sequencer = &sequencer;
    FamilyBPerformer* performer = SpawnPerformer();
    ASSERT_NE(performer, nullptr);
    p.performer = performer->GetHandle();
    p.blockedUntil = 0x66;
    EntityClock clock{};
    // Every call adds the time elapsed on the owner's clock, fixed here at half a second, so two
    // counted calls make 1.0.
    clock.elapsed = SecondsToClockTicks(0.5f);
    owner.clock = &clock;

    // The sequencer hears of the play even though the performer is not running yet, but no time is
    // added and the block-until value stays.
    p.AccumulatePlayTime("shown");  // not running yet
    EXPECT_TRUE(p.told.empty());
    EXPECT_EQ(p.playTime, 0.0f);
    EXPECT_EQ(sequencer.plays, 1u);

    performer->stateWord |= SpawnedPresenter::kRunning;
    // The first call with a running performer hands 0x66 on and sets the field to 0. The next call
    // finds 0 and hands nothing on, so the owner is told once while the time keeps adding up.
    p.AccumulatePlayTime("shown");
    ASSERT_EQ(p.told.size(), 1u);
    EXPECT_EQ(p.told[0], 0x66u);
    EXPECT_EQ(p.blockedUntil, 0u);
    EXPECT_FLOAT_EQ(p.playTime, 0.5f);
    p.AccumulatePlayTime("shown");
    EXPECT_FLOAT_EQ(p.playTime, 1.0f);
    EXPECT_FLOAT_EQ(sequencer.lastPlayTime, 1.0f);
    EXPECT_EQ(p.told.size(), 1u);

    // Handed on by hand only while nothing holds it in place.
    p.blockedUntil = 0x67;
    p.configFlags |= FamilyBEntity::kHeldInPlaceFlag;
    p.ApplyBlockedUntil(0, 0);
    EXPECT_EQ(p.blockedUntil, 0x67u);
    p.configFlags &= static_cast<uint8_t>(~FamilyBEntity::kHeldInPlaceFlag);
    p.ApplyBlockedUntil(0, 0);
    EXPECT_EQ(p.blockedUntil, 0u);
    EXPECT_EQ(p.told.back(), 0x67u);
    p.ApplyBlockedUntil(0, 0);
    EXPECT_EQ(p.told.size(), 2u) << "nothing to hand on";
    // The clock and the sequencer are locals declared after the owner and so are destroyed before
    // it; both pointers are cleared first.
    owner.clock = nullptr;
    p.sequencer = nullptr;
}

TEST_F(FamilyBOperationsTest, TheDefaultStartPicksANameOfTheOwnersTeamAndState) {
    // Static because the hook lambda captures nothing and could not reach an ordinary local. It
    // outlives the test, so it is cleared at the start.
    static std::vector<uint64_t> s_started;
    s_started.clear();
    SetEventActorHooks({nullptr, nullptr, nullptr,
                        [](WorldEntity*, uint64_t name) { s_started.push_back(name); }, nullptr, nullptr,
                        nullptr});
    FamilyBEntity::DefaultStart(owner_.get());
    ASSERT_EQ(s_started.size(), 1u);
    // The name started with no table registered, kept to show that a team with a row but no
    // definition gets a different one.
    const uint64_t withoutTable = s_started[0];

    const uint64_t stateZero[2] = {0x501, 0x502};
    const uint64_t stateOne[1] = {0x601};
    const DefaultNameTable::List zero{2, stateZero};
    const DefaultNameTable::List one{1, stateOne};
    const DefaultNameTable::Row rows[2] = {{3, &zero, &one}, {9, &one, &zero}};
    DefaultNameTable table{2, rows};
    NameRegistry::RegisterInGroup(0xa7a777e0008f3176, Shared()->primaryScopeKey, &table);
    owner_->team = 3;
    EntityDefinition definition{};
    // The index is wrapped to the length of the list: 3 modulo 2 is 1, which picks the second
    // name, 0x502.
    definition.nameIndex = 3;
    owner_->definition = &definition;
    FamilyBEntity::DefaultStart(owner_.get());
    EXPECT_EQ(s_started.back(), 0x502u) << "index 3 of two names";
    owner_->definition = nullptr;
    FamilyBEntity::DefaultStart(owner_.get());
    const uint64_t teamName = s_started.back();
    EXPECT_NE(teamName, 0x501u);
    EXPECT_NE(teamName, 0x502u);
    EXPECT_NE(teamName, withoutTable) << "no record to pick by: the team's own name";
    // The rows are for teams 3 and 9, so team 2 finds none and the definition's index has nothing
    // to pick from.
    owner_->team = 2;
    owner_->definition = &definition;
    FamilyBEntity::DefaultStart(owner_.get());
    EXPECT_NE(s_started.back(), 0x502u) << "no row of the owner's team";
    owner_->definition = nullptr;
    SetEventActorHooks({});
}

TEST_F(FamilyBOperationsTest, AStopEndsThePerformanceAndARelocationMovesTheSequencer) {
    FamilyBEntity& p = Participant();
    p.SetStyleKeys(0x1, 0x2, 0x3);
    EXPECT_EQ(p.styleKeys[0], 0x1u);
    EXPECT_EQ(p.styleKeys[1], 0x2u);
    EXPECT_EQ(p.styleKeys[2], 0x3u);

    // Any entity will do as the performer here, since the test only checks that the stop lets go
    // of the handle.
    p.performer = owner_->GetHandle();
    p.Stop();
    EXPECT_FALSE(p.performer.IsSet());
    EXPECT_NE(p.configFlags & FamilyBEntity::kStopRequestedFlag, 0);

    alignas(16) unsigned char block[64];
    // The pointer lies inside the block and is only compared, not followed. Relocate shifts a
    // pointer within the given range by the offset, so this one moves by 4096. It must be null
    // again before the participant is destroyed.
    p.sequencer = reinterpret_cast<EngineSequencer*>(block + 16);
    p.Relocate(4096, block, block + sizeof(block));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p.sequencer), reinterpret_cast<uintptr_t>(block + 16) + 4096);
    p.sequencer = nullptr;
}

TEST_F(FamilyBOperationsTest, MovingToAnotherInstanceTellsTheQueueAndEveryMemberOfTheRunningOne) {
    FamilyBEntity& p = Participant();
    others_.push_back(MakeOwner(0x602));
    Owner* mate = others_.back().get();
    int32_t data = 0;
    EventInstanceHandle first;
    EventInstanceHandle second;
    EventInstance::Create(&first, 0x1, 0);
    EventInstance::Create(&second, 0x2, 0);
    first.instance->data = &data;
    // Leaving an instance is announced only if it was running, so the flag is needed for the three
    // messages expected below.
    first.instance->flags |= EventInstance::kRunning;
    EventInstance::AddMember(&first, mate->scriptId);
    EventQueue* queue = GetGlobalMessageQueue();

    // Joining also adds the owner to the instance's members. That is why the later move posts to
    // both the mate and the owner, and why the owner must then be gone from the first and present
    // in the second.
    p.SetInstance(first);
    EXPECT_EQ(queue->Size(), 0u) << "nothing ran before";
    EXPECT_TRUE(EventInstance::HasMember(&first, owner_->scriptId));
    p.SetInstance(first);
    EXPECT_EQ(queue->Size(), 0u) << "the same instance again changes nothing";

    p.SetInstance(second);
    EXPECT_EQ(queue->Size(), 3u) << "the queue, the mate and the owner, each once";
    EXPECT_FALSE(EventInstance::HasMember(&first, owner_->scriptId));
    EXPECT_TRUE(EventInstance::HasMember(&second, owner_->scriptId));
    queue->Clear();
    // The participant lets go of its instance before the test releases its own handles.
    p.SetInstance(EventInstanceHandle::None);
    EventInstanceHandle::Release(&first);
    EventInstanceHandle::Release(&second);
}

TEST_F(FamilyBOperationsTest, AResponseOfTheLeadingTypesMakesTheOwnerAndTheLeadingCharacterItsRoles) {
    DefinitionRef reference{};
    reference.type = 22;
    others_.push_back(MakeOwner(0x611));
    Owner* mate = others_.back().get();
    others_.push_back(MakeOwner(0x612));
    Owner* leading = others_.back().get();
    owner_->team = 3;
    leading->team = 4;
    SetPlayerCharacter(leading);
    LockedKeyVector* values = ResponseRules::MakeEmptyValues(ResponseRules::GetStore(), 4);
    SortedKeyInsertResult result;
    // The values name the mate as the first role, so the mate is told only when the response type
    // does not choose the roles itself.
    LockedKeyVector::InsertOrAssign(values, &result, &kEventRoleKeys[0], TypedValue::MakeKey(mate->scriptId));
    EventInstanceHandle instance;
    EventInstance::Create(&instance, 0x1, 0);
    struct Case {
        uint8_t type;
        bool allied;
        int32_t owner;
        int32_t mate;
        int32_t leading;
    };
    // Type 22 ignores the values and tells the owner and, as teams 3 and 4 are allied, the player
    // character. Type 24 does the same without the alliance, so only the owner hears. Type 21 is
    // not a leading type and goes by the values, which name the mate.
    for (const Case c : {Case{22, true, 1, 0, 1}, Case{24, false, 1, 0, 0}, Case{21, true, 0, 1, 0}}) {
        owner_->roleNotices = mate->roleNotices = leading->roleNotices = 0;
        TeamRelations::SetAllied(TeamRelations::GetTable(), 3, 4, c.allied);
        reference.type = c.type;
        Participant().ProgressNotice(&reference, instance, values);
        GetGlobalMessageQueue()->Pump();
        EXPECT_EQ(owner_->roleNotices, c.owner) << int(c.type);
        EXPECT_EQ(mate->roleNotices, c.mate) << int(c.type);
        EXPECT_EQ(leading->roleNotices, c.leading) << int(c.type);
    }
    // Team relations are global, so the alliance is undone for the tests that follow.
    TeamRelations::SetAllied(TeamRelations::GetTable(), 3, 4, false);
    SetPlayerCharacter(nullptr);
    EventInstanceHandle::Release(&instance);
    ResponseRules::ReleaseValues(values);
}

// A clean end of an active instance with a next event posts the end notice with the owner's id,
// or 0 once the owner is gone; any other instance ends without a notice.
TEST_F(FamilyBOperationsTest, TheEndNoticeNamesTheOwnerWhileItLives) {
    constexpr uint64_t kEndNotice = 0xf9b32a7cca96617e;
    static std::vector<uint64_t> s_owners;
    s_owners.clear();
    const NamedMessageListener listen = [](void*, NamedMessage* message) {
        s_owners.push_back(message->Arg(1).GetKey());
    };
    RegisterNamedMessageListener(kEndNotice, listen, nullptr);
    struct Case {
        bool ownerLives;
        bool active;
        uint64_t next;
    };
    // Four ends give two notices: the first names 0x500, and the second has no owner and carries
    // 0. The third instance is not active and the fourth has no next event, so neither posts one.
    for (const Case c :
         {Case{true, true, 0x77}, Case{false, true, 0x77}, Case{true, false, 0x77}, Case{true, true, 0}}) {
        EventInstanceHandle ended;
        EventInstance::Create(&ended, 0x1, 0);
        if (c.active) ended.instance->flags |= 0x08;
        ended.instance->templateRecord.nextEventKey = c.next;
        Participant().owner = c.ownerLives ? owner_->GetHandle() : EntityHandle{};
        Participant().EndNotice(ended, 0, EntityHandle{});
        EventInstanceHandle::Release(&ended);
    }
    // The notices were only queued, so the listener must stay registered until they are pumped.
    // The owner's id was fixed when each was posted, which is why later changes of owner in the
    // loop do not alter it.
    GetGlobalMessageQueue()->Pump();
    UnregisterNamedMessageListener(kEndNotice, listen, nullptr);
    EXPECT_EQ(s_owners, (std::vector<uint64_t>{0x500, 0}));
}

}  // namespace
