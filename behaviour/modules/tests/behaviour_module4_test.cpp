/*
 * Drives BehaviourModule4 through its follow, tour and point states with GoogleTest, using stub
 * knowledge records and a clock that moves when a test changes it. The fixture puts a follower and
 * a mate under one coordinator, builds the module and initialises its StateRunner. State changes
 * asked for by Activate, a message or an Enter call are checked after StateRunner::Sync, which the
 * fixture helpers or the tests call. Between steps the tests change one record, flag or time so
 * that a changed result has one cause. The coordinator registry and message queue are global, so
 * the fixture empties them around each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module4.h"
#include "behaviour/modules/module_steps.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/character_type_ref.h"
#include "character/variants/character_variants.h"
#include "components/character_component4.h"
#include "engine/actors/component_table.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/interaction/interaction_kinds.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_knowledge.h"
#include "tasks/action_tasks.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task934b.h"
#include "tasks/task_controller.h"
#include "world/handle_and_transform.h"
#include "world/interaction_lists.h"

namespace {

using Module = BehaviourModule4;

// Clock times here are fixed point with 32 fractional bits: Seconds(7) is 7 * 2^32, and adding a
// bare 1 to the clock moves it by one tick, 2^-32 of a second. The tests use that single tick to
// step just past a limit.
GameTime Seconds(int64_t s) {
    return GameTime{s} << 32;
}

// The secondary record: it calls for a follow-up, is recent and rates its subject as the test
// says.
class FollowUpEntry : public KnowledgeEntryBase {
public:
    bool PassesFollowUpTest(int32_t mode) const override { return followUp && mode == 0; }
    // The record counts as recent for one exact question: the module's own level and duration.
    // Asked with another level or another span it answers no, so a change to either constant's use
    // in the module shows up as a missing follow event.
    bool WithinTime(int32_t index, GameTime duration) const override {
        return recent && index == Module::kRecencyLevel && duration == Seconds(Module::kRecencySeconds);
    }
    float GetValueA(float /*argument*/) override { return value; }
    bool HasPosition() const override { return true; }
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        // Init runs first because just the position is filled in here; the handle and the rest of
        // the transform keep what Init gives them.
        HandleAndTransform::Init(out);
        out->transform.position = position;
        return out;
    }
    // A null subject yields a default handle, which is how the delay test takes the engage part
    // out of the sum.
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject != nullptr ? subject->GetHandle() : EntityHandle{};
        return out;
    }
    bool followUp = true;
    bool recent = false;
    float value = 1.0f;
    Vec4 position{0.0f, 0.0f, 25.0f, 1.0f};
    WorldEntity* subject = nullptr;
};

class PrimaryEntry : public KnowledgeEntryBase {
public:
    bool IsSeen() const override { return seen; }
    bool seen = false;
};

// Primary and secondary records; the secondary one is also the only active entry, found by
// its key; marks are kept.
class FollowKnowledge : public CharacterKnowledge {
public:
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* GetSecondaryEntry() const override { return secondary; }
    // The iterator is the record pointer itself and the end is null, so a null secondary record
    // makes begin equal end and a search by key finds nothing.
    void BeginActive(Iterator* out) const override { *out = secondary; }
    void EndActive(Iterator* out) const override { *out = nullptr; }
    // The key is dropped and the code kept, so the tests can tell how many marks were queued and
    // with which code, but not for which record.
    void QueueCommand(const IndexedHandle& /*key*/, int32_t code) override { marks.push_back(code); }
    KnowledgeEntryBase* primary = nullptr;
    KnowledgeEntryBase* secondary = nullptr;
    std::vector<int32_t> marks;
};

// A slot-4 component that takes every action and keeps it running, so a TaskFC99 runs until
// the test completes it.
class AcceptingActionComponent : public CharacterComponent4 {
public:
    bool Start(const Vec4&, int32_t, const ComponentActionRequest&) override { return true; }
    bool IsActive() const override { return true; }
    bool IsRunning() const override { return true; }
};

