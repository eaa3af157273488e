#include <gtest/gtest.h>

#include <vector>

#include <tuple>

#include "behaviour/modules/behaviour_module13.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/item_handler.h"
#include "components/character_component13.h"
#include "engine/core/assert.h"
#include "engine/interaction/interaction.h"
#include "engine/navigation/point_sequence.h"
#include "engine/points/point_table.h"
#include "engine/spatial/probe_filter.h"
#include "engine/tasks/task_node.h"
#include "engine/tasks/task_type_registry.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/pooled_records.h"
#include "engine/world/world.h"
#include "events/service/deferred_queue_store.h"
#include "events/service/pending_event_request.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/events/event_post.h"
#include "navigation/area_pool.h"
#include "navigation/area_records.h"
#include "tasks/move_to_task.h"
#include "tasks/task4dbd.h"
#include "tasks/task_controller.h"
#include "world/tests/population_fixture.h"
#include "world/world_entity_manager.h"

namespace {

using Module = BehaviourModule13;

constexpr GameTime Units(int64_t n) {
    return n << 32;
}

// A roaming point placed with the sub-kind in its flag word.
InteractionRecord PointOfKind(uint8_t subKind, uint16_t id = 7) {
    Transform at;
    Transform::InitIdentity(&at);
    at.position = Vec4{static_cast<float>(id), 0.0f, 2.0f, 1.0f};
    InteractionPoints::PlaceOnObject(id, at, static_cast<uint8_t>(Module::kRoamKind), 0);
    InteractionPoints::SetFlags(id, subKind);
    return InteractionRecord::FromPoint(id, 1.0f);
}

// A straight path through its points.
class Line : public PointSequence {
public:
    explicit Line(std::vector<Vec4> points) : points_(std::move(points)) {
        count = static_cast<uint32_t>(points_.size());
    }
    Vec4* GetPoint(uint32_t i, Vec4* out) const override {
        *out = i < points_.size() ? points_[i] : Vec4{};
        return out;
    }

private:
    std::vector<Vec4> points_;
};

// A character whose movement follows the path it is given.
struct Walker : Character {
    const PointSequence* GetMovementPath() const override { return path; }
    const PointSequence* path = nullptr;
};

// A roaming character with module 13 on its own clock, and a second one that may be its
// partner, each with its own module, set as its active module so that messages reach it.
class Module13Test : public PopulationFixture {
protected:
    void SetUp() override {
        PopulationFixture::SetUp();
        ResetDeferredQueueStoreForTests();
        clock_.now = Units(20000);
        roamer_ = Spawn(0.0f);
        roamer_->clock = &clock_;
        partner_ = Spawn<Walker>(4.0f);
        partner_->clock = &clock_;
        Settle();
        BehaviourModule::Init(&module_, roamer_, 13);
        BehaviourModule::Init(&partnerModule_, partner_, 13);
        MakeActive(roamer_, &module_);
        MakeActive(partner_, &partnerModule_);
    }
    void TearDown() override {
        StateRunner::Destroy(&module_.runner);
        StateRunner::Destroy(&partnerModule_.runner);
        for (Character* c : {roamer_, static_cast<Character*>(partner_)}) {
            TaskControllerBase::Clear(c->taskController);
            c->activeModule = nullptr;
            c->activeModuleIndex = -1;
        }
        ResetDeferredQueueStoreForTests();
        InteractionPoints::Reset();
        PopulationFixture::TearDown();
    }
    static void MakeActive(Character* c, BehaviourModule* module) {
        c->activeModule = module;
        c->activeModuleIndex = 13;
    }
    void Enter(const StateDescriptor* state, const void* argument = nullptr, size_t size = 0) {
        StateRunner::SwitchTo(&module_.runner, state, argument, size);
        StateRunner::Sync(&module_.runner);
        ASSERT_TRUE(module_.IsIn(state));
    }
    void Tick() {
        StateRunner::TickCurrent(&module_.runner);
        StateRunner::Sync(&module_.runner);
    }
    static int32_t Raised(uint64_t event) {
        int32_t count = 0;
        const DeferredQueueStore* store = GetDeferredQueueStore();
        for (int32_t i = 0; i < store->count; ++i)
            count += static_cast<PendingRaise*>(store->items[i])->eventKey == event ? 1 : 0;
        return count;
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{};
    Character* roamer_ = nullptr;
    Walker* partner_ = nullptr;
    Module module_;
    Module partnerModule_;
};

// A roamer on a path meets a group member that may meet: where their paths come closest
// when the partner is nearer its end of that approach, or by their ways to the points they
// hold when those lie close together. A partner further along than the roamer is not met.
TEST_F(Module13Test, ARoamerMeetsTheGroupMemberItsPathReachesFirst) {
    Walker* walker = Spawn<Walker>(0.0f);
    walker->clock = &clock_;
    Settle();
    Module module;
    BehaviourModule::Init(&module, walker, 13);
    MakeActive(walker, &module);
    ActorCoordinator group;
    walker->coordinatorIndex = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &group);
    partner_->coordinatorIndex = walker->coordinatorIndex;
    ASSERT_TRUE(MemberSet::Add(&group.members, walker->GetHandle()));
    ASSERT_TRUE(MemberSet::Add(&group.members, partner_->GetHandle()));
    for (BehaviourModule13* m : {&module, &partnerModule_}) {
        StateRunner::SwitchTo(&m->runner, &Module::kPointPauseState);
        StateRunner::Sync(&m->runner);
    }
    const Line mine({{0, 0, 0, 1}, {10, 0, 0, 1}});
    walker->path = &mine;
    const struct {
        const char* what;
        Line theirs;
        bool meets;
    } cases[] = {
        {"crossing at 6 m, the partner 2 m from it", Line({{6, 0, -2, 1}, {6, 0, 4, 1}}), true},
        {"crossing at 2 m, the partner 4 m from it", Line({{2, 0, -4, 1}, {2, 0, 4, 1}}), false},
        {"never closer than 3 m", Line({{0, 0, 3, 1}, {10, 0, 3, 1}}), false},
    };
    for (const auto& c : cases) {
        partner_->path = &c.theirs;
        module.runner.ClearPendingSwitch();
        module.TrySeekMeeting(walker);
        EXPECT_EQ(module.runner.GetPendingSwitch() == &Module::kMeetPartnerState, c.meets) << c.what;
    }
    partner_->path = nullptr;
    module.runner.ClearPendingSwitch();
    module.TrySeekMeeting(walker);
    EXPECT_EQ(module.runner.GetPendingSwitch(), nullptr) << "a partner without a path";

