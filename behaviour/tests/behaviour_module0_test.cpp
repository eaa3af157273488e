#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "behaviour/behaviour_module0.h"
#include "behaviour/behaviour_module_registry.h"
#include "behaviour/behaviour_module_table.h"
#include "behaviour/character_control.h"
#include "behaviour/default_module_states.h"
#include "behaviour/default_states/default_module_state.h"
#include "behaviour/follow_record.h"
#include "behaviour/modules/behaviour_module20.h"
#include "behaviour/tests/default_module_steps.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/item_hand_over.h"
#include "character/class/linked_object.h"
#include "character/core/character_definition.h"
#include "character/core/character_group_registry.h"
#include "character/core/interactive_entity.h"
#include "character/variants/character_variants.h"
#include "components/character_component15.h"
#include "components/character_component19.h"
#include "components/character_component2.h"
#include "components/slot_components.h"
#include "components/table_parts.h"
#include "engine/actors/character_entry_registry.h"
#include "engine/actors/held_item.h"
#include "engine/actors/sight_world.h"
#include "engine/animation/animation.h"
#include "engine/bodies/probe_offset.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/data/named_entity_record.h"
#include "engine/data/named_place.h"
#include "engine/data/named_records.h"
#include "engine/data/service_records.h"
#include "engine/data/tests/json_data.h"
#include "engine/data/value_channel.h"
#include "engine/interaction/use_data.h"
#include "engine/interaction/use_point_claim.h"
#include "engine/motion/entity_placement.h"
#include "engine/navigation/locomotion.h"
#include "engine/players/player_lookup_table.h"
#include "engine/points/point_object.h"
#include "engine/points/point_query.h"
#include "engine/points/point_table.h"
#include "engine/spatial/spatial.h"
#include "engine/tasks/task_node.h"
#include "engine/tasks/task_type_registry.h"
#include "engine/tick/tick_scheduler.h"
#include "engine/world/entity_queries.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "engine/world/world_groups.h"
#include "navigation/target_slots.h"
#include "options/boarding_point.h"
#include "tasks/controller_slots.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task259c.h"
#include "tasks/task4dbd.h"
#include "tasks/task69b1.h"
#include "tasks/task_controller.h"

namespace {

using Module = BehaviourModule0;

GameTime g_now = 0;
GameTime Now() {
    return g_now;
}

// A task that runs until the test ends it.
class Lingering : public TaskNode {
public:
    static constexpr uint64_t kTypeId = 0x7a52000000000022;
    explicit Lingering(const void*) { TaskNode::Construct(this, kTypeId); }
    ~Lingering() override { TaskNode::Destroy(this); }
};
// A task of a class derived from Task4DBD, which it runs as.
class FollowingTask : public TaskNode {
public:
    static constexpr uint64_t kTypeId = 0x7a52000000000023;
    explicit FollowingTask(const void*) { TaskNode::Construct(this, kTypeId); }
    ~FollowingTask() override { TaskNode::Destroy(this); }
};
TaskTypeDescriptor g_lingering{};
TaskTypeDescriptor g_following{};
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_lingering, "Lingering", Lingering::kTypeId, CreateTaskNode<Lingering, void>,
                               sizeof(Lingering), 0, TaskTypeRegistry::Root()->TypeId());
    TaskTypeRegistry::Register(&g_following, "FollowingTask", FollowingTask::kTypeId,
                               CreateTaskNode<FollowingTask, void>, sizeof(FollowingTask), 0,
                               Task4DBD::kTypeId);
    return true;
}();

TEST(CurrentTask4DBD, OnlyACurrentTaskOfTheClassIsAnswered) {
    ScopedAssertThrow assertThrow;
    Character character;
    ASSERT_NE(character.taskController, nullptr);
    EXPECT_EQ(GetCurrentTask4DBD(&character), nullptr) << "no task";
    auto* controller = character.taskController;
    character.taskController = nullptr;
    EXPECT_EQ(GetCurrentTask4DBD(&character), nullptr) << "no controller";
    character.taskController = controller;
    ASSERT_TRUE(TaskControllerBase::Push(character.taskController, 2, FollowingTask::kTypeId, nullptr, 0));
    EXPECT_EQ(GetCurrentTask4DBD(&character), TaskControllerBase::GetCurrentState(character.taskController));
    ASSERT_TRUE(TaskControllerBase::Push(character.taskController, 2, Lingering::kTypeId, nullptr, 0));
    EXPECT_EQ(GetCurrentTask4DBD(&character), nullptr) << "a task of another class";
    TaskControllerBase::CancelCurrent(character.taskController);
}

// Stands for another character's wait state: the check knows that state by its id alone.
class WaitStandIn : public RunnerState {};
constexpr StateDescriptor kWaitStandIn{&CreateStateInPlace<WaitStandIn>, "wait",
                                       DefaultModuleStates::kHandOverWaitStateId, sizeof(WaitStandIn)};

class TargetCharacter : public Character {
public:
    void* GetCurrentTarget() const override { return target; }
    const char* GetNameText() const override { return "tester"; }
    bool IsPostureLocked() const override { return postureLocked; }
    bool CopyLinkedEntityRecord(const WorldEntity* /*linked*/,
                                CharacterControlRecord* request) const override {
        if (linkedHandsOver) request->taskByte = 1;
        return linkedHandsOver;
    }
    CharacterActionObject* GetActionObject() const override { return actionObject; }
    int32_t GetOverridePriority() const override { return overridePriority; }
    EngineObject* target = nullptr;
    int32_t overridePriority = kNoOverridePriority;
    bool postureLocked = false;
    bool linkedHandsOver = false;
    CharacterActionObject* actionObject = nullptr;
};

struct Listed {
    std::vector<TypeModuleEntry> entries;
    TypeModuleList list{};
    CharacterTypeRecord type;
};

// A character of a type listing the default module (and module 20), with its table, a task
// controller and a clock the test moves.
class DefaultModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_now = Units(1000);
        TickScheduler::SetClock(&Now);
        module_ = Make(&c_);
    }
    void TearDown() override {
        GetGlobalMessageQueue()->Clear();
        TickScheduler::SetClock(nullptr);
    }

    Module* Make(Character* c) {
        c->clock = &clock_;
        CharacterTypeRef::FromKey(&c->typeRef, 0xdef0, &listed_.type);
        c->behaviourModules = BehaviourModuleTable::Create(c);
        if (c->taskController == nullptr) c->taskController = TaskController::Create(c);
        if (c->behaviourState == nullptr) c->behaviourState = BehaviourStateRecord::Create();
        c->behaviourState->enableMask = ~uint64_t{0};
        return static_cast<Module*>(BehaviourModuleTable::GetModule(c->behaviourModules, 0));
    }
    void SetTime(GameTime now) {
        g_now = now;
        clock_.now = now;
    }
    void Post(int32_t kind) {
        c_.control.reason = kind;
        c_.controlFlags |= Module::kRequestPosted;
    }
    // The request in progress and dispatched, as the module's update does.
    void Serve(int32_t kind) {
        c_.control.reason = kind;
        c_.controlFlags |= Module::kRequestInProgress;
        Module::Dispatch(module_, &c_);
    }
    // The character's component table (its own from now on) with a slot 19 component; null
    // when either could not be made.
    CharacterComponent19* GiveUsePointComponent() {
        CharacterComponentTable* table = CharacterComponentTable::Create();
        if (table == nullptr) return nullptr;
        c_.componentTable = table;
        CharacterComponent19* component = CharacterComponent19::Create(&c_);
        if (component != nullptr) ComponentTable::Set(table, 19, component);
        return component;
    }
    int32_t State() { return DefaultModuleSteps::State(module_); }
    void Tick() { DefaultModuleSteps::Tick(module_); }
    TaskNode* Task() const { return TaskControllerBase::GetCurrentState(c_.taskController); }
    void PushLingering() {
        ASSERT_TRUE(TaskControllerBase::Push(c_.taskController, 1, Lingering::kTypeId, nullptr, 0));
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{0, Units(1000), 0};
    Listed listed_{{{0, {}, 0, 0}, {20, {}, 0, 0}}, {}, {}};
    bool typeBuilt_ = [this] {
        listed_.list = TypeModuleList{listed_.entries.data(), static_cast<uint32_t>(listed_.entries.size())};
        listed_.type.modules = &listed_.list;
        return true;
    }();
    TargetCharacter c_;
    Module* module_ = nullptr;
};

// A slot-4 component that takes every action and keeps it running, so a component-action task
// on its character runs.
class AcceptingActionComponent : public CharacterComponent4 {
public:
    bool Start(const Vec4&, int32_t, const ComponentActionRequest&) override { return true; }
    bool IsActive() const override { return true; }
    bool IsRunning() const override { return true; }
};

// Gives the character a table of its own (unless it has one) with an accepting slot-4 component.
void GiveActionComponent(Character* character) {
    if (character->componentTable == nullptr) character->componentTable = CharacterComponentTable::Create();
    ComponentTable::Set(character->componentTable, 4, new AcceptingActionComponent);
}

TEST_F(DefaultModuleTest, TheModuleCarriesItsIdAndKeepsRequestA) {
    ASSERT_NE(module_, nullptr);
    EXPECT_EQ(module_->nameId, 0x613fb837405307bu);
    EXPECT_NE(module_->flags & BehaviourModule::kRequestADefault, 0);
    EXPECT_EQ(module_->lastRequestTime, kNeverTime);
    EXPECT_EQ(module_->runner.GetBlockSize(), DefaultModuleStates::LargestStateSize());
    Character::StampDefaultModuleTime(&c_);
    EXPECT_EQ(module_->lastRequestTime, Units(1000));
    EXPECT_EQ(DefaultModuleStates::Descriptor(23)->nameHash, 0x4fa4987a4a1ee510u);
}

// Each request kind reaches the state its dispatch names; kinds without one, and states that
// hand over on entry, end in the state named here.
TEST_F(DefaultModuleTest, EachKindIsDispatchedToItsState) {
    struct Case {
        int32_t kind;
        int32_t state;
    };
    const Case cases[] = {
        {0, 0},
        {1, 11},
        {2, 9},
        {3, 10},
        {4, 12},
        {5, 9},
        {6, 0},  // no live request target: the request ends
        {7, 9},
        {8, 9},   // the point state finds no point: a plain move
        {9, 0},   // no interaction point in the table: the request ends
        {10, 0},  // no point-table entry to take: the request ends
        {11, 9},
        {12, 9},
        {13, 0},  // no point-table entry: the request ends at once
        {14, 0},  // the request target does not wait: the request ends at once
        {15, 24},
        {16, 13},
        {17, 14},
        {18, 0},  // nothing to adopt: ends at once
        {19, 8},
        {20, 16},
        {21, 26},
        {22, 27},
        {23, 0},  // no such interactive entity: the default choice
        {24, 3},
        {25, 4},
        {26, 0},
        {27, 0},  // no partner in the distinguished character's groups: the
                  // request ends
        {28, 0},
        {29, 0},  // no carrier: the request ends
        {30, 30},
        {31, 2},
        {32, 0},
        {99, 0},
        {-1, 0},
    };
    c_.control.requestBytes[CharacterControlRecord::kLinkedRecordTaken] =
        1;  // the message request took its record already
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        BehaviourModule::StopRunner(module_);
        TaskControllerBase::Clear(c_.taskController);
        c_.control.reason = k.kind;
        Module::Dispatch(module_, &c_);
        EXPECT_EQ(State(), k.state);
    }
}

// The update dispatches a posted request once and keeps the module while its state goes on;
// a state that ended its request leaves the module done.
TEST_F(DefaultModuleTest, TheUpdateDispatchesOnceAndEndsWhenNothingGoesOn) {
    c_.control.duration = Units(10);
    Post(4);
    EXPECT_TRUE(module_->Update(&c_));
    EXPECT_EQ(State(), 12);
    EXPECT_EQ(c_.controlFlags, Module::kRequestInProgress);
    EXPECT_TRUE(module_->Update(&c_));
    EXPECT_EQ(State(), 12) << "not dispatched again";

    Post(13);  // ends at once
    EXPECT_FALSE(module_->Update(&c_));
    EXPECT_EQ(State(), Module::kDoneState);
}

TEST_F(DefaultModuleTest, KindEighteenAgainInTheAdoptStateKeepsTheTask) {
    PushLingering();
    TaskNode* task = Task();
    Post(18);
    module_->Update(&c_);
    ASSERT_EQ(State(), 15);
    EXPECT_NE(module_->moduleFlags & Module::kAdoptedTask, 0);

    Post(18);
    module_->Update(&c_);
    EXPECT_EQ(State(), 15);
    EXPECT_EQ(Task(), task) << "re-entering does not end the adopted task";
    EXPECT_FALSE(TaskNode::HasEnded(task));

    // Leaving for another request ends the task the state owns.
    Post(4);
    module_->Update(&c_);
    EXPECT_EQ(State(), 12);
    EXPECT_TRUE(Task() == nullptr || TaskNode::HasEnded(Task()));
    EXPECT_EQ(module_->moduleFlags & Module::kAdoptedTask, 0);
}

TEST_F(DefaultModuleTest, TheHoldMessagesSetAndClearTheHoldBit) {
    struct Case {
        std::vector<uint64_t> ids;
        bool held;
    };
    const Case cases[] = {
        {{Module::kHoldMessage}, true},
        {{Module::kHoldMessage, Module::kReleaseMessage}, false},
        {{Module::kHoldMessage, 0x1234}, true},
        {{0x1234}, false},
    };
    for (const Case& k : cases) {
        module_->moduleFlags = 0;
        for (uint64_t id : k.ids) {
            NamedMessage message;
            message.id = id;
            module_->OnMessage(&c_, &message);
            EXPECT_EQ(message.result.tag, ValueTag::None) << "never marked handled";
        }
        EXPECT_EQ((module_->moduleFlags & Module::kMessageHold) != 0, k.held);
    }
}

