/*
 * Runs the move-to task inside a character's real task controller and checks the requests it sends
 * to the locomotion, its setters, its waits and the result it ends with. The task is started as
 * the sub-task of a small parent node, which keeps it readable after it has ended. Each fixture
 * fills a parameter record, starts the task with it and then alternates between setting the
 * locomotion's state by hand and ticking, which moves the clock before updating the controller.
 * Derived fixtures add a linked pair in a group, or a known subject to react to.
 */
#include <gtest/gtest.h>

#include <vector>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/character_definition.h"
#include "character/variants/character_variants.h"
#include "components/character_component0.h"
#include "components/character_component17.h"
#include "components/slot_components.h"
#include "components/table_parts.h"
#include "engine/core/assert.h"
#include "engine/data/named_ref.h"
#include "engine/navigation/locomotion.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "gameplay/handle_record.h"
#include "gameplay/pair_link_object.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/knowledge_entry.h"
#include "options/local_player_team.h"
#include "tasks/controller_slots.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"
#include "world/tests/population_fixture.h"

namespace {

// Two to the power of 32 clock ticks, the step by which the tests move the clock.
constexpr GameTime kUnit = GameTime{1} << 32;

// A parent that runs the move-to task of its record as its sub-task, so a test can read the
// sub-task's ending after it happened.
class Waiter : public TaskNode {
public:
    static constexpr uint64_t kTypeId = 0x7a53000000000001;
    explicit Waiter(const MoveToTaskParams* record) {
        TaskNode::Construct(this, kTypeId);
        // A null record is allowed and leaves the member as its own initialisers made it.
        if (record != nullptr) params = *record;
    }
    void OnStart() override {
        TaskNode::OnStart();
        // The sub-task is pushed from the copy held by this node, not from the caller's record, so
        // the caller may change its record between two starts.
        TaskNode::PushSubTask(this, MoveToTask::kTypeId, &params);
    }
    MoveToTaskParams params;
};
TaskTypeDescriptor g_waiter{};
// Registered during static initialisation, since Push looks the type up by its id. The descriptor
// is defined above it in the same file and is therefore initialised first.
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_waiter, "Waiter", Waiter::kTypeId, CreateTaskNode<Waiter, MoveToTaskParams>,
                               sizeof(Waiter), sizeof(MoveToTaskParams), kTaskNodeTypeId);
    return true;
}();

class MoveToTaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        character = new Character;
        // Starting well above zero leaves room for time stamps that lie in the past.
        clock.now = 1000 * kUnit;
        character->clock = &clock;
        MoveToTaskParams::Init(&params);
        params.destination = LocationRef::At(Vec4{10, 0, 0, 1});
    }
    void TearDown() override { delete character; }

    // Replaces whatever the controller was running, so a test may start several times with a
    // changed record. A failed ASSERT in here leaves this helper only, not the test that called
    // it.
    void Start() {
        ASSERT_TRUE(
            TaskControllerBase::Push(character->taskController, 1, Waiter::kTypeId, &params, sizeof(params)));
        ASSERT_NE(Task(), nullptr);
    }
    // Fetched anew on each call because every start makes a new node. The cast holds as the pushed
    // parent is a Waiter, whose sub-task is a move-to task; with nothing running the result is
    // null.
    MoveToTask* Task() {
        TaskNode* parent = TaskControllerBase::GetCurrentState(character->taskController);
        return parent != nullptr ? static_cast<MoveToTask*>(parent->subTask) : nullptr;
    }
    // The clock moves first, so the update already sees the new time. The locomotion does not move
    // here; a test steps it separately.
    void Tick(GameTime advance = kUnit) {
        clock.now += advance;
        TaskControllerBase::Update(character->taskController);
    }
    // The serial serves as a count of the requests sent: 0 before the first and 1 after it.
    uint32_t Requests() { return Locomotion::GetRequest(character)->serial; }

    ScopedAssertThrow assertThrow;
    EntityClock clock{};
    Character* character = nullptr;
    // Read when the task starts. After that, changes to this record reach a later start only; the
    // running task is changed through Task().
    MoveToTaskParams params;
};

TEST_F(MoveToTaskTest, ANullRecordRunsOnTheDefaults) {
    // Built directly, without a controller, so what is read is what the constructor left.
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
    // A new task counts as changed, which is what makes its first request go out.
    EXPECT_EQ(task.changed, 1);
}

TEST_F(MoveToTaskTest, WalksToTheLocationAndCompletes) {
    Start();
    EXPECT_EQ(Requests(), 1u) << "without a hold the request leaves in the start";
    // Kind 3 is a request toward a location; a route gives kind 2 and a stopped movement kind 0 in
    // the tests below.
    EXPECT_EQ(Locomotion::GetRequest(character)->kind, 3);
    EXPECT_EQ(character->controllerSlots->bankA[3].type, kDefaultControllerType);
    // The walk needs explicit steps, as ticking the task moves nobody. The loop is bounded so that
    // a walk that never arrives fails the test instead of hanging it.
    for (int32_t i = 0; i < 10 && Locomotion::GetMoveState(character) != Locomotion::kIdle; ++i)
        Locomotion::Step(character, 1.0f);
    EXPECT_NEAR(character->transform.position.x, 10.0f, 0.51f);
    // The task learns of the arrival in its next update, not from the step that arrived.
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
    // Each turn starts a fresh task, since the one before has finished. Its end can be read
    // because the parent still holds it.
    for (const auto& k : cases) {
        Start();
        Locomotion::SetMoveState(character, k.state, k.endedShort);
        // Tick adds one unit before the task looks, so the extra kUnit makes the state exactly
        // stateAge old by then. In the last case the stamp is 1001 - 1501 = -500 units.
        Locomotion::SetStateSince(character, clock.now + kUnit - k.stateAge);
        Tick();
        ASSERT_NE(Task(), nullptr) << k.what;
        EXPECT_EQ(TaskNode::GetStatus(Task()), kTaskFinished) << k.what;
        EXPECT_EQ(Task()->resultId, k.result) << k.what;
    }
}

TEST_F(MoveToTaskTest, AnObjectThatRefusesTheCharacterEndsTheTaskAtRequestTime) {
    // The 1 in the fourth field sets this door apart from the objects in the other tests, which
    // have 0 there.
    EngineObject door{EngineObject::kWorldKind, 0, Vec4{5, 0, 0, 1}, 1, nullptr, Vec4{}};
    params.destinationObject = ObjectId::Make(&door);
    Start();
    // The refusal comes while the request is being made in the start, so the task is over before
    // any tick and no request went out.
    EXPECT_EQ(TaskNode::GetStatus(Task()), kTaskFinished);
    EXPECT_EQ(Task()->resultId, kMoveToNotAdmitted);
    EXPECT_EQ(Requests(), 0u);
    // The id was made from an object on the stack, so it is given up before the object goes out of
    // scope.
    ObjectId::Forget(&door);
}

TEST_F(MoveToTaskTest, ABlockedWaitTimesOutOnlyWhenAskedTo) {
    params.waitWhenBlocked = 1;
    params.finishOnBlockTimeout = 1;
    Start();
    Locomotion::SetBlocked(character, true);
    // The block is reported as a failed move. A task that waits when blocked takes this as a
    // reason to wait, where another would finish as failed.
    Locomotion::SetMoveState(character, Locomotion::kFailed);
    Tick();
    EXPECT_EQ(Task()->blocked, 1);
    EXPECT_FALSE(TaskNode::HasEnded(Task()));
    int32_t ticks = 0;
    // Each turn is one second. The count must reach five before the task gives up, and ten turns
    // bound the loop if it never does.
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
        // A change still pending would make the failed move go out again, so it is cleared to let
        // the failure itself be seen.
        Task()->changed = 0;
        Tick(SecondsToClockTicks(1.0f));
    }
    EXPECT_EQ(Task()->resultId, kMoveToFailed);
}

