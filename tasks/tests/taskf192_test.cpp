/*
 * Runs the task through the real task controller against one character, one usable object and a
 * linked entity, and checks its walk to the object, the use, the step away and the ways it can
 * fail. The fixture builds that scene, pushes the task and moves the clock by hand, one unit an
 * update. Nothing here walks by itself: a test sets the locomotion state to say that the approach
 * arrived or failed, or names the object as the character's target to skip the approach. Since a
 * finished task leaves the controller, outcomes are read from the status and result kept on the
 * task's type.
 */
#include <gtest/gtest.h>

#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "engine/actors/aim_service.h"
#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/navigation/locomotion.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/entity_targets.h"
#include "tasks/controller_slots.h"
#include "tasks/task_controller.h"
#include "tasks/taskf192.h"

namespace {

// One clock unit, with the low 32 bits of GameTime as its fraction. The object's use time of 3
// seconds passes in three ticks of this size.
constexpr GameTime kUnit = GameTime{1} << 32;
constexpr uint64_t kLinkedId = 0x5eed;
constexpr float kOwnSeconds = 3.0f;

// A character whose current target the test names.
class User : public Character {
public:
    // Naming the object here before the push makes the task start with the use instead of the
    // walk.
    void* GetCurrentTarget() const override { return target; }
    void* target = nullptr;
};

// An aim that finds something once told to.
class Aim : public AimService {
public:
    bool IsActive() const override { return true; }
    // The point is written even when nothing is found, so the return value alone carries the
    // answer.
    bool GetPointFor(const WorldEntity*, Vec4* out) const override {
        *out = Vec4{};
        return finds;
    }
    bool finds = false;
};

// A character at the origin, a usable object 4 m ahead whose configuration names a linked
// entity, one tick a clock unit.
class TaskF192Test : public ::testing::Test {
public:
    // Also called by hand between the cases of the failure test, so it must restore what a case
    // may have changed. The two null checks keep the character's existing records on such a second
    // run.
    void SetUp() override {
        clock_.now = 1000 * kUnit;
        character_.clock = &clock_;
        if (character_.componentTable == nullptr)
            character_.componentTable = CharacterComponentTable::Create();
        if (character_.behaviourState == nullptr) character_.behaviourState = BehaviourStateRecord::Create();
        linked_.scriptId = kLinkedId;
        // The engine keeps notices by address: a test before may have left some at this one.
        Entity::ForgetTargets(&linked_);
        configuration_.keys[0] = TaskF192Params::kLinkedEntityKey;
        configuration_.values[0] = kLinkedId;
        configuration_.count = 1;
        // Starting from a blank object also drops the use flags and the changed kind that a
        // failure case leaves behind.
        object_ = EngineObject{};
        object_.kind = TaskF192Params::kUsableKind;
        object_.position = Vec4{0.0f, 0.0f, 4.0f, 1.0f};
        object_.configuration = &configuration_;
        object_.useSeconds = kOwnSeconds;
        // The id has to exist before the parameters are initialised from it, and the configuration
        // must be in place by then too, because Init reads the linked entity out of it.
        ObjectId::Make(&object_);
        TaskF192Params::Init(&params_, object_.id, 1);
        TaskTypeRegistry::ResetCounts();
        Locomotion::SetMoveState(&character_, Locomotion::kIdle);
    }
    void TearDown() override {
        TaskControllerBase::Clear(character_.taskController);
        ObjectId::Forget(&object_);
        // Takes out the aim a test may have registered, so that the next test starts without one.
        ServiceLocator::Register(kAimServiceId, nullptr, 0);
    }
    // Returns null when the task has already ended within the push, as it does when the object is
    // missing or of the wrong kind.
    TaskF192* Start() {
        EXPECT_TRUE(TaskControllerBase::Push(character_.taskController, 0, TaskF192::kTypeId, &params_,
                                             sizeof(params_)));
        return Current();
    }
    // Null stands both for an empty controller and for a current task of another type.
    TaskF192* Current() const {
        TaskNode* node = TaskControllerBase::GetCurrentState(character_.taskController);
        return node != nullptr && TaskNode::IsOfType(node, TaskF192::StaticType())
                   ? static_cast<TaskF192*>(node)
                   : nullptr;
    }
    void Tick(int32_t count = 1) {
        for (int32_t i = 0; i < count; ++i) {
            // The clock moves before the update, so the first update after a start already sees
            // one unit gone by.
            clock_.now += kUnit;
            TaskControllerBase::Update(character_.taskController);
        }
    }
    const ObjectUse& Use() { return character_.GetComponentTable()->objectUse; }
    const char* StateName() const {
        const TaskF192* task = Current();
        return task != nullptr ? task->statusText : "";
    }
    // The type outlives its task, so this can still be read once Current() gives null.
    static uint32_t LastStatus() { return TaskF192::StaticType()->lastStatus.load(); }
    static uint64_t LastResult() { return TaskF192::StaticType()->lastResult.load(); }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{};
    User character_;
    Character linked_;
    ObjectConfiguration configuration_;
    EngineObject object_{};
    TaskF192Params params_;
};

TEST_F(TaskF192Test, InitTakesTheLinkedEntityFromTheObjectsConfigurationAndTheNearestUsableObject) {
    EXPECT_EQ(params_.linkedEntityId, kLinkedId);
    EngineObject nearer{};
    nearer.kind = TaskF192Params::kUsableKind;
    nearer.position = Vec4{0.0f, 0.0f, 2.0f, 1.0f};
    EngineObject nearestOfOtherKind{};
    nearestOfOtherKind.kind = EngineObject::kWorldKind;
    nearestOfOtherKind.position = Vec4{0.0f, 0.0f, 1.0f, 1.0f};
    ObjectId::Make(&nearer);
    ObjectId::Make(&nearestOfOtherKind);
    TaskF192Params found;
    // Both usable objects lie within 10 m, at 2 m and 4 m, so the nearer wins; the one at 1 m is
    // passed over for its kind.
    TaskF192Params::InitNearest(&found, &character_, Vec4{0.0f, 0.0f, 0.0f, 1.0f}, 10.0f, 2);
    EXPECT_EQ(found.object, nearer.id);
    EXPECT_EQ(found.linkedEntityId, 0u) << "the nearer object has no configuration";
    EXPECT_EQ(found.moveMode, 2);
    // Seen from z = 5 the fixture's object is 1 m away and the other usable one 3 m, outside the
    // radius of 1.5.
    TaskF192Params::InitNearest(&found, &character_, Vec4{0.0f, 0.0f, 5.0f, 1.0f}, 1.5f, 0);
    EXPECT_EQ(found.object, object_.id);
    EXPECT_EQ(found.linkedEntityId, kLinkedId);
    ObjectId::Forget(&nearer);
    ObjectId::Forget(&nearestOfOtherKind);
}

// Approach, use for the object's own time, step away telling the linked entity, complete.
TEST_F(TaskF192Test, TheCharacterWalksToTheObjectUsesItForItsOwnTimeAndStepsAway) {
    // Bit 0 is set as well to show that arriving clears bit 1 alone: 0x03 becomes 0x01.
    character_.behaviourState->flags = 0x03;
    TaskF192* task = Start();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->remainingUse, SecondsToClockTicks(kOwnSeconds));
    EXPECT_EQ(task->linkedEntity.Resolve(), &linked_);
    const Locomotion::Request* walk = Locomotion::GetRequest(&character_);
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->object, &object_);
    EXPECT_EQ(walk->settings.moveMode, 1);
    EXPECT_EQ(walk->settings.floatSettingD, TaskF192::kApproachFloatD);
    EXPECT_EQ(character_.controllerSlots->bankA[2].type, kDefaultControllerType);
    Tick(3);
    EXPECT_EQ(Use().starts, 0u) << "still walking";

    // Stands for the arrival. The two updates that follow take the task out of the approach and
    // start the use once.
    Locomotion::SetMoveState(&character_, Locomotion::kStopped);
    Tick(2);
    EXPECT_EQ(character_.behaviourState->flags, 0x01u) << "arriving clears bit 1";
    EXPECT_EQ(Use().starts, 1u);
    EXPECT_EQ(Use().objectId, object_.id);
    Tick(2);
    EXPECT_FALSE(ObjectUse::IsIdle(&Use()));
    // The linked entity hears nothing while the use runs; its single notice comes with the step
    // away.
    EXPECT_EQ(Entity::UseEndNotices(&linked_), 0);
    Tick(3);
    EXPECT_EQ(Use().ticks, 3u) << "one step a unit for the object's three";
    EXPECT_TRUE(ObjectUse::IsIdle(&Use()));
    EXPECT_EQ(Entity::UseEndNotices(&linked_), 1);
    Tick(2);
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(LastStatus(), kTaskCompleted);
}

