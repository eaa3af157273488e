/*
 * Drives the one shared fade overlay by hand: a test sets the fake clock, switches the overlay on
 * or off, calls Update once for each simulated frame and reads back the state number. Switching on
 * puts the state at 0; with settings registered, Updates take it through 1 (placed) and 2 (shown),
 * then 3 (ending) and 4 (release) to 5, which is idle. Drawing is separate from Update and works
 * from the clock. Quads, passes, visuals and engine calls land in global recorders, so tests reset
 * those or compare counts before and after. The derived fixtures repeat the switch-on with a
 * logging companion and with the program's own.
 */
#include "platform/loading/screen_fade_overlay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/services.h"
#include "engine/render/companion_entity.h"
#include "engine/render/display.h"
#include "engine/render/overlay_frame_calls.h"
#include "engine/render/screen_passes.h"
#include "engine/render/view_state.h"
#include "engine/sync/sync.h"
#include "engine/world/entity_parent.h"
#include "engine/world/template_service.h"
#include "engine/world/world.h"
#include "platform/lighting/tests/lighting_fixture.h"
#include "platform/loading/progress_screen.h"
#include "platform/loading/screen_fade_companion.h"
#include "tables/render_state_table.h"

namespace {

constexpr uint64_t kAsset = 0x51;

// The overlay is a single object that outlives each test, so it is reset both before and after,
// and the settings, companion and veto are put back to a known value as well.
class ScreenFadeTest : public LightingTest {
protected:
    void SetUp() override {
        LightingTest::SetUp();
        overlay_ = GetScreenFadeOverlay();
        ScreenFadeOverlay::Reset(overlay_);
        VisualSystem::Reset();
        ScreenQuads::Reset();
        SetScreenFadeVeto(false);
    }
    void TearDown() override {
        // The order matters: the request goes off first, and the Update after it switches the
        // overlay off while the settings and the companion are still installed. Clearing the
        // companion first would leave nothing to take down an entity it had made.
        RequestScreenFade(false);
        ScreenFadeOverlay::Update(overlay_);  // the overlay sees the request go back
        NameRegistry::Unregister(kScreenFadeSettingsId);
        SetScreenFadeCompanion(nullptr);
        ScreenFadeOverlay::Reset(overlay_);
        VisualSystem::Reset();
        LightingTest::TearDown();
    }

    // The registry is given the address of a fixture member, which is why TearDown unregisters it
    // before the fixture dies. Tests that leave this call out keep a switched-on overlay in state
    // 0.
    void RegisterSettings() { NameRegistry::Register(kScreenFadeSettingsId, &settings_); }
    // The clock moves only here, so several Updates in a row all happen at the same instant.
    void At(double seconds) { clock_->time = SecondsToTime(seconds); }

    // The opacity of the cover drawn now, 0 when the screen is left clear.
    float Cover() {
        // The count tells a fresh quad from an old one; LastOpacity alone could still report the
        // cover of an earlier draw. This is a real Draw with its side effects, and some tests call
        // it just for those.
        const int32_t before = ScreenQuads::Count();
        ScreenFadeOverlay::Draw(overlay_, &target_);
        return ScreenQuads::Count() == before ? 0.0f : ScreenQuads::LastOpacity();
    }

