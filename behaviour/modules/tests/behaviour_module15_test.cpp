/*
 * Runs behaviour module 15 against a real task controller and coordinator on a clock the tests
 * move by hand. It checks when the module may start, which points it walks to and in what order,
 * and what it leaves on the character when it ends. The fixture wires one character to stub
 * knowledge, a stub record and a registered definition before it builds the module. Tests then go
 * through Activate, a runner Sync and a refresh of the point lists before ticking. Results are
 * read from the current task, the character's stamps, the coordinator's roles and the deferred
 * event queue, which set-up and tear-down both reset.
 */
#include <gtest/gtest.h>

#include <vector>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module15.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/core/character_definition.h"
#include "engine/core/assert.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/interaction_kinds.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/world.h"
#include "events/event_service.h"
#include "events/service/deferred_queue_store.h"
#include "events/service/pending_event_request.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/events/event_post.h"
#include "options/player_record80.h"
#include "tasks/task69b1.h"
#include "tasks/task_controller.h"
#include "world/interaction_lists.h"

namespace {

using Module = BehaviourModule15;

// Registering, referencing and unregistering the definition go by this one key, so the three uses
// have to stay the same.
constexpr uint64_t kDefinitionName = 0x1515000000000015;

// An engaged record about the subject, refreshed a moment ago.
class EngagedRecord : public KnowledgeEntryBase {
public:
    bool StateTestB() const override { return engaged; }
    WorldEntity* GetSubjectEntity() const override { return subject.Resolve(); }
    // The assignment yields a reference to *out, so its address is the caller's own pointer: the
    // getter fills the buffer and returns it in one step. TimeSince below works the same way.
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override { return &(*out = subject); }
    GameTime* TimeSince(GameTime* out) const override { return &(*out = since); }
    bool engaged = true;
    EntityHandle subject;
    GameTime since = 0;
};

class Knowing : public ActorKnowledge {
public:
    Knowing() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

class Positioner : public Character {
public:
    bool IsVetoed() const override { return vetoed; }
    bool IsIdleState() const override { return idle; }
    bool vetoed = true;  // without a held point only a vetoed character positions itself
    bool idle = false;
};

// Returns the keys of the events waiting in the deferred queue and empties it, so a call reports
// what was raised since the call before. A call whose result is dropped serves to discard earlier
// events.
std::vector<uint64_t> Raised() {
    std::vector<uint64_t> keys;
    const DeferredQueueStore* store = GetDeferredQueueStore();
    // The store's items are cast to PendingRaise without a check, so these tests rely on nothing
    // else being queued.
    for (int32_t i = 0; i < store->count; ++i)
        keys.push_back(static_cast<PendingRaise*>(store->items[i])->eventKey);
    ResetDeferredQueueStoreForTests();
    return keys;
}

// A positioner in a coordinator on a manual clock, engaged with the player character (whose
// player record is in use), its definition pursuing and positioning toward the target.
class Module15Test : public ::testing::Test {
public:
    void SetUp() override {
        ResetDeferredQueueStoreForTests();
        // With immediate mode off a raised event waits in the deferred queue, which is where
        // Raised() looks for it.
        GetEventServiceGlobals()->immediateMode = 0;
        self_.clock = &clock_;
        self_.knowledge = &knowledge_;
        self_.behaviourState = BehaviourStateRecord::Create();  // released with the character
        knowledge_.primary = &record_;
        record_.subject = player_.GetHandle();
        SetPlayerCharacter(&player_);
        // A stateA of 1 marks player record 0 as in use. The start test sets it to 0 to see the
        // module refuse.
        PlayerRecord80::Reset(PlayerRecord80::ByIndex(0), 0);
        PlayerRecord80::ByIndex(0)->stateA = 1;
        definition_.pursues = 1;
        definition_.positionsTowardTarget = 1;
        // The module reaches definition_ through the task controller's reference, so the name is
        // registered first and the reference then set to the same key.
        NameRegistry::Register(kDefinitionName, &definition_);
        NamedRef::Init(&self_.taskController->definitionRef, kDefinitionName, 0x89c3b07b545891f);
        // Membership has two halves: the index by which the character finds its coordinator, and
        // the entry in the member set by which the coordinator knows the character. The role tests
        // need both.
        const int32_t index = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator_);
        ASSERT_GE(index, 0);
        self_.coordinatorIndex = index;
        ASSERT_TRUE(MemberSet::Add(&coordinator_.members, self_.GetHandle()));
        // The post runs on the same manual clock as the character, so PostAged can date a post
        // back from the `now` that the module sees.
        coordinator_.post.clock = &clock_;
        self_.registryEntry = &coordinator_.post;
        InteractionPoints::Reset();
        // Both kinds need a filed definition before points of them are placed and listed.
        for (const int32_t kind : {Module::kFirstKind, Module::kLastKind}) {
            InteractionKindDef def;
            def.kind = kind;
            InteractionKindTable::File(GetInteractionKindTable(), def);
        }
        ObjectId::Make(&object_);
        module_ = static_cast<Module*>(BuildBehaviourModule(15));
        ASSERT_NE(module_, nullptr);
        ASSERT_TRUE(BehaviourModule::Init(module_, &self_, 15));
    }
    // The module goes first, while the character its runner works on is still whole, and the
    // reference is emptied before its name is unregistered. Knowledge and post are members of the
    // fixture, so the character has to let go of them before it is destroyed.
    void TearDown() override {
        delete module_;
        TaskControllerBase::Clear(self_.taskController);
        NamedRef::InitEmpty(&self_.taskController->definitionRef);
        NameRegistry::Unregister(kDefinitionName);
        self_.knowledge = nullptr;
        self_.registryEntry = nullptr;
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        SetPlayerCharacter(nullptr);
        PlayerRecord80::Reset(PlayerRecord80::ByIndex(0), 0);
        InteractionPoints::Reset();
        InteractionKindTable::Reset(GetInteractionKindTable());
        ObjectId::Forget(&object_);
        ResetDeferredQueueStoreForTests();
    }
    void PlacePoint(uint16_t id, int32_t kind, const Vec4& at) {
        Transform transform;
        Transform::InitIdentity(&transform);
        transform.position = at;
        InteractionPoints::PlaceOnObject(id, transform, kind, object_.id);
    }
    // The module searches the character's own list for a kind, so points placed or removed since
    // the last refresh stay unnoticed until this runs.
    void RefreshLists() {
        RefreshInteractionList(&self_, Module::kFirstKind);
        RefreshInteractionList(&self_, Module::kLastKind);
    }
    bool CanActivate() {
        uint64_t value = 0;
        return module_->CanActivate(&self_, &value);
    }
    // Activate asks for the first state and Sync enters it. The lists are refreshed last, so the
    // first tick works with the points placed before the call.
    void Start() {
        module_->Activate(&self_, 0, 0);
        StateRunner::Sync(&module_->runner);
        RefreshLists();
    }
    // Syncing after the tick puts a switch requested in it into effect before the next one. The
    // return value is the state's own answer: false means the module is done.
    bool Tick() {
        const bool goOn = StateRunner::TickCurrent(&module_->runner);
        StateRunner::Sync(&module_->runner);
        return goOn;
    }
    TaskNode* Current() { return TaskControllerBase::GetCurrentState(self_.taskController); }
    // Makes the coordinator's newest post `age` old.
    void PostAged(GameTime age) {
        // Finds or adds the record about the player, so a second call gives the same post a new
        // date instead of making another.
        EventPostRecord* post = EventPost::FindOrAddRecord(&coordinator_.post, player_.GetHandle());
        ASSERT_NE(post, nullptr);
        post->alertTime = clock_.now - age;
    }

