// The participant's life: what its per-frame step starts, forwards and keeps in line, its
// start from the owner's properties, and the release of its performer.

#include <gtest/gtest.h>

#include <vector>

#include "engine/actors/actor_entity.h"
#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/events/request_slot.h"
#include "engine/events/sequencer.h"
#include "engine/world/developer_selection.h"
#include "engine/world/entity_now.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "events/definition_records.h"
#include "events/event_entity_hooks.h"
#include "events/event_service.h"
#include "events/family_b_entity.h"
#include "events/family_b_performer.h"
#include "events/family_b_switches.h"
#include "options/frame_state.h"

namespace {

// The listeners record raw ids, so these values have to match the ones the participant sends; a
// changed id shows up here as a different list of heard messages.
constexpr uint64_t kNotifyMessage = 0x118de5aa8a51b44e;
constexpr uint64_t kSuppressionQuery = 0xe5ab96d7914c72ff;
constexpr uint64_t kSuppressMessage = 0xb6697da292e0ceb4;
constexpr uint64_t kUnsuppressMessage = 0x818a64b4178faebb;
constexpr uint64_t kReleaseBlendMessage = 0x1dcbcdbf989d638d;
// With both bits set, work queued at either participant is enough to hold the start back.
constexpr uint32_t kBothPolicies =
    FamilyBStartRequest::kStartUnlessSelfWaiting | FamilyBStartRequest::kStartUnlessPlayerWaiting;

// Keeps the id and the first three arguments of a message, the parts the tests compare, so they
// can be read after the call that delivered it has returned.
struct Heard {
    uint64_t id;
    TypedValue args[3];
};

// An entity that keeps every message it receives and answers the suppression query.
class Listener : public WorldEntity {
public:
    void HandleMessage(NamedMessage* message) override {
        // The message is recorded before it is answered, so the suppression query itself counts: a
        // companion that needs no telling has heard exactly one id per update, and one that was
        // told has heard two.
        heard.push_back({message->id, {message->Arg(0), message->Arg(1), message->Arg(2)}});
        if (message->id == kSuppressionQuery) message->result = TypedValue::MakeBool(suppressed);
    }
    std::vector<uint64_t> Ids() const {
        std::vector<uint64_t> ids;
        for (const Heard& h : heard) ids.push_back(h.id);
        return ids;
    }
    std::vector<Heard> heard;
    // The answer is fixed by the test. A suppress or unsuppress message does not change it, so a
    // listener that disagrees with the participant goes on disagreeing.
    bool suppressed = false;
};

// A participant whose queued work and busy state the test sets, keeping what it submits.
class Participant : public FamilyBEntity {
public:
    // Replaces the real start: it copies the fields the tests compare and reports success, so the
    // update goes on as if the request had been accepted.
    bool SubmitStart(const StartRequest& request) override {
        submitted.push_back({request.key, request.immediate, request.mode, request.targetSlot});
        return true;
    }
    bool HasQueuedWork() const override { return queued; }
    bool IsBusy() const override { return busy; }
    // Counts the stop but leaves busy as it is. A test that wants the participant free on the next
    // update has to clear busy itself.
    void StopActivity() override { ++stops; }

    struct Submitted {
        uint64_t key;
        uint8_t immediate;
        uint8_t mode;
        int32_t targetSlot;
    };
    std::vector<Submitted> submitted;
    bool queued = false;
    bool busy = false;
    int32_t stops = 0;
};

// Once set as the player character, it offers its participant through GetFamilyBEntity, which is
// how a pending start with the player bit comes to depend on player.participant.queued.
class Player : public WorldEntity {
public:
    EntityRequestHandler* GetFamilyBEntity() override { return &participant; }
    Participant participant;
};

class FamilyBLifeTest : public ::testing::Test {
protected:
    // Order matters: the clock is built in block_ and registered before its time is set, and the
    // participant gets its owner last, when the world has already been reset.
    void SetUp() override {
        TypeRegistry::Build();
        ResetWorldState();
        clock_ = FrameState::Construct(&block_);
        ServiceLocator::Register(kFrameStateServiceId, clock_, sizeof(FrameState));
        // The clock starts well away from zero, which leaves room for stamps in the past such as
        // the one the companion test sets.
        clock_->time = GameTime{1000} << 32;
        participant_.owner = owner_.GetHandle();
    }
    void TearDown() override {
        // The player character and the clock are registered globally, while the player is a local
        // of its test and the clock lies in this fixture's block_. Both registrations are dropped
        // so the next test does not find an object that has gone.
        SetPlayerCharacter(nullptr);
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        EventService::ResetForTests();
    }