TEST_F(MoveToTaskTest, AWaitingTaskAsksTheStepAsideComponentToStepOnEveryTickUntilItsWaitRanOut) {
    // A component can be set only in an existing table, so one is made if the character came
    // without it.
    if (character->componentTable == nullptr) character->componentTable = CharacterComponentTable::Create();
    auto* stepAside = CharacterComponent17::Create();
    ComponentTable::Set(character->componentTable, CharacterComponent17::kSlot, stepAside);
    Start();
    Tick();
    EXPECT_EQ(stepAside->force, 0) << "not a waiting task";
    // The running task has its own copy of the parameters, so the flag takes effect with the next
    // start.
    params.waitWhenBlocked = 1;
    Start();
    Tick();
    EXPECT_EQ(stepAside->force, 1) << "asked while moving, blocked or not";
    // Cleared by hand, so that a 1 seen later could only come from the next tick.
    stepAside->force = 0;
    Task()->blockTimedOut = 1;
    Tick();
    EXPECT_EQ(stepAside->force, 0) << "not once the wait ran out";
    ComponentTable::Set(character->componentTable, CharacterComponent17::kSlot, nullptr);
    Task()->blockTimedOut = 0;
    // Nothing is checked after this tick; it shows that an empty slot is tolerated.
    Tick();  // without the component nothing is asked
}

TEST_F(MoveToTaskTest, AChangeIsReissuedAtMostEverySixtyUnits) {
    Start();
    Locomotion::SetMoveState(character, Locomotion::kMoving);
    // Marks a change, and the tick after it lies one unit past the first request, inside the
    // spacing. The change is kept and sent later rather than dropped.
    Task()->SetDestination(LocationRef::At(Vec4{0, 0, 30, 1}), 3);
    Tick(kUnit);
    EXPECT_EQ(Requests(), 1u);
    Tick(60 * kUnit);  // 61 units since the first request
    EXPECT_EQ(Requests(), 2u);
    EXPECT_EQ(LocationRef::GetPosition(Locomotion::GetRequest(character)->location).z, 30.0f);
    // Time alone sends nothing: the spacing has long passed, but no change is pending.
    Tick(100 * kUnit);  // nothing changed: nothing sent
    EXPECT_EQ(Requests(), 2u);
}

TEST_F(MoveToTaskTest, ADestinationWithinTheRadiusChangesNothing) {
    Start();
    Locomotion::SetRadius(character, 1.0f);
    Task()->changed = 0;
    // Half a unit from the current goal, with a radius of 1. The task keeps the old goal and does
    // not creep toward the new one, so the stored x stays 10.
    Task()->SetDestination(LocationRef::At(Vec4{10.5f, 0, 0, 1}), 3);
    EXPECT_EQ(Task()->changed, 0);
    EXPECT_EQ(LocationRef::GetPosition(Task()->params.destination).x, 10.0f);
    Task()->SetDestination(LocationRef::At(Vec4{11.0f, 0, 0, 1}), 3);  // at exactly the radius it does
    EXPECT_EQ(Task()->changed, 1);
}

// A character that is carried does not walk by itself. The change stays marked, so the wanted move
// is not taken for one already sent.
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
    // The id now names nothing. The task then uses the location in the same record, which is why
    // the request has kind 3.
    ObjectId::Forget(&gone);
    Start();
    EXPECT_EQ(Requests(), 1u);
    EXPECT_EQ(Locomotion::GetRequest(character)->kind, 3);
}

// The request occupies slot 3 of both banks, with bank B following bank A. Ending the task has to
// give the slot back, or the controller would outlive the move.
TEST_F(MoveToTaskTest, AControllerRequestHoldsSlotThreeUntilTheTaskEnds) {
    params.controllerRequest.type = 0x23dfcc0b7c7bb7dd;
    Start();
    EXPECT_EQ(character->controllerSlots->bankA[3].type, 0x23dfcc0b7c7bb7ddu);
    EXPECT_TRUE(character->controllerSlots->bankB[3].FollowsBankA());
    TaskControllerBase::Clear(character->taskController);
    EXPECT_EQ(character->controllerSlots->bankA[3].type, kDefaultControllerType);
}

TEST_F(MoveToTaskTest, AFailedMoveWithAChangePendingIsReissuedInTheSameTick) {
    Start();
    Locomotion::SetMoveState(character, Locomotion::kFailed);
    Task()->SetDestination(LocationRef::At(Vec4{0, 0, 30, 1}), 3);
    // The spacing limits changes to a move that is under way. A move that has failed is sent again
    // at once if a change is pending, and the task goes on instead of finishing as failed.
    Tick(kUnit);  // one unit after the first request, far inside the sixty-unit spacing
    EXPECT_EQ(Requests(), 2u);
    EXPECT_FALSE(TaskNode::HasEnded(Task()));
    EXPECT_EQ(Task()->changed, 0);
}

TEST_F(MoveToTaskTest, TheSettersMarkAChangeOnlyForWhatChangesAndKeepModeThree) {
    Start();
    MoveToTask* task = Task();
    struct Case {
        const char* what;
        // The lambdas capture nothing, so they fit a plain function pointer and get the task as
        // their argument.
        void (*set)(MoveToTask*);
        bool changed;
    };
    const Case cases[] = {
        {"the same int setting", [](MoveToTask* t) { t->SetIntSettingB(t->params.settings.intSettingB); },
         false},
        {"the same first int setting",
         [](MoveToTask* t) { t->SetIntSettingA(t->params.settings.intSettingA); }, false},
        {"another first int setting",
         [](MoveToTask* t) { t->SetIntSettingA(t->params.settings.intSettingA + 1); }, true},
        {"another int setting", [](MoveToTask* t) { t->SetIntSettingB(t->params.settings.intSettingB + 1); },
         true},
        {"a new limit B", [](MoveToTask* t) { t->SetLimitB(7.0f); }, true},
        {"a direction",
         [](MoveToTask* t) {
             t->SetDirection(Vec4{1, 0, 0, 0});
         },
         true},
        {"the same direction",
         [](MoveToTask* t) {
             // Twice the length but the same heading as the case before, so no change is marked:
             // the vector's length does not count. This case depends on the one before it.
             t->SetDirection(Vec4{2, 0, 0, 0});
         },
         false},
    };
    for (const Case& k : cases) {
        // Cleared before each case, as a mark left by an earlier setter would hide one that marks
        // nothing.
        task->changed = 0;
        k.set(task);
        EXPECT_EQ(task->changed, k.changed ? 1 : 0) << k.what;
    }
    EXPECT_EQ(task->params.settings.hasDirection, 1);

    // Mode 3 keeps the move mode; any other mode is taken, for a location or an object.
    task->SetDestination(LocationRef::At(Vec4{0, 0, 40, 1}), 3);
    EXPECT_EQ(task->params.settings.moveMode, 1);
    // Forty units beyond the last goal, so the new target is accepted along with its mode.
    task->SetDestination(LocationRef::At(Vec4{0, 0, 80, 1}), 2);
    EXPECT_EQ(task->params.settings.moveMode, 2);
    EngineObject crate{EngineObject::kWorldKind, 0, Vec4{5, 0, 0, 1}, 0, nullptr, Vec4{}};
    task->SetDestinationFromObject(&crate, 3);
    EXPECT_EQ(task->params.settings.moveMode, 2);
    // The same crate in the same place, yet the new mode is taken over.
    task->SetDestinationFromObject(&crate, 4);
    EXPECT_EQ(task->params.settings.moveMode, 4);
    task->changed = 0;
    task->SetDestinationFromObject(&crate, 3);
    EXPECT_EQ(task->changed, 0) << "the same object where it was";
    ObjectId::Forget(&crate);
    // A reference made from no route is enough, since the mode handling is what is looked at here.
    const RouteRef route = RouteRef::Make(nullptr);
    task->SetRoute(route, 0.0f, 1.0f, 0, 3);
    EXPECT_EQ(task->params.settings.moveMode, 4);
    task->params.limitB = -1.0f;  // limit B made the old effective mode 0
    task->SetRoute(route, 0.0f, 1.0f, 0, 2);
    EXPECT_EQ(task->params.settings.moveMode, 2);
    EXPECT_EQ(task->GetEffectiveMoveMode(), 2);

    Vec4 facing{};
    // Without a facing point the call returns false, so a caller has to check the result before
    // using the point.
    EXPECT_FALSE(task->GetFacingPoint(&facing));
    task->SetFacingPoint(Vec4{1, 2, 3, 1});
    ASSERT_TRUE(task->GetFacingPoint(&facing));
    EXPECT_EQ(facing.y, 2.0f);
    task->changed = 0;
    task->SetFacingPoint(Vec4{1, 2, 3, 1});
    EXPECT_EQ(task->changed, 0) << "the same facing point";
}