// The duration in force: a positive one as given, zero or below the object's own, and no limit
// until released.
TEST_F(TaskF192Test, ZeroOrNegativeDurationsUseTheObjectsOwn) {
    // With the object's 3 seconds, 0 and -5 units both become three units, while 7 units stay 7.
    for (const GameTime given : {GameTime{0}, -5 * kUnit, 7 * kUnit, UseUntilReleased}) {
        SCOPED_TRACE(given);
        params_.useDuration = given;
        TaskF192* task = Start();
        ASSERT_NE(task, nullptr);
        // The unlimited value is tested by name, so the expectation holds whatever its sign.
        EXPECT_EQ(task->remainingUse,
                  given > 0 || given == UseUntilReleased ? given : SecondsToClockTicks(kOwnSeconds));
        TaskControllerBase::Clear(character_.taskController);
    }
}

TEST_F(TaskF192Test, AnObjectTheCharacterAlreadyTargetsIsUsedWithoutAnApproach) {
    character_.target = &object_;
    ASSERT_NE(Start(), nullptr);
    // No tick has passed yet: the use begins inside the push.
    EXPECT_EQ(Use().starts, 1u);
    const Locomotion::Request* request = Locomotion::GetRequest(&character_);
    EXPECT_TRUE(request == nullptr || request->object == nullptr) << "no walk to the object";
    // Set by hand so that the idle state checked below can come only from ending the task.
    Locomotion::SetMoveState(&character_, Locomotion::kMoving);
    TaskControllerBase::Clear(character_.taskController);
    EXPECT_EQ(Locomotion::GetMoveState(&character_), Locomotion::kIdle) << "the end stops a targeted use";
}

