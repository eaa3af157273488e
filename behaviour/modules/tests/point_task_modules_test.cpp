// Modules 18, 19 and 17: a short task toward the secondary record, a wait at a kind-12 point
// and a script's search of kind-6 points, on one character with a manual clock.

#include <gtest/gtest.h>

#include <vector>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module17.h"
#include "behaviour/modules/behaviour_module18.h"
#include "behaviour/modules/behaviour_module19.h"
#include "character/class/behaviour_settings.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/item_handler.h"
#include "character/core/character_definition.h"
#include "components/character_component4.h"
#include "engine/actors/component_table.h"
#include "engine/core/assert.h"
#include "engine/data/named_ref.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/interaction_kinds.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "tasks/action_tasks.h"
#include "tasks/controller_slots.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"
#include "tasks/taske1f4.h"
#include "world/interaction_lists.h"

namespace {

constexpr uint64_t kDefinitionName = 0x1719000000000018;
constexpr uint64_t kSettingsName = 0x1719000000000019;

class Record : public KnowledgeEntryBase {
public:
    bool IsAlerted() const override { return alerted; }
    bool HasPosition() const override { return true; }
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        HandleAndTransform::Init(out);
        out->transform.position = at;
        return out;
    }
    const EntityClock* GetClock() const override { return clock; }
    GameTime* GetSharedStampA(GameTime* out) const override { return &(*out = stampA); }
    GameTime* GetSharedStampB(GameTime* out) const override { return &(*out = stampB); }
    bool alerted = true;
    Vec4 at{5.0f, 0.0f, 5.0f, 1.0f};
    const EntityClock* clock = nullptr;
    GameTime stampA = 0;
    GameTime stampB = 0;
};

class Knowing : public ActorKnowledge {
public:
    Knowing() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* GetSecondaryEntry() const override { return secondary; }
    void Mark(KnowledgeEntryBase* entry, int32_t code) override { marks.push_back({entry, code}); }
    KnowledgeEntryBase* primary = nullptr;
    KnowledgeEntryBase* secondary = nullptr;
    std::vector<std::pair<KnowledgeEntryBase*, int32_t>> marks;
};

// A slot-4 component that takes every action and keeps it running, so a TaskFC99 runs until
// the test ends it.
class AcceptingActionComponent : public CharacterComponent4 {
public:
    bool Start(const Vec4&, int32_t, const ComponentActionRequest&) override { return true; }
    bool IsActive() const override { return true; }
    bool IsRunning() const override { return true; }
};

std::vector<NamedMessage> g_heard;
void Hear(void*, NamedMessage* message) {
    g_heard.push_back(*message);
}
constexpr uint64_t kHeardEvents[] = {
    BehaviourModule18::kStartEvent, BehaviourModule18::kDoneEvent,    BehaviourModule19::kStartEvent,
    BehaviourModule19::kWaitEvent,  BehaviourModule17::kNoPointEvent, BehaviourModule17::kInvestigateEvent,
    BehaviourModule17::kFoundEvent,
};

std::vector<uint64_t> HeardIds() {
    GetGlobalMessageQueue()->Pump();
    std::vector<uint64_t> ids;
    for (const NamedMessage& m : g_heard) ids.push_back(m.id);
    g_heard.clear();
    return ids;
}

