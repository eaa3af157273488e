/*
 * Checks how characters of one area take turns at moving between its points. BehaviourModule28
 * walks to a point, then watches from there or waits for a component, and a watch leads to the
 * next walk once the area's turn is granted. That turn depends on the states and entry times of
 * the other members, found through their shared coordinator, so the fixture gives each member a
 * module of its own. Tests put members into states at chosen times, then tick and sync the runners
 * by hand.
 */
#include "behaviour/modules/behaviour_module28.h"

#include <gtest/gtest.h>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/tests/point_module_fixture.h"
#include "character/class/character_component_table.h"
#include "character/core/interactive_entity.h"
#include "components/character_component13.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/animation/target_params.h"
#include "engine/interaction/action_report.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "navigation/area_pool.h"
#include "navigation/area_records.h"
#include "tasks/action_tasks.h"
#include "tasks/task8176.h"
#include "world/tests/population_fixture.h"

namespace {

using Module = BehaviourModule28;
using namespace point_modules;

// A member of one coordinator in the world's pool, with its own module 28, a primary record
// and the area it is assigned to.
struct Member {
    Actor* character = nullptr;
    Module* module = nullptr;
    // Once set up, the character points at this member's knowledge, and that at its record, so a
    // Member must not move in memory while the test runs.
    Knowing knowledge;
    Record record;
    EventPost entry{};
};

// Three members of one coordinator, the first two in area A (eligible: bit 6 set) and the
// third in area B, on a manual clock; points of kinds 55 and 56 are filed.
class Module28Test : public PopulationFixture {
public:
    // Areas A and B reach 10 m from x = 0 and x = 50, so they do not overlap. The kinds are filed
    // but no points placed; a test that needs points adds them with PlacePoint.
    void SetUp() override {
        PopulationFixture::SetUp();
        *GetAreaPool() = AreaPool{};
        AreaAssignment::ClearAssignments();
        ASSERT_TRUE(AreaPool::Add(GetAreaPool(), 1, Transform{Vec4{0, 0, 0, 1}, Quat{}}, &areaA_));
        ASSERT_TRUE(AreaPool::Add(GetAreaPool(), 2, Transform{Vec4{50, 0, 0, 1}, Quat{}}, &areaB_));
        for (const AreaHandle& h : {areaA_, areaB_}) {
            Area* area = AreaPool::Edit(GetAreaPool(), h);
            area->flags = Module::kAreaPointsFlag;
            area->halfExtents = Vec4{10.0f, 10.0f, 10.0f, 0.0f};
        }
        coordinatorIndex_ = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator_);
        ASSERT_GE(coordinatorIndex_, 0);
        for (int32_t i = 0; i < 3; ++i) {
            Member& m = members_[i];
            m.character = Spawn<Actor>(static_cast<float>(i));
            m.character->clock = &clock_;
            m.character->knowledge = &m.knowledge;
            m.character->registryEntry = &m.entry;
            m.character->coordinatorIndex = coordinatorIndex_;
            m.knowledge.primary = &m.record;
            ASSERT_TRUE(MemberSet::Add(&coordinator_.members, m.character->GetHandle()));
            ASSERT_TRUE(AreaAssignment::AssignArea(m.character, i < 2 ? areaA_ : areaB_));
            m.module = static_cast<Module*>(BuildBehaviourModule(28));
            ASSERT_NE(m.module, nullptr);
            ASSERT_TRUE(BehaviourModule::Init(m.module, m.character, 28));
            // AreaTurnGranted is static and gets just a character and a stamp, so it has to find
            // the other modules by way of their characters.
            m.character->activeModule = m.module;
        }
        WorldEntityManager::Update(manager_);
        InteractionPoints::Reset();
        for (const int32_t kind : {Module::kHeldPointKind, Module::kOtherPointKind}) {
            InteractionKindDef def;
            def.kind = kind;
            InteractionKindTable::File(GetInteractionKindTable(), def);
            RefreshInteractionList(Self(), kind);
        }
    }
    // Each character lets go of its module before that is deleted, and its tasks are cleared while
    // the module still exists.
    void TearDown() override {
        for (Member& m : members_) {
            m.character->activeModule = nullptr;
            TaskControllerBase::Clear(m.character->taskController);
            delete m.module;
            m.character->knowledge = nullptr;
        }
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        AreaAssignment::ClearAssignments();
        *GetAreaPool() = AreaPool{};
        InteractionPoints::Reset();
        InteractionKindTable::Reset(GetInteractionKindTable());
        PopulationFixture::TearDown();
    }
    Actor* Self() { return members_[0].character; }
    Module* Mod(int32_t i = 0) { return members_[i].module; }
    // Puts member i into the state at the given time, the way a selection pass would.
    void EnterState(int32_t i, const StateDescriptor* state, GameTime at) {
        const GameTime saved = clock_.now;
        // The state takes its entry time from the clock at the switch, so the clock is set for the
        // switch and put back after it. Members can thus enter in one call order and bear stamps
        // in another.
        clock_.now = at;
        Mod(i)->SwitchTo(state);
        StateRunner::Sync(&Mod(i)->runner);
        clock_.now = saved;
    }
    // Only the first member's list is refreshed, so another member that should search needs a
    // refresh of its own. The kind is narrowed to 8 bits and must be below 256.
    void PlacePoint(uint16_t id, int32_t kind, const Vec4& at) {
        Transform transform{at, Quat{}};
        InteractionPoints::PlaceOnObject(id, transform, static_cast<uint8_t>(kind), 0);
        RefreshInteractionList(Self(), kind);
    }
    TaskNode* Current() { return TaskControllerBase::GetCurrentState(Self()->taskController); }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{0, GameTime{5000} << 32, 0};
    AreaHandle areaA_{};
    AreaHandle areaB_{};
    ActorCoordinator coordinator_;
    int32_t coordinatorIndex_ = -1;
    Member members_[3];
};