// What the stop and release messages do in each state.
TEST_F(TaskF192Test, TheStopMessageFreezesTheApproachAndEndsTheUseAtOnceAndReleaseEndsTheUse) {
    TaskF192* task = Start();
    ASSERT_NE(task, nullptr);
    TypedValue reply;
    TaskNode::SendMessage(task, &reply, TaskF192::kStopMessage);
    Locomotion::SetMoveState(&character_, Locomotion::kStopped);
    Tick(3);
    EXPECT_EQ(Use().starts, 0u) << "the approach no longer reacts";
    TaskControllerBase::Clear(character_.taskController);

    for (const uint64_t message : {TaskF192::kStopMessage, TaskF192::kReleaseMessage}) {
        SCOPED_TRACE(testing::Message() << std::hex << message);
        // Far longer than the few ticks run below, so the message and not the clock must be what
        // ends the use.
        params_.useDuration = 100 * kUnit;
        character_.target = &object_;
        task = Start();
        ASSERT_NE(task, nullptr);
        Tick(2);
        EXPECT_FALSE(ObjectUse::IsIdle(&Use()));
        TaskNode::SendMessage(task, &reply, message);
        Tick(2);
        EXPECT_TRUE(ObjectUse::IsIdle(&Use())) << "the character stepped away";
        Tick(2);
        EXPECT_EQ(Current(), nullptr);
        EXPECT_EQ(LastStatus(), kTaskCompleted);
    }
}

