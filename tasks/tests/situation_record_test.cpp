/*
 * Checks how a situation record turns the state of its owner, its subject and their surroundings
 * into numbered conditions, 0 to 61, with a timer for each. The fixture links an owner to a
 * knowledge object, that to one entry, and that to a subject; a test changes one of these, calls
 * Update and reads the bits and timers. Caps and drain rates sit in shared tables, which the
 * fixture resets before and after its tests. The coordinator registry, the spatial scene and two
 * mode switches are shared as well, so a test that touches them puts them back before it ends.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/interactive_entity.h"
#include "components/character_component3.h"
#include "components/slot_components.h"
#include "engine/actors/component_table.h"
#include "engine/actors/entity_actions.h"
#include "engine/actors/held_item.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/data/configuration.h"
#include "engine/data/data_loader.h"
#include "engine/navigation/locomotion.h"
#include "engine/navigation/move_settings.h"
#include "engine/spatial/spatial.h"
#include "engine/world/entity_state.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "tasks/option_list.h"
#include "tasks/situation_record.h"
#include "world/tests/world_fixture.h"

namespace {

// The shift is done in GameTime, since shifting a 32-bit int by 32 is undefined. Times in these
// tests are multiples of this unit; 5000 of them come to about 2.1e13, well past 32 bits.
constexpr GameTime kUnit = GameTime{1} << 32;
// A half is exact in binary, so uncapped growth gives exact timer values: 0, 0.5, 1.0.
constexpr float kDt = 0.5f;

// A subject that moves as the test says.
class MovingCharacter : public Character {
public:
    // Fills the caller's vector and returns that same address, so the result lives as long as the
    // caller's variable and not this object's field.
    Vec4* GetMotion(Vec4* out) const override { return &(*out = motion); }
    void* GetHeldItem() const override { return heldItem; }
    void* heldItem = nullptr;
    bool IsActionBlocked() const override { return blocked; }
    bool IsVetoedByLink() const override { return vetoed; }
    WorldEntity* GetFallbackTrackedEntity() const override { return tracked; }
    WorldEntity* tracked = nullptr;
    Vec4 motion{};
    bool blocked = false;
    bool vetoed = false;
};

// A knowledge entry whose answers are plain fields, so a test can switch one condition's input
// without disturbing the others. The tests it does not override keep the base class's answers; one
// test below derives from it to change StateTestA.
class SubjectRecord : public KnowledgeEntryBase {
public:
    WorldEntity* GetSubjectEntity() const override { return subject; }
    // The handle is made from the subject pointer at the time of the call, so it follows a test
    // that swaps the subject between two updates.
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        return EntityHandle::FromEntity(out, subject);
    }
    bool StateTestB() const override { return testB; }
    bool StateTestC() const override { return testC; }
    GameTime* TimeSince(GameTime* out) const override { return &(*out = age); }
    WorldEntity* subject = nullptr;
    bool testB = false;
    bool testC = false;
    // Old enough by default to fail the recency limit of bit 16, which lies at 30 units; a test
    // that wants a recent entry has to lower it.
    GameTime age = 1000 * kUnit;
};

class OneRecordKnowledge : public ActorKnowledge {
public:
    OneRecordKnowledge() : ActorKnowledge(kSingleEntryProfile) { Flags |= kFlagA; }
    // Returns whatever entry is hooked in at the moment of the call. This lets a test replace the
    // entry after setup, as the speed test does, without building new knowledge.
    KnowledgeEntryBase* GetPrimaryEntry() const override { return record; }
    KnowledgeEntryBase* record = nullptr;
};

// The chain that Update follows is owner_ to knowledge to record_ to subject_. other_ starts
// outside it and serves as a second subject or a second coordinator member. The situation record
// under test holds handles, so it has to be initialised from an owner that already exists.
class SituationRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Well above zero, so that a stamp set 150 units in the past is still a positive time.
        clock_.now = 5000 * kUnit;
        owner_.clock = &clock_;
        subject_.clock = &clock_;
        other_.clock = &clock_;
        auto* knowledge = new OneRecordKnowledge;
        knowledge->record = &record_;
        owner_.knowledge = knowledge;
        record_.subject = &subject_;
        record_.testC = true;  // bit 22 holds while the record's third test does
        SituationRecord::Init(&record, owner_.GetHandle());
        // The caps and rates are shared by all records, not kept in this one. Resetting here gives
        // a known start, and the reset in TearDown keeps a test's own caps from reaching tests
        // that use another fixture.
        ConditionTables::InitDefaults();
    }
    void TearDown() override { ConditionTables::InitDefaults(); }
    // The shift binds tighter than the mask, so this reads (conditions >> i) & 1. It shows the
    // state as of the last Update; changing an input alone does not alter it.
    bool Bit(int32_t i) const { return (record.conditions >> i & 1u) != 0; }

    // Members are built in order and destroyed in reverse, so being first makes this guard cover
    // the construction and destruction of everything below it.
    ScopedAssertThrow assertThrow_;
    EntityClock clock_{};
    MovingCharacter owner_;
    MovingCharacter subject_;
    MovingCharacter other_;
    SubjectRecord record_;
    SituationRecord record;
};

// A condition that becomes true starts at 0, grows by the step while it holds and stops at its
// cap; once false it drains by rate x step down to 0. A forced bit holds for one update only.
TEST_F(SituationRecordTest, TimersGrowToTheCapDrainAndAnOverrideHoldsOneUpdate) {
    // The columns are index, cap and drain rate. Condition 22 gets a cap of 1.2, which is not a
    // multiple of the 0.5 step, so that growth has to be cut off: 0, 0.5, 1.0, then 1.2 where 1.5
    // would come.
    ConditionTables::Override caps[] = {{22, 1.2f, 0.5f}, {7, 5.0f, 1.0f}};
    ConditionTables::ApplyEntries(caps, 2);
    SituationRecord::Update(&record, kDt);
    ASSERT_TRUE(Bit(22));
    EXPECT_EQ(record.timers[22], 0.0f) << "newly set";
    SituationRecord::Update(&record, kDt);
    EXPECT_FLOAT_EQ(record.timers[22], 0.5f);
    SituationRecord::Update(&record, kDt);
    SituationRecord::Update(&record, kDt);
    EXPECT_FLOAT_EQ(record.timers[22], 1.2f) << "capped";
    record_.testC = false;
    SituationRecord::Update(&record, kDt);
    // Draining starts in the very update that finds the condition false: 1.2 - 0.5 * 0.5 = 0.95.
    EXPECT_FLOAT_EQ(record.timers[22], 1.2f - 0.5f * kDt);
    // From 0.95, steps of 0.25 reach 0 on the fourth update. The last two show that the timer
    // stays there and does not go negative.
    for (int32_t i = 0; i < 6; ++i) SituationRecord::Update(&record, kDt);
    EXPECT_EQ(record.timers[22], 0.0f) << "never below 0";

    SituationRecord::SetOverride(&record, 7, true);
    SituationRecord::Update(&record, kDt);
    EXPECT_TRUE(Bit(7));
    // The mask is used up by the update that applies it, which is why the next update goes back to
    // the computed value.
    EXPECT_EQ(record.overrideMask, 0u);
    SituationRecord::Update(&record, kDt);
    EXPECT_FALSE(Bit(7)) << "the update sets bit 7 only by override";
    // The forced update counted as newly set and left the timer at 0, so there is nothing to drain
    // afterwards.
    EXPECT_FLOAT_EQ(record.timers[7], 0.0f);
    SituationRecord::SetOverride(&record, 22, false);
    // The entry's third test holds again, so without the override bit 22 would be set. The forced
    // value is therefore applied over the computed one.
    record_.testC = true;
    SituationRecord::Update(&record, kDt);
    EXPECT_FALSE(Bit(22)) << "an override clears as well as sets";
}

TEST_F(SituationRecordTest, ANewSubjectZeroesTheMasksAndTimersAndAGoneOwnerEmptiesTheRecord) {
    // The first update sets bit 22 with its timer at 0, so further updates are needed before the
    // timer is above 0 and a reset can be seen.
    for (int32_t i = 0; i < 3; ++i) SituationRecord::Update(&record, kDt);
    ASSERT_GT(record.timers[22], 0.0f);
    record_.subject = &other_;
    SituationRecord::Update(&record, kDt);
    EXPECT_EQ(record.subject, other_.GetHandle());
    // The condition holds for the new subject too, yet its timer is 0: with the previous mask
    // cleared, it counts as newly set rather than as continuing.
    EXPECT_EQ(record.timers[22], 0.0f);
    EXPECT_EQ(record.previousConditions, 0u) << "nothing carried over from the last subject";

    SituationRecord::Update(&record, kDt);
    SituationRecord gone;
    {
        // The character is destroyed at the end of this block while the record still keeps its
        // handle, which then no longer leads to a living owner.
        MovingCharacter temporary;
        SituationRecord::Init(&gone, temporary.GetHandle());
    }
    // Filled in by hand so that the clearing shows; a fresh record's empty values would pass the
    // checks below without it.
    gone.timers[3] = 2.0f;
    gone.subject = other_.GetHandle();
    SituationRecord::Update(&gone, kDt);
    EXPECT_FALSE(gone.owner.IsSet());
    EXPECT_FALSE(gone.subject.IsSet());
    EXPECT_EQ(gone.timers[3], 0.0f);
    // Init keeps the timers.
    record.timers[5] = 3.0f;
    SituationRecord::Init(&record, owner_.GetHandle());
    EXPECT_EQ(record.timers[5], 3.0f);
}

TEST_F(SituationRecordTest, RecentRecordsAndStampsSetBits16And43) {
    // Both limits are strict. Bit 16 wants a kind-7 entry younger than 30 units: 29 passes, 30
    // fails. Bit 43 wants the owner's stamp younger than 150 units: 149 passes, 150 fails.
    record_.Kind = 7;
    record_.age = 29 * kUnit;
    Entity::SetStamp(&owner_, clock_.now - 149 * kUnit);
    SituationRecord::Update(&record, kDt);
    EXPECT_TRUE(Bit(16));
    EXPECT_TRUE(Bit(43));
    record_.age = 30 * kUnit;
    Entity::SetStamp(&owner_, clock_.now - 150 * kUnit);
    SituationRecord::Update(&record, kDt);
    EXPECT_FALSE(Bit(16));
    EXPECT_FALSE(Bit(43));
    record_.Kind = 6;
    // Age 0 passes the time limit, so the kind alone is what keeps bit 16 clear here.
    record_.age = 0;
    SituationRecord::Update(&record, kDt);
    EXPECT_FALSE(Bit(16)) << "only a kind-7 record";
}

// The coordinator's bits: membership, one member, another member's item and timer 34.
TEST_F(SituationRecordTest, CoordinatorMembersSetTheirBits) {
    SituationRecord::Update(&record, kDt);
    EXPECT_FALSE(Bit(23)) << "no coordinator";
    ActorCoordinator coordinator;
    // The owner finds its coordinator through this registry index, not through a pointer of its
    // own. The registry refers to the local object, so members and roles changed after this line
    // are seen by later updates.
    owner_.coordinatorIndex = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
    MemberSet::Add(&coordinator.members, owner_.GetHandle());
    SituationRecord::Update(&record, kDt);
    EXPECT_TRUE(Bit(23));
    EXPECT_TRUE(Bit(31)) << "alone";
    EXPECT_FALSE(Bit(38));
    EXPECT_FALSE(Bit(24));
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator, &owner_, 0x150d50340ed615b9, 0));
    SituationRecord::Update(&record, kDt);
    EXPECT_FALSE(Bit(24));
    EXPECT_TRUE(Bit(25)) << "the second key's role";
    // The first role is given up before the next is taken, so that bits 24 and 25 can be checked
    // one at a time.
    ActorCoordinator::DropRole(&coordinator, &owner_, 0x150d50340ed615b9);
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator, &owner_, 0x685cb05372a4a120, 0));
    SituationRecord::Update(&record, kDt);
    EXPECT_TRUE(Bit(24));
    EXPECT_FALSE(Bit(25));
    ActorCoordinator::DropRole(&coordinator, &owner_, 0x685cb05372a4a120);

    HeldItem item{};
    item.holder = other_.GetHandle();
    other_.heldItem = &item;
    other_.transform.position = {1, 0, 0, 1};
    // Bit 42 comes from another member's own situation record: its timer 34 is set above 0 by
    // hand, with no update of that record.
    other_.situationRecord = SituationRecord::Create(other_.GetHandle());
    other_.situationRecord->timers[34] = 0.5f;
    MemberSet::Add(&coordinator.members, other_.GetHandle());
    SituationRecord::Update(&record, kDt);
    EXPECT_FALSE(Bit(31));
    EXPECT_TRUE(Bit(38));
    EXPECT_TRUE(Bit(40)) << "within the distance of the owner";
    EXPECT_FALSE(Bit(39)) << "it tracks no subject";
    EXPECT_TRUE(Bit(42));
    SituationRecord::Release(other_.situationRecord);
    other_.situationRecord = nullptr;
    other_.heldItem = nullptr;
    // The owner outlives this test body but the coordinator does not, so the index is taken back
    // and the registry emptied before the local object goes away.
    owner_.coordinatorIndex = -1;
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
}

// The subject's speed and its record's first test; the owner's component 13 and its item.
TEST_F(SituationRecordTest, SpeedAndComponentBitsFollowTheirTests) {
    // Adds the entry's first test, which is what bit 1 needs along with speed. At speed 4 bit 1 is
    // set and bit 0 clear; at 0.1 they change places although the first test still holds.
    class TestA : public SubjectRecord {
    public:
        bool StateTestA() const override { return true; }
    } hurrying;
    hurrying.subject = &subject_;
    static_cast<OneRecordKnowledge*>(owner_.knowledge)->record = &hurrying;
    subject_.motion = {4, 0, 0, 0};
    SituationRecord::Update(&record, kDt);
    EXPECT_TRUE(Bit(1));
    EXPECT_FALSE(Bit(0));
    subject_.motion = {0.1f, 0, 0, 0};
    SituationRecord::Update(&record, kDt);
    EXPECT_FALSE(Bit(1));
    EXPECT_TRUE(Bit(0));
    EXPECT_FALSE(Bit(2));

    owner_.componentTable = CharacterComponentTable::Create();
    CharacterComponent13* component = CharacterComponent13::Create(&owner_);
    ComponentTable::Set(owner_.componentTable, 13, component);
    SituationRecord::Update(&record, kDt);
    EXPECT_FALSE(Bit(32));
    // The character enters a mode-3 object of kind 11: its special use.
    InteractiveEntity object;
    object.kind = 11;
    object.mode = 3;
    // The order matters: the object is registered and its id stored as the request before the
    // component enters its state, and the runner is synced before Update looks at the result.
    component->requestObjectId = InteractiveEntity::Register(&object);
    CharacterComponent13::EnterEntering(component);
    StateRunner::Sync(&component->runner);
    SituationRecord::Update(&record, kDt);
    EXPECT_TRUE(Bit(32));
    EXPECT_TRUE(Bit(33));
    InteractiveEntity::Forget(&object);
    // The replacement entry is a local, so the fixture's own entry is hooked back in before the
    // local is destroyed.
    static_cast<OneRecordKnowledge*>(owner_.knowledge)->record = &record_;
}

// Without a subject the record computes nothing; a stale coordinator member is passed over.
TEST_F(SituationRecordTest, NoSubjectComputesNothingAndAGoneMemberIsSkipped) {
    // The entry itself stays in place and its third test still holds; the missing subject is
    // enough to leave the whole mask at 0.
    record_.subject = nullptr;
    SituationRecord::Update(&record, kDt);
    EXPECT_EQ(record.conditions, 0u) << "bit 22's test holds, but there is no subject";
    record_.subject = &subject_;

    ActorCoordinator coordinator;
    owner_.coordinatorIndex = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
    MemberSet::Add(&coordinator.members, owner_.GetHandle());
    {
        // The set keeps the handle after this character is destroyed. The walk over members must
        // pass over a handle that no longer resolves and still count the owner for bit 23.
        MovingCharacter gone;
        MemberSet::Add(&coordinator.members, gone.GetHandle());
    }
    SituationRecord::Update(&record, kDt);
    EXPECT_TRUE(Bit(23));
    owner_.coordinatorIndex = -1;
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
}

// The subject's held item (14 drawn, 15 its own and not in use), C's flag with the record's
// third test (4), knowing the subject with the record's second test or by C's tag (19), a
// member's item tracking the same subject (39), and the subject behind C's view (13).
TEST_F(SituationRecordTest, HeldItemKnowledgeAndViewBitsFollowTheirTests) {
    HeldItem item{};
    item.holder = subject_.GetHandle();
    item.active = 1;
    subject_.heldItem = &item;
    owner_.flags |= 0x01;
    // Stays true for the rest of the test. Bit 19 can then fail in the second update only through
    // distance, and come back in the third through the tag.
    record_.testB = true;
    owner_.transform.position = {0, 0, 0, 1};
    subject_.transform.position = {0, 0, 5, 1};
    SituationRecord::Update(&record, kDt);
    EXPECT_TRUE(Bit(14));
    EXPECT_TRUE(Bit(15));
    EXPECT_TRUE(Bit(4));
    EXPECT_TRUE(Bit(19)) << "near, with the second test";
    EXPECT_FALSE(Bit(13)) << "no lookup entry";
    item.stateWord = HeldItem::kInUseState;
    owner_.flags &= ~0x01;
    // Moved for one update and then put back, so that the later checks run with the owner at the
    // origin again.
    owner_.transform.position = {0, 0, 50, 1};  // far from the record's position
    SituationRecord::Update(&record, kDt);
    owner_.transform.position = {0, 0, 0, 1};
    EXPECT_FALSE(Bit(15)) << "in use";
    EXPECT_FALSE(Bit(4));
    EXPECT_FALSE(Bit(19)) << "far and not known";
    // The in-use state is lifted before the holder changes, so the next failure of bit 15 is due
    // to the holder alone.
    item.stateWord = 0;
    item.holder = other_.GetHandle();
    Entity::AddTag(&owner_, 0x17e35e014a95764d);
    // Bit 13 needs this entry as well as the position: the subject is now at z -5, behind an owner
    // that looks along +z.
    owner_.lookupEntry = 1;
    subject_.transform.position = {0, 0, -5, 1};
    SituationRecord::Update(&record, kDt);
    EXPECT_FALSE(Bit(15)) << "carried by another";
    EXPECT_TRUE(Bit(19)) << "the owner's tag";
    EXPECT_TRUE(Bit(13)) << "behind the view";
    subject_.heldItem = nullptr;
    owner_.lookupEntry = 0;
    Entity::ForgetState(&owner_);

    ActorCoordinator coordinator;
    owner_.coordinatorIndex = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
    MemberSet::Add(&coordinator.members, owner_.GetHandle());
    MemberSet::Add(&coordinator.members, other_.GetHandle());
    HeldItem own{};
    own.holder = other_.GetHandle();
    other_.heldItem = &own;
    other_.tracked = &subject_;
    // Forty units away on purpose: bit 39 depends on what the member tracks and not on distance,
    // while bit 40 depends on distance.
    other_.transform.position = {40, 0, 0, 1};
    SituationRecord::Update(&record, kDt);
    EXPECT_TRUE(Bit(39));
    EXPECT_FALSE(Bit(40)) << "far from the owner";
    other_.heldItem = nullptr;
    other_.tracked = nullptr;
    owner_.coordinatorIndex = -1;
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
}

// C's ordering value against the coordinator's other live, unblocked members (29 lowest, 30
// highest) and against the value its option list reports (34 below, 35 not, 36 below while no
// member has timer 34 running).
TEST_F(SituationRecordTest, TheOrderingValueRanksAmongMembersAndAgainstTheOptionList) {
    ActorCoordinator coordinator;
    owner_.coordinatorIndex = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
    MemberSet::Add(&coordinator.members, owner_.GetHandle());
    MemberSet::Add(&coordinator.members, other_.GetHandle());
    MovingCharacter blocked;
    blocked.blocked = true;
    MemberSet::Add(&coordinator.members, blocked.GetHandle());
    Entity::SetOrderingValue(&blocked, 100.0f);  // a blocked member is not ranked
    OptionList list;
    list.reportedValue = 2.0f;
    owner_.optionList = &list;
    struct Case {
        float own;
        float other;
        bool lowest, highest, below;
    };
    // Equal values count as both lowest and highest, as 2.0 against 2.0 shows. Against the
    // reported 2.0 the comparison is strict: 1.0 is below, 2.0 and 3.0 are not. In the second case
    // 3.0 ranks highest although the blocked member has 100.
    const Case cases[] = {
        {1.0f, 3.0f, true, false, true},
        {3.0f, 1.0f, false, true, false},
        {2.0f, 2.0f, true, true, false},
    };
    for (const Case& c : cases) {
        Entity::SetOrderingValue(&owner_, c.own);
        Entity::SetOrderingValue(&other_, c.other);
        SituationRecord::Update(&record, kDt);
        EXPECT_EQ(Bit(29), c.lowest) << c.own << " against " << c.other;
        EXPECT_EQ(Bit(30), c.highest) << c.own << " against " << c.other;
        EXPECT_EQ(Bit(34), c.below) << c.own;
        EXPECT_EQ(Bit(35), !c.below) << c.own;
        // Bit 36 matches bit 34 in this loop because the other members have no situation record
        // yet, hence no running timer 34.
        EXPECT_EQ(Bit(36), c.below) << c.own;
    }
    Entity::SetOrderingValue(&owner_, 1.0f);
    other_.situationRecord = SituationRecord::Create(other_.GetHandle());
    other_.situationRecord->timers[34] = 0.5f;
    SituationRecord::Update(&record, kDt);
    EXPECT_TRUE(Bit(42));
    EXPECT_TRUE(Bit(34));
    EXPECT_FALSE(Bit(36)) << "not while another member's timer 34 runs";
    SituationRecord::Release(other_.situationRecord);
    other_.situationRecord = nullptr;
    owner_.optionList = nullptr;
    SituationRecord::Update(&record, kDt);
    EXPECT_FALSE(Bit(34) || Bit(35) || Bit(36)) << "no option list";
    owner_.coordinatorIndex = -1;
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
}

// The owner's graph state (21), its link veto (26) and its route (28): S must stand on the
// path C walks.
TEST_F(SituationRecordTest, GraphStateVetoAndRouteBitsFollowTheOwner) {
    AnimationComponent animation{};
    AnimState state{0xcd5ee89bc6d7a77b, 0.0f, 0, 0.0f};
    Entity::SetAnimationComponent(&owner_, &animation);
    animation.graph.activeState = &state;
    owner_.vetoed = true;
    owner_.transform.position = {0, 0, 0, 1};
    // The walk leads from the origin to z 10. A subject at x 0.5, z 6 is close enough to that line
    // to count as on it; one at x 3 is not.
    Locomotion::MoveTowards(&owner_, Vec4{0, 0, 10, 1}, MoveSettings{});
    subject_.transform.position = {0.5f, 0, 6, 1};
    SituationRecord::Update(&record, kDt);
    EXPECT_TRUE(Bit(21));
    EXPECT_TRUE(Bit(26));
    EXPECT_TRUE(Bit(28)) << "beside the path";
    subject_.transform.position = {3, 0, 6, 1};
    state.nameHash = 0x1234;
    owner_.vetoed = false;
    SituationRecord::Update(&record, kDt);
    EXPECT_FALSE(Bit(21));
    EXPECT_FALSE(Bit(26));
    EXPECT_FALSE(Bit(28)) << "off the path";
    // Placed exactly on the former line, so that the stopped movement is the one reason left for
    // bit 28 to be clear.
    subject_.transform.position = {0, 0, 6, 1};
    Locomotion::Stop(&owner_, 0.0f);
    SituationRecord::Update(&record, kDt);
    EXPECT_FALSE(Bit(28)) << "no route while C stands";
    Locomotion::Forget(&owner_);
    Entity::ForgetState(&owner_);
}

// Something of the scene within reach ahead (17) or behind (18); the capture mode keeps where.
TEST_F(SituationRecordTest, TheSpatialTestFindsWhatIsAheadAndBehindAndCapturesIt) {
    // The scene is shared between tests, so it is emptied before use as well as after.
    SpatialScene::Clear();
    owner_.transform.position = {0, 0, 0, 1};
    SpatialScene::AddSphere(Vec4{0, 1, 1.5f, 1}, 0.5f, SceneShapeInfo{nullptr, 0, 0xffffffffu});
    SituationRecord::Update(&record, kDt);
    EXPECT_TRUE(Bit(17));
    EXPECT_FALSE(Bit(18));
    EXPECT_TRUE(SituationRecord::IsCaptured(&record, true));
    EXPECT_FALSE(SituationRecord::IsCaptured(&record, false));
    // The kept position is where the sphere's near side lies, not its centre: 1.5 - 0.5 = 1.0.
    EXPECT_NEAR(SituationRecord::SelectTransform(&record, true)->position.z, 1.0f, 1.0e-4f);
    // The near side of this sphere is 2.5 behind the owner, which is too far. The one added next
    // has its near side at 0.5 and is found.
    SpatialScene::AddSphere(Vec4{0, 1, -3.0f, 1}, 0.5f, SceneShapeInfo{nullptr, 0, 0xffffffffu});
    SituationRecord::Update(&record, kDt);
    EXPECT_FALSE(Bit(18)) << "beyond reach";
    SpatialScene::AddSphere(Vec4{0, 1, -1.0f, 1}, 0.5f, SceneShapeInfo{nullptr, 0, 0xffffffffu});
    // Without the capture bit the two conditions are still computed. The flags kept by the
    // previous update are dropped too, so a capture never lasts beyond the update that made it.
    SituationSpatialMode = 0;
    SituationRecord::Update(&record, kDt);
    SituationSpatialMode = 0x04;
    EXPECT_TRUE(Bit(17));
    EXPECT_TRUE(Bit(18));
    EXPECT_EQ(record.capturedFlags, 0) << "nothing kept without the capture mode";
    SpatialScene::Clear();
}

// The subject's hit reaction component: C in front of the subject's facing (6), a reaction
// playing (12).
TEST_F(SituationRecordTest, TheSubjectsHitReactionComponentSetsBits6And12) {
    owner_.transform.position = {0, 0, 0, 1};
    subject_.transform.position = {0, 0, 5, 1};
    SituationRecord::Update(&record, kDt);
    EXPECT_FALSE(Bit(6)) << "no component";
    subject_.componentTable = CharacterComponentTable::Create();
    CharacterComponent3* component = CharacterComponent3::Create(&subject_);
    ComponentTable::Set(subject_.componentTable, 3, component);  // the table owns it
    component->entity = &subject_;
    // The subject is at z 5 and the owner at the origin, so facing -z means facing the owner. The
    // default rotation used further down faces +z, away from it.
    subject_.transform.rotation = Quat::FromForward(Vec4{0, 0, -1, 0});  // facing C
    SituationRecord::Update(&record, kDt);
    EXPECT_TRUE(Bit(6));
    EXPECT_FALSE(Bit(12));
    subject_.transform.rotation = Quat{};  // its back to C
    component->main.status = AnimRequest::kPlaying;
    SituationRecord::Update(&record, kDt);
    EXPECT_FALSE(Bit(6));
    EXPECT_TRUE(Bit(12));
    // Put back to idle before the fixture destroys the subject and, with it, the component.
    component->main.status = 0;
}

// The subject stands 10 ahead of the observer (+z); its motion sets the table's bits.
TEST_F(SituationRecordTest, MotionDirectionBitsFollowTheTable) {
    owner_.transform.position = {0, 0, 0, 1};
    subject_.transform.position = {0, 0, 10, 1};
    struct Case {
        const char* what;
        Vec4 motion;
        std::vector<int32_t> bits;
    };
    // Bits 45 to 48 name the stronger axis: away, toward, +x, -x. 49 to 52 are the quadrants and
    // 53 to 56 the half-planes; a zero component counts for both sides. 57 to 60 each join two
    // neighbouring main directions. For (-0.3, 0, -1) the stronger axis is toward, giving 46, 59
    // and 60; the signs give half-planes 54 and 56 and quadrant 52. Vertical motion is ignored.
    const Case cases[] = {
        {"away", {0, 0, 2, 0}, {45, 53, 57, 58, 49, 55, 50, 56}},
        {"toward", {0, 0, -2, 0}, {46, 54, 59, 60, 51, 55, 52, 56}},
        {"to the side, +x", {3, 0, 0, 0}, {47, 55, 57, 59, 49, 53, 51, 54}},
        {"to the side, -x", {-3, 0, 0, 0}, {48, 56, 58, 60, 50, 53, 52, 54}},
        {"toward, a little to -x", {-0.3f, 0, -1, 0}, {46, 54, 59, 60, 52, 56}},
        {"mostly to -x, a little toward", {-1, 0, -0.2f, 0}, {48, 56, 58, 60, 52, 54}},
        {"vertical only", {0, 5, 0, 0}, {}},
        {"below the small speed", {0.001f, 0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        subject_.motion = c.motion;
        uint64_t expected = 0;
        for (const int32_t bit : c.bits) expected |= uint64_t{1} << bit;
        uint64_t bits = 0;
        EXPECT_EQ(*SituationRecord::MotionDirectionBits(&bits, &owner_, &subject_), expected);
    }
    // Starts non-zero to show that a null subject makes the function write 0 and not leave the
    // output untouched.
    uint64_t none = 1;
    EXPECT_EQ(*SituationRecord::MotionDirectionBits(&none, &owner_, nullptr), 0u);
}

TEST_F(SituationRecordTest, TheThresholdIsClampedToTheCap) {
    ConditionTables::Override caps[] = {{4, 2.0f, 1.0f}};
    ConditionTables::ApplyEntries(caps, 1);
    float timers[SituationRecord::kConditionCount] = {};
    struct Case {
        float timer;
        float x;
        bool meets;
    };
    // The wanted time is cut to the condition's cap of 2.0, since a timer can't grow past it: 50
    // becomes 2.0, so 2.0 meets it and 1.9 does not. A timer of 0 fails even a threshold of 0,
    // while 0.1 meets 0 and anything negative.
    const Case cases[] = {
        {0.0f, 0.0f, false}, {0.1f, 0.0f, true},  {0.1f, -3.0f, true},  {0.9f, 1.0f, false},
        {1.0f, 1.0f, true},  {2.0f, 50.0f, true}, {1.9f, 50.0f, false},
    };
    for (const Case& c : cases) {
        timers[4] = c.timer;
        EXPECT_EQ(MeetsClampedThreshold(timers, 4, c.x), c.meets) << c.timer << " against " << c.x;
    }
    // 62 is one past the last condition, so the answer is false without a look at the timers.
    EXPECT_FALSE(MeetsClampedThreshold(timers, 62, 0.0f));
}

// Parses a JSON text into a tree that the caller has to hand back with
// StartupDataService::Release. The result can be null, so callers check it first.
StartupData* LoadJson(const char* text) {
    // Set up once, on the first call, and reused by later ones. Keys are hashed with HashName64,
    // so the key names in the text can be matched by hash.
    static StartupDataService* service = [] {
        static StartupDataService block{};
        StartupDataService* s = StartupDataService::Construct(&block);
        StartupDataService::SetKeyHash(s, [](const char* t, size_t n) { return HashName64(t, n); });
        return s;
    }();
    StartupDataLoadParams params{};
    params.path = "test";
    params.buffer = text;
    params.bufferSize = std::strlen(text);
    params.maxTextLength = 256;
    params.maxDepth = 8;
    return StartupDataService::Load(service, params);
}

// The configuration callback resets both tables, then applies the list in order: a later entry
// wins, an index outside 0..61 is refused with one line, another tree changes nothing.
TEST_F(SituationRecordTest, TheConfigurationCallbackResetsThenAppliesInOrderAndRefusesBadIndices) {
    // Condition 9 is not in the list below, so finding it at the default cap afterwards proves
    // that the reset took place.
    ConditionTables::Override earlier[] = {{9, 7.0f, 7.0f}};
    ConditionTables::ApplyEntries(earlier, 1);
    // The entries mix the accepted and refused forms: index 3 twice for the order, 62 out of
    // range, an object with named fields, whole numbers for 6, and a two-element entry for 7 that
    // lacks its rate.
    StartupData* data = LoadJson(R"({"configuration": [{"tree": "0x095e41046407bf9c",
        "group": "0xfb588ec3fe6b3807", "entries": [[3, 4.0, 0.5], [3, 6.0, 0.25], [62, 1.0, 1.0],
        {"index": 5, "cap": 2.5, "rate": 2.0}, [6, 3, 2], [7, 1.0]]}]})");
    ASSERT_NE(data, nullptr);
    // Starts before the load so that the lines logged while the entries are applied are counted.
    ScopedLogCapture capture;
    EXPECT_EQ(Configuration::Load(data->root), 1);
    float cap = 0.0f;
    float rate = 0.0f;
    ConditionTables::Get(3, &cap, &rate);
    EXPECT_EQ(cap, 6.0f);
    EXPECT_EQ(rate, 0.25f);
    ConditionTables::Get(5, &cap, &rate);
    EXPECT_EQ(cap, 2.5f);
    ConditionTables::Get(6, &cap, &rate);
    EXPECT_EQ(cap, 3.0f);
    EXPECT_EQ(rate, 2.0f) << "whole numbers too";
    ConditionTables::Get(9, &cap, &rate);
    EXPECT_EQ(cap, ConditionTables::kDefaultCap) << "reset before the list";
    ConditionTables::Get(0, &cap, &rate);
    EXPECT_EQ(rate, ConditionTables::kDefaultRate);
    EXPECT_EQ(capture.Lines().size(), 2u) << "one line for index 62, one for the short entry";
    ConditionTables::Get(7, &cap, &rate);
    EXPECT_EQ(cap, ConditionTables::kDefaultCap);
    EXPECT_NE(NameRegistry::GetGroup(ConditionTables::kGroup, ConditionTables::kTreeId, 0), nullptr);

    ConditionTables::Apply(nullptr, nullptr, 0x1234, nullptr);
    ConditionTables::Get(3, &cap, &rate);
    EXPECT_EQ(cap, 6.0f) << "another tree's callback leaves the tables alone";
    Configuration::Forget();
    EXPECT_EQ(NameRegistry::GetGroup(ConditionTables::kGroup, ConditionTables::kTreeId, 0), nullptr);
    StartupDataService::Release(data);

    // Both indices are ignored, not wrapped or clamped. Shifting by -1 would be undefined, and 62
    // lies past the last condition.
    SituationRecord::SetOverride(&record, 62, true);
    SituationRecord::SetOverride(&record, -1, true);
    EXPECT_EQ(record.overrideMask, 0u);
}

class SituationWorldTest : public WorldFixture {};

// The job walks the pool: a blocked character's record stays, and a frame step of 0 runs nothing.
TEST_F(SituationWorldTest, UpdateAllSkipsBlockedCharactersAndZeroSteps) {
    auto* a = EnterAt<MovingCharacter>(1.0f);
    auto* b = EnterAt<MovingCharacter>(2.0f);
    Settle();
    a->situationRecord = SituationRecord::Create(a->GetHandle());
    b->situationRecord = SituationRecord::Create(b->GetHandle());
    b->blocked = true;
    // The override mask tells whether a record was updated, since Update clears it. UpdateAll
    // returns how many records it ran: 0 for the zero step, then 1 because the second character is
    // blocked.
    SituationRecord::SetOverride(a->situationRecord, 10, true);
    SituationRecord::SetOverride(b->situationRecord, 10, true);
    EXPECT_EQ(SituationRecord::UpdateAll(manager_, 0.0f), 0);
    EXPECT_NE(a->situationRecord->overrideMask, 0u) << "nothing ran";
    EXPECT_EQ(SituationRecord::UpdateAll(manager_, kDt), 1);
    EXPECT_EQ(a->situationRecord->overrideMask, 0u);
    EXPECT_NE(b->situationRecord->overrideMask, 0u) << "the blocked one is skipped";
}

TEST_F(SituationRecordTest, TheDeveloperPageListsEveryConditionFromTheTop) {
    std::string page;
    // A timer at its cap draws a full bar of ten marks, which the search below looks for.
    record.timers[61] = ConditionTables::kDefaultCap;
    SituationRecord::DrawDebug(&record, &page);
    const size_t first = page.find(ConditionName(61));
    const size_t last = page.find(ConditionName(0));
    ASSERT_NE(first, std::string::npos);
    EXPECT_LT(first, last);
    // With the page listing from the top, condition 61 has to appear before condition 0.
    EXPECT_NE(page.find("[##########]"), std::string::npos);
    // Under the switch only what the owner's option lists name.
    const OptionStat stat{17, 0.0f};
    const OptionStatList stats{&stat, 1};
    OptionDefinition definition;
    definition.noneOf = &stats;
    OptionList list;
    list.entries[0].definition = &definition;
    list.count = 1;
    owner_.optionList = &list;
    SituationPageListedOnly = 1;
    // The first page named condition 61, so its text must be gone before the check that 61 is
    // missing.
    page.clear();
    SituationRecord::DrawDebug(&record, &page);
    owner_.optionList = nullptr;
    std::string unlisted;
    SituationRecord::DrawDebug(&record, &unlisted);
    SituationPageListedOnly = 0;
    EXPECT_EQ(unlisted.find(ConditionName(17)), std::string::npos) << "no option list names nothing";
    EXPECT_NE(page.find(ConditionName(17)), std::string::npos);
    EXPECT_EQ(page.find(ConditionName(61)), std::string::npos);
    // An index outside the table gets a fixed text, so a caller can print it without checking the
    // range.
    EXPECT_EQ(std::string(ConditionName(99)), "unknown condition");
}

}  // namespace
