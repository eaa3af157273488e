/*
 * Drives a frame-state service through single frames and checks its effects on fades, pad input,
 * pausing, suppression groups, time scale and the view entity. The fixture builds the service in
 * its own storage, registers it and runs Init, then undoes this after the test. Tests of
 * clock-driven behaviour use FrameAt, which sets the time and passes a step of 0; those of the
 * time scale call UpdateFrame with real steps. Many inputs are globals, so a test that sets one
 * often has to put it back itself. The last tests cover helpers that need no fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/assert.h"
#include "engine/core/phase_result.h"
#include "engine/core/random.h"
#include "engine/core/services.h"
#include "engine/core/startable_service.h"
#include "engine/core/time.h"
#include "engine/data/data_service.h"
#include "engine/data/profile_store.h"
#include "engine/platform/group_requests.h"
#include "engine/platform/input_system.h"
#include "engine/platform/play_state.h"
#include "engine/platform/session.h"
#include "engine/render/view_state.h"
#include "engine/world/messages.h"
#include "engine/world/slot_registry.h"
#include "engine/world/template_service.h"
#include "engine/world/world.h"
#include "options/frame_state.h"
#include "options/game_clock.h"

namespace {

constexpr uint64_t kDoneMessage = 0x44aa;

class Listener : public WorldEntity {
public:
    void HandleMessage(NamedMessage* message) override {
        // Counts one id apart from the total, so a test can tell silence from the arrival of some
        // other message.
        if (message->id == kDoneMessage) ++received;
        ++any;
    }
    int32_t received = 0;
    int32_t any = 0;  // messages of every id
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
        // These words are global, so a hold left by an earlier test would otherwise keep groups on
        // in the next one.
        for (uint32_t& word : SuppressionWords) word = 0;
    }
    void TearDown() override {
        // Tests that set up a networked session without authority rely on these three lines to
        // undo it.
        NetworkSessionFlag = 0;
        Session::SetAuthority(true);
        Session::SetPhase(0);
        ResetPlayState();
        // Unregistered before the destructor runs, so that a lookup can't return a destroyed
        // service.
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        // Called by hand because block_ owns plain bytes: freeing them runs no FrameState
        // destructor.
        service_->~FrameState();
    }

    // One frame at the given clock time, the clock standing still.
    void FrameAt(double seconds) {
        service_->time = SecondsToTime(seconds);
        FrameState::UpdateFrame(service_, 0.0f);
    }
    float Fade() const { return service_->fadeVariable.AsFloat(); }

    // The alignment matters because the service is constructed inside these bytes, and an unsigned
    // char array alone doesn't promise enough of it.
    struct alignas(FrameState) Block {
        unsigned char bytes[sizeof(FrameState)];
    };
    std::unique_ptr<Block> block_ = std::make_unique<Block>();
    FrameState* service_ = nullptr;
    // Turns a failed engine check into an AssertionFailure exception while the fixture lives,
    // which the EXPECT_THROW further down depends on.
    ScopedAssertThrow assertThrow_;
};

TEST_F(FrameStateService, TheGameClockIsTheServicesTimeAndStep) {
    FrameState::UpdateFrame(service_, 1.0f / 30.0f);
    FrameState::UpdateFrame(service_, 1.0f / 30.0f);
    // Without a step above 0 the comparisons below could pass on two zeros.
    ASSERT_GT(service_->timeStep, 0);
    const GameClock clock = GetGameClock();
    EXPECT_EQ(clock.now, service_->time);
    EXPECT_EQ(clock.step, service_->timeStep);

    // With the service gone the clock has to answer zeros instead of reading through a null
    // pointer.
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
    // The fade runs from 1 to 0 over two seconds, so one second in the linear value is 0.5;
    // exponent 2 squares it to 0.25.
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
        // One frame beyond the end, to show that the message isn't sent a second time.
        FrameAt(13.0);
        EXPECT_EQ(listener.received, 1);
        EXPECT_EQ(service_->fadeStart, kZeroTime);
        // Puts the value back to 1; otherwise the second case would start from the 0 where this
        // one ended.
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
    // Checked without a frame in between: StartFade itself delivers the message of the fade it
    // replaces. That fade was one second into four, so the value stood at 1 - 1/4 = 0.75.
    EXPECT_EQ(first.received, 1);
    // The new fade starts from where the old one stood.
    EXPECT_FLOAT_EQ(service_->fadeFrom, 0.75f);
    FrameAt(3.0);
    EXPECT_EQ(first.received, 1);
    EXPECT_EQ(second.received, 1);
}

TEST_F(FrameStateService, RandomPadInputKeepsItsRules) {
    // A fixed seed makes the 2,000 steps repeat exactly, so a failure can be reproduced.
    SeedRandom(1234);
    RandomInputRecord record;
    record.interval = 0.0f;
    PadState pad{};
    InputDevice device{};
    for (int32_t i = 0; i < 2000; ++i) {
        RandomInputRecord::Step(&record, 0.01f, &pad, &device, 0);
        // Some of these buttons may be down, but not the whole set at once.
        ASSERT_NE(pad.currentButtons & RandomInputRecord::kExclusiveButtons,
                  RandomInputRecord::kExclusiveButtons);
        // The limit is the unit circle and not the square around it: (0.8, 0.8) has length 1.13
        // and would fail.
        ASSERT_LE(std::hypot(pad.sticks[0][0], pad.sticks[0][1]), 1.0f);
        ASSERT_LE(std::hypot(pad.sticks[1][2], pad.sticks[1][3]), 1.0f);
        // Holds just the buttons that went down in this step: previous 0x1 and current 0x3 give
        // 0x2.
        ASSERT_EQ(pad.pressed, pad.currentButtons & ~pad.previousButtons);
    }
    EXPECT_EQ(device.submits, 2000);
    EXPECT_EQ(pad.axis, -1.0f);
}

TEST_F(FrameStateService, EveryPadGetsItsOwnInputStep) {
    InputSystem::ResetPads();
    // The pads then take different paths: 0 random input, 1 and 2 spin input, 3 and 4 the default
    // steps, and 5 the device's default routine.
    for (int32_t i = 0; i < kPadCount; ++i) InputSystem::Device(i)->queryAnswer = 1;
    InputSystem::Device(5)->queryAnswer = 0;  // the engine keeps this pad
    service_->randomInput[0].enabled = 1;
    service_->randomInput[0].interval = 0.0f;
    service_->spinInput[1] = 1;
    InputSystem::Pad(1)->currentButtons = 0x20000;  // the stop button was held
    service_->spinInput[2] = 1;
    PadExtraStepFlag = 1;
    FrameState::UpdatePads(service_);
    EXPECT_EQ(InputSystem::Device(0)->submits, 1);  // random input
    EXPECT_EQ(InputSystem::Device(0)->defaultSteps, 0);
    // The held 0x20000 is still there with 0x1100 added, so spin input adds its buttons to those
    // already down, even in the update that ends it.
    EXPECT_EQ(InputSystem::Pad(1)->currentButtons, 0x21100u);
    EXPECT_EQ(service_->spinInput[1], 0) << "the stop button ends spin input";
    EXPECT_EQ(service_->spinInput[2], 1);
    EXPECT_EQ(InputSystem::Pad(2)->sticks[0][0], 1.0f);  // cos 0
    EXPECT_EQ(InputSystem::Pad(2)->sticks[0][2], 0.5f);
    EXPECT_EQ(InputSystem::Device(3)->defaultSteps, InputSystem::Device(4)->defaultSteps);
    EXPECT_GT(InputSystem::Device(3)->defaultSteps, 0);
    EXPECT_EQ(InputSystem::Device(5)->defaultRoutineRuns, 1);
    EXPECT_EQ(InputSystem::Device(5)->defaultSteps, 0);
    // The step counter keeps adding up, so the next two checks look at its growth since this
    // point.
    const int32_t steps = InputSystem::Device(3)->defaultSteps;
    PadExtraStepFlag = 0;
    FrameState::UpdatePad(service_, InputSystem::Pad(3), InputSystem::Device(3), 3);
    EXPECT_EQ(InputSystem::Device(3)->defaultSteps - steps, steps - 1) << "one step fewer without the flag";
    // kPadCount is one past the last pad, so this call must leave the counter where the previous
    // one put it.
    FrameState::UpdatePad(service_, InputSystem::Pad(3), InputSystem::Device(3), kPadCount);
    EXPECT_EQ(InputSystem::Device(3)->defaultSteps - steps, steps - 1) << "no pad past the last";
    // The pads are global and the fixture makes no ResetPads call, so the answers set above would
    // reach later tests.
    InputSystem::ResetPads();
}

TEST_F(FrameStateService, ClearingAPendingTransitionLetsGoOfTheSuppressionToo) {
    Listener target;
    const EntityHandle handle = target.GetHandle();
    // The last argument is stored inverted: false sets pendingKeep to 1, which holds the
    // suppression on during the transition.
    SetPendingTransition(service_, &handle, 0x5151, false);
    EXPECT_EQ(service_->pendingKeep, 1);
    EXPECT_EQ(service_->pendingTarget, handle);
    ClearPendingTransition(service_);
    EXPECT_EQ(service_->pendingTransition, 0);
    EXPECT_EQ(service_->pendingKeep, 0);
    EXPECT_EQ(service_->pendingKey, 0u);
    EXPECT_FALSE(service_->pendingTarget.IsSet());
}

TEST_F(FrameStateService, ANetworkedSessionOutsidePhaseSixWithoutAuthorityIsNeverPaused) {
    // Two causes for a pause are on together, and the session has to override both.
    PlatformPauseFlag = 1;
    AppInactiveFlag = 1;
    NetworkSessionFlag = 1;
    Session::SetAuthority(false);
    Session::SetPhase(3);
    for (int32_t i = 0; i < 3; ++i) FrameAt(1.0 + i);
    EXPECT_EQ(service_->paused, 0);
    EXPECT_EQ(ProfileStore::Get()->pauseActions, 1);  // the pause turned on once, inactive
    EXPECT_EQ(SuppressionWords[0], 0u);               // nor suppressed

    // The flags stay as they were and only the phase changes, so the pause below comes from phase
    // 6 alone.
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
    // A group's word collects the bits of its holders. The group starts when the word leaves 0 and
    // stops when it returns to 0, so a second holder causes no second start, and the first one's
    // release causes no stop while the other remains.
    SetSuppressionBit4(true);
    EXPECT_EQ(ServiceGroups::Get(-59179).starts, 1);  // the word was already held

    FrameState::SetSuppression(service_, false);
    EXPECT_EQ(ServiceGroups::Get(-59179).on, 1);  // still held by bit 0x4
    // The other requester doesn't hold this group, so it stops as soon as the service lets go.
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
    // The target is alive but the key is 0, so the transition stays pending and keeps the game
    // paused meanwhile.
    SetPendingTransition(service_, &handle, 0, false);
    FrameAt(2.0);
    EXPECT_EQ(service_->pendingTransition, 1);
    EXPECT_EQ(service_->paused, 1);
    EXPECT_EQ(service_->suppressed, 1);  // flag false keeps the suppression

    service_->pendingKey = 0x5151;
    // Read beforehand, as only the increase by one counts and not the total.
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
    // Sixty frames of 1/30 second are two seconds, enough for the smoothed scale to fall below
    // 0.4.
    for (int32_t i = 0; i < 60; ++i) FrameState::UpdateFrame(service_, 1.0f / 30.0f);
    EXPECT_EQ(service_->slowActive, 1);
    EXPECT_LT(service_->timeScale, 0.4f);
    EXPECT_GT(service_->timeScale, 0.0f);

    EngineStartableService service2{};
    service2.queryAnswers[0] = 1;
    ServiceLocator::Register(2, &service2, sizeof(service2));
    // A single frame is enough: the scale jumps to 1 and isn't smoothed on the way up.
    FrameState::UpdateFrame(service_, 1.0f / 30.0f);
    EXPECT_EQ(service_->timeScale, 1.0f);
    EXPECT_EQ(service_->unscaled, 1);
    EXPECT_EQ(service_->paused, 1);  // service 2's questions also hold the game paused
    // Both registrations point at locals of this test, so they have to go before it returns.
    ServiceLocator::Register(2, nullptr, 0);
    SetLocalPlayerRecord(nullptr);
}

// Each input alone: whether it pauses the game and whether it suppresses the groups.
TEST_F(FrameStateService, EachHoldPausesOrSuppressesAsItsRuleSays) {
    EngineStartableService service2{};
    struct Case {
        const char* name;
        void (*set)(FrameState* service, EngineStartableService* service2);
        uint8_t paused;
        uint8_t suppressed;
        // Defaults to 0, so only the two inactivity rows need to name it.
        int32_t pauseActions = 0;  // the profile store pauses its action when inactivity pauses
    } cases[] = {
        {"nothing", [](FrameState*, EngineStartableService*) {}, 0, 0},
        {"pausing switched off", [](FrameState*, EngineStartableService*) { PauseEnableFlag = 0; }, 1, 1},
        {"the service not enabled", [](FrameState* s, EngineStartableService*) { s->enableFlags = 0; }, 1, 1},
        {"slot question A", [](FrameState*, EngineStartableService*) { SlotRegistry::Get()->answerA = 1; }, 1,
         1},
        {"inactive", [](FrameState*, EngineStartableService*) { AppInactiveFlag = 1; }, 1, 1, 1},
        {"inactive behind slot question B",
         [](FrameState*, EngineStartableService*) {
             // Compared with the row before, question B lifts the suppression but leaves the pause
             // and its profile action in place.
             AppInactiveFlag = 1;
             SlotRegistry::Get()->answerB = 1;
         },
         1, 0, 1},
        {"service 2's second question",
         [](FrameState*, EngineStartableService* s2) { s2->queryAnswers[1] = 1; }, 1, 1},
        {"the data service busy", [](FrameState*, EngineStartableService*) { DataService::BeginWork(); }, 0,
         1},
        {"the platform's pause", [](FrameState*, EngineStartableService*) { PlatformPauseFlag = 1; }, 1, 1},
    };
    for (const Case& c : cases) {
        ResetPlayState();
        *SlotRegistry::Get() = SlotRegistry{};
        DataService::ResetForTests();
        service2 = EngineStartableService{};
        // Undoes the row that clears the flag, so the rows don't depend on their order.
        service_->enableFlags = 1;
        FrameAt(1.0);  // every hold released
        // Registered after the releasing frame, so that frame runs without service 2 and the case
        // begins from an unpaused game.
        ServiceLocator::Register(2, &service2, sizeof(service2));
        c.set(service_, &service2);
        // Reset just before the measured frame, so pauseActions holds what this one frame did.
        ProfileStore::Reset();
        FrameAt(2.0);
        EXPECT_EQ(ProfileStore::Get()->pauseActions, c.pauseActions) << c.name;
        EXPECT_EQ(service_->paused, c.paused) << c.name;
        EXPECT_EQ(service_->suppressed, c.suppressed) << c.name;
        EXPECT_EQ(FrameState::GetStateByte(service_), c.paused) << c.name;
        // service2 lives on this test's stack, and the next row's releasing frame has to run
        // without it.
        ServiceLocator::Register(2, nullptr, 0);
    }
    ResetPlayState();
    *SlotRegistry::Get() = SlotRegistry{};
    DataService::ResetForTests();
}

TEST_F(FrameStateService, TheBaseIsToldOfTheOverlayOnlyWithTheThirdPlatformFlag) {
    // The service is told when the overlay or the second flag is set and the third flag is set
    // too; the third row shows that the first two together aren't enough.
    const struct {
        uint8_t overlay, second, third, told;
    } cases[] = {{1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 0, 0}, {0, 0, 1, 0}};
    for (const auto& c : cases) {
        StoreOverlayFlag = c.overlay;
        StoreSecondPlatformFlag = c.second;
        StoreThirdPlatformFlag = c.third;
        FrameAt(1.0);
        EXPECT_EQ(service_->overlayActive, c.told) << int(c.overlay) << int(c.second) << int(c.third);
    }
}

TEST_F(FrameStateService, ANetworkedSessionRunsAtNormalSpeedAndSlowMotionEnds) {
    LocalPlayerRecord player{0x4};
    SetLocalPlayerRecord(&player);
    // The player's flag asks for slow motion at the same time, so normal speed shows that the
    // session wins.
    NetworkSessionFlag = 1;
    FrameState::UpdateFrame(service_, 1.0f / 30.0f);
    EXPECT_EQ(service_->timeScale, 1.0f);
    EXPECT_EQ(service_->unscaled, 1);
    NetworkSessionFlag = 0;
    FrameState::UpdateFrame(service_, 1.0f / 30.0f);
    EXPECT_EQ(service_->slowActive, 1);
    // Without a player record the reason for slow motion is gone, and the next frame has to end
    // it.
    SetLocalPlayerRecord(nullptr);
    FrameState::UpdateFrame(service_, 1.0f / 30.0f);
    EXPECT_EQ(service_->slowActive, 0);
    EXPECT_EQ(service_->unscaled, 0);
}

TEST_F(FrameStateService, AFadeAboveOneIsNotEased) {
    // Starts above 1: halfway from 3 to 1 the linear value is 2. Easing with exponent 2 would have
    // given 4, so the expected 2 proves it was left out.
    OverrideVar::InitFloat(&service_->fadeVariable, 3.0f);
    FrameAt(0.0);
    FrameState::StartFade(service_, 1.0f, 2.0f, 2.0f, nullptr, 0);
    FrameAt(1.0);
    EXPECT_FLOAT_EQ(Fade(), 2.0f);
    FrameState::ResetFade(service_);
    EXPECT_EQ(Fade(), 1.0f);
    EXPECT_EQ(FadeMirrorVariable.AsFloat(), 1.0f);
}

class ViewToggleTest : public FrameStateService {
protected:
    void SetUp() override {
        // Has to come before the base SetUp: Init files the toggle, and a reset after it could
        // drop it again.
        ViewState::ResetForTests();
        FrameStateService::SetUp();  // Init files the view toggle
        *SlotRegistry::Get() = SlotRegistry{};
        source_.transform.position = {3, 0, 4, 1};
        *ViewState::SourceHandle() = source_.GetHandle();
    }
    void TearDown() override {
        // Removes a view entity that the test left on. Resolve gives null when there is none, so a
        // test that has already taken its entity away needs nothing here.
        if (WorldEntity* entity = ViewEntityHandle.Resolve()) Entity::Destroy(entity);
        ViewEntityHandle.Clear();
        ViewState::ResetForTests();
        FrameStateService::TearDown();
    }
    WorldEntity source_;
};

TEST_F(ViewToggleTest, OnPlacesOneActiveViewEntityInAFreeSlotAndOffTakesItAway) {
    // Init filed the toggle: the engine's view toggle reaches it.
    ASSERT_TRUE(IsToggleViewReady());
    FrameAt(7.0);
    ASSERT_TRUE(ViewState::Toggle(true));
    auto* entity = static_cast<ViewEntity*>(ViewEntityHandle.Resolve());
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->transform.position.x, 3.0f);
    EXPECT_EQ(entity->active, 1);
    EXPECT_EQ(entity->flags & 16, 16);
    EXPECT_EQ(NamedValueObject::Find(&entity->values, kViewEntityShownKey)->value, 1u);
    EXPECT_EQ(NamedValueObject::Find(&entity->values, kViewEntitySecondKey)->value, 0u);
    const ViewSlot* slot = ViewState::Slot(0);
    EXPECT_EQ(slot->entity.Resolve(), entity);
    EXPECT_EQ(slot->time, SecondsToTime(7.0));
    EXPECT_EQ(slot->values[0], 1.0f);
    EXPECT_EQ(slot->values[1], 60.0f);
    EXPECT_EQ(slot->values[2], 1.0f);
    EXPECT_EQ(slot->count, 1);
    EXPECT_EQ(slot->flag, 1);  // slot question A answered no
    EXPECT_EQ(slot->codes[0], 6);
    EXPECT_EQ(slot->codes[1], 7);
    // Refused while the first entity lives, so a caller has to toggle off before it can toggle on
    // again.
    EXPECT_FALSE(FrameState::ToggleViewEntity(true)) << "one view entity at a time";

    const int32_t released = TemplateService::ReleasedCount();
    EXPECT_TRUE(FrameState::ToggleViewEntity(false));
    EXPECT_FALSE(ViewEntityHandle.IsSet());
    EXPECT_EQ(ViewState::Slot(0)->entity.Resolve(), nullptr);
    EXPECT_EQ(TemplateService::ReleasedCount(), released + 1);
    // Toggling off cleared the handle, so TearDown can't find the entity any more; it is destroyed
    // through the pointer kept from above.
    Entity::Destroy(entity);
    EXPECT_TRUE(FrameState::ToggleViewEntity(false)) << "off without a view entity is taken too";
}

TEST_F(ViewToggleTest, TheSlotTakesTheFirstFreeOneAndTheAlternativeFactorAfterARepeat) {
    WorldEntity holder;
    // With slot 0 held, the search has to go on to slot 1.
    ViewState::Slot(0)->entity = holder.GetHandle();  // taken by a live entity
    // Two equal values left in the free slot count as a repeat, which makes the toggle write
    // kAlternativeSlotFactor instead of 1.
    ViewState::Slot(1)->values[0] = ViewState::Slot(1)->values[1] = 2.0f;
    // Question A now answers yes, so the slot's flag is expected to be 0, where the test above got
    // 1.
    SlotRegistry::Get()->answerA = 1;
    ASSERT_TRUE(FrameState::ToggleViewEntity(true));
    EXPECT_EQ(ViewState::Slot(1)->entity.Resolve(), ViewEntityHandle.Resolve());
    EXPECT_EQ(ViewState::Slot(1)->values[0], kAlternativeSlotFactor);
    EXPECT_EQ(ViewState::Slot(1)->flag, 0);

    // Unequal values are no repeat.
    FrameState::ToggleViewEntity(false);
    // Keeps slot 1 taken so that the next toggle reaches slot 2 with its unequal values.
    ViewState::Slot(1)->entity = holder.GetHandle();
    ViewState::Slot(2)->values[0] = 2.0f;
    ViewState::Slot(2)->values[1] = 3.0f;
    ASSERT_TRUE(FrameState::ToggleViewEntity(true));
    EXPECT_EQ(ViewState::Slot(2)->entity.Resolve(), ViewEntityHandle.Resolve());
    EXPECT_EQ(ViewState::Slot(2)->values[0], 1.0f);

    // With every slot held the entity is still made, just not registered.
    FrameState::ToggleViewEntity(false);
    for (int32_t i = 0; i < ViewState::kSlotCount; ++i) ViewState::Slot(i)->entity = holder.GetHandle();
    EXPECT_TRUE(FrameState::ToggleViewEntity(true));
    EXPECT_NE(ViewEntityHandle.Resolve(), nullptr);
}

TEST_F(ViewToggleTest, WithoutALiveViewSourceTheToggleIsAFailedCheckAndNothingIsMade) {
    // The toggle places its entity at the view source, so an empty source handle has to stop it
    // before anything is created.
    ViewState::SourceHandle()->Clear();
    EXPECT_FALSE(IsToggleViewReady());
    EXPECT_THROW(FrameState::ToggleViewEntity(true), AssertionFailure);
    EXPECT_EQ(ViewEntityHandle.Resolve(), nullptr);
}

// Takes an event by its first value alone: 1 is accepted and any other is refused, whatever the
// entity.
bool AcceptsAll(const WorldEntity*, uint64_t a, uint64_t, uint64_t) {
    return a == 1;
}

TEST_F(ViewToggleTest, AHolderEventIsPostedForALiveEntityServiceTwentyTwoTakesOrThatIsFlagged) {
    EntityHandleHolder holder;
    EXPECT_FALSE(holder.handle.IsSet());
    // The holder's handle isn't set yet, so there is nobody to post to.
    SendEventToEntity(&holder, 1, 0, 0);
    EXPECT_EQ(ViewState::PostCount(), 0);

    WorldEntity target;
    holder.handle = target.GetHandle();
    SendEventToEntity(&holder, 1, 0, 0);
    EXPECT_EQ(ViewState::PostCount(), 0) << "not taken, not flagged";
    ViewState::SetEventAcceptance(&AcceptsAll);
    SendEventToEntity(&holder, 1, 0, 0);
    // The acceptance function refuses a first value of 2, so only the call before this one adds a
    // post.
    SendEventToEntity(&holder, 2, 0, 0);
    EXPECT_EQ(ViewState::PostCount(), 1);
    // With this flag the entity gets the event although the acceptance function still refuses it.
    target.flags = 0x40;
    SendEventToEntity(&holder, 2, 0, 0);
    // Stops the test here on a wrong count, as the lines below read through the last post.
    ASSERT_EQ(ViewState::PostCount(), 2);
    EXPECT_EQ(ViewState::LastPost()->event, kHolderEventKey);
    EXPECT_EQ(ViewState::LastPost()->target, holder.handle);
    EXPECT_EQ(ViewState::LastPost()->entries, kHolderEventEntries);
}

// Which player flags and options slow the game: flag 4 alone, or the slow-motion option with
// flag 2; the platform's mode question halves the speed.
TEST_F(FrameStateService, SlowMotionNeedsFlagFourOrTheOptionWithFlagTwo) {
    const struct {
        uint8_t option;
        uint32_t flags;
        uint8_t slow;
    } cases[] = {{0, 0x0, 0}, {0, 0x2, 0}, {1, 0x2, 1}, {1, 0x0, 0}, {0, 0x4, 1}};
    for (const auto& c : cases) {
        SlowMotionOption = c.option;
        LocalPlayerRecord player{c.flags};
        SetLocalPlayerRecord(&player);
        // Runs one frame per row. The fourth row follows a slow one, so it also shows that slow
        // motion ends within a frame.
        FrameState::UpdateFrame(service_, 1.0f / 30.0f);
        EXPECT_EQ(service_->slowActive, c.slow) << int(c.option) << " " << c.flags;
    }
    SlowMotionOption = 0;
    // The last row's player is out of scope by now, so its record has to be dropped before another
    // frame runs.
    SetLocalPlayerRecord(nullptr);

    SetFramePlatformQueries({[] { return true; }, nullptr, nullptr});
    FrameState::UpdateFrame(service_, 1.0f / 30.0f);
    EXPECT_EQ(service_->timeScaleFactor, 0.5f);
    SetFramePlatformQueries({});
    FrameState::UpdateFrame(service_, 1.0f / 30.0f);
    EXPECT_EQ(service_->timeScaleFactor, 1.0f) << "an unregistered question answers no";
}

TEST_F(FrameStateService, TheForcedOptionIsSelectedWithItsPairOnlyWhenSet) {
    OptionSet* set = &service_->optionSets[0];
    const int32_t pairs = set->pairSets;
    // The pair is filled in while the key is 0, which shows that the key alone decides.
    ForcedOptionKey = ForcedOption{0, {2.0f, 3.0f}};
    FrameAt(1.0);
    EXPECT_EQ(set->pairSets, pairs) << "no key, no selection";
    ForcedOptionKey = ForcedOption{1, {2.0f, 3.0f}};
    FrameAt(2.0);
    EXPECT_EQ(set->selectedKey, 1u);
    EXPECT_EQ(set->pair[0], 2.0f);
    EXPECT_EQ(set->pair[1], 3.0f);
    ForcedOptionKey = ForcedOption{};
}

TEST_F(FrameStateService, TheFadePushesAtItsPriorityWithoutAFlagAndAFadeWithoutAMessageSendsNone) {
    Listener listener;
    const EntityHandle target = listener.GetHandle();
    FrameAt(0.0);
    FrameState::StartFade(service_, 0.0f, 2.0f, 1.0f, &target, 0);
    FrameAt(1.0);
    // Makes sure that there is an entry before the first one is read.
    ASSERT_EQ(service_->fadeVariable.count, 1);
    const OverrideEntry& entry = service_->fadeVariable.entries[0];
    EXPECT_EQ(entry.source, kFadeSource);
    EXPECT_EQ(entry.priority, kFadePriority);
    EXPECT_EQ(entry.weight, 1.0f);
    EXPECT_EQ(entry.duration, 0);
    EXPECT_EQ(entry.flag, 0);
    FrameAt(3.0);
    EXPECT_EQ(listener.received, 0);
    // The end of the fade clears its target even when there was no message to send.
    EXPECT_FALSE(service_->fadeTarget.IsSet());
}

TEST_F(FrameStateService, AFadeWithoutAMessageSendsNothingWhenReplacedOrWhenItEnds) {
    Listener listener;
    const EntityHandle target = listener.GetHandle();
    FrameAt(0.0);
    FrameState::StartFade(service_, 0.0f, 2.0f, 1.0f, &target, 0);
    FrameAt(0.5);
    // Replaces the first fade halfway; this one ends by the frame at 3 seconds, so both moments at
    // which a message could go out are covered.
    FrameState::StartFade(service_, 1.0f, 1.0f, 1.0f, &target, 0);
    FrameAt(3.0);
    FrameAt(4.0);
    // Looks at the count of every id: a message sent with id 0 would not show in received.
    EXPECT_EQ(listener.any, 0);
}

TEST_F(FrameStateService, EitherOverlaySlotQuestionBlocksPadInputAndNeitherFreesIt) {
    struct Case {
        const char* what;
        uint8_t answerA;
        uint8_t answerB;
        uint8_t blocked;
    };
    const Case cases[] = {{"question A", 1, 0, 1}, {"question B", 0, 1, 1}, {"neither", 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        *SlotRegistry::Get() = SlotRegistry{};
        SlotRegistry::Get()->answerA = c.answerA;
        SlotRegistry::Get()->answerB = c.answerB;
        FrameAt(1.0);
        // The row with neither answer comes after two blocked ones, so it also shows that the
        // block is lifted again.
        EXPECT_EQ(InputSystem::Get()->overlayBlock, c.blocked);
    }
    *SlotRegistry::Get() = SlotRegistry{};
}

TEST_F(FrameStateService, RandomInputClearsTheAnalogueValuesAndTriggers) {
    RandomInputRecord record;
    PadState pad{};
    // Filled with 0.5 first, as the pad starts at zero and clearing it would not show.
    for (float& value : pad.analogue) value = 0.5f;
    for (float& value : pad.triggers) value = 0.5f;
    InputDevice device{};
    RandomInputRecord::Step(&record, 0.01f, &pad, &device, 0);
    for (const float value : pad.analogue) EXPECT_EQ(value, 0.0f);
    for (const float value : pad.triggers) EXPECT_EQ(value, 0.0f);
}

TEST_F(FrameStateService, TheTransitionAppliesItsKeyInModeOneFlagOneLevelTwo) {
    Listener target;
    const EntityHandle handle = target.GetHandle();
    SetPendingTransition(service_, &handle, 0x5252, true);
    // The target is alive and the key is set, so the first frame already applies the transition.
    FrameAt(1.0);
    const OptionSetEntry* entry = OptionSet::Find(&service_->optionSets[1], 0x5252);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->mode, 1);
    EXPECT_EQ(entry->flag, 1);
    EXPECT_EQ(entry->level, 2);
}

TEST_F(FrameStateService, AHeldNetworkSessionLetsAnAppliedPauseGo) {
    PlatformPauseFlag = 1;
    FrameAt(1.0);
    ASSERT_EQ(service_->paused, 1);
    NetworkSessionFlag = 1;
    Session::SetAuthority(false);
    Session::SetPhase(3);
    // The platform's pause ends in the same frame as the session begins, and the pause applied
    // earlier must not stay behind.
    PlatformPauseFlag = 0;
    FrameAt(2.0);
    EXPECT_EQ(service_->paused, 0);
}

TEST_F(FrameStateService, OnlyTheFirstTwoSuppressionGroupsAreStartedAndStopped) {
    FrameState::SetSuppression(service_, true);
    EXPECT_EQ(ServiceGroups::Get(-59179).starts, 1);
    EXPECT_EQ(ServiceGroups::Get(2).starts, 1);
    EXPECT_EQ(ServiceGroups::Get(40).on, 1);
    // Group 40 is switched on without a start being counted, so only its on value shows the hold.
    EXPECT_EQ(ServiceGroups::Get(40).starts, 0);
    FrameState::SetSuppression(service_, false);
    EXPECT_EQ(ServiceGroups::Get(2).stops, 1);
    EXPECT_EQ(ServiceGroups::Get(40).stops, 0);
}

TEST_F(FrameStateService, RandomInputLeavesAStickAloneWhoseFlagIsClearAndDrawsButtonsInItsMask) {
    SeedRandom(99);
    RandomInputRecord record;
    record.interval = 0.0f;
    record.randomiseLeft = 0;
    record.buttonMask = 0x00ff;
    PadState pad{};
    InputDevice device{};
    uint32_t seen = 0;
    for (int32_t i = 0; i < 50; ++i) {
        RandomInputRecord::Step(&record, 0.01f, &pad, &device, 0);
        ASSERT_EQ(pad.sticks[0][0], 0.0f);
        ASSERT_EQ(pad.sticks[0][1], 0.0f);
        ASSERT_EQ(pad.currentButtons & ~0x00ffu, 0u);
        // Gathers the buttons of all 50 steps, as one step may draw none. Had none been drawn at
        // all, the mask check above would have proved nothing.
        seen |= pad.currentButtons;
    }
    EXPECT_NE(seen, 0u) << "buttons are drawn";
    // The right stick still moves, so the cleared flag turns off the left one alone.
    EXPECT_NE(record.rightX, 0.0f);
}

TEST_F(FrameStateService, SpinInputsRightStickFollowsTheTuningValue) {
    service_->spinInput[0] = 1;
    SpinInputTuning = 0.5f;
    PadState pad{};
    InputDevice device{};
    FrameState::SpinInputStep(service_, &pad, &device, 0);
    // The tuning value reaches the stick with its sign turned: 0.5 gives -0.5.
    EXPECT_FLOAT_EQ(pad.sticks[0][3], -0.5f);
    SpinInputTuning = 0.0f;
}

TEST_F(FrameStateService, InitResetsTheSlowMotionAndAMissingClockReadsZero) {
    // SetUp has already run Init, so the fields are dirtied first; otherwise the zeros below would
    // pass without a second Init.
    service_->slowActive = 1;
    service_->unscaled = 1;
    PhaseResult result;
    Listener listener;
    service_->fadeTarget = listener.GetHandle();
    FrameState::Init(service_, &result);
    EXPECT_EQ(service_->slowActive, 0);
    EXPECT_EQ(service_->unscaled, 0);
    EXPECT_FALSE(service_->fadeTarget.IsSet());
    ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
    EXPECT_EQ(GetFrameTime(), 0);
    ServiceLocator::Register(kFrameStateServiceId, service_, sizeof(FrameState));
}

TEST_F(FrameStateService, AFrameStepOutsideAuthorityWithAHoldValueNeedsThePermit) {
    Session::SetAuthority(false);
    // A frame step is allowed when block is 0 and either the hold value is 0 or permit is 1. The
    // second row shows that block wins even without a hold value.
    const struct {
        int32_t hold;
        uint8_t permit, block;
        bool allowed;
    } cases[] = {{0, 0, 0, true}, {0, 1, 1, false}, {1, 0, 0, false}, {1, 1, 0, true}, {1, 1, 1, false}};
    for (const auto& c : cases) {
        service_->frameHoldValue = c.hold;
        FrameStepSettingsRecord = {c.permit, c.block};
        EXPECT_EQ(IsFrameStepAllowed(), c.allowed) << c.hold << int(c.permit) << int(c.block);
    }
    // Left in the state that permits steps, so the last row's block doesn't carry over into later
    // tests.
    FrameStepSettingsRecord = {1, 0};
}

TEST_F(FrameStateService, TheHandleHelpersLeaveEverythingEmpty) {
    WorldEntity entity;
    EntityHandle handles[32];
    // Every handle is set first, so one that ClearHandles passed over would be found.
    for (EntityHandle& handle : handles) handle = entity.GetHandle();
    ClearHandles(handles);
    for (const EntityHandle& handle : handles) EXPECT_FALSE(handle.IsSet());
    EntityHandle one = entity.GetHandle();
    ClearHandle(&one);
    EXPECT_FALSE(one.IsSet());
    uint8_t byte = 7;
    ClearByte(&byte);
    EXPECT_EQ(byte, 0);
    EXPECT_EQ(HandleOfEntity(&entity), entity.GetHandle());
    EXPECT_FALSE(HandleOfEntity(nullptr).IsSet());
}

TEST(RemapClamped, HoldsTheEndOutputsAlsoForReversedIntervals) {
    // The input 1 is halfway from 0 to 2, so the output is halfway from 10 to 20.
    EXPECT_FLOAT_EQ(RemapClamped(0.0f, 2.0f, 10.0f, 20.0f, 1.0f), 15.0f);
    EXPECT_FLOAT_EQ(RemapClamped(0.0f, 2.0f, 10.0f, 20.0f, -5.0f), 10.0f);
    EXPECT_FLOAT_EQ(RemapClamped(1.0f, 1.0f, 10.0f, 20.0f, 2.0f), 20.0f) << "beyond an empty interval: y1";
    EXPECT_FLOAT_EQ(RemapClamped(0.0f, 2.0f, 10.0f, 20.0f, 5.0f), 20.0f);
    // The interval runs down from 2 to 0, so 5 lies before its start and gives the first output.
    EXPECT_FLOAT_EQ(RemapClamped(2.0f, 0.0f, 10.0f, 20.0f, 5.0f), 10.0f);
    EXPECT_FLOAT_EQ(RemapClamped(2.0f, 0.0f, 10.0f, 20.0f, -1.0f), 20.0f);
    // In the reversed interval 0.5 is (0.5 - 2) / (0 - 2) = 0.75 of the way, which gives 10 + 7.5.
    EXPECT_FLOAT_EQ(RemapClamped(2.0f, 0.0f, 10.0f, 20.0f, 0.5f), 17.5f);
}

// The slow-motion markers: one spawn of the "on" type when slow motion starts and one of the
// "off" type when it ends, and only while the platform's first state question holds.
int32_t g_markerSpawns[2] = {};
// Stands in as the marker's creation function: it counts the call and returns null, as the test
// needs no marker object.
void* CountOnMarker(void*, void*) {
    ++g_markerSpawns[0];
    return nullptr;
}
void* CountOffMarker(void*, void*) {
    ++g_markerSpawns[1];
    return nullptr;
}

TEST_F(FrameStateService, SlowMotionMarkersAreSpawnedOnlyWhileTheFirstStateQuestionHolds) {
    static ClassDescriptor onMarker{};
    static ClassDescriptor offMarker{};
    TypeRegistry::Register(&onMarker, nullptr, 0x8a71b71de8670e42, &CountOnMarker, 0, kWorldEntityTypeHash);
    TypeRegistry::Register(&offMarker, nullptr, 0x5d69658faaf1fc24, &CountOffMarker, 0, kWorldEntityTypeHash);
    TypeRegistry::Build();
    LocalPlayerRecord slow{0x4};
    for (const bool state1 : {false, true}) {
        // Each pass starts from zero, so the second can't inherit spawns from the first.
        g_markerSpawns[0] = g_markerSpawns[1] = 0;
        // The plus sign turns the lambda into a plain function pointer, so that both branches of
        // the conditional can share a type with nullptr.
        SetFramePlatformQueries({nullptr, state1 ? +[] { return true; } : nullptr, nullptr});
        SetLocalPlayerRecord(&slow);
        FrameState::UpdateFrame(service_, 1.0f / 30.0f);
        FrameState::UpdateFrame(service_, 1.0f / 30.0f);  // still slow: no second marker
        SetLocalPlayerRecord(nullptr);
        // Slow motion ends in this frame, which is when the second marker is due.
        FrameState::UpdateFrame(service_, 1.0f / 30.0f);
        EXPECT_EQ(g_markerSpawns[0], state1 ? 1 : 0) << state1;
        EXPECT_EQ(g_markerSpawns[1], state1 ? 1 : 0) << state1;
    }
    SetFramePlatformQueries({});
    // Taken out again so that slow motion in later tests doesn't reach these counters.
    TypeRegistry::Unregister(&onMarker);
    TypeRegistry::Unregister(&offMarker);
}

// Slot question C alone holds the game at normal speed, slow motion or not.
TEST_F(FrameStateService, SlotQuestionCAloneHoldsNormalSpeed) {
    LocalPlayerRecord slow{0x4};
    SetLocalPlayerRecord(&slow);
    SlotRegistry::Get()->answerC = 1;
    for (int32_t i = 0; i < 10; ++i) FrameState::UpdateFrame(service_, 1.0f / 30.0f);
    EXPECT_EQ(service_->unscaled, 1);
    EXPECT_EQ(service_->timeScale, 1.0f);
    EXPECT_EQ(service_->paused, 0) << "question C does not pause";
    *SlotRegistry::Get() = SlotRegistry{};
    // The same player slows the game as soon as question C is withdrawn, so it was the question
    // that held the normal speed.
    FrameState::UpdateFrame(service_, 1.0f / 30.0f);
    EXPECT_EQ(service_->unscaled, 0);
    EXPECT_EQ(service_->slowActive, 1);
    SetLocalPlayerRecord(nullptr);
}

// The platform clock is the engine's ticks in 32.32 seconds, fraction included.
TEST(FrameStatePlatformTime, IsTheTickCountInFixedPointSeconds) {
    const auto seconds = [] {
        return static_cast<double>(GetTicks()) / static_cast<double>(GetTickFrequency());
    };
    for (int32_t i = 0; i < 5; ++i) {
        // The clock moves between calls, so the platform time is checked to lie between two
        // readings and not for equality.
        const double before = seconds();
        // Dividing by 2^32 turns the fixed-point value into seconds: 0x180000000 is 1.5. The 1e-6
        // below leaves room for rounding, as one fixed-point unit is only about 2.3e-10 seconds.
        const double now = static_cast<double>(FrameState::PlatformTime()) / 4294967296.0;
        const double after = seconds();
        EXPECT_GE(now, before - 1e-6);
        EXPECT_LE(now, after + 1e-6);
    }
}
}  // namespace
