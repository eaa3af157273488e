#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "character/class/action_driver.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/action_record.h"
#include "character/core/aim_helper_entity.h"
#include "engine/actors/held_item.h"
#include "engine/render/camera.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "gameplay/handle_record.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/event_tracker.h"
#include "knowledge/events/event_post.h"
#include "navigation/inventory.h"
#include "tasks/controller_slots.h"
#include "tasks/task8888.h"
#include "tasks/task_controller.h"

namespace {

constexpr GameTime kUnit = GameTime{1} << 32;
constexpr uint64_t kWaitingItem = 0x9e453deafdfdb6c8;

// A parent that runs the task of its record as its sub-task, so a test can read the
// sub-task's ending after it happened.
class Parent : public TaskNode {
public:
    static constexpr uint64_t kTypeId = 0x7a54000000000001;
    explicit Parent(const Task8888Params* record) {
        TaskNode::Construct(this, kTypeId);
        if (record != nullptr) params = *record;
    }
    void OnStart() override {
        TaskNode::OnStart();
        TaskNode::PushSubTask(this, Task8888::kTypeId, &params);
    }
    Task8888Params params;
};
TaskTypeDescriptor g_parent{};
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_parent, "Parent8888", Parent::kTypeId,
                               CreateTaskNode<Parent, Task8888Params>, sizeof(Parent), sizeof(Task8888Params),
                               kTaskNodeTypeId);
    return true;
}();

// The item-use status the character reports: 14 without an item definition, else the test's.
int32_t g_status = 8;

class HeldCharacter : public Character {
public:
    void* GetHeldItem() const override { return item; }
    int32_t ComputeItemUseStatus(bool) const override {
        return item != nullptr && item->definition != nullptr ? g_status : 14;
    }
    // Engaged and idle, so its aim settles once the settle time has passed.
    bool IsEngaged() const override { return true; }
    bool IsIdle() const override { return true; }
    void* GetCurrentTarget() const override { return target; }
    WorldEntity* GetFallbackTrackedEntity() const override { return fallback; }
    void* GetActionRecord() const override { return actionRecord; }
    float ScoreSubject(const WorldEntity*, const void*, int32_t) const override { return score; }
    bool TestBlockingState() const override { return blockingState; }
    bool IsReadyToAct() const override { return readyToAct; }
    bool IsActionBlocked() const override { return actionBlocked; }
    const int64_t* GetActivityStamp(int64_t* out) const override { return &(*out = activityStampOverride); }
    HeldItem* item = nullptr;
    int64_t activityStampOverride = 0;
    EngineObject* target = nullptr;
    WorldEntity* fallback = nullptr;
    void* actionRecord = nullptr;
    float score = 1.0f;
    bool blockingState = false;
    bool actionBlocked = false;
    bool readyToAct = true;
};

// A record seen just now, whenever it is asked, about the subject it is given.
class FreshRecord : public KnowledgeEntryBase {
public:
    bool WithinTime(int32_t, GameTime) const override { return fresh; }
    WorldEntity* GetSubjectEntity() const override { return subject; }
    bool StateTestA() const override { return testA; }
    bool StateTestC() const override { return testC; }
    bool WantsScore() const override { return wantsScore; }
    GameTime* TimeSince(GameTime* out) const override { return &(*out = age); }
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        HandleAndTransform::Init(out);
        out->transform.position = subject != nullptr ? subject->transform.position : Vec4{};
        return out;
    }
    bool fresh = true;
    bool testA = true;
    bool testC = true;
    bool wantsScore = false;
    GameTime age = 0;
    WorldEntity* subject = nullptr;
};

// A subject whose own action is blocked while the test says so.
class BlockedSubject : public HeldCharacter {
public:
    bool IsActionBlocked() const override { return blocked; }
    bool blocked = false;
};

class OneRecordKnowledge : public ActorKnowledge {
public:
    OneRecordKnowledge() : ActorKnowledge(kSingleEntryProfile) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return record; }
    KnowledgeEntryBase* record = nullptr;
};

class ItemActionTaskTest : public ::testing::Test {
public:
    void SetUp() override {
        character = new HeldCharacter;
        clock.now = 10000 * kUnit;
        character->clock = &clock;
        character->activeModuleIndex = 5;
        item.definition = &definition;
        character->item = &item;
        character->handleRecord = &trigger;
        // It knows what it acts on and may act on its primary record.
        character->statusFlags[3] |= 0x20;
        character->knowledge = new OneRecordKnowledge;
        character->knowledge->Flags |= ActorKnowledge::kFlagA;
        Task8888Params::Init(&params);
    }
    void TearDown() override { delete character; }