// A follower at the origin on a manual clock, in a group of two with a mate, with a secondary
// record 25 m ahead about a live character.
class Module4Test : public ::testing::Test {
protected:
    void SetUp() override {
        follower_.clock = &clock_;
        mate_.clock = &clock_;
        follower_.requiredEntry = &entry_;
        follower_.typeRef.typeRecord = &type_;
        follower_.behaviourState = &stateRecord_;
        // This value comes back twice: as the mode code that End restores and as the request value
        // of the follow task.
        follower_.activityMode = 4;
        knowledge_ = new FollowKnowledge;  // the follower owns it
        knowledge_->primary = &primary_;
        knowledge_->secondary = &secondary_;
        secondary_.Key = 0x51;
        secondary_.subject = &subject_;
        follower_.knowledge = knowledge_;
        if (follower_.componentTable == nullptr) follower_.componentTable = CharacterComponentTable::Create();
        ComponentTable::Set(follower_.componentTable, 4, new AcceptingActionComponent);
        // Both characters must share this index and be members of the coordinator, because roles
        // are taken and looked up there; without the mate's membership the eligibility test would
        // have no rival holder.
        const int32_t index = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator_);
        ASSERT_GE(index, 0);
        for (Character* c : {static_cast<Character*>(&follower_), static_cast<Character*>(&mate_)}) {
            c->coordinatorIndex = index;
            ASSERT_TRUE(MemberSet::Add(&coordinator_.members, c->GetHandle()));
        }
        module_ = static_cast<Module*>(BuildBehaviourModule(4));
        ASSERT_NE(module_, nullptr);
        module_->owner = &follower_;
        // The runner needs its owner module and room for the largest state before any Sync or
        // Tick, so this comes after the owner is set and before a test can activate.
        ASSERT_TRUE(StateRunner::Init(&module_->runner, module_, module_->GetLargestStateSize(), 0));
        // Emptied last, so that a later size of 1 counts just what the test itself made the module
        // post.
        GetGlobalMessageQueue()->Clear();
    }
    void TearDown() override {
        // The runner is a member of the module, so it has to stop before the delete. Stopping also
        // leaves the current state, whose exit may still work on the follower's tasks and
        // therefore needs the follower intact.
        StateRunner::Stop(&module_->runner);
        delete module_;
        // The follower deletes its knowledge in its own destructor, which runs after the two
        // records below it in the fixture are gone. Clearing the pointers keeps that knowledge
        // from holding dead records.
        knowledge_->primary = nullptr;
        knowledge_->secondary = nullptr;
        follower_.behaviourState = nullptr;  // the record is the test's
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        GetGlobalMessageQueue()->Clear();
    }
    void Activate() {
        module_->Activate(&follower_, 0, 0);
        StateRunner::Sync(&module_->runner);
    }
    bool Tick() {
        // The first Sync enters a state asked for since the last step; the one after the tick
        // enters a state the tick itself asked for, so a test can check IsIn straight away. The
        // answer is the tick's own, true while the module wants to go on.
        StateRunner::Sync(&module_->runner);
        const bool goOn = StateRunner::TickCurrent(&module_->runner);
        StateRunner::Sync(&module_->runner);
        return goOn;
    }
    TaskNode* Current() { return TaskControllerBase::GetCurrentState(follower_.taskController); }
    bool HasTask(uint64_t type) { return ModuleSteps::CurrentTaskOfType(&follower_, type) != nullptr; }
    bool HoldsRole() const {
        return ActorCoordinator::HasRole(&coordinator_, &follower_, Module::kFollowRole);
    }
    // The mate takes the one holding of the eligible kind, so the follower is not eligible.
    void MateTakesEligibility() {
        ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &mate_, Module::kEligibleKind, 0));
    }

    ScopedAssertThrow assertThrow_;
    // Declaration order matters: members are destroyed in reverse, so the clock, required entry,
    // type record and state record outlive the characters that point to them. Keep them above
    // follower_ and mate_.
    EntityClock clock_{0, Seconds(10000), 0};
    VariantRequiredEntry entry_;
    CharacterTypeRecord type_;
    BehaviourStateRecord stateRecord_;
    CharacterVariantE follower_;
    CharacterVariantE mate_;
    Character subject_;
    FollowKnowledge* knowledge_ = nullptr;
    PrimaryEntry primary_;
    FollowUpEntry secondary_;
    ActorCoordinator coordinator_;
    Module* module_ = nullptr;
};

