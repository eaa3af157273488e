/*
 * Drives behaviour module 31 through a shared fixture: three characters on one hand-moved clock,
 * the first of which owns the module under test. Tests set the inputs the module reads, such as
 * group, knowledge record, held items, component timings and last ended module, then activate it
 * and read back its state, roles, current task and wind-down flags. State changes pass through the
 * StateRunner, so helpers sync it before a state is asked for or ticked. Many objects handed to
 * the characters are locals of a test body, so the pointers to them are cleared at the end of the
 * test or in TearDown.
 */
#include <gtest/gtest.h>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module31.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "components/character_component13.h"
#include "engine/actors/component_table.h"
#include "engine/actors/held_item.h"
#include "engine/core/assert.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/event_tracker.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task8888.h"
#include "tasks/task_controller.h"

namespace {

using Module = BehaviourModule31;

// A character that may hold an item in its second hand and answers its idle test as told.
class Member : public Character {
public:
    HeldItem* GetSecondaryHeldItem() const override { return secondItem; }
    bool IsIdleState() const override { return idle; }
    void* GetHeldItem() const override { return heldItem; }
    bool IsActBlocked() const override { return blocked; }
    // The item pointers here are plain and not owned; a test points them at its own local
    // HeldItem.
    HeldItem* secondItem = nullptr;
    bool blocked = false;
    HeldItem* heldItem = nullptr;
    bool idle = false;
};

// A knowledge whose primary record is whatever the test sets.
class PrimaryKnowledge : public ActorKnowledge {
public:
    PrimaryKnowledge() : ActorKnowledge(0) {}
    // The answer is read afresh on each call, so a test can swap the record, or set null for
    // nothing known, while the module is running.
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

// Three members of one coordinator on a manual clock; the first carries the module.
class Module31Test : public ::testing::Test {
protected:
    void SetUp() override {
        // All three members point at the same clock, so one Advance moves time for the module and
        // for the whole group.
        for (Member& m : members_) m.clock = &clock_;
        // The registry hands back a new module that the fixture owns and TearDown deletes. A null
        // result stays null through the cast, so the assertion below still catches it.
        module_ = static_cast<Module*>(BuildBehaviourModule(31));
        ASSERT_NE(module_, nullptr);
        module_->owner = &members_[0];
        // The runner needs room for the biggest state the module can enter, and must be ready
        // before any test activates the module. If an assertion fails in SetUp, gtest skips the
        // test body but still runs TearDown.
        ASSERT_TRUE(StateRunner::Init(&module_->runner, module_, module_->GetLargestStateSize(), 0));
    }
    void TearDown() override {
        delete module_;
        // Trackers are locals of the test bodies and have gone out of scope by now, while the
        // members live until the fixture is destroyed. The pointers are dropped before those
        // destructors run.
        for (Member& m : members_) m.eventTracker = nullptr;
        // The registry is shared between tests and was given a pointer to this fixture's
        // coordinator, so it must be emptied before the coordinator goes away.
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        // A test that leaves early on a failed assertion skips its own clearing at the end, so the
        // shared player pointer is reset here as well.
        SetPlayerCharacter(nullptr);
    }
    void JoinGroup() {
        const int32_t index = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator_);
        ASSERT_GE(index, 0);
        for (Member& m : members_) {
            // Membership has two sides: the character keeps the coordinator's index, and the
            // coordinator keeps the character's handle in its member set.
            m.coordinatorIndex = index;
            ASSERT_TRUE(MemberSet::Add(&coordinator_.members, m.GetHandle()));
        }
    }
    Member& Self() { return members_[0]; }
    void Activate() {
        module_->Activate(&Self(), 0, 0);
        // Activation asks for a state, and the sync makes it the current one, so a test can query
        // InState straight after this helper.
        StateRunner::Sync(&module_->runner);
    }
    bool Tick() {
        StateRunner::Sync(&module_->runner);
        // True means the current state wants to go on; false means it has finished. A state asked
        // for during this tick shows up after the next sync.
        return StateRunner::TickCurrent(&module_->runner);
    }
    TaskNode* Current(const Character& c) { return TaskControllerBase::GetCurrentState(c.taskController); }
    // Whole seconds sit above the low 32 bits of a GameTime, so Advance(301) adds 301 << 32.
    void Advance(int64_t seconds) { clock_.now += GameTime{seconds} << 32; }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{0, GameTime{5000} << 32, 0};
    Member members_[3];
    ActorCoordinator coordinator_;
    Module* module_ = nullptr;
};

TEST_F(Module31Test, ARecentShortRunOfItsOwnRestartsTheModuleWithoutAGroup) {
    Member& c = Self();
    c.componentTable = CharacterComponentTable::Create();
    auto* table = static_cast<CharacterComponentTable*>(c.componentTable);
    CharacterComponentB timing;
    table->componentB = &timing;
    // A restart needs an idle character, module 31 as the last one ended, a run shorter than 600 s
    // and an end at least 600 s ago. A 599 s run that ended 600 s ago meets both time limits
    // exactly at their edges; the last case fails on idleness alone.
    struct Case {
        bool idle;
        int32_t lastEnded;
        int64_t durationSeconds;
        int64_t endedAgoSeconds;
        bool restarts;
    };
    const Case cases[] = {
        {true, 31, 599, 600, true},   {true, 31, 600, 600, false},  // the last run was not short
        {true, 31, 100, 599, false},                                // it ended too recently
        {true, 20, 100, 900, false},                                // another module ended last
        {false, 31, 100, 900, false},
    };
    for (const Case& k : cases) {
        c.idle = k.idle;
        c.lastEndedModuleIndex = k.lastEnded;
        timing.duration = GameTime{k.durationSeconds} << 32;
        // The stamp is the moment the last run ended, counted back from the clock: with 900 s ago
        // it lies 900 << 32 below now.
        timing.stamp = clock_.now - (GameTime{k.endedAgoSeconds} << 32);
        // The sentinel 77 shows that CanActivate writes nothing through the pointer, whether it
        // accepts or refuses.
        uint64_t value = 77;
        EXPECT_EQ(module_->CanActivate(&c, &value), k.restarts) << k.lastEnded << " " << k.durationSeconds;
        EXPECT_EQ(value, 77u) << "the value is left as it was";
    }
    // The table holds a plain pointer to the local timing record, so it is taken out before that
    // record goes out of scope.
    table->componentB = nullptr;
}

TEST_F(Module31Test, TheGroupsWishForTheEngageRoleActivatesAndActivationTakesTheHoldRole) {
    uint64_t value = 0;
    EXPECT_FALSE(module_->CanActivate(&Self(), &value)) << "no group";
    JoinGroup();
    PrimaryKnowledge knowledge;
    Self().knowledge = &knowledge;
    EXPECT_FALSE(module_->CanActivate(&Self(), &value)) << "knowing nothing, no candidate for the role";
    KnowledgeEntryBase record;
    knowledge.primary = &record;
    EXPECT_TRUE(module_->CanActivate(&Self(), &value)) << "the engage role has room";
    // With a limit of 1, a single holder fills the role, so member 1 taking it is enough to turn
    // the earlier yes into a no.
    ActorCoordinator::SetRoleLimit(&coordinator_, Module::kRoleEngage, 1);
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &members_[1], Module::kRoleEngage, 0));
    EXPECT_FALSE(module_->CanActivate(&Self(), &value)) << "another member holds it";

    Self().linkedEntity = members_[2].GetHandle();  // a ready link, but no distinguished character
    // CanActivate has just refused, yet the activation goes through and takes the hold role: the
    // two calls are separate, and asking first is up to the caller.
    Activate();
    EXPECT_TRUE(ActorCoordinator::HasRole(&coordinator_, &Self(), Module::kRoleHold));
    EXPECT_EQ(Self().armedState, 1);
    EXPECT_EQ(module_->engageStart, clock_.now);
    EXPECT_TRUE(module_->InState(Module::kHoldState)) << "nothing known and no link: it holds";
    const TaskNode* hold = Current(Self());
    ASSERT_NE(hold, nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(hold, TaskDDC6::StaticType()));
    EXPECT_EQ(static_cast<const TaskDDC6*>(hold)->params.flags, 0x03);
    EXPECT_TRUE(Self().IsBusy());

    // The role has one place, so member 1 must let go before this character can take it. Holding
    // both roles then lets the End call show that it gives up the two of them, not only the one
    // taken at activation.
    ActorCoordinator::DropRole(&coordinator_, &members_[1], Module::kRoleEngage);
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &Self(), Module::kRoleEngage, 0));
    module_->End(&Self());
    EXPECT_FALSE(ActorCoordinator::HasRole(&coordinator_, &Self(), Module::kRoleHold));
    EXPECT_FALSE(ActorCoordinator::HasRole(&coordinator_, &Self(), Module::kRoleEngage));
    Self().knowledge = nullptr;
}

