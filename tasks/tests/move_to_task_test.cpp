#include <gtest/gtest.h>

#include "character/class/character.h"
#include "engine/core/assert.h"
#include "engine/navigation/locomotion.h"
#include "engine/tasks/task_controller_base.h"
#include "tasks/controller_slots.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"

namespace {

constexpr GameTime kUnit = GameTime{1} << 32;

// A parent that runs the move-to task of its record as its sub-task, so a test can read the
// sub-task's ending after it happened.
class Waiter : public TaskNode {
public:
    static constexpr uint64_t kTypeId = 0x7a53000000000001;
    explicit Waiter(const MoveToTaskParams* record) {
        TaskNode::Construct(this, kTypeId);
        if (record != nullptr) params = *record;
    }
    void OnStart() override {
        TaskNode::OnStart();
        TaskNode::PushSubTask(this, MoveToTask::kTypeId, &params);
    }
    MoveToTaskParams params;
};
TaskTypeDescriptor g_waiter{};
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_waiter, "Waiter", Waiter::kTypeId, CreateTaskNode<Waiter, MoveToTaskParams>,
                               sizeof(Waiter), sizeof(MoveToTaskParams), kTaskNodeTypeId);
    return true;
}();

class MoveToTaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        character = new Character;
        clock.now = 1000 * kUnit;
        character->clock = &clock;
        MoveToTaskParams::Init(&params);
        params.destination = LocationRef::At(Vec4{10, 0, 0, 1});
    }
    void TearDown() override { delete character; }

    void Start() {
        ASSERT_TRUE(
            TaskControllerBase::Push(character->taskController, 1, Waiter::kTypeId, &params, sizeof(params)));
        ASSERT_NE(Task(), nullptr);
    }
    MoveToTask* Task() {
        TaskNode* parent = TaskControllerBase::GetCurrentState(character->taskController);
        return parent != nullptr ? static_cast<MoveToTask*>(parent->subTask) : nullptr;
    }
    void Tick(GameTime advance = kUnit) {
        clock.now += advance;
        TaskControllerBase::Update(character->taskController);
    }
    uint32_t Requests() { return Locomotion::GetRequest(character)->serial; }

    ScopedAssertThrow assertThrow;
    EntityClock clock{};
    Character* character = nullptr;
    MoveToTaskParams params;
};

TEST_F(MoveToTaskTest, ANullRecordRunsOnTheDefaults) {
    MoveToTask task(nullptr);
    EXPECT_EQ(task.params.type, MoveToTask::kTypeId);
    EXPECT_EQ(task.params.settings.moveMode, 1);
    EXPECT_EQ(task.params.settings.groupValue, -1);
    EXPECT_EQ(task.params.settings.floatSettingC, 0.5f);
    EXPECT_EQ(task.params.routeParamA, 2.0f);
    EXPECT_EQ(task.params.controllerRequest.type, kDefaultControllerType);
    EXPECT_FALSE(LocationRef::IsValid(task.params.destination));
    EXPECT_EQ(task.lastIssueTime, NeverStamp);
    EXPECT_EQ(task.blockedSince, NeverExpires);
    EXPECT_EQ(task.changed, 1);
}

TEST_F(MoveToTaskTest, WalksToTheLocationAndCompletes) {
    Start();
    EXPECT_EQ(Requests(), 1u) << "without a hold the request leaves in the start";
    EXPECT_EQ(Locomotion::GetRequest(character)->kind, 3);
    EXPECT_EQ(character->controllerSlots->bankA[3].type, kDefaultControllerType);
    for (int32_t i = 0; i < 10 && Locomotion::GetMoveState(character) != Locomotion::kIdle; ++i)
        Locomotion::Step(character, 1.0f);
    EXPECT_NEAR(character->transform.position.x, 10.0f, 0.51f);
    Tick();
    ASSERT_NE(Task(), nullptr);
    EXPECT_EQ(TaskNode::GetStatus(Task()), kTaskCompleted);
}

TEST_F(MoveToTaskTest, FinishesWithTheResultOfWhatTheLocomotionReports) {
    const struct {
        const char* what;
        int32_t state;
        bool endedShort;
        GameTime stateAge;
        uint64_t result;
    } cases[] = {
        {"stopped short", Locomotion::kStopped, true, 0, kMoveToEndedShort},
        {"failed with nothing changed", Locomotion::kFailed, false, 0, kMoveToFailed},
        {"watched for too long", Locomotion::kMoving, false, 1501 * kUnit, kMoveToStuck},
    };
    for (const auto& k : cases) {
        Start();
        Locomotion::SetMoveState(character, k.state, k.endedShort);
        Locomotion::SetStateSince(character, clock.now + kUnit - k.stateAge);
        Tick();
        ASSERT_NE(Task(), nullptr) << k.what;
        EXPECT_EQ(TaskNode::GetStatus(Task()), kTaskFinished) << k.what;
        EXPECT_EQ(Task()->resultId, k.result) << k.what;
    }
}

