#include "platform/loading/progress_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/services.h"
#include "engine/data/completion_data.h"
#include "engine/data/level_data.h"
#include "engine/render/loading_progress.h"
#include "engine/render/visual_system.h"
#include "engine/tick/tick_scheduler.h"
#include "entities/appstate/app_state.h"
#include "platform/lighting/tests/lighting_fixture.h"
#include "platform/loading/screen_fade_overlay.h"

namespace {

// The companion the hand-over shows; its spawn is refused while g_refuseCompanion is set.
bool g_refuseCompanion = false;
// Message ids in the order they reached the companion; SetUp empties it.
std::vector<uint64_t> g_companionMessages;

// Registered under kLoadCompanionType, so the hand-over, which spawns its companion by type, gets
// this class. It records the messages it is sent and can refuse its own spawn.
class TestCompanion : public RegisteredObject {
public:
    static ClassDescriptor* Descriptor() {
        static ClassDescriptor descriptor{};
        // A function-local static, so the registration runs once, on the first call, however often
        // the constructor asks for the descriptor.
        static const bool registered = [] {
            TypeRegistry::Register(
                &descriptor, nullptr, kLoadCompanionType,
                [](void*, void* place) { return FactoryCreate<TestCompanion>(place); }, 0,
                kProgressScreenParentType);
            return true;
        }();
        (void)registered;
        return &descriptor;
    }
    TestCompanion() { typeRecord = TypeRegistry::RecordOf(Descriptor()); }
    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override {
        RegisteredObject::SpawnInit(out, params);
        // Set after the base call, so the refusal has the last word on the result code.
        if (g_refuseCompanion) out->code = 1;
    }
    void HandleMessage(NamedMessage* message) override { g_companionMessages.push_back(message->id); }
};
// Its initialiser registers the type during static initialisation, before a test can spawn a
// companion; the pointer itself is not read.
[[maybe_unused]] ClassDescriptor* const kCompanionRegistered = TestCompanion::Descriptor();

uint64_t StateNamed(const char* name) {
    return HashName64(std::string_view(name));
}

class ProgressScreenTest : public LightingTest {
protected:
    // Leaves ten items wanted and pending with none done, so a load does not complete its items
    // until a test calls Complete.
    void SetUp() override {
        LightingTest::SetUp();
        ScreenFadeOverlay::Reset(GetScreenFadeOverlay());
        ScreenQuads::Reset();
        LoadServices::Reset();
        ResetProgressScreenGlobals();
        CompletionData::Reset(GetCompletionData());
        LevelData::Reset(GetLevelData());
        *GetLoadProgressGlobals() = {};
        g_refuseCompanion = false;
        g_companionMessages.clear();
        target_ = LoadTarget{};
        target_.id = 0x1e7e1;
        target_.name = "player";
        // Ten wanted items, none done yet.
        CompletionData* data = GetCompletionData();
        for (int32_t item = 0; item < 10; ++item) {
            data->categories[0].Set(item);
            data->pending.Set(item);
        }
    }
    // Order matters: entities still standing are destroyed and flushed first, because the screen's
    // destructor switches the overlay off and would otherwise run against globals already reset.
    // Either handle may resolve to null when the test has ended its entity.
    void TearDown() override {
        if (WorldEntity* screen = progressScreenHandle.Resolve()) Entity::Destroy(screen);
        if (WorldEntity* companion = companionHandle.Resolve()) Entity::Destroy(companion);
        Entity::FlushRemovalRequests();
        ResetProgressScreenGlobals();
        ScreenFadeOverlay::Reset(GetScreenFadeOverlay());
        LoadServices::Reset();
        LightingTest::TearDown();
    }

    // The screen keeps the address of target_, not a copy, so it must be gone before the fixture
    // is; TearDown sees to that. In return a test can read counters such as abortCount straight
    // from target_.
    ProgressScreen* Spawn(bool alternativeStart = false) {
        ProgressScreenSpawnParams request;
        ProgressScreenSpawnParams::Init(&request, &target_, alternativeStart);
        return static_cast<ProgressScreen*>(SpawnEntity(&request));
    }

