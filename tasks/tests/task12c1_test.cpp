#include <gtest/gtest.h>

#include <cmath>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/interactive_entity.h"
#include "components/character_component2.h"
#include "engine/actors/held_item.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "entities/types/door/door_entity.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "tasks/action_tasks.h"
#include "tasks/controller_slots.h"
#include "tasks/link_tasks.h"
#include "tasks/task12c1.h"
#include "tasks/task8888.h"
#include "tasks/task_controller.h"

namespace {

constexpr GameTime kUnit = GameTime{1} << 32;
// Graph-B states whose link category is 3 (at the object, no pose refresh) and 12 (equipping).
constexpr uint64_t kCategory3State = 0x9fa0fb20cb78876d;
constexpr uint64_t kOtherResult = 0x1234;
// Graph-B states of link categories 2, 7 (leaving the link), 8 and 11 (no pose at the object).
constexpr uint64_t kCategory2State = 0x5b5c9f5e7d32ab2f;
constexpr uint64_t kCategory7State = 0x70086e703def5ad3;
constexpr uint64_t kCategory8State = 0x51f11b60815edddf;
constexpr uint64_t kCategory11State = 0xfe57549bb16ce7a1;

// The entity a placed target belongs to: it counts the task's target messages.
class TargetOwner : public WorldEntity {
public:
    void HandleMessage(NamedMessage* message) override {
        if (message->id == Task12C1::kTargetMessage) ++received;
    }
    int32_t received = 0;
};

class UsingCharacter : public Character {
public:
    void* GetHeldItem() const override { return item; }
    void* GetCurrentTarget() const override { return target; }
    bool IsBusy() const override { return busy; }
    bool IsCarryingState(int32_t) const override { return carrying; }
    int32_t ComputeItemUseStatus(bool) const override { return status; }
    HeldItem* item = nullptr;
    EngineObject* target = nullptr;
    bool busy = false;
    bool carrying = false;
    int32_t status = 4;
};

// The primary record, seen now and a short while ago unless the test says otherwise.
class SeenRecord : public KnowledgeEntryBase {
public:
    bool IsSeen() const override { return seen; }
    bool IsSeenRecently() const override { return seen; }
    bool IsKnown() const override { return known; }
    bool IsAlerted() const override { return alerted; }
    float GetDistance() const override { return distance; }
    bool seen = true;
    bool known = true;
    bool alerted = false;
    float distance = 5.0f;
};

class PrimaryKnowledge : public ActorKnowledge {
public:
    PrimaryKnowledge() : ActorKnowledge(kSingleEntryProfile) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return record; }
    KnowledgeEntryBase* record = nullptr;
};

class ItemUseTaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        ItemUseSettings::Reset();
        clock.now = 10000 * kUnit;
        character = new UsingCharacter;
        character->clock = &clock;
        character->target = &target;
        character->componentTable = CharacterComponentTable::Create();
        animation = Entity::CreateAnimationComponent(character);
        animation->graphBPresent = 1;
        knowledge = new PrimaryKnowledge;
        knowledge->record = &record;
        knowledge->Flags |= ActorKnowledge::kFlagA;
        character->knowledge = knowledge;
        Task12C1Params::Init(&params);
    }
    void TearDown() override {
        TaskControllerBase::Clear(character->taskController);
        animation->graphB.activeState = nullptr;
        delete character;
        ItemUseSettings::Reset();
    }
    void AddLinkComponent() {
        link = CharacterComponent2::Create();
        ComponentTable::Set(character->componentTable, 2, link);
        link->Start(character, 0);
    }
    // Graph B plays the state from now on.
    void Play(uint64_t hash) {
        state = AnimState{hash, 0.0f, 0, 0.0f};
        animation->graphB.activeState = &state;
    }
    Task12C1* Start() {
        EXPECT_TRUE(TaskControllerBase::Push(character->taskController, 2, Task12C1::kTypeId, &params,
                                             sizeof(params)));
        return static_cast<Task12C1*>(TaskControllerBase::GetCurrentState(character->taskController));
    }
    void Tick(GameTime advance = kUnit) {
        clock.now += advance;
        TaskControllerBase::Update(character->taskController);
    }
    // One update of the task itself, outside the controller: a task that ends in it stays
    // readable until the test clears the controller, which would release it at once.
    void Step(Task12C1* task, GameTime advance = kUnit) {
        clock.now += advance;
        task->Update();
    }
    void Enter(Task12C1* task, const StateDescriptor* state) {
        StateRunner::SwitchTo(&task->runner, state);
        StateRunner::Sync(&task->runner);
    }
    // Everything CanEngage asks of a character that sees its primary record.
    void MakeReadyToEngage() {
        character->item = &item;
        character->weaponKey = 0x77;
        character->statusFlags[4] = 0x01;  // action flag bit 0
    }
    TaskNode* Current() { return TaskControllerBase::GetCurrentState(character->taskController); }

    EntityClock clock{};
    UsingCharacter* character = nullptr;
    AnimationComponent* animation = nullptr;
    AnimState state{};
    CharacterComponent2* link = nullptr;
    PrimaryKnowledge* knowledge = nullptr;
    SeenRecord record;
    EngineObject target{};
    HeldItem item{};
    Task12C1Params params;
};

