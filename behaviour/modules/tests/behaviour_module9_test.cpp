/*
 * Drives behaviour module 9, which follows a target that has a navigation node and otherwise
 * wanders, pauses, uses a nearby entity or runs a delayed action. The fixture sets up what these
 * states depend on: a walkable square, a route with two followable anchors, a required entry with
 * fixed timings and a manual clock. Tests steer the module through the character's behaviour
 * state, its flags and the clock, and run it with Activate and Pass. They read the outcome from
 * the runner's state, the current task, the global message queue and the module's own counters.
 */
#include <gtest/gtest.h>

#include <deque>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module9.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/interrupt_record.h"
#include "character/class/shared_settings.h"
#include "character/core/interactive_entity.h"
#include "character/variants/character_variants.h"
#include "components/character_component22.h"
#include "engine/actors/component_table.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/navigation/nav_graph.h"
#include "engine/navigation/route_info.h"
#include "engine/navigation/route_ref.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "events/family_b_entity.h"
#include "events/participant_lookup.h"
#include "navigation/nav_agent.h"
#include "tasks/controller_slots.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task259c.h"
#include "tasks/task_controller.h"
#include "tasks/use_interactive_entity_task.h"

namespace {

using Module = BehaviourModule9;

GameTime Seconds(int64_t s) {
    return GameTime{s} << 32;
}

// A request handler that gives the busy answers queued for it, then `rest`.
class RequestHandler : public FamilyBEntityBasic {
public:
    // Answers are used up front first, one per call, so a handler can change its mind between two
    // questions within one pass. With {false, true} queued and rest true it says idle, busy, then
    // busy from there on. The queue is mutable because the method is const.
    bool IsBusy() const override {
        if (answers.empty()) return rest;
        const bool busy = answers.front();
        answers.pop_front();
        return busy;
    }
    mutable std::deque<bool> answers;
    bool rest = false;
};

// A variant-E character that may pick entities, projected on the navigation surface.
class Idler : public CharacterVariantE {
public:
    bool CanPickEntities() const override { return mayPick; }
    bool IsPickBlocked() const override { return pickBlocked; }
    // A value other than 0, so that a filter word copied from the character differs from a cleared
    // one.
    int32_t GetNavFilter() const override { return 5; }
    EntityRequestHandler* GetFamilyBEntity() override { return handler; }
    bool mayPick = true;
    bool pickBlocked = false;
    RequestHandler* handler = nullptr;
};

// A bench whose use clip the idler's animation knows, standing at `at` with its use point
// half a metre nearer the origin.
class Bench {
public:
    Bench(Character* user, const Vec4& at) : user_(user) {
        // The clip key and the entity's resource name below must agree, as this is how the use
        // clip is found for the user. Registration comes last, when kind, position and use point
        // are filled in.
        clip_.key = 0x20;
        AnimClips::File(&clip_);
        Entity::SetAnimationComponent(user_, &animation_);
        entity.kind = BehaviourModule9::kPickKind;
        entity.hasUserEntryB = 1;
        entity.userEntryB.resourceName = 0x20;
        entity.position = at;
        // For a bench at z = 3 the use point lies at z = 2.5, between the bench and the idler at
        // the origin.
        entity.usePoint = Vec4{at.x, at.y, at.z - 0.5f, 1.0f};
        InteractiveEntity::Register(&entity);
    }
    ~Bench() {
        // The registry was given the address of a member, so the entity is withdrawn before it is
        // destroyed. The user has to outlive the bench, since its animation component is taken
        // away here.
        InteractiveEntity::Forget(&entity);
        Entity::SetAnimationComponent(user_, nullptr);
        AnimClips::Reset();
    }
    InteractiveEntity entity;

private:
    Character* user_;
    AnimClip clip_;
    AnimationComponent animation_{};
};

// An idler at the origin of a 40 m walkable square on a manual clock, with a required entry
// whose random delay is long; a followable target carries a route filed in the graph.
class Module9Test : public ::testing::Test {
protected:
    void SetUp() override {
        SeedRandom(97);
        idler_.clock = &clock_;
        idler_.requiredEntry = &entry_;
        // Equal bounds make the random delay exactly 500 s, longer than the time these tests let
        // pass, so a delayed action comes due where a test sets its deadline by hand.
        entry_.randomDelayMin = 500.0f;
        entry_.randomDelayMax = 500.0f;
        // Equal bounds again: a pick interval is exactly 20 s, and tests can compare the next pick
        // time for equality.
        entry_.minPickSeconds = 20.0f;
        entry_.maxPickSeconds = 20.0f;
        entry_.useEntities = 1;
        idler_.behaviourState = BehaviourStateRecord::Create();
        idler_.navigationProjected = 1;
        idler_.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        NavigationService::Reset();
        NavigationService::AddWalkableArea(Vec4{-20.0f, -1.0f, -20.0f, 1.0f}, Vec4{20.0f, 1.0f, 20.0f, 1.0f});
        route_.id = 9097;
        route_.key = 0x9097;
        route_.pointCount = 2;
        route_.points[1] = Vec4{4.0f, 0.0f, 0.0f, 1.0f};
        RouteRegistry::Add(&route_);
        // Each anchor is an entity plus a world object that names it by handle. Filing the object
        // with the route gives the target the navigation node the follow looks for; an entity
        // without such an object cannot be followed.
        for (Anchor* a : {&first_, &second_}) {
            a->object.kind = EngineObject::kWorldKind;
            a->object.owner = a->entity.GetHandle();
            ObjectId::Make(&a->object);
            NavGraph::FileRouteObject(NavGraph::Global(), &a->object, &route_);
        }
        module_ = static_cast<Module*>(BuildBehaviourModule(9));
        ASSERT_NE(module_, nullptr);
        module_->owner = &idler_;
        ASSERT_TRUE(StateRunner::Init(&module_->runner, module_, module_->GetLargestStateSize(), 0));
    }
    void TearDown() override {
        // The runner stops while module and idler still exist, because leaving a state writes to
        // both. Tasks are cleared before the anchors are withdrawn, since a follow task keeps a
        // pointer to its anchor object.
        StateRunner::Stop(&module_->runner);
        delete module_;
        TaskControllerBase::Clear(idler_.taskController);
        for (Anchor* a : {&first_, &second_}) {
            // Filing with a null route takes the object out of the graph, which must happen before
            // the route itself is removed.
            NavGraph::FileRouteObject(NavGraph::Global(), &a->object, nullptr);
            ObjectId::Forget(&a->object);
        }
        RouteRegistry::Remove(&route_);
        NavigationService::Reset();
        // The queue is global and outlives the fixture, so events posted here would be counted by
        // a later test.
        GetGlobalMessageQueue()->Clear();
    }
    void Activate() {
        module_->Activate(&idler_, 0, 0);
        StateRunner::Sync(&module_->runner);
    }
    // One pass: the runner's tick, then the continuation test.
    bool Pass() {
        StateRunner::Sync(&module_->runner);
        StateRunner::TickCurrent(&module_->runner);
        StateRunner::Sync(&module_->runner);
        const bool goOn = module_->Update(&idler_);
        // Update may ask for a switch as well, so one more sync settles it and In() tells the
        // state the whole pass ended in.
        StateRunner::Sync(&module_->runner);
        return goOn;
    }
    bool In(const StateDescriptor& state) const { return module_->IsIn(&state); }
    TaskNode* Current() { return TaskControllerBase::GetCurrentState(idler_.taskController); }
    void Target(WorldEntity* entity) { idler_.behaviourState->targetObject = entity; }