    ScreenFadeOverlay* overlay_ = nullptr;
    // The 0.5 and 0.25 are delays in seconds that show up in the overlay's deadline: placing at
    // 1.0 gives 1.5, and ending at 1.9 gives 2.15.
    ScreenFadeSettings settings_ = {kAsset, 0.5f, 0.25f, 1};
    // Only the address is used, as a target that is not null.
    int target_ = 0;
};

TEST_F(ScreenFadeTest, StartsIdleAndWithoutItsSettingsNoStateAdvances) {
    EXPECT_EQ(overlay_->state, 5);
    EXPECT_FLOAT_EQ(overlay_->fadeIn, 1.5f);
    EXPECT_FLOAT_EQ(overlay_->fadeOut, 0.2f);
    EXPECT_FLOAT_EQ(overlay_->delay, -1.0f);
    EXPECT_EQ(overlay_->start, kNotStarted);
    EXPECT_EQ(overlay_->end, kNotStarted);
    EXPECT_EQ(overlay_->visual.generation, 1);
    // The stored delay is -1, yet the getter reports 0, so callers don't see the negative value.
    EXPECT_FLOAT_EQ(ScreenFadeOverlay::GetDelay(overlay_), 0.0f);

    ScreenFadeOverlay::SetActiveLocked(overlay_, true);
    // Several frames rather than one, to show that the overlay goes on waiting in state 0 and
    // makes no visual, instead of merely starting late.
    for (int32_t frame = 0; frame < 5; ++frame) ScreenFadeOverlay::Update(overlay_);
    EXPECT_EQ(overlay_->state, 0);
    EXPECT_EQ(VisualSystem::LiveCount(), 0);
}

// Whole queues are compared. Effect 2 is playing when the overlay comes on and must be gone,
// leaving 3 alone; 2 is then played again, and switching off must take out 3 and leave 2.
TEST_F(ScreenFadeTest, SwitchingOnPlaysOnlyTheSweepAndOffRemovesOnlyIt) {
    CreateActiveSet();
    DeviceOutputSet::PlayAll(set_, 2);
    ScreenFadeOverlay::SetActiveLocked(overlay_, true);
    for (DeviceOutput* output : set_->outputs) EXPECT_EQ(Queue(output), (std::vector<int32_t>{3}));
    DeviceOutputSet::PlayAll(set_, 2);
    ScreenFadeOverlay::SetActiveLocked(overlay_, false);
    for (DeviceOutput* output : set_->outputs) EXPECT_EQ(Queue(output), (std::vector<int32_t>{2}));
}

TEST_F(ScreenFadeTest, CoverFadesInFromSwitchOnAndReturnsWithinTheFadeOutOfTheEnd) {
    RegisterSettings();
    At(10.0);
    ScreenFadeOverlay::SetActiveLocked(overlay_, true);
    ScreenFadeOverlay::Update(overlay_);
    struct Step {
        double at;
        bool setEnd;
        float cover;
    };
    // The rows run in time order on one overlay, so the end set in the 13.0 row still holds for
    // the rows after it. With a fade-out of 0.2 s, 13.1 is 0.1 / 0.2 = half covered.
    const Step steps[] = {
        {10.0, false, 1.0f},                        // covered at switch-on
        {10.75, false, 0.5f},                       // half-way through the 1.5 s fade-in
        {11.5, false, 0.0f},                        // clear
        {13.0, true, 0.0f},                         // the end is set: not covered yet
        {13.1, false, 0.5f},  {13.2, false, 1.0f},  // covered again 0.2 s after the end
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at);
        At(step.at);
        if (step.setEnd) ScreenFadeOverlay::SetEndTime(overlay_);
        // A tolerance is needed because values such as 13.1 and 0.2 have no exact binary form, so
        // the ratio does not come out at exactly 0.5.
        EXPECT_NEAR(Cover(), step.cover, 1e-3);
    }
}

TEST_F(ScreenFadeTest, StatesPlaceTheVisualShowItAndReleaseItAfterTheEnd) {
    RegisterSettings();
    At(1.0);
    // Here the overlay is switched on through the request instead of directly. One Update both
    // picks the request up and makes the first step, so active is 1 and the state is already 1
    // afterwards.
    RequestScreenFade(true);
    ScreenFadeOverlay::Update(overlay_);
    EXPECT_EQ(overlay_->active, 1);
    EXPECT_EQ(overlay_->state, 1);
    // The time of the placement plus the first delay from the settings: 1.0 + 0.5.
    EXPECT_FLOAT_EQ(overlay_->deadline, 1.5f);
    EXPECT_FALSE(ScreenFadeOverlay::IsReady(overlay_));

    // The clock still stands at 1.0, before the deadline of 1.5, so the deadline does not hold
    // back the step from 1 to 2; it counts for IsReady.
    ScreenFadeOverlay::Update(overlay_);
    EXPECT_EQ(overlay_->state, 2);
    EXPECT_TRUE(VisualSystem::Exists(overlay_->visual));
    At(1.6);
    Cover();
    EXPECT_TRUE(ScreenFadeOverlay::IsReady(overlay_)) << "shown and past the first delay";

    // The end is stamped at 1.6 and the fade-out lasts 0.2 s, so it runs until 1.8: 1.7 falls
    // inside it and 1.9 is past it.
    ScreenFadeOverlay::SetEndTime(overlay_);
    At(1.7);
    ScreenFadeOverlay::Update(overlay_);
    EXPECT_EQ(overlay_->state, 2) << "the fade-out is still running";
    At(1.9);
    ScreenFadeOverlay::Update(overlay_);
    EXPECT_EQ(overlay_->state, 3);
    EXPECT_EQ(overlay_->active, 0);
    // The overlay takes the request back itself when the fade-out is over, so that the request and
    // the active flag agree again without the caller doing anything.
    EXPECT_FALSE(ScreenFadeRequestedOn());
    ScreenFadeOverlay::Update(overlay_);
    EXPECT_EQ(overlay_->state, 4);
    EXPECT_FLOAT_EQ(overlay_->deadline, 1.9f + 0.25f);
    // The release does not wait for its deadline of 2.15: the clock is still at 1.9 when the
    // visual goes and the state becomes idle.
    ScreenFadeOverlay::Update(overlay_);
    EXPECT_EQ(overlay_->state, 5);
    EXPECT_EQ(VisualSystem::LiveCount(), 0);
    EXPECT_EQ(overlay_->placed, 0);
    // Start and end survive the step into state 5 and are cleared by the first Update that begins
    // there.
    ScreenFadeOverlay::Update(overlay_);
    EXPECT_EQ(overlay_->start, kNotStarted);
    EXPECT_EQ(overlay_->end, kNotStarted);
}

