/*
 * Puts a character, the session and the clip registry into known states and checks whether its
 * step-aside component lets it step. The fixture's owner passes the early checks under session
 * mode 4, so a test can spoil or supply a condition and call Update, which works out the active
 * flag afresh. RequestStep forces the next Update past the session mode, while TickStep follows a
 * playing clip, releasing threat bits and holding controller slot 3. Session mode, network flag,
 * local player record, filed clips and state answers are global, so TearDown puts them back. Tests
 * that lend the owner local objects clear those pointers before they return.
 */
#include <gtest/gtest.h>

#include <memory>

#include "behaviour/behaviour_module.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character_component_table.h"
#include "character/variants/character_variants.h"
#include "components/character_component17.h"
#include "components/component_frame_work.h"
#include "components/slot_components.h"
#include "engine/actors/entity_state_answers.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/platform/session.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "entities/base/component_base.h"
#include "tasks/controller_slots.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"
#include "tasks/taskd828.h"

namespace {

struct ComponentDeleter {
    void operator()(CharacterComponent17* component) const { delete component; }
};

// Replaces two virtual queries with plain fields, so a test can block the owner or hand it a
// target without building the actions behind them. Both defaults, not blocked and no target, let a
// step pass.
class StepCharacter : public CharacterVariantA {
public:
    bool IsActionBlocked() const override { return blocked; }
    void* GetCurrentTarget() const override { return target; }
    bool blocked = false;
    EngineObject* target = nullptr;
};

// A character that passes every check up to the forced step: it has an animation component,
// the four clips are filed, a local player exists, it reacts by its state flag and its
// behaviour state lets it step.
class StepAsideTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Update changes nothing without an animation component, so this has to succeed first;
        // ASSERT leaves SetUp at once if it does not.
        ASSERT_NE(Entity::CreateAnimationComponent(&owner_), nullptr);
        // All four clips must be on file together, since one missing key leaves the component
        // unresolved and inactive. The registry is given pointers to members of the fixture, hence
        // the Reset in TearDown before they go away.
        for (int32_t i = 0; i < CharacterComponent17::kClipCount; ++i) {
            clips_[i].key = CharacterComponent17::kClipNames[i];
            AnimClips::File(&clips_[i]);
        }
        SetLocalPlayerRecord(&localPlayer_);
        // The mode is shared by the whole program, so the earlier value is kept for TearDown
        // before this one is set.
        savedMode_ = GetSessionMode();
        SetSessionMode(4);  // refuses unless forced or reacting
        // Bit 2 (0x04) of the behaviour state lets the owner step; the refusal table clears it to
        // show that.
        owner_.behaviourState = &state_;
        state_.flags = 0x04;
        // Flag C makes the owner count as reacting. The answers built with braces further down
        // list the state code, flag C, flag D, block A and block B in that order, so {0, 1, 0, 0,
        // 0} is this same passing state.
        EntityStateAnswers answers;
        answers.flagC = 1;
        Entity::SetStateAnswers(&owner_, answers);
        component_.reset(CharacterComponent17::Create());
        ASSERT_NE(component_, nullptr);
        // Comes last, once the owner is complete. Afterwards the component has its clip keys and
        // is enabled, which the first test reads before any Update.
        component_->Start(&owner_, 0);
    }
    void TearDown() override {
        // The component still exists while this runs. Members are destroyed after TearDown in
        // reverse order of declaration, so it goes before the clips and the owner it was started
        // with.
        owner_.behaviourState = nullptr;
        SetSessionMode(savedMode_);
        NetworkSessionFlag = 0;
        SetLocalPlayerRecord(nullptr);
        AnimClips::Reset();
        Entity::ResetStateAnswers();
        Entity::ForgetState(&owner_);
    }

public:
    // The owner's current task is a move-to task while walking, none otherwise.
    void Walk(bool walking) {
        // Clearing first keeps a Push from landing on top of a task left by an earlier table row,
        // so a call gives the same result whatever ran before. The ASSERT below leaves only Walk;
        // the test that called it goes on with the failure recorded.
        TaskControllerBase::Clear(owner_.taskController);
        if (!walking) return;
        MoveToTaskParams params;
        MoveToTaskParams::Init(&params);
        ASSERT_TRUE(
            TaskControllerBase::Push(owner_.taskController, 1, MoveToTask::kTypeId, &params, sizeof(params)));
    }

    // These members are public because the lambdas in the refusal table reach them through a
    // StepAsideTest pointer, and a derived test class may not use protected members of its base
    // that way.
    ScopedAssertThrow assertThrow_;
    StepCharacter owner_;
    BehaviourStateRecord state_{};
    LocalPlayerRecord localPlayer_{0};
    AnimClip clips_[CharacterComponent17::kClipCount];
    int32_t savedMode_ = 0;
    std::unique_ptr<CharacterComponent17, ComponentDeleter> component_;
};

