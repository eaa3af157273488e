/*
 * Checks how BehaviourModule27 picks a better area for the members of one coordinator, how its
 * upkeep sets and drops their target areas, and how its states go from the search for a post to
 * the walk and the use of it. The fixture gives three characters one shared record, definition and
 * clock, so a test changes one of these and asks the module again. The area pool, registries and
 * interaction tables are reached through global accessors, so they are emptied around each test. A
 * state requested with SwitchTo is read after StateRunner::Sync, hence the alternating ticks and
 * syncs.
 */
#include "behaviour/modules/behaviour_module27.h"

#include <gtest/gtest.h>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/tests/point_module_fixture.h"
#include "character/class/shared_settings.h"
#include "engine/navigation/nav_mesh.h"
#include "navigation/area_pool.h"
#include "navigation/area_records.h"
#include "tasks/task12c1.h"
#include "tasks/task69b1.h"
#include "world/tests/population_fixture.h"

namespace {

using Module = BehaviourModule27;
using namespace point_modules;

// The subject stands outside the home area, 40 m along +z.
class Subject : public Record {
public:
    WorldEntity* GetSubjectEntity() const override { return subject; }
    WorldEntity* subject = nullptr;
};

// Three members of one coordinator in the home area (a 10 m box at the origin), the subject of
// their records 40 m along +z, navigation data over the ground, and a manual clock.
class Module27Test : public PopulationFixture {
public:
    // The order matters: the definition has its name before the controllers refer to it, the home
    // area exists before the members are assigned to it, and the module is initialised for a
    // character that already has its clock, knowledge and coordinator.
    void SetUp() override {
        PopulationFixture::SetUp();
        *GetAreaPool() = AreaPool{};
        AreaAssignment::ClearAssignments();
        // The box reaches 100 m each way in x and z but only 1 m up and down, so an area's height
        // can put it off the navigation data.
        ASSERT_NE(NavMesh::AddArea({-100, -1, -100, 1}, {100, 1, 100, 1}), nullptr);
        home_ = AddArea(1, Vec4{0, 0, 0, 1});
        coordinatorIndex_ = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator_);
        definition_.engagesOutsideArea = 1;
        NameRegistry::Register(kDefinitionName, &definition_);
        for (int32_t i = 0; i < 3; ++i) {
            Actor* c = Spawn<Actor>(static_cast<float>(i));
            c->clock = &clock_;
            c->knowledge = &knowledge_[i];
            knowledge_[i].primary = &record_;
            c->registryEntry = &entries_[i];
            c->coordinatorIndex = coordinatorIndex_;
            // All three controllers name the same definition, so an edit to definition_ in a test
            // counts for every member.
            NamedRef::Init(&c->taskController->definitionRef, kDefinitionName, 0x89c3b07b545891f);
            ASSERT_TRUE(MemberSet::Add(&coordinator_.members, c->GetHandle()));
            ASSERT_TRUE(AreaAssignment::AssignArea(c, home_));
            members_[i] = c;
        }
        WorldEntityManager::Update(manager_);
        // The home area ends at z = 5, so at z = 40 the record is outside it and the module can
        // activate until a test changes this.
        record_.position = Vec4{0.0f, 0.0f, 40.0f, 1.0f};
        record_.subject = members_[2];  // any entity will do
        module_ = static_cast<Module*>(BuildBehaviourModule(27));
        ASSERT_NE(module_, nullptr);
        ASSERT_TRUE(BehaviourModule::Init(module_, members_[0], 27));
        settings_ = GetSharedSettingsRecord();
        settings_->areaGroupLimit = 2;
        settings_->areaSettleTime = 60.0f;
        settings_->areaMinTargetDistance = 10.0f;
        settings_->areaApproachMargin = 5.0f;
    }
    // Controllers are cleared and their definition references emptied before the name is
    // unregistered, and the characters let go of the fixture's knowledge before the base class
    // takes the population down.
    void TearDown() override {
        delete module_;
        for (Actor* c : members_) {
            TaskControllerBase::Clear(c->taskController);
            NamedRef::InitEmpty(&c->taskController->definitionRef);
            c->knowledge = nullptr;
        }
        NameRegistry::Unregister(kDefinitionName);
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        AreaAssignment::ClearAssignments();
        *GetAreaPool() = AreaPool{};
        NavMesh::Reset();
        InteractionPoints::Reset();
        InteractionKindTable::Reset(GetInteractionKindTable());
        PopulationFixture::TearDown();
    }
    // Half extents of 5 m give a box 10 m long each way around the given place. The default of 8
    // places has room for all three members; a test passes 1 to get an area that a single member
    // fills.
    AreaHandle AddArea(uint32_t id, const Vec4& at, int32_t capacity = 8) {
        AreaHandle handle{};
        EXPECT_TRUE(AreaPool::Add(GetAreaPool(), id, Transform{at, Quat{}}, &handle));
        Area* area = AreaPool::Edit(GetAreaPool(), handle);
        area->halfExtents = Vec4{5.0f, 5.0f, 5.0f, 0.0f};
        area->capacity = capacity;
        return handle;
    }
    Actor* Self() { return members_[0]; }

