/*
 * Drives two tasks, TaskFCA3 and TaskE9D1, against a character whose component table is filled by
 * hand, and checks how each task starts, keeps running and ends. TaskFCA3 hands a numbered command
 * to the component in slot 10 or slot 12, while TaskE9D1 takes a spot from the slot-23 component
 * and walks to it as a subtask. Some tests push the task through the character's controller, so
 * the start runs inside the push; others build the task on the stack and set its owner and status
 * themselves. Components have to be in the table before the task starts.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "components/character_component10.h"
#include "components/character_component12.h"
#include "components/character_component23.h"
#include "engine/navigation/locomotion.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/entity_targets.h"
#include "engine/world/population.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "tasks/component_command_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"

namespace {

// A valid paired-interaction record in the component's place i, for the object.
void OfferRecord(CharacterComponent23* component, int32_t i, uint32_t objectId) {
    component->records[i].objectId = objectId;
    component->records[i].key = 0x51;
    component->records[i].valid = 1;
}

// The 1 is widened to GameTime before the shift, because shifting a plain int by 32 bits is
// undefined.
constexpr GameTime kUnit = GameTime{1} << 32;

// Turns two virtual queries into plain fields, so a test row can set the blocking state and the
// current target directly.
class CommandedCharacter : public Character {
public:
    bool TestBlockingState() const override { return blocked; }
    void* GetCurrentTarget() const override { return target; }
    bool blocked = false;
    EngineObject* target = nullptr;
};

// A knowledge entry about whichever entity the test puts in subject. The handle is resolved on
// each call, so the entry keeps no entity pointer of its own.
class ViewRecord : public KnowledgeEntryBase {
public:
    // Assigning to *out yields a reference to it, so the address returned is the caller's own out.
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override { return &(*out = subject); }
    WorldEntity* GetSubjectEntity() const override { return subject.Resolve(); }
    EntityHandle subject;
};

// Gives each test a new character with its own clock and component table; the tests add the
// components they need.
class CommandTaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock.now = 1000 * kUnit;
        character.clock = &clock;
        character.componentTable = CharacterComponentTable::Create();
    }
    // Clears the controller while the character and its clock still exist, even when a failed
    // ASSERT left the test early.
    void TearDown() override { TaskControllerBase::Clear(character.taskController); }
    // Pushes a task by its parameter type and returns what is then current, which is null if the
    // task already ended in its start. The cast is unchecked, so Task must be the type that
    // Params::kTypeId creates. EXPECT is used because ASSERT cannot appear in a function that
    // returns a value.
    template <typename Task, typename Params>
    Task* Start(const Params& params) {
        EXPECT_TRUE(
            TaskControllerBase::Push(character.taskController, 2, Params::kTypeId, &params, sizeof(params)));
        return static_cast<Task*>(TaskControllerBase::GetCurrentState(character.taskController));
    }
    // Updates the task directly instead of through the controller, so the caller can still read
    // the status and result of a task that has just finished.
    void Step(TaskNode* task) {
        clock.now += kUnit;
        task->Update();
    }

    // Declared before character, so it is destroyed after the character that points to it.
    EntityClock clock{};
    CommandedCharacter character;
};

TEST_F(CommandTaskTest, EachCommandGoesToItsComponentOrIsRefused) {
    CharacterComponent10* slot10 = CharacterComponent10::Create(&character);
    ComponentTable::Set(character.componentTable, 10, slot10);
    EngineObject mode4{};
    mode4.kind = TaskFCA3::kTargetMode;
    const struct Case {
        const char* name;
        int32_t command;
        bool slot12;
        bool blocked;
        EngineObject* target;
        uint64_t result;           // 0: taken
        bool askedSlot10 = false;  // the slot-10 component was asked (and refused)
        bool excluded = false;
    } cases[] = {
        {"command 7", 7, true, false, nullptr, TaskFCA3::kRefused},
        {"a negative command", -1, true, false, nullptr, TaskFCA3::kRefused},
        {"excluded", 0, true, false, nullptr, TaskFCA3::kExcluded, false, true},
        {"blocked", 0, true, true, nullptr, TaskFCA3::kBlocked},
        {"no slot-12 component", 0, false, false, nullptr, TaskFCA3::kRefused},
        {"command 1 without a mode-4 target", 1, true, false, nullptr, TaskFCA3::kRefused},
        {"command 1, refused by slot 10", 1, true, false, &mode4, TaskFCA3::kRefused, true},
        {"command 2, refused by slot 10", 2, true, false, &mode4, TaskFCA3::kRefused, true},
        {"command 5, refused by slot 10", 5, true, false, nullptr, TaskFCA3::kRefused, true},
        {"command 0 plays", 0, true, false, nullptr, 0},
        {"command 3 plays", 3, true, false, nullptr, 0},
        {"command 4 plays", 4, true, false, nullptr, 0},
        {"command 6 plays", 6, true, false, nullptr, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new slot-12 component for each row keeps an action started by one row from affecting
        // the next. A null entry stands for the absent component.
        CharacterComponent12* slot12 = k.slot12 ? CharacterComponent12::Create(&character) : nullptr;
        ComponentTable::Set(character.componentTable, 12, slot12);
        character.blocked = k.blocked;
        character.target = k.target;
        Population::SetExcluded(&character, k.excluded);
        TaskFCA3Params params;
        TaskFCA3Params::Init(&params, k.command);
        // The slot-10 component is shared by all rows and its count accumulates, so only the
        // difference matters: the command 5 row starts at 2 and must end at 3.
        const uint32_t refusedBefore = slot10->refusedCommands;
        // The push itself succeeds even for a refused command; the refusal shows in there being no
        // current state afterwards.
        ASSERT_TRUE(TaskControllerBase::Push(character.taskController, 2, TaskFCA3Params::kTypeId, &params,
                                             sizeof(params)));
        if (k.result != 0) {
            EXPECT_EQ(TaskControllerBase::GetCurrentState(character.taskController), nullptr)
                << "ended in its start";
        } else {
            EXPECT_NE(TaskControllerBase::GetCurrentState(character.taskController), nullptr);
            EXPECT_NE(slot12->player.action, 0u) << "the slot-12 component was handed its action";
        }
        EXPECT_EQ(slot10->refusedCommands, refusedBefore + (k.askedSlot10 ? 1u : 0u));
        TaskControllerBase::Clear(character.taskController);
        Population::SetExcluded(&character, false);
    }
}

// A slot-10 command reads the slot-10 component's progress: it has none, so the command is done.
TEST_F(CommandTaskTest, ASlotTenCommandCompletesWhenItsComponentReportsNoProgress) {
    ComponentTable::Set(character.componentTable, 10, CharacterComponent10::Create(&character));
    CharacterComponent12* slot12 = CharacterComponent12::Create(&character);
    ComponentTable::Set(character.componentTable, 12, slot12);
    ASSERT_TRUE(CharacterComponent12::CommandA(slot12)) << "slot 12 busy: its progress must not count";
    TaskFCA3Params params;
    TaskFCA3Params::Init(&params, 5);
    TaskFCA3 task(&params);
    task.owner = character.GetHandle();
    // Set by hand because OnStart is skipped, which leaves Update as the sole step under test.
    task.status = kTaskRunning;
    task.Update();
    EXPECT_EQ(TaskNode::GetStatus(&task), kTaskCompleted);
}

// Without an owner both tasks wait and touch nothing.
TEST_F(CommandTaskTest, WithoutAnOwnerNeitherTaskActs) {
    TaskFCA3Params commandParams;
    TaskFCA3Params::Init(&commandParams, 0);
    TaskFCA3 command(&commandParams);
    command.status = kTaskRunning;
    command.Update();
    EXPECT_EQ(TaskNode::GetStatus(&command), kTaskRunning);
    TaskE9D1Params spotParams;
    TaskE9D1Params::Init(&spotParams);
    TaskE9D1 spot(&spotParams);
    spot.status = kTaskRunning;
    spot.Update();
    EXPECT_EQ(TaskNode::GetStatus(&spot), kTaskRunning);
}

TEST_F(CommandTaskTest, ACommandCompletesWhenItsActionHasStoppedAndItsEndCancelsIt) {
    CharacterComponent12* slot12 = CharacterComponent12::Create(&character);
    ComponentTable::Set(character.componentTable, 12, slot12);
    TaskFCA3Params params;
    TaskFCA3Params::Init(&params, 3);
    TaskFCA3 task(&params);
    task.owner = character.GetHandle();
    task.status = kTaskRunning;
    task.OnStart();
    ASSERT_EQ(TaskNode::GetStatus(&task), kTaskRunning);
    // Sampled before the update because the expected status depends on it: true means the task
    // must still run, false that it must have completed.
    const bool playing = CharacterComponent12::IsPlaying(slot12);
    task.Update();
    EXPECT_EQ(TaskNode::GetStatus(&task), playing ? kTaskRunning : kTaskCompleted);
    CharacterComponent12::Abort(slot12);
    task.Update();
    EXPECT_EQ(TaskNode::GetStatus(&task), kTaskCompleted);
}

// The take-spot task's results, each from a fresh start.
TEST_F(CommandTaskTest, TheSpotTaskEndsWithAResultThatSaysHowItEnded) {
    WorldEntity viewed;
    ViewRecord record;
    record.subject = viewed.GetHandle();
    CharacterKnowledge knowledge;
    const struct Case {
        const char* name;
        bool view;
        bool known;
        bool component;
        bool spotFree;
        bool endWalk;
        uint64_t result;  // 0: still running
        // Separates a knowledge object that lacks the entry from having no knowledge object; both
        // must end in kNotKnown.
        bool emptyKnowledge = false;
    } cases[] = {
        {"view target gone", false, true, true, true, false, TaskE9D1::kViewTargetGone},
        {"no knowledge", true, false, true, true, false, TaskE9D1::kNotKnown},
        {"view target unknown to the knowledge", true, false, true, true, false, TaskE9D1::kNotKnown, true},
        {"no slot-23 component", true, true, false, true, false, TaskE9D1::kNoSpotComponent},
        {"spot taken by another", true, true, true, false, false, TaskE9D1::kSpotLost},
        {"walking to the spot", true, true, true, true, false, 0},
        {"the walk ended", true, true, true, true, true, TaskE9D1::kWalkEnded},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        character.combat.viewTarget = k.view ? viewed.GetHandle() : EntityHandle{};
        character.knowledge = k.emptyKnowledge ? &knowledge : nullptr;
        if (k.known) {
            knowledge.AppendEntry(&record);
            character.knowledge = &knowledge;
        }
        CharacterComponent23* spots = k.component ? CharacterComponent23::Create(&character) : nullptr;
        if (spots != nullptr) OfferRecord(spots, 0, 42);
        ComponentTable::Set(character.componentTable, 23, spots);
        TaskE9D1Params params;
        TaskE9D1Params::Init(&params);
        auto* task = Start<TaskE9D1>(params);
        ASSERT_NE(task, nullptr);
        // The first three rows expect a walk as well: the start needs neither view target nor
        // knowledge, and their absence is noticed in the later update.
        if (k.component) {
            ASSERT_NE(task->subTask, nullptr) << "the walk to the chosen spot";
            EXPECT_EQ(static_cast<const MoveToTask*>(task->subTask)->params.destinationObject, 42u);
        }
        // Withdrawn after the start, so the spot is chosen first and lost while the walk is under
        // way.
        if (!k.spotFree) spots->records[0].valid = 0;
        if (k.endWalk) TaskNode::Complete(task->subTask);
        Step(task);
        EXPECT_EQ(TaskNode::GetStatus(task), k.result == 0 ? kTaskRunning : kTaskFinished);
        if (k.result != 0) {
            EXPECT_EQ(task->resultId, k.result);
        }
        // Ends the task in the row where it is still walking too, so the release can be checked
        // for both kinds of ending.
        TaskControllerBase::Clear(character.taskController);
        if (k.component && k.spotFree) {
            EXPECT_EQ(spots->objectId, ObjectId::kNone) << "the end releases the spot";
        }
        // The same record is appended again by later rows, and the unknown-target row relies on
        // the knowledge being empty.
        if (k.known) knowledge.UnlinkEntry(&record);
    }
    // The character outlives this test's local knowledge, so the pointer is dropped here.
    character.knowledge = nullptr;
}

// The walk to the spot runs at 1 while the character walks slower than mode 2, else at 2.
TEST_F(CommandTaskTest, TheWalkToTheSpotKeepsToTheCurrentPace) {
    CharacterComponent23* spots = CharacterComponent23::Create(&character);
    ComponentTable::Set(character.componentTable, 23, spots);
    const struct {
        int32_t currentMode;
        int32_t walkMode;
    } cases[] = {{1, 1}, {2, 2}, {3, 2}};
    // Mode 1 is below 2 and is kept, 2 stays 2, and 3 is held down to 2. No update is needed, as
    // the pace is fixed when the walk is pushed.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.currentMode);
        OfferRecord(spots, 0, 9);
        MoveSettings pace{};
        pace.moveMode = k.currentMode;
        Locomotion::MoveToLocation(&character, LocationRef::At(Vec4{0.0f, 0.0f, 30.0f, 1.0f}), pace);
        ASSERT_EQ(Locomotion::GetCurrentMoveMode(&character), k.currentMode);
        TaskE9D1Params params;
        TaskE9D1Params::Init(&params);
        auto* task = Start<TaskE9D1>(params);
        ASSERT_NE(task, nullptr);
        ASSERT_NE(task->subTask, nullptr);
        EXPECT_EQ(static_cast<const MoveToTask*>(task->subTask)->params.settings.moveMode, k.walkMode);
        TaskControllerBase::Clear(character.taskController);
        // Ends the movement that set the pace, so it does not carry into the next row.
        Locomotion::Stop(&character, 0.0f);
    }
}

TEST_F(CommandTaskTest, ASpotChoiceThatFailsPushesNoWalkAndAHeldSpotEndsTheTaskAtOnce) {
    WorldEntity viewed;
    ViewRecord record;
    record.subject = viewed.GetHandle();
    CharacterKnowledge knowledge;
    knowledge.AppendEntry(&record);
    character.knowledge = &knowledge;
    // View target and knowledge are both supplied so that neither check ends the task before the
    // walk is looked at.
    character.combat.viewTarget = viewed.GetHandle();
    CharacterComponent23* spots = CharacterComponent23::Create(&character);
    OfferRecord(spots, 1, 7);
    ComponentTable::Set(character.componentTable, 23, spots);
    // The mask has one bit per record: 0x2 selects record 1, which is offered, while 0x1 selects
    // record 0, which is not.
    ASSERT_TRUE(CharacterComponent23::ChooseSpot(spots, 0x2));
    EXPECT_FALSE(CharacterComponent23::ChooseSpot(spots, 0x1)) << "no spot under the mask";
    EngineObject inHand{};
    // Matches the objectId of record 1, which makes this the object of the chosen spot.
    inHand.id = 7;
    Entity::SetTargetObject(&character, &inHand);
    TaskE9D1Params params;
    TaskE9D1Params::Init(&params);
    spots->records[1].valid = 0;  // nothing left to choose; the object in hand stays current
    auto* task = Start<TaskE9D1>(params);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->subTask, nullptr);
    // With no walk to wait for, the first update ends the task. The result is kWalkEnded and not
    // kSpotLost, although the record is no longer valid, because the spot's object is held.
    Step(task);
    EXPECT_EQ(task->resultId, TaskE9D1::kWalkEnded);
    // inHand is local to this test, so the character must let go of it before the test returns.
    Entity::ForgetTargets(&character);
    knowledge.UnlinkEntry(&record);
    character.knowledge = nullptr;
}

}  // namespace