    // One frame as the frame runs it: deletions held while the states tick, then the safe point.
    void Step(double seconds = 0.1) {
        // A step of 0 seconds is still a full frame: the frame counter moves and the states are
        // updated while the time stands still. Tests use it to let a pending switch happen without
        // adding time.
        clock_->time += SecondsToTime(seconds);
        ++clock_->frameCounter;
        Entity::HoldDeletions();
        TickScheduler::RunPass(clock_->frameCounter);
        // Called after the pass, so the overlay sees what the states changed in this frame.
        ScreenFadeOverlay::Update(GetScreenFadeOverlay());
        Entity::DeleteHeld();
    }
    void Complete(int32_t count) {
        // Counts from item 0 and only adds bits, so Complete(3) after Complete(2) adds item 2.
        // Taking items back needs complete.Clear().
        for (int32_t item = 0; item < count; ++item) GetCompletionData()->complete.Set(item);
    }
    // 0 when the screen is gone or its states have been stopped.
    uint64_t State() {
        uint64_t id = 0;
        return *GetProgressScreenStateId(&id);
    }
    // Steps until the screen is in the named state (or gone); false when it never gets there.
    bool RunUntil(const char* state, int32_t frames = 200) {
        // The state is tested before each step, so a state already reached costs no frame, and
        // once more after the loop for the last step. The default of 200 frames covers 20 s of
        // game time at 0.1 s each.
        for (int32_t i = 0; i < frames && IsModeObjectAlive(); ++i) {
            if (State() == StateNamed(state)) return true;
            Step();
        }
        return State() == StateNamed(state);
    }

    LoadTarget target_ = {};
};

TEST_F(ProgressScreenTest, TheTypeIsRegisteredAndItsFactoryBuildsZeroFilledAligned) {
    ClassDescriptor* type = TypeRegistry::Find(kProgressScreenType);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->parentHash, kProgressScreenParentType);
    EXPECT_EQ(type->registrationWord, kProgressScreenFlags);

    // Built without a spawn, so the two liveness answers part: the mode object exists from its
    // construction, while the screen counts as alive only once a spawn has initialised it. The
    // test owns the object and deletes it itself.
    auto* screen = static_cast<ProgressScreen*>(CreateProgressScreen(nullptr, nullptr));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(screen) % 32, 0u);
    EXPECT_EQ(screen->progress.updateCount, 0u);
    EXPECT_EQ(screen->failureText[0], '\0');
    EXPECT_TRUE(IsModeObjectAlive());
    EXPECT_FALSE(IsProgressScreenAlive());  // built, never initialised
    delete screen;
    EXPECT_FALSE(IsModeObjectAlive());
}

TEST_F(ProgressScreenTest, SpawningCoversTheScreenAndAStaleHandleAnswersNothing) {
    ProgressScreen* screen = Spawn();
    ASSERT_NE(screen, nullptr);
    ScreenFadeOverlay* overlay = GetScreenFadeOverlay();
    EXPECT_EQ(overlay->active, 1);
    EXPECT_EQ(overlay->state, 0);
    EXPECT_EQ(screen->overlayActive, 1);
    EXPECT_TRUE(IsProgressScreenAlive());
    EXPECT_EQ(GetProgressScreenTarget(), &target_);
    EXPECT_EQ(LoadServices::Get()->registeredTarget, target_.id);

    // The named record hears of the screen pointer once it exists.
    screen->SetScreenPointer(0x77);
    ScreenPointerRecord record = {};
    NameRegistry::Register(kScreenPointerRecord, &record);
    screen->SetScreenPointer(0x78);
    // The registry was given the address of a local, so the entry has to go before the record
    // does.
    NameRegistry::Unregister(kScreenPointerRecord);
    EXPECT_EQ(record.pointer, 0x78u);
    // One notice and not two: the 0x77 call came before the record was registered and reached only
    // the screen.
    EXPECT_EQ(record.notices, 1);
    EXPECT_EQ(screen->GetScreenPointer(), 0x78u);

    // Out of its slot while the frame still holds it: gone for the handle, present until the
    // destructor runs.
    Entity::HoldDeletions();
    Entity::Destroy(screen);
    EXPECT_FALSE(IsProgressScreenAlive());
    EXPECT_EQ(GetProgressScreenTarget(), nullptr);
    EXPECT_EQ(State(), 0u);
    EXPECT_TRUE(IsModeObjectAlive());
    Entity::DeleteHeld();
    EXPECT_FALSE(IsModeObjectAlive());
    EXPECT_EQ(overlay->active, 0);  // the destructor ends the overlay
}