TEST_F(ScreenFadeTest, TheShownOverlayRunsItsScreenPassAndIdleFreesTheBufferOnlyWhenItsLockIsFree) {
    RegisterSettings();
    ScreenPasses::Reset();
    ScreenFadeOverlay::RunScreenPass(overlay_);
    EXPECT_EQ(ScreenPasses::Count(), 0) << "no pass before the visual is shown";

    RequestScreenFade(true);
    ScreenFadeOverlay::Update(overlay_);
    ScreenFadeOverlay::Update(overlay_);
    ASSERT_EQ(overlay_->state, 2);
    // The buffer exists by the time the visual is shown, and it is what the pass needs: once it is
    // freed, at the end of this test, RunScreenPass adds nothing.
    EXPECT_TRUE(ScreenFadeHoldsRenderBuffer());
    ScreenFadeOverlay::RunScreenPass(overlay_);
    ASSERT_EQ(ScreenPasses::Count(), 1);
    const ScreenPasses::Pass pass = ScreenPasses::Last();
    EXPECT_EQ(pass.groups[0], 240u);  // ceil(1920 / 8)
    EXPECT_EQ(pass.groups[1], 135u);  // ceil(1080 / 8)
    EXPECT_EQ(pass.groups[2], 1u);
    float size[2];
    // The constants are raw bytes, so floats are copied out rather than read through a cast
    // pointer. The parts checked here join up to 64 bytes: size at 0, zeros from 8, inverse size
    // at 32, and the six template floats from 40.
    std::memcpy(size, pass.constants, sizeof(size));
    EXPECT_FLOAT_EQ(size[0], 1920.0f);
    EXPECT_FLOAT_EQ(size[1], 1080.0f);
    float inverse[2];
    std::memcpy(inverse, pass.constants + 32, sizeof(inverse));
    EXPECT_FLOAT_EQ(inverse[0], 1.0f / 1920.0f);
    EXPECT_FLOAT_EQ(inverse[1], 1.0f / 1080.0f);
    // The rest of the record is the template's: the description's other words clear, then
    // four ones and two zeros.
    const float rest[6] = {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f};
    const uint8_t clear[24] = {};
    EXPECT_EQ(std::memcmp(pass.constants + 8, clear, sizeof(clear)), 0);
    EXPECT_EQ(std::memcmp(pass.constants + 40, rest, sizeof(rest)), 0);
    EXPECT_TRUE(SpinLock::TryLock(GetScreenFadeBufferLock())) << "the pass let its lock go";
    // The probe above took the lock itself, so it must give it back before the next pass needs it.
    SpinLock::Unlock(GetScreenFadeBufferLock());

    // The frame image's size, or the headless 1920 x 1080 while it has none.
    struct Size {
        int32_t width;
        int32_t height;
        uint32_t groups[2];
        float used[2];
    };
    // 601 / 8 is 75.125 and rounds up to 76 groups, so the last partial row is covered too. If
    // just one dimension is 0, both fall back: 1000 x 0 gives 1920 x 1080, not 1000 x 1080.
    for (const Size c :
         {Size{1000, 601, {125, 76}, {1000.0f, 601.0f}}, Size{0, 0, {240, 135}, {1920.0f, 1080.0f}},
          Size{0, 600, {240, 135}, {1920.0f, 1080.0f}}, Size{1000, 0, {240, 135}, {1920.0f, 1080.0f}}}) {
        SCOPED_TRACE(c.width);
        BackBuffers::NotifyResize(c.width, c.height);
        ScreenFadeOverlay::RunScreenPass(overlay_);
        const ScreenPasses::Pass sized = ScreenPasses::Last();
        EXPECT_EQ(sized.groups[0], c.groups[0]);
        EXPECT_EQ(sized.groups[1], c.groups[1]);
        std::memcpy(size, sized.constants, sizeof(size));
        EXPECT_EQ(size[0], c.used[0]);
        EXPECT_EQ(size[1], c.used[1]);
    }
    // The size is global, so it is cleared for later tests. Resetting the pass count as well makes
    // the single pass below the baseline for the last check.
    BackBuffers::Reset();
    ScreenPasses::Reset();
    ScreenFadeOverlay::RunScreenPass(overlay_);
    ASSERT_EQ(ScreenPasses::Count(), 1);

    RequestScreenFade(false);
    // Switching off in state 2 leads to 3, and the same Update goes on to 4; the second one
    // reaches 5. The buffer is still held then, because it is freed by an Update that starts out
    // idle.
    ScreenFadeOverlay::Update(overlay_);  // off, then on to the release
    ScreenFadeOverlay::Update(overlay_);
    ASSERT_EQ(overlay_->state, 5);
    // The render side holds the lock: the buffer waits for a later frame.
    SpinLock::Lock(GetScreenFadeBufferLock());
    // Update has to give up at once when the lock is taken. This same thread holds it, so waiting
    // here would never end.
    ScreenFadeOverlay::Update(overlay_);
    SpinLock::Unlock(GetScreenFadeBufferLock());
    EXPECT_TRUE(ScreenFadeHoldsRenderBuffer());
    ScreenFadeOverlay::Update(overlay_);
    EXPECT_FALSE(ScreenFadeHoldsRenderBuffer());
    ScreenFadeOverlay::RunScreenPass(overlay_);
    EXPECT_EQ(ScreenPasses::Count(), 1) << "no pass once the buffer is freed";
}

