/*
 * Spawns props in modes 0, 1 and 2 and checks what a tick does to their phase, amplitude and
 * transform. Spawn packs four parameters and the fixture's anchor into a spawn request, and a test
 * then calls Tick on the prop's logic component itself, so time moves only by the step that SetUp
 * installs. World state, the counts and the frame step are shared between tests, so SetUp resets
 * the first two and TearDown puts the old step back.
 */
#include "entities/types/spin_bob_entity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/actors/targetable_record.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/motion/entity_anchor.h"
#include "engine/world/vector_math.h"
#include "engine/world/world.h"

namespace {

class SpinBobTest : public testing::Test {
protected:
    void SetUp() override {
        ResetWorldState();
        ResetSpinBobCounts();
        savedStep_ = GetFrameDeltaTime();
        // With this step a speed of 0.8 moves the phase by 0.4 a tick; the numbers expected in the
        // tests are worked out from it.
        SetFrameDeltaTime(0.5f);
    }
    void TearDown() override {
        for (WorldEntity* entity : made_) Entity::Destroy(entity);
        SetFrameDeltaTime(savedStep_);
        ResetWorldState();
    }
    SpinBobEntity* Spawn(int32_t mode, float speed, float phase, float amplitude) {
        SpawnParams params;
        SpawnParams::ConstructAt(&params, SpinBobEntity::kTypeHash, nullptr, anchor_);
        SpawnParams::Init(&params);
        SpawnParameterSet::Set(&params.parameters, SpinBobEntity::kModeKey, TypedValue::MakeInt(mode));
        SpawnParameterSet::Set(&params.parameters, SpinBobEntity::kSpeedKey, TypedValue::MakeFloat(speed));
        SpawnParameterSet::Set(&params.parameters, SpinBobEntity::kPhaseKey, TypedValue::MakeFloat(phase));
        SpawnParameterSet::Set(&params.parameters, SpinBobEntity::kAmplitudeKey,
                               TypedValue::MakeFloat(amplitude));
        auto* prop = SpinBobEntity::Cast(SpawnEntity(&params));
        // A null result is returned but not recorded, so TearDown destroys only props that exist.
        if (prop != nullptr) made_.push_back(prop);
        return prop;
    }

    float savedStep_ = 0.0f;
    // The anchor: 3 m along x, turned a quarter about the up axis.
    Transform anchor_{Vec4{3.0f, 1.0f, 0.0f, 1.0f}, Quat{0.0f, 0.70710678f, 0.0f, 0.70710678f}};
    std::vector<WorldEntity*> made_;
};

TEST_F(SpinBobTest, SpawnReadsItsParametersAndAnchorsWhereItWasPlaced) {
    // Taken before the spawn, so the check at the end counts only the line the spawn adds,
    // whatever was logged earlier.
    const int64_t lines = LogChannelLineCount(1);
    SpinBobEntity* prop = Spawn(1, 2.0f, 0.5f, 3.0f);
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->mode, 1);
    EXPECT_EQ(prop->speed, 2.0f);
    EXPECT_EQ(prop->phase, 0.5f);
    EXPECT_EQ(prop->amplitude, 3.0f);
    EXPECT_NE(prop->stateFlags & SpinBobEntity::kSpawnFlag, 0u);
    ASSERT_NE(Entity::GetAnchor(prop), nullptr);
    EXPECT_EQ(Entity::GetAnchor(prop)->transform.position.x, 3.0f);
    EXPECT_EQ(Entity::GetTargetable(prop), prop->targetable);
    // Without a model it is not placed: one line, and the spawn still succeeds.
    EXPECT_EQ(GetSpinBobCounts().unposed, 1);
    EXPECT_EQ(LogChannelLineCount(1), lines + 1);
}