    ScopedAssertThrow assertThrow_;
    // Game time holds whole seconds in its upper 32 bits. Starting at 9000 leaves room to date
    // stamps back by 600 s or 1500 s without going below zero.
    EntityClock clock_{0, GameTime{9000} << 32, 0};
    Positioner self_;
    Character player_;
    Knowing knowledge_;
    EngagedRecord record_;
    CharacterDefinition definition_{};
    ActorCoordinator coordinator_;
    EngineObject object_{};
    Module* module_ = nullptr;
};

// A row breaks or shifts one condition of a character that would otherwise start. The two time
// limits meet at opposite sides: an idle character's record may be up to and including 600 s old,
// while the last taken point has to be at least 600 s back.
TEST_F(Module15Test, WhatLetsItStart) {
    struct Case {
        const char* name;
        // The lambdas capture nothing and so convert to a plain function pointer; they reach the
        // fixture through the parameter.
        void (*apply)(Module15Test&);
        bool starts;
    };
    const Case cases[] = {
        {"all met", [](Module15Test&) {}, true},
        {"the record is not engaged", [](Module15Test& t) { t.record_.engaged = false; }, false},
        {"idle with a record just over 600 s old",
         [](Module15Test& t) {
             // One tick past the limit is the smallest age that is refused; the next row uses the
             // limit itself, which is accepted.
             t.self_.idle = true;
             t.record_.since = Module::kFreshSpan + 1;
         },
         false},
        {"idle with a record exactly 600 s old",
         [](Module15Test& t) {
             t.self_.idle = true;
             t.record_.since = Module::kFreshSpan;
         },
         true},
        {"the subject's player record is not in use",
         [](Module15Test&) { PlayerRecord80::ByIndex(0)->stateA = 0; }, false},
        {"linked", [](Module15Test& t) { t.self_.linkedEntity = t.player_.GetHandle(); }, false},
        {"no held point and no veto", [](Module15Test& t) { t.self_.vetoed = false; }, false},
        {"no held point, a point taken lately",
         [](Module15Test& t) { t.self_.pointStamp = t.clock_.now - Module::kFreshSpan + 1; }, false},
        {"no held point, a point taken exactly 600 s ago",
         [](Module15Test& t) { t.self_.pointStamp = t.clock_.now - Module::kFreshSpan; }, true},
        {"the target gate fails", [](Module15Test& t) { t.definition_.pursues = 0; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the conditions back before the row is applied, so rows do not build on one another.
        // A pointStamp of kNeverTime counts as no point taken, and the 600 s wait does not apply.
        record_.engaged = true;
        record_.since = 0;
        self_.idle = false;
        self_.vetoed = true;
        self_.linkedEntity = EntityHandle{};
        self_.pointStamp = kNeverTime;
        definition_.pursues = 1;
        PlayerRecord80::ByIndex(0)->stateA = 1;
        c.apply(*this);
        EXPECT_EQ(CanActivate(), c.starts);
    }
}

// With positionsTowardTarget at 0 the coordinator decides: the role needs a free place and the
// character needs a coordinator. With it at 1 RoleTest says yes even for a coordinator index of
// -1, which is still in place at the last check.
TEST_F(Module15Test, WithoutPositioningTowardTheTargetTheGroupMustWantItInTheRole) {
    definition_.positionsTowardTarget = 0;
    Character other;
    ASSERT_TRUE(MemberSet::Add(&coordinator_.members, other.GetHandle()));
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &other, Module::kPositionRoleKey, 0));
    EXPECT_FALSE(Module::RoleTest(&self_)) << "the role's one place is taken";
    ActorCoordinator::DropRole(&coordinator_, &other, Module::kPositionRoleKey);
    EXPECT_TRUE(Module::RoleTest(&self_));
    self_.coordinatorIndex = -1;
    EXPECT_FALSE(Module::RoleTest(&self_)) << "no coordinator";
    definition_.positionsTowardTarget = 1;
    EXPECT_TRUE(Module::RoleTest(&self_)) << "toward the target the role tests are skipped";
}

TEST_F(Module15Test, ItGoesFromOneKind62PointToTheNextThenEndsAtAKind61Point) {
    PlacePoint(1, Module::kFirstKind, Vec4{4.0f, 0.0f, 0.0f, 1.0f});
    PlacePoint(2, Module::kLastKind, Vec4{8.0f, 0.0f, 0.0f, 1.0f});
    Start();
    EXPECT_TRUE(module_->Update(&self_));
    EXPECT_TRUE(ActorCoordinator::HasRole(&coordinator_, &self_, Module::kPositionRoleKey));
    EXPECT_EQ(self_.navAgentMode, 1);

    EXPECT_TRUE(Tick());
    TaskNode* first = Current();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(first, Task69B1::StaticType()));
    EXPECT_EQ(self_.interaction.pointId, 1);
    EXPECT_EQ(static_cast<Task69B1*>(first)->params.controllerRequest.type, Module::kMoveController);
    EXPECT_EQ(static_cast<Task69B1*>(first)->params.useArrivalRadius, 1);
    // Nothing moves the character here, so the test completes the walk by hand and the next tick
    // reads that result.
    TaskNode::Complete(first);
    EXPECT_TRUE(Tick()) << "a reached kind-62 point: look for another";

