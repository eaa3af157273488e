/*
 * Runs Task51FA through its prepare and release phases and checks who performs them, when the item
 * is spawned and what an ending leaves behind. Start pushes a Waiter that holds a copy of params_
 * and runs the task as its sub-task; Tick then advances the manual clock and updates that node
 * alone, so it can be read after it ended. The equip object acts for a character without a current
 * target, while one with a target and a slot-2 component leaves the phases to that component.
 * Between two runs in one test the controller is cancelled and updated, which ends the old chain.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/interactive_entity.h"
#include "character/variants/character_variants.h"
#include "components/character_component2.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "events/response_rules.h"
#include "events/service/deferred_queue_store.h"
#include "events/service/pending_event_request.h"
#include "knowledge/event_tracker.h"
#include "tasks/task51fa.h"
#include "tasks/task_controller.h"

namespace {

constexpr GameTime kUnit = GameTime{1} << 32;
// The same id stands in the known list of the animation set test below, so the task runs here with
// an item that has a set of its own.
constexpr uint64_t kItem = 0xcb7e4696d38d13e3;

// A parent that runs the task of its record as its sub-task, so a test can read the task's
// ending after it happened.
class Waiter : public TaskNode {
public:
    // This id differs from the one of the Waiter in task4dbd_test.cpp. The classes share a name,
    // but each is local to its file through the unnamed namespace.
    static constexpr uint64_t kTypeId = 0x7a53000000051fa1;
    explicit Waiter(const Task51FAParams* record) {
        TaskNode::Construct(this, kTypeId);
        if (record != nullptr) params = *record;
    }
    void OnStart() override {
        // The base class starts first, so the sub-task is pushed onto a node that is already
        // started.
        TaskNode::OnStart();
        TaskNode::PushSubTask(this, Task51FA::kTypeId, &params);
    }
    Task51FAParams params;
};
TaskTypeDescriptor g_waiter{};
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_waiter, "Waiter51FA", Waiter::kTypeId,
                               CreateTaskNode<Waiter, Task51FAParams>, sizeof(Waiter), sizeof(Task51FAParams),
                               kTaskNodeTypeId);
    return true;
}();

// Both answers the task asks of its character are plain fields, so a test can change them between
// ticks.
class Thrower : public CharacterVariantD {
public:
    bool IsActionBlocked() const override { return blocked; }
    void* GetCurrentTarget() const override { return target; }
    bool blocked = false;
    void* target = nullptr;
};

// A variant-D character with an equip object and an event tracker, on a manual clock; the
// linked point lies ahead and to its right.
class Task51FATest : public ::testing::Test {
protected:
    void SetUp() override {
        clock_.now = 1000 * kUnit;
        thrower_.clock = &clock_;
        thrower_.componentTable = CharacterComponentTable::Create();
        // The table is given the address of a fixture member, so tests can read what the task did
        // to the equip object directly.
        static_cast<CharacterComponentTable*>(thrower_.componentTable)->equipObject = &equip_;
        thrower_.eventTracker = &tracker_;
        Transform::InitIdentity(&thrower_.transform);
        Task51FAParams::Init(&params_);
        params_.itemKey = kItem;
        // Freezing keeps the point at the value below; an unfrozen one is subject to
        // LinkedPoint::Update.
        params_.pointFrozen = 1;
        // The height of 5 is there to show that only the ground direction counts for the facing.
        params_.point = Vec4{3.0f, 5.0f, 3.0f, 1.0f};
    }
    // tracker_ is declared after thrower_ and so destroyed before it; the character must not hold
    // its address by then.
    void TearDown() override { thrower_.eventTracker = nullptr; }
    // ASSERT macros need a function that returns void, which is why the node goes into node_ and
    // not into a return value. A failed ASSERT leaves only Start, and the test body goes on.
    void Start() {
        ASSERT_TRUE(
            TaskControllerBase::Push(thrower_.taskController, 1, Waiter::kTypeId, &params_, sizeof(params_)));
        TaskNode* parent = TaskControllerBase::GetCurrentState(thrower_.taskController);
        ASSERT_NE(parent, nullptr);
        node_ = parent->subTask;
        ASSERT_NE(node_, nullptr);
        ASSERT_TRUE(TaskNode::IsOfType(node_, Task51FA::StaticType()));
    }
    // The cast relies on the type check at the end of Start, so call this only after it.
    Task51FA* Node() { return static_cast<Task51FA*>(node_); }
    const char* StateName() {
        const StateDescriptor* state = Node()->runner.GetCurrentDescriptor();
        // The empty string for a missing state lets the string comparisons fail cleanly without
        // reading a null name.
        return state != nullptr ? state->name : "";
    }
    // Runs the node's own update: its parent keeps it after it ended.
    void Tick(GameTime advance) {
        clock_.now += advance;
        node_->Update();
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{};
    Thrower thrower_;
    EquipObject equip_;
    EventTracker tracker_;
    Task51FAParams params_;
    TaskNode* node_ = nullptr;
};

TEST_F(Task51FATest, PreparesForThreeUnitsThenReleasesTowardThePointSpawnsTheItemAndCompletes) {
    // Set beforehand so that the cleared flag at the end is the work of the completion.
    tracker_.pendingFlag = 1;
    Start();
    EXPECT_STREQ(StateName(), "Task51FA::PrepareState");
    EXPECT_EQ(equip_.actionStarted, 1);
    EXPECT_EQ(equip_.armed, 1);
    Tick(2 * kUnit);
    EXPECT_STREQ(StateName(), "Task51FA::PrepareState") << "a phase lasts three units";
    // The phase is over once three units have passed, not after more than three: 2 + 1 leads
    // straight into the release.
    Tick(kUnit);
    EXPECT_STREQ(StateName(), "Task51FA::ReleaseState");
    ASSERT_EQ(equip_.releases, 1u);
    // Turned to face the point in the ground plane.
    const Vec4 facing = Transform::Rotate(&equip_.releaseTransform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    // Without its height the direction is (3, 0, 3). Divided by its length sqrt(18), that gives
    // sqrt(0.5) on x and z.
    EXPECT_NEAR(facing.x, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(facing.y, 0.0f, 1e-5f);
    EXPECT_NEAR(facing.z, std::sqrt(0.5f), 1e-5f);
    EXPECT_TRUE(Task51FA::IsSpawned(Node()));
    // The item hangs on the character from the start of the release until its end, where the
    // linked id falls back to 0.
    EXPECT_EQ(CharacterVariantD::GetLinkedItemId(&thrower_), kItem);
    EXPECT_EQ(equip_.shows, 1u);

    Tick(3 * kUnit);
    EXPECT_EQ(TaskNode::GetStatus(node_), kTaskCompleted);
    EXPECT_EQ(tracker_.pendingFlag, 0);
    EXPECT_EQ(tracker_.pendingStamp, kNeverTime);
    EXPECT_GT(tracker_.nextActionStamp, clock_.now) << "the next action is scheduled ahead";
    EXPECT_EQ(tracker_.noticeCount, 0) << "no extra notice asked";
    EXPECT_TRUE(Task51FA::IsReleased(Node()));
    EXPECT_EQ(CharacterVariantD::GetLinkedItemId(&thrower_), 0u) << "the thrower's release launched the item";
    // Ending the chain after completion must not bring the linked item back or launch another.
    TaskControllerBase::CancelCurrent(thrower_.taskController);
    TaskControllerBase::Update(thrower_.taskController);
    EXPECT_EQ(CharacterVariantD::GetLinkedItemId(&thrower_), 0u);
}

TEST_F(Task51FATest, AnItemThatExistsSkipsThePrepareAndIsNotSpawnedAgain) {
    // No item is really linked in this test, so a spawn by the task would show as a non-zero
    // linked id.
    params_.alreadySpawned = 1;
    Start();
    EXPECT_STREQ(StateName(), "Task51FA::ReleaseState");
    EXPECT_EQ(equip_.actionStarted, 0) << "no prepare phase";
    EXPECT_EQ(equip_.releases, 1u);
    EXPECT_EQ(CharacterVariantD::GetLinkedItemId(&thrower_), 0u) << "no second spawn";
    EXPECT_EQ(equip_.shows, 0u);
}

TEST_F(Task51FATest, APhaseThatCannotStartOrABlockedCharacterEndsTheTaskWithItsReason) {
    struct Case {
        bool blocked;
        bool equipDisabled;
        bool spawned;
        uint64_t result;
    };
    // The result tells which phase was refused: the same disabled equip object gives the prepare's
    // reason without an item and the release's reason with one. A block is reported by its own
    // reason.
    const Case cases[] = {
        {true, false, false, Task51FA::kActionBlocked},
        {false, true, false, Task51FA::kPrepareNotStarted},
        {false, true, true, Task51FA::kReleaseNotStarted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        thrower_.blocked = c.blocked;
        equip_.disabled = c.equipDisabled ? 1 : 0;
        params_.alreadySpawned = c.spawned ? 1 : 0;
        Start();
        // No tick comes before this, so all three endings happen while the task starts.
        EXPECT_EQ(TaskNode::GetStatus(node_), kTaskFinished);
        EXPECT_EQ(node_->resultId, c.result);
        // The cancelled chain has to be gone before the next case pushes a new one; the update
        // after the cancel sees to that.
        TaskControllerBase::CancelCurrent(thrower_.taskController);
        TaskControllerBase::Update(thrower_.taskController);
    }
}

TEST_F(Task51FATest, ABlockWhileReleasingEndsTheTaskAndTheExtraNoticeSchedulesNotices) {
    params_.alreadySpawned = 1;
    params_.extraNotice = 1;
    Start();
    thrower_.blocked = true;
    // One unit is short of the three a phase takes, so the ending here comes from the block and
    // not from the time running out.
    Tick(kUnit);
    EXPECT_EQ(node_->resultId, Task51FA::kActionBlocked);

    thrower_.blocked = false;
    TaskControllerBase::CancelCurrent(thrower_.taskController);
    TaskControllerBase::Update(thrower_.taskController);
    // The number of notices is drawn at random. The seed makes the run repeatable, while the
    // checks accept the whole range from 1 to 3 and so do not depend on the exact draw.
    SeedRandom(3);
    Start();
    Tick(3 * kUnit);
    EXPECT_EQ(TaskNode::GetStatus(node_), kTaskCompleted);
    EXPECT_GE(tracker_.noticeCount, 1);
    EXPECT_LE(tracker_.noticeCount, 3);
    EXPECT_EQ(tracker_.noticeEnabled, 1);
}

TEST_F(Task51FATest, SpawningAndAnnouncingHappenOnceEach) {
    params_.alreadySpawned = 0;
    Start();
    Task51FA::EnsureSpawned(Node());
    EXPECT_EQ(CharacterVariantD::GetLinkedItemId(&thrower_), kItem);
    // Dropping the handle shows what the second call goes by: the task remembers its own spawn and
    // does not look at whether the character still has the item.
    CharacterVariantD::DropLinkedHandle(&thrower_);
    Task51FA::EnsureSpawned(Node());
    EXPECT_EQ(CharacterVariantD::GetLinkedItemId(&thrower_), 0u) << "the second call does nothing";
    EXPECT_FALSE(Task51FA::IsAnnounced(Node()));
    // Emptying the store first makes the count below cover the two Announce calls alone.
    ResetDeferredQueueStoreForTests();
    thrower_.scriptId = 0x51fa;
    // Changed on the node itself, since the task works from its own copy and params_ is no longer
    // read after Start.
    Node()->params.notifyTarget = 1;
    Task51FA::Announce(Node());
    Task51FA::Announce(Node());
    EXPECT_TRUE(Task51FA::IsAnnounced(Node()));
    // One event, with the character's id and the record's two flags.
    DeferredQueueStore* store = GetDeferredQueueStore();
    ASSERT_EQ(store->count, 1);
    const auto* raised = static_cast<PendingRaise*>(store->items[0]);
    // The entry belongs to the store, so it is read completely before the reset at the end of the
    // test.
    EXPECT_EQ(raised->eventKey, Task51FA::kAnnounceEvent);
    EXPECT_EQ(ResponseRules::FindValue(raised->values, 0xfbf1ac4d96ebd022).GetKey(), 0x51fau);
    EXPECT_EQ(ResponseRules::FindValue(raised->values, 0x16f3e46051eee3e8).GetKey(), 0u)
        << "no linked entity";
    EXPECT_TRUE(ResponseRules::FindValue(raised->values, 0x893f76db4704525b).GetBool());
    EXPECT_FALSE(ResponseRules::FindValue(raised->values, 0x1e634a50f269cd5d).GetBool());
    ResetDeferredQueueStoreForTests();
}

TEST_F(Task51FATest, TheEndClearsTheTrackersTargetOnlyWhenAskedTo) {
    for (const uint8_t notify : {uint8_t{0}, uint8_t{1}}) {
        // Filled anew in each pass, so that the kept and the cleared outcome both start from the
        // same values.
        EventTracker::TargetSpec& target = tracker_.targetSpecs[EventTracker::kFirstSpec];
        target.values[0] = 5;
        target.values[1] = 6;
        target.point = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
        params_.notifyTarget = notify;
        params_.alreadySpawned = 1;
        Start();
        // The release has not had its three units yet, so the clearing is seen to belong to any
        // end that reaches here by a cancel, not just to a completion.
        TaskControllerBase::CancelCurrent(thrower_.taskController);
        TaskControllerBase::Update(thrower_.taskController);
        EXPECT_EQ(target.values[0], notify != 0 ? 0u : 5u);
        EXPECT_EQ(target.values[1], notify != 0 ? 0u : 6u);
        EXPECT_EQ(target.point.x, notify != 0 ? 0.0f : 1.0f);
    }
}

TEST(Task51FASets, EachKnownItemHasItsOwnSetAndEveryOtherTheDefault) {
    const uint64_t known[] = {0x2a3164cb4a1c95d9, 0xcb7e4696d38d13e3, 0xe11aca4625d26fa9, 0xf9236d1e24832c9a};
    const uint64_t fallback = Task51FA::AnimationSetFor(0x77);
    // A zero id is treated like an unknown one such as 0x77.
    EXPECT_EQ(Task51FA::AnimationSetFor(0), fallback);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NE(Task51FA::AnimationSetFor(known[i]), fallback) << i;
        // Comparing each item with the ones before it covers all six pairs of the four once.
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(Task51FA::AnimationSetFor(known[i]), Task51FA::AnimationSetFor(known[j]));
    }
}

TEST(LinkedPointTest, AFrozenPointOrAGoneEntityLeavesThePointAlone) {
    Task51FAParams record;
    Task51FAParams::Init(&record);
    record.point = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
    record.pointFrozen = 1;
    Character linked;
    // The first half has a living entity but a frozen point, the second a free point but no
    // entity. Either condition alone has to stop the update.
    record.linkedEntity = linked.GetHandle();
    LinkedPoint::Update(&record);
    EXPECT_EQ(record.point, (Vec4{1.0f, 2.0f, 3.0f, 1.0f}));
    record.pointFrozen = 0;
    record.linkedEntity = EntityHandle{};
    LinkedPoint::Update(&record);
    EXPECT_EQ(record.point, (Vec4{1.0f, 2.0f, 3.0f, 1.0f}));
}

}  // namespace

namespace {

// A character with a current target leaves its phases to the slot-2 link component when it has
// one, which does not start them here; without either the equip object acts.
TEST_F(Task51FATest, ACurrentTargetWithALinkComponentStartsNeitherPhase) {
    // Only the address is used: any non-null pointer passes for a current target here.
    int32_t targetObject = 0;
    struct Case {
        bool target;
        bool link;
        bool spawned;
        uint64_t result;  // 0: the phase started
    };
    // The component matters only together with a target. With one of the two missing, the equip
    // object starts the phase, as the last three rows show.
    const Case cases[] = {
        {true, true, false, Task51FA::kPrepareNotStarted},
        {true, true, true, Task51FA::kReleaseNotStarted},
        {true, false, false, 0},
        {false, true, false, 0},
        {false, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target << c.link << c.spawned);
        thrower_.target = c.target ? &targetObject : nullptr;
        // The table owns what it holds: a slot set anew frees what it held.
        ComponentTable::Set(thrower_.componentTable, 2, c.link ? CharacterComponent2::Create() : nullptr);
        params_.alreadySpawned = c.spawned ? 1 : 0;
        Start();
        // The task notes at its start whether there was a target, so the field must be set before
        // Start.
        EXPECT_EQ(Node()->hasTarget, c.target ? 1 : 0);
        if (c.result != 0) {
            EXPECT_EQ(TaskNode::GetStatus(node_), kTaskFinished);
            EXPECT_EQ(node_->resultId, c.result);
        } else {
            EXPECT_EQ(TaskNode::GetStatus(node_), kTaskRunning);
        }
        TaskControllerBase::CancelCurrent(thrower_.taskController);
        TaskControllerBase::Update(thrower_.taskController);
    }
    // The slot is emptied and the target dropped because targetObject ends with this test.
    ComponentTable::Set(thrower_.componentTable, 2, nullptr);
    thrower_.target = nullptr;
}

// With a current target the linked component does both phases: the prepare leaves toward the
// point, the release takes the linked pose, each waiting while its transition plays; the end
// of the release lets go of what the character holds.
TEST_F(Task51FATest, ACurrentTargetHandsBothPhasesToTheLinkedComponent) {
    AnimationComponent* animation = Entity::CreateAnimationComponent(&thrower_);
    animation->graphBPresent = 1;
    // The graph keeps the address of this local, which is why activeState is set to null at the
    // end.
    AnimState hold{CharacterComponent2::kHoldState, 0.0f, 0, 0.0f};
    animation->graphB.activeState = &hold;
    AnimClip leave;
    leave.key = 0xcf3612069548c938;
    leave.tracks[0] = AnimTrack{CharacterComponent2::kMotionTrack, Vec4{0.0f, 0.0f, 1.0f, 0.0f}, Quat{}};
    leave.trackCount = 1;
    AnimClips::File(&leave);
    AnimClip pose;
    pose.key = 0xa52eab899cf35189;
    AnimClips::File(&pose);
    InteractiveEntity object;
    // The object is entered in two registries, by Register and by Make, and has to be taken out of
    // both before it goes out of scope.
    InteractiveEntity::Register(&object);
    ObjectId::Make(&object);
    CharacterComponent2* link = CharacterComponent2::Create();
    ComponentTable::Set(thrower_.componentTable, 2, link);
    // A component that was created but never started refuses both phases, as the previous test
    // shows; this call and the linked object make it able to perform them.
    link->Start(&thrower_, 0);
    link->linkedObjectId = object.id;
    link->cachedCategory = link->ClassifyOwnerState();
    int32_t targetObject = 0;
    thrower_.target = &targetObject;

    Start();
    EXPECT_EQ(link->leaveStarted, 1);
    EXPECT_EQ(equip_.actionStarted, 0) << "the equip object is left alone";
    // Four units exceed the three of the equip object's phase, so the linked component's phase is
    // seen to last as long as its transition and not by the clock.
    Tick(4 * kUnit);
    EXPECT_STREQ(StateName(), "Task51FA::PrepareState") << "the leave still plays";
    // Stopping the channel and putting the hold state back imitates a leave animation that has
    // played out.
    AnimRequest::Stop(&link->transitionChannel, animation);
    animation->graphB.activeState = &hold;
    Tick(kUnit);
    EXPECT_STREQ(StateName(), "Task51FA::ReleaseState");
    EXPECT_EQ(link->poseStarted, 1);
    EXPECT_EQ(equip_.releases, 0u);
    Tick(4 * kUnit);
    EXPECT_EQ(TaskNode::GetStatus(node_), kTaskRunning) << "the pose still plays";
    // The count is taken just before the transition stops, so the increase by one belongs to the
    // end of the release.
    const uint32_t released = thrower_.heldReleaseRequests;
    AnimRequest::Stop(&link->transitionChannel, animation);
    Tick(kUnit);
    EXPECT_EQ(TaskNode::GetStatus(node_), kTaskCompleted);
    EXPECT_EQ(thrower_.heldReleaseRequests, released + 1);

    TaskControllerBase::CancelCurrent(thrower_.taskController);
    TaskControllerBase::Update(thrower_.taskController);
    ComponentTable::Set(thrower_.componentTable, 2, nullptr);
    thrower_.target = nullptr;
    InteractiveEntity::Forget(&object);
    ObjectId::Forget(&object);
    // The clips are locals too, so the clip store is emptied before they vanish.
    AnimClips::Reset();
    animation->graphB.activeState = nullptr;
}

}  // namespace
