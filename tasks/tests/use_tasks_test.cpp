/*
 * Runs the link wait, placing and use tasks against a character whose components, target and
 * permissions are set by hand. Most tests push a task as the sub-task of a small holder task,
 * which keeps the ended node readable, and then compare its status and result. A tick moves the
 * clock, updates the task controller and then the use component, in that order. The fixture begins
 * with an object that can be used, and the tests change what they need to reach a given ending.
 * Ids, locomotion state, clips and the frame delta are global, so they are put back after use.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/interactive_entity.h"
#include "character/core/placed_use_object.h"
#include "components/character_component2.h"
#include "components/character_component8.h"
#include "engine/actors/component_table.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/core/time.h"
#include "engine/navigation/locomotion.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "tasks/link_tasks.h"
#include "tasks/task_controller.h"
#include "tasks/use_interactive_entity_task.h"

#include <cstring>

namespace {

// Whole units lie above 32 fraction bits, so Tick(1) moves the clock by the smallest step there
// is, far less than a unit.
constexpr GameTime kUnit = GameTime{1} << 32;

// Runs the task its record names as its sub-task, so a test reads the sub-task's ending after it
// happened.
struct HolderParams {
    static constexpr uint64_t kTypeId = 0x7a85000000000086;
    uint64_t type = kTypeId;
    uint64_t childType = 0;
    // Raw bytes of the child's record, read in place when the child is pushed, hence the
    // alignment. Push checks at compile time that the record fits.
    alignas(16) unsigned char child[1024] = {};
};
class Holder : public TaskNode {
public:
    // A null record leaves the default params, whose child type is 0. Construct here is paired
    // with Destroy in the destructor.
    explicit Holder(const HolderParams* record) {
        TaskNode::Construct(this, HolderParams::kTypeId);
        if (record != nullptr) params = *record;
    }
    ~Holder() override { TaskNode::Destroy(this); }
    // The child is pushed during the start, so it can already be read from the holder when the
    // fixture's Push returns.
    void OnStart() override {
        TaskNode::OnStart();
        TaskNode::PushSubTask(this, params.childType, params.child);
    }
    HolderParams params;
};
TaskTypeDescriptor g_holder{};
// The flag exists so that the lambda runs during static initialisation, before a test pushes the
// holder by its type id. The descriptor is defined above it and so is ready by then.
const bool kHolderRegistered = [] {
    TaskTypeRegistry::Register(&g_holder, "HolderOfUseTasks", HolderParams::kTypeId,
                               CreateTaskNode<Holder, HolderParams>, sizeof(Holder), sizeof(HolderParams),
                               kTaskNodeTypeId);
    return true;
}();

// Answers the two questions from plain fields, so a test can switch the target or the permission
// between pushes. The target is not owned.
class UseCharacter : public Character {
public:
    void* GetCurrentTarget() const override { return target; }
    bool CanUseInteractiveEntities() const override { return mayUse; }
    void* target = nullptr;
    bool mayUse = true;
};

class UseTasksTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock.now = 10000 * kUnit;
        character.clock = &clock;
        // The frame delta is global; TearDown sets it back to zero.
        SetFrameDeltaTime(0.1f);
        character.componentTable = CharacterComponentTable::Create();
        animation = Entity::CreateAnimationComponent(&character);
        use = CharacterComponent8::Create(&character);
        ComponentTable::Set(character.componentTable, 8, use);
        use->Start(&character, 0);
        // From here on the object gets a kind, a user entry and one action, the state in which a
        // use can start. The failure cases work by spoiling one of these at a time.
        object.kind = EngineObject::kPairKind;
        object.hasUserEntry = 1;
        object.userEntry.mode = 1;
        object.use.kindEntry = &kindEntry;
        action.resource = 0xac1;
        kindEntry.actions = &action;
        kindEntry.actionCount = 1;
        InteractiveEntity::Register(&object);
        // Gives the object the id that tests pass to PushUse; the task finds the object by that id
        // and not by a pointer.
        ObjectId::Make(&object);
    }
    void TearDown() override {
        // The controller is cleared first, so that a task still running ends while the object and
        // components are whole. The global records about the character and the object go after
        // that.
        TaskControllerBase::Clear(character.taskController);
        Locomotion::Forget(&character);
        SetFrameDeltaTime(0.0f);
        Entity::SetTargetObject(&character, nullptr);
        InteractiveEntity::Forget(&object);
        ObjectId::Forget(&object);
    }
    TaskNode* Current() const { return node; }
    // The task, then the use component, as the frame runs them.
    void Tick(GameTime advance = kUnit) {
        clock.now += advance;
        TaskControllerBase::Update(character.taskController);
        use->FrameWork();
    }
    // Runs the task as the holder's sub-task; false when it was refused.
    template <typename Params>
    bool Push(const Params& params) {
        // This record is a local; the holder's constructor copies it, so it need not outlive the
        // call.
        HolderParams holder;
        holder.childType = Params::kTypeId;
        static_assert(sizeof(Params) <= sizeof(holder.child));
        std::memcpy(holder.child, &params, sizeof(params));
        // Cleared first, so that after a refused push Result and Status read 0 instead of values
        // from the previous node.
        node = nullptr;
        if (!TaskControllerBase::Push(character.taskController, 1, HolderParams::kTypeId, &holder,
                                      sizeof(holder)))
            return false;
        // True means that a sub-task exists, not that it is running: it may have ended during its
        // own start, which the placing test reads without a tick.
        TaskNode* top = TaskControllerBase::GetCurrentState(character.taskController);
        node = top != nullptr ? top->subTask : nullptr;
        return node != nullptr;
    }
    bool PushUse(uint32_t target) {
        UseInteractiveEntityTaskParams params;
        UseInteractiveEntityTaskParams::Init(&params, target, 0);
        return Push(params);
    }
    // The result the current node finished with: its status and result id.
    uint64_t Result() const { return Current() != nullptr ? Current()->resultId : 0; }
    uint32_t Status() const { return Current() != nullptr ? TaskNode::GetStatus(Current()) : 0; }

    ScopedAssertThrow assertThrow_;
    TaskNode* node = nullptr;
    EntityClock clock{};
    UseCharacter character;
    AnimationComponent* animation = nullptr;
    CharacterComponent8* use = nullptr;
    InteractiveEntity object;
    InteractiveUserKindEntry kindEntry;
    InteractiveActionEntry action;
};

// ---- Task5B10 ----

TEST_F(UseTasksTest, TheLinkWaitFailsWithoutItsComponentOrTargetAndCompletesWhenIdlePastItsDuration) {
    Task5B10Params params;
    Task5B10Params::Init(&params);
    ASSERT_TRUE(Push(params));
    Tick();
    EXPECT_EQ(Status(), kTaskFinished);
    // Both the component and the target are missing here, so this result also shows that the
    // component is checked first. Adding just the component then brings out the missing target.
    EXPECT_EQ(Result(), kLinkWaitNoComponent);

    auto* link = CharacterComponent2::Create();
    ComponentTable::Set(character.componentTable, 2, link);
    ASSERT_TRUE(Push(params));
    Tick();
    EXPECT_EQ(Result(), kLinkWaitNoTarget);

    character.target = &object;
    params.duration = 5 * kUnit;
    ASSERT_TRUE(Push(params));
    link->holdChannel.status = AnimRequest::kPlaying;  // busy
    // Ten units are twice the duration, so the time alone would let the wait end; the busy channel
    // is what holds it. Once the channel is idle, the next tick completes it.
    Tick(10 * kUnit);
    EXPECT_EQ(Status(), kTaskRunning) << "busy stays";
    link->holdChannel.status = AnimRequest::kIdle;
    Tick();
    EXPECT_EQ(Status(), kTaskCompleted);

    // The zero span: the first idle update after the clock moved.
    params.duration = ZeroTimeSpan;
    ASSERT_TRUE(Push(params));
    // With no clock movement the elapsed time is 0, which does not exceed a zero span. One raw
    // step afterwards is enough.
    Tick(0);
    EXPECT_EQ(Status(), kTaskRunning);
    Tick(1);
    EXPECT_EQ(Status(), kTaskCompleted);
}

TEST_F(UseTasksTest, TheStopMessageCompletesTheLinkWaitEvenWhileBusy) {
    auto* link = CharacterComponent2::Create();
    ComponentTable::Set(character.componentTable, 2, link);
    character.target = &object;
    Task5B10Params params;
    Task5B10Params::Init(&params);
    // Neither way to a normal ending is open: the channel is busy and 100 units are not reached.
    // Completion can therefore come only from the message.
    params.duration = 100 * kUnit;
    ASSERT_TRUE(Push(params));
    link->holdChannel.status = AnimRequest::kPlaying;
    Tick();
    NamedMessage other;
    other.id = 0x1234;
    // A message with another id must leave the task running. OnMessage is called directly, so the
    // status can be read without a tick in between.
    Current()->OnMessage(&other);
    EXPECT_EQ(Status(), kTaskRunning);
    NamedMessage stop;
    stop.id = kLinkWaitStopMessage;
    Current()->OnMessage(&stop);
    EXPECT_EQ(Status(), kTaskCompleted);
    link->holdChannel.status = AnimRequest::kIdle;
}

// ---- TaskCB93 ----

TEST_F(UseTasksTest, PlacingWithoutAKindOrANavigablePointEndsAtOnce) {
    TaskCB93Params params;
    TaskCB93Params::Init(&params);
    // The result is read without a tick because the task ends in its start. The kind is checked
    // before the point, so a kind must be given to reach the second failure.
    ASSERT_TRUE(Push(params));
    EXPECT_EQ(Result(), kPlaceNoKind);
    params.objectKind = 0x0b1;
    ASSERT_TRUE(Push(params));
    EXPECT_EQ(Result(), kPlaceNoPoint) << "no navigation data here";
}

TEST_F(UseTasksTest, ThePlacedObjectIsRemovedOnEndOnlyWhileItStillResolves) {
    // Built on the stack and not run by a controller; the test sets the handle itself and calls
    // OnEnd directly, so nothing else about the task matters here.
    TaskCB93 placer(nullptr);
    SpawnParams spawn;
    SpawnParams::ConstructAt(&spawn, PlacedUseObject::kTypeHash, nullptr, Transform{});
    SpawnParams::Init(&spawn);
    WorldEntity* placed = SpawnEntity(&spawn);
    ASSERT_NE(PlacedUseObject::Cast(placed), nullptr);
    EXPECT_NE(ObjectId::Resolve(PlacedUseObject::Cast(placed)->object.id), nullptr);
    const EntityHandle handle = placed->GetHandle();
    // The task keeps a handle and not a pointer. That is what lets the second half work, where the
    // entity is destroyed first and the handle resolves to null.
    placer.placedObject = handle;
    placer.OnEnd();
    EXPECT_EQ(handle.Resolve(), nullptr);

    // Removed by others already: the end does nothing.
    WorldEntity* second = SpawnEntity(&spawn);
    ASSERT_NE(second, nullptr);
    placer.placedObject = second->GetHandle();
    Entity::Destroy(second);
    placer.OnEnd();
    EXPECT_EQ(placer.placedObject.Resolve(), nullptr);
}

// ---- UseInteractiveEntityTask ----

TEST_F(UseTasksTest, StartingAUseFailsWithTheFirstFailingCheck) {
    // Has a valid id but the wrong kind, so the lookup finds it and the kind check turns it down.
    // The result is the same as for no target at all.
    InteractiveEntity otherKind;
    otherKind.kind = 0;
    ObjectId::Make(&otherKind);
    struct Case {
        const char* name;
        uint32_t target;
        bool mayUse;
        uint8_t accepts;
        uint8_t hasEntry;
        int32_t mode;
        uint8_t hasEntryB;
        uint32_t status;
        uint64_t result;
    };
    // Each failing row spoils one condition. Without a first entry the second one is enough, and
    // that use completes. Mode 2 asks that the character be walking to the object, which is not
    // arranged here, so it ends with the wrong move target.
    const Case cases[] = {
        {"no target", ObjectId::kNone, true, 1, 1, 1, 0, kTaskFinished, kUseTargetGone},
        {"another kind", otherKind.id, true, 1, 1, 1, 0, kTaskFinished, kUseTargetGone},
        {"may not use", object.id, false, 1, 1, 1, 0, kTaskFinished, kUseNotAllowed},
        {"refused", object.id, true, 0, 1, 1, 0, kTaskFinished, kUseRefused},
        {"bad kind", object.id, true, 1, 1, 5, 0, kTaskFinished, kUseBadEntryKind},
        {"no entry", object.id, true, 1, 0, 1, 0, kTaskFinished, kUseNoEntry},
        {"second entry only", object.id, true, 1, 0, 1, 1, kTaskCompleted, 0},
        {"mode 2 not walked to", object.id, true, 1, 1, 2, 0, kTaskFinished, kUseWrongMoveTarget},
    };
    // The row writes all five settings, so nothing is carried over from the case before it.
    for (const Case& c : cases) {
        character.mayUse = c.mayUse;
        object.acceptsUsers = c.accepts;
        object.hasUserEntry = c.hasEntry;
        object.userEntry.mode = c.mode;
        object.hasUserEntryB = c.hasEntryB;
        ASSERT_TRUE(PushUse(c.target)) << c.name;
        Tick();
        EXPECT_EQ(Status(), c.status) << c.name;
        if (c.status == kTaskFinished) {
            EXPECT_EQ(Result(), c.result) << c.name;
        }
    }
    // The id table is global and this object is a local, so its id must go before the test
    // returns.
    ObjectId::Forget(&otherKind);
}

TEST_F(UseTasksTest, AnApproachRefusedForMoreThan600UnitsEnds) {
    character.target = &object;
    Entity::SetTargetObject(&character, &object);
    CharacterComponent8::SwitchToState(use, 4);  // not ready: the task waits on its approach
    ASSERT_TRUE(PushUse(object.id));
    Tick();
    ASSERT_EQ(Status(), kTaskRunning);
    object.acceptsUsers = 0;
    // The push happens at 10000 and the first tick at 10001, so this tick is at 10601. The refusal
    // is counted from the accepted tick, not from the push, after which 601 units have already
    // passed.
    Tick(600 * kUnit);
    EXPECT_EQ(Status(), kTaskRunning) << "exactly 600 units is not more";
    Tick(1);
    EXPECT_EQ(Result(), kUseRefusedTooLong);

    // Walking to another object ends the approach.
    object.acceptsUsers = 1;
    // The task is about the first object while the character's move target is this one, and that
    // mismatch ends the approach.
    InteractiveEntity other;
    Entity::SetTargetObject(&character, &other);
    ASSERT_TRUE(PushUse(object.id));
    Tick();
    Tick();
    EXPECT_EQ(Result(), kUseWrongMoveTarget);
}

TEST_F(UseTasksTest, AWaitToLeaveEndsWhenTheObjectNoLongerTakesTheCharacterOrIsGone) {
    for (const bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "gone" : "not admitted");
        Entity::SetTargetObject(&character, &object);  // walking to it, not yet there
        UseInteractiveEntityTaskParams params;
        UseInteractiveEntityTaskParams::Init(&params, object.id, 0);
        params.waitForCondition = 1;
        ASSERT_TRUE(Push(params));
        // Short steps: a wait held longer than a second goes back to moving.
        const GameTime step = kUnit / 8;
        Tick(step);
        Locomotion::SetMoveState(&character, 3);  // the walk ended: approach
        Tick(step);
        Tick(step);
        Locomotion::SetMoveState(&character, 4);  // the approach stopped short: wait to leave
        Tick(step);
        Tick(step);
        ASSERT_EQ(Status(), kTaskRunning);
        if (gone) {
            // Takes away the id while the object itself still exists, so the task's lookup fails
            // without a dangling pointer.
            ObjectId::Forget(&object);
        } else {
            object.requiresAdmission = 1;
        }
        Tick(step);
        if (gone) {
            EXPECT_EQ(Status(), kTaskCompleted) << "a task whose object is gone ends before its state runs";
        } else {
            EXPECT_EQ(Result(), kUseNotAdmitted);
        }
        object.requiresAdmission = 0;
        // Drops the move state set in this round, so that the next one starts its walk afresh.
        Locomotion::Forget(&character);
    }
    // The round that took the id away ran last, so the object gets one again before TearDown
    // forgets it.
    ObjectId::Make(&object);
}

TEST_F(UseTasksTest, AUseWithoutATimeGoesOnActionByActionUntilTheObjectHasNoneLeft) {
    character.target = &object;
    // A use time of zero means no end by time, which leaves the object's remaining actions as the
    // way to finish.
    object.use.useTime = 0.0f;
    AnimClip clip;
    clip.key = UseStateHashes::kActionLoop;
    clip.duration = 0.25f;
    AnimClips::File(&clip);
    ASSERT_TRUE(PushUse(object.id));
    Tick();
    ASSERT_EQ(Status(), kTaskRunning);
    EXPECT_EQ(CharacterComponent8::GetStateIndex(use), 4) << "the first action started";
    // Twenty ticks of 100 units make 2000 units, so a hidden time limit of ordinary size would
    // show here.
    for (int32_t i = 0; i < 20; ++i) Tick(100 * kUnit);
    EXPECT_EQ(Status(), kTaskRunning) << "never ends by time";
    object.use.flagByte = 0x08;
    // In frame deltas of 0.1 the clip of 0.25 spans three frames; five ticks leave room for the
    // last action to run out and the component to return to state 0.
    for (int32_t i = 0; i < 5; ++i) Tick();
    // The clip is a local filed in a global table, so the table is emptied before the test
    // returns.
    AnimClips::Reset();
    EXPECT_EQ(CharacterComponent8::GetStateIndex(use), 0);
    EXPECT_EQ(Status(), kTaskCompleted);
    EXPECT_NE(character.statusFlags[0] & 0x10, 0);
}

TEST_F(UseTasksTest, TheObjectEndingTheUseAndTheDoneMessage) {
    character.target = &object;
    ASSERT_TRUE(PushUse(object.id));
    Tick();
    NamedMessage done;
    done.id = kUseDoneMessage;
    Current()->OnMessage(&done);
    Tick();
    EXPECT_EQ(Status(), kTaskRunning) << "done: the state stays";
    // In contrast to the done message, this bit on the object ends the task at the next tick, with
    // a result of its own.
    object.use.stateFlags = 0x1;
    Tick();
    EXPECT_EQ(Result(), kUseObjectEnded);
}

}  // namespace
