/*
 * Drives an aiming entity through spawning, messages and updates, and checks the angles, clips and
 * weights that come out. The fixture fixes the frame time, spawns the prop at the origin and files
 * the target's aim point in a parameter set that the tests can rewrite between updates. Entities
 * made through the fixture are destroyed in TearDown, while skeletons and components are locals of
 * a test and have to be detached before it ends.
 */
#include "entities/types/aiming_entity.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/actors/parameter_set.h"
#include "engine/animation/anim_source.h"
#include "engine/animation/animation.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"

namespace {

constexpr uint64_t kTargetName = 0x7a7;
constexpr uint64_t kTargetPoint = 0x9017;

class AimingTest : public testing::Test {
protected:
    void SetUp() override {
        ResetWorldState();
        ResetAimingCounts();
        // The frame time is global, so it is saved here and put back in TearDown; otherwise later
        // tests would run with this step.
        savedStep_ = GetFrameDeltaTime();
        SetFrameDeltaTime(0.1f);
    }
    void TearDown() override {
        for (WorldEntity* entity : made_) {
            // The sets belong to the fixture or to a test body, so they are detached before the
            // entity is destroyed.
            Entity::SetPointParameterSet(entity, nullptr);
            Entity::Destroy(entity);
        }
        SetFrameDeltaTime(savedStep_);
        ResetWorldState();
    }
    AimingEntity* Spawn(SpawnParameterSet values = {}) {
        // The two target keys are written over whatever the caller passed, so each prop starts out
        // aiming at the fixture's target.
        SpawnParameterSet::Set(&values, AimingEntity::kTargetNameKey, TypedValue::MakeKey(kTargetName));
        SpawnParameterSet::Set(&values, AimingEntity::kTargetPointKey, TypedValue::MakeKey(kTargetPoint));
        SpawnParams params;
        SpawnParams::ConstructAt(&params, AimingEntity::kTypeHash, nullptr,
                                 Transform{Vec4{0, 0, 0, 1}, Quat{}});
        SpawnParams::Init(&params);
        // Assigning `values` replaces the whole parameter set, including the transform pointer
        // that Init left there, so the pointer is kept and put back.
        Transform* at = params.parameters.spawnTransform;
        params.parameters = values;
        params.parameters.spawnTransform = at;
        params.parameters.animationComponent = 1;
        auto* prop = AimingEntity::Cast(SpawnEntity(&params));
        if (prop != nullptr) made_.push_back(prop);
        return prop;
    }
    // The target, named kTargetName, with its aim point filed at `point`.
    WorldEntity* SpawnTarget(const Vec4& at, const Vec4& point) {
        SpawnParams params;
        SpawnParams::ConstructAt(&params, kPropEntityType, nullptr, Transform{at, Quat{}});
        SpawnParams::Init(&params);
        params.parameters.name = kTargetName;
        params.parameters.scriptId = 900;
        WorldEntity* made = SpawnEntity(&params);
        made_.push_back(made);
        ParameterSet::Set(&points_, kTargetPoint, point, Vec4{});
        // The entity is given the address of points_, so a later Set on points_ moves the aim
        // point without another call here.
        Entity::SetPointParameterSet(made, &points_);
        return made;
    }
    // The arguments are copied without a check against the size of the message's array; the tests
    // here pass two at most.
    static void Send(AimingEntity* prop, uint64_t id, std::vector<TypedValue> arguments = {}) {
        NamedMessage message;
        message.id = id;
        message.argCount = static_cast<int16_t>(arguments.size());
        for (size_t i = 0; i < arguments.size(); ++i) message.args[i] = arguments[i];
        prop->HandleMessage(&message);
    }
    static const AnimParameter* Parameter(AimingEntity* prop, uint64_t name) {
        return AnimationComponent::FindParameter(Entity::GetAnimationComponent(prop), name);
    }

