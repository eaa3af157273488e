#include <gtest/gtest.h>

#include "behaviour/modules/behaviour_module36.h"
#include "character/class/character.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/spatial/probe_set.h"
#include "engine/tasks/task_node.h"
#include "engine/world/world.h"
#include "engine/world/world_answers.h"
#include "knowledge/event_tracker.h"
#include "targeting/look/target_request.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"
#include "tasks/taskd828.h"
#include "world/tests/population_fixture.h"

namespace {

using Module = BehaviourModule36;

constexpr GameTime Units(int64_t n) {
    return n << 32;
}

constexpr uint8_t kTeam = 3;

// A follower of class D with a tracker in contact with its leader, the distinguished
// character three metres ahead, on one allied team, in a game mode that lets it follow.
class Module36Test : public PopulationFixture {
public:
    void SetUp() override {
        PopulationFixture::SetUp();
        WorldQuery::SetGameMode(2);
        TeamRelations::SetAllied(TeamRelations::GetTable(), kTeam, kTeam, true);
        clock_.now = Units(50000);
        leader_ = Spawn(3.0f);
        leader_->team = kTeam;
        SetPlayerCharacter(leader_);
        follower_ = Spawn<CharacterVariantD>(0.0f);
        follower_->team = kTeam;
        follower_->clock = &clock_;
        follower_->eventTracker = &tracker_;
        tracker_.contactStamp = clock_.now;
        tracker_.contactValue = 1.0f;
        tracker_.playerStamp = clock_.now;
        BehaviourModule::Init(&module_, follower_, 36);
        Settle();
    }
    void TearDown() override {
        StateRunner::Destroy(&module_.runner);
        TaskControllerBase::Clear(follower_->taskController);
        follower_->eventTracker = nullptr;
        SetPlayerCharacter(nullptr);
        TeamRelations::SetAllied(TeamRelations::GetTable(), kTeam, kTeam, false);
        WorldQuery::SetGameMode(0);
        ProbeSet::Reset();
        PopulationFixture::TearDown();
    }
    void Enter(const StateDescriptor* state) {
        StateRunner::SwitchTo(&module_.runner, state);
        StateRunner::Sync(&module_.runner);
        ASSERT_TRUE(module_.IsIn(state));
    }
    void Tick() {
        StateRunner::TickCurrent(&module_.runner);
        StateRunner::Sync(&module_.runner);
    }
    TaskNode* Task() const { return TaskControllerBase::GetCurrentState(follower_->taskController); }
    Character* Ally(float x) {
        Character* ally = Spawn(x);
        ally->team = kTeam;
        Settle();  // the world's walks see it from now on
        return ally;
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{};
    EventTracker tracker_;
    Character* leader_ = nullptr;
    CharacterVariantD* follower_ = nullptr;
    Module module_;
};

// A reason found 900 units ago still holds as code 4; at 930 units nothing holds and the
// waiting follower goes back to following.
TEST_F(Module36Test, AHeldStopReasonLastsUntil930UnitsAndThenWaitFollows) {
    EXPECT_EQ(module_.GetStopReason(follower_), Module::kReasonNone);
    Enter(&Module::kWaitState);
    module_.reasonStamp = clock_.now - Units(900);
    EXPECT_EQ(module_.GetStopReasonHeld(follower_), Module::kReasonHeld);
    Tick();
    EXPECT_TRUE(module_.IsIn(&Module::kWaitState));
    module_.reasonStamp = clock_.now - Units(930);
    EXPECT_EQ(module_.GetStopReasonHeld(follower_), Module::kReasonNone);
    Tick();
    EXPECT_TRUE(module_.IsIn(&Module::kFollowState));
}

// Each stop reason in its order; far mode answers 9 whatever else holds.
TEST_F(Module36Test, StopReasonsComeInTheirOrderAndFarModeIsAlwaysNine) {
    struct Case {
        const char* what;
        void (*set)(Module36Test*);
        int32_t reason;
    } cases[] = {
        {"event began 100 units ago",
         [](Module36Test* t) { t->tracker_.firstStamp = t->clock_.now - Units(100); }, 7},
        {"contact 301 units old",
         [](Module36Test* t) { t->tracker_.contactStamp = t->clock_.now - Units(301); }, 6},
        {"weak contact", [](Module36Test* t) { t->tracker_.contactValue = 0.1f; }, 8},
        {"leader 40 m off", [](Module36Test* t) { t->leader_->transform.position.x = 40.0f; }, 5},
        {"probe region of mode 2",
         [](Module36Test*) {
             ProbeSet::Add({{0, 0, 0, 1}, 1.0f, ProbeRegion::kModeTwo});
         },
         2},
    };
    for (const Case& c : cases) {
        tracker_ = EventTracker{};
        tracker_.contactStamp = clock_.now;
        tracker_.contactValue = 1.0f;
        leader_->transform.position.x = 3.0f;
        ProbeSet::Reset();
        c.set(this);
        module_.followFlags = 0;
        EXPECT_EQ(module_.GetStopReason(follower_), c.reason) << c.what;
        module_.followFlags = Module::kFarMode;
        EXPECT_EQ(module_.GetStopReason(follower_), Module::kReasonFar) << c.what;
    }
}

// Far mode starts beyond the far distance with a far stamp 10 to 15 seconds on, and ends
// only once the leader is back within the leave distance.
TEST_F(Module36Test, FarModeEntersFarAwayAndLeavesOnlyClose) {
    const struct {
        float leaderX;
        bool far;
    } steps[] = {{20.0f, false}, {30.0f, true}, {20.0f, true}, {10.0f, false}};
    for (const auto& step : steps) {
        leader_->transform.position.x = step.leaderX;
        module_.UpdateFarMode(follower_);
        EXPECT_EQ((module_.followFlags & Module::kFarMode) != 0, step.far) << step.leaderX;
    }
    EXPECT_GE(tracker_.farStamp - clock_.now, SecondsToClockTicks(10.0f));
    EXPECT_LE(tracker_.farStamp - clock_.now, SecondsToClockTicks(15.0f));
}

// Activation waits while a reason holds (here far mode) and follows otherwise, with a walk
// toward the leader; a follower without the game mode, or of another class, never starts.
TEST_F(Module36Test, ActivationWaitsWithAReasonAndFollowsWithout) {
    uint64_t value = 0;
    EXPECT_TRUE(module_.CanActivate(follower_, &value));
    module_.Activate(follower_, 0, 0);
    StateRunner::Sync(&module_.runner);
    EXPECT_TRUE(module_.IsIn(&Module::kFollowState));
    ASSERT_NE(dynamic_cast<MoveToTask*>(Task()), nullptr);
    EXPECT_FLOAT_EQ(static_cast<MoveToTask*>(Task())->params.destination.position.x, 3.0f);

    module_.End(follower_);
    leader_->transform.position.x = 40.0f;
    module_.Activate(follower_, 0, 0);
    StateRunner::Sync(&module_.runner);
    EXPECT_TRUE(module_.IsIn(&Module::kWaitState));
    EXPECT_NE(module_.followFlags & Module::kFarMode, 0);

    WorldQuery::SetGameMode(1);
    EXPECT_FALSE(module_.CanActivate(follower_, &value));
    WorldQuery::SetGameMode(2);
    Character* plain = Ally(1.0f);
    EXPECT_FALSE(module_.CanActivate(plain, &value));
}

// Engage pushes the engage task with its record and looks at the leader for 600 units; a
// reason within 330 units sends it back to waiting, an older one lets it stay while the
// task runs.
TEST_F(Module36Test, EngageTaskAndLookThenBackToWaitWithinTheShortSpan) {
    FollowSettings settings;
    NameRegistry::RegisterTyped(0, Module::kEngageRecord, FollowSettings::kType, &settings);
    module_.reasonStamp = clock_.now - Units(1000);
    Enter(&Module::kEngageState);
    auto* task = dynamic_cast<TaskD828*>(Task());
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->params.recordId, Module::kEngageRecord);
    EXPECT_EQ(follower_->targetRequest.kind, TargetKind::DistinguishedCharacter);
    EXPECT_EQ(follower_->targetRequest.entity.Resolve(), leader_);
    EXPECT_EQ(follower_->targetRequest.expiry - clock_.now, Units(600));
    Tick();
    EXPECT_TRUE(module_.IsIn(&Module::kEngageState)) << "the task runs";

