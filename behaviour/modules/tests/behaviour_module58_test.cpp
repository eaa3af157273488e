/*
 * Runs behaviour module 58 against a walker, a route filed under an anchor object and a knowledge
 * stub that says whether the walker knows of anything. Refer points the walker's behaviour state
 * at an anchor, Start activates the module and settles its state runner, and Tick steps it. What
 * the module decided is then read from the runner's current state, the task on the walker's
 * controller and the fields of the behaviour state.
 */
#include <gtest/gtest.h>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module58.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/variants/character_variants.h"
#include "components/character_component4.h"
#include "engine/actors/component_table.h"
#include "engine/core/assert.h"
#include "engine/navigation/nav_graph.h"
#include "engine/navigation/route_info.h"
#include "engine/navigation/route_ref.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "tasks/action_tasks.h"
#include "tasks/controller_slots.h"
#include "tasks/held_tasks.h"
#include "tasks/task259c.h"
#include "tasks/task_controller.h"

namespace {

using Module = BehaviourModule58;

// Knowledge whose primary entry is whatever the test points it at. It starts null, which stands
// for knowing of nothing, and it doesn't own the entry.
class Knowing : public ActorKnowledge {
public:
    Knowing() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

// Takes each action request and reports itself active and running without end, so a task has no
// refusal from it to react to. The tests end tasks themselves with TaskNode::Complete.
class AcceptingActionComponent : public CharacterComponent4 {
public:
    bool Start(const Vec4&, int32_t, const ComponentActionRequest&) override { return true; }
    bool IsActive() const override { return true; }
    bool IsRunning() const override { return true; }
};

// A route carried by an anchor object, filed with the navigation graph.
struct FiledRoute {
    // Makes a straight route with points at x = 0, 4, 8 and 12, so a walker left at the origin
    // stands on the first one. The registry and graph get addresses of members and route.info
    // points at a sibling, so a FiledRoute must stay where it was built.
    explicit FiledRoute(uint32_t id) {
        route.id = id;
        route.key = id;
        route.pointCount = 4;
        for (int32_t i = 0; i < 4; ++i) route.points[i] = Vec4{4.0f * i, 0.0f, 0.0f, 1.0f};
        route.info = &info;
        RouteRegistry::Add(&route);
        anchor.kind = EngineObject::kWorldKind;
        ObjectId::Make(&anchor);
        NavGraph::FileRouteObject(NavGraph::Global(), &anchor, &route);
    }
    // Undoes the filing in the reverse order of the constructor, taking the anchor out of the
    // graph while it still has its object id.
    ~FiledRoute() {
        NavGraph::FileRouteObject(NavGraph::Global(), &anchor, nullptr);
        ObjectId::Forget(&anchor);
        RouteRegistry::Remove(&route);
    }
    RouteRecord route;
    RouteInfo info;
    EngineObject anchor{};
};

// A variant-C walker on the first node of a filed route, on a manual clock, the module its
// active one so that messages to the walker reach it.
class Module58Test : public ::testing::Test {
public:
    // A fatal failure in here skips the test body but not TearDown, which copes with a null
    // module_ because deleting null does nothing.
    void SetUp() override {
        walker_.clock = &clock_;
        linked_.clock = &clock_;
        walker_.knowledge = &knowledge_;
        walker_.behaviourState = BehaviourStateRecord::Create();  // released with the character
        walker_.componentTable = CharacterComponentTable::Create();
        ComponentTable::Set(walker_.componentTable, 4, new AcceptingActionComponent);
        module_ = static_cast<Module*>(BuildBehaviourModule(58));
        ASSERT_NE(module_, nullptr);
        ASSERT_TRUE(BehaviourModule::Init(module_, &walker_, 58));
        walker_.activeModule = module_;
    }
    // The walker lets go of the module before it is deleted. The knowledge is detached because it
    // is a fixture member declared after walker_, hence destroyed before it, and isn't the
    // walker's to release.
    void TearDown() override {
        walker_.activeModule = nullptr;
        delete module_;
        TaskControllerBase::Clear(walker_.taskController);
        walker_.knowledge = nullptr;
    }
    // Replaces whatever reference the walker had. With the module active, the call itself reaches
    // the module: the task can change before the next Tick.
    void Refer(FiledRoute& route) { Character::SetBehaviourReference(&walker_, &route.anchor, 0x58, 3); }
    // The sync follows activation so that the state asked for has been entered before a test reads
    // State() or Current().
    void Start() {
        module_->Activate(&walker_, 0, 0);
        StateRunner::Sync(&module_->runner);
    }
    // The result is taken before the sync, so it is the answer of the state that was ticked and
    // not of one the sync moves on to.
    bool Tick() {
        const bool goOn = StateRunner::TickCurrent(&module_->runner);
        StateRunner::Sync(&module_->runner);
        return goOn;
    }
    TaskNode* Current() { return TaskControllerBase::GetCurrentState(walker_.taskController); }
    const StateDescriptor* State() const { return module_->runner.GetCurrentDescriptor(); }