TEST_F(MoveToTaskTest, AnObjectThatRefusesTheCharacterEndsTheTaskAtRequestTime) {
    EngineObject door{EngineObject::kWorldKind, 0, Vec4{5, 0, 0, 1}, 1, nullptr, Vec4{}};
    params.destinationObject = ObjectId::Make(&door);
    Start();
    EXPECT_EQ(TaskNode::GetStatus(Task()), kTaskFinished);
    EXPECT_EQ(Task()->resultId, kMoveToNotAdmitted);
    EXPECT_EQ(Requests(), 0u);
    ObjectId::Forget(&door);
}

TEST_F(MoveToTaskTest, ABlockedWaitTimesOutOnlyWhenAskedTo) {
    params.waitWhenBlocked = 1;
    params.finishOnBlockTimeout = 1;
    Start();
    Locomotion::SetBlocked(character, true);
    Locomotion::SetMoveState(character, Locomotion::kFailed);
    Tick();
    EXPECT_EQ(Task()->blocked, 1);
    EXPECT_FALSE(TaskNode::HasEnded(Task()));
    int32_t ticks = 0;
    for (; ticks < 10 && !TaskNode::HasEnded(Task()); ++ticks) {
        Locomotion::Step(character, 0.1f);  // the re-issued request meets the block again
        Tick(SecondsToClockTicks(1.0f));
    }
    EXPECT_EQ(Task()->resultId, kMoveToBlockTimeout);
    EXPECT_GE(ticks, 5) << "not before the timeout";
    EXPECT_NE(character->locomotionHints & kHintHold, 0);

    // Without the finishing flag the wait runs out into a plain failure on the next blocked tick.
    params.finishOnBlockTimeout = 0;
    Start();
    for (int32_t i = 0; i < 10 && !TaskNode::HasEnded(Task()); ++i) {
        Locomotion::Step(character, 0.1f);
        Task()->changed = 0;
        Tick(SecondsToClockTicks(1.0f));
    }
    EXPECT_EQ(Task()->resultId, kMoveToFailed);
}

TEST_F(MoveToTaskTest, AChangeIsReissuedAtMostEverySixtyUnits) {
    Start();
    Locomotion::SetMoveState(character, Locomotion::kMoving);
    Task()->SetDestination(LocationRef::At(Vec4{0, 0, 30, 1}), 3);
    Tick(kUnit);
    EXPECT_EQ(Requests(), 1u);
    Tick(60 * kUnit);  // 61 units since the first request
    EXPECT_EQ(Requests(), 2u);
    EXPECT_EQ(LocationRef::GetPosition(Locomotion::GetRequest(character)->location).z, 30.0f);
    Tick(100 * kUnit);  // nothing changed: nothing sent
    EXPECT_EQ(Requests(), 2u);
}

TEST_F(MoveToTaskTest, ADestinationWithinTheRadiusChangesNothing) {
    Start();
    Locomotion::SetRadius(character, 1.0f);
    Task()->changed = 0;
    Task()->SetDestination(LocationRef::At(Vec4{10.5f, 0, 0, 1}), 3);
    EXPECT_EQ(Task()->changed, 0);
    EXPECT_EQ(LocationRef::GetPosition(Task()->params.destination).x, 10.0f);
    Task()->SetDestination(LocationRef::At(Vec4{11.0f, 0, 0, 1}), 3);  // at exactly the radius it does
    EXPECT_EQ(Task()->changed, 1);
}

TEST_F(MoveToTaskTest, AnOccupantIssuesNothingAndKeepsTheChange) {
    WorldEntity carrier;
    character->carrierHandle = carrier.GetHandle();
    Start();
    EXPECT_EQ(Requests(), 0u);
    EXPECT_EQ(Task()->changed, 1);
}

TEST_F(MoveToTaskTest, AStaleObjectFallsThroughToTheLocation) {
    EngineObject gone{EngineObject::kWorldKind, 0, Vec4{-5, 0, 0, 1}, 0, nullptr, Vec4{}};
    params.destinationObject = ObjectId::Make(&gone);
    ObjectId::Forget(&gone);
    Start();
    EXPECT_EQ(Requests(), 1u);
    EXPECT_EQ(Locomotion::GetRequest(character)->kind, 3);
}

TEST_F(MoveToTaskTest, AControllerRequestHoldsSlotThreeUntilTheTaskEnds) {
    params.controllerRequest.type = 0x23dfcc0b7c7bb7dd;
    Start();
    EXPECT_EQ(character->controllerSlots->bankA[3].type, 0x23dfcc0b7c7bb7ddu);
    EXPECT_TRUE(character->controllerSlots->bankB[3].FollowsBankA());
    TaskControllerBase::Clear(character->taskController);
    EXPECT_EQ(character->controllerSlots->bankA[3].type, kDefaultControllerType);
}

}  // namespace