TEST_F(ProgressScreenTest, AWholeLoadReportsRisingProgressHandsOverAndRemovesItself) {
    ProgressScreen* screen = Spawn();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(RunUntil("LoadLoading"));

    float last = LoadingProgress::LastReported();
    // One more item is done each frame. The comparison is greater or equal because a frame may
    // report the same total as the one before.
    for (int32_t done = 1; done <= 10; ++done) {
        Complete(done);
        Step();
        EXPECT_GE(LoadingProgress::LastReported(), last) << done;
        last = LoadingProgress::LastReported();
    }
    // Items going missing again do not lower the item component.
    const float items = GetLoadProgressGlobals()->progressItems;
    GetCompletionData()->complete.Clear();
    // The loop above may already have carried the screen out of its loading state, where the item
    // component is no longer updated by it.
    if (State() == StateNamed("LoadLoading")) {
        Step();
        EXPECT_EQ(GetLoadProgressGlobals()->progressItems, items);
    }
    Complete(10);

    ASSERT_TRUE(RunUntil("LoadHandOver"));
    Step();
    // Not ready: the overlay ends, the companion is made and told to start, the screen stays.
    EXPECT_EQ(GetScreenFadeOverlay()->active, 0);
    ASSERT_NE(companionHandle.Resolve(), nullptr);
    EXPECT_EQ(g_companionMessages, std::vector<uint64_t>{kCompanionStartMessage});
    EXPECT_EQ(pulseMode, 2);
    // Two seconds without readiness: waiting alone does not complete the hand-over.
    for (int32_t i = 0; i < 20; ++i) Step();
    EXPECT_EQ(State(), StateNamed("LoadHandOver"));

    // Each of the bits is needed. The message count is still 1, so the missing bit holds the
    // second message back, and the start message was not repeated in the frames before.
    clock_->readinessBits = kHandOverReadyBits & ~0x20u;  // one bit short
    Step();
    EXPECT_EQ(g_companionMessages.size(), 1u);
    clock_->readinessBits = kHandOverReadyBits;
    Step();
    EXPECT_EQ(g_companionMessages.back(), kCompanionHandOverMessage);
    EXPECT_EQ(pulseMode, 0);

    // The screen removes itself once this is set; the loop gives it up to 20 frames to do so.
    LoadServices::Get()->handedOver = 1;
    for (int32_t i = 0; i < 20 && IsModeObjectAlive(); ++i) Step();
    EXPECT_FALSE(IsModeObjectAlive());
    EXPECT_FALSE(IsProgressScreenAlive());
    // Looks at the slot and not at Resolve, which would answer null for a stale handle too; the
    // handle itself has to be cleared.
    EXPECT_EQ(companionHandle.slot, nullptr);  // released on the way out
    EXPECT_EQ(target_.abortCount, 0);
}

