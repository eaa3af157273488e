/*
 * Tests two modules that share the walk to a free interaction point but differ in when they may
 * run: one looks at nearby sphere volumes and the age of the carrier's link, the other at carrier
 * flags and the link's ready mark. A table checks the conditions, and the remaining tests follow
 * the walk. Activation and every later Update search the carrier's interaction list, start one
 * move for the chosen point and remember it, so that an unchanged point brings no second move.
 * Both modules sit on the same carrier and share its task controller, so a running move is
 * cancelled before the other module is tried.
 */
#include <gtest/gtest.h>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module48.h"
#include "behaviour/modules/behaviour_module49.h"
#include "character/class/keyed_request_holder.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/interaction_kinds.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/players/player_entities.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_targets.h"
#include "options/sphere_volumes.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"
#include "world/interaction_lists.h"

namespace {

// Game time keeps whole seconds in its upper 32 bits, so 104 * kSecond is exactly 104 s.
constexpr GameTime kSecond = GameTime{1} << 32;

// A carrier on a manual clock beside a volume of radius 3 at x = 10, with a free point of
// kind 0 to walk to.
class CarrierModulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        TypeRegistry::Build();
        // The controlled class is shared by the whole process, so its old value is kept and
        // restored in TearDown.
        savedClass_ = ControlledObjectClass;
        ControlledObjectClass = Character::Descriptor();
        carrier_.clock = &clock_;
        carrier_.transform.position = Vec4{5.0f, 0.0f, 0.0f, 1.0f};
        carrier_.link = &link_;
        SphereVolumeSet::Clear(GetSphereVolumeSet());
        // The vector carries the centre in x, y, z and the radius in w: centre (10, 0, 0), radius
        // 3.
        SphereVolume::Init(&volume_, Vec4{10.0f, 0.0f, 0.0f, 3.0f}, Quat{}, kNeverTime, nullptr, 0);
        SphereVolumeSet::Add(GetSphereVolumeSet(), volume_, 1);
        NavMesh::AddArea(Vec4{-20.0f, -1.0f, -20.0f, 1.0f}, Vec4{20.0f, 1.0f, 20.0f, 1.0f});
        InteractionPoints::Reset();
        InteractionKindDef def;
        def.kind = CarrierPointModule::kPointKind;
        InteractionKindTable::File(GetInteractionKindTable(), def);
        // Points are placed on this object by its id, so the id has to be made before the first
        // PlacePoint.
        ObjectId::Make(&object_);
        m48_ = static_cast<BehaviourModule48*>(BuildBehaviourModule(48));
        m49_ = static_cast<BehaviourModule49*>(BuildBehaviourModule(49));
        ASSERT_NE(m48_, nullptr);
        ASSERT_NE(m49_, nullptr);
        ASSERT_TRUE(BehaviourModule::Init(m48_, &carrier_, 48));
        ASSERT_TRUE(BehaviourModule::Init(m49_, &carrier_, 49));
    }
    void TearDown() override {
        delete m48_;
        delete m49_;
        SphereVolumeSet::Clear(GetSphereVolumeSet());
        InteractionPoints::Reset();
        InteractionKindTable::Reset(GetInteractionKindTable());
        ObjectId::Forget(&object_);
        NavMesh::Reset();
        ControlledObjectClass = savedClass_;
    }
    // The refresh belongs to the placing: the modules search the carrier's interaction list, and
    // that list learns of a new point only when it is refreshed.
    void PlacePoint(uint16_t id, Vec4 at) {
        Transform transform;
        Transform::InitIdentity(&transform);
        transform.position = at;
        InteractionPoints::PlaceOnObject(id, transform, CarrierPointModule::kPointKind, object_.id);
        RefreshInteractionList(&carrier_, CarrierPointModule::kPointKind);
    }
    TaskNode* Current() { return TaskControllerBase::GetCurrentState(carrier_.taskController); }

    ScopedAssertThrow assertThrow_;
    const ClassDescriptor* savedClass_ = nullptr;
    EntityClock clock_{0, GameTime{1000} << 32, 0};
    CharacterVariantB carrier_;
    Character occupant_;
    CarrierLink link_;
    SphereVolume volume_{};
    EngineObject object_{};
    BehaviourModule48* m48_ = nullptr;
    BehaviourModule49* m49_ = nullptr;
};