    static constexpr uint64_t kDefinitionName = 0x6a98000000000027;
    ScopedAssertThrow assertThrow_;
    EntityClock clock_{0, GameTime{5000} << 32, 0};
    CharacterDefinition definition_{};
    AreaHandle home_{};
    ActorCoordinator coordinator_;
    int32_t coordinatorIndex_ = -1;
    Actor* members_[3] = {};
    Knowing knowledge_[3];
    EventPost entries_[3]{};
    Subject record_;
    SharedSettingsRecord* settings_ = nullptr;
    Module* module_ = nullptr;
};

// Distances decide each step, with home at the origin and the target at z = 40. An area has to be
// nearer the target than home is by the margin, have places for the group and lie on the
// navigation data; among those that pass, the one nearest home is taken.
TEST_F(Module27Test, TheNearestQualifyingAreaToTheOwnWinsTheEarlierOnATie) {
    const AreaHandle far = AddArea(2, Vec4{0, 0, 25, 1});
    // From (20, 0, 2) the target is about 42.9 m away, more than the 40 m from home, so going
    // there gains nothing.
    const AreaHandle sideways = AddArea(3, Vec4{20, 0, 2, 1});
    const AreaHandle nearButFull = AddArea(4, Vec4{0, 0, 12, 1}, 1);
    ASSERT_TRUE(AreaAssignment::AssignArea(members_[2], nearButFull));  // one of one taken
    EXPECT_EQ(module_->ChooseArea(Self(), 2).id, far.id) << "sideways and full areas do not qualify";

    // In x and z this is only 15 m from home, but y = 50 is far above the navigation box, which
    // ends at y = 1.
    const AreaHandle offNavigation = AddArea(5, Vec4{0, 50, 15, 1});
    EXPECT_EQ(module_->ChooseArea(Self(), 2).id, far.id) << "an area off the navigation data never";
    // Both lie sqrt(9 + 400), about 20.2 m, from home, against 25 m for the area chosen before, so
    // only the order of adding separates them.
    const AreaHandle tieA = AddArea(6, Vec4{3, 0, 20, 1});
    const AreaHandle tieB = AddArea(7, Vec4{-3, 0, 20, 1});
    EXPECT_EQ(module_->ChooseArea(Self(), 2).id, tieA.id) << "nearer to home; of two equals the earlier";
    AreaPool::Edit(GetAreaPool(), tieA)->capacity = 1;
    EXPECT_EQ(module_->ChooseArea(Self(), 2).id, tieB.id) << "room for fewer than the group";
    // A group of one fits into the single place, so the earlier of the two equals wins again.
    EXPECT_EQ(module_->ChooseArea(Self(), 1).id, tieA.id);
    // Now the areas at z = 20 and z = 25 are about 3.6 m and 3 m from the target, under the 10 m
    // of areaMinTargetDistance, and the one at z = 12 is full. An id with all bits set means that
    // no area was chosen.
    record_.position = Vec4{0.0f, 0.0f, 22.0f, 1.0f};
    EXPECT_EQ(module_->ChooseArea(Self(), 2).id, 0xffffffffu) << "no area nearer the target by the margin";
    (void)sideways;
    (void)offNavigation;
}

