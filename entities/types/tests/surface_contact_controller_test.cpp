#include "entities/types/surface_contact_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/animation/animation.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/time.h"
#include "engine/render/debug_draw.h"
#include "engine/spatial/spatial.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"

namespace {

constexpr float kDt = 0.1f;

// An owner with two limb ends a metre above the ground, 0.3 m either side, facing a wall at
// z = 1; its pose's one node holds the reference point and the two named points 0.2 m (A) and
// 0.1 m (B) ahead of it.
class SurfaceContactTest : public ::testing::Test {
protected:
    void SetUp() override {
        SpatialScene::Clear();
        SpatialScene::AddBox({-2, 0, 1, 1}, {2, 2, 1.2f, 1}, {nullptr, 0, 0x2});
        SetFrameDeltaTime(kDt);
        clock_.now = SecondsToWorldTime(100);
        owner_.clock = &clock_;
        owner_.transform = Transform{{0, 0, 0, 1}, Quat{}};
        Entity::SetPoseComponent(&owner_, &pose_);
        Entity::SetAnimationComponent(&owner_, &animation_);
        SetPoint(0, SurfaceContactController::kReferencePoint, {0, 0, 0, 1});
        SetPoint(1, SurfaceContactController::kPointA, {0, 0.5f, 0.2f, 1});
        SetPoint(2, SurfaceContactController::kPointB, {0, 0.5f, 0.1f, 1});
        tracks_.count = 3;
        state_.nameHash = 0x51;
        state_.tracks = &tracks_;
        layer_ = AnimGraphLayer{{&state_}, 1, 1.0f};
        animation_.graph.layers[0] = &layer_;
        animation_.graph.layerCount = 1;
        animation_.graph.activeState = &state_;
        controller_ = SurfaceContactController::Create();
        ASSERT_NE(controller_, nullptr);
        controller_->Init(&owner_);
    }
    void TearDown() override {
        SurfaceContactController::Destroy(controller_);
        Entity::SetPoseComponent(&owner_, nullptr);
        Entity::SetAnimationComponent(&owner_, nullptr);
        SpatialScene::Clear();
        g_surfaceContactEnabled = 1;
    }
    void SetPoint(int32_t i, uint64_t name, const Vec4& position) {
        tracks_.tracks[i] = {name, 0.0f, 0, Transform{position, Quat{}}, 1};
    }
    // One frame: the controller's update, then the batch flip that makes its rays readable.
    void Frame(float seconds = kDt) {
        clock_.now += SecondsToWorldTime(seconds);
        controller_->Update();
        SpatialScene::FlipBatches();
    }
    const LimbChainSlot& Slot(int32_t i) const { return controller_->slots[i]; }