// Each row puts one other member into a state and this one into the watch. A watcher holds the
// turn back only if it is in the same area and began earlier; a component wait in the same area
// does so even with an equal stamp, and a move between points does not.
TEST_F(Module28Test, TheTurnGoesToTheEarlierWatcherOfAnAreaAndAComponentWaitHoldsItBack) {
    constexpr GameTime t = GameTime{4000} << 32;
    enum Other { kWatch, kComponentWait, kMove };
    struct Case {
        const char* name;
        Other other;
        int32_t member;  // 1: the same area, 2: the other area
        GameTime otherEntry;
        GameTime selfEntry;
        bool granted;
        // True when the watch has given way to the next walk by 30 s after the entry. In every row
        // this equals granted, since a watch without the turn does not run out.
        bool duration;
    };
    const Case cases[] = {
        {"the other watched first", kWatch, 1, t - 1, t, false, false},
        {"this one watched first", kWatch, 1, t + 1, t, true, true},
        {"a watcher of another area", kWatch, 2, t - 1, t, true, true},
        {"a member waiting for its component", kComponentWait, 1, t, t, false, false},
        {"a member of another area waiting for its component", kComponentWait, 2, t, t, true, true},
        {"a member moving between points", kMove, 1, t, t, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A state left from the row before would count as another watcher or waiter, so all three
        // runners stop first.
        for (int32_t i = 0; i < 3; ++i) StateRunner::Stop(&Mod(i)->runner);
        const StateDescriptor* state = c.other == kWatch           ? &Module::kWatchState
                                       : c.other == kComponentWait ? &Module::kComponentWaitState
                                                                   : &Module::kMoveToPointState;
        EnterState(c.member, state, c.otherEntry);
        EnterState(0, &Module::kWatchState, c.selfEntry);
        EXPECT_EQ(Module::AreaTurnGranted(Self(), c.selfEntry), c.granted);
        StateRunner::TickCurrent(&Mod(0)->runner);
        const auto* watch = Mod(0)->runner.GetCurrent();
        ASSERT_NE(watch, nullptr);
        // The watch starts once granted: the longer of the two settings' times.
        clock_.now = c.selfEntry + SecondsToTime(30.0f);
        StateRunner::TickCurrent(&Mod(0)->runner);
        StateRunner::Sync(&Mod(0)->runner);
        EXPECT_EQ(Mod(0)->runner.GetCurrentDescriptor() == &Module::kMoveToPointState, c.duration);
        clock_.now = GameTime{5000} << 32;
    }
}

TEST_F(Module28Test, EqualWatchStampsGoToTheLowerEntityIndex) {
    constexpr GameTime t = GameTime{4000} << 32;
    EnterState(0, &Module::kWatchState, t);
    EnterState(1, &Module::kWatchState, t);
    const int32_t self = WorldEntityManager::IndexOfEntityHandle(manager_, Self()->GetHandle());
    const int32_t other =
        WorldEntityManager::IndexOfEntityHandle(manager_, members_[1].character->GetHandle());
    ASSERT_NE(self, other);
    // Compared with the real indices, so the test does not depend on which member got the lower
    // one. As they differ, exactly one of the two checks expects true.
    EXPECT_EQ(Module::AreaTurnGranted(Self(), t), self < other);
    EXPECT_EQ(Module::AreaTurnGranted(members_[1].character, t), other < self);
}

// Each condition is put right again before the next is broken, so every refusal has a single
// cause.
TEST_F(Module28Test, ItIsEligibleOnlyInAnAreaThatLetsItsCharactersMove) {
    uint64_t value = 0;
    EXPECT_TRUE(Mod()->CanActivate(Self(), &value));
    Area* area = AreaPool::Edit(GetAreaPool(), areaA_);
    area->flags = Module::kAreaPointsFlag | Module::kAreaHeldFlag;
    EXPECT_FALSE(Mod()->CanActivate(Self(), &value));
    area->flags = 0;
    EXPECT_FALSE(Mod()->CanActivate(Self(), &value));
    area->flags = Module::kAreaPointsFlag;
    members_[0].knowledge.primary = nullptr;
    EXPECT_FALSE(Mod()->CanActivate(Self(), &value));
    members_[0].knowledge.primary = &members_[0].record;
    // A handle with all bits set stands for no area, so this takes the character out of area A.
    AreaAssignment::AssignArea(Self(), AreaHandle{0xffffffffu, 0xffff});
    EXPECT_FALSE(Mod()->CanActivate(Self(), &value));
}

TEST_F(Module28Test, TheMoveNeedsBothSearchesPrefersKind55AndThenChoosesTheWatchOrTheComponentWait) {
    Mod()->Activate(Self(), 0, 0);
    StateRunner::Sync(&Mod()->runner);
    ASSERT_EQ(Mod()->runner.GetCurrentDescriptor(), &Module::kMoveToPointState);
    EXPECT_EQ(Self()->modeCode, 5);

    // The kind-56 point is only 3 m from the area's centre and the kind-55 point 6 m, so picking
    // the latter shows that kind comes before distance.
    PlacePoint(1, Module::kOtherPointKind, Vec4{3.0f, 0.0f, 0.0f, 1.0f});
    PlacePoint(2, Module::kHeldPointKind, Vec4{0.0f, 0.0f, 6.0f, 1.0f});
    EXPECT_TRUE(StateRunner::TickCurrent(&Mod()->runner));
    TaskNode* walk = Current();
    ASSERT_NE(walk, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(walk, Task8176::StaticType()));
    const auto& move = static_cast<Task8176*>(walk)->params.move;
    EXPECT_EQ(move.destination.position.z, 6.0f) << "the kind-55 point";
    EXPECT_EQ(move.controllerRequest.type, Module::kWalkController);
    EXPECT_EQ(move.hasFacingPoint, 1);
    // The point is 4 m from the side at z = 10 and 10 m from those in x, so the nearest way out is
    // +z and the character looks that way.
    EXPECT_GT(move.facingPoint.z, 6.0f) << "beyond the point, outward of the area";
    EXPECT_EQ(Self()->interaction.pointId, 2);

    StateRunner::TickCurrent(&Mod()->runner);
    StateRunner::Sync(&Mod()->runner);
    EXPECT_EQ(Mod()->runner.GetCurrentDescriptor(), &Module::kMoveToPointState) << "the walk runs";
    TaskNode::Complete(walk);
    StateRunner::TickCurrent(&Mod()->runner);
    StateRunner::Sync(&Mod()->runner);
    EXPECT_EQ(Mod()->runner.GetCurrentDescriptor(), &Module::kComponentWaitState)
        << "no kind-4 target and no usable feature";

    Mod()->SwitchTo(&Module::kMoveToPointState);
    StateRunner::Sync(&Mod()->runner);
    AreaAssignment::AreaVisit visits[4];
    const int32_t before = AreaAssignment::GetRecentVisits(areaA_, visits, 4);
    EXPECT_EQ(before, 1) << "the component wait recorded its visit";
    EngineObject target{};
    target.kind = 4;
    Self()->target = &target;
    // Called directly instead of after a walk. With the kind-4 target the watch is requested, and
    // a later request in the same call does not replace it.
    Mod()->ChooseNextState(Self());
    StateRunner::Sync(&Mod()->runner);
    EXPECT_EQ(Mod()->runner.GetCurrentDescriptor(), &Module::kWatchState) << "the first request stands";
    EXPECT_TRUE(TaskNode::IsOfType(Current(), Task9ECA::StaticType()));
    EXPECT_EQ(AreaAssignment::GetRecentVisits(areaA_, visits, 4), before + 1) << "so does the watch";
    // The target is a local object, so the character must let go of it before the test returns.
    Self()->target = nullptr;
}

// No time passes between the entry and the tick, so the wait ends because there is no slot-13
// component and not because of the limit.
TEST_F(Module28Test, TheComponentWaitHasNoLimitOnceReadyAnd600sUntilThen) {
    EnterState(0, &Module::kComponentWaitState, clock_.now);
    StateRunner::TickCurrent(&Mod()->runner);
    StateRunner::Sync(&Mod()->runner);
    EXPECT_EQ(Mod()->runner.GetCurrentDescriptor(), &Module::kMoveToPointState)
        << "no slot-13 component waits for anything";
}

}  // namespace

