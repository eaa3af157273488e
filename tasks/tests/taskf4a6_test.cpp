/*
 * Drives TaskF4A6 through a character's task controller, with a clock moved by hand, and reads the
 * outcome from the task's current sub-task, its cycle counter and its result. The base fixture
 * covers how a cycle is chosen, carried out and replaced, and what the task holds while it runs.
 * The derived fixture adds a registered definition, a component table and one knowledge entry, so
 * that threat reactions show up as request counts on component 20. Test objects are linked into
 * the character and the global registries by raw pointer, so those links are undone before the
 * objects go out of scope.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/character_definition.h"
#include "character/variants/character_variants.h"
#include "components/slot_components.h"
#include "engine/core/assert.h"
#include "engine/data/named_ref.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/timed_status.h"
#include "tasks/controller_request.h"
#include "tasks/controller_slots.h"
#include "tasks/held_tasks.h"
#include "tasks/task9bed.h"
#include "tasks/task_controller.h"
#include "tasks/task_types.h"
#include "tasks/taskf4a6.h"
#include "world/handle_and_transform.h"

namespace {

// One unit sits above 32 fraction bits, so raw clock values smaller than this are parts of a unit.
constexpr GameTime kUnit = GameTime{1} << 32;
// Used for the branch where a cycle's result is neither kItemActionDone nor 0; the task must end
// with this same value.
constexpr uint64_t kOtherResult = 0x1234;

// A record the character knows, at a fixed point.
class SeenRecord : public KnowledgeEntryBase {
public:
    // Init comes first so that everything but the position holds its defaults; the caller's buffer
    // is filled and handed back.
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        HandleAndTransform::Init(out);
        out->transform.position = Vec4{3.0f, 0.0f, 7.0f, 1.0f};
        return out;
    }
};

// Answers the primary entry from a plain field, so a test picks the record without any perception
// running. The pointer is not owned, and null stands for no primary record.
class PrimaryKnowledge : public ActorKnowledge {
public:
    PrimaryKnowledge() : ActorKnowledge(kSingleEntryProfile) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return record; }
    KnowledgeEntryBase* record = nullptr;
};

class TaskF4A6Test : public ::testing::Test {
protected:
    // The clock starts at 1000 units rather than at zero, so an interval measured from a zero time
    // stamp has long passed at the first tick.
    void SetUp() override {
        clock_.now = 1000 * kUnit;
        character_.clock = &clock_;
        character_.typeRecord = Character::StaticType();
        TaskF4A6Params::Init(&params_);
    }
    // A failed ASSERT leaves only this helper, not the calling test, so the test body goes on
    // after it.
    void Start() {
        ASSERT_TRUE(TaskControllerBase::Push(character_.taskController, 1, TaskF4A6::kTypeId, &params_,
                                             sizeof(params_)));
        ASSERT_NE(Task(), nullptr);
    }
    // Looks the node up again on each call and gives null once the controller's current node is
    // gone or of another type. Tests use that null to see that the task has ended.
    TaskF4A6* Task() {
        TaskNode* node = TaskControllerBase::GetCurrentState(character_.taskController);
        return node != nullptr && TaskNode::IsOfType(node, TaskF4A6::StaticType())
                   ? static_cast<TaskF4A6*>(node)
                   : nullptr;
    }
    // The clock moves before the update, so the task sees one unit more than at the previous tick.
    void Tick() {
        clock_.now += kUnit;
        TaskControllerBase::Update(character_.taskController);
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{};
    // A variant A, so that a test may give it the probing kind's record; plain otherwise.
    CharacterVariantA character_;
    TaskF4A6Params params_;
};

// Compares with a freshly initialised action record instead of literals, so the check follows when
// the action's defaults change.
TEST_F(TaskF4A6Test, TheRecordEmbedsTheItemActionsDefaults) {
    EXPECT_EQ(params_.type, 0xf4a6168e075e82abu);
    Task8888Params action;
    Task8888Params::Init(&action);
    EXPECT_EQ(params_.action.flags, action.flags);
    EXPECT_EQ(params_.action.request.type, action.request.type);
}

// Each cycle is an item action that carries the task's action record. A done cycle is counted
// and replaced, a completed one replaced without counting, one that ends with result 0 left
// as it is, and any other result ends the task with it.
TEST_F(TaskF4A6Test, CyclesAreCountedReplacedOrEndTheTaskByHowTheyEnded) {
    // Marks the action record, so that finding the same value in the cycle's params shows the
    // record was carried over.
    params_.action.flags = 0x0a;
    Start();
    EXPECT_EQ(Task()->subTask, nullptr) << "the first cycle starts with the first tick";
    Tick();
    TaskNode* cycle = Task()->subTask;
    ASSERT_NE(cycle, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(cycle, Task718D::StaticType()));
    EXPECT_EQ(static_cast<Task718D*>(cycle)->params.action.flags, 0x0a);
    EXPECT_EQ(Task()->completedCycles, 0);

    // The cycle is ended from outside; the task notices at its next update, which is where it
    // counts and replaces it.
    TaskNode::Finish(cycle, kItemActionDone);
    Tick();
    ASSERT_NE(Task()->subTask, nullptr);
    EXPECT_NE(Task()->subTask, cycle) << "a fresh cycle";
    EXPECT_EQ(Task()->completedCycles, 1);

    cycle = Task()->subTask;
    // Complete leaves another ending than Finish does: a status of completed instead of finished
    // with a result. That difference is what keeps the counter at 1 here.
    TaskNode::Complete(cycle);
    Tick();
    EXPECT_NE(Task()->subTask, cycle);
    EXPECT_EQ(Task()->completedCycles, 1) << "a completed cycle is not counted";

    cycle = Task()->subTask;
    // The ended cycle stays in place as the sub-task, which is why the steps below can still reach
    // it through the task.
    TaskNode::Finish(cycle, 0);
    Tick();
    EXPECT_EQ(Task()->subTask, cycle) << "result 0: the task waits";

    // This cycle already ended with 0, so the new result is written in directly and the check does
    // not depend on what a second Finish does to an ended node.
    Task()->subTask->resultId = kOtherResult;
    TaskNode* task = Task();
    TaskNode::Finish(Task()->subTask, kOtherResult);
    clock_.now += kUnit;
    // Updates the node directly rather than through the controller, so the ended task can still be
    // read. After a controller update the current task would be null, as the next test shows.
    task->Update();
    EXPECT_EQ(TaskNode::GetStatus(task), kTaskFinished);
    EXPECT_EQ(task->resultId, kOtherResult);
}

// The task holds slot 2 of both banks with its action's controller from its start to its end;
// when the cycles stop the group hears of it by the cycle role, and no cycle outlives them.
TEST_F(TaskF4A6Test, TheTaskHoldsSlotTwoWhileItRunsAndTheStopDropsTheCycleRole) {
    ActorCoordinator coordinator;
    character_.coordinatorIndex = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
    ASSERT_GE(character_.coordinatorIndex, 0);
    ASSERT_TRUE(MemberSet::Add(&coordinator.members, character_.GetHandle()));
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator, &character_, TaskF4A6::kCycleRole, 0));
    const ControllerSlots* slots = character_.controllerSlots;
    // Types of both banks before the start, column 0 for bank A and column 1 for bank B, so that
    // the loop below can prove the slots other than 2 are left alone.
    uint64_t before[ControllerSlots::kSlotCount][2];
    for (int32_t slot = 0; slot < ControllerSlots::kSlotCount; ++slot)
        before[slot][0] = slots->bankA[slot].type, before[slot][1] = slots->bankB[slot].type;
    Start();
    for (int32_t slot = 0; slot < ControllerSlots::kSlotCount; ++slot) {
        EXPECT_EQ(slots->bankA[slot].type, slot == 2 ? Task8888Params::kDefaultController : before[slot][0])
            << slot;
        EXPECT_EQ(slots->bankB[slot].type, slot == 2 ? Task8888Params::kDefaultController : before[slot][1])
            << slot;
    }
    Tick();
    const auto* cycle = static_cast<const Task718D*>(Task()->subTask);
    ASSERT_NE(cycle, nullptr);
    EXPECT_EQ(cycle->params.actionMode, 2);
    EXPECT_EQ(cycle->params.countLimit, -1);
    // The role was taken by hand before the start; a running cycle leaves it in place, so its loss
    // further down comes from the stop.
    EXPECT_TRUE(ActorCoordinator::HasRole(&coordinator, &character_, TaskF4A6::kCycleRole));

    TaskNode::Finish(Task()->subTask, kOtherResult);
    Tick();
    // The other result ends the task with its last cycle.
    EXPECT_EQ(Task(), nullptr);
    Tick();
    EXPECT_FALSE(ActorCoordinator::HasRole(&coordinator, &character_, TaskF4A6::kCycleRole));
    // Slot 2 is compared with the default controller type, not with the types saved before the
    // start.
    EXPECT_EQ(slots->bankA[2].type, kDefaultControllerType);
    EXPECT_EQ(slots->bankB[2].type, kDefaultControllerType);
    // The registry is global and the coordinator lives on this test's stack, so the entry must go
    // before the test returns. The character outlives both, hence its index is reset as well.
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    character_.coordinatorIndex = -1;
}

// A character of the probing kind whose timed status does not cover its primary record's
// point probes toward that point; once covered, or of another kind, it acts with its item.
TEST_F(TaskF4A6Test, AProbingCharacterProbesTowardAnUncoveredPrimaryPoint) {
    SeenRecord primary;
    PrimaryKnowledge knowledge;
    knowledge.record = &primary;
    character_.knowledge = &knowledge;
    // An empty link covers nothing, so the first cycle is a probe.
    TimedStatus status{};
    Character linked;
    character_.timedStatus = &status;
    // Borrowing another type record changes the character's kind without building another class;
    // the saved one goes back at the end.
    const TypeRecord* saved = character_.typeRecord;
    character_.typeRecord = &TypeRegistry::Find(TaskF4A6::kProbingKind)->record;
    ASSERT_NE(TypeRegistry::Find(TaskF4A6::kProbingKind), nullptr);

    Start();
    Tick();
    TaskNode* cycle = Task()->subTask;
    ASSERT_NE(cycle, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(cycle, Task9BED::StaticType()));
    // The point travels from SeenRecord through the primary entry into the probe's params, so
    // equal values show that the whole path was used.
    EXPECT_EQ(static_cast<Task9BED*>(cycle)->params.location.position, (Vec4{3.0f, 0.0f, 7.0f, 1.0f}));

    // Each case breaks one of the conditions for probing. The loop restores the three fields
    // afterwards, so the cases do not build on each other.
    const struct {
        const char* what;
        void (*change)(Character*, TimedStatus*, const Character*);
    } cases[] = {
        {"covered by the status",
         [](Character*, TimedStatus* s, const Character* l) { s->linked = l->GetHandle(); }},
        {"no status", [](Character* c, TimedStatus*, const Character*) { c->timedStatus = nullptr; }},
        {"another kind", [](Character* c, TimedStatus*, const Character*) { c->typeRecord = nullptr; }},
    };
    for (const auto& k : cases) {
        k.change(&character_, &status, &linked);
        // The kind of cycle is chosen when a new one starts, so the current one is completed to
        // make the next tick choose under the changed condition.
        TaskNode::Complete(Task()->subTask);
        Tick();
        ASSERT_NE(Task()->subTask, nullptr) << k.what;
        EXPECT_TRUE(TaskNode::IsOfType(Task()->subTask, Task718D::StaticType())) << k.what;
        status.linked = EntityHandle{};
        character_.timedStatus = &status;
        character_.typeRecord = &TypeRegistry::Find(TaskF4A6::kProbingKind)->record;
    }
    // The running task goes first, while the knowledge and status it reads are still linked; then
    // the pointers to this test's locals are dropped.
    TaskControllerBase::Clear(character_.taskController);
    character_.typeRecord = saved;
    character_.timedStatus = nullptr;
    character_.knowledge = nullptr;
}

// A character that knows of a threat whose path comes at it from ahead reacts to it, once per
// the definition's threat interval; one whose path passes wide does not.
class TaskF4A6ThreatTest : public TaskF4A6Test {
protected:
    static constexpr uint64_t kDefinitionName = 0x5ca7000000000f46;
    // Reports whatever motion the test sets, so a threat's path can be given without moving
    // anything over time.
    class Mover : public Character {
    public:
        Vec4* GetMotion(Vec4* out) const override { return &(*out = motion); }
        Vec4 motion{};
    };
    void SetUp() override {
        TaskF4A6Test::SetUp();
        definition_.threatReactions = 1;
        definition_.threatReactionInterval = 5.0f;
        // A lookahead of 2 turns a motion of 3 per unit into a lead of 6. The interval of 5 is
        // longer than the one unit between ticks, so a second tick falls inside it.
        definition_.threatLookahead = 2.0f;
        NameRegistry::Register(kDefinitionName, &definition_);
        NamedRef::Init(&character_.taskController->definitionRef, kDefinitionName, 0x89c3b07b545891f);
        character_.componentTable = CharacterComponentTable::Create();
        mover_ = CharacterComponent20::Create(&character_);
        ComponentTable::Set(character_.componentTable, 20, mover_);
        character_.knowledge = &knowledge_;
        Transform::InitIdentity(&character_.transform);  // at the origin, facing +z
        threat_.transform.position = Vec4{0, 0, 6, 1};
        entry_.Owner = character_.GetHandle();
        // Ties the entry to the mover, through which its motion can be found; the remembered
        // position is a separate value and is kept equal to the mover's own.
        entry_.Perception.subjectHandle = threat_.GetHandle();
        entry_.Perception.lastPosition.transform.position = Vec4{0, 0, 6, 1};
        knowledge_.AppendEntry(&entry_);
    }
    void TearDown() override {
        // Members are destroyed in reverse order, so entry_ goes before knowledge_. The list must
        // be empty by then, and the character, which lives longer still, must no longer point at
        // the knowledge.
        knowledge_.ClearAll();
        character_.knowledge = nullptr;
        NameRegistry::Unregister(kDefinitionName);
    }

    CharacterDefinition definition_{};
    CharacterComponent20* mover_ = nullptr;
    CharacterKnowledge knowledge_;
    KnowledgeEntry entry_;
    Mover threat_;
};

TEST_F(TaskF4A6ThreatTest, AThreatComingAtTheCharacterMakesItReactOncePerInterval) {
    threat_.motion = Vec4{0, 0, -3, 0};  // straight at the character: 6 m of lead reach it
    Start();
    Tick();
    ASSERT_EQ(mover_->sideMoveRequests, 1u);
    EXPECT_EQ(mover_->lastRequestPoint, (Vec4{0, 0, 6, 1}));
    // A unit direction: the threat's motion and the way from it to the character both run along
    // -z, which gives z = -1.
    EXPECT_FLOAT_EQ(mover_->lastRequestDirection.z, -1.0f);
    EXPECT_EQ(mover_->moveRequests, 0u) << "a threat answered is no subject reaction";
    // The test stamps the reaction itself. The next tick comes one unit later, well inside the
    // interval of 5, so the count must stay at 1.
    mover_->lastSideMoveTime = clock_.now;
    Tick();
    EXPECT_EQ(mover_->sideMoveRequests, 1u) << "within the interval";
}

TEST_F(TaskF4A6ThreatTest, AThreatMovingAwayOrPassingWideOrBehindIsNoReason) {
    struct Case {
        Vec4 at;
        Vec4 motion;
        const char* what;
    };
    // With the lookahead of 2 the first lead runs from z = 6 to z = 10. The second ends at (4, 0,
    // 5), still 4 to the side. The third comes closer, from z = -6 to z = -2, but behind a
    // character that faces +z.
    const Case cases[] = {
        {Vec4{0, 0, 6, 1}, Vec4{0, 0, 2, 0}, "moving away"},
        {Vec4{4, 0, 6, 1}, Vec4{0, 0, -0.5f, 0}, "its short lead ends wide of the character"},
        {Vec4{0, 0, -6, 1}, Vec4{0, 0, 2, 0}, "behind"},
    };
    Start();
    // One task runs through all cases and the request count adds up, so a reaction in an early
    // case would fail the later ones too. Remembered and real position move together, so both
    // describe the same threat.
    for (const Case& c : cases) {
        entry_.Perception.lastPosition.transform.position = c.at;
        threat_.transform.position = c.at;
        threat_.motion = c.motion;
        Tick();
        EXPECT_EQ(mover_->sideMoveRequests, 0u) << c.what;
    }
}

}  // namespace