// The distinguished character, wielding an item that someone else may hold.
class Player : public Character {
public:
    void* GetHeldItem() const override { return item; }
    HeldItem* item = nullptr;
};

TEST_F(Module31Test, ActivationLinksWithTheDistinguishedCharacterWhoseItemItHolds) {
    JoinGroup();
    Member& c = Self();
    c.linkedEntity = members_[2].GetHandle();  // the link is ready
    Player player;
    HeldItem item{};
    item.user = player.GetHandle();
    // The user and the holder differ on purpose: the player is the item's user while this
    // character holds it, and that pairing selects the link state instead of holding.
    item.holder = c.GetHandle();
    player.item = &item;
    SetPlayerCharacter(&player);
    // The control record is saved only in the first half of this test, where the last module was
    // 0. Its reason is 42 on entry, becomes 7 while linked, and is 42 again after the stop.
    c.lastEndedModuleIndex = 0;
    c.control.reason = 42;
    Activate();
    ASSERT_TRUE(module_->InState(Module::kPlayerLinkState));
    EXPECT_FALSE(c.linkedEntity.IsValid()) << "the link block is reset while it is saved";
    ASSERT_NE(Current(c), nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(Current(c), Task8888::StaticType())) << "it acts with the item";
    EXPECT_TRUE(Tick()) << "the item is still in this character's hands";
    c.control.reason = 7;
    // Only the holder changes; the item, its user and the player stay as they were, so the tick
    // must be looking at the holder each time.
    item.holder = members_[1].GetHandle();
    EXPECT_FALSE(Tick()) << "someone else holds it now";
    // Leaving the state is what puts back the saved control record and the link, so both are
    // checked only after the stop.
    StateRunner::Stop(&module_->runner);
    EXPECT_EQ(c.control.reason, 42) << "the control record saved after module 0 comes back";
    EXPECT_EQ(c.linkedEntity, members_[2].GetHandle());

    // After another module the record is neither saved nor restored.
    item.holder = Self().GetHandle();
    c.lastEndedModuleIndex = 34;
    Activate();
    ASSERT_TRUE(module_->InState(Module::kPlayerLinkState));
    c.control.reason = 9;
    StateRunner::Stop(&module_->runner);
    EXPECT_EQ(c.control.reason, 9);
    // The player is a local of this test, so the shared pointer is cleared before it is destroyed.
    SetPlayerCharacter(nullptr);
}