TEST_F(CarrierModulesTest, TheConditionsOfBothModules) {
    // Module 48 needs the carrier within radius plus margin of a volume, with the edge included,
    // and when seat 0 is occupied also a link stamp at least 105 s old. Module 49 ignores the
    // volumes: it takes the ready flag alone, or the owned flag together with a ready link. "Past
    // it above" shows that the distance is a true one: offsets of 3 and 4.5 give about 5.41, which
    // is out of reach.
    struct Case {
        const char* name;
        float x;           // the carrier's offset from the volume's centre along x
        float y;           // and up
        bool occupied;     // a controlled occupant in seat 0
        GameTime linkAge;  // how old the link's stamp is
        uint8_t carrierFlags;
        uint8_t linkReady;
        bool volumes;
        bool accepts48;
        bool accepts49;
    } cases[] = {
        {"within the margin", -4.0f, 0.0f, false, 0, 0, 0, true, true, false},
        {"exactly radius plus margin", 3.0f + BehaviourModule48::kVolumeMargin, 0.0f, false, 0, 0, 0, true,
         true, false},
        {"exactly at reach above it", 0.0f, 3.0f + BehaviourModule48::kVolumeMargin, false, 0, 0, 0, true,
         true, false},
        {"past it", -5.5f, 0.0f, false, 0, 0, 0, true, false, false},
        {"past it above", 3.0f, 4.5f, false, 0, 0, 0, true, false, false},
        {"no volumes", 1.0f, 0.0f, false, 0, 0, 0, false, false, false},
        {"occupied, link 104 s old", 1.0f, 0.0f, true, 104 * kSecond, 0, 0, true, false, false},
        {"occupied, link 105 s old", 1.0f, 0.0f, true, 105 * kSecond, 0, 0, true, true, false},
        {"ready flag alone", 9.0f, 0.0f, false, 0, CharacterVariantB::kReadyFlag, 0, true, false, true},
        {"owned, link ready", 9.0f, 0.0f, false, 0, CharacterVariantB::kOwnedByDistinguished, 1, true, false,
         true},
        {"owned, link not ready", 9.0f, 0.0f, false, 0, CharacterVariantB::kOwnedByDistinguished, 0, true,
         false, false},
        {"link ready, not owned", 9.0f, 0.0f, false, 0, 0, 1, true, false, false},
    };
    uint64_t value = 0;
    for (const Case& c : cases) {
        // The table holds offsets from the centre, so the centre's x of 10 is added here. An
        // offset of -4 puts the carrier at x = 6.
        carrier_.transform.position = Vec4{10.0f + c.x, c.y, 0.0f, 1.0f};
        carrier_.occupantSlots[0] = c.occupied ? occupant_.GetHandle() : EntityHandle{};
        // The age is turned into a stamp against the manual clock, which does not move, so 104 s
        // and 105 s are exact.
        link_.stamp = clock_.now - c.linkAge;
        link_.ready = c.linkReady;
        carrier_.carrierFlags = c.carrierFlags;
        // Emptied for each case, so that the set holds either the one volume or none and nothing
        // adds up over the loop.
        SphereVolumeSet::Clear(GetSphereVolumeSet());
        if (c.volumes) SphereVolumeSet::Add(GetSphereVolumeSet(), volume_, 1);
        EXPECT_EQ(m48_->CanActivate(&carrier_, &value), c.accepts48) << c.name;
        EXPECT_EQ(m49_->CanActivate(&carrier_, &value), c.accepts49) << c.name;
    }
    // Both off the origin in z: only the offset between them counts.
    carrier_.carrierFlags = 0;
    carrier_.occupantSlots[0] = EntityHandle{};
    SphereVolumeSet::Clear(GetSphereVolumeSet());
    SphereVolume shifted{};
    SphereVolume::Init(&shifted, Vec4{10.0f, 0.0f, 8.0f, 3.0f}, Quat{}, kNeverTime, nullptr, 0);
    SphereVolumeSet::Add(GetSphereVolumeSet(), shifted, 1);
    // The centre is at z = 8 and the carrier at z = 9, so the distance is 1. Measured from the
    // origin instead, 9 would be out of reach.
    carrier_.transform.position = Vec4{10.0f, 0.0f, 9.0f, 1.0f};
    EXPECT_TRUE(m48_->CanActivate(&carrier_, &value)) << "a metre from the centre in z";
    // Blocked, or no carrier, neither accepts.
    carrier_.carrierFlags = CharacterVariantB::kReadyFlag;
    // The ready flag alone would admit module 49, so this refusal comes from the block, and it
    // ends with Unblock.
    CarrierPointModule::Block(m49_);
    EXPECT_FALSE(m49_->CanActivate(&carrier_, &value));
    CarrierPointModule::Unblock(m49_);
    EXPECT_TRUE(m49_->CanActivate(&carrier_, &value));
    Character plain;
    EXPECT_FALSE(m49_->CanActivate(&plain, &value));
    EXPECT_FALSE(m48_->CanActivate(&plain, &value));
}