TEST_F(ProgressScreenTest, AQuickEndLeavesThroughTheFadeAndTheLoadingAsksForTheTargetsResource) {
    LevelData* level = GetLevelData();
    level->resources[0].nameHash = HashName64("player rig");
    level->resourceCount = 1;
    target_.resourceId = HashName64("player rig");
    // Sends the finished load to LoadFade where the ordinary path goes to LoadHandOver. It stays
    // set for the second half, since only the screen's globals are reset there.
    LoadServices::Get()->quickEnd = 1;
    ASSERT_NE(Spawn(), nullptr);
    ASSERT_TRUE(RunUntil("LoadLoading"));
    const auto requests = LoadServices::Get()->streamRequests;
    Step();
    EXPECT_GT(LoadServices::Get()->streamRequests, requests);
    EXPECT_EQ(LoadServices::Get()->lastStreamedResource, target_.resourceId);
    Complete(10);
    EXPECT_TRUE(RunUntil("LoadFade"));
    Entity::Destroy(progressScreenHandle.Resolve());

    // Past its minimum time unfinished, it ends from the final progress through the fade too.
    ResetProgressScreenGlobals();
    GetCompletionData()->complete.Clear();
    ASSERT_NE(Spawn(), nullptr);
    ASSERT_TRUE(RunUntil("LoadLoading"));
    // 1.1 s passes the minimum loading time of one second with no item done, so the state asks for
    // LoadFinalProgress; the step of 0 s makes the switch.
    Step(1.1);
    Step(0.0);
    ASSERT_EQ(State(), StateNamed("LoadFinalProgress"));
    Complete(10);
    EXPECT_TRUE(RunUntil("LoadFade"));
}

TEST_F(ProgressScreenTest, AMissingRecordHoldsTheLoadBeforeItsProgressBegins) {
    target_.recordMissing = 1;
    ASSERT_NE(Spawn(), nullptr);
    // With all items done, the missing record is the only thing that can hold the screen back for
    // these 30 frames.
    Complete(10);
    EXPECT_FALSE(RunUntil("LoadLoading", 30));
    EXPECT_TRUE(IsModeObjectAlive());
    EXPECT_EQ(static_cast<ProgressScreen*>(progressScreenHandle.Resolve())->runner.lastGoOn, 1) << "it waits";
}

TEST_F(ProgressScreenTest, AHandOverThatNeverCompletesAbortsTheLoad600SecondsAfterTheEngineIsReady) {
    ASSERT_NE(Spawn(), nullptr);
    Complete(10);
    ASSERT_TRUE(RunUntil("LoadHandOver"));
    // The 600 s count from the frame that first sees the engine ready, not from the entry into the
    // state. After 599 s more the screen still stands; another 2 s make 601 and the load is
    // aborted.
    clock_->readinessBits = kHandOverReadyBits;
    Step();
    Step(599.0);
    EXPECT_TRUE(IsModeObjectAlive());
    Step(2.0);
    EXPECT_FALSE(IsModeObjectAlive());
    EXPECT_EQ(target_.abortCount, 1);
    EXPECT_EQ(LoadServices::Get()->resets, 1);
}

TEST_F(ProgressScreenTest, AFailedCompanionIsNotTriedAgainAndThePulseStandsInForIt) {
    g_refuseCompanion = true;
    ASSERT_NE(Spawn(), nullptr);
    Complete(10);
    ASSERT_TRUE(RunUntil("LoadHandOver"));
    Step();
    EXPECT_EQ(companionFailed, 1);
    // From here a spawn would succeed, so a companion handle that stays null proves that no second
    // try is made.
    g_refuseCompanion = false;
    Step();
    EXPECT_EQ(companionHandle.Resolve(), nullptr);

    // pulseMode 2: two indicators a frame, the step running 1 to 90 and back to 0.
    const int32_t before = ScreenQuads::RectCount();
    // The step moves once per DrawPulse call, without a frame or any time passing. From 0 the
    // calls give 1 to 90, the 91st gives 0 and the 92nd gives 1 again, a cycle of 91 values.
    pulseStep = 0;
    std::vector<int32_t> steps;
    for (int32_t i = 0; i < 92; ++i) {
        DrawPulse();
        steps.push_back(pulseStep);
    }
    EXPECT_EQ(ScreenQuads::RectCount() - before, 2 * 92);
    EXPECT_EQ(steps[0], 1);
    EXPECT_EQ(steps[89], 90);
    EXPECT_EQ(steps[90], 0);
    EXPECT_EQ(steps[91], 1);
    EXPECT_EQ(ScreenQuads::LastRect().colour >> 24, 0xffu);
    // Mode 1 draws one indicator per call, mode 2 draws two: 184 rectangles before this call and
    // 185 after it.
    pulseMode = 1;
    DrawPulse();
    EXPECT_EQ(ScreenQuads::RectCount() - before, 2 * 92 + 1);
}