TEST_F(Module31Test, HoldingRearmsTheCharacterAndEndsOnceItsHoldTaskIsGone) {
    Activate();
    ASSERT_TRUE(module_->InState(Module::kHoldState));
    // Activation armed the character, so it is disarmed by hand; otherwise the tick's own
    // re-arming could not be seen.
    Self().armedState = 0;
    EXPECT_TRUE(Tick());
    EXPECT_EQ(Self().armedState, 1) << "nothing to stand down for: armed again";
    TaskControllerBase::CancelCurrent(Self().taskController);
    EXPECT_FALSE(Tick()) << "the hold task is gone";
}

TEST_F(Module31Test, EachWindDownModeEndsAsItsOwnTestSays) {
    Member& c = Self();
    c.componentTable = CharacterComponentTable::Create();
    auto* table = static_cast<CharacterComponentTable*>(c.componentTable);
    CharacterComponentA place;
    table->componentA = &place;
    // The walk back takes its key from this location's polygonRef, which is why the walk's
    // engineKey is expected to be 5 below and 8 once the reference changes.
    c.navigationLocation = LocationRef::At(Vec4{1.0f, 0.0f, 0.0f, 1.0f});
    c.navigationLocation.polygonRef = 5;
    HeldItem second{};

    // No group: the module winds down at once through its decision.
    Activate();
    c.secondItem = &second;
    // The first Update after an activation picks a wind-down mode and records it in flags31; later
    // calls run that mode's own test. True means the module is still winding down, false that it
    // is done.
    EXPECT_TRUE(module_->Update(&c)) << "mode 2 while the second item is held";
    EXPECT_NE(module_->flags31 & Module::kWindDownHolding, 0);
    EXPECT_TRUE(module_->Update(&c));
    c.secondItem = nullptr;
    EXPECT_FALSE(module_->Update(&c)) << "mode 2 ends once the item is let go";

    // In the face state the module finishes facing: mode 8.
    Activate();
    Module::EnterFaceState(module_);
    StateRunner::Sync(&module_->runner);
    EXPECT_TRUE(module_->Update(&c));
    EXPECT_NE(module_->flags31 & Module::kWindDownFacing, 0);
    EXPECT_TRUE(module_->Update(&c)) << "no facing task: it keeps facing";
    Module::EnterHoldState(module_);
    // The facing mode lasts as long as the module is in its face state, so moving it to the hold
    // state is enough to end the wind-down.
    StateRunner::Sync(&module_->runner);
    EXPECT_FALSE(module_->Update(&c)) << "out of the face state it stops";

    // Already back at its place: stop at once, no walk.
    place.locationKeys[0] = place.locationKeys[1] = 5;
    Activate();
    StateRunner::Stop(&module_->runner);
    // The hold task from activation is removed first, so an empty controller after Update proves
    // that no walk was pushed.
    TaskControllerBase::CancelCurrent(c.taskController);
    EXPECT_FALSE(module_->Update(&c));
    EXPECT_EQ(Current(c), nullptr);

    // Away from it: one walk back, keyed to the character's place, and no second one.
    place.locationKeys[1] = 6;
    Activate();
    // With no current state the facing mode does not apply, and with no second item the holding
    // mode does not either, which leaves the choice to the character's place.
    StateRunner::Stop(&module_->runner);
    EXPECT_TRUE(module_->Update(&c));
    EXPECT_NE(module_->flags31 & Module::kWindDownWalkBack, 0);
    EXPECT_TRUE(module_->Update(&c));
    // The cast comes before the checks, but the walk's fields are read only after both assertions
    // have passed.
    auto* walk = static_cast<MoveToTask*>(Current(c));
    ASSERT_NE(walk, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(walk, MoveToTask::StaticType()));
    EXPECT_EQ(walk->params.settings.engineKey, 5u);
    c.navigationLocation.polygonRef = 8;
    EXPECT_TRUE(module_->Update(&c)) << "a running walk keeps going, retargeted";
    EXPECT_EQ(walk->params.settings.engineKey, 8u);
    // Dropping the walk while the character is still away from its place shows that the recorded
    // mode prevents a second one: Update ends instead of pushing again.
    TaskControllerBase::CancelCurrent(c.taskController);
    EXPECT_FALSE(module_->Update(&c)) << "the walk was issued once";
    EXPECT_EQ(Current(c), nullptr);
    table->componentA = nullptr;
}