TEST_F(StepAsideTest, TheClipsAreAskedForByNameAndResolveOnlyWhenAllFourAreFiled) {
    // Both keys are set before any Update. What is still open at this point is whether a clip is
    // on file under each of them.
    for (int32_t i = 0; i < CharacterComponent17::kClipCount; ++i) {
        EXPECT_EQ(component_->clips[i].requestedKey, CharacterComponent17::kClipNames[i]);
        EXPECT_EQ(component_->clips[i].currentKey, CharacterComponent17::kClipNames[i]);
    }
    EXPECT_EQ(component_->IsEnabled(), 1);
    EXPECT_EQ(component_->ownerIsVariantA, 1);
    component_->Update();
    EXPECT_EQ(component_->AreClipsResolved(), 1);
    // Removing one clip after a success shows that Update resolves the clips again and does not
    // keep the earlier answer: the flag drops from 1 to 0.
    AnimClips::Remove(CharacterComponent17::kClipNames[3]);
    component_->Update();
    EXPECT_EQ(component_->AreClipsResolved(), 0) << "one clip missing";
    EXPECT_EQ(component_->active, 0) << "not ready without its clips";
}

TEST_F(StepAsideTest, WithoutAnAnimationComponentTheUpdateChangesNothing) {
    // Forgetting the owner's state drops its animation component. The telling field is force: the
    // refusals in the next test all clear it, so a 1 left here shows that Update returned before
    // its checks.
    Entity::ForgetState(&owner_);
    component_->RequestStep();
    component_->clipsResolved = 1;
    component_->active = 1;
    component_->Update();
    EXPECT_EQ(component_->force, 1);
    EXPECT_EQ(component_->active, 1);
    EXPECT_EQ(component_->clipsResolved, 1);
}