    float savedStep_ = 0.0f;
    ParameterSet points_;
    std::vector<WorldEntity*> made_;
};

// A yaw range of 0.2 comes out as 1, while a pitch range of 30 is kept as given.
TEST_F(AimingTest, SpawnReadsItsParametersFirstAndRaisesSmallAngleRanges) {
    SpawnParameterSet values{};
    SpawnParameterSet::Set(&values, AimingEntity::kYawRangeKey, TypedValue::MakeFloat(0.2f));
    SpawnParameterSet::Set(&values, AimingEntity::kPitchRangeKey, TypedValue::MakeFloat(30.0f));
    SpawnParameterSet::Set(&values, AimingEntity::kClipKey, TypedValue::MakeKey(0xc1));
    AimingEntity* prop = Spawn(values);
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->yawRange, 1.0f);
    EXPECT_EQ(prop->pitchRange, 30.0f);
    EXPECT_EQ(prop->weightClip, 0xc1u) << "one key gives the weight and yaw clips";
    EXPECT_EQ(prop->yawClip, 0xc1u);
    EXPECT_EQ(prop->pitchClip, AimingEntity::kDefaultPitchClip);
    EXPECT_EQ(prop->range, AimingEntity::kDefaultRange);
    EXPECT_EQ(prop->enabled, 1);
    for (const uint64_t name :
         {AimingEntity::kWeightParameter, AimingEntity::kYawParameter, AimingEntity::kPitchParameter})
        EXPECT_NE(Parameter(prop, name), nullptr);
    EXPECT_EQ(Parameter(prop, AimingEntity::kYawParameter)->kind, 2);

    // A refused initialise still finds the parameters read.
    auto* refused = static_cast<AimingEntity*>(TypeRegistry::Create(AimingEntity::kTypeHash));
    SpawnParameterSet::Set(&values, kSpawnRefusedKey, TypedValue::MakeInt(4));
    SpawnResult result;
    // The refusal code 4 comes back, yet yawClip is already 0xc1: the parameters have to be read
    // before a refusal ends the initialise.
    refused->SpawnInit(&result, &values);
    EXPECT_EQ(result.code, 4);
    EXPECT_EQ(refused->yawClip, 0xc1u);
    EXPECT_EQ(refused->enabled, 1);
    // This prop was created through the registry and is not in made_, so the test runs the
    // destructor and frees the memory itself.
    refused->~AimingEntity();
    MemFreeAligned(refused, sizeof(AimingEntity), 32);
}

TEST_F(AimingTest, RetargetChangesTheNameAndWithASecondArgumentThePoint) {
    AimingEntity* prop = Spawn();
    ASSERT_NE(prop, nullptr);
    // Without arguments the message changes nothing. One argument replaces the name and keeps the
    // point, two replace both.
    Send(prop, AimingEntity::kRetarget);
    EXPECT_EQ(prop->targetName, kTargetName);
    Send(prop, AimingEntity::kRetarget, {TypedValue::MakeKey(0x11)});
    EXPECT_EQ(prop->targetName, 0x11u);
    EXPECT_EQ(prop->targetPointName, kTargetPoint);
    Send(prop, AimingEntity::kRetarget, {TypedValue::MakeKey(0x12), TypedValue::MakeKey(0x13)});
    EXPECT_EQ(prop->targetName, 0x12u);
    EXPECT_EQ(prop->targetPointName, 0x13u);
    Send(prop, AimingEntity::kDisable);
    EXPECT_EQ(prop->enabled, 0);
    Send(prop, AimingEntity::kEnable);
    EXPECT_EQ(prop->enabled, 1);
}

