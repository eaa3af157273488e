#include <gtest/gtest.h>

#include <memory>

#include "character/class/character.h"
#include "components/character_component19.h"
#include "engine/animation/animation.h"
#include "engine/interaction/use_data.h"
#include "engine/world/entity_state.h"

namespace {

struct ComponentDeleter {
    void operator()(CharacterComponent19* component) const { delete component; }
};

// A character with its use point component and an object with use data to use.
class UsePointComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        owner_.clock = &clock_;
        component_.reset(CharacterComponent19::Create(&owner_));
        ASSERT_NE(component_, nullptr);
        object_.transform.position = Vec4{4, 0, 2, 1};
        Entity::SetUseData(&object_, &use_);
    }
    void TearDown() override {
        Entity::ForgetState(&object_);
        Entity::ForgetState(&owner_);
    }
    UseRequest RequestFor(const WorldEntity& target, int32_t mode = UseRequest::kApproachFromSide) const {
        UseRequest request;
        UseRequest::Init(&request);
        request.target = target.GetHandle();
        request.mode = mode;
        return request;
    }

    EntityClock clock_{0, Units(100), 0};
    Character owner_;
    WorldEntity object_;
    UseData use_;
    std::unique_ptr<CharacterComponent19, ComponentDeleter> component_;
};

TEST_F(UsePointComponentTest, AttachMakesTheControllerAndAnUnstartedRelay) {
    EXPECT_NE(component_->GetController(), nullptr);
    ASSERT_NE(component_->GetRelay(), nullptr);
    EXPECT_EQ(component_->GetRelayTime(), kNeverTime);
    EXPECT_EQ(component_->GetRelay()->request.time, -1.0f);
    EXPECT_EQ(component_->side, 2);
    EXPECT_FALSE(component_->IsActive());
    EXPECT_EQ(component_->GetUseCode(), 0);
}

// A use starts only on a live object with use data; the same phase again changes nothing; a
// stop word ends the use; a leave request stops it.
TEST_F(UsePointComponentTest, ARequestStartsAUseOnlyOnAnObjectWithUseData) {
    WorldEntity plain;
    component_->Request(RequestFor(plain));
    EXPECT_FALSE(component_->IsActive()) << "no use data: nothing changes";

    component_->Request(RequestFor(object_));
    ASSERT_TRUE(component_->IsActive());
    EXPECT_TRUE(component_->IsApproaching());
    EXPECT_FALSE(component_->IsApproachOver());
    EXPECT_EQ(component_->placementValid, 1);
    EXPECT_EQ(component_->placement.position.x, 4.0f) << "placed at the object";
    EntityHandle target;
    EXPECT_EQ(*component_->GetTarget(&target), object_.GetHandle());

    component_->GetController()->state = TargetFollowController::kUsing;
    EXPECT_EQ(component_->GetUseCode(), 2);
    EXPECT_TRUE(component_->IsApproachOver());
    component_->Request(RequestFor(object_, TargetFollowController::kUsing));
    EXPECT_TRUE(component_->IsUsing()) << "the phase asked for already runs";

    UseRequest stop = RequestFor(object_);
    stop.stopWord = 1;
    component_->Request(stop);
    EXPECT_FALSE(component_->IsActive());
    EXPECT_EQ(component_->placementValid, 0);

    UseRequest leave = RequestFor(object_);
    leave.kind = UseRequest::kLeave;
    component_->Request(leave);
    EXPECT_FALSE(component_->IsActive());
}

// The relay starts the request other code filled and keeps the time it started it.
TEST_F(UsePointComponentTest, TheRelayStartsItsRequestAndKeepsTheTime) {
    component_->SetRelayRequest(RequestFor(object_));
    component_->RelayRequest();
    EXPECT_EQ(component_->GetRelayTime(), Units(100));
    EXPECT_TRUE(component_->IsActive());
    EXPECT_EQ(component_->GetRelay()->request.time, 0.0f);
    EXPECT_FALSE(component_->HoldsRequest()) << "the object is not the owner's linked entity";
    owner_.linkedEntity = object_.GetHandle();
    EXPECT_TRUE(component_->HoldsRequest());
}

