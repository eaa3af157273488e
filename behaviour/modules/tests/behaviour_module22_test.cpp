/*
 * Checks when BehaviourModule22 may start, how it roams from point to point, and when it stops.
 * The fixture builds a character that meets every start condition, and each test then changes what
 * it needs. Start activates the module and settles it in the roam state; Tick runs that state
 * alone, while Update, the keep-running test, is called separately. Claimed points, tasks and mode
 * codes are read back from the character, whose task controller can still hold a task when a test
 * finishes.
 */
#include <gtest/gtest.h>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module22.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/core/character_definition.h"
#include "character/core/interactive_entity.h"
#include "engine/core/assert.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/interaction_kinds.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/events/event_post.h"
#include "options/sphere_volumes.h"
#include "tasks/task12c1.h"
#include "tasks/task69b1.h"
#include "tasks/task_controller.h"
#include "world/interaction_lists.h"

namespace {

using Module = BehaviourModule22;

// SetUp registers definition_ under this name and points the task controller's reference at it;
// TearDown undoes both.
constexpr uint64_t kDefinitionName = 0x2222000000000022;

// Lets a test swap the primary record or remove it by setting a pointer. The pointer does not own
// its record; the records are fixture members.
class Knowing : public ActorKnowledge {
public:
    Knowing() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

// Always answers that it was seen recently; the plain base record stands for the opposite case.
class RecentRecord : public KnowledgeEntryBase {
public:
    bool IsSeenRecently() const override { return true; }
};

// Turns the veto into a plain switch that a test can set.
class Roamer : public Character {
public:
    bool IsVetoed() const override { return vetoed; }
    bool vetoed = false;
};

// A roamer on a manual clock, active a moment ago, with a primary record, a definition that
// lets it roam, a navigation agent and point kind 3 filed.
class Module22Test : public ::testing::Test {
public:
    void SetUp() override {
        self_.clock = &clock_;
        self_.knowledge = &knowledge_;
        knowledge_.primary = &record_;
        self_.activityStamp = clock_.now;
        self_.navAgent.index = 0;
        self_.behaviourState = BehaviourStateRecord::Create();  // released with the character
        self_.registryEntry = &entry_;                          // the held point's use is asked through it
        definition_.roamCount = 2;
        // The definition is registered before the reference to it is set up, and TearDown goes the
        // other way: the reference is emptied first, then the name is unregistered.
        NameRegistry::Register(kDefinitionName, &definition_);
        NamedRef::Init(&self_.taskController->definitionRef, kDefinitionName, 0x89c3b07b545891f);
        InteractionPoints::Reset();
        InteractionKindDef def;
        def.kind = Module::kPointKind;
        InteractionKindTable::File(GetInteractionKindTable(), def);
        RefreshInteractionList(&self_, Module::kPointKind);
        ObjectId::Make(&object_);
        SphereVolumeSet::Clear(GetSphereVolumeSet());
        module_ = static_cast<Module*>(BuildBehaviourModule(22));
        ASSERT_NE(module_, nullptr);
        ASSERT_TRUE(BehaviourModule::Init(module_, &self_, 22));
    }
    void TearDown() override {
        delete module_;
        // The module's end does not cancel its task, so a walk or item action may still be current
        // and is cleared here.
        TaskControllerBase::Clear(self_.taskController);
        NamedRef::InitEmpty(&self_.taskController->definitionRef);
        NameRegistry::Unregister(kDefinitionName);
        // knowledge_ is declared after self_ and so is destroyed first; the pointer must not
        // outlast it.
        self_.knowledge = nullptr;
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        SphereVolumeSet::Clear(GetSphereVolumeSet());
        InteractionPoints::Reset();
        InteractionKindTable::Reset(GetInteractionKindTable());
        ObjectId::Forget(&object_);
        InteractiveEntity::Forget(&spot_);
    }
    // An object of 0 means the fixture's own object_; a test that needs the point to belong to
    // something else, such as spot_, passes that id.
    void PlacePoint(uint16_t id, const Vec4& at, uint32_t object = 0) {
        Transform transform;
        Transform::InitIdentity(&transform);
        transform.position = at;
        InteractionPoints::PlaceOnObject(id, transform, Module::kPointKind,
                                         object != 0 ? object : object_.id);
        RefreshInteractionList(&self_, Module::kPointKind);
    }
    void AddZone(const Vec4& sphere) {
        SphereVolume volume;
        SphereVolume::Init(&volume, sphere, Quat{}, kNeverTime, nullptr, 0);
        SphereVolumeSet::Add(GetSphereVolumeSet(), volume, 1);
    }
    void Start() {
        module_->Activate(&self_, 0, 0);
        // Activation is followed by Sync, so the roam state is current before the first Tick.
        StateRunner::Sync(&module_->runner);
        // A failed ASSERT returns from this helper only, not from the calling test, which is why
        // callers wrap Start in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(module_->runner.GetCurrentDescriptor(), &Module::kRoamState);
    }
    // The result is the roam state's own: true to carry on, false when it is finished. Update
    // plays no part in it.
    bool Tick() { return StateRunner::TickCurrent(&module_->runner); }
    TaskNode* Current() { return TaskControllerBase::GetCurrentState(self_.taskController); }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{0, GameTime{1000} << 32, 0};
    Roamer self_;
    Knowing knowledge_;
    KnowledgeEntryBase record_;
    RecentRecord recent_;
    CharacterDefinition definition_{};
    EventPost entry_{};
    ActorCoordinator coordinator_;
    EngineObject object_{};
    InteractiveEntity spot_;
    Module* module_ = nullptr;
};

TEST_F(Module22Test, WhatLetsItStart) {
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain function pointer and get the fixture by
        // reference. That needs public fixture members: the test class derives from the fixture
        // and could not reach protected ones through a base reference.
        void (*apply)(Module22Test&);
        bool starts;
    };
    const Case cases[] = {
        {"all met", [](Module22Test&) {}, true},
        {"no primary record", [](Module22Test& t) { t.knowledge_.primary = nullptr; }, false},
        {"the definition does not roam", [](Module22Test& t) { t.definition_.roamCount = 0; }, false},
        {"kept to restricted kinds", [](Module22Test& t) { t.self_.restrictedKinds = 1; }, false},
        {"vetoed", [](Module22Test& t) { t.self_.vetoed = true; }, false},
        {"suppressed", [](Module22Test& t) { t.self_.behaviourState->suppressByte = 1; }, false},
        {"active just under the limit",
         [](Module22Test& t) {
             // One time unit younger than the limit is enough by itself; the record in place is
             // the plain one, not seen recently.
             t.self_.activityStamp = t.clock_.now - SecondsToTime(Module::kActivityLimitSeconds) + 1;
         },
         true},
        {"inactive for longer than the limit",
         [](Module22Test& t) {
             t.self_.activityStamp = t.clock_.now - SecondsToTime(Module::kActivityLimitSeconds + 1);
         },
         false},
        {"never active", [](Module22Test& t) { t.self_.activityStamp = kNeverTime; }, false},
        {"at the limit, the record seen recently",
         [](Module22Test& t) {
             // At exactly the limit the record decides: this case and the next share the same
             // stamp and differ only in the primary record.
             t.self_.activityStamp = t.clock_.now - SecondsToTime(Module::kActivityLimitSeconds);
             t.knowledge_.primary = &t.recent_;
         },
         true},
        {"at the limit, the record not seen recently",
         [](Module22Test& t) {
             t.self_.activityStamp = t.clock_.now - SecondsToTime(Module::kActivityLimitSeconds);
         },
         false},
        {"past the limit, the record seen recently",
         [](Module22Test& t) {
             // One second beyond the limit, even a record seen recently no longer helps.
             t.self_.activityStamp = t.clock_.now - SecondsToTime(Module::kActivityLimitSeconds + 1);
             t.knowledge_.primary = &t.recent_;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every field that a case may change is put back first, so no case depends on the one
        // before it.
        self_.vetoed = false;
        self_.restrictedKinds = 0;
        self_.behaviourState->suppressByte = 0;
        self_.activityStamp = clock_.now;
        definition_.roamCount = 2;
        knowledge_.primary = &record_;
        c.apply(*this);
        uint64_t value = 0;
        EXPECT_EQ(module_->CanActivate(&self_, &value), c.starts);
        // PermitsAction follows three of the conditions only. The vetoed case, for example,
        // expects false from CanActivate but true here, and the same goes for suppression and
        // inactivity.
        EXPECT_EQ(module_->PermitsAction(),
                  knowledge_.primary != nullptr && definition_.roamCount != 0 && self_.restrictedKinds == 0);
    }
}

TEST_F(Module22Test, ActivationTakesTheRoleAndSetsModeTwoAndTheEndDropsItWithoutCancelling) {
    // This is the one test that joins a group; the others roam without a coordinator, so the role
    // is not needed for roaming.
    const int32_t index = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator_);
    ASSERT_GE(index, 0);
    self_.coordinatorIndex = index;
    ASSERT_TRUE(MemberSet::Add(&coordinator_.members, self_.GetHandle()));
    // Starts from a code other than 2, so the change made by the activation shows.
    self_.modeCode = 3;
    // The stop is requested before the start, so the cleared flag below proves that activation
    // cleared it.
    module_->OnSwitchRequest(&self_, "", "");
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(module_->flags & Module::kStopRequested, 0) << "activation clears the stop request";
    EXPECT_TRUE(ActorCoordinator::HasRole(&coordinator_, &self_, Module::kRole));
    EXPECT_EQ(self_.modeCode, 2);

    PlacePoint(1, Vec4{4.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_TRUE(Tick());
    ASSERT_NE(Current(), nullptr);
    module_->End(&self_);
    EXPECT_FALSE(ActorCoordinator::HasRole(&coordinator_, &self_, Module::kRole));
    EXPECT_NE(Current(), nullptr) << "the walk goes on";
}

TEST_F(Module22Test, AFailedLookupKeepsRoamingAndANoFreePointEndsIt) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Emptying the kind table makes the lookup itself fail, which is kept apart from a lookup that
    // works and finds nothing: the first keeps roaming, the second ends it.
    InteractionKindTable::Reset(GetInteractionKindTable());
    EXPECT_TRUE(Tick()) << "an unknown kind: look again later";
    EXPECT_EQ(Current(), nullptr);
    InteractionKindDef def;
    def.kind = Module::kPointKind;
    InteractionKindTable::File(GetInteractionKindTable(), def);
    RefreshInteractionList(&self_, Module::kPointKind);
    EXPECT_FALSE(Tick()) << "a known kind without a free point";
}

TEST_F(Module22Test, ItClaimsAPointWalksThereAndOnReachingItsZoneLooksForTheNextAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const Vec4 first{4.0f, 0.0f, 0.0f, 1.0f};
    // The object stands exactly where its point is placed, because the walk's goal follows the
    // object.
    spot_.position = first;
    const uint32_t spotId = InteractiveEntity::Register(&spot_);
    PlacePoint(1, first, spotId);
    EXPECT_TRUE(Tick());
    TaskNode* walk = Current();
    ASSERT_NE(walk, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(walk, Task69B1::StaticType()));
    const auto& params = static_cast<MoveToTask*>(walk)->params;
    EXPECT_EQ(params.destinationObject, spotId) << "names the point's object";
    EXPECT_EQ(params.settings.intSettingA, 0);
    EXPECT_EQ(params.controllerRequest.type, Module::kMoveController);
    EXPECT_EQ(params.destination.position.x, first.x) << "to the point itself";
    EXPECT_EQ(params.settings.moveMode, 2) << "no team rule";
    EXPECT_EQ(params.settings.engineKey, Module::kMovingKey);
    EXPECT_EQ(self_.interaction.pointId, 1);

    // Standing in the point's zone with the walk's goal at the point (the walk heads for the
    // point's object, which stands there): the claim goes, the place is remembered and the
    // next free point is claimed in the same update. The first point's object is now kept for
    // another, so the next is the second point.
    spot_.reserved = 1;
    spot_.reservedFor = 0x999;
    PlacePoint(2, Vec4{-4.0f, 0.0f, 0.0f, 1.0f});
    // Both the character and the zone are put at the first point while the walk is still current,
    // so arrival is recognised without the task being completed.
    self_.transform.position = first;
    AddZone(Vec4{4.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_TRUE(Tick());
    // The clock has not moved, so the remembered place is the first point, x = 4, and it runs out
    // kRememberSeconds from now, while the claim has passed from point 1 to point 2 within a
    // single Tick.
    EXPECT_EQ(self_.rememberedPosition.point.x, first.x);
    EXPECT_EQ(self_.rememberedPosition.until, clock_.now + SecondsToTime(Module::kRememberSeconds));
    EXPECT_EQ(self_.interaction.pointId, 2);
}

TEST_F(Module22Test, OutsideTheZoneTheHeldPointKeepsAnItemActionForTheUseWindow) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // No zone is added in this test, so completing the walk leads to the item action and not to a
    // search for the next point.
    PlacePoint(1, Vec4{4.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_TRUE(Tick());
    TaskNode* walk = Current();
    ASSERT_NE(walk, nullptr);
    EXPECT_TRUE(Tick()) << "the walk runs";
    EXPECT_EQ(Current(), walk);

    TaskNode::Complete(walk);
    EXPECT_TRUE(Tick());
    TaskNode* action = Current();
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(action, Task12C1::StaticType()));
    // The item action has just been pushed, and the use window is measured from this moment.
    const GameTime first = clock_.now;

    // Exactly at the window's end the state still carries on.
    clock_.now += SecondsToTime(Module::kUseWindowSeconds);
    EXPECT_TRUE(Tick()) << "a running item action is pushed again; the window counts from the first";
    // Set from the first push, not from the last Tick: were the window restarted by each push, it
    // would still have nearly its full length left here.
    clock_.now = first + SecondsToTime(Module::kUseWindowSeconds) + 1;
    // Ending needs both the window to be over and the zone stamp to be old enough. One time unit
    // short of kZoneSettleSeconds carries on; exactly that age, set below, ends it.
    self_.zoneStamp = clock_.now - SecondsToTime(Module::kZoneSettleSeconds) + 1;
    EXPECT_TRUE(Tick()) << "the window is over, but the zone stamp is still young";
    self_.zoneStamp = clock_.now - SecondsToTime(Module::kZoneSettleSeconds);
    EXPECT_FALSE(Tick());
}

TEST_F(Module22Test, AHeldPointWithoutATaskWaitsWithoutAnItemAction) {
    ASSERT_NO_FATAL_FAILURE(Start());
    PlacePoint(1, Vec4{4.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_TRUE(Tick());
    ASSERT_NE(Current(), nullptr);
    // Cancelled rather than completed: after a completed walk the next Tick pushes an item action,
    // but here it leaves the controller empty and still carries on.
    TaskControllerBase::CancelCurrent(self_.taskController);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(Current(), nullptr);
}

TEST_F(Module22Test, TheKeepRunningTestPicksModeCodes) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Any code other than 2 would do; it makes the switch made by Update visible.
    self_.modeCode = 5;
    // No primary record value, no fallback: the action rules fail; a character outside stance B
    // counts as near or stale, so mode 2.
    EXPECT_TRUE(module_->Update(&self_));
    EXPECT_EQ(self_.modeCode, 2);
    module_->OnSwitchRequest(&self_, "", "");
    EXPECT_FALSE(module_->Update(&self_));
    // The stop request is wiped by hand, so the last refusal comes from the definition that no
    // longer roams.
    module_->flags = 0;
    definition_.roamCount = 0;
    EXPECT_FALSE(module_->Update(&self_));
}

}  // namespace