TEST_F(TaskF192Test, AUseWithoutATimeLimitLastsUntilTheAimFindsSomething) {
    Aim aim;
    ServiceLocator::Register(kAimServiceId, &aim, sizeof(aim));
    params_.useDuration = UseUntilReleased;
    character_.target = &object_;
    ASSERT_NE(Start(), nullptr);
    // Well past the object's own three units, which shows that its time is not applied to an
    // unlimited use.
    Tick(20);
    EXPECT_FALSE(ObjectUse::IsIdle(&Use()));
    aim.finds = true;
    Tick(4);
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(LastStatus(), kTaskCompleted);
}

TEST_F(TaskF192Test, ALookAtTheObjectRequestPutsALookIntoSlotTwoUntilTheEnd) {
    params_.controllerRequest.type = TaskF192::kLookAtObjectRequest;
    ASSERT_NE(Start(), nullptr);
    // Both banks hold the look straight after the push, before any update.
    EXPECT_EQ(character_.controllerSlots->bankA[2].type, TaskF192::kLookController);
    EXPECT_EQ(character_.controllerSlots->bankB[2].type, TaskF192::kLookController);
    TaskControllerBase::Clear(character_.taskController);
    EXPECT_EQ(character_.controllerSlots->bankB[2].type, kDefaultControllerType) << "the end resets slot 2";
}

TEST_F(TaskF192Test, EachFailureFinishesWithItsResult) {
    const struct {
        const char* what;
        // These are plain function pointers, so the lambdas capture nothing and get the fixture as
        // an argument; its members must be public for that. The first runs before the push, the
        // second after it. A case without the second is expected to fail in the push itself and
        // gets no ticks.
        void (*before)(TaskF192Test*);
        void (*during)(TaskF192Test*);
        uint64_t result;
    } cases[] = {
        {"no object", [](TaskF192Test* t) { t->params_.object = ObjectId::kNone; }, nullptr,
         TaskF192::kObjectMissing},
        {"an object of another kind", [](TaskF192Test* t) { t->object_.kind = EngineObject::kWorldKind; },
         nullptr, TaskF192::kObjectMissing},
        {"the approach fails", nullptr,
         [](TaskF192Test* t) { Locomotion::SetMoveState(&t->character_, Locomotion::kFailed); },
         TaskF192::kApproachFailed},
        {"the object changed kind on the way", nullptr,
         [](TaskF192Test* t) {
             // The same wrong kind gives kObjectMissing at the start but kNotUsable when it is
             // found on arrival.
             t->object_.kind = EngineObject::kWorldKind;
             Locomotion::SetMoveState(&t->character_, Locomotion::kStopped);
         },
         TaskF192::kNotUsable},
        {"the object is flagged with bit 0 in use",
         [](TaskF192Test* t) { t->character_.target = &t->object_; },
         [](TaskF192Test* t) { t->object_.useFlags = 0x01; }, TaskF192::kObjectFlagged},
        {"the object is flagged with bit 3 in use",
         [](TaskF192Test* t) { t->character_.target = &t->object_; },
         [](TaskF192Test* t) { t->object_.useFlags = 0x08; }, TaskF192::kObjectFlagged},
        {"the object is gone in use", [](TaskF192Test* t) { t->character_.target = &t->object_; },
         [](TaskF192Test* t) { ObjectId::Forget(&t->object_); }, TaskF192::kObjectMissing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.before != nullptr) c.before(this);
        Start();
        if (c.during != nullptr) {
            c.during(this);
            Tick(3);
        }
        EXPECT_EQ(Current(), nullptr);
        EXPECT_EQ(LastStatus(), kTaskFinished);
        EXPECT_EQ(LastResult(), c.result);
        // Rebuilds the scene for the next case. The target is cleared separately because SetUp
        // leaves it alone, and a leftover one would skip the approach. Ending on SetUp also leaves
        // a whole scene for the framework's own TearDown.
        TearDown();
        character_.target = nullptr;
        SetUp();
    }
}

}  // namespace
