/*
 * Exercises a family of combat tasks on hand-built characters and checks which sub-task, action,
 * role or result each update leaves behind. A common fixture gives a character a tracked record, a
 * coordinator and a slot-5 component. A typical test pushes a task onto the character's
 * controller, changes the order, record, item or clock, and updates the task by hand, while other
 * tests call one of its methods with a hand-filled view. Placement records, coordinators, names,
 * navigation data, the session mode and some task switches are static state shared by the whole
 * program, so a test has to put back whatever it changed there. Inputs that a task reads in its
 * start must be set before the push, because the start runs inside it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "behaviour/behaviour_module.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/query_components.h"
#include "character/core/character_definition.h"
#include "character/variants/character_variants.h"
#include "components/character_component5.h"
#include "components/slot_components.h"
#include "engine/actors/held_item.h"
#include "engine/animation/animation.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/data/named_ref.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/interaction_kinds.h"
#include "engine/memory/profile_scope.h"
#include "engine/navigation/locomotion.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_query.h"
#include "engine/platform/session.h"
#include "engine/render/debug_draw.h"
#include "engine/script/entity_variables.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/placement_table.h"
#include "engine/world/world.h"
#include "gameplay/pointer_list64.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/nav_agent.h"
#include "tasks/action_tasks.h"
#include "tasks/component_command_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/point_action_tasks.h"
#include "tasks/task3be0.h"
#include "tasks/task8888.h"
#include "tasks/task9bed.h"
#include "tasks/task_controller.h"
#include "tasks/taskaeaa.h"
#include "tasks/taskddc6.h"
#include "tasks/taskfbc9.h"
#include "world/combat_settings.h"
#include "world/handle_and_transform.h"

namespace {

// One second of clock time: the whole seconds sit above the low 32 bits. A definition delay of
// 4.0f therefore appears as 4 * kUnit in the stamps checked below.
constexpr GameTime kUnit = GameTime{1} << 32;

// The tracked record: a subject at a place, valid unless the test says otherwise.
class TrackedRecord : public KnowledgeEntryBase {
public:
    // Only the position comes from the test; everything else in the output keeps what Init gave
    // it, which is why Init runs first.
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        HandleAndTransform::Init(out);
        out->transform.position = at;
        return out;
    }
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override { return &(*out = subject); }
    // Resolved anew at each call, so assigning an empty handle to subject is enough to make the
    // target disappear for a running task.
    WorldEntity* GetSubjectEntity() const override { return subject.Resolve(); }
    bool IsValid() const override { return valid; }
    // Puts the target 6 ahead on z of a character standing at the origin. Many range cases below
    // count on this 6: it lies inside a band from 0 to 20 and counts as close when the band's low
    // end is 10.
    Vec4 at{0.0f, 0.0f, 6.0f, 1.0f};
    EntityHandle subject;
    bool valid = true;
};

// Replaces the choice of the primary entry by a plain pointer, so a test decides which record the
// character tracks without feeding the knowledge any observations.
class TrackedKnowledge : public ActorKnowledge {
public:
    TrackedKnowledge() : ActorKnowledge(kSingleEntryProfile) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return record; }
    // Not owned. Null stands for a character that tracks nothing, which the tasks must tell apart
    // from a record whose subject is gone.
    KnowledgeEntryBase* record = nullptr;
};

// Answers the character's virtual queries from plain fields, so a test sets the held item, motion
// or path distance without building whatever would produce them. The same class serves as the
// character under test, its target, its allies and the carriers.
class Fighter : public Character {
public:
    void* GetHeldItem() const override { return item; }
    bool IsBusy() const override { return busy; }
    // This and the next query copy the same field into the caller's buffer and return that buffer,
    // so a test sets one motion for both.
    Vec4* GetMotion(Vec4* out) const override { return &(*out = motion); }
    Vec4* GetMotionVector(Vec4* out) const override { return &(*out = motion); }
    CharacterLinkedObject* GetLinkedObject() const override { return linkedObject; }
    float NavigationDistance(const Vec4& /*point*/) const override { return navDistance; }
    // Not owned. Tests point it at a local item, and the fixture's characters outlive that local,
    // so the pointer has to be set back to null before the test body ends.
    HeldItem* item = nullptr;
    bool busy = false;
    Vec4 motion{};
    CharacterLinkedObject* linkedObject = nullptr;
    // Starts as "no path", so an anchor counts as out of reach until a test gives a distance.
    float navDistance = kNoNavDistance;
};

// A character of the given class tracking a live subject through its primary record, on a
// manual clock, with the slot-5 component and an empty coordinator of its own.
template <typename Self>
class CombatFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed seed makes the random draws, such as the order of glances, the same in every
        // run.
        SeedRandom(3);
        PlacementTable::ResetRecords();
        // Times that a task sums up per update grow by this frame time and not by the clock's
        // step. One Step moves the clock a whole unit, yet closeTime rises by only 0.1.
        SetFrameDeltaTime(0.1f);
        // Starts far from zero, so that a test can place a stamp as much as 1000 units in the past
        // and still have a positive time.
        clock.now = 10000 * kUnit;
        character.clock = &clock;
        subject.clock = &clock;
        character.componentTable = CharacterComponentTable::Create();
        slot5 = CharacterComponent5::Create(&character);
        // The table serves the task, while the fixture's own pointer lets a test read from
        // lastActionIndex which action was started.
        ComponentTable::Set(character.componentTable, 5, slot5);
        knowledge.record = &record;
        knowledge.Flags |= ActorKnowledge::kFlagA;
        character.knowledge = &knowledge;
        record.subject = subject.GetHandle();
        // The target's place exists twice, in the record and in the subject's transform. A test
        // that moves the target for readers of both has to set both.
        subject.transform.position = record.at;
        // The registry is given the address of a fixture member, so TearDown must clear it before
        // the coordinator is destroyed.
        coordinatorIndex = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
        ASSERT_GE(coordinatorIndex, 0);
        character.coordinatorIndex = coordinatorIndex;
        // The character is a member from the start. Tests that give a role to another character
        // add that one to the members first.
        ASSERT_TRUE(MemberSet::Add(&coordinator.members, character.GetHandle()));
    }
    // Clears the controller first, while the knowledge, the coordinator and the placement records
    // are still in place, because clearing runs the end of a live task and that end gives back
    // roles, links and styles.
    void TearDown() override {
        TaskControllerBase::Clear(character.taskController);
        // The reference is emptied before its name is unregistered. Both steps run whether or not
        // the test called Define.
        NamedRef::InitEmpty(&static_cast<TaskController*>(character.taskController)->definitionRef);
        NameRegistry::Unregister(kDefinitionName);
        // Members are destroyed in reverse order of declaration, so knowledge goes before
        // character. Dropping the pointer here keeps the character from holding a dead address in
        // its destructor.
        character.knowledge = nullptr;
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        PlacementTable::ResetRecords();
        // The session mode is shared by the whole program, and the threat-scan test changes it.
        SetSessionMode(0);
    }
    // Task and Params have to belong together: the controller creates the task from
    // Params::kTypeId, and the static_cast does not check the result. A refused push marks the
    // test as failed but does not stop it, so a caller that goes on to use the pointer should
    // assert it.
    template <typename Task, typename Params>
    Task* Start(const Params& params) {
        EXPECT_TRUE(
            TaskControllerBase::Push(character.taskController, 2, Params::kTypeId, &params, sizeof(params)));
        return static_cast<Task*>(TaskControllerBase::GetCurrentState(character.taskController));
    }
    // One update of the task itself: a task that ends stays readable until the test clears
    // the controller.
    void Step(TaskNode* task, GameTime advance = kUnit) {
        // The clock moves before the update, so a stamp the task takes from the current time
        // equals clock.now once Step has returned.
        clock.now += advance;
        task->Update();
    }
    // The character's definition from now on.
    void Define() {
        // Registers the address of the fixture's member and not a copy, so a later change to a
        // field reaches a running task without another Define. One test relies on this when it
        // sets actionDelay halfway through.
        NameRegistry::Register(kDefinitionName, &definition);
        NamedRef::Init(&static_cast<TaskController*>(character.taskController)->definitionRef,
                       kDefinitionName, 0x89c3b07b545891f);
    }
    // Adds a placement record of the given mode, makes it the character's indexed record and
    // returns it writable, so that a test can change the mode, range or id under a running task.
    // Each call adds another record and points the character at the new one.
    PlacementRecord* Indexed(int32_t mode) {
        PlacementRecord placement{};
        placement.mode = mode;
        character.indexedRecordIndex = PlacementTable::AddRecord(placement);
        return const_cast<PlacementRecord*>(PlacementTable::GetRecord(character.indexedRecordIndex));
    }

    // Declared before the characters, which hold its address, so it is destroyed after them.
    EntityClock clock{};
    Self character;
    Fighter subject;
    CharacterComponent5* slot5 = nullptr;
    TrackedKnowledge knowledge;
    TrackedRecord record;
    ActorCoordinator coordinator;
    int32_t coordinatorIndex = -1;
    CharacterDefinition definition{};
    static constexpr uint64_t kDefinitionName = 0x5ca7000000000088;
};

using TrackedTaskTest = CombatFixture<Fighter>;

// ---- the tracked-target base ----

TEST_F(TrackedTaskTest, TheBaseKeepsTheBodyLinkedAndEndsWhenTheRecordOrItsSubjectGoes) {
    Task3BE0Params params;
    auto* task = Start<Task3BE0>(params);
    ASSERT_NE(task, nullptr);
    Step(task);
    EXPECT_EQ(character.body.linkedEntity, subject.GetHandle());
    EXPECT_EQ(task->runner.GetCurrent(), nullptr) << "the base starts no runner";

    PlacementRecord* indexed = Indexed(0);
    // Both modes take the link away but leave the task running; mode 4, tried next, lets the
    // following update put the link back.
    for (const int32_t mode : {0, 3}) {
        indexed->mode = mode;
        // Linked by hand in each round. Without this the second round would start unlinked from
        // the first and prove nothing.
        character.body.linkedEntity = subject.GetHandle();
        Step(task);
        EXPECT_EQ(character.body.linkedEntity, EntityHandle{}) << "mode " << mode;
        EXPECT_EQ(TaskNode::GetStatus(task), kTaskRunning) << "mode " << mode;
    }
    indexed->mode = 4;
    Step(task);
    EXPECT_EQ(character.body.linkedEntity, subject.GetHandle());

    // The record itself stays and only its subject no longer resolves. This ends the task with
    // kNoSubject, whereas a missing record gives kNoTrackedRecord.
    record.subject = EntityHandle{};
    Step(task);
    EXPECT_EQ(TaskNode::GetStatus(task), kTaskFinished);
    EXPECT_EQ(task->resultId, Task3BE0::kNoSubject);
    TaskControllerBase::Clear(character.taskController);
    EXPECT_EQ(character.body.linkedEntity, EntityHandle{}) << "the end removes the link";

    // The subject is restored first, so that the missing record alone explains the next result.
    record.subject = subject.GetHandle();
    knowledge.record = nullptr;
    task = Start<Task3BE0>(params);
    Step(task);
    EXPECT_EQ(task->resultId, Task3BE0::kNoTrackedRecord);

    // A node whose owner is gone waits.
    Task3BE0 orphan(&params);
    // The node was built on the stack and not pushed, so its owner is unset and its status has to
    // be set to running by hand.
    orphan.status = kTaskRunning;
    orphan.Update();
    EXPECT_EQ(TaskNode::GetStatus(&orphan), kTaskRunning);
}

// ---- the attack-slot task ----

