/*
 * Tests behaviour module 38, which has a character engage the subject of its primary knowledge
 * record, hold its place or walk to an interaction point. The fixture spawns two members of one
 * coordinator on a shared manual clock. The first carries the module and the record, and the
 * second supplies competing keys or serves as the subject. Activation and engagement rules are
 * checked with tables of small changes, each undone before the next row. The state tests activate
 * the module, tick its runner and read the outcome from the current task, the coordinator's keys,
 * the position hold or the interaction record. The coordinator, the named definition and the
 * interaction points are registered globally and have to be withdrawn in tear-down.
 */
#include <gtest/gtest.h>

#include <functional>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module38.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/character_definition.h"
#include "components/character_component5.h"
#include "engine/actors/entity_action_locks.h"
#include "engine/core/assert.h"
#include "engine/data/named_ref.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/interaction_kinds.h"
#include "engine/motion/entity_placement.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "tasks/controller_slots.h"
#include "tasks/task69b1.h"
#include "tasks/task_controller.h"
#include "tasks/taskf4a6.h"
#include "world/interaction_lists.h"
#include "world/tests/population_fixture.h"

namespace {

using Module = BehaviourModule38;

// The definition is registered, referenced and unregistered under this one key, so the three uses
// have to agree.
constexpr uint64_t kDefinitionName = 0x5ca7000000000038;
constexpr GameTime kNow = GameTime{9000} << 32;

// Converts whole units to game time, which keeps them in the upper 32 bits. Units(1) is therefore
// 4294967296, and one unit is far from the smallest step of time.
constexpr GameTime Units(int64_t n) {
    return n << 32;
}

// Hands the module the record chosen by the test, or null for a character that knows nothing.
class Knowing : public ActorKnowledge {
public:
    Knowing() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

// A record whose answers are plain fields. The defaults describe a subject seen this moment,
// active and 6 away, and tests change single fields from there.
class Subject : public KnowledgeEntryBase {
public:
    bool IsSeen() const override { return seen; }
    bool StateTestC() const override { return active; }
    bool StateTestA() const override { return tracked; }
    float GetDistance() const override { return distance; }
    // Fills in just the position and leaves the rest of the caller's transform as it was.
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        out->transform.position = position;
        return out;
    }
    // The comma-free form assigns through the pointer and returns that same pointer, so the
    // caller's storage holds the stamp. The index is ignored, so one stamp answers for each index.
    GameTime* GetLastSeenStamp(GameTime* out, int32_t /*index*/) const override { return &(*out = stamp); }
    const EntityClock* GetClock() const override { return clock; }
    // Exposes the count itself as the start of the status record. The cast is needed because the
    // method is const while its result is not.
    void* GetStatusRecord() const override { return const_cast<int32_t*>(&engagedCount); }
    WorldEntity* GetSubjectEntity() const override { return subject; }
    WorldEntity* subject = nullptr;
    bool seen = true;
    bool active = true;
    bool tracked = false;
    // Independent of the position below: changing the distance does not move the subject, and the
    // two have to be kept in step by hand where that matters.
    float distance = 6.0f;
    Vec4 position{0.0f, 0.0f, 6.0f, 1.0f};
    GameTime stamp = kNow;
    const EntityClock* clock = nullptr;
    int32_t engagedCount = 0;
};

// Fixes the character's answers to the module's questions. It is ready, neither engaged nor
// disabled, and has no linked object unless a test says otherwise.
class Engager : public Character {
public:
    bool IsEngaged() const override { return engaged; }
    bool IsDisabled() const override { return disabled; }
    // Held at false, so a fresh local target never influences a result in these tests.
    bool HasFreshLocalTarget() const override { return false; }
    bool IsCombatReady() const override { return ready; }
    Vec4 GetAimDirection() const override { return aim; }
    EntityHandle* GetFallbackTrackedHandle(EntityHandle* out) const override { return &(*out = fallback); }
    CharacterLinkedObject* GetLinkedObject() const override { return linked; }
    bool engaged = false;
    bool disabled = false;
    bool ready = true;
    Vec4 aim{0.0f, 0.0f, 1.0f, 0.0f};
    EntityHandle fallback;
    CharacterLinkedObject* linked = nullptr;
};

// A character on the navigation surface with a visible, active primary record that its
// definition always lets it engage, one of two members of a coordinator.
class Module38Test : public PopulationFixture {
protected:
    // Builds a situation in which activation succeeds, so that a test needs to change just the
    // condition it is about.
    void SetUp() override {
        PopulationFixture::SetUp();
        engager_ = Spawn<Engager>();
        other_ = Spawn<Engager>(3.0f);
        for (Engager* c : {engager_, other_}) c->clock = &clock_;
        engager_->knowledge = &knowledge_;
        knowledge_.primary = &record_;
        record_.clock = &clock_;
        // Without a location on the navigation surface the character cannot engage, whatever its
        // record says.
        engager_->navigationLocation = LocationRef::At(engager_->transform.position);
        // The definition is registered before the controller's reference is set up by the same
        // name, so the name already leads to it.
        NameRegistry::Register(kDefinitionName, &definition_);
        // Shortcuts the rules on record age, readiness and weapon range. The test of those rules
        // sets this back to 0.
        definition_.alwaysEngage = 1;
        NamedRef::Init(&engager_->taskController->definitionRef, kDefinitionName, 0x89c3b07b545891f);
        const int32_t index = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator_);
        ASSERT_GE(index, 0);
        // Both characters join, since several rules depend on what another member of the same
        // coordinator holds.
        for (Engager* c : {engager_, other_}) {
            c->coordinatorIndex = index;
            ASSERT_TRUE(MemberSet::Add(&coordinator_.members, c->GetHandle()));
        }
        module_ = static_cast<Module*>(BuildBehaviourModule(38));
        ASSERT_NE(module_, nullptr);
        BehaviourModule::Init(module_, engager_, 38);
    }
    // Takes things down from the user to the used: the runner before the module that contains it,
    // the reference before the name it goes by, and the spawned characters last through the base
    // fixture.
    void TearDown() override {
        StateRunner::Destroy(&module_->runner);
        delete module_;
        TaskControllerBase::Clear(engager_->taskController);
        NamedRef::InitEmpty(&engager_->taskController->definitionRef);
        NameRegistry::Unregister(kDefinitionName);
        // The knowledge belongs to this fixture and not to the character, so it is detached before
        // the character is torn down.
        engager_->knowledge = nullptr;
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        // Clears what a test may have left behind for these characters, such as a suppression or a
        // position hold, while they still exist.
        Entity::SetSuppressed(engager_, false);
        for (Engager* c : {engager_, other_}) Entity::ForgetPlacement(c);
        PopulationFixture::TearDown();
    }
    bool CanActivate() {
        uint64_t value = 0;
        return module_->CanActivate(engager_, &value);
    }
    // Syncs the runner straight away, so the state's first task can be inspected without a tick.
    void Activate() {
        module_->Activate(engager_, 0, 0);
        StateRunner::Sync(&module_->runner);
    }
    // Keeps the state's answer from before the sync, then carries out any change of state the tick
    // asked for. Assertions after a tick therefore see the settled result.
    bool Tick() {
        const bool goOn = StateRunner::TickCurrent(&module_->runner);
        StateRunner::Sync(&module_->runner);
        return goOn;
    }
    // Null when the character has no task, which is what the test of the state's exit looks for.
    TaskNode* Current() const { return TaskControllerBase::GetCurrentState(engager_->taskController); }
    bool HoldsKey(const Character* c) const {
        return ActorCoordinator::HasKey(&coordinator_, c, Module::kEngageKey);
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{0, kNow, 0};
    CharacterDefinition definition_{};
    Knowing knowledge_;
    Subject record_;
    ActorCoordinator coordinator_;
    Engager* engager_ = nullptr;
    Engager* other_ = nullptr;
    Module* module_ = nullptr;
};

TEST_F(Module38Test, ActivationAsksTheCharacterFirstThenTheRegionStampThenTheCoordinatorsKeys) {
    // One row: a change to the prepared situation and the answer expected after it. The first row
    // changes nothing and proves that the starting point activates.
    struct Case {
        const char* name;
        std::function<void()> change;
        bool activates;
    };
    CharacterLinkedObject idleObject{};
    CharacterLinkedObject busyObject{};
    // Just the busy bit differs between the two linked objects, so that bit alone explains their
    // different results.
    busyObject.stateWord = CharacterLinkedObject::kBusyBit;
    const Case cases[] = {
        {"ready, nobody holds a key", [] {}, true},
        {"not responsive", [this] { engager_->disabled = true; }, false},
        {"no primary record", [this] { knowledge_.primary = nullptr; }, false},
        {"record unseen", [this] { record_.seen = false; }, false},
        {"record unseen, tracked, a member covers",
         [this] {
             // An unseen record is refused in the row above. Being tracked while another member
             // holds the cover key makes up for it.
             record_.seen = false;
             record_.tracked = true;
             ActorCoordinator::AddKey(&coordinator_, other_, Module::kCoverKey);
         },
         true},
        {"suppressed", [this] { Entity::SetSuppressed(engager_, true); }, false},
        {"no coordinator", [this] { engager_->coordinatorIndex = -1; }, false},
        {"no coordinator, region stamp 149 units old",
         [this] {
             engager_->coordinatorIndex = -1;
             // Without a coordinator a recent region stamp can stand in for it. An age of 149
             // units is accepted, and 150 in the next row is already too old.
             engager_->regionStamp = kNow - Units(149);
         },
         true},
        {"no coordinator, region stamp 150 units old",
         [this] {
             engager_->coordinatorIndex = -1;
             engager_->regionStamp = kNow - Units(150);
         },
         false},
        {"another member engages",
         [this] { ActorCoordinator::AddKey(&coordinator_, other_, Module::kEngageKey); }, false},
        {"another member engages, another covers the unengaged character",
         [this] {
             // The engage key alone would block the character, as in the row before. The cover key
             // held by the same member lifts that block.
             ActorCoordinator::AddKey(&coordinator_, other_, Module::kEngageKey);
             ActorCoordinator::AddKey(&coordinator_, other_, Module::kCoverKey);
         },
         true},
        {"the character holds the key itself",
         [this] { ActorCoordinator::AddKey(&coordinator_, engager_, Module::kEngageKey); }, true},
        {"its linked object is idle", [&] { engager_->linked = &idleObject; }, true},
        {"its linked object is busy", [&] { engager_->linked = &busyObject; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_EQ(CanActivate(), c.activates);
        // Puts back whatever a row can have changed, so the rows do not depend on their order. A
        // new condition in the table needs its own line here.
        engager_->disabled = false;
        knowledge_.primary = &record_;
        record_.seen = true;
        record_.tracked = false;
        Entity::SetSuppressed(engager_, false);
        // Relies on the fixture's coordinator sitting at index 0, being the one added to a
        // registry that tear-down empties.
        engager_->coordinatorIndex = 0;
        engager_->regionStamp = kNeverTime;
        engager_->linked = nullptr;
        // Replacing the roles as a whole drops the keys of both characters at once.
        coordinator_.roles = CoordinatorRoles{};
    }
}

// Without the definition's always-engage byte the character engages what it saw within its
// memory time, what it engaged within 1500 units, or an active record while ready; never
// beyond its weapon's range nor while another member engages.
TEST_F(Module38Test, WithoutAlwaysEngagingTheRecordsAgeTheEngageStampAndTheWeaponDecide) {
    // Turns the shortcut off, so the individual rules decide.
    definition_.alwaysEngage = 0;
    struct Case {
        const char* name;
        std::function<void()> change;
        bool engageable;
    };
    const Case cases[] = {
        {"seen within the memory time", [] {}, true},
        {"stale but active", [this] { record_.stamp = kNow - Units(20); }, true},
        {"stale and inactive",
         [this] {
             // An age of 20 units is past the memory time. The record is then no longer enough by
             // itself and something else must justify engaging.
             record_.stamp = kNow - Units(20);
             record_.active = false;
         },
         false},
        {"stale, active, not ready",
         [this] {
             record_.stamp = kNow - Units(20);
             engager_->ready = false;
         },
         false},
        {"stale and inactive, engaged 1499 units ago",
         [this] {
             record_.stamp = kNow - Units(20);
             record_.active = false;
             // An engagement 1499 units ago still counts although the record is stale and
             // inactive. At exactly 1500 units, in the next row, it no longer does.
             engager_->lastEngageStamp = kNow - Units(1499);
         },
         true},
        {"stale and inactive, engaged 1500 units ago",
         [this] {
             record_.stamp = kNow - Units(20);
             record_.active = false;
             engager_->lastEngageStamp = kNow - Units(1500);
         },
         false},
        {"beyond the weapon's range",
         [this] {
             // A weapon key other than 0 brings the range into play. Here the range is 6 - 1 = 5
             // against a distance of 6, so the subject is out of reach, while the later row with 7
             // reaches it.
             engager_->weaponKey = 1;
             engager_->weaponRecord.range = record_.distance - 1.0f;
         },
         false},
        {"within the weapon's range",
         [this] {
             engager_->weaponKey = 1;
             engager_->weaponRecord.range = record_.distance + 1.0f;
         },
         true},
        {"another member engages",
         [this] { ActorCoordinator::AddKey(&coordinator_, other_, Module::kEngagingKey); }, false},
        {"off the navigation surface", [this] { engager_->navigationLocation = LocationRef{}; }, false},
        {"a subject seen just now", [this] { record_.subject = other_; }, true},
        {"a subject seen 1501 units ago",
         [this] {
             // The record is still active and the character ready, which was enough at 20 units
             // without a subject entity. With one, an age of 1501 units refuses.
             record_.subject = other_;
             record_.stamp = kNow - Units(1501);
         },
         false},
        {"an engaged subject",
         [this] {
             record_.subject = other_;
             other_->engaged = true;
         },
         false},
        {"a flagged subject within the far distance, engaged and long unseen",
         [this] {
             record_.subject = other_;
             // The flag lifts two refusals at once: the subject is engaged and was last seen 1501
             // units ago, and each of these alone refuses an unflagged subject.
             other_->worldFlags |= Character::kPlayerTeamFlag;
             other_->engaged = true;
             record_.stamp = kNow - Units(1501);
         },
         true},
        {"a flagged subject beyond the far distance",
         [this] {
             record_.subject = other_;
             other_->worldFlags |= Character::kPlayerTeamFlag;
             // A flagged subject has a distance limit of its own, taken from the definition, so
             // the flag does not open the way at any distance.
             record_.distance = definition_.farSubjectDistance + 1.0f;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        // Asks the rule directly, without activating the module, so the key and the state play no
        // part in the answer.
        EXPECT_EQ(Module::IsEngageable(module_, engager_, true), c.engageable);
        record_.stamp = kNow;
        record_.active = true;
        engager_->ready = true;
        engager_->lastEngageStamp = kNeverTime;
        engager_->weaponKey = 0;
        engager_->navigationLocation = LocationRef::At(engager_->transform.position);
        ActorCoordinator::RemoveKey(&coordinator_, other_, Module::kEngagingKey);
        record_.subject = nullptr;
        other_->engaged = false;
        // Clears this one bit and leaves the character's other world flags alone.
        other_->worldFlags &= ~Character::kPlayerTeamFlag;
        record_.distance = 6.0f;
    }
}

TEST_F(Module38Test, ActivationHoldsTheKeyAndHandsOverTheRepeatedActionEndReleasesBoth) {
    Activate();
    EXPECT_TRUE(HoldsKey(engager_));
    EXPECT_TRUE(ControllerSlots::GetApplyFlag(engager_->controllerSlots));
    ASSERT_NE(Current(), nullptr);
    // Confirms the task's type before the cast in the next check.
    ASSERT_TRUE(TaskNode::IsOfType(Current(), TaskF4A6::StaticType()));
    EXPECT_NE(static_cast<const TaskF4A6*>(Current())->params.flags & TaskF4A6Params::kHandedOver, 0);
    EXPECT_STREQ(module_->GetStateName(), "BehaviourModule38::PointEngage");
    uint64_t value = 0;
    EXPECT_FALSE(module_->CanActivate(other_, &value));

    // End gives back the key and the slots. The task is checked after the runner has been stopped,
    // because leaving the state is what ends it.
    module_->End(engager_);
    EXPECT_FALSE(HoldsKey(engager_));
    EXPECT_FALSE(ControllerSlots::GetApplyFlag(engager_->controllerSlots));
    StateRunner::Stop(&module_->runner);
    EXPECT_EQ(Current(), nullptr) << "the state's exit ends the character's tasks";
}

TEST_F(Module38Test, ASwitchRequestEndsTheNextUpdateAndOnlyEndClearsIt) {
    Activate();
    EXPECT_TRUE(module_->Update(engager_));
    module_->OnSwitchRequest(engager_, "", "");
    EXPECT_FALSE(module_->Update(engager_));
    // Activates again without an End in between, so a request that activation cleared would show
    // up as a true answer below.
    Activate();
    EXPECT_FALSE(module_->Update(engager_)) << "activation leaves the request standing";
    module_->End(engager_);
    Activate();
    EXPECT_TRUE(module_->Update(engager_));
}

TEST_F(Module38Test, AnActiveRecordSkipsTheEngageTestForTheFirst600Units) {
    struct Case {
        int64_t elapsed;
        bool active;
        bool goesOn;
    } cases[] = {
        {0, true, true},
        {599, true, true},
        {600, true, false},
        {0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        // Winds the clock back before activating, so each row measures its elapsed time from the
        // same moment.
        clock_.now = kNow;
        Activate();
        engager_->disabled = true;  // the engage test refuses
        record_.active = c.active;
        // Moved after the activation, since the period runs from there.
        clock_.now = kNow + Units(c.elapsed);
        EXPECT_EQ(module_->Update(engager_), c.goesOn) << c.active;
        // Restored before the next row activates the module.
        engager_->disabled = false;
        record_.active = true;
    }
}

// Pins the limit from both sides. At 2399 units the first 600 are long over, so the engage test
// must pass as well, and at exactly 2400 the module ends although nothing else has changed.
TEST_F(Module38Test, AFlaggedSubjectEndsTheModuleAfter2400Units) {
    record_.seen = true;
    other_->worldFlags |= Character::kPlayerTeamFlag;
    struct SubjectOf : Subject {
        WorldEntity* GetSubjectEntity() const override { return subject; }
        WorldEntity* subject = nullptr;
    };
    SubjectOf flagged;
    // The record replaces the fixture's own, so it has to be given the clock too.
    flagged.clock = &clock_;
    flagged.subject = other_;
    knowledge_.primary = &flagged;
    Activate();
    clock_.now = kNow + Units(2399);
    EXPECT_TRUE(module_->Update(engager_));
    clock_.now = kNow + Units(2400);
    EXPECT_FALSE(module_->Update(engager_));
}

TEST_F(Module38Test, TheFifthRepeatHoldsPositionFor3000UnitsAndEndsTheTick) {
    Activate();
    auto* repeated = static_cast<TaskF4A6*>(Current());
    ASSERT_NE(repeated, nullptr);
    // Writes the counter straight into the running task instead of playing the repeats through.
    // Four repeats change nothing, and the fifth triggers the hold.
    repeated->completedCycles = 4;
    EXPECT_TRUE(Tick());
    EXPECT_EQ(Entity::GetPositionHold(engager_).count, 0u);
    repeated->completedCycles = 5;
    // The tick that places the hold also answers false, so the hold and the end of the state come
    // together.
    EXPECT_FALSE(Tick());
    const Entity::PositionHold hold = Entity::GetPositionHold(engager_);
    EXPECT_EQ(hold.count, 1u);
    EXPECT_EQ(hold.duration, Units(3000));
    EXPECT_EQ(hold.radius, Module::kPointHoldRadius);
}

TEST_F(Module38Test, TheFacingDriftAsksOneItemActionPer600Units) {
    engager_->componentTable = CharacterComponentTable::Create();
    CharacterComponent5* holder = CharacterComponent5::Create(engager_);
    ASSERT_NE(holder, nullptr);
    // The item action is started through the component in slot 5, and its counter is what the test
    // reads.
    ComponentTable::Set(engager_->componentTable, 5, holder);
    Activate();
    // Makes the record 601 units old, so its age does not stand in the way of the action.
    record_.stamp = kNow - Units(601);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(holder->actionsStarted, 0u) << "aim and facing agree";
    // Turns the aim a quarter circle from +z to +x while the character keeps its facing, which
    // creates the drift.
    engager_->aim = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_TRUE(Tick());
    EXPECT_EQ(holder->actionsStarted, 1u);
    clock_.now += Units(600);
    // Moves the stamp along with the clock, so the record keeps its age of 601 units and the time
    // since the last action is the one thing tested.
    record_.stamp = clock_.now - Units(601);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(holder->actionsStarted, 1u) << "600 units are not more than 600";
    // Now 601 units have passed since the last action, the first whole unit above the limit.
    clock_.now += Units(1);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(holder->actionsStarted, 2u);
    // A distance equal to the range already counts as outside it. The 700 units added next satisfy
    // the waiting time, so distance alone refuses.
    record_.distance = Module::kItemActionRange;
    clock_.now += Units(700);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(holder->actionsStarted, 2u) << "out of range";
}

// A free point of the record's kind and a fallback target: the character walks there unless
// it already holds a point at the same place.
class Module38PointTest : public Module38Test {
protected:
    // Files kinds 9 and 10, between which the state chooses, and sets up the definition so that a
    // point may be taken and the action rules pass.
    void SetUp() override {
        Module38Test::SetUp();
        InteractionPoints::Reset();
        for (const int32_t kind : {9, 10}) {
            InteractionKindDef def;
            def.kind = kind;
            InteractionKindTable::File(GetInteractionKindTable(), def);
        }
        ObjectId::Make(&object_);
        definition_.pointWithoutTarget = 1;
        definition_.flagBytes[3] = 1;  // the action rules pass
        engager_->fallback = other_->GetHandle();
    }
    // Withdraws the points, the kinds and the object first. The base tear-down comes last because
    // it disposes of the character.
    void TearDown() override {
        InteractionPoints::Reset();
        InteractionKindTable::Reset(GetInteractionKindTable());
        ObjectId::Forget(&object_);
        Module38Test::TearDown();
    }
    // Puts a point on the shared object and refreshes the character's list of that kind, so the
    // next tick can find it.
    void Place(uint16_t id, int32_t kind, const Vec4& at, const Quat& rotation = Quat{}) {
        Transform transform;
        Transform::InitIdentity(&transform);
        transform.position = at;
        transform.rotation = rotation;
        InteractionPoints::PlaceOnObject(id, transform, static_cast<uint8_t>(kind), object_.id);
        RefreshInteractionList(engager_, kind);
    }
    // The null and type tests run before the cast, in that order. Comparing the floats exactly
    // works because the tests use values such as 5 and 7, which are represented exactly.
    bool WalksTo(float x) const {
        const TaskNode* current = Current();
        return current != nullptr && TaskNode::IsOfType(current, Task69B1::StaticType()) &&
               static_cast<const Task69B1*>(current)->params.destination.position.x == x;
    }
    EngineObject object_{};
};

// The walk takes the point's whole placement: its position and the way the point faces.
TEST_F(Module38PointTest, TheWalkArrivesTurnedAsThePointIs) {
    // A turn of 60 degrees about the y axis: the half angle is 30 degrees, with a sine of 0.5 and
    // a cosine of about 0.866.
    const Quat turned{0.0f, 0.5f, 0.0f, 0.8660254f};
    Activate();
    // An active record would keep the character where it is, so the record is made inactive to get
    // a walk.
    record_.active = false;
    Place(4, 9, Vec4{5.0f, 0.0f, 0.0f, 1.0f}, turned);
    EXPECT_TRUE(Tick());
    ASSERT_TRUE(WalksTo(5.0f));
    const Quat& rotation = static_cast<const Task69B1*>(Current())->params.destinationRotation;
    EXPECT_FLOAT_EQ(rotation.y, turned.y);
    EXPECT_FLOAT_EQ(rotation.w, turned.w);
}

TEST_F(Module38PointTest, AnInactiveRecordSendsTheCharacterToAFreePointAndAnActiveOneKeepsItsPlace) {
    Activate();
    // The two points lie at different x, so the destination of the walk tells which kind was
    // chosen: 5 for kind 9 and 7 for kind 10.
    Place(4, 9, Vec4{5.0f, 0.0f, 0.0f, 1.0f});
    Place(5, 10, Vec4{7.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_TRUE(Tick());
    EXPECT_FALSE(WalksTo(7.0f)) << "an active record holds the character where it engages";
    record_.active = false;
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(WalksTo(5.0f));
    EXPECT_EQ(engager_->interaction.pointId, 4);
    {
        const auto* walk = static_cast<const Task69B1*>(Current());
        // The mask covers bits 0, 2 and 3, and comparing with the mask requires them together. Bit
        // 1 is left out and may have either value.
        EXPECT_EQ(walk->action.flags & 0x0d, 0x0d) << "acts at once, on the primary record, enabled";
        EXPECT_EQ(walk->params.settings.intSettingA, 1) << "weakly engaged";
        EXPECT_EQ(walk->params.settings.intSettingB, 0);
        EXPECT_EQ(walk->params.limitA, Module::kDefaultBlendTime);
        EXPECT_EQ(walk->params.limitB, Module::kDefaultBlendTime);
        EXPECT_EQ(walk->params.controllerRequest.type, Module::kPointMoveController);
    }
    // Finishes the walk so that the next tick makes a new choice instead of waiting for it.
    TaskNode::Complete(Current());
    // One engager on the status record turns the weak engagement into a strong one, which swaps
    // the two settings of the walk from 1 and 0 to 0 and 1.
    record_.engagedCount = 1;
    EXPECT_TRUE(Tick());
    ASSERT_TRUE(WalksTo(5.0f)) << "an inactive record walks on a strong engagement too";
    EXPECT_EQ(static_cast<const Task69B1*>(Current())->params.settings.intSettingA, 0);
    EXPECT_EQ(static_cast<const Task69B1*>(Current())->params.settings.intSettingB, 1) << "strongly engaged";
    TaskNode::Complete(Current());
    record_.engagedCount = 0;
    record_.active = true;
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(TaskNode::IsOfType(Current(), TaskF4A6::StaticType())) << "a finished walk hands back";

    // Failing the action rules with a stale state, the character takes the point all the same.
    definition_.flagBytes[3] = 0;
    definition_.minimumRecordValue = 2.0f;
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(WalksTo(7.0f));
    TaskNode::Complete(Current());
    // Empties the interaction record left by the last walk. Otherwise the character would still
    // hold the point at x = 7, and that alone would keep it from taking the point again.
    InteractionRecord none;
    InteractionRecord::Init(&none);
    Character::SetInteractionRecord(engager_, none, false);
    record_.distance = definition_.pointDistance + 1.0f;
    EXPECT_TRUE(Tick());
    EXPECT_FALSE(WalksTo(7.0f)) << "beyond the point distance an active record takes no point";
    // Lifts the distance limit while the distance stays too great, so the walk that follows is due
    // to this setting.
    definition_.ignorePointDistance = 1;
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(WalksTo(7.0f));
}

TEST_F(Module38PointTest, APointWhereTheCharacterAlreadyStandsIsNotRetaken) {
    Activate();
    // The held point at 5.0 and the candidate at 5.5 are 0.5 apart, which counts as the same
    // place.
    Place(4, 9, Vec4{5.0f, 0.0f, 0.0f, 1.0f});
    Place(6, 10, Vec4{5.5f, 0.0f, 0.0f, 1.0f});
    Character::SetInteractionRecord(engager_, InteractionRecord::FromPoint(4, 1.0f), false);
    record_.active = true;
    // Takes the distance to the subject out of the decision, leaving the nearness of the two
    // points as the reason for staying.
    definition_.ignorePointDistance = 1;
    EXPECT_TRUE(Tick());
    EXPECT_FALSE(WalksTo(5.5f)) << "half a metre from the held point";
    EXPECT_EQ(Entity::GetPositionHold(engager_).count, 0u);

    // With an active record the character stayed without a hold. An inactive one would normally
    // send it walking, so staying is now recorded as a position hold.
    record_.active = false;
    EXPECT_TRUE(Tick());
    const Entity::PositionHold hold = Entity::GetPositionHold(engager_);
    EXPECT_EQ(hold.count, 1u) << "not moving: it holds where it stands";
    EXPECT_EQ(hold.radius, Module::kSamePointDistance);
    EXPECT_EQ(hold.duration, Units(3000));
}

}  // namespace
