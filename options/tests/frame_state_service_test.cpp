#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/assert.h"
#include "engine/core/phase_result.h"
#include "engine/core/random.h"
#include "engine/core/services.h"
#include "engine/core/startable_service.h"
#include "engine/data/profile_store.h"
#include "engine/platform/group_requests.h"
#include "engine/platform/input_system.h"
#include "engine/platform/play_state.h"
#include "engine/platform/session.h"
#include "engine/world/messages.h"
#include "options/frame_state.h"
#include "options/game_clock.h"

namespace {

constexpr uint64_t kDoneMessage = 0x44aa;

class Listener : public WorldEntity {
public:
    void HandleMessage(NamedMessage* message) override {
        if (message->id == kDoneMessage) ++received;
    }
    int32_t received = 0;
};

class FrameStateService : public ::testing::Test {
protected:
    void SetUp() override {
        service_ = FrameState::Construct(block_.get());
        ServiceLocator::Register(kFrameStateServiceId, service_, sizeof(FrameState));
        PhaseResult result;
        FrameState::Init(service_, &result);
        ResetPlayState();
        ProfileStore::Reset();
        ServiceGroups::Reset();
        for (uint32_t& word : SuppressionWords) word = 0;
    }
    void TearDown() override {
        NetworkSessionFlag = 0;
        Session::SetAuthority(true);
        Session::SetPhase(0);
        ResetPlayState();
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        service_->~FrameState();
    }

    // One frame at the given clock time, the clock standing still.
    void FrameAt(double seconds) {
        service_->time = SecondsToTime(seconds);
        FrameState::UpdateFrame(service_, 0.0f);
    }
    float Fade() const { return service_->fadeVariable.AsFloat(); }