// The states' own bytes and refreshes: a visual is refreshed only in the states that say so
// (or while something asks to keep it), the skip byte lets one placement pass and is cleared,
// the fade-out ends only once it is wholly past, and the idle state draws no cover.
TEST_F(ScreenFadeTest, TheStatesRefreshOnlyWhereTheySayAndTheFadeOutEndsOnlyPastItsEnd) {
    RegisterSettings();
    // 0.25 has an exact binary form, unlike the default 0.2, so the clock can be put precisely on
    // the end of the fade-out: 2.0 + 0.25 = 2.25.
    overlay_->fadeOut = 0.25f;
    At(1.0);
    ScreenFadeOverlay::SetActiveLocked(overlay_, true);
    ScreenFadeOverlay::Update(overlay_);
    EXPECT_EQ(overlay_->placed, 1);
    // Set between the two Updates because it is the step from 1 to 2 that reads it. Without it
    // that step would have made a visual.
    overlay_->skipPlaceCheck = 1;
    ScreenFadeOverlay::Update(overlay_);
    ASSERT_EQ(overlay_->state, 2);
    EXPECT_EQ(VisualSystem::LiveCount(), 0) << "the skip byte lets the placement pass";
    EXPECT_EQ(overlay_->skipPlaceCheck, 0);

    // Back through the placement, this time with the visual.
    ScreenFadeOverlay::SetActiveLocked(overlay_, false);
    // Off and on again with no Update between them puts the state back to 0, so two Updates bring
    // it to 2 once more.
    ScreenFadeOverlay::SetActiveLocked(overlay_, true);
    ScreenFadeOverlay::Update(overlay_);
    ScreenFadeOverlay::Update(overlay_);
    ASSERT_EQ(overlay_->state, 2);
    const VisualHandle first = overlay_->visual;
    ASSERT_TRUE(VisualSystem::Exists(first));
    ScreenFadeOverlay::Update(overlay_);
    EXPECT_EQ(VisualSystem::RefreshCount(first), 0) << "nothing asks to keep it";
    // The keep flag is global and is raised for exactly one Update, so the count must go up by
    // exactly one.
    SetScreenFadeKeepVisual(true);
    ScreenFadeOverlay::Update(overlay_);
    SetScreenFadeKeepVisual(false);
    EXPECT_EQ(VisualSystem::RefreshCount(first), 1);

    // Placed again while it is still shown: the old visual is refreshed and a new one made.
    ScreenFadeOverlay::SetActiveLocked(overlay_, false);
    ScreenFadeOverlay::SetActiveLocked(overlay_, true);
    ScreenFadeOverlay::Update(overlay_);
    ScreenFadeOverlay::Update(overlay_);
    EXPECT_EQ(VisualSystem::RefreshCount(first), 2);
    const VisualHandle second = overlay_->visual;
    EXPECT_TRUE(VisualSystem::Exists(second));

    At(2.0);
    ScreenFadeOverlay::SetEndTime(overlay_);
    At(2.25);
    ScreenFadeOverlay::Update(overlay_);
    // The comparison is strict: at 2.25 the fade-out does not yet count as past, so the fully
    // covered frame still belongs to the shown state.
    EXPECT_EQ(overlay_->state, 2) << "exactly at the end of the fade-out";
    At(2.5);
    ScreenFadeOverlay::Update(overlay_);
    ASSERT_EQ(overlay_->state, 3);
    // Only the change matters, so the check does not depend on how often the visual was refreshed
    // earlier.
    const int32_t before = VisualSystem::RefreshCount(second);
    ScreenFadeOverlay::Update(overlay_);
    EXPECT_EQ(VisualSystem::RefreshCount(second), before + 1) << "the ending state refreshes it";
    ScreenFadeOverlay::Update(overlay_);
    ASSERT_EQ(overlay_->state, 5);
    EXPECT_NE(overlay_->start, kNotStarted) << "the times reset at the next update";
    // Start and end are still set, and at 2.5 the finished fade-out would mean a full cover. It is
    // therefore the idle state, not a missing time, that stops the drawing.
    EXPECT_EQ(Cover(), 0.0f) << "an idle overlay draws no cover";
}

// In state 0 nothing has been placed, so switching off goes straight to 4. One Update later
// something has been placed, and switching off goes through the ending state 3. Switching on
// between the two halves restarts from 0.
TEST_F(ScreenFadeTest, SwitchingOffBeforeTheFirstUpdateSkipsToReleaseAndLaterToEnding) {
    RegisterSettings();
    ScreenFadeOverlay::SetActiveLocked(overlay_, true);
    ScreenFadeOverlay::SetActiveLocked(overlay_, false);
    EXPECT_EQ(overlay_->state, 4);

    ScreenFadeOverlay::SetActiveLocked(overlay_, true);
    ScreenFadeOverlay::Update(overlay_);
    ScreenFadeOverlay::SetActiveLocked(overlay_, false);
    EXPECT_EQ(overlay_->state, 3);
}