    struct Anchor {
        WorldEntity entity;
        EngineObject object{};
    };
    ScopedAssertThrow assertThrow_;
    EntityClock clock_{0, Seconds(10000), 0};
    VariantRequiredEntry entry_;
    Idler idler_;
    RouteRecord route_;
    Anchor first_;
    Anchor second_;
    Module* module_ = nullptr;
};

TEST_F(Module9Test, ItFollowsATargetWithANavigationNodeAndRestartsWhenTheTargetChanges) {
    Target(&first_.entity);
    Activate();
    ASSERT_TRUE(In(Module::kFollowTargetState));
    auto* follow = static_cast<Task259C*>(Current());
    ASSERT_NE(follow, nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(follow, Task259C::StaticType()));
    EXPECT_EQ(follow->params.anchorObject, &first_.object);
    EXPECT_EQ(module_->followedTarget, &first_.entity);
    EXPECT_NE(idler_.behaviourState->flags & BehaviourStateRecord::kModuleRan, 0u);
    EXPECT_EQ(idler_.controllerSlots->bankA[1].type, Module::kControllerType);

    GetGlobalMessageQueue()->Clear();
    EXPECT_TRUE(Pass());
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 1u) << "the periodic event, due at the follow's start";
    // The clock has not moved between the two passes, so the silence here shows that the first
    // post pushed the due time ahead.
    EXPECT_TRUE(Pass());
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 1u) << "not again before its period";
    EXPECT_EQ(module_->follows, 1u);
    Target(&second_.entity);
    EXPECT_TRUE(Pass());
    EXPECT_TRUE(In(Module::kFollowTargetState));
    // The state is the follow before and after, so the counter is what reveals the restart: 1 from
    // the activation, 2 from the changed target.
    EXPECT_EQ(module_->follows, 2u) << "a changed target restarts the follow";
    EXPECT_EQ(module_->followedTarget, &second_.entity);

    // This entity has no object in the graph. The single sync below enters the follow, finds no
    // node, clears the target and goes on to the wander.
    WorldEntity lost;
    Target(&lost);
    module_->SwitchTo(&Module::kFollowTargetState);
    StateRunner::Sync(&module_->runner);
    EXPECT_EQ(idler_.behaviourState->targetObject, nullptr) << "a target without a node is cleared";
    EXPECT_TRUE(In(Module::kWanderState));
    EXPECT_NE(idler_.controllerSlots->bankA[1].type, Module::kControllerType)
        << "leaving the follow resets slot 1";
}