    WorldEntity owner_;
    EntityClock clock_{};
    uint64_t boneNames_[2] = {0xa1, 0xa2};
    Transform bones_[2] = {{{-0.3f, 1, 0, 1}, Quat{}}, {{0.3f, 1, 0, 1}, Quat{}}};
    int8_t limbEnds_[2] = {0, 1};
    Skeleton skeleton_{2, boneNames_, bones_, 0, limbEnds_, 2};
    PoseComponent pose_{&skeleton_};
    AnimationComponent animation_{};
    AnimStateTracks tracks_{};
    AnimState state_{};
    AnimGraphLayer layer_{};
    SurfaceContactController* controller_ = nullptr;
};

TEST_F(SurfaceContactTest, WeightsBlendByTheirTimesAndAnInactiveControllerHasNoOutputs) {
    EXPECT_EQ(Slot(0).endJoint, 0);
    EXPECT_EQ(Slot(1).endJoint, 1);
    controller_->Activate(1.0f, 0.0f);
    EXPECT_EQ(controller_->weight[0], 1.0f) << "blend-in time 0: full weight at once";
    EXPECT_EQ(controller_->weight[1], 1.0f);
    Frame();
    Frame();
    EXPECT_EQ(controller_->output[0].valid, 1);
    controller_->Deactivate(0.0f);
    EXPECT_FALSE(controller_->IsActive()) << "blend-out time 0: no weight at once";
    Frame();
    EXPECT_EQ(controller_->output[0].valid, 0) << "the next update invalidates both outputs";
    EXPECT_EQ(controller_->output[1].valid, 0);

    controller_->Activate(1.0f, 0.5f);
    Frame();
    EXPECT_FLOAT_EQ(controller_->weight[0], 0.2f);
    Frame();
    controller_->DeactivateSides(0.0f, 0.5f);
    EXPECT_EQ(controller_->weight[1], 0.0f) << "slot 1 drops at once";
    EXPECT_FLOAT_EQ(controller_->weight[0], 0.4f);
    Frame();
    EXPECT_FLOAT_EQ(controller_->weight[0], 0.2f) << "slot 0 blends out over its time";
    EXPECT_TRUE(controller_->IsActive());
    Frame();
    EXPECT_FALSE(controller_->IsActive());
}

// The rays of one frame give the next frame's contacts: each limb end goes onto the wall's
// plane with its named point ahead of it (B for slot 0 and A for slot 1, the other way round
// while the pose's sides are swapped), at weight x scale.
TEST_F(SurfaceContactTest, LimbsGoOntoTheWallFromRaysCastAFrameBefore) {
    controller_->Activate(0.5f, 0.0f);
    Frame();
    EXPECT_EQ(Slot(0).targetCount, 0u) << "no ray was read yet";
    EXPECT_EQ(controller_->hitValid[0], 0);
    Frame();
    ASSERT_EQ(Slot(0).targetCount, 1u);
    ASSERT_EQ(Slot(1).targetCount, 1u);
    EXPECT_NEAR(controller_->hit[0].position.z, 1.0f, 1e-5f);
    EXPECT_NEAR(controller_->contactTarget[0].position.z, 1.0f, 1e-5f) << "the joint projected on the wall";
    EXPECT_NEAR(Slot(0).target.x, -0.3f, 1e-5f);
    EXPECT_NEAR(Slot(0).target.y, 1.0f, 1e-5f) << "only the height along the reference's axis counts";
    EXPECT_NEAR(Slot(0).target.z, 1.1f, 1e-5f);
    EXPECT_NEAR(Slot(1).target.z, 1.2f, 1e-5f);
    EXPECT_FLOAT_EQ(Slot(0).targetWeight, 0.5f);
    EXPECT_EQ(Slot(0).rotationCount, 1u);
    EXPECT_TRUE(Quat::IsNormalized(Slot(0).rotation, 1e-4f));
    EXPECT_EQ(Slot(0).rotation.w, 1.0f) << "no corrective turn for slot 0 while the sides are not swapped";
    EXPECT_LT(Slot(1).rotation.w, 1.0f) << "slot 1 turns by both";

    animation_.graph.sideSource.swapped = 1;
    Frame();
    EXPECT_NEAR(Slot(0).target.z, 1.2f, 1e-5f);
    EXPECT_NEAR(Slot(1).target.z, 1.1f, 1e-5f);
    EXPECT_LT(Slot(0).rotation.w, 1.0f);

    controller_->Activate(0.0f, 0.0f);
    Frame();
    EXPECT_EQ(Slot(0).targetCount, 3u) << "scale 0 still sends the request";
    EXPECT_EQ(Slot(0).targetWeight, 0.0f);
    EXPECT_EQ(controller_->output[0].valid, 0) << "and leaves the output invalid";
}

// Once the owner stood still for 30 s in the resting state at full weight, the targets stay
// where they were; motion, another state or a weight below 1 refreshes them again.
TEST_F(SurfaceContactTest, TargetsFreezeAfterThirtyStillSecondsInTheRestingStateAtFullWeight) {
    controller_->Activate(1.0f, 0.0f);
    Frame();
    Frame();
    state_.nameHash = SurfaceContactController::kRestingState;
    const GameTime activated = controller_->lastMotionStamp;
    clock_.now = activated + SurfaceContactController::kStillTime - SecondsToWorldTime(kDt) - 1;
    bones_[0].position.x = -0.4f;
    Frame();
    EXPECT_NEAR(controller_->contactTarget[0].position.x, -0.4f, 1e-5f) << "under 30 s: refreshed";
    bones_[0].position.x = -0.5f;
    clock_.now = activated + SurfaceContactController::kStillTime - SecondsToWorldTime(kDt);
    Frame();
    EXPECT_NEAR(controller_->contactTarget[0].position.x, -0.4f, 1e-5f) << "30 s: frozen";
    EXPECT_NEAR(Slot(0).target.x, -0.4f, 1e-5f);

    state_.nameHash = 0x51;
    Frame(0.0f);
    EXPECT_NEAR(controller_->contactTarget[0].position.x, -0.5f, 1e-5f) << "another state refreshes";

    // A second activation while active keeps the stamp and the contacts.
    state_.nameHash = SurfaceContactController::kRestingState;
    controller_->Activate(1.0f, 0.0f);
    EXPECT_EQ(controller_->lastMotionStamp, activated);
    EXPECT_EQ(controller_->hitValid[0], 1);
}

TEST_F(SurfaceContactTest, NoRequestForAMissingPointABadRotationOrWithTheSwitchOff) {
    controller_->Activate(1.0f, 0.0f);
    Frame();
    Frame();
    ASSERT_EQ(controller_->output[0].valid, 1);
    ASSERT_EQ(controller_->output[1].valid, 1);
    const uint32_t sent[2] = {Slot(0).targetCount, Slot(1).targetCount};
    g_surfaceContactEnabled = 0;
    Frame();
    EXPECT_EQ(Slot(0).targetCount, sent[0]);
    EXPECT_EQ(Slot(1).targetCount, sent[1]);
    EXPECT_EQ(controller_->output[0].valid, 0) << "switched off: outputs invalid";
    EXPECT_EQ(controller_->output[1].valid, 0);
    EXPECT_TRUE(controller_->IsActive()) << "while the weights still blend";
    g_surfaceContactEnabled = 1;

    tracks_.tracks[2].name = 0x404;  // point B, slot 0's, is gone
    Frame();
    EXPECT_EQ(Slot(0).targetCount, sent[0]);
    EXPECT_EQ(controller_->output[0].valid, 0);
    EXPECT_EQ(Slot(1).targetCount, sent[1] + 1);

    tracks_.tracks[1].transform.rotation = Quat{0, 0, 0, 2};  // point A turns by no unit rotation
    Frame();
    EXPECT_EQ(Slot(1).targetCount, sent[1] + 1) << "a rotation that is not a unit is never sent";
    EXPECT_EQ(controller_->output[1].valid, 0);
    tracks_.tracks[1].transform = Transform{{0, 0.5f, std::nanf(""), 1}, Quat{}};
    Frame();
    EXPECT_EQ(Slot(1).targetCount, sent[1] + 1) << "nor a position that is not finite";
    EXPECT_EQ(controller_->output[1].valid, 0);
}

// A ray that meets nothing leaves its slot without a contact, and a chain the skeleton does
// not have is never solved; a fresh activation forgets both contacts.
TEST_F(SurfaceContactTest, ASlotWithoutAHitOrWithoutItsChainGetsNothing) {
    SpatialScene::Clear();
    SpatialScene::AddBox({-2, 0, 1, 1}, {0, 2, 1.2f, 1}, {nullptr, 0, 0x2});  // only before slot 0
    controller_->Activate(1.0f, 0.0f);
    Frame();
    Frame();
    EXPECT_EQ(controller_->hitValid[0], 1);
    EXPECT_EQ(controller_->hitValid[1], 0);
    EXPECT_EQ(Slot(0).targetCount, 1u);
    EXPECT_EQ(Slot(1).targetCount, 0u);

    SpatialScene::AddBox({0, 0, 1, 1}, {2, 2, 1.2f, 1}, {nullptr, 0, 0x2});
    Frame();
    Frame();
    EXPECT_EQ(controller_->hitValid[1], 1);
    controller_->Deactivate(0.0f);
    controller_->Activate(1.0f, 0.0f);
    EXPECT_EQ(controller_->hitValid[0], 0);
    EXPECT_EQ(controller_->hitValid[1], 0);

    SurfaceContactController::Destroy(controller_);
    skeleton_.limbCount = 1;
    controller_ = SurfaceContactController::Create();
    controller_->Init(&owner_);
    EXPECT_EQ(Slot(1).endJoint, -1);
    controller_->Activate(1.0f, 0.0f);
    Frame();
    Frame();
    EXPECT_EQ(controller_->hitValid[1], 1) << "its ray goes out from the owner";
    EXPECT_EQ(Slot(1).targetCount, 0u);
    EXPECT_EQ(Slot(0).targetCount, 1u);
}

// The named point is folded over a layer's nodes from the last to the first: the first met
// counts whole, the next by its own first blend value.
TEST_F(SurfaceContactTest, ALayersNodesFoldFromTheLastByTheirBlendValues) {
    AnimStateTracks nearer{};
    nearer.tracks[0] = tracks_.tracks[0];
    nearer.tracks[1] = {SurfaceContactController::kPointB, 0.0f, 0, Transform{{0, 0.5f, 0.3f, 1}, Quat{}}, 1};
    nearer.count = 2;
    AnimState second{};
    second.tracks = &nearer;
    second.blendWeights[0] = 0.5f;
    second.blendWeights[1] = 0.25f;
    layer_ = AnimGraphLayer{{&second, &state_}, 2, 1.0f};  // state_ (B at 0.1) is visited first
    OptionalTransform result;
    SurfaceContactController::EvaluateNamedPoint(&result, &owner_, SurfaceContactController::kPointB);
    ASSERT_EQ(result.valid, 1);
    EXPECT_NEAR(result.transform.position.z, 0.2f, 1e-5f);
    EXPECT_EQ(result.transform.position.y, 0.0f);

    layer_ = AnimGraphLayer{{&state_, &second}, 2, 1.0f};
    state_.blendWeights[0] = 1.0f;
    SurfaceContactController::EvaluateNamedPoint(&result, &owner_, SurfaceContactController::kPointB);
    EXPECT_NEAR(result.transform.position.z, 0.1f, 1e-5f) << "the node met second, at weight 1, wins";
    SurfaceContactController::EvaluateNamedPoint(&result, &owner_, 0x404);
    EXPECT_EQ(result.valid, 0) << "no node holds the point";

    // Layers fold the same way: the last counts whole, an earlier one by its blend value.
    layer_ = AnimGraphLayer{{&state_}, 1, 1.0f};
    AnimGraphLayer below{{&second}, 1, 0.5f};
    animation_.graph.layers[0] = &below;
    animation_.graph.layers[1] = &layer_;
    animation_.graph.layerCount = 2;
    SurfaceContactController::EvaluateNamedPoint(&result, &owner_, SurfaceContactController::kPointB);
    EXPECT_NEAR(result.transform.position.z, 0.2f, 1e-5f) << "halfway from the last layer's 0.1 to 0.3";
    animation_.graph.layers[0] = &layer_;
    animation_.graph.layers[1] = nullptr;
    animation_.graph.layerCount = 1;
}

// With the debug switch on, each frame draws both rays in red from the limb ends (green and
// white) and the two contacts; with it off, nothing.
TEST_F(SurfaceContactTest, TheDebugSwitchDrawsTheRaysAndContacts) {
    controller_->Activate(1.0f, 0.0f);
    Frame();
    DebugDraw::Clear();
    Frame();
    EXPECT_EQ(DebugDraw::LineCount(), 0u);
    EXPECT_EQ(DebugDraw::SphereCount(), 0u);
    g_surfaceContactDebugDraw = 1;
    Frame();
    g_surfaceContactDebugDraw = 0;
    ASSERT_EQ(DebugDraw::LineCount(), 2u);
    EXPECT_EQ(DebugDraw::LineAt(0).colour, 0xffff0000u);
    ASSERT_EQ(DebugDraw::SphereCount(), 4u);
    const uint32_t colours[4] = {0xff00ff00, 0xffffffff, 0xff007fff, 0xff00ffff};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(DebugDraw::SphereAt(i).colour, colours[i]) << i;
    EXPECT_NEAR(DebugDraw::SphereAt(2).centre.z, 1.0f, 1e-5f) << "slot 0's contact";
    DebugDraw::Clear();
}

TEST_F(SurfaceContactTest, RelocationMovesTheOwnerOnlyFromInsideTheMovedBlock) {
    WorldEntity moved;
    const auto delta = reinterpret_cast<char*>(&moved) - reinterpret_cast<char*>(&owner_);
    controller_->Relocate(delta, &skeleton_, &skeleton_ + 1);
    EXPECT_EQ(controller_->owner, &owner_);
    controller_->Relocate(delta, &owner_, &owner_ + 1);
    EXPECT_EQ(controller_->owner, &moved);
    EXPECT_EQ(Slot(0).owner, &moved);
    EXPECT_EQ(Slot(1).owner, &moved);
}

}  // namespace