TEST_F(DefaultModuleTest, ASwitchRequestActsOnceUntilTheNextDispatch) {
    auto* handOver =
        static_cast<BehaviourModule20*>(BehaviourModuleTable::GetModule(c_.behaviourModules, 20));
    ASSERT_NE(handOver, nullptr);
    c_.pendingModuleIndex = 20;
    c_.controlFlags = Module::kRequestInProgress;
    const size_t queued = GetGlobalMessageQueue()->Size();
    Module::RequestSwitch(module_, &c_, 1);
    EXPECT_EQ(handOver->controlMode, 2u);
    EXPECT_EQ(c_.controlFlags & Module::kRequestInProgress, 0);
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), queued + 1);
    EXPECT_NE(module_->moduleFlags & Module::kSwitchWord, 0);

    handOver->controlMode = 0;
    c_.controlFlags = Module::kRequestInProgress;
    module_->OnSwitchRequest(&c_, "other", "default");
    EXPECT_EQ(handOver->controlMode, 0u) << "the second request does nothing";
    EXPECT_EQ(c_.controlFlags, Module::kRequestInProgress);
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), queued + 1);

    Post(4);
    module_->Update(&c_);
    EXPECT_EQ(module_->moduleFlags & (Module::kSwitchRequested | Module::kSwitchWord), 0);
    module_->OnSwitchRequest(&c_, "other", "default");
    EXPECT_EQ(handOver->controlMode, 2u) << "a dispatch lets the next request act";
}

TEST_F(DefaultModuleTest, ActivationResumesASavedRequest) {
    c_.controlSaved.reason = 4;
    c_.controlSaved.duration = Units(5);
    module_->Activate(&c_, 0, 0);
    EXPECT_EQ(c_.control.reason, 4);
    EXPECT_EQ(c_.controlSaved.reason, 0);
    EXPECT_NE(c_.controlFlags & Module::kRequestInProgress, 0);
    module_->Update(&c_);
    EXPECT_EQ(State(), 12) << "the resumed request is dispatched by the next update";
}

TEST_F(DefaultModuleTest, ActivationMarksTheCharacterOnlyWhenTheModuleWasRequested) {
    for (uint8_t requests : {uint8_t{0}, BehaviourModule::kRequestA, BehaviourModule::kRequestB}) {
        c_.behaviourState->flags = 0;
        module_->flags = static_cast<uint8_t>(
            (module_->flags & ~(BehaviourModule::kRequestA | BehaviourModule::kRequestB)) | requests);
        module_->Activate(&c_, 0, 0);
        EXPECT_EQ((c_.behaviourState->flags & BehaviourStateRecord::kModuleRequested) != 0, requests != 0)
            << int{requests};
    }
}

// Reads "0x..." member names as the number they write, as the start-up data's keys are.
// A bench filed in the data service under a name, with the properties that mark it (or not)
// as an interactive entity.
class NamedBench {
public:
    static constexpr uint64_t kName = 0x5eed;

    explicit NamedBench(const char* properties, uint64_t firstWord = NamedEntityRecord::kFirstWord) {
        const std::string text = properties;
        json_.Load(text, "bench.json", 8192, 8);
        entity.id = 31;
        record_ = NamedEntityRecord{json_.Root(), entity.GetHandle()};
        filed_ = ServiceRecord{firstWord, &record_};
        ServiceRecords::Register(kName, &filed_);
    }
    ~NamedBench() { ServiceRecords::Unregister(kName); }

    WorldEntity entity;

private:
    JsonData json_{&JsonData::HexOrNameKey};
    NamedEntityRecord record_;
    ServiceRecord filed_{};
};

TEST_F(DefaultModuleTest, OnlyARecordMarkedAsAnInteractiveEntityYieldsItsEntity) {
    c_.control.nameId = NamedBench::kName;
    struct Case {
        const char* properties;
        uint64_t firstWord;
        bool found;
    };
    for (const Case& k : {Case{R"({"0x9197d7324388538f": 1})", NamedEntityRecord::kFirstWord, true},
                          Case{R"({"0x6dd82897e782b757": "x"})", NamedEntityRecord::kFirstWord, true},
                          Case{R"({"0x1234": 1})", NamedEntityRecord::kFirstWord, false},
                          Case{R"({"0x9197d7324388538f": 1})", 0, false}}) {
        NamedBench bench(k.properties, k.firstWord);
        EXPECT_EQ(Module::FindNamedInteractiveEntity(&c_) == &bench.entity, k.found) << k.properties;
    }
    EXPECT_EQ(Module::FindNamedInteractiveEntity(&c_), nullptr) << "nothing filed";
}

TEST_F(DefaultModuleTest, AUseRequestUsesTheNamedEntityAndGoesOnWhileItIsTheTarget) {
    NamedBench bench(R"({"0x9197d7324388538f": 1})");
    c_.control.nameId = NamedBench::kName;
    const TaskTypeDescriptor* use = TaskTypeRegistry::Find(UseInteractiveEntityTaskParams::kTypeId);
    ASSERT_NE(use, nullptr);
    const uint64_t before = use->started.load();
    Serve(23);
    ASSERT_EQ(State(), 25);
    EXPECT_EQ(use->started.load(), before + 1);
    EXPECT_EQ(c_.behaviourState->requestNameId, NamedBench::kName);

    // The same request while the entity is the character's target: the use goes on.
    c_.target = reinterpret_cast<EngineObject*>(&bench.entity);
    Serve(23);
    EXPECT_EQ(State(), 25);
    EXPECT_EQ(use->started.load(), before + 1);
    // With another target the state starts afresh.
    c_.target = nullptr;
    Serve(23);
    EXPECT_EQ(State(), 25);
    EXPECT_EQ(use->started.load(), before + 2);

    // The use failing ends the request and leaves the module in state 0. The bench's entity is
    // no interactive entity, so the use may have failed on its own already.
    if (Task() != nullptr) TaskNode::Finish(Task(), 0x1);
    Tick();
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(c_.controlFlags & Module::kRequestInProgress, 0);
}

TEST_F(DefaultModuleTest, ActivationWithoutASavedRequestChoosesADefaultState) {
    c_.control.reason = 7;
    EngineObject target{};
    c_.target = &target;
    module_->Activate(&c_, 0, 0);
    EXPECT_EQ(c_.control.reason, 7) << "a saved kind of 0 restores nothing";
    EXPECT_EQ(State(), 1) << "a target whose selector is 0";
}