    // The next search finds no kind-62 point left, and the kind-61 point follows.
    InteractionPoints::Reset();
    // Same id, kind and place as before, so the kind-62 point is the one difference between the
    // old lists and the refreshed ones.
    PlacePoint(2, Module::kLastKind, Vec4{8.0f, 0.0f, 0.0f, 1.0f});
    RefreshLists();
    // Changed between the two walks: the first was pushed with useArrivalRadius 1, and the one
    // pushed on the next tick gets 0.
    definition_.positionPointUseFlag = 0;
    EXPECT_TRUE(Tick());
    TaskNode* last = Current();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(static_cast<Task69B1*>(last)->params.useArrivalRadius, 0)
        << "the definition only reaches points";
    EXPECT_EQ(self_.interaction.pointId, 2);
    TaskNode::Complete(last);
    EXPECT_FALSE(Tick()) << "a reached kind-61 point ends it";
    // Success writes the done stamp and leaves the failure stamp at never; the test below shows
    // the reverse path.
    EXPECT_EQ(self_.positionDoneStamp, clock_.now);
    EXPECT_EQ(self_.positionFailedStamp, kNeverTime);
}

// Both lists are empty, so the very first tick ends the module and the failure stamp takes the
// clock's current value.
TEST_F(Module15Test, WithoutAnyPointItStampsTheFailure) {
    Start();
    EXPECT_FALSE(Tick());
    EXPECT_EQ(self_.positionFailedStamp, clock_.now);
}

