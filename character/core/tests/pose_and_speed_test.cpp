#include <gtest/gtest.h>

#include "behaviour/behaviour_module.h"
#include "character/class/character.h"
#include "character/class/character_type_ref.h"
#include "character/class/pose_values.h"
#include "engine/animation/animation.h"
#include "engine/animation/rate_source.h"
#include "engine/world/area_service.h"
#include "engine/world/entity_state.h"
#include "knowledge/actor_coordinator.h"
#include "options/tier_record1.h"

namespace {

constexpr uint64_t kCrowdRole = 0x3452d12a5fdb629e;

class RateCharacter : public Character {
public:
    bool IsInOverrideState() const override { return overriding; }
    RateTarget* GetRateTarget() const override { return target; }
    bool overriding = false;
    RateTarget* target = nullptr;
};

TEST(CharacterPose, ThePlayRateMultipliesTheFactorsTheSourceAndTheTier) {
    RateCharacter c;
    Character::UpdatePlayRate(&c);  // no pose record: nothing to do
    AnimPlayback* pose = &Entity::CreateAnimationComponent(&c)->playback;
    pose->rateFactors[0] = 0.5f;
    pose->rateFactors[3] = 3.0f;
    RateSource source;
    source.rate = 2.0f;
    SetRateSource(&c, &source);
    RateTarget target;
    c.target = &target;
    Character::UpdatePlayRate(&c);
    EXPECT_FLOAT_EQ(pose->rate, 3.0f);
    EXPECT_FLOAT_EQ(target.rate, 3.0f);

    CharacterTypeRecord type;
    type.tierRateFlag = true;
    c.typeRef.typeRecord = &type;
    TierRecord1 tier{};
    tier.rate = 0.5f;
    SetTierRecord1(0, &tier);
    Character::UpdatePlayRate(&c);
    EXPECT_FLOAT_EQ(pose->rate, 3.0f * GetTierRecord1()->rate);
    SetTierRecord1(0, nullptr);
    SetRateSource(&c, nullptr);
    Character::UpdatePlayRate(&c);
    EXPECT_FLOAT_EQ(pose->rate, 1.5f) << "without a source the engine's rate is 1";

    float scalar = 0.0f;
    SetEntityPoseScalar(&c, 0.25f);
    c.overriding = true;
    Character::UpdatePlayRate(&c);
    ASSERT_TRUE(GetEntityPoseScalar(&c, &scalar));
    EXPECT_EQ(scalar, 1.0f) << "the override state resets the pose scalar";

    EXPECT_EQ(Character::SetPoseWeightOne(&c), pose);
    EXPECT_EQ(pose->weight, 1.0f);
    RateCharacter bare;
    EXPECT_EQ(Character::SetPoseWeightOne(&bare), nullptr);
    c.typeRef.typeRecord = nullptr;
}

TEST(CharacterPose, TheCrowdScalarSharesItsStepOverTheCrowd) {
    Character c;
    Character holders[3];
    Entity::CreateAnimationComponent(&c);
    ActorCoordinator coordinator;
    ActorCoordinator::SetRoleLimit(&coordinator, kCrowdRole, 8);
    for (Character& holder : holders)
        ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator, &holder, kCrowdRole, 0));
    c.coordinatorIndex = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
    // Three holders count no more than the divisor: 1 - 2 x 0.25 / 2.
    float scalar = 0.0f;
    Character::crowdPoseCount = 3;
    Character::UpdateCrowdPoseScalar(&c);
    ASSERT_TRUE(GetEntityPoseScalar(&c, &scalar));
    EXPECT_FLOAT_EQ(scalar, 0.75f);
    // One holder: divided by 1 below three, by 2 from three on.
    ActorCoordinator::DropRole(&coordinator, &holders[1], kCrowdRole);
    ActorCoordinator::DropRole(&coordinator, &holders[2], kCrowdRole);
    const struct {
        int32_t count;
        float scalar;
    } single[] = {{0, 0.75f}, {3, 0.875f}, {5, 0.875f}};
    for (const auto& test : single) {
        Character::crowdPoseCount = test.count;
        Character::UpdateCrowdPoseScalar(&c);
        GetEntityPoseScalar(&c, &scalar);
        EXPECT_FLOAT_EQ(scalar, test.scalar) << test.count;
    }
    Character::crowdPoseCount = 3;
    c.coordinatorIndex = -1;
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    Character::UpdateCrowdPoseScalar(&c);
    GetEntityPoseScalar(&c, &scalar);
    EXPECT_FLOAT_EQ(scalar, 1.0f) << "without a coordinator nobody crowds";
}

class SpeedModule : public BehaviourModule {
public:
    float GetMultiplier(Character*, int32_t kind, float value) override { return kind == 1 ? value : 1.0f; }
};

TEST(CharacterSpeed, TheMoveSpeedTakesTheTypesCapTheModuleAndTheArea) {
    Character c;
    CharacterTypeRecord type;
    type.baseSpeed = 4.0f;
    type.speedCaps[0] = 0.5f;
    type.speedCaps[1] = 0.25f;
    c.typeRef.typeRecord = &type;
    Character::SetSpeedScale(&c, 2.0f);
    const struct {
        uint32_t type;
        float speed;
    } cases[] = {{0, 8.0f}, {1, 4.0f}, {2, 2.0f}, {3, 0.0f}, {7, 0.0f}};
    for (const auto& test : cases)
        EXPECT_FLOAT_EQ(Character::GetMoveSpeed(&c, test.type, nullptr, 0.0f), test.speed) << test.type;

    SpeedModule module;
    c.activeModule = &module;
    EXPECT_FLOAT_EQ(Character::GetMoveSpeed(&c, 1, nullptr, 0.5f), 2.0f) << "the module's factor";
    c.activeModule = nullptr;

    AreaService* areas = GetAreaService();
    AreaService::Reset(areas);
    ASSERT_TRUE(AreaService::AddBlockedArea(areas, Vec4{}, 5.0f));
    AreaService::SetSpeedFactor(areas, 0, 0.4f);
    EXPECT_FLOAT_EQ(Character::GetSpeedCap(&c, 0), 0.4f);
    EXPECT_FLOAT_EQ(Character::GetSpeedCap(&c, 2), 0.25f) << "the smaller of cap and area";
    EXPECT_FLOAT_EQ(Character::GetMoveSpeed(&c, 0, nullptr, 0.0f), 4.0f * 2.0f * 0.4f);
    AreaService::Reset(areas);
    c.typeRef.typeRecord = nullptr;
}

}  // namespace
