#include "entities/types/limb_controller_set.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/animation/animation.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/time.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"

namespace {

constexpr float kDt = 0.1f;

// An owner with an arm on each side (chain 0 on +x, chain 1 on -x, hands 0.3 m out at 0.8 m
// and 0.25 m ahead), walking along +z when told to.
class Owner : public WorldEntity {
public:
    Vec4* GetMotion(Vec4* out) const override {
        *out = motion;
        return out;
    }
    Vec4 motion;
};

class LimbControllerSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        SpatialScene::Clear();
        ResetLimbCounts();
        SetFrameDeltaTime(kDt);
        clock_.now = SecondsToWorldTime(100);
        owner_ = MakeOwner();
    }
    void TearDown() override {
        LimbControllerSet::Destroy(set_);
        ForgetOwner(owner_.get());
        SpatialScene::Clear();
    }
    std::unique_ptr<Owner> MakeOwner() {
        auto owner = std::make_unique<Owner>();
        owner->clock = &clock_;
        owner->transform = Transform{{0, 0, 0, 1}, Quat{}};
        Entity::SetPoseComponent(owner.get(), &pose_);
        Entity::SetAnimationComponent(owner.get(), &animation_);
        return owner;
    }
    static void ForgetOwner(const WorldEntity* owner) {
        Entity::SetPoseComponent(owner, nullptr);
        Entity::SetAnimationComponent(owner, nullptr);
    }
    void PlaceBones() {
        const Vec4& at = owner_->transform.position;
        const float xs[3] = {0.2f, 0.25f, 0.3f};
        const float ys[3] = {1.4f, 1.1f, 0.8f};
        const float zs[3] = {0.0f, 0.05f, 0.25f};
        for (int32_t j = 0; j < 3; ++j) {
            bones_[j] = {{at.x + xs[j], ys[j], at.z + zs[j], 1}, Quat{}};
            bones_[3 + j] = {{at.x - xs[j], ys[j], at.z + zs[j], 1}, Quat{}};
        }
    }
    void Frame() {
        clock_.now += SecondsToTime(kDt);
        ++clock_.frame;
        owner_->transform.position = owner_->transform.position + owner_->motion * kDt;
        PlaceBones();
        LimbControllerSet::Update(set_);
        SpatialScene::FlipBatches();
    }

    EntityClock clock_{};
    uint64_t boneNames_[6] = {0xa1, 0xa2, 0xa3, 0xb1, 0xb2, 0xb3};
    Transform bones_[6];
    int8_t limbEnds_[2] = {2, 5};
    int8_t limbRoots_[2] = {0, 3};
    int8_t limbMiddles_[2] = {1, 4};
    Skeleton skeleton_{6, boneNames_, bones_, 0, limbEnds_, 2, limbRoots_, limbMiddles_};
    PoseComponent pose_{&skeleton_};
    AnimationComponent animation_{};
    std::unique_ptr<Owner> owner_;
    LimbControllerSet* set_ = nullptr;
};

// Without a pose of two limb chains there is nothing to drive: no set, nothing handed over.
TEST_F(LimbControllerSetTest, AnOwnerWithoutTwoLimbChainsGetsNoSet) {
    EXPECT_EQ(LimbControllerSet::Create(nullptr), nullptr);
    skeleton_.limbCount = 1;
    EXPECT_EQ(LimbControllerSet::Create(owner_.get()), nullptr);
    skeleton_.limbCount = 2;
    Entity::SetPoseComponent(owner_.get(), nullptr);
    EXPECT_EQ(LimbControllerSet::Create(owner_.get()), nullptr);
    EXPECT_EQ(Entity::GetContactRegistry(owner_.get()), nullptr);
    EXPECT_EQ(animation_.graph.layerCount, 0);
    EXPECT_EQ(GetLimbCounts().sets, 0u);
}

// The set hands the owner its registry, its memory and its pose layer on top of the graph's,
// and takes each back when it goes, leaving the graph's own layers as they were.
TEST_F(LimbControllerSetTest, TheSetHandsItsPartsToTheOwnerAndTakesThemBack) {
    AnimGraphLayer own{};
    animation_.graph.layers[0] = &own;
    animation_.graph.layerCount = 1;
    set_ = LimbControllerSet::Create(owner_.get());
    ASSERT_NE(set_, nullptr);
    EXPECT_EQ(GetLimbCounts().sets, 1u);
    EXPECT_EQ(Entity::GetContactRegistry(owner_.get()), &set_->registry);
    EXPECT_EQ(Entity::GetAttachedBlock(owner_.get()).begin, set_);
    ASSERT_EQ(animation_.graph.layerCount, 2);
    EXPECT_EQ(animation_.graph.layers[1], &set_->poseLayer);
    EXPECT_EQ(set_->contact->owner, owner_.get());
    EXPECT_EQ(set_->reach->owner, owner_.get());
    EXPECT_EQ(set_->contact->targetWeight, 1.0f) << "both controllers are activated";
    EXPECT_EQ(set_->reach->targetWeight, 1.0f);
    EXPECT_EQ(set_->reach->slots[1].endJoint, 5);

    LimbControllerSet::Destroy(set_);
    set_ = nullptr;
    EXPECT_EQ(Entity::GetContactRegistry(owner_.get()), nullptr);
    EXPECT_EQ(Entity::GetAttachedBlock(owner_.get()).begin, nullptr);
    ASSERT_EQ(animation_.graph.layerCount, 1);
    EXPECT_EQ(animation_.graph.layers[0], &own);
    EXPECT_EQ(animation_.graph.layers[1], nullptr);

    // A graph with no room keeps its layers; the set still runs.
    for (int32_t i = 1; i < AnimGraph::kMaxLayers; ++i) animation_.graph.layers[i] = &own;
    animation_.graph.layerCount = AnimGraph::kMaxLayers;
    set_ = LimbControllerSet::Create(owner_.get());
    ASSERT_NE(set_, nullptr);
    EXPECT_EQ(set_->layerAdded, 0);
    LimbControllerSet::Destroy(set_);
    set_ = nullptr;
    EXPECT_EQ(animation_.graph.layerCount, AnimGraph::kMaxLayers);
    animation_.graph = AnimGraph{};
}

