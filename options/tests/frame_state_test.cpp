/*
 * These tests pin down the frame clock: how an unscaled step in seconds becomes game time, real
 * time, timer progress and the entity clock. UpdateScaled drives nearly all of it, so the tests
 * set a scale, pause flag or frame counter first, call it, and then read the results. The
 * fixture's state is reached through the service locator, while the entity clock and StopwatchRefs
 * are process-wide and outlive a fixture. The last test covers the fixed-capacity key and value
 * slot by itself.
 */
#include "options/frame_state.h"

#include <gtest/gtest.h>

#include "engine/core/services.h"
#include "engine/world/entity_now.h"

namespace {

class FrameStateTest : public ::testing::Test {
protected:
    // The locator is emptied first so that no earlier registration remains. Construct runs before
    // Register because it yields the pointer that gets registered.
    void SetUp() override {
        ServiceLocator::Reset();
        state = FrameState::Construct(&block);
        ServiceLocator::Register(kFrameStateServiceId, state, sizeof(FrameState));
    }
    void TearDown() override { ServiceLocator::Reset(); }

    // Raw storage for a FrameState that Construct builds in place. It needs the type's own
    // alignment, and it belongs to the fixture, so TearDown must drop the registration before this
    // memory goes away.
    alignas(FrameState) unsigned char block[sizeof(FrameState)];
    FrameState* state = nullptr;
};

TEST(GameTimeTest, ThirtyTwoThirtyTwoSeconds) {
    // Times are signed fixed point with 32 fractional bits, so one second is 1 << 32. 3000 is
    // 0xbb8, which shifted left by 32 gives 0xbb800000000.
    static_assert(SecondsToTime(3000.0) == 0xbb800000000ll);
    EXPECT_EQ(SecondsToTime(0.5), GameTime{1} << 31);
    EXPECT_EQ(SecondsToTime(-1.0), -(GameTime{1} << 32));
    EXPECT_DOUBLE_EQ(TimeToSeconds(0xbb800000000ll), 3000.0);
}

TEST_F(FrameStateTest, StartsAtZeroWithUnitScale) {
    EXPECT_EQ(GetFrameState(), state);
    EXPECT_EQ(state->frameCounter, 0u);
    EXPECT_EQ(state->time, 0);
    EXPECT_EQ(state->frameStepSeconds, 0.0f);
    EXPECT_EQ(state->timeScale, 1.0f);
    EXPECT_EQ(state->engineObject, nullptr);
    EXPECT_EQ(state->valueSlots[5].count, 0);
    EXPECT_EQ(FrameState::Construct(nullptr), nullptr);
}

TEST_F(FrameStateTest, GameClockFollowsTheScaleAndStopsWhilePaused) {
    // Half speed turns a 0.25 s frame into a 0.125 s game step, while realTime takes the full 0.25
    // s. These fractions are exact in binary, which is why plain equality works on the floats.
    state->timeScale = 0.5f;
    state->UpdateScaled(0.25f);
    EXPECT_EQ(state->frameStepSeconds, 0.125f);
    EXPECT_EQ(state->timeStep, SecondsToTime(0.125));
    EXPECT_EQ(state->time, SecondsToTime(0.125));
    EXPECT_EQ(state->realTime, SecondsToTime(0.25));

    // Pausing zeroes the step but leaves timeScale alone. Real time goes from 0.25 to 0.5, and
    // after resuming the old scale of 0.5 adds another 0.125, taking game time to 0.25.
    state->SetPaused(true);
    state->UpdateScaled(0.25f);
    EXPECT_EQ(state->frameStepSeconds, 0.0f);
    EXPECT_EQ(state->timeStep, 0);
    EXPECT_EQ(state->time, SecondsToTime(0.125));
    EXPECT_EQ(state->realTime, SecondsToTime(0.5));

    state->SetPaused(false);
    state->UpdateScaled(0.25f);
    EXPECT_EQ(state->time, SecondsToTime(0.25));
}

TEST_F(FrameStateTest, OnlyRunningTimersAdvanceAndTheyRunOnRealTimeWhilePaused) {
    // A timer advances only with a nonzero runningCount. With the game paused, timer 0 still gains
    // the full 0.25 s.
    state->timers[0].runningCount = 1;
    state->timers[1].runningCount = 0;
    state->SetPaused(true);
    state->UpdateScaled(0.25f);
    EXPECT_EQ(state->timers[0].currentTime, SecondsToTime(0.25));
    EXPECT_EQ(state->timers[1].currentTime, 0);
}

// An entity that has no clock of its own reads the game clock, paused or not.
TEST_F(FrameStateTest, TheEngineEntityClockKeepsTheGameClocksFrameTimeAndStep) {
    state->frameCounter = 41;
    state->UpdateScaled(0.5f);
    WorldEntity entity;
    entity.clock = nullptr;
    EXPECT_EQ(NowOf(&entity), SecondsToTime(0.5));
    EXPECT_EQ(ClockOf(&entity)->elapsed, SecondsToTime(0.5));
    EXPECT_EQ(ClockOf(&entity)->frame, 41u);

    // A paused frame keeps the entity clock's current time at 0.5 but reports an elapsed time of
    // zero, so code that scales by elapsed stands still.
    state->SetPaused(true);
    state->UpdateScaled(0.5f);
    EXPECT_EQ(NowOf(&entity), SecondsToTime(0.5));
    EXPECT_EQ(GetEntityClock()->elapsed, 0);
    *GetEntityClock() = EntityClock{};
}

// What spawns before a new clock's first frame lives by that clock, not by where the last one
// stopped.
TEST_F(FrameStateTest, ANewGameClockStartsTheEntityClockOver) {
    // Leaves nonzero values in the shared entity clock, so the zeros below can only come from
    // constructing the second FrameState, which is never registered.
    state->frameCounter = 90;
    state->UpdateScaled(3.0f);
    alignas(FrameState) unsigned char next[sizeof(FrameState)];
    FrameState::Construct(&next);
    EXPECT_EQ(GetEntityClock()->now, 0);
    EXPECT_EQ(GetEntityClock()->frame, 0u);
    EXPECT_EQ(GetEntityClock()->elapsed, 0);
    EXPECT_EQ(GetEntityClock()->rate, 1.0f);
    *GetEntityClock() = EntityClock{};
}

TEST_F(FrameStateTest, ResetClockTimersClearsOnlyTheStopwatches) {
    for (ClockTimer& timer : state->timers) timer = ClockTimer{1, 0};
    state->UpdateScaled(1.0f);
    EXPECT_EQ(state->timers[kStopwatchTimerFirst].currentTime, SecondsToTime(1.0));
    StopwatchRefs[0] = StopwatchRef{1, 77};
    StopwatchRefs[1] = StopwatchRef{1, 88};

    ResetClockTimers();
    EXPECT_EQ(state->timers[8].runningCount, 0);
    EXPECT_EQ(state->timers[8].currentTime, 0);
    EXPECT_EQ(state->timers[9].currentTime, 0);
    // Timer 7 sits just below the cleared ones and keeps its second, which marks the lower edge of
    // the reset range.
    EXPECT_EQ(state->timers[7].currentTime, SecondsToTime(1.0));
    EXPECT_EQ(StopwatchRefs[0].show, 0);
    EXPECT_EQ(StopwatchRefs[1].reference, 0);

    // Without the service only the process-wide references are cleared.
    ServiceLocator::Reset();
    StopwatchRefs[1] = StopwatchRef{1, 5};
    ResetClockTimers();
    EXPECT_EQ(StopwatchRefs[1].reference, 0);
}

TEST(FrameValueSlotTest, SetReplacesAndRefusesWhenFull) {
    FrameValueSlot slot{};
    EXPECT_EQ(slot.Get(0, 9), 9u) << "an empty slot holds no key, not even 0";
    EXPECT_TRUE(slot.Set(0xbc9cb3c066b09942ull, 1));
    EXPECT_TRUE(slot.Set(0xbc9cb3c066b09942ull, 2));
    EXPECT_EQ(slot.count, 1);
    EXPECT_EQ(slot.Get(0xbc9cb3c066b09942ull, 0), 2u);
    EXPECT_EQ(slot.Get(0x1234, 9), 9u);
    // One entry is already taken by the long key, so keys 1 to kCapacity - 1 fill the slot
    // exactly. The next new key is refused and count stays put.
    for (uint64_t key = 1; key < FrameValueSlot::kCapacity; ++key) EXPECT_TRUE(slot.Set(key, key));
    EXPECT_FALSE(slot.Set(0xffff, 1));
    EXPECT_EQ(slot.count, FrameValueSlot::kCapacity);
}

}  // namespace