// CanActivate and Update are held to the same table, so the condition that starts the module is
// also the one that keeps it running. The last case leaves followUp true to show that a missing
// record is enough to refuse.
TEST_F(Module4Test, ItRunsWhileTheSecondaryRecordCallsForAFollowUpAndThePrimaryIsNotActive) {
    const struct {
        const char* what;
        bool primarySeen;
        bool followUp;
        bool hasSecondary;
        bool runs;
    } cases[] = {
        {"a follow-up called for", false, true, true, true},
        {"the primary target in sight", true, true, true, false},
        {"no follow-up called for", false, false, true, false},
        {"no secondary record", false, true, false, false},
    };
    for (const auto& k : cases) {
        primary_.seen = k.primarySeen;
        secondary_.followUp = k.followUp;
        knowledge_->secondary = k.hasSecondary ? &secondary_ : nullptr;
        uint64_t value = 0;
        EXPECT_EQ(module_->CanActivate(&follower_, &value), k.runs) << k.what;
        EXPECT_EQ(module_->Update(&follower_), k.runs) << k.what;
    }
    // Puts back the passing case first, so the false that follows can come from the switch request
    // alone.
    knowledge_->secondary = &secondary_;
    primary_.seen = false;
    module_->OnSwitchRequest(&follower_, "other", Module::kName);
    EXPECT_FALSE(module_->Update(&follower_)) << "a switch request stops it";
    Activate();
    EXPECT_TRUE(module_->Update(&follower_)) << "activation clears the request";
}

TEST_F(Module4Test, ActivationMarksTheFollowUpAndTheEndUndoesItAndForgetsTheRecord) {
    Activate();
    EXPECT_TRUE(module_->IsIn(&Module::kFollowState));
    EXPECT_EQ(follower_.modeCode, Module::kModeCode);
    EXPECT_NE(stateRecord_.flags & BehaviourStateRecord::kModuleRan, 0u);
    EXPECT_NE(follower_.moduleFrameFlags & Character::kFollowUpUnderWay, 0);
    EXPECT_EQ(follower_.followUpStartStamp, clock_.now);
    EXPECT_TRUE(HoldsRole()) << "the subject is a live character";
    EXPECT_FLOAT_EQ(module_->probeTransform.position.x, follower_.transform.position.x);
    EXPECT_FLOAT_EQ(module_->secondPosition.w, 1.0f) << "where the follower stands";

    // Time moves and both modes are spoiled before End, so each restored value is told from one
    // that was never touched: the end stamp is 7 s after the start stamp, the mode code goes from
    // 9 back to 4 and the navigation mode from 2 to its default.
    clock_.now += Seconds(7);
    Character::SetNavAgentMode(&follower_, 2);
    follower_.modeCode = 9;
    module_->End(&follower_);
    EXPECT_FALSE(HoldsRole());
    EXPECT_EQ(follower_.modeCode, 4) << "the activity mode saved at activation";
    ASSERT_EQ(knowledge_->marks.size(), 1u);
    EXPECT_EQ(knowledge_->marks[0], 0);
    EXPECT_EQ(follower_.navAgentMode, Character::kDefaultNavAgentMode);
    EXPECT_EQ(follower_.moduleFrameFlags & Character::kFollowUpUnderWay, 0);
    EXPECT_EQ(follower_.followUpEndStamp, clock_.now);

    // Selected entry 1 keeps the mode code as it is.
    follower_.selectedEntry = Module::kSelectedEntryKeepingMode;
    follower_.modeCode = 9;
    Activate();
    EXPECT_EQ(follower_.modeCode, 9);
    module_->End(&follower_);
    EXPECT_EQ(follower_.modeCode, 9);
}