// One character on a manual clock, with a primary and a secondary record, a definition that
// enables the three modules, a component table with an item handler, and point kinds 6 and 12
// filed.
class PointTaskTest : public ::testing::Test {
public:
    void SetUp() override {
        self_.clock = &clock_;
        primary_.clock = secondary_.clock = &clock_;
        self_.knowledge = &knowledge_;
        knowledge_.primary = &primary_;
        knowledge_.secondary = &secondary_;
        self_.navAgent.index = 0;
        self_.componentTable = CharacterComponentTable::Create();
        Table()->itemHandler = &handler_;
        ComponentTable::Set(self_.componentTable, 4, new AcceptingActionComponent);
        definition_.placesSecondaryTask = 1;
        definition_.waitsAtPoints = 1;
        NameRegistry::Register(kDefinitionName, &definition_);
        NamedRef::Init(&self_.taskController->definitionRef, kDefinitionName, 0x89c3b07b545891f);
        InteractionPoints::Reset();
        for (const int32_t kind : {BehaviourModule17::kPointKind, BehaviourModule19::kPointKind}) {
            InteractionKindDef def;
            def.kind = kind;
            InteractionKindTable::File(GetInteractionKindTable(), def);
            RefreshInteractionList(&self_, kind);
        }
        ObjectId::Make(&object_);
        g_heard.clear();
        GetGlobalMessageQueue()->Clear();
        for (const uint64_t id : kHeardEvents) RegisterNamedMessageListener(id, Hear, nullptr);
    }
    void TearDown() override {
        for (const uint64_t id : kHeardEvents) UnregisterNamedMessageListener(id, Hear, nullptr);
        GetGlobalMessageQueue()->Clear();
        delete module_;
        Table()->itemHandler = nullptr;
        TaskControllerBase::Clear(self_.taskController);
        NamedRef::InitEmpty(&self_.taskController->definitionRef);
        NameRegistry::Unregister(kDefinitionName);
        NameRegistry::Unregister(kSettingsName);
        self_.knowledge = nullptr;
        InteractionPoints::Reset();
        InteractionKindTable::Reset(GetInteractionKindTable());
        ObjectId::Forget(&object_);
    }
    CharacterComponentTable* Table() { return static_cast<CharacterComponentTable*>(self_.componentTable); }
    template <typename Module>
    Module* Build(int32_t slot) {
        module_ = BuildBehaviourModule(slot);
        EXPECT_NE(module_, nullptr);
        EXPECT_TRUE(BehaviourModule::Init(module_, &self_, slot));
        return static_cast<Module*>(module_);
    }
    void PlacePoint(uint16_t id, int32_t kind, const Vec4& at) {
        Transform transform;
        Transform::InitIdentity(&transform);
        transform.position = at;
        InteractionPoints::PlaceOnObject(id, transform, kind, object_.id);
        RefreshInteractionList(&self_, kind);
    }
    void Start() {
        module_->Activate(&self_, 0, 0);
        StateRunner::Sync(&module_->runner);
    }
    bool Tick() {
        const bool goOn = StateRunner::TickCurrent(&module_->runner);
        StateRunner::Sync(&module_->runner);
        return goOn;
    }
    void MarkA() {
        self_.attentionMarkFlags |= Character::kMarkASet;
        self_.markStampA = clock_.now;
    }
    TaskNode* Current() { return TaskControllerBase::GetCurrentState(self_.taskController); }
    const StateDescriptor* State() const { return module_->runner.GetCurrentDescriptor(); }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{0, GameTime{5000} << 32, 0};
    Character self_;
    Knowing knowledge_;
    Record primary_;
    Record secondary_;
    CharacterDefinition definition_{};
    ItemHandler handler_;
    EngineObject object_{};
    BehaviourModule* module_ = nullptr;
};

// ---- module 18 ----