    // Holding points 3 m apart, the two compare their ways to them.
    for (const auto& [roamerPoint, partnerPoint, meets] :
         {std::tuple{Vec4{5, 0, 0, 1}, Vec4{5, 0, 3, 1}, true},
          std::tuple{Vec4{1, 0, 0, 1}, Vec4{3, 0, 2, 1}, false}}) {
        InteractionPoints::Place(50, roamerPoint);
        InteractionPoints::Place(51, partnerPoint);
        InteractionRecord held;
        InteractionRecord::Init(&held);
        held.type = 1;
        held.pointId = 50;
        walker->interaction = held;
        held.pointId = 51;
        partner_->interaction = held;
        module.runner.ClearPendingSwitch();
        module.TrySeekMeeting(walker);
        EXPECT_EQ(module.runner.GetPendingSwitch() == &Module::kMeetPartnerState, meets) << roamerPoint.x;
    }
    walker->interaction = InteractionRecord{};
    partner_->interaction = InteractionRecord{};
    StateRunner::Destroy(&module.runner);
    walker->activeModule = nullptr;
    walker->activeModuleIndex = -1;
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
}

// A request that names an object with a free roaming point sends the roamer there; the point
// it was going to stays its next one unless the two lie close together. Nothing diverts it
// while a meeting is asked of it or before it has chosen a point.
TEST_F(Module13Test, ARequestNamingAnObjectDivertsTheRoamerToTheObjectsPoint) {
    auto* table = CharacterComponentTable::Create();
    ASSERT_NE(table, nullptr);
    roamer_->componentTable = table;
    ComponentTable::Set(table, 13, CharacterComponent13::Create(roamer_));
    EngineObject object{};
    object.position = Vec4{10.0f, 0.0f, 0.0f, 1.0f};
    ObjectId::Make(&object);
    Transform at;
    Transform::InitIdentity(&at);
    at.position = Vec4{10.5f, 0.0f, 0.0f, 1.0f};
    InteractionPoints::PlaceOnObject(30, at, static_cast<uint8_t>(Module::kRoamKind), object.id);
    at.position = Vec4{10.5f, 0.0f, 1.0f, 1.0f};
    InteractionPoints::PlaceOnObject(31, at, static_cast<uint8_t>(Module::kRoamKind), 0);
    Character::StartRequest(roamer_, 257, 1);
    Character::GetActiveRequest(roamer_)->objectId = static_cast<int32_t>(object.id);

    const struct {
        const char* what;
        uint16_t current;
        uint8_t meetCount;
        uint8_t flags;
        bool diverts;
        uint16_t next;
    } cases[] = {
        {"a far point stays next", 7, 0, Module::kPointChosen, true, 7},
        {"a near point is dropped", 31, 0, Module::kPointChosen, true, InteractionRecord::kNoPoint},
        {"a meeting is asked", 7, 1, Module::kPointChosen, false, 0},
        {"no point chosen yet", 7, 0, 0, false, 0},
    };
    for (const auto& c : cases) {
        StateRunner::Stop(&module_.runner);
        module_.currentPoint =
            c.current == 7 ? PointOfKind(4) : InteractionRecord::FromPoint(c.current, 1.0f);
        module_.nextPoint = InteractionRecord{};
        module_.meetCount = c.meetCount;
        module_.roamFlags = c.flags;
        module_.DivertToEventPoint(roamer_);
        StateRunner::Sync(&module_.runner);
        EXPECT_EQ(module_.IsIn(&Module::kWalkToPointState), c.diverts) << c.what;
        if (!c.diverts) continue;
        EXPECT_EQ(module_.currentPoint.pointId, 30) << c.what;
        EXPECT_EQ(module_.nextPoint.pointId, c.next) << c.what;
        EXPECT_EQ(module_.roamFlags & Module::kPointChosen, 0) << c.what;
    }
    StateRunner::Stop(&module_.runner);
    Character::ReleaseActiveRequest(roamer_);
    ObjectId::Forget(&object);
    roamer_->componentTable = nullptr;
    delete table;
}

// The current point's sub-kind picks the state; sub-kind 0 is used only by one character type.
TEST_F(Module13Test, ThePointsSubKindChoosesUseWalkOrNothing) {
    struct Case {
        uint8_t kind;
        bool usingType;
        const StateDescriptor* state;  // null: no switch
    } cases[] = {
        {0, true, &Module::kPointUseState},
        {0, false, &Module::kWalkToPointState},
        {4, false, &Module::kWalkToPointState},
        {1, false, &Module::kPointUseState},
        {6, false, &Module::kPointUseState},
        {2, false, nullptr},
        {3, false, nullptr},
        {5, false, nullptr},
    };
    for (const Case& c : cases) {
        roamer_->typeRef.key = c.usingType ? Module::kUsingType : 0;
        module_.runner.ClearPendingSwitch();
        module_.currentPoint = PointOfKind(c.kind);
        module_.GoToPointState(roamer_, false);
        EXPECT_EQ(module_.runner.GetPendingSwitch(), c.state) << int(c.kind) << " " << c.usingType;
    }
}

// A walk that ends within 600 units of its last hold pauses; an older one moves on (here,
// with no point left, to the seek).
TEST_F(Module13Test, AWalkHeldWithin600UnitsEndsInAPause) {
    struct Case {
        GameTime heldAgo;
        const StateDescriptor* next;
    } cases[] = {{Units(599), &Module::kPointPauseState}, {Units(600), &Module::kSeekPointState}};
    for (const Case& c : cases) {
        Enter(&Module::kWalkToPointState);
        auto* walk = module_.runner.GetCurrent();
        ASSERT_NE(walk, nullptr);
        // The walk's hold stamp is its state's only field.
        *reinterpret_cast<GameTime*>(reinterpret_cast<uint8_t*>(walk) + sizeof(RunnerState)) =
            clock_.now - c.heldAgo;
        Tick();
        EXPECT_TRUE(module_.IsIn(c.next)) << (c.heldAgo >> 32);
    }
}

// The pause waits (-3n mod 8) steps of the arrival radius in seconds, n the character's
// place in the world's pool.
TEST_F(Module13Test, ThePauseStaggersByThePoolIndex) {
    struct Case {
        int32_t index;
        int32_t steps;
    } cases[] = {{0, 0}, {1, 5}, {2, 2}, {3, 7}, {8, 0}, {-1, 3}};
    for (const Case& c : cases) EXPECT_EQ(Module::PauseSteps(c.index), c.steps) << c.index;

    const int32_t n = WorldEntityManager::IndexOfEntityHandle(manager_, roamer_->GetHandle());
    Enter(&Module::kPointPauseState);
    const auto* pause = module_.runner.GetCurrent();
    const GameTime resume =
        *reinterpret_cast<const GameTime*>(reinterpret_cast<const uint8_t*>(pause) + sizeof(RunnerState));
    EXPECT_EQ(resume - clock_.now,
              SecondsToClockTicks(static_cast<float>(Module::PauseSteps(n)) * Module::kArriveRadius));
}

// Without a use component the pause waits out its start stamp; with an idle one that may
// start a use, the roamer goes on to the next point as soon as its turn has come.
TEST_F(Module13Test, AnIdleUseComponentEndsThePauseWhenItsTurnComes) {
    auto* table = CharacterComponentTable::Create();
    ASSERT_NE(table, nullptr);
    CharacterComponent13* use = CharacterComponent13::Create(roamer_);
    ASSERT_NE(use, nullptr);
    ComponentTable::Set(table, 13, use);
    for (const bool withUse : {false, true}) {
        roamer_->componentTable = withUse ? table : nullptr;
        module_.nextPoint = PointOfKind(4, 9);
        Enter(&Module::kPointPauseState);
        const auto* pause = module_.runner.GetCurrent();
        const GameTime resume =
            *reinterpret_cast<const GameTime*>(reinterpret_cast<const uint8_t*>(pause) + sizeof(RunnerState));
        clock_.now = resume;
        StateRunner::TickCurrent(&module_.runner);
        const bool movedOn = module_.runner.GetPendingSwitch() == &Module::kWalkToPointState;
        EXPECT_EQ(movedOn, withUse && CharacterComponent13::CanActivate(use)) << withUse;
        module_.runner.ClearPendingSwitch();
        StateRunner::Stop(&module_.runner);
    }
    EXPECT_TRUE(CharacterComponent13::CanActivate(use)) << "a fresh component may start a use";
    roamer_->componentTable = nullptr;
    delete table;
}

// Requests count up; a release counts down, and at 0 it stays 0.
TEST_F(Module13Test, MeetingRequestsAndReleasesCountAndNeverGoBelowZero) {
    EXPECT_EQ(module_.CountMeeting(Module::kMeetRelease), 0u);
    EXPECT_EQ(module_.meetCount, 0);
    EXPECT_EQ(module_.CountMeeting(Module::kMeetRequest), Module::kMeetRequest);
    EXPECT_EQ(module_.CountMeeting(Module::kMeetRequest), Module::kMeetRequest);
    EXPECT_EQ(module_.CountMeeting(Module::kMeetRelease), 1u);
    EXPECT_EQ(module_.meetCount, 1);
}

// The meeting tells the partner on entry and lets it go on exit; a partner that has left
// module 13 counts as arrived after 600 units, and the wait ends 75 units later.
TEST_F(Module13Test, AMeetingHoldsThePartnerAndEndsAfterAGonePartnersWait) {
    const Module::MeetArgument meet{partner_->GetHandle(), Vec4{2, 0, 0, 1}, 1};
    Enter(&Module::kMeetPartnerState, &meet, sizeof meet);
    EXPECT_EQ(partnerModule_.meetCount, 1);
    EXPECT_EQ(Raised(0xe16082279c064e78), 1);

    partner_->activeModuleIndex = 20;  // the partner has left the meeting
    clock_.now += Units(599);
    Tick();
    clock_.now += Units(1);
    Tick();  // arrived: the wait runs to 675
    module_.nextPoint = PointOfKind(4, 9);
    clock_.now += Units(74);
    Tick();
    EXPECT_TRUE(module_.IsIn(&Module::kMeetPartnerState));
    clock_.now += Units(1);
    Tick();
    EXPECT_TRUE(module_.IsIn(&Module::kWalkToPointState));
    EXPECT_EQ(partnerModule_.meetCount, 0) << "released on exit";
}

// The queries reach the state: a meeting answers both with no, a pause with yes.
TEST_F(Module13Test, StatesAnswerTheMeetingQueries) {
    TypedValue answer;
    Enter(&Module::kPointPauseState);
    SendNamedMessage(&answer, roamer_->GetHandle(), Module::kIsFreeQuery, partner_->GetHandle());
    EXPECT_TRUE(answer.GetBool());
    const Module::MeetArgument meet{partner_->GetHandle(), Vec4{2, 0, 0, 1}, 1};
    Enter(&Module::kMeetPartnerState, &meet, sizeof meet);
    SendNamedMessage(&answer, roamer_->GetHandle(), Module::kMayMeetQuery, partner_->GetHandle());
    EXPECT_NE(answer.tag, ValueTag::None);
    EXPECT_FALSE(answer.GetBool());
}

// While its use task is still on the way to the object the roamer is free to meet and keeps
// its point; once the task is within the use distance it is busy, and it lets the point go.
TEST_F(Module13Test, AUseOnItsWayLeavesTheRoamerFreeAndAUseAtWorkDoesNot) {
    EngineObject object{};
    object.position = Vec4{5.0f, 0.0f, 0.0f, 1.0f};
    ObjectId::Make(&object);
    Transform at;
    Transform::InitIdentity(&at);
    at.position = object.position;
    InteractionPoints::PlaceOnObject(20, at, static_cast<uint8_t>(Module::kRoamKind), object.id);
    InteractionPoints::SetFlags(20, 1);
    module_.currentPoint = InteractionRecord::FromPoint(20, 1.0f);
    Enter(&Module::kPointUseState);
    const TaskNode* use = TaskControllerBase::GetCurrentState(roamer_->taskController);
    ASSERT_NE(use, nullptr);
    ASSERT_TRUE(TaskNode::GetStatus(use) <= kTaskRunning) << "the use task runs";
    TypedValue free;
    SendNamedMessage(&free, roamer_->GetHandle(), Module::kIsFreeQuery, partner_->GetHandle());
    EXPECT_TRUE(free.GetBool()) << "still on its way";
    SendNamedMessage(&free, roamer_->GetHandle(), Module::kMayMeetQuery, partner_->GetHandle());
    EXPECT_TRUE(free.GetBool());
    GameTime used = 0;
    Tick();
    EXPECT_FALSE(PointTable::GetLastUse(GetPointTable(), 20, &used)) << "the point is kept on the way";

    roamer_->transform.position = Vec4{4.0f, 0.0f, 0.0f, 1.0f};
    SendNamedMessage(&free, roamer_->GetHandle(), Module::kIsFreeQuery, partner_->GetHandle());
    EXPECT_FALSE(free.GetBool()) << "at work";
    Tick();
    EXPECT_TRUE(PointTable::GetLastUse(GetPointTable(), 20, &used)) << "the point is let go";
    StateRunner::Stop(&module_.runner);
    ObjectId::Forget(&object);
}

// Without a use task the use is over: it reports the point used and moves on.
TEST_F(Module13Test, APointUseThatEndsRaisesItsEvent) {
    module_.currentPoint = PointOfKind(1);
    Enter(&Module::kPointUseState);
    TaskControllerBase::Clear(roamer_->taskController);
    Tick();
    EXPECT_EQ(Raised(Module::kPointUsedEvent), 1);
    EXPECT_FALSE(module_.IsIn(&Module::kPointUseState));
}

TEST_F(Module13Test, NoZoneSnapshotRightAfterActivation) {
    auto* table = CharacterComponentTable::Create();
    ASSERT_NE(table, nullptr);
    ItemHandler handler;
    table->itemHandler = &handler;
    roamer_->componentTable = table;
    SetPlayerCharacter(partner_);
    module_.Activate(roamer_, 0, 0);
    ZoneRef zone;
    float seconds = -1.0f;
    EXPECT_FALSE(module_.GetZoneSnapshot(&zone, &seconds));
    EXPECT_EQ(module_.zoneStamp, kNeverTime);
    EXPECT_EQ(roamer_->postureMode, 5);
    EXPECT_EQ(handler.lowerRequested, 1) << "the item user is told to stop";
    EXPECT_EQ(ProbeFilter::Get(roamer_).argument, partner_->GetHandle()) << "the probes ask about the player";
    SetPlayerCharacter(nullptr);
    ProbeFilter::Reset();
    roamer_->componentTable = nullptr;
    table->itemHandler = nullptr;
    delete table;
}

// Activation starts the roamer's request (257, kind 1) and drops what it held: its point and the
// target object its behaviour set.
TEST_F(Module13Test, ActivationStartsTheRoamRequestAndDropsWhatTheRoamerHeld) {
    BehaviourStateRecord state;
    WorldEntity target;
    state.targetObject = &target;
    roamer_->behaviourState = &state;
    Character::SetInteractionRecord(roamer_, PointOfKind(4, 13), true);
    module_.Activate(roamer_, 0, 0);
    const PooledRecord* request = Character::GetActiveRequest(roamer_);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->value64, 257u);
    EXPECT_EQ(request->value32, 1u);
    EXPECT_EQ(state.targetObject, nullptr);
    EXPECT_FALSE(InteractionRecord::IsValid(Character::GetInteractionRecord(roamer_)));
    Character::ReleaseActiveRequest(roamer_);
    roamer_->behaviourState = nullptr;
}

