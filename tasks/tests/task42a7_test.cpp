/*
 * Checks a task that brings a character to a target, optionally by way of an approach object taken
 * from a named record. Start pushes the task on the character's controller, and Tick advances a
 * manual clock and updates that controller, so a task that ends disappears from it. The tests
 * steer the outcome by setting the locomotion state by hand, and call PlanRoute and StartRouteMove
 * directly where the route itself matters. The record, the navigation mesh, the clips and the
 * distinguished character are shared registrations that have to be undone after each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "behaviour/behaviour_module.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "components/character_component17.h"
#include "engine/animation/anim_clip.h"
#include "engine/core/assert.h"
#include "engine/navigation/approach_object.h"
#include "engine/navigation/locomotion.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/planned_route.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "tasks/move_to_task.h"
#include "tasks/task42a7.h"
#include "tasks/task_controller.h"

namespace {

constexpr GameTime kUnit = GameTime{1} << 32;
constexpr uint64_t kRecordName = 0x4a70000000000001;
constexpr uint64_t kApproachClip = 0x4a70000000000002;
constexpr uint64_t kRootTrack = 0x5fed8d7a1d8cf89;

// A character on an open floor, an approach record of two entries, a distinguished character
// far away and a clip whose root moves a metre forward.
class ApproachTaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The floor comes first, and its failure ends the set-up at once; character_ is still null
        // then, which the delete in TearDown tolerates.
        ASSERT_NE(NavMesh::AddArea({-30, -1, -30, 1}, {30, 1, 30, 1}), nullptr);
        character_ = new Character;
        clock_.now = 1000 * kUnit;
        character_->clock = &clock_;
        player_.transform.position = Vec4{25, 0, 25, 1};
        SetPlayerCharacter(&player_);
        NameRegistry::Register(kRecordName, &record_);
        Task42A7Params::Init(&params_);
        // The task gets only the name of the record, so record_ has to be registered under it
        // before a task starts.
        params_.recordName = kRecordName;
        params_.targetTransform.position = Vec4{0, 0, 10, 1};
        params_.targetLocation = LocationRef::At(Vec4{0, 0, 10, 1});
    }
    void TearDown() override {
        // The character is made anew for each test and deleted ahead of the record and the mesh,
        // so its task does not outlive what it was started on.
        delete character_;
        SetPlayerCharacter(nullptr);
        NameRegistry::Unregister(kRecordName);
        NavMesh::Reset();
        Entity::ResetApproachHints();
    }

    Task42A7* Start() {
        EXPECT_TRUE(TaskControllerBase::Push(character_->taskController, 1, Task42A7::kTypeId, &params_,
                                             sizeof(params_)));
        return Task();
    }
    // Returns what is current on the controller now, unchecked by type: null once the task has
    // ended. A pointer kept from Start must be compared with this before it is read.
    Task42A7* Task() {
        return static_cast<Task42A7*>(TaskControllerBase::GetCurrentState(character_->taskController));
    }
    void Tick(GameTime advance = kUnit) {
        clock_.now += advance;
        TaskControllerBase::Update(character_->taskController);
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{};
    Character* character_ = nullptr;
    Character player_;
    // Entry 0 is the nearest whichever way it is measured: from the origin it is 10 m against 20
    // m, and it coincides with the target location.
    ApproachEntry entries_[2] = {{1, {0, 0, 10, 1}, 2.0f}, {2, {20, 0, 0, 1}, -1.0f}};
    ApproachRecord record_{2, entries_};
    Task42A7Params params_{};
};

TEST_F(ApproachTaskTest, TheNearestEntryOfTheRecordGivesTheApproachObjectAndItsDistance) {
    Task42A7* task = Start();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->entryIndex, 0);
    EXPECT_EQ(task->approachDistance, 2.0f);
    ASSERT_NE(task->approachObject, nullptr);
    EXPECT_TRUE(ObjectFollowTarget::IsValid(task->approachObject));
    EXPECT_EQ(ObjectFollowTarget::GetPosition(task->approachObject), (Vec4{0, 0, 10, 1}));
    EXPECT_EQ(task->runner.GetCurrentNameHash(), HashName64("Task42A7::ObjectState"));
    // The value is the entry in the fixture's own array and not a copy, so the record must stay in
    // place while the task runs.
    EXPECT_EQ(task->GetEntryValue(), &entries_[0]);
}

TEST_F(ApproachTaskTest, AnEntryOutsideTheRecordGivesNoApproachAndTheLocationState) {
    // With a count of zero the two entries still exist in memory but lie outside the record, so
    // the task must not pick one. Index and distance both fall back to -1.
    record_.count = 0;
    Task42A7* task = Start();
    EXPECT_EQ(task->entryIndex, -1);
    EXPECT_EQ(task->approachDistance, -1.0f);
    EXPECT_EQ(task->GetEntryValue(), nullptr);
    EXPECT_FALSE(ObjectFollowTarget::IsValid(task->approachObject));
    EXPECT_EQ(task->runner.GetCurrentNameHash(), HashName64("Task42A7::LocationState"));
    EXPECT_EQ(Locomotion::GetRequest(character_)->kind, 3) << "walks to the target location";
}

TEST_F(ApproachTaskTest, ABlockedWaitTimesOutByTheFlagAndOtherwiseHoldsTheHint) {
    for (const uint8_t finish : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(finish);
        params_.waitWhenBlocked = 1;
        params_.finishOnBlockTimeout = finish;
        params_.settings.intSettingA = 1;  // the location state at once
        // Both rounds use the same character, so hints of the first round are removed before the
        // second checks for one.
        character_->locomotionHints = 0;
        Task42A7* task = Start();
        Locomotion::SetBlocked(character_, true);
        Locomotion::SetMoveState(character_, Locomotion::kFailed);
        Tick();
        EXPECT_EQ(task->blocked, 1);
        // The start of the block is copied out now, because in the first round the task is gone by
        // the time it is compared.
        const GameTime since = task->blockedSince;
        int32_t ticks = 0;
        // A task that ended is gone from its controller: it is read only while it is current.
        for (; ticks < 10 && Task() == task && task->blockTimedOut == 0; ++ticks)
            Tick(SecondsToClockTicks(1.0f));
        // The loop stops after the first tick that ended the wait, so the clock must by then be
        // more than the whole timeout past the start of the block.
        EXPECT_GT(clock_.now - since, SecondsToClockTicks(BlockedTimeout)) << "not before the timeout";
        if (finish != 0) {
            EXPECT_EQ(Task(), nullptr) << "the timeout finishes the task";
        } else {
            ASSERT_EQ(Task(), task);
            EXPECT_EQ(task->blockTimedOut, 1);
            EXPECT_FALSE(TaskNode::HasEnded(task));
            // One more tick after the timeout was flagged, and the hint is read after it.
            Tick();
            EXPECT_NE(character_->locomotionHints & Task42A7::kHintHold, 0);
        }
        TaskControllerBase::Clear(character_->taskController);
        Locomotion::SetBlocked(character_, false);
    }
}

TEST_F(ApproachTaskTest, ABlockedMoveWaitsTheHoldTimeBeforeItGoesOn) {
    params_.waitWhenBlocked = 1;
    params_.settings.intSettingA = 1;
    Task42A7* task = Start();
    Locomotion::SetMoveState(character_, Locomotion::kFailed);
    Tick();
    // About a millisecond: enough for another update to enter the wait state, while hardly any of
    // the hold time is used up.
    Tick(kUnit / 1000);  // the wait state enters
    ASSERT_EQ(task->runner.GetCurrentNameHash(), HashName64("Task42A7::WaitState"));
    Tick(SecondsToClockTicks(BlockedHoldTime) / 2);
    EXPECT_EQ(task->runner.GetCurrentNameHash(), HashName64("Task42A7::WaitState")) << "half the hold time";
    // Together with the half before, this makes one and a half hold times, so the wait is surely
    // over; the tiny tick after it lets the next state enter.
    Tick(SecondsToClockTicks(BlockedHoldTime));
    Tick(kUnit / 1000);
    EXPECT_EQ(task->runner.GetCurrentNameHash(), HashName64("Task42A7::LocationState"));
}

TEST_F(ApproachTaskTest, AWaitingTaskAsksTheStepAsideComponentToStepUntilItTimedOut) {
    character_->componentTable = CharacterComponentTable::Create();
    auto* stepAside = CharacterComponent17::Create();
    // The component is put into its slot before the task starts, so the first tick already finds
    // it on the character.
    ComponentTable::Set(character_->componentTable, CharacterComponent17::kSlot, stepAside);
    params_.waitWhenBlocked = 1;
    Start();
    Tick();
    EXPECT_EQ(stepAside->force, 1);
}

TEST_F(ApproachTaskTest, ArrivalIsMarkedOnceAndFlagsTheStatusUnderItsModule) {
    params_.settings.intSettingA = 1;
    Task42A7* task = Start();
    Locomotion::SetMoveState(character_, Locomotion::kStopped);
    Tick();
    EXPECT_EQ(task->arrived, 1);
    // The arrival itself is marked with or without a module; the status bit depends on the active
    // module as well.
    EXPECT_EQ(character_->statusFlagWord & Task42A7::kArrivedStatusBit, 0u) << "not the arrival module";
    // Arrival is handled only while this mark is 0, so it is taken back by hand to let the task
    // arrive a second time, now under the module.
    task->arrived = 0;
    BehaviourModule module("arrival");
    // The task goes by nameId, so the id is set explicitly to the one it looks for.
    module.nameId = Task42A7::kArrivalModule;
    character_->activeModule = &module;
    Tick();
    EXPECT_NE(character_->statusFlagWord & Task42A7::kArrivedStatusBit, 0u);
    // The bit is cleared but arrived stays at 1. If the bit came back, the arrival would have been
    // handled twice.
    character_->statusFlagWord = 0;
    Tick();
    EXPECT_EQ(character_->statusFlagWord, 0u) << "only once";
    // The module is a local and the character lives on until TearDown, so the pointer is taken off
    // it here.
    character_->activeModule = nullptr;
}

TEST_F(ApproachTaskTest, ThePlannedRouteLivesInTheNodesBufferAndMovesWithIt) {
    Entity::CreateAnimationComponent(character_);
    AnimClip clip;
    clip.key = kApproachClip;
    clip.duration = 1.0f;
    clip.tracks[0].name = kRootTrack;
    // The root moves 1 m along z, so a clip that ends at the target z = 10 has to start at z = 9.
    // That is the place where no route is needed further down.
    clip.tracks[0].displacement = Vec4{0, 0, 1, 0};
    clip.trackCount = 1;
    AnimClips::File(&clip);
    params_.settings.engineKey = kApproachClip;
    params_.settings.floatSettingB = 1.0f;
    Task42A7* task = Start();
    task->PlanRoute();
    const RouteRecord* route = task->GetPlannedRoute();
    ASSERT_NE(route, nullptr);
    const auto* buffer = task->routeBuffer;
    EXPECT_GE(reinterpret_cast<const uint8_t*>(route), buffer);
    EXPECT_LT(reinterpret_cast<const uint8_t*>(route), buffer + Task42A7::kRouteBufferSize);
    EXPECT_EQ(route->points[route->pointCount - 1], params_.targetTransform.position);

    // Standing where the clip starts, the character needs no route.
    task->plannedRoute = nullptr;
    character_->transform.position = Vec4{0, 0, 9, 1};
    task->PlanRoute();
    EXPECT_EQ(task->GetPlannedRoute(), nullptr);
    character_->transform.position = Vec4{0, 0, 0, 1};
    task->PlanRoute();
    ASSERT_EQ(task->GetPlannedRoute(), route) << "planned again into the same buffer";

    // A copy of the node's block, told of the move, finds its route in its own buffer.
    std::vector<uint8_t> copy(sizeof(Task42A7) + 64);
    auto* moved =
        reinterpret_cast<Task42A7*>((reinterpret_cast<uintptr_t>(copy.data()) + 31) & ~uintptr_t{31});
    std::memcpy(static_cast<void*>(moved), static_cast<const void*>(task), sizeof(Task42A7));
    const ptrdiff_t delta = reinterpret_cast<uint8_t*>(moved) - reinterpret_cast<uint8_t*>(task);
    // Relocate gets the distance moved and the bounds of the old block. A pointer into that block,
    // such as the planned route, shifts by the distance; one to the outside, such as the approach
    // object, stays. Hence the offset within the buffer is the same for both nodes.
    moved->Task42A7::Relocate(delta, task, reinterpret_cast<uint8_t*>(task) + sizeof(Task42A7));
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(moved->GetPlannedRoute()) - moved->routeBuffer,
              reinterpret_cast<const uint8_t*>(route) - task->routeBuffer);
    EXPECT_EQ(moved->approachObject, task->approachObject) << "the approach object lives outside the node";
    // The copy shares the original's outside pointers without owning them. It is wiped, and the
    // byte vector runs no destructor on it, so the release is left to the original alone.
    std::memset(static_cast<void*>(moved), 0, sizeof(Task42A7));

    // The end hook releases the route and the approach object.
    const uint64_t released = Locomotion::CountReleased();
    TaskControllerBase::Clear(character_->taskController);
    EXPECT_EQ(Locomotion::CountReleased(), released + 1);
    // The clip is filed by address and is a local, so it is removed from the clips before the test
    // returns.
    AnimClips::Reset();
}

TEST_F(ApproachTaskTest, TheApproachObjectHearsWhetherTheDistinguishedCharacterIsNear) {
    params_.waitWhenBlocked = 1;
    Task42A7* task = Start();
    ASSERT_TRUE(ObjectFollowTarget::IsValid(task->approachObject));
    // The object is at (0, 0, 10). A character 1 m aside is near, but not when it is also 3 m up;
    // 10 m aside is too far; 2 m away and 1 m up still counts as near.
    const struct {
        Vec4 at;
        uint8_t near;
    } cases[] = {{{1, 0, 10, 1}, 1}, {{1, 3, 10, 1}, 0}, {{10, 0, 10, 1}, 0}, {{0, 1, 8, 1}, 1}};
    for (const auto& k : cases) {
        player_.transform.position = k.at;
        Tick();
        EXPECT_EQ(task->approachObject->playerNear, k.near) << k.at.x << " " << k.at.y << " " << k.at.z;
    }
    // This reads the hint left by the last case, which is one of the near ones.
    EXPECT_NE(character_->locomotionHints & Task42A7::kHintNear, 0);

    // A task that does not wait when blocked tells the object nothing is near.
    TaskControllerBase::Clear(character_->taskController);
    // The settings are taken over at the push, so the old task is cleared and the flag changed
    // before a new one starts.
    params_.waitWhenBlocked = 0;
    task = Start();
    player_.transform.position = Vec4{1, 0, 10, 1};
    Tick();
    EXPECT_EQ(task->approachObject->playerNear, 0);
    // A playerNear of 0 could also be its initial value; the counter proves that the object was
    // really told.
    EXPECT_GT(task->approachObject->farCalls, 0u);
}

TEST_F(ApproachTaskTest, ARouteStartingWithinTheApproachDistanceTakesTheApproachMode) {
    Entity::CreateAnimationComponent(character_);
    AnimClip clip;
    clip.key = kApproachClip;
    clip.duration = 1.0f;
    clip.tracks[0].name = kRootTrack;
    clip.tracks[0].displacement = Vec4{0, 0, 1, 0};
    clip.trackCount = 1;
    AnimClips::File(&clip);
    params_.settings.engineKey = kApproachClip;
    params_.settings.floatSettingB = 1.0f;
    params_.approachMoveMode = 0;
    const struct {
        Vec4 from;
        // From z = 0 the target is 10 m away, beyond the approach distance of 2. From z = 8 it is
        // 2 m away, which counts as within, and the clip's start at z = 9 still leaves a route to
        // walk.
        uint8_t approachMode;
    } cases[] = {{{0, 0, 0, 1}, 0}, {{0, 0, 8, 1}, 1}};
    for (const auto& k : cases) {
        character_->transform.position = k.from;
        Task42A7* task = Start();
        task->PlanRoute();
        ASSERT_NE(task->GetPlannedRoute(), nullptr);
        // The move follows the planned route, so PlanRoute must have produced one before this
        // call.
        task->StartRouteMove();
        EXPECT_EQ(task->approachModeSet, k.approachMode) << k.from.z;
        EXPECT_EQ(Locomotion::GetRequest(character_)->kind, 2) << "along the route";
        EXPECT_EQ(Locomotion::GetRequest(character_)->settings.moveMode, k.approachMode != 0 ? 0 : 3);
        TaskControllerBase::Clear(character_->taskController);
    }
    AnimClips::Reset();
}

}  // namespace