TEST_F(PointTaskTest, Module18StartsOnlyWhenEveryConditionHoldsAndTheCooldownIsOver) {
    auto* module = Build<BehaviourModule18>(18);
    const GameTime cooldown = SecondsToTime(BehaviourModule18::kDefaultCooldownSeconds);
    struct Case {
        const char* name;
        void (*apply)(PointTaskTest&, BehaviourModule18*, GameTime);
        bool starts;
    };
    const Case cases[] = {
        {"right after construction", [](PointTaskTest&, BehaviourModule18*, GameTime) {}, true},
        {"exactly the cooldown after the end",
         [](PointTaskTest& t, BehaviourModule18* m, GameTime c) { m->lastEndStamp = t.clock_.now - c; },
         true},
        {"just inside the cooldown",
         [](PointTaskTest& t, BehaviourModule18* m, GameTime c) { m->lastEndStamp = t.clock_.now - c + 1; },
         false},
        {"the definition does not ask for it",
         [](PointTaskTest& t, BehaviourModule18*, GameTime) { t.definition_.placesSecondaryTask = 0; },
         false},
        {"equipping is blocked",
         [](PointTaskTest& t, BehaviourModule18*, GameTime) { t.self_.equipBlocked = 1; }, false},
        {"in its exclusive state",
         [](PointTaskTest& t, BehaviourModule18*, GameTime) { t.self_.exclusiveState = 1; }, false},
        {"no secondary record",
         [](PointTaskTest& t, BehaviourModule18*, GameTime) { t.knowledge_.secondary = nullptr; }, false},
        {"component B is engaged",
         [](PointTaskTest& t, BehaviourModule18*, GameTime) {
             static CharacterComponentB engaged;
             engaged.engaged = 1;
             t.Table()->componentB = &engaged;
         },
         false},
        {"an entry is selected",
         [](PointTaskTest& t, BehaviourModule18*, GameTime) { t.self_.selectedEntry = 1; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        module->lastEndStamp = kNeverTime;
        definition_.placesSecondaryTask = 1;
        self_.equipBlocked = self_.exclusiveState = 0;
        self_.selectedEntry = 0;
        knowledge_.secondary = &secondary_;
        Table()->componentB = nullptr;
        c.apply(*this, module, cooldown);
        uint64_t value = 0;
        EXPECT_EQ(module->CanActivate(&self_, &value), c.starts);
    }
    Table()->componentB = nullptr;
}

TEST_F(PointTaskTest, Module18TakesItsCooldownFromTheSettingsRecord) {
    auto* module = Build<BehaviourModule18>(18);
    BehaviourSettingsRecord settings;
    settings.secondaryTaskCooldownSeconds = 5.0f;
    NameRegistry::Register(kSettingsName, &settings);
    NamedRef::Init(&self_.behaviourSettings, kSettingsName, 0);
    uint64_t value = 0;
    module->lastEndStamp = clock_.now - SecondsToTime(5.0f);
    EXPECT_TRUE(module->CanActivate(&self_, &value));
    module->lastEndStamp += 1;
    EXPECT_FALSE(module->CanActivate(&self_, &value));
    NamedRef::InitEmpty(&self_.behaviourSettings);
}

TEST_F(PointTaskTest, Module18AnnouncesItsTaskTowardTheSecondaryPointAndItsEndEvenWithoutATask) {
    auto* module = Build<BehaviourModule18>(18);
    Start();
    EXPECT_STREQ(module->GetStateName(), "BehaviourModule18::TaskState");
    EXPECT_EQ(HeardIds(), std::vector<uint64_t>{BehaviourModule18::kStartEvent});
    TaskNode* task = Current();
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(task, TaskFC99::StaticType()));
    const TaskFC99Params& params = static_cast<TaskFC99*>(task)->params;
    Vec4 expected;
    Character::ApplyClassOffset(&self_, &expected, secondary_.at);
    EXPECT_EQ(params.target.x, expected.x);
    EXPECT_EQ(params.target.z, expected.z);
    EXPECT_EQ(params.options & 0x05, 0x05);
    EXPECT_EQ(params.actionKind, 2);
    EXPECT_TRUE(module->Update(&self_)) << "the task runs";

    TaskNode::Finish(task, 0);
    EXPECT_FALSE(Tick()) << "a failed task is over too";
    EXPECT_EQ(HeardIds(), std::vector<uint64_t>{BehaviourModule18::kDoneEvent});
    module->End(&self_);
    EXPECT_EQ(module->lastEndStamp, clock_.now);

    // In its exclusive state at entry the character gets no task, and the end is told at once.
    TaskControllerBase::Clear(self_.taskController);
    module->lastEndStamp = kNeverTime;
    self_.exclusiveState = 1;
    Start();
    EXPECT_EQ(Current(), nullptr);
    EXPECT_FALSE(Tick());
    EXPECT_EQ(HeardIds(),
              (std::vector<uint64_t>{BehaviourModule18::kStartEvent, BehaviourModule18::kDoneEvent}));
}

TEST_F(PointTaskTest, Module18CutOffWhileItsTaskRunsStopsTheItemActionAndFacesDefault) {
    Build<BehaviourModule18>(18);
    Start();
    ASSERT_NE(Current(), nullptr);
    handler_.fireMode = 1;
    BehaviourModule::StopRunner(module_);
    EXPECT_EQ(handler_.stopCount, 1u);
    EXPECT_EQ(handler_.fireMode, 0);
    EXPECT_EQ(self_.faceRequest.until, clock_.now + BehaviourModule18::kFaceDefaultDuration);
    EXPECT_EQ(Current(), nullptr) << "the task is cancelled";
}

// ---- module 19 ----

TEST_F(PointTaskTest, Module19TellsWhichRecordStampIsTheMoreRecent) {
    auto* module = Build<BehaviourModule19>(19);
    struct Case {
        GameTime a, b;
        uint64_t told;
    };
    const Case cases[] = {
        {clock_.now - 10, clock_.now - 20, BehaviourModule19::kStampANewer},
        {clock_.now - 20, clock_.now - 20, BehaviourModule19::kStampBNewer},
        {clock_.now - 30, clock_.now - 20, BehaviourModule19::kStampBNewer},
    };
    for (const Case& c : cases) {
        primary_.stampA = c.a;
        primary_.stampB = c.b;
        module->Activate(&self_, 0, 0);
        GetGlobalMessageQueue()->Pump();
        ASSERT_EQ(g_heard.size(), 1u);
        EXPECT_EQ(g_heard[0].id, BehaviourModule19::kStartEvent);
        EXPECT_EQ(g_heard[0].Arg(0).GetKey(), c.told);
        EXPECT_EQ(g_heard[0].Arg(0).tag, 7);
        g_heard.clear();
    }
    knowledge_.primary = nullptr;
    module->Activate(&self_, 0, 0);
    GetGlobalMessageQueue()->Pump();
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].Arg(0).GetKey(), BehaviourModule19::kStampBNewer) << "without a record";
    BehaviourModule::StopRunner(module_);
}