// Engaging plays the turn player's engage signal; it pauses outside a use phase only, resumes
// and ends when the action has played out.
TEST_F(UsePointComponentTest, EngagingPausesResumesAndEnds) {
    EXPECT_FALSE(component_->StartEngage()) << "nothing plays without an animation component";
    AnimationComponent* animation = Entity::CreateAnimationComponent(&owner_);
    ASSERT_NE(animation, nullptr);
    animation->graph.blocked = 1;
    component_->Request(RequestFor(object_));
    ASSERT_TRUE(component_->StartEngage());
    EXPECT_TRUE(component_->IsEngaging());
    EXPECT_EQ(component_->GetController()->GetParameterBlock()->keyA, CharacterComponent19::kEngageKeyA);

    component_->GetController()->state = TargetFollowController::kPlacing;
    EXPECT_FALSE(component_->StopEngage()) << "not while the owner is being placed";
    EXPECT_TRUE(component_->IsEngaging());
    component_->GetController()->state = TargetFollowController::kApproaching;
    EXPECT_TRUE(component_->StopEngage());
    EXPECT_FALSE(component_->IsEngaging());
    EXPECT_TRUE(component_->StartEngage());
    EXPECT_TRUE(component_->IsEngaging());

    component_->Update();
    EXPECT_FALSE(component_->IsEngageOver());
    animation->graph.blocked = 0;
    component_->Update();
    EXPECT_TRUE(component_->IsEngageOver());
    EXPECT_FALSE(component_->IsEngaging());
}

// The object's points placed at its locators, in the object's frame (turned half round, so
// its local +x lies at world -x).
class UsePointChoiceTest : public UsePointComponentTest {
protected:
    void SetUp() override {
        UsePointComponentTest::SetUp();
        Transform::InitIdentity(&owner_.transform);
        Transform::InitIdentity(&object_.transform);
        object_.transform.position = Vec4{10, 0, 0, 1};
        object_.transform.rotation = Quat{0, 1, 0, 0};
        use_.points = points_;
        use_.pointCount = 3;
        use_.locators = locators_;
        use_.locatorCount = 2;
    }
    void TearDown() override {
        for (EntityHandle& claimant : use_.claimants) claimant.Clear();
        UsePointComponentTest::TearDown();
    }
    UsePointEntry points_[3] = {
        {0, 0x10, 0, nullptr, 0, 1, 7}, {0, 0x20, 0, nullptr, 0, 1, 8}, {0, 0x99, 0, nullptr, 0, 1, 9}};
    UseLocator locators_[2] = {{0x10, Vec4{-2, 0, 0, 1}}, {0x20, Vec4{3, 0, 0, 1}}};
};

// Every placed point faces the owner alike, so the first free one in the list wins; a point
// whose locator the object lacks is never placed; the choice claims the point.
TEST_F(UsePointChoiceTest, TheFirstFreePointFacingTheOwnerIsChosenAndClaimed) {
    UsePointRecord record;
    UsePointClaim claim;
    CharacterComponent19::ChooseUsePoint(component_.get(), &record, &object_, &claim);
    ASSERT_EQ(record.index, 0);
    EXPECT_EQ(record.valid, 1);
    EXPECT_FLOAT_EQ(record.placement.position.x, 12.0f) << "the locator turned with the object";
    EXPECT_EQ(record.value, 7);
    EXPECT_EQ(claim.index, 0);
    EXPECT_EQ(use_.claimants[0].Resolve(), &owner_);

    // Another user holds point 0: the next free one.
    Character other;
    UsePointClaim otherClaim;
    ASSERT_FALSE(UsePointClaim::TryClaim(&otherClaim, &other, &object_, 0)) << "held by the owner";
    UsePointClaim::TryClaim(&claim, &owner_, &object_, -1);
    ASSERT_TRUE(UsePointClaim::TryClaim(&otherClaim, &other, &object_, 0));
    CharacterComponent19::ChooseUsePoint(component_.get(), &record, &object_, nullptr);
    EXPECT_EQ(record.index, 1);
    EXPECT_EQ(use_.claimants[1].Resolve(), nullptr) << "without a claim record the claim is let go";

    Vec4 nearest{};
    EXPECT_EQ(CharacterComponent19::FindNearestUsePoint(&object_, &owner_, &nearest), 1)
        << "point 0 is held by another";
    EXPECT_FLOAT_EQ(nearest.x, 7.0f);
    UsePointClaim::TryClaim(&otherClaim, &other, &object_, -1);
    EXPECT_EQ(CharacterComponent19::FindNearestUsePoint(&object_, &owner_, &nearest), 1)
        << "7 is nearer than 12";

    use_.pointCount = 0;
    CharacterComponent19::ChooseUsePoint(component_.get(), &record, &object_, &claim);
    EXPECT_EQ(record.index, -1) << "no points, no choice";
}