TEST_F(TrackedTaskTest, TheAttackStepIsAlwaysRefusedAndGivesTheAttackerRoleBack) {
    // The role and a changed agent mode are set up beforehand, so that the checks after the push
    // can show that the task's end undid both.
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator, &character, TaskAEAA::kAttackerRole, 0));
    Character::SetNavAgentMode(&character, Character::kDefaultNavAgentMode + 1);
    const uint32_t refusedBefore = CombatSettings::Get()->refusedSlotRequests;
    TaskAEAAParams params;
    TaskAEAAParams::Init(&params);
    // The push still succeeds: the task is accepted, refuses in its start and runs its end, all
    // within this call. No Step is needed before the checks.
    EXPECT_TRUE(TaskControllerBase::Push(character.taskController, 2, TaskAEAAParams::kTypeId, &params,
                                         sizeof(params)));
    EXPECT_EQ(CombatSettings::Get()->refusedSlotRequests, refusedBefore + 1);
    EXPECT_FALSE(ActorCoordinator::HasRole(&coordinator, &character, TaskAEAA::kAttackerRole))
        << "the end, run at once, drops the role";
    EXPECT_EQ(character.navAgentMode, Character::kDefaultNavAgentMode) << "and resets the agent mode";

    // The slot query on an ended node leaves the outputs as they were.
    TaskAEAA node(&params);
    TaskNode::Finish(&node, TaskAEAA::kSlotRefused);
    // The 7 here and the y of 2 in the location are markers. A query that wrote its outputs before
    // finding the node ended would change them.
    int32_t index = 7;
    LocationRef location = LocationRef::At(Vec4{1.0f, 2.0f, 3.0f, 1.0f});
    EXPECT_FALSE(node.GetAttackSlot(&location, &index));
    EXPECT_EQ(index, 7);
    EXPECT_EQ(LocationRef::GetPosition(location).y, 2.0f);

    // A record that keeps the role leaves it with the coordinator.
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator, &character, TaskAEAA::kAttackerRole, 0));
    // With the record as Init left it, the role was dropped above. Clearing this field is the only
    // difference in the second push.
    params.releaseRole = 0;
    TaskControllerBase::Push(character.taskController, 2, TaskAEAAParams::kTypeId, &params, sizeof(params));
    EXPECT_TRUE(ActorCoordinator::HasRole(&coordinator, &character, TaskAEAA::kAttackerRole));
}

// The query answers from slotIndex and slotLocation as long as the status is running. Each output
// may be null by itself and is then skipped, as the two calls show.
TEST_F(TrackedTaskTest, ARunningAttackStepReportsItsSlot) {
    TaskAEAAParams params;
    TaskAEAA node(&params);
    node.status = kTaskRunning;
    node.slotIndex = 4;
    node.slotLocation = LocationRef::At(Vec4{5.0f, 0.0f, 6.0f, 1.0f});
    int32_t index = -1;
    EXPECT_TRUE(node.GetAttackSlot(nullptr, &index));
    EXPECT_EQ(index, 4);
    LocationRef location;
    EXPECT_TRUE(node.GetAttackSlot(&location, nullptr));
    EXPECT_EQ(LocationRef::GetPosition(location).z, 6.0f);
}

// ---- the combat positioning task ----

class PositioningTest : public CombatFixture<Fighter> {
protected:
    // Adds a combat record whose range A runs from 0 to 20 and an active order 3 ahead of the
    // character. In this state a plain step finds the character out of place and pushes a walk.
    void SetUp() override {
        CombatFixture::SetUp();
        combatRecord.mode = 2;
        // A low end of 0 keeps the target from counting as close. Tests raise it to 10 to make the
        // target, which is 6 away, close.
        combatRecord.rangeA = CombatRange{1, 0.0f, 20.0f};
        character.combat.combatRecord = &combatRecord;
        character.combat.order.active = 1;
        character.combat.order.location = LocationRef::At(Vec4{0.0f, 0.0f, 3.0f, 1.0f});
        // A static switch that all positioning tasks share, so it is set back both before and
        // after a test.
        TaskFBC9::HoldByMoveTo = 0;
    }
    void TearDown() override {
        TaskFBC9::HoldByMoveTo = 0;
        CombatFixture::TearDown();
    }
    // The start runs inside the push, so whatever it reads, such as the reaction stamp or the
    // definition's delays, must be in place before this call.
    TaskFBC9* StartPositioning() {
        TaskFBC9Params params;
        TaskFBC9Params::Init(&params);
        return Start<TaskFBC9>(params);
    }
    const TaskNode* Sub(const TaskFBC9* task) const { return task->subTask; }

    CombatRecord combatRecord;
};

// The type starts as an unrelated 5 to show that Init overwrites what the record held. Init
// returns the record it was given, which allows the chained read.
TEST(TaskFBC9Record, InitKeepsTheTasksOwnTypeUnlessAnotherIsGiven) {
    TaskFBC9Params params;
    params.type = 5;
    EXPECT_EQ(TaskFBC9Params::Init(&params)->type, TaskFBC9Params::kTypeId);
    EXPECT_EQ(TaskFBC9Params::Init(&params, 0x77)->type, 0x77u);
}

TEST_F(PositioningTest, AnItemThatAsksForTheItemActionKeepsOneRunningAndNoMovement) {
    HeldItemDefinition itemDefinition{};
    // The task looks at the definition's bit again at each update. Setting it starts the item
    // action, and clearing it later ends the action without any message to the task.
    itemDefinition.flagWord = TaskFBC9::kItemActionBit;
    HeldItem item{};
    item.definition = &itemDefinition;
    item.holder = character.GetHandle();
    character.item = &item;
    TaskFBC9* task = StartPositioning();
    ASSERT_NE(task, nullptr);
    Step(task);
    ASSERT_NE(Sub(task), nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(Sub(task), Task8888::StaticType()));
    // The sub-task's address is remembered, because a second push would put another node in its
    // place.
    const TaskNode* first = Sub(task);
    Step(task);
    Step(task);
    EXPECT_EQ(Sub(task), first) << "kept, not pushed again, and no movement replaced it";

    itemDefinition.flagWord = 0;  // the item no longer asks: the action ends
    Step(task);
    // Once the action has ended, a movement may take its place in the same update, so only the
    // type is ruled out and not the presence of a sub-task.
    EXPECT_FALSE(Sub(task) != nullptr && TaskNode::IsOfType(Sub(task), Task8888::StaticType()));
    character.item = nullptr;
}

TEST_F(PositioningTest, CloseTimeRisesToItsCapAndFallsTwiceAsFastToZero) {
    combatRecord.rangeA.low = 10.0f;  // the target, 6 away, is within close range
    TaskFBC9* task = StartPositioning();
    ASSERT_NE(task, nullptr);
    Step(task);
    // One update adds one frame time, which is 0.1.
    EXPECT_FLOAT_EQ(task->closeTime, 0.1f);
    // Together with the first step this would make 2.1 without a cap, so the exact value of
    // CloseCap shows that the rise stops there.
    for (int32_t i = 0; i < 20; ++i) Step(task);
    EXPECT_FLOAT_EQ(task->closeTime, TaskFBC9::CloseCap);

    combatRecord.rangeA.low = 0.0f;
    Step(task);
    // The fall is 0.2 for each update, twice the rise of 0.1 for the same frame time.
    EXPECT_NEAR(task->closeTime, TaskFBC9::CloseCap - 0.2f, 1e-6f);
    // Ten more updates can take off another 2.0, and the value stops at exactly zero instead of
    // going negative.
    for (int32_t i = 0; i < 10; ++i) Step(task);
    EXPECT_EQ(task->closeTime, 0.0f);

    // A target whose item bears the flag never counts as close.
    HeldItemDefinition flagged{};
    flagged.flagWord = TaskFBC9::kTargetItemBit;
    HeldItem item{};
    item.definition = &flagged;
    subject.item = &item;
    // The low end is back at 10, so by distance alone the target would be close again. Only the
    // flag on its item keeps the time at zero.
    combatRecord.rangeA.low = 10.0f;
    Step(task);
    EXPECT_EQ(task->closeTime, 0.0f);
    subject.item = nullptr;
}

TEST_F(PositioningTest, AnInactiveOrderDoesNothingAfterTheItemStep) {
    character.combat.order.active = 0;
    // Makes the target close, so that closeTime would rise if the update went past the item step.
    combatRecord.rangeA.low = 10.0f;
    TaskFBC9* task = StartPositioning();
    ASSERT_NE(task, nullptr);
    // The profile's count is static and keeps its value from earlier tests, so the checks compare
    // against this starting value.
    const uint32_t profiled = TaskFBC9::GetUpdateProfile()->count;
    Step(task);
    Step(task);
    EXPECT_EQ(TaskFBC9::GetUpdateProfile()->count, profiled) << "no update work was profiled";
    character.combat.order.active = 1;
    Step(task);
    EXPECT_EQ(TaskFBC9::GetUpdateProfile()->count, profiled + 1);
    character.combat.order.active = 0;
    // The one active update has left its marks on the task. A fresh task is needed to see that
    // closeTime and groupStateHash stay at their initial zeros under an inactive order.
    TaskControllerBase::Clear(character.taskController);
    task = StartPositioning();
    ASSERT_NE(task, nullptr);
    Step(task);
    Step(task);
    EXPECT_EQ(Sub(task), nullptr);
    EXPECT_EQ(task->closeTime, 0.0f);
    EXPECT_EQ(task->groupStateHash, 0u);
    EXPECT_EQ(TaskNode::GetStatus(task), kTaskRunning);
}

TEST_F(PositioningTest, TheOrderChoosesTheMovementAndAHoldReplacesARunningWalkBySteering) {
    TaskFBC9* task = StartPositioning();
    ASSERT_NE(task, nullptr);
    Step(task);
    ASSERT_NE(Sub(task), nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(Sub(task), MoveToTask::StaticType())) << "out of place: a walk";
    EXPECT_EQ(LocationRef::GetPosition(static_cast<const MoveToTask*>(Sub(task))->params.destination).z,
              3.0f);

    // Only the order changes, while the walk from the first step is still running; the hold has to
    // replace it.
    character.combat.order.hold = 1;
    Step(task);
    ASSERT_NE(Sub(task), nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(Sub(task), Task78BB::StaticType()))
        << "a hold without walking steers along the reference direction";
    // A steering task takes a direction and not a place, so its targetPosition holds the reference
    // direction while nothing has turned it.
    EXPECT_EQ(static_cast<const Task78BB*>(Sub(task))->params.targetPosition.z, task->referenceDirection.z);

    // Flipping the switch while the steering runs makes the next update replace it by a walk.
    TaskFBC9::HoldByMoveTo = 1;
    Step(task);
    ASSERT_NE(Sub(task), nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(Sub(task), MoveToTask::StaticType()));
    EXPECT_EQ(static_cast<const MoveToTask*>(Sub(task))->params.useArrivalRadius, 1);
    // The wish for a movement is cleared once the walk is pushed. If it stayed set, the next
    // update would ask for the walk again.
    EXPECT_EQ(task->flags & TaskFBC9::kMoveWanted, 0) << "a walked hold is pushed once";
}

// A steered hold turns its steering from the reference direction toward the strafe anchor at
// the order's rate (degrees a second); a negative rate aims at the anchor at once, a rate
// below the minimum leaves the steering alone, and a walked hold takes the rate as its radius.
TEST_F(PositioningTest, AHoldStrafesTowardItsAnchorAtTheOrdersRate) {
    character.combat.order.hold = 1;
    character.combat.order.strafeAnchor = LocationRef::At(Vec4{5.0f, 0.0f, 0.0f, 1.0f});
    TaskFBC9* task = StartPositioning();
    ASSERT_NE(task, nullptr);
    Step(task);
    ASSERT_NE(Sub(task), nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(Sub(task), Task78BB::StaticType()));
    const auto* steer = static_cast<const Task78BB*>(Sub(task));
    const uint32_t strafes = TaskFBC9::GetStrafeProfile()->count;
    // One frame of turning at 90 degrees a second: 0.1 * 90 is 9 degrees. The first case therefore
    // expects about 0.156 in x and 0.988 in z, a small turn from +z toward the anchor on +x.
    const float limit = 0.1f * 90.0f * TaskFBC9::DegToRad;
    // The cases run in order on one steering task, so each starts from the direction the one
    // before it left. The anchor at (5, 0, 0), seen from the origin, gives the unit direction (1,
    // 0, 0), and the last two rows expect that this stays unchanged.
    const struct Case {
        float rate;
        Vec4 target;
    } cases[] = {
        {90.0f, Vec4{std::sin(limit), 0.0f, std::cos(limit), 0.0f}},
        {-90.0f, Vec4{1.0f, 0.0f, 0.0f, 0.0f}},
        {0.5f, Vec4{1.0f, 0.0f, 0.0f, 0.0f}},  // left as the last case set it
        {1.0f, Vec4{1.0f, 0.0f, 0.0f, 0.0f}},  // the least rate itself does not strafe
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.rate);
        // For a steered hold this field is a turning rate, in spite of its name. It becomes a
        // radius only when the hold is walked, as in the last part of the test.
        character.combat.order.holdRadius = k.rate;
        Step(task);
        // The steering is edited in place and not pushed again, which is also what keeps the steer
        // pointer usable from one round to the next.
        ASSERT_EQ(Sub(task), steer);
        EXPECT_NEAR(steer->params.targetPosition.x, k.target.x, 1e-4f);
        EXPECT_NEAR(steer->params.targetPosition.z, k.target.z, 1e-4f);
    }
    // Only the rates 90 and -90 count. The rates 0.5 and 1.0 lie below and at the minimum, and
    // neither starts the strafe work.
    EXPECT_EQ(TaskFBC9::GetStrafeProfile()->count, strafes + 2) << "the two strafing steps were profiled";
    EXPECT_EQ(task->referenceDirection.z, 1.0f) << "the reference direction never turns";

    TaskFBC9::HoldByMoveTo = 1;
    character.combat.order.holdRadius = 2.5f;
    Step(task);
    ASSERT_NE(Sub(task), nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(Sub(task), MoveToTask::StaticType()));
    // Changed while the walk is running: the walk takes the new radius without being replaced for
    // it.
    character.combat.order.holdRadius = 1.5f;
    Step(task);
    EXPECT_EQ(static_cast<const MoveToTask*>(Sub(task))->params.arrivalRadius, 1.5f);
}