TEST_F(Module31Test, MembersEngagingAreTheOthersThatTrackTheSameEntityAndHoldOrHoldIt) {
    JoinGroup();
    Character target;
    EventTracker trackers[3];
    for (int32_t i = 0; i < 3; ++i) {
        // Each member gets its own tracker, all aimed at one target, so a single member can later
        // be pointed elsewhere without changing the others.
        members_[i].eventTracker = &trackers[i];
        trackers[i].tracked = target.GetHandle();
    }
    TaskDDC6Params hold;
    TaskDDC6Params::Init(&hold);
    for (Member& m : members_)
        ASSERT_TRUE(
            TaskControllerBase::Push(m.taskController, 2, TaskDDC6Params::kTypeId, &hold, sizeof hold));
    // All three members hold and track the target; leaving out the asking character gives 3 - 1 =
    // 2.
    EXPECT_EQ(Module::CountGroupMembersEngaging(&Self()), 2u) << "never the character itself";

    // Member 2 loses its hold task and must now qualify through the item in its second hand, whose
    // user it is and whose holder is the target.
    TaskControllerBase::CancelCurrent(members_[2].taskController);
    HeldItem item{};
    item.user = members_[2].GetHandle();
    item.holder = target.GetHandle();
    members_[2].secondItem = &item;
    EXPECT_EQ(Module::CountGroupMembersEngaging(&Self()), 2u) << "the target's item in the second hand";
    // Bit 55 of the state word rules the item out. Member 2 then has neither task nor usable item,
    // and only member 1 is left.
    item.stateWord = uint64_t{1} << 55;
    EXPECT_EQ(Module::CountGroupMembersEngaging(&Self()), 1u) << "a flagged item does not count";
    EXPECT_EQ(Character::CountGroupEngagingTracked(&Self()), 1u) << "the group's role scores read the same";

    // Member 1 still has its hold task, so the count falls from 1 to 0 purely because it tracks a
    // different entity.
    trackers[1].tracked = members_[2].GetHandle();
    EXPECT_EQ(Module::CountGroupMembersEngaging(&Self()), 0u) << "tracking another entity";
    trackers[0].tracked = EntityHandle{};
    EXPECT_EQ(Module::CountGroupMembersEngaging(&Self()), 0u) << "nothing tracked";
}