// What ends the task, each from a fresh start: the result it finishes with, or the default
// ending (status 3) for a stop.
TEST_F(ItemUseTaskTest, EachLostPrerequisiteEndsTheTaskWithItsResult) {
    const struct Case {
        const char* name;
        bool link;
        uint8_t taskFlags;
        uint8_t startFlags;
        bool noTarget;
        bool busy;
        uint64_t result;
        uint32_t status;
    } cases[] = {
        {"no link component", false, 0, 0, false, false, Task12C1::kNoLinkComponent, kTaskFinished},
        {"forced and forbidden", true, Character::kForceUse | Character::kForbidUse, 0, false, false,
         Task12C1::kUseForbidden, kTaskFinished},
        {"use at once but forbidden", true, Character::kForbidUse, Task12C1Params::kUseAtOnce, false, false,
         Task12C1::kUseForbidden, kTaskFinished},
        {"target gone, idle", true, 0, 0, true, false, Task12C1::kTargetGone, kTaskFinished},
        {"target gone while busy waits", true, 0, 0, true, true, 0, kTaskRunning},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.link && link == nullptr) AddLinkComponent();
        character->taskFlagByte = k.taskFlags;
        character->target = k.noTarget ? nullptr : &target;
        character->busy = k.busy;
        params.flags = k.startFlags;
        Task12C1* task = Start();
        ASSERT_NE(task, nullptr);
        Step(task);
        EXPECT_EQ(TaskNode::GetStatus(task), k.status);
        if (k.status == kTaskFinished) {
            EXPECT_EQ(task->resultId, k.result);
        }
        TaskControllerBase::Clear(character->taskController);
    }
}

TEST_F(ItemUseTaskTest, AStopRequestEndsWithTheDefaultResultOnTheNextUpdateAndTheAgeAnswersInSeconds) {
    AddLinkComponent();
    Task12C1* task = Start();
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(task->IsInState(&Task12C1::kDecideState));

    TypedValue age;
    clock.now += 3 * kUnit;
    TaskNode::SendMessage(task, &age, Task12C1::kElapsedMessage);
    EXPECT_EQ(age.tag, ValueTag::Float);
    EXPECT_FLOAT_EQ(age.GetFloat(), 3.0f);

    TypedValue none;
    TaskNode::SendMessage(task, &none, Task12C1::kStopMessage);
    EXPECT_EQ(TaskNode::GetStatus(task), kTaskRunning) << "the stop waits for the update";
    Step(task);
    EXPECT_EQ(TaskNode::GetStatus(task), kTaskCompleted);
}

TEST_F(ItemUseTaskTest, TheEventMessageReactsAtThePointOnlyWhileLinkedAtTheObject) {
    AddLinkComponent();
    Task12C1* task = Start();
    ASSERT_NE(task, nullptr);
    TypedValue none;
    TaskNode::SendMessage(task, &none, Task12C1::kEventMessage);
    EXPECT_EQ(TaskNode::GetStatus(task), kTaskRunning) << "category 0";
    EXPECT_EQ(character->pointReaction.count, 0u);

    Play(0x5b5c9f5e7d32ab2f);  // category 2
    TaskNode::SendMessage(task, &none, Task12C1::kEventMessage);
    EXPECT_EQ(TaskNode::GetStatus(task), kTaskFinished);
    EXPECT_EQ(task->resultId, Task12C1::kEventReaction);
    EXPECT_EQ(character->pointReaction.count, 1u);
    EXPECT_EQ(character->pointReaction.duration, GameTime{0xbb800000000});
}