// A wall 0.8 m ahead of the hands: from the frame after the first rays each hand's chain is
// given a target on it every frame, through the pose layer's named points. A wall along the
// owner's +x side, walked along, engages side 0 and gives its hand targets there; the counts
// say the same.
TEST_F(LimbControllerSetTest, TheHandsFindTheWallsAheadAndBeside) {
    set_ = LimbControllerSet::Create(owner_.get());
    ASSERT_NE(set_, nullptr);
    SpatialScene::AddBox({-2, 0, 1.05f, 1}, {2, 3, 1.25f, 1}, {nullptr, 0, 0x2});
    PlaceBones();
    Frame();
    EXPECT_EQ(set_->contact->slots[0].targetCount, 0u) << "no contact before the first rays answer";
    for (int32_t i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(set_->contact->slots[0].targetCount, 5u);
    EXPECT_EQ(set_->contact->slots[1].targetCount, 5u);
    EXPECT_NEAR(set_->contact->slots[0].target.z, 1.05f + LimbControllerSet::kPointAAhead, 0.02f)
        << "the hand's point on the wall's face";
    LimbCounts counts = GetLimbCounts();
    EXPECT_EQ(counts.updates, 6u);
    EXPECT_EQ(counts.contactTargets, 10u);
    EXPECT_EQ(counts.sideEngagements, 0u) << "standing, no side engages";

    SpatialScene::Clear();
    SpatialScene::AddBox({0.6f, 0, -5, 1}, {0.8f, 3, 200, 1}, {nullptr, 0, 0x2});
    owner_->motion = {0, 0, 1.5f, 0};
    for (int32_t i = 0; i < 30 && set_->reach->engaged[0] == 0; ++i) Frame();
    ASSERT_EQ(set_->reach->engaged[0], 1) << "walking along the wall";
    EXPECT_EQ(set_->reach->engaged[1], 0) << "nothing on the other side";
    for (int32_t i = 0; i < 5; ++i) Frame();
    counts = GetLimbCounts();
    EXPECT_EQ(counts.sideEngagements, 1u);
    EXPECT_EQ(counts.reachTargets, set_->reach->slots[0].targetCount + set_->reach->slots[1].targetCount);
    EXPECT_GT(set_->reach->slots[0].targetCount, 0u);
    EXPECT_EQ(set_->reach->slots[1].targetCount, 0u);
}

// The owner's block moves: the set follows its owner, and what the engine keeps by the owner's
// address is kept by the new one. A move of some other block changes nothing.
TEST_F(LimbControllerSetTest, TheSetFollowsItsOwnersMove) {
    set_ = LimbControllerSet::Create(owner_.get());
    ASSERT_NE(set_, nullptr);
    std::unique_ptr<Owner> moved = MakeOwner();
    const auto* from = reinterpret_cast<const uint8_t*>(static_cast<WorldEntity*>(owner_.get()));
    const auto* to = reinterpret_cast<const uint8_t*>(static_cast<WorldEntity*>(moved.get()));
    const ptrdiff_t delta = to - from;

    LimbControllerSet::Relocate(set_, delta, to, to + sizeof(Owner));
    EXPECT_EQ(set_->owner, owner_.get()) << "the owner was not in the moved block";

    LimbControllerSet::Relocate(set_, delta, from, from + sizeof(Owner));
    EXPECT_EQ(set_->owner, moved.get());
    EXPECT_EQ(set_->contact->owner, moved.get());
    EXPECT_EQ(set_->reach->owner, moved.get());
    EXPECT_EQ(Entity::GetContactRegistry(moved.get()), &set_->registry);
    EXPECT_EQ(Entity::GetAttachedBlock(moved.get()).begin, set_);
    EXPECT_EQ(Entity::GetContactRegistry(owner_.get()), nullptr);
    EXPECT_EQ(Entity::GetAttachedBlock(owner_.get()).begin, nullptr);
    LimbControllerSet::Destroy(set_);
    set_ = nullptr;
    EXPECT_EQ(Entity::GetContactRegistry(moved.get()), nullptr);
    ForgetOwner(moved.get());
}

}  // namespace