    Task8888* Start() {
        EXPECT_TRUE(
            TaskControllerBase::Push(character->taskController, 1, Parent::kTypeId, &params, sizeof(params)));
        TaskNode* parent = TaskControllerBase::GetCurrentState(character->taskController);
        return parent != nullptr ? static_cast<Task8888*>(parent->subTask) : nullptr;
    }
    void Tick(GameTime advance = kUnit) {
        clock.now += advance;
        TaskControllerBase::Update(character->taskController);
    }
    // A record that is fresh now, through a knowledge object of the character.
    void GiveFreshRecord() {
        auto* knowledge = new OneRecordKnowledge;
        knowledge->record = &record;
        knowledge->Flags |= ActorKnowledge::kFlagA;
        delete character->knowledge;
        character->knowledge = knowledge;
    }
    // A fresh record of `subject`, made at `age`, known without the knowledge flag, while the
    // subject's item names the character as its user.
    void KnowSubjectUsingOurItem(BlockedSubject* subject, HeldItem* item, GameTime age) {
        GiveFreshRecord();
        character->knowledge->Flags = 0;
        record.subject = subject;
        record.age = age;
        subject->item = item;
        item->user = character->GetHandle();
    }
    // A post keyed for a recent action, a record made 100 units in, and the character's last
    // action `actedAgo` before now.
    void KeyPostActedAgo(EventPost* post, CharacterComponentTable* table, GameTime actedAgo) {
        post->engineKey = kRecentActionKey;
        character->registryEntry = post;
        GiveFreshRecord();
        record.age = 100 * kUnit;
        table->actionStamp = clock.now - actedAgo;
        character->componentTable = table;
    }
    // A fresh record of `subject` that wants a score, with the character's score at `score`.
    void WantScore(BlockedSubject* subject, ActionRecord* action, float score) {
        GiveFreshRecord();
        record.subject = subject;
        record.wantsScore = true;
        character->actionRecord = action;
        character->score = score;
    }
    // The fixture's character as SetUp leaves it, for the next case of a table.
    void Reset(Task8888* task) {
        character->activeModuleIndex = 5;
        character->control.flagPair = 256;
        character->control.aimOverride.overrideActive = 0;
        character->control.aimOverride.repeatMode = 0;
        character->handleRecord = &trigger;
        character->linkedEntity.Clear();
        character->lastActionStamp = NeverStamp;
        character->actionStamp = NeverStamp;
        character->currentItemId = 0;
        character->itemStamp = NeverStamp;
        item.definition = &definition;
        Task8888::SetEnabled(task, true);
    }
    // A linked entity keeps the task from finishing and makes the action timed out.
    void Link() { character->linkedEntity = other.GetHandle(); }

    EntityClock clock{};
    HeldItemDefinition definition{};
    HeldItem item{};
    HandleRecord trigger;
    FreshRecord record;
    WorldEntity other;
    HeldCharacter* character = nullptr;
    Task8888Params params;
};

TEST_F(ItemActionTaskTest, DefaultsKeepTheHighFlagBitsAndPutTheControllerInSlot3UntilTheEnd) {
    Task8888Params custom;
    custom.flags = 0xff;
    Task8888Params::Init(&custom);
    EXPECT_EQ(custom.flags, 0xe0 | Task8888Params::kHoldTrigger | Task8888Params::kEnabled);
    EXPECT_EQ(custom.request.type, Task8888Params::kDefaultController);
    EXPECT_EQ(custom.request.hasParams, 0);

    Task8888* task = Start();
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(task, StateTask::StaticType()));
    EXPECT_EQ(character->controllerSlots->bankA[3].type, Task8888Params::kDefaultController);
    EXPECT_EQ(character->controllerSlots->bankB[3].type, Task8888Params::kDefaultController);
    EXPECT_EQ(task->lastEventTime, NeverStamp);
    EXPECT_EQ(task->startTime, clock.now);

    trigger.active = 1;
    TaskControllerBase::Clear(character->taskController);
    EXPECT_EQ(character->controllerSlots->bankA[3].type, kDefaultControllerType);
    EXPECT_EQ(character->controllerSlots->bankB[3].type, kDefaultControllerType);
    EXPECT_EQ(trigger.active, 0);
}