TEST_F(AimingTest, TheAnglesRunFromTheOwnPointToTheTargetsPoint) {
    struct Case {
        Vec4 point;
        float yaw;
        float pitch;
    };
    // Yaw is negative toward +x and positive toward -x, and a point above gives a negative pitch:
    // 5 up and 5 ahead is -45.
    const Case cases[] = {
        {{0.0f, 0.0f, 5.0f, 1.0f}, 0.0f, 0.0f},    // straight ahead
        {{5.0f, 0.0f, 0.0f, 1.0f}, -90.0f, 0.0f},  // on its side axis
        {{-5.0f, 0.0f, 0.0f, 1.0f}, 90.0f, 0.0f}, {{0.0f, 5.0f, 5.0f, 1.0f}, 0.0f, -45.0f},  // up and ahead
        {{0.0f, 5.0f, 0.0f, 1.0f}, 0.0f, 0.0f},  // straight up: no level part, no angles
    };
    AimingEntity* prop = Spawn();
    // The target stands at (3, 0, 3), yet the expected angles fit the filed point alone, so an aim
    // at the target's own position would fail here.
    WorldEntity* target = SpawnTarget(Vec4{3.0f, 0.0f, 3.0f, 1.0f}, Vec4{});
    ASSERT_NE(prop, nullptr);
    for (const Case& c : cases) {
        ParameterSet::Set(&points_, kTargetPoint, c.point, Vec4{});
        prop->Update();
        EXPECT_NEAR(prop->yaw, c.yaw, 1.0e-3f) << c.point.x << " " << c.point.y << " " << c.point.z;
        EXPECT_NEAR(prop->pitch, c.pitch, 1.0e-3f);
    }
    // A point the target lacks is the prop's own place: no distance, both angles 0.
    ParameterSet::Set(&points_, kTargetPoint, Vec4{5.0f, 0.0f, 0.0f, 1.0f}, Vec4{});
    // This update leaves yaw at -90, so the zeros checked below cannot be left over from an
    // earlier case.
    prop->Update();
    Send(prop, AimingEntity::kRetarget, {TypedValue::MakeKey(kTargetName), TypedValue::MakeKey(0x404)});
    prop->Update();
    EXPECT_EQ(prop->distance, 0.0f);
    EXPECT_EQ(prop->yaw, 0.0f);
    EXPECT_EQ(prop->pitch, 0.0f);
    // The target itself was found, so it stays cached even though its point is missing.
    EXPECT_EQ(prop->targetCache, target->GetHandle());
}

TEST_F(AimingTest, TheYawClipSpringsTowardTheAngleAndTheWeightNeedsRangeAndEnabled) {
    AimingEntity* prop = Spawn();
    SpawnTarget(Vec4{}, Vec4{-5.0f, 0.0f, 0.0f, 1.0f});  // yaw 90, the whole default range
    ASSERT_NE(prop, nullptr);
    // Sixty updates of 0.1 give the spring 6 seconds to settle, which the tolerance below needs.
    for (int32_t i = 0; i < 60; ++i) prop->Update();
    const AnimSource* yaw = GetAnimSource(Parameter(prop, AimingEntity::kYawParameter));
    ASSERT_NE(yaw, nullptr);
    EXPECT_EQ(yaw->clip, AimingEntity::kDefaultYawClip);
    EXPECT_NEAR(yaw->normalisedTime, 1.0f, 1.0e-3f);
    // The pitch is 0 here and sits in the middle of its clip at 0.5, while the yaw at its full
    // positive range sits at the end, 1.
    EXPECT_NEAR(GetAnimSource(Parameter(prop, AimingEntity::kPitchParameter))->normalisedTime, 0.5f, 1.0e-3f);
    EXPECT_EQ(Parameter(prop, AimingEntity::kWeightParameter)->value, 1.0f);
    EXPECT_EQ(Parameter(prop, AimingEntity::kYawParameter)->value, 1.0f);

    struct Case {
        uint64_t message;
        float range;
        float weight;
    };
    // The target is 5 away. The rows share one prop and run in order, so the second has to enable
    // it again after the first.
    const Case cases[] = {{AimingEntity::kDisable, 20.0f, 0.0f},
                          {AimingEntity::kEnable, 20.0f, 1.0f},
                          {AimingEntity::kEnable, 5.0f, 0.0f},  // exactly at the range: out
                          {AimingEntity::kEnable, 5.5f, 1.0f}};
    for (const Case& c : cases) {
        Send(prop, c.message);
        prop->range = c.range;
        // One update is enough to reach exactly 0 or 1, so the weight switches at once where the
        // clip time springs.
        prop->Update();
        EXPECT_EQ(Parameter(prop, AimingEntity::kPitchParameter)->value, c.weight) << c.range;
    }
    // Without a target the weight is 0 and the angles stay where they were.
    Send(prop, AimingEntity::kRetarget, {TypedValue::MakeKey(0x55)});
    prop->Update();
    EXPECT_EQ(Parameter(prop, AimingEntity::kWeightParameter)->value, 0.0f);
    EXPECT_NEAR(prop->yaw, 90.0f, 1.0e-3f);
}

