#include <gtest/gtest.h>

#include <cmath>

#include "behaviour/modules/behaviour_module36.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/engage_reach.h"
#include "character/class/item_handler.h"
#include "character/core/character_definition.h"
#include "character/core/interactive_entity.h"
#include "character/variants/character_variants.h"
#include "components/character_component2.h"
#include "components/cooldown_stamps.h"
#include "components/table_parts.h"
#include "engine/actors/entity_action_locks.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/interaction_kinds.h"
#include "engine/navigation/nav_region.h"
#include "engine/platform/session.h"
#include "engine/spatial/probe_set.h"
#include "engine/tasks/task_node.h"
#include "engine/world/world.h"
#include "engine/world/world_answers.h"
#include "knowledge/event_tracker.h"
#include "knowledge/knowledge_tables.h"
#include "navigation/inventory.h"
#include "navigation/nav_agent.h"
#include "targeting/look/target_request.h"
#include "tasks/controller_slots.h"
#include "tasks/move_to_task.h"
#include "tasks/task12c1.h"
#include "tasks/task_controller.h"
#include "tasks/taskd828.h"
#include "world/tests/population_fixture.h"

namespace {

using Module = BehaviourModule36;

constexpr GameTime Units(int64_t n) {
    return n << 32;
}

constexpr uint8_t kTeam = 3;

// A character that can be put out of action, and that looks at the follower or not.
class Downable : public Character {
public:
    bool IsOutOfAction() const override { return down; }
    bool AcceptsAimPoint(const Vec4& /*point*/) const override { return looksAtFollower; }
    bool down = false;
    bool looksAtFollower = false;
};

// A character whose posture can be locked.
class PostureLockable : public Character {
public:
    bool IsPostureLocked() const override { return locked; }
    bool locked = false;
};

// A follower of class D with a tracker in contact with its leader, the distinguished
// character three metres ahead, on one allied team, in a game mode that lets it follow.
class Module36Test : public PopulationFixture {
public:
    void SetUp() override {
        PopulationFixture::SetUp();
        WorldQuery::SetGameMode(2);
        TeamRelations::SetAllied(TeamRelations::GetTable(), kTeam, kTeam, true);
        clock_.now = Units(50000);
        leader_ = Spawn<Downable>(3.0f);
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
    Downable* leader_ = nullptr;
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
    // The short form holds a reason for 330 units.
    module_.reasonStamp = clock_.now - Units(329);
    EXPECT_EQ(module_.GetStopReasonShortHeld(follower_), Module::kReasonHeld);
    module_.reasonStamp = clock_.now - Units(330);
    EXPECT_EQ(module_.GetStopReasonShortHeld(follower_), Module::kReasonNone);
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
    } steps[] = {{20.0f, false}, {30.0f, true}, {20.0f, true}, {15.0f, true}, {10.0f, false}};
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
    EXPECT_EQ(follower_->taskController->dataKey, Module::kKeyedTaskValue) << "the follower's keyed value";
    ASSERT_NE(follower_->controllerSlots, nullptr);
    EXPECT_TRUE(ControllerSlots::GetApplyFlag(follower_->controllerSlots));
    Entity::SetCloseMode(follower_, 0);
    module_.End(follower_);
    EXPECT_FALSE(ControllerSlots::GetApplyFlag(follower_->controllerSlots));
    EXPECT_EQ(Entity::GetCloseMode(follower_), 1);
    EXPECT_EQ(follower_->taskController->dataKey, 0u);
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
    auto* idle = Spawn<PostureLockable>(5.0f);
    idle->team = kTeam;
    Settle();
    CharacterDefinition joinable{};
    joinable.joinByte = 1;
    constexpr uint64_t kJoinable = 0x36a1000000000001;
    constexpr uint64_t kFollowerDefinition = 0x36a1000000000002;
    NameRegistry::Register(kJoinable, &joinable);
    NamedRef::Init(&idle->taskController->definitionRef, kJoinable, 0x89c3b07b545891f);
    EXPECT_EQ(module_.FindJoinCandidate(follower_), nullptr) << "no busy ally";
    Character* busy = Ally(6.0f);
    Character::SetBusy(busy, true);
    EXPECT_EQ(module_.FindJoinCandidate(follower_), idle);