TEST_F(ItemActionTaskTest, BlockReasonsComeInOrderAndByStatus) {
    Task8888* task = Start();
    ASSERT_NE(task, nullptr);
    struct Case {
        const char* name;
        int32_t status;
        void (*prepare)(ItemActionTaskTest*, Task8888*);
        uint64_t reason;
    };
    const Case cases[] = {
        {"status 0", 0, nullptr, kBlockedOtherStatus},
        {"status 1", 1, nullptr, 0x9ebb325da5e2b006},
        {"status 8", 8, nullptr, 0xd52b70556c7879a5},
        {"status 12", 12, nullptr, 0x6dbc68025e1319fe},
        {"status 13", 13, nullptr, kBlockedOtherStatus},
        {"no item", 14, nullptr, kBlockedOtherStatus},
        {"status 4, acted just now", 4,
         [](ItemActionTaskTest* t, Task8888*) { t->character->actionStamp = t->clock.now; },
         kBlockedNotTimedOut},
        {"status 4, linked", 4, [](ItemActionTaskTest* t, Task8888*) { t->Link(); }, 0},
        {"status 4, never acted", 4, nullptr, 0},
        {"disabled before the status", 1,
         [](ItemActionTaskTest*, Task8888* n) { Task8888::SetEnabled(n, false); }, kBlockedDisabled},
        {"the waiting item became current just now", 1,
         [](ItemActionTaskTest* t, Task8888*) {
             t->character->currentItemId = kWaitingItem;
             t->character->itemStamp = t->clock.now - 449 * kUnit;
         },
         kBlockedItemSettling},
        {"the waiting item settled", 1,
         [](ItemActionTaskTest* t, Task8888*) {
             t->character->currentItemId = kWaitingItem;
             t->character->itemStamp = t->clock.now - 450 * kUnit;
         },
         0x9ebb325da5e2b006},
        {"another item just now", 1,
         [](ItemActionTaskTest* t, Task8888*) {
             t->character->currentItemId = 7;
             t->character->itemStamp = t->clock.now;
         },
         0x9ebb325da5e2b006},
        {"no trigger", 1, [](ItemActionTaskTest* t, Task8888*) { t->character->handleRecord = nullptr; },
         kBlockedNoTrigger},
        {"not ready to act", 1, [](ItemActionTaskTest* t, Task8888*) { t->character->readyToAct = false; },
         kBlockedNotReady},
        {"default module, no requests", 1,
         [](ItemActionTaskTest* t, Task8888*) {
             t->character->activeModuleIndex = 0;
             t->character->control.flagPair = 0;
         },
         kBlockedNoModule},
        {"aim flag in mode 1 before all", 1,
         [](ItemActionTaskTest* t, Task8888* n) {
             Task8888::SetEnabled(n, false);
             t->character->control.aimOverride.overrideActive = 1;
             t->character->control.aimOverride.repeatMode = 1;
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset(task);
        character->readyToAct = true;
        if (c.prepare != nullptr) c.prepare(this, task);
        g_status = c.status;
        if (c.status == 14) item.definition = nullptr;
        EXPECT_EQ(task->GetBlockReason(character, Character::GetItemUseStatus(character, false)), c.reason);
    }
    // Past the timing tests the primary record must pass its own tests, and a character
    // subject must be free to be acted on; the aim flag answers before the record is asked.
    auto subject = std::make_unique<BlockedSubject>();
    record.subject = subject.get();
    GiveFreshRecord();
    struct RecordCase {
        bool testA;
        bool testC;
        bool blocked;
        uint8_t aimFlag;
        uint64_t reason;
    };
    const RecordCase recordCases[] = {
        {true, true, false, 0, 0},
        {false, true, false, 0, kBlockedNoRecord},
        {true, false, false, 0, kBlockedRecordUnconfirmed},
        {true, true, true, 0, kBlockedSubjectActionBlocked},
        {false, false, true, 1, 0},
    };
    for (const RecordCase& c : recordCases) {
        SCOPED_TRACE(testing::Message() << c.testA << c.testC << c.blocked << int(c.aimFlag));
        Reset(task);
        g_status = 4;
        record.testA = c.testA;
        record.testC = c.testC;
        subject->blocked = c.blocked;
        character->control.aimOverride.overrideActive = c.aimFlag;
        EXPECT_EQ(task->GetBlockReason(character, Character::GetItemUseStatus(character, false)), c.reason);
    }
    record.subject = nullptr;
}

TEST_F(ItemActionTaskTest, ACycleFinishesOnceNothingBlocksButNeverWhileContinuous) {
    g_status = 4;
    params.flags |= Task8888Params::kActAtOnce;
    Task8888* task = Start();
    ASSERT_NE(task, nullptr);
    Tick();
    EXPECT_EQ(TaskNode::GetStatus(task), kTaskFinished);
    EXPECT_EQ(task->resultId, kItemActionDone);

    // Disabled: the reason stands and the trigger never starts.
    params.flags = static_cast<uint8_t>(params.flags & ~Task8888Params::kEnabled);
    task = Start();
    Tick();
    Tick();
    EXPECT_EQ(task->lastReason, kBlockedDisabled);
    EXPECT_EQ(TaskNode::GetStatus(task), kTaskRunning);
    EXPECT_EQ(trigger.starts, 0u);

    // Continuous: it keeps running and starts the trigger whatever blocks it.
    params.flags |= Task8888Params::kContinuous;
    g_status = 0;
    task = Start();
    Tick();
    EXPECT_EQ(TaskNode::GetStatus(task), kTaskRunning);
    EXPECT_EQ(task->lastReason, kBlockedDisabled);
    EXPECT_EQ(trigger.starts, 1u);
    EXPECT_EQ(trigger.keep, 0);
}

TEST_F(ItemActionTaskTest, OutOfViewEventsComeAtLeast6000UnitsApartAndTheMessageBringsTheNextForward) {
    // Acting through a linked entity keeps the task busy, so the out-of-view rule runs.
    Link();
    params.flags |= Task8888Params::kActAtOnce;
    GiveFreshRecord();
    EventPost post;
    post.stamp = 0;
    post.clock = &clock;
    character->registryEntry = &post;
    Task8888* task = Start();
    ASSERT_NE(task, nullptr);

    Tick(1000 * kUnit);  // only 1000 units since the start: no event yet
    EXPECT_EQ(task->lastEventTime, NeverStamp);
    Tick(600 * kUnit);
    const GameTime first = clock.now;
    EXPECT_EQ(task->lastEventTime, first);

    Tick(6000 * kUnit);  // exactly 6000 units later: not yet
    EXPECT_EQ(task->lastEventTime, first);
    Tick(1);
    const GameTime second = clock.now;
    EXPECT_EQ(task->lastEventTime, second);

    // The completed event's message moves the next one 900 units earlier.
    TypedValue out;
    TaskNode::SendMessage(task, &out, kEventDoneMessage, TypedValue::MakeKey(kOutOfViewEvent));
    Tick(5100 * kUnit);
    EXPECT_EQ(task->lastEventTime, second - 900 * kUnit);
    Tick(1);
    EXPECT_EQ(task->lastEventTime, clock.now);

    // A character on screen raises nothing.
    Camera* camera = Camera::Get(0);
    *camera = Camera{1, Vec4{0, 0, -10, 1}, Vec4{0, 0, 1, 0}, 0.5f, 100.0f};
    const GameTime third = clock.now;
    Tick(7000 * kUnit);
    EXPECT_EQ(task->lastEventTime, third);
    *camera = Camera{};
}

TEST_F(ItemActionTaskTest, TheEventDoneMessageShortensTheWaitOnlyForItsEvent) {
    Task8888* task = Start();
    ASSERT_NE(task, nullptr);
    task->lastEventTime = 5000 * kUnit;
    TypedValue out;
    TaskNode::SendMessage(task, &out, kEventDoneMessage, TypedValue::MakeKey(0x1234));
    EXPECT_EQ(task->lastEventTime, 5000 * kUnit);
    TaskNode::SendMessage(task, &out, kEventDoneMessage, TypedValue::MakeKey(kOutOfViewEvent));
    EXPECT_EQ(task->lastEventTime, 4100 * kUnit);
    TaskNode::SendMessage(task, &out, kEventDoneMessage);
    EXPECT_EQ(task->lastEventTime, 4100 * kUnit);
}

// The gate: the rules without the mode flag, then what the mode flag changes: a narrower
// facing limit unless an item is ready, the subject's direction only for a hosted character,
// and a longer wait for a record whose position is still recent.
TEST_F(ItemActionTaskTest, TheGateFollowsItsRulesWithAndWithoutTheModeFlag) {
    Task8888* task = Start();
    ASSERT_NE(task, nullptr);
    EventTracker tracker;
    InventoryItem* ready = nullptr;
    struct Case {
        const char* name;
        bool mode;
        bool record;
        float viewDegrees;     // the view direction turned off the facing, about y
        float subjectDegrees;  // where the record's subject stands, about y
        bool hosted;
        bool readyItem;
        bool result;
    };
    const Case cases[] = {
        {"no record", false, false, 0, 0, false, false, false},
        {"a fresh record", false, true, 0, 0, false, false, true},
        {"the subject behind", false, true, 0, 180, false, false, false},
        {"the view aside", false, true, 100, 0, false, false, false},
        {"a ready item without a record", false, false, 100, 0, false, true, true},
        {"mode: view 45 degrees off", true, true, 45, 0, false, false, true},
        {"mode: view 70 degrees off", true, true, 70, 0, false, false, false},
        {"mode: view 70 degrees off, an item ready", true, true, 70, 0, false, true, true},
        {"mode: the subject behind is not asked", true, true, 0, 180, false, false, true},
        {"mode, hosted: the subject behind", true, true, 0, 180, true, false, false},
        {"mode, hosted: the view is not asked", true, true, 100, 0, true, false, true},
        {"mode: a ready item needs a record", true, false, 0, 0, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        character->modeFlag = c.mode ? 1 : 0;
        const float view = c.viewDegrees * 3.14159265f / 180.0f;
        character->viewDirection = Vec4{std::sin(view), 0.0f, std::cos(view), 0.0f};
        const float at = c.subjectDegrees * 3.14159265f / 180.0f;
        other.transform.position = Vec4{10.0f * std::sin(at), 0.0f, 10.0f * std::cos(at), 1.0f};
        record.subject = &other;
        if (c.record) {
            GiveFreshRecord();
        } else {
            delete character->knowledge;
            character->knowledge = nullptr;
        }
        character->hostHandle = c.hosted ? other.GetHandle() : EntityHandle{};
        if (c.readyItem && character->inventory == nullptr) {
            character->inventory = new Inventory;
            ready = new InventoryItem(3);
            Inventory::AddItem(character->inventory, ready);
        }
        if (ready != nullptr) ready->state = c.readyItem ? 8 : 0;
        EXPECT_EQ(task->IsActionAllowed(character), c.result);
    }

    // A stale record passes only under the mode flag, while its position is recent: never
    // here, as the record has none.
    character->modeFlag = 0;
    character->viewDirection = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    other.transform.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
    ready->state = 0;
    GiveFreshRecord();
    record.fresh = false;
    EXPECT_FALSE(task->IsActionAllowed(character));
    character->modeFlag = 1;
    EXPECT_FALSE(task->IsActionAllowed(character));
    character->stateRecord.set = 1;
    character->stateRecord.level = 0;
    EXPECT_TRUE(task->IsActionAllowed(character)) << "in the ready state, with no item ready";
    character->stateRecord.set = 0;
    record.fresh = true;
    EXPECT_TRUE(task->IsActionAllowed(character));

    // An event tracker asks whether the character is eligible: with no actor to follow it is
    // not; acting at once comes first.
    character->eventTracker = &tracker;
    EXPECT_FALSE(task->IsActionAllowed(character));
    task->params.flags |= Task8888Params::kActAtOnce;
    EXPECT_TRUE(task->IsActionAllowed(character));
    character->eventTracker = nullptr;
    character->hostHandle = EntityHandle{};
    character->modeFlag = 0;
}

// Under the mode flag an active aim helper near the character turns its facing toward the
// helper's aim, so a view too far off the body passes; far away, or inactive, it does not.
TEST_F(ItemActionTaskTest, ANearAimHelperTurnsTheFacingOfTheModeGate) {
    Task8888* task = Start();
    ASSERT_NE(task, nullptr);
    character->modeFlag = 1;
    const float view = 70.0f * 3.14159265f / 180.0f;
    character->viewDirection = Vec4{std::sin(view), 0.0f, std::cos(view), 0.0f};
    other.transform.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
    record.subject = &other;
    GiveFreshRecord();
    ASSERT_FALSE(task->IsActionAllowed(character)) << "70 degrees off the body is too far";

    character->aimHelper = AimHelperEntity::Create();
    ASSERT_NE(character->aimHelper, nullptr);
    const float half = view / 2.0f;
    character->aimHelper->transform.rotation = Quat{0.0f, std::sin(half), 0.0f, std::cos(half)};
    struct Case {
        float distance;
        uint8_t active;
        bool result;
    };
    // Within 2 the facing turns half way (35 degrees off the view); at 5 an eighth of the way,
    // still more than 60 degrees off; from 6 on not at all.
    const Case cases[] = {{1.0f, 1, true}, {1.0f, 0, false}, {5.0f, 1, false}, {8.0f, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        character->aimHelper->active = c.active;
        character->aimHelper->transform.position = Vec4{c.distance, 0.0f, 0.0f, 1.0f};
        EXPECT_EQ(task->IsActionAllowed(character), c.result);
    }
    character->modeFlag = 0;
}

// A character with nothing in hand and nothing linked takes its first inventory item at the
// start; the waiting item then holds the action off for 450 units.
TEST_F(ItemActionTaskTest, TheStartEquipsAnEmptyHandedCharacter) {
    character->inventory = new Inventory;
    Inventory::AddItem(character->inventory, new InventoryItem(kWaitingItem));
    Link();
    ASSERT_NE(Start(), nullptr);
    EXPECT_EQ(character->currentItemId, 0u) << "a held item and a linked entity keep the hand";
    character->linkedEntity.Clear();
    character->item = nullptr;
    Task8888* task = Start();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(character->currentItemId, kWaitingItem);
    EXPECT_EQ(character->itemStamp, clock.now);
    Tick();
    EXPECT_EQ(task->lastReason, kBlockedItemSettling);
    Tick(450 * kUnit);
    EXPECT_EQ(task->lastReason, kBlockedOtherStatus) << "no held item: status 14";
}

// The mode flag keeps the hand only of a character in a ready containing object, and no
// object contains a character here.
TEST_F(ItemActionTaskTest, UnderTheModeFlagTheStartStillEquipsAnEmptyHandedCharacter) {
    character->inventory = new Inventory;
    Inventory::AddItem(character->inventory, new InventoryItem(kWaitingItem));
    character->item = nullptr;
    character->modeFlag = 1;
    ASSERT_NE(Start(), nullptr);
    EXPECT_EQ(character->currentItemId, kWaitingItem);
}

// A trigger that can be used now (and is not held) takes no new start: the character's
// action request is dropped instead.
TEST_F(ItemActionTaskTest, AnAvailableTriggerDropsTheActionRequest) {
    trigger.handle = other.GetHandle();
    trigger.targetActive = 1;
    character->actionRequest = 5;
    ASSERT_NE(Start(), nullptr);
    Tick();
    EXPECT_EQ(character->actionRequest, 0);
    EXPECT_EQ(trigger.starts, 0u);
}

TEST_F(ItemActionTaskTest, TheTablesStateAndBlockingObjectsBlockAfterTheItemAndBeforeReadiness) {
    Task8888* task = Start();
    ASSERT_NE(task, nullptr);
    auto* table = CharacterComponentTable::Create();
    ASSERT_NE(table, nullptr);
    character->componentTable = table;
    ActionStateObject state;
    ActionBlockingObject blocking;
    g_status = 1;
    const auto reason = [&] {
        return task->GetBlockReason(character, Character::GetItemUseStatus(character, false));
    };
    EXPECT_EQ(reason(), 0x9ebb325da5e2b006u) << "a table without the objects blocks nothing";
    table->actionState = &state;
    table->actionBlocking = &blocking;
    EXPECT_EQ(reason(), 0x9ebb325da5e2b006u);
    blocking.blocked = 1;
    EXPECT_EQ(reason(), kBlockedByTable);
    state.ready = 0;
    EXPECT_EQ(reason(), kBlockedStateNotReady) << "the state object is asked first";
    character->itemStamp = clock.now;
    character->currentItemId = kWaitingItem;
    EXPECT_EQ(reason(), kBlockedItemSettling) << "a settling item comes before the table";
    table->actionState = nullptr;
    table->actionBlocking = nullptr;
}

TEST_F(ItemActionTaskTest, ACharacterBusyWithItsTargetEquipsNothing) {
    character->inventory = new Inventory;
    Inventory::AddItem(character->inventory, new InventoryItem(kWaitingItem));
    character->item = nullptr;
    EngineObject target{};
    character->target = &target;
    target.stateWord = 1;
    Link();  // keeps the start from equipping
    ASSERT_NE(Start(), nullptr);
    character->linkedEntity.Clear();
    Tick();
    EXPECT_EQ(character->currentItemId, 0u) << "a target in mode 1 keeps the hand empty";
    target.stateWord = 2;
    Tick();
    EXPECT_EQ(character->currentItemId, kWaitingItem);
}

// The distinguished character for one test; none again afterwards.
struct PlayerScope {
    explicit PlayerScope(WorldEntity* player) { SetPlayerCharacter(player); }
    ~PlayerScope() { SetPlayerCharacter(nullptr); }
};

// With the mode flag and a module active, what the subject and the distinguished character do
// block before the item's status: items used by the other, a link, standing close, standing in
// the line of the action on screen.
TEST_F(ItemActionTaskTest, TheSubjectAndTheDistinguishedCharacterBlockUnderTheModeFlag) {
    Task8888* task = Start();
    ASSERT_NE(task, nullptr);
    auto subject = std::make_unique<BlockedSubject>();
    auto player = std::make_unique<HeldCharacter>();
    const PlayerScope scope(player.get());
    record.subject = subject.get();
    GiveFreshRecord();
    HeldItem subjectItem{};
    HeldItem playerItem{};
    ItemCategoryRecord kind20{20};
    HeldItemDefinition kind20Definition{};
    kind20Definition.categoryRecord = &kind20;
    g_status = 1;
    const uint64_t nothing = 0x9ebb325da5e2b006;
    struct Case {
        const char* name;
        void (*prepare)(HeldCharacter* subject, HeldCharacter* player, HeldItem* subjectItem,
                        HeldItem* playerItem, const HeldItemDefinition* kind20);
        float playerZ;  // the subject stands at z = 10
        uint64_t reason;
    };
    const Case cases[] = {
        {"nothing in the way", nullptr, 20.0f, nothing},
        {"the subject's item names P",
         [](HeldCharacter* t, HeldCharacter* p, HeldItem* ti, HeldItem*, const HeldItemDefinition*) {
             t->item = ti;
             ti->secondUser = p->GetHandle();
         },
         20.0f, kBlockedSubjectUsesPlayerItem},
        {"... but the item is in use",
         [](HeldCharacter* t, HeldCharacter* p, HeldItem* ti, HeldItem*, const HeldItemDefinition*) {
             t->item = ti;
             ti->user = p->GetHandle();
             ti->stateWord = HeldItem::kInUseState;
         },
         20.0f, nothing},
        {"... but its owner record blocks",
         [](HeldCharacter* t, HeldCharacter* p, HeldItem* ti, HeldItem*, const HeldItemDefinition*) {
             t->item = ti;
             ti->user = p->GetHandle();
             ti->ownerRecordFlags = HeldItem::kBlockingOwnerFlag;
         },
         20.0f, nothing},
        {"... but it is of kind 20",
         [](HeldCharacter* t, HeldCharacter* p, HeldItem* ti, HeldItem*, const HeldItemDefinition* d) {
             t->item = ti;
             ti->user = p->GetHandle();
             ti->definition = d;
         },
         20.0f, nothing},
        {"P is linked to the subject",
         [](HeldCharacter* t, HeldCharacter* p, HeldItem*, HeldItem*, const HeldItemDefinition*) {
             p->linkedEntity = t->GetHandle();
         },
         20.0f, kBlockedPlayerLinkedToSubject},
        {"P's item names the subject",
         [](HeldCharacter* t, HeldCharacter* p, HeldItem*, HeldItem* pi, const HeldItemDefinition*) {
             p->item = pi;
             pi->user = t->GetHandle();
         },
         20.0f, kBlockedPlayerUsesSubject},
        {"P within 4 of the record", nullptr, 13.9f, kBlockedPlayerTooNear},
        {"P 4 from the record", nullptr, 14.0f, nothing},
        {"the subject busy first",
         [](HeldCharacter* t, HeldCharacter*, HeldItem*, HeldItem*, const HeldItemDefinition*) {
             Character::BusyFlags(t) |= Character::kBusy;
         },
         10.5f, kBlockedSubjectBusy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset(task);
        character->modeFlag = 1;
        subject->transform.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
        player->transform.position = Vec4{0.0f, 0.0f, c.playerZ, 1.0f};
        subject->item = nullptr;
        Character::BusyFlags(subject.get()) = 0;
        player->item = nullptr;
        player->linkedEntity.Clear();
        subjectItem = HeldItem{};
        playerItem = HeldItem{};
        if (c.prepare != nullptr)
            c.prepare(subject.get(), player.get(), &subjectItem, &playerItem, &kind20Definition);
        EXPECT_EQ(task->GetBlockReason(character, Character::GetItemUseStatus(character, false)), c.reason);
    }

    // On screen the near limit grows to 6 unless P uses its item; P far behind the subject in
    // the camera's line blocks the action; off the line it does not.
    Camera* camera = Camera::Get(0);
    *camera = Camera{1, Vec4{0, 0, -10, 1}, Vec4{0, 0, 1, 0}, 0.5f, 1000.0f};
    struct ScreenCase {
        Vec4 player;
        bool playerUsesItem;
        uint64_t reason;
    };
    const ScreenCase screenCases[] = {
        {Vec4{4.0f, 0.0f, 10.0f, 1.0f}, false, kBlockedPlayerTooNear},
        {Vec4{4.0f, 0.0f, 10.0f, 1.0f}, true, nothing},
        {Vec4{0.0f, 0.0f, 40.0f, 1.0f}, false, kBlockedPlayerInLine},
        {Vec4{30.0f, 0.0f, 40.0f, 1.0f}, false, nothing},
    };
    for (const ScreenCase& c : screenCases) {
        SCOPED_TRACE(testing::Message() << c.player.x << "," << c.player.z << " " << c.playerUsesItem);
        Reset(task);
        character->modeFlag = 1;
        Character::BusyFlags(subject.get()) = 0;
        subject->item = nullptr;
        player->linkedEntity.Clear();
        player->transform.position = c.player;
        playerItem = HeldItem{};
        playerItem.stateWord = c.playerUsesItem ? HeldItem::kInUseState : 0;
        player->item = &playerItem;
        EXPECT_EQ(task->GetBlockReason(character, Character::GetItemUseStatus(character, false)), c.reason);
    }

    // A subject near the screen's edge, P 5 from it: a faster P narrows the near test to the
    // wider margin, and faster still clears it.
    subject->transform.position = Vec4{20.8f, 0.0f, 10.0f, 1.0f};
    player->transform.position = Vec4{25.8f, 0.0f, 10.0f, 1.0f};
    player->item = nullptr;
    struct SpeedCase {
        const char* name;
        float subjectX;
        float speed;
        bool tooNear;
    };
    EventTracker tracker;
    const SpeedCase speedCases[] = {
        {"at the edge, slow P", 20.8f, 0.0f, true},
        {"at the edge, P at the narrowing speed", 20.8f, 3.0f, true},
        {"at the edge, faster P", 20.8f, 4.0f, false},
        {"at the edge, fastest P", 20.8f, 7.0f, false},
        {"mid-screen, faster P", 0.0f, 4.0f, true},
        {"mid-screen, P at the clearing speed", 0.0f, 6.0f, true},
        {"mid-screen, fastest P", 0.0f, 7.0f, false},
    };
    for (const SpeedCase& c : speedCases) {
        SCOPED_TRACE(c.name);
        Reset(task);
        character->modeFlag = 1;
        subject->transform.position.x = c.subjectX;
        player->transform.position.x = c.subjectX + 5.0f;
        tracker.playerSpeed = c.speed;
        character->eventTracker = &tracker;
        const uint64_t reason =
            task->GetBlockReason(character, Character::GetItemUseStatus(character, false));
        character->eventTracker = nullptr;
        EXPECT_EQ(reason == kBlockedPlayerTooNear, c.tooNear) << std::hex << reason;
    }
    *camera = Camera{};
    character->modeFlag = 0;
    record.subject = nullptr;
}

// Once the item is ready (status 4): the character must know its subject, a post keyed for a
// recent action needs one, a character that may not act on its record needs a free fallback
// entity, the subject must be worth it and keep its item.
TEST_F(ItemActionTaskTest, AReadyItemStillWaitsForKnowledgeTheFallbackEntityTheScoreAndTheSubjectsItem) {
    Task8888* task = Start();
    ASSERT_NE(task, nullptr);
    auto subject = std::make_unique<BlockedSubject>();
    HeldItem subjectItem{};
    EventPost post;
    post.clock = &clock;
    auto* table = CharacterComponentTable::Create();
    ASSERT_NE(table, nullptr);
    ActionRecord action{};
    CharacterTypeRecord unknowingType;
    unknowingType.typeCode = 25;
    HeldCharacter fallback;
    struct Case {
        const char* name;
        void (*prepare)(ItemActionTaskTest* t, BlockedSubject* subject, HeldItem* item, EventPost* post,
                        CharacterComponentTable* table, ActionRecord* action, CharacterTypeRecord* type,
                        HeldCharacter* fallback);
        uint64_t reason;
    };
    const Case cases[] = {
        {"all in place", nullptr, 0},
        {"no knowledge flag, no record",
         [](ItemActionTaskTest* t, BlockedSubject*, HeldItem*, EventPost*, CharacterComponentTable*,
            ActionRecord*, CharacterTypeRecord*, HeldCharacter*) {
             delete t->character->knowledge;
             t->character->knowledge = new OneRecordKnowledge;
         },
         kBlockedNotKnown},
        {"no knowledge flag, type 25",
         [](ItemActionTaskTest* t, BlockedSubject*, HeldItem*, EventPost*, CharacterComponentTable*,
            ActionRecord*, CharacterTypeRecord* type, HeldCharacter*) {
             delete t->character->knowledge;
             t->character->knowledge = new OneRecordKnowledge;
             t->character->typeRef.typeRecord = type;
         },
         0},
        {"no knowledge flag, the subject's item names the character",
         [](ItemActionTaskTest* t, BlockedSubject* s, HeldItem* item, EventPost*, CharacterComponentTable*,
            ActionRecord*, CharacterTypeRecord*, HeldCharacter*) {
             t->KnowSubjectUsingOurItem(s, item, t->clock.now);  // as old as the character's stamp (0) is far
         },
         0},
        {"... with a record younger than the stamp",
         [](ItemActionTaskTest* t, BlockedSubject* s, HeldItem* item, EventPost*, CharacterComponentTable*,
            ActionRecord*, CharacterTypeRecord*,
            HeldCharacter*) { t->KnowSubjectUsingOurItem(s, item, t->clock.now - 1); },
         kBlockedNotKnown},
        {"a keyed post without a record",
         [](ItemActionTaskTest* t, BlockedSubject*, HeldItem*, EventPost* post, CharacterComponentTable*,
            ActionRecord*, CharacterTypeRecord*, HeldCharacter*) {
             post->engineKey = kRecentActionKey;
             t->character->registryEntry = post;
         },
         kBlockedActionStale},
        {"a keyed post, acted after the record was made",
         [](ItemActionTaskTest* t, BlockedSubject*, HeldItem*, EventPost* post,
            CharacterComponentTable* table, ActionRecord*, CharacterTypeRecord*,
            HeldCharacter*) { t->KeyPostActedAgo(post, table, 50 * kUnit); },
         kBlockedActionStale},
        {"a keyed post, acted 200 units ago on an older record",
         [](ItemActionTaskTest* t, BlockedSubject*, HeldItem*, EventPost* post,
            CharacterComponentTable* table, ActionRecord*, CharacterTypeRecord*,
            HeldCharacter*) { t->KeyPostActedAgo(post, table, 200 * kUnit); },
         0},
        {"a keyed post, acted 900 units ago",
         [](ItemActionTaskTest* t, BlockedSubject*, HeldItem*, EventPost* post,
            CharacterComponentTable* table, ActionRecord*, CharacterTypeRecord*,
            HeldCharacter*) { t->KeyPostActedAgo(post, table, 900 * kUnit); },
         kBlockedActionStale},
        {"may not act on the record, no fallback entity",
         [](ItemActionTaskTest* t, BlockedSubject*, HeldItem*, EventPost*, CharacterComponentTable*,
            ActionRecord*, CharacterTypeRecord*, HeldCharacter*) {
             t->character->statusFlags[3] = 0;
             t->character->fallback = nullptr;
         },
         kBlockedNoFallback},
        {"may not act on the record, the fallback entity blocked",
         [](ItemActionTaskTest* t, BlockedSubject*, HeldItem*, EventPost*, CharacterComponentTable*,
            ActionRecord*, CharacterTypeRecord*, HeldCharacter* fallback) {
             t->character->statusFlags[3] = 0;
             fallback->actionBlocked = true;
             t->character->fallback = fallback;
         },
         kBlockedFallbackBlocked},
        {"may act on the record, no fallback entity",
         [](ItemActionTaskTest* t, BlockedSubject*, HeldItem*, EventPost*, CharacterComponentTable*,
            ActionRecord*, CharacterTypeRecord*, HeldCharacter*) { t->character->fallback = nullptr; },
         0},
        {"a record that wants a score the subject does not earn",
         [](ItemActionTaskTest* t, BlockedSubject* s, HeldItem*, EventPost*, CharacterComponentTable*,
            ActionRecord* action, CharacterTypeRecord*, HeldCharacter*) { t->WantScore(s, action, 0.0f); },
         kBlockedScoreTooLow},
        {"... a positive score",
         [](ItemActionTaskTest* t, BlockedSubject* s, HeldItem*, EventPost*, CharacterComponentTable*,
            ActionRecord* action, CharacterTypeRecord*, HeldCharacter*) { t->WantScore(s, action, 0.5f); },
         0},
        {"the subject carries its item off",
         [](ItemActionTaskTest* t, BlockedSubject* s, HeldItem* item, EventPost*, CharacterComponentTable*,
            ActionRecord*, CharacterTypeRecord*, HeldCharacter*) {
             t->GiveFreshRecord();
             t->record.subject = s;
             s->item = item;
             item->carried = 1;
         },
         kBlockedSubjectItemCarried},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset(task);
        delete character->knowledge;
        character->knowledge = new OneRecordKnowledge;
        character->knowledge->Flags |= ActorKnowledge::kFlagA;
        character->statusFlags[3] |= 0x20;
        character->registryEntry = nullptr;
        character->componentTable = nullptr;
        character->typeRef.typeRecord = nullptr;
        // A free fallback entity lets a character act that may not act on its record.
        character->fallback = &fallback;
        character->actionRecord = nullptr;
        character->score = 1.0f;
        record.subject = nullptr;
        record.age = 0;
        record.wantsScore = false;
        subject->item = nullptr;
        subjectItem = HeldItem{};
        post.engineKey = 0;
        fallback.actionBlocked = false;
        if (c.prepare != nullptr)
            c.prepare(this, subject.get(), &subjectItem, &post, table, &action, &unknowingType, &fallback);
        g_status = 4;
        EXPECT_EQ(task->GetBlockReason(character, Character::GetItemUseStatus(character, false)), c.reason);
    }
    character->componentTable = nullptr;
    character->registryEntry = nullptr;
    character->typeRef.typeRecord = nullptr;
    delete table;
}

// Turning to aim needs a record, no target, no engine state, nothing busy or blocking and a
// view direction off the facing.
TEST_F(ItemActionTaskTest, UpdateAimAsksForATurnOnlyWhenNothingElseHoldsTheCharacter) {
    GiveFreshRecord();
    character->viewDirection = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    EngineObject target{};
    struct Case {
        const char* name;
        void (*prepare)(HeldCharacter* c, EngineObject* target);
        bool result;
    };
    const Case cases[] = {
        {"free, the view aside", nullptr, true},
        {"the view ahead",
         [](HeldCharacter* c, EngineObject*) {
             c->viewDirection = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
         },
         false},
        {"a current target", [](HeldCharacter* c, EngineObject* t) { c->target = t; }, false},
        {"the engine's state flag", [](HeldCharacter* c, EngineObject*) { c->stateRecord.set = true; },
         false},
        {"busy", [](HeldCharacter* c, EngineObject*) { Character::BusyFlags(c) |= Character::kBusy; }, false},
        {"a blocking state", [](HeldCharacter* c, EngineObject*) { c->blockingState = true; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        character->viewDirection = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
        character->target = nullptr;
        character->stateRecord.set = false;
        Character::BusyFlags(character) = 0;
        character->blockingState = false;
        if (c.prepare != nullptr) c.prepare(character, &target);
        EXPECT_EQ(Task8888::UpdateAim(character), c.result);
    }
    character->target = nullptr;
}

// Under the mode flag, with a character subject and the distinguished character about, the
// pressure rule decides whether the trigger is pressed: only while the subject stands within
// reach of P, its table lets it be acted on, P is free and the subject was not active just now.
TEST_F(ItemActionTaskTest, ThePressureRuleDecidesWhetherTheTriggerIsPressed) {
    g_status = 4;
    params.flags |= Task8888Params::kActAtOnce;
    Link();  // keeps the cycle from finishing
    auto subject = std::make_unique<BlockedSubject>();
    auto player = std::make_unique<HeldCharacter>();
    const PlayerScope scope(player.get());
    record.subject = subject.get();
    auto* table = CharacterComponentTable::Create();
    ASSERT_NE(table, nullptr);
    ActionStateObject state;
    EventTracker tracker;
    struct Case {
        const char* name;
        float playerZ;  // the subject stands at z = 10
        bool subjectTableReady;
        bool subjectActsNow;
        bool playerBusy;
        uint32_t starts;
        uint32_t targetBits = 0;  // of the subject's own target in mode 1
        float targetSpread = 0.0f;
    };
    const Case cases[] = {
        {"P within reach", 17.0f, true, false, false, 1},
        {"P out of reach", 23.0f, true, false, false, 0},
        {"the subject's table not ready", 17.0f, false, false, false, 0},
        {"P busy", 17.0f, true, false, true, 0},
        {"the subject active just now, the tracker expired", 17.0f, true, true, false, 0},
        {"the subject on a widely spread target", 17.0f, true, false, false, 0, 0x3000, 2.0f},
        {"a target spread no wider than the limit", 17.0f, true, false, false, 1, 0x3000, 1.0f},
        {"a spread target with one of the two bits", 17.0f, true, false, false, 1, 0x1000, 2.0f},
    };
    EngineObject subjectTarget{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trigger = HandleRecord{};
        character->handleRecord = &trigger;
        character->modeFlag = 1;
        GiveFreshRecord();
        subject->transform.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
        player->transform.position = Vec4{0.0f, 0.0f, c.playerZ, 1.0f};
        Character::BusyFlags(player.get()) = c.playerBusy ? Character::kBusy : 0;
        state.ready = c.subjectTableReady ? 1 : 0;
        table->actionState = &state;
        subject->componentTable = table;
        subjectTarget.stateWord = 1;
        subjectTarget.flagWord = c.targetBits;
        subjectTarget.spread = c.targetSpread;
        subject->target = c.targetBits != 0 ? &subjectTarget : nullptr;
        character->eventTracker = c.subjectActsNow || c.targetBits != 0 ? &tracker : nullptr;
        // A tracker whose deadline passed and whose spans are long follows the subject: a
        // subject active within 660 units holds the pressure off.
        tracker.playerStamp = 0;
        tracker.stampB = 0;
        subject->activityStampOverride = c.subjectActsNow ? clock.now : 0;
        ASSERT_NE(Start(), nullptr);
        Tick();
        EXPECT_EQ(trigger.starts, c.starts);
        TaskControllerBase::Clear(character->taskController);
    }
    character->modeFlag = 0;
    subject->componentTable = nullptr;
    subject->target = nullptr;
    character->eventTracker = nullptr;
    table->actionState = nullptr;
    delete table;
    record.subject = nullptr;
}

}  // namespace