TEST_F(Module27Test, TheUpkeepDropsAReachedOrFullTargetAreaAndMovesTheFirstNAfterTheSettleTime) {
    const AreaHandle better = AddArea(2, Vec4{0, 0, 25, 1});
    module_->Activate(Self(), 0, 0);
    Self()->targetAreaHandle = {static_cast<int32_t>(home_.id), static_cast<int16_t>(home_.slot)};
    Self()->transform.position = Vec4{0, 0, 30, 1};  // outside
    module_->AreaUpkeep(Self());
    EXPECT_EQ(Self()->targetAreaHandle.id, static_cast<int32_t>(home_.id)) << "kept while outside";
    Self()->transform.position = Vec4{0, 0, 0, 1};
    module_->AreaUpkeep(Self());
    EXPECT_EQ(Self()->targetAreaHandle.id, -1) << "dropped once inside";

    const AreaHandle full = AddArea(3, Vec4{30, 0, 30, 1}, 1);
    ASSERT_TRUE(AreaAssignment::AssignArea(members_[2], full));
    Self()->targetAreaHandle = {static_cast<int32_t>(full.id), static_cast<int16_t>(full.slot)};
    module_->AreaUpkeep(Self());
    EXPECT_EQ(Self()->targetAreaHandle.id, -1) << "a full target area goes at the next upkeep";
    // Back in the home area, the third member is a candidate again, so at the end it is the group
    // limit and not its area that leaves it out.
    ASSERT_TRUE(AreaAssignment::AssignArea(members_[2], home_));

    // Seen outside at the last upkeep: the settle time counts from there.
    Self()->transform.position = Vec4{0, 0, 30, 1};
    module_->AreaUpkeep(Self());
    Self()->transform.position = Vec4{0, 0, 0, 1};
    clock_.now += SecondsToTime(59.0f);
    module_->AreaUpkeep(Self());
    EXPECT_EQ(members_[1]->targetAreaHandle.id, -1) << "inside for less than the settle time";
    // 59 s plus 1 s makes exactly the 60 s settle time, and reaching it is already enough.
    clock_.now += SecondsToTime(1.0f);
    module_->AreaUpkeep(Self());
    EXPECT_EQ(Self()->targetAreaHandle.id, static_cast<int32_t>(better.id));
    EXPECT_EQ(members_[1]->targetAreaHandle.id, static_cast<int32_t>(better.id));
    EXPECT_EQ(members_[2]->targetAreaHandle.id, -1) << "only the first two (the group limit) in pool order";
}

TEST_F(Module27Test, ItHoldsForATargetOutsideItsAreaAndFallsBackFromKind54To53ThenEnds) {
    uint64_t value = 0;
    EXPECT_TRUE(module_->CanActivate(Self(), &value));
    record_.position = Vec4{0.0f, 0.0f, 2.0f, 1.0f};
    EXPECT_FALSE(module_->CanActivate(Self(), &value)) << "the target inside the area";
    // The position is still inside the area here, so the answer turns on the missing entity alone.
    record_.subject = nullptr;
    EXPECT_TRUE(module_->CanActivate(Self(), &value)) << "a record without an entity";
    record_.subject = members_[2];
    record_.position = Vec4{0.0f, 0.0f, 40.0f, 1.0f};
    definition_.engagesOutsideArea = 0;
    EXPECT_FALSE(module_->CanActivate(Self(), &value));
    definition_.engagesOutsideArea = 1;

    for (const int32_t kind : {Module::kPostKind, Module::kAlternatePostKind}) {
        InteractionKindDef def;
        def.kind = kind;
        InteractionKindTable::File(GetInteractionKindTable(), def);
        RefreshInteractionList(Self(), kind);
    }
    Self()->transform.position = Vec4{0, 0, 30, 1};  // outside: the alternate post
    module_->SwitchTo(&Module::kMoveToAlternatePointState);
    StateRunner::Sync(&module_->runner);
    EXPECT_TRUE(StateRunner::TickCurrent(&module_->runner));
    StateRunner::Sync(&module_->runner);
    EXPECT_EQ(module_->runner.GetCurrentDescriptor(), &Module::kMoveToPointState) << "no kind-54 post";
    EXPECT_FALSE(StateRunner::TickCurrent(&module_->runner)) << "no kind-53 post either";
    EXPECT_FALSE(module_->Update(Self()));

    // With a kind-53 post in place the first tick still finds no kind-54 post and falls back, and
    // the second tick starts the walk.
    InteractionPoints::PlaceOnObject(1, Transform{Vec4{0, 0, 3, 1}, Quat{}}, Module::kPostKind, 0);
    RefreshInteractionList(Self(), Module::kPostKind);
    module_->SwitchTo(&Module::kMoveToAlternatePointState);
    StateRunner::Sync(&module_->runner);
    StateRunner::TickCurrent(&module_->runner);
    StateRunner::Sync(&module_->runner);
    EXPECT_TRUE(StateRunner::TickCurrent(&module_->runner));
    TaskNode* walk = TaskControllerBase::GetCurrentState(Self()->taskController);
    ASSERT_NE(walk, nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(walk, Task69B1::StaticType()));
    // The test ends the walk by hand; the next tick notices this and asks for the use of the post.
    TaskNode::Complete(walk);
    StateRunner::TickCurrent(&module_->runner);
    StateRunner::Sync(&module_->runner);
    EXPECT_EQ(module_->runner.GetCurrentDescriptor(), &Module::kUsePointState);
}

}  // namespace

