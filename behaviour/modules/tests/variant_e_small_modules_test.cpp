/*
 * Drives modules 1, 6 and 8 by hand, without the character's selection: a fixture builds the
 * module of a slot, gives it an owner and a state runner, and moves a manual clock. The tests
 * steer the modules through shared data, such as the walker's flags, veto and held item, its
 * required entry and the primary knowledge record. Tasks that modules 6 and 8 push land in the
 * walker's task controller, where a test inspects their parameters and ends them itself.
 */
#include <gtest/gtest.h>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module1.h"
#include "behaviour/modules/behaviour_module6.h"
#include "behaviour/modules/behaviour_module8.h"
#include "behaviour/modules/module_steps.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/interaction/interaction_kinds.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_queries.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "knowledge/character_knowledge.h"
#include "tasks/move_to_task.h"
#include "tasks/task934b.h"
#include "tasks/task_controller.h"
#include "world/handle_and_transform.h"
#include "world/interaction_lists.h"

namespace {

GameTime Seconds(int64_t s) {
    // The low 32 bits are the fraction, so a test can step just past a limit by adding a raw 1 to
    // a time.
    return GameTime{s} << 32;
}

// A variant-E character whose veto and held item the test sets.
class Walker : public CharacterVariantE {
public:
    bool IsVetoed() const override { return vetoed; }
    // Mode 0 adds 1 and any other mode adds 100, so a count of exactly 1 proves a single reset and
    // that its mode was 0.
    void ResetQuery(int32_t mode) override { resets += mode == 0 ? 1 : 100; }
    int32_t resets = 0;
    void* GetHeldItem() const override { return held; }
    EntityStatus* GetStatusObject() const override { return const_cast<EntityStatus*>(&status); }
    bool vetoed = false;
    void* held = nullptr;
    EntityStatus status;
};

// The primary record: seen as the test says, this old, placed here.
class PrimaryEntry : public KnowledgeEntryBase {
public:
    bool HasSighting() const override { return sighted; }
    GameTime* TimeSince(GameTime* out) const override { return &(*out = age); }
    bool HasPosition() const override { return true; }
    // A tracked record in state D, as a variant-E time factor needs.
    bool StateTestD() const override { return true; }
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        // Init comes first because only the position is replaced afterwards; the other fields keep
        // their initial values.
        HandleAndTransform::Init(out);
        out->transform.position = position;
        return out;
    }
    bool sighted = true;
    GameTime age = 0;
    Vec4 position{4.0f, 0.0f, 2.0f, 1.0f};
};

class PrimaryKnowledge : public CharacterKnowledge {
public:
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

// A walker on a manual clock with a required entry; `Build` makes the module of a slot.
class SmallModulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        walker_.clock = &clock_;
        walker_.requiredEntry = &entry_;
        walker_.behaviourState = &stateRecord_;
        knowledge_ = new PrimaryKnowledge;  // the walker owns it
        walker_.knowledge = knowledge_;
        InteractionPoints::Reset();
        InteractionKindDef kind;
        kind.kind = BehaviourModule6::kPointKind;
        InteractionKindTable::File(GetInteractionKindTable(), kind);
        // The kind is filed before the list is refreshed. No point has been placed yet, so a
        // search starts with nothing to find.
        RefreshInteractionList(&walker_, BehaviourModule6::kPointKind);
        ObjectId::Make(&pointObject_);
    }
    void TearDown() override {
        if (module_ != nullptr) {
            // The runner is a member of the module, so it is stopped before the delete. A test
            // that deletes its module itself sets module_ to null to skip this.
            StateRunner::Stop(&module_->runner);
            delete module_;
        }
        // primary_ is declared after walker_ and so is destroyed before it; the knowledge must not
        // keep a pointer to it.
        knowledge_->primary = nullptr;
        walker_.behaviourState = nullptr;  // the record is the test's
        InteractionPoints::Reset();
        InteractionKindTable::Reset(GetInteractionKindTable());
        ObjectId::Forget(&pointObject_);
    }
    // Replaces module_ without freeing the one before, so a test that builds several deletes each
    // first. The cast is unchecked: Module must be the class, or a base of the class, registered
    // for the slot.
    template <typename Module>
    Module* Build(int32_t slot) {
        module_ = BuildBehaviourModule(slot);
        EXPECT_NE(module_, nullptr);
        module_->owner = &walker_;
        EXPECT_TRUE(StateRunner::Init(&module_->runner, module_, module_->GetLargestStateSize(), 0));
        return static_cast<Module*>(module_);
    }
    // One frame: Sync lets a requested state switch take effect, the tick runs the current state,
    // and Update then answers whether the module goes on.
    bool Tick() {
        StateRunner::Sync(&module_->runner);
        StateRunner::TickCurrent(&module_->runner);
        return module_->Update(&walker_);
    }
    TaskNode* Current() { return TaskControllerBase::GetCurrentState(walker_.taskController); }
    void PlacePoint() {
        Transform place;
        Transform::InitIdentity(&place);
        place.position = Vec4{6.0f, 0.0f, 0.0f, 1.0f};
        // Files point 3 of the searched kind on pointObject_, six units along x; the refresh after
        // it brings the walker's list up to date.
        InteractionPoints::PlaceOnObject(3, place, BehaviourModule6::kPointKind, pointObject_.id);
        RefreshInteractionList(&walker_, BehaviourModule6::kPointKind);
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{0, Seconds(10000), 0};
    VariantRequiredEntry entry_;
    BehaviourStateRecord stateRecord_;
    Walker walker_;
    PrimaryKnowledge* knowledge_ = nullptr;
    PrimaryEntry primary_;
    EngineObject pointObject_{};
    BehaviourModule* module_ = nullptr;
};