// The use state pushes the item action once the wait after a timed-out action has passed; an
// action that ends with the repeat result is pushed again at once, any other ends the cycle.
TEST_F(ItemUseTaskTest, TheRepeatResultPushesTheActionAgainAndAnyOtherEndsTheUse) {
    AddLinkComponent();
    Play(kCategory3State);
    WorldEntity linked;
    character->linkedEntity = linked.GetHandle();  // the action counts as timed out
    ItemUseSettings::Get()->actionWait = ValueSource{1.0f, 1.0f};
    ItemUseSettings::Get()->idleWait = ValueSource{100.0f, 100.0f};  // no decision comes due
    Task12C1* task = Start();
    ASSERT_NE(task, nullptr);
    Enter(task, &Task12C1::kUseState);
    Tick();
    EXPECT_EQ(task->subTask, nullptr) << "the wait is set first";
    Tick(2 * kUnit);
    ASSERT_NE(task->subTask, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(task->subTask, Task8888::StaticType()));
    EXPECT_EQ(static_cast<Task8888*>(task->subTask)->params.flags & Task8888Params::kHoldTrigger, 0)
        << "the trigger is not held";

    for (int32_t i = 1; i <= 2; ++i) {
        TaskNode::Finish(task->subTask, kItemActionDone);
        Tick();
        EXPECT_EQ(task->repeatCount, i);
        ASSERT_NE(task->subTask, nullptr);
        EXPECT_EQ(TaskNode::GetStatus(task->subTask), kTaskRunning) << "pushed again";
        EXPECT_TRUE(task->IsUsing());
    }

    // Another result while the task may start again goes back to deciding.
    TaskNode::Finish(task->subTask, kOtherResult);
    Tick();
    EXPECT_EQ(task->runner.GetPendingSwitch(), &Task12C1::kDecideState);
    Tick();
    EXPECT_TRUE(task->IsInState(&Task12C1::kDecideState));

    // With use forced the task may not start again, so the action's result ends it.
    character->taskFlagByte = Character::kForceUse;
    Enter(task, &Task12C1::kUseState);
    Tick();
    Tick(2 * kUnit);
    ASSERT_NE(task->subTask, nullptr);
    TaskNode::Finish(task->subTask, kOtherResult);
    Step(task);
    EXPECT_EQ(TaskNode::GetStatus(task), kTaskFinished);
    EXPECT_EQ(task->resultId, kOtherResult);
    EXPECT_EQ(task->runner.lastGoOn, 0) << "the state does not go on after the end";
}

// A character that could engage uses its item only while the task is enabled, and one whose
// watchers stayed away long enough pauses only while pausing is allowed.
TEST_F(ItemUseTaskTest, EnabledAndAllowPauseGateUseAndPause) {
    AddLinkComponent();
    MakeReadyToEngage();
    ItemUseSettings::Get()->watchSwitch = 0;  // the task may always start
    target.useFlags = 0x10;                   // no facing cone
    const struct {
        uint8_t enabled;
        uint8_t allowPause;
        bool used;
        bool paused;
    } cases[] = {{1, 1, true, false}, {0, 1, false, true}, {0, 0, false, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << int{k.enabled} << int{k.allowPause});
        params.enabled = k.enabled;
        params.allowPause = k.allowPause;
        Task12C1* task = Start();
        ASSERT_NE(task, nullptr);
        bool used = false;
        bool paused = false;
        for (int32_t i = 0; i < 12 && TaskNode::GetStatus(task) == kTaskRunning; ++i) {
            Tick();
            used = used || task->IsUsing();
            paused = paused || task->IsInState(&Task12C1::kPauseState);
        }
        EXPECT_EQ(used, k.used);
        EXPECT_EQ(paused, k.paused);
        TaskControllerBase::Clear(character->taskController);
    }
}

TEST_F(ItemUseTaskTest, TheStaggerFollowsTheWorldIndexAndSpacesThePause) {
    const int32_t expected[] = {0, 5, 2, 7, 4, 1, 6, 3, 0};
    for (int32_t index = 0; index <= 8; ++index)
        EXPECT_EQ(Task12C1::StaggerOf(index), expected[index]) << index;

    // Outside the pool the index is -1, whose stagger is 3.
    AddLinkComponent();
    ItemUseSettings::Get()->firstUseDelay = ValueSource{2.0f, 2.0f};
    ItemUseSettings::Get()->useGap = ValueSource{1.0f, 1.0f};
    Task12C1* task = Start();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->nextUseTime, clock.now + 2 * kUnit);
    EXPECT_EQ(task->pauseTime, task->nextUseTime + SecondsToClockTicks(3 * Task12C1::StaggerStep) + kUnit);
    EXPECT_EQ(task->flags & Task12C1::kUseScheduled, 0);

    character->spawnBytes[0] = 0x02;  // calm: the pause comes with the use
    task->ScheduleUse(true);
    EXPECT_EQ(task->pauseTime, task->nextUseTime);
    EXPECT_NE(task->flags & Task12C1::kUseScheduled, 0);
}

TEST_F(ItemUseTaskTest, APendingItemWaitsForAnEquipObjectAndIsThenTakenAtOnce) {
    AddLinkComponent();
    params.pendingItem = 0x5150;
    Task12C1* task = Start();
    ASSERT_NE(task, nullptr);
    Tick();
    Tick();
    EXPECT_EQ(task->heldItem, 0x5150u) << "no equip object: the item stays pending";

    EquipObject equip;
    auto* table = static_cast<CharacterComponentTable*>(character->componentTable);
    table->equipObject = &equip;
    Tick();
    Tick();
    EXPECT_EQ(equip.activeItem, 0x5150u);
    EXPECT_EQ(equip.activations, 1u);
    EXPECT_EQ(task->heldItem, 0u);
    EXPECT_TRUE(task->IsInState(&Task12C1::kDecideState));
    table->equipObject = nullptr;
}