TEST_F(ScreenFadeTest, AVetoOrAFailedCompanionChangesWhatSwitchingOnDoes) {
    struct Veto {
        int32_t engineAnswer;
        bool gameByte;
    };
    // A nonzero answer from the engine vetoes, negative ones included, and so does the game byte
    // alone when the engine answers 0.
    for (const Veto v : {Veto{1, false}, Veto{-1, false}, Veto{0, true}}) {
        SCOPED_TRACE(v.engineAnswer);
        OverlayFrameCalls::Reset();
        OverlayFrameCalls::SetVetoAnswer(v.engineAnswer);
        SetScreenFadeVeto(v.gameByte);
        ScreenFadeOverlay::SetActiveLocked(overlay_, true);
        // The engine is asked once even in the row where the game byte is enough to refuse.
        EXPECT_EQ(OverlayFrameCalls::VetoQueryCount(), 1u);
        EXPECT_EQ(overlay_->active, 0);
        EXPECT_FALSE(ScreenFadeRequestedOn());
        EXPECT_EQ(OverlayFrameCalls::PrepareCount(), 0u) << "nothing of the switch-on runs";
    }
    OverlayFrameCalls::Reset();
    SetScreenFadeVeto(false);
    // A companion's callbacks are plain function pointers, so the lambda can't capture; static
    // storage lets it reach the counter.
    static int creations = 0;
    // Static also keeps this alive until TearDown, which switches off and clears the companion
    // after the test body has returned. The other callbacks are null, so the overlay must not call
    // them while it has no live entity.
    static const ScreenFadeCompanion failing = {[](EntityHandle*) {
                                                    ++creations;
                                                    return false;
                                                },
                                                nullptr, nullptr, nullptr, nullptr};
    SetScreenFadeCompanion(&failing);
    CreateActiveSet();
    At(2.0);
    ScreenFadeOverlay::SetActiveLocked(overlay_, true);
    EXPECT_EQ(creations, 1);
    EXPECT_FALSE(overlay_->entity.IsLive());
    EXPECT_EQ(overlay_->active, 1);
    EXPECT_TRUE(ScreenFadeRequestedOn());
    EXPECT_EQ(Queue(set_->outputs[0]), (std::vector<int32_t>{3})) << "the lighting runs without the entity";
    EXPECT_NEAR(Cover(), 1.0f, 1e-6) << "and so does the fade";
}

// The delay counts from the switch-on at 4.0 and ends at 4.5, so 4.4 is too early and 4.6 is due;
// an overlay that is not on is never due here. The mark is separate from this: stamped at 20.0, it
// is recent at 29.9 and no longer at 30.1.
TEST_F(ScreenFadeTest, FadeInIsDueOnceTheDelayHasPassedAndTheMarkIsRecentForTenSeconds) {
    overlay_->delay = 0.5f;
    At(4.0);
    EXPECT_FALSE(ScreenFadeOverlay::IsFadeInDue(overlay_));
    ScreenFadeOverlay::SetActiveLocked(overlay_, true);
    At(4.4);
    EXPECT_FALSE(ScreenFadeOverlay::IsFadeInDue(overlay_));
    At(4.6);
    EXPECT_TRUE(ScreenFadeOverlay::IsFadeInDue(overlay_));

    At(20.0);
    EXPECT_EQ(ScreenFadeOverlay::StampMark(overlay_), SecondsToTime(20.0));
    At(29.9);
    EXPECT_TRUE(ScreenFadeOverlay::IsMarkRecent(overlay_));
    At(30.1);
    EXPECT_FALSE(ScreenFadeOverlay::IsMarkRecent(overlay_));
}

// A companion that keeps what the overlay asked of it.
struct CompanionLog {
    WorldEntity entity;
    // What the state callback reports. Tests set it by hand, and messages do not change it, so the
    // overlay can be shown a companion that has not reacted.
    uint64_t state = 0;
    int32_t creations = 0;
    int32_t removals = 0;
    std::vector<uint64_t> messages;
    std::vector<float> arguments;
    std::vector<bool> ageMarks;
};
// The callbacks get no context argument, so they find the current test's log through this pointer.
// It is valid only between the fixture's SetUp and TearDown.
CompanionLog* g_log = nullptr;

// In order: create, remove, read the state, send a message with its argument, and tell whether the
// mark is old.
const ScreenFadeCompanion kLoggingCompanion = {
    [](EntityHandle* out) {
        ++g_log->creations;
        *out = g_log->entity.GetHandle();
        return true;
    },
    [](const EntityHandle&) { ++g_log->removals; },
    [](const EntityHandle&) { return g_log->state; },
    [](const EntityHandle&, uint64_t message, float argument) {
        g_log->messages.push_back(message);
        g_log->arguments.push_back(argument);
    },
    [](const EntityHandle&, bool markOld) { g_log->ageMarks.push_back(markOld); },
};

