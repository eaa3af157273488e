/*
 * Runs a behaviour module, built from the registry under number 39, on a spawned character whose
 * gates, knowledge and clock are plain fields the tests set. One test asks for the activation
 * decision while a table of cases disturbs a state that would otherwise be accepted. The others
 * drive Activate, Update, OnSwitchRequest and End in that order of life and look at what they
 * leave in the character's task controller, its controller slots and the deferred event queue. The
 * fixture links its own clock, definition and knowledge into the character by pointer, so the
 * teardown has to take those links out again.
 */
#include <gtest/gtest.h>

#include <functional>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module39.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/core/character_definition.h"
#include "engine/actors/entity_action_locks.h"
#include "engine/core/assert.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "events/event_service.h"
#include "events/service/deferred_queue_store.h"
#include "events/service/pending_event_request.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "tasks/action_tasks.h"
#include "tasks/controller_slots.h"
#include "tasks/task_controller.h"
#include "tasks/taske1f4.h"
#include "world/tests/population_fixture.h"

namespace {

using Module = BehaviourModule39;

// The setup registers the fixture's definition under this key and the teardown unregisters the
// same key.
constexpr uint64_t kDefinitionName = 0x5ca7000000000039;
// Whole units of game time sit above the low 32 bits. A start of 5000 leaves room for stamps in
// the past, such as 4900 for a mark 100 units old.
constexpr GameTime kNow = GameTime{5000} << 32;

class Knowing : public ActorKnowledge {
public:
    Knowing() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    // Null stands for a character that has no primary record, which is one of the refused cases.
    KnowledgeEntryBase* primary = nullptr;
};

class Sighting : public KnowledgeEntryBase {
public:
    bool IsSeen() const override { return seen; }
    bool StateTestC() const override { return active; }
    float GetDistance() const override { return distance; }
    // The defaults describe a record the module accepts: visible, not active, and 5 away against
    // the reaction radius of 10 that the setup gives.
    bool seen = true;
    bool active = false;
    float distance = 5.0f;
};

// The gates the reaction reads that a plain character answers from parts not built here.
class Reactor : public Character {
public:
    bool IsFreeToAct() const override { return free; }
    bool HasFreshLocalTarget() const override { return fresh; }
    bool IsEngaged() const override { return engaged; }
    bool IsDisabled() const override { return disabled; }
    // These defaults are the answers that let the module activate. A case turns over the one it is
    // about, and the loop puts them all back.
    bool free = true;
    bool fresh = true;
    bool engaged = true;
    bool disabled = false;
};

// An engaged character in the world with a fresh local target, a recent mark A and a visible,
// inactive primary record inside its definition's reaction range.
class Module39Test : public PopulationFixture {
protected:
    void SetUp() override {
        PopulationFixture::SetUp();
        // The store is reached through a global getter, so an event left by an earlier test would
        // otherwise be included in QueuedEvents.
        ResetDeferredQueueStoreForTests();
        reactor_ = Spawn<Reactor>();
        reactor_->scriptId = 0x39;  // events name their roles by it
        Ready(reactor_);
        NameRegistry::Register(kDefinitionName, &definition_);
        definition_.reactNearRadius = 10.0f;
        // The reference uses the name registered just above, which ties the task controller to
        // definition_. A test can then change reactNearRadius in the fixture and the module sees
        // the new value.
        NamedRef::Init(&reactor_->taskController->definitionRef, kDefinitionName, 0x89c3b07b545891f);
        module_ = static_cast<Module*>(BuildBehaviourModule(39));
        // Init needs a real module. After a fatal failure here gtest still runs TearDown, where
        // deleting a null pointer does nothing.
        ASSERT_NE(module_, nullptr);
        BehaviourModule::Init(module_, reactor_, 39);
    }
    void TearDown() override {
        delete module_;
        // The controller gives up its task and its definition reference before the name is
        // unregistered, because definition_ ends with the fixture.
        TaskControllerBase::Clear(reactor_->taskController);
        NamedRef::InitEmpty(&reactor_->taskController->definitionRef);
        NameRegistry::Unregister(kDefinitionName);
        // knowledge_ is a member of the fixture and not a heap object, so the character must not
        // hold it when the base fixture tears down.
        reactor_->knowledge = nullptr;
        ResetDeferredQueueStoreForTests();
        PopulationFixture::TearDown();
    }
    // Also called between the activation cases to undo their changes. The mark flags are assigned,
    // not or-ed, so a mark B set by one case is gone in the next, and mark A comes back with an
    // age of 100 units.
    void Ready(Reactor* reactor) {
        reactor->clock = &clock_;
        reactor->knowledge = &knowledge_;
        knowledge_.primary = &record_;
        reactor->attentionMarkFlags = Character::kMarkASet;
        reactor->markStampA = kNow - (GameTime{100} << 32);
        reactor->localTargetPoint = Vec4{1.0f, 0.0f, 2.0f, 0.0f};
    }
    TaskNode* Current() const { return TaskControllerBase::GetCurrentState(reactor_->taskController); }
    // The cast is unchecked and takes each queued item for a PendingRaise, so the count has
    // meaning only while the store holds nothing of another kind.
    static int32_t QueuedEvents(uint64_t key) {
        int32_t count = 0;
        const DeferredQueueStore* store = GetDeferredQueueStore();
        for (int32_t i = 0; i < store->count; ++i)
            count += static_cast<const PendingRaise*>(store->items[i])->eventKey == key ? 1 : 0;
        return count;
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{0, kNow, 0};
    CharacterDefinition definition_{};
    Knowing knowledge_;
    Sighting record_;
    Reactor* reactor_ = nullptr;
    Module* module_ = nullptr;
};

TEST_F(Module39Test, ActivatesOnAFreshTargetWithARecentMarkUnlessTheActiveRecordComesFirst) {
    struct Case {
        const char* name;
        // Runs after the loop has restored the accepted state, so a case needs to name only what
        // differs from it.
        std::function<void()> change;
        bool activates;
    };
    // The mark A case uses an age of exactly 150 units, 5000 - 4850, and is refused, while the age
    // of 100 set by Ready passes. The limit itself therefore counts as too old.
    const Case cases[] = {
        {"ready", [] {}, true},
        {"own gates refuse", [this] { reactor_->free = false; }, false},
        {"no fresh local target", [this] { reactor_->fresh = false; }, false},
        {"no mark", [this] { reactor_->attentionMarkFlags = 0; }, false},
        {"mark A older than 150 units", [this] { reactor_->markStampA = kNow - (GameTime{150} << 32); },
         false},
        {"mark B alone",
         [this] {
             // Plain assignment drops mark A, so only the new mark B, with an age of 0, can carry
             // the activation.
             reactor_->attentionMarkFlags = Character::kMarkBSet;
             reactor_->markStampB = kNow;
         },
         true},
        {"record not visible", [this] { record_.seen = false; }, false},
        {"record beyond the reaction range", [this] { record_.distance = 10.5f; }, false},
        {"no range in the definition",
         [this] {
             // A radius of 0 means no limit: a record 50 away passes here, although 10.5 is
             // refused against a radius of 10.
             definition_.reactNearRadius = 0.0f;
             record_.distance = 50.0f;
         },
         true},
        {"no primary record", [this] { knowledge_.primary = nullptr; }, false},
        {"active record, responsive", [this] { record_.active = true; }, false},
        {"active record, disabled",
         [this] {
             // Being disabled does not lift the refusal that an active record causes; the case
             // before shows the same record with a responsive character.
             record_.active = true;
             reactor_->disabled = true;
         },
         false},
        {"not engaged", [this] { reactor_->engaged = false; }, false},
        {"in the engine's engage state",
         [this] {
             // The engine's state makes up for IsEngaged answering false, which on its own refuses
             // in the case before.
             reactor_->engaged = false;
             Entity::SetInEngageState(reactor_, true);
         },
         true},
    };
    for (const Case& c : cases) {
        // Changes made by a case stay in the shared objects, so everything a case can touch is
        // restored before the next one.
        reactor_->free = reactor_->fresh = reactor_->engaged = true;
        reactor_->disabled = false;
        Ready(reactor_);
        record_.seen = true;
        record_.active = false;
        record_.distance = 5.0f;
        definition_.reactNearRadius = 10.0f;
        Entity::SetInEngageState(reactor_, false);
        c.change();
        // Starting from 7 makes the write visible: the module sets the value to 0 even when it
        // refuses.
        uint64_t value = 7;
        EXPECT_EQ(module_->CanActivate(reactor_, &value), c.activates) << c.name;
        EXPECT_EQ(value, 0u) << c.name;
    }
    // The last case leaves the engage state switched on, so the entity's locks are dropped before
    // the test ends.
    Entity::ForgetActionLocks(reactor_);
}

// Activation raises the reaction event, marks the behaviour state and hands one reaction task
// the local target point; the module runs while that task runs and ends, without handing it
// again, once it finished. The end aborts the character's tasks.
TEST_F(Module39Test, HandsOneReactionTaskAndEndsWhenItFinishes) {
    reactor_->behaviourState = BehaviourStateRecord::Create();  // released with the character
    ASSERT_NE(reactor_->behaviourState, nullptr);
    module_->Activate(reactor_, 0, 0);
    EXPECT_NE(reactor_->behaviourState->flags & BehaviourStateRecord::kModuleRan, 0u);
    EXPECT_EQ(QueuedEvents(Module::kReactionEvent), 1);

    // The cast gives null both for no task and for a task of another type, so the check below
    // covers both.
    auto* task = dynamic_cast<TaskE1F4*>(Current());
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->params.targetPoint.x, 1.0f);
    EXPECT_EQ(task->params.targetPoint.z, 2.0f);
    EXPECT_TRUE(module_->Update(reactor_));