// The first state: an item to equip is taken at once unless the use comes first; a use that
// comes first starts at once when the character may engage.
TEST_F(ItemUseTaskTest, TheFirstStateFollowsThePendingItemAndTheUseFirstSwitch) {
    AddLinkComponent();
    EquipObject equip;
    static_cast<CharacterComponentTable*>(character->componentTable)->equipObject = &equip;
    const struct Case {
        const char* name;
        uint8_t useFirst;
        uint64_t pendingItem;
        bool ready;
        const StateDescriptor* state;
        uint64_t heldAfter;  // the item still pending after the start
        uint64_t playing = 0;
    } cases[] = {
        {"plain", 0, 0, true, &Task12C1::kDecideState, 0},
        {"plain with an item to equip", 0, 0x5150, true, &Task12C1::kDecideState, 0},
        {"use first with an item to equip", 1, 0x5150, true, &Task12C1::kDecideState, 0x5150},
        {"use first, ready to engage", 1, 0, true, &Task12C1::kUseState, 0},
        {"use first, not ready", 1, 0, false, &Task12C1::kDecideState, 0},
        {"linked at the object, ready", 0, 0, true, &Task12C1::kUseState, 0, kCategory3State},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        character->item = nullptr;
        animation->graphB.activeState = nullptr;
        if (k.playing != 0) Play(k.playing);
        if (k.ready) MakeReadyToEngage();
        params.useFirst = k.useFirst;
        params.pendingItem = k.pendingItem;
        Task12C1* task = Start();
        ASSERT_NE(task, nullptr);
        EXPECT_TRUE(task->IsInState(k.state));
        EXPECT_EQ(task->heldItem, k.heldAfter);
        TaskControllerBase::Clear(character->taskController);
    }
    character->item = nullptr;
    static_cast<CharacterComponentTable*>(character->componentTable)->equipObject = nullptr;
}

// Closing waits while the character is busy, then completes on a stop request or decides again.
TEST_F(ItemUseTaskTest, ClosingEndsOnAStopRequestOrGoesBackToDeciding) {
    AddLinkComponent();
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stop requested" : "no stop");
        Task12C1* task = Start();
        ASSERT_NE(task, nullptr);
        Enter(task, &Task12C1::kCloseState);
        character->busy = true;
        Step(task);
        EXPECT_TRUE(task->IsInState(&Task12C1::kCloseState)) << "busy: it waits";
        character->busy = false;
        if (stop) task->flags |= Task12C1::kStopRequested;
        Step(task);
        if (stop) {
            EXPECT_EQ(TaskNode::GetStatus(task), kTaskCompleted);
        } else {
            EXPECT_EQ(TaskNode::GetStatus(task), kTaskRunning);
            StateRunner::Sync(&task->runner);
            EXPECT_TRUE(task->IsInState(&Task12C1::kDecideState));
        }
        TaskControllerBase::Clear(character->taskController);
    }
}

// The end gives both of the use's roles back to the character's coordinator.
TEST_F(ItemUseTaskTest, TheEndGivesTheUseAndCloseRolesBack) {
    AddLinkComponent();
    ActorCoordinator coordinator;
    const int32_t index = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
    ASSERT_GE(index, 0);
    character->coordinatorIndex = index;
    character->registryEntry = &coordinator.post;
    ASSERT_TRUE(MemberSet::Add(&coordinator.members, character->GetHandle()));
    Start();
    for (const uint64_t role : {Task12C1::kEndNotice, Task12C1::kCloseNotice})
        ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator, character, role, 0));
    TaskControllerBase::Clear(character->taskController);
    for (const uint64_t role : {Task12C1::kEndNotice, Task12C1::kCloseNotice})
        EXPECT_FALSE(ActorCoordinator::HasRole(&coordinator, character, role)) << role;
    character->registryEntry = nullptr;
    character->coordinatorIndex = -1;
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
}

// The end leaves the current state: the deciding state's exit clears a scheduled use and
// schedules the first use afresh from the time of the end. The node is held here, so it stays
// readable after its end.
TEST_F(ItemUseTaskTest, TheEndLeavesTheDecidingStateWithItsUseRescheduled) {
    Task12C1 held(&params);
    held.owner = character->GetHandle();
    held.controller = character->taskController;
    held.status = kTaskRunning;
    held.OnStart();
    ASSERT_TRUE(held.IsInState(&Task12C1::kDecideState));
    held.ScheduleUse(true);
    ASSERT_NE(held.flags & Task12C1::kUseScheduled, 0);
    clock.now += 50 * kUnit;
    held.OnEnd();
    EXPECT_EQ(held.flags & Task12C1::kUseScheduled, 0);
    EXPECT_GE(held.nextUseTime, clock.now) << "scheduled from the end, not from the start";
    EXPECT_EQ(held.runner.GetCurrent(), nullptr);
}