TEST_F(SmallModulesTest, Module6LooksForAKind60PointForExactly900SecondsThenWaitsForItsMove) {
    auto* module = Build<BehaviourModule6>(6);
    module->Activate(&walker_, 0, 0);
    EXPECT_TRUE(Tick());
    clock_.now += Seconds(BehaviourModule6::kSearchSeconds);
    EXPECT_TRUE(Tick()) << "900 s without a point still looks";
    // One raw time step, 1/2^32 s, past the limit: exactly 900 s is still inside the search and
    // anything above it is not.
    clock_.now += 1;
    EXPECT_FALSE(Tick());

    // The clock still stands past the first limit, so this activation has to start the search time
    // afresh.
    module->Activate(&walker_, 0, 0);
    PlacePoint();
    EXPECT_TRUE(Tick());
    auto* move = static_cast<MoveToTask*>(Current());
    ASSERT_NE(move, nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(move, MoveToTask::StaticType()));
    EXPECT_EQ(move->params.destinationObject, pointObject_.id);
    EXPECT_EQ(walker_.interaction.pointId, 3);
    EXPECT_TRUE(Tick()) << "the move runs";
    TaskNode::Complete(move);
    EXPECT_FALSE(Tick()) << "one point, and the module is done once the move is over";

    module->Activate(&walker_, 0, 0);
    module->OnSwitchRequest(&walker_, "other", BehaviourModule6::kName);
    EXPECT_FALSE(module->Update(&walker_));
}

TEST_F(SmallModulesTest, Module1WaitsWithEmptyHandsWhileItsFlagIsSetAndItsEndClearsTheFlag) {
    auto* module = Build<BehaviourModule1>(1);
    uint64_t value = 0;
    EXPECT_FALSE(module->CanActivate(&walker_, &value)) << "no wait flag";
    walker_.activityFlags |= CharacterVariantE::kWaitFlag;
    // Only the address matters: any held item that is not null keeps the module from starting.
    int item = 0;
    walker_.held = &item;
    EXPECT_FALSE(module->CanActivate(&walker_, &value)) << "any item in hand";
    walker_.held = nullptr;
    ASSERT_TRUE(module->CanActivate(&walker_, &value));

    // A fixed seed makes the random wait repeat from run to run; the test relies only on its lying
    // from 5 s up to, but not including, 10 s.
    SeedRandom(7);
    module->Activate(&walker_, 0, 0);
    const GameTime wait = module->GetWaitDuration();
    EXPECT_GE(wait, Seconds(5));
    EXPECT_LT(wait, Seconds(10));
    EXPECT_TRUE(module->Update(&walker_));
    // Clearing the flag and setting it again shows that Update reads it on each call, and that a
    // false answer does not by itself end the activation for good.
    walker_.activityFlags &= static_cast<uint8_t>(~CharacterVariantE::kWaitFlag);
    EXPECT_FALSE(module->Update(&walker_)) << "the flag cleared ends the wait";
    walker_.activityFlags |= CharacterVariantE::kWaitFlag;
    // One raw step short of the wait, then exactly on it: the wait is over at its full duration,
    // whereas module 6 still looks at its limit.
    clock_.now += wait - 1;
    EXPECT_TRUE(module->Update(&walker_));
    clock_.now += 1;
    EXPECT_FALSE(module->Update(&walker_)) << "the wait is over";
    // The flag is still set at this point; stopping the runner is what clears it.
    StateRunner::Stop(&module->runner);
    EXPECT_EQ(walker_.activityFlags & CharacterVariantE::kWaitFlag, 0);
    EXPECT_FALSE(module->CanActivate(&walker_, &value)) << "not again until the flag is set anew";

    knowledge_->primary = &primary_;
    primary_.age = Seconds(25);
    // An age of 25 s over a scale of 100 gives the factor 0.25 expected below.
    entry_.timeFactorScale = 100.0f;
    EXPECT_FLOAT_EQ(module->GetTimeFactor(), 0.25f) << "the variant's factor for the tracked record";
}