class ScreenFadeCompanionTest : public ScreenFadeTest {
protected:
    void SetUp() override {
        ScreenFadeTest::SetUp();
        g_log = &log_;
        SetScreenFadeCompanion(&kLoggingCompanion);
        RegisterSettings();
    }
    void TearDown() override {
        // The base goes first, because its Update may switch the overlay off and call the remove
        // callback, which writes through g_log.
        ScreenFadeTest::TearDown();
        g_log = nullptr;
    }
    CompanionLog log_;
};

TEST_F(ScreenFadeCompanionTest, SwitchingOnMakesTheCompanionOnceAndShowsIt) {
    At(10.0);
    ScreenFadeOverlay::SetActiveLocked(overlay_, true);
    EXPECT_EQ(log_.creations, 1);
    EXPECT_EQ(overlay_->entity, log_.entity.GetHandle());
    EXPECT_EQ(log_.messages, (std::vector<uint64_t>{kCompanionShownMessage}));
    EXPECT_EQ(log_.arguments, (std::vector<float>{1.0f}));

    ScreenFadeOverlay::Update(overlay_);
    ASSERT_EQ(overlay_->state, 1);
    // Asking again for what is already on changes nothing.
    At(11.0);
    ScreenFadeOverlay::SetActiveLocked(overlay_, true);
    // A restart would have put the state back to 0 and the start at 11.0, and could have made a
    // second companion.
    EXPECT_EQ(overlay_->state, 1);
    EXPECT_FLOAT_EQ(overlay_->start, 10.0f);
    EXPECT_EQ(log_.creations, 1);

    ScreenFadeOverlay::SetActiveLocked(overlay_, false);
    EXPECT_EQ(log_.removals, 1);
    EXPECT_FALSE(overlay_->entity.IsLive());
}

TEST_F(ScreenFadeCompanionTest, TheCompanionHearsItsAgeAndTheEndOfTheScreenTime) {
    // Without a progress screen the companion's share of the time is five seconds.
    At(10.0);
    ScreenFadeOverlay::StampMark(overlay_);
    ScreenFadeOverlay::SetActiveLocked(overlay_, true);
    // Drops the message sent by the switch-on, so that only what Update sends is seen.
    log_.messages.clear();
    log_.state = kCompanionShownMessage;
    struct Step {
        double at;
        bool markOld;
        bool ending;
    };
    // Mark and start are both at 10.0. At 14.9 the five seconds are not up; 15.0 is exactly five,
    // which already counts as ending. At 20.5 the mark is 10.5 s old, past its ten, and the ending
    // is sent again because the log still reports the shown state.
    for (const Step& step : {Step{14.9, false, false}, Step{15.0, false, true}, Step{20.5, true, true}}) {
        SCOPED_TRACE(step.at);
        At(step.at);
        log_.messages.clear();
        ScreenFadeOverlay::Update(overlay_);
        ASSERT_FALSE(log_.ageMarks.empty());
        EXPECT_EQ(log_.ageMarks.back(), step.markOld);
        EXPECT_EQ(log_.messages,
                  step.ending ? std::vector<uint64_t>{kCompanionEndingMessage} : std::vector<uint64_t>{});
    }
}

TEST_F(ScreenFadeCompanionTest, AnEndingCompanionIsShownAgainOnlyOnceTheEndHasPassed) {
    At(1.0);
    ScreenFadeOverlay::SetActiveLocked(overlay_, true);
    ScreenFadeOverlay::Update(overlay_);
    ScreenFadeOverlay::Update(overlay_);
    ASSERT_EQ(overlay_->state, 2);
    log_.state = kCompanionEndingMessage;
    log_.messages.clear();
    ScreenFadeOverlay::Update(overlay_);
    EXPECT_TRUE(log_.messages.empty()) << "no end set yet";

    // The end is stamped at 1.0. At 1.1 it has passed, although the 0.2 s fade-out runs on until
    // 1.2, so the message does not wait for the fade-out.
    ScreenFadeOverlay::SetEndTime(overlay_);
    At(1.1);
    ScreenFadeOverlay::Update(overlay_);
    EXPECT_EQ(log_.messages, (std::vector<uint64_t>{kCompanionShownMessage}));
}

// The program's own companion, made beside the view source.
class ProgramCompanionTest : public ScreenFadeTest {
protected:
    // The program's companion depends on outside state that the logging one does without: a view
    // source entity to stand beside and the registered service. Both are set up here, so a test
    // can take one away.
    void SetUp() override {
        ScreenFadeTest::SetUp();
        SetScreenFadeCompanion(GetProgramScreenFadeCompanion());
        RegisterSettings();
        source_.transform.position = Vec4{3.0f, 4.0f, 5.0f, 1.0f};
        *ViewState::SourceHandle() = source_.GetHandle();
        ServiceLocator::Register(kTemplateServiceId, &templates_, sizeof(templates_));
    }
    void TearDown() override {
        ScreenFadeTest::TearDown();
        // Removal is only requested when the overlay switches off in the base TearDown. The flush
        // carries it out while the template service and the view source are still in place.
        Entity::FlushRemovalRequests();
        ViewState::SourceHandle()->Clear();
        ServiceLocator::Register(kTemplateServiceId, nullptr, 0);
    }
    // Null when the handle resolves to nothing and also when it resolves to another kind of
    // entity.
    CompanionEntity* Companion() const { return dynamic_cast<CompanionEntity*>(overlay_->entity.Resolve()); }
    WorldEntity source_;
    TemplateService templates_ = {};
};

