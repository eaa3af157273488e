#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "components/character_component2.h"
#include "engine/actors/held_item.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "tasks/link_tasks.h"
#include "tasks/task12c1.h"
#include "tasks/task8888.h"
#include "tasks/task_controller.h"

namespace {

constexpr GameTime kUnit = GameTime{1} << 32;
// Graph-B states whose link category is 3 (at the object, no pose refresh) and 12 (equipping).
constexpr uint64_t kCategory3State = 0x9fa0fb20cb78876d;
constexpr uint64_t kCategory12State = 0xe70c7c0ff6b2159e;
constexpr uint64_t kOtherResult = 0x1234;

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
    } cases[] = {
        {"plain", 0, 0, true, &Task12C1::kDecideState, 0},
        {"plain with an item to equip", 0, 0x5150, true, &Task12C1::kDecideState, 0},
        {"use first with an item to equip", 1, 0x5150, true, &Task12C1::kDecideState, 0x5150},
        {"use first, ready to engage", 1, 0, true, &Task12C1::kUseState, 0},
        {"use first, not ready", 1, 0, false, &Task12C1::kDecideState, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        character->item = nullptr;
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
    ASSERT_TRUE(MemberHandleSet::Add(&coordinator.members, character->GetHandle()));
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

}  // namespace