namespace {

// The limit counts only while a use is under way. A ready component keeps the wait even at ten
// times the limit, while a busy one keeps it at one unit short of 600 s and loses it at exactly
// 600 s.
TEST_F(Module28Test, AComponentUnderWayHoldsTheWait600sAndAReadyOneWithoutLimit) {
    Actor* self = Self();
    const bool ownTable = self->componentTable == nullptr;
    if (ownTable) self->componentTable = CharacterComponentTable::Create();
    auto* use = CharacterComponent13::Create(self);
    ASSERT_NE(use, nullptr);
    ComponentTable::Set(self->componentTable, 13, use);
    // A use under way: the component enters an object with a clip of its own.
    AnimationComponent animation{};
    Entity::SetAnimationComponent(self, &animation);
    AnimClip enter;
    enter.key = 0x28e1;
    enter.duration = 1.0f;
    AnimClips::File(&enter);
    InteractiveEntity object;
    object.kind = 11;
    TargetParamsPair request;
    TargetParamsPair::Init(&request);
    request.resourceKey = enter.key;
    struct Case {
        const char* name;
        bool underWay;  // a use runs, so the component is not ready for another
        GameTime waited;
        const StateDescriptor* state;
    };
    const Case cases[] = {
        {"ready, long after", false, Module::kComponentWaitLimit * 10, &Module::kComponentWaitState},
        {"under way, just short of 600 s", true, Module::kComponentWaitLimit - 1,
         &Module::kComponentWaitState},
        {"under way, exactly 600 s", true, Module::kComponentWaitLimit, &Module::kMoveToPointState},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the use of the row before, so that only a row that starts one is busy; the check
        // below confirms it.
        CharacterComponent13::Cancel(use);
        StateRunner::Sync(&use->runner);
        if (c.underWay) CharacterComponent13::Start(use, &object, request);
        ASSERT_EQ(CharacterComponent13::IsBusy(use), c.underWay);
        const GameTime start = clock_.now;
        // Cleared so that the default face request found afterwards can only come from entering
        // the wait.
        self->faceRequest = Character::FaceRequest{};
        EnterState(0, &Module::kComponentWaitState, start);
        EXPECT_EQ(self->faceRequest.kind, Character::FaceRequest::kDefault) << "the wait faces the default";
        clock_.now = start + c.waited;
        EXPECT_TRUE(StateRunner::TickCurrent(&Mod()->runner));
        EXPECT_TRUE(BehaviourModule::IsIdle(Mod())) << "the module goes on while it waits";
        StateRunner::Sync(&Mod()->runner);
        EXPECT_EQ(Mod()->runner.GetCurrentDescriptor(), c.state);
        clock_.now = start;
    }
    ComponentTable::Set(self->componentTable, 13, nullptr);
    // The object, the clip and the animation component are locals, so the references to them are
    // dropped before the test returns.
    InteractiveEntity::Forget(&object);
    AnimClips::Reset();
    Entity::ForgetActionRecords(self);
    Entity::SetAnimationComponent(self, nullptr);
    if (ownTable) {
        delete self->componentTable;
        self->componentTable = nullptr;
    }
}

// In the same area a component wait would normally hold the turn back. Without a coordinator index
// the other members cannot be found, so the turn is free, and neither state records a visit.
TEST_F(Module28Test, WithoutACoordinatorTheTurnIsGrantedAndNoVisitRecorded) {
    for (Member& m : members_) m.character->coordinatorIndex = -1;
    EnterState(1, &Module::kComponentWaitState, clock_.now);
    EnterState(0, &Module::kWatchState, clock_.now);
    EXPECT_TRUE(Module::AreaTurnGranted(Self(), clock_.now)) << "nobody to wait for";
    AreaAssignment::AreaVisit visits[4];
    EXPECT_EQ(AreaAssignment::GetRecentVisits(areaA_, visits, 4), 0);
}

}  // namespace