// A destination given as a transform keeps its rotation until the destination really changes;
// a bare location, an object or a route replaces it with the identity.
// On a route the record's start follows the position the walk has reached along it.
TEST_F(MoveToTaskTest, AlongARouteTheStartFollowsTheWalkedPosition) {
    // A straight route of 20 units along z. The registry is given the address of this local, so
    // the route is removed again at the end, after the task that refers to it has been cleared.
    RouteRecord route{};
    route.id = 904;
    route.key = 0x9004;
    route.pointCount = 2;
    route.points[0] = Vec4{0, 0, 0, 1};
    route.points[1] = Vec4{0, 0, 20, 1};
    RouteRegistry::Add(&route);
    Start();
    MoveToTask* task = Task();
    // The route is followed from its start (0) to its end (1) in mode 1. The start is a fraction
    // of the route, which is why the later checks compare it with 0, 0.9 and 1.
    task->SetRoute(RouteRef::Make(&route), 0.0f, 1.0f, 0, 1);
    Tick(100 * kUnit);  // past the reissue spacing
    ASSERT_EQ(task->params.routeStart, 0.0f);
    ASSERT_EQ(Locomotion::GetRequest(character)->kind, 2) << "the move along the route was issued";
    Locomotion::SetMoveState(character, Locomotion::kMoving);
    // Half a second of walking, enough to leave the start without reaching the end.
    Locomotion::Step(character, 0.5f);
    Tick();
    EXPECT_GT(task->params.routeStart, 0.0f) << "the walk moved on along the route";
    EXPECT_LT(task->params.routeStart, 1.0f);
    // Asked to keep its furthest start, a start beyond the walk stays; else it follows the walk.
    const float walked = task->params.routeStart;
    for (const uint8_t keepsMax : {uint8_t{1}, uint8_t{0}}) {
        // Put ahead of the walk on purpose. The locomotion is not stepped again, so the walked
        // position is the same in both turns and only the flag decides: 0.9 is kept with it and
        // replaced by the walked fraction without it.
        task->params.routeStart = 0.9f;
        task->params.routeStartKeepsMax = keepsMax;
        Tick();
        EXPECT_FLOAT_EQ(task->params.routeStart, keepsMax != 0 ? 0.9f : walked) << int(keepsMax);
    }
    TaskControllerBase::Clear(character->taskController);
    RouteRegistry::Remove(&route);
}

TEST_F(MoveToTaskTest, ThePathRecordIsTheOwnersOnlyOnceItIsProduced) {
    Start();
    // The path's own flags are saved and put back, so that the rest of the character's life sees
    // the state it had.
    const uint8_t flags = character->path.flags;
    character->path.flags = 0;
    EXPECT_EQ(Task()->GetPathRecord(), nullptr);
    character->path.flags = PathObject::kProducedFlag;
    EXPECT_EQ(Task()->GetPathRecord(), &character->path);
    character->path.flags = flags;
}

TEST_F(MoveToTaskTest, ADestinationKeepsItsRotationUntilTheDestinationChanges) {
    Start();
    Locomotion::SetRadius(character, 1.0f);
    MoveToTask* task = Task();
    // A turn of 60 degrees about y: the half angle's sine is 0.5 and its cosine 0.866.
    const Quat turned{0.0f, 0.5f, 0.0f, 0.8660254f};
    const auto turnedBy = [](const MoveToTask* t) { return t->params.destinationRotation.y != 0.0f; };
    EngineObject crate{EngineObject::kWorldKind, 0, Vec4{5, 0, 0, 1}, 0, nullptr, Vec4{}};
    const struct {
        const char* what;
        void (*set)(MoveToTask*, EngineObject*);
        bool keepsTurn;
    } cases[] = {
        {"a small move",
         [](MoveToTask* t, EngineObject*) {
             // Half a unit from the goal at z 40, within the radius of 1: the setter leaves goal
             // and rotation alone. The bare location at z 80 is a real move and resets the
             // rotation.
             t->SetDestination(LocationRef::At(Vec4{0, 0, 40.5f, 1}), 3);
         },
         true},
        {"a bare location",
         [](MoveToTask* t, EngineObject*) {
             t->SetDestination(LocationRef::At(Vec4{0, 0, 80, 1}), 3);
         },
         false},
        {"an object", [](MoveToTask* t, EngineObject* o) { t->SetDestinationFromObject(o, 3); }, false},
        {"a route",
         [](MoveToTask* t, EngineObject*) { t->SetRoute(RouteRef::Make(nullptr), 0.0f, 1.0f, 0, 3); }, false},
    };
    for (const auto& k : cases) {
        // Setting a route clears the destination. Without this, a case that left a goal near z 40
        // would make the next call a small move, and its rotation would not be taken.
        task->SetRoute(RouteRef::Make(nullptr), 0.0f, 1.0f, 0, 3);  // no destination to be near
        task->SetDestination(LocationRef::At(Vec4{0, 0, 40, 1}), 3, turned);
        ASSERT_TRUE(turnedBy(task));
        EXPECT_EQ(task->params.destinationRotation.w, turned.w);
        k.set(task, &crate);
        EXPECT_EQ(turnedBy(task), k.keepsTurn) << k.what;
    }
    ObjectId::Forget(&crate);
}

// The objects and routes the destination setters are given.
struct DestinationScene {
    // The last vector is the offset of the anchor, one unit up, so a destination taken from this
    // object has y 1.
    EngineObject crate{EngineObject::kWorldKind, 0, Vec4{5, 0, 0, 1}, 0, nullptr, Vec4{0, 1, 0, 0}};
    // Shares position and anchor with the crate, so the two differ in identity alone.
    EngineObject barrel{EngineObject::kWorldKind, 0, Vec4{5, 0, 0, 1}, 0, nullptr, Vec4{0, 1, 0, 0}};
    RouteRecord path{};
    RouteRecord otherPath{};
};