    GameTime Now() const { return clock_->time; }
    // Fills in a waiting start whose lifetime counts from the current time. A nonzero key is what
    // makes it pending. It also sets the owner to owner_, so a test that wants another owner must
    // assign it after this call.
    void Pend(Participant* participant, uint32_t flags) {
        participant->owner = owner_.GetHandle();
        participant->startRequest.key = 0xabc;
        participant->startRequest.createdStamp = Now();
        participant->startRequest.flags = flags;
    }
    // A listener the engine owns, so a despawn may free it.
    static Listener* MakeOwnedListener() {
        auto* listener = new Listener;
        listener->engineOwned = 1;
        return listener;
    }

    ScopedAssertThrow assertThrow_;
    // Raw storage, aligned for FrameState; the object in it exists only after SetUp has called
    // Construct, and clock_ is the pointer to use.
    alignas(FrameState) unsigned char block_[sizeof(FrameState)];
    FrameState* clock_ = nullptr;
    WorldEntity owner_;
    Participant participant_;
};

// Bit 14 waits for the distinguished character's participant, bit 13 for this one, both for
// either; neither bit never starts.
TEST_F(FamilyBLifeTest, APendingStartFollowsItsPolicy) {
    Player player;
    SetPlayerCharacter(&player);
    struct Case {
        uint32_t flags;
        bool selfWaiting;
        bool playerWaiting;
        bool starts;
    };
    // Row two sets only the player bit, so the participant's own queued work is ignored and the
    // start goes out. Row four is the mirror case, with the player's work ignored. In the last two
    // rows both bits are set, and one busy queue is enough to hold the start.
    const Case cases[] = {
        {0, false, false, false},
        {FamilyBStartRequest::kStartUnlessPlayerWaiting, true, false, true},
        {FamilyBStartRequest::kStartUnlessPlayerWaiting, false, true, false},
        {FamilyBStartRequest::kStartUnlessSelfWaiting, false, true, true},
        {FamilyBStartRequest::kStartUnlessSelfWaiting, true, false, false},
        {kBothPolicies, false, false, true},
        {kBothPolicies, false, true, false},
        {kBothPolicies, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "flags " << c.flags << " self " << c.selfWaiting << " player " << c.playerWaiting);
        // A new participant for each case starts with nothing submitted. The player is shared
        // between the cases, so its queued state is set again every time.
        Participant participant;
        Pend(&participant, c.flags);
        participant.startRequest.targetSlot = 4;  // its target is gone, so the start passes -1
        participant.queued = c.selfWaiting;
        player.participant.queued = c.playerWaiting;
        participant.Update();
        // This has to be an assertion that ends the test, because the code below reads
        // submitted[0].
        ASSERT_EQ(participant.submitted.size(), c.starts ? 1u : 0u);
        // A start that went out empties the request, leaving key 0; one that was held keeps 0xabc
        // and is tried again by later updates.
        EXPECT_EQ(participant.startRequest.key, c.starts ? 0u : 0xabcu);
        if (!c.starts) continue;
        EXPECT_EQ(participant.submitted[0].key, 0xabcu);
        EXPECT_EQ(participant.submitted[0].immediate, 1);
        EXPECT_EQ(participant.submitted[0].targetSlot, -1);
    }
}

// With flags 0 no policy can start the request, so age alone decides. It survives at age 0 and at
// one tick short of the lifetime, and is cancelled when its age equals the lifetime exactly.
TEST_F(FamilyBLifeTest, AStartThatNeverMayStartIsCancelledWhenItsLifetimePasses) {
    Pend(&participant_, 0);
    participant_.Update();
    EXPECT_EQ(participant_.startRequest.key, 0xabcu);
    clock_->time += SecondsToTime(kStartRequestLifetimeSeconds) - 1;
    participant_.Update();
    EXPECT_EQ(participant_.startRequest.key, 0xabcu);
    clock_->time += 1;
    participant_.Update();
    EXPECT_EQ(participant_.startRequest.key, 0u);
    // The emptied request has eventKind 255 rather than 0, so code that looks for an empty kind
    // must compare with 255.
    EXPECT_EQ(participant_.startRequest.eventKind, 255);
    EXPECT_EQ(participant_.startRequest.createdStamp, 0) << "the emptied request keeps no stamp";
    EXPECT_TRUE(participant_.submitted.empty());
}

// A busy participant stops for a new key; the override is used up even then, and the idle key
// comes back with the next update, at most once per idle interval.
TEST_F(FamilyBLifeTest, AnOverrideKeyIsSpentByOneUpdateAndTheIdleKeyReturns) {
    participant_.idleRequestKey = 0x1d1e;
    participant_.overrideRequestKey = 0x0e0e;
    participant_.busy = true;
    // The override key 0x0e0e goes before the idle key 0x1d1e. As the participant is busy, the
    // update stops it instead of submitting, but still clears the override and notes 0x0e0e as the
    // last key.
    participant_.Update();
    EXPECT_EQ(participant_.overrideRequestKey, 0u);
    EXPECT_EQ(participant_.lastIdleRequestKey, 0x0e0eu);
    EXPECT_EQ(participant_.stops, 1);
    EXPECT_TRUE(participant_.submitted.empty());

    participant_.busy = false;
    // Now free, the participant goes back to 0x1d1e, which differs from the noted 0x0e0e, and
    // submits it in this very update. Idle starts are not immediate and use mode 2, whereas a
    // pending start is submitted with immediate set to 1.
    participant_.Update();
    ASSERT_EQ(participant_.submitted.size(), 1u);
    EXPECT_EQ(participant_.submitted[0].key, 0x1d1eu);
    EXPECT_EQ(participant_.submitted[0].immediate, 0);
    EXPECT_EQ(participant_.submitted[0].mode, 2);
    EXPECT_EQ(participant_.submitted[0].targetSlot, -1);
    EXPECT_EQ(participant_.lastIdleRequestKey, 0x1d1eu);
    // The next idle time lies at least one interval ahead and less than the interval plus the
    // spread. The exact wait varies within that range, so the test checks the bounds and then
    // steps the clock by the value it found.
    const GameTime wait = participant_.nextIdleStamp - Now();
    EXPECT_GE(wait, SecondsToTime(kIdleIntervalSeconds));
    EXPECT_LT(wait, SecondsToTime(kIdleIntervalSeconds + kIdleSpreadSeconds));

    // One tick before the stamp nothing more is submitted; on the stamp itself the same key goes
    // out a second time.
    clock_->time += wait - 1;
    participant_.Update();
    EXPECT_EQ(participant_.submitted.size(), 1u);
    clock_->time += 1;
    participant_.Update();
    EXPECT_EQ(participant_.submitted.size(), 2u);
}

// The hold is a global switch, so it is put back right after the update it is meant for. IsReady
// still answers false afterwards because it reports what the last update worked out; the next
// update finds the hold gone, becomes ready and submits the idle key it had kept.
TEST_F(FamilyBLifeTest, AnIdleStartWaitsWhileTheParticipantIsNotReady) {
    participant_.idleRequestKey = 0x1d1e;
    EventParticipantsHeld = 1;
    participant_.Update();
    EventParticipantsHeld = 0;
    EXPECT_FALSE(participant_.IsReady());
    EXPECT_TRUE(participant_.submitted.empty());
    participant_.Update();
    EXPECT_TRUE(participant_.IsReady());
    EXPECT_EQ(participant_.submitted.size(), 1u);
}

// An owner that reports itself inactive and is therefore left out of events, unless a pending
// start of the linked kind lets its participant be ready.
class InactiveOwner : public ActorEntity {
public:
    bool IsInactive() const override { return true; }
};

// Ready is recomputed each update from the rest time, the attached instance and the owner's
// part in events; a busy participant that may not start stops.
TEST_F(FamilyBLifeTest, ReadinessFollowsRestTheInstanceAndTheOwnersPart) {
    InactiveOwner inactive;
    struct Case {
        const char* what;
        int32_t setup;
        bool ready;
    };
    // Each value picks one branch of the switch below. kNothing has no branch, so that case runs
    // on the participant as it was made.
    enum {
        kNothing,
        kResting,
        kRestJustOver,
        kBusyInstance,
        kFinishedInstance,
        kKindZeroInstance,
        kExcludedOwner,
        kExcludedWithLinkedStart,
        kExcludedWithPlainStart,
        kEngineActive
    };
    const Case cases[] = {
        {"nothing holds it", kNothing, true},
        {"resting", kResting, false},
        {"rest just over", kRestJustOver, true},
        {"busy instance", kBusyInstance, false},
        {"finished instance", kFinishedInstance, true},
        {"instance of kind 0", kKindZeroInstance, true},
        {"excluded owner", kExcludedOwner, false},
        {"excluded owner, linked start", kExcludedWithLinkedStart, true},
        {"excluded owner, plain start", kExcludedWithPlainStart, false},
        {"engine active", kEngineActive, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Participant participant;
        participant.owner = owner_.GetHandle();
        // Being busy makes a refusal visible twice: the participant is not ready, and the update
        // calls StopActivity once. A ready participant is left alone, with stops still 0.
        participant.busy = true;
        EventInstanceHandle instance;
        switch (c.setup) {
            case kResting:
                // A rest that ends exactly now still counts as resting. The next case sets the
                // stamp back by kParticipantTimeTolerance, and only then is the rest over.
                participant.restUntilStamp = NowOf(&owner_);
                break;
            case kRestJustOver:
                participant.restUntilStamp = NowOf(&owner_) - kParticipantTimeTolerance;
                break;
            case kBusyInstance:
            case kFinishedInstance:
            case kKindZeroInstance:
                EventInstance::Create(&instance, 0xe1, 0);
                // Kind 3 stands for an instance that holds the participant until it is finished.
                // An instance of kind 0 does not hold it, even without the finished flag.
                instance.instance->kind = c.setup == kKindZeroInstance ? 0 : 3;
                if (c.setup == kFinishedInstance) instance.instance->flags |= EventInstance::kFinished;
                // The participant gets a handle of its own here. The local handle is released
                // separately at the end of the loop, which also runs for the cases that created no
                // instance.
                EventInstanceHandle::Assign(&participant.instance, instance);
                break;
            case kExcludedOwner:
                participant.owner = inactive.GetHandle();
                break;
            case kExcludedWithLinkedStart:
            case kExcludedWithPlainStart:
                Pend(&participant, 0);  // waits: no policy bit
                // Must follow Pend, which has just set the owner to owner_; the other way round,
                // the case would run with an active owner.
                participant.owner = inactive.GetHandle();
                // Kind 26 lets the participant of an excluded owner be ready, and its neighbour 25
                // does not. The request stays pending in both cases because it has no policy bit.
                participant.startRequest.eventKind = c.setup == kExcludedWithLinkedStart ? 26 : 25;
                break;
            case kEngineActive:
                EngineActivity::SetActive(true);
                break;
        }
        participant.Update();
        // Engine activity is global, so it is switched off after every case, whichever one set it.
        // The checks below are unaffected, since readiness was settled during the update.
        EngineActivity::SetActive(false);
        EXPECT_EQ(participant.IsReady(), c.ready);
        EXPECT_EQ(participant.stops, c.ready ? 0 : 1);
        EventInstanceHandle::Release(&instance);
    }
}

// The start hands on the request's values only when it carries them, and its slot stays armed
// for the started request; a request that expires cancels its slot.
TEST_F(FamilyBLifeTest, AStartedRequestKeepsItsSlotAndAnExpiredOneCancelsIt) {
    // Notes the address of the values before passing the request on. The test compares that
    // address with the participant's own member, which shows whether the start was given those
    // values or null.
    struct ValuesSeen : Participant {
        bool SubmitStart(const StartRequest& request) override {
            values = request.values;
            return Participant::SubmitStart(request);
        }
        const LockedKeyVector* values = nullptr;
    };
    // The totals are shared by the whole process, so they are set to zero before the test counts
    // its own cancellations.
    EngineRequestSlot::ResetTotals();
    for (const uint8_t hasValues : {uint8_t{0}, uint8_t{1}}) {
        ValuesSeen participant;
        Pend(&participant, FamilyBStartRequest::kStartUnlessPlayerWaiting);
        participant.startRequest.hasValues = hasValues;
        EngineRequestSlot::Arm(&participant.startRequest.slot, owner_.GetHandle(), 2);
        participant.Update();
        ASSERT_EQ(participant.submitted.size(), 1u);
        EXPECT_EQ(participant.values, hasValues != 0 ? &participant.startRequest.values : nullptr);
    }
    // Both participants have been destroyed by now, so this shows that neither starting the
    // request nor destroying its participant cancelled the armed slot.
    EXPECT_EQ(EngineRequestSlot::GetTotals().cancelled, 0u);

    Pend(&participant_, 0);
    EngineRequestSlot::Arm(&participant_.startRequest.slot, owner_.GetHandle(), 2);
    // The whole lifetime passes in one step, so the update finds the request expired, empties it
    // and cancels its slot, the single cancellation counted below.
    clock_->time += SecondsToTime(kStartRequestLifetimeSeconds);
    participant_.Update();
    EXPECT_EQ(participant_.startRequest.key, 0u);
    EXPECT_EQ(EngineRequestSlot::GetTotals().cancelled, 1u);
}

// The owner's id is 31. With the filter on and only 99 selected, the owner is left out, so its
// companion hears the query and then one more message. With the filter off, an empty selection or
// 31 selected, it hears the query alone.
TEST_F(FamilyBLifeTest, TheSelectionFilterSuppressesTheCompanionOfAnOwnerNotSelected) {
    DebugContext* selection = GetDebugContext();
    owner_.scriptId = 31;
    struct Case {
        uint8_t filter;
        uint64_t selected;  // 0: an empty selection, which allows everyone
        bool told;
    };
    for (const Case c : {Case{0, 99, false}, Case{1, 0, false}, Case{1, 31, false}, Case{1, 99, true}}) {
        SCOPED_TRACE(testing::Message() << int{c.filter} << " " << c.selected);
        DebugContext::ClearSelection(selection);
        if (c.selected != 0) DebugContext::AddToSelection(selection, c.selected);
        EventSelectionFilter = c.filter;
        Listener companion;
        participant_.companion = companion.GetHandle();
        // A stamp of now makes the companion count as just refreshed, so it is not despawned for
        // age and the number of messages depends on the filter alone.
        participant_.performerSeenStamp = Now();
        participant_.Update();
        EXPECT_EQ(companion.Ids().size(), c.told ? 2u : 1u);
    }
    // The filter and the selection are global and would reach into later tests. The companion was
    // a local of the loop, so the participant's handle to it is cleared as well.
    EventSelectionFilter = 0;
    DebugContext::ClearSelection(selection);
    participant_.companion.Clear();
}

TEST_F(FamilyBLifeTest, PendingNotificationsGoToThePerformerInSlotOrder) {
    // Slot 17 is filled before slot 3 to show that sending follows the slot number, not the order
    // of filling. Bit n of pendingMask stands for slot n, so the mask here is 0x20008.
    participant_.notifyKeys[17] = 170;
    participant_.notifyValues[17] = 1.5f;
    participant_.notifyArguments[17] = 0x10000;
    participant_.notifyKeys[3] = 30;
    participant_.notifyValues[3] = 0.25f;
    participant_.notifyArguments[3] = 7;
    participant_.pendingMask = (uint64_t{1} << 3) | (uint64_t{1} << 17);
    participant_.Update();
    EXPECT_EQ(participant_.pendingMask, (uint64_t{1} << 3) | (uint64_t{1} << 17))
        << "no performer: they wait";

    Listener performer;
    participant_.performer = performer.GetHandle();
    participant_.Update();
    // With a performer present, one update sends both notifications and clears their bits, and
    // stamps the performer as seen now.
    EXPECT_EQ(participant_.pendingMask, 0u);
    EXPECT_EQ(participant_.performerSeenStamp, Now());
    ASSERT_EQ(performer.Ids(), (std::vector<uint64_t>{kNotifyMessage, kNotifyMessage}));
    EXPECT_EQ(performer.heard[0].args[0].GetInt(), 30);
    EXPECT_EQ(performer.heard[0].args[1].GetFloat(), 0.25f);
    EXPECT_EQ(performer.heard[0].args[2].GetInt(), 7);
    EXPECT_EQ(performer.heard[1].args[0].GetInt(), 170);
    // The message has to carry the key as an integer and the value as a float; the tags are
    // checked because a receiver reads each argument by its type.
    EXPECT_EQ(performer.heard[1].args[0].tag, ValueTag::Int);
    EXPECT_EQ(performer.heard[1].args[1].tag, ValueTag::Float);
}

// The companion is told only when its state differs from the participant's suppression.
TEST_F(FamilyBLifeTest, TheCompanionFollowsTheSuppressionState) {
    FamilyB::KindRecord suppressing{};
    // Bit 0 of the settings' flag byte is what makes the participant suppressed; without settings
    // it is not.
    suppressing.flagByte = 0x01;
    struct Case {
        bool settingsSuppress;
        bool companionSuppressed;
        std::vector<uint64_t> heard;
    };
    // In the first two rows both sides already agree, so the query is the whole exchange. In the
    // third the participant is suppressed and the companion is not, so a suppress message follows;
    // the fourth is the reverse.
    const Case cases[] = {
        {false, false, {kSuppressionQuery}},
        {true, true, {kSuppressionQuery}},
        {true, false, {kSuppressionQuery, kSuppressMessage}},
        {false, true, {kSuppressionQuery, kUnsuppressMessage}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.settingsSuppress << " " << c.companionSuppressed);
        Listener companion;
        companion.suppressed = c.companionSuppressed;
        participant_.companion = companion.GetHandle();
        participant_.settings = c.settingsSuppress ? &suppressing : nullptr;
        participant_.performerSeenStamp = Now();
        participant_.Update();
        EXPECT_EQ(companion.Ids(), c.heard);
    }
    // The companions were locals of the loop and the settings record is a local of the test, so
    // the participant must not go on pointing at them.
    participant_.companion.Clear();
    participant_.settings = nullptr;
}

TEST_F(FamilyBLifeTest, ACompanionUnrefreshedPastItsToleranceIsDespawnedAndNotReplacedInItsHandle) {
    participant_.companionRefreshSeconds = 1.0f;
    Listener* companion = MakeOwnedListener();
    // The handle is kept next to the pointer because the despawn frees the listener. Afterwards
    // only the handle can be asked whether it is still there.
    const EntityHandle handle = companion->GetHandle();
    participant_.companion = handle;
    // The companion may go unrefreshed for 1 second plus the tolerance. The stamp lies exactly
    // that far back, so this update keeps the companion and queries it as usual; one more tick
    // gets it despawned.
    participant_.performerSeenStamp = Now() - SecondsToTime(1.0 + kCompanionRefreshToleranceSeconds);
    participant_.Update();
    ASSERT_NE(handle.Resolve(), nullptr) << "exactly the tolerance is not past it";
    EXPECT_EQ(companion->Ids(), (std::vector<uint64_t>{kSuppressionQuery}));

    clock_->time += 1;
    participant_.Update();
    EXPECT_EQ(handle.Resolve(), nullptr);
    EXPECT_FALSE(participant_.companion.IsLive());
}

TEST_F(FamilyBLifeTest, StartReadsTheOwnersPropertiesAndDropsWhatItTracked) {
    SpawnParameterSet properties{};
    SpawnParameterSet::Set(&properties, 0x51505421c9d851da, TypedValue::MakeKey(0xbb));
    SpawnParameterSet::Set(&properties, 0xaea28f795b62f362, TypedValue::MakeBool(true));
    SpawnParameterSet::Set(&properties, 0xac5cfe8eadeb045e, TypedValue::MakeBool(true));
    SpawnParameterSet::Set(&properties, 0x3ad83a64aef84843, TypedValue::MakeKey(0x5a5a));
    // The auxiliary is engine-owned because Start despawns it. The performer below is a plain
    // local, and Start only lets go of its handle.
    Listener* auxiliary = MakeOwnedListener();
    const EntityHandle auxiliaryHandle = auxiliary->GetHandle();
    Listener performer;
    FamilyBEntity participant;
    participant.auxiliary = auxiliaryHandle;
    participant.performer = performer.GetHandle();
    // These fields hold leftovers from an earlier life, so the checks can tell that Start cleared
    // them rather than finding them empty by chance.
    participant.responseSetKey = 0x77;
    participant.pendingMask = 0xff;
    participant.notifyKeys[3] = 7;
    participant.notifyValues[3] = 0.5f;
    participant.notifyArguments[3] = 9;
    participant.stateFlags = FamilyBEntity::kLinkedFlag | FamilyBEntity::kType26Flag;
    participant.Start(owner_.GetHandle(), 0, &properties);

    EXPECT_EQ(participant.baseResponseSetKey, 0xbbu);
    EXPECT_EQ(participant.responseSetKey, 0u);
    EXPECT_EQ(participant.startPropertyKey, 0x5a5au);
    EXPECT_EQ(participant.configFlags & FamilyBEntity::kSuffixFlag, FamilyBEntity::kSuffixFlag);
    EXPECT_EQ(participant.configFlags & FamilyBEntity::kPropertyFlag, 0);
    // The linked and type 26 flags set above are gone, and only the not-taking-part flag is left:
    // Start replaces the state flags instead of adding to them.
    EXPECT_EQ(participant.stateFlags, FamilyBEntity::kNotTakingPartFlag);
    EXPECT_EQ(participant.pendingMask, 0u);
    for (int32_t i = 0; i < FamilyBEntity::kNotificationSlots; ++i) {
        EXPECT_EQ(participant.notifyKeys[i], 0) << i;
        EXPECT_EQ(participant.notifyValues[i], 0.0f) << i;
        EXPECT_EQ(participant.notifyArguments[i], 0) << i;
    }
    EXPECT_EQ(participant.owner.Resolve(), &owner_);
    EXPECT_EQ(auxiliaryHandle.Resolve(), nullptr);
    EXPECT_FALSE(participant.auxiliary.IsLive());
    EXPECT_FALSE(participant.performer.IsLive());
    EXPECT_NE(participant.sequencer, nullptr);

    // A second start on the same participant shows that the base key 0xbb read by the first one is
    // not carried over.
    participant.Start(owner_.GetHandle(), 0, nullptr);
    EXPECT_EQ(participant.baseResponseSetKey, 0u) << "without properties the base key is 0";
}

// The hook lambda captures nothing, so it needs a variable outside the test to record into; the
// test empties it before use.
std::vector<uint64_t> g_startedNames;

// A start-name property names the owner's start; without one the owner's default start runs.
TEST_F(FamilyBLifeTest, TheStartNamePropertyChoosesTheOwnersStart) {
    SetEventActorHooks({nullptr, nullptr, nullptr,
                        [](WorldEntity*, uint64_t name) { g_startedNames.push_back(name); }, nullptr, nullptr,
                        nullptr});
    ActorEntity actor;
    SpawnParameterSet named{};
    SpawnParameterSet::Set(&named, 0x2d505c85921ac7c4, TypedValue::MakeKey(0x5ca1));
    FamilyBEntity participant;
    g_startedNames.clear();
    const SpawnParameterSet unnamed{};
    // Start returns the owner it resolved. The three calls give a set with a name, a set without
    // one and no set at all, and the hook should hear one name for each.
    EXPECT_EQ(participant.Start(actor.GetHandle(), 0, &named), &actor);
    participant.Start(actor.GetHandle(), 0, &unnamed);
    participant.Start(actor.GetHandle(), 0, nullptr);
    // The hooks are removed before the assertion below, which could end the test early and leave
    // the recording hook in place for others.
    SetEventActorHooks({});
    ASSERT_EQ(g_startedNames.size(), 3u);
    EXPECT_EQ(g_startedNames[0], 0x5ca1u);
    EXPECT_NE(g_startedNames[1], 0x5ca1u);
    EXPECT_EQ(g_startedNames[1], g_startedNames[2]) << "properties without the name start as none do";
}

// A performer that keeps the messages it is sent.
class ListeningPerformer : public FamilyBPerformer {
public:
    void HandleMessage(NamedMessage* message) override {
        heard->push_back(message->id);
        FamilyBPerformer::HandleMessage(message);
    }
    std::vector<uint64_t>* heard = nullptr;
};

// The blend is asked for when both the played and the next response interrupt (for another
// response) or chain; the performer goes either way, and the participant is no longer linked.
TEST_F(FamilyBLifeTest, ReleasingThePerformerBlendsOnlyIntoAnInterruptingOrChainedResponse) {
    constexpr uint32_t kInterrupt = 0x800000;
    constexpr uint32_t kChain = 0x10000;
    struct Case {
        uint32_t playedFlags;
        uint32_t nextFlags;
        uint64_t nextKey;  // the played response's key is 0x70
        bool blends;
    };
    // Both responses need the same flag. With interrupt on both, a next key of 0x71 blends, but
    // 0x70 is the played response itself and does not. With chain on both, the same key is
    // allowed. In the last row only the played response chains, and interrupting fails because the
    // key is the same.
    const Case cases[] = {
        {kInterrupt, kInterrupt, 0x71, true},
        {kInterrupt, kInterrupt, 0x70, false},
        {kInterrupt, 0, 0x71, false},
        {kChain, kChain, 0x70, true},
        {kChain | kInterrupt, kInterrupt, 0x70, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.playedFlags << " " << c.nextFlags << " " << c.nextKey);
        ResponseDefinition played{};
        played.flags = c.playedFlags;
        ResponseDefinition following{};
        following.flags = c.nextFlags;
        std::vector<uint64_t> heard;
        auto* performer = new ListeningPerformer;
        // Marks the performer as the engine's, so ReleasePerformer may despawn it; the handle is
        // taken beforehand to check that it has gone.
        performer->engineOwned = 1;
        performer->heard = &heard;
        performer->definitionRef.definition = &played;
        performer->definitionRef.responseKey = 0x70;
        const EntityHandle handle = performer->GetHandle();
        EventInstanceHandle next;
        EventInstance::Create(&next, c.nextKey, 0);
        // The next instance has to be playing a response, since its definition supplies the flags
        // that are compared with those of the played one.
        EventInstance::StartResponse(&next, c.nextKey, c.nextKey, &following, nullptr, nullptr, nullptr,
                                     nullptr, 1);
        participant_.performer = handle;
        // Set again for each case, because the release before it cleared the flag and the check
        // below would otherwise prove nothing.
        participant_.stateFlags |= FamilyBEntity::kLinkedFlag;
        participant_.ReleasePerformer(next);
        EXPECT_EQ(heard, c.blends ? std::vector<uint64_t>{kReleaseBlendMessage} : std::vector<uint64_t>{});
        EXPECT_EQ(handle.Resolve(), nullptr);
        EXPECT_FALSE(participant_.performer.IsLive());
        EXPECT_FALSE(participant_.IsLinked());
        EventInstanceHandle::Release(&next);
    }
}

// The queue hears of a handover only when the released performer's instance is running and
// the next one is another event.
TEST_F(FamilyBLifeTest, AReleaseTellsTheQueueOfAHandoverOnlyFromARunningInstance) {
    struct Case {
        uint32_t flags;
        uint64_t nextKey;  // the current instance's key is 0x60
        bool told;
    };
    // From 0x60 to 0x61 on a running instance is a handover and posts one message. The same step
    // without the running flag posts none, and neither does going from 0x60 to 0x60.
    for (const Case& c : {Case{EventInstance::kRunning, 0x61, true}, Case{0, 0x61, false},
                          Case{EventInstance::kRunning, 0x60, false}}) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.nextKey);
        // The queue is global and nothing pumps it here, so it is emptied first and its size then
        // counts this case alone.
        GetGlobalMessageQueue()->Clear();
        EventInstance::Create(&participant_.instance, 0x60, 0);
        participant_.instance.instance->flags |= c.flags;
        EventInstanceHandle next;
        EventInstance::Create(&next, c.nextKey, 0);
        auto* performer = new FamilyBPerformer;
        performer->engineOwned = 1;
        participant_.performer = performer->GetHandle();
        participant_.ReleasePerformer(next);
        EXPECT_EQ(GetGlobalMessageQueue()->Size(), c.told ? 1u : 0u);
        EXPECT_FALSE(participant_.performer.IsLive());
        EventInstanceHandle::Release(&next);
        EventInstanceHandle::Release(&participant_.instance);
    }
    GetGlobalMessageQueue()->Clear();
}

}  // namespace