// The end gives back the posture the roamer had when it began; a new activation forgets the
// meetings asked of it before.
TEST_F(Module13Test, TheEndGivesBackThePostureAndActivationForgetsOldMeetings) {
    roamer_->postureMode = 2;
    module_.meetCount = 3;
    module_.Activate(roamer_, 0, 0);
    EXPECT_EQ(module_.meetCount, 0);
    EXPECT_EQ(roamer_->postureMode, 5);
    module_.End(roamer_);
    EXPECT_EQ(roamer_->postureMode, 2);
}

// A partner still in module 13 has not arrived while it has no path to compare: the meeting
// waits on.
TEST_F(Module13Test, APartnerStillRoamingWithoutAPathHasNotArrived) {
    const Module::MeetArgument meet{partner_->GetHandle(), Vec4{2, 0, 0, 1}, 1};
    Enter(&Module::kMeetPartnerState, &meet, sizeof meet);
    module_.nextPoint = PointOfKind(4, 9);
    for (int32_t i = 0; i < 4; ++i) {
        clock_.now += Units(300);
        Tick();
    }
    EXPECT_TRUE(module_.IsIn(&Module::kMeetPartnerState));
}

// Moving on to the next point makes it the current one and reports the change of point.
TEST_F(Module13Test, TakingTheNextPointReportsTheChange) {
    module_.nextPoint = PointOfKind(4, 11);
    module_.GoToPointState(roamer_, false);
    EXPECT_EQ(module_.currentPoint.pointId, 11);
    EXPECT_FALSE(InteractionRecord::IsValid(&module_.nextPoint));
    EXPECT_EQ(Raised(Module::kPointChangedEvent), 1);
    EXPECT_EQ(module_.runner.GetPendingSwitch(), &Module::kWalkToPointState);
}