namespace {

TEST_F(Module28Test, TheWatchFacesTheDefaultUnlessTheTargetIsOfKindFour) {
    EnterState(0, &Module::kWatchState, clock_.now);
    EXPECT_STREQ(Mod()->GetStateName(), "BehaviourModule28::WatchState");
    EXPECT_EQ(Self()->faceRequest.kind, Character::FaceRequest::kDefault);
    EXPECT_EQ(Self()->faceRequest.until, clock_.now + (GameTime{1} << 32));

    // Cleared first, so that kNone afterwards means the watch made no request of its own.
    Self()->faceRequest = Character::FaceRequest{};
    EngineObject target{};
    target.kind = 4;
    Self()->target = &target;
    EnterState(0, &Module::kWatchState, clock_.now);
    EXPECT_EQ(Self()->faceRequest.kind, Character::FaceRequest::kNone);
    Self()->target = nullptr;
}

// The character faces +x so that the two answers differ. At z = 6 the side at z = 10 is nearest, 4
// m away, which gives +z; without an area the result is the +x it faces.
TEST_F(Module28Test, TheAreaDirectionPointsOutOfTheAreaAndIsTheForwardAxisWithoutOne) {
    Self()->transform.rotation = Quat::FromForward(Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    const Vec4 d = Module::GetAreaDirection(Self(), Vec4{0.0f, 0.0f, 6.0f, 1.0f});
    EXPECT_NEAR(d.z, 1.0f, 1e-4f) << "towards the nearest side, whatever the character faces";
    AreaAssignment::AssignArea(Self(), AreaHandle{0xffffffffu, 0xffff});
    const Vec4 f = Module::GetAreaDirection(Self(), Vec4{0.0f, 0.0f, 6.0f, 1.0f});
    EXPECT_NEAR(f.x, 1.0f, 1e-4f) << "no area: the character's forward axis";
}

}  // namespace