// A node whose owner is gone starts in its deciding state and does nothing more.
TEST_F(ItemUseTaskTest, WithoutAnOwnerTheTaskDecidesAndWaits) {
    Task12C1 orphan(&params);
    orphan.status = kTaskRunning;
    orphan.OnStart();
    orphan.Update();
    EXPECT_EQ(TaskNode::GetStatus(&orphan), kTaskRunning);
    EXPECT_TRUE(orphan.IsInState(&Task12C1::kDecideState));
}

// Asked to use at once while deciding, the task uses even when it may not engage yet.
TEST_F(ItemUseTaskTest, UseAtOnceTakesTheDecisionToUse) {
    AddLinkComponent();
    Task12C1* task = Start();
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(task->IsInState(&Task12C1::kDecideState));
    Step(task);
    EXPECT_TRUE(task->IsInState(&Task12C1::kDecideState)) << "nothing to use yet";
    task->SetUseAtOnce();
    Step(task);
    Step(task);
    EXPECT_TRUE(task->IsInState(&Task12C1::kUseState));
}

// The deciding rules on one character: each case changes one thing from a character that sees
// its primary record at 2 m, holds a weapon and may act.
TEST_F(ItemUseTaskTest, TheEngageCloseAndUseRulesFollowTheirGates) {
    AddLinkComponent();
    Task12C1* task = Start();
    ASSERT_NE(task, nullptr);
    struct Case {
        const char* name;
        void (*change)(UsingCharacter*, SeenRecord*, Task12C1*);
        bool engage;
        bool close;
        bool useNow;
    };
    const Case cases[] = {
        {"ready", [](UsingCharacter*, SeenRecord*, Task12C1*) {}, true, true, true},
        {"disabled", [](UsingCharacter*, SeenRecord*, Task12C1* t) { t->params.enabled = 0; }, false, false,
         false},
        {"no item in hand", [](UsingCharacter* c, SeenRecord*, Task12C1*) { c->item = nullptr; }, false,
         false, true},
        {"carrying", [](UsingCharacter* c, SeenRecord*, Task12C1*) { c->carrying = true; }, false, false,
         true},
        {"beyond the close range", [](UsingCharacter*, SeenRecord* r, Task12C1*) { r->distance = 3.0f; },
         true, false, true},
        {"the weapon closes nearer",
         [](UsingCharacter* c, SeenRecord*, Task12C1*) { c->weaponRecord.closeRange = 1.0f; }, true, false,
         true},
        {"the weapon closes at the record's distance",
         [](UsingCharacter* c, SeenRecord*, Task12C1*) { c->weaponRecord.closeRange = 2.0f; }, true, true,
         true},
        {"the close switch off",
         [](UsingCharacter*, SeenRecord*, Task12C1*) { ItemUseSettings::Get()->closeSwitch = 0; }, true,
         false, true},
        {"use at once", [](UsingCharacter*, SeenRecord*, Task12C1* t) { t->SetUseAtOnce(); }, true, false,
         true},
        // Not seen now: the weapon, the readiness and the action flags decide.
        {"unseen, known", [](UsingCharacter*, SeenRecord* r, Task12C1*) { r->seen = false; }, true, true,
         true},
        {"unseen, no weapon",
         [](UsingCharacter* c, SeenRecord* r, Task12C1*) {
             r->seen = false;
             c->weaponKey = 0;
         },
         false, false, true},
        {"unseen, out of weapon range",
         [](UsingCharacter* c, SeenRecord* r, Task12C1*) {
             r->seen = false;
             c->weaponRecord.range = 1.5f;
         },
         false, false, true},
        {"unseen, use forbidden",
         [](UsingCharacter* c, SeenRecord* r, Task12C1*) {
             r->seen = false;
             c->taskFlagByte = Character::kForbidUse;
         },
         false, false, true},
        {"unseen, no action flag",
         [](UsingCharacter* c, SeenRecord* r, Task12C1*) {
             r->seen = false;
             c->statusFlags[4] = 0;
         },
         false, false, true},
        {"unseen, unknown",
         [](UsingCharacter*, SeenRecord* r, Task12C1*) {
             r->seen = false;
             r->known = false;
         },
         false, false, true},
        {"unseen, unknown and alerted",
         [](UsingCharacter*, SeenRecord* r, Task12C1*) {
             r->seen = false;
             r->known = false;
             r->alerted = true;
         },
         false, false, false},
        {"unseen, status not ready",
         [](UsingCharacter* c, SeenRecord* r, Task12C1*) {
             r->seen = false;
             c->status = 5;
         },
         true, true, false},
        {"calm and unknown",
         [](UsingCharacter* c, SeenRecord* r, Task12C1*) {
             c->spawnBytes[0] = 0x02;
             r->known = false;
         },
         true, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MakeReadyToEngage();
        character->weaponRecord = Character::WeaponRecord{};
        character->carrying = false;
        character->status = 4;
        character->taskFlagByte = 0;
        character->spawnBytes[0] = 0;
        record.seen = record.known = true;
        record.alerted = false;
        record.distance = 2.0f;
        ItemUseSettings::Reset();
        task->params.enabled = 1;
        task->ClearUseAtOnce();
        k.change(character, &record, task);
        EXPECT_EQ(task->CanEngage(), k.engage);
        EXPECT_EQ(task->ShouldClose(), k.close);
        EXPECT_EQ(task->CanUseItemNow(), k.useNow);
    }
}

TEST_F(ItemUseTaskTest, MayStartIsForbiddenUseOrNoWatchedCharacterAndNeverForcedUse) {
    AddLinkComponent();
    Task12C1* task = Start();
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(task->MayStart()) << "nobody watches";
    character->taskFlagByte = Character::kForceUse;
    EXPECT_FALSE(task->MayStart());
    character->taskFlagByte = Character::kForceUse | Character::kForbidUse;
    EXPECT_TRUE(task->MayStart()) << "forbidden use is asked first";
    character->taskFlagByte = 0;
    task->SetUseAtOnce();
    EXPECT_FALSE(task->MayStart());
}

// A character that could pause pauses once nobody watched it for the window, and only then;
// the pause's sub-task is a timed wait, and the task decides again when it has ended.
TEST_F(ItemUseTaskTest, APauseComesAfterTheNotSeenWindowAndEndsWithItsWait) {
    AddLinkComponent();
    target.useFlags = 0x10;
    record.seen = false;  // the record answers neither seen nor a sighting
    params.enabled = 0;
    ItemUseSettings::Get()->firstUseDelay = ValueSource{0.0f, 0.0f};
    ItemUseSettings::Get()->useGap = ValueSource{0.0f, 0.0f};
    Task12C1* task = Start();
    ASSERT_NE(task, nullptr);
    task->lastSeenTime = clock.now;
    EXPECT_FALSE(task->ShouldPause()) << "seen just now";
    task->lastSeenTime = clock.now - SecondsToClockTicks(2.0f);
    EXPECT_FALSE(task->ShouldPause()) << "at the window";
    task->lastSeenTime = clock.now - SecondsToClockTicks(2.5f);
    EXPECT_TRUE(task->ShouldPause());
    record.distance = 1.0f;
    EXPECT_FALSE(task->ShouldPause()) << "nearer than the least target distance";
    record.distance = 1.5f;
    EXPECT_TRUE(task->ShouldPause()) << "at the least target distance";
    record.distance = 5.0f;
    character->taskFlagByte = Character::kForbidUse;
    EXPECT_FALSE(task->ShouldPause());
    character->taskFlagByte = 0;

    ItemUseSettings::Get()->pauseDuration = ValueSource{3.0f, 3.0f};
    Tick();
    Tick();
    ASSERT_TRUE(task->IsInState(&Task12C1::kPauseState));
    ASSERT_NE(task->subTask, nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(task->subTask, Task5B10::StaticType()));
    EXPECT_EQ(static_cast<Task5B10*>(task->subTask)->params.duration, 3 * kUnit);
    TaskNode::Complete(task->subTask);
    Tick();
    Tick();
    EXPECT_TRUE(task->IsInState(&Task12C1::kDecideState));
}

// A placed target's link: none without an owner or when the target is no placed object, 1 for
// an owned target without the link flag, 3 with it. Only a linked target's owner hears of a use,
// and a linked target is used at once, its pause coming with the use.
TEST_F(ItemUseTaskTest, ThePlacedTargetsLinkDecidesTheTargetMessageAndTheUseDelay) {
    AddLinkComponent();
    TargetOwner owner;
    ItemUseSettings::Get()->firstUseDelay = ValueSource{2.0f, 2.0f};
    ItemUseSettings::Get()->useGap = ValueSource{1.0f, 1.0f};
    const struct Case {
        const char* name;
        uint8_t kind;
        bool owned;
        uint32_t useFlags;
        uint64_t state;
        int32_t link;
        int32_t messages;
    } cases[] = {
        {"no owner", 0, false, 0x04, kCategory3State, 0, 0},
        {"owned, no link flag", 0, true, 0x00, kCategory3State, 1, 0},
        {"owned and linked", 0, true, 0x04, kCategory3State, 3, 1},
        {"linked, no pose at the object", 0, true, 0x04, kCategory11State, 3, 0},
        {"not a placed object", 1, true, 0x04, kCategory3State, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        target.kind = k.kind;
        target.owner = k.owned ? owner.GetHandle() : EntityHandle{};
        target.useFlags = k.useFlags;
        owner.received = 0;
        Play(k.state);
        Task12C1* task = Start();
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->ClassifyTargetLink(), k.link);
        task->ScheduleUse(false);
        if (k.link == 3) {
            EXPECT_EQ(task->nextUseTime, clock.now);
            EXPECT_EQ(task->pauseTime, task->nextUseTime);
        } else {
            EXPECT_EQ(task->nextUseTime, clock.now + 2 * kUnit);
            EXPECT_GT(task->pauseTime, task->nextUseTime + kUnit);
        }
        Enter(task, &Task12C1::kUseState);
        EXPECT_EQ(owner.received, k.messages);
        TaskControllerBase::Clear(character->taskController);
    }
    target = EngineObject{};
}

// A linked door decides the link: 2 only while it is free for use and the distinguished
// character stands in front of it; a busy door, or the character elsewhere, gives 3. A
// character ready to close never closes on a door in that use.
TEST_F(ItemUseTaskTest, ALinkedDoorGivesTwoOnlyWhenFreeWithTheDistinguishedCharacterInFront) {
    AddLinkComponent();
    MakeReadyToEngage();
    record.distance = 2.0f;
    class FreeDoor : public SwingDoorEntity {
    public:
        bool IsAvailableForUse() const override { return free; }
        bool free = true;
    };
    FreeDoor door;
    Character player;
    target.kind = 0;
    target.owner = door.GetHandle();
    target.useFlags = 0x04;
    const struct Case {
        const char* name;
        bool free;
        Vec4 player;
        int32_t link;
    } cases[] = {
        {"free, in front", true, Vec4{0.5f, 0.0f, 0.0f, 1.0f}, 2},
        {"free, elsewhere", true, Vec4{5.0f, 0.0f, 0.0f, 1.0f}, 3},
        {"in use, in front", false, Vec4{0.5f, 0.0f, 0.0f, 1.0f}, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        door.free = k.free;
        player.transform.position = k.player;
        SetPlayerCharacter(&player);
        Task12C1* task = Start();
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->ClassifyTargetLink(), k.link);
        EXPECT_EQ(task->ShouldClose(), k.link != 2);
        TaskControllerBase::Clear(character->taskController);
    }
    SetPlayerCharacter(nullptr);
    target = EngineObject{};
}

// The link component is moved only for a placed target and a category that allows it: none
// while unlinked (0) or leaving the link (7); a category that is already the wanted one stays.
TEST_F(ItemUseTaskTest, TheLinkComponentIsAdjustedOnlyFromCategoriesThatAllowIt) {
    AddLinkComponent();
    Task12C1* task = Start();
    ASSERT_NE(task, nullptr);
    const struct Case {
        uint64_t state;
        int32_t wanted;
        bool adjusted;
    } cases[] = {
        {0, 2, false},
        {kCategory7State, 2, false},
        {kCategory8State, 2, true},
        {kCategory8State, 3, true},
        {kCategory8State, 4, false},
        {kCategory2State, 2, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << k.state << " wanted " << k.wanted);
        Play(k.state);
        EXPECT_EQ(task->AdjustComponent2(k.wanted, true), k.adjusted);
    }
    target.kind = 1;  // no placed target
    Play(kCategory8State);
    EXPECT_FALSE(task->AdjustComponent2(2, true));
    target.kind = 0;
}

// The facing cone of a placed target: no target or a point behind the target's anchor never
// blocks; otherwise the point must lie within the cone about the owner's forward axis, wider
// for targets of kind 0 and 2 than for others.
TEST_F(ItemUseTaskTest, ThePointMustLieInTheTargetsConeInFrontOfItsAnchor) {
    TargetOwner owner;
    target.owner = owner.GetHandle();
    target.anchorOffset = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    const auto angled = [](float degrees) {
        const float r = degrees * 3.14159265f / 180.0f;
        return Vec4{5.0f * std::sin(r), 0.0f, 5.0f * std::cos(r), 1.0f};
    };
    EXPECT_TRUE(Task12C1::IsPointInTargetCone(character, nullptr, false, angled(90.0f), nullptr));
    const struct Case {
        uint8_t kind;
        float degrees;
        bool inside;
    } cases[] = {
        {0, 0.0f, true},   {0, 50.0f, true}, {0, 70.0f, false}, {2, 50.0f, true},
        {1, 50.0f, false}, {1, 40.0f, true}, {0, 180.0f, true},  // behind the anchor
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int{k.kind} << " at " << k.degrees);
        target.kind = k.kind;
        Vec4 aim{1.0f, 1.0f, 1.0f, 1.0f};
        EXPECT_EQ(Task12C1::IsPointInTargetCone(character, &target, false, angled(k.degrees), &aim),
                  k.inside);
        EXPECT_EQ(aim.x, character->transform.position.x) << "the character's own place aims";
    }
    target = EngineObject{};
}

