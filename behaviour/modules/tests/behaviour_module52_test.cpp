/*
 * Exercises the escort behaviour of module 52 as a state machine. Most tests enter one state,
 * plant a task with a chosen status, tick once and read which switch the state has asked for;
 * others go through Activate, Update and End to check how the first state is picked and how the
 * set-up is undone. A tick merely records a pending switch, and StateRunner::Sync carries it out.
 * Markers, points, regions, named records and message listeners live in global registries, so what
 * a test puts there is taken out again before the next one starts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/character_control.h"
#include "behaviour/modules/behaviour_module52.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/typed_objects.h"
#include "components/table_parts.h"
#include "engine/actors/action_player.h"
#include "engine/actors/character_status.h"
#include "engine/actors/facing_request.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/data/marker_registry.h"
#include "engine/data/named_records.h"
#include "engine/effects/running_effect.h"
#include "engine/interaction/interaction.h"
#include "engine/navigation/nav_region.h"
#include "engine/points/point_status_table.h"
#include "engine/spatial/restricted_areas.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/attachment_object.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/spawn_attachments.h"
#include "engine/world/world.h"
#include "engine/world/world_queries.h"
#include "entities/types/typed_object_entity.h"
#include "gameplay/requests/request_holder.h"
#include "gameplay/requests/typed_payload.h"
#include "knowledge/event_tracker.h"
#include "tasks/controller_slots.h"
#include "tasks/data_record_registry.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"
#include "tasks/taskd828.h"

namespace {

using Module = BehaviourModule52;

// A character whose current target the test names.
class EscortCharacter : public Character {
public:
    void* GetCurrentTarget() const override { return currentTarget; }
    void* currentTarget = nullptr;
};

// An escort beside the distinguished character, carrying its payload, on a manual clock.
class EscortTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetPlayerCharacter(&player_);
        player_.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        escort_.transform.position = Vec4{3.0f, 0.0f, 0.0f, 1.0f};
        escort_.clock = &clock_;
        escort_.requestSlot = CreateRequestHolder<ActionRequestHolder>(escort_.GetHandle());
        // This payload names no area (the third argument) and no escort record (the 0 before the
        // last), so the module works from the distance of 6 alone.
        // TheSeekStopsAWalkNearThePayloadsArea assigns a payload that has both.
        TypedPayload6a94 payload{};
        TypedPayload6a94::Construct(&payload, 0, nullptr, kEscortDistance, nullptr, 1, 0, 0, 0);
        RequestHolder::Assign(escort_.requestSlot, &payload);
        module_ = static_cast<Module*>(BuildBehaviourModule(52));
        ASSERT_NE(module_, nullptr);
        // The owner and the runner are set up by hand, without activating the module, so that no
        // state has been chosen yet when a test begins. The runner is given the size of the
        // largest state, so that whichever state a test enters will fit.
        module_->owner = &escort_;
        ASSERT_TRUE(StateRunner::Init(&module_->runner, module_, module_->GetLargestStateSize(), 0));
    }
    void TearDown() override {
        delete module_;
        SetPlayerCharacter(nullptr);
        // Areas and listeners are global. A listener may point at a counter on a finished test's
        // stack, so it has to go before another test sends the same message.
        GetRestrictedAreaSet()->Clear();
        ResetNamedMessageListeners();
    }
    // Leaves the current state and enters the given one at once, running the leave and entry code
    // of both. Entering may therefore start a task, post an event or drop a handle, which is why
    // tests often set handles again afterwards. The assertion returns from this helper alone; the
    // calling test carries on after a failure.
    void Enter(int32_t state) {
        Module::SwitchToState(module_, state);
        StateRunner::Sync(&module_->runner);
        ASSERT_TRUE(module_->InState(state));
    }
    // Ticks the current state without the checks that Update makes around it, and without carrying
    // out a switch the state asks for, so the pending switch can still be read afterwards.
    bool Tick() { return StateRunner::TickCurrent(&module_->runner); }
    // Pushes a walk to a fixed place and returns the node that is now current. Tests write its
    // status directly to play a running, failed or completed walk, so no movement has to be
    // simulated. Push it after entering a state, so that it replaces whatever the entry started.
    TaskNode* PushMove() {
        MoveToTaskParams params;
        MoveToTaskParams::Init(&params);
        params.destination = LocationRef::At(Vec4{5.0f, 0.0f, 0.0f, 1.0f});
        TaskControllerBase::Push(escort_.taskController, 2, MoveToTaskParams::kTypeId, &params,
                                 sizeof params);
        return TaskControllerBase::GetCurrentState(escort_.taskController);
    }
    // Hands the message straight to the module, not through the global queue, so its effect can be
    // checked as soon as this returns.
    NamedMessage Message(uint64_t id, std::initializer_list<TypedValue> args = {}) {
        NamedMessage message;
        message.id = id;
        for (const TypedValue& arg : args) message.AddArg(arg);
        module_->OnMessage(&escort_, &message);
        return message;
    }

    static constexpr float kEscortDistance = 6.0f;
    ScopedAssertThrow assertThrow_;
    // The clock starts at 5000 s and moves when a test changes it, so stamps can be compared for
    // equality with the present.
    EntityClock clock_{0, GameTime{5000} << 32, 0};
    Character player_;
    EscortCharacter escort_;
    Module* module_ = nullptr;
};

TEST_F(EscortTest, TheHistoryKeepsTheLastTenAndCountsOnlyWhenFull) {
    const Vec4 at{0.0f, 0.0f, 0.0f, 1.0f};
    for (int32_t i = 0; i < 9; ++i) module_->PushHistory(at);
    // A history that is not full gives no answer of "within", even though all nine entries lie
    // exactly at the point: there is not yet enough evidence of standing still.
    EXPECT_FALSE(module_->HistoryWithin(at, 1.0f)) << "nine entries, all at the point";
    module_->PushHistory(Vec4{5.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(module_->historyCount, 10);
    // The tenth entry is 5 away from the point. It fails a radius of 1 and passes one of 6, so a
    // single far entry decides the result for the whole history.
    EXPECT_FALSE(module_->HistoryWithin(at, 1.0f));
    EXPECT_TRUE(module_->HistoryWithin(at, 6.0f));
    // The eleventh drops the oldest.
    module_->PushHistory(Vec4{7.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(module_->historyCount, 10);
    // The entries have moved down by one: eight at the point in 0 to 7, then the one at x 5, then
    // the newest at the end.
    EXPECT_FLOAT_EQ(module_->positionHistory[8].x, 5.0f);
    EXPECT_FLOAT_EQ(module_->positionHistory[9].x, 7.0f);
    // Nine more pushes drop the eight old entries at the point and the one at x 5, which leaves x
    // 7 as the oldest, in index 0. One further push drops that too.
    for (int32_t i = 0; i < 9; ++i) module_->PushHistory(at);
    EXPECT_FLOAT_EQ(module_->positionHistory[0].x, 7.0f);
    module_->PushHistory(at);
    EXPECT_TRUE(module_->HistoryWithin(at, 1.0f)) << "both far entries have gone";
}

TEST_F(EscortTest, MessagesSetTheLinkIdAndTheReactionWithDefaultsForMissingArguments) {
    // With no argument the id falls back to 0 instead of keeping its old value.
    Message(Module::kLinkIdMessage);
    EXPECT_EQ(module_->linkIdArgument, 0u);
    Message(Module::kLinkIdMessage, {TypedValue::MakeKey(0x1234)});
    EXPECT_EQ(module_->linkIdArgument, 0x1234u);

    // The reaction is read from the second argument; the float before it does not affect the
    // result. A message with no arguments and one with just the float both lack that key, so both
    // fall back to the default and count as positive.
    const struct {
        std::vector<TypedValue> args;
        uint8_t positive;
    } cases[] = {
        {{TypedValue::MakeFloat(2.0f), TypedValue::MakeKey(Module::kNegativeReaction)}, 0},
        {{}, 1},  // the default hash is not the negative one
        {{TypedValue::MakeFloat(2.0f)}, 1},
    };
    for (const auto& k : cases) {
        // Built here because the Message helper takes an initializer list, and these arguments are
        // held in a vector.
        NamedMessage message;
        message.id = Module::kLinkReactionMessage;
        for (const TypedValue& arg : k.args) message.AddArg(arg);
        module_->OnMessage(&escort_, &message);
        EXPECT_EQ(module_->linkReactionPositive, k.positive) << k.args.size();
    }
}

TEST_F(EscortTest, ReleasingTheLinkTellsItAndLetsItGo) {
    Character link;
    module_->linkHandle = link.GetHandle();
    // The count is global and grows over the whole run, so the test compares it with its value
    // just before the message.
    const int32_t released = Handle16::ReleasedCount();
    Message(Module::kReleaseLinkMessage);
    EXPECT_EQ(Handle16::ReleasedCount(), released + 1);
    module_->linkHandle = EntityHandle{};
    Message(Module::kReleaseLinkMessage);
    EXPECT_EQ(Handle16::ReleasedCount(), released + 1) << "no link, nothing to release";
}

// The use state's announcement comes once its task is done, and again only after strictly
// more than 300 s.
TEST_F(EscortTest, TheAnnouncementComesAtMostOncePer300Seconds) {
    int32_t heard = 0;
    RegisterNamedMessageListener(
        Module::kAnnounceMessage, [](void* context, NamedMessage*) { ++*static_cast<int32_t*>(context); },
        &heard);
    // The clock is set from the same start for each row. The first row announces and stamps 5000
    // s. At 5300 s exactly 300 s have passed, which is not more, so the count stays 1 and the
    // stamp is not renewed. One unit of 1/2^32 s later the second announcement comes.
    const struct {
        GameTime after;
        int32_t heard;
    } cases[] = {
        {0, 1},
        {GameTime{300} << 32, 1},
        {(GameTime{300} << 32) + 1, 2},
    };
    const GameTime start = clock_.now;
    for (const auto& k : cases) {
        clock_.now = start + k.after;
        Enter(Module::kUseObjectState);
        TaskNode* task = PushMove();
        ASSERT_NE(task, nullptr);
        task->status = kTaskCompleted;
        EXPECT_TRUE(Tick());
        EXPECT_EQ(heard, k.heard);
        // The walk is cancelled so that the next row enters the state without a finished task left
        // from this one.
        TaskControllerBase::CancelCurrent(escort_.taskController);
    }
    // Announced, the next tick gives way to the approach.
    Enter(Module::kUseObjectState);
    PushMove()->status = kTaskCompleted;
    // With no earlier announcement on record the first tick below announces and stamps the
    // present. The next two ticks then measure from that stamp: at exactly 300 s the state holds,
    // and one unit later it asks for the approach.
    module_->lastAnnounceStamp = kNeverTime;
    EXPECT_TRUE(Tick());
    clock_.now += GameTime{300} << 32;
    EXPECT_TRUE(Tick());
    EXPECT_FALSE(module_->runner.HasPendingSwitch()) << "it waits 300 s after announcing";
    clock_.now += 1;
    EXPECT_TRUE(Tick());
    EXPECT_EQ(module_->runner.GetPendingSwitch(), Module::GetStateDescriptor(Module::kApproachState));
}

TEST_F(EscortTest, TheArmedDecisionWaits150SecondsAfterTheEquip) {
    for (const int64_t age : {100, 150, 151}) {
        // 99 serves as a mark that the decision has not run: the check asks whether the field was
        // written, not which mode was chosen. At an age of 150 s the mark stays, at 151 s it is
        // replaced.
        escort_.headingEquipMode = 99;
        escort_.itemStamp = clock_.now - (static_cast<GameTime>(age) << 32);
        module_->UpdateEquipMode();
        EXPECT_EQ(escort_.headingEquipMode != 99, age > 150) << age;
    }
}

TEST_F(EscortTest, ALinkWhoseAttachmentNamesAnotherEntityIsReplacedAndTheSeekRestarts) {
    Character link;
    Character other;
    auto* attachment = new AttachmentObject;
    ASSERT_NE(attachment, nullptr);
    // The attachment's owner differs from the link and from the escort, which is the case where
    // the link is handed over.
    attachment->owner = other.GetHandle();
    SpawnAttachments::SetAttachment(&link, attachment);
    module_->linkHandle = link.GetHandle();
    Enter(Module::kLinkState);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(module_->linkHandle, other.GetHandle());
    EXPECT_EQ(module_->runner.GetPendingSwitch(), Module::GetStateDescriptor(Module::kSeekState));
    // An attachment that names the link itself hands over to nobody.
    attachment->owner = link.GetHandle();
    // The seek asked for above is still pending and would otherwise be found by the last check of
    // this test.
    module_->runner.ClearPendingSwitch();
    Enter(Module::kLinkState);
    // Set after the entry, because going from the link state into itself may pass through its
    // leave step, which empties the handle.
    module_->linkHandle = link.GetHandle();
    PushMove();
    EXPECT_TRUE(Tick());
    EXPECT_EQ(module_->linkHandle, link.GetHandle());
    EXPECT_FALSE(module_->runner.HasPendingSwitch()) << "its task runs";
    // Detached before it is deleted, so that the link does not keep a pointer to freed memory when
    // it is destroyed at the end of the test.
    SpawnAttachments::SetAttachment(&link, nullptr);
    delete attachment;
}

// Lets a test supply an item action component through the virtual getter. The component stays the
// test's own, and a null pointer means there is none.
class ItemActionTable : public CharacterComponentTable {
public:
    ItemActionComponent* GetItemActionComponent() const override { return action; }
    ItemActionComponent* action = nullptr;
};

// A failed use of the link makes the tracker forget it; leaving the link lets go of a link
// the escort owns (keeping its id) and, under flag B, ends the item action.
TEST_F(EscortTest, AFailedLinkIsForgottenAndLeavingItLetsGoOfItsOwner) {
    Character link;
    auto* attachment = new AttachmentObject;
    ASSERT_NE(attachment, nullptr);
    attachment->owner = escort_.GetHandle();
    SpawnAttachments::SetAttachment(&link, attachment);
    EventTracker tracker;
    escort_.eventTracker = &tracker;
    ItemActionComponent action;
    ItemActionTable table;
    table.action = &action;
    escort_.componentTable = &table;

    module_->linkHandle = link.GetHandle();
    Enter(Module::kLinkState);
    module_->linkHandle = link.GetHandle();
    // Finishing with 1 makes this a failed use. The next tick is expected to do three things with
    // it: tell the tracker to forget the link, drop the handle and ask for the seek.
    TaskNode::Finish(PushMove(), 1);
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(EventTracker::IsLinkForgotten(&tracker, link.GetHandle()));
    EXPECT_FALSE(module_->linkHandle.IsLive());
    EXPECT_EQ(module_->runner.GetPendingSwitch(), Module::GetStateDescriptor(Module::kSeekState));
    module_->runner.ClearPendingSwitch();

    const struct {
        const char* what;
        bool owned;
        bool flagB;
    } cases[] = {{"owned, flag B", true, true}, {"owned by another", false, false}};
    Character someone;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        module_->linkHandle = link.GetHandle();
        Enter(Module::kLinkState);
        // The owner is named after the entry and for each row anew, since leaving the state in the
        // first row clears the owner record.
        attachment->owner = k.owned ? escort_.GetHandle() : someone.GetHandle();
        escort_.flagWordB = k.flagB ? Character::kFlagB : 0;
        action.active = 1;
        action.finishes = 0;
        module_->linkHandle = link.GetHandle();
        // Entering the seek is what leaves the link state, so the effects checked below come from
        // the leave step and not from a tick.
        Enter(Module::kSeekState);
        // In the first row the owner is the escort, so the record is cleared, and flag B finishes
        // the active item action once. In the second row the owner is someone else and flag B is
        // off: the record stays live and the action is left running, although it is just as
        // active.
        EXPECT_EQ(attachment->owner.IsLive(), !k.owned)
            << "the owner record goes only when it names the escort";
        EXPECT_EQ(action.finishes, k.flagB ? 1u : 0u);
        // The handle no longer resolves once its slot is null, but its id still tells which link
        // it was.
        EXPECT_EQ(module_->linkHandle.slot, nullptr);
        EXPECT_EQ(module_->linkHandle.id, link.GetHandle().id) << "the id word is kept";
    }
    // The table and the tracker are locals and die before the escort does, so its pointers to them
    // are cleared first.
    escort_.componentTable = nullptr;
    escort_.eventTracker = nullptr;
    SpawnAttachments::SetAttachment(&link, nullptr);
    delete attachment;
}

// A stored id of the event tracker's session sends the escort seeking once its flag is set,
// and only in the frame it was stored in.
TEST_F(EscortTest, TheSessionsStoredFlagSendsTheEscortSeeking) {
    EventTracker tracker;
    escort_.eventTracker = &tracker;
    // At 3 from the player, within the distance of 6, and on the navigation surface, the
    // activation chooses the approach. That gives the test a state from which a move to the seek
    // can be seen.
    escort_.navigationProjected = 1;
    module_->Activate(&escort_, 0, 0);
    StateRunner::Sync(&module_->runner);
    ASSERT_TRUE(module_->InState(Module::kApproachState));
    EventTracker::StoreId(&tracker, 0x5e56, 0);
    EXPECT_TRUE(module_->Update(&escort_));
    StateRunner::Sync(&module_->runner);
    EXPECT_TRUE(module_->InState(Module::kApproachState)) << "no flag";
    EventTracker::StoreId(&tracker, 0x5e56, 1);
    // StoreId has just stamped the present frame, so the frame is overwritten to make the flag
    // stale. The id and the flag are still there; the frame number alone keeps the escort
    // approaching.
    tracker.storedFrame = -1;  // stored in another frame
    module_->Update(&escort_);
    StateRunner::Sync(&module_->runner);
    EXPECT_TRUE(module_->InState(Module::kApproachState)) << "another session";
    // Stored afresh, which brings the frame back to the present one with the flag set.
    EventTracker::StoreId(&tracker, 0x5e56, 1);
    module_->Update(&escort_);
    StateRunner::Sync(&module_->runner);
    EXPECT_TRUE(module_->InState(Module::kSeekState)) << "the flag sends it seeking";
    escort_.eventTracker = nullptr;
}

// While its use runs, the character announces itself once, and only when it is ready.
TEST_F(EscortTest, TheRunningUseAnnouncesOnceWhenTheCharacterIsReady) {
    int32_t heard = 0;
    RegisterNamedMessageListener(
        Module::kAnnounceMessage, [](void* context, NamedMessage*) { ++*static_cast<int32_t*>(context); },
        &heard);
    // Set by hand to stand for a use that has not been announced yet. A tick that finds the
    // character unready must leave it set, or the announcement would be lost.
    module_->announcePending = 1;
    Enter(Module::kUseObjectState);
    ASSERT_NE(PushMove(), nullptr);
    SetReadiness(&escort_, 0.0f);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(heard, 0) << "not ready";
    SetReadiness(&escort_, 1.0f);
    // Two ticks at full readiness: the first announces and clears the pending flag, and the second
    // finds nothing to announce, so the count stays 1.
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(Tick());
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(module_->announcePending, 0);
    SetReadiness(&escort_, 0.0f);
}

TEST_F(EscortTest, AMarkerWithoutAValueStartsNoMarkerAction) {
    MarkerObject marker;
    marker.key = 0x77;
    ASSERT_TRUE(MarkerRegistry::Register(GetMarkerRegistry(), &marker));
    InteractionRecord point;
    InteractionRecord::Init(&point);
    point.objectId = 0x77;
    // A value left over from an earlier marker. The failed call must overwrite it with 0,
    // otherwise a later step could start the old marker's action.
    module_->markerValue = 5;
    EXPECT_FALSE(module_->GoToMarker(point));
    EXPECT_EQ(module_->markerValue, 0u);
    // A property that is present but 0 is treated like a missing one.
    MarkerObject::SetProperty(&marker, Module::kMarkerValueKey, 0);
    EXPECT_FALSE(module_->GoToMarker(point)) << "a value of 0 names no action";
    MarkerObject::SetProperty(&marker, Module::kMarkerValueKey, 0x99);
    EXPECT_TRUE(module_->GoToMarker(point));
    EXPECT_EQ(module_->markerValue, 0x99u);
    // The markers are locals while the registry is global, so their entries must go before the
    // test returns.
    MarkerRegistry::Reset(GetMarkerRegistry());
}

// A list without its default record gives none, without stopping the program.
TEST_F(EscortTest, AMarkerListWithoutItsDefaultGivesNoRecord) {
    // Nothing is registered yet, so neither the key 0x1 nor the default is found. The fixture
    // turns a failed assertion into an exception, so reaching the null result also shows that none
    // was raised.
    EXPECT_EQ(Module::FindMarkerRecord(0x1), nullptr);
    MarkerActionRecord fallback{Module::kDefaultMarkerRecord, 2.0f, {1.0f, 2.0f}};
    NameRegistry::RegisterInGroup(Module::kMarkerRecordList, Module::kDefaultMarkerRecord, &fallback);
    // The list holds no record for 0x1, so the lookup falls back to the default one, and returns
    // that very object.
    EXPECT_EQ(Module::FindMarkerRecord(0x1), &fallback);
    NameRegistry::RegisterInGroup(Module::kMarkerRecordList, Module::kDefaultMarkerRecord, nullptr);
}

TEST_F(EscortTest, ActivationSeeksFarFromTheDistinguishedCharacterAndTheRunEndsWithoutPayload) {
    uint64_t value = 0;
    EXPECT_TRUE(module_->CanActivate(&escort_, &value));
    // At 7 from the player the escort is outside its distance of 6, so the activation picks the
    // seek.
    escort_.transform.position = Vec4{kEscortDistance + 1.0f, 0.0f, 0.0f, 1.0f};
    module_->Activate(&escort_, 0, 0);
    StateRunner::Sync(&module_->runner);
    EXPECT_TRUE(module_->InState(Module::kSeekState));
    ASSERT_NE(escort_.controllerSlots, nullptr);
    EXPECT_EQ(escort_.controllerSlots->bankA[1].type, 0xa1b073aa819d8bc9u) << "the escort's controller";
    EXPECT_EQ(module_->lastAnnounceStamp, kNeverTime);
    EXPECT_NE(escort_.engineOverrides, 0);
    EXPECT_EQ(escort_.overrideLevels[0], 3);
    EXPECT_EQ(escort_.overrideLevels[1], 3);
    EXPECT_EQ(escort_.navAgentMode, 4);

    // Near the distinguished character, on the navigation surface, it approaches; without a
    // distinguished character it seeks.
    escort_.transform.position = Vec4{3.0f, 0.0f, 0.0f, 1.0f};
    // Both conditions count: the position is inside the escort distance and the flag says the
    // character stands on the navigation surface.
    escort_.navigationProjected = 1;
    module_->Activate(&escort_, 0, 0);
    StateRunner::Sync(&module_->runner);
    EXPECT_TRUE(module_->InState(Module::kApproachState));
    SetPlayerCharacter(nullptr);
    module_->Activate(&escort_, 0, 0);
    StateRunner::Sync(&module_->runner);
    EXPECT_TRUE(module_->InState(Module::kSeekState));
    SetPlayerCharacter(&player_);

    // A restricted area around the character sends it seeking from another state.
    Enter(Module::kApproachState);
    // The area is centred on the escort with a radius of 3, so the escort is surely inside. The
    // approach it was in would otherwise have gone on.
    ASSERT_TRUE(GetRestrictedAreaSet()->Add(escort_.transform.position, 3.0f));
    EXPECT_TRUE(module_->Update(&escort_));
    EXPECT_TRUE(module_->InState(Module::kSeekState)) << "the evaluation brings the runner up to date";

    module_->OnSwitchRequest(&escort_, "", "");
    EXPECT_FALSE(module_->Update(&escort_));
    // A walk is pushed so that End has a task to cancel; without one the check for an empty
    // controller would prove nothing.
    MoveToTaskParams walk;
    MoveToTaskParams::Init(&walk);
    walk.destination = LocationRef::At(Vec4{20.0f, 0.0f, 0.0f, 1.0f});
    TaskControllerBase::Push(escort_.taskController, 2, MoveToTaskParams::kTypeId, &walk, sizeof walk);
    ASSERT_NE(TaskControllerBase::GetCurrentState(escort_.taskController), nullptr);
    module_->End(&escort_);
    EXPECT_EQ(TaskControllerBase::GetCurrentState(escort_.taskController), nullptr) << "the end cancels it";
    EXPECT_EQ(escort_.engineOverrides, 0);
    EXPECT_NE(escort_.navAgentMode, 4) << "the escort's navigation mode is given back";
    // With the payload gone the module can no longer be chosen, although the escort and the player
    // are both still there.
    RequestHolder::Clear(escort_.requestSlot);
    EXPECT_FALSE(module_->CanActivate(&escort_, &value));
}

}  // namespace

// Beside a live link the escort places the link's object short of the link's second point,
// lower when that point applies, uses it and looks at the link; a second placing lets the first
// object's handle go, and points too close together place nothing.
TEST_F(EscortTest, TheLinkStatePlacesItsObjectBesideTheLinkAndUsesIt) {
    TypeRegistry::Build();
    Character link;
    module_->linkHandle = link.GetHandle();
    module_->linkLocation = LocationRef::At(Vec4{-1.0f, 0.0f, 5.0f, 1.0f});
    // The link object's record gives its spawn options.
    TypedObjectRecord record{};
    // The table built below holds this one key. An object placed under another key finds no
    // record, and its first spawn value is 0 instead of 4.5.
    record.key = 0xc6c3765248b72800;
    record.values[0] = 4.5f;
    const uint64_t keys[] = {record.key};
    void* const records[] = {&record};
    const DataRecordTable table{1, keys, records};
    DataRecordRegistry registry{nullptr};
    registry.recordTable = &table;
    NameRegistry::RegisterNamed(kNamedRecordNamespace, kDataRecordRegistryName, &registry);
    module_->linkPoints[0] = Vec4{0.0f, 0.0f, 6.0f, 1.0f};
    module_->linkPoints[1] = Vec4{4.0f, 1.0f, 5.0f, 1.0f};
    // In the first row the object stands on the second point itself. In the second it is drawn
    // back toward the link's place along x: the two link points are sqrt(17) = 4.123 apart on the
    // ground (4 in x, 1 in z), less 0.5 gives 3.623, so x is 4 - 3.623 = 0.377. The height drops
    // by 0.3, from 1 to 0.7.
    const struct {
        uint8_t second;
        Vec4 placed;
        uint64_t record;
        float value;
    } cases[] = {{0, {4.0f, 1.0f, 5.0f, 1.0f}, 0xc6c3765248b72800, 4.5f},
                 {1, {4.0f - (std::sqrt(17.0f) - 0.5f), 0.7f, 5.0f, 1.0f}, 0xe1f59bd28f568049, 0.0f}};
    std::vector<TypedObjectEntity*> placed;
    for (const auto& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.second));
        module_->linkSecondApplies = k.second;
        // Both counts are global and are compared with their values just before the placing, so
        // earlier tests and the earlier row do not matter.
        const int32_t released = Handle16::ReleasedCount();
        const uint64_t usesBefore = UseInteractiveEntityTask::StaticType()->started.load();
        // Entering the link state places the first; the state, still in place, the second.
        if (k.second == 0) {
            Enter(Module::kLinkState);
        } else {
            module_->SpawnLinkObject();
        }
        auto* object = TypedObjectEntity::Cast(module_->spawnedObjectHandle.Resolve());
        ASSERT_NE(object, nullptr);
        // Each object is kept because the second placing lets go of the handle to the first, and
        // the test has to remove and delete both.
        placed.push_back(object);
        EXPECT_EQ(Handle16::ReleasedCount(), released + 1) << "the previous handle let go";
        EXPECT_NEAR(object->transform.position.x, k.placed.x, 1e-4f);
        EXPECT_NEAR(object->transform.position.y, k.placed.y, 1e-4f);
        EXPECT_NEAR(object->transform.position.z, k.placed.z, 1e-4f);
        EXPECT_EQ(object->description.recordKey, k.record);
        EXPECT_EQ(object->description.spawnerValue, escort_.scriptId);
        EXPECT_EQ(object->description.values[0], k.value) << "the record's spawn options";
        const Vec4 facing = Transform::Rotate(&object->transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
        // The link's place at (-1, 5) and the second point at (4, 5) share their z, so the
        // object's forward axis must point along positive x.
        EXPECT_NEAR(facing.x, 1.0f, 1e-4f) << "facing from the link's place to its second point";
        EXPECT_NEAR(facing.z, 0.0f, 1e-4f);
        // The use started on the placed object (a plain prop, so it ends at once).
        EXPECT_EQ(UseInteractiveEntityTask::StaticType()->started.load(), usesBefore + 1);
        EXPECT_EQ(escort_.targetRequest.entity.Resolve(), &link);
        EXPECT_EQ(escort_.targetRequest.priority, 5);
        // The look at the link is given a limited life. The test accepts the whole range of 3 to 5
        // s and does not depend on the value chosen within it.
        EXPECT_GE(escort_.targetRequest.expiry, clock_.now + (GameTime{3} << 32));
        EXPECT_LE(escort_.targetRequest.expiry, clock_.now + (GameTime{5} << 32));
    }
    // The registry and its table are locals of this test, so the global name must stop leading to
    // them before they go out of scope.
    NameRegistry::RegisterNamed(kNamedRecordNamespace, kDataRecordRegistryName, nullptr);

    // While its task runs the escort keeps looking at the link only while the placed object is
    // its current target (the use of a plain prop ends at once: a walk stands in for it).
    ASSERT_NE(PushMove(), nullptr);
    // Emptied by hand, so that a live entity here after a tick must have been set again by that
    // tick.
    escort_.targetRequest.entity = EntityHandle{};
    EXPECT_TRUE(Tick());
    EXPECT_FALSE(escort_.targetRequest.entity.IsLive()) << "another current target";
    // The current target is compared by the address of the entity's inner object, not of the
    // entity itself.
    escort_.currentTarget = &placed.back()->object;
    EXPECT_TRUE(Tick());
    EXPECT_EQ(escort_.targetRequest.entity.Resolve(), &link);
    escort_.currentTarget = nullptr;
    for (TypedObjectEntity* object : placed) {
        object->Remove();
        delete object;
    }

    // The second point is now 0.3 from the link's place at x -1, too near for an object to be
    // placed between them. The old handle is emptied because its object has just been deleted.
    module_->linkPoints[1] = Vec4{-0.7f, 0.0f, 5.0f, 1.0f};
    module_->spawnedObjectHandle = EntityHandle{};
    EXPECT_EQ(module_->SpawnLinkObject(), nullptr) << "the second point too close";
    module_->linkHandle = EntityHandle{};
    module_->linkPoints[1] = Vec4{4.0f, 0.0f, 5.0f, 1.0f};
    EXPECT_EQ(module_->SpawnLinkObject(), nullptr) << "no live link";
}

namespace {

// Counts the seek events posted since the queue was last pumped or cleared. Events wait in the
// queue, so listening from here on still catches them. The listeners are reset before returning
// because this one points at a local counter; that reset also removes listeners registered by
// anyone else.
int32_t CountPostedSeeks() {
    int32_t heard = 0;
    RegisterNamedMessageListener(
        Module::kSeekEvent, [](void* context, NamedMessage*) { ++*static_cast<int32_t*>(context); }, &heard);
    GetGlobalMessageQueue()->Pump();
    ResetNamedMessageListeners();
    return heard;
}

}  // namespace

// The tracker's session sends the seek through its entry once more, and only once in the
// session's frame: a second entry in that frame does not ask again.
TEST_F(EscortTest, ATrackerSessionEntersTheSeekOnceMore) {
    // Events left in the queue by earlier tests would be counted with the first entry.
    GetGlobalMessageQueue()->Clear();
    Enter(Module::kSeekState);
    EXPECT_EQ(CountPostedSeeks(), 1) << "no tracker";
    EventTracker tracker;
    escort_.eventTracker = &tracker;
    Enter(Module::kSeekState);
    EXPECT_EQ(CountPostedSeeks(), 1) << "no session";
    // A stored id opens a session in the present frame, even with its flag at 0. The first entry
    // then asks for a second one, which gives two events; the next entry in the same frame gives
    // one. No frame passes between these calls.
    EventTracker::StoreId(&tracker, 0x5e56, 0);
    Enter(Module::kSeekState);
    EXPECT_EQ(CountPostedSeeks(), 2) << "entered, then entered afresh";
    Enter(Module::kSeekState);
    EXPECT_EQ(CountPostedSeeks(), 1) << "the session's frame asked already";
    escort_.eventTracker = nullptr;
}

// After its walk the escort faces and gives way to the approach once nothing else keeps it; a
// controller that wants another kind of facing sends it to approach without the face request.
// While the item action acts, the character and its held point are stamped as used.
TEST_F(EscortTest, AFinishedWalkFacesOrApproachesByWhatTheControllerWants) {
    ItemActionComponent action;
    ItemActionTable table;
    table.action = &action;
    escort_.componentTable = &table;
    // The held point gets a real place, so that it has a status entry whose last use can be read
    // below.
    InteractionPoints::Place(40, Vec4{4.0f, 0.0f, 0.0f, 1.0f});
    InteractionRecord held;
    InteractionRecord::Init(&held);
    held.pointId = 40;
    Character::SetInteractionRecord(&escort_, held, false);
    PointStatusTable::Reset(GetPointStatusTable());
    // The first row has nothing to hold it: it faces and approaches. In the second the active item
    // action keeps it in place after it has faced. In the third the controller wants kind 5, so
    // the face request is left out and the approach follows directly.
    const struct {
        const char* what;
        int32_t wantedKind;
        uint8_t acting;
        bool faces;
        bool approaches;
    } cases[] = {
        {"free", 0, 0, true, true},
        {"its item action acts", 0, 1, true, false},
        {"another kind wanted", 5, 0, false, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Time moves on for every row, so a use stamped in an earlier row cannot equal the present
        // one.
        clock_.now += GameTime{10} << 32;
        SetWantedFacingKind(&escort_, k.wantedKind);
        action.active = k.acting;
        // Face request and action stamp are put back to their unset values, since the checks below
        // ask whether this row's tick wrote them.
        escort_.faceRequest = Character::FaceRequest{};
        escort_.lastActionStamp = kNeverTime;
        Enter(Module::kPointMoveState);
        TaskNode::Complete(PushMove());
        EXPECT_TRUE(Tick());
        EXPECT_EQ(escort_.faceRequest.kind != Character::FaceRequest::kNone, k.faces);
        EXPECT_EQ(module_->runner.GetPendingSwitch() == Module::GetStateDescriptor(Module::kApproachState),
                  k.approaches);
        PointStatus status{};
        ASSERT_TRUE(PointStatusTable::Read(GetPointStatusTable(), 40, &status));
        EXPECT_EQ(escort_.lastActionStamp == clock_.now, k.acting != 0);
        EXPECT_EQ(status.lastUse == clock_.now, k.acting != 0);
        module_->runner.ClearPendingSwitch();
        TaskControllerBase::CancelCurrent(escort_.taskController);
    }
    ResetWantedFacingKinds();
    Character::SetInteractionRecord(&escort_, InteractionRecord{}, false);
    InteractionPoints::Reset();
    PointStatusTable::Reset(GetPointStatusTable());
    escort_.componentTable = nullptr;
}

// At its marker the escort stamps every placed point of the groups its point belongs to, and
// within the marker action's reach it looks at the marker linked beside the point.
TEST_F(EscortTest, TheMarkerStateStampsThePointsGroupsAndLooksAtTheLinkedMarker) {
    PointStatusTable::Reset(GetPointStatusTable());
    constexpr uint64_t kGroupA = 0xa;
    constexpr uint64_t kGroupB = 0xb;
    // The held point will be 2, which is in both groups: group A brings in point 1 and group B
    // point 3. Point 4 is in group A but has no place, and point 5 has a place but shares no group
    // with point 2, so neither of them is stamped.
    for (const uint16_t id : {1, 2, 3}) InteractionPoints::Place(id, Vec4{4.0f, 0.0f, 0.0f, 1.0f});
    InteractionPoints::JoinGroup(1, kGroupA);
    InteractionPoints::JoinGroup(2, kGroupA);
    InteractionPoints::JoinGroup(2, kGroupB);
    InteractionPoints::JoinGroup(3, kGroupB);
    InteractionPoints::JoinGroup(4, kGroupA);  // never placed
    InteractionPoints::JoinGroup(5, 0xc);
    InteractionPoints::Place(5, Vec4{});
    MarkerObject marker;
    marker.key = 0x77;
    MarkerObject linked;
    linked.key = 0x78;
    linked.transform.position = Vec4{9.0f, 1.0f, 2.0f, 1.0f};
    // The held point names the first marker, and this property leads from it to the second. It is
    // the second marker's position that the escort looks at.
    MarkerObject::SetProperty(&marker, Module::kSecondMarkerKey, linked.key);
    ASSERT_TRUE(MarkerRegistry::Register(GetMarkerRegistry(), &marker));
    ASSERT_TRUE(MarkerRegistry::Register(GetMarkerRegistry(), &linked));
    MarkerActionRecord fallback{Module::kDefaultMarkerRecord, 2.0f, {1.0f, 2.0f}};
    NameRegistry::RegisterInGroup(Module::kMarkerRecordList, Module::kDefaultMarkerRecord, &fallback);
    InteractionRecord held;
    InteractionRecord::Init(&held);
    held.pointId = 2;
    held.objectId = 0x77;
    Character::SetInteractionRecord(&escort_, held, false);

    const struct {
        float x;
        bool looks;
    } cases[] = {{3.0f, true}, {2.0f, false}};  // the point stands 1 and 2 away; the reach is 2
    for (const auto& k : cases) {
        clock_.now += GameTime{5} << 32;
        escort_.transform.position = Vec4{k.x, 0.0f, 0.0f, 1.0f};
        // Cleared for each row, so that the look made at x 3 is not mistaken for one made at x 2,
        // where the distance equals the reach and is not within it.
        escort_.targetRequest = TargetRequest{};
        Enter(Module::kMarkerActionState);
        EXPECT_TRUE(Tick());
        EXPECT_EQ(escort_.pointUseStamp, clock_.now);
        for (const uint16_t id : {1, 2, 3, 4, 5}) {
            PointStatus status{};
            ASSERT_TRUE(PointStatusTable::Read(GetPointStatusTable(), id, &status));
            EXPECT_EQ(status.lastUse == clock_.now, id <= 3) << id;
        }
        EXPECT_EQ(escort_.targetRequest.kind == TargetKind::LocalPoint, k.looks) << k.x;
        if (k.looks) {
            EXPECT_EQ(escort_.targetRequest.priority, 3);
            // The target is stored relative to the escort: the linked marker at x 9 seen from x 3
            // gives 6. Its z stays 2, as the escort stands at z 0.
            EXPECT_FLOAT_EQ(escort_.targetRequest.localPoint.x, 9.0f - k.x) << "the linked marker";
            EXPECT_FLOAT_EQ(escort_.targetRequest.localPoint.z, 2.0f);
        }
    }
    NameRegistry::RegisterInGroup(Module::kMarkerRecordList, Module::kDefaultMarkerRecord, nullptr);
    Character::SetInteractionRecord(&escort_, InteractionRecord{}, false);
    MarkerRegistry::Reset(GetMarkerRegistry());
    InteractionPoints::Reset();
    PointStatusTable::Reset(GetPointStatusTable());
}

// The use over and announced, the escort waits while its item action or activity still acts
// and while it keeps the link id it was told of; then it approaches.
TEST_F(EscortTest, TheFinishedUseWaitsForItsActionsAndTheLinkIdItKeeps) {
    ItemActionComponent action;
    ItemActionTable table;
    table.action = &action;
    escort_.componentTable = &table;
    // Removes the 300 s wait from the first half of the test, so that the active item action is
    // the one thing that can hold the announcement back.
    module_->lastAnnounceStamp = kNeverTime;
    Enter(Module::kUseObjectState);
    TaskNode::Complete(PushMove());
    action.active = 1;
    EXPECT_TRUE(Tick());
    EXPECT_EQ(module_->lastAnnounceStamp, kNeverTime) << "the item action still acts";
    action.active = 0;
    EXPECT_TRUE(Tick());
    ASSERT_EQ(module_->lastAnnounceStamp, clock_.now);
    // The wait after the announcement is now over, so what still holds the state is the link id.
    // It holds as long as the id the module was told, 0x51, is registered for the escort.
    clock_.now += (GameTime{300} << 32) + 1;
    module_->linkIdArgument = 0x51;
    ASSERT_TRUE(RegisterId(&escort_, 0x51));
    EXPECT_TRUE(Tick());
    EXPECT_FALSE(module_->runner.HasPendingSwitch()) << "the link id is still kept";
    UnregisterId(&escort_, 0x51);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(module_->runner.GetPendingSwitch(), Module::GetStateDescriptor(Module::kApproachState));
    escort_.componentTable = nullptr;
}

// A walk that ends by its arrival test stops once the escort stands within the record's stop
// distance of the payload's area; the area also keeps the walk's destination inside it.
TEST_F(EscortTest, TheSeekStopsAWalkNearThePayloadsArea) {
    NavRegions::Reset();
    const NavRegion* area = NavRegions::Add(
        {{0.0f, -1.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 2.0f, 0.0f}, nullptr, NavRegions::kAllObjects});
    ASSERT_NE(area, nullptr);
    // The second value is the stop distance that the cases below measure against.
    EscortRecord record{1.0f, 2.0f, 0.0f};
    constexpr uint64_t kRecordName = 0x5c0;
    NameRegistry::Register(kRecordName, &record);
    TypedPayload6a94 payload{};
    TypedPayload6a94::Construct(&payload, 0, const_cast<NavRegion*>(area), kEscortDistance, nullptr, 1, 0,
                                kRecordName, 0);
    // Takes the place of the payload from SetUp, which names neither an area nor a record.
    RequestHolder::Assign(escort_.requestSlot, &payload);
    ASSERT_NE(module_->GetEscortRecord(), nullptr);
    InteractionPoints::Place(41, Vec4{8.0f, 0.0f, 0.0f, 1.0f});
    InteractionRecord held;
    InteractionRecord::Init(&held);
    held.pointId = 41;
    Character::SetInteractionRecord(&escort_, held, false);

    // The area spans x 0 to 2. From x 3.5 its edge is 1.5 away, within the stop distance of 2, so
    // the walk is completed; from x 4.5 it is 2.5 away and the walk goes on. The last row is near
    // enough but its walk does not use the arrival test, so it is left alone.
    const struct {
        float x;
        uint8_t arrivalTest;
        bool stops;
    } cases[] = {{3.5f, 1, true}, {4.5f, 1, false}, {3.5f, 0, false}};
    for (const auto& k : cases) {
        escort_.transform.position = Vec4{k.x, 0.0f, 1.0f, 1.0f};
        // The state is entered first and the walk pushed after it, so that the tick finds this
        // walk as the current task.
        Enter(Module::kSeekState);
        MoveToTaskParams params;
        MoveToTaskParams::Init(&params);
        params.destination = LocationRef::At(Vec4{8.0f, 0.0f, 0.0f, 1.0f});
        params.useArrivalRadius = k.arrivalTest;
        TaskControllerBase::Push(escort_.taskController, 2, MoveToTaskParams::kTypeId, &params,
                                 sizeof params);
        TaskNode* walk = TaskControllerBase::GetCurrentState(escort_.taskController);
        ASSERT_NE(walk, nullptr);
        EXPECT_TRUE(Tick());
        EXPECT_EQ(TaskNode::GetStatus(walk) == kTaskCompleted, k.stops) << k.x;
        TaskControllerBase::CancelCurrent(escort_.taskController);
    }

    // Inside the area a destination outside it is drawn to its edge; outside, it stays.
    escort_.transform.position = Vec4{1.0f, 0.0f, 1.0f, 1.0f};
    // Each axis is limited on its own: x 8 is drawn to the upper edge at 2 and z -3 to the lower
    // edge at 0. From x 5 the escort is itself outside, and the same destination comes back
    // unchanged.
    const Vec4 kept = module_->KeepInPayloadArea(Vec4{8.0f, 0.0f, -3.0f, 1.0f});
    EXPECT_FLOAT_EQ(kept.x, 2.0f);
    EXPECT_FLOAT_EQ(kept.z, 0.0f);
    escort_.transform.position = Vec4{5.0f, 0.0f, 1.0f, 1.0f};
    EXPECT_FLOAT_EQ(module_->KeepInPayloadArea(Vec4{8.0f, 0.0f, -3.0f, 1.0f}).x, 8.0f);

    Character::SetInteractionRecord(&escort_, InteractionRecord{}, false);
    InteractionPoints::Reset();
    // The record is a local, so its name has to be removed before the test returns.
    NameRegistry::Unregister(kRecordName);
    NavRegions::Reset();
}

// Once it has handed a walk over, the seek goes on by what the walk left: a failed walk seeks
// again; a done one goes to the link before the held point, and without either approaches.
TEST_F(EscortTest, AHandedOverSeekGoesOnByWhatItsWalkLeft) {
    Character link;
    InteractionPoints::Place(42, Vec4{4.0f, 0.0f, 0.0f, 1.0f});
    InteractionRecord held;
    InteractionRecord::Init(&held);
    held.pointId = 42;
    // A walk that is finished but not completed counts as failed and goes back to the seek, even
    // with a link and a point at hand. The third row has both as well, and shows that the link is
    // taken first. Status 1 is a walk still running, which keeps the state as it is.
    const struct {
        const char* what;
        uint32_t status;
        bool linked;
        bool holds;
        int32_t next;  // -1: no switch
    } cases[] = {
        {"running", 1, true, true, -1},
        {"failed", kTaskFinished, true, true, Module::kSeekState},
        {"done, with a link", kTaskCompleted, true, true, Module::kLinkState},
        {"done, with nothing", kTaskCompleted, false, false, Module::kApproachState},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        escort_.navigationProjected = 0;
        Enter(Module::kSeekState);
        EXPECT_TRUE(Tick());  // no walk and no point: handed over without a task
        // The link and the point are set after the hand-over, since the first tick of the seek
        // would otherwise act on them itself.
        module_->linkHandle = k.linked ? link.GetHandle() : EntityHandle{};
        Character::SetInteractionRecord(&escort_, k.holds ? held : InteractionRecord{}, false);
        PushMove()->status = k.status;
        EXPECT_TRUE(Tick());
        if (k.next < 0) {
            EXPECT_FALSE(module_->runner.HasPendingSwitch());
        } else {
            EXPECT_EQ(module_->runner.GetPendingSwitch(), Module::GetStateDescriptor(k.next));
        }
        module_->runner.ClearPendingSwitch();
        TaskControllerBase::CancelCurrent(escort_.taskController);
    }
    module_->linkHandle = EntityHandle{};
    Character::SetInteractionRecord(&escort_, InteractionRecord{}, false);
    InteractionPoints::Reset();
}

// At its marker the escort starts the marker's action once, with the record's values, tells
// of it, and gives way to the approach once the player is done.
TEST_F(EscortTest, TheMarkerActionStartsOnceAndGivesWayWhenItsPlayerIsDone) {
    ActionPlayer player;
    SetActionPlayer(&escort_, &player);
    MarkerActionRecord fallback{Module::kDefaultMarkerRecord, 2.0f, {1.5f, 2.5f}};
    NameRegistry::RegisterInGroup(Module::kMarkerRecordList, Module::kDefaultMarkerRecord, &fallback);
    module_->markerValue = 0x99;
    uint64_t told = 0;
    RegisterNamedMessageListener(
        Module::kMarkerActionEvent,
        [](void* context, NamedMessage* message) {
            // The marker value travels as the second argument of the event. The 0 is what is
            // stored if that argument is missing, which would fail the check.
            EventArg::GetInt(message->Arg(1), static_cast<uint64_t*>(context), 0);
        },
        &told);
    // The event goes through the global queue, so older entries are dropped first and the new one
    // arrives when the queue is pumped further down.
    GetGlobalMessageQueue()->Clear();
    Enter(Module::kMarkerActionState);
    // With no walk on the controller the escort counts as being at its marker, and this first tick
    // starts the action at once. The second tick must find it already started, since a restart on
    // every tick would keep the action from ending.
    EXPECT_TRUE(Tick());
    EXPECT_EQ(player.starts, 1u);
    EXPECT_EQ(player.last.type, 0x99u);
    // The record's second value, 2.5, is passed on to the player unchanged.
    EXPECT_FLOAT_EQ(player.last.values[1], 2.5f);
    GetGlobalMessageQueue()->Pump();
    EXPECT_EQ(told, 0x99u) << "the marker value goes with the event";
    EXPECT_TRUE(Tick());
    EXPECT_EQ(player.starts, 1u);
    EXPECT_FALSE(module_->runner.HasPendingSwitch()) << "the action plays";
    ActionPlayer::Finish(&player);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(module_->runner.GetPendingSwitch(), Module::GetStateDescriptor(Module::kApproachState));
    module_->runner.ClearPendingSwitch();
    SetActionPlayer(&escort_, nullptr);
    NameRegistry::RegisterInGroup(Module::kMarkerRecordList, Module::kDefaultMarkerRecord, nullptr);
}

// The announcement carries the values 1, 1 and 1.
TEST_F(EscortTest, TheAnnouncementCarriesThreeOnes) {
    struct Heard {
        int32_t count = 0;
        // Starts at 0, so a value of 1 must have come from the message. The listener reads with a
        // default of 0, which a missing argument would show as well.
        uint64_t values[3] = {};
    } heard;
    RegisterNamedMessageListener(
        Module::kAnnounceMessage,
        [](void* context, NamedMessage* message) {
            auto* h = static_cast<Heard*>(context);
            h->count = message->argCount;
            for (int32_t i = 0; i < 3; ++i) EventArg::GetInt(message->Arg(i), &h->values[i], 0);
        },
        &heard);
    module_->lastAnnounceStamp = kNeverTime;
    Enter(Module::kUseObjectState);
    TaskNode::Complete(PushMove());
    EXPECT_TRUE(Tick());
    EXPECT_GE(heard.count, 3);
    for (const uint64_t value : heard.values) EXPECT_EQ(value, 1u);
}

// A linked escort that has come up to the distinguished character, with its walk ending beside
// it, starts seeking again; an unlinked one keeps approaching.
TEST_F(EscortTest, ALinkedEscortBesideTheDistinguishedCharacterSeeksAgain) {
    Character link;
    // At 1 from the player the escort is closer than in SetUp, where it stands at 3, and counts as
    // having come up to it.
    escort_.transform.position = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked);
        escort_.linkedEntity = linked ? link.GetHandle() : EntityHandle{};
        Enter(Module::kApproachState);
        EXPECT_TRUE(module_->Update(&escort_));
        // The update may leave its switch pending, so the runner is brought up to date before the
        // state is read.
        StateRunner::Sync(&module_->runner);
        EXPECT_EQ(module_->InState(Module::kSeekState), linked);
    }
    escort_.linkedEntity = EntityHandle{};
}

// The whole history counts, its oldest entry too; a walk to a point that still runs holds the
// point state.
TEST_F(EscortTest, TheOldestHistoryEntryCountsAndARunningWalkHoldsThePoint) {
    const Vec4 at{0.0f, 0.0f, 0.0f, 1.0f};
    // The far entry goes in first and nine near ones follow, so the history is full with x 9 in
    // index 0. A check that skipped the oldest entry would wrongly find the escort within 1 of the
    // point.
    module_->PushHistory(Vec4{9.0f, 0.0f, 0.0f, 1.0f});
    for (int32_t i = 0; i < 9; ++i) module_->PushHistory(at);
    EXPECT_FALSE(module_->HistoryWithin(at, 1.0f));

    Enter(Module::kPointMoveState);
    // Status 1 marks the walk as still running. The face request and the switch to the approach
    // belong to its end, so neither may appear yet.
    PushMove()->status = 1;
    EXPECT_TRUE(Tick());
    EXPECT_FALSE(module_->runner.HasPendingSwitch());
    EXPECT_EQ(escort_.faceRequest.kind, Character::FaceRequest::kNone);
}

// A marker that names a second marker turns the action's transform at the point toward it.
TEST_F(EscortTest, ASecondMarkerTurnsTheMarkerTransformTowardIt) {
    MarkerObject marker;
    marker.key = 0x77;
    // A marker without a value starts no action, so this one needs a value before GoToMarker works
    // out a transform at all.
    MarkerObject::SetProperty(&marker, Module::kMarkerValueKey, 0x99);
    MarkerObject second;
    second.key = 0x78;
    // The second marker shares its x with the point at (4, 3), and lies 4 further along z. The
    // transform stays at the point and its forward axis must come out as (0, 0, 1).
    second.transform.position = Vec4{4.0f, 0.0f, 7.0f, 1.0f};
    MarkerObject::SetProperty(&marker, Module::kSecondMarkerKey, second.key);
    ASSERT_TRUE(MarkerRegistry::Register(GetMarkerRegistry(), &marker));
    ASSERT_TRUE(MarkerRegistry::Register(GetMarkerRegistry(), &second));
    InteractionPoints::Place(43, Vec4{4.0f, 0.0f, 3.0f, 1.0f});
    InteractionRecord point;
    InteractionRecord::Init(&point);
    point.pointId = 43;
    point.objectId = 0x77;
    ASSERT_TRUE(module_->GoToMarker(point));
    EXPECT_FLOAT_EQ(module_->markerTransform.position.x, 4.0f);
    EXPECT_FLOAT_EQ(module_->markerTransform.position.z, 3.0f);
    const Vec4 facing = Transform::Rotate(&module_->markerTransform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    EXPECT_NEAR(facing.x, 0.0f, 1e-4f);
    EXPECT_NEAR(facing.z, 1.0f, 1e-4f) << "from the point toward the second marker";
    MarkerRegistry::Reset(GetMarkerRegistry());
    InteractionPoints::Reset();
}

// The graph hold lasts while the animation graph counts sub-graphs; then the escort, away from
// the distinguished character and without a tracker, approaches it.
TEST_F(EscortTest, TheGraphHoldLastsWhileTheGraphIsBusy) {
    AnimationComponent animation{};
    Entity::SetAnimationComponent(&escort_, &animation);
    // One sub-graph is enough to hold the state; the next tick after the count falls to 0 lets it
    // go.
    animation.subGraphCount = 1;
    Enter(Module::kGraphHoldState);
    EXPECT_TRUE(Tick());
    EXPECT_FALSE(module_->runner.HasPendingSwitch());
    animation.subGraphCount = 0;
    EXPECT_TRUE(Tick());
    EXPECT_EQ(module_->runner.GetPendingSwitch(), Module::GetStateDescriptor(Module::kApproachState));
    module_->runner.ClearPendingSwitch();
    // The component is a local, so the escort must not keep its address beyond the test.
    Entity::SetAnimationComponent(&escort_, nullptr);
}

// A failed marker walk sends the escort seeking again instead of starting the action.
TEST_F(EscortTest, AFailedMarkerWalkSeeksAgain) {
    Enter(Module::kMarkerActionState);
    // The state looks at the task on the controller: with none it starts the action, as other
    // tests show, so a walk has to be pushed and then marked as finished without being completed.
    Task42A7Params params;
    Task42A7Params::Init(&params);
    TaskControllerBase::Push(escort_.taskController, 2, Task42A7Params::kTypeId, &params, sizeof params);
    TaskNode* walk = TaskControllerBase::GetCurrentState(escort_.taskController);
    ASSERT_NE(walk, nullptr);
    walk->status = kTaskFinished;
    EXPECT_TRUE(Tick());
    EXPECT_EQ(module_->runner.GetPendingSwitch(), Module::GetStateDescriptor(Module::kSeekState));
    module_->runner.ClearPendingSwitch();
    TaskControllerBase::CancelCurrent(escort_.taskController);
}

// While the link's use runs, the escort stops the link's running effect unless something else
// keeps it busy.
TEST_F(EscortTest, TheLinksRunningEffectStopsWhileAFreeEscortUsesIt) {
    Character link;
    // The busy row comes first and leaves the effect running; the free row starts it again on the
    // same link and must see it stopped by the tick.
    for (const bool busy : {true, false}) {
        SCOPED_TRACE(busy);
        module_->linkHandle = link.GetHandle();
        Enter(Module::kLinkState);
        // Set again, because entering the link state from itself may empty the handle on the way
        // out.
        module_->linkHandle = link.GetHandle();
        StartRunningEffect(&link, 0xe1);
        Character::SetBusy(&escort_, busy);
        PushMove()->status = 1;
        EXPECT_TRUE(Tick());
        EXPECT_EQ(IsEffectRunning(&link), busy);
        TaskControllerBase::CancelCurrent(escort_.taskController);
    }
    // The stopped effect can still be found on the link, with the mode it was stopped with.
    EXPECT_EQ(FindRunningEffect(&link)->stopMode, 2);
    Character::SetBusy(&escort_, false);
    ResetRunningEffects();
}

// The use state seeks again without a task or after a failed one.
TEST_F(EscortTest, AUseWithoutATaskOrWithAFailedOneSeeksAgain) {
    // The first pass ticks with no task of the test's own on the controller, the second with one
    // that finished without completing. Both are to be handled as a use that did not succeed.
    for (const bool failed : {false, true}) {
        SCOPED_TRACE(failed);
        Enter(Module::kUseObjectState);
        if (failed) PushMove()->status = kTaskFinished;
        EXPECT_TRUE(Tick());
        EXPECT_EQ(module_->runner.GetPendingSwitch(), Module::GetStateDescriptor(Module::kSeekState));
        module_->runner.ClearPendingSwitch();
        TaskControllerBase::CancelCurrent(escort_.taskController);
    }
}

// The marker action starts only once the running walk has arrived.
TEST_F(EscortTest, TheMarkerActionWaitsForTheWalkToArrive) {
    ActionPlayer player;
    SetActionPlayer(&escort_, &player);
    MarkerActionRecord fallback{Module::kDefaultMarkerRecord, 2.0f, {1.5f, 2.5f}};
    NameRegistry::RegisterInGroup(Module::kMarkerRecordList, Module::kDefaultMarkerRecord, &fallback);
    module_->markerValue = 0x99;
    Enter(Module::kMarkerActionState);
    Task42A7Params params;
    Task42A7Params::Init(&params);
    TaskControllerBase::Push(escort_.taskController, 2, Task42A7Params::kTypeId, &params, sizeof params);
    auto* walk = static_cast<Task42A7*>(TaskControllerBase::GetCurrentState(escort_.taskController));
    ASSERT_NE(walk, nullptr);
    // The walk has a running status throughout. It is the arrived flag that lets the action start,
    // so the state does not wait for the task to end.
    walk->status = 1;
    EXPECT_TRUE(Tick());
    EXPECT_EQ(player.starts, 0u) << "still on the way";
    walk->arrived = 1;
    EXPECT_TRUE(Tick());
    EXPECT_EQ(player.starts, 1u) << "arrived";
    EXPECT_FALSE(module_->runner.HasPendingSwitch());
    TaskControllerBase::CancelCurrent(escort_.taskController);
    SetActionPlayer(&escort_, nullptr);
    NameRegistry::RegisterInGroup(Module::kMarkerRecordList, Module::kDefaultMarkerRecord, nullptr);
}

// A held plain point is walked to; one that is no longer valid is not used at all.
TEST_F(EscortTest, AHeldPlainPointIsWalkedToAndAnInvalidOneIsNotUsed) {
    InteractionRecord point;
    InteractionRecord::Init(&point);
    point.type = 3;
    // Written straight into the field, so the escort really holds a record that has a type but no
    // point and is not valid.
    escort_.interaction = point;
    ASSERT_FALSE(InteractionRecord::IsValid(Character::GetInteractionRecord(&escort_)));
    Enter(Module::kSeekState);
    // For an invalid record the call must return with nothing done: no task pushed and no switch
    // asked for.
    module_->UseHeldPoint();
    EXPECT_EQ(TaskControllerBase::GetCurrentState(escort_.taskController), nullptr);
    EXPECT_FALSE(module_->runner.HasPendingSwitch());

    // The walk's look controller is built in the escort's slots.
    ASSERT_NE(escort_.controllerSlots, nullptr);
    // Naming a point and giving it a place makes the held record usable, so the same call now
    // pushes the walk and asks for the point move state.
    escort_.interaction.pointId = 4;
    InteractionPoints::Place(4, Vec4{6.0f, 0.0f, 2.0f, 1.0f});
    module_->UseHeldPoint();
    TaskNode* walk = TaskControllerBase::GetCurrentState(escort_.taskController);
    ASSERT_NE(walk, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(walk, MoveToTask::StaticType()));
    EXPECT_EQ(escort_.controllerSlots->bankA[3].type, 0x6a771318f6fe2cb8u);
    LocationRef goal;
    // The goal is read back from the task itself, as a reference that is resolved to a position,
    // and compared with the place of point 4.
    static_cast<MoveToTask*>(walk)->GetDestination(&goal);
    EXPECT_NEAR(LocationRef::GetPosition(goal).x, 6.0f, 1e-4f) << "to the point";
    EXPECT_NEAR(LocationRef::GetPosition(goal).z, 2.0f, 1e-4f);
    EXPECT_EQ(module_->runner.GetPendingSwitch(), Module::GetStateDescriptor(Module::kPointMoveState));
    module_->runner.ClearPendingSwitch();
    TaskControllerBase::CancelCurrent(escort_.taskController);
    // The point and the held record are both cleared, since the point table is global and would
    // carry point 4 into later tests.
    InteractionPoints::Reset();
    escort_.interaction = InteractionRecord{};
}