// With the approach switch on, a variant-E character guarding a zone walks to where its way
// toward the tracked position leaves the zone, instead of the order's place.
class ApproachPointTest : public CombatFixture<CharacterVariantE> {
protected:
    // Repeats the positioning set-up for the variant-E class and adds what the approach needs: a
    // required entry, a zone anchor, a switch in the character's keyed store, a record that
    // reports a position, and walkable ground.
    void SetUp() override {
        CombatFixture::SetUp();
        combatRecord.mode = 2;
        combatRecord.rangeA = CombatRange{1, 0.0f, 20.0f};
        character.combat.combatRecord = &combatRecord;
        character.combat.order.active = 1;
        character.combat.order.location = LocationRef::At(Vec4{0.0f, 0.0f, 3.0f, 1.0f});
        character.requiredEntry = &entry;
        character.scriptId = 0x5e01;
        anchor.scriptId = 0xa11;
        // The anchor is found through script data: the character's variable holds the key 0xa11
        // and the anchor entity carries the same script id. If the two differ, there is no zone to
        // leave.
        EntityVariables::Set(character.scriptId, CharacterVariantE::kZoneAnchorVariable,
                             TypedValue::MakeKey(0xa11));
        SortedKeyInsertResult inserted;
        const uint64_t approachKey = CharacterVariantE::kApproachEnabledKey;
        // This is the character's own permission to approach. The static UseApproachPoint is a
        // second switch, and the test turns that one on and off.
        LockedKeyVector::InsertOrAssign(character.GetKeyedStore(), &inserted, &approachKey,
                                        TypedValue::MakeBool(true));
        positioned.subject = subject.GetHandle();
        // Takes the place of the base fixture's record. It starts at the same default place, 6
        // ahead, where the subject already stands.
        knowledge.record = &positioned;
        NavigationService::Reset();
        // The area reaches 20 to each side of the origin, so it covers the anchor, the order's
        // place, the zone's edge and the target.
        NavigationService::AddWalkableArea(Vec4{-20.0f, -1.0f, -20.0f, 0.0f}, Vec4{20.0f, 1.0f, 20.0f, 0.0f});
    }
    void TearDown() override {
        // The approach switch, the script variables and the navigation data are shared statics
        // that the base TearDown does not reset.
        TaskFBC9::UseApproachPoint = 0;
        EntityVariables::Reset();
        NavigationService::Reset();
        NavMesh::Reset();
        CombatFixture::TearDown();
    }
    // The engagement reads only a record that reports a position.
    class PositionedRecord : public TrackedRecord {
    public:
        bool HasPosition() const override { return true; }
    };
    CombatRecord combatRecord;
    VariantRequiredEntry entry;
    PositionedRecord positioned;
    WorldEntity anchor;  // at the character's own place
};

TEST_F(ApproachPointTest, TheSwitchSendsAVariantEToItsApproachPoint) {
    // The zone's edge lies its radius plus 1 from the anchor; the target stands 6 away.
    const struct Case {
        uint8_t useApproach;
        float zoneRadius;
        // The z where the walk should end. With radius 3 the edge lies at 3 + 1 = 4, before the
        // target at 6, so the walk goes to 4. With radius 6 the edge would lie at 7, beyond the
        // target, so the way does not leave the zone and the order's place at 3 is used, as it is
        // with the switch off.
        float walkZ;
    } cases[] = {{0, 3.0f, 3.0f}, {1, 3.0f, 4.0f}, {1, 6.0f, 3.0f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.useApproach) << " " << k.zoneRadius);
        TaskFBC9::UseApproachPoint = k.useApproach;
        // Set before the push in each round, so that the new task finds the radius of its own row.
        EntityVariables::Set(character.scriptId, CharacterVariantE::kZoneRadiusVariable,
                             TypedValue::MakeFloat(k.zoneRadius));
        TaskFBC9Params params;
        TaskFBC9Params::Init(&params);
        TaskFBC9* task = Start<TaskFBC9>(params);
        ASSERT_NE(task, nullptr);
        Step(task);
        ASSERT_NE(task->subTask, nullptr);
        ASSERT_TRUE(TaskNode::IsOfType(task->subTask, MoveToTask::StaticType()));
        EXPECT_NEAR(
            LocationRef::GetPosition(static_cast<const MoveToTask*>(task->subTask)->params.destination).z,
            k.walkZ, 1e-4f);
        TaskControllerBase::Clear(character.taskController);
    }
}

TEST_F(PositioningTest, AGlanceListOfLiveEntriesGivesOneGlanceEachBeforeItIsRefilled) {
    Fighter others[2];
    for (Fighter& other : others) ASSERT_TRUE(MemberSet::Add(&coordinator.members, other.GetHandle()));
    TaskFBC9* task = StartPositioning();
    ASSERT_NE(task, nullptr);
    // The group watch is switched on by hand here. How it starts and ends is tested with
    // UpdateWatchGroup further down.
    task->watchGroup = 1;
    TaskFBC9::View view;
    view.character = &character;
    view.coordinator = &coordinator;
    view.subject = &subject;
    // One filling of the list gives three glances. The first call fills it and draws one, leaving
    // 2; the next two leave 1 and 0; the fourth finds the list empty, refills it and leaves 2
    // again.
    for (const uint32_t left : {2u, 1u, 0u, 2u}) {
        // A glance needs a time later than nextGlanceTime. One tick past it is enough, while the
        // due time itself, tried after this loop, gives no glance.
        view.now = task->nextGlanceTime + 1;
        task->UpdateGlance(view);
        EXPECT_EQ(task->glanceCount, left);
    }
    const GameTime due = task->nextGlanceTime;
    view.now = due;
    task->UpdateGlance(view);
    EXPECT_EQ(task->glanceCount, 2u) << "no glance before its time";
    // Each draw leaves the entries not yet glanced at: live, distinct, and without the drawn one.
    for (int32_t draw = 0; draw < 6; ++draw) {
        if (task->glanceCount == 0) {
            view.now = task->nextGlanceTime + 1;
            task->UpdateGlance(view);  // refills and draws
        }
        for (uint32_t i = 0; i < task->glanceCount; ++i) {
            EXPECT_NE(task->glanceList[i].Resolve(), nullptr) << "entry " << i;
            // Comparing all pairs catches a removal that leaves the drawn entry behind or copies
            // another one twice.
            for (uint32_t j = i + 1; j < task->glanceCount; ++j)
                EXPECT_NE(task->glanceList[i], task->glanceList[j]);
        }
        view.now = task->nextGlanceTime + 1;
        task->UpdateGlance(view);
    }
    // The task's own step glances once one is due.
    task->nextGlanceTime = 0;
    Step(task);
    EXPECT_NE(task->nextGlanceTime, 0) << "the step glanced and set the next time";
}

// The usable-item flag: an item without a use record, or with one of another kind than 17
// or 20; no item is never usable.
TEST_F(PositioningTest, AnItemIsUsableUnlessItsUseRecordIsOfKind17Or20) {
    HeldItem item{};
    const struct Case {
        bool held;
        // A kind of -1 means an item without a use record. In the first row nothing is held, so
        // the kind plays no part there.
        int32_t useKind;
        bool usable;
    } cases[] = {{false, -1, false}, {true, -1, true}, {true, 5, true}, {true, 17, false}, {true, 20, false}};
    TaskFBC9* task = StartPositioning();
    ASSERT_NE(task, nullptr);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.useKind);
        // The item is changed in place under one running task, so the flag has to be worked out
        // again at each update, in both directions.
        item.useRecordKind = k.useKind;
        character.item = k.held ? &item : nullptr;
        Step(task);
        EXPECT_EQ((task->flags & TaskFBC9::kHasUsableItem) != 0, k.usable);
    }
    character.item = nullptr;
}

// The pushed walk faces the target in the character's frame, and only once in range.
TEST_F(PositioningTest, TheWalkFacesTheTargetInTheCharactersFrameOnceInRange) {
    // Standing away from the origin and facing +x makes the character's frame differ from the
    // world's in both place and direction, so a missed shift or a missed rotation shows in the
    // checks.
    character.transform.position = Vec4{2.0f, 0.0f, 1.0f, 1.0f};
    Quat::FromDirection(&character.transform.rotation, Vec4{1.0f, 0.0f, 0.0f, 0.0f},
                        Vec4{0.0f, 1.0f, 0.0f, 0.0f}, Quat::kAboutUp);
    RangeRecord range;
    Indexed(1)->range = &range;
    // The combat position (0, 0, 3) lies about 2.83 from the character. A hold distance of 0.5
    // therefore puts it out of range and one of 50 within range.
    for (const float holdDistance : {0.5f, 50.0f}) {
        SCOPED_TRACE(holdDistance);
        range.holdDistance = holdDistance;
        TaskFBC9* task = StartPositioning();
        ASSERT_NE(task, nullptr);
        Step(task);
        ASSERT_NE(Sub(task), nullptr);
        ASSERT_TRUE(TaskNode::IsOfType(Sub(task), MoveToTask::StaticType()));
        const auto* walk = static_cast<const MoveToTask*>(Sub(task));
        // The offset to the target is (-2, 0, 5) in the world and (-5, 0, -2) in a frame that
        // faces +x. A point left in world axes would fail both checks.
        const Vec4 local =
            Transform::InverseRotate(&character.transform, record.at - character.transform.position);
        EXPECT_NEAR(walk->params.facingPoint.x, local.x, 1e-4f);
        EXPECT_NEAR(walk->params.facingPoint.z, local.z, 1e-4f);
        // The facing point is filled in either way, and inRange decides only whether the walk is
        // told to use it.
        EXPECT_EQ(walk->params.hasFacingPoint, task->inRange);
        EXPECT_EQ(task->inRange, holdDistance > 10.0f ? 1 : 0);
        TaskControllerBase::Clear(character.taskController);
    }
}

// The close action asks for group state 0, which the group-state choice never gives: a target
// that stays close never gets the close action.
TEST_F(PositioningTest, TheCloseActionWaitsForAGroupStateTheChoiceNeverGives) {
    definition.allowsActions = 1;
    Define();
    // An old stamp keeps the wait since the last action from being the reason that nothing
    // happens.
    character.combat.lastActionStamp = clock.now - 1000 * kUnit;
    combatRecord.rangeA.low = 10.0f;
    TaskFBC9* task = StartPositioning();
    ASSERT_NE(task, nullptr);
    // The close time and the next action time are put where they no longer hold the action back,
    // which leaves the group state to decide.
    task->closeTime = TaskFBC9::CloseActionTime;
    task->nextActionTime = 0;
    Step(task);
    EXPECT_NE(task->groupStateHash, 0u);
    EXPECT_EQ(slot5->lastActionIndex, -1);
}