TEST_F(Module9Test, ActivationTakesTheModesActivityUnlessSelectedEntry1AndAnInterruptOrAStopEndsIt) {
    // Mode word 4 and activity 7 differ so that the result shows which one won: 7 stays under
    // selected entry 1 and becomes 4 once the entry is 0.
    idler_.modeWord = 4;
    idler_.selectedEntry = 1;
    idler_.activityMode = 7;
    Activate();
    EXPECT_EQ(idler_.activityMode, 7) << "selected entry 1 keeps its activity";
    idler_.selectedEntry = 0;
    Activate();
    EXPECT_EQ(idler_.activityMode, 4);
    EXPECT_TRUE(module_->Update(&idler_));
    // The request is remembered until the next activation, so Update would go on refusing without
    // the Activate that follows.
    module_->OnSwitchRequest(&idler_, "other", Module::kName);
    EXPECT_FALSE(module_->Update(&idler_)) << "a switch request stops it";
    Activate();
    EXPECT_TRUE(module_->Update(&idler_)) << "the next activation clears the request";
    uint64_t value = 0;
    EXPECT_TRUE(module_->CanActivate(&idler_, &value));
    const InterruptRecord interrupt{};
    idler_.interrupt = &interrupt;
    EXPECT_FALSE(module_->CanActivate(&idler_, &value));
    EXPECT_FALSE(module_->Update(&idler_)) << "an interrupt stops it";
    // The record is a local, so the pointer is cleared before the idler outlives it.
    idler_.interrupt = nullptr;
}