TEST_F(SpinBobTest, ModeZeroKeepsTheFractionOfItsTurnsAndSpinsAboutTheAnchorsRotation) {
    // 0.75 + 1.0 x 0.5 = 1.25 turns; the whole turn is dropped and 0.25 stays. The rotation is
    // compared by absolute value because a quaternion and its negation are the same rotation.
    SpinBobEntity* prop = Spawn(0, 1.0f, 0.75f, 0.0f);
    ASSERT_NE(prop, nullptr);
    prop->logicComponent->Tick();  // a step of 0.5
    EXPECT_NEAR(prop->phase, 0.25f, 1.0e-6f);
    // A quarter turn on top of the anchor's quarter: a half turn about the up axis.
    EXPECT_NEAR(std::fabs(prop->transform.rotation.y), 1.0f, 1.0e-5f);
    EXPECT_EQ(prop->transform.position, anchor_.position) << "spinning leaves the place alone";

    // Speed 0 and phase 0 add no turn, so the anchor's own rotation must come through unchanged.
    SpinBobEntity* still = Spawn(0, 0.0f, 0.0f, 0.0f);
    still->logicComponent->Tick();
    EXPECT_NEAR(still->transform.rotation.y, anchor_.rotation.y, 1.0e-6f);
    EXPECT_NEAR(still->transform.rotation.w, anchor_.rotation.w, 1.0e-6f);
}

TEST_F(SpinBobTest, ModeOneTurnsAtItsLimitAndHeadsBack) {
    // 1.9 + 0.4 = 2.3 passes the limit of 2.0, so the phase stops on the limit, the 0.3 beyond it
    // is dropped and the amplitude changes sign. The second step heads down, 2.0 - 0.4 = 1.6, and
    // is not another turn.
    SpinBobEntity* prop = Spawn(1, 0.8f, 1.9f, 2.0f);  // 0.4 a step
    ASSERT_NE(prop, nullptr);
    prop->logicComponent->Tick();
    EXPECT_EQ(prop->phase, 2.0f);
    EXPECT_EQ(prop->amplitude, -2.0f);
    EXPECT_NEAR(prop->transform.position.y, anchor_.position.y + 2.0f, 1.0e-6f);
    prop->logicComponent->Tick();
    EXPECT_NEAR(prop->phase, 1.6f, 1.0e-6f);
    EXPECT_EQ(GetSpinBobCounts().turns, 1);
}

TEST_F(SpinBobTest, AnAmplitudeOfZeroHoldsThePhaseAtZeroWhileItsSignFlips) {
    SpinBobEntity* prop = Spawn(1, 1.0f, 0.5f, 0.0f);
    ASSERT_NE(prop, nullptr);
    prop->logicComponent->Tick();
    EXPECT_EQ(prop->phase, 0.0f);
    // Minus zero compares equal to zero, so only the sign bit shows the flip.
    EXPECT_TRUE(std::signbit(prop->amplitude));
    EXPECT_EQ(prop->transform.position, anchor_.position);
    prop->logicComponent->Tick();
    EXPECT_EQ(prop->phase, 0.0f);
    EXPECT_FALSE(std::signbit(prop->amplitude));
}

TEST_F(SpinBobTest, AnyOtherModeLeavesThePropStill) {
    SpinBobEntity* prop = Spawn(2, 1.0f, 0.5f, 1.0f);
    ASSERT_NE(prop, nullptr);
    prop->logicComponent->Tick();
    EXPECT_EQ(prop->phase, 0.5f);
    EXPECT_EQ(prop->transform.position, anchor_.position);
    // The tick counts as a step even though the mode moves nothing.
    EXPECT_EQ(GetSpinBobCounts().steps, 1);
}

TEST_F(SpinBobTest, ThePropIsATargetOfThePlayersCharacter) {
    SpawnParams player;
    SpawnParams::ConstructAt(&player, kPropEntityType, nullptr, Transform{});
    SpawnParams::Init(&player);
    WorldEntity* character = SpawnEntity(&player);
    made_.push_back(character);
    // Set before the prop spawns: the target count has to rise by the spawn alone, with no tick in
    // between.
    SetPlayerCharacter(character);
    const int32_t before = PlayerTargets::Count(character);
    SpinBobEntity* prop = Spawn(0, 1.0f, 0.0f, 0.0f);
    ASSERT_NE(prop, nullptr);
    ASSERT_NE(prop->targetable, nullptr);
    EXPECT_EQ(prop->targetable->owner, prop->GetHandle());
    EXPECT_EQ(PlayerTargets::Count(character), before + 1);
    // Cleared before TearDown destroys the character, so the player never refers to a destroyed
    // entity.
    SetPlayerCharacter(nullptr);
}

}  // namespace