// A type-4 character with a kind-20 item in one of the two fixed-facing records keeps the walk
// without a facing point; the type alone or the item alone does not.
TEST_F(PositioningTest, TheFixedFacingRecordsStopTheFacingOfTypeFourWithAKind20Item) {
    CharacterTypeRecord type;
    type.typeCode = 4;
    ItemCategoryRecord category{};
    category.kind = 20;
    HeldItemDefinition definitionOfItem{};
    definitionOfItem.categoryRecord = &category;
    HeldItem item{};
    item.definition = &definitionOfItem;
    // The target stands to the character's side, so facing it would need a turn and is not already
    // given by the walk ahead.
    record.at = Vec4{6.0f, 0.0f, 0.0f, 1.0f};
    subject.transform.position = record.at;
    const struct Case {
        const char* name;
        bool typed;
        bool held;
        bool faces;
    } cases[] = {{"type and item", true, true, false},
                 {"type alone", true, false, true},
                 {"item alone", false, true, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        character.typeRef.typeRecord = k.typed ? &type : nullptr;
        character.item = k.held ? &item : nullptr;
        // All rows stand in the same fixed-facing record, so only the type and the item differ
        // between them.
        Indexed(1)->id = TaskFBC9::kFixedFaceRecordA;
        TaskFBC9* task = StartPositioning();
        ASSERT_NE(task, nullptr);
        Step(task);
        ASSERT_NE(Sub(task), nullptr);
        auto* walk = static_cast<MoveToTask*>(task->subTask);
        // The point is removed by hand and the next update shows whether the task gives it back.
        // GetFacingPoint returns whether a point is set.
        walk->ClearFacingPoint();
        Step(task);
        Vec4 facing{};
        EXPECT_EQ(walk->GetFacingPoint(&facing), k.faces);
        TaskControllerBase::Clear(character.taskController);
    }
    character.typeRef.typeRecord = nullptr;
    character.item = nullptr;
}

TEST_F(PositioningTest, AReactionWithinTheWindowAllowsTheFirstCloseActionAtOnce) {
    definition.actionDelay = 4.0f;
    definition.evadeDelay = 2.0f;
    Define();
    // A reaction 149 units ago still falls within the window, so the first action may come at
    // once. One 151 units ago does not, and the action waits for the actionDelay of 4.0f.
    const struct Case {
        GameTime sinceReaction;
        GameTime actionAfter;
    } cases[] = {
        {149 * kUnit, 0},
        {151 * kUnit, 4 * kUnit},
    };
    for (const Case& k : cases) {
        character.combat.reactionStamp = clock.now - k.sinceReaction;
        TaskFBC9* task = StartPositioning();
        ASSERT_NE(task, nullptr);
        // The start alone sets these three times, so they are checked without any Step. The evade
        // delay of 2.0f applies in both rows, whatever the reaction stamp says.
        EXPECT_EQ(task->nextActionTime, clock.now + k.actionAfter);
        EXPECT_EQ(task->nextEvadeTime, clock.now + 2 * kUnit);
        EXPECT_EQ(task->lastHoldActionTime, NeverStamp);
    }
}

TEST_F(PositioningTest, AFastTargetWithAnEvasionItemIsEvadedByItsDirection) {
    definition.allowsEvades = 1;
    Define();
    HeldItemDefinition weapon{};
    // The target's item and its motion are both needed: this class makes the item one that is
    // evaded, and the speed decides when.
    weapon.itemClass = 16;
    HeldItem item{};
    item.definition = &weapon;
    subject.item = &item;
    TaskFBC9* task = StartPositioning();
    ASSERT_NE(task, nullptr);
    // The character stands at the origin and faces +z. The chosen index follows the target's
    // motion: -z gives 1, +z gives 0, +x gives 2 and -x gives 3.
    const struct Case {
        Vec4 motion;
        int32_t direction;
    } cases[] = {
        {Vec4{0.0f, 0.0f, -3.0f, 0.0f}, 1},
        {Vec4{0.0f, 0.0f, 3.0f, 0.0f}, 0},
        {Vec4{3.0f, 0.0f, 0.0f, 0.0f}, 2},
        {Vec4{-3.0f, 0.0f, 0.0f, 0.0f}, 3},
    };
    for (const Case& k : cases) {
        subject.motion = k.motion;
        // -1 means that no action was started. It is set again in each round, so that an index
        // left from the round before cannot pass for a new evade.
        slot5->lastActionIndex = -1;
        // An evade sets the time of the next one, so the wait has to be opened again for each row.
        task->nextEvadeTime = 0;
        Step(task);
        EXPECT_EQ(slot5->lastActionIndex, k.direction) << k.motion.x << " " << k.motion.z;
    }
    subject.motion = Vec4{0.0f, 0.0f, -0.5f, 0.0f};  // too slow to evade
    slot5->lastActionIndex = -1;
    Step(task);
    EXPECT_EQ(slot5->lastActionIndex, -1);

    // A character with a usable item of its own takes no action step at all.
    HeldItem own{};
    character.item = &own;
    // This is the motion that was evaded in the first row, and the evade time is open again, so
    // the character's own item is what stops it.
    subject.motion = Vec4{0.0f, 0.0f, -3.0f, 0.0f};
    slot5->lastActionIndex = -1;
    task->nextEvadeTime = 0;
    Step(task);
    EXPECT_EQ(slot5->lastActionIndex, -1);
    character.item = nullptr;
    subject.item = nullptr;
}

TEST_F(PositioningTest, InPlaceAndInBandTheCharacterHoldsAndActsAtItsInterval) {
    // Half a unit from the character, within the hold distance of 1 set below, so the character
    // counts as in place.
    character.combat.order.location = LocationRef::At(Vec4{0.0f, 0.0f, 0.5f, 1.0f});
    // This distance is what the band check uses: 6 lies between the ends 0 and 20 of range A. It
    // is set by hand, so moving the target alone would not change it.
    character.targetDistance = 6.0f;
    RangeRecord range;
    range.holdDistance = 1.0f;
    range.holdActionInterval = 0.0f;
    Indexed(1)->range = &range;
    TaskFBC9* task = StartPositioning();
    ASSERT_NE(task, nullptr);
    Step(task);
    EXPECT_EQ(Sub(task), nullptr) << "in place, facing the target, in band: nothing to do";
    EXPECT_EQ(task->inRange, 1) << "within the hold distance of the combat position";

    range.holdActionInterval = 1.0f;
    Locomotion::SetBlocked(&character, true);  // an unblocked character keeps its hold stamp fresh
    Step(task);
    EXPECT_EQ(Sub(task), nullptr) << "one second since the last hold is not more than the interval";
    // Two units have now passed since the last hold stamp. That is more than the interval of 1.0,
    // so the hold action is pushed.
    Step(task);
    ASSERT_NE(Sub(task), nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(Sub(task), TaskFC99::StaticType()));
    const auto* act = static_cast<const TaskFC99*>(Sub(task));
    EXPECT_EQ(act->params.actionKind, 0x8000);
    EXPECT_EQ(act->params.options, 0x11);
    // The action is aimed at the tracked record's place and not at the combat position.
    EXPECT_EQ(act->params.target.z, record.at.z);

    // Beyond the high end of 20, so the character leaves its hold although it still stands in
    // place.
    character.targetDistance = 30.0f;  // out of band: walk
    // With the stamp set to now, the coming step makes exactly one unit pass, which does not
    // exceed the interval. No hold action competes with the walk.
    task->lastHoldActionTime = clock.now;
    Step(task);
    ASSERT_NE(Sub(task), nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(Sub(task), MoveToTask::StaticType()));
}

TEST_F(PositioningTest, TheHoldIsMeasuredFromWhereTheCharacterStands) {
    // Away from the origin: the combat position's distance is taken from the character.
    const Vec4 shift{4.0f, 0.0f, 0.0f, 0.0f};
    character.transform.position = character.transform.position + shift;
    record.at = record.at + shift;
    subject.transform.position = record.at;
    // This lies 0.5 from the character but about 4.03 from the origin. A distance taken from the
    // origin would exceed the hold distance of 1 and push a walk.
    character.combat.order.location = LocationRef::At(Vec4{4.0f, 0.0f, 0.5f, 1.0f});
    character.targetDistance = 6.0f;
    RangeRecord range;
    range.holdDistance = 1.0f;
    Indexed(1)->range = &range;
    TaskFBC9* task = StartPositioning();
    ASSERT_NE(task, nullptr);
    Step(task);
    EXPECT_EQ(Sub(task), nullptr) << "half a metre from the combat position is in place";
    EXPECT_EQ(task->inRange, 1);
}

TEST_F(PositioningTest, TheRunningWalkTakesTheOrdersNewSettings) {
    TaskFBC9* task = StartPositioning();
    ASSERT_NE(task, nullptr);
    Step(task);
    ASSERT_NE(Sub(task), nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(Sub(task), MoveToTask::StaticType()));
    const auto* walk = static_cast<const MoveToTask*>(Sub(task));
    // Two settings change under the running walk. They have to reach its own parameters, since the
    // order is read by the positioning task and the walk is not pushed again.
    character.combat.order.settingA = 1;
    character.combat.order.moveMode = 2;
    Step(task);
    EXPECT_EQ(Sub(task), walk) << "kept";
    EXPECT_EQ(walk->params.settings.intSettingA, 1);
    EXPECT_EQ(walk->params.settings.moveMode, 2);
    EXPECT_FLOAT_EQ(walk->params.settings.floatSettingC, TaskFBC9::CloseCap);

    // A combat position that moved beyond the repath distance moves the walk's destination.
    character.combat.order.location = LocationRef::At(Vec4{4.0f, 0.0f, 3.0f, 1.0f});
    Step(task);
    LocationRef destination;
    walk->GetDestination(&destination);
    EXPECT_EQ(LocationRef::GetPosition(destination).x, 4.0f);
    // One that moved exactly the repath distance leaves it.
    character.combat.order.location = LocationRef::At(Vec4{6.0f, 0.0f, 3.0f, 1.0f});
    Step(task);
    walk->GetDestination(&destination);
    EXPECT_EQ(LocationRef::GetPosition(destination).x, 4.0f) << "exactly the repath distance away";
}

// Facing while a walk runs: the walk is given the point to face and the character turns toward
// the target smoothly, unless an anchor within reach leaves the facing to the walk.
TEST_F(PositioningTest, AWalkingCharacterTurnsTowardItsTargetUnlessKeptByANearAnchor) {
    // A target on +x asks for a turn of 90 degrees, large enough to tell a gradual turn from a
    // jump.
    record.at = Vec4{6.0f, 0.0f, 0.0f, 1.0f};  // to the character's side
    subject.transform.position = record.at;
    TaskFBC9* task = StartPositioning();
    ASSERT_NE(task, nullptr);
    Step(task);
    ASSERT_NE(Sub(task), nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(Sub(task), MoveToTask::StaticType()));
    auto* walk = static_cast<MoveToTask*>(task->subTask);
    // The first step pushed the walk. This one finds it running, and only then is the facing point
    // given to it.
    Step(task);
    Vec4 facing{};
    EXPECT_TRUE(walk->GetFacingPoint(&facing)) << "the walk faces the target";
    // For a turn about the vertical axis the quaternion's y is the sine of half the angle, hence
    // twice the arcsine.
    const float firstYaw = 2.0f * std::asin(character.transform.rotation.y);
    EXPECT_GT(firstYaw, 0.0f) << "turned toward +x";
    // The bound is half of the full quarter turn, that is 45 degrees, so a character that snapped
    // to its target would fail here.
    EXPECT_LT(firstYaw, 0.5f * 1.5707964f) << "a smooth turn starts slowly";
    for (int32_t i = 0; i < 200; ++i) Step(task);
    EXPECT_NEAR(2.0f * std::asin(character.transform.rotation.y), 1.5707964f, 0.02f) << "and ends facing it";

    // A busy character keeps its rotation.
    Transform::InitIdentity(&character.transform);
    character.busy = true;
    Step(task);
    EXPECT_EQ(character.transform.rotation.y, 0.0f);
    character.busy = false;

    // An anchor that the navigation reaches within the limit clears the walk's facing point;
    // one beyond it, or one the navigation cannot reach, does not.
    Character anchor;
    character.anchorEntity = anchor.GetHandle();
    // The limit is inclusive: an anchor at exactly Base clears the facing point and one at Base +
    // 0.5 does not. A missing path counts as out of reach and not as distance zero.
    const struct Case {
        float navDistance;
        bool facing;
    } cases[] = {{TaskFBC9::Base, false}, {TaskFBC9::Base + 0.5f, true}, {kNoNavDistance, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.navDistance);
        // A point is set again in each round, since the first row clears it and the later rows
        // have to show that it is kept.
        walk->SetFacingPoint(Vec4{1.0f, 0.0f, 1.0f, 1.0f});
        character.navDistance = k.navDistance;
        Step(task);
        EXPECT_EQ(walk->GetFacingPoint(&facing), k.facing);
    }
    // The anchor is a local object, so the character's handle to it is emptied before it goes.
    character.anchorEntity = EntityHandle{};
}

TEST_F(PositioningTest, TheStyleComesFromTheAnimationGraphAndTheEndClearsIt) {
    AnimationComponent* animation = Entity::CreateAnimationComponent(&character);
    ASSERT_NE(animation, nullptr);
    TaskFBC9* task = StartPositioning();
    ASSERT_NE(task, nullptr);
    Step(task);
    EXPECT_EQ(Locomotion::GetStyle(&character), TaskFBC9::kStyleKey) << "a graph without the value";
    // The same key has two uses: it names the value in the animation graph, and it is itself the
    // style when the graph holds no such value.
    ASSERT_TRUE(AnimGraph::SetHash(AnimationComponent::GetGraph(animation), TaskFBC9::kStyleKey, 0x5717e));
    Step(task);
    EXPECT_EQ(Locomotion::GetStyle(&character), 0x5717eu);
    TaskControllerBase::Clear(character.taskController);
    EXPECT_EQ(Locomotion::GetStyle(&character), 0u) << "the end clears the style";
}

// A blocked character linked to an object of the near kind for long enough, with its target
// close, asks for action 0 first.
TEST_F(PositioningTest, ANearObjectOfItsKindGivesTheFirstAction) {
    definition.allowsActions = 1;
    Define();
    character.combat.lastActionStamp = clock.now - 1000 * kUnit;
    // The target is brought to 1 away, because this action also asks for a near target.
    record.at = Vec4{0.0f, 0.0f, 1.0f, 1.0f};
    subject.transform.position = record.at;
    CharacterLinkedObject linked{};
    linked.kind = TaskFBC9::kNearObjectKind;
    linked.stamp = clock.now - 1000 * kUnit;
    character.linkedObject = &linked;
    Locomotion::SetBlocked(&character, true);
    // The time since the link must be long enough as well as the kind being right: 1000 units
    // suffice and 600 do not.
    const struct Case {
        const char* name;
        uint64_t kind;
        GameTime sinceLinked;
        bool acts;
    } cases[] = {
        {"near object", TaskFBC9::kNearObjectKind, 1000 * kUnit, true},
        {"another kind", 0x1234, 1000 * kUnit, false},
        {"linked too lately", TaskFBC9::kNearObjectKind, 600 * kUnit, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        linked.kind = k.kind;
        // Step moves the clock by one unit before the update. Adding that unit here makes the task
        // see exactly sinceLinked.
        linked.stamp = clock.now + kUnit - k.sinceLinked;
        slot5->lastActionIndex = -1;
        TaskFBC9* task = StartPositioning();
        ASSERT_NE(task, nullptr);
        task->nextActionTime = clock.now + 100 * kUnit;  // no close action or dodge meanwhile
        Step(task);
        // Action 0 starts although nextActionTime still lies 99 units ahead, so it does not wait
        // for the time that holds back the close action and the dodge.
        EXPECT_EQ(slot5->lastActionIndex, k.acts ? 0 : -1);
        if (k.acts) {
            // After this action the next one is put off by 300 units, counted from the time of the
            // update.
            EXPECT_EQ(task->nextActionTime, clock.now + 300 * kUnit);
        }
        TaskControllerBase::Clear(character.taskController);
    }
    Locomotion::SetBlocked(&character, false);
    character.linkedObject = nullptr;
}

// The dodge keeps to the walkable surface: the preferred direction is taken when both the
// character's and the target's steps stay on it, else the second one, else none.
TEST_F(PositioningTest, ADodgeTakesTheFirstDirectionBothStepsCanTake) {
    // The spot is well inside the floor used below, so that a step can leave the floor only in the
    // rows that shrink it.
    character.transform.position = Vec4{10.0f, 0.0f, 10.0f, 1.0f};
    character.combat.order.location = LocationRef::At(Vec4{10.0f, 0.0f, 12.0f, 1.0f});
    record.at = Vec4{10.0f, 0.0f, 13.0f, 1.0f};
    subject.transform.position = record.at;
    TaskFBC9* task = StartPositioning();
    ASSERT_NE(task, nullptr);
    // This step pushes the walk, because the dodge is chosen while a walk is the running sub-task.
    Step(task);
    ASSERT_NE(Sub(task), nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(Sub(task), MoveToTask::StaticType()));
    TaskFBC9::View view;
    view.character = &character;
    view.position = character.transform.position;
    view.targetPos = record.at;
    view.distance = 3.0f;
    // The high end of range A is the farthest distance from which a dodge is chosen; the reach
    // cases below test it at 20 and at 25.
    view.aHigh = 20.0f;
    // The target stands at z = 13. A floor that ends at z = 14 is too short for the target's step,
    // so direction 0 is refused and 3 is taken. With no floor at all the answer is -1.
    const struct Case {
        const char* name;
        Vec4 floorMax;
        int32_t direction;
    } cases[] = {
        {"open floor: toward the target", Vec4{20.0f, 1.0f, 20.0f, 0.0f}, 0},
        {"the target's step leaves the floor: aside", Vec4{20.0f, 1.0f, 14.0f, 0.0f}, 3},
        {"no floor", Vec4{}, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The areas of the round before have to go, or a large floor would hide a smaller one.
        NavMesh::Reset();
        if (k.floorMax.x > 0.0f) {
            ASSERT_NE(NavMesh::AddArea(Vec4{0.0f, -1.0f, 0.0f, 0.0f}, k.floorMax), nullptr);
        }
        EXPECT_EQ(task->ChooseDodgeDirection(view), k.direction);
    }
    // The full floor is back, so in the reach cases only the distance decides.
    ASSERT_NE(NavMesh::AddArea(Vec4{0.0f, -1.0f, 0.0f, 0.0f}, Vec4{20.0f, 1.0f, 20.0f, 0.0f}), nullptr);
    const struct Reach {
        const char* name;
        float distance;
        int32_t direction;
    } reaches[] = {
        {"beyond A's reach", 25.0f, -1},
        {"exactly at the reach", 20.0f, 0},
        {"toward a target nearer than the base distance", TaskFBC9::Base - 0.5f, -1},
        {"toward a target at the base distance", TaskFBC9::Base, 0},
    };
    for (const Reach& k : reaches) {
        SCOPED_TRACE(k.name);
        // Only the distance in the view changes and the positions stay, so the floor tests see the
        // same points in every row.
        view.distance = k.distance;
        EXPECT_EQ(task->ChooseDodgeDirection(view), k.direction);
    }
    NavMesh::Reset();
}

TEST_F(PositioningTest, TheGroupStateIsTheEngagementHashOnlyWhileRecentAndAligned) {
    TaskFBC9* task = StartPositioning();
    ASSERT_NE(task, nullptr);
    TaskFBC9::View view;
    view.character = &character;
    view.now = clock.now;
    view.forward = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    view.targetPos = record.at;
    view.combatPosition = Vec4{0.0f, 0.0f, 3.0f, 1.0f};
    EXPECT_EQ(task->ChooseGroupStateHash(view), TaskFBC9::kDefaultGroupState) << "no engagement hash";
    // The hash needs a fresh region stamp and a target on the forward side. The next changes break
    // one of these at a time.
    character.combat.engagementHash = 0x1234;
    character.regionStamp = clock.now;
    EXPECT_EQ(task->ChooseGroupStateHash(view), 0x1234u);
    view.targetPos = Vec4{0.0f, 0.0f, -6.0f, 1.0f};
    EXPECT_EQ(task->ChooseGroupStateHash(view), TaskFBC9::kDefaultGroupState) << "the target is behind";
    // The target is put in front again, so that the age of the stamp, 61 units, is the only thing
    // wrong in the last check.
    view.targetPos = record.at;
    character.regionStamp = clock.now - 61 * kUnit;
    EXPECT_EQ(task->ChooseGroupStateHash(view), TaskFBC9::kDefaultGroupState) << "not recent";
}

TEST_F(PositioningTest, WatchersCrossingTheLineToTheTargetStartAndEndTheGroupWatch) {
    Fighter watchers[2];
    // The line from the character at the origin to the target at z = 6 passes between the two
    // watchers at (0, 0, 3). One on each side of it is what counts as a crossing.
    watchers[0].transform.position = Vec4{-2.0f, 0.0f, 3.0f, 1.0f};
    watchers[1].transform.position = Vec4{2.0f, 0.0f, 3.0f, 1.0f};
    // The limit is raised before the roles are taken, so that there is room for both watchers.
    ActorCoordinator::SetRoleLimit(&coordinator, TaskFBC9::kWatchRole, 4);
    for (Fighter& w : watchers) {
        ASSERT_TRUE(MemberSet::Add(&coordinator.members, w.GetHandle()));
        ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator, &w, TaskFBC9::kWatchRole, 0));
    }
    TaskFBC9* task = StartPositioning();
    ASSERT_NE(task, nullptr);
    TaskFBC9::View view;
    view.character = &character;
    view.coordinator = &coordinator;
    view.subject = &subject;
    view.position = character.transform.position;
    view.targetPos = record.at;
    view.aLow = 3.0f;
    view.now = clock.now;
    character.targetDistance = 6.0f;
    task->UpdateWatchGroup(view);
    EXPECT_EQ(task->watchGroup, 1) << "far beyond the near band";
    // watchStampB takes the time when the group watch starts and watchStampA the time when it
    // ends.
    EXPECT_EQ(task->watchStampB, clock.now);
    character.targetDistance = 1.0f;
    task->UpdateWatchGroup(view);
    EXPECT_EQ(task->watchGroup, 0) << "well inside the band";
    EXPECT_EQ(task->watchStampA, clock.now);

    character.targetDistance = 6.0f;
    // Much time has passed and the target is as far away as when the watch started before, so the
    // watchers' places are what keeps it from starting again.
    view.now += 601 * kUnit;
    watchers[1].transform.position = Vec4{-1.0f, 0.0f, 3.0f, 1.0f};  // both on one side: no crossing
    task->UpdateWatchGroup(view);
    EXPECT_EQ(task->watchGroup, 0);
    EXPECT_EQ(Locomotion::GetStyle(&character), TaskFBC9::kStyleKey);
}

// ---- the combat selector ----

class SelectorTest : public CombatFixture<Fighter> {
protected:
    // The selector picks its first state in the start, so roles, items and the placement mode that
    // should affect this choice have to be set before the call.
    TaskDDC6* StartSelector(uint8_t flags = TaskDDC6Params::kMayAttack | TaskDDC6Params::kMayEngage) {
        TaskDDC6Params params;
        TaskDDC6Params::Init(&params);
        params.flags = flags;
        return Start<TaskDDC6>(params);
    }
    // Everything the attack role asks: a live record, room in the role and the fighter role.
    void MakeAttacker() {
        ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator, &character, EngagementRecord::kFighterRole, 0));
    }
    static bool In(const TaskDDC6* task, const StateDescriptor* state) { return task->IsInState(state); }
};