// An application state whose short-load option query answers as set.
class ShortLoadAppState : public AppState {
public:
    // Answers false for any other key, so the short load is the only option this application ever
    // grants.
    bool QueryOption(uint64_t key) const override { return key == kShortLoadQuery && shortLoad; }
    bool shortLoad = false;
};

// The minimum loading time decides where an unfinished load goes once it has passed.
TEST_F(ProgressScreenTest, TheMinimumLoadTimeIsOneSecondUnlessTheShortLoadRulesAllowNone) {
    auto app = std::make_unique<ShortLoadAppState>();
    ServiceLocator::Register(AppState::kServiceId, app.get(), sizeof(AppState));
    struct Case {
        const char* name;
        uint8_t query;
        int32_t sessionKind;
        double waitSeconds;
        const char* expected;
    };
    // No item is done in these cases, so the time alone decides. A session of kind 5 with the
    // short-load option has no minimum and moves on after 0 s, straight to the hand-over; kind 2
    // with the same option still waits out its second, so 0.5 s leaves it loading.
    for (const Case& c :
         {Case{"default", 0, 0, 0.5, "LoadLoading"}, Case{"default past 1 s", 0, 0, 1.1, "LoadFinalProgress"},
          Case{"short, kind 5", 1, 5, 0.0, "LoadHandOver"},
          Case{"short, kind 2", 1, 2, 0.5, "LoadLoading"}}) {
        SCOPED_TRACE(c.name);
        LoadServices::Reset();
        ResetProgressScreenGlobals();
        app->shortLoad = c.query != 0;
        app->sessionKind = c.sessionKind;
        ProgressScreen* screen = Spawn();
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(RunUntil("LoadLoading"));
        Step(c.waitSeconds);
        Step(0.0);
        EXPECT_EQ(State(), StateNamed(c.expected));
        Entity::Destroy(screen);
    }
    EXPECT_GT(app->loadingEvents, 0) << "the loading state posts its event to the application";
    // The fixture's own application goes back in before the local one is destroyed, or the locator
    // would keep a dangling pointer.
    ServiceLocator::Register(AppState::kServiceId, app_, sizeof(AppState));
}

TEST_F(ProgressScreenTest, ABusyTargetWaitsForItsDownloadPromptsOnceAndTheRecordWaitGivesUp) {
    target_.busy = 1;
    LoadServiceState* services = LoadServices::Get();
    services->downloadPending = 4;
    ASSERT_NE(Spawn(), nullptr);
    ASSERT_TRUE(RunUntil("LoadDownload"));
    // The prompt needs both 900 s of waiting and at least 5 pending downloads. At 899.1 s with 5
    // pending the time is short; at 901.1 s with 4 pending the count is short; the next step with
    // 5 has both.
    Step(899.0);
    services->downloadPending = 5;
    Step();
    EXPECT_EQ(services->promptsOpened, 0) << "not yet 900 s";
    services->downloadPending = 4;
    Step(2.0);
    EXPECT_EQ(services->promptsOpened, 0) << "fewer than 5 pending";
    services->downloadPending = 5;
    Step();
    // A second frame with both conditions still met must not open another prompt.
    Step();
    EXPECT_EQ(services->promptsOpened, 1);
    EXPECT_EQ(services->openPrompt, 1);  // the user's own level
    EXPECT_TRUE(ScreenFadeOverlay::IsMarkRecent(GetScreenFadeOverlay()));
    EXPECT_EQ(static_cast<ProgressScreen*>(progressScreenHandle.Resolve())->runner.lastGoOn, 1)
        << "waiting on the prompt, the state goes on";

    services->downloadPending = 0;
    services->recordsPending = 3;
    ASSERT_TRUE(RunUntil("LoadRecord"));
    // Entered with its first update; the 2,400th gives up.
    for (int32_t i = 0; i < 2398; ++i) Step(0.0);
    EXPECT_EQ(State(), StateNamed("LoadRecord"));
    // The 2398 steps and the update at entry make 2399, so this one is the 2400th and asks for the
    // switch, and the step after it makes it. The steps add no time, so the wait is counted in
    // updates and not in seconds.
    Step(0.0);
    Step(0.0);
    EXPECT_EQ(State(), StateNamed("LoadPrepare"));
}