// The primary record's roam answer decides activation once the roam test passes.
TEST_F(Module13Test, TheRecordsRoamAnswerDecidesActivation) {
    struct Refusing : KnowledgeEntryBase {
        bool GetRoamAnswer() const override { return answer; }
        bool answer = false;
    };
    struct Knowing : ActorKnowledge {
        Knowing() : ActorKnowledge(0) {}
        KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
        KnowledgeEntryBase* primary = nullptr;
    };
    Refusing record;
    Knowing knowledge;
    knowledge.primary = &record;
    ActorCoordinator coordinator;
    roamer_->knowledge = &knowledge;
    uint64_t value = 0;
    record.answer = true;
    EXPECT_FALSE(module_.CanActivate(roamer_, &value)) << "no coordinator entry";
    record.answer = false;
    roamer_->coordinatorIndex = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
    EXPECT_FALSE(module_.CanActivate(roamer_, &value));
    record.answer = true;
    EXPECT_TRUE(module_.CanActivate(roamer_, &value));

    // A character held to an area roams only when the area's record lets its characters roam.
    EventPost entry{};
    roamer_->registryEntry = &entry;
    AreaHandle area;
    ASSERT_TRUE(AreaPool::Add(GetAreaPool(), 77, Transform{Vec4{0, 0, 0, 1}, Quat{}}, &area));
    ASSERT_TRUE(AreaAssignment::AssignArea(roamer_, area));
    const struct {
        uint8_t flags;
        bool roams;
    } areas[] = {{0x00, false}, {0x40, false}, {0x20, true}, {0x60, true}};
    for (const auto& a : areas) {
        AreaPool::Edit(GetAreaPool(), area)->flags = a.flags;
        EXPECT_EQ(module_.CanActivate(roamer_, &value), a.roams) << static_cast<int>(a.flags);
    }
    AreaAssignment::ClearAssignments();
    AreaPool::Remove(GetAreaPool(), area);
    roamer_->registryEntry = nullptr;
    roamer_->knowledge = nullptr;
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
}