    module_.reasonStamp = clock_.now - Units(329);
    Tick();
    EXPECT_TRUE(module_.IsIn(&Module::kWaitState));
    NameRegistry::UnregisterNamed(0, Module::kEngageRecord);
}

// A switch request ends the module at its next update, except while the tracked event runs.
TEST_F(Module36Test, ASwitchRequestEndsTheModuleExceptInTheTrackedEvent) {
    module_.Activate(follower_, 0, 0);
    EXPECT_TRUE(module_.Update(follower_));
    module_.OnSwitchRequest(follower_, nullptr, nullptr);
    EXPECT_FALSE(module_.Update(follower_));
    Enter(&Module::kTrackedEventState);
    EXPECT_TRUE(module_.Update(follower_));
    module_.End(follower_);
    EXPECT_EQ(module_.followFlags & Module::kSwitchRequested, 0) << "the end clears the request";
}

// The end gives back the posture, close mode and travel flag and lets the tracker go.
TEST_F(Module36Test, EndRestoresPostureCloseModeAndTheTracker) {
    module_.Activate(follower_, 0, 0);
    follower_->postureMode = 4;
    follower_->stateFlags |= 0x08;
    tracker_.tracked = leader_->GetHandle();
    tracker_.targetValue = 3.0f;
    module_.End(follower_);
    EXPECT_EQ(follower_->postureMode, 3);
    EXPECT_FALSE(follower_->TestState(3));
    EXPECT_EQ(tracker_.tracked.Resolve(), nullptr);
    EXPECT_FLOAT_EQ(tracker_.targetValue, -1.0f);
    EXPECT_EQ(Task(), nullptr);
}

// With one idle and one busy ally the idle one is the join candidate; with no busy one there
// is none.
TEST_F(Module36Test, TheJoinCandidateIsTheIdleAllyBesideABusyOne) {
    leader_->team = kTeam + 1;  // the leader is not among the allies counted
    Character* idle = Ally(5.0f);
    EXPECT_EQ(module_.FindJoinCandidate(follower_), nullptr) << "no busy ally";
    Character* busy = Ally(6.0f);
    Character::SetBusy(busy, true);
    EXPECT_EQ(module_.FindJoinCandidate(follower_), idle);
    tracker_.tracked = leader_->GetHandle();
    EXPECT_EQ(module_.FindJoinCandidate(follower_), nullptr) << "already tracking someone";
}

// Without a spot that passes its tests the goal record stays cleared.
TEST_F(Module36Test, AGoalSpotThatNoDirectionPassesLeavesTheGoalCleared) {
    tracker_.goal.present = 1;
    tracker_.goal.target = Vec4{1, 2, 3, 1};
    leader_->transform.position.x = 1.0f;  // every spot lies within the leader's minimum distance
    module_.UpdateGoalSpot(follower_);
    EXPECT_EQ(tracker_.goal.present, 0);
    EXPECT_EQ(tracker_.goal.target, kNoPosition);
}

// In HoldPoint a move that finished drops the held point and returns to waiting.
TEST_F(Module36Test, AFinishedMoveInHoldPointDropsThePointAndWaits) {
    module_.reasonStamp = clock_.now;
    Enter(&Module::kHoldPointState);
    MoveToTaskParams params;
    MoveToTaskParams::Init(&params);
    params.destination = LocationRef::At(Vec4{2, 0, 0, 1});
    ASSERT_TRUE(TaskControllerBase::Push(follower_->taskController, 2, MoveToTaskParams::kTypeId, &params,
                                         sizeof params));
    TaskNode::Finish(Task(), 0);
    Tick();
    EXPECT_TRUE(module_.IsIn(&Module::kWaitState));
    EXPECT_FALSE(InteractionRecord::IsValid(Character::GetInteractionRecord(follower_)));
}

TEST(Module36MapRangeTest, ClampsToItsEndsEitherWay) {
    EXPECT_FLOAT_EQ(Module::MapRange(1.0f, 10.0f, 2.0f, 4.0f, 0.0f), 2.0f);
    EXPECT_FLOAT_EQ(Module::MapRange(1.0f, 10.0f, 2.0f, 4.0f, 20.0f), 4.0f);
    EXPECT_FLOAT_EQ(Module::MapRange(1.0f, 10.0f, 2.0f, 4.0f, 5.5f), 3.0f);
    EXPECT_FLOAT_EQ(Module::MapRange(10.0f, 1.0f, 2.0f, 4.0f, 20.0f), 2.0f);
}

}  // namespace
