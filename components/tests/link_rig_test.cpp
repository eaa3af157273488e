#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/core/interactive_entity.h"
#include "components/character_component2.h"
#include "engine/animation/animation.h"
#include "engine/animation/character_pose.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"

namespace {

// An owner with a second graph, and a linked object of kind 3 registered for the test.
class LinkRigLift : public ::testing::Test {
protected:
    void SetUp() override {
        animation_ = Entity::CreateAnimationComponent(&owner_);
        animation_->graphBPresent = 1;
        object_.world.position = {2.0f, 0.0f, 0.0f, 1.0f};
        InteractiveEntity::Register(&object_);
        ObjectId::Make(&object_);
    }
    void TearDown() override {
        InteractiveEntity::Forget(&object_);
        ObjectId::Forget(&object_);
    }

    Character owner_;
    AnimationComponent* animation_ = nullptr;
    InteractiveEntity object_;
};

// The rig lifts the owner toward its hand target while the link weighs, from the pose's
// reference bone, and lets the spring go at once when nothing weighs.
TEST_F(LinkRigLift, TheRigLiftsTowardTheHandTargetAndSolvesWhileTheLinkWeighs) {
    CharacterLinkDefinition definition{0, 0, 0, 0x7a9};
    CharacterComponent2* rigged = CharacterComponent2::Create();
    rigged->ownerAnswers.definition = &definition;
    rigged->Start(&owner_, 0);
    ASSERT_NE(rigged->rig, nullptr);
    rigged->linkedObjectId = object_.id;
    object_.subKind = 3;
    SkeletonSetup setup;
    setup.boneCount = 3;
    const uint64_t names[] = {0x8b29524672c308d3, 0xd8a2fb5d70cc6241, 0x3fb3d54ac76797af};
    for (int32_t i = 0; i < 3; ++i) {
        setup.names[i] = names[i];
        setup.parents[i] = -1;
        setup.rest[i].position = {0.0f, 1.0f + 0.25f * static_cast<float>(i), 0.0f, 1.0f};
    }
    CharacterPose* pose = CharacterPose::CreateFromSetup(&owner_, &setup);
    ASSERT_NE(pose, nullptr);
    CharacterPose::Place(pose, owner_.transform);
    owner_.body.liftFlag = 1;
    owner_.handTargets.mode = 1;
    owner_.handTargets.blocks[1] = {1, 1, Vec4{0.0f, 1.3f, 0.0f, 1.0f}};
    AnimState linked{0x5032acf36b8c971a, 0.0f, 0, 0.0f};  // standing at the object
    AnimGraphLayer layer{{&linked}, 1, 1.0f};
    animation_->graphB.layers[0] = &layer;
    animation_->graphB.layerCount = 1;

    // Lift 1.3 + 0.1 - 1.0 = 0.4 at the reference bone; the spring moves toward it.
    const float dt = 0.1f;
    CharacterComponent2::UpdateRig(rigged, dt);
    float value = 0.0f;
    float velocity = 0.0f;
    CharacterComponent2::StepSpring(&value, &velocity, 0.4f, 8.0f, dt);
    EXPECT_FLOAT_EQ(rigged->springValue, value);
    EXPECT_EQ(rigged->rig->solves, 1);
    EXPECT_EQ(rigged->rig->rootLift, rigged->springValue);
    EXPECT_EQ(rigged->rig->lastWeight, 1.0f);
    EXPECT_FLOAT_EQ(rigged->effectorA->goal.y, 1.25f);
    EXPECT_FLOAT_EQ(rigged->effectorB->goal.y, 1.5f);

    // Each condition of the lift alone keeps the target at 0 (the spring starts from 0 anew).
    const auto liftWith = [&](auto change, auto undo) {
        rigged->springValue = 0.0f;
        rigged->springVelocity = 0.0f;
        change();
        CharacterComponent2::UpdateRig(rigged, dt);
        undo();
        return rigged->springValue;
    };
    EXPECT_EQ(liftWith([&] { owner_.body.liftFlag = 0; }, [&] { owner_.body.liftFlag = 1; }), 0.0f);
    EXPECT_EQ(liftWith([&] { owner_.handTargets.blocks[1].valid = 0; },
                       [&] { owner_.handTargets.blocks[1].valid = 1; }),
              0.0f);
    EXPECT_EQ(liftWith([&] { owner_.handTargets.mode = 0; }, [&] { owner_.handTargets.mode = 1; }), 0.0f);
    EXPECT_EQ(liftWith([&] { object_.subKind = 1; }, [&] { object_.subKind = 3; }), 0.0f);
    EXPECT_EQ(liftWith([&] { rigged->cachedCategory = 7; }, [&] { rigged->cachedCategory = 0; }), 0.0f);
    EXPECT_GT(liftWith([] {}, [] {}), 0.0f);

    // Nothing weighs: the spring is let go at once.
    linked.nameHash = 0x1234;
    CharacterComponent2::UpdateRig(rigged, dt);
    EXPECT_EQ(rigged->springValue, 0.0f);
    EXPECT_EQ(rigged->springVelocity, 0.0f);
    EXPECT_EQ(rigged->rig->solves, 2);
    animation_->graphB.layers[0] = nullptr;
    animation_->graphB.layerCount = 0;
    CharacterPose::Destroy(pose, &owner_);
    delete rigged;
}

}  // namespace