TEST_F(StepAsideTest, ARequestedStepIsAllowedOnceUnlessAnEarlierCheckRefuses) {
    // Session mode 4 refuses an unforced step here, so the first Update passes only through the
    // request. That Update also uses the request up, and after the restart the same mode refuses
    // again.
    component_->RequestStep();
    component_->Update();
    EXPECT_EQ(component_->active, 1) << "forced past the session mode that refuses";
    EXPECT_EQ(component_->force, 0);
    component_->Start(&owner_, 0);
    EXPECT_EQ(component_->active, 0) << "a start begins inactive";
    component_->Update();
    EXPECT_EQ(component_->active, 0) << "only once";

    // The target row hands this object to the owner, whose GetCurrentTarget then returns it. Its
    // kind of 2 is the case that the step check refuses.
    EngineObject holdingTarget{};
    holdingTarget.kind = 2;
    const struct {
        const char* what;
        // A plain function pointer takes only a lambda without captures, so each row receives the
        // fixture and the target as arguments and leaves unnamed what it does not use.
        void (*spoil)(StepAsideTest*, EngineObject*);
    } cases[] = {
        {"disabled", [](StepAsideTest* t, EngineObject*) { t->component_->SetEnabled(0); }},
        {"blocked", [](StepAsideTest* t, EngineObject*) { t->owner_.blocked = true; }},
        {"mode code 3", [](StepAsideTest* t, EngineObject*) { t->owner_.modeCode = 3; }},
        {"mode code 4", [](StepAsideTest* t, EngineObject*) { t->owner_.modeCode = 4; }},
        {"state code 3",
         [](StepAsideTest* t, EngineObject*) {
             // Flag C stays 1 in this answer, so the owner still counts as reacting and the state
             // code alone refuses.
             Entity::SetStateAnswers(&t->owner_, EntityStateAnswers{3, 1, 0, 0, 0});
         }},
        {"state code 4",
         [](StepAsideTest* t, EngineObject*) {
             Entity::SetStateAnswers(&t->owner_, EntityStateAnswers{4, 1, 0, 0, 0});
         }},
        {"no local player", [](StepAsideTest*, EngineObject*) { SetLocalPlayerRecord(nullptr); }},
        {"network play", [](StepAsideTest*, EngineObject*) { NetworkSessionFlag = 1; }},
        {"not reacting and no watch state",
         [](StepAsideTest*, EngineObject*) { Entity::ResetStateAnswers(); }},
        {"a target held in mode 2",
         [](StepAsideTest* t, EngineObject* target) { t->owner_.target = target; }},
        {"state flag D",
         [](StepAsideTest* t, EngineObject*) {
             Entity::SetStateAnswers(&t->owner_, EntityStateAnswers{0, 1, 1, 0, 0});
         }},
        {"block A",
         [](StepAsideTest* t, EngineObject*) {
             Entity::SetStateAnswers(&t->owner_, EntityStateAnswers{0, 1, 0, 1, 0});
         }},
        {"block B",
         [](StepAsideTest* t, EngineObject*) {
             Entity::SetStateAnswers(&t->owner_, EntityStateAnswers{0, 1, 0, 0, 1});
         }},
        {"an item action",
         [](StepAsideTest* t, EngineObject*) {
             // The table is made only if the owner has none. The restore at the end of the loop
             // empties slot 15 and leaves the table in place.
             if (t->owner_.componentTable == nullptr)
                 t->owner_.componentTable = CharacterComponentTable::Create();
             auto* slot15 = ComponentBase::Create<CharacterComponent15>(&t->owner_);
             slot15->itemActionActive = 1;
             ComponentTable::Set(t->owner_.componentTable, 15, slot15);
         }},
        {"behaviour state bit 2 clear", [](StepAsideTest* t, EngineObject*) { t->state_.flags = 0; }},
    };
    // Each row spoils a single condition, then forces a step. The step must be refused despite the
    // force, and force must be 0 afterwards: a refused request is dropped and not kept for a later
    // frame in which the condition has passed.
    for (const auto& k : cases) {
        k.spoil(this, &holdingTarget);
        component_->RequestStep();
        component_->Update();
        EXPECT_EQ(component_->active, 0) << k.what;
        EXPECT_EQ(component_->force, 0) << k.what << ": cleared all the same";
        // Back to the state that passes.
        component_->SetEnabled(1);
        // The fields are put back whichever row ran, so that no refusal can be owed to an earlier
        // row.
        owner_.blocked = false;
        owner_.modeCode = 0;
        owner_.target = nullptr;
        Entity::SetStateAnswers(&owner_, EntityStateAnswers{0, 1, 0, 0, 0});
        SetLocalPlayerRecord(&localPlayer_);
        NetworkSessionFlag = 0;
        state_.flags = 0x04;
        if (owner_.componentTable != nullptr) ComponentTable::Set(owner_.componentTable, 15, nullptr);
    }
}

TEST_F(StepAsideTest, TheSessionModeDecidesAnUnforcedStep) {
    const struct {
        int32_t mode;
        bool allowed;
    } cases[] = {{4, false}, {5, true}, {-1, true}, {3, false}, {0, false}};
    // No request is made, so the mode decides. Modes 5 and -1 allow the step outright. Modes 3 and
    // 0 have further conditions that nothing set up here meets; later tests supply them.
    for (const auto& k : cases) {
        SetSessionMode(k.mode);
        component_->Update();
        EXPECT_EQ(component_->active, k.allowed ? 1 : 0) << k.mode;
    }
    // A playing clip is a reaction: it allows the step in any mode but the refusing checks.
    SetSessionMode(4);
    component_->channel.status = AnimRequest::kPlaying;
    component_->Update();
    EXPECT_EQ(component_->active, 1);
}

TEST_F(StepAsideTest, CanStepRefusesTheDefaultModuleAndTheListedPendingModules) {
    // A pending index of -1 means that no module waits. Modules 33, 36 and 52 refuse while 53 does
    // not. The last row differs from the one before it only in being disabled.
    const struct {
        int32_t pending;
        bool enabled;
        bool canStep;
    } cases[] = {{52, true, false}, {33, true, false}, {36, true, false},
                 {53, true, true},  {-1, true, true},  {-1, false, false}};
    for (const auto& k : cases) {
        owner_.pendingModuleIndex = k.pending;
        component_->SetEnabled(k.enabled ? 1 : 0);
        EXPECT_EQ(component_->CanStep(), k.canStep) << k.pending << " " << k.enabled;
    }
    component_->SetEnabled(1);
    owner_.pendingModuleIndex = -1;
    // Index 0 names the default module, which refuses, while -1 means that none is active; the two
    // must not be confused.
    owner_.activeModuleIndex = 0;
    EXPECT_FALSE(component_->CanStep()) << "the default module runs";
    owner_.activeModuleIndex = -1;
}