namespace {

TEST_F(Module27Test, ActivationGoesToThePostAndAStopRequestEndsIt) {
    for (const int32_t kind : {Module::kPostKind, Module::kAlternatePostKind}) {
        InteractionKindDef def;
        def.kind = kind;
        InteractionKindTable::File(GetInteractionKindTable(), def);
        RefreshInteractionList(Self(), kind);
    }
    // A start value other than the expected 2 shows that activation sets the mode.
    Self()->modeCode = 5;
    module_->Activate(Self(), 0, 0);
    StateRunner::Sync(&module_->runner);
    EXPECT_EQ(module_->runner.GetCurrentDescriptor(), &Module::kUsePointState) << "no post in range";
    EXPECT_EQ(Self()->modeCode, 2);
    const TaskNode* task = TaskControllerBase::GetCurrentState(Self()->taskController);
    ASSERT_NE(task, nullptr) << "the post's task starts with the state";
    EXPECT_TRUE(TaskNode::IsOfType(task, Task12C1::StaticType())) << "a kind-0 post takes an item action";
    EXPECT_TRUE(module_->Update(Self()));
    module_->OnSwitchRequest(Self(), "", "");
    EXPECT_FALSE(module_->Update(Self()));
}

TEST_F(Module27Test, TheMoveToAPostIsQuickByTheDefinitionsMoveModes) {
    InteractionKindDef def;
    def.kind = Module::kPostKind;
    InteractionKindTable::File(GetInteractionKindTable(), def);
    // The posts are of kind 53, so the kind-0 and kind-2 exceptions of the second mode do not apply.
    struct Case {
        int32_t modeA;
        int32_t modeB;
        int32_t quick;
    };
    // Read by modeA: 0 is not quick for either modeB tried, 2 and 3 are quick, and 1 leaves it to
    // modeB, where 1 is quick and 2 and 3 are not.
    const Case cases[] = {{0, 0, 0}, {0, 1, 0}, {2, 3, 1}, {1, 2, 0}, {1, 3, 0}, {1, 1, 1}, {3, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.modeA << " " << c.modeB);
        definition_.moveModeA = c.modeA;
        definition_.moveModeB = c.modeB;
        InteractionPoints::Reset();
        Transform at{Vec4{0, 0, 3, 1}, Quat{}};
        InteractionPoints::PlaceOnObject(1, at, Module::kPostKind, 0);
        RefreshInteractionList(Self(), Module::kPostKind);
        InteractionRecord empty;
        InteractionRecord::Init(&empty);
        // An empty record takes away the post chosen in the round before, so that each round
        // searches afresh.
        Character::SetInteractionRecord(Self(), empty, false);
        Self()->modeCode = 5;
        module_->SwitchTo(&Module::kMoveToPointState);
        StateRunner::Sync(&module_->runner);
        EXPECT_EQ(Self()->modeCode, 2);
        ASSERT_TRUE(StateRunner::TickCurrent(&module_->runner));
        const auto* walk =
            static_cast<const MoveToTask*>(TaskControllerBase::GetCurrentState(Self()->taskController));
        ASSERT_NE(walk, nullptr);
        EXPECT_EQ(walk->params.settings.moveMode, c.quick);
        StateRunner::Stop(&module_->runner);
    }
}

// With a limit of two, the member of another area is passed over without using up a place, so the
// third member still gets the target.
TEST_F(Module27Test, TheGatherSkipsCharactersOfOtherAreasAndGoesOnPastThem) {
    const AreaHandle better = AddArea(2, Vec4{0, 0, 25, 1});
    const AreaHandle elsewhere = AddArea(3, Vec4{-40, 0, 0, 1});
    ASSERT_TRUE(AreaAssignment::AssignArea(members_[1], elsewhere));
    // Dating the stamp back by the whole settle time lets the upkeep act at once, with no change
    // to the clock.
    module_->outsideStamp = clock_.now - SecondsToTime(settings_->areaSettleTime);
    module_->AreaUpkeep(Self());
    EXPECT_EQ(Self()->targetAreaHandle.id, static_cast<int32_t>(better.id));
    EXPECT_EQ(members_[1]->targetAreaHandle.id, -1) << "of another area";
    EXPECT_EQ(members_[2]->targetAreaHandle.id, static_cast<int32_t>(better.id)) << "gathered past it";
}

}  // namespace