// Boarding takes the chosen point, the object and the side, and starts the boarding action;
// without a point nothing starts.
TEST_F(UsePointChoiceTest, BoardingStartsAtTheChosenPoint) {
    AnimationComponent* animation = Entity::CreateAnimationComponent(&owner_);
    ASSERT_NE(animation, nullptr);
    animation->graph.blocked = 1;
    use_.pointCount = 0;
    component_->StartBoarding(object_.GetHandle());
    EXPECT_FALSE(component_->IsBoarding());

    use_.pointCount = 3;
    component_->StartBoarding(object_.GetHandle());
    EXPECT_TRUE(component_->IsBoarding());
    EXPECT_EQ(component_->usePoint.index, 0);
    EXPECT_EQ(component_->claim.index, 0);
    EXPECT_EQ(component_->useTarget, object_.GetHandle());
    EXPECT_EQ(component_->side, 2) << "no controller target to tell the side by";
    const UseParameterBlock* block = component_->GetController()->GetParameterBlock();
    EXPECT_EQ(block->sideKey, CharacterComponent19::kSideKeys[2]);
    EXPECT_NE(block->sideKeys[0], block->sideKeys[1]);

    component_.reset();
    EXPECT_EQ(use_.claimants[0].Resolve(), nullptr) << "the claim goes with the component";
}

// The side of the controller's target another object lies on: straight ahead counts as side
// 1, behind as neither.
TEST_F(UsePointComponentTest, TheSideFollowsTheYawFromTheControllersTarget) {
    WorldEntity other;
    UseData otherUse;
    Entity::SetUseData(&other, &otherUse);
    EXPECT_EQ(component_->ClassifySide(&other), 2) << "no controller target";
    component_->Request(RequestFor(object_));
    struct Case {
        Vec4 offset;
        int32_t side;
    };
    const Case cases[] = {
        {{0, 0, 5, 0}, 1}, {{5, 0, 1, 0}, 0}, {{-5, 0, 1, 0}, 1}, {{0, 0, -5, 0}, 2}, {{1, 0, -5, 0}, 2},
    };
    for (const Case& k : cases) {
        other.transform.position = object_.transform.position + k.offset;
        EXPECT_EQ(component_->ClassifySide(&other), k.side) << k.offset.x << " " << k.offset.z;
    }
    WorldEntity plain;
    EXPECT_EQ(component_->ClassifySide(&plain), 2) << "no use data";
    Entity::ForgetState(&other);
}

TEST_F(UsePointComponentTest, AnObjectTakesTheOwnerOnlyWithoutOtherOccupants) {
    Character other;
    EXPECT_TRUE(component_->AcceptsCarrier(object_.GetHandle()));
    use_.occupants[0] = owner_.GetHandle();
    use_.occupantCount = 1;
    EXPECT_TRUE(component_->AcceptsCarrier(object_.GetHandle())) << "the owner itself";
    use_.occupants[1] = other.GetHandle();
    use_.occupantCount = 2;
    EXPECT_FALSE(component_->AcceptsCarrier(object_.GetHandle()));
    WorldEntity plain;
    EXPECT_FALSE(component_->AcceptsCarrier(plain.GetHandle())) << "no use data";
}

// A use whose object is gone ends with the next update; leaving at once ends it too.
TEST_F(UsePointComponentTest, AUseEndsWhenItsObjectGoesOrItIsLeft) {
    {
        WorldEntity gone;
        Entity::SetUseData(&gone, &use_);
        component_->Request(RequestFor(gone));
        ASSERT_TRUE(component_->IsActive());
        Entity::ForgetState(&gone);
    }
    component_->Update();
    EXPECT_FALSE(component_->IsActive());
    EXPECT_EQ(component_->placementValid, 0);

    component_->Request(RequestFor(object_));
    component_->LeaveUse(CharacterComponent19::kLeaveAtOnce);
    EXPECT_FALSE(component_->IsActive());
}

}  // namespace