    // Declared first, so it is in force before the other members are built and until they are
    // gone.
    ScopedAssertThrow assertThrow_;
    // Whole seconds sit above 32 fractional bits. Starting at 5000 s leaves room for stamps in the
    // past: 1200 s ago is 3800 s, still positive.
    EntityClock clock_{0, GameTime{5000} << 32, 0};
    CharacterVariantC walker_;
    CharacterVariantA linked_;
    Knowing knowledge_;
    KnowledgeEntryBase record_;
    FiledRoute route_{5801};
    Module* module_ = nullptr;
};

TEST_F(Module58Test, ItRunsForARouteReferenceWhileTheCharacterKnowsOfNothing) {
    uint64_t value = 0;
    EXPECT_FALSE(module_->CanActivate(&walker_, &value)) << "no reference";
    // A reference alone isn't enough: the object must also have a route filed for it, which this
    // one lacks.
    EngineObject plain{};
    Character::SetBehaviourReference(&walker_, &plain, 0, 0);
    EXPECT_FALSE(module_->CanActivate(&walker_, &value)) << "an object that carries no route";
    Refer(route_);
    EXPECT_TRUE(module_->CanActivate(&walker_, &value));
    EXPECT_TRUE(module_->PermitsAction());

    Start();
    ASSERT_EQ(State(), &Module::kUseReferenceState);
    EXPECT_STREQ(module_->GetStateName(), "BehaviourModule58::UseReferenceState");
    EXPECT_NE(walker_.behaviourState->flags & Module::kRecordRan, 0u);
    TaskNode* walk = Current();
    ASSERT_NE(walk, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(walk, Task259C::StaticType()));
    EXPECT_EQ(static_cast<Task259C*>(walk)->params.anchorObject, &route_.anchor);
    EXPECT_EQ(walker_.behaviourState->referenceIndex, -1) << "the integer is handed once";
    EXPECT_TRUE(module_->Update(&walker_));

    // A record to react to: the module asks itself to stop, and stays stopped.
    knowledge_.primary = &record_;
    EXPECT_FALSE(module_->Update(&walker_));
    // The record is withdrawn so that the second refusal can only come from the stop request left
    // by the first.
    knowledge_.primary = nullptr;
    EXPECT_FALSE(module_->Update(&walker_));
    EXPECT_EQ(module_->stopRequested, 1);
}

// Completing the walk ends the module on the next tick and drops the reference, which leaves the
// walker in the "no reference" case that CanActivate refuses.
TEST_F(Module58Test, AFinishedRouteClearsTheReference) {
    Refer(route_);
    Start();
    TaskNode::Complete(Current());
    EXPECT_FALSE(Tick());
    EXPECT_EQ(walker_.behaviourState->referenceObject, nullptr);
}

TEST_F(Module58Test, AReferenceChangeRestartsTheTaskAndEndsTheModule) {
    Refer(route_);
    Start();
    TaskNode* first = Current();
    ASSERT_NE(first, nullptr);
    // With the reference unchanged a tick goes on, so the refusal further down is due to the
    // change.
    EXPECT_TRUE(Tick());
    FiledRoute other(5802);
    Refer(other);
    TaskNode* second = Current();
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(second, Task259C::StaticType()));
    EXPECT_EQ(static_cast<Task259C*>(second)->params.anchorObject, &other.anchor)
        << "the message restarted it";
    EXPECT_FALSE(Tick()) << "the task it started no longer matches";

