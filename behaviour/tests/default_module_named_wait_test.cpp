/*
 * Runs a character's default module through a wait for another character that it finds by name,
 * and checks what the awaited one is told and when the wait ends. The fixture enters both
 * characters in a world, builds the waiter's module from a type that lists slot 0 alone, and gives
 * the named character a knowledge object that records what it is handed. The test dispatches the
 * request, then changes the named character between ticks and reads the module's state and the
 * recorded values.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "behaviour/behaviour_module0.h"
#include "behaviour/behaviour_module_table.h"
#include "behaviour/tests/default_module_steps.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "engine/core/services.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/tracked_record.h"
#include "tasks/task_controller.h"
#include "world/tests/world_fixture.h"

namespace {

using Module = BehaviourModule0;

// Keeps what it was handed of the last record.
class RecordingKnowledge : public ActorKnowledge {
public:
    RecordingKnowledge() : ActorKnowledge(0) {}
    void Perceive(const TrackedRecord* record) override {
        // Counted before the type check, so a record of another type still shows in the count but
        // leaves the other fields alone.
        ++handed;
        const auto* b = dynamic_cast<const TrackedRecordB*>(record);
        if (b == nullptr) return;
        subject = b->perception.subjectHandle;
        kind = b->kind;
        flags = b->flags;
        stamped = b->IsSet();
    }
    int32_t handed = 0;
    EntityHandle subject;
    int32_t kind = 0;
    uint8_t flags = 0;
    bool stamped = false;
};

// Lets the test switch the busy answer directly, without setting up whatever makes a real
// character busy.
class BusyCharacter : public Character {
public:
    bool IsBusy() const override { return busy; }
    bool busy = false;
};

// A waiting character whose default module serves a kind-20 request for a character the world
// finds by name.
class NamedWaitTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        ServiceLocator::Register(kWorldEntityManagerServiceId, manager_, sizeof(WorldEntityManager));
        // The list, the entries and the type record are members because the character's type
        // refers to them for the whole test.
        list_ = TypeModuleList{entries_.data(), static_cast<uint32_t>(entries_.size())};
        type_.modules = &list_;
        waiter_ = EnterAt(0.0f);
        waiter_->clock = &clock_;
        CharacterTypeRef::FromKey(&waiter_->typeRef, 0xdef0, &type_);
        // The table reads the type's entries as it is built, so the type reference must be set
        // first.
        waiter_->behaviourModules = BehaviourModuleTable::Create(waiter_);
        // Entering the world may have created these two already, so they are made only when
        // absent.
        if (waiter_->taskController == nullptr) waiter_->taskController = TaskController::Create(waiter_);
        if (waiter_->behaviourState == nullptr) waiter_->behaviourState = BehaviourStateRecord::Create();
        module_ = static_cast<Module*>(BehaviourModuleTable::GetModule(waiter_->behaviourModules, 0));
        named_ = EnterAt<BusyCharacter>(30.0f);
        // Matches the nameId the test puts in the request; this is how the wait finds its
        // character.
        named_->nameHash = 0x5151;
        named_->knowledge = &knowledge_;
        Settle();
    }
    void TearDown() override {
        // The knowledge object belongs to the fixture, so the character must let go of it before
        // the world is torn down.
        named_->knowledge = nullptr;
        // Takes the manager out of the locator before the base fixture's teardown, so no lookup
        // finds it afterwards.
        ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
        WorldFixture::TearDown();
    }
    int32_t State() { return DefaultModuleSteps::State(module_); }
    void Tick() { DefaultModuleSteps::Tick(module_); }

    EntityClock clock_{0, Units(1000), 0};
    std::vector<TypeModuleEntry> entries_{{0, {}, 0, 0}};
    TypeModuleList list_{};
    CharacterTypeRecord type_;
    Character* waiter_ = nullptr;
    BusyCharacter* named_ = nullptr;
    RecordingKnowledge knowledge_;
    Module* module_ = nullptr;
};

// Far from the request's place and free, the named character learns of the one waiting for it;
// busy, nothing happens; near and free, the wait is over.
TEST_F(NamedWaitTest, TheNamedCharacterLearnsOfTheWaiterUntilItArrives) {
    ASSERT_NE(module_, nullptr);
    waiter_->control.nameId = 0x5151;
    waiter_->control.placement.position = Vec4{0, 0, 0, 1};
    waiter_->control.reason = 20;
    waiter_->controlFlags = Module::kRequestInProgress;
    // Name, place, reason and the in-progress flag are all filled in first, since the dispatch
    // chooses the state from the request: reason 20 leads to state 16.
    Module::Dispatch(module_, waiter_);
    ASSERT_EQ(State(), 16);

    named_->busy = true;
    Tick();
    EXPECT_EQ(knowledge_.handed, 0) << "a busy character is left alone";

    named_->busy = false;
    Tick();
    ASSERT_EQ(knowledge_.handed, 1);
    EXPECT_EQ(knowledge_.subject, waiter_->GetHandle()) << "the record is of the waiting character";
    EXPECT_EQ(knowledge_.kind, 3);
    EXPECT_EQ(knowledge_.flags, TrackedRecordB::kHeard);
    EXPECT_TRUE(knowledge_.stamped);
    EXPECT_EQ(State(), 16);

    // Moves the named character from 30 units away to 1 unit from the request's place at the
    // origin.
    named_->transform.position = Vec4{1, 0, 0, 1};
    Tick();
    EXPECT_EQ(knowledge_.handed, 1);
    EXPECT_EQ(State(), 0) << "arrived and free: the wait is over";
    // The test set this flag by hand; the module itself has to clear it when the wait ends.
    EXPECT_EQ(waiter_->controlFlags & Module::kRequestInProgress, 0);
    BehaviourModule::StopRunner(module_);
}

}  // namespace
