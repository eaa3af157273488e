/*
 * Spawns props whose clip weights follow a shared clock, and sets that clock by hand through the
 * frame state service. The fixture builds the frame state, registers it before a spawn and takes
 * it down after the props. The tests check the pulse formula alone, then the weights after
 * spawning and ticking, the restart of a stopped clip, and the declaration of both parameters.
 */
#include "entities/types/clock_driven_entity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/animation/anim_source.h"
#include "engine/animation/animation.h"
#include "engine/core/game_time.h"
#include "engine/core/services.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "options/frame_state.h"

namespace {

// A manual clock: service 1's frame state, its time set by the test.
class ClockDrivenTest : public testing::Test {
protected:
    void SetUp() override {
        ResetWorldState();
        // The restart test compares absolute totals, so the counts have to start from zero.
        ResetClockDrivenCounts();
        clock_ = FrameState::Construct(block_.get());
        ServiceLocator::Register(kFrameStateServiceId, clock_, sizeof(FrameState));
    }
    void TearDown() override {
        // The props go first, while the clock service is still registered. The service is then
        // withdrawn before the frame state is destroyed, so the locator never holds a dead object.
        for (WorldEntity* entity : made_) Entity::Destroy(entity);
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        // The object was constructed inside raw bytes, so the unique_ptr frees the storage but
        // does not run this destructor.
        clock_->~FrameState();
        ResetWorldState();
    }
    ClockDrivenEntity* Spawn() {
        SpawnParams params;
        SpawnParams::ConstructAt(&params, ClockDrivenEntity::kTypeHash, nullptr, Transform{});
        SpawnParams::Init(&params);
        // Requests the animation component that Parameter looks in.
        params.parameters.animationComponent = 1;
        auto* prop = ClockDrivenEntity::Cast(SpawnEntity(&params));
        if (prop != nullptr) made_.push_back(prop);
        return prop;
    }
    static AnimParameter* Parameter(ClockDrivenEntity* prop, uint64_t name) {
        return AnimationComponent::FindParameter(Entity::GetAnimationComponent(prop), name);
    }
    // The clock at the time where cos(pi t / 2) is `cosine`.
    void SetClockAtCosine(double cosine) { clock_->time = SecondsToTime(std::acos(cosine) * 2.0 / M_PI); }

    // Raw storage with the size and alignment of a FrameState.
    struct alignas(FrameState) Block {
        unsigned char bytes[sizeof(FrameState)];
    };
    std::unique_ptr<Block> block_ = std::make_unique<Block>();
    FrameState* clock_ = nullptr;
    std::vector<WorldEntity*> made_;
};

// The doubled cosine is limited to 0..1 and then halved. So 0.2 becomes 0.4 and returns as 0.2,
// 0.9 becomes 1.8, is cut to 1 and gives 0.5, and negative cosines give 0.
TEST_F(ClockDrivenTest, ThePulseIsTwiceTheCosineHalvedBetweenZeroAndAHalf) {
    struct Case {
        double cosine;
        float pulse;
    };
    for (const Case& c : {Case{-0.5, 0.0f}, Case{0.0, 0.0f}, Case{0.2, 0.2f}, Case{0.4, 0.4f},
                          Case{0.5, 0.5f}, Case{0.9, 0.5f}, Case{1.0, 0.5f}}) {
        EXPECT_NEAR(ClockDrivenEntity::PulseAt(std::acos(c.cosine) * 2.0 / M_PI), c.pulse, 1.0e-4f)
            << c.cosine;
    }
}

TEST_F(ClockDrivenTest, SpawnStartsBothClipsAndTheUpdateSetsTheirWeightsFromTheClock) {
    SetClockAtCosine(0.3);
    ClockDrivenEntity* prop = Spawn();
    ASSERT_NE(prop, nullptr);
    AnimParameter* steady = Parameter(prop, ClockDrivenEntity::kSteadyParameter);
    AnimParameter* pulse = Parameter(prop, ClockDrivenEntity::kPulseParameter);
    ASSERT_NE(steady, nullptr);
    ASSERT_NE(pulse, nullptr);
    EXPECT_EQ(steady->capacity, 2);
    EXPECT_EQ(GetAnimSource(steady)->clip, ClockDrivenEntity::kSteadyClip);
    EXPECT_EQ(GetAnimSource(pulse)->clip, ClockDrivenEntity::kPulseClip);
    EXPECT_EQ(steady->value, 1.0f);
    // No tick has run yet, so spawning itself already sets the weight from the clock.
    EXPECT_NEAR(pulse->value, 0.3f, 1.0e-4f);

    // A second prop spawned later pulses in phase with the first.
    ClockDrivenEntity* other = Spawn();
    // A negative cosine is cut to 0, so the weight must fall from 0.3 to exactly 0.
    SetClockAtCosine(-0.2);
    prop->logicComponent->Tick();
    other->logicComponent->Tick();
    EXPECT_EQ(pulse->value, 0.0f);
    EXPECT_EQ(Parameter(other, ClockDrivenEntity::kPulseParameter)->value, pulse->value);
}

TEST_F(ClockDrivenTest, AParameterThatStoppedPlayingRestartsAtTheNextUpdate) {
    ClockDrivenEntity* prop = Spawn();
    ASSERT_NE(prop, nullptr);
    // Spawning starts both clips through the same counted path, one restart for each parameter.
    EXPECT_EQ(GetClockDrivenCounts().restarts, 2);
    prop->Update();
    EXPECT_EQ(GetClockDrivenCounts().restarts, 2) << "playing clips are left alone";
    AnimSource* source = GetAnimSource(Parameter(prop, ClockDrivenEntity::kPulseParameter));
    // Clearing the clip makes the parameter look stopped. Only the pulse is cleared, so the next
    // update adds one restart and the total goes from 2 to 3.
    source->clip = 0;
    prop->Update();
    EXPECT_EQ(source->clip, ClockDrivenEntity::kPulseClip);
    EXPECT_EQ(GetClockDrivenCounts().restarts, 3);
}

TEST_F(ClockDrivenTest, BothParametersAreDeclaredForTwoClips) {
    AnimationComponent animation{};
    ClockDrivenEntity* prop = Spawn();
    ASSERT_NE(prop, nullptr);
    SpawnResult result;
    // Runs the declaration step directly on an empty component, so the parameters found afterwards
    // come from this call and not from the spawn.
    prop->SetUpAnimation(&animation, &result);
    EXPECT_EQ(AnimationComponent::FindParameter(&animation, ClockDrivenEntity::kPulseParameter)->capacity, 2);
    EXPECT_EQ(AnimationComponent::FindParameter(&animation, ClockDrivenEntity::kSteadyParameter)->kind, 1);
}

}  // namespace