TEST_F(PointTaskTest, Module19WaitsStrictlyMoreThan600sAfterTheWalkStopsThenMarksTheRecord) {
    auto* module = Build<BehaviourModule19>(19);
    uint64_t value = 0;
    primary_.alerted = false;
    EXPECT_FALSE(module->CanActivate(&self_, &value)) << "the record must be alerted";
    primary_.alerted = true;
    definition_.waitsAtPoints = 0;
    EXPECT_FALSE(module->CanActivate(&self_, &value)) << "the definition must let it wait";
    definition_.waitsAtPoints = 1;
    ASSERT_TRUE(module->CanActivate(&self_, &value));
    Start();
    ASSERT_EQ(State(), &BehaviourModule19::kWaitState);
    EXPECT_EQ(self_.controllerSlots->bankA[1].type, BehaviourModule19::kController);
    HeardIds();

    PlacePoint(1, BehaviourModule19::kPointKind, Vec4{3.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_TRUE(Tick());
    TaskNode* walk = Current();
    ASSERT_NE(walk, nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(walk, MoveToTask::StaticType()));
    EXPECT_EQ(self_.interaction.pointId, 1);
    EXPECT_EQ(handler_.updateCount, 1u);

    clock_.now += Units(5);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(self_.holdUntilStamp, clock_.now + BehaviourModule19::kHoldSpan);
    EXPECT_TRUE(HeardIds().empty()) << "the walk still runs";

    TaskNode::Finish(walk, 0);  // a failed walk starts the wait as well
    const GameTime waitStart = clock_.now;
    EXPECT_TRUE(Tick());
    EXPECT_EQ(HeardIds(), std::vector<uint64_t>{BehaviourModule19::kWaitEvent});
    clock_.now = waitStart + BehaviourModule19::kWaitSpan;
    EXPECT_TRUE(Tick()) << "exactly 600 s is not enough";
    EXPECT_TRUE(HeardIds().empty()) << "the wait event comes once";
    EXPECT_TRUE(knowledge_.marks.empty());
    clock_.now += 1;
    EXPECT_FALSE(Tick());
    ASSERT_EQ(knowledge_.marks.size(), 1u);
    EXPECT_EQ(knowledge_.marks[0], std::make_pair(static_cast<KnowledgeEntryBase*>(&primary_), 2));
    EXPECT_FALSE(module->Update(&self_)) << "the done state ends the module";
    module->End(&self_);
    EXPECT_EQ(module->lastEndStamp, clock_.now);
    EXPECT_NE(self_.controllerSlots->bankA[1].type, BehaviourModule19::kController);
}

TEST_F(PointTaskTest, Module19WithoutAValidPointFinishesWithoutWaiting) {
    auto* module = Build<BehaviourModule19>(19);
    Start();
    EXPECT_TRUE(Tick()) << "the entry made the list stale: look again later";
    EXPECT_TRUE(module->Update(&self_));
    module->OnSwitchRequest(&self_, "", "");
    EXPECT_FALSE(module->Update(&self_)) << "a switch request ends it";
    RefreshInteractionList(&self_, BehaviourModule19::kPointKind);
    EXPECT_FALSE(Tick()) << "a known kind without a free point";
    EXPECT_EQ(Current(), nullptr);
}

// ---- module 17 ----

TEST_F(PointTaskTest, Module17RunsOnlyWhileTheScriptAsks) {
    auto* module = Build<BehaviourModule17>(17);
    uint64_t value = 0;
    EXPECT_FALSE(module->CanActivate(&self_, &value));
    self_.searchRequested = 1;
    EXPECT_TRUE(module->CanActivate(&self_, &value));
    EXPECT_TRUE(module->PermitsAction());
    knowledge_.primary = nullptr;
    EXPECT_FALSE(module->CanActivate(&self_, &value)) << "a primary record is needed";
    knowledge_.primary = &primary_;
    Start();
    EXPECT_EQ(self_.controllerSlots->bankA[1].type, BehaviourModule17::kController);
    EXPECT_NE(self_.controllerSlots->flags & ControllerSlots::kApplyFlag, 0);
    EXPECT_EQ(self_.localTargetFlags & Character::kLocalTargetCallerFlag, 0) << "the point is set plainly";
    EXPECT_TRUE(module->Update(&self_));
    self_.searchRequested = 0;
    EXPECT_FALSE(module->Update(&self_));
    module->End(&self_);
    EXPECT_NE(self_.controllerSlots->bankA[1].type, BehaviourModule17::kController);
    EXPECT_EQ(self_.controllerSlots->flags & ControllerSlots::kApplyFlag, 0);
}

TEST_F(PointTaskTest, Module17LingersStrictlyMoreThan900sFromTheFirstTickWithoutATask) {
    Build<BehaviourModule17>(17);
    self_.searchRequested = 1;
    Start();
    ASSERT_EQ(State(), &BehaviourModule17::kSearchState);
    PlacePoint(1, BehaviourModule17::kPointKind, Vec4{3.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_TRUE(Tick());
    TaskNode* walk = Current();
    ASSERT_NE(walk, nullptr);
    clock_.now += Units(400);  // the walk's time does not count
    EXPECT_TRUE(Tick());
    TaskNode::Complete(walk);
    const GameTime lingerStart = clock_.now;
    EXPECT_TRUE(Tick());
    clock_.now = lingerStart + BehaviourModule17::kLingerSpan;
    EXPECT_TRUE(Tick());
    EXPECT_EQ(self_.rememberedPosition.until, kNeverTime) << "exactly 900 s does not end the stay";
    clock_.now += 1;
    EXPECT_TRUE(Tick());
    EXPECT_EQ(self_.rememberedPosition.until, clock_.now + BehaviourModule17::kRememberSpan);
    EXPECT_EQ(State(), &BehaviourModule17::kSearchState);
    RefreshInteractionList(&self_, BehaviourModule17::kPointKind);
    EXPECT_TRUE(Tick()) << "the search begins afresh: it claims a point again";
    EXPECT_NE(Current(), nullptr);
}

TEST_F(PointTaskTest, Module17InvestigatesOnAMarkAndSearchesAgainAfterAFailure) {
    Build<BehaviourModule17>(17);
    self_.searchRequested = 1;
    primary_.at = Vec4{8.0f, 0.0f, 2.0f, 1.0f};
    Start();
    PlacePoint(1, BehaviourModule17::kPointKind, Vec4{3.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_TRUE(Tick());
    TaskNode::Complete(Current());
    MarkA();
    ASSERT_TRUE(Character::IsMarkARecent(&self_));
    EXPECT_TRUE(Tick());
    ASSERT_EQ(State(), &BehaviourModule17::kInvestigateState);
    EXPECT_EQ(HeardIds(), std::vector<uint64_t>{BehaviourModule17::kInvestigateEvent});
    TaskNode* look = Current();
    ASSERT_NE(look, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(look, TaskE1F4::StaticType()));
    const Vec4 target = static_cast<TaskE1F4*>(look)->params.targetPoint;
    EXPECT_FLOAT_EQ(target.x, 8.0f) << "the point of interest recorded on entering the search";
    EXPECT_FLOAT_EQ(target.z, 2.0f);

    TaskNode::Finish(look, 0);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(State(), &BehaviourModule17::kSearchState);
    EXPECT_EQ(self_.rememberedPosition.until, clock_.now + BehaviourModule17::kRememberSpan);
}

TEST_F(PointTaskTest, Module17EndsOnASuccessfulInvestigationOrWhenNoPointIsLeft) {
    Build<BehaviourModule17>(17);
    self_.searchRequested = 1;
    Start();
    RefreshInteractionList(&self_, BehaviourModule17::kPointKind);
    EXPECT_FALSE(Tick()) << "no valid point";
    EXPECT_EQ(HeardIds(), std::vector<uint64_t>{BehaviourModule17::kNoPointEvent});

    StateRunner::SwitchTo(&module_->runner, &BehaviourModule17::kInvestigateState);
    StateRunner::Sync(&module_->runner);
    HeardIds();
    TaskNode::Complete(Current());
    EXPECT_FALSE(Tick());
    EXPECT_EQ(HeardIds(), std::vector<uint64_t>{BehaviourModule17::kFoundEvent});
}

TEST_F(PointTaskTest, Module17AMarkAndTheEndOfTheStayInOneTickEndInTheSearch) {
    Build<BehaviourModule17>(17);
    self_.searchRequested = 1;
    Start();
    PlacePoint(1, BehaviourModule17::kPointKind, Vec4{3.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_TRUE(Tick());
    TaskNode::Complete(Current());
    EXPECT_TRUE(Tick());
    clock_.now += BehaviourModule17::kLingerSpan + 1;
    MarkA();
    EXPECT_TRUE(Tick());
    EXPECT_EQ(State(), &BehaviourModule17::kSearchState);
    EXPECT_TRUE(HeardIds().empty()) << "no investigation started";
}

}  // namespace