TEST_F(SelectorTest, TheAttackStepEndsAtOnceAndLeavingItGivesTheRoleBack) {
    MakeAttacker();
    TaskDDC6* task = StartSelector();
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(In(task, &TaskDDC6::kAttackState));
    ASSERT_NE(task->subTask, nullptr);
    // The selector keeps the ended step until its next update, which is why the status and result
    // can still be read here.
    EXPECT_EQ(TaskNode::GetStatus(task->subTask), kTaskFinished)
        << "the attack step was refused in its start";
    EXPECT_EQ(task->subTask->resultId, TaskAEAA::kSlotRefused);

    // The refused step has already dropped the attacker role in its own end. It is taken again
    // here, so that the later check can only be met by the selector leaving the state.
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator, &character, TaskDDC6::kAttackerRole, 0));
    Step(task);
    Step(task);
    EXPECT_TRUE(In(task, &TaskDDC6::kEngageState));
    EXPECT_FALSE(ActorCoordinator::HasRole(&coordinator, &character, TaskDDC6::kAttackerRole))
        << "leaving the attack state notifies the coordinator";
    ASSERT_NE(task->subTask, nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(task->subTask, TaskFBC9::StaticType()));
}

TEST_F(SelectorTest, WithoutTheAttackRoleTheSelectorEngagesAndFallsBackToASpot) {
    TaskDDC6* task = StartSelector();
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(In(task, &TaskDDC6::kEngageState));
    ASSERT_NE(task->subTask, nullptr);
    // Ending the sub-task by hand stands in for an engagement that ran its course; the selector
    // notices it in its own updates.
    TaskNode::Finish(task->subTask, 0x1);  // the engagement ends
    Step(task);
    Step(task);
    EXPECT_TRUE(In(task, &TaskDDC6::kSpotState));
    ASSERT_NE(task->subTask, nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(task->subTask, TaskE9D1::StaticType()));
    const TaskNode* walk = task->subTask;
    Step(task);
    Step(task);
    EXPECT_TRUE(In(task, &TaskDDC6::kSpotState)) << "the spot is waited for";
    // The same node after two more updates shows that the state is not entered afresh and the walk
    // not restarted while it is running.
    EXPECT_EQ(task->subTask, walk);
}