// A roamer asked to start at its behaviour reference begins at the roaming point beside the
// start entry (kind 67) nearest the reference; with no entry there it takes its next free point.
// Either way the request is answered once, and the roamer forgets its last point use.
TEST_F(Module13Test, ARoamStartRequestBeginsBesideTheEntryNearTheReference) {
    BehaviourStateRecord state;
    roamer_->behaviourState = &state;
    EngineObject reference{};
    state.referenceObject = &reference;
    const auto place = [](uint16_t id, float x, uint8_t kind) {
        Transform at;
        Transform::InitIdentity(&at);
        at.position = Vec4{x, 0.0f, 2.0f, 1.0f};
        InteractionPoints::PlaceOnObject(id, at, kind, 0);
        InteractionPoints::SetFlags(id, 4);  // a roaming point to walk to
    };
    place(20, 30.5f, Module::kStartEntryKind);
    place(21, 31.0f, static_cast<uint8_t>(Module::kRoamKind));  // 0.5 from the entry
    place(22, 29.9f, static_cast<uint8_t>(Module::kRoamKind));  // nearest the reference, 0.6 from the entry
    const struct {
        const char* what;
        float referenceX;
        bool request;
        bool startsBeside;
    } cases[] = {
        {"an entry 0.5 from the reference", 30.0f, true, true},
        {"no entry within a metre", 28.0f, true, false},
        {"no request", 30.0f, false, false},
    };
    for (const auto& c : cases) {
        reference.position = Vec4{c.referenceX, 0.0f, 2.0f, 1.0f};
        state.flags = c.request ? Module::kRoamStartRequest : 0u;
        roamer_->pointUseStamp = clock_.now;
        module_.Activate(roamer_, 0, 0);
        EXPECT_EQ(module_.currentPoint.pointId == 21, c.startsBeside) << c.what;
        if (c.startsBeside) {
            EXPECT_EQ(module_.runner.GetPendingSwitch(), &Module::kWalkToPointState) << c.what;
        }
        EXPECT_EQ(state.flags & Module::kRoamStartRequest, 0u) << c.what;
        EXPECT_EQ(roamer_->pointUseStamp, kNeverTime) << c.what;
        StateRunner::Sync(&module_.runner);
        StateRunner::Stop(&module_.runner);
        TaskControllerBase::Clear(roamer_->taskController);
    }
    roamer_->behaviourState = nullptr;
}