// The end takes back the controller the task holds in slot 2.
TEST_F(ItemUseTaskTest, TheEndResetsTheControllerInSlotTwo) {
    AddLinkComponent();
    ASSERT_NE(Start(), nullptr);
    ControllerRequest face;
    face.type = kFaceController;
    ControllerSlots::ActivateInBothBanks(character->controllerSlots, 2, face, 1.0f);
    ASSERT_EQ(character->controllerSlots->bankA[2].type, kFaceController);
    TaskControllerBase::Clear(character->taskController);
    EXPECT_NE(character->controllerSlots->bankA[2].type, kFaceController);
}

// A linked object with a part in use holds the engagement, even of a character that sees its
// record; the item can still be used, so a character that should pause pauses.
TEST_F(ItemUseTaskTest, ALinkedObjectWithAPartInUseHoldsTheEngagementAndThePauseComes) {
    AddLinkComponent();
    MakeReadyToEngage();
    target.useFlags = 0x10;  // no facing cone
    record.distance = 2.0f;
    InteractiveEntity object{};
    InteractiveEntity::Register(&object);
    ObjectId::Make(&object);
    link->linkedObjectId = object.id;
    Task12C1* task = Start();
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(task->CanEngage());
    object.use.partsActive[1] = 1;
    EXPECT_FALSE(task->CanEngage());
    EXPECT_TRUE(task->CanUseItemNow());
    bool paused = false;
    for (int32_t i = 0; i < 4 && !paused; ++i) {
        Tick();
        paused = task->IsInState(&Task12C1::kPauseState);
    }
    EXPECT_TRUE(paused) << "the use alone is no decision";
    TaskControllerBase::Clear(character->taskController);
    link->linkedObjectId = ObjectId::kNone;
    InteractiveEntity::Forget(&object);
    ObjectId::Forget(&object);
}

