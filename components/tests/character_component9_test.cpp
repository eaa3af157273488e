#include <gtest/gtest.h>

#include <memory>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "components/character_component9.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/interaction/action_report.h"
#include "engine/interaction/operated_entity.h"
#include "engine/interaction/use_data.h"
#include "engine/world/entity_state.h"

namespace {

using C9 = CharacterComponent9;

// A character with its operation component and an animation component, an object of use
// mode 3 and the entity it operates.
class ObjectOperationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Entity::SetAnimationComponent(&owner_, &animation_);
        component_.reset(C9::Create(&owner_));
        ASSERT_NE(component_, nullptr);
        object_.transform.position = Vec4{3, 0, 0, 1};
        object_.transform.rotation = Quat{0, 0.7071068f, 0, 0.7071068f};  // a quarter turn: +z to +x
        use_.useMode = UseData::kOperatedMode;
        use_.operatedEntity = operated_.GetHandle();
        Entity::SetUseData(&object_, &use_);
        OperatedEntity::File(&operated_, &record_);
    }
    void TearDown() override {
        component_.reset();
        OperatedEntity::File(&operated_, nullptr);
        Entity::ForgetState(&object_);
        Entity::ForgetState(&operated_);
        Entity::SetAnimationComponent(&owner_, nullptr);
        Entity::ForgetState(&owner_);
    }
    void OperatingNode(uint64_t key) {
        node_.nameHash = key;
        animation_.graphBPresent = 1;
        animation_.graphB.activeState = &node_;
    }

    Character owner_;
    AnimationComponent animation_{};
    WorldEntity object_;
    WorldEntity operated_;
    UseData use_;
    OperatedEntity record_;
    AnimState node_{};
    std::unique_ptr<C9> component_;
};