// The walk heads for the current point; at the spot the meeting turns to face its partner;
// the module's end leaves no task running.
TEST_F(Module13Test, WalksToThePointFacesThePartnerAndEndsItsTasks) {
    module_.currentPoint = PointOfKind(4, 12);
    Enter(&Module::kWalkToPointState);
    auto* walk = dynamic_cast<MoveToTask*>(TaskControllerBase::GetCurrentState(roamer_->taskController));
    ASSERT_NE(walk, nullptr);
    EXPECT_FLOAT_EQ(walk->params.destination.position.x, 12.0f);
    EXPECT_FLOAT_EQ(walk->params.destination.position.z, 2.0f);

    TaskControllerBase::Clear(roamer_->taskController);
    const Module::MeetArgument meet{partner_->GetHandle(), Vec4{2, 0, 0, 1}, 1};
    Enter(&Module::kMeetPartnerState, &meet, sizeof meet);
    Tick();
    const TaskNode* face = TaskControllerBase::GetCurrentState(roamer_->taskController);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->descriptor->TypeId(), Module::kFaceTask);
    module_.End(roamer_);
    const TaskNode* left = TaskControllerBase::GetCurrentState(roamer_->taskController);
    EXPECT_TRUE(left == nullptr || TaskNode::HasEnded(left));
}

}  // namespace