// Entering the deciding state, a calm character whose runner asks for it draws its next use
// and pause from the two deciding ranges; otherwise the times stay those the exit scheduled.
TEST_F(ItemUseTaskTest, ACalmCharacterAskedByItsRunnerDrawsItsDecidingTimes) {
    AddLinkComponent();
    ItemUseSettings::Get()->firstUseDelay = ValueSource{5.0f, 5.0f};
    ItemUseSettings::Get()->decideRangeA = ValueSource{2.0f, 2.0f};
    ItemUseSettings::Get()->decideRangeB = ValueSource{1.0f, 1.0f};
    character->spawnBytes[0] = 0x02;  // calm
    Task12C1* task = Start();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->nextUseTime, clock.now + 5 * kUnit);
    task->runnerExtraWord = 1;
    Enter(task, &Task12C1::kDecideState);
    EXPECT_EQ(task->nextUseTime, clock.now + 2 * kUnit);
    EXPECT_EQ(task->pauseTime, clock.now + 3 * kUnit);
    task->runnerExtraWord = 0;
    Enter(task, &Task12C1::kDecideState);
    EXPECT_EQ(task->nextUseTime, clock.now + 5 * kUnit);
}

// A calm character that may engage while using waits a short while before it decides again.
TEST_F(ItemUseTaskTest, ACalmUserWaitsAShortWhileBeforeDecidingAgain) {
    AddLinkComponent();
    MakeReadyToEngage();
    record.distance = 2.0f;
    Play(kCategory3State);
    character->spawnBytes[0] = 0x02;
    Task12C1* task = Start();
    ASSERT_NE(task, nullptr);
    Enter(task, &Task12C1::kUseState);
    Tick(kUnit / 16);
    Tick(kUnit / 16);
    EXPECT_TRUE(task->IsUsing());
    EXPECT_EQ(task->runner.GetPendingSwitch(), nullptr);
}

// Using acts only at the object: while unlinked (0) or leaving (7) a calm user asks nothing of
// its locomotion.
TEST_F(ItemUseTaskTest, ACalmUserHintsItsLocomotionOnlyAtTheObject) {
    AddLinkComponent();
    character->spawnBytes[0] = 0x02;
    for (const uint64_t state : {uint64_t{0}, kCategory7State, kCategory3State}) {
        SCOPED_TRACE(testing::Message() << std::hex << state);
        character->locomotionHints = 0;
        Play(state);
        Task12C1* task = Start();
        ASSERT_NE(task, nullptr);
        Enter(task, &Task12C1::kUseState);
        Step(task, kUnit / 16);
        EXPECT_EQ((character->locomotionHints & 0x10) != 0, state == kCategory3State);
        TaskControllerBase::Clear(character->taskController);
    }
}

}  // namespace