// No tick is made here: entering the state is enough to hand over the task when the follower can
// take the eligible role. The expected target goes through the same ApplyClassOffset as the
// module's, so the test does not depend on the size of the offset.
TEST_F(Module4Test, AGroupEligibleFollowerHandsTaskFC99AtOnceTowardTheRecord) {
    Activate();
    ASSERT_TRUE(HasTask(TaskFC99Params::kTypeId));
    const TaskFC99Params* params = &static_cast<TaskFC99*>(Current())->params;
    Vec4 expected;
    Character::ApplyClassOffset(&follower_, &expected, secondary_.position);
    EXPECT_FLOAT_EQ(params->target.z, expected.z);
    EXPECT_EQ(params->options, 1);
    EXPECT_EQ(params->requestValue, 4u) << "the activity mode at the entry";
}

// The delay in seconds is L times the share of the span beyond the near distance, held between 0
// and 1, plus M for a live subject, plus r times the random part. Half the span beyond near gives
// L / 2; 100 m gives L, and L + M once the record has a subject.
TEST_F(Module4Test, OthersWaitADelayThatGrowsWithTheDistanceUpToLPlusMPlusTheRandomPart) {
    MateTakesEligibility();
    const struct {
        const char* what;
        float distance;
        bool engage;
        float fixedPart;
    } cases[] = {
        {"near: no distance part", 4.0f, false, 0.0f},
        {"half the span", Module::kDelayNear + Module::kDelaySpan / 2, false, Module::kDelayLimit / 2},
        {"far: held at L", 100.0f, false, Module::kDelayLimit},
        {"far, engage subject: L + M", 100.0f, true, Module::kDelayLimit + Module::kDelayEngage},
    };
    for (const auto& k : cases) {
        secondary_.position = Vec4{0.0f, 0.0f, k.distance, 1.0f};
        secondary_.subject = k.engage ? &subject_ : nullptr;
        // Draws the number the module will get, then seeds again so that Activate starts from the
        // same point. The delay has to be the first random draw after the seed; another draw
        // placed before it would break the expected times.
        SeedRandom(5);
        const float r = RandomFloat01();
        SeedRandom(5);
        const GameTime start = clock_.now;
        Activate();
        const GameTime delay = SecondsToClockTicks(k.fixedPart + r * Module::kDelayRandom);
        // Checked one tick before and one tick after the computed start, which leaves the exact
        // tick open to rounding in the conversion from seconds.
        clock_.now = start + delay - 1;
        EXPECT_TRUE(Tick()) << k.what;
        EXPECT_FALSE(HasTask(TaskFC99Params::kTypeId)) << k.what << ": before the start";
        clock_.now = start + delay + 1;
        EXPECT_TRUE(Tick()) << k.what;
        EXPECT_TRUE(HasTask(TaskFC99Params::kTypeId)) << k.what << ": at the start";
        module_->End(&follower_);
        // The follow task is still on the controller after End. Left there, it would make the next
        // case's check before the start fail.
        TaskControllerBase::Clear(follower_.taskController);
    }
}

// The wait begins at the tick that finds the follow finished, not at the completion itself, and is
// over strictly after 600 s: the tick at exactly 600 s still goes on.
TEST_F(Module4Test, AFinishedFollowGivesUp600SecondsLaterWhileTheValueStaysBelowTheThreshold) {
    entry_.followUpValueThreshold = 0.5f;
    secondary_.value = 0.2f;
    Activate();
    ASSERT_TRUE(HasTask(TaskFC99Params::kTypeId));
    EXPECT_TRUE(Tick()) << "the follow runs";
    TaskNode::Complete(Current());
    EXPECT_TRUE(Tick()) << "the wait starts";
    clock_.now += Seconds(Module::kGiveUpSeconds);
    EXPECT_TRUE(Tick());
    // One tick past the limit, 0.6 lies above the 0.5 threshold and the module goes on. The clock
    // then stands still while the value drops to 0.2 and the next tick gives up, so a high value
    // delays the end without restarting the wait.
    secondary_.value = 0.6f;
    clock_.now += 1;
    EXPECT_TRUE(Tick()) << "a value at the threshold keeps it";
    secondary_.value = 0.2f;
    EXPECT_FALSE(Tick()) << "600 s after the wait started";
}