TEST_F(AimingTest, BoneDefaultsWithoutAModelAreReportedAndSkipped) {
    AimingEntity* prop = Spawn();
    ASSERT_NE(prop, nullptr);
    ParameterSet own;
    Entity::SetPointParameterSet(prop, &own);
    // Counted just before the call, so the check is for exactly one new line on the channel, with
    // the prop's own set left as it was.
    const int64_t lines = LogChannelLineCount(1);
    prop->ApplyBoneDefaults();
    EXPECT_EQ(LogChannelLineCount(1), lines + 1);
    EXPECT_EQ(own.count, 0);
    EXPECT_EQ(own.mode, 0);

    // With a model and a skeleton, the default point names the bone: the prop aims from it.
    const uint64_t names[2] = {1, AimingEntity::kDefaultsBone};
    // The named bone is at index 1 and height 2, so a y of 2 below can only come from that bone
    // and not from the prop's origin.
    const Transform bones[2] = {Transform{}, Transform{Vec4{0.0f, 2.0f, 0.0f, 1.0f}, Quat{}}};
    Skeleton skeleton{};
    skeleton.boneCount = 2;
    skeleton.boneNames = names;
    skeleton.boneTransforms = bones;
    PoseComponent pose;
    pose.skeleton = &skeleton;
    ModelComponent model;
    Entity::SetPoseComponent(prop, &pose);
    Entity::SetModelComponent(prop, &model);
    prop->ApplyBoneDefaults();
    EXPECT_EQ(own.mode, 1);
    const Vec4 from = prop->NamedPoint(prop, AimingEntity::kDefaultPoint);
    EXPECT_EQ(from.y, 2.0f);
    // Both components are locals of this test, so they are detached before they go out of scope
    // and TearDown destroys the prop.
    Entity::SetModelComponent(prop, nullptr);
    Entity::SetPoseComponent(prop, nullptr);
}

TEST_F(AimingTest, TheAimBoneGivesTheFrameAndABoneAtIndexZeroIsAPoint) {
    SpawnParameterSet values{};
    SpawnParameterSet::Set(&values, AimingEntity::kAimBoneKey, TypedValue::MakeKey(0xb0));
    AimingEntity* prop = Spawn(values);
    ASSERT_NE(prop, nullptr);
    // The aim bone faces along +x: a target ahead on +x is straight ahead of it.
    const uint64_t names[1] = {0xb0};
    // A quarter turn about y carries +z onto +x. The same point gave a yaw of -90 without an aim
    // bone, so 0 shows that the angles are taken in the bone's frame.
    const Transform bones[1] = {Transform{Vec4{}, Quat{0.0f, 0.70710678f, 0.0f, 0.70710678f}}};
    Skeleton skeleton{};
    skeleton.boneCount = 1;
    skeleton.boneNames = names;
    skeleton.boneTransforms = bones;
    PoseComponent pose;
    pose.skeleton = &skeleton;
    Entity::SetPoseComponent(prop, &pose);
    SpawnTarget(Vec4{}, Vec4{5.0f, 0.0f, 0.0f, 1.0f});
    prop->Update();
    EXPECT_NEAR(prop->yaw, 0.0f, 1.0e-3f);
    // The target's bone 0 of the point's name is where it aims.
    WorldEntity* boned = made_.back();
    // With the point set gone, only the skeleton can supply the name.
    Entity::SetPointParameterSet(boned, nullptr);
    const uint64_t targetNames[1] = {kTargetPoint};
    const Transform targetBones[1] = {Transform{Vec4{0.0f, 0.0f, 4.0f, 1.0f}, Quat{}}};
    Skeleton targetSkeleton{};
    targetSkeleton.boneCount = 1;
    targetSkeleton.boneNames = targetNames;
    targetSkeleton.boneTransforms = targetBones;
    PoseComponent targetPose;
    targetPose.skeleton = &targetSkeleton;
    Entity::SetPoseComponent(boned, &targetPose);
    // The bone is at index 0, so code that took 0 for "not found" would miss it and not return its
    // z of 4.
    EXPECT_EQ(prop->NamedPoint(boned, kTargetPoint).z, 4.0f);
    Entity::SetPoseComponent(boned, nullptr);
    Entity::SetPoseComponent(prop, nullptr);
    // All three clips started, the weight's own among them.
    EXPECT_EQ(GetAnimSource(Parameter(prop, AimingEntity::kWeightParameter))->clip,
              AimingEntity::kDefaultWeightClip);
}

}  // namespace