TEST_F(Module9Test, EachMoveStartsAndEndsThePendingActionAndTheTickStartsTheNextWhenDue) {
    // The idler has no actions component from the fixture; slot 22 is filled here so that begun
    // actions can be counted.
    idler_.componentTable = CharacterComponentTable::Create();
    CharacterComponent22* actions = CharacterComponent22::Create(&idler_);
    ComponentTable::Set(idler_.componentTable, 22, actions);
    entry_.pendingHoldSeconds = 4.0f;
    entry_.pendingActionRecord = 0x77;
    // Follow and wander are both moves and must handle the pending action alike, so the same
    // checks run for each.
    for (const bool follow : {true, false}) {
        SCOPED_TRACE(follow ? "following" : "wandering");
        Target(follow ? &first_.entity : nullptr);
        // The counter is not reset between the rounds, so each round measures from its own
        // starting value.
        const uint32_t started = actions->actionsBegun;
        Activate();
        ASSERT_TRUE(In(follow ? Module::kFollowTargetState : Module::kWanderState));
        EXPECT_EQ(actions->actionsBegun, started + 1);
        EXPECT_EQ(idler_.pendingActionId, Module::kStartAction);
        EXPECT_EQ(idler_.pendingActionRecord, 0x77u);
        EXPECT_EQ(idler_.variantFlagsA & CharacterVariantE::kActionRunning, 0) << "ended at once";
        EXPECT_EQ(idler_.pendingActionStamp, clock_.now + Seconds(4)) << "the hold time bounds the next";
        // In the first round the entry at 10,000 s sets the stamp to 10,004 s. A pass at exactly
        // that time starts nothing, and one clock step later the module's own action begins,
        // bringing the count to started + 2.
        clock_.now += Seconds(4);
        EXPECT_TRUE(Pass());
        EXPECT_EQ(actions->actionsBegun, started + 1);
        clock_.now += 1;
        EXPECT_TRUE(Pass());
        EXPECT_EQ(actions->actionsBegun, started + 2) << "due: the tick starts the module's own";
        EXPECT_EQ(idler_.pendingActionId, Module::kActionId);
        EXPECT_EQ(actions->lastAction, Module::kActionId);
        StateRunner::Stop(&module_->runner);
        EXPECT_EQ(idler_.variantFlagsA & CharacterVariantE::kActionRunning, 0) << "the leave ends it";
    }
}

TEST_F(Module9Test, ItWandersPausesAndRunsTheDelayedActionOnlyFromWanderAndPause) {
    Activate();
    ASSERT_TRUE(In(Module::kWanderState));
    auto* move = static_cast<MoveToTask*>(Current());
    ASSERT_NE(move, nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(move, MoveToTask::StaticType()));
    EXPECT_TRUE(NavigationService::TestPoint(&idler_.navAgent, move->params.destination.position, 0));
    EXPECT_TRUE(Pass());
    EXPECT_TRUE(In(Module::kWanderState)) << "the move runs";
    // The move is completed by hand, as no movement is simulated; the next pass sees a finished
    // task and goes to the pause.
    TaskNode::Complete(move);
    EXPECT_TRUE(Pass());
    ASSERT_TRUE(In(Module::kPauseState));
    EXPECT_EQ(idler_.faceRequest.kind, Character::FaceRequest::kDefault) << "the pause faces ahead";
    EXPECT_TRUE(Pass());
    EXPECT_TRUE(In(Module::kPauseState)) << "the pause waits its drawn time";
    clock_.now += Seconds(12);
    EXPECT_TRUE(Pass());
    EXPECT_TRUE(In(Module::kWanderState)) << "the pause is over";

    // A deadline equal to now already counts as due. The pick time differs: there the clock has to
    // be past it.
    idler_.randomDelayDeadline = clock_.now;
    EXPECT_TRUE(Pass());
    ASSERT_TRUE(In(Module::kDelayedActionState));
    EXPECT_TRUE(TaskNode::IsOfType(Current(), TaskTypeRegistry::Find(Task3F2DParams::kTypeId)));
    TaskNode::Complete(Current());
    EXPECT_TRUE(Pass());
    EXPECT_TRUE(In(Module::kWanderState));
    EXPECT_GT(idler_.randomDelayDeadline, clock_.now) << "the delayed action's end schedules the next";

    Target(&first_.entity);
    module_->SwitchTo(&Module::kFollowTargetState);
    StateRunner::Sync(&module_->runner);
    // The same due deadline that led out of the wander above, so the state is what holds the
    // delayed action back here.
    idler_.randomDelayDeadline = clock_.now;
    EXPECT_TRUE(Pass());
    EXPECT_TRUE(In(Module::kFollowTargetState)) << "never from the follow";
}