    // Planted by hand so that the zero afterwards is End's doing. End also forgets
    // startedReference and drops the task, which lets the next Start take the new route as its
    // own.
    walker_.overrideId = 0x58;
    module_->End(&walker_);
    EXPECT_EQ(walker_.overrideId, 0u);
    EXPECT_EQ(module_->startedReference, nullptr);
    EXPECT_EQ(Current(), nullptr);
    Start();
    EXPECT_TRUE(Tick()) << "selected again, it walks the new route";
    // The second route is a local and dies before TearDown, while the behaviour state lives on
    // with the walker; the pointer is cleared so it doesn't outlast the anchor.
    walker_.behaviourState->referenceObject = nullptr;
}

TEST_F(Module58Test, TheRouteQueryAnswersOnlyForAPatrolTaskNearItsRoute) {
    // Each query uses a fresh message, so an answer left by an earlier one can't satisfy a later
    // check.
    NamedMessage query;
    query.id = Module::kNearRouteQuery;
    module_->OnMessage(&walker_, &query);
    EXPECT_EQ(query.result.tag, ValueTag::Bool);
    EXPECT_EQ(query.result.payload[0], 0) << "no task";

    TaskFC99Params face;
    TaskFC99Params::Init(&face);
    ASSERT_TRUE(
        TaskControllerBase::Push(walker_.taskController, 2, TaskFC99Params::kTypeId, &face, sizeof face));
    NamedMessage other;
    other.id = Module::kNearRouteQuery;
    module_->OnMessage(&walker_, &other);
    EXPECT_EQ(other.result.payload[0], 0) << "another kind of task";

    // Starting the module puts its route task in place of the facing task, and the walker is still
    // at the origin, which is the route's point 0.
    Refer(route_);
    Start();
    NamedMessage near;
    near.id = Module::kNearRouteQuery;
    module_->OnMessage(&walker_, &near);
    EXPECT_EQ(near.result.payload[0], 1) << "standing on the route's first node";
}

TEST_F(Module58Test, ALinkedCharacterLatelyInTouchIsFacedFirst) {
    walker_.linkObjectHandle = linked_.GetHandle();
    Refer(route_);
    struct Case {
        const char* name;
        GameTime linkStamp;
        const StateDescriptor* first;
    };
    // The limit is exclusive. With the clock at 5000 s, a stamp of 3800 s is too old, while 3800 s
    // plus one tick of 2^-32 s still brings the facing state first.
    const Case cases[] = {
        {"never in touch", kNeverTime, &Module::kUseReferenceState},
        {"exactly 1200 s ago", clock_.now - Module::kLinkRecent, &Module::kUseReferenceState},
        {"just under 1200 s ago", clock_.now - Module::kLinkRecent + 1, &Module::kFaceLinkedState},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        linked_.linkStamp = c.linkStamp;
        Start();
        EXPECT_EQ(State(), c.first);
        // Stopping the runner and clearing the controller gives the next case a start without a
        // leftover state or task. The route reference stays, so it needn't be made again.
        BehaviourModule::StopRunner(module_);
        TaskControllerBase::Clear(walker_.taskController);
    }

    linked_.linkStamp = clock_.now;
    Start();
    TaskNode* face = Current();
    ASSERT_NE(face, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(face, TaskFC99::StaticType()));
    EXPECT_EQ(static_cast<TaskFC99*>(face)->params.requestValue, Module::kFaceRequestValue);
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(module_->Update(&walker_)) << "facing keeps the module running";
    EXPECT_EQ(walker_.controllerSlots->bankA[1].type, Module::kLookController) << "looks at it meanwhile";
    // Ending the facing task is enough to move on: the next tick changes state, and its sync has
    // the route task in place and the look controller gone from the slot.
    TaskNode::Complete(face);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(State(), &Module::kUseReferenceState) << "then the reference";
    EXPECT_NE(walker_.controllerSlots->bankA[1].type, Module::kLookController);
    EXPECT_TRUE(TaskNode::IsOfType(Current(), Task259C::StaticType()));
}

}  // namespace
