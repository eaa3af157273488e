/*
 * Spawns timed signals against a hand-set frame state and checks which route each signal takes and
 * what wake time it leaves behind. The fixture rebuilds the type registry and clears the world,
 * the posted signals and the request queue before each test, so the exact counts hold. The tests
 * cover the direct route, the queued route on the real clock, and an entity id that matches
 * nothing.
 */
#include "events/timed_signal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/events/timed_requests.h"
#include "engine/world/world.h"
#include "engine/world/world_groups.h"
#include "options/frame_state.h"

namespace {

class TimedSignalTest : public ::testing::Test {
protected:
    void SetUp() override {
        TypeRegistry::Build();
        ResetWorldState();
        WorldGroups::ResetForTests();
        TimedRequestQueue::ResetForTests();
        EntitySignals::ResetForTests();
        clock_ = FrameState::Construct(&block_);
        ServiceLocator::Register(kFrameStateServiceId, clock_, sizeof(FrameState));
        // Whole seconds sit above the low 32 bits. The clocks are 30 seconds apart so that a wake
        // time reveals which one was read: a two-second delay ends at 52 on the game clock and 82
        // on the real one.
        clock_->time = GameTime{50} << 32;
        clock_->realTime = GameTime{80} << 32;
        target_.scriptId = 0x7a;
    }
    void TearDown() override {
        // Both switches are globals, so a value left set would carry over into the next test.
        TimedSignalUsesRealClock = 0;
        TimedSignalThroughQueue = 0;
        // The registered pointer refers to storage inside the fixture, so it must be withdrawn
        // before the fixture goes away.
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        for (TimedSignal* signal : spawned_) Entity::Destroy(signal);
        WorldGroups::ResetForTests();
    }

    TimedSignal* Spawn(uint64_t entityId) {
        TimedSignalParams params;
        TimedSignalParams::Construct(&params, entityId, 2.0f, kPayload);
        // The parameters are a local of this function; SpawnInit reads them through sourceRecord
        // before SpawnEntity returns.
        auto* signal = static_cast<TimedSignal*>(SpawnEntity(&params.params));
        if (signal != nullptr) spawned_.push_back(signal);
        return signal;
    }

    static constexpr uint8_t kPayload[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ScopedAssertThrow assertThrow_;
    alignas(FrameState) unsigned char block_[sizeof(FrameState)];
    FrameState* clock_ = nullptr;
    WorldEntity target_;
    std::vector<TimedSignal*> spawned_;
};

TEST_F(TimedSignalTest, AFoundEntityIsSignalledDirectlyWithThePayload) {
    TimedSignal* signal = Spawn(0x7a);
    ASSERT_NE(signal, nullptr);
    EXPECT_EQ(signal->wakeTime, clock_->time + (GameTime{2} << 32));
    ASSERT_EQ(EntitySignals::Count(), 1);
    EXPECT_EQ(EntitySignals::At(0).scriptId, 0x7au);
    EXPECT_EQ(std::memcmp(EntitySignals::At(0).payload, kPayload, sizeof(kPayload)), 0);
    EXPECT_EQ(TimedRequestQueue::Count(), 0);
}

TEST_F(TimedSignalTest, ThroughTheQueueTheSignalIsATimedRequestOnTheChosenClock) {
    TimedSignalThroughQueue = 1;
    TimedSignalUsesRealClock = 1;
    TimedSignal* signal = Spawn(0x7a);
    ASSERT_NE(signal, nullptr);
    EXPECT_EQ(signal->wakeTime, clock_->realTime + (GameTime{2} << 32));
    ASSERT_EQ(TimedRequestQueue::Count(), 1);
    const TimedRequest request = TimedRequestQueue::At(0);
    EXPECT_EQ(request.entity, target_.GetHandle());
    EXPECT_EQ(request.stamp, kNeverTime);
    EXPECT_EQ(request.delaySeconds, 2.0f);
    EXPECT_EQ(std::memcmp(request.payload, kPayload, sizeof(kPayload)), 0);
    EXPECT_EQ(EntitySignals::Count(), 0);
}

TEST_F(TimedSignalTest, AnEntityNotFoundIsNotSignalled) {
    TimedSignal* signal = Spawn(0x7b);
    ASSERT_NE(signal, nullptr);
    // The spawn still succeeds, but SpawnInit returns before it reads the clock, so the default
    // wake time stays.
    EXPECT_EQ(signal->wakeTime, kNeverTime);
    EXPECT_EQ(EntitySignals::Count(), 0);
    EXPECT_EQ(TimedRequestQueue::Count(), 0);
}

}  // namespace
