#include <gtest/gtest.h>

#include <set>

#include "character/class/character.h"
#include "components/character_component12.h"
#include "components/character_component22.h"
#include "components/character_component6.h"
#include "engine/animation/anim_source.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/world/action_report.h"
#include "engine/world/entity_state.h"
#include "engine/world/motion_mode.h"

namespace {

class ActionComponentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock.now = GameTime{100} << 32;
        owner.clock = &clock;
        Entity::SetAnimationComponent(&owner, &animation);
    }
    void TearDown() override {
        Entity::ForgetActionRecords(&owner);
        Entity::ForgetState(&owner);
    }
    ScopedAssertThrow assertThrow;
    EntityClock clock{};
    Character owner;
    AnimationComponent animation{};
};

TEST_F(ActionComponentsTest, TheIdleTimerStartsAgainOnEveryFrameOutOfIdle) {
    AnimParameter* parameter =
        AnimationComponent::AddParameter(&animation, CharacterComponent6::kVariationParameter);
    CharacterComponent6* c = CharacterComponent6::Create(&owner);
    AnimState idle{};
    idle.nameHash = CharacterComponent6::kIdleState;
    AnimState other{};
    other.nameHash = 0x1234;
    const GameTime second = GameTime{1} << 32;
    const auto frames = [&](AnimState* node, int32_t seconds) {
        animation.graph.activeState = node;
        for (int32_t i = 0; i < seconds; ++i) {
            CharacterComponent6::UpdateVariation(c);
            clock.now += second;
        }
    };
    frames(&other, 1);
    const GameTime started = c->idleStamp;
    EXPECT_EQ(started, clock.now - second);
    // Idle for less than the delay, then out of idle once: the wait starts over.
    frames(&idle, static_cast<int32_t>(IdleVariationTuning::gIdleVariationDelay) - 1);
    frames(&other, 1);
    frames(&idle, static_cast<int32_t>(IdleVariationTuning::gIdleVariationDelay) - 1);
    EXPECT_EQ(parameter->setCount, 0u);
    // After the whole delay of uninterrupted idle, a variation is picked or refused.
    frames(&idle, 2);
    EXPECT_GT(parameter->setCount, 0u);
    animation.graph.activeState = nullptr;
    delete c;
}

TEST_F(ActionComponentsTest, AFixedActionPlaysAndIsReportedToTheOwner) {
    CharacterComponent12* c = CharacterComponent12::Create(&owner);
    animation.graph.blocked = 1;
    const uint32_t clears = animation.graph.layerClears;
    ASSERT_TRUE(CharacterComponent12::PlayFixedAction(c, 2));
    EXPECT_EQ(animation.graph.layerClears, clears + 1);
    EXPECT_TRUE(CharacterComponent12::IsPlaying(c));
    ActionReport report;
    ASSERT_TRUE(Entity::GetLastActionRecord(&owner, &report));
    EXPECT_EQ(report.action, 0x13d0f71a98868b57u);
    EXPECT_EQ(report.playerId, c->player.id);
    EXPECT_EQ(report.priority, 3);
    EXPECT_TRUE(CharacterComponent12::SignalEnd(c));
    EXPECT_EQ(animation.graph.lastSignal, CharacterComponent12::kEndSignal);
    EXPECT_FALSE(CharacterComponent12::PlayFixedAction(c, 4));
    c->entity = nullptr;
    EXPECT_FALSE(CharacterComponent12::PlayAction(c, 0x1));
    delete c;
}

TEST_F(ActionComponentsTest, Slot22DrawsEachVariantAndRefusesOtherTypes) {
    std::set<int32_t> seen;
    for (uint64_t seed = 1; seed < 30; ++seed) {
        SeedRandom(seed);
        CharacterComponent22* c = CharacterComponent22::Create(&owner);
        ASSERT_LT(c->variant & 3, 3);
        seen.insert(c->variant & 3);
        delete c;
    }
    EXPECT_EQ(seen.size(), 3u);

    CharacterComponent22* c = CharacterComponent22::Create(&owner);
    EXPECT_FALSE(CharacterComponent22::PlayVariant(c));  // an owner of another type
    owner.typeKey = CharacterComponent22::kOwnerType;
    animation.graph.blocked = 1;
    ASSERT_TRUE(CharacterComponent22::PlayVariant(c));
    EXPECT_EQ(animation.preparedSet, CharacterComponent22::GetVariantAction(c));
    EXPECT_EQ(c->runFlags & CharacterComponent22::kMainRunning, CharacterComponent22::kMainRunning);
    animation.graph.blocked = 0;
    CharacterComponent22::Update(c);
    EXPECT_EQ(c->runFlags & CharacterComponent22::kMainRunning, 0);
    delete c;
}

TEST_F(ActionComponentsTest, Slot22MapsItsVariantActionThroughTheGraphAssetToItsClip) {
    CharacterComponent22* c = CharacterComponent22::Create(&owner);
    const uint64_t clips[3] = {0xe99829cd82c8f00a, 0xed22e397d516f55c, 0x7ab3e909564d7451};
    for (uint8_t variant = 0; variant < 3; ++variant) {
        c->variant = variant;
        EXPECT_EQ(CharacterComponent22::GetMappedVariantClip(c), clips[variant]) << int(variant);
    }
    // The asset renames the first variant's action to the third's, and another to a key the
    // table does not know.
    const uint64_t from[2] = {CharacterComponent22::kVariantActions[0],
                              CharacterComponent22::kVariantActions[1]};
    const uint64_t to[2] = {CharacterComponent22::kVariantActions[2], 0x1234};
    const AnimKeyMap map{2, from, to};
    animation.graphKeyMap = &map;
    c->variant = 0;
    EXPECT_EQ(CharacterComponent22::GetMappedVariantClip(c), clips[2]);
    c->variant = 1;
    EXPECT_EQ(CharacterComponent22::GetMappedVariantClip(c), 0u);
    animation.graphKeyMap = nullptr;
    Entity::SetAnimationComponent(&owner, nullptr);
    EXPECT_EQ(CharacterComponent22::GetMappedVariantClip(c), 0u);
    Entity::SetAnimationComponent(&owner, &animation);
    delete c;
}

TEST_F(ActionComponentsTest, Slot22StartsItsRandomActionAtARandomPointOutOfAnyMotionMode) {
    CharacterComponent22* c = CharacterComponent22::Create(&owner);
    Entity::SetMotionMode(&owner, 2, -1);
    animation.graph.blocked = 1;
    SeedRandom(5);
    const float expected = RandomFloat01();
    SeedRandom(5);
    EXPECT_TRUE(CharacterComponent22::PlayRandomStart(c));
    EXPECT_EQ(Entity::GetMotionMode(&owner), 0);
    EXPECT_EQ(c->mainPlayer.action, CharacterComponent22::kRandomStartAction);
    EXPECT_EQ(c->mainPlayer.kind, 0);
    EXPECT_FLOAT_EQ(c->mainPlayer.startTime, expected);
    EXPECT_GE(c->mainPlayer.startTime, 0.0f);
    EXPECT_LT(c->mainPlayer.startTime, 1.0f);
    delete c;
}

}  // namespace
