/*
 * Runs a module that walks a carrier to a target point and hands over the object pending in the
 * carrier's component 16. Start begins the move state and TaskNode::Complete stands in for
 * arriving. The hand-over itself happens when the state is left after a finished move, whether
 * through a restart or through StopRunner, so the tests watch handedCount around those steps. A
 * normal end is StopRunner followed by End. The fixture also changes process-wide state, the
 * controlled class and the navigation mesh, and puts it back afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module47.h"
#include "character/class/character_component_table.h"
#include "character/variants/character_variants.h"
#include "components/character_component16.h"
#include "engine/actors/component_table.h"
#include "engine/actors/parameter_set.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/players/player_entities.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "options/frame_state.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"

namespace {

using Module = BehaviourModule47;

// A carrier with a controlled occupant in seat 0 and a hand-over component in slot 16 that
// holds a pending object for the point (4, 0, 0).
class Module47Test : public ::testing::Test {
protected:
    void SetUp() override {
        TypeRegistry::Build();
        savedClass_ = ControlledObjectClass;
        // The controlled class is a global. Pointing it at Character lets the plain Character in
        // seat 0 pass as the controlled occupant, and the saved value returns in TearDown.
        ControlledObjectClass = Character::Descriptor();
        // The area reaches 20 m from the origin along x and z, so the targets used here, at x = 4
        // and x = 6, lie on the surface.
        NavMesh::AddArea(Vec4{-20.0f, -1.0f, -20.0f, 1.0f}, Vec4{20.0f, 1.0f, 20.0f, 1.0f});
        carrier_.clock = &clock_;
        carrier_.occupantSlots[0] = occupant_.GetHandle();
        carrier_.componentTable = CharacterComponentTable::Create();
        handOver_ = new CharacterComponent16;
        handOver_->targetPoint = Vec4{4.0f, 0.0f, 0.0f, 1.0f};
        handOver_->pending = parcel_.GetHandle();
        ComponentTable::Set(carrier_.componentTable, 16, handOver_);
        module_ = static_cast<Module*>(BuildBehaviourModule(47));
        ASSERT_NE(module_, nullptr);
        ASSERT_TRUE(BehaviourModule::Init(module_, &carrier_, 47));
    }
    void TearDown() override {
        delete module_;
        delete carrier_.componentTable;
        // carrier_ is a member and outlives TearDown, so it must not keep a pointer to the deleted
        // table.
        carrier_.componentTable = nullptr;
        NavMesh::Reset();
        ControlledObjectClass = savedClass_;
    }
    // Activate only chooses the first state. The sync begins it, so a move is current as soon as
    // this returns.
    void Start() {
        module_->Activate(&carrier_, 0, 0);
        StateRunner::Sync(&module_->runner);
    }
    // The result belongs to the state that was ticked and is taken before the sync, which may
    // already begin another state. Tests that need the moment between the two call TickCurrent
    // directly.
    bool Tick() {
        const bool goOn = StateRunner::TickCurrent(&module_->runner);
        StateRunner::Sync(&module_->runner);
        return goOn;
    }
    TaskNode* Current() { return TaskControllerBase::GetCurrentState(carrier_.taskController); }

    ScopedAssertThrow assertThrow_;
    const ClassDescriptor* savedClass_ = nullptr;
    // The clock starts at 100 s: whole seconds are in the upper 32 bits.
    EntityClock clock_{0, GameTime{100} << 32, 0};
    CharacterVariantB carrier_;
    Character occupant_;
    Character parcel_;
    CharacterComponent16* handOver_ = nullptr;
    Module* module_ = nullptr;
};

// The second boolean override answers the same rule.
TEST_F(Module47Test, OnlyACarrierWithAControlledOccupantActivates) {
    uint64_t value = 0;
    EXPECT_TRUE(module_->CanActivate(&carrier_, &value));
    EXPECT_TRUE(module_->PermitsAction());
    // Each condition is broken alone and then restored, so every refusal has a single cause.
    carrier_.carrierRecord.mode = 1;
    EXPECT_FALSE(module_->CanActivate(&carrier_, &value)) << "mode word 1";
    EXPECT_FALSE(module_->PermitsAction());
    carrier_.carrierRecord.mode = 0;
    carrier_.occupantSlots[0] = EntityHandle{};
    EXPECT_FALSE(module_->CanActivate(&carrier_, &value));
    EXPECT_FALSE(module_->PermitsAction());
    // A plain Character is not a carrier variant, so the module has to refuse it by type before it
    // looks at seats or mode.
    Character plain;
    EXPECT_FALSE(module_->CanActivate(&plain, &value));
}

TEST_F(Module47Test, AFinishedMoveHandsTheObjectOverOnLeavingAlsoWhenTheModuleEnds) {
    Start();
    TaskNode* move = Current();
    ASSERT_NE(move, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(move, MoveToTask::StaticType()));
    EXPECT_EQ(static_cast<MoveToTask*>(move)->params.destination.position.x, 4.0f);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(Current(), move) << "still walking";
    EXPECT_EQ(handOver_->handedCount, 0u);

    // One tick covers the whole round: the update sees the finished move and asks for a restart,
    // leaving the state hands the object over, and beginning again starts a new move.
    TaskNode::Complete(move);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(handOver_->handedCount, 1u) << "handed over on leaving after the finished move";
    EXPECT_EQ(handOver_->lastHanded.Resolve(), &parcel_);
    EXPECT_FALSE(CharacterComponent16::HasPendingObject(handOver_));
    ASSERT_NE(Current(), nullptr) << "the state began afresh with a new move";

    // Without a pending object every update starts the state afresh with a fresh move.
    handOver_->targetPoint = Vec4{6.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(Tick());
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(static_cast<MoveToTask*>(Current())->params.destination.position.x, 6.0f)
        << "to the current target";
    EXPECT_EQ(handOver_->handedCount, 1u);

    // A finished move seen by the update, then the module's end before the fresh state
    // begins: leaving still hands over.
    handOver_->pending = parcel_.GetHandle();
    EXPECT_TRUE(Tick());
    TaskNode::Complete(Current());
    // Ticked without the sync, so the restart is asked for but not yet carried out. StopRunner
    // then leaves the state in its place, and that exit has to hand the object over just the same.
    EXPECT_TRUE(StateRunner::TickCurrent(&module_->runner));
    BehaviourModule::StopRunner(module_);
    module_->End(&carrier_);
    EXPECT_EQ(handOver_->handedCount, 2u);

    // Losing the occupant ends the state without a hand-over.
    handOver_->pending = parcel_.GetHandle();
    Start();
    TaskNode::Complete(Current());
    // The move is finished and an object is pending, so only the empty seat stands against a
    // hand-over. The carrier rule must therefore be tested before the finished move is noticed,
    // and the count stays at 2.
    carrier_.occupantSlots[0] = EntityHandle{};
    EXPECT_FALSE(Tick());
    BehaviourModule::StopRunner(module_);
    EXPECT_EQ(handOver_->handedCount, 2u);
}

TEST_F(Module47Test, AMoveToAPendingObjectBeginsAfreshOnlyOnceTheTimeLimitPassed) {
    // The frame state is built in static storage, so nothing frees it and its destructor is called
    // by hand at the end.
    alignas(16) static unsigned char block[sizeof(FrameState)];
    FrameState* frame = FrameState::Construct(block);
    frame->time = GameTime{100} << 32;
    // The restart limit is measured on this frame time and not on the carrier's clock, which
    // stands still throughout the test.
    ServiceLocator::Register(kFrameStateServiceId, frame, sizeof(FrameState));
    Start();
    ASSERT_NE(Current(), nullptr);
    // The flag tells the moves apart better than their addresses would, since a new node may be
    // created where the old one was.
    TaskNode::SetOptionFlag(Current(), true);  // a fresh move would not carry it
    frame->time += SecondsToTime(Module::kRestartSeconds);
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(TaskNode::GetOptionFlag(Current())) << "at the limit: the same move";
    // At exactly the limit the move is kept, so the comparison is strict and one more unit is what
    // triggers the restart.
    frame->time += 1;
    EXPECT_TRUE(Tick());
    ASSERT_NE(Current(), nullptr);
    EXPECT_FALSE(TaskNode::GetOptionFlag(Current())) << "past it: a fresh move";
    EXPECT_EQ(handOver_->handedCount, 0u) << "the unfinished move hands nothing over";
    // The locator was given the address of the frame state, so the entry is cleared before the
    // object is destroyed.
    ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
    frame->~FrameState();
}

TEST_F(Module47Test, TheEndFacesCancelsAndClearsThePendingObject) {
    Start();
    // The runner is stopped with the move unfinished, so leaving hands nothing over and it falls
    // to End to drop the pending object.
    BehaviourModule::StopRunner(module_);
    module_->End(&carrier_);
    EXPECT_EQ(Current(), nullptr);
    EXPECT_FALSE(CharacterComponent16::HasPendingObject(handOver_));
    EXPECT_EQ(carrier_.faceRequest.kind, Character::FaceRequest::kDefault);
}

TEST_F(Module47Test, ThePointInFrontTakesThePlacementParameterUnlessItIsEmpty) {
    Character entity;
    entity.transform.position = Vec4{1.0f, 0.0f, 1.0f, 1.0f};
    Vec4 out;
    // Without a parameter set the entity's own transform counts: from (1, 0, 1) with no turn,
    // forward is +z, so only z grows by the distance.
    Module::PointInFrontOf(&out, &entity);
    EXPECT_FLOAT_EQ(out.x, 1.0f);
    EXPECT_FLOAT_EQ(out.z, 1.0f + Module::kFrontDistance);
    ParameterSet set;
    ParameterSet::Set(&set, Module::kPlacementParameter, Vec4{0.0f, 0.0f, 0.0f, 1.0f},
                      Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    Entity::SetPointParameterSet(&entity, &set);
    Module::PointInFrontOf(&out, &entity);
    EXPECT_FLOAT_EQ(out.x, 1.0f) << "a zero position with the identity rotation is no placement";
    ParameterSet::Set(&set, Module::kPlacementParameter, Vec4{5.0f, 0.0f, 0.0f, 1.0f},
                      Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    // The set is attached by address, so the new value is seen without attaching it again. The z
    // result starts from the placement's 0 and not from the entity's 1, which shows that the whole
    // position is replaced.
    Module::PointInFrontOf(&out, &entity);
    EXPECT_FLOAT_EQ(out.x, 5.0f);
    EXPECT_FLOAT_EQ(out.z, Module::kFrontDistance);
    // set is destroyed before entity, as locals go in reverse order, so the entity must let go of
    // it first.
    Entity::SetPointParameterSet(&entity, nullptr);
}

}  // namespace

namespace {

TEST_F(Module47Test, TheMoveFacesAlongTheTargetDirectionAndEachStepCancelsOnItsOwn) {
    // A direction of length 1, so the facing point is the target plus the look distance along it:
    // x is 4 + 0.6 times that distance and z is 0.8 times it.
    handOver_->targetDirection = Vec4{0.6f, 0.0f, 0.8f, 0.0f};
    Start();
    ASSERT_NE(Current(), nullptr);
    const MoveToTaskParams& params = static_cast<MoveToTask*>(Current())->params;
    EXPECT_FLOAT_EQ(params.facingPoint.x, 4.0f + 0.6f * Module::kLookDistance);
    EXPECT_FLOAT_EQ(params.facingPoint.z, 0.8f * Module::kLookDistance);
    EXPECT_EQ(params.settings.direction.z, 0.8f);
    EXPECT_STREQ(module_->GetStateName(), "BehaviourModule47::MoveState");
    BehaviourModule::StopRunner(module_);
    EXPECT_EQ(Current(), nullptr) << "leaving the state cancels the move";
    EXPECT_STRNE(module_->GetStateName(), "BehaviourModule47::MoveState");

    // Here End comes while a move is running and without StopRunner, so the cancel has to be its
    // own work. The stop between the two starts checks that the module can begin again after one.
    Start();
    BehaviourModule::StopRunner(module_);
    Start();
    module_->End(&carrier_);
    EXPECT_EQ(Current(), nullptr) << "the end cancels whatever runs";
}

TEST_F(Module47Test, TheWaitStateGoesOnWhileTheCarrierCarriesAndNoStopIsAsked) {
    // The wait state is entered by hand because activation leads to the move state.
    ASSERT_TRUE(Module::EnterWaitState(module_));
    StateRunner::Sync(&module_->runner);
    EXPECT_TRUE(StateRunner::TickCurrent(&module_->runner));
    module_->OnSwitchRequest(&carrier_, "", "");
    EXPECT_FALSE(StateRunner::TickCurrent(&module_->runner));
    // The stop flag is cleared so that the next refusal can come only from the empty seat.
    module_->stopRequested = 0;
    carrier_.occupantSlots[0] = EntityHandle{};
    EXPECT_FALSE(StateRunner::TickCurrent(&module_->runner));
}

TEST_F(Module47Test, APlacementAtTheOriginWithATurnIsStillThePlacement) {
    Character entity;
    entity.transform.position = Vec4{1.0f, 0.0f, 1.0f, 1.0f};
    ParameterSet set;
    // A quarter turn about the up axis: forward becomes a side axis.
    ParameterSet::Set(&set, Module::kPlacementParameter, Vec4{0.0f, 0.0f, 0.0f, 1.0f},
                      Vec4{0.0f, 0.70710678f, 0.0f, 0.70710678f});
    Entity::SetPointParameterSet(&entity, &set);
    Vec4 out;
    // The position is zero but the rotation is not the identity, so the placement counts. Had it
    // been ignored, the entity's own (1, 0, 1) would have given x = 1.
    Module::PointInFrontOf(&out, &entity);
    EXPECT_NEAR(std::fabs(out.x), Module::kFrontDistance, 1e-4f);
    EXPECT_NEAR(out.z, 0.0f, 1e-4f);
    // Pitched by 60 degrees, forward flattened is half as long: still the whole distance ahead.
    ParameterSet::Set(&set, Module::kPlacementParameter, Vec4{0.0f, 0.0f, 0.0f, 1.0f},
                      Vec4{0.5f, 0.0f, 0.0f, 0.8660254f});
    // The rotation is (sin 30, 0, 0, cos 30), which is 60 degrees about x. Forward keeps cos 60 =
    // 0.5 of its length on the ground, so without scaling back to length 1 the point would be only
    // half the distance away.
    Module::PointInFrontOf(&out, &entity);
    EXPECT_NEAR(std::fabs(out.z), Module::kFrontDistance, 1e-4f);
    EXPECT_NEAR(out.x, 0.0f, 1e-4f);
    Entity::SetPointParameterSet(&entity, nullptr);
}

}  // namespace