TEST_F(DefaultModuleTest, EndingARequestReleasesItAndChoosesTheDefault) {
    TargetCharacter other;
    EngineObject target{};
    struct Case {
        const char* what;
        EngineObject* target;
        uint8_t kind;
        int32_t state;
    };
    const Case cases[] = {
        {"no target", nullptr, 0, 0},
        {"a target whose selector is 0", &target, 0, 1},
        {"any other target", &target, 1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        target.kind = k.kind;
        c_.target = k.target;
        c_.controlHandle = other.GetHandle();
        c_.controlFlags = Module::kRequestInProgress | Module::kExternalOverride;
        c_.controlSaved.reason = 9;
        c_.control.aimOverride.overrideActive = c_.control.aimOverride.overrideTargeted = 1;
        Module::ReturnToDefault(module_, &c_);
        EXPECT_EQ(State(), k.state);
        EXPECT_FALSE(c_.controlHandle.IsLive());
        EXPECT_EQ(c_.controlFlags, Module::kExternalOverride);
        EXPECT_EQ(c_.controlSaved.reason, 0);
        EXPECT_EQ(c_.control.aimOverride.overrideActive | c_.control.aimOverride.overrideTargeted, 0);
    }
    c_.target = nullptr;
    c_.linkedEntity = other.GetHandle();
    Module::ChooseDefaultState(module_, &c_);
    EXPECT_EQ(State(), 3) << "a linked entity the slot 19 component does not hold";
}

TEST_F(DefaultModuleTest, AWaitLastsTheRequestsDuration) {
    struct Case {
        GameTime duration;
        GameTime stillThere;  // time after entry at which the state still stays
    };
    for (const Case& k : {Case{0, -1}, Case{Units(5), Units(5) - 1}}) {
        SCOPED_TRACE(k.duration);
        SetTime(Units(1000));
        c_.control.duration = k.duration;
        Post(4);
        module_->Update(&c_);
        ASSERT_EQ(State(), 12);
        if (k.stillThere >= 0) {
            SetTime(Units(1000) + k.stillThere);
            Tick();
            EXPECT_EQ(State(), 12);
            EXPECT_NE(c_.controlFlags & Module::kRequestInProgress, 0);
        }
        SetTime(Units(1000) + k.duration);
        Tick();
        EXPECT_EQ(State(), 0);
        EXPECT_EQ(c_.controlFlags & Module::kRequestInProgress, 0);
    }
}

// Kind 31 waits for a recent event mark, or for its delay, before it starts.
TEST_F(DefaultModuleTest, KindThirtyOneWaitsForAMarkOrItsDelay) {
    struct Case {
        const char* what;
        GameTime markAge;  // -1: no mark
        GameTime tickAt;   // after entry
        bool waits;        // else it started its release task
    };
    const Case cases[] = {
        {"no mark, before the delay", -1, Units(5), true},
        {"no mark, past the delay", -1, Units(5) + (GameTime{1} << 31), false},
        {"a recent mark", Units(149), 0, false},
        {"an old mark", Units(150), 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SetTime(Units(1000));
        c_.markStampA = k.markAge < 0 ? kNeverTime : g_now - k.markAge;
        Post(31);
        module_->Update(&c_);
        ASSERT_EQ(State(), 2);
        SetTime(Units(1000) + k.tickAt);
        Tick();
        ASSERT_EQ(State(), 2);
        const bool started = Task() != nullptr && TaskNode::IsOfType(Task(), TaskE1F4::StaticType());
        EXPECT_EQ(started, !k.waits);
        TaskControllerBase::Clear(c_.taskController);
    }
}

// Through the character's selection: a posted request activates the module, its state ends
// the request, and the module then ends itself.
TEST_F(DefaultModuleTest, TheSelectionRunsARequestToItsEnd) {
    c_.control.duration = 0;
    Post(4);
    Character::SelectModule(&c_, true);
    ASSERT_EQ(c_.activeModule, module_);
    EXPECT_EQ(State(), 12);
    Tick();
    Character::SelectModule(&c_, true);
    EXPECT_EQ(c_.activeModule, nullptr) << "with the request ended and no override the module is done";
    EXPECT_EQ(module_->runner.GetCurrent(), nullptr);

    // Under the external override the default state keeps the module going.
    c_.controlFlags = Module::kExternalOverride;
    Character::SelectModule(&c_, true);
    Character::SelectModule(&c_, true);
    EXPECT_EQ(c_.activeModule, module_);
    EXPECT_EQ(State(), 0);
}

// A request posted over one still held drops the old target link, and the default module
// serves the new one.
TEST_F(DefaultModuleTest, APostedRequestReplacesTheOneHeldAndIsServed) {
    TargetCharacter oldTarget, newTarget;
    c_.controlHandle = oldTarget.GetHandle();
    c_.controlFlags = Module::kRequestInProgress;
    c_.controlSaved.reason = 9;
    c_.control.aimOverride.overrideActive = 1;
    c_.control.duration = Units(3);
    SetTime(Units(1234));
    Character::PostActionRequest(&c_, 4, &newTarget, false);
    EXPECT_FALSE(c_.controlHandle.IsLive()) << "the held request's link is released";
    EXPECT_EQ(c_.controlFlags, Module::kRequestPosted);
    EXPECT_EQ(c_.controlSaved.reason, 0);
    EXPECT_EQ(c_.control.aimOverride.overrideActive, 0);
    EXPECT_EQ(c_.control.reason, 4);
    EXPECT_EQ(c_.control.requestTime, Units(1234));
    EXPECT_EQ(c_.control.duration, 0);

    Character::PostActionRequest(&c_, 4, &newTarget, true);
    EXPECT_EQ(c_.controlHandle.Resolve(), &newTarget);
    Character::SelectModule(&c_, true);
    EXPECT_EQ(c_.activeModule, module_);
    EXPECT_EQ(State(), 12);
    Tick();
    EXPECT_FALSE(c_.controlHandle.IsLive()) << "ending the request releases its link";
}

TEST_F(DefaultModuleTest, TheExternalOverrideRunsTheModuleOnRequestA) {
    listed_.entries[0].optIn = 1;  // listed opt-in, so request A can be set
    Character::SetExternalOverride(&c_, true, false, 0);
    EXPECT_TRUE(Character::IsExternalOverrideActive(&c_));
    Character::SelectModule(&c_, true);
    EXPECT_EQ(c_.activeModule, module_);
    Character::SetExternalOverrideMode(&c_, false, false, 0);
    EXPECT_FALSE(Character::IsExternalOverrideActive(&c_));
    EXPECT_EQ(module_->flags & (BehaviourModule::kRequestA | BehaviourModule::kRequestADefault), 0);
}

// The check state 23 makes before it starts, against other characters' default modules.
TEST_F(DefaultModuleTest, TheHandOverWaitsForOtherCharactersRecentRequests) {
    WorldGroups::ResetForTests();
    TargetCharacter other;
    Module* otherModule = Make(&other);
    WorldGroups::Join(WorldGroup::Characters, &c_);
    WorldGroups::Join(WorldGroup::Characters, &other);
    const auto enterWait = [&](GameTime at) {
        const GameTime now = g_now;
        g_now = at;
        StateRunner::SwitchTo(&otherModule->runner, &kWaitStandIn);
        StateRunner::Sync(&otherModule->runner);
        g_now = now;
    };
    struct Case {
        const char* what;
        GameTime requestAge;  // -1: never
        GameTime waitingFor;  // -1: not in the wait state
        GameTime timeInState;
        bool passes;
    };
    const Case cases[] = {
        {"no other request", -1, -1, 0, true},
        {"a recent request", Units(600), -1, 0, false},
        {"an old request", Units(600) + 1, -1, 0, true},
        {"the other waits, just entered", Units(10), Units(30), 0, false},
        {"the other waits, settled", Units(10), Units(30) + 1, 0, true},
        {"past the limit whatever the others do", Units(10), -1, Units(1500) + 1, true},
        {"at the limit", Units(10), -1, Units(1500), false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SetTime(Units(5000));
        BehaviourModule::StopRunner(otherModule);
        otherModule->lastRequestTime = k.requestAge < 0 ? kNeverTime : g_now - k.requestAge;
        if (k.waitingFor >= 0) enterWait(g_now - k.waitingFor);
        EXPECT_EQ(DefaultModuleStates::MayStartHandOver(&c_, k.timeInState), k.passes);
    }
    BehaviourModule::StopRunner(otherModule);
    WorldGroups::ResetForTests();
}

}  // namespace

namespace {

class NavCharacter : public Character {
public:
    float NavigationDistance(const Vec4&) const override { return navDistance; }
    float navDistance = 10.0f;
};

TEST(CarrierReachTest, BoardsWhenForcedOldFarOrOutOfReach) {
    ScopedAssertThrow assertThrow;
    CharacterVariantB carrier;
    Character occupant, player;
    NavCharacter c;
    const GameTime now = Units(20000);
    struct Case {
        const char* what;
        bool carrier, player, occupant;
        uint8_t force, hurry;
        GameTime age;
        float navDistance;
        float distance;
        bool passes;
    };
    const Case cases[] = {
        {"no carrier", false, true, true, 1, 0, 0, 10, 1, false},
        {"no distinguished character", true, false, true, 1, 0, 0, 10, 1, false},
        {"an empty carrier", true, true, false, 1, 0, 0, 10, 1, false},
        {"forced", true, true, true, 1, 0, 0, 10, 1, true},
        {"near and recent", true, true, true, 0, 0, Units(9000), 10, 4, false},
        {"older than the long wait", true, true, true, 0, 0, Units(9000) + 1, 10, 4, true},
        {"the hurry bit shortens the wait", true, true, true, 0, 1, Units(3000) + 1, 10, 4, true},
        {"at the short wait", true, true, true, 0, 1, Units(3000), 10, 4, false},
        {"no navigation answer", true, true, true, 0, 0, 0, -1, 4, true},
        {"beyond the navigation limit", true, true, true, 0, 0, 0, 31, 4, true},
        {"farther than the near distance", true, true, true, 0, 0, 0, 10, 6, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        c.controlHandle = k.carrier ? carrier.GetHandle() : EntityHandle{};
        SetPlayerCharacter(k.player ? &player : nullptr);
        carrier.occupantSlots[1] = k.occupant ? occupant.GetHandle() : EntityHandle{};
        carrier.flags = k.hurry != 0 ? 0x02 : 0;
        c.control.forceReach = k.force;
        c.control.requestTime = now - k.age;
        c.navDistance = k.navDistance;
        c.transform.position = Vec4{k.distance, 0, 0, 1};
        carrier.transform.position = Vec4{0, 0, 0, 1};
        EXPECT_EQ(DefaultModuleStates::CarrierReachPasses(&c, now), k.passes);
    }
    SetPlayerCharacter(nullptr);
}

// A distinguished character with a linked object.
class LinkedPlayer : public Character {
public:
    CharacterLinkedObject* GetLinkedObject() const override { return linked; }
    CharacterLinkedObject* linked = nullptr;
};

// The distinguished character's linked object near the carrier fails the test before anything
// can pass it; a carrier farther than the near distance passes it and refreshes the
// character's distinguished-lookup entry, a near one leaves the entry alone.
TEST(CarrierReachTest, ALinkedObjectNearTheCarrierFailsItAndAFarCarrierRefreshesTheLookup) {
    ScopedAssertThrow assertThrow;
    CharacterVariantB carrier;
    Character occupant;
    LinkedPlayer player;
    NavCharacter c;
    WorldEntity linkedEntity;
    CharacterLinkedObject linked{};
    linked.linked[1] = linkedEntity.GetHandle();
    player.linked = &linked;
    SetPlayerCharacter(&player);
    const GameTime now = Units(20000);
    c.controlHandle = carrier.GetHandle();
    carrier.occupantSlots[1] = occupant.GetHandle();
    carrier.transform.position = Vec4{0, 0, 0, 1};
    c.control.requestTime = now;
    c.scriptId = 0x5ca7000000000c29;
    PlayerLookupTable::Add(&player, c.scriptId);
    const struct {
        const char* what;
        float linkedX;  // where the linked entity stands; < -100: it links none that lives
        uint8_t force;
        float distance;  // of the character from the carrier
        bool passes;
        uint8_t entry;
    } cases[] = {
        {"the link at the carrier, forced", 0.0f, 1, 6.0f, false, 0},
        {"the link just inside the distance", DefaultModuleStates::kCarrierMinDistance - 0.1f, 0, 6.0f, false,
         0},
        {"the link at the distance, a far carrier", DefaultModuleStates::kCarrierMinDistance, 0, 6.0f, true,
         1},
        {"no live link, a near carrier", -1000.0f, 0, 4.0f, false, 0},
        {"no live link, a carrier at the near distance", -1000.0f, 0, 5.0f, false, 0},
        {"no live link, a far carrier", -1000.0f, 0, 6.0f, true, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        linked.linked[1] = k.linkedX < -100.0f ? EntityHandle{} : linkedEntity.GetHandle();
        linkedEntity.transform.position = Vec4{k.linkedX, 0, 0, 1};
        c.control.forceReach = k.force;
        c.transform.position = Vec4{0, 0, k.distance, 1};
        c.lookupEntry = 0;
        EXPECT_EQ(DefaultModuleStates::CarrierReachPasses(&c, now), k.passes);
        EXPECT_EQ(c.lookupEntry, k.entry);
    }
    SetPlayerCharacter(nullptr);
}

// The states that serve a request with a task hand it to the task controller with the record
// the request fills; cancelling the task ends the request by the one sequence.
TEST_F(DefaultModuleTest, TaskStatesPushTheirTasksAndEndTheRequestWhenTheTaskIsGone) {
    TargetCharacter other;
    other.transform.position = Vec4{7, 0, 1, 1};
    PointEntry point{};
    point.live = 1;
    point.standing = Vec4{3, 0, 3, 1};
    point.objectId = 41;
    ASSERT_TRUE(PointTable::SetLevelPoint(GetPointTable(), 12, point));
    // The world object the point stands for, which the point task follows.
    EngineObject pointObject{};
    pointObject.id = 41;
    ObjectId::Make(&pointObject);
    // A usable object where the character stands, which the object-use request finds.
    EngineObject usable{};
    usable.kind = TaskF192Params::kUsableKind;
    usable.position = c_.transform.position;
    ObjectId::Make(&usable);
    struct Case {
        const char* what;
        int32_t kind;
        void (*setUp)(CharacterControlRecord* control);
        uint64_t taskType;
        int32_t state;
        bool (*check)(const TaskNode* task);
    };
    const auto none = [](CharacterControlRecord*) {};
    const Case cases[] = {
        {"take a place", 3, none, Task42A7::kTypeId, 10,
         [](const TaskNode* t) {
             return LocationRef::GetPosition(static_cast<const Task42A7*>(t)->params.targetLocation).x ==
                    2.0f;
         }},
        {"take a point of the table", 10, [](CharacterControlRecord* c) { c->pointId = 12; },
         Task4DBD::kTypeId, 22,
         [](const TaskNode* t) { return static_cast<const Task4DBD*>(t)->params.objectId == 41u; }},
        {"follow the target", 6, none, MoveToTask::kTypeId, 21,
         [](const TaskNode* t) {
             return LocationRef::GetPosition(static_cast<const MoveToTask*>(t)->params.destination).x == 7.0f;
         }},
        {"turn", 15, [](CharacterControlRecord* c) { c->requestOption = 1; }, Task5E3E::kTypeId, 24,
         [](const TaskNode* t) { return static_cast<const Task5E3E*>(t)->params.point.x == 2.0f; }},
        {"a keyed task", 21, none, Task259C::kTypeId, 26, nullptr},
        {"use an object", 22, [](CharacterControlRecord* c) { c->requestWords[0] = 77; }, TaskF192::kTypeId,
         27, [](const TaskNode* t) { return static_cast<const TaskF192*>(t)->params.linkedEntityId == 77u; }},
        {"a local move", 30, none, Task3F2D::kTypeId, 30,
         [](const TaskNode* t) {
             return static_cast<const Task3F2D*>(t)->params.hasPoint == 1 && t->mode == 2;
         }},
        {"a walk with an action", 2, [](CharacterControlRecord* c) { c->moveOptions[0] = 1; },
         Task69B1::kTypeId, 9, nullptr},
        {"an aimed walk", 2,
         [](CharacterControlRecord* c) { c->aimOverride.overrideActive = 1, c->aimAtPosition = 1; },
         Task69B1::kTypeId, 9,
         [](const TaskNode* t) {
             return static_cast<const Task69B1*>(t)->action.request.type == 0x91dad8e488ad7dddu;
         }},
        {"the second move option", 2, [](CharacterControlRecord* c) { c->moveOptions[1] = 1; },
         Task8176::kTypeId, 9, nullptr},
        {"the third move option", 2, [](CharacterControlRecord* c) { c->moveOptions[2] = 1; },
         Task78BB::kTypeId, 9, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        c_.control = CharacterControlRecord{};
        c_.control.placement.position = Vec4{2, 0, 5, 1};
        k.setUp(&c_.control);
        c_.controlHandle = other.GetHandle();
        c_.controlFlags = 0;
        Post(k.kind);
        module_->Update(&c_);
        ASSERT_EQ(State(), k.state);
        ASSERT_NE(Task(), nullptr);
        EXPECT_EQ(Task()->descriptor->TypeId(), k.taskType);
        EXPECT_EQ(Task()->mode, k.kind == 30 ? 2 : 1);
        if (k.check != nullptr) {
            EXPECT_TRUE(k.check(Task()));
        }
        Tick();
        EXPECT_EQ(State(), k.state) << "the state stays while its task runs";
        TaskControllerBase::Clear(c_.taskController);
        Tick();
        EXPECT_EQ(c_.controlFlags & Module::kRequestInProgress, 0) << "the request ended";
        EXPECT_FALSE(c_.controlHandle.IsLive());
        EXPECT_EQ(State(), 0);
    }
    // The placing task refuses at once a character without a slot-4 component: it starts and
    // ends within the update that pushed it.
    const uint64_t started = TaskFC99::StaticType()->started.load();
    const uint64_t ended = TaskFC99::StaticType()->ended.load();
    c_.control = CharacterControlRecord{};
    c_.control.placement.position = Vec4{2, 0, 5, 1};
    c_.controlHandle = other.GetHandle();
    c_.controlFlags = 0;
    Post(19);
    module_->Update(&c_);
    EXPECT_EQ(TaskFC99::StaticType()->started.load() - started, 1u);
    EXPECT_EQ(TaskFC99::StaticType()->ended.load() - ended, 1u);
    EXPECT_EQ(Task(), nullptr);
    ObjectId::Forget(&pointObject);
    ObjectId::Forget(&usable);
    PointTable::Reset(GetPointTable());
}

// A use request takes the nearest object of the usable kind around the character's named point,
// or around the character itself when it has no such point; nearer objects of another kind and
// objects beyond the reach are passed over.
TEST_F(DefaultModuleTest, AUseRequestTakesTheNearestUsableObjectAroundItsPoint) {
    EngineObject objects[] = {
        {TaskF192Params::kUsableKind, 0, Vec4{1.5f, 0, 0, 1}, 0, nullptr, Vec4{}},
        {TaskF192Params::kUsableKind, 0, Vec4{1.0f, 0, 0, 1}, 0, nullptr, Vec4{}},
        {EngineObject::kWorldKind, 0, Vec4{0.2f, 0, 0, 1}, 0, nullptr, Vec4{}},
        {TaskF192Params::kUsableKind, 0, Vec4{10.5f, 0, 0, 1}, 0, nullptr, Vec4{}},
    };
    for (EngineObject& object : objects) ObjectId::Make(&object);
    c_.transform.position = Vec4{0, 0, 0, 1};
    constexpr uint64_t kPointName = 0x5b0b;
    const auto useObject = [this] {
        c_.control = CharacterControlRecord{};
        c_.control.subObjectPoint = kPointName;
        Post(22);
        module_->Update(&c_);
        EXPECT_EQ(State(), 27);
        const TaskNode* task = Task();
        const uint32_t object = task != nullptr && task->descriptor->TypeId() == TaskF192::kTypeId
                                    ? static_cast<const TaskF192*>(task)->params.object
                                    : ObjectId::kNone;
        TaskControllerBase::Clear(c_.taskController);
        Tick();
        return object;
    };
    EXPECT_EQ(useObject(), objects[1].id) << "around the character";
    ASSERT_TRUE(Entity::SetNamedPoint(&c_, kPointName, Vec4{10, 0, 0, 0}));
    EXPECT_EQ(useObject(), objects[3].id) << "around its named point";
    ASSERT_TRUE(Entity::SetNamedPoint(&c_, kPointName, Vec4{40, 0, 0, 0}));
    EXPECT_EQ(useObject(), ObjectId::kNone) << "nothing usable within reach";
    for (EngineObject& object : objects) ObjectId::Forget(&object);
}

// The default states keep the request's aim: an aim task on the first aim byte, a turn on the
// second alone, nothing without either; with a target whose selector is 0 an item-use task.
TEST_F(DefaultModuleTest, DefaultStatesKeepTheAimAndTheItemUseTask) {
    Module::SwitchToState(module_, 0);
    c_.control.aimOverride.overrideActive = 1;
    Tick();
    ASSERT_NE(Task(), nullptr);
    EXPECT_EQ(Task()->descriptor->TypeId(), Task718D::kTypeId);
    const TaskNode* aim = Task();
    Tick();
    EXPECT_EQ(Task(), aim) << "kept, not pushed again";
    c_.control.aimOverride.overrideActive = 0;
    c_.control.aimOverride.overrideTargeted = 1;
    // A turn completes at once unless the character is turning.
    Locomotion::SetTurning(&c_, true);
    Tick();
    ASSERT_NE(Task(), nullptr);
    EXPECT_EQ(Task()->descriptor->TypeId(), Task5E3E::kTypeId);
    Locomotion::SetTurning(&c_, false);
    c_.control.aimOverride.overrideTargeted = 0;
    Tick();
    EXPECT_EQ(Task(), nullptr);

    EngineObject target{};
    c_.target = &target;
    Module::SwitchToState(module_, 1);
    ASSERT_EQ(State(), 1);
    Tick();
    EXPECT_EQ(Task(), nullptr) << "a character that may not use the feature gets no item-use task";

    // The definition lets the character use the feature.
    CharacterDefinition definition{};
    definition.flagBytes[4] = 1;
    NameRegistry::RegisterNamed(kNamedRecordNamespace, 0xdef1, &definition);
    const TypedValue name = TypedValue::MakeKey(0xdef1);
    ASSERT_TRUE(c_.taskController->SetParameter(kTaskParamDefinition, &name, 0));
    ASSERT_TRUE(Character::CanUseFeature(&c_));
    BehaviourModule::StopRunner(module_);
    Module::SwitchToState(module_, 1);
    ASSERT_EQ(State(), 1);
    ASSERT_NE(Task(), nullptr);
    EXPECT_EQ(Task()->descriptor->TypeId(), Task12C1::kTypeId);
    NamedMessage hold;
    hold.id = Module::kHoldMessage;
    module_->OnMessage(&c_, &hold);
    Tick();
    EXPECT_EQ(static_cast<const Task12C1*>(Task())->held, 1) << "held under the message hold";
    TaskControllerBase::Clear(c_.taskController);
    Tick();
    EXPECT_EQ(Task()->descriptor->TypeId(), Task12C1::kTypeId) << "pushed again when it is gone";
    c_.target = nullptr;
    NameRegistry::UnregisterNamed(kNamedRecordNamespace, 0xdef1);
}

// The states the slot 19 component serves: state 3 starts what its relay holds and pauses
// its engaging under the message hold; state 4 engages until the engage action has played
// out; state 21 ends its request once the component's approach is over, or hands over to state
// 23, which starts the relay once no other character waits and then ends the request.
TEST_F(DefaultModuleTest, ComponentStatesDriveTheUsePointComponent) {
    CharacterComponent19* component = GiveUsePointComponent();
    ASSERT_NE(component, nullptr);
    WorldEntity object;
    UseData use;
    Entity::SetUseData(&object, &use);
    AnimationComponent* animation = Entity::CreateAnimationComponent(&c_);
    ASSERT_NE(animation, nullptr);
    animation->graph.blocked = 1;
    UseRequest request;
    UseRequest::Init(&request);
    request.target = object.GetHandle();
    request.mode = UseRequest::kApproachFromSide;
    component->SetRelayRequest(request);

    SetTime(Units(1200));
    // The linked-entity state goes on only under an override or the hold, so it is entered
    // and ticked here without the module's update.
    c_.control.reason = 24;
    Module::Dispatch(module_, &c_);
    ASSERT_EQ(State(), 3);
    EXPECT_EQ(component->GetRelayTime(), Units(1200));
    EXPECT_TRUE(component->IsActive());
    ASSERT_TRUE(component->StartEngage());
    module_->moduleFlags |= Module::kMessageHold;
    Tick();
    EXPECT_FALSE(component->IsEngaging()) << "paused under the hold";
    module_->moduleFlags &= static_cast<uint8_t>(~Module::kMessageHold);
    Tick();
    EXPECT_TRUE(component->IsEngaging()) << "resumed once the hold is off";

    AnimActionPlayer::Abort(&component->turnPlayer);
    Post(25);
    module_->Update(&c_);
    ASSERT_EQ(State(), 4);
    EXPECT_TRUE(component->IsEngaging());
    Tick();
    ASSERT_NE(Task(), nullptr);
    EXPECT_EQ(Task()->descriptor->TypeId(), Task8888Params::kTypeId);
    Tick();
    EXPECT_EQ(State(), 4) << "stays while the engage action plays";
    animation->graph.blocked = 0;
    component->Update();
    Tick();
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(c_.controlFlags & Module::kRequestInProgress, 0);

    c_.controlHandle = object.GetHandle();
    Post(6);
    module_->Update(&c_);
    ASSERT_EQ(State(), 21);
    Tick();
    EXPECT_EQ(State(), 21) << "walking while the approach goes on";
    component->GetController()->state = TargetFollowController::kPlacing;
    Tick();
    EXPECT_EQ(State(), 0) << "the approach is over";
    EXPECT_FALSE(c_.controlHandle.IsLive()) << "the request ended";

    component->FinishUse();
    Character player;
    SetPlayerCharacter(&player);
    Entity::AddTag(&player, 0x1aa9d22fa6623457);
    c_.controlHandle = object.GetHandle();
    c_.control.requestTime = Units(1250);
    SetTime(Units(1300));
    Post(6);
    module_->Update(&c_);
    ASSERT_EQ(State(), 23) << "the tag hands over at once";
    Tick();
    EXPECT_EQ(component->GetRelayTime(), Units(1300)) << "started by the wait state";
    EXPECT_EQ(State(), 23);
    Tick();
    EXPECT_EQ(State(), 0) << "ends once started after the request";
    SetPlayerCharacter(nullptr);
    Entity::ForgetState(&player);
    Entity::ForgetState(&object);
}

// A character that takes part in its group.
class GroupCharacter : public Character {
public:
    bool IsReadyForGroup() const override { return true; }
};

// States 5 and 6 act with the partner of the first member of the distinguished character's
// groups that takes part; without one, or once the component is done, the request ends.
TEST_F(DefaultModuleTest, PartnerStatesActOnTheGroupMembersPartner) {
    CharacterComponent19* component = GiveUsePointComponent();
    ASSERT_NE(component, nullptr);
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    CharacterGroupRegistry::Shutdown(registry);
    Character player, bystander;
    GroupCharacter member;
    WorldEntity partner;
    UseData use;
    Entity::SetUseData(&partner, &use);
    SetPlayerCharacter(&player);

    Serve(26);
    EXPECT_EQ(State(), 0) << "the distinguished character is in no group";

    CharacterGroupRegistry::Init(registry);
    player.scriptId = 1;
    bystander.scriptId = 2;
    member.scriptId = 3;
    for (Character* joining : {&player, &bystander, static_cast<Character*>(&member)})
        CharacterGroupRegistry::JoinGroupLocked(registry, joining, 1, 0, 1, 0);
    Serve(26);
    EXPECT_EQ(State(), 0) << "the member that takes part has no partner";

    member.linkedEntity = partner.GetHandle();
    Serve(26);
    ASSERT_EQ(State(), 5);
    EntityHandle target;
    EXPECT_EQ(*component->GetTarget(&target), partner.GetHandle()) << "the use goes to the partner";
    Tick();
    EXPECT_EQ(State(), 5) << "stays while approaching";
    component->GetController()->state = TargetFollowController::kPlacing;
    Tick();
    EXPECT_EQ(State(), 0) << "the approach is over";

    component->FinishUse();
    Serve(27);
    ASSERT_EQ(State(), 6);
    Tick();
    EXPECT_EQ(State(), 0) << "no use point of the partner was chosen: no phase runs";

    // A partner with a placed use point: the boarding plays and the state stays until it ends.
    const UsePointEntry point{0, 0x10, 0, nullptr, 0, 1, 0};
    const UseLocator locator{0x10, Vec4{1, 0, 0, 1}};
    use.points = &point;
    use.pointCount = 1;
    use.locators = &locator;
    use.locatorCount = 1;
    AnimationComponent* animation = Entity::CreateAnimationComponent(&c_);
    ASSERT_NE(animation, nullptr);
    animation->graph.blocked = 1;
    Serve(27);
    ASSERT_EQ(State(), 6);
    EXPECT_TRUE(component->IsBoarding());
    Tick();
    Tick();
    EXPECT_EQ(State(), 6) << "boarding";
    animation->graph.blocked = 0;
    component->Update();
    Tick();
    EXPECT_EQ(State(), 0) << "the boarding action played out";

    CharacterGroupRegistry::Shutdown(registry);
    SetPlayerCharacter(nullptr);
}

// The approach walks to the target's nearest usable point; after a while in the state, a point
// that became the nearer one restarts the approach towards it.
TEST_F(DefaultModuleTest, TheApproachWalksToTheNearestUsablePoint) {
    WorldEntity object;
    UseData use;
    Entity::SetUseData(&object, &use);
    Transform::InitIdentity(&object.transform);
    object.transform.position = Vec4{10, 0, 0, 1};
    Transform::InitIdentity(&c_.transform);
    const UsePointEntry points[2] = {{0, 0x10, 0, nullptr, 0, 1, 0}, {0, 0x20, 0, nullptr, 0, 1, 0}};
    const UseLocator locators[2] = {{0x10, Vec4{3, 0, 0, 1}}, {0x20, Vec4{-2, 0, 0, 1}}};
    use.points = points;
    use.pointCount = 2;
    use.locators = locators;
    use.locatorCount = 2;
    c_.controlHandle = object.GetHandle();
    Serve(6);
    ASSERT_EQ(State(), 21);
    ASSERT_NE(Task(), nullptr);
    const auto* move = static_cast<const MoveToTask*>(Task());
    EXPECT_FLOAT_EQ(LocationRef::GetPosition(move->params.destination).x, 8.0f) << "the nearer point";

    // Another user takes that point: only once the state has lasted does the approach turn.
    Character other;
    UsePointClaim claim;
    ASSERT_TRUE(UsePointClaim::TryClaim(&claim, &other, &object, 1));
    const TaskNode* first = Task();
    Tick();
    EXPECT_EQ(Task(), first) << "too early to look again";
    SetTime(g_now + Units(151));
    Tick();
    ASSERT_EQ(State(), 21);
    ASSERT_NE(Task(), nullptr);
    move = static_cast<const MoveToTask*>(Task());
    EXPECT_FLOAT_EQ(LocationRef::GetPosition(move->params.destination).x, 13.0f) << "the free point";
    UsePointClaim::TryClaim(&claim, &other, &object, -1);
    BehaviourModule::StopRunner(module_);
    Entity::ForgetState(&object);
}

TEST(DefaultModuleValueTest, AValueIsPublishedUnderTheModulesIdAndCategory) {
    ValueChannel::Reset();
    PublishDefaultModuleValue(7);
    PublishDefaultModuleValue(-3);
    ValueChannelPost post{};
    ASSERT_TRUE(ValueChannel::Latest(0xdf8bc11a3c385964, &post));
    EXPECT_EQ(post.value, -3) << "the latest value";
    EXPECT_EQ(post.category, 160);
    EXPECT_EQ(post.duration, 0);
    EXPECT_NE(post.channel, 0u) << "on the module's prepared channel";
    EXPECT_EQ(ValueChannel::PublishCount(), 2u);
    ValueChannel::Reset();
}

// While the probe flag is set, every update lowers the posture while a shape blocks the space
// above the probe point near the character, and gives the saved posture back once it is clear.
TEST_F(DefaultModuleTest, ThePostureProbeLowersThePostureWhileBlocked) {
    SpatialScene::Clear();
    Transform::InitIdentity(&c_.transform);
    c_.postureMode = 1;
    module_->savedPosture = 1;
    ASSERT_GE(SpatialScene::AddSphere(Vec4{0, 1, 0, 1}, 0.5f, SceneShapeInfo{nullptr, 0, 1}), 0);
    module_->Update(&c_);
    EXPECT_EQ(c_.postureMode, 1) << "the probe flag is off";

    c_.statusFlags[Module::kPostureProbeByte] |= Module::kPostureProbeFlag;
    module_->Update(&c_);
    EXPECT_EQ(c_.postureMode, 3);
    module_->Update(&c_);
    EXPECT_EQ(module_->savedPosture, 1) << "the low posture itself is never saved";

    SpatialScene::Clear();
    module_->Update(&c_);
    EXPECT_EQ(c_.postureMode, 1) << "clear again";

    Entity::SetProbeOffset(&c_, Vec4{10, 0, 0, 0});
    ASSERT_GE(SpatialScene::AddSphere(Vec4{10, 1, 0, 1}, 0.5f, SceneShapeInfo{nullptr, 0, 1}), 0);
    module_->Update(&c_);
    EXPECT_EQ(c_.postureMode, 1) << "a hit beyond the range does not block";
    SpatialScene::Clear();
}

// A component of the paired slots whose activity tests set.
class PairedStandIn : public TableComponent {
public:
    bool IsActive() const override { return active != 0; }
    uint8_t active = 0;
};

// A message request waits while a paired component is active and ends once none is; while it
// asks for an item action it keeps a Task8888 running. Without anything holding it, it goes
// back to the default from its second update on.
TEST_F(DefaultModuleTest, AMessageRequestWaitsForThePairedComponentsAndKeepsItsItemAction) {
    CharacterComponentTable* table = CharacterComponentTable::Create();  // the character's from now on
    ASSERT_NE(table, nullptr);
    c_.componentTable = table;
    auto* paired = new PairedStandIn;
    ComponentTable::Set(table, 28, paired);
    paired->active = 1;
    c_.control.taskByte = 1;
    Serve(1);
    ASSERT_EQ(State(), 11);
    EXPECT_NE(module_->moduleFlags & Module::kRequestStateBit, 0);
    Tick();
    Tick();
    EXPECT_EQ(State(), 11) << "held past the second update";
    ASSERT_NE(Task(), nullptr);
    EXPECT_EQ(Task()->descriptor->TypeId(), Task8888Params::kTypeId);
    paired->active = 0;
    Tick();
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(c_.controlFlags & Module::kRequestInProgress, 0);
    EXPECT_TRUE(Task() == nullptr || TaskNode::HasEnded(Task())) << "leaving ends the item action";

    c_.control.taskByte = 0;
    Serve(1);
    EXPECT_EQ(State(), 0) << "nothing holds it and no linked entity handed anything over";
    EXPECT_TRUE(Character::IsTransformSaved(&c_)) << "leaving keeps where the character stood";

    c_.control.requestBytes[CharacterControlRecord::kLinkedRecordTaken] =
        1;  // a record taken before: the request waits its two updates
    Serve(1);
    ASSERT_EQ(State(), 11);
    Tick();
    EXPECT_EQ(State(), 11);
    EXPECT_EQ(Task(), nullptr) << "no item action asked for";
    Tick();
    EXPECT_EQ(State(), 0);
}

// With a live linked entity the request takes the entity's record; a linked entity with
// nothing to hand over ends it at once.
TEST_F(DefaultModuleTest, AMessageRequestTakesTheLinkedEntitysRecord) {
    TargetCharacter linked;
    c_.linkedEntity = linked.GetHandle();
    c_.control.taskByte = 0;
    c_.control.requestBytes[CharacterControlRecord::kLinkedRecordTaken] = 0;
    Serve(1);
    EXPECT_EQ(State(), 3) << "nothing handed over: the default choice with a linked entity";
    EXPECT_EQ(c_.control.requestBytes[CharacterControlRecord::kLinkedRecordTaken], 0);

    c_.linkedHandsOver = true;
    Serve(1);
    EXPECT_EQ(State(), 11);
    EXPECT_EQ(c_.control.requestBytes[CharacterControlRecord::kLinkedRecordTaken], 1);
    EXPECT_EQ(c_.control.taskByte, 1) << "the copied record is the request's now";
    EXPECT_EQ(linked.touched.load(), 1) << "the linked entity is marked";
}

class ActionObjectStandIn : public CharacterActionObject {
public:
    bool IsActionRunning() const override { return running; }
    void FinishAction(GameTime delay) override { finishDelay = delay; }
    bool running = false;
    GameTime finishDelay = -1;
};

// Switched away from while held, the request lets the action object finish its running action
// when the object's top flag asks, and ends.
TEST_F(DefaultModuleTest, ASwitchedAwayMessageRequestLetsTheActionObjectFinish) {
    CharacterComponentTable* table = CharacterComponentTable::Create();
    ASSERT_NE(table, nullptr);
    c_.componentTable = table;
    auto* paired = new PairedStandIn;
    ComponentTable::Set(table, 28, paired);
    paired->active = 1;
    ActionObjectStandIn object;
    object.running = true;
    c_.actionObject = &object;
    c_.control.taskByte = 0;
    Serve(1);
    module_->moduleFlags |= Module::kSwitchRequested;
    Tick();
    EXPECT_EQ(State(), 11) << "without the top flag the switch does not end it";
    EXPECT_EQ(object.finishDelay, -1);

    object.flags = CharacterActionObject::kTopFlag;
    Tick();
    EXPECT_EQ(State(), 0);
    EXPECT_GT(object.finishDelay, 0) << "the running action finishes after the delay";

    object.running = false;
    object.finishDelay = -1;
    Serve(1);
    module_->moduleFlags |= Module::kSwitchRequested;
    Tick();
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(object.finishDelay, -1) << "nothing running, nothing to finish";
}

// A component the module consults: busy while the test says so; counts its refreshes.
class ModuleComponentStandIn : public TableComponent {
public:
    bool IsBusyForModules() const override { return busy; }
    void Refresh() override { ++refreshes; }
    bool busy = false;
    int32_t refreshes = 0;
};

// While the module runs on an activation request, a switch request ends it unless the table's
// module component keeps the character busy; each update refreshes that component first.
TEST_F(DefaultModuleTest, ABusyModuleComponentKeepsTheModuleThroughASwitch) {
    CharacterComponentTable* table = CharacterComponentTable::Create();
    ASSERT_NE(table, nullptr);
    c_.componentTable = table;
    ModuleComponentStandIn component;
    table->moduleComponent = &component;
    module_->flags |= BehaviourModule::kRequestA;
    c_.control.duration = Units(10);
    Serve(4);
    module_->moduleFlags |= Module::kSwitchRequested;

    component.busy = true;
    EXPECT_TRUE(module_->Update(&c_)) << "busy: the module goes on";
    EXPECT_EQ(component.refreshes, 1);
    component.busy = false;
    EXPECT_FALSE(module_->Update(&c_)) << "free: the switch ends it";
    EXPECT_EQ(component.refreshes, 2);
    table->moduleComponent = nullptr;
}

// States 17 and 11 hand over on entry here, so the two that stay stand for the group states.
TEST_F(DefaultModuleTest, TheGroupStatesAreNineSeventeenAndTwenty) {
    EXPECT_FALSE(Module::IsInGroupStates(module_)) << "no current state";
    for (int32_t state : {9, 20, 10, 0}) {
        BehaviourModule::StopRunner(module_);
        Module::SwitchToState(module_, state);
        StateRunner::Sync(&module_->runner);  // entered; what its entry asks for waits
        EXPECT_EQ(Module::GetCurrentState(module_), state);
        EXPECT_EQ(Module::IsInGroupStates(module_), state == 9 || state == 17 || state == 20) << state;
        EXPECT_FALSE(Module::IsInState11(module_)) << state;
    }
    BehaviourModule::StopRunner(module_);
}

// State 20 stays while its task runs; once it is gone the character stops and the request ends.
TEST_F(DefaultModuleTest, TheScriptedTaskStateStopsTheCharacterOnceItsTaskIsGone) {
    c_.controlFlags |= Module::kRequestInProgress;
    Module::SwitchToState(module_, 20);
    ASSERT_EQ(State(), 20);
    const uint32_t stops = Entity::GetStopCount(&c_);
    if (Task() != nullptr) {
        Tick();
        EXPECT_EQ(State(), 20) << "its task runs";
        EXPECT_EQ(Entity::GetStopCount(&c_), stops);
    }
    TaskControllerBase::Clear(c_.taskController);
    Tick();
    EXPECT_EQ(Entity::GetStopCount(&c_), stops + 1);
    EXPECT_EQ(c_.controlFlags & Module::kRequestInProgress, 0);
    EXPECT_NE(State(), 20);
}

// With a switch requested, the module ends only where the character may idle: not blocked, or
// blocked in state 0, and no override mode; otherwise it goes on through the switch.
TEST_F(DefaultModuleTest, ASwitchEndsTheModuleOnlyWhereTheCharacterMayIdle) {
    AttachedStateB held;
    c_.attachedState = &held;
    const struct {
        const char* what;
        bool blocked;
        bool stateZero;
        bool overrideMode;
        bool goesOn;
    } cases[] = {
        {"free", false, false, false, false},
        {"blocked", true, false, false, true},
        {"blocked in state 0", true, true, false, false},
        {"in the override mode", false, false, true, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        c_.controlFlags = 0;
        c_.control.duration = Units(10);
        Serve(4);
        ASSERT_EQ(State(), 12);
        module_->moduleFlags |= Module::kSwitchRequested;
        held.stateFlags = k.blocked ? AttachedStateB::kHeldStateMask : 0;
        c_.stateFlags = k.stateZero ? 1u : 0u;
        if (k.overrideMode) c_.controlFlags |= Module::kOverrideMode;
        EXPECT_EQ(module_->Update(&c_), k.goesOn);
        State();  // what the update switched to is made before the next case
    }
    c_.attachedState = nullptr;
}

// A locked posture is low whatever the probe finds, and the update marks the module-update
// flags for it.
TEST_F(DefaultModuleTest, ALockedPostureStaysLow) {
    SpatialScene::Clear();
    c_.postureMode = 1;
    c_.statusFlags[Module::kPostureProbeByte] |= Module::kPostureProbeFlag;
    c_.postureLocked = true;
    module_->Update(&c_);
    EXPECT_EQ(c_.postureMode, 3) << "nothing blocks the space, the lock does";
    EXPECT_EQ(module_->savedPosture, 1);
    EXPECT_EQ(c_.behaviourState->flags & BehaviourStateRecord::kPostureLocked,
              BehaviourStateRecord::kPostureLocked);

    c_.postureLocked = false;
    c_.behaviourState->flags = 0;
    module_->Update(&c_);
    EXPECT_EQ(c_.postureMode, 1);
    EXPECT_EQ(c_.behaviourState->flags & BehaviourStateRecord::kPostureLocked, 0u);
}

// Leaving a move request gives the pose scalar back, saves the transform, drops the override id
// and marks the module-update bit.
TEST_F(DefaultModuleTest, LeavingAMoveStateSavesTheTransformAndDropsTheOverride) {
    for (int32_t kind : {2, 3}) {
        SCOPED_TRACE(kind);
        c_.statusFlags[Character::kSavedMarkByte] = 0;
        c_.behaviourState->flags = 0;
        Serve(kind);
        ASSERT_EQ(State(), kind == 2 ? 9 : 10);
        c_.overrideId = 0x55;
        c_.control.duration = Units(10);
        Serve(4);
        ASSERT_EQ(State(), 12);
        EXPECT_EQ(c_.overrideId, 0u);
        EXPECT_TRUE(Character::IsTransformSaved(&c_));
        EXPECT_NE(c_.behaviourState->flags & BehaviourStateRecord::kModuleRan, 0u);
    }
}

// A variant C character (the class that skips placing while it holds its own item).
class PlacingCharacter : public CharacterVariantC {
public:
    void* GetHeldItem() const override { return item; }
    HeldItem* item = nullptr;
};

TEST_F(DefaultModuleTest, ACharacterOfTheSkipClassHoldingItsOwnItemPlacesNothing) {
    TypeRegistry::Build();
    PlacingCharacter placer;
    Module* module = Make(&placer);
    ASSERT_NE(module, nullptr);
    HeldItem item{};
    placer.item = &item;
    struct Case {
        const char* what;
        Character* holder;
        bool pushes;
    };
    TargetCharacter other;
    GiveActionComponent(&placer);
    GiveActionComponent(&c_);
    const Case cases[] = {
        {"its own item", &placer, false},
        {"an item another holds", &other, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        item.holder = k.holder->GetHandle();
        TaskControllerBase::Clear(placer.taskController);
        placer.control.reason = 19;
        placer.controlFlags = Module::kRequestInProgress;
        Module::Dispatch(module, &placer);
        StateRunner::Sync(&module->runner);
        ASSERT_EQ(Module::GetCurrentState(module), 8);
        const TaskNode* task = TaskControllerBase::GetCurrentState(placer.taskController);
        EXPECT_EQ(task != nullptr && task->descriptor->TypeId() == TaskFC99::kTypeId, k.pushes);
    }
    // A plain character with its own item places it.
    item.holder = c_.GetHandle();
    c_.control.reason = 19;
    Module::Dispatch(module_, &c_);
    ASSERT_EQ(State(), 8);
    ASSERT_NE(Task(), nullptr);
    EXPECT_EQ(Task()->descriptor->TypeId(), TaskFC99::kTypeId);
    BehaviourModule::StopRunner(module);
    TaskControllerBase::Clear(placer.taskController);
}

// A stand the request target waits for goes back to the default once no aim is kept, unless
// an override priority holds it; without the wait it ends at once.
TEST_F(DefaultModuleTest, AWaitedForStandEndsUnlessAnOverrideHoldsIt) {
    TargetCharacter waiting;
    struct Case {
        const char* what;
        uint8_t waitBit;
        int32_t priority;
        int32_t state;
    };
    const Case cases[] = {
        {"no wait: ends at once", 0, Character::kNoOverridePriority, 0},
        {"waited for", 1, Character::kNoOverridePriority, 0},
        {"waited for under an override priority", 1, 1, 7},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        c_.control = CharacterControlRecord{};
        c_.controlHandle = waiting.GetHandle();
        c_.overridePriority = k.priority;
        Serve(14);
        // Posting released any wait; the script the request names waits on it after.
        if (k.waitBit != 0) ScriptWaitLink::Register(&c_.requestWait, c_.GetHandle(), 77, 0);
        c_.controlHandle = waiting.GetHandle();
        if (k.waitBit == 0) {
            EXPECT_EQ(State(), 0);
            continue;
        }
        BehaviourModule::StopRunner(module_);
        Module::SwitchToState(module_, 7);
        ASSERT_EQ(State(), 7);
        Tick();
        EXPECT_EQ(State(), k.state);
        ScriptWaitLink::Release(&c_.requestWait);
    }
    c_.overridePriority = Character::kNoOverridePriority;
}

// The point-object request lets the controller slots apply and, finding no point object,
// becomes a plain move; the interaction-point request stops them applying when it ends.
TEST_F(DefaultModuleTest, ThePointRequestsSetAndClearTheApplyFlag) {
    ASSERT_NE(c_.controllerSlots, nullptr);
    ControllerSlots::SetApplyFlag(c_.controllerSlots, false);
    c_.behaviourState->flags = 0;
    Serve(8);
    ASSERT_EQ(State(), 9);
    EXPECT_EQ(c_.control.reason, 2);
    EXPECT_TRUE(ControllerSlots::GetApplyFlag(c_.controllerSlots));
    EXPECT_NE(c_.behaviourState->flags & BehaviourStateRecord::kModuleRan, 0u)
        << "set when the state was left";

    c_.control.duration = Units(10);
    Serve(4);
    ASSERT_EQ(State(), 12);
    c_.overrideId = 5;
    ControllerSlots::SetApplyFlag(c_.controllerSlots, true);
    Serve(9);  // no interaction point in the table: the request ends at once
    ASSERT_EQ(State(), 0);
    EXPECT_FALSE(ControllerSlots::GetApplyFlag(c_.controllerSlots));
    EXPECT_EQ(c_.overrideId, 0u);
}

// A move sets the request's override id, looks at the distinguished character unless an
// override priority rules the look, and keeps the near-destination bit while near.
TEST_F(DefaultModuleTest, AMoveSetsTheOverrideLooksAndMarksArrival) {
    Transform::InitIdentity(&c_.transform);
    c_.control.overrideId = 0x77;
    c_.control.placement.position = Vec4{0.5f, 0, 0, 1};
    Serve(2);
    ASSERT_EQ(State(), 9);
    EXPECT_EQ(c_.overrideId, 0x77u);
    EXPECT_EQ(c_.targetRequest.kind, TargetKind::DistinguishedCharacter);
    EXPECT_EQ(c_.targetRequest.priority, 2);
    Tick();
    EXPECT_EQ(c_.arrivalFlags & Character::kNearDestination, Character::kNearDestination);
    c_.transform.position = Vec4{9, 0, 0, 1};
    Tick();
    EXPECT_EQ(c_.arrivalFlags & Character::kNearDestination, 0) << "the bit follows the distance";

    c_.control.keepArrivalBit = 1;
    c_.arrivalFlags = Character::kNearDestination;
    TargetRequest::Init(&c_.targetRequest);
    c_.overridePriority = 1;
    Serve(2);
    ASSERT_EQ(State(), 9);
    Tick();
    EXPECT_EQ(c_.arrivalFlags, Character::kNearDestination) << "the request leaves the bit alone";
    EXPECT_EQ(c_.targetRequest.kind, TargetKind::Idle) << "the override priority rules the look";
}

// The destination of each move kind, and the gait: kinds 11 and 12 take the request's, a
// follow of a live entity the one its record gives for the distance, or a stand when near.
TEST_F(DefaultModuleTest, MoveKindsChooseTheirDestinationAndGait) {
    Transform::InitIdentity(&c_.transform);
    NamedPlace place{};
    Transform::InitIdentity(&place.approach);
    place.approach.position = Vec4{9, 0, 9, 1};
    const ServiceRecord placeRecord{0, &place};
    ServiceRecords::Register(0x91ace, &placeRecord);
    FollowRecord follow{2.0f, 5.0f, 10.0f, 0.5f, 1.5f};
    NameRegistry::RegisterNamed(kNamedRecordNamespace, 0xf011, &follow);
    TargetCharacter followed;
    struct Case {
        const char* what;
        int32_t kind;
        float distance;  // of the request's point along x
        int32_t gait;
        float destinationX;
        uint64_t task;
    };
    const Case cases[] = {
        {"a named place", 5, 3.0f, 0, 9.0f, MoveToTask::kTypeId},
        {"a place that is not filed", 5, 3.0f, 0, 0.0f, MoveToTask::kTypeId},
        {"the request's gait", 11, 3.0f, 2, 3.0f, MoveToTask::kTypeId},
        {"a follow beyond the run distance", 7, 20.0f, 2, 20.0f, MoveToTask::kTypeId},
        {"a follow beyond the fast distance", 7, 7.0f, 1, 7.0f, MoveToTask::kTypeId},
        {"a follow within the fast distance", 7, 3.0f, 0, 3.0f, MoveToTask::kTypeId},
        {"a follow within the stand distance", 7, 1.0f, 0, 0.0f, Task1D63::kTypeId},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TaskControllerBase::Clear(c_.taskController);
        c_.control = CharacterControlRecord{};
        c_.control.placement.position = Vec4{k.distance, 0, 0, 1};
        c_.control.gait = 2;
        c_.control.nameId = k.kind == 5 ? (k.destinationX != 0.0f ? 0x91ace : 0x404) : 0xf011;
        c_.controlHandle = followed.GetHandle();
        const uint64_t stops = Task1D63::StaticType()->started.load();
        Serve(k.kind);
        ASSERT_EQ(State(), 9);
        if (k.task == Task1D63::kTypeId) {
            // The character rests, so the stop completes as it starts.
            EXPECT_EQ(Task1D63::StaticType()->started.load(), stops + 1);
            EXPECT_EQ(Task(), nullptr);
            continue;
        }
        ASSERT_NE(Task(), nullptr);
        ASSERT_EQ(Task()->descriptor->TypeId(), k.task);
        if (k.task != MoveToTask::kTypeId) continue;
        const auto* move = static_cast<const MoveToTask*>(Task());
        EXPECT_EQ(move->params.settings.modeValue, k.gait);
        EXPECT_EQ(LocationRef::GetPosition(move->params.destination).x, k.destinationX);
    }
    BehaviourModule::StopRunner(module_);
    ServiceRecords::Unregister(0x91ace);
    NameRegistry::UnregisterNamed(kNamedRecordNamespace, 0xf011);
}

// The way each move kind faces once there: the request's vector for kinds 2, 7 and 11 (none
// for a zero one), the named place's approach facing for kind 5, and kind 12's turn vector,
// which the request keeps in the character's frame.
TEST_F(DefaultModuleTest, EachMoveKindFacesTheWayItsRequestSays) {
    Transform::InitIdentity(&c_.transform);
    const float half = std::sqrt(0.5f);
    const Quat quarterTurn{0.0f, half, 0.0f, half};  // +z turns to +x
    c_.transform.rotation = quarterTurn;
    NamedPlace place{};
    Transform::InitIdentity(&place.approach);
    place.approach.rotation = quarterTurn;
    place.approach.position = Vec4{9, 0, 9, 1};
    const ServiceRecord placeRecord{0, &place};
    ServiceRecords::Register(0x91ace, &placeRecord);
    const struct {
        const char* what;
        int32_t kind;
        Vec4 direction;
        uint64_t nameId;
        bool faces;
        Vec4 facing;
    } cases[] = {
        {"kind 2's vector", 2, Vec4{0, 0, -1, 0}, 0, true, Vec4{0, 0, -1, 0}},
        {"kind 7's vector", 7, Vec4{-1, 0, 0, 0}, 0, true, Vec4{-1, 0, 0, 0}},
        {"kind 11 without a sign", 11, Vec4{}, 0, false, Vec4{}},
        {"a named place's approach", 5, Vec4{0, 0, -1, 0}, 0x91ace, true, Vec4{1, 0, 0, 0}},
        {"a place that is not filed", 5, Vec4{0, 0, -1, 0}, 0x404, false, Vec4{}},
        {"kind 12's turn in the character's frame", 12, Vec4{0, 0, -1, 0}, 0, true, Vec4{1, 0, 0, 0}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        TaskControllerBase::Clear(c_.taskController);
        c_.control = CharacterControlRecord{};
        c_.control.placement.position = Vec4{3, 0, 0, 1};
        c_.control.direction = k.direction;
        c_.control.vectorArg4 = Vec4{0, 0, 1, 0};
        c_.control.nameId = k.nameId;
        Serve(k.kind);
        ASSERT_EQ(State(), 9);
        ASSERT_NE(Task(), nullptr);
        ASSERT_EQ(Task()->descriptor->TypeId(), MoveToTask::kTypeId);
        const MoveSettings& settings = static_cast<const MoveToTask*>(Task())->params.settings;
        EXPECT_EQ(settings.hasDirection != 0, k.faces);
        if (!k.faces) continue;
        EXPECT_NEAR(settings.direction.x, k.facing.x, 1e-5f);
        EXPECT_NEAR(settings.direction.z, k.facing.z, 1e-5f);
    }
    BehaviourModule::StopRunner(module_);
    ServiceRecords::Unregister(0x91ace);
}

TEST(FollowRecordTest, TheCurveScalesThePoseBetweenTheStandAndRunDistances) {
    const FollowRecord record{2.0f, 5.0f, 10.0f, 0.5f, 1.5f};
    EXPECT_FLOAT_EQ(FollowRecord::Choose(&record, 2.0f).poseScale, 0.5f);
    EXPECT_FLOAT_EQ(FollowRecord::Choose(&record, 6.0f).poseScale, 1.0f);
    EXPECT_FLOAT_EQ(FollowRecord::Choose(&record, 30.0f).poseScale, 1.5f);
    EXPECT_TRUE(FollowRecord::Choose(&record, 2.0f).stand);
    EXPECT_FALSE(FollowRecord::Choose(&record, 2.5f).stand);
}

// Without a point of its own the take-point request goes to the point object the engine
// finds near its position, of kind 8 under the filter option; none found ends it.
// A use request makes the object of the point-table entry it names the character's used
// object, and ends; naming no entry, or one the table lacks, it only ends.
TEST_F(DefaultModuleTest, AUseRequestUsesTheObjectOfThePointItNames) {
    InteractiveEntity object;
    object.acceptsUsers = 1;
    InteractiveEntity::Register(&object);
    PointEntry point{};
    point.live = 1;
    point.objectId = object.id;
    ASSERT_TRUE(PointTable::SetLevelPoint(GetPointTable(), 14, point));
    const struct {
        uint16_t pointId;
        int32_t uses;
    } cases[] = {{14, 1}, {kNoPoint, 0}, {15, 0}};
    for (const auto& k : cases) {
        object.use.usesBegun = 0;
        c_.control = CharacterControlRecord{};
        c_.control.pointId = k.pointId;
        Serve(13);
        State();  // entered: the use is asked for and the request ends at once
        EXPECT_EQ(object.use.usesBegun, k.uses) << k.pointId;
        EXPECT_EQ(c_.controlFlags & Module::kRequestInProgress, 0) << k.pointId;
    }
    PointTable::Reset(GetPointTable());
    InteractiveEntity::Forget(&object);
}

TEST_F(DefaultModuleTest, TakingAPointSearchesNearTheRequestWithoutATableEntry) {
    PointEntry point{};
    point.live = 1;
    point.descriptor = 8;
    point.position = Vec4{3, 0, 0, 1};
    point.standing = Vec4{3, 0, 1, 1};
    point.objectId = 41;
    ASSERT_TRUE(PointTable::SetLevelPoint(GetPointTable(), 12, point));
    PointObject object{};
    object.id = 41;
    object.valid = 1;
    Transform::InitIdentity(&object.transform);
    ASSERT_TRUE(PointObjects::Add(object));
    EngineObject worldObject{};
    worldObject.id = 41;
    ObjectId::Make(&worldObject);
    struct Case {
        const char* what;
        float x;
        uint8_t filter;
        uint8_t kind;
        bool found;
    };
    const Case cases[] = {
        {"a point object near", 1.0f, 0, 8, true},
        {"too far", 40.0f, 0, 8, false},
        {"the filter's kind", 1.0f, 1, 8, true},
        {"another kind under the filter", 1.0f, 1, 3, false},
        {"another kind without the filter", 1.0f, 0, 3, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        GetPointTable()->entries[12].descriptor = k.kind;
        TaskControllerBase::Clear(c_.taskController);
        c_.control = CharacterControlRecord{};
        c_.control.placement.position = Vec4{k.x, 0, 0, 1};
        c_.control.searchFilter = k.filter;
        Serve(10);
        ASSERT_EQ(State(), k.found ? 22 : 0);
        if (!k.found) continue;
        ASSERT_NE(Task(), nullptr);
        const auto* task = static_cast<const Task4DBD*>(Task());
        EXPECT_EQ(task->params.objectId, 41u);
        EXPECT_EQ(LocationRef::GetPosition(task->params.targetLocation).z, 1.0f) << "its standing position";
    }
    GetPointTable()->entries[12].descriptor = 8;
    GetPointTable()->entries[12].objectId = 99;
    c_.control.placement.position = Vec4{1, 0, 0, 1};
    Serve(10);
    EXPECT_EQ(State(), 0) << "a point whose object is gone is no point object";
    BehaviourModule::StopRunner(module_);
    ObjectId::Forget(&worldObject);
    PointObjects::Reset();
    PointTable::Reset(GetPointTable());
}

}  // namespace

TEST_F(DefaultModuleTest, ActivationClearsTheSwitchHoldAndRedispatchBitsAndTheModuleRunsUntilItsEnd) {
    module_->moduleFlags = 0xff;
    module_->Activate(&c_, 0, 0);
    constexpr uint8_t kCleared =
        Module::kSwitchRequested | Module::kSwitchWord | Module::kMessageHold | Module::kRedispatch;
    EXPECT_EQ(module_->moduleFlags, static_cast<uint8_t>(0xff & ~kCleared))
        << "bits 2 to 5 cleared, the rest kept";
    EXPECT_NE(c_.behaviourState->flags & BehaviourStateRecord::kModuleRan, 0);
    module_->End(&c_);
    EXPECT_EQ(c_.behaviourState->flags & BehaviourStateRecord::kModuleRan, 0);
}

TEST_F(DefaultModuleTest, TheSwitchWordFollowsBitZeroOfEachRequestsWord) {
    const struct {
        uint64_t word;
        bool set;
    } requests[] = {{1, true}, {2, false}, {3, true}, {0, false}};
    for (const auto& k : requests) {
        Module::RequestSwitch(module_, &c_, k.word);
        EXPECT_EQ((module_->moduleFlags & Module::kSwitchWord) != 0, k.set) << k.word;
    }
}

namespace {

// The request states that serve their request mark the character: a move or a take once its
// task is gone, a message request without an item action at once, a point taken at once, a
// keyed task while it runs.
TEST_F(DefaultModuleTest, TheRequestStatesMarkTheRequestServedAsTheyServeIt) {
    PointEntry point{};
    point.live = 1;
    point.standing = Vec4{3, 0, 3, 1};
    ASSERT_TRUE(PointTable::SetLevelPoint(GetPointTable(), 12, point));
    const struct {
        int32_t kind;
        int32_t state;
        bool markedOnEntry;  // else only once the task is gone
    } cases[] = {{2, 9, false}, {3, 10, false}, {10, 22, true}, {21, 26, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.kind);
        c_.control = CharacterControlRecord{};
        c_.control.placement.position = Vec4{9, 0, 9, 1};
        c_.control.pointId = 12;
        c_.behaviourState->flags = 0;
        Serve(k.kind);
        ASSERT_EQ(State(), k.state);
        EXPECT_EQ((c_.behaviourState->flags & BehaviourStateRecord::kRequestServed) != 0, k.markedOnEntry);
        TaskControllerBase::Clear(c_.taskController);
        Tick();
        EXPECT_NE(c_.behaviourState->flags & BehaviourStateRecord::kRequestServed, 0u);
    }
    for (const uint8_t taskByte : {0, 1}) {
        SCOPED_TRACE(taskByte != 0 ? "a message request with an item action" : "a message request");
        c_.control = CharacterControlRecord{};
        c_.control.taskByte = taskByte;
        c_.behaviourState->flags = 0;
        Serve(1);
        State();
        EXPECT_EQ((c_.behaviourState->flags & BehaviourStateRecord::kRequestServed) != 0, taskByte == 0);
        EXPECT_EQ(c_.controllerSlots->bankA[2].type,
                  taskByte != 0 ? 0x23dfcc0b7c7bb7ddu : 0x8871e1d46b886b68u)
            << "the item action's controller, else the reaction's";
    }
    BehaviourModule::StopRunner(module_);
    PointTable::Reset(GetPointTable());
}

// The move states evaluate the character's selection set at every update: the skip byte a
// script set is spent.
TEST_F(DefaultModuleTest, TheMoveStatesEvaluateTheSelectionSetEachUpdate) {
    PointEntry point{};
    point.live = 1;
    point.standing = Vec4{3, 0, 3, 1};
    ASSERT_TRUE(PointTable::SetLevelPoint(GetPointTable(), 12, point));
    for (const int32_t kind : {2, 3, 9}) {
        SCOPED_TRACE(kind);
        c_.control = CharacterControlRecord{};
        c_.control.placement.position = Vec4{9, 0, 9, 1};
        c_.control.pointId = 12;
        Serve(kind);
        c_.selectionSkip = 1;
        Tick();
        EXPECT_EQ(c_.selectionSkip, 0);
    }
    BehaviourModule::StopRunner(module_);
    PointTable::Reset(GetPointTable());
}

// While the request aims, the interaction-point move is the aimed walk, pushed again whenever
// none runs, unless the character's engine state holds it back.
TEST_F(DefaultModuleTest, AnAimedInteractionPointMoveIsTheAimedWalkPushedAgainWhenGone) {
    PointEntry point{};
    point.live = 1;
    point.standing = Vec4{3, 0, 3, 1};
    ASSERT_TRUE(PointTable::SetLevelPoint(GetPointTable(), 12, point));
    c_.control.pointId = 12;
    Serve(9);
    ASSERT_EQ(State(), 18);
    ASSERT_NE(Task(), nullptr);
    EXPECT_EQ(Task()->descriptor->TypeId(), MoveToTask::kTypeId) << "no aim: a plain move";

    c_.control.aimOverride.overrideActive = 1;
    c_.control.aimAtPosition = 1;
    Tick();
    ASSERT_NE(Task(), nullptr);
    EXPECT_EQ(Task()->descriptor->TypeId(), Task69B1::kTypeId);
    EXPECT_EQ(LocationRef::GetPosition(static_cast<const Task69B1*>(Task())->params.destination).z, 3.0f);
    EXPECT_EQ(static_cast<const Task69B1*>(Task())->action.request.type, 0x91dad8e488ad7dddu);

    TaskControllerBase::Clear(c_.taskController);
    c_.stateFlags |= 1;
    Tick();
    EXPECT_EQ(State(), 0) << "held back, the move is over and the request ends";
    EXPECT_EQ(Task(), nullptr);
    c_.stateFlags &= ~uint64_t{1};
    PointTable::Reset(GetPointTable());
}

// A failed move to the interaction point starts again; once the move is over the request ends
// when it is still the interaction-point kind, else only the default state is chosen.
TEST_F(DefaultModuleTest, AnInteractionPointMoveStartsAgainWhenItFailsAndEndsByTheRequestKind) {
    PointEntry point{};
    point.live = 1;
    point.standing = Vec4{3, 0, 3, 1};
    ASSERT_TRUE(PointTable::SetLevelPoint(GetPointTable(), 12, point));
    c_.control.pointId = 12;
    Serve(9);
    ASSERT_EQ(State(), 18);
    ASSERT_NE(Task(), nullptr);
    Task()->status = (Task()->status & ~kTaskStatusMask) | kTaskFinished;
    Tick();
    ASSERT_EQ(State(), 18);
    ASSERT_NE(Task(), nullptr);
    EXPECT_FALSE(TaskNode::HasEnded(Task())) << "a fresh move";

    for (const int32_t kind : {9, 5}) {
        SCOPED_TRACE(kind);
        Serve(9);
        ASSERT_EQ(State(), 18);
        c_.control.reason = kind;
        TaskControllerBase::Clear(c_.taskController);
        Tick();
        EXPECT_EQ(State(), 0);
        EXPECT_EQ((c_.controlFlags & Module::kRequestInProgress) != 0, kind != 9);
    }
    PointTable::Reset(GetPointTable());
}

// The interaction-point move files the point it takes in the character registry; a retry
// lets the old entry go before it files afresh, and leaving lets it go.
TEST_F(DefaultModuleTest, AnInteractionPointMoveHoldsItsPointsEntryUntilItLeaves) {
    CharacterEntryRegistry::Reset();
    PointEntry point{};
    point.live = 1;
    point.standing = Vec4{3, 0, 3, 1};
    ASSERT_TRUE(PointTable::SetLevelPoint(GetPointTable(), 12, point));
    c_.control.pointId = 12;
    Serve(9);
    ASSERT_EQ(State(), 18);
    uint64_t key = 0;
    EntityHandle holder;
    ASSERT_TRUE(CharacterEntryRegistry::Find(0, &key, &holder));
    EXPECT_EQ(key, 12u);
    EXPECT_EQ(holder.Resolve(), &c_);

    Task()->status = (Task()->status & ~kTaskStatusMask) | kTaskFinished;
    Tick();
    ASSERT_EQ(State(), 18);
    EXPECT_FALSE(CharacterEntryRegistry::Find(0, &key, &holder)) << "the retry let the old entry go";
    EXPECT_TRUE(CharacterEntryRegistry::Find(1, &key, &holder));
    EXPECT_EQ(CharacterEntryRegistry::Count(), 1);

    TaskControllerBase::Clear(c_.taskController);
    Tick();
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(CharacterEntryRegistry::Count(), 0);

    c_.control.pointId = 13;  // not in the table: the request ends with nothing filed
    Serve(9);
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(CharacterEntryRegistry::Count(), 0);
    PointTable::Reset(GetPointTable());
}

// A table component that counts its refreshes and says whether it is done with the target.
class CountingComponent : public TableComponent {
public:
    void Refresh() override { ++refreshes; }
    bool ReleasesTarget() const override { return releases; }
    int32_t refreshes = 0;
    bool releases = false;
};

TEST_F(DefaultModuleTest, TheDefaultStateRefreshesTheAimComponentWhileTheRequestAims) {
    CharacterComponentTable* table = CharacterComponentTable::Create();
    ASSERT_NE(table, nullptr);
    c_.componentTable = table;
    CountingComponent aim;
    table->aimComponent = &aim;
    Module::ChooseDefaultState(module_, &c_);
    ASSERT_EQ(State(), 0);
    Tick();
    EXPECT_EQ(aim.refreshes, 0);
    for (const int32_t byte : {0, 1}) {
        c_.control.aimOverride.overrideActive = byte == 0;
        c_.control.aimOverride.overrideTargeted = byte == 1;
        const int32_t before = aim.refreshes;
        Tick();
        EXPECT_EQ(aim.refreshes, before + 1) << "aim byte " << byte;
    }
    table->aimComponent = nullptr;
}

// The point-object request walks to the point object nearest the position the character's
// target slots hold; once the walk is over it lets the target go.
TEST_F(DefaultModuleTest, APointObjectRequestWalksToThePointNearTheHeldTarget) {
    CharacterEntryRegistry::Reset();
    // Two point objects: one where the held target stands, one near the world's origin.
    EngineObject worldObjects[2]{};
    for (int32_t i = 0; i < 2; ++i) {
        PointEntry point{};
        point.live = 1;
        point.descriptor = 8;
        point.position = Vec4{i == 0 ? 20.0f : 3.0f, 0, 0, 1};
        point.standing = point.position + Vec4{0, 0, 1, 0};
        point.objectId = 41 + i;
        ASSERT_TRUE(PointTable::SetLevelPoint(GetPointTable(), 12 + i, point));
        PointObject object{};
        object.id = 41 + i;
        object.valid = 1;
        Transform::InitIdentity(&object.transform);
        ASSERT_TRUE(PointObjects::Add(object));
        worldObjects[i].id = 41 + i;
        ObjectId::Make(&worldObjects[i]);
    }
    // The target the slots hold: the point object's own registered point.
    TargetEntry held{};
    held.flags = TargetEntry::kRegisteredPoint;
    held.pointIndex = 12;
    TargetSlots slots{};
    slots.entries[0].targets = &held;
    slots.entries[0].count = 1;
    slots.occupied = 1;
    slots.current = 0;
    TargetSlots* ownSlots = c_.targetSlots;
    c_.targetSlots = &slots;
    CharacterComponentTable* table = CharacterComponentTable::Create();
    ASSERT_NE(table, nullptr);
    c_.componentTable = table;
    CountingComponent link;
    EngineObject target{};
    target.kind = 1;  // a target whose selector is not 0 leaves the default choice at state 0

    ControllerSlots::SetApplyFlag(c_.controllerSlots, false);
    c_.control.moveOptions[0] = 1;
    Serve(8);
    ASSERT_EQ(State(), 17);
    EXPECT_TRUE(ControllerSlots::GetApplyFlag(c_.controllerSlots));
    ASSERT_NE(Task(), nullptr);
    EXPECT_EQ(Task()->descriptor->TypeId(), Task69B1::kTypeId) << "the first move option";
    const Vec4 goal = LocationRef::GetPosition(static_cast<const Task69B1*>(Task())->params.destination);
    EXPECT_FLOAT_EQ(goal.x, 20.0f) << "the point near the held target";
    EXPECT_FLOAT_EQ(goal.z, 1.0f) << "its standing position";
    uint64_t heldKey = 0;
    EntityHandle holder;
    ASSERT_TRUE(CharacterEntryRegistry::Find(0, &heldKey, &holder)) << "the point taken is filed";
    EXPECT_EQ(heldKey, 12u);
    EXPECT_EQ(holder.Resolve(), &c_);
    Tick();
    EXPECT_EQ(State(), 17) << "the walk runs";

    // The walk is over, but the target's component holds on to it.
    c_.target = &target;
    table->targetHandler = &link;
    TaskControllerBase::Clear(c_.taskController);
    Tick();
    EXPECT_EQ(State(), 17);
    link.releases = true;
    Tick();
    EXPECT_EQ(State(), 0) << "without an aim byte the request ends";
    EXPECT_EQ(c_.controlFlags & Module::kRequestInProgress, 0);
    EXPECT_EQ(CharacterEntryRegistry::Count(), 0) << "leaving let the point's entry go";

    c_.control.moveOptions[0] = 0;
    c_.control.aimOverride.overrideActive = 1;
    Serve(8);
    ASSERT_EQ(State(), 17);
    EXPECT_EQ(Task()->descriptor->TypeId(), MoveToTask::kTypeId);
    TaskControllerBase::Clear(c_.taskController);
    Tick();
    EXPECT_EQ(State(), 0) << "aiming, without a slot 2 component: the default state";
    CharacterComponent2* pose = CharacterComponent2::Create();
    ASSERT_NE(pose, nullptr);
    ComponentTable::Set(table, 2, pose);
    Serve(8);
    ASSERT_EQ(State(), 17);
    TaskControllerBase::Clear(c_.taskController);
    Tick();
    EXPECT_EQ(State(), 1) << "aiming, with a slot 2 component: the default state with a target";

    // Slots that hold no position: the request becomes a plain move.
    const struct {
        const char* what;
        int32_t current;
        uint8_t occupied;
        int32_t count;
    } empty[] = {{"attends to no slot", -1, 1, 1},
                 {"attends to no slot it has", TargetSlots::kSlotCount, 1, 1},
                 {"attends to an unused slot", 0, 0, 1},
                 {"the slot holds no target", 0, 1, 0}};
    for (const auto& k : empty) {
        SCOPED_TRACE(k.what);
        slots.current = k.current;
        slots.occupied = k.occupied;
        slots.entries[0].count = k.count;
        c_.control.reason = 8;
        Serve(8);
        EXPECT_EQ(State(), 9);
        EXPECT_EQ(c_.control.reason, 2);
    }
    EXPECT_EQ(CharacterEntryRegistry::Count(), 0) << "no point taken, none filed";

    BehaviourModule::StopRunner(module_);
    table->targetHandler = nullptr;
    c_.target = nullptr;
    c_.targetSlots = ownSlots;
    for (EngineObject& worldObject : worldObjects) ObjectId::Forget(&worldObject);
    PointObjects::Reset();
    PointTable::Reset(GetPointTable());
}

class LinkedCharacter : public Character {
public:
    bool IsVetoedByLink() const override { return true; }
};

TEST_F(DefaultModuleTest, AnApproachHandsOverAtOnceWhenTheTargetsLinkTestHolds) {
    ASSERT_NE(GiveUsePointComponent(), nullptr);
    LinkedCharacter target;
    c_.controlHandle = target.GetHandle();
    Serve(6);
    EXPECT_EQ(State(), 23);

    // A distinguished character without the hand-over tag and a target without the link
    // test: the approach walks.
    Character player;
    TargetCharacter plain;
    SetPlayerCharacter(&player);
    c_.controlHandle = plain.GetHandle();
    Serve(6);
    EXPECT_EQ(State(), 21);
    SetPlayerCharacter(nullptr);
    BehaviourModule::StopRunner(module_);
}

// The posture wait stops the character, then waits for the requested posture and for the item
// holder to finish its equip.
TEST_F(DefaultModuleTest, ThePostureWaitStopsAndWaitsForThePostureAndTheItemHolder) {
    CharacterComponentTable* table = CharacterComponentTable::Create();
    ASSERT_NE(table, nullptr);
    c_.componentTable = table;
    table->equipment = ComponentBase::Create<EquipmentComponent>(&c_);
    ASSERT_NE(table->equipment, nullptr);
    SetPostureMode(&c_, 1, -1);
    c_.control.requestedPosture = 2;
    const uint32_t stops = Entity::GetStopCount(&c_);
    Serve(17);
    ASSERT_EQ(State(), 14);
    EXPECT_EQ(Entity::GetStopCount(&c_), stops + 1);
    Tick();
    EXPECT_EQ(State(), 14) << "another posture";
    SetPostureMode(&c_, 2, -1);
    table->equipment->AssignPendingItem(7);
    Tick();
    EXPECT_EQ(State(), 14) << "the holder is busy";
    table->equipment->AssignPendingItem(0);
    Tick();
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(c_.controlFlags & Module::kRequestInProgress, 0);
}

// The turn and the keyed task stay while any task runs, not only their own.
TEST_F(DefaultModuleTest, TheTurnAndTheKeyedTaskStayWhileAnyTaskRuns) {
    for (const auto& [kind, state] : {std::pair{15, 24}, std::pair{21, 26}}) {
        SCOPED_TRACE(kind);
        Serve(kind);
        ASSERT_EQ(State(), state);
        TaskControllerBase::Clear(c_.taskController);
        PushLingering();
        Tick();
        EXPECT_EQ(State(), state);
        TaskControllerBase::Clear(c_.taskController);
        Tick();
        EXPECT_EQ(State(), 0);
    }
}

// A use request whose name no interactive entity is registered under is an error line with the
// character's name, and the default choice, without a task.
TEST_F(DefaultModuleTest, AnUnregisteredUseRequestLogsAnErrorAndMakesTheDefaultChoice) {
    ScopedLogCapture capture;
    c_.control.nameId = 0xbadbad;
    Serve(23);
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(Task(), nullptr);
    bool errorLine = false;
    for (const LogLine& line : capture.Lines())
        errorLine = errorLine || (line.level == kErrorLevel && line.text.find("tester") != std::string::npos);
    EXPECT_TRUE(errorLine);
}

TEST(ArrivalTest, TheNearDestinationBitFollowsTheDistanceUpToTheArrivalRadius) {
    ScopedAssertThrow assertThrow;
    TargetCharacter c;
    Transform::InitIdentity(&c.transform);
    c.transform.position = Vec4{5, 0, 5, 1};
    const struct {
        float x;
        bool near;
    } cases[] = {{5.5f, true}, {5.0f + DefaultModuleStates::kArrivalRadius, true}, {7.0f, false}};
    for (const auto& k : cases) {
        c.arrivalFlags = k.near ? 0 : Character::kNearDestination;
        DefaultModuleStates::MarkArrival(&c, Vec4{k.x, 0, 5, 1});
        EXPECT_EQ((c.arrivalFlags & Character::kNearDestination) != 0, k.near) << k.x;
    }
}

TEST(DefaultAnswerTest, TheModuleGoesOnUnderTheOverrideOrAHeldRequestInProgress) {
    ScopedAssertThrow assertThrow;
    TargetCharacter c;
    Module module;
    const struct {
        uint8_t requestFlags;
        uint8_t moduleFlags;
        bool goesOn;
    } cases[] = {
        {0, 0, false},
        {Module::kExternalOverride, 0, true},
        {Module::kRequestInProgress, 0, false},
        {Module::kRequestInProgress, Module::kMessageHold, true},
        {0, Module::kMessageHold, false},
    };
    for (const auto& k : cases) {
        c.controlFlags = k.requestFlags;
        module.moduleFlags = k.moduleFlags;
        EXPECT_EQ(DefaultModuleStates::DefaultAnswer(&module, &c), k.goesOn)
            << int(k.requestFlags) << " " << int(k.moduleFlags);
    }
}

class UnreadyCharacter : public Character {
public:
    bool IsReadyToAct() const override { return false; }
};

TEST_F(DefaultModuleTest, TheHandOverWaitsWhileTheDistinguishedCharacterIsNotReady) {
    WorldGroups::ResetForTests();
    UnreadyCharacter unready;
    Character ready;
    SetPlayerCharacter(&unready);
    EXPECT_FALSE(DefaultModuleStates::MayStartHandOver(&c_, 0));
    EXPECT_TRUE(DefaultModuleStates::MayStartHandOver(&c_, Units(1500) + 1)) << "the limit still holds";
    SetPlayerCharacter(&ready);
    EXPECT_TRUE(DefaultModuleStates::MayStartHandOver(&c_, 0));
    SetPlayerCharacter(nullptr);
}

TEST(CarrierCandidateTest, FlaggedFirstThenNegativeScoresThenAscending) {
    using DefaultModuleStates::CandidateBefore;
    using DefaultModuleStates::CarrierCandidate;
    const struct {
        CarrierCandidate a, b;
        bool before;
    } cases[] = {
        {{0, 9.0f, 1}, {1, 1.0f, 0}, true},   {{0, 1.0f, 0}, {1, 9.0f, 1}, false},
        {{0, -2.0f, 1}, {1, 1.0f, 1}, true},  {{0, 1.0f, 1}, {1, -2.0f, 1}, false},
        {{0, -3.0f, 0}, {1, -2.0f, 0}, true}, {{0, 2.0f, 0}, {1, 3.0f, 0}, true},
        {{0, 2.0f, 0}, {1, 2.0f, 0}, false},
    };
    for (const auto& k : cases)
        EXPECT_EQ(CandidateBefore(k.a, k.b), k.before) << k.a.score << " " << k.b.score;
}

// A carrier with its four boarding points, an occupant in slot 1 and the distinguished
// character beside it, for the boarding states.
class CarrierBoardingTest : public DefaultModuleTest {
protected:
    void SetUp() override {
        DefaultModuleTest::SetUp();
        Transform::InitIdentity(&carrier_.transform);
        carrier_.carrierFlags |= CharacterVariantB::kEnabledFlag;
        for (int32_t kind = 0; kind < CharacterVariantB::kBoardingPointCount; ++kind) {
            int32_t slot = 0, side = 0;
            CharacterVariantB::DecodeBoardingKind(&slot, &side, kind);
            Transform reference;
            Transform::InitIdentity(&reference);
            reference.position = Vec4{0, 0, slot == 0 ? 1.0f : -1.0f, 1};
            carrier_.boardingPoints[kind] =
                BoardingPoint::Create(reference, carrier_.GetHandle(), slot, side, 0x50 + kind);
        }
        carrier_.occupantSlots[1] = occupant_.GetHandle();
        SetPlayerCharacter(&player_);
        c_.controlHandle = carrier_.GetHandle();
        c_.control.requestTime = g_now;
        Transform::InitIdentity(&c_.transform);
    }
    void TearDown() override {
        BehaviourModule::StopRunner(module_);
        SetPlayerCharacter(nullptr);
        DefaultModuleTest::TearDown();
    }
    const BoardingPoint* PointAt(int32_t slot, int32_t side) const {
        return CharacterVariantB::GetBoardingPoint(&carrier_, slot, side);
    }

    CharacterVariantB carrier_;
    Character occupant_, player_;
};

// Out of reach, the character walks to the nearest boarding point; once the ride component
// holds the carrier the request ends.
TEST_F(CarrierBoardingTest, TheBoardingWalksToTheNearestPointUntilTheRideTakesIt) {
    c_.transform.position = Vec4{3, 0, -1.5f, 1};  // nearest to slot 1's right point
    c_.control.forceReach = 0;
    GameModeFlag = 0;
    ASSERT_FALSE(DefaultModuleStates::CarrierReachPasses(&c_, g_now)) << "near and recent";
    Serve(29);
    ASSERT_EQ(State(), 28);
    ASSERT_NE(Task(), nullptr);
    ASSERT_EQ(Task()->descriptor->TypeId(), MoveToTask::kTypeId);
    const Vec4 goal = LocationRef::GetPosition(static_cast<const MoveToTask*>(Task())->params.destination);
    EXPECT_FLOAT_EQ(goal.x, PointAt(1, 1)->transform.position.x);
    EXPECT_FLOAT_EQ(goal.z, PointAt(1, 1)->transform.position.z);
    EXPECT_EQ(static_cast<const MoveToTask*>(Task())->params.settings.modeValue, 1)
        << "no driven carrier: a walk";

    // The chosen point no longer lets it board: the walk goes to the next one.
    // No point lets it board any more: the walk goes beside the carrier, then the seat state
    // takes over.
    carrier_.carrierFlags &= static_cast<uint8_t>(~CharacterVariantB::kEnabledFlag);
    Tick();
    ASSERT_EQ(State(), 28);
    const Vec4 beside = LocationRef::GetPosition(static_cast<const MoveToTask*>(Task())->params.destination);
    EXPECT_FLOAT_EQ(beside.x, 2.0f) << "on the character's side, clear of the carrier";
    EXPECT_FLOAT_EQ(beside.z, 0.0f);
    Tick();
    EXPECT_EQ(State(), 29);
    carrier_.carrierFlags |= CharacterVariantB::kEnabledFlag;

    c_.componentTable = CharacterComponentTable::Create();
    ASSERT_NE(c_.componentTable, nullptr);
    CharacterComponent15* ride = CharacterComponent15::Create(&c_);
    ASSERT_NE(ride, nullptr);
    ComponentTable::Set(c_.componentTable, CharacterComponent15::kSlot, ride);
    Serve(29);
    ASSERT_EQ(State(), 28);
    ride->carrier = carrier_.GetHandle();
    Tick();
    EXPECT_EQ(State(), 0) << "the ride holds the carrier: the request ended";
    EXPECT_EQ(c_.controlFlags & Module::kRequestInProgress, 0);
    ride->carrier = EntityHandle{};
    c_.controlHandle = carrier_.GetHandle();  // the ended request let its carrier go
    Serve(29);
    EXPECT_EQ(State(), 28);
    ride->carrier = carrier_.GetHandle();
    Serve(29);
    EXPECT_EQ(State(), 0) << "taken at once, the request goes back to the default";
}

TEST_F(CarrierBoardingTest, ACarrierWithoutBoardingPointsIsWalkedBeside) {
    for (BoardingPoint*& point : carrier_.boardingPoints) {
        BoardingPoint::Destroy(point);
        point = nullptr;
    }
    carrier_.transform.position = Vec4{10, 0, 0, 1};
    c_.transform.position = Vec4{7, 0, 0, 1};
    Serve(29);
    ASSERT_EQ(State(), 28);
    ASSERT_NE(Task(), nullptr);
    const Vec4 goal = LocationRef::GetPosition(static_cast<const MoveToTask*>(Task())->params.destination);
    EXPECT_FLOAT_EQ(goal.x, 8.0f) << "on the character's side";
    Tick();
    EXPECT_EQ(State(), 29) << "no point was chosen";
}

TEST_F(CarrierBoardingTest, ACarrierThatIsGoneEndsTheWalk) {
    c_.transform.position = Vec4{3, 0, -1.5f, 1};
    Serve(29);
    ASSERT_EQ(State(), 28);
    c_.controlHandle = EntityHandle{};
    Tick();
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(c_.controlFlags & Module::kRequestInProgress, 0);
}

TEST_F(CarrierBoardingTest, TheGameModeThatBoardsAtOnceHandsOverToTheSeatState) {
    c_.transform.position = Vec4{3, 0, -1.5f, 1};
    GameModeFlag = 3;
    Serve(29);
    EXPECT_EQ(State(), 29);
    GameModeFlag = 0;
}

// The seat state seats the character in the free seat the request asks for, on the side it
// stands, and ends the request once the ride is aboard.
TEST_F(CarrierBoardingTest, TheSeatStateTakesAFreeSeatAndEndsOnceAboard) {
    c_.transform.position = Vec4{-3, 0, 0, 1};
    c_.control.wordArg3 = 1;  // seat 1 first, which the occupant holds
    StateRunner::SwitchTo(&module_->runner, DefaultModuleStates::Descriptor(29));
    c_.controlFlags |= Module::kRequestInProgress;
    ASSERT_EQ(State(), 29);
    Tick();
    EXPECT_EQ(carrier_.occupantSlots[0].Resolve(), &c_) << "seat 1 is taken: seat 0";
    EXPECT_EQ(State(), 29) << "waiting for the ride";
    Tick();
    EXPECT_EQ(State(), 29) << "the seat is asked for once";

    c_.componentTable = CharacterComponentTable::Create();
    ASSERT_NE(c_.componentTable, nullptr);
    CharacterComponent15* ride = CharacterComponent15::Create(&c_);
    ASSERT_NE(ride, nullptr);
    ComponentTable::Set(c_.componentTable, CharacterComponent15::kSlot, ride);
    ride->carrier = carrier_.GetHandle();
    Tick();
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(c_.controlFlags & Module::kRequestInProgress, 0);

    carrier_.occupantSlots[0] = occupant_.GetHandle();
    ride->carrier = EntityHandle{};
    c_.controlHandle = carrier_.GetHandle();
    StateRunner::SwitchTo(&module_->runner, DefaultModuleStates::Descriptor(29));
    c_.controlFlags |= Module::kRequestInProgress;
    ASSERT_EQ(State(), 29);
    Tick();
    EXPECT_EQ(State(), 0) << "no free seat: back to the default";

    ride->carrier = carrier_.GetHandle();
    c_.controlHandle = carrier_.GetHandle();
    StateRunner::SwitchTo(&module_->runner, DefaultModuleStates::Descriptor(29));
    c_.controlFlags |= Module::kRequestInProgress;
    EXPECT_EQ(State(), 0) << "aboard already: the request ends on entry";
    EXPECT_EQ(c_.controlFlags & Module::kRequestInProgress, 0);
}

// A carrier with the mark-all native's mark has it taken by the seat state, which tells the
// distinguished character's linked object of the carrier once.
TEST_F(CarrierBoardingTest, TheSeatStateTakesTheCarriersMarkAndTellsTheDistinguishedLinkOnce) {
    LinkedPlayer player;
    CharacterLinkedObject linked{};
    player.linked = &linked;
    SetPlayerCharacter(&player);
    LinkedObject::ResetNotices();
    c_.transform.position = Vec4{-3, 0, 0, 1};
    StateRunner::SwitchTo(&module_->runner, DefaultModuleStates::Descriptor(29));
    c_.controlFlags |= Module::kRequestInProgress;
    ASSERT_EQ(State(), 29);
    Tick();
    EXPECT_EQ(LinkedObject::NoticeCount(&linked), 0) << "an unmarked carrier";

    carrier_.stateFlags |= ItemHandOver::kStateFlagBit1;
    Tick();
    EXPECT_EQ(carrier_.stateFlags & ItemHandOver::kStateFlagBit1, 0u) << "the mark is taken";
    EXPECT_EQ(LinkedObject::NoticeCount(&linked), 1);
    EXPECT_EQ(LinkedObject::LastNoticeAbout(&linked), &carrier_);
    carrier_.stateFlags |= ItemHandOver::kStateFlagBit1;
    Tick();
    EXPECT_EQ(LinkedObject::NoticeCount(&linked), 1) << "once";
    EXPECT_EQ(State(), 29) << "still waiting for the ride";
    LinkedObject::ResetNotices();
}

}  // namespace