TEST_F(ProgressScreenTest, AFailedRecordPromptsAndTheFailureKeeps255Characters) {
    target_.busy = 1;
    target_.recordFailed = 1;
    ASSERT_NE(Spawn(), nullptr);
    ASSERT_TRUE(RunUntil("LoadPrompt"));
    EXPECT_EQ(LoadServices::Get()->openPrompt, 1);

    auto* screen = static_cast<ProgressScreen*>(progressScreenHandle.Resolve());
    // 300 characters do not fit, so the text is cut to its first 255. Reading it back as a C
    // string also shows that it is terminated.
    const std::string message(300, 'x');
    ProgressScreen::TransitionFailed(screen, message.c_str());
    EXPECT_EQ(std::string(screen->failureText), message.substr(0, 255));
    // After a failure the screen goes within three frames: it aborts the target once, sends one
    // record notice and closes the open prompt.
    for (int32_t i = 0; i < 3 && IsModeObjectAlive(); ++i) Step();
    EXPECT_FALSE(IsModeObjectAlive());
    EXPECT_EQ(target_.abortCount, 1);
    EXPECT_EQ(target_.recordNotices, 1);
    EXPECT_EQ(LoadServices::Get()->openPrompt, 0);
}

TEST_F(ProgressScreenTest, TheStopMessageEndsTheStatesAndOthersGoToTheEntity) {
    ProgressScreen* screen = Spawn();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(RunUntil("LoadLoading"));
    TypedValue reply;
    SendNamedMessage(&reply, screen->GetHandle(), kProgressScreenStopMessage, EntityHandle{});
    // The message stops the states but not the entity: no state id is left and nothing more is
    // reported, while the screen still counts as alive.
    EXPECT_EQ(State(), 0u);
    const int32_t reports = LoadingProgress::ReportCount();
    Step();
    EXPECT_EQ(LoadingProgress::ReportCount(), reports) << "no state runs after the stop";
    EXPECT_TRUE(IsProgressScreenAlive());
}

TEST_F(ProgressScreenTest, AnAlternativeStartLeavesOnceTheSessionIsReady) {
    // Set before the spawn; with the session ready the screen would go through LoadLeave without
    // stopping there.
    LoadServices::Get()->sessionQueryB = 0;
    ASSERT_NE(Spawn(true), nullptr);
    ASSERT_TRUE(RunUntil("LoadLeave"));
    for (int32_t i = 0; i < 5; ++i) Step();
    EXPECT_TRUE(IsModeObjectAlive());
    LoadServices::Get()->sessionQueryB = 1;
    Step();
    EXPECT_FALSE(IsModeObjectAlive());
}

// A downloaded target with items still to fetch counts them: the pending count at entry is
// the total, the progress the share done since, and the engine's "done" hands over.
TEST_F(ProgressScreenTest, ATargetWithPendingItemsReportsTheShareFetchedUntilTheEngineIsDone) {
    target_.busy = 1;
    target_.pendingItem = 1;
    LoadServiceState* services = LoadServices::Get();
    services->countPending = 8;
    ProgressScreen* screen = Spawn();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(RunUntil("LoadTargetCount"));
    EXPECT_EQ(screen->GetScreenPointer(), 0x108aed7dee7e80dbull);
    EXPECT_EQ(screenValue, 0.0f);
    EXPECT_EQ(services->countWaited, 1);
    struct Case {
        uint32_t pending;
        float progress;
    };
    // More pending than at the start reads as nothing done.
    const Case cases[] = {{6, 0.25f}, {2, 0.75f}, {12, 0.0f}, {0, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pending);
        services->countPending = c.pending;
        Step();
        EXPECT_EQ(State(), StateNamed("LoadTargetCount")) << "only the engine's report ends the count";
        EXPECT_FLOAT_EQ(LoadingProgress::LastReported(), c.progress);
    }
    services->countWorkDone = 1;
    Step();
    Step();
    EXPECT_EQ(State(), StateNamed("LoadHandOver"));
}