    // Finishing by hand stands in for the task running its course. The node stays current
    // afterwards, which lets the test tell a finished task from a newly handed one.
    TaskNode::Finish(task, 0);
    EXPECT_FALSE(module_->Update(reactor_));
    EXPECT_EQ(Current(), task) << "a finished task is not handed again";
    module_->End(reactor_);
    EXPECT_EQ(Current(), nullptr);
}

// A request only sets a flag, which the next Update answers with false and End clears. In the
// second half the request arrives after End, so Activate has to clear it or the first Update would
// stop the module at once.
TEST_F(Module39Test, ASwitchRequestEndsItAtTheNextUpdateAndActivationClearsIt) {
    module_->Activate(reactor_, 0, 0);
    ASSERT_TRUE(module_->Update(reactor_));
    module_->OnSwitchRequest(reactor_, nullptr, nullptr);
    EXPECT_FALSE(module_->Update(reactor_)) << "the task still runs";
    module_->End(reactor_);
    EXPECT_EQ(module_->moduleFlags & Module::kStopRequested, 0);

    module_->OnSwitchRequest(reactor_, nullptr, nullptr);
    module_->Activate(reactor_, 0, 0);
    EXPECT_TRUE(module_->Update(reactor_));
}

// Whatever held the module's controller slot before goes on activation, in both banks.
TEST_F(Module39Test, ActivationResetsItsControllerSlot) {
    ControllerSlots* slots = reactor_->controllerSlots;
    ASSERT_NE(slots, nullptr);
    ControllerRequest request;
    request.type = kFaceController;
    constexpr int32_t slot = Module::kControllerSlot;
    ControllerSlots::ActivateInBothBanks(slots, slot, request, 5.0f);
    // Shows that the slot really held an expiring request; without this the checks after the
    // activation could pass on a slot that was never filled.
    ASSERT_NE(slots->bankB[slot].endTime, NeverExpires);

    module_->Activate(reactor_, 0, 0);
    EXPECT_EQ(slots->bankA[slot].endTime, NeverExpires);
    EXPECT_EQ(slots->bankB[slot].endTime, NeverExpires);
}

// Events name their roles by the entities' ids: a character without one has no role key.
TEST_F(Module39Test, WithoutARoleKeyNoEventIsRaisedButTheTaskStillGoes) {
    // Zero counts as having no id, in place of the 0x39 from the setup. The task is handed over
    // independently of the event.
    reactor_->scriptId = 0;
    module_->Activate(reactor_, 0, 0);
    EXPECT_EQ(QueuedEvents(Module::kReactionEvent), 0);
    EXPECT_NE(dynamic_cast<TaskE1F4*>(Current()), nullptr);
}

}  // namespace