// The limit is exclusive: a post 1500 s old raises nothing, one tick more raises one event. The
// third tick stays silent although the test has moved neither the clock nor the post.
TEST_F(Module15Test, TheGroupIsToldOncePerEntryAndOnlyAfterStrictlyMoreThan1500s) {
    PlacePoint(1, Module::kFirstKind, Vec4{4.0f, 0.0f, 0.0f, 1.0f});
    PostAged(Module::kAnnounceSpan);
    Start();
    // Discards whatever the start itself raised, so the checks below see the events of the ticks
    // alone.
    Raised();
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(Raised().empty()) << "exactly 1500 s";
    PostAged(Module::kAnnounceSpan + 1);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(Raised(), std::vector<uint64_t>{Module::kAnnounceEvent});
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(Raised().empty()) << "once per entry";
}

TEST_F(Module15Test, TheEndGivesUpTheRoleAndTellsOfAReactingRecordOnlyWhenItReacts) {
    Start();
    ASSERT_TRUE(module_->Update(&self_));
    ASSERT_TRUE(ActorCoordinator::HasRole(&coordinator_, &self_, Module::kPositionRoleKey));
    // A value other than the 2 expected after End, so that the change shows.
    self_.modeCode = 3;
    Raised();
    module_->End(&self_);
    EXPECT_FALSE(ActorCoordinator::HasRole(&coordinator_, &self_, Module::kPositionRoleKey));
    EXPECT_EQ(self_.modeCode, 2);
    EXPECT_TRUE(Raised().empty()) << "a plain record does not react";

    // A stop request or a player record that was not in use on activation ends it.
    Start();
    module_->OnSwitchRequest(&self_, "", "");
    EXPECT_FALSE(module_->Update(&self_));
    PlayerRecord80::ByIndex(0)->stateA = 0;
    Start();
    EXPECT_FALSE(module_->Update(&self_));
}

}  // namespace