// A new target is taken whole (the old route given up, the effective mode taken afresh, one
// change marked); one that would not move the character keeps the current target untouched.
TEST_F(MoveToTaskTest, TheDestinationSettersReplaceTheTargetOnlyWhenItMoves) {
    Start();
    MoveToTask* task = Task();
    Locomotion::SetRadius(character, 1.0f);
    // Negative limits are switched off. With a limit in force the effective mode could be 0 and
    // could not be compared with the move mode.
    task->params.limitA = task->params.limitB = -1.0f;  // the effective mode is the move mode
    DestinationScene scene;
    scene.path.id = 901;
    scene.path.key = 0x9001;
    scene.otherPath.id = 902;
    scene.otherPath.key = 0x9002;
    RouteRegistry::Add(&scene.path);
    RouteRegistry::Add(&scene.otherPath);
    using Step = void (*)(MoveToTask*, DestinationScene&);
    const Step none = [](MoveToTask*, DestinationScene&) {};
    const Step toCrate = [](MoveToTask* t, DestinationScene& s) { t->SetDestinationFromObject(&s.crate, 3); };
    const Step onPath = [](MoveToTask* t, DestinationScene& s) {
        t->SetRoute(RouteRef::Make(&s.path), 0.0f, 1.0f, 0, 3);
    };
    // What the task should be heading for after the setter; kKept stands for the target it already
    // had.
    enum Target { kKept, kPoint, kCrate, kBarrel, kPath, kOtherPath };
    struct Case {
        const char* what;
        // Brings the task to its starting target before the call under test; its effects are not
        // part of what is checked.
        Step before;
        Step set;
        Target target;
    };
    const Case cases[] = {
        {"a point beyond the radius", none,
         [](MoveToTask* t, DestinationScene&) {
             t->SetDestination(LocationRef::At(Vec4{12, 0, 0, 1}), 3);
         },
         kPoint},
        {"a point within the radius", none,
         [](MoveToTask* t, DestinationScene&) {
             t->SetDestination(LocationRef::At(Vec4{10.5f, 0, 0, 1}), 3);
         },
         kKept},
        {"no object", none, [](MoveToTask* t, DestinationScene&) { t->SetDestinationFromObject(nullptr, 3); },
         kKept},
        {"an object, at its anchor", none, toCrate, kCrate},
        {"the same object where it was", toCrate, toCrate, kKept},
        {"the same object moved by the radius", toCrate,
         [](MoveToTask* t, DestinationScene& s) {
             // Exactly the radius: an object that moved this far still counts as being where it
             // was. A plain location behaves differently, as one at exactly the radius already
             // marks a change.
             s.crate.position.x += 1.0f;
             t->SetDestinationFromObject(&s.crate, 3);
         },
         kKept},
        {"the same object moved beyond the radius", toCrate,
         [](MoveToTask* t, DestinationScene& s) {
             s.crate.position.x += 2.0f;
             t->SetDestinationFromObject(&s.crate, 3);
         },
         kCrate},
        {"another object at the same place", toCrate,
         [](MoveToTask* t, DestinationScene& s) { t->SetDestinationFromObject(&s.barrel, 3); }, kBarrel},
        {"the route it follows", onPath, onPath, kKept},
        {"a route while heading for an object", toCrate, onPath, kPath},
        {"a route with another key and id", onPath,
         [](MoveToTask* t, DestinationScene& s) {
             t->SetRoute(RouteRef::Make(&s.otherPath), 0.0f, 1.0f, 0, 3);
         },
         kOtherPath},
    };
    // Not empty, so a setter that gives up the old route can be told from one that leaves the
    // field alone.
    const RouteRef stale{0x5, 0, 0};  // names no registered route
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case starts from the same point at x 10 with no object, whatever the case before
        // left behind.
        task->params.destination = LocationRef::At(Vec4{10, 0, 0, 1});
        task->params.destinationObject = ObjectId::kNone;
        task->params.route = stale;
        // Two of the cases move the crate, so both objects are put back.
        scene.crate.position = scene.barrel.position = Vec4{5, 0, 0, 1};
        k.before(task, scene);
        // Copied after the preparing step, because that step's target is the one a refused setter
        // has to leave in place.
        const MoveToTaskParams kept = task->params;
        task->changed = 0;
        // A mark that no setter would write: if it is still there, the effective mode was not
        // worked out again.
        task->effectiveMoveMode = 99;
        k.set(task, scene);
        const MoveToTaskParams& now = task->params;
        if (k.target == kKept) {
            EXPECT_EQ(task->changed, 0);
            EXPECT_EQ(task->effectiveMoveMode, 99);
            EXPECT_EQ(now.destinationObject, kept.destinationObject);
            EXPECT_TRUE(now.route == kept.route);
            EXPECT_EQ(LocationRef::GetPosition(now.destination).x,
                      LocationRef::GetPosition(kept.destination).x);
            continue;
        }
        EXPECT_EQ(task->changed, 1);
        EXPECT_EQ(task->effectiveMoveMode, now.settings.moveMode);
        if (k.target == kPath || k.target == kOtherPath) {
            // A route target excludes the others, so the object id has to be empty and the
            // location invalid.
            EXPECT_TRUE(now.route == RouteRef::Make(k.target == kPath ? &scene.path : &scene.otherPath));
            EXPECT_EQ(now.destinationObject, ObjectId::kNone);
            EXPECT_FALSE(LocationRef::IsValid(now.destination));
            continue;
        }
        EXPECT_TRUE(now.route == RouteRef{}) << "the old route is given up";
        if (k.target == kPoint) {
            EXPECT_EQ(now.destinationObject, ObjectId::kNone);
            EXPECT_EQ(LocationRef::GetPosition(now.destination).x, 12.0f);
            continue;
        }
        EngineObject& object = k.target == kCrate ? scene.crate : scene.barrel;
        EXPECT_EQ(now.destinationObject, ObjectId::Make(&object));
        // The location is filled in beside the object id, taken from where the object stands now.
        const Vec4 at = LocationRef::GetPosition(now.destination);
        EXPECT_EQ(at.x, object.position.x);
        EXPECT_EQ(at.y, 1.0f) << "the object's anchor";
    }
    ObjectId::Forget(&scene.crate);
    ObjectId::Forget(&scene.barrel);
    RouteRegistry::Remove(&scene.path);
    RouteRegistry::Remove(&scene.otherPath);
}

TEST_F(MoveToTaskTest, TheSetIntMessageTakesItsArgumentOrTheDefault) {
    Start();
    NamedMessage withArgument{};
    withArgument.id = kMoveToSetIntMessage;
    withArgument.AddArg(TypedValue::MakeInt(7));
    Task()->OnMessage(&withArgument);
    EXPECT_EQ(Task()->params.settings.intSettingB, 7);
    NamedMessage bare{};
    bare.id = kMoveToSetIntMessage;
    // A message with no argument is not ignored: it sets the value back to the default.
    Task()->OnMessage(&bare);
    EXPECT_EQ(Task()->params.settings.intSettingB, kDefaultMoveToIntSetting);
    // Pins the default to 0, the value the final check of this test is written against.
    EXPECT_EQ(kDefaultMoveToIntSetting, 0);
    NamedMessage other{};
    other.id = 0x1234;
    other.AddArg(TypedValue::MakeInt(9));
    // The value stays 0 and does not become 9, as a message with another id is left alone even
    // though it carries an integer.
    Task()->OnMessage(&other);
    EXPECT_EQ(Task()->params.settings.intSettingB, 0);
}

TEST_F(MoveToTaskTest, TheSlotValueStandsInEntryOneWhileTheTaskRuns) {
    Start();
    EXPECT_EQ(Task()->slotValueSet, 0) << "no value to store";
    // Zero means there is nothing to store, so a second start with a real value is needed to see
    // the entry filled.
    params.characterSlotValue = 0xabc;
    Start();
    EXPECT_EQ(character->slotPointers[1], 0xabcu);
    EXPECT_EQ(character->slotPointers[0], 0u);
    // Ending the task puts the entry back to 0, so nobody reads a value that belongs to a task
    // that is gone.
    TaskControllerBase::Clear(character->taskController);
    EXPECT_EQ(character->slotPointers[1], 0u);
}

TEST_F(MoveToTaskTest, TheRequestFacesFromTheDestinationToTheFacingPointAndKeepsItsRadius) {
    params.hasFacingPoint = 1;
    // From the destination (10, 0, 0) the offset is (0, 5, 4). Height is dropped before
    // normalising, which leaves (0, 0, 1).
    params.facingPoint = Vec4{10, 5, 4, 1};  // 4 along z from the destination, higher
    Start();
    const MoveSettings& sent = Locomotion::GetRequest(character)->settings;
    EXPECT_EQ(sent.hasDirection, 1);
    EXPECT_FLOAT_EQ(sent.direction.z, 1.0f);
    EXPECT_FLOAT_EQ(sent.direction.y, 0.0f);
    EXPECT_EQ(character->focusPoint.z, 4.0f) << "the character faces the point";
    EXPECT_NE(character->focusFlags & WorldEntity::kFocusSet, 0);

    // Straight above the destination the flattened offset has no length and cannot be normalised,
    // so +z is used.
    params.facingPoint = Vec4{10, 3, 0, 1};  // above the destination: the default direction
    Start();
    EXPECT_FLOAT_EQ(Locomotion::GetRequest(character)->settings.direction.z, 1.0f);
    params.facingPoint = Vec4{7, 0, 0, 1};
    Start();
    EXPECT_FLOAT_EQ(Locomotion::GetRequest(character)->settings.direction.x, -1.0f);
    // Off both axes: (3, -4) from the destination, so (0.6, -0.8).
    params.destination = LocationRef::At(Vec4{0, 0, 6, 1});
    // The offset from (0, 0, 6) is (3, 0, -4) with length 5, hence (0.6, -0.8).
    params.facingPoint = Vec4{3, 0, 2, 1};
    Start();
    EXPECT_FLOAT_EQ(Locomotion::GetRequest(character)->settings.direction.x, 0.6f);
    EXPECT_FLOAT_EQ(Locomotion::GetRequest(character)->settings.direction.z, -0.8f);
    // Puts the destination back so that the radius check below runs on the usual one.
    params.destination = LocationRef::At(Vec4{10, 0, 0, 1});

    params.hasFacingPoint = 0;
    params.useArrivalRadius = 1;
    params.arrivalRadius = 2.5f;
    Start();
    EXPECT_EQ(Locomotion::GetRequest(character)->settings.hasDirection, 0);
    EXPECT_EQ(Locomotion::GetRequest(character)->within, 2.5f);
}