// Only use mode 3 is operated: the operating action plays at the object with the transition
// blend when the request has none, the owner becomes the entity's user, and the aim starts
// along the object's forward axis.
TEST_F(ObjectOperationTest, BeginningAnOperationLinksTheOwnerAndPlaysTheDefaultAction) {
    use_.useMode = 2;
    Transform stand;
    EXPECT_FALSE(component_->BeginOperation(&object_, &stand));
    OperationDescription description;
    EXPECT_FALSE(component_->DescribeUse(&object_, &description));
    EXPECT_EQ(animation_.graph.requestId, 0u) << "nothing played";

    use_.useMode = UseData::kOperatedMode;
    ASSERT_TRUE(component_->BeginOperation(&object_, &stand));
    EXPECT_EQ(animation_.graph.requestedState, C9::kDefaultOperatingAction);
    EXPECT_FLOAT_EQ(animation_.graph.requestBlend[0], C9::kTransitionBlendTime);
    EXPECT_EQ(animation_.graph.requestMode, 4);
    EXPECT_FLOAT_EQ(animation_.graph.requestTarget.position.x, 3.0f);
    EXPECT_EQ(record_.user.Resolve(), &owner_);
    EXPECT_EQ(record_.activations, 1u);
    EXPECT_EQ(component_->active, 1);
    EXPECT_NEAR(component_->aimVector.x, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(component_->aimValues[0], 1.0f);
    EXPECT_FLOAT_EQ(component_->aimValues[1], 0.5f);
    EXPECT_FLOAT_EQ(stand.position.x, 3.0f) << "no operating clip: the object's own place";
    EXPECT_FALSE(component_->DescribeUse(&object_, &description)) << "no operating clip to describe";

    // A request's own action and blend.
    TargetParamsPair request;
    TargetParamsPair::Init(&request);
    request.resourceKey = 0x77;
    request.floatValue = 0.1f;
    component_->Start(&object_, request);
    EXPECT_EQ(animation_.graph.requestedState, 0x77u);
    EXPECT_FLOAT_EQ(animation_.graph.requestBlend[0], 0.1f);
}

// With the operating clip the owner stands where the clip's root ends, and the description
// says so, turned relative to the object.
TEST_F(ObjectOperationTest, TheOperatingClipPlacesTheOwner) {
    AnimClip clip;
    clip.key = C9::kOperatingClip;
    clip.trackCount = 1;
    clip.tracks[0].name = 0x5fed8d7a1d8cf89;
    clip.tracks[0].displacement = Vec4{0, 0, -2, 0};
    AnimClips::File(&clip);
    Transform stand;
    ASSERT_TRUE(component_->BeginOperation(&object_, &stand));
    EXPECT_NEAR(stand.position.x, 1.0f, 1e-5f) << "two back along the object's forward axis";
    OperationDescription description;
    ASSERT_TRUE(component_->DescribeUse(&object_, &description));
    EXPECT_EQ(description.key, C9::kDescribedKey);
    EXPECT_NEAR(description.approach.position.x, 1.0f, 1e-5f) << "the owner stands at the clip's end";
    EXPECT_NEAR(description.rotation.w, 1.0f, 1e-5f) << "the clip turns nothing";
    AnimClips::Remove(clip.key);
}

// Each frame the entity gets the aim and the owner's aim follows the entity, only in an
// operating node; once the object is gone only the players update.
TEST_F(ObjectOperationTest, TheUpdateFeedsTheEntityOnlyWhileOperating) {
    ASSERT_TRUE(component_->BeginOperation(&object_, nullptr));
    component_->Update();
    EXPECT_EQ(record_.aims, 0u) << "not in an operating node";
    OperatingNode(0x42083f4440562be9);
    operated_.transform.rotation = Quat{0, 1, 0, 0};  // faces -z
    component_->Update();
    EXPECT_EQ(record_.aims, 1u);
    EXPECT_NEAR(record_.aimVector.x, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(record_.aimValues[1], 0.5f);
    EXPECT_NEAR(component_->followState.aim.z, -1.0f, 1e-5f) << "the first step takes the entity's aim";

    const uint32_t updates = component_->playerA.updates;
    Entity::ForgetState(&object_);
    component_->object = WorldEntity().GetHandle();
    component_->Update();
    EXPECT_EQ(record_.aims, 1u);
    EXPECT_EQ(component_->playerA.updates, updates + 1);
}

TEST_F(ObjectOperationTest, ExactlySixNodesAreOperatingNodes) {
    for (uint64_t key : C9::kOperatingNodes) {
        OperatingNode(key);
        EXPECT_TRUE(component_->IsInOperatingNode()) << std::hex << key;
    }
    for (uint64_t key : {0x0ull, 0x9e9b04c54923ae13ull, 0x415edb1693f41c3full}) {
        OperatingNode(key);
        EXPECT_FALSE(component_->IsInOperatingNode()) << std::hex << key;
    }
    animation_.graphBPresent = 0;
    OperatingNode(C9::kOperatingNodes[0]);
    animation_.graphBPresent = 0;
    EXPECT_FALSE(component_->IsInOperatingNode()) << "no second graph";
}

// Stopping unlinks the owner; the stop action plays and is reported when the graph takes it,
// else the engine ends the operation.
TEST_F(ObjectOperationTest, StoppingUnlinksAndReportsTheStopAction) {
    ASSERT_TRUE(component_->BeginOperation(&object_, nullptr));
    animation_.graph.blocked = 1;
    const uint32_t ended = Entity::GetEndedOperations(&owner_);
    component_->Stop();
    EXPECT_EQ(component_->active, 0);
    EXPECT_EQ(record_.user.Resolve(), nullptr);
    EXPECT_EQ(Entity::GetEndedOperations(&owner_), ended + 1);
    ActionReport report;
    EXPECT_FALSE(Entity::GetLastActionRecord(&owner_, &report));

    animation_.graph.blocked = 0;
    component_->Stop();
    EXPECT_EQ(component_->playerB.action, C9::kStopSignal);
    ASSERT_TRUE(Entity::GetLastActionRecord(&owner_, &report));
    EXPECT_EQ(report.playerId, component_->playerB.id);
    EXPECT_EQ(report.action, 0u);
    EXPECT_FLOAT_EQ(report.values[3], 1.0f);
    EXPECT_EQ(Entity::GetEndedOperations(&owner_), ended + 1);
}

// The aim turns by the fixed angles from the graph's root; release plays only in its state;
// the grip parameter is set at once and its transition started.
TEST_F(ObjectOperationTest, TurnsReleaseAndGrip) {
    animation_.graph.blocked = 1;
    component_->TurnA();
    EXPECT_EQ(component_->playerA.action, C9::kTurnSignalA);
    EXPECT_NEAR(component_->aimTransform.rotation.y, std::sin(C9::kTurnAngleA / 2), 1e-5f);
    EXPECT_TRUE(component_->playerA.hasTarget);
    component_->TurnB();
    EXPECT_NEAR(component_->aimTransform.rotation.y, std::sin(C9::kTurnAngleB / 2), 1e-5f)
        << "from the root again";

    EXPECT_FALSE(component_->Release());
    AnimState release{};
    release.nameHash = C9::kReleaseState;
    animation_.graph.activeState = &release;
    EXPECT_TRUE(component_->Release());
    EXPECT_EQ(component_->playerA.action, C9::kReleaseState);
    EXPECT_TRUE(component_->IsPlaying());
    component_->active = 1;
    component_->StopPlayers();
    EXPECT_FALSE(component_->IsPlaying());
    EXPECT_EQ(component_->active, 0);

    EXPECT_FALSE(component_->SetGripParameter()) << "no parameter";
    AnimParameter* grip = AnimationComponent::AddParameter(&animation_, C9::kGripParameter);
    ASSERT_NE(grip, nullptr);
    EXPECT_TRUE(component_->SetGripParameter());
    EXPECT_FLOAT_EQ(grip->current, 1.0f);
    EXPECT_EQ(grip->transition.name, C9::kGripTransition);
}

// Aiming at an entity ends on the graph's root with the stop signal, after the aim along the
// entity's forward axis; a character's table finds the component in slot 9.
TEST_F(ObjectOperationTest, AimingEndsOnTheGraphsRootAndTheTableFindsTheComponent) {
    animation_.graph.blocked = 1;
    component_->AimAt(nullptr);
    EXPECT_EQ(component_->playerA.action, 0u) << "no entity, no aim";
    AnimGraph::SetRootTransform(&animation_.graph, Transform{Vec4{0, 1, 0, 1}, Quat{}});
    component_->AimAt(&object_);
    EXPECT_EQ(component_->playerA.action, C9::kStopSignal);
    EXPECT_FLOAT_EQ(component_->playerA.target.position.y, 1.0f);

    owner_.componentTable = CharacterComponentTable::Create();
    ComponentTable::Set(owner_.componentTable, 9, component_.release());
    EXPECT_NE(C9::Of(&owner_), nullptr);
    delete owner_.componentTable;
    owner_.componentTable = nullptr;
}

}  // namespace