TEST_F(Module31Test, TheApproachGivesUpUnstartedAfter300AndActsFor600) {
    Member& c = Self();
    ActorKnowledge knowledge(0);
    knowledge.Flags = 0x01;
    c.knowledge = &knowledge;
    c.componentTable = CharacterComponentTable::Create();
    CharacterComponent13* use = CharacterComponent13::Create(&c);
    ASSERT_NE(use, nullptr);
    ComponentTable::Set(c.componentTable, 13, use);
    EngineObject object{};
    object.kind = 11;
    object.position = Vec4{4.0f, 0.0f, 0.0f, 1.0f};
    // Gtest's ASSERT macros need a function returning void, and a failed one leaves only this
    // lambda, not the test around it.
    auto enterApproach = [&] {
        Module::EnterApproachState(module_);
        StateRunner::Sync(&module_->runner);
        ASSERT_TRUE(module_->InState(Module::kApproachState));
    };
    auto inHold = [&] {
        // The tick only asks for the next state, so the runner is synced before the answer is
        // read.
        StateRunner::Sync(&module_->runner);
        return module_->InState(Module::kHoldState);
    };

    // Without a kind-11 object to walk to, it holds again at once.
    Activate();
    enterApproach();
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(inHold());
    // With one, but more than 300 s after the state's start, it never walks.
    use->usedObjectId = ObjectId::Make(&object);
    enterApproach();
    // One second past the limit of 300 s, so the approach gives up although there is now an object
    // to walk to.
    Advance(301);
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(inHold());
    EXPECT_FALSE(TaskNode::IsOfType(Current(c), Task69B1::StaticType()));

    // Entering again starts the count afresh: the clock still stands 301 s later than before, yet
    // this time the walk begins.
    enterApproach();
    EXPECT_TRUE(Tick());
    EXPECT_FALSE(inHold());
    TaskNode* walk = Current(c);
    ASSERT_NE(walk, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(walk, Task69B1::StaticType()));
    EXPECT_EQ(static_cast<MoveToTask*>(walk)->params.controllerRequest.type, Module::kApproachController);
    // Nothing moves the character in this test, so the walk's arrival is simulated by setting its
    // status by hand.
    walk->status = kTaskCompleted;
    EXPECT_TRUE(Tick()) << "the walk arrived: it acts";
    TaskNode* act = Current(c);
    ASSERT_NE(act, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(act, Task8888::StaticType()));
    EXPECT_NE(static_cast<Task8888*>(act)->params.flags & Task8888Params::kActAtOnce, 0);
    // The limit is inclusive. The act began at the current clock value, so 600 s later it still
    // runs, and one more second sends the module back to holding.
    Advance(600);
    EXPECT_TRUE(Tick());
    EXPECT_FALSE(inHold()) << "acting for exactly 600 s";
    Advance(1);
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(inHold());
    // The id was made for a local object, so it is given up before that object goes out of scope.
    ObjectId::Forget(&object);
    c.knowledge = nullptr;
}

TEST_F(Module31Test, FacingWithoutAValidControllerPushesNothingAndMovesOnAtOnce) {
    Member& c = Self();
    Character tracked;
    EventTracker tracker;
    tracker.tracked = tracked.GetHandle();
    c.eventTracker = &tracker;
    Activate();
    // Activation left a hold task behind; with it gone, an empty controller after entering the
    // face state shows that no facing task was pushed.
    TaskControllerBase::CancelCurrent(c.taskController);
    Module::EnterFaceState(module_);
    StateRunner::Sync(&module_->runner);
    EXPECT_EQ(Current(c), nullptr) << "the tracked entity has no controller";
    // The mode code is set on entry even though there is no facing task to go with it.
    EXPECT_EQ(c.modeCode, 3);
    c.idle = true;
    EXPECT_TRUE(Tick());
    StateRunner::Sync(&module_->runner);
    EXPECT_TRUE(module_->InState(Module::kApproachState)) << "idle: on to the approach";

    Module::EnterFaceState(module_);
    StateRunner::Sync(&module_->runner);
    HeldItem second{};
    // The character is still idle from the step above, so ending up in the hold state shows that a
    // second item outweighs idleness.
    c.secondItem = &second;
    EXPECT_TRUE(Tick());
    StateRunner::Sync(&module_->runner);
    EXPECT_TRUE(module_->InState(Module::kHoldState)) << "a second item sends it back to holding";
    c.secondItem = nullptr;
}

