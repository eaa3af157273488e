#pragma once

// What the tests of the point-using module kinds share: a character on a manual clock with a
// primary knowledge record, a definition of its own, an enable mask, a coordinator it may
// join, and interaction points of the kinds a test files.

#include <gtest/gtest.h>

#include <initializer_list>

#include "behaviour/behaviour_module_registry.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/core/character_definition.h"
#include "engine/core/assert.h"
#include "engine/data/named_ref.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/interaction_kinds.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/events/event_post.h"
#include "tasks/task_controller.h"
#include "world/interaction_lists.h"

namespace point_modules {

class Knowing : public ActorKnowledge {
public:
    Knowing() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

// A primary record whose position and tests the test sets.
class Record : public KnowledgeEntryBase {
public:
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        *out = HandleAndTransform{};
        out->transform.position = position;
        return out;
    }
    bool HasPosition() const override { return true; }
    bool AllowsLinkEvent() const override { return linkEvent; }
    bool ReactionTest() override { return reacts; }
    float GetValue() override { return value; }
    GameTime* GetLastSeenStamp(GameTime* out, int32_t /*index*/) const override { return &(*out = lastSeen); }
    const EntityClock* GetClock() const override { return clock; }
    Vec4 position{10.0f, 0.0f, 0.0f, 1.0f};
    bool linkEvent = false;
    bool reacts = false;
    float value = 1.0f;
    GameTime lastSeen = kNeverTime;
    const EntityClock* clock = GetEntityClock();
};

class Actor : public Character {
public:
    bool IsInStateA() const override { return inStateA; }
    bool IsIdleState() const override { return idle; }
    bool IsRoleCandidate() const override { return candidate; }
    void* GetCurrentTarget() const override { return target; }
    void* target = nullptr;
    bool inStateA = true;
    bool idle = false;
    bool candidate = true;
};

template <int32_t Slot, typename Module, typename Self = Actor>
class PointModuleTest : public ::testing::Test {
public:
    static constexpr uint64_t kDefinitionName = 0x6a98000000000000 | Slot;

    void SetUp() override {
        self_.clock = &clock_;
        record_.clock = &clock_;
        self_.knowledge = &knowledge_;
        knowledge_.primary = &record_;
        self_.behaviourState = BehaviourStateRecord::Create();  // released with the character
        self_.registryEntry = &entry_;
        NameRegistry::Register(kDefinitionName, &definition_);
        NamedRef::Init(&self_.taskController->definitionRef, kDefinitionName, 0x89c3b07b545891f);
        InteractionPoints::Reset();
        ObjectId::Make(&object_);
        module_ = static_cast<Module*>(BuildBehaviourModule(Slot));
        ASSERT_NE(module_, nullptr);
        ASSERT_TRUE(BehaviourModule::Init(module_, &self_, Slot));
    }
    void TearDown() override {
        delete module_;
        TaskControllerBase::Clear(self_.taskController);
        NamedRef::InitEmpty(&self_.taskController->definitionRef);
        NameRegistry::Unregister(kDefinitionName);
        self_.knowledge = nullptr;
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        InteractionPoints::Reset();
        InteractionKindTable::Reset(GetInteractionKindTable());
        ObjectId::Forget(&object_);
    }
    void FileKinds(std::initializer_list<int32_t> kinds) {
        for (const int32_t kind : kinds) {
            InteractionKindDef def;
            def.kind = kind;
            InteractionKindTable::File(GetInteractionKindTable(), def);
            RefreshInteractionList(&self_, kind);
        }
    }
    void PlacePoint(uint16_t id, int32_t kind, const Vec4& at) {
        Transform transform;
        Transform::InitIdentity(&transform);
        transform.position = at;
        InteractionPoints::PlaceOnObject(id, transform, static_cast<uint8_t>(kind), object_.id);
        RefreshInteractionList(&self_, kind);
    }
    void JoinGroup(Character* member) {
        if (coordinatorIndex_ < 0)
            coordinatorIndex_ = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator_);
        ASSERT_GE(coordinatorIndex_, 0);
        member->coordinatorIndex = coordinatorIndex_;
        ASSERT_TRUE(MemberSet::Add(&coordinator_.members, member->GetHandle()));
    }
    void Enable(int32_t slot) { self_.behaviourState->enableMask |= uint64_t{1} << slot; }
    bool Tick() { return StateRunner::TickCurrent(&module_->runner); }
    void Activate() {
        module_->Activate(&self_, 0, 0);
        StateRunner::Sync(&module_->runner);
    }
    const StateDescriptor* State() const { return module_->runner.GetCurrentDescriptor(); }
    TaskNode* Current() { return TaskControllerBase::GetCurrentState(self_.taskController); }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{0, GameTime{5000} << 32, 0};
    Self self_;
    Knowing knowledge_;
    Record record_;
    CharacterDefinition definition_{};
    EventPost entry_{};
    ActorCoordinator coordinator_;
    int32_t coordinatorIndex_ = -1;
    EngineObject object_{};
    Module* module_ = nullptr;
};

}  // namespace point_modules