TEST_F(SelectorTest, ModeFourForcesTheStandStateUntilTheModeChanges) {
    TaskDDC6* task = StartSelector(0);
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(In(task, &TaskDDC6::kEngageState));
    PlacementRecord* indexed = Indexed(4);
    // Repeated, because a state that is forced at each update must not flip back or restart in
    // between.
    for (int32_t i = 0; i < 3; ++i) {
        Step(task);
        EXPECT_TRUE(In(task, &TaskDDC6::kStandState)) << "tick " << i;
    }
    EXPECT_EQ(task->subTask, nullptr) << "standing pushes nothing";
    task->EnterSpotState();
    // Sync applies the state requested on the line above at once, so that the next Step begins in
    // the spot state and not in the stand state.
    StateRunner::Sync(&task->runner);
    Step(task);
    EXPECT_TRUE(In(task, &TaskDDC6::kStandState)) << "from any other state";

    indexed->mode = 1;
    // The selector reads its flags from its own copy of the parameters, so the running task is
    // changed here and not the record it was started from.
    task->params.flags = TaskDDC6Params::kMayEngage;
    Step(task);
    Step(task);
    EXPECT_TRUE(In(task, &TaskDDC6::kEngageState));
}

TEST_F(SelectorTest, AnItemOfAnotherUseKindFreezesTheStatesButNotTheTrackedChecks) {
    HeldItem item{};
    item.useRecordKind = 5;
    character.item = &item;
    TaskDDC6* task = StartSelector(0);
    ASSERT_NE(task, nullptr);
    // Mode 4 would force the stand state at the next update. That it does not shows the freeze.
    Indexed(4);
    Step(task);
    EXPECT_TRUE(In(task, &TaskDDC6::kEngageState)) << "frozen";
    // Kind 17 does not freeze the states, so the mode that was waiting takes effect at once.
    item.useRecordKind = 17;
    Step(task);
    EXPECT_TRUE(In(task, &TaskDDC6::kStandState));

    // The freeze is put back before the record is removed. The task still ends, so the tracked
    // checks run ahead of the freeze.
    item.useRecordKind = 5;
    knowledge.record = nullptr;
    Step(task);
    EXPECT_EQ(TaskNode::GetStatus(task), kTaskFinished);
    EXPECT_EQ(task->resultId, Task3BE0::kNoTrackedRecord);
    character.item = nullptr;
}

TEST_F(SelectorTest, ACarrierDrivingAtTheCharacterMakesItReact) {
    definition.threatReactions = 1;
    definition.threatLookahead = 2.0f;
    Define();
    // The reaction is a side move asked of the slot-20 component, whose request count the test
    // reads.
    ComponentTable::Set(character.componentTable, 20, CharacterComponent20::Create(&character));
    Fighter carrier;
    subject.combat.carrier = carrier.GetHandle();
    // The record lies 6 away and the lookahead is 2 seconds. At speed 4 the carrier covers 8 and
    // reaches the character; at speed 1 it covers 2 and does not. The other two rows are fast
    // enough but head elsewhere.
    const struct Case {
        Vec4 motion;
        uint32_t reactions;
    } cases[] = {
        {Vec4{0.0f, 0.0f, -4.0f, 0.0f}, 1},  // straight at the character
        {Vec4{4.0f, 0.0f, 0.0f, 0.0f}, 0},   // across
        {Vec4{0.0f, 0.0f, 4.0f, 0.0f}, 0},   // away
        {Vec4{0.0f, 0.0f, -1.0f, 0.0f}, 0},  // too slow to reach it
    };
    // Not pushed and without parameters: CheckThreat is called directly and needs only the owner.
    TaskDDC6 task(nullptr);
    task.owner = character.GetHandle();
    for (const Case& k : cases) {
        carrier.motion = k.motion;
        auto* slot20 = dynamic_cast<CharacterComponent20*>(ComponentTable::Get(character.componentTable, 20));
        slot20->sideMoveRequests = 0;
        // Without this reset the time of a side move from an earlier row could hold back the next
        // one.
        slot20->lastSideMoveTime = kNeverTime;
        task.CheckThreat(&record);
        EXPECT_EQ(slot20->sideMoveRequests, k.reactions) << k.motion.x << " " << k.motion.z;
    }
}

// The selector scans the relevant records for threats only in session mode 3, and not while
// the one module that watches for itself is active.
TEST_F(SelectorTest, ThreatsAreScannedInSessionModeThreeUnlessTheWatchingModuleRuns) {
    definition.threatReactions = 1;
    definition.threatLookahead = 2.0f;
    Define();
    ComponentTable::Set(character.componentTable, 20, CharacterComponent20::Create(&character));
    auto* slot20 = dynamic_cast<CharacterComponent20*>(ComponentTable::Get(character.componentTable, 20));
    Fighter carrier;
    carrier.motion = Vec4{0.0f, 0.0f, -4.0f, 0.0f};
    subject.combat.carrier = carrier.GetHandle();
    // The scan goes through the relevant entries and not the primary one, so the record has to be
    // listed there as well.
    ASSERT_TRUE(PointerList64::Push(knowledge.GetRelevantEntries(), &record));
    BehaviourModule watching("watching");
    watching.nameId = TaskDDC6::kNoThreatScanModule;
    BehaviourModule other("other");
    other.nameId = 0x1234;
    // The second row shows that it is the module's name that stops the scan, not the mere presence
    // of an active module.
    const struct Case {
        const char* name;
        int32_t sessionMode;
        BehaviourModule* module;
        uint32_t reactions;
    } cases[] = {
        {"mode 3", 3, nullptr, 1},
        {"mode 3, another module", 3, &other, 1},
        {"mode 3, the watching module", 3, &watching, 0},
        {"mode 2", 2, nullptr, 0},
    };
    TaskDDC6* task = StartSelector(0);
    ASSERT_NE(task, nullptr);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SetSessionMode(k.sessionMode);
        character.activeModule = k.module;
        slot20->sideMoveRequests = 0;
        slot20->lastSideMoveTime = kNeverTime;
        Step(task);
        EXPECT_EQ(slot20->sideMoveRequests, k.reactions);
    }
    character.activeModule = nullptr;
    // The record is declared after knowledge and so destroyed before it, and the list must not
    // keep its address.
    PointerList64::Clear(knowledge.GetRelevantEntries());
}

TEST_F(SelectorTest, TheRunStateKeepsPushingTheNextRunBackAndTheRunWaitsForIt) {
    CharacterTypeRecord type;
    type.typeCode = 23;
    // This test runs on a character of its own, because the run belongs to another class and type.
    // It borrows the fixture's clock and knowledge, so Step works on its task as well.
    CharacterVariantA runner;
    runner.clock = &clock;
    runner.typeRef.typeRecord = &type;
    runner.knowledge = &knowledge;
    TaskDDC6Params params;
    TaskDDC6Params::Init(&params);
    ASSERT_TRUE(
        TaskControllerBase::Push(runner.taskController, 2, TaskDDC6Params::kTypeId, &params, sizeof(params)));
    auto* task = static_cast<TaskDDC6*>(TaskControllerBase::GetCurrentState(runner.taskController));
    ASSERT_NE(task, nullptr);
    // The state is entered by hand and applied by Sync, which pushes the run at once without
    // waiting for the conditions of a rush.
    task->EnterRushState();
    StateRunner::Sync(&task->runner);
    ASSERT_NE(task->subTask, nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(task->subTask, Task9BED::StaticType()));
    Step(task);
    EXPECT_EQ(runner.nextRunTime, clock.now + TaskDDC6::kRushCooldown);
    EXPECT_FALSE(task->IsRushReady()) << "not before the next run time";
    // From the next run time on, a target within the rush distance whose path is longer than
    // the distance allows can be rushed.
    NavQuery::Context* navigation = NavQuery::Global();
    NavQuery::Reset(navigation);
    const uint64_t from = static_cast<uint32_t>(runner.id);
    // Gives each of the three target places a path of length 100, much longer than the straight
    // way, which is one of the conditions for a rush.
    for (const float distance : {6.0f, TaskDDC6::RushMaxDistance, TaskDDC6::RushMaxDistance + 0.5f})
        NavQuery::SetPathDistance(navigation, from, Vec4{0.0f, 0.0f, distance, 1.0f}, 100.0f, true);
    const GameTime nextRun = runner.nextRunTime;
    // Both limits are inclusive: a rush is ready at exactly the next run time and at exactly the
    // greatest distance. One tick earlier or 0.5 farther is refused.
    const struct Case {
        GameTime now;
        float distance;
        bool ready;
    } cases[] = {
        {nextRun - 1, 6.0f, false},
        {nextRun, 6.0f, true},
        {nextRun, TaskDDC6::RushMaxDistance, true},
        {nextRun, TaskDDC6::RushMaxDistance + 0.5f, false},
    };
    const GameTime saved = clock.now;
    for (const Case& k : cases) {
        // The clock is set directly and no update runs, since an update in this state would push
        // nextRunTime on and spoil the rows.
        clock.now = k.now;
        record.at = Vec4{0.0f, 0.0f, k.distance, 1.0f};
        EXPECT_EQ(task->IsRushReady(), k.ready) << (k.now - nextRun) << " " << k.distance;
    }
    clock.now = saved;
    record.at = Vec4{0.0f, 0.0f, 6.0f, 1.0f};
    NavQuery::Reset(navigation);
    TaskNode::Complete(task->subTask);
    // In this update the selector is still in the rush state and puts the next run off once more.
    // The change of state shows only after the step that follows.
    Step(task);
    EXPECT_EQ(runner.nextRunTime, clock.now + TaskDDC6::kRushCooldown);
    Step(task);
    EXPECT_TRUE(task->IsInState(&TaskDDC6::kEngageState));
    EXPECT_EQ(runner.nextRunTime, clock.now + Task9BED::kCooldown)
        << "the run's own end, as the state left, wrote last";
    // Cleared while the run's character, its type record and the shared knowledge are all still
    // alive, since the task's end works on them.
    TaskControllerBase::Clear(runner.taskController);
    runner.knowledge = nullptr;
}

// ---- the engage-or-take-spot task ----