TEST_F(ProgramCompanionTest, SwitchingOnMakesTheCompanionBesideTheViewSourceAndShowsIt) {
    At(10.0);
    ScreenFadeOverlay::SetActiveLocked(overlay_, true);
    CompanionEntity* companion = Companion();
    ASSERT_NE(companion, nullptr);
    EXPECT_EQ(Entity::GetParent(companion), &source_);
    EXPECT_EQ(companion->nameHash, kScreenFadeCompanionName);
    // The source stands at (3, 4, 5), so 4 shows that the new entity took over its position.
    EXPECT_EQ(companion->transform.position.y, 4.0f);
    EXPECT_EQ(companion->configuration, kScreenFadeCompanionConfiguration);
    const NamedValueObject::Entry* value =
        NamedValueObject::Find(&companion->values, kScreenFadeCompanionValue);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->value, 1u);
    CompanionEntity::Part* part = CompanionEntity::FindPart(companion, kScreenFadeCompanionPartName);
    ASSERT_NE(part, nullptr);
    EXPECT_NE(NamedValueObject::Find(&part->values, kScreenFadeCompanionPartValue), nullptr);
    EXPECT_EQ(companion->state, kCompanionShownMessage);
    EXPECT_FLOAT_EQ(companion->stateArgument, 1.0f);
}

TEST_F(ProgramCompanionTest, TheCompanionHearsItsAgeAndEndsThenLeavesWithTheOverlay) {
    At(10.0);
    ScreenFadeOverlay::StampMark(overlay_);
    ScreenFadeOverlay::SetActiveLocked(overlay_, true);
    CompanionEntity* companion = Companion();
    ASSERT_NE(companion, nullptr);
    // 11 s after both the mark and the switch-on: past the mark's ten seconds and past the
    // screen's five, so one Update reports both.
    At(21.0);
    ScreenFadeOverlay::Update(overlay_);
    EXPECT_EQ(companion->ageNotes, 1u);
    EXPECT_EQ(companion->markOld, 1);
    EXPECT_EQ(companion->state, kCompanionEndingMessage) << "past the screen's five seconds";

    const int32_t released = TemplateService::ReleasedCount();
    // A copy taken before the switch-off, which clears the overlay's own handle. The entity itself
    // is checked as gone only after the flush.
    const EntityHandle handle = overlay_->entity;
    ScreenFadeOverlay::SetActiveLocked(overlay_, false);
    EXPECT_EQ(TemplateService::ReleasedCount(), released + 1);
    EXPECT_FALSE(overlay_->entity.IsSet());
    Entity::FlushRemovalRequests();
    EXPECT_EQ(handle.Resolve(), nullptr);
}

TEST_F(ProgramCompanionTest, WithoutAViewSourceNoCompanionIsMadeAndTheFadeStillRuns) {
    const ScreenFadeCompanion* program = GetProgramScreenFadeCompanion();
    // The source is a plain WorldEntity, so it serves as a live handle of the wrong kind.
    EXPECT_EQ(program->state(source_.GetHandle()), 0u) << "an entity that is no companion has no state";
    EntityHandle made = {};
    // The view source is read from service 23: without the service there is none.
    ServiceLocator::Register(kTemplateServiceId, nullptr, 0);
    EXPECT_FALSE(program->create(&made));
    // The service comes back before the source handle is cleared, so the second failure has only
    // one possible cause.
    ServiceLocator::Register(kTemplateServiceId, &templates_, sizeof(templates_));
    ViewState::SourceHandle()->Clear();
    EXPECT_FALSE(program->create(&made));
    EXPECT_FALSE(made.IsSet());
    ScreenFadeOverlay::SetActiveLocked(overlay_, true);
    EXPECT_FALSE(overlay_->entity.IsLive());
    EXPECT_EQ(overlay_->active, 1);
}