TEST_F(StepAsideTest, APlayingClipReleasesEachKindOfThreatAtItsFractionAndHoldsSlotThree) {
    ASSERT_NE(owner_.controllerSlots, nullptr);
    component_->channel.status = AnimRequest::kPlaying;
    // The bits are released from the lowest up, each once the clip reaches its fraction: bit 0 at
    // 0.5, bit 1 at 0.6 and bit 2 at 0.7. The fraction itself counts as reached, so 0.49 keeps 0x7
    // and 0.5 leaves 0x6.
    const struct {
        float progress;
        uint32_t mask;
    } cases[] = {{0.49f, 0x7}, {0.5f, 0x6}, {0.6f, 0x4}, {0.7f, 0x0}};
    for (const auto& k : cases) {
        // Filled again for every row, as a playing tick only takes bits away here; otherwise a row
        // would inherit what the one before released.
        component_->reactionMask = 0x7;
        component_->channel.state.normalisedTime = k.progress;
        component_->TickStep();
        EXPECT_EQ(component_->reactionMask, k.mask) << k.progress;
        EXPECT_FLOAT_EQ(component_->progress, k.progress);
    }
    EXPECT_EQ(owner_.controllerSlots->bankA[3].type, CharacterComponent17::kStepController);
    EXPECT_EQ(owner_.controllerSlots->bankB[3].type, CharacterComponent17::kStepController);
    EXPECT_TRUE(component_->IsSettling() == false);

    // Idle: the mask clears and nothing stops.
    component_->channel.status = AnimRequest::kIdle;
    component_->reactionMask = 0x5;
    component_->TickStep();
    EXPECT_EQ(component_->reactionMask, 0u);
    // The step controller taken by the ticks above is still in place, because an idle tick has no
    // clip to stop. The slot goes back in the tick that stops an ended clip.
    EXPECT_EQ(owner_.controllerSlots->bankA[3].type, CharacterComponent17::kStepController) << "slot 3 kept";
    // Ended: stopped, and slot 3 back to the default controller.
    component_->channel.status = AnimRequest::kEnded;
    component_->reactionMask = 0x5;
    component_->TickStep();
    EXPECT_EQ(component_->reactionMask, 0u);
    EXPECT_EQ(component_->channel.status, AnimRequest::kIdle);
    EXPECT_EQ(owner_.controllerSlots->bankA[3].type, kDefaultControllerType);
}

TEST_F(StepAsideTest, OnlyAStepAsideTypeGivesAVariantAItsComponentAndEveryVariantDGetsOne) {
    CharacterTypeRecord plain;
    CharacterTypeRecord stepping;
    stepping.stepAside = true;
    const struct {
        const CharacterTypeRecord* type;
        bool has;
    } cases[] = {{&plain, false}, {&stepping, true}};
    // A fresh character for each row keeps one registration out of the other's table. The cast
    // gives null for an empty slot as well as for another kind of component, so it tests both at
    // once.
    for (const auto& k : cases) {
        CharacterVariantA a;
        a.typeRef.typeRecord = k.type;
        a.componentTable = CharacterComponentTable::Create();
        a.OnComponentsRegistered();
        EXPECT_EQ(dynamic_cast<CharacterComponent17*>(ComponentTable::Get(a.componentTable, 17)) != nullptr,
                  k.has);
    }
    // No type record is set, as this variant takes its slot 17 component without asking one. The
    // same call fills slot 21.
    CharacterVariantD d;
    d.componentTable = CharacterComponentTable::Create();
    d.OnComponentsRegistered();
    EXPECT_NE(dynamic_cast<CharacterComponent17*>(ComponentTable::Get(d.componentTable, 17)), nullptr);
    EXPECT_NE(dynamic_cast<CharacterComponent21*>(ComponentTable::Get(d.componentTable, 21)), nullptr);
}

// A slot component that does nothing but report itself active, which is all that the watch-state
// check needs from slot 4.
class ActiveSlotFour : public TableComponent {
public:
    bool IsActive() const override { return true; }
};