// Value and threshold are those of the test above, 0.2 under 0.5, and 601 s pass. The module still
// goes on, so the posted event is what rules out giving up.
TEST_F(Module4Test, WithTheTriggersOnARecentRecordPostsTheFollowEventAndTheFollowNeverGivesUp) {
    entry_.followUpMode = 1;
    entry_.followUpValueThreshold = 0.5f;
    secondary_.value = 0.2f;
    secondary_.recent = true;
    Activate();
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 1u) << "the follow event";
    TaskNode::Complete(Current());
    EXPECT_TRUE(Tick());
    clock_.now += Seconds(Module::kGiveUpSeconds + 1);
    EXPECT_TRUE(Tick());

    // Not recent: no event.
    GetGlobalMessageQueue()->Clear();
    secondary_.recent = false;
    module_->EnterFollowState();
    StateRunner::Sync(&module_->runner);
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 0u);
}

// Mode 1 and a recent record are the settings that post an event for other characters. Here the
// entry just takes the role, and the first tick hands over the task, so Current is null until
// then.
TEST_F(Module4Test, TypeCode6TakesTheRoleButPostsNoEventAndHandsNoTaskFromTheEntry) {
    type_.typeCode = Module::kTypeCodeTakingRoleOnly;
    entry_.followUpMode = 1;
    secondary_.recent = true;
    Activate();
    EXPECT_TRUE(HoldsRole());
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 0u);
    EXPECT_EQ(Current(), nullptr);

    // Its follow starts from the tick, and a low value gives it up as for any other.
    entry_.followUpValueThreshold = 0.5f;
    secondary_.value = 0.2f;
    EXPECT_TRUE(Tick());
    ASSERT_TRUE(HasTask(TaskFC99Params::kTypeId));
    TaskNode::Complete(Current());
    EXPECT_TRUE(Tick());
    clock_.now += Seconds(Module::kGiveUpSeconds + 1);
    EXPECT_FALSE(Tick()) << "no event was posted, so the wait ends";
}

TEST_F(Module4Test, TheRefollowMessageForgetsTheRecordOfItsKeyAndFollowsAfresh) {
    Activate();
    ASSERT_TRUE(HoldsRole());
    ASSERT_TRUE(HasTask(TaskFC99Params::kTypeId));
    // A completed task stays visible as the current one, so HasTask cannot tell an old follow from
    // a new one. Finishing it first lets IsRunning make the difference.
    TaskNode::Complete(Current());

    NamedMessage other;
    other.id = Module::kRefollowMessage;
    // The secondary record has key 0x51, so 0x99 matches nothing and the message must leave marks,
    // task and state alone.
    other.AddArg(TypedValue::MakeKey(0x99));
    module_->OnMessage(&follower_, &other);
    EXPECT_TRUE(knowledge_->marks.empty()) << "no record with that key";
    StateRunner::Sync(&module_->runner);
    EXPECT_FALSE(ModuleSteps::IsRunning(Current())) << "and no fresh follow";

    // Set by hand to stand for a return from the tour. If the message left it set, the new follow
    // would come up with a retreat flag of 1, as it does after a real return.
    module_->moduleFlags |= Module::kReturnedFromTask;
    NamedMessage message;
    message.id = Module::kRefollowMessage;
    message.AddArg(TypedValue::MakeKey(secondary_.Key));
    module_->OnMessage(&follower_, &message);
    ASSERT_EQ(knowledge_->marks.size(), 1u);
    EXPECT_EQ(knowledge_->marks[0], 0);
    StateRunner::Sync(&module_->runner);
    EXPECT_TRUE(module_->IsIn(&Module::kFollowState));
    ASSERT_TRUE(HasTask(TaskFC99Params::kTypeId));
    EXPECT_TRUE(ModuleSteps::IsRunning(Current())) << "the follow started afresh";
    EXPECT_TRUE(HoldsRole()) << "dropped by the message, taken again by the new follow";
    EXPECT_EQ(module_->retreatFlag, 0) << "the message clears the return from the tour";
}