TEST_F(SmallModulesTest, Module8StartsOnlyForARecord300SecondsNewerThanTheLastActionAndRunsOneTour) {
    auto* module = Build<BehaviourModule8>(8);
    knowledge_->primary = &primary_;
    CharacterVariantE::SetLastActionStamp(&walker_, clock_.now - Seconds(1000));
    struct Case {
        int64_t recordAge;
        bool activates;
    };
    // The record's moment is now minus its age; the last action was 1000 s ago.
    for (const Case& k : {Case{700, true}, Case{701, false}, Case{1000, false}}) {
        // The clock reads 10000 s and the last action 9000 s. An age of 700 s puts the record at
        // 9300 s, 300 s after the action, which is enough; 701 s leaves 299 s and 1000 s leaves 0,
        // which are not.
        primary_.age = Seconds(k.recordAge);
        uint64_t value = 0;
        EXPECT_EQ(module->CanActivate(&walker_, &value), k.activates) << k.recordAge;
    }
    // At age 0 the record is 1000 s newer than the action and would pass the time test, so only
    // the missing sighting can refuse it.
    primary_.sighted = false;
    primary_.age = 0;
    uint64_t value = 0;
    EXPECT_FALSE(module->CanActivate(&walker_, &value)) << "a record that fails its third test";
    walker_.vetoed = true;
    EXPECT_TRUE(module->CanActivate(&walker_, &value)) << "the veto starts it whatever the record";
    walker_.vetoed = false;
    primary_.sighted = true;

    // Both values differ from the defaults of Task934BParams, 2 visits and kind 74, so a match
    // below shows that the options were copied.
    entry_.mainTour.maxVisits = 5;
    entry_.mainTour.pointKind = 9;
    module->Activate(&walker_, 0, 0);
    EXPECT_TRUE(Tick());
    auto* tour = static_cast<Task934B*>(Current());
    ASSERT_NE(tour, nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(tour, Task934B::StaticType()));
    EXPECT_EQ(tour->params.maxVisits, 5u) << "the entry's main options";
    EXPECT_EQ(tour->params.pointKind, 9);
    EXPECT_FLOAT_EQ(tour->params.location.position.x, 4.0f) << "around the primary record's position";
    EXPECT_EQ(walker_.modeCode, 5);
    EXPECT_EQ(tour->params.moveMode, 0);
    EXPECT_NE(stateRecord_.flags & BehaviourStateRecord::kModuleRan, 0u);
    EXPECT_EQ(walker_.resets, 1) << "the second reset query with 0";
    GetGlobalMessageQueue()->Clear();
    EXPECT_TRUE(Tick());
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 0u);
    walker_.status.excluded = 1;
    EXPECT_TRUE(Tick());
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 1u) << "its status test fails: the excluded event";
    walker_.status.excluded = 0;
    TaskNode::Complete(tour);
    EXPECT_FALSE(Tick()) << "one tour";
    // The stamp was 1000 s old at the start, so running the tour to its end must have renewed it.
    EXPECT_EQ(CharacterVariantE::GetLastActionStamp(&walker_), clock_.now);

    // The end tells of it while a primary record is known; selected entry 1 keeps the mode.
    GetGlobalMessageQueue()->Clear();
    module->End(&walker_);
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 1u);
    knowledge_->primary = nullptr;
    module->End(&walker_);
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 1u) << "no record, no word";
    GetGlobalMessageQueue()->Clear();
    walker_.selectedEntry = 1;
    walker_.modeCode = 2;
    module->Activate(&walker_, 0, 0);
    EXPECT_EQ(walker_.modeCode, 2);
}