TEST_F(StepAsideTest, OutsideAReactionOnlyModule52sWatchStateWithAnActiveSlotFourLetsItStep) {
    constexpr uint64_t kWatchState = 0x758f6ac3781f7043;
    // With flag C clear the owner is not reacting, so the watch state is the one way left past the
    // checks.
    Entity::SetStateAnswers(&owner_, EntityStateAnswers{});  // no state flag C
    SetSessionMode(5);                                       // allows once past the checks
    owner_.componentTable = CharacterComponentTable::Create();
    BehaviourModule module("watching");
    StateDescriptor descriptor{nullptr, "state", 0, 0};
    RunnerState state;
    state.descriptor = &descriptor;
    module.runner.current = &state;
    owner_.activeModule = &module;
    owner_.activeModuleIndex = 52;
    const struct {
        int16_t slot;
        uint64_t stateName;
        bool activeSlotFour;
        bool allowed;
    } cases[] = {{52, kWatchState, true, true},
                 {53, kWatchState, true, false},
                 {52, kWatchState + 1, true, false},
                 {52, kWatchState, false, false}};
    // The owner's activeModuleIndex stays 52 in every row; in the second only the module's own
    // slot changes to 53, and that is enough to refuse. Each row after the first breaks one
    // condition: the slot, the state name or the active slot 4.
    for (const auto& k : cases) {
        module.slot = k.slot;
        descriptor.nameHash = k.stateName;
        ComponentTable::Set(owner_.componentTable, 4, k.activeSlotFour ? new ActiveSlotFour : nullptr);
        component_->Update();
        EXPECT_EQ(component_->active, k.allowed ? 1 : 0) << k.slot << " " << k.activeSlotFour;
    }
    // The module, its descriptor and its state are locals, while the owner lives on into TearDown,
    // so the links between them are cut here.
    module.runner.current = nullptr;
    owner_.activeModule = nullptr;
    owner_.activeModuleIndex = -1;
}

TEST_F(StepAsideTest, ThePlainModesAskTheTypeOrTheOwnersFlagThenTheModuleAndTheRunningTask) {
    SetSessionMode(0);
    CharacterTypeRecord type;
    BehaviourModule module("acting");
    // The decision runs in stages. The type's stepAside or bit 0x02 of the owner's flags must ask
    // first, then the active module's nameId can settle the answer either way, and otherwise a
    // current move-to task is needed. Rows five and six show the module overruling the task: a
    // step without walking, and none with it.
    const struct {
        uint8_t ownerFlag;
        bool typeAsks;
        uint64_t moduleId;
        bool walking;
        bool allowed;
    } cases[] = {
        {0, false, 0, true, false},                  // the type does not ask
        {0, true, 0, false, false},                  // no current task
        {0, true, 0, true, true},                    // a move-to task is the current one
        {0x02, false, 0, true, true},                // the owner's flag stands in for the type
        {0, true, 0x5b512d5e6c09924d, false, true},  // a module that always steps
        {0, true, 0x6f8e5f5f74bf144, true, false},   // the one that never does
    };
    for (const auto& k : cases) {
        owner_.flags = k.ownerFlag;
        type.stepAside = k.typeAsks;
        owner_.typeRef.typeRecord = &type;
        module.nameId = k.moduleId;
        owner_.activeModule = k.moduleId != 0 ? &module : nullptr;
        // Index 7 is used because 0 would be the default module, which refuses an unforced step
        // whatever its nameId.
        owner_.activeModuleIndex = k.moduleId != 0 ? 7 : -1;
        Walk(k.walking);
        component_->Update();
        // The flag is cast to int because a uint8_t would be streamed as a character.
        EXPECT_EQ(component_->active, k.allowed ? 1 : 0)
            << int(k.ownerFlag) << " " << k.typeAsks << " " << k.moduleId << " " << k.walking;
    }
    TaskControllerBase::Clear(owner_.taskController);
    owner_.activeModule = nullptr;
    owner_.activeModuleIndex = -1;
    owner_.typeRef.typeRecord = nullptr;
    owner_.flags = 0;
}

