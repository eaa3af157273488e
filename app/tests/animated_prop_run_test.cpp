// What the animated props and their frame work do in a bounded run of the program: the shared
// ring of short-lived entities is drained once every frame (nothing in the default data spawns
// into it); the aiming prop turns its yaw clip after the character it targets as it walks; the
// clock-driven prop pulses its second clip over the whole of its range; the spinning prop turns
// and the bobbing one rises and falls about their anchors; the start-up class set is built once
// at engine initialisation and nothing of it is left.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "app/game_main.h"
#include "app/tests/program_reset.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "entities/types/aiming_entity.h"
#include "entities/types/clock_driven_entity.h"
#include "entities/types/effect_toggle_entity.h"
#include "entities/types/ring_spawned_entity.h"
#include "entities/types/spin_bob_entity.h"

namespace {

bool ReadRingLine(const ScopedLogCapture& capture, RingCounts* out) {
    for (const LogLine& line : capture.Lines()) {
        if (std::sscanf(line.text.c_str(),
                        "ring-spawned entities: %d spawned, %d failed, %d drains, %d removed", &out->spawned,
                        &out->failed, &out->drains, &out->removed) == 4)
            return true;
    }
    return false;
}

bool ReadAimingLine(const ScopedLogCapture& capture, AimingCounts* out) {
    for (const LogLine& line : capture.Lines()) {
        if (std::sscanf(
                line.text.c_str(),
                "aiming props: %d spawned, %d updates, %d frames aimed, yaw time %f to %f, last yaw %f "
                "degrees at time %f, %f m away",
                &out->spawned, &out->updates, &out->aimedFrames, &out->yawTimeLow, &out->yawTimeHigh,
                &out->lastYaw, &out->lastYawTime, &out->lastDistance) == 8)
            return true;
    }
    return false;
}

bool ReadClockDrivenLine(const ScopedLogCapture& capture, ClockDrivenCounts* out) {
    for (const LogLine& line : capture.Lines()) {
        if (std::sscanf(line.text.c_str(),
                        "clock-driven props: %d spawned, %d updates, %d clips started, pulse %f to %f",
                        &out->spawned, &out->updates, &out->restarts, &out->pulseLow, &out->pulseHigh) == 5)
            return true;
    }
    return false;
}

bool ReadSpinBobLine(const ScopedLogCapture& capture, SpinBobCounts* out) {
    for (const LogLine& line : capture.Lines()) {
        if (std::sscanf(line.text.c_str(),
                        "spin-bob props: %d spawned, %d steps, %d turns, %d without a model, farthest %f m "
                        "and %f rad "
                        "from the anchor",
                        &out->spawned, &out->steps, &out->turns, &out->unposed, &out->farthest,
                        &out->largestTurn) == 6)
            return true;
    }
    return false;
}

bool ReadClassSetLine(const ScopedLogCapture& capture, int32_t* instantiations, int32_t* left) {
    for (const LogLine& line : capture.Lines()) {
        if (std::sscanf(line.text.c_str(), "start-up class set: %d instantiations, %d objects left",
                        instantiations, left) == 2)
            return true;
    }
    return false;
}

class AnimatedPropRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        ResetRingCounts();
        ResetAimingCounts();
        ResetClockDrivenCounts();
        ResetSpinBobCounts();
    }
    void TearDown() override { EndProgramRunForTests(); }

    ScopedAssertThrow assertThrow_;
};

TEST_F(AnimatedPropRunTest, TheSharedRingIsDrainedOnceEveryFrame) {
    constexpr int32_t kFrames = 60;
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=60"}), 0);

    RingCounts ring{};
    ASSERT_TRUE(ReadRingLine(capture, &ring));
    EXPECT_EQ(ring.drains, kFrames);
    EXPECT_EQ(ring.spawned, 0);
    EXPECT_EQ(ring.removed, 0);
}

TEST_F(AnimatedPropRunTest, TheAimingPropsYawFollowsItsTarget) {
    constexpr int32_t kFrames = 600;
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=600"}), 0);

    AimingCounts aiming{};
    ASSERT_TRUE(ReadAimingLine(capture, &aiming));
    EXPECT_EQ(aiming.spawned, 1);
    EXPECT_EQ(aiming.updates, kFrames);
    EXPECT_EQ(aiming.aimedFrames, kFrames) << "its target stays within range";
    EXPECT_GT(aiming.lastDistance, 1.0f) << "it aims at the watcher's head, not at itself";
    EXPECT_GT(std::fabs(aiming.lastYaw), 1.0f) << "the watcher stands off the prop's forward axis";
    EXPECT_GT(aiming.yawTimeHigh - aiming.yawTimeLow, 0.1f);
    // The spring has caught up with the target's angle by the end: time (yaw / 90 + 1) / 2.
    EXPECT_NEAR(aiming.lastYawTime, (aiming.lastYaw / AimingEntity::kDefaultAngleRange + 1.0f) * 0.5f, 0.02f);
}

TEST_F(AnimatedPropRunTest, TheClockDrivenPropPulsesWithTheGameClock) {
    constexpr int32_t kFrames = 120;  // four seconds of clock
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=120", "-framestep=0.0333"}), 0);

    ClockDrivenCounts clock{};
    ASSERT_TRUE(ReadClockDrivenLine(capture, &clock));
    EXPECT_EQ(clock.spawned, 1);
    EXPECT_EQ(clock.updates, kFrames + 1) << "one at its set-up, one a frame";
    EXPECT_EQ(clock.restarts, 2) << "both clips start once and keep playing";
    EXPECT_EQ(clock.pulseLow, 0.0f);
    EXPECT_EQ(clock.pulseHigh, 0.5f);
}

TEST_F(AnimatedPropRunTest, TheSpinBobPropsMoveAboutTheirAnchors) {
    constexpr int32_t kFrames = 120;  // four seconds: a bob of 0.3 m at 0.5 m/s turns at least twice
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=120", "-framestep=0.0333"}), 0);

    SpinBobCounts props{};
    ASSERT_TRUE(ReadSpinBobLine(capture, &props));
    EXPECT_EQ(props.spawned, 2);
    EXPECT_EQ(props.steps, 2 * kFrames);
    EXPECT_EQ(props.unposed, 2) << "neither has a model";
    EXPECT_GE(props.turns, 2);
    EXPECT_NEAR(props.farthest, 0.3f, 1.0e-4f) << "the bobber reaches its limit and no farther";
    EXPECT_GT(props.largestTurn, 1.0f) << "the spinner turns away from its anchor's facing";
}

TEST_F(AnimatedPropRunTest, TheStartupClassSetIsBuiltOnceAndLeavesNothing) {
    const int32_t before = ClassSetInstantiations();
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=5"}), 0);

    int32_t instantiations = 0;
    int32_t left = -1;
    ASSERT_TRUE(ReadClassSetLine(capture, &instantiations, &left));
    EXPECT_EQ(instantiations - before, 1) << "once, at engine initialisation";
    EXPECT_EQ(left, 0);
}

}  // namespace