TEST_F(ScreenFadeTest, TheEngineHearsThePrepareTheFrameRequestAndWhileTheScreenLivesTheRefreshAndSelections) {
    OverlayFrameCalls::Reset();
    ScreenFadeOverlay::Update(overlay_);
    EXPECT_EQ(OverlayFrameCalls::EntityServiceFrameCount(), 0u) << "idle overlays ask nothing";
    ScreenFadeOverlay::SetActiveLocked(overlay_, true);
    EXPECT_EQ(OverlayFrameCalls::PrepareCount(), 1u) << "no companion resolves yet";
    EXPECT_EQ(OverlayFrameCalls::LastPrepareMode(), 0);

    ScreenFadeOverlay::Update(overlay_);
    EXPECT_EQ(OverlayFrameCalls::EntityServiceFrameCount(), 1u);
    EXPECT_EQ(OverlayFrameCalls::LastEntityServiceFrame().first, 8);
    EXPECT_EQ(OverlayFrameCalls::LastEntityServiceFrame().second, 1);
    EXPECT_EQ(OverlayFrameCalls::RefreshCount(), 0u) << "no progress screen lives";

    // While a progress screen lives, an Update refreshes whatever the switch says; the two
    // selections, (1, 1) and then (2, 1), are made only when it is on.
    struct Case {
        bool switchOn;
        uint32_t selects;
    };
    for (const Case c : {Case{true, 2}, Case{false, 0}}) {
        OverlayFrameCalls::Reset();
        OverlayFrameCalls::SetSwitch(c.switchOn);
        WorldEntity screen;
        progressScreenHandle = screen.GetHandle();
        ScreenFadeOverlay::Update(overlay_);
        // Cleared before the local entity goes out of scope, so the global handle does not outlive
        // it.
        progressScreenHandle.Clear();
        EXPECT_EQ(OverlayFrameCalls::RefreshCount(), 1u);
        EXPECT_EQ(OverlayFrameCalls::SelectCount(), c.selects);
        if (c.selects == 0) continue;
        EXPECT_EQ(OverlayFrameCalls::SelectionBeforeLast().first, 1);
        EXPECT_EQ(OverlayFrameCalls::SelectionBeforeLast().second, 1);
        EXPECT_EQ(OverlayFrameCalls::LastSelection().first, 2);
        EXPECT_EQ(OverlayFrameCalls::LastSelection().second, 1);
    }

    // Drawing refreshes, and so does the ending state.
    OverlayFrameCalls::Reset();
    Cover();
    EXPECT_EQ(OverlayFrameCalls::RefreshCount(), 1u);
    // Registered only now: without settings the Updates above left the overlay in state 0, so the
    // next one makes the step from 0 to 1.
    RegisterSettings();
    EXPECT_EQ(VisualSystem::PrepareCount(), 0);
    ScreenFadeOverlay::Update(overlay_);  // 0 -> 1
    EXPECT_EQ(VisualSystem::PrepareCount(), 1);
    EXPECT_EQ(VisualSystem::LastPrepareMode(), 0);
    ScreenFadeOverlay::Update(overlay_);  // 1 -> 2
    ScreenFadeOverlay::SetActiveLocked(overlay_, false);
    ASSERT_EQ(overlay_->state, 3);
    ScreenFadeOverlay::Update(overlay_);
    EXPECT_EQ(overlay_->state, 4);
    // One refresh from the draw and one from the Update in state 3; the two placing Updates add
    // none, as no progress screen lives.
    EXPECT_EQ(OverlayFrameCalls::RefreshCount(), 2u);
    OverlayFrameCalls::Reset();
}

TEST_F(ScreenFadeTest, WithoutATargetNothingIsDrawn) {
    ScreenFadeOverlay::SetActiveLocked(overlay_, true);
    const int32_t before = ScreenQuads::Count();
    ScreenFadeOverlay::Draw(overlay_, nullptr);
    // The argument is how clear the screen is, and the cover is one minus it: 0.25 draws 0.75.
    // With 0 this would be a full cover, so only the missing target can keep it from being drawn.
    ScreenFadeOverlay::DrawOpacity(overlay_, 0.0f, nullptr);
    EXPECT_EQ(ScreenQuads::Count(), before);
    ScreenFadeOverlay::DrawOpacity(overlay_, 0.25f, &target_);
    EXPECT_EQ(ScreenQuads::Count(), before + 1);
    EXPECT_FLOAT_EQ(ScreenQuads::LastOpacity(), 0.75f);
}

TEST_F(ScreenFadeTest, TheCoverIsDrawnWithTheFirstSharedSubStates) {
    const SharedRenderSubStates& shared = GetSharedRenderSubStates();
    for (bool throughDraw : {true, false}) {
        SCOPED_TRACE(throughDraw);
        ScreenQuads::Reset();
        if (throughDraw) {
            // No Update is needed: the cover is already drawn in state 0, right after the
            // switch-on.
            ScreenFadeOverlay::SetActiveLocked(overlay_, true);
            ScreenFadeOverlay::Draw(overlay_, &target_);
        } else {
            ScreenFadeOverlay::DrawOpacity(overlay_, 0.5f, &target_);
        }
        ASSERT_EQ(ScreenQuads::Count(), 1);
        const ScreenQuads::Quad quad = ScreenQuads::LastQuad();
        // Addresses are compared, so an equal copy of the sub-state would fail; the quad must
        // point at the first shared entries themselves.
        EXPECT_EQ(quad.raster, &shared.rasters[0]);
        EXPECT_EQ(quad.depthStencil, &shared.depthStencils[0]);
        EXPECT_EQ(quad.target, &shared.targets[0]);
        EXPECT_NE(quad.callback, nullptr);
    }
}

}  // namespace