    // What refuses the one candidate: its definition, the follower's, either's type.
    CharacterDefinition own{};
    NameRegistry::Register(kFollowerDefinition, &own);
    NamedRef::Init(&follower_->taskController->definitionRef, kFollowerDefinition, 0x89c3b07b545891f);
    CharacterTypeRecord followerType;
    CharacterTypeRecord candidateType;
    follower_->typeRef.typeRecord = &followerType;
    idle->typeRef.typeRecord = &candidateType;
    const struct {
        const char* what;
        void (*set)(CharacterDefinition*, CharacterDefinition*, CharacterTypeRecord*, CharacterTypeRecord*);
        bool refused;
    } cases[] = {
        {"nothing forbids it", [](auto*, auto*, auto*, auto*) {}, false},
        {"no join byte", [](auto* j, auto*, auto*, auto*) { j->joinByte = 0; }, true},
        {"the follower's no-join byte", [](auto*, auto* o, auto*, auto*) { o->noJoinByte = 1; }, true},
        {"the follower type's no-join byte", [](auto*, auto*, auto* f, auto*) { f->noJoinByte = 1; }, true},
        {"candidate type code 3", [](auto*, auto*, auto*, auto* c) { c->typeCode = 3; }, true},
        {"candidate type code 7", [](auto*, auto*, auto*, auto* c) { c->typeCode = 7; }, true},
        {"candidate type code 8", [](auto*, auto*, auto*, auto* c) { c->typeCode = 8; }, false},
        {"candidate type code 16", [](auto*, auto*, auto*, auto* c) { c->typeCode = 16; }, true},
    };
    for (const auto& c : cases) {
        joinable = CharacterDefinition{};
        joinable.joinByte = 1;
        own = CharacterDefinition{};
        followerType = CharacterTypeRecord{};
        candidateType = CharacterTypeRecord{};
        c.set(&joinable, &own, &followerType, &candidateType);
        EXPECT_EQ(module_.FindJoinCandidate(follower_), c.refused ? nullptr : idle) << c.what;
    }
    // A candidate whose posture is locked while it and its request hold a posture other than
    // standing (3) is refused.
    candidateType = CharacterTypeRecord{};
    const struct {
        bool locked;
        int32_t current;
        int32_t requested;
        bool refused;
    } postures[] = {
        {true, 2, 4, true},  {false, 2, 4, false}, {true, 3, 4, false},
        {true, 2, 3, false}, {true, 0, 4, false},  {true, 2, 0, false},
    };
    for (const auto& p : postures) {
        idle->locked = p.locked;
        idle->postureMode = p.current;
        idle->control.requestedPosture = p.requested;
        EXPECT_EQ(module_.FindJoinCandidate(follower_), p.refused ? nullptr : idle)
            << p.locked << " " << p.current << " " << p.requested;
    }
    idle->locked = false;
    follower_->typeRef.typeRecord = nullptr;
    idle->typeRef.typeRecord = nullptr;
    tracker_.tracked = leader_->GetHandle();
    EXPECT_EQ(module_.FindJoinCandidate(follower_), nullptr) << "already tracking someone";
    NamedRef::InitEmpty(&follower_->taskController->definitionRef);
    NamedRef::InitEmpty(&idle->taskController->definitionRef);
    NameRegistry::Unregister(kFollowerDefinition);
    NameRegistry::Unregister(kJoinable);
}

// A joined character stays joinable while it is free, not in mode 3, and not just linked with
// the leader beside it.
TEST_F(Module36Test, TheJoinedCharacterIsLeftToALeaderItHasJustLinkedWith) {
    Character* ally = Ally(5.0f);
    tracker_.tracked = ally->GetHandle();
    EXPECT_TRUE(module_.TrackedAvailable(follower_, true));
    ally->linkedEntity = leader_->GetHandle();
    ally->linkStamp = clock_.now - Units(299);
    EXPECT_FALSE(module_.TrackedAvailable(follower_, true)) << "linked to the leader 299 units ago";
    ally->linkStamp = clock_.now - Units(300);
    EXPECT_TRUE(module_.TrackedAvailable(follower_, true));
    ally->transform.position.x = 10.0f;  // 7 m from the leader
    ally->linkStamp = clock_.now;
    EXPECT_TRUE(module_.TrackedAvailable(follower_, true)) << "away from the leader";
    ally->modeWord = 3;
    EXPECT_FALSE(Module::JoinAvailable(follower_, ally)) << "mode 3";
    ally->modeWord = 0;
    EXPECT_TRUE(Module::JoinAvailable(follower_, ally));
}

// On a walkable floor the join spot is the one of the 16 around the joined character that
// costs least: here the one on the follower's side, at the ring radius the joined character's
// distance from the leader gives. An untracked candidate seen with the leader long ago has
// none, and neither has one off the walkable surface.
TEST_F(Module36Test, TheJoinSpotIsTheCheapestOfTheRingAroundTheJoinedCharacter) {
    Character* candidate = Ally(8.0f);
    LocationRef spot;
    int32_t direction = -1;
    tracker_.tracked = candidate->GetHandle();
    EXPECT_FALSE(module_.FindJoinSpot(follower_, candidate, &spot, &direction)) << "no walkable surface";

    NavigationService::AddWalkableArea({-20, -1, -20, 0}, {20, 1, 20, 0});
    NavRegions::Add({{-20, -1, -20, 0}, {20, 1, 20, 0}, nullptr, NavRegions::kAllObjects});
    ASSERT_TRUE(module_.FindJoinSpot(follower_, candidate, &spot, &direction));
    EXPECT_EQ(direction, 12) << "toward the follower";
    const float ring =
        Module::MapRange(Module::kJoinDistLo, Module::kJoinDistHi, Module::kUnit, Module::kJoinRingMax, 5.0f);
    EXPECT_NEAR(spot.position.x, 8.0f - ring, 0.05f);
    EXPECT_NEAR(spot.position.z, 0.0f, 0.05f);

    tracker_.tracked.Clear();
    EXPECT_FALSE(module_.FindJoinSpot(follower_, candidate, &spot, &direction))
        << "never seen together with the leader";
    NavigationService::Reset();
    NavRegions::Reset();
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

// Waiting far from the leader on the point it holds, beside one ally, the follower starts its
// tracked event once per join cooldown (more than 1500 units). Index 0 of the cooldown stamps
// is shared: a decision another module stamped there holds the event back as well.
TEST_F(Module36Test, TheTrackedEventStartsOncePerJoinCooldownSharedWithOtherDecisions) {
    constexpr int32_t kFarFollowKind = 21;
    InteractionKindDef def;
    def.kind = kFarFollowKind;
    InteractionKindTable::File(GetInteractionKindTable(), def);
    InteractionPoints::Place(40, Vec4{0.5f, 0.0f, 0.0f, 1.0f});
    InteractionRecord point;
    InteractionRecord::Init(&point);
    point.pointId = 40;
    point.type = 1;
    point.weight = 0.5f;  // not worth more than the list's value: no better point
    InteractionCandidateList& list = follower_->interactionCandidates[kFarFollowKind];
    list.count = 1;
    list.entries[0] = point;
    list.kindValue = 1;
    Character::SetInteractionRecord(follower_, point, true);
    leader_->transform.position.x = 12.0f;
    Character* ally = Ally(1.5f);
    ally->transform.position.y = 0.2f;  // above the follower: near, and not in its way
    tracker_.PendingEvent().pointMode = 1;
    tracker_.PendingEvent().point = Vec4{12.0f, 0.0f, 2.0f, 1.0f};
    CooldownStamps* stamps = GetCooldownStamps();
    CooldownStamps::Reset(stamps);

    GameTime started = 0;
    const struct {
        const char* what;
        GameTime otherDecision;  // a stamp another module made, this long ago (0: none)
        GameTime sinceStart;     // clock since the last event started
        bool starts;
    } steps[] = {
        {"first time", 0, 0, true},
        {"exactly 1500 units on", 0, Units(1500), false},
        {"just past 1500 units", 0, Units(1500) + 1, true},
        {"another decision 1499 units ago", Units(1499), Units(3000), false},
        {"another decision 1501 units ago", Units(1501), Units(3000), true},
    };
    for (const auto& step : steps) {
        const GameTime at = started == 0 ? Units(50000) : started + step.sinceStart;
        if (step.otherDecision != 0) {
            WorldFixture::clock_->time = at - step.otherDecision;  // the stamps read service 1
            CooldownStamps::Stamp(stamps, 0);
        }
        clock_.now = at - Units(31);  // the wait lasts its idle time before the tick
        follower_->interactionListStamps[kFarFollowKind] = clock_.now;
        tracker_.contactStamp = clock_.now;
        module_.followFlags = Module::kFarMode;
        Enter(&Module::kWaitState);
        clock_.now = WorldFixture::clock_->time = at;
        follower_->interactionListStamps[kFarFollowKind] = clock_.now;
        Tick();
        EXPECT_EQ(module_.IsIn(&Module::kTrackedEventState), step.starts) << step.what;
        if (step.starts) {
            EXPECT_EQ(stamps->stamps[0], clock_.now) << step.what;
            started = clock_.now;
        }
        StateRunner::Stop(&module_.runner);
        TaskControllerBase::Clear(follower_->taskController);
    }
    // The definition's no-event byte keeps the follower from its events.
    EXPECT_TRUE(module_.WantsTrackedEvent(follower_));
    CharacterDefinition quiet{};
    quiet.noEventByte = 1;
    constexpr uint64_t kQuiet = 0x36a1000000000003;
    NameRegistry::Register(kQuiet, &quiet);
    NamedRef::Init(&follower_->taskController->definitionRef, kQuiet, 0x89c3b07b545891f);
    EXPECT_FALSE(module_.WantsTrackedEvent(follower_));
    NamedRef::InitEmpty(&follower_->taskController->definitionRef);
    NameRegistry::Unregister(kQuiet);
    CooldownStamps::Reset(stamps);
    InteractionPoints::Reset();
    InteractionKindTable::Reset(GetInteractionKindTable());
}

// A better point than the held one is taken once the follower has waited the retry count
// for it (15 ticks at twice the value); a probe region at the follower accepts it when no
// other reason does.
TEST_F(Module36Test, ABetterPointIsTakenAfterItsRetryCountAndAProbeRegionAcceptsIt) {
    constexpr int32_t kNearFollowKind = 19;
    InteractionKindDef def;
    def.kind = kNearFollowKind;
    InteractionKindTable::File(GetInteractionKindTable(), def);
    InteractionPoints::Place(41, Vec4{0.5f, 0.0f, 0.0f, 1.0f});
    InteractionPoints::Place(42, Vec4{2.0f, 0.0f, 1.0f, 1.0f});
    InteractionRecord held;
    InteractionRecord::Init(&held);
    held.pointId = 41;
    held.type = 1;
    InteractionRecord better = held;
    better.pointId = 42;
    better.weight = 2.0f;
    leader_->transform.position.x = 8.0f;
    tracker_.mode = 1;
    follower_->lastAlertStamp = clock_.now;
    for (const bool region : {false, true}) {
        ProbeSet::Reset();
        if (region) ProbeSet::Add({{0, 0, 0, 1}, 1.0f, ProbeRegion::kHeld});
        Character::SetInteractionRecord(follower_, held, true);
        InteractionCandidateList& list = follower_->interactionCandidates[kNearFollowKind];
        list.count = 1;
        list.entries[0] = better;
        list.kindValue = 1;
        follower_->interactionListStamps[kNearFollowKind] = clock_.now;
        module_.reasonStamp = clock_.now;
        module_.followFlags = Module::kPointAccepted;
        Enter(&Module::kWaitState);
        int32_t ticks = 0;
        while (module_.IsIn(&Module::kWaitState) && ticks < 20) {
            ++ticks;
            Tick();
        }
        EXPECT_EQ(ticks, 15) << region;
        EXPECT_TRUE(module_.IsIn(&Module::kHoldPointState)) << region;
        EXPECT_EQ(Character::GetInteractionRecord(follower_)->pointId, 42) << region;
        EXPECT_EQ((module_.followFlags & Module::kPointAccepted) != 0, region) << region;
        StateRunner::Stop(&module_.runner);
        TaskControllerBase::Clear(follower_->taskController);
    }
    InteractionPoints::Reset();
    InteractionKindTable::Reset(GetInteractionKindTable());
}

// Outside a join, with its item user ready, an update takes the follower's carried item in
// hand; waiting tells the item user to lower what it holds.
TEST_F(Module36Test, TheUpdateTakesTheCarriedItemInHandAndWaitingLowersIt) {
    ComponentTable* own = follower_->componentTable;
    auto* table = CharacterComponentTable::Create();
    ASSERT_NE(table, nullptr);
    follower_->componentTable = table;
    table->equipment = ComponentBase::Create<EquipmentComponent>(follower_);
    ItemHandler handler;
    table->itemHandler = &handler;
    Inventory* inventory = new Inventory();
    Inventory* ownInventory = follower_->inventory;
    follower_->inventory = inventory;
    ASSERT_TRUE(Inventory::AddNewItem(inventory, 0x36a1000000000010, false));
    const uint64_t carried = Character::FindItemOfKind4(follower_)->id;

    const struct {
        const char* what;
        uint8_t ready;
        const StateDescriptor* state;
        bool equips;
    } cases[] = {{"ready", 1, &Module::kFollowState, true},
                 {"the item user not ready", 0, &Module::kFollowState, false},
                 {"joining", 1, &Module::kJoinState, false}};
    for (const auto& c : cases) {
        follower_->currentItemId = 0;
        handler.mayEquip = c.ready;
        module_.Activate(follower_, 0, 0);
        StateRunner::Sync(&module_.runner);
        StateRunner::SwitchTo(&module_.runner, c.state);
        StateRunner::Sync(&module_.runner);
        ASSERT_TRUE(module_.IsIn(c.state)) << c.what;
        module_.UpdateItem(follower_);
        EXPECT_EQ(follower_->currentItemId, c.equips ? carried : 0u) << c.what;
        module_.End(follower_);
        StateRunner::Stop(&module_.runner);
    }
    handler.lowerRequested = 0;
    Enter(&Module::kWaitState);
    EXPECT_EQ(handler.lowerRequested, 1);
    StateRunner::Stop(&module_.runner);
    TaskControllerBase::Clear(follower_->taskController);
    follower_->inventory = ownInventory;
    Inventory::Release(inventory);
    follower_->componentTable = own;
    table->itemHandler = nullptr;
    delete table;
}

// A slow pace walks the follower; a type at full pace, or a forced run, keeps it whole and
// standing tall whatever the smoothed pace was.
TEST_F(Module36Test, AFullPaceTypeOrAForcedRunKeepsThePaceWhole) {
    CharacterTypeRecord type;
    follower_->typeRef.typeRecord = &type;
    const struct {
        const char* what;
        uint8_t fullPace;
        uint8_t forcedRun;
        float pace;
        int32_t posture;
    } cases[] = {
        {"a slow pace", 0, 0, 0.1f, 4}, {"a full-pace type", 1, 0, 1.0f, 3}, {"a forced run", 0, 1, 1.0f, 3}};
    for (const auto& c : cases) {
        type.fullPaceByte = c.fullPace;
        follower_->forcedRun = c.forcedRun;
        follower_->postureMode = 0;
        module_.paceValue = 0.1f;
        module_.UpdatePace(follower_, false);
        EXPECT_NEAR(module_.paceValue, c.pace, 0.02f) << c.what;
        EXPECT_EQ(follower_->postureMode, c.posture) << c.what;
    }
    follower_->forcedRun = 0;
    follower_->typeRef.typeRecord = nullptr;
}

// On a walkable floor with the leader three metres off, a direction whose spot lies far enough
// from the leader and not toward it is the goal, 1.5 m out.
TEST_F(Module36Test, TheGoalSpotIsTheFirstFreeDirectionAwayFromTheLeader) {
    NavigationService::AddWalkableArea({-20, -1, -20, 0}, {20, 1, 20, 0});
    NavRegions::Add({{-20, -1, -20, 0}, {20, 1, 20, 0}, nullptr, NavRegions::kAllObjects});
    follower_->transform.position.y = 0.4f;  // a little above the surface
    const float surface = LocationRef::GetPosition(LocationRef::FromPoint(follower_->transform.position)).y;
    ASSERT_NE(surface, 0.4f);
    module_.UpdateGoalSpot(follower_);
    EXPECT_EQ(tracker_.goal.present, 1);
    EXPECT_FLOAT_EQ(tracker_.goal.radius, 24.0f);
    const Vec4 goal = tracker_.goal.target;
    EXPECT_NEAR(std::hypot(goal.x, goal.z), Module::kGoalScale, 1e-3f) << "1.5 m out";
    EXPECT_LT(goal.x / Module::kGoalScale, Module::kGoalFacing) << "not toward the leader";
    EXPECT_FLOAT_EQ(goal.y, surface) << "on the surface under the follower";
    // Outside every walkable region there is no goal.
    NavRegions::Reset();
    module_.UpdateGoalSpot(follower_);
    EXPECT_EQ(tracker_.goal.present, 0);
    NavigationService::Reset();
    follower_->transform.position.y = 0.0f;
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

// Joining walks to the chosen spot, or, while an area holds the follower, straight to the
// joined character, at a run.
TEST_F(Module36Test, AJoinInAnAreaWalksToTheJoinedCharacterItself) {
    Character* ally = Ally(6.0f);
    module_.joinTarget = LocationRef::At(Vec4{5.0f, 0.0f, 1.0f, 1.0f});
    for (const bool area : {false, true}) {
        ProbeSet::Reset();
        if (area) ProbeSet::Add({{0, 0, 0, 1}, 2.0f, ProbeRegion::kArea});
        tracker_.tracked = ally->GetHandle();
        Enter(&Module::kJoinState);
        auto* move = dynamic_cast<MoveToTask*>(Task());
        ASSERT_NE(move, nullptr);
        EXPECT_FLOAT_EQ(move->params.destination.position.x, area ? 6.0f : 5.0f) << area;
        EXPECT_EQ(follower_->postureMode, area ? 2 : 3) << area;
        EXPECT_TRUE(follower_->IsBusy());
        StateRunner::Stop(&module_.runner);
        EXPECT_FALSE(follower_->IsBusy()) << "the join's exit";
        TaskControllerBase::Clear(follower_->taskController);
    }
}

// The follower may follow only a leader that may act, while it is not carried and its last
// registration of the leader is recent enough (at most 20 to 40 seconds, by its bias).
TEST_F(Module36Test, MayFollowNeedsAnActingLeaderNoCarrierAndARecentLeaderStamp) {
    EXPECT_TRUE(module_.MayFollow(follower_));
    leader_->down = true;
    EXPECT_FALSE(module_.MayFollow(follower_)) << "leader out of action";
    leader_->down = false;
    Character* carrier = Ally(1.0f);
    follower_->carrierHandle = carrier->GetHandle();
    EXPECT_FALSE(module_.MayFollow(follower_)) << "carried";
    follower_->carrierHandle.Clear();
    module_.randomBias = 0.5f;  // a limit of 30 seconds
    tracker_.playerStamp = clock_.now - SecondsToClockTicks(29.0f);
    EXPECT_TRUE(module_.MayFollow(follower_));
    tracker_.playerStamp = clock_.now - SecondsToClockTicks(31.0f);
    EXPECT_FALSE(module_.MayFollow(follower_)) << "the leader not seen for too long";
}

// An available ally within the crowd range that was seen with the follower lately stops it
// (3): within 1200 units for the full test, 960 for the short one.
TEST_F(Module36Test, ACrowdingAllySeenWithTheFollowerLatelyIsReasonThree) {
    Character* ally = Ally(1.0f);
    PairTimeTable pairs{};
    PairTimeTable* worldPairs = manager_->pairTimeTable;
    manager_->pairTimeTable = &pairs;
    const struct {
        int64_t ago;
        int32_t full;
        int32_t shortTest;
    } cases[] = {{100, 3, 3}, {1000, 3, 0}, {1300, 0, 0}};
    for (const auto& c : cases) {
        pairs.rows[0] = PairTimeRow{ally->GetHandle(), follower_->GetHandle(), clock_.now - Units(c.ago)};
        EXPECT_EQ(module_.GetStopReason(follower_), c.full) << c.ago;
        EXPECT_EQ(module_.GetStopReasonShort(follower_), c.shortTest) << c.ago;
    }
    Character::SetBusy(ally, true);
    pairs.rows[0].stamp = clock_.now;
    EXPECT_EQ(module_.GetStopReason(follower_), Module::kReasonNone) << "a busy ally does not crowd";
    manager_->pairTimeTable = worldPairs;
}

TEST(Module36MapRangeTest, ClampsToItsEndsEitherWay) {
    EXPECT_FLOAT_EQ(Module::MapRange(1.0f, 10.0f, 2.0f, 4.0f, 0.0f), 2.0f);
    EXPECT_FLOAT_EQ(Module::MapRange(1.0f, 10.0f, 2.0f, 4.0f, 20.0f), 4.0f);
    EXPECT_FLOAT_EQ(Module::MapRange(1.0f, 10.0f, 2.0f, 4.0f, 5.5f), 3.0f);
    EXPECT_FLOAT_EQ(Module::MapRange(10.0f, 1.0f, 2.0f, 4.0f, 20.0f), 2.0f);
}

// The update engages a leader that acted lately, within the distance band, while the target
// its request names lies within its weapon's range scaled by the engage factor (at any
// distance when the weapon sets none).
TEST_F(Module36Test, TheLeaderIsEngagedWhileItsTargetLiesWithinItsScaledReach) {
    NavigationService::AddWalkableArea({-20, -1, -20, 0}, {20, 1, 20, 0});
    NavRegions::Add({{-20, -1, -20, 0}, {20, 1, 20, 0}, nullptr, NavRegions::kAllObjects});
    follower_->lookupEntry = 1;
    Character* target = Spawn(9.0f);
    Settle();
    leader_->weaponKey = 1;
    const struct {
        const char* what;
        bool aimed;
        float targetX;
        float range;
        GameTime sinceAction;
        float leaderX;
        bool inReach;
        bool engages;
    } cases[] = {
        {"no target", false, 9.0f, 4.0f, 0, 3.0f, false, false},
        {"the target at 1.5 x the range", true, 9.0f, 4.0f, 0, 3.0f, true, true},
        {"the target beyond it", true, 9.5f, 4.0f, 0, 3.0f, false, false},
        {"a weapon without a range", true, 19.0f, 0.0f, 0, 3.0f, true, true},
        {"an action 599 units ago", true, 9.0f, 4.0f, Units(599), 3.0f, true, true},
        {"an action 600 units ago", true, 9.0f, 4.0f, Units(600), 3.0f, true, false},
        {"the leader 2 m off", true, 8.0f, 4.0f, 0, 2.0f, true, false},
        {"the leader 7.9 m off", true, 13.9f, 4.0f, 0, 7.9f, true, true},
        {"the leader 8 m off", true, 14.0f, 4.0f, 0, 8.0f, true, false},
    };
    for (const auto& c : cases) {
        leader_->targetRequest.kind = c.aimed ? TargetKind::Entity : TargetKind::Idle;
        leader_->targetRequest.entity = target->GetHandle();
        leader_->transform.position.x = c.leaderX;
        target->transform.position.x = c.targetX;
        leader_->weaponRecord.range = c.range;
        leader_->lastActionStamp = clock_.now - c.sinceAction;
        EXPECT_EQ(IsEngagingWithin(leader_, Module::kEngageFactor), c.inReach) << c.what;
        Enter(&Module::kWaitState);
        EXPECT_EQ(module_.Update(follower_) && module_.IsIn(&Module::kEngageState), c.engages) << c.what;
        StateRunner::Stop(&module_.runner);
        TaskControllerBase::Clear(follower_->taskController);
    }
    leader_->transform.position.x = 3.0f;
    leader_->targetRequest.kind = TargetKind::Idle;
    NavigationService::Reset();
    NavRegions::Reset();
}

// While an item-use task runs beside the wait, it stands once the tracker has had no news of
// the leader for longer than the stand time (between 5 and 4 s by the module's bias).
TEST_F(Module36Test, AWaitSetsTheRunningItemUseTasksStandByteByTheTrackersSilence) {
    constexpr int32_t kFollowKind = 19;
    InteractionKindDef def;
    def.kind = kFollowKind;
    InteractionKindTable::File(GetInteractionKindTable(), def);
    InteractionPoints::Place(41, Vec4{0.5f, 0.0f, 0.0f, 1.0f});
    InteractionRecord point;
    InteractionRecord::Init(&point);
    point.pointId = 41;
    point.type = 1;
    point.weight = 0.1f;
    InteractionCandidateList& list = follower_->interactionCandidates[kFollowKind];
    list.count = 1;
    list.entries[0] = point;
    list.kindValue = 1;
    const struct {
        float bias;
        GameTime silence;
        uint8_t stands;
    } cases[] = {
        {0.0f, Units(4), 0},
        {0.0f, Units(6), 1},
        {1.0f, Units(4) + 1, 1},
        {0.0f, Units(5), 0},
    };
    for (const auto& c : cases) {
        Enter(&Module::kWaitState);
        module_.randomBias = c.bias;
        Task12C1Params params;
        Task12C1Params::Init(&params);
        ASSERT_TRUE(TaskControllerBase::Push(follower_->taskController, 2, Task12C1Params::kTypeId, &params,
                                             sizeof params));
        module_.reasonStamp = clock_.now;  // a reason holds
        follower_->interactionListStamps[kFollowKind] = clock_.now;
        tracker_.playerStamp = clock_.now - c.silence;
        Tick();
        auto* task = dynamic_cast<Task12C1*>(Task());
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->standByte, c.stands) << c.bias << " " << TimeToSeconds(c.silence);
        StateRunner::Stop(&module_.runner);
        TaskControllerBase::Clear(follower_->taskController);
    }
    InteractionPoints::Reset();
}

// While its slot-2 component plays and holds a linked object, the waiting follower has it move
// to the linked transform: its target channel plays the hold state. Unlinked, or with nothing
// playing, the channel is left alone.
TEST_F(Module36Test, AWaitMovesAPlayingLinkedSlotTwoComponentToItsLinkedTransform) {
    AnimationComponent* animation = Entity::CreateAnimationComponent(follower_);
    CharacterComponentTable* table = CharacterComponentTable::Create();
    ASSERT_NE(table, nullptr);
    CharacterComponent2* component = CharacterComponent2::Create();
    component->Start(follower_, 0);
    ComponentTable::Set(table, 2, component);
    follower_->componentTable = table;
    InteractiveEntity object;
    object.world.position = {2.0f, 0.0f, 0.0f, 1.0f};
    InteractiveEntity::Register(&object);
    ObjectId::Make(&object);
    TargetParams params;
    TargetParams::Init(&params);
    const struct {
        const char* what;
        bool linked;
        bool playing;
        bool moves;
    } cases[] = {{"linked and playing", true, true, true},
                 {"not linked", false, true, false},
                 {"nothing playing", true, false, false}};
    for (const auto& c : cases) {
        component->linkedObjectId = c.linked ? object.id : 0;
        component->holdChannel.status = AnimRequest::kIdle;
        component->targetChannel.key = 0;
        component->targetChannel.status = AnimRequest::kIdle;
        if (c.playing) AnimRequest::Play(&component->holdChannel, animation, 0x1, params, 0);
        Enter(&Module::kWaitState);
        module_.reasonStamp = clock_.now;  // a reason holds
        Tick();
        EXPECT_EQ(component->targetChannel.key == CharacterComponent2::kHoldState, c.moves) << c.what;
        StateRunner::Stop(&module_.runner);
        TaskControllerBase::Clear(follower_->taskController);
    }
    follower_->componentTable = nullptr;
    delete table;
    InteractiveEntity::Forget(&object);
    ObjectId::Forget(&object);
}

// Holding a point on an object, the walk there reads the side of the object the local player
// stands on, at its start and on each tick: 1 in front (along the way it faces), 2 behind, 0
// without a local player.
TEST_F(Module36Test, TheWalkToAHeldObjectPointReadsThePlayersSide) {
    EngineObject object{};
    object.position = Vec4{5.0f, 0.0f, 0.0f, 1.0f};
    ObjectId::Make(&object);
    InteractionPoints::PlaceOnObject(43, Transform{object.position, Quat{}}, 0, object.id);
    InteractionRecord held;
    InteractionRecord::InitForObject(&held, &object, 0, -1.0f);
    ASSERT_TRUE(InteractionRecord::IsValid(&held));
    LocalPlayerRecord local{};
    const struct {
        const char* what;
        bool player;
        float playerZ;
        int32_t side;
    } cases[] = {
        {"in front", true, 3.0f, 1}, {"behind", true, -3.0f, 2}, {"no local player", false, 0.0f, 0}};
    for (const auto& c : cases) {
        local.position = Vec4{5.0f, 0.0f, c.playerZ, 1.0f};
        SetLocalPlayerRecord(c.player ? &local : nullptr);
        Character::SetInteractionRecord(follower_, held, true);
        module_.reasonStamp = clock_.now;  // a reason holds
        Enter(&Module::kHoldPointState);
        auto* move = dynamic_cast<MoveToTask*>(Task());
        ASSERT_NE(move, nullptr) << c.what;
        EXPECT_EQ(move->params.destinationObject, ObjectId::Make(&object)) << c.what;
        EXPECT_EQ(move->params.settings.modeValue, c.side) << c.what;
        // The walk keeps reading it: the player crosses to the other side.
        local.position.z = -local.position.z;
        Tick();
        EXPECT_EQ(move->params.settings.modeValue, c.player ? 3 - c.side : 0) << c.what;
        StateRunner::Stop(&module_.runner);
        TaskControllerBase::Clear(follower_->taskController);
    }

    // Walking to a point of its own, the follower takes a free object point of the hold kind
    // instead: the walk heads for the object and reads the player's side.
    constexpr int32_t kHoldKind = 20;
    InteractionKindDef def;
    def.kind = kHoldKind;
    InteractionKindTable::File(GetInteractionKindTable(), def);
    InteractionPoints::Place(44, Vec4{1.0f, 0.0f, 0.0f, 1.0f});
    InteractionRecord own;
    InteractionRecord::Init(&own);
    own.pointId = 44;
    own.type = 1;
    Character::SetInteractionRecord(follower_, own, true);
    local.position = Vec4{5.0f, 0.0f, -3.0f, 1.0f};  // behind the object
    SetLocalPlayerRecord(&local);
    module_.reasonStamp = clock_.now;
    Enter(&Module::kHoldPointState);
    InteractionCandidateList& list = follower_->interactionCandidates[kHoldKind];
    list.count = 1;
    list.entries[0] = held;
    list.kindValue = 0;
    follower_->interactionListStamps[kHoldKind] = clock_.now;
    Tick();
    EXPECT_EQ(Character::GetInteractionRecord(follower_)->pointId, held.pointId);
    auto* move = dynamic_cast<MoveToTask*>(Task());
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->params.destinationObject, ObjectId::Make(&object));
    EXPECT_EQ(move->params.settings.modeValue, 2);
    StateRunner::Stop(&module_.runner);
    TaskControllerBase::Clear(follower_->taskController);
    SetLocalPlayerRecord(nullptr);
    InteractionPoints::Reset();
    ObjectId::Forget(&object);
}

// A held point that something occupies slows the pace while the leader, close by, looks toward
// the follower; a kind-6 point slows it near the follower and beside the leader. Otherwise the
// pace recovers toward whole.
TEST_F(Module36Test, AnOccupiedHeldPointTheLeaderLooksAcrossSlowsThePace) {
    const struct {
        const char* what;
        uint8_t kind;
        float pointX;
        uint8_t occupiedBy;  // the probe mode of the region over the point (0: none)
        bool looks;
        float leaderX;
        bool close;
        bool slows;
    } cases[] = {
        {"occupied in mode 2, looked across, close", 1, 1.0f, ProbeRegion::kModeTwo, true, 3.0f, false, true},
        {"occupied in mode 1", 1, 1.0f, ProbeRegion::kModeOne, true, 3.0f, false, true},
        {"free", 1, 1.0f, 0, true, 3.0f, false, false},
        {"the leader looks away", 1, 1.0f, ProbeRegion::kModeTwo, false, 3.0f, false, false},
        {"the leader 5 m off", 1, 1.0f, ProbeRegion::kModeTwo, true, 5.0f, false, false},
        {"a kind-6 point within 2 m", 6, 1.0f, 0, false, 3.0f, false, true},
        {"a kind-6 point 2.2 m off", 6, 2.0f, 0, false, 3.0f, false, false},
        {"a kind-6 point 2.2 m off, close to the leader", 6, 2.0f, 0, false, 3.0f, true, true},
        {"a kind-6 point occupied, looked across", 6, 2.0f, ProbeRegion::kModeTwo, true, 3.0f, false, false},
    };
    for (const auto& c : cases) {
        InteractionPoints::Place(42, Vec4{c.pointX, 0.0f, 1.0f, 1.0f});
        InteractionRecord point;
        InteractionRecord::Init(&point);
        point.pointId = 42;
        point.type = c.kind;
        Character::SetInteractionRecord(follower_, point, true);
        ProbeSet::Reset();
        if (c.occupiedBy != 0) {
            ASSERT_TRUE(ProbeSet::Add({Vec4{c.pointX, 0.0f, 1.0f, 1.0f}, 0.5f, c.occupiedBy}));
        }
        leader_->looksAtFollower = c.looks;
        leader_->transform.position.x = c.leaderX;
        module_.paceValue = 0.5f;
        module_.paceVelocity = 0.0f;
        module_.UpdatePace(follower_, c.close);
        EXPECT_EQ(module_.paceValue < 0.5f, c.slows) << c.what;
        EXPECT_EQ(module_.currentZero, c.slows ? 0 : 1) << c.what;
    }
    ProbeSet::Reset();
    InteractionPoints::Reset();
}

}  // namespace