TEST_F(TrackedTaskTest, TheEngageTaskTakesASpotWhileModeFourAndCompletesWhenTheEngagementEnds) {
    TaskA268Params params;
    TaskA268Params::Init(&params);
    auto* task = Start<TaskA268>(params);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(character.modeCode, 2) << "the start sets the fighting mode";
    ASSERT_NE(task->subTask, nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(task->subTask, TaskFBC9::StaticType()));

    // Mode 4 sends this task to a spot, where it makes the selector above stand still.
    PlacementRecord* indexed = Indexed(4);
    Step(task);
    ASSERT_NE(task->subTask, nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(task->subTask, TaskE9D1::StaticType()));
    const TaskNode* spot = task->subTask;
    Step(task);
    EXPECT_EQ(task->subTask, spot) << "already in the spot state: no new switch";

    NamedMessage event;
    event.id = TaskA268::kEventMessage;
    task->OnMessage(&event);
    // The message only sets a flag in the parameters; the next update clears it.
    EXPECT_EQ(task->params.flags & TaskA268Params::kEventPending, TaskA268Params::kEventPending);
    // The mode is changed and the spot ended together, so that the task is free to return to the
    // engagement.
    indexed->mode = 1;
    TaskNode::Finish(task->subTask, 0x1);
    Step(task);
    EXPECT_EQ(task->params.flags & TaskA268Params::kEventPending, 0) << "the update clears the event";
    Step(task);
    ASSERT_NE(task->subTask, nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(task->subTask, TaskFBC9::StaticType()));
    TaskNode::Finish(task->subTask, 0x1);
    Step(task);
    // An ended engagement completes this task, whereas the selector goes on to a spot at the same
    // point.
    EXPECT_EQ(TaskNode::GetStatus(task), kTaskCompleted);
}

// The start sets the fighting mode unless the character already has it or interacts, and takes
// slot 2; the end of a character with an item in hand stops its walk.
TEST_F(TrackedTaskTest, TheEngageTaskSetsItsModeAndItsEndStopsAnArmedWalker) {
    // In order: a character in another mode is switched to 2, one that is interacting keeps its 3,
    // and one already in mode 2 stays there.
    const struct Case {
        int32_t interactionMode;
        int32_t modeBefore;
        int32_t modeAfter;
    } cases[] = {{0, 3, 2}, {1, 3, 3}, {0, 2, 2}};
    TaskA268Params params;
    TaskA268Params::Init(&params);
    for (const Case& k : cases) {
        // Packs both inputs into one number: 13 means interaction mode 1 with mode 3 before the
        // start.
        SCOPED_TRACE(k.interactionMode * 10 + k.modeBefore);
        character.interactionModeWord = k.interactionMode;
        character.modeCode = k.modeBefore;
        auto* task = Start<TaskA268>(params);
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(character.modeCode, k.modeAfter);
        EXPECT_EQ(task->slotActive, 1) << "slot 2 took the plain look";
        TaskControllerBase::Clear(character.taskController);
    }
    character.interactionModeWord = 0;

    HeldItem item{};
    for (const bool armed : {false, true}) {
        SCOPED_TRACE(armed ? "armed" : "unarmed");
        character.item = armed ? &item : nullptr;
        Start<TaskA268>(params);
        // The walk is started by hand after the task, so whether it goes on past the clear depends
        // on the task's end alone.
        Locomotion::MoveToLocation(&character, LocationRef::At(Vec4{0.0f, 0.0f, 30.0f, 1.0f}),
                                   MoveSettings{});
        ASSERT_EQ(Locomotion::GetMoveState(&character), Locomotion::kMoving);
        TaskControllerBase::Clear(character.taskController);
        EXPECT_EQ(Locomotion::GetMoveState(&character) == Locomotion::kMoving, !armed);
        // In the unarmed round the walk is still going and would run into the next round.
        Locomotion::Stop(&character, 0.0f);
    }
    character.item = nullptr;
}

// ---- the point action task ----

// Without a point of its own the task acts at a free interaction point of its kind: it waits
// while the list is stale and ends when the list holds no free point.
TEST_F(TrackedTaskTest, WithoutAPointThePointTaskActsAtAFreeInteractionPoint) {
    InteractionPoints::Reset();
    InteractionKindDef kind;
    kind.kind = Task3F2D::kPointKind;
    InteractionKindTable::File(GetInteractionKindTable(), kind);
    InteractionPoints::Place(5, Vec4{3.0f, 0.0f, 4.0f, 1.0f});
    CharacterVariantE actor;
    actor.clock = &clock;
    Task3F2DParams params;
    Task3F2DParams::Init(&params);
    const struct Case {
        const char* name;
        bool stored;
        bool withPoint;
    } cases[] = {{"stale list", false, false}, {"no free point", true, false}, {"a free point", true, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Makes the list stale, so that each row begins without the list its predecessor stored.
        Character::ResetInteractionList(&actor, Task3F2D::kPointKind);
        if (k.stored) {
            InteractionCandidateList list;
            if (k.withPoint) {
                list.entries[0].pointId = 5;
                list.entries[0].type = 1;
                list.count = 1;
            }
            // An empty list is stored too. A fresh list with no entries ends the task with
            // kNoFreePoint, while a list that was not stored keeps it running and waiting.
            Character::StoreInteractionList(&actor, list, Task3F2D::kPointKind);
        }
        ASSERT_TRUE(
            TaskControllerBase::Push(actor.taskController, 2, Task3F2D::kTypeId, &params, sizeof(params)));
        auto* task = static_cast<Task3F2D*>(TaskControllerBase::GetCurrentState(actor.taskController));
        ASSERT_NE(task, nullptr);
        Step(task);
        if (!k.stored) {
            EXPECT_EQ(TaskNode::GetStatus(task), kTaskRunning);
            EXPECT_EQ(task->subTask, nullptr);
        } else if (!k.withPoint) {
            EXPECT_EQ(task->resultId, Task3F2D::kNoFreePoint);
        } else {
            ASSERT_NE(task->subTask, nullptr);
            ASSERT_TRUE(TaskNode::IsOfType(task->subTask, TaskFC99::StaticType()));
            const auto* act = static_cast<const TaskFC99*>(task->subTask);
            EXPECT_EQ(act->params.target.x, 3.0f);
            EXPECT_EQ(act->params.target.z, 4.0f);
            EXPECT_EQ(act->params.actionKind, Task3F2D::kActionKind);
        }
        TaskControllerBase::Clear(actor.taskController);
    }
    InteractionPoints::Reset();
    InteractionKindTable::Reset(GetInteractionKindTable());
}

TEST_F(TrackedTaskTest, ThePointTaskTurnsFirstThenActsPacedByTheSharedStamp) {
    CharacterVariantE first;
    CharacterVariantE second;
    // The shared stamp reads the engine's clock: it runs as the test's does.
    EntityClock* engineClock = GetEntityClock();
    // The engine's clock is shared by the whole program, so its state is copied here and put back
    // at the end of the test.
    const EntityClock saved = *engineClock;
    for (CharacterVariantE* c : {&first, &second}) {
        c->clock = engineClock;
        c->registryEntry = &coordinator.post;
    }
    engineClock->now = clock.now;
    // The fixture's Step would move the test's own clock, which these two characters do not use,
    // so this version moves the engine's clock.
    auto step = [&](TaskNode* task, GameTime advance = kUnit) {
        engineClock->now += advance;
        task->Update();
    };
    Task3F2DParams params;
    Task3F2DParams::Init(&params);
    params.hasPoint = 1;
    params.point = Vec4{0.0f, 0.0f, 2.0f, 1.0f};
    // Both characters are marked as turning, so that their tasks begin with the turn step and no
    // action can come before it.
    Locomotion::SetTurning(&first, true);
    Locomotion::SetTurning(&second, true);
    ASSERT_TRUE(
        TaskControllerBase::Push(first.taskController, 2, Task3F2D::kTypeId, &params, sizeof(params)));
    auto* a = static_cast<Task3F2D*>(TaskControllerBase::GetCurrentState(first.taskController));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->subTask, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(a->subTask, Task5E3E::StaticType())) << "the turn comes first";
    step(a);
    EXPECT_TRUE(TaskNode::IsOfType(a->subTask, Task5E3E::StaticType())) << "no action while turning";
    TaskNode::Complete(a->subTask);
    step(a);
    ASSERT_NE(a->subTask, nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(a->subTask, TaskFC99::StaticType()));
    // The acting bit is set and the free bit cleared, so the two bits must not stand together.
    EXPECT_EQ(first.activityFlags & (Task3F2D::kActingBit | Task3F2D::kFreeBit), Task3F2D::kActingBit);

    ASSERT_TRUE(
        TaskControllerBase::Push(second.taskController, 2, Task3F2D::kTypeId, &params, sizeof(params)));
    auto* b = static_cast<Task3F2D*>(TaskControllerBase::GetCurrentState(second.taskController));
    TaskNode::Complete(b->subTask);
    step(b, 100 * kUnit);
    EXPECT_TRUE(TaskNode::IsOfType(b->subTask, Task5E3E::StaticType())) << "the stamp is 100 units old";
    // 100 + 51 makes 151 units since the first character acted, which is enough for the second; at
    // 100 it still had to wait although its turn was complete.
    step(b, 51 * kUnit);
    ASSERT_NE(b->subTask, nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(b->subTask, TaskFC99::StaticType()));

    // The action, without a slot-4 component, fails: so does the point task.
    step(b);
    EXPECT_EQ(TaskNode::GetStatus(b), kTaskFinished);
    EXPECT_EQ(b->resultId, Task3F2D::kActionFailed);
    TaskControllerBase::Clear(first.taskController);
    TaskControllerBase::Clear(second.taskController);
    *engineClock = saved;
}

// The point task draws a line from its character to the given point, in the character's frame,
// with a marker there; without a given point and without a free point it draws nothing.
TEST_F(TrackedTaskTest, ThePointTaskDrawsItsTargetPointOnlyWhenItHasOne) {
    character.transform.position = Vec4{1.0f, 0.0f, 1.0f, 1.0f};
    Task3F2DParams params;
    Task3F2DParams::Init(&params);
    Task3F2D node(&params);
    // The node is not pushed, so its owner is given by hand; drawing needs the character's
    // transform.
    node.owner = character.GetHandle();
    DebugDraw::Clear();
    node.DrawDebug();
    EXPECT_EQ(DebugDraw::LineCount() + DebugDraw::SphereCount(), 0u) << "no point of either kind";
    node.params.hasPoint = 1;
    // The point is in the character's frame. From (1, 0, 1) without rotation it lies at (1, 0, 3)
    // in the world, hence the line from z = 1 to z = 3 and the marker at x = 1.
    node.params.point = Vec4{0.0f, 0.0f, 2.0f, 1.0f};
    node.DrawDebug();
    ASSERT_EQ(DebugDraw::LineCount(), 1u);
    ASSERT_EQ(DebugDraw::SphereCount(), 1u);
    EXPECT_EQ(DebugDraw::LineAt(0).from.z, 1.0f);
    EXPECT_EQ(DebugDraw::LineAt(0).to.z, 3.0f);
    EXPECT_EQ(DebugDraw::SphereAt(0).centre.x, 1.0f);
    DebugDraw::Clear();
}

}  // namespace