TEST_F(StepAsideTest, AFollowTaskInTheRunningChainLetsAPlainModeStepOnlyTowardALiveCharacter) {
    SetSessionMode(0);
    CharacterTypeRecord type;
    type.stepAside = true;
    owner_.typeRef.typeRecord = &type;
    Walk(true);  // the move-to task is the current one; the follow task runs under it
    TaskNode* walking = TaskControllerBase::GetCurrentState(owner_.taskController);
    ASSERT_NE(walking, nullptr);
    TaskD828 follow(nullptr);
    // Hung under the current task by hand, which makes the follow task part of the running chain.
    // Its presence changes the answer: walking alone was enough in the test before, yet the first
    // row here walks and is refused for want of a target.
    walking->subTask = &follow;
    Character followed;
    WorldEntity thing;
    const struct {
        const WorldEntity* target;
        const WorldEntity* controlled;  // the character's own control target
        bool allowed;
    } cases[] = {
        {nullptr, nullptr, false},
        {&thing, nullptr, false},  // live, but not a character
        {&followed, nullptr, true},
        {nullptr, &followed, false},  // the owner's control target does not stand in
    };
    for (const auto& k : cases) {
        follow.target = k.target != nullptr ? EntityHandle::FromEntity(k.target) : EntityHandle{};
        owner_.controlHandle =
            k.controlled != nullptr ? EntityHandle::FromEntity(k.controlled) : EntityHandle{};
        component_->Update();
        EXPECT_EQ(component_->active, k.allowed ? 1 : 0) << k.target << " " << k.controlled;
    }
    // The follow task is a local, so it is unhooked before Clear takes the chain down.
    walking->subTask = nullptr;
    owner_.controlHandle = EntityHandle{};
    TaskControllerBase::Clear(owner_.taskController);
    owner_.typeRef.typeRecord = nullptr;
}

TEST_F(StepAsideTest, ARunningSessionStepsWhileItsModuleWalksAndTheLookupHoldsTheCharacter) {
    // Mode 3 needs three things at once: a module with this nameId, a current move-to task and a
    // lookupEntry that is not 0. The first row has them all and each later row takes one away, the
    // last with an id that is off by 1.
    SetSessionMode(3);
    BehaviourModule module("session");
    owner_.activeModule = &module;
    owner_.activeModuleIndex = 7;
    const struct {
        uint64_t moduleId;
        bool walking;
        uint64_t lookupEntry;
        bool allowed;
    } cases[] = {{0xd89bb098058ccd00, true, 1, true},
                 {0xd89bb098058ccd00, true, 0, false},
                 {0xd89bb098058ccd00, false, 1, false},
                 {0xd89bb098058ccd01, true, 1, false}};
    for (const auto& k : cases) {
        module.nameId = k.moduleId;
        owner_.lookupEntry = k.lookupEntry;
        Walk(k.walking);
        component_->Update();
        EXPECT_EQ(component_->active, k.allowed ? 1 : 0)
            << k.moduleId << " " << k.walking << " " << k.lookupEntry;
    }
    TaskControllerBase::Clear(owner_.taskController);
    owner_.activeModule = nullptr;
    owner_.activeModuleIndex = -1;
    owner_.lookupEntry = 0;
}

TEST_F(StepAsideTest, TheDefaultModuleRefusesAnUnforcedStepAndAPlainOwnerIsNoVariantA) {
    // The first Update shows that mode 5 allows the step, so the refusal that follows comes from
    // the default module alone.
    SetSessionMode(5);
    component_->Update();
    EXPECT_EQ(component_->active, 1);
    owner_.activeModuleIndex = 0;
    component_->Update();
    EXPECT_EQ(component_->active, 0);
    owner_.activeModuleIndex = -1;

    Character plain;
    CharacterComponent17 other;
    other.Start(&plain, 0);
    EXPECT_EQ(other.ownerIsVariantA, 0);
}

TEST_F(StepAsideTest, TheFrameWorkUpdatesThenStepsTheChannelAndIsCounted) {
    // The counts are shared across tests, so they are emptied before to make the 1 exact and after
    // to leave nothing behind.
    ComponentFrameWork::Reset();
    // The two preparations leave separate traces: a cleared force shows that Update ran, and an
    // idle channel shows that the tick which stops ended clips ran too.
    component_->channel.status = AnimRequest::kEnded;
    component_->RequestStep();
    component_->FrameWork();
    EXPECT_EQ(component_->force, 0) << "updated";
    EXPECT_EQ(component_->channel.status, AnimRequest::kIdle) << "stepped: the ended clip is stopped";
    EXPECT_EQ(ComponentFrameWork::Count(CharacterComponent17::kSlot), 1u);
    ComponentFrameWork::Reset();
}

}  // namespace