TEST_F(CarrierModulesTest, AnUnchangedFreePointKeepsItsOneMoveAndModule48KeepsItsRequest) {
    KeyedRequestHolder holder;
    carrier_.keyedRequests = &holder;
    // The point lies on the navigation area, so a move to it can be made.
    PlacePoint(1, Vec4{8.0f, 0.0f, 0.0f, 1.0f});
    m48_->Activate(&carrier_, 0, 0);
    TaskNode* first = Current();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(first, MoveToTask::StaticType()));
    const auto& params = static_cast<MoveToTask*>(first)->params;
    EXPECT_EQ(params.settings.moveMode, BehaviourModule48::kMoveModeOption);
    EXPECT_EQ(first->mode, 2) << "handed in mode 2";
    EXPECT_EQ(params.destination.position.x, 8.0f);
    TaskNode::SetOptionFlag(first, true);  // a replacement would not carry it
    EXPECT_TRUE(m48_->Update(&carrier_));
    EXPECT_TRUE(m48_->Update(&carrier_));
    EXPECT_EQ(Current(), first) << "the same point: no second move";
    EXPECT_TRUE(TaskNode::GetOptionFlag(Current()));
    EXPECT_EQ(holder.request.key, BehaviourModule48::kRequestKey);
    EXPECT_EQ(holder.request.flagA, 0);
    EXPECT_EQ(holder.request.flagB, 1);
    // Two updates, two writes: Activate writes none, and each Update writes the request again even
    // though the point has not changed.
    EXPECT_EQ(holder.writes, 2u);
    // The holder is optional, so the update has to cope with a null pointer. This also detaches
    // the local holder before it goes out of scope.
    carrier_.keyedRequests = nullptr;
    EXPECT_TRUE(m48_->Update(&carrier_)) << "without a holder no request is written";

    // A fresh activation forgets the chosen point and moves to it again.
    TaskControllerBase::CancelCurrent(carrier_.taskController);
    m48_->Activate(&carrier_, 0, 0);
    ASSERT_NE(Current(), nullptr);
    EXPECT_FALSE(TaskNode::GetOptionFlag(Current()));
    // The controller is emptied again before module 49 starts; a move left over from module 48
    // would satisfy the null check below.
    TaskControllerBase::CancelCurrent(carrier_.taskController);

    carrier_.carrierFlags = CharacterVariantB::kReadyFlag;
    m49_->Activate(&carrier_, 0, 0);
    ASSERT_NE(Current(), nullptr) << "a fresh activation forgets the point and moves again";
    EXPECT_EQ(static_cast<MoveToTask*>(Current())->params.settings.moveMode,
              BehaviourModule49::kMoveModeOption);
    // Update tests the same condition as activation, so taking the flag away ends a running module
    // 49.
    carrier_.carrierFlags = 0;
    EXPECT_FALSE(m49_->Update(&carrier_));
}

TEST_F(CarrierModulesTest, WithoutAFreePointNothingMovesAndNothingIsKept) {
    carrier_.carrierFlags = CharacterVariantB::kReadyFlag;
    // The interaction list is empty at this point. Activation has to accept that and leave the
    // point record invalid, since a valid record would mean that a point had been chosen.
    m49_->Activate(&carrier_, 0, 0);
    EXPECT_TRUE(m49_->Update(&carrier_)) << "the condition holds: the module goes on";
    EXPECT_EQ(Current(), nullptr);
    EXPECT_FALSE(InteractionRecord::IsValid(&m49_->pointRecord));
    EXPECT_FALSE(CarrierPointModule::GoToFreePoint(m49_, &carrier_));
    // A point freed later is walked to by the continuation test.
    PlacePoint(3, Vec4{8.0f, 0.0f, 0.0f, 1.0f});
    // With no point remembered, each Update searches again, so the module needs no new activation
    // when a point turns up later.
    EXPECT_TRUE(m49_->Update(&carrier_));
    ASSERT_NE(Current(), nullptr);
    TaskControllerBase::CancelCurrent(carrier_.taskController);
    // Brings the module back to having no point: the point, the list entry and the remembered
    // record all have to go, or the next search would still start from point 3.
    InteractionPoints::Reset();
    RefreshInteractionList(&carrier_, CarrierPointModule::kPointKind);
    InteractionRecord::Init(&m49_->pointRecord);

    // A free point off the navigation surface is not kept, so each search tries it again and
    // never reports progress without a move.
    PlacePoint(2, Vec4{50.0f, 0.0f, 0.0f, 1.0f});
    // The point at x = 50 is outside the area, which ends at 20, so no move can be made. Two
    // passes are needed: had the first one kept the point, the second would take it as unchanged
    // and answer true with nothing moving.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_FALSE(CarrierPointModule::GoToFreePoint(m49_, &carrier_)) << pass;
        EXPECT_FALSE(InteractionRecord::IsValid(&m49_->pointRecord)) << pass;
        EXPECT_EQ(Current(), nullptr) << pass;
    }
}

}  // namespace