// A tour goes back to the follow while it is still running, once mode 1, a recent record, the
// activity flags and the absence of a blocker come together. That return sets the retreat flag,
// which the next tour receives as its move mode: 0 for the first tour, 1 for the second.
TEST_F(Module4Test, TheTourReturnsToTheFollowOnTheTriggerWithTheRetreatFlagHandedOn) {
    entry_.followUpTour.pointKind = 41;
    entry_.followUpTour.maxVisits = 3;
    Activate();
    module_->EnterTaskState();
    StateRunner::Sync(&module_->runner);
    ASSERT_TRUE(HasTask(Task934BParams::kTypeId));
    auto* tour = static_cast<Task934B*>(Current());
    EXPECT_EQ(tour->params.pointKind, 41);
    EXPECT_EQ(tour->params.maxVisits, 3u);
    EXPECT_FLOAT_EQ(tour->params.location.position.z, 25.0f) << "around the secondary record";
    EXPECT_EQ(tour->params.moveMode, 0);
    EXPECT_TRUE(Tick()) << "the tour runs";

    // Every trigger condition but one: the tour goes on.
    entry_.followUpMode = 1;
    secondary_.recent = true;
    // One activity flag without kFreeToWander is not enough. Next both flags are set but a blocker
    // is present, and the tour still goes on; removing the blocker completes the trigger in the
    // same tick.
    follower_.activityFlags = CharacterVariantE::kActingAtPoint;
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(module_->IsIn(&Module::kTaskState));
    follower_.activityFlags |= CharacterVariantE::kFreeToWander;
    int blocker = 0;
    entry_.followUpBlocker = &blocker;
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(module_->IsIn(&Module::kTaskState));
    entry_.followUpBlocker = nullptr;
    EXPECT_TRUE(Tick());
    ASSERT_TRUE(module_->IsIn(&Module::kFollowState));
    EXPECT_EQ(module_->retreatFlag, 1);

    module_->EnterTaskState();
    StateRunner::Sync(&module_->runner);
    ASSERT_TRUE(HasTask(Task934BParams::kTypeId));
    EXPECT_EQ(static_cast<Task934B*>(Current())->params.moveMode, 1) << "the retreat flag as its last value";
    // Switches the trigger off, so that finishing the tour ends the module instead of returning it
    // to the follow.
    entry_.followUpMode = 0;
    TaskNode::Complete(Current());
    EXPECT_FALSE(Tick()) << "the tour is over";

    module_->EnterTaskState();
    StateRunner::Sync(&module_->runner);
    ASSERT_TRUE(HasTask(Task934BParams::kTypeId));
    // TearDown stops the runner again, so Stop has to accept a runner that has already stopped.
    StateRunner::Stop(&module_->runner);
    EXPECT_EQ(Current(), nullptr) << "leaving the tour cancels it";
}