TEST_F(Module31Test, ActivationTakesItsNavigationModeAndABlockedCharacterStopsWalkingBack) {
    Member& c = Self();
    c.componentTable = CharacterComponentTable::Create();
    auto* table = static_cast<CharacterComponentTable*>(c.componentTable);
    CharacterComponentA place;
    place.locationKeys[0] = 5;
    place.locationKeys[1] = 6;
    table->componentA = &place;
    c.navigationLocation = LocationRef::At(Vec4{1.0f, 0.0f, 0.0f, 1.0f});
    c.navigationLocation.polygonRef = 5;
    // Starting from 0 makes the mode set by activation visible.
    c.navAgentMode = 0;
    Activate();
    EXPECT_EQ(c.navAgentMode, Module::kNavAgentMode);
    StateRunner::Stop(&module_->runner);
    EXPECT_TRUE(module_->Update(&c)) << "away from its place: the walk back begins";
    ASSERT_NE(module_->flags31 & Module::kWindDownWalkBack, 0);
    // Nothing else changes between the two updates, so the blocked flag alone ends a walk back
    // that was still wanted a moment before.
    c.blocked = true;
    EXPECT_FALSE(module_->Update(&c)) << "a character that may not act stops";
    table->componentA = nullptr;
}

}  // namespace

namespace {

// A record the character confirmed `ago` before now, with a recent kind-3 stimulus when told.
class SeenRecord : public KnowledgeEntryBase {
public:
    // The time is written into the caller's storage and that same pointer is returned, so the
    // caller must pass a valid one.
    GameTime* GetConfirmedTime(GameTime* out) const override { return &(*out = seen); }
    // Answering only for kind 3 and the kFreshKnowledge window pins down the question itself: if
    // the module asked about another kind or duration, the fresh case would fail.
    bool RecentStimulus(int32_t kind, GameTime duration) override {
        return kind == 3 && duration == Module::kFreshKnowledge && stimulus;
    }
    GameTime seen = 0;
    bool stimulus = true;
};

// The engagement holds with a tracked record (here the primary one) or while facing; fresh
// knowledge is a record confirmed at most 300 s ago with a recent kind-3 stimulus, and it sends
// the activation straight to facing.
TEST_F(Module31Test, ATrackedRecordHoldsTheEngagementAndFreshKnowledgeStartsFacing) {
    Member& c = Self();
    JoinGroup();
    EXPECT_FALSE(module_->IsEngagementHeld(&c)) << "nothing known";
    PrimaryKnowledge knowledge;
    knowledge.Flags = ActorKnowledge::kFlagA;
    c.knowledge = &knowledge;
    SeenRecord record;
    knowledge.primary = &record;
    EXPECT_TRUE(module_->IsEngagementHeld(&c));

    struct Case {
        int64_t agoSeconds;
        bool stimulus;
        bool fresh;
    };
    // The age limit is inclusive, so 300 s passes and 301 s does not. The last case is confirmed
    // right now and fails only for want of a stimulus.
    const Case cases[] = {{300, true, true}, {301, true, false}, {0, false, false}};
    for (const Case& k : cases) {
        record.seen = clock_.now - (GameTime{k.agoSeconds} << 32);
        record.stimulus = k.stimulus;
        EXPECT_EQ(Module::HasFreshTrackedKnowledge(&c), k.fresh) << k.agoSeconds;
    }
    // Age and stimulus are set to pass, so the cleared flag is the only thing left that can
    // refuse.
    knowledge.Flags = 0;
    record.seen = clock_.now;
    record.stimulus = true;
    EXPECT_FALSE(Module::HasFreshTrackedKnowledge(&c)) << "the knowledge flag is clear";
    knowledge.Flags = ActorKnowledge::kFlagA;
    Activate();
    EXPECT_TRUE(module_->InState(Module::kFaceState));

    // Without the record, the face state is the one remaining ground for the engagement, and
    // stopping the runner then takes that away too.
    knowledge.primary = nullptr;
    EXPECT_TRUE(module_->IsEngagementHeld(&c)) << "facing holds it without a record";
    StateRunner::Stop(&module_->runner);
    EXPECT_FALSE(module_->IsEngagementHeld(&c));
    // The knowledge is a local of this test while the character outlives it, so the pointer is
    // cleared last.
    c.knowledge = nullptr;
}

}  // namespace