// The count is skipped when there is nothing to wait for: the engine not counting, the work or
// the target already done; a total of 0 reads as complete, never 0/0.
TEST_F(ProgressScreenTest, TheCountHandsOverAtOnceWhenNothingIsLeftToWaitFor) {
    struct Case {
        const char* name;
        void (*prepare)(LoadServiceState* services, LoadTarget* target);
        bool waits;
    };
    const Case cases[] = {
        {"counting", nullptr, true},
        {"the engine not counting", [](LoadServiceState* s, LoadTarget*) { s->countingActive = 0; }, false},
        {"the work done", [](LoadServiceState* s, LoadTarget*) { s->countWorkDone = 1; }, false},
        {"the target done", [](LoadServiceState*, LoadTarget* t) { t->done = 1; }, false},
        {"the loading object done", [](LoadServiceState* s, LoadTarget*) { s->loadingObjectDone = 1; },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The earlier screen has to be destroyed and flushed while the services it used are still
        // as it left them; then they are reset for the next case.
        if (WorldEntity* screen = progressScreenHandle.Resolve()) Entity::Destroy(screen);
        Entity::FlushRemovalRequests();
        LoadServices::Reset();
        target_.busy = 1;
        target_.pendingItem = 1;
        // The target is shared by the cases and LoadServices::Reset does not touch it, so the flag
        // set by one case is cleared by hand.
        target_.done = 0;
        if (c.prepare != nullptr) c.prepare(LoadServices::Get(), &target_);
        ASSERT_NE(Spawn(), nullptr);
        if (c.waits) {
            ASSERT_TRUE(RunUntil("LoadTargetCount"));
            Step();
            Step();
            EXPECT_EQ(State(), StateNamed("LoadTargetCount"));
            EXPECT_FLOAT_EQ(LoadingProgress::LastReported(), 1.0f);
        } else {
            EXPECT_TRUE(RunUntil("LoadHandOver"));
        }
        // Stays 0 when the count is skipped: the hand-over is reached without a wait ever being
        // started.
        EXPECT_EQ(LoadServices::Get()->countWaited, c.waits ? 1 : 0);
    }
}

// An application state whose developer-start query (8, 1) answers as set.
class DeveloperStartAppState : public AppState {
public:
    bool QueryOption(int32_t group, int32_t item) const override { return group == 8 && item == 1; }
};

TEST_F(ProgressScreenTest, ADeveloperStartOfTheSpecialTargetFinishesInPlaceWithTheSinglePulse) {
    auto app = std::make_unique<DeveloperStartAppState>();
    ServiceLocator::Register(AppState::kServiceId, app.get(), sizeof(AppState));
    // The special target together with the developer-start option keeps the screen in LoadLoading
    // even with all items done and the minimum time passed. The end shows only in loadFinished and
    // in the pulse mode, and the test has to destroy the screen itself.
    target_.id = kSpecialTarget;
    ProgressScreen* screen = Spawn();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(RunUntil("LoadLoading"));
    Complete(10);
    Step(1.1);
    Step(0.0);
    EXPECT_EQ(State(), StateNamed("LoadLoading")) << "the special load stays in its loading state";
    EXPECT_EQ(screen->loadFinished, 1);
    EXPECT_EQ(pulseMode, 1);
    Entity::Destroy(screen);
    ServiceLocator::Register(AppState::kServiceId, app_, sizeof(AppState));
}

TEST_F(ProgressScreenTest, TheLoadingStateAnnouncesOnlyANamedUnfinishedTargetWithAValue) {
    struct Case {
        const char* name;
        int32_t kind;
        const char* targetName;
        uint8_t done;
        int32_t announced;
    };
    const Case cases[] = {
        {"named, valued, not done", 0, "player", 0, 7},
        {"done", 0, "player", 1, 0},
        {"a kind without a value", 2, "player", 0, 0},
        {"no name", 0, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadServices::Reset();
        ResetProgressScreenGlobals();
        target_.kind = c.kind;
        target_.value = 7;
        target_.name = c.targetName;
        target_.done = c.done;
        ProgressScreen* screen = Spawn();
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(RunUntil("LoadLoading"));
        // An announcement is made in each of the cases; what differs is its value, 7 for the first
        // and 0 for the others.
        EXPECT_GT(LoadServices::Get()->announcements, 0);
        EXPECT_EQ(LoadServices::Get()->lastAnnouncedValue, c.announced);
        Entity::Destroy(screen);
    }
}

// With the records in, the screen waits while the target registry still works on its target.
TEST_F(ProgressScreenTest, TheRecordWaitGoesOnOnlyOnceTheTargetRegistryHasNothingLeftForTheTarget) {
    struct Case {
        const char* what;
        uint8_t done;
        bool otherTargetRegistered;
        bool waits;
    };
    const Case cases[] = {
        {"the registry works on the target", 0, false, true},
        {"a finished target asks nothing", 1, false, false},
        {"the registry works on another target", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        target_.busy = 1;
        target_.done = c.done;
        LoadServiceState* services = LoadServices::Get();
        services->targetInProgress = 1;
        services->targetPercent = 40;
        ASSERT_NE(Spawn(), nullptr);
        // Has to follow the spawn, which registers the screen's own target and would overwrite the
        // changed id.
        if (c.otherTargetRegistered) services->registeredTarget = target_.id + 1;
        ASSERT_TRUE(RunUntil("LoadRecord"));
        for (int32_t i = 0; i < 3; ++i) Step();
        EXPECT_EQ(State() == StateNamed("LoadRecord"), c.waits);
        if (c.waits) {
            // The registry is asked again in each waiting frame, so clearing the flag is enough to
            // let the screen go on.
            EXPECT_GE(services->targetQueries, 3);
            services->targetInProgress = 0;
            Step();
            Step();  // the switch asked for in one frame is made in the next
            EXPECT_NE(State(), StateNamed("LoadRecord"));
        } else {
            // A finished target is settled before the registry is asked at all; for another target
            // one query is enough to see that the work is not for this one.
            EXPECT_EQ(services->targetQueries, c.done != 0 ? 0 : 1);
        }
        // The fixture runs these once per test, so each case calls them itself to get rid of its
        // screen and start with fresh services and a fresh target.
        TearDown();
        SetUp();
    }
}

TEST_F(ProgressScreenTest, LeavingTellsTheApplicationAndTheLoadingObjectAndEndsAnyOverlay) {
    LoadServiceState* services = LoadServices::Get();
    // The screen must not switch the overlay on itself, so that the one switched on below is
    // foreign to it. The session query at 0 then holds the screen in LoadLeave, where its effects
    // can be read.
    services->overlayWanted = 0;
    services->sessionQueryB = 0;
    ASSERT_NE(Spawn(true), nullptr);
    ScreenFadeOverlay* overlay = GetScreenFadeOverlay();
    ScreenFadeOverlay::SetActiveLocked(overlay, true);  // someone else's overlay
    // Taken after the spawn, so that the checks count what entering LoadLeave adds and nothing the
    // start may have posted.
    const int32_t events = app_->loadingEvents;
    const int32_t calls = services->loadingCalls;
    services->loadingDone = 0;
    ASSERT_TRUE(RunUntil("LoadLeave"));
    EXPECT_EQ(app_->loadingEvents, events + 1);
    EXPECT_EQ(services->loadingCalls, calls + 1);
    EXPECT_EQ(services->lastLoadingCall[0], 2);
    EXPECT_EQ(services->lastLoadingCall[1], 1);
    EXPECT_EQ(overlay->active, 0) << "ended although the screen never switched it on";
    EXPECT_EQ(services->loadingDone, 1);
}

}  // namespace