// The point state looks for a point at each tick while it has no task, reserves it on the follower
// and pushes a walk to it. A finished walk makes the state leave and enter again, which gives up
// the point and cancels the task.
TEST_F(Module4Test, ThePointStateVisitsKind67PointsAndStartsAfreshAfter300SecondsWithout) {
    InteractionPoints::Reset();
    InteractionKindDef kind;
    kind.kind = Module::kPointKind;
    InteractionKindTable::File(GetInteractionKindTable(), kind);
    EngineObject pointObject{};
    ObjectId::Make(&pointObject);
    Activate();
    // The eligible follower was handed a follow task by Activate. It is removed so that a null
    // Current means the point state itself found nothing.
    TaskControllerBase::Clear(follower_.taskController);
    module_->EnterPointState();
    StateRunner::Sync(&module_->runner);
    EXPECT_TRUE(Tick()) << "no point yet";
    EXPECT_EQ(Current(), nullptr);

    Transform place;
    Transform::InitIdentity(&place);
    place.position = Vec4{3.0f, 0.0f, 0.0f, 1.0f};
    InteractionPoints::PlaceOnObject(7, place, Module::kPointKind, pointObject.id);
    // The follower searches its own interaction list, so the list is refreshed after points are
    // placed or removed; otherwise the state would work from the old set.
    RefreshInteractionList(&follower_, Module::kPointKind);
    EXPECT_TRUE(Tick());
    TaskNode* move = Current();
    ASSERT_NE(move, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(move, MoveToTask::StaticType()));
    const MoveToTaskParams& params = static_cast<MoveToTask*>(move)->params;
    EXPECT_FLOAT_EQ(params.destination.position.x, 3.0f);
    EXPECT_EQ(params.controllerRequest.type, Module::kPointLookController);
    EXPECT_EQ(params.hasFacingPoint, 1);
    EXPECT_FLOAT_EQ(params.facingPoint.z, 25.0f) << "faces the record's position";
    EXPECT_EQ(follower_.interaction.pointId, 7);
    EXPECT_TRUE(Tick()) << "the move runs";
    EXPECT_EQ(Current(), move);
    TaskNode::Complete(move);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(follower_.interaction.pointId, InteractionRecord::kNoPoint) << "the exit gave the point up";
    EXPECT_EQ(Current(), nullptr) << "and cancelled the move";

    // With the points gone no new walk can start, so the 301 s that follow pass without a task.
    // The clock has stood still until here, which is why a changed entry stamp proves a fresh
    // entry.
    InteractionPoints::Reset();
    RefreshInteractionList(&follower_, Module::kPointKind);
    const GameTime entered = module_->pointStateEnteredAt;
    clock_.now += Seconds(Module::kPointSearchSeconds + 1);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(module_->pointStateEnteredAt, clock_.now) << "afresh after 300 s without a task";
    EXPECT_NE(module_->pointStateEnteredAt, entered);
    // The kind table and the object ids outlast the test while pointObject is a local, so both
    // registrations are undone before it goes.
    InteractionKindTable::Reset(GetInteractionKindTable());
    ObjectId::Forget(&pointObject);
}

TEST_F(Module4Test, TheTimeFactorBlendsFromTheEntrysStartValueToTheEndOverTheBlendTime) {
    entry_.followUpBlendStart = 0.2f;
    entry_.followUpBlendSeconds = 10.0f;
    Activate();
    const struct {
        int64_t seconds;
        float factor;
    } cases[] = {{0, 0.2f}, {5, 0.6f}, {10, 1.0f}, {40, 1.0f}};
    const GameTime start = clock_.now;
    for (const auto& k : cases) {
        clock_.now = start + Seconds(k.seconds);
        EXPECT_NEAR(module_->GetTimeFactor(), k.factor, 1e-5f) << k.seconds;
    }
    entry_.followUpBlendSeconds = 0.0f;
    EXPECT_FLOAT_EQ(module_->GetTimeFactor(), Module::kTimeFactorEnd) << "no blend span";
    // With no time elapsed and no blend time the plain formula would divide 0 by 0, so a zero span
    // has to be answered before the division.
    clock_.now = start;
    EXPECT_FLOAT_EQ(module_->GetTimeFactor(), Module::kTimeFactorEnd) << "no blend span, at once";
}

// The module works on variant characters, and each entry point has to turn a plain Character away
// by itself: plain has no knowledge, and the message carries no key to read.
TEST_F(Module4Test, ForACharacterOfAnotherClassItActivatesNothing) {
    Character plain;
    plain.clock = &clock_;
    plain.knowledge = nullptr;
    uint64_t value = 0;
    EXPECT_FALSE(module_->CanActivate(&plain, &value));
    module_->owner = &plain;
    module_->Activate(&plain, 0, 0);
    StateRunner::Sync(&module_->runner);
    EXPECT_EQ(module_->runner.GetCurrentDescriptor(), nullptr);
    EXPECT_FALSE(module_->Update(&plain));
    NamedMessage message;
    message.id = Module::kRefollowMessage;
    module_->OnMessage(&plain, &message);
    module_->End(&plain);
    // plain is destroyed at the end of this body, before TearDown stops the runner and deletes the
    // module, so the owner must point at the fixture's follower again.
    module_->owner = &follower_;
}

}  // namespace