TEST_F(Module9Test, NoPickWhileNowEqualsThePickTimeAndAFailedPickSchedulesAFreshInterval) {
    Bench ahead(&idler_, Vec4{0.0f, 0.0f, 3.0f, 1.0f});
    InteractiveEntity& bench = ahead.entity;
    Activate();
    ASSERT_TRUE(In(Module::kWanderState));

    // Set by hand to the exact limit. The unchanged time afterwards shows that the call returned
    // before scheduling, not that a pick was tried and failed.
    module_->nextPickTime = clock_.now;
    EXPECT_FALSE(module_->TryPickInteractiveEntity());
    EXPECT_EQ(module_->nextPickTime, clock_.now) << "nothing happens while now equals the pick time";

    idler_.pickBlocked = true;
    clock_.now += 1;
    EXPECT_FALSE(module_->TryPickInteractiveEntity());
    EXPECT_EQ(module_->nextPickTime, clock_.now + Seconds(20)) << "a blocked pick waits a fresh interval";

    idler_.pickBlocked = false;
    // The blocked pick scheduled the next one 20 s ahead, so 21 s later that time lies 1 s in the
    // past. With the use switch off it must stay there, and the pick is still due when the switch
    // comes back on.
    clock_.now += Seconds(21);
    entry_.useEntities = 0;
    EXPECT_FALSE(module_->TryPickInteractiveEntity()) << "the entry's use switch is off";
    EXPECT_EQ(module_->nextPickTime, clock_.now - Seconds(1)) << "and nothing is scheduled";
    entry_.useEntities = 1;
    ASSERT_TRUE(module_->TryPickInteractiveEntity());
    StateRunner::Sync(&module_->runner);
    EXPECT_TRUE(In(Module::kUseEntityState));
    EXPECT_EQ(module_->pickedObjectId, static_cast<int32_t>(bench.id));
    EXPECT_EQ(module_->uses, 1u) << "the use task is handed to the picked entity";
    StateRunner::Stop(&module_->runner);
    EXPECT_EQ(module_->nextPickTime, clock_.now + Seconds(20)) << "the use's end schedules the next pick";

    // The point moves from z = 2.5 to z = -2.5, as far away as before but on the other side, so
    // direction and not distance decides.
    bench.usePoint = Vec4{0.0f, 0.0f, -2.5f, 1.0f};
    // 21 s passes the interval set when the use ended, so the pick time is not what refuses.
    clock_.now += Seconds(21);
    EXPECT_FALSE(module_->TryPickInteractiveEntity()) << "behind the idler, out of its view cone";
}

TEST_F(Module9Test, ThePickLooksAroundWhereTheNavigationLastPlacedTheIdler) {
    Bench far(&idler_, Vec4{0.0f, 0.0f, 13.0f, 1.0f});
    Activate();
    ASSERT_TRUE(In(Module::kWanderState));
    EXPECT_FALSE(module_->TryPickInteractiveEntity()) << "13 m from where it stands";
    // The transform stays at the origin while the navigation location moves to z = 9. The bench at
    // z = 13 is then 4 m away instead of 13 m.
    idler_.navigationLocation = LocationRef::At(Vec4{0.0f, 0.0f, 9.0f, 1.0f});
    // The clock has stood still since activation, so a pick scheduled 20 s ahead during that time
    // is due by now.
    clock_.now += Seconds(21);
    EXPECT_TRUE(Pass());
    EXPECT_TRUE(In(Module::kUseEntityState))
        << "the wander picks it, 4 m from where its navigation placed it";
}