// A watching ally ahead on the line to the target, inside the cone and near the line, makes the
// character step aside from it, unless the group acted too lately.
TEST_F(PositioningTest, AnAllyAheadOnTheLineMakesTheCharacterStepAsideOnlyOnceTheGroupWaited) {
    definition.allowsActions = 1;
    Define();
    character.transform.position = Vec4{10.0f, 0.0f, 10.0f, 1.0f};
    record.at = Vec4{10.0f, 0.0f, 13.0f, 1.0f};
    subject.transform.position = record.at;
    Fighter ally;
    // The ally stands 1.5 ahead and 0.5 to the right of the line to the target, so the step away
    // from it is to the left, index 3.
    ally.transform.position = Vec4{10.5f, 0.0f, 11.5f, 1.0f};
    ActorCoordinator::SetRoleLimit(&coordinator, TaskFBC9::kWatchRole, 4);
    ASSERT_TRUE(MemberSet::Add(&coordinator.members, ally.GetHandle()));
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator, &ally, TaskFBC9::kWatchRole, 0));
    NavMesh::Reset();
    ASSERT_NE(NavMesh::AddArea(Vec4{0.0f, -1.0f, 0.0f, 0.0f}, Vec4{20.0f, 1.0f, 20.0f, 0.0f}), nullptr);
    TaskFBC9* task = StartPositioning();
    ASSERT_NE(task, nullptr);
    // ActionStep is called directly and takes its inputs from this view, so the positions,
    // distance and range limits here have to agree with the world set up above.
    TaskFBC9::View view;
    view.character = &character;
    view.coordinator = &coordinator;
    view.targetIsActor = true;
    view.position = character.transform.position;
    view.targetPos = record.at;
    view.forward = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    view.distance = 3.0f;
    view.bHigh = 10.0f;
    character.targetDistance = 3.0f;
    // The wait is strict: exactly kShortWait since the group acted is still too soon, and one unit
    // more is enough.
    const struct Case {
        const char* name;
        GameTime sinceGroupActed;
        bool stepsAside;
    } cases[] = {
        {"the group waited", TaskFBC9::kShortWait + kUnit, true},
        {"the group acted exactly the short wait ago", TaskFBC9::kShortWait, false},
        {"the group acted lately", 10 * kUnit, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        view.now = clock.now;
        coordinator.lastActionTime = clock.now - k.sinceGroupActed;
        // A call can change these fields of the task, so each round starts from the same values
        // and only the group's stamp differs.
        task->nextActionTime = 0;
        task->groupStateHash = 0;
        task->closeTime = 0.0f;
        slot5->lastActionIndex = -1;
        task->ActionStep(view);
        if (k.stepsAside) {
            EXPECT_EQ(slot5->lastActionIndex, 3) << "the step away from the ally's side";
        } else {
            // Another action may be started in these rows, so only the two side steps are ruled
            // out.
            EXPECT_NE(slot5->lastActionIndex, 2);
            EXPECT_NE(slot5->lastActionIndex, 3);
        }
    }

    // With a walk running, a dodge can follow in the same step: stepping aside ends the step.
    Step(task);
    ASSERT_NE(Sub(task), nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(Sub(task), MoveToTask::StaticType()));
    view.aHigh = 20.0f;
    // Gives the dodge a delay that can be recognised: a dodge moves nextActionTime to now + 2
    // units, while a step aside leaves it at 0. The checks below tell the two apart by this.
    definition.actionDelay = 2.0f;
    const struct Walking {
        const char* name;
        GameTime sinceGroupActed;
        bool stepsAside;
    } walking[] = {
        {"the group waited: the step aside alone", TaskFBC9::kShortWait + kUnit, true},
        {"the group acted lately: the dodge", 10 * kUnit, false},
    };
    for (const Walking& k : walking) {
        SCOPED_TRACE(k.name);
        view.now = clock.now;
        coordinator.lastActionTime = clock.now - k.sinceGroupActed;
        task->nextActionTime = 0;
        task->groupStateHash = 0;
        task->closeTime = 0.0f;
        slot5->lastActionIndex = -1;
        // Counting the started actions shows that one call starts exactly one, so a step aside is
        // not followed by a dodge in the same step.
        const int32_t started = slot5->actionsStarted;
        task->ActionStep(view);
        EXPECT_EQ(slot5->actionsStarted, started + 1);
        if (k.stepsAside) {
            EXPECT_EQ(slot5->lastActionIndex, 3);
            EXPECT_EQ(task->nextActionTime, 0) << "a step aside sets no dodge delay";
        } else {
            EXPECT_EQ(task->nextActionTime, clock.now + 2 * kUnit) << "the dodge waits its delay";
        }
    }

    // Where the ally stands decides: ahead inside the cone from the target and near the line,
    // it makes the character step to the side away from it, if that side has floor; else the
    // dodge acts. The group waited in every row.
    ActionBlocker blocker;
    const Vec4 target = record.at;
    // The rows about the lateral limit need a distant target. An ally 1.5 to the side is about 11
    // degrees off the line seen from z = 20, but about 56 degrees off seen from z = 13, where the
    // cone would decide instead.
    const Vec4 farTarget{10.0f, 0.0f, 20.0f, 1.0f};
    const struct Placement {
        const char* name;
        // The least distance ahead is exclusive, as 0.5 is refused, while the widest lateral is
        // inclusive: 1.5 counts and 1.6 does not. Seen from the usual target the ally at (10.5,
        // 11.5) is about 18 degrees off the line, but with the target at z = 12 it is 45 degrees
        // off and outside the cone.
        Vec4 ally;
        Vec4 target;
        bool blocked;
        // The character stands at x = 10. A floor that begins at 9 or ends at 11 leaves one unit
        // on that side, too little for the step.
        float floorMinX;
        float floorMaxX;
        int32_t index;  // the step aside taken, -1 for the dodge
    } placements[] = {
        {"on the right: step left", Vec4{10.5f, 0.0f, 11.5f, 1.0f}, target, false, 0.0f, 20.0f, 3},
        {"on the left: step right", Vec4{9.5f, 0.0f, 11.5f, 1.0f}, target, false, 0.0f, 20.0f, 2},
        {"straight ahead: step right", Vec4{10.0f, 0.0f, 11.5f, 1.0f}, target, false, 0.0f, 20.0f, 2},
        {"on the right, no floor to the left", Vec4{10.5f, 0.0f, 11.5f, 1.0f}, target, false, 9.0f, 20.0f,
         -1},
        {"on the left, no floor to the right", Vec4{9.5f, 0.0f, 11.5f, 1.0f}, target, false, 0.0f, 11.0f, -1},
        {"exactly the least distance ahead", Vec4{10.5f, 0.0f, 10.5f, 1.0f}, target, false, 0.0f, 20.0f, -1},
        {"exactly the widest lateral", Vec4{11.5f, 0.0f, 12.0f, 1.0f}, farTarget, false, 0.0f, 20.0f, 3},
        {"beyond the widest lateral", Vec4{11.6f, 0.0f, 12.0f, 1.0f}, farTarget, false, 0.0f, 20.0f, -1},
        {"outside the cone from the target", Vec4{10.5f, 0.0f, 11.5f, 1.0f}, Vec4{10.0f, 0.0f, 12.0f, 1.0f},
         false, 0.0f, 20.0f, -1},
        {"held back from acting", Vec4{10.5f, 0.0f, 11.5f, 1.0f}, target, true, 0.0f, 20.0f, -1},
    };
    for (const Placement& k : placements) {
        SCOPED_TRACE(k.name);
        // Rebuilt for each row, because an area from an earlier row would add floor where this one
        // must have none.
        NavMesh::Reset();
        ASSERT_NE(
            NavMesh::AddArea(Vec4{k.floorMinX, -1.0f, 0.0f, 0.0f}, Vec4{k.floorMaxX, 1.0f, 20.0f, 0.0f}),
            nullptr);
        ally.transform.position = k.ally;
        ally.SetActionBlocker(k.blocked ? &blocker : nullptr);
        view.targetPos = k.target;
        view.now = clock.now;
        coordinator.lastActionTime = clock.now - (TaskFBC9::kShortWait + kUnit);
        task->nextActionTime = 0;
        task->groupStateHash = 0;
        task->closeTime = 0.0f;
        slot5->lastActionIndex = -1;
        task->ActionStep(view);
        if (k.index >= 0) {
            EXPECT_EQ(slot5->lastActionIndex, k.index);
            EXPECT_EQ(task->nextActionTime, 0);
        } else {
            EXPECT_EQ(task->nextActionTime, clock.now + 2 * kUnit) << "no step aside: the dodge";
        }
    }
    // The ally is declared before the blocker and so outlives it; the pointer is dropped here.
    ally.SetActionBlocker(nullptr);

    // Four watchers free to act are weighed, in member order; one held back takes no place.
    NavMesh::Reset();
    ASSERT_NE(NavMesh::AddArea(Vec4{0.0f, -1.0f, 0.0f, 0.0f}, Vec4{20.0f, 1.0f, 20.0f, 0.0f}), nullptr);
    ally.transform.position = Vec4{10.5f, 0.0f, 11.5f, 1.0f};
    view.targetPos = target;
    ASSERT_TRUE(ActorCoordinator::SetRoleLimit(&coordinator, TaskFBC9::kWatchRole, 5));
    // Removed here and added again after the four others, which puts the ally last in member
    // order. It is not given the role a second time.
    MemberSet::Remove(&coordinator.members, ally.GetHandle());
    Fighter before[4];
    for (Fighter& w : before) {
        // Behind the character these watchers cannot cause a step aside themselves; they only use
        // up places among those weighed.
        w.transform.position = Vec4{10.0f, 0.0f, 8.0f, 1.0f};  // behind the character
        ASSERT_TRUE(MemberSet::Add(&coordinator.members, w.GetHandle()));
        ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator, &w, TaskFBC9::kWatchRole, 0));
    }
    ASSERT_TRUE(MemberSet::Add(&coordinator.members, ally.GetHandle()));
    // At most four watchers that are free to act are looked at. With three free ones before it the
    // ally is the fourth and counts; with four it is the fifth and is passed over, so the dodge
    // acts instead.
    const struct Crowd {
        const char* name;
        int32_t freeBefore;  // of the four before the ally, the first this many are free to act
        bool stepsAside;
    } crowds[] = {
        {"four held back before the ally: it is weighed", 0, true},
        {"three free before the ally: it is the fourth", 3, true},
        {"four free before the ally: it is a fifth", 4, false},
    };
    for (const Crowd& k : crowds) {
        SCOPED_TRACE(k.name);
        for (int32_t i = 0; i < 4; ++i) before[i].SetActionBlocker(i < k.freeBefore ? nullptr : &blocker);
        view.now = clock.now;
        coordinator.lastActionTime = clock.now - (TaskFBC9::kShortWait + kUnit);
        task->nextActionTime = 0;
        task->groupStateHash = 0;
        task->closeTime = 0.0f;
        slot5->lastActionIndex = -1;
        task->ActionStep(view);
        if (k.stepsAside) {
            EXPECT_EQ(slot5->lastActionIndex, 3);
        } else {
            EXPECT_EQ(task->nextActionTime, clock.now + 2 * kUnit) << "no step aside: the dodge";
        }
    }
    for (Fighter& w : before) w.SetActionBlocker(nullptr);
    // The fixture's TearDown does not reset the navigation mesh, so the floor is removed here.
    NavMesh::Reset();
}

// A running turn follows its target once the face point moved far enough; a small move keeps it.
TEST_F(PositioningTest, ARunningTurnIsRetargetedOnlyWhenTheFacePointMovedFar) {
    // The comparison is strict: a move of exactly FaceRetargetDistance leaves the running turn as
    // it is.
    const struct Case {
        const char* name;
        float sideways;
        bool retargets;
    } cases[] = {
        {"moved far", 3.0f, true},
        {"moved exactly the retarget distance", TaskFBC9::FaceRetargetDistance, false},
        {"moved a little", 0.01f, false},
    };
    character.combat.positioningFlags |= CombatInputs::kFaceSubject;  // the face point is the subject
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TaskFBC9* task = StartPositioning();
        ASSERT_NE(task, nullptr);
        TaskFBC9::View view;
        view.character = &character;
        view.position = character.transform.position;
        view.forward = Vec4{0.0f, 0.0f, -1.0f, 0.0f};  // facing away: the turn starts
        view.subject = &subject;
        subject.transform.position = character.transform.position + Vec4{0.0f, 0.0f, 5.0f, 0.0f};
        view.targetPos = subject.transform.position;
        // The character is at the origin and not rotated, so the world position can serve as the
        // local one.
        view.localTarget = subject.transform.position;
        task->UpdateFacing(view);
        ASSERT_NE(task->subTask, nullptr);
        ASSERT_TRUE(TaskNode::IsOfType(task->subTask, Task5E3E::StaticType()));
        const Vec4 first = static_cast<Task5E3E*>(task->subTask)->params.point;
        EXPECT_EQ(first, view.localTarget);
        subject.transform.position = subject.transform.position + Vec4{k.sideways, 0.0f, 0.0f, 0.0f};
        view.targetPos = subject.transform.position;
        view.localTarget = subject.transform.position;
        // The turn from the first call is still running, so this call decides between keeping its
        // point and giving it the new one.
        task->UpdateFacing(view);
        ASSERT_TRUE(TaskNode::IsOfType(task->subTask, Task5E3E::StaticType()));
        EXPECT_EQ(static_cast<Task5E3E*>(task->subTask)->params.point,
                  k.retargets ? view.localTarget : first);
        TaskControllerBase::Clear(character.taskController);
    }
}