TEST_F(SmallModulesTest, EachModuleGoesOnFromItsActivationUntilItsStateAnswers) {
    knowledge_->primary = &primary_;
    walker_.activityFlags |= CharacterVariantE::kWaitFlag;
    for (int32_t slot : {1, 6, 8}) {
        BehaviourModule* module = Build<BehaviourModule>(slot);
        module->Activate(&walker_, 0, 0);
        // Sync enters the state but nothing is ticked, so Update answers from the activation
        // alone.
        StateRunner::Sync(&module->runner);
        EXPECT_TRUE(module->Update(&walker_)) << "module " << slot << " before its first tick";
        if (slot != 1) {
            module->OnSwitchRequest(&walker_, "other", module->name);
            EXPECT_FALSE(module->Update(&walker_)) << "module " << slot << " after a switch request";
            module->Activate(&walker_, 0, 0);
            StateRunner::Sync(&module->runner);
            EXPECT_TRUE(module->Update(&walker_)) << "module " << slot << ": the activation clears it";
        }
        StateRunner::Stop(&module->runner);
        // Deleted and set to null here, so that the next Build does not lose it and TearDown does
        // not free it twice.
        delete module;
        module_ = nullptr;
    }
}

TEST_F(SmallModulesTest, OnACharacterOfAnotherClassModules1And6And8DoNothing) {
    Character plain;
    plain.clock = &clock_;
    plain.knowledge = nullptr;
    for (int32_t slot : {1, 6, 8}) {
        BehaviourModule* module = Build<BehaviourModule>(slot);
        // Replaces the walker that Build set as owner; VariantESteps::Owner then gives null for
        // this module.
        module->owner = &plain;
        uint64_t value = 0;
        EXPECT_FALSE(module->CanActivate(&plain, &value)) << slot;
        module->Activate(&plain, 0, 0);
        StateRunner::Sync(&module->runner);
        EXPECT_EQ(module->runner.GetCurrent(), nullptr) << slot;
        EXPECT_FALSE(module->Update(&plain)) << slot;
        NamedMessage message;
        message.id = 0x1234;
        module->OnMessage(&plain, &message);
        module->End(&plain);
        delete module;
        module_ = nullptr;
    }
}

TEST_F(SmallModulesTest, Module8UnderTheVetoRestartsItsTourWheneverTheLastOneEnded) {
    auto* module = Build<BehaviourModule8>(8);
    walker_.vetoed = true;
    // The alternative tour needs both this flag and the veto; with either one missing the main
    // options would be used.
    entry_.hasAlternativeTour = 1;
    entry_.alternativeTour.pointKind = 11;
    module->Activate(&walker_, 0, 0);
    StateRunner::Sync(&module->runner);
    auto* first = static_cast<Task934B*>(Current());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->params.pointKind, 11) << "the veto takes the alternative options";
    EXPECT_TRUE(module->Update(&walker_));
    EXPECT_EQ(Current(), first) << "the tour still runs";
    TaskNode::Complete(first);
    // Update itself starts the next tour: no sync or tick runs between the end of the first one
    // and the check below.
    EXPECT_TRUE(module->Update(&walker_));
    TaskNode* second = Current();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(ModuleSteps::IsRunning(second)) << "a fresh tour";
    module->OnSwitchRequest(&walker_, "other", BehaviourModule8::kName);
    EXPECT_FALSE(module->Update(&walker_));
    StateRunner::Stop(&module->runner);
    EXPECT_EQ(Current(), nullptr) << "leaving the task state cancels the tour";
}

TEST(Task934BParamsTest, TheDefaultsFollowTheDestination) {
    Task934BParams params;
    const Vec4 at{1.0f, 2.0f, 3.0f, 1.0f};
    // Init takes only the destination. PushTour overwrites every value checked from startActing
    // on, so these defaults matter to code that pushes a tour without options.
    Task934BParams::Init(&params, LocationRef::At(at));
    EXPECT_EQ(params.type, Task934BParams::kTypeId);
    EXPECT_FLOAT_EQ(params.location.position.x, 1.0f);
    // 256 as a 16-bit word: the first byte 0, the second 1.
    EXPECT_EQ(params.startActing, 0);
    EXPECT_EQ(params.actOnArrival, 1);
    EXPECT_FLOAT_EQ(params.minDuration, 30.0f);
    EXPECT_FLOAT_EQ(params.maxDuration, 60.0f);
    EXPECT_EQ(params.minVisits, 1u);
    EXPECT_EQ(params.maxVisits, 2u);
    EXPECT_FLOAT_EQ(params.nearRadius, 8.0f);
    EXPECT_FLOAT_EQ(params.farRadius, 15.0f);
    EXPECT_FLOAT_EQ(params.locationRadius, -1.0f);
    EXPECT_EQ(params.pointKind, 74);
}

}  // namespace