TEST_F(MoveToTaskTest, NearLimitAAWalkOrRunKeepsGoingWhileAnyOtherModeStops) {
    params.settings.moveMode = 2;
    // The limit does not cut off sharply: a character that stands still remains standing a little
    // past it. One that already walks or runs keeps its mode there, which avoids switching back
    // and forth at the border.
    params.limitA = 9.5f;  // the destination lies 10 away: half a unit past the limit
    Start();
    EXPECT_EQ(Task()->EffectiveMoveMode(), 0) << "standing";
    for (int32_t current : {1, 2, 3}) {
        MoveSettings moving;
        moving.moveMode = current;
        // Sent past the task, straight to the locomotion, to give the character a current mode
        // that differs from the 2 in the task's record.
        Locomotion::MoveToLocation(character, params.destination, moving);
        Locomotion::SetMoveState(character, Locomotion::kMoving);
        // The current mode comes back, not the one in the record: 1 gives 1 and 2 gives 2, while 3
        // gives 0.
        EXPECT_EQ(Task()->EffectiveMoveMode(), current == 3 ? 0 : current) << current;
    }
}

TEST_F(MoveToTaskTest, LimitBIsMeasuredFromTheStartPoint) {
    params.hasStartPoint = 1;
    params.startPoint = Vec4{10, 0, 0, 1};
    params.limitB = 5.0f;
    // Far from both places where the walker stands, so the limit of 5 cannot be met by the
    // distance to the destination.
    params.destination = LocationRef::At(Vec4{40, 0, 0, 1});
    character->transform.position = Vec4{12, 0, 0, 1};
    Start();
    EXPECT_EQ(Task()->EffectiveMoveMode(), 0) << "2 from the start point, inside limit B";
    character->transform.position = Vec4{16, 0, 0, 1};
    // 6 from the start point and so outside the limit: the move mode of the record applies. The
    // mode is worked out on each call, so no new start is needed.
    EXPECT_EQ(Task()->EffectiveMoveMode(), 1);
}