TEST_F(Module9Test, ThePeriodicEventWaitsForAnIdleRequestHandlerAndMovesOnlyWhileItStaysIdle) {
    RequestHandler handler;
    idler_.handler = &handler;
    // The lookup hands no handler to an entity whose flag bit 0 is set, as a character's is from
    // its construction.
    idler_.flags &= static_cast<uint8_t>(~0x01);
    ASSERT_EQ(GetEntityRequestHandler(&idler_, false), &handler);
    Target(&first_.entity);
    Activate();
    ASSERT_TRUE(In(Module::kFollowTargetState));
    GetGlobalMessageQueue()->Clear();
    handler.rest = true;
    EXPECT_TRUE(Pass());
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 0u) << "a busy handler holds the event back";
    // The handler is asked twice in this pass: idle lets the event be posted, busy right after
    // keeps the due time where it was. The next pass, idle both times, therefore posts a second
    // event and moves the time on, and the one after that posts nothing.
    handler.answers = {false, true};
    EXPECT_TRUE(Pass());
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 1u) << "idle: posted";
    handler.rest = false;
    EXPECT_TRUE(Pass());
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 2u)
        << "busy once it was posted, so the time stayed and it is due again";
    EXPECT_TRUE(Pass());
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 2u) << "idle throughout: the next one waits its period";
    // The handler is a local of this test and the idler belongs to the fixture, so the pointer is
    // dropped first.
    idler_.handler = nullptr;
}

TEST_F(Module9Test, TheFollowSetsTheCharactersNavigationFilterAndItsLeaveClearsItUnlessKept) {
    // The clearing round runs first, so the filter word is back at 0 when the keeping round starts
    // and the 5 read there was set by that round's own follow.
    for (const bool keep : {false, true}) {
        GetSharedSettingsRecord()->keepNavFilter = keep ? 1 : 0;
        Target(&first_.entity);
        Activate();
        ASSERT_TRUE(In(Module::kFollowTargetState));
        EXPECT_EQ(idler_.navAgent.filterWord, 5) << "the character's own filter while following";
        // With no target and a finished task the follow has nothing to go on with, so the next
        // pass leaves it through the module's own logic instead of a stop from outside.
        Target(nullptr);
        TaskNode::Complete(Current());
        EXPECT_TRUE(Pass());
        ASSERT_FALSE(In(Module::kFollowTargetState));
        EXPECT_EQ(idler_.navAgent.filterWord, keep ? 5 : 0) << (keep ? "kept" : "cleared");
        StateRunner::Stop(&module_->runner);
    }
    // The settings record is shared beyond this fixture, so the switch goes back to 0 for whatever
    // runs next.
    GetSharedSettingsRecord()->keepNavFilter = 0;
}

TEST_F(Module9Test, AModuleOnAnotherClassActivatesNothing) {
    // Variant A where the module expects variant E: each entry point has to check the class before
    // it touches variant fields, and no state may be entered.
    CharacterVariantA other;
    other.clock = &clock_;
    module_->owner = &other;
    uint64_t value = 0;
    EXPECT_FALSE(module_->CanActivate(&other, &value));
    module_->Activate(&other, 0, 0);
    StateRunner::Sync(&module_->runner);
    EXPECT_EQ(module_->runner.GetCurrent(), nullptr);
    EXPECT_FALSE(module_->Update(&other));
    module_->End(&other);
    // The other character is destroyed before TearDown stops the runner and deletes the module, so
    // the idler becomes the owner again.
    module_->owner = &idler_;
}

}  // namespace