    struct alignas(FrameState) Block {
        unsigned char bytes[sizeof(FrameState)];
    };
    std::unique_ptr<Block> block_ = std::make_unique<Block>();
    FrameState* service_ = nullptr;
    ScopedAssertThrow assertThrow_;
};

TEST_F(FrameStateService, TheGameClockIsTheServicesTimeAndStep) {
    FrameState::UpdateFrame(service_, 1.0f / 30.0f);
    FrameState::UpdateFrame(service_, 1.0f / 30.0f);
    ASSERT_GT(service_->timeStep, 0);
    const GameClock clock = GetGameClock();
    EXPECT_EQ(clock.now, service_->time);
    EXPECT_EQ(clock.step, service_->timeStep);

    ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
    const GameClock stopped = GetGameClock();
    EXPECT_EQ(stopped.now, 0);
    EXPECT_EQ(stopped.step, 0);
    ServiceLocator::Register(kFrameStateServiceId, service_, sizeof(FrameState));
}

TEST_F(FrameStateService, AFadeEasesBothVariablesAndSendsItsMessageOnce) {
    struct Case {
        float exponent;
        float atOneSecond;
    };
    for (const Case& c : {Case{1.0f, 0.5f}, Case{2.0f, 0.25f}}) {
        Listener listener;
        const EntityHandle target = listener.GetHandle();
        FrameAt(10.0);
        FrameState::StartFade(service_, 0.0f, 2.0f, c.exponent, &target, kDoneMessage);
        FrameAt(11.0);
        EXPECT_FLOAT_EQ(Fade(), c.atOneSecond);
        EXPECT_FLOAT_EQ(FadeMirrorVariable.AsFloat(), c.atOneSecond);
        EXPECT_EQ(listener.received, 0);
        FrameAt(12.0);
        EXPECT_EQ(Fade(), 0.0f);
        EXPECT_EQ(FadeMirrorVariable.AsFloat(), 0.0f);
        FrameAt(13.0);
        EXPECT_EQ(listener.received, 1);
        EXPECT_EQ(service_->fadeStart, kZeroTime);
        FrameState::ResetFade(service_);
    }
}

TEST_F(FrameStateService, ANewFadeFirstDeliversThePendingMessage) {
    Listener first;
    Listener second;
    const EntityHandle a = first.GetHandle();
    const EntityHandle b = second.GetHandle();
    FrameAt(1.0);
    FrameState::StartFade(service_, 0.0f, 4.0f, 1.0f, &a, kDoneMessage);
    FrameAt(2.0);
    FrameState::StartFade(service_, 1.0f, 1.0f, 1.0f, &b, kDoneMessage);
    EXPECT_EQ(first.received, 1);
    // The new fade starts from where the old one stood.
    EXPECT_FLOAT_EQ(service_->fadeFrom, 0.75f);
    FrameAt(3.0);
    EXPECT_EQ(first.received, 1);
    EXPECT_EQ(second.received, 1);
}

TEST_F(FrameStateService, RandomPadInputKeepsItsRules) {
    SeedRandom(1234);
    RandomInputRecord record;
    record.interval = 0.0f;
    PadState pad{};
    InputDevice device{};
    for (int32_t i = 0; i < 2000; ++i) {
        RandomInputRecord::Step(&record, 0.01f, &pad, &device, 0);
        ASSERT_NE(pad.currentButtons & RandomInputRecord::kExclusiveButtons,
                  RandomInputRecord::kExclusiveButtons);
        ASSERT_LE(std::hypot(pad.sticks[0][0], pad.sticks[0][1]), 1.0f);
        ASSERT_LE(std::hypot(pad.sticks[1][2], pad.sticks[1][3]), 1.0f);
        ASSERT_EQ(pad.pressed, pad.currentButtons & ~pad.previousButtons);
    }
    EXPECT_EQ(device.submits, 2000);
    EXPECT_EQ(pad.axis, -1.0f);
}

TEST_F(FrameStateService, ANetworkedSessionOutsidePhaseSixWithoutAuthorityIsNeverPaused) {
    PlatformPauseFlag = 1;
    AppInactiveFlag = 1;
    NetworkSessionFlag = 1;
    Session::SetAuthority(false);
    Session::SetPhase(3);
    for (int32_t i = 0; i < 3; ++i) FrameAt(1.0 + i);
    EXPECT_EQ(service_->paused, 0);
    EXPECT_EQ(ProfileStore::Get()->pauseActions, 1);  // the pause turned on once, inactive
    EXPECT_EQ(SuppressionWords[0], 0u);               // nor suppressed

    Session::SetPhase(6);
    FrameAt(5.0);
    FrameAt(6.0);
    EXPECT_EQ(service_->paused, 1);
    EXPECT_NE(SuppressionWords[0], 0u);
}

TEST_F(FrameStateService, SuppressionWordsAreSharedWithTheOtherRequester) {
    FrameState::SetSuppression(service_, true);
    EXPECT_EQ(ServiceGroups::Get(-59179).on, 1);
    EXPECT_EQ(ServiceGroups::Get(2).starts, 1);
    EXPECT_EQ(ServiceGroups::Get(40).on, 1);
    EXPECT_TRUE(IsEngineGroupOn(-65));
    SetSuppressionBit4(true);
    EXPECT_EQ(ServiceGroups::Get(-59179).starts, 1);  // the word was already held

    FrameState::SetSuppression(service_, false);
    EXPECT_EQ(ServiceGroups::Get(-59179).on, 1);  // still held by bit 0x4
    EXPECT_EQ(ServiceGroups::Get(2).on, 0);
    EXPECT_EQ(ServiceGroups::Get(2).stops, 1);
    EXPECT_FALSE(IsEngineGroupOn(-65));
    SetSuppressionBit4(false);
    EXPECT_EQ(ServiceGroups::Get(-59179).on, 0);
    EXPECT_EQ(ServiceGroups::Get(-59179).stops, 1);
}

TEST_F(FrameStateService, APendingTransitionWaitsForItsTargetAndKey) {
    FrameAt(1.0);  // the start-up transition finds no target and ends
    EXPECT_EQ(service_->pendingTransition, 0);
    EXPECT_EQ(service_->paused, 0);

    Listener target;
    const EntityHandle handle = target.GetHandle();
    SetPendingTransition(service_, &handle, 0, false);
    FrameAt(2.0);
    EXPECT_EQ(service_->pendingTransition, 1);
    EXPECT_EQ(service_->paused, 1);
    EXPECT_EQ(service_->suppressed, 1);  // flag false keeps the suppression

    service_->pendingKey = 0x5151;
    const int32_t preSteps = GetTransitionPreSteps();
    FrameAt(3.0);
    EXPECT_EQ(GetTransitionPreSteps(), preSteps + 1);
    EXPECT_TRUE(OptionSet::Activate(&service_->optionSets[1], 0x5151));
    EXPECT_EQ(service_->pendingTransition, 0);
    EXPECT_EQ(service_->paused, 0);
}

TEST_F(FrameStateService, SlowMotionSmoothsTheScaleAndServiceTwoHoldsNormalSpeed) {
    LocalPlayerRecord player{0x4};
    SetLocalPlayerRecord(&player);
    for (int32_t i = 0; i < 60; ++i) FrameState::UpdateFrame(service_, 1.0f / 30.0f);
    EXPECT_EQ(service_->slowActive, 1);
    EXPECT_LT(service_->timeScale, 0.4f);
    EXPECT_GT(service_->timeScale, 0.0f);

    EngineStartableService service2{};
    service2.queryAnswers[0] = 1;
    ServiceLocator::Register(2, &service2, sizeof(service2));
    FrameState::UpdateFrame(service_, 1.0f / 30.0f);
    EXPECT_EQ(service_->timeScale, 1.0f);
    EXPECT_EQ(service_->unscaled, 1);
    EXPECT_EQ(service_->paused, 1);  // service 2's questions also hold the game paused
    ServiceLocator::Register(2, nullptr, 0);
    SetLocalPlayerRecord(nullptr);
}

TEST(RemapClamped, HoldsTheEndOutputsAlsoForReversedIntervals) {
    EXPECT_FLOAT_EQ(RemapClamped(0.0f, 2.0f, 10.0f, 20.0f, 1.0f), 15.0f);
    EXPECT_FLOAT_EQ(RemapClamped(0.0f, 2.0f, 10.0f, 20.0f, -5.0f), 10.0f);
    EXPECT_FLOAT_EQ(RemapClamped(0.0f, 2.0f, 10.0f, 20.0f, 5.0f), 20.0f);
    EXPECT_FLOAT_EQ(RemapClamped(2.0f, 0.0f, 10.0f, 20.0f, 5.0f), 10.0f);
    EXPECT_FLOAT_EQ(RemapClamped(2.0f, 0.0f, 10.0f, 20.0f, -1.0f), 20.0f);
    EXPECT_FLOAT_EQ(RemapClamped(2.0f, 0.0f, 10.0f, 20.0f, 0.5f), 17.5f);
}

}  // namespace