TEST_F(MoveToTaskTest, NearThePlayerOrFarFromItTheDestinationSetsItsHints) {
    Character player;
    SetPlayerCharacter(&player);
    // The player, the player's team and the team relations are shared by the whole program, so the
    // team is saved here and all three are put back at the end.
    uint8_t savedTeam = 0;
    GetLocalPlayerTeam(&savedTeam);
    character->team = 3;
    SetLocalPlayerTeam(4);
    TeamRelations::SetHostile(TeamRelations::GetTable(), 3, 4, true);
    const struct {
        const char* what;
        // A negative distance switches the near check off, which leaves the far-and-above hint to
        // be seen by itself.
        float nearPlayer;
        Vec4 player;
        Vec4 destination;
        uint8_t hints;
        // Cases that do not name a walker's place get the origin.
        Vec4 walker = Vec4{0, 0, 0, 1};
    } cases[] = {
        {"the player near the destination", 3.0f, Vec4{10, 0, 2, 1}, Vec4{10, 0, 0, 1},
         kHintNotInside | kHintHold},
        {"nobody near the destination", 3.0f, Vec4{30, 0, 0, 1}, Vec4{10, 0, 0, 1}, 0},
        {"the walker exactly at the distance", 10.0f, Vec4{30, 0, 0, 1}, Vec4{10, 0, 0, 1}, 0},
        {"the player exactly at the distance", 3.0f, Vec4{10, 0, 3, 1}, Vec4{10, 0, 0, 1}, 0},
        {"the walker near the destination", 3.0f, Vec4{30, 0, 0, 1}, Vec4{10, 0, 0, 1},
         kHintNotInside | kHintHold, Vec4{10, 0, 1, 1}},
        {"far from the player and above it", -1.0f, Vec4{0, 0, 10, 1}, Vec4{0, 5, 45, 1}, kHintNotInside},
        {"28 away and above it", -1.0f, Vec4{0, 0, 10, 1}, Vec4{0, 5, 38, 1}, 0},
        {"far but level", -1.0f, Vec4{0, 0, 10, 1}, Vec4{0, 1, 45, 1}, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        player.transform.position = k.player;
        character->transform.position = k.walker;
        params.nearPlayerDistance = k.nearPlayer;
        params.destination = LocationRef::At(k.destination);
        Start();
        // Cleared after the start, so just the hints given by the tick are compared.
        character->locomotionHints = 0;
        Tick();
        EXPECT_EQ(character->locomotionHints & (kHintNotInside | kHintHold), k.hints);
    }
    TeamRelations::SetHostile(TeamRelations::GetTable(), 3, 4, false);
    SetLocalPlayerTeam(savedTeam);
    // The player is a local of this test, so the global pointer is taken back before it goes out
    // of scope.
    SetPlayerCharacter(nullptr);
}

// Counts the notices and item actions the task gives the character.
class CountingEquip : public EquipObject {
public:
    void OnMoveStarted() override { ++moveStarts; }
    int32_t moveStarts = 0;
};

class ItemCharacter : public Character {
public:
    // Records the mode and does not call the base class, so no real item action begins.
    void StartItemAction(int32_t mode) override { modes.push_back(mode); }
    std::vector<int32_t> modes;
};

TEST_F(MoveToTaskTest, TheEquipObjectHearsOfTheStartOnlyWhenTheRecordAsks) {
    CharacterComponentTable* table = CharacterComponentTable::Create();
    ASSERT_NE(table, nullptr);
    CountingEquip equip;
    table->equipObject = &equip;
    character->componentTable = table;
    // Two starts, first without and then with the flag; a total of one belongs to the second.
    for (uint8_t notify : {0, 1}) {
        params.notifyComponentOnStart = notify;
        Start();
    }
    EXPECT_EQ(equip.moveStarts, 1);
    TaskControllerBase::Clear(character->taskController);
}

TEST_F(MoveToTaskTest, AReadyTriggerStartsTheItemActionOnEachTickThatIsNotHolding) {
    auto* holder = new ItemCharacter;
    holder->clock = &clock;
    delete character;
    // Handed to the fixture's pointer, so the helpers work on the new character and TearDown
    // deletes it.
    character = holder;
    HandleRecord trigger{};
    // The ticks so far add up to three units when the trigger becomes ready, which is inside the
    // hold. The tick of five units that follows takes the total to eight and ends it.
    params.holdDuration = 5 * kUnit;
    Start();
    Tick();
    EXPECT_TRUE(holder->modes.empty()) << "no trigger object";
    holder->handleRecord = &trigger;
    Tick();
    EXPECT_TRUE(holder->modes.empty()) << "a trigger neither kept down nor available";
    // Marks the trigger as ready. The character still does nothing, because the hold of the move
    // is checked as well.
    trigger.hold = 1;
    Tick();
    EXPECT_TRUE(holder->modes.empty()) << "still holding";
    Tick(5 * kUnit);
    EXPECT_EQ(holder->modes, std::vector<int32_t>{0});
    trigger.hold = 0;
    Tick();
    EXPECT_EQ(holder->modes, std::vector<int32_t>{0}) << "a trigger no longer ready";
    // The trigger is a local, so the character lets go of it before it goes out of scope.
    holder->handleRecord = nullptr;
}

// The action starts while the character's item action is off: not running, or running with no
// action object in hand.
TEST_F(MoveToTaskTest, AReadyTriggerStartsTheItemActionOnlyWhileTheItemActionIsOff) {
    const struct {
        const char* what;
        bool running;
        bool object;
        bool starts;
    } cases[] = {
        {"no action running", false, false, true},
        {"running without an action object", true, false, true},
        {"running with its action object", true, true, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        auto* holder = new ItemCharacter;
        holder->clock = &clock;
        delete character;
        character = holder;
        HandleRecord trigger{};
        trigger.hold = 1;
        holder->handleRecord = &trigger;
        ItemActionComponent action;
        // Stands in for an action object through its address alone; its value plays no part.
        int32_t inHand = 0;
        action.active = k.running ? 1 : 0;
        action.actionObject = k.object ? &inHand : nullptr;
        CharacterComponentTable* table = CharacterComponentTable::Create();
        table->itemAction = &action;
        holder->componentTable = table;
        Start();
        Tick();
        EXPECT_EQ(!holder->modes.empty(), k.starts);
        TaskControllerBase::Clear(character->taskController);
        // The component is a local of this turn, while the character and its table live on until
        // the next one, so the table must not keep the address.
        table->itemAction = nullptr;
        holder->handleRecord = nullptr;
    }
}

TEST_F(MoveToTaskTest, WhileTheRequestStandsTheDistanceRunsAlongThePathToItsEnd) {
    Start();
    Locomotion::SetMoveState(character, Locomotion::kMoving);
    character->transform.position = Vec4{4, 0, 0, 1};
    // The locomotion still walks to x 10; the destination moved beyond it, 3 units aside.
    Task()->params.destination = LocationRef::At(Vec4{10, 0, 3, 1});
    // Without a pending change the running request counts as valid. The distance is what is left
    // of it (10 - 4 = 6) plus the gap from its end to the new destination (3), so 9 and not the
    // straight 6.71.
    Task()->changed = 0;
    EXPECT_FLOAT_EQ(Task()->DistanceToDestination(character), 6.0f + 3.0f);
    Task()->changed = 1;  // a pending change: the straight line
    EXPECT_FLOAT_EQ(Task()->DistanceToDestination(character), Length3(Vec4{6, 0, 3, 0}));
    Locomotion::SetMoveState(character, Locomotion::kIdle);
    Task()->changed = 0;  // no path while not moving
    EXPECT_FLOAT_EQ(Task()->DistanceToDestination(character), Length3(Vec4{6, 0, 3, 0}));
    // A height difference above the tolerance makes the destination far; at it, it does not.
    Task()->params.verticalTolerance = 2.0f;
    Task()->params.destination = LocationRef::At(Vec4{4, 2, 0, 1});
    EXPECT_FLOAT_EQ(Task()->DistanceToDestination(character), 2.0f);
    // 2.5 above with a tolerance of 2: the result is the far value, though the real distance is
    // small.
    Task()->params.destination = LocationRef::At(Vec4{4, 2.5f, 0, 1});
    EXPECT_EQ(Task()->DistanceToDestination(character), MoveToTask::FarDistance);
}

// A character that owns a kind-1 group with a head (variant A) and a mate (variant C) that
// share a link object, and walks with a move-to task.
class MoveToGroupTest : public PopulationFixture {
protected:
    void SetUp() override {
        // The base fixture goes first, since the characters are spawned through it.
        PopulationFixture::SetUp();
        clock.now = 1000 * kUnit;
        walker_ = Spawn<CharacterVariantC>(0.0f);
        head_ = Spawn<CharacterVariantA>(-5.0f);
        walker_->clock = &clock;
        walker_->scriptId = 77;
        CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
        // The head joins in role 1 and the walker in role 2; the role decides which bit the
        // walker's request carries.
        CharacterGroupRegistry::JoinGroupLocked(registry, head_, 1, 1, 1, 0);
        CharacterGroupRegistry::JoinGroupLocked(registry, walker_, 1, 1, 2, 0);
        CharacterGroup* group = nullptr;
        ASSERT_TRUE(CharacterGroupRegistry::FindGroupOf(registry, walker_, 1, &group));
        // A group belongs to the character whose script id is its key. This makes the walker the
        // owner, and a test takes the ownership away by writing another key.
        group->key = walker_->scriptId;
        group->value = 0x1;
        link_.linkState = PairLinkObject::kLinked;  // its constructor took its handle slot
        link_.ends[0] = head_->GetHandle();
        link_.ends[1] = walker_->GetHandle();
        // The pair counts as apart beyond 4 units. At spawn the two stand 5 units from each other.
        link_.distanceThreshold = 4.0f;
        walker_->linkObjectHandle = link_.GetHandle();
        MoveToTaskParams::Init(&params_);
    }
    void TearDown() override {
        // Ends the task while the walker still exists; the base fixture cleans up its characters
        // after that.
        TaskControllerBase::Clear(walker_->taskController);
        PopulationFixture::TearDown();
    }
    MoveToTask* Task() {
        TaskNode* parent = TaskControllerBase::GetCurrentState(walker_->taskController);
        return parent != nullptr ? static_cast<MoveToTask*>(parent->subTask) : nullptr;
    }
    void Start() {
        ASSERT_TRUE(
            TaskControllerBase::Push(walker_->taskController, 1, Waiter::kTypeId, &params_, sizeof(params_)));
        ASSERT_NE(Task(), nullptr);
    }
    void Tick() {
        clock.now += kUnit;
        TaskControllerBase::Update(walker_->taskController);
    }

    EntityClock clock{};
    CharacterVariantC* walker_ = nullptr;
    CharacterVariantA* head_ = nullptr;
    PairLinkObject link_;
    MoveToTaskParams params_;
};

TEST_F(MoveToGroupTest, AMateHeadingForThePairModeFillsTheStateHashOnce) {
    walker_->headingEquipMode = 5;
    params_.destination = LocationRef::At(Vec4{0, 0, 10, 1});
    Start();
    EXPECT_EQ(Locomotion::GetRequest(walker_)->settings.groupStateHash,
              CharacterGroupRegistry::kLinkedPairHash);
    // Once the link is undone the hash would no longer be chosen afresh. That it is still sent
    // shows that it was written into the task's own settings the first time.
    link_.linkState = 0;
    Task()->SetDestination(LocationRef::At(Vec4{0, 0, 30, 1}), 3);
    // Called directly, so the request does not have to wait for the spacing between changes.
    Task()->IssueMoveRequest();
    EXPECT_EQ(Locomotion::GetRequest(walker_)->settings.groupStateHash,
              CharacterGroupRegistry::kLinkedPairHash)
        << "filled for good";
}

TEST_F(MoveToGroupTest, TheRequestTakesTheGroupsValueWithTheMatesBit) {
    params_.destination = LocationRef::At(Vec4{0, 0, 10, 1});
    Start();
    // The record's group value is -1 by default, which asks for the group's own: 0x1 together with
    // the bit for role two.
    EXPECT_EQ(Locomotion::GetRequest(walker_)->settings.groupValue, 0x1 | CharacterGroup::kRoleTwoBit);
    EXPECT_EQ(Task()->params.settings.groupStateHash, 0u) << "the mate does not head for the pair's mode";
    // The registry is read under a shared lock. A depth of zero shows that the lock was given back
    // when the request was built.
    EXPECT_EQ(GetCharacterGroupRegistry()->lock.SharedDepthOfThisThread(), 0);

    // A value set by the caller is passed on as it is: neither the group's value nor the role bit
    // is mixed in.
    params_.settings.groupValue = 9;  // a value of its own is kept
    Start();
    EXPECT_EQ(Locomotion::GetRequest(walker_)->settings.groupValue, 9);
}

TEST_F(MoveToGroupTest, AnApartPairHoldsTheOwnerWalkingAwayUntilItIsTogetherAgain) {
    walker_->transform.position = Vec4{1, 0, 0, 1};            // 6 units from the head: apart
    params_.destination = LocationRef::At(Vec4{20, 0, 0, 1});  // away from the head
    Start();
    // Remembered to show at the end that one more request went out. Stopping the movement in
    // between does not add to the serial.
    const uint32_t first = Locomotion::GetRequest(walker_)->serial;
    Locomotion::SetMoveState(walker_, Locomotion::kMoving);
    Tick();
    EXPECT_EQ(Task()->waitForGroup, 1);
    EXPECT_EQ(Task()->holdActive, 1);
    EXPECT_EQ(Locomotion::GetRequest(walker_)->kind, 0) << "the movement stopped";
    EXPECT_TRUE(Task()->IsHolding());

    // Let go later than caught: the wait starts beyond 4 units but ends below 0.8 * 4 = 3.2. At
    // 3.5 the pair is within the limit and the owner still waits, which keeps it from stopping and
    // starting at the border.
    walker_->transform.position = Vec4{-1.5f, 0, 0, 1};  // 3.5 units: not yet within 0.8 of the limit
    EXPECT_TRUE(Task()->IsHolding());
    walker_->transform.position = Vec4{-1.9f, 0, 0, 1};  // 3.1 units
    // The call does more than answer: finding the pair together again, it also clears
    // waitForGroup, as the next line reads with no tick in between.
    EXPECT_FALSE(Task()->IsHolding());
    EXPECT_EQ(Task()->waitForGroup, 0);
    Tick();  // the hold ended: the request goes out again
    EXPECT_EQ(Locomotion::GetRequest(walker_)->serial, first + 1);
    EXPECT_EQ(GetCharacterGroupRegistry()->lock.SharedDepthOfThisThread(), 0);
}

TEST_F(MoveToGroupTest, NoWaitTowardTheHeadForAPairThatIsNotApartOrInAGroupItDoesNotOwn) {
    struct Case {
        // Each case differs in at least one point from the waiting situation: a linked pair 6
        // units apart, the owner walking away from its mate.
        const char* what;
        float destinationX;
        uint8_t linkState;
        float walkerX;
        uint64_t groupId;
    };
    const Case cases[] = {
        {"toward the head", -20.0f, PairLinkObject::kLinked, 1.0f, 77},
        {"just behind, toward the head", -0.5f, PairLinkObject::kLinked, 1.0f, 77},
        {"not linked", 20.0f, 0, 1.0f, 77},
        {"within the limit", 20.0f, PairLinkObject::kLinked, -1.5f, 77},
        {"a group another character owns", 20.0f, PairLinkObject::kLinked, 1.0f, 78},
        {"toward the head in a group another character owns", -20.0f, PairLinkObject::kLinked, 1.0f, 78},
    };
    CharacterGroup* group = nullptr;
    ASSERT_TRUE(CharacterGroupRegistry::FindGroupOf(GetCharacterGroupRegistry(), walker_, 1, &group));
    for (const Case& c : cases) {
        walker_->transform.position = Vec4{c.walkerX, 0, 0, 1};
        link_.linkState = c.linkState;
        // The key decides who owns the group: 77 is the walker's script id, 78 is not.
        group->key = c.groupId;
        params_.destination = LocationRef::At(Vec4{c.destinationX, 0, 0, 1});
        Start();
        Locomotion::SetMoveState(walker_, Locomotion::kMoving);
        Tick();
        EXPECT_EQ(Task()->waitForGroup, 0) << c.what;
    }
}

// A walking character that knows one subject, with a definition that has subject reactions
// and a slot-20 component to react with.
class MoveToScanTest : public MoveToTaskTest {
protected:
    static constexpr uint64_t kDefinitionName = 0x5ca7000000000001;
    void SetUp() override {
        MoveToTaskTest::SetUp();
        definition_.subjectReactions = 1;
        // No pause between reactions, so the tests of the scan itself are not held up by the
        // interval.
        definition_.subjectReactionInterval = 0.0f;
        // The registry gets the address of a fixture member, so TearDown takes the name out again
        // before that member is destroyed.
        NameRegistry::Register(kDefinitionName, &definition_);
        NamedRef::Init(&character->taskController->definitionRef, kDefinitionName, 0x89c3b07b545891f);
        if (character->componentTable == nullptr)
            character->componentTable = CharacterComponentTable::Create();
        mover_ = CharacterComponent20::Create(character);
        ComponentTable::Set(character->componentTable, 20, mover_);
        auto* knowledge = new CharacterKnowledge;
        character->knowledge = knowledge;
        Transform::InitIdentity(&character->transform);  // facing +z, two ahead of the origin
        character->transform.position = Vec4{0, 0, 2, 1};
        // Three units straight ahead of the walker, who stands at z 2 and faces +z.
        subject_.transform.position = Vec4{0, 0, 5, 1};
        entry_.Owner = character->GetHandle();
        entry_.Perception.subjectHandle = subject_.GetHandle();
        entry_.Perception.lastPosition.transform.position = Vec4{0, 0, 5, 1};
        knowledge->AppendEntry(&entry_);
    }
    void TearDown() override {
        // The knowledge is emptied first, while the entry it lists and the character that owns it
        // both still exist.
        static_cast<CharacterKnowledge*>(character->knowledge)->ClearAll();
        NameRegistry::Unregister(kDefinitionName);
        MoveToTaskTest::TearDown();
    }
    // Keeps the subject seen in every tick.
    void SeenTick(GameTime advance) {
        // Stamped with the time the tick is about to set, so the subject counts as seen in that
        // very update.
        std::fill(std::begin(entry_.SightLevelStamps), std::end(entry_.SightLevelStamps),
                  clock.now + advance);
        Tick(advance);
    }

    CharacterDefinition definition_{};
    CharacterComponent20* mover_ = nullptr;
    Character subject_;
    KnowledgeEntry entry_;
};

TEST_F(MoveToScanTest, ASubjectAheadForTheDrawnWaitMakesTheWalkerReactTowardIt) {
    // Both ends of the range are 2, so the drawn wait is exactly 2 seconds and the test does not
    // depend on chance.
    definition_.subjectScanDelays[0] = ValueSource{2.0f, 2.0f};
    Start();
    // The scan time stands still while the subject is ahead, so the distance from it to the clock
    // is how long the subject has been there.
    const GameTime started = Task()->lastScanTime;
    SeenTick(kUnit);
    EXPECT_EQ(Task()->lastScanTime, started) << "held back while the subject stays ahead";
    EXPECT_EQ(mover_->moveRequests, 0u) << "one second of the two";
    SeenTick(kUnit);
    EXPECT_EQ(mover_->moveRequests, 0u) << "exactly two seconds: not more than the wait";
    // A single tick past two seconds is enough, since the wait has to be exceeded and not just
    // reached.
    SeenTick(1);
    ASSERT_EQ(mover_->moveRequests, 1u);
    EXPECT_EQ(mover_->lastRequestPoint.z, 5.0f) << "at the entry's point";
    EXPECT_GT(mover_->lastRequestDirection.y, -1.0f);

    // Behind the walker the subject is no reason: the scan time runs on.
    subject_.transform.position = Vec4{0, 0, -1, 1};
    SeenTick(kUnit);
    // With nobody ahead the scan time follows the clock, so a subject that comes ahead later has
    // to wait the full time again.
    EXPECT_EQ(Task()->lastScanTime, clock.now);
    EXPECT_EQ(mover_->moveRequests, 1u);
}

TEST_F(MoveToScanTest, NoReactionForABlockedSubjectAnUnseenOneOrUnderTheModuleThatSkipsTheScan) {
    struct Blocked : Character {
        bool IsActionBlocked() const override { return true; }
    } blocked;
    blocked.transform.position = Vec4{0, 0, 5, 1};
    entry_.Perception.subjectHandle = blocked.GetHandle();
    Start();
    // Ten units with a subject plainly in sight, so time or sight cannot be why nothing happens.
    SeenTick(10 * kUnit);
    EXPECT_EQ(mover_->moveRequests, 0u);
    EXPECT_EQ(Task()->lastScanTime, clock.now) << "a blocked subject does not hold the scan time back";

    entry_.Perception.subjectHandle = subject_.GetHandle();
    std::fill(std::begin(entry_.SightLevelStamps), std::end(entry_.SightLevelStamps), kNeverTime);
    // A plain tick, because SeenTick would stamp the entry as seen again.
    Tick(10 * kUnit);
    EXPECT_EQ(mover_->moveRequests, 0u) << "not seen and not near";
    SeenTick(10 * kUnit);
    EXPECT_EQ(mover_->moveRequests, 1u) << "seen again";
}

TEST_F(MoveToScanTest, AReactionNeedsTheDefinitionNoReactionUnderWayNoVetoAndItsInterval) {
    const Vec4 point{1, 0, 2, 1};
    const Vec4 direction{0, 0, 1, 0};
    ActionBlockingObject veto;
    character->GetComponentTable()->actionBlocking = &veto;
    // The interval counts as passed at exactly 3 units; one tick less is refused.
    definition_.subjectReactionInterval = 3.0f;
    const struct {
        const char* what;
        uint8_t reactions;
        int32_t counter;
        uint8_t vetoes;
        GameTime sinceLastMove;
        uint8_t enabled;
        bool asked;
    } cases[] = {
        {"all there", 1, 0, 0, 3 * kUnit, 1, true},
        {"no subject reactions", 0, 0, 0, 3 * kUnit, 1, false},
        {"a reaction under way", 1, 1, 0, 3 * kUnit, 1, false},
        {"vetoed", 1, 0, 1, 3 * kUnit, 1, false},
        {"interval not passed", 1, 0, 0, 3 * kUnit - 1, 1, false},
        {"mover disabled", 1, 0, 0, 3 * kUnit, 0, false},
    };
    for (const auto& k : cases) {
        definition_.subjectReactions = k.reactions;
        character->reactionCounter = k.counter;
        veto.blocked = k.vetoes;
        // Set from the clock in each turn, so a reaction in one case cannot shift the interval of
        // the next.
        mover_->lastMoveTime = clock.now - k.sinceLastMove;
        mover_->enabled = k.enabled;
        // The counter is never reset between cases, so the difference is what tells whether this
        // call asked for a move.
        const uint32_t before = mover_->moveRequests;
        Character::ReactToSubject(character, point, direction);
        EXPECT_EQ(mover_->moveRequests - before, k.asked ? 1u : 0u) << k.what;
    }
    // The veto object is a local, so the table has to let go of it before the test ends.
    character->GetComponentTable()->actionBlocking = nullptr;
    ComponentTable::Set(character->componentTable, 20, nullptr);
    // Dropped together with the slot, so that the fixture's pointer is not used after the
    // component has been taken out.
    mover_ = nullptr;
    EXPECT_FALSE(Character::ReactToSubject(character, point, direction)) << "no slot-20 component";
}

TEST_F(MoveToTaskTest, AHoldOfSomeUnitsIssuesNothingUntilItHasRunOut) {
    params.holdDuration = 5 * kUnit;
    Start();
    const uint32_t before = Requests();
    Tick();
    Tick();
    EXPECT_EQ(Requests(), before) << "inside the hold";
    // One, one and three units make exactly the five of the hold, so it is over when its duration
    // is reached and not a tick later.
    Tick(3 * kUnit);
    EXPECT_EQ(Requests(), before + 1) << "issued once the hold has run out";
}

// Without a containing object in its usable state, or without the character inside its outline
// (here there is no local player, so it never is), the task asks to be let inside.
TEST_F(MoveToTaskTest, ATaskThatMustBeInsideItsContainerHintsSoUntilItIs) {
    WorldEntity container;
    const struct {
        const char* what;
        bool require;
        bool contained;
        uint32_t state;
        bool hinted;
    } cases[] = {
        {"not asked for", false, false, 0, false},
        {"no containing object", true, false, 0, true},
        {"a container in another state", true, true, 1, true},
        {"a usable container, but not inside its outline", true, true, 0, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        params.requireInsideContainer = k.require ? 1 : 0;
        // State 0 is the usable one. Any hint in that case comes from the character not being
        // inside the outline.
        container.stateFlags = k.state;
        Locomotion::SetContainingObject(character, k.contained ? &container : nullptr, 0x848f51275bcbfdc2);
        Start();
        // The start may already have given hints, so they are cleared and the tick's own are read.
        character->locomotionHints = 0;
        Tick();
        EXPECT_EQ((character->locomotionHints & kHintNotInside) != 0, k.hinted);
    }
    // The container is a local, so the locomotion gives it up before it goes out of scope.
    Locomotion::SetContainingObject(character, nullptr, 0);
}

TEST_F(MoveToTaskTest, AHoldOfOneTickStillHoldsTheFirstRequestBack) {
    // The shortest hold there is. It must not be treated as no hold, which would let the request
    // leave in the start.
    params.holdDuration = 1;
    Start();
    EXPECT_EQ(Task()->holdActive, 1);
    const uint32_t before = Requests();
    Tick();
    EXPECT_EQ(Requests(), before + 1) << "issued by the first tick after the hold";
}

TEST_F(MoveToTaskTest, TheGroupStateHashMarksAChangeOnlyWhenItDiffers) {
    Start();
    Task()->changed = 0;
    uint64_t hash = 0;
    // The getter fills the variable and returns a pointer to the hash, so the task is handed the
    // value it already has.
    Task()->SetGroupStateHash(*Task()->GetGroupStateHash(&hash));
    EXPECT_EQ(Task()->changed, 0);
    Task()->SetGroupStateHash(hash + 1);
    EXPECT_EQ(Task()->changed, 1);
}

}  // namespace

TEST_F(MoveToTaskTest, TheMovementValueIsTheMotionsDistanceLeftOnceTheMoveIsUnderWay) {
    // Lets a case decide whether the character's sequence is at its end, which is what the flag
    // reports.
    struct Sequenced : Character {
        bool IsSequenceOverridden() const override { return atEnd; }
        bool atEnd = false;
    };
    // Neither 0 nor 1, so a flag that was left alone can be told from one that was written.
    constexpr uint8_t kUntouched = 7;
    const struct {
        const char* name;
        bool table, motion;
        int32_t state;
        float remaining;
        bool atEnd;
        float value;
        uint8_t flag;
    } cases[] = {
        {"no component table", false, false, Locomotion::kMoving, 3.5f, false, MoveToTask::FarDistance,
         kUntouched},
        {"no motion component", true, false, Locomotion::kMoving, 3.5f, false, MoveToTask::FarDistance,
         kUntouched},
        {"the move still prepares", true, true, Locomotion::kPreparing, 3.5f, true, MoveToTask::FarDistance,
         kUntouched},
        {"moving", true, true, Locomotion::kMoving, 3.5f, false, 3.5f, 0},
        {"idle at the sequence's end", true, true, Locomotion::kIdle, 0.25f, true, 0.25f, 1},
        {"no distance known", true, true, Locomotion::kStopped, -1.0f, false, Movement::kFarDistance, 0},
    };
    for (const auto& k : cases) {
        // A new character for each case, so that components set by an earlier one cannot stay
        // behind.
        delete character;
        auto* sequenced = new Sequenced;
        sequenced->atEnd = k.atEnd;
        character = sequenced;
        character->clock = &clock;
        if (k.table) character->componentTable = CharacterComponentTable::Create();
        if (k.motion) {
            CharacterComponent0* motion = CharacterComponent0::Create(character);
            motion->remainingDistance = k.remaining;
            ComponentTable::Set(character->componentTable, 0, motion);
        }
        Start();
        // Set after the start, because the start sends a request of its own and would change the
        // state.
        Locomotion::SetMoveState(character, k.state, false);
        uint8_t flag = kUntouched;
        EXPECT_FLOAT_EQ(Task()->QueryMovementValue(&flag), k.value) << k.name;
        EXPECT_EQ(flag, k.flag) << k.name;
        // The flag is optional: with a null pointer the same distance has to come back.
        EXPECT_FLOAT_EQ(Task()->QueryMovementValue(nullptr), k.value) << k.name << ": no flag asked";
        TaskControllerBase::Clear(character->taskController);
        // The locomotion's entry for this character is dropped while the character exists; the
        // next turn deletes it.
        Locomotion::Forget(character);
    }
}

TEST_F(MoveToTaskTest, ABlockedWaitHoldsForItsHoldTimeAndNotATickLonger) {
    Start();
    const GameTime span = SecondsToClockTicks(BlockedHoldTime);
    Task()->blocked = 1;
    const struct {
        // Positive while time is left, zero at the hold time itself and negative beyond it.
        GameTime shortBy;  // how many ticks short of the hold time the wait has run
        bool holding;
    } cases[] = {{1, true}, {0, false}, {-1, false}};
    for (const auto& k : cases) {
        // With shortBy 1 the wait has run one tick less than the span and still holds. With 0 it
        // has run exactly the span and is over.
        Task()->blockedSince = clock.now - span + k.shortBy;
        EXPECT_EQ(Task()->IsHolding(), k.holding) << k.shortBy;
    }
    Task()->blocked = 0;
    // The stamp is still in place, so it is the missing block, not the time, that ends the hold
    // here.
    EXPECT_FALSE(Task()->IsHolding()) << "no blocked wait";
}
