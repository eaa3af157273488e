/*
 * Drives a level load from an entity whose states handle one stage apiece and pass control through
 * the Transition functions. The start state goes on to the download or straight to preparation; a
 * download leads to the streaming and record waits or to the count of a target's items.
 * Preparation starts the progress block that the loading and final progress states update, after
 * which the hand-over, fade and leave states end the screen. The states share data through the
 * screen entity, the LoadServices state and the globals here, which outlive a screen.
 */
#include "platform/loading/progress_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/log.h"
#include "engine/data/completion_data.h"
#include "engine/data/level_data.h"
#include "engine/platform/session.h"
#include "engine/render/loading_progress.h"
#include "engine/render/visual_system.h"
#include "engine/world/messages.h"
#include "engine/world/template_service.h"
#include "entities/appstate/app_state.h"
#include "entities/base/class_registry.h"
#include "options/frame_state.h"
#include "platform/loading/screen_fade_overlay.h"

ClassDescriptor ProgressScreen::descriptor{};

// Set by the constructor and cleared by the destructor, while the handle below is filled by
// InitProgressScreen; the two can therefore disagree while a screen is being built.
uint8_t progressScreenPresent = 0;
EntityHandle progressScreenHandle = {};
int32_t pulseMode = 0;
int32_t pulseStep = 0;
EntityHandle companionHandle = {};
uint8_t companionFailed = 0;
float finishSeconds = 0.0f;
float screenValue = kDefaultScreenValue;
uint64_t screenPointer = 0;

namespace {

const bool kProgressScreenRegistered = RegisterClass<ProgressScreen>(
    kProgressScreenType, kProgressScreenParentType, kProgressScreenFlags, &CreateProgressScreen);

constexpr uint64_t kTargetKey = HashName64(std::string_view("LoadTarget"));
constexpr uint64_t kAlternativeStartKey = HashName64(std::string_view("AlternativeStart"));
// The prompts of a long download and of a failed record: one for the user's own level, one
// for another's.
constexpr int32_t kOwnLevelPrompt = 1;
constexpr int32_t kOtherLevelPrompt = 2;
// The longest the fade state keeps the screen, and the fade-outs it allows.
constexpr float kFadeWaitLimit = 2.0f;
constexpr float kFadeWaitFactor = 3.0f;
// The final progress state's time limits, and the head start its time component gets.
constexpr float kFinalLimitSeconds = 10.0f;
constexpr float kLongFinalLimitSeconds = 30.0f;
constexpr float kFinalStartSeconds = 1.0f;
// Records of this kind make the wait keep the minimum time.
constexpr int32_t kTimedRecordKind = 12;
constexpr int32_t kRecordReadyUpdates = 2;
constexpr int32_t kMaxCountedRecords = 8;
// What the screen pointer names while a target's items are fetched.
constexpr uint64_t kTargetLoadPointer = 0x108aed7dee7e80dbull;
// The loading object's call when the screen leaves.
constexpr int32_t kLeaveCallFirst = 2;
constexpr int32_t kLeaveCallSecond = 1;
// The pulse: steps to its peak, the curve's factor and the intensity scale.
constexpr float kPulseRate = 45.0f;
constexpr float kPulseFactor = 3.14159265f;
constexpr float kPulseScale = 1.0f;
constexpr ScreenQuads::Rect kPulsePlaces[2] = {{1800.0f, 1000.0f, 24.0f, 24.0f, 0, 11, 4, 1, 0},
                                               {1840.0f, 1000.0f, 24.0f, 24.0f, 0, 11, 4, 1, 0}};

GameTime Now() {
    return GetFrameTime();
}

float Seconds(GameTime span) {
    return static_cast<float>(TimeToSeconds(span));
}

LoadServiceState* Services() {
    return LoadServices::Get();
}

// The application state (service 0) answers the screen's option questions; without one,
// no option is on and the session is of kind 0.
AppState* App() {
    return AppState::Get();
}

bool ShortLoadAsked() {
    const AppState* app = App();
    return app != nullptr && (app->QueryOption(kShortLoadQuery) || app->shortLoadOption != 0);
}

bool DeveloperStartAsked() {
    const AppState* app = App();
    return app != nullptr && app->QueryOption(8, 1);
}

bool LongLoad() {
    const AppState* app = App();
    return app != nullptr && app->longLoadOption != 0;
}

int32_t SessionKind() {
    const AppState* app = App();
    return app != nullptr ? app->sessionKind : 0;
}

// The second option byte lets the engine's record end a load without its minimum time.
bool RecordEndsLoad() {
    const AppState* app = App();
    return app != nullptr && app->recordLoadOption != 0 && LoadServices::Get()->recordSaysNoWait != 0;
}

void PostLoadingEvent() {
    if (AppState* app = App()) ++app->loadingEvents;
}

// A missing target or name counts as different, so PromptFor falls back to the prompt for
// another's level; the null tests must stand before the string comparison.
bool NamesDiffer(const LoadTarget* target) {
    const char* user = Services()->localUserName;
    return target == nullptr || target->name == nullptr || user == nullptr ||
           std::strcmp(target->name, user) != 0;
}

int32_t PromptFor(const LoadTarget* target) {
    return NamesDiffer(target) ? kOtherLevelPrompt : kOwnLevelPrompt;
}

float ExpectedSeconds() {
    return LongLoad() ? kExpectedLongLoadSeconds : kExpectedLoadSeconds;
}

bool SessionKindSkipsMinimum(int32_t kind) {
    return kind == 1 || kind == 5 || kind == 6;
}

// The state's start on the game clock.
void StampStateClock(GameTime* start) {
    *start = Now();
}

// Stays while the engine's target registry still works on the target, logging its percentage
// as it changes; then the preparation.
void WaitForTargetQuery(ProgressScreen* screen, int32_t* lastPercent) {
    // The target is dereferenced unchecked, so callers must rule out null first, as QueryTarget
    // does.
    int32_t percent = 0;
    if (!LoadServices::QueryTarget(screen->loadTarget->id, &percent)) {
        ProgressScreen::TransitionA(screen);
        return;
    }
    if (percent != *lastPercent) LogToChannel(1, "the level's target is %d%% ready", percent);
    *lastPercent = percent;
}

// A finished target, or none, has nothing to ask the registry.
void QueryTarget(ProgressScreen* screen, int32_t* lastPercent) {
    const LoadTarget* target = screen->loadTarget;
    if (target == nullptr || target->done != 0) {
        ProgressScreen::TransitionA(screen);
        return;
    }
    WaitForTargetQuery(screen, lastPercent);
}

// The leave's own timer: stamped, announced to the application state and the loading object,
// and the overlay switched off whoever switched it on.
void StartOverlayTimer(ProgressScreen* screen, GameTime* start) {
    StampStateClock(start);
    PostLoadingEvent();
    LoadServices::LoadingCall(kLeaveCallFirst, kLeaveCallSecond);
    ProgressScreen::EndOverlay(screen, true);
}

// The ratios of a load, its maximum first.
struct LoadStart {
    float maximum;
    float itemRatio;
    float byteRatio;
};

// ---- the states ----

class PrepareState : public EntityState {
public:
    // Entering starts the progress anew: the shared components and the block's ratios drop to 0,
    // and the load start is stamped here, so time spent on downloads or records does not count
    // towards the minimum loading time.
    void Enter(const void*) override {
        ProgressScreen* screen = Owner<ProgressScreen>();
        *GetLoadProgressGlobals() = LoadProgressGlobals{};
        screen->SetScreenPointer(0);
        screenValue = kDefaultScreenValue;
        screen->progress.startItemRatio = 0.0f;
        screen->progress.startByteRatio = 0.0f;
        screen->progress.updateCount = 0;
        screen->progress.maxProgress = 0.0f;
        screen->loadStartTime = Now();
        highest = 0;
        lowest = UINT64_MAX;
    }
    bool Tick() override {
        ProgressScreen* screen = Owner<ProgressScreen>();
        LoadServiceState* services = Services();
        if (services->preparationPending > 0) {
            ReportLoadProgress();
            return true;
        }
        const LoadTarget* target = screen->loadTarget;
        // A target whose record is missing or has failed holds the load in this state; both flags
        // are read again on the next tick.
        if (target != nullptr && (target->recordMissing != 0 || target->recordFailed != 0)) return true;
        StageProgress(services);
        // This must come before the transition, because it clears the block and sets the start
        // ratios and byte base that LoadingState's updates measure against. It also leaves
        // maxProgress at 0, which is the maximum passed on.
        BeginLoadProgress(&screen->progress, Now());
        ProgressScreen::TransitionK(screen, screen->progress.maxProgress, 0.0f, 0.0f);
        return true;
    }

private:
    // The preparation service's share done, and the spread of the count it works down.
    void StageProgress(const LoadServiceState* services) {
        SetProgressStageA(services->preparationTotal == 0
                              ? 1.0f
                              : static_cast<float>(services->preparationDone) /
                                    static_cast<float>(services->preparationTotal));
        highest = std::max(highest, services->sampledCount);
        lowest = std::min(lowest, services->sampledCount);
        const float spread =
            highest == 0 ? 1.0f : static_cast<float>(highest - lowest) / static_cast<float>(highest);
        SetProgressStageB(std::max(GetLoadProgressGlobals()->progressStageB, spread));
    }

    uint64_t highest = 0;
    uint64_t lowest = UINT64_MAX;
};

// Chooses the first stage, with the tests in order of precedence. Until the session is ready the
// state changes to itself and nothing else is looked at; an alternative start then skips the whole
// load and goes to the leave state, and a busy target is sent to the download wait.
class StartState : public EntityState {
public:
    bool Tick() override {
        ProgressScreen* screen = Owner<ProgressScreen>();
        if (!LoadServices::SessionReady()) {
            ProgressScreen::TransitionB(screen);
        } else if (screen->alternativeStart != 0) {
            ProgressScreen::TransitionJ(screen);
        } else if (screen->loadTarget != nullptr && screen->loadTarget->busy != 0) {
            ProgressScreen::TransitionC(screen);
        } else {
            screen->loadStartTime = Now();
            ProgressScreen::TransitionA(screen);
        }
        return true;
    }
};

class DownloadState : public EntityState {
public:
    void Enter(const void*) override { StampStateClock(&start); }
    bool Tick() override {
        ProgressScreen* screen = Owner<ProgressScreen>();
        const int32_t pending = Services()->downloadPending;
        if (pending <= 0) {
            const LoadTarget* target = screen->loadTarget;
            // Items still to fetch go to the counting state, which ends in the hand-over without
            // passing through preparation; otherwise the streaming and record waits come next.
            if (target != nullptr && target->pendingItem != 0) {
                ProgressScreen::TransitionE(screen);
            } else {
                ProgressScreen::TransitionD(screen);
            }
            return true;
        }
        // promptShown lives on the screen rather than in the state, so the prompt opens once per
        // screen even if this state is entered again. It takes both a long wait and enough pending
        // downloads.
        if (screen->promptShown == 0 && Seconds(Now() - start) > kDownloadPromptSeconds &&
            pending >= kDownloadPromptPending) {
            screen->promptShown = 1;
            LoadServices::OpenPrompt(PromptFor(screen->loadTarget));
        }
        if (screen->promptShown != 0) ScreenFadeOverlay::StampMark(GetScreenFadeOverlay());
        return true;
    }

private:
    GameTime start = 0;
};

class StreamState : public EntityState {
public:
    void Enter(const void*) override {
        ++Services()->levelEvents;
        LoadServices::LoadingCall(1, 3);
    }
    bool Tick() override {
        int32_t answer = 0;
        if (LoadServices::StreamReady(&answer)) ProgressScreen::TransitionF(Owner<ProgressScreen>());
        return true;
    }
};

// A target with items still to fetch: the engine's pending count at entry is the total, and
// the progress is the share of it done since, until the engine reports the work done.
class TargetCountState : public EntityState {
public:
    void Enter(const void*) override {
        ProgressScreen* screen = Owner<ProgressScreen>();
        LoadServiceState* services = Services();
        StampStateClock(&start);
        // The count at entry is the fixed base for the share: with 40 pending here, 10 left later
        // gives (40 - 10) / 40 = 0.75.
        total = services->countPending;
        value = 0.0f;
        screen->SetScreenPointer(kTargetLoadPointer);
        screenValue = value;
        const LoadTarget* target = screen->loadTarget;
        // Any one of these means there is nothing to wait for, so the hand-over follows at once
        // with a duration of 0 and countWaited stays untouched.
        if (services->countingActive == 0 || services->countWorkDone != 0 ||
            (target != nullptr && target->done != 0) || services->loadingObjectDone != 0) {
            ProgressScreen::TransitionI(screen, 0.0f);
            return;
        }
        services->countWaited = 1;
    }
    bool Tick() override {
        ProgressScreen* screen = Owner<ProgressScreen>();
        const LoadServiceState* services = Services();
        if (services->countWorkDone != 0 || services->countingActive == 0) {
            ProgressScreen::TransitionI(screen, Seconds(Now() - start));
            return true;
        }
        // More pending than at the start counts as none done; nothing to count is complete.
        const uint32_t remaining = std::min(services->countPending, total);
        value = total == 0 ? 1.0f : static_cast<float>(total - remaining) / static_cast<float>(total);
        // The share goes to the display directly, not through the weighted total.
        LoadingProgress::Report(value);
        if (remaining != lastRemaining) {
            LogToChannel(1, "%u items left to fetch", remaining);
            lastRemaining = remaining;
        }
        return true;
    }

private:
    GameTime start = 0;
    uint32_t total = 0;
    uint32_t lastRemaining = UINT32_MAX;
    float value = 0.0f;
};

// Waits for the level's records, then for the target registry, before preparation. The order of
// the tests matters: a failed record leads to the prompt even when the update limit is reached on
// the same tick, and that limit ends the wait whatever else is pending.
class RecordState : public EntityState {
public:
    void Enter(const void*) override { StampStateClock(&start); }
    bool Tick() override {
        ProgressScreen* screen = Owner<ProgressScreen>();
        const LoadTarget* target = screen->loadTarget;
        if (target != nullptr && target->recordFailed != 0) {
            ProgressScreen::TransitionG(screen);
            return true;
        }
        ++updates;
        if (updates % kRecordLogInterval == 0)
            LogToChannel(1, "waiting for level records (%d updates)", updates);
        if (updates >= kRecordGiveUpUpdates) {
            LogToChannel(1, "level records not ready after %d updates; going on", updates);
            ProgressScreen::TransitionA(screen);
            return true;
        }
        const int32_t pending = std::min(Services()->recordsPending, kMaxCountedRecords);
        if (pending > 0) return true;
        // For this kind, either the minimum time has passed or, from the third update on,
        // completionReady is set; otherwise the wait continues even with no records pending.
        if (target != nullptr && target->recordKind == kTimedRecordKind) {
            const bool waitedMinimum = Seconds(Now() - start) >= kMinimumLoadSeconds;
            const bool reportedReady = updates > kRecordReadyUpdates && Services()->completionReady != 0;
            if (!waitedMinimum && !reportedReady) return true;
        }
        // With the records in, the engine's target registry may still be working on the target.
        QueryTarget(screen, &lastPercent);
        return true;
    }

private:
    GameTime start = 0;
    int32_t updates = 0;
    int32_t lastPercent = -1;
};

class PromptState : public EntityState {
public:
    void Enter(const void*) override {
        // Kept in the state so that Exit closes the same prompt that was opened, whatever has
        // happened to the names since.
        prompt = PromptFor(Owner<ProgressScreen>()->loadTarget);
        // Cleared before the prompt opens, since a flag left from an earlier prompt would fail the
        // load on the first tick.
        Services()->promptDismissed = 0;
        LoadServices::OpenPrompt(prompt);
    }
    bool Tick() override {
        // Dismissing the prompt is the state's way out, and it leads to a failed load rather than
        // to another attempt.
        if (Services()->promptDismissed != 0)
            ProgressScreen::TransitionFailed(Owner<ProgressScreen>(), "the level's record failed its check");
        return true;
    }
    void Exit() override {
        ProgressScreen* screen = Owner<ProgressScreen>();
        LoadServices::ClosePrompt(prompt);
        ProgressScreen::EndOverlay(screen, true);
        if (screen->loadTarget != nullptr) ++screen->loadTarget->recordNotices;
    }

private:
    int32_t prompt = 0;
};

// The hand-over, shared by the main loading state (a developer start finishes there) and the
// hand-over state: once service 1's readiness bits are all set, the companion is told the game
// takes over; until then the companion is made (once) and the pulse stands in for a failed one.
// Answers true once the screen left its state (aborted or handed over).
bool StepHandOver(ProgressScreen* screen, GameTime* marker, uint64_t specialId) {
    // The marker separates two phases. While it is kNeverTime the function waits for the readiness
    // bits; once they are set it holds that moment, and later calls wait for handedOver and
    // measure the time limit from there.
    const GameTime now = Now();
    if (*marker == kNeverTime) {
        const FrameState* clock = screen->clockRecord;
        // All the bits in the mask have to be set, not just one, and a missing clock record counts
        // as not ready.
        if (clock != nullptr && (clock->readinessBits & kHandOverReadyBits) == kHandOverReadyBits) {
            *marker = now;
            pulseMode = 0;
            if (companionHandle.ResolveAndTouch() != nullptr) {
                TypedValue reply;
                SendNamedMessage(&reply, companionHandle, kCompanionHandOverMessage, screen->GetHandle());
            }
            return false;
        }
        // The pulse mode is refreshed while waiting; DrawPulse ignores it unless the companion
        // could not be spawned.
        pulseMode = specialId != 0 ? 1 : 2;
        ProgressScreen::EndOverlay(screen, false);
        // An existing companion is reused; a handle that no longer resolves leads to a new spawn,
        // but a failed spawn is not repeated until ResetProgressScreenGlobals clears the flag.
        if (companionFailed == 0 && companionHandle.Resolve() == nullptr) {
            SpawnParams request;
            SpawnParams::ConstructWithOwner(&request, kLoadCompanionType, WorldGroup::ServiceObjects);
            SpawnParams::Init(&request, 0);
            WorldEntity* companion = SpawnEntity(&request);
            if (companion == nullptr) {
                companionFailed = 1;
                return false;
            }
            companionHandle = companion->GetHandle();
            TypedValue reply;
            SendNamedMessage(&reply, companionHandle, kCompanionStartMessage, screen->GetHandle());
        }
        return false;
    }
    // Counted from the moment of readiness, so time spent waiting for the bits does not use it up.
    if (now - *marker > kHandOverLimit) {
        LogToChannel(1, "the game did not take over within 600 s; the load is aborted");
        ProgressScreen::AbortLoad(screen);
        return true;
    }
    if (Services()->handedOver != 0) {
        ProgressScreen::TransitionL(screen, Seconds(now - *marker));
        return true;
    }
    return false;
}

// Updates the progress until the content is done or the minimum time is over, whichever comes
// first, and then picks the next state. An ordinary load still unfinished after the minimum goes
// on to the final progress state. A special load stays here instead, sets loadFinished and runs
// the hand-over itself through StepHandOver.
class LoadingState : public EntityState {
public:
    void Enter(const void* argument) override {
        ProgressScreen* screen = Owner<ProgressScreen>();
        const auto* start = static_cast<const LoadStart*>(argument);
        lastValue = start != nullptr ? start->maximum : 0.0f;
        stateStart = Now();
        limit = stateStart;
        marker = kNeverTime;
        specialId = 0;
        repeatCount = 0;
        pulseMode = 0;
        const LoadTarget* target = screen->loadTarget;
        // The special id needs the developer option, a session that is not networked and this one
        // target; otherwise it stays 0 and the ordinary exits apply.
        if (DeveloperStartAsked() && !IsNetworkedSession() && target != nullptr &&
            target->id == kSpecialTarget) {
            specialId = kSpecialLoadId;
            LogToChannel(1, "developer start: the level loads under its special id");
        }
        PostLoadingEvent();
        Announce(target);
    }

    bool Tick() override {
        ProgressScreen* screen = Owner<ProgressScreen>();
        const GameTime now = Now();
        const float minimum = MinimumSeconds(screen);
        ProgressScreen::RequestTargetResource(screen);
        // This has to run before progressItems is read below, because it is what stores the new
        // value there.
        const bool finished = UpdateLoadProgress(&screen->progress, Services()->engineBusy != 0);
        UpdateLoadTime(&screen->progress, now, LongLoad());
        const float value = GetLoadProgressGlobals()->progressItems;
        repeatCount = value == lastValue ? repeatCount + 1 : 0;
        lastValue = value;
        // loadFinished guards against leaving twice: a special load sets it and remains in this
        // state. With a minimum of 0 the test passes on the first tick.
        if (screen->loadFinished == 0 && (Seconds(now - screen->loadStartTime) >= minimum || finished)) {
            if (Leave(screen, finished, minimum, now)) return true;
        }
        if (screen->loadFinished != 0 && StepHandOver(screen, &marker, specialId)) return true;
        ReportLoadProgress();
        return true;
    }

private:
    // The minimum loading time: 1 s, unless the short-load query, its option or a networked
    // session asks for less.
    float MinimumSeconds(const ProgressScreen* screen) const {
        if (!ShortLoadAsked() && !IsNetworkedSession()) return kMinimumLoadSeconds;
        float minimum = kMinimumLoadSeconds;
        const LoadTarget* target = screen->loadTarget;
        // A flagged entry allows twice the time between the load start and this state: 0.3 s gives
        // 0.6 s, while 0.8 s gives 1.6 s and so keeps the ordinary minimum.
        if (target != nullptr && target->entryFlagged != 0)
            minimum = std::min(minimum, 2.0f * Seconds(stateStart - screen->loadStartTime));
        if (SessionKindSkipsMinimum(SessionKind()) || RecordEndsLoad()) minimum = 0.0f;
        return minimum;
    }

    // Answers true when the screen leaves this state.
    bool Leave(ProgressScreen* screen, bool finished, float minimum, GameTime now) {
        PostLoadingEvent();
        const float duration = Seconds(now - stateStart);
        finishSeconds = duration;
        if (specialId != 0) {
            screen->loadFinished = 1;
            return false;
        }
        // An unchanged minimum is the constant itself, so the exact float comparison works: any
        // difference means the time was shortened. Such a load, a finished one or one whose record
        // says not to wait skips the final progress state.
        if (finished || minimum != kMinimumLoadSeconds || LoadServices::Get()->recordSaysNoWait != 0) {
            if (limit > now) return false;
            if (Services()->quickEnd != 0) {
                ProgressScreen::TransitionL(screen, duration);
            } else {
                ProgressScreen::TransitionI(screen, duration);
            }
            return true;
        }
        ProgressScreen::TransitionH(screen, duration);
        return true;
    }

    // Three kinds of target carry no value of their own.
    static void Announce(const LoadTarget* target) {
        if (target == nullptr) return;
        const bool valueless = target->kind == 1 || target->kind == 2 || target->kind == 3;
        const int32_t value = valueless ? 0 : target->value;
        // A value is announced for a named, unfinished target with a value other than 0; any other
        // target sends zeros, while no target sends nothing at all.
        if (target->name != nullptr && value != 0 && target->done == 0) {
            LoadServices::Announce(value, target->id, NamesDiffer(target));
        } else {
            LoadServices::Announce(0, 0, false);
        }
    }

    GameTime stateStart = 0;
    GameTime limit = 0;
    GameTime marker = kNeverTime;
    uint64_t specialId = 0;
    float lastValue = 0.0f;
    int32_t repeatCount = 0;
};

// Gives an unfinished load more time while the display keeps moving. The block's maximum rises
// with the elapsed share of the limit even if no content arrives, and the state ends when the
// content is done, the limit is reached or the engine's record ends the load.
class FinalProgressState : public EntityState {
public:
    void Enter(const void*) override {
        limit = Now();
        PostLoadingEvent();
    }
    bool Tick() override {
        ProgressScreen* screen = Owner<ProgressScreen>();
        const bool finished = UpdateLoadProgress(&screen->progress, Services()->engineBusy != 0);
        const float limitSeconds = LongLoad() ? kLongFinalLimitSeconds : kFinalLimitSeconds;
        const float elapsed = Seconds(Now() - limit);
        LoadProgressBlock& block = screen->progress;
        const float before = block.maxProgress;
        // After 4 s of the 10 s limit the item progress is at least 0.4; a higher value from the
        // content is kept.
        block.maxProgress = std::max(block.maxProgress, std::min(elapsed / limitSeconds, 1.0f));
        repeatCount = block.maxProgress == before ? repeatCount + 1 : 0;
        // UpdateLoadProgress stored the value before the elapsed share was applied, so it is
        // written again here.
        SetProgressItemsOnly(block.maxProgress);
        // The head start avoids a drop to 0 on entry: with an expected 8 s the component begins at
        // (0 + 1) / 8 = 0.125 and reaches 0.5 after 3 s.
        SetProgressTime((elapsed + kFinalStartSeconds) / ExpectedSeconds());
        const bool timeUp = elapsed >= limitSeconds || RecordEndsLoad();
        if (finished || timeUp) {
            if (Services()->quickEnd != 0) {
                ProgressScreen::TransitionL(screen, elapsed);
            } else {
                ProgressScreen::TransitionI(screen, elapsed);
            }
        }
        ReportLoadProgress();
        return true;
    }

private:
    GameTime limit = 0;
    int32_t repeatCount = 0;
};

class HandOverState : public EntityState {
public:
    void Enter(const void*) override { Owner<ProgressScreen>()->loadFinished = 1; }
    bool Tick() override {
        ProgressScreen* screen = Owner<ProgressScreen>();
        // A load the engine stopped while it was being handed over ends here.
        if (LoadServiceState* services = Services(); services->loadingStopped != 0) {
            // Cleared as it is acted on, so the same stop does not end the next load as well.
            services->loadingStopped = 0;
            ProgressScreen::AbortLoad(screen);
            return true;
        }
        if (StepHandOver(screen, &marker, 0)) return true;
        ReportLoadProgress();
        return true;
    }

private:
    GameTime marker = kNeverTime;
};

class LeaveState : public EntityState {
public:
    void Enter(const void*) override {
        ProgressScreen* screen = Owner<ProgressScreen>();
        // The companion is released and its handle cleared here, so the next load spawns a new one
        // in StepHandOver.
        if (WorldEntity* companion = companionHandle.ResolveAndTouch())
            TemplateService::ReleaseEntity(companion);
        companionHandle.Clear();
        screen->SetScreenPointer(0);
        screenValue = kDefaultScreenValue;
        StartOverlayTimer(screen, &start);
    }
    bool Tick() override {
        const LoadServiceState* services = Services();
        if (services->sessionQueryA != 0 && services->sessionQueryB != 0) {
            LogToChannel(1, "the level is loaded; the progress screen leaves after %.1f s",
                         Seconds(Now() - start));
            ProgressScreen::RemoveSelf(Owner<ProgressScreen>());
            return false;
        }
        return true;
    }

private:
    GameTime start = 0;
};

class FadeState : public EntityState {
public:
    void Enter(const void*) override {
        ScreenFadeOverlay* overlay = GetScreenFadeOverlay();
        ScreenFadeOverlay::SetEndTime(overlay);
        // Three fade-outs, but no more than 2 s: a fade-out of 0.5 s allows 1.5 s, and one of 1 s
        // is cut from 3 s to 2 s.
        deadline = Now() + SecondsToTime(std::min(kFadeWaitLimit, overlay->fadeOut * kFadeWaitFactor));
    }
    bool Tick() override {
        // The deadline keeps a fade-in that stays due from holding the screen; without one due the
        // state ends at once.
        if (Now() > deadline || !ScreenFadeOverlay::IsFadeInDue(GetScreenFadeOverlay()))
            ProgressScreen::TransitionJ(Owner<ProgressScreen>());
        return true;
    }
    void Exit() override { ProgressScreen::EndOverlay(Owner<ProgressScreen>(), true); }

private:
    GameTime deadline = 0;
};

class FailedState : public EntityState {
public:
    bool Tick() override {
        ProgressScreen* screen = Owner<ProgressScreen>();
        LogToChannel(1, "the load failed: %s", screen->failureText);
        ProgressScreen::AbortLoad(screen);
        return false;
    }
};

constexpr StateDescriptor kPrepare = MakeStateDescriptor<PrepareState>("LoadPrepare");
constexpr StateDescriptor kStart = MakeStateDescriptor<StartState>("LoadStart");
constexpr StateDescriptor kDownload = MakeStateDescriptor<DownloadState>("LoadDownload");
constexpr StateDescriptor kStream = MakeStateDescriptor<StreamState>("LoadStream");
constexpr StateDescriptor kTargetCount = MakeStateDescriptor<TargetCountState>("LoadTargetCount");
constexpr StateDescriptor kRecord = MakeStateDescriptor<RecordState>("LoadRecord");
constexpr StateDescriptor kPrompt = MakeStateDescriptor<PromptState>("LoadPrompt");
constexpr StateDescriptor kFinalProgress = MakeStateDescriptor<FinalProgressState>("LoadFinalProgress");
constexpr StateDescriptor kHandOver = MakeStateDescriptor<HandOverState>("LoadHandOver");
constexpr StateDescriptor kLeave = MakeStateDescriptor<LeaveState>("LoadLeave");
constexpr StateDescriptor kLoading = MakeStateDescriptor<LoadingState>("LoadLoading");
constexpr StateDescriptor kFade = MakeStateDescriptor<FadeState>("LoadFade");
constexpr StateDescriptor kFailed = MakeStateDescriptor<FailedState>("LoadFailed");

// InitProgressScreen passes this size to Init, so a new state class has to be added to the list or
// its size goes uncounted.
constexpr size_t kLargestState =
    std::max({sizeof(PrepareState), sizeof(StartState), sizeof(DownloadState), sizeof(StreamState),
              sizeof(TargetCountState), sizeof(RecordState), sizeof(PromptState), sizeof(FinalProgressState),
              sizeof(HandOverState), sizeof(LeaveState), sizeof(LoadingState), sizeof(FadeState),
              sizeof(FailedState)});

void Change(ProgressScreen* screen, const StateDescriptor* state) {
    ProgressScreen::ChangeState(screen, state);
}

}  // namespace

// The target and flag are stored both in the request's own fields and as keyed parameters;
// InitProgressScreen reads the parameters. The target travels as a raw pointer that the screen
// later dereferences and does not free, so it must outlive the load.
void ProgressScreenSpawnParams::Init(ProgressScreenSpawnParams* request, LoadTarget* target,
                                     bool alternative) {
    SpawnParams::ConstructWithOwner(request, kProgressScreenType, WorldGroup::ServiceObjects);
    std::memset(request->words, 0, sizeof(request->words));
    request->loadTarget = target;
    request->alternativeStart = alternative ? 1 : 0;
    SpawnParameterSet::Set(&request->parameters, kTargetKey, TypedValue::MakePointer(target));
    SpawnParameterSet::Set(&request->parameters, kAlternativeStartKey, TypedValue::MakeBool(alternative));
    SpawnParams::Init(request, 0);
}

ProgressScreen::ProgressScreen() {
    typeRecord = ClassRecord<ProgressScreen>();
    overlayStartTime = 0;
    loadStartTime = 0;
    progress.wantedMask.Clear();
    progress.preloadedItems.Clear();
    progress.previousRemaining.Clear();
    progress.unchangedCount = 0;
    progressScreenPresent = 1;
}

// Forced, so the overlay is switched off and loadingDone set however the screen ends, even if
// overlayActive was never raised.
ProgressScreen::~ProgressScreen() {
    EndOverlay(this, true);
    progressScreenPresent = 0;
}

void ProgressScreen::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    RegisteredObject::SpawnInit(out, params);
    // A code of 1 or more from the base step stops the screen's own setup; InitProgressScreen
    // tests the result of its Init the same way.
    if (out->code >= 1) return;
    InitProgressScreen(this, out, params);
}

void ProgressScreen::HandleMessage(NamedMessage* message) {
    if (message != nullptr && message->id == kProgressScreenStopMessage) {
        StopStates(this);
        return;
    }
    RegisteredObject::HandleMessage(message);
}

float ProgressScreen::GetLoadProgress(float* secondary, float* total) const {
    // The global qualifier is needed: without it the name would find this member and call itself
    // without end.
    return ::GetLoadProgress(secondary, total);
}

float ProgressScreen::GetScreenValue() const {
    return screenValue;
}

void ProgressScreen::SetScreenValue(float value) {
    screenValue = value;
}

uint64_t ProgressScreen::GetScreenPointer() const {
    return screenPointer;
}

void ProgressScreen::SetScreenPointer(uint64_t pointer) {
    screenPointer = pointer;
    // The registry record mirrors the value if it exists. Its notice count rises on every such
    // call, even when the pointer has not changed.
    if (auto* record = static_cast<ScreenPointerRecord*>(NameRegistry::Get(kScreenPointerRecord))) {
        record->pointer = pointer;
        ++record->notices;
    }
}

void ProgressScreen::ResetScreenValue() {
    screenValue = kDefaultScreenValue;
}

void ProgressScreen::TransitionA(ProgressScreen* screen) {
    Change(screen, &kPrepare);
}
void ProgressScreen::TransitionB(ProgressScreen* screen) {
    Change(screen, &kStart);
}
void ProgressScreen::TransitionC(ProgressScreen* screen) {
    Change(screen, &kDownload);
}
void ProgressScreen::TransitionD(ProgressScreen* screen) {
    Change(screen, &kStream);
}
void ProgressScreen::TransitionE(ProgressScreen* screen) {
    Change(screen, &kTargetCount);
}
void ProgressScreen::TransitionF(ProgressScreen* screen) {
    Change(screen, &kRecord);
}
void ProgressScreen::TransitionG(ProgressScreen* screen) {
    Change(screen, &kPrompt);
}
void ProgressScreen::TransitionH(ProgressScreen* screen, float seconds) {
    // Stored before the state change so that GetProgressScreenDuration already answers the new
    // figure when the next state is entered.
    finishSeconds = seconds;
    Change(screen, &kFinalProgress);
}
void ProgressScreen::TransitionI(ProgressScreen* screen, float seconds) {
    finishSeconds = seconds;
    Change(screen, &kHandOver);
}
void ProgressScreen::TransitionJ(ProgressScreen* screen) {
    Change(screen, &kLeave);
}
void ProgressScreen::TransitionK(ProgressScreen* screen, float maximum, float itemRatio, float byteRatio) {
    const LoadStart start = {maximum, itemRatio, byteRatio};
    ChangeState(screen, &kLoading, &start, sizeof(start));
}
void ProgressScreen::TransitionL(ProgressScreen* screen, float seconds) {
    finishSeconds = seconds;
    Change(screen, &kFade);
}
void ProgressScreen::TransitionFailed(ProgressScreen* screen, const char* message) {
    // Passing the message through a fixed format keeps percent signs in it literal; text too long
    // for the buffer is cut and still terminated, and null becomes an empty text.
    std::snprintf(screen->failureText, sizeof(screen->failureText), "%s", message != nullptr ? message : "");
    Change(screen, &kFailed);
}

void ProgressScreen::EndOverlay(ProgressScreen* screen, bool force) {
    // Unforced calls act only while this screen has the overlay on, so repeating them does
    // nothing; forced calls run the whole sequence each time.
    if (screen->overlayActive == 0 && !force) return;
    ScreenFadeOverlay::SetActiveLocked(GetScreenFadeOverlay(), false);
    screen->overlayActive = 0;
    Services()->loadingDone = 1;
}

// RemoveSelf comes last, since the steps before it still use the screen and its target. The
// overlay is ended unforced here; the destructor forces it off later.
void ProgressScreen::AbortLoad(ProgressScreen* screen) {
    LoadServices::ResetLoad();
    EndOverlay(screen, false);
    RequestTargetResource(screen);
    if (screen->loadTarget != nullptr) ++screen->loadTarget->abortCount;
    RemoveSelf(screen);
}

void ProgressScreen::RequestTargetResource(ProgressScreen* screen) {
    const LoadTarget* target = screen->loadTarget;
    // An id of 0 stands for no resource. The lookup below lets only resources of the current level
    // be streamed; LoadingState repeats the request on each tick.
    if (target == nullptr || target->resourceId == 0) return;
    if (LevelData::FindResource(GetLevelData(), target->resourceId) != nullptr)
        LoadServices::StreamResource(target->resourceId);
}

SpawnResult* InitProgressScreen(ProgressScreen* screen, SpawnResult* out, const SpawnParameterSet* request) {
    ProgressScreen::Init(screen, out, kLargestState, sizeof(LoadStart));
    if (out->code >= 1) return out;
    const TypedValue* target = SpawnParameterSet::Find(request, kTargetKey);
    screen->alternativeStart = SpawnParameterSet::GetBool(request, kAlternativeStartKey, false) ? 1 : 0;
    screen->failureText[0] = '\0';
    screen->overlayActive = 0;
    screen->promptShown = 0;
    screen->loadTarget =
        target != nullptr ? static_cast<LoadTarget*>(const_cast<void*>(target->GetPointer())) : nullptr;
    screen->clockRecord = GetFrameState();
    // The free functions below find the screen through this handle rather than a pointer, so they
    // notice when it has gone.
    progressScreenHandle = screen->GetHandle();
    screen->loadFinished = 0;
    PostLoadingEvent();
    ++Services()->levelEvents;
    LoadServices::LoadingCall(1, 3);
    if (Services()->overlayWanted != 0) {
        ScreenFadeOverlay::SetActiveLocked(GetScreenFadeOverlay(), true);
        screen->overlayActive = 1;
        screen->overlayStartTime = Now();
    }
    if (screen->loadTarget != nullptr) LoadServices::RegisterTarget(screen->loadTarget->id);
    // Left until the fields are set, because the start state reads the target and alternativeStart
    // to choose the next stage.
    ProgressScreen::TransitionB(screen);
    out->code = 0;
    out->detail = nullptr;
    return out;
}

void* CreateProgressScreen(void* argument, void* memory) {
    return ClassFactoryOf<ProgressScreen>(argument, memory);
}

bool IsModeObjectAlive() {
    // Reads the constructor's flag, so it already answers true before InitProgressScreen has
    // published the handle, unlike IsProgressScreenAlive.
    return progressScreenPresent != 0;
}

bool IsProgressScreenAlive() {
    return progressScreenHandle.Resolve() != nullptr;
}

LoadTarget* GetProgressScreenTarget() {
    auto* screen = static_cast<ProgressScreen*>(progressScreenHandle.Resolve());
    return screen != nullptr ? screen->loadTarget : nullptr;
}

uint64_t* GetProgressScreenStateId(uint64_t* out) {
    const auto* screen = static_cast<const ProgressScreen*>(progressScreenHandle.Resolve());
    *out = screen != nullptr ? ProgressScreen::GetStateId(screen) : 0;
    return out;
}

float GetProgressScreenDuration() {
    // -1 marks the lack of a screen, as 0 is a real duration: TransitionI is called with 0 when
    // nothing had to be counted.
    return IsProgressScreenAlive() ? finishSeconds : -1.0f;
}

void DrawPulse() {
    // The pulse stands in for a companion that could not be spawned; while it is not drawn, its
    // step does not advance either.
    if (pulseMode == 0 || companionFailed == 0) return;
    // The step runs from 0 to kPulseSteps inclusive, so a cycle takes kPulseSteps + 1 calls.
    if (++pulseStep > kPulseSteps) pulseStep = 0;
    // Half a sine wave over 45 steps: it peaks between steps 22 and 23 and is back at 0 at step
    // 45, beyond which the angle is held. The float factor is slightly above pi, so the sine there
    // can fall just below 0; the clamp keeps the conversion to an unsigned byte in range.
    const float v = std::min(
        1.0f,
        std::max(0.0f, std::sin(std::min(static_cast<float>(pulseStep) / kPulseRate, 1.0f) * kPulseFactor)));
    const auto intensity = static_cast<uint32_t>(static_cast<uint8_t>(v * 255.0f) * kPulseScale);
    // Opaque grey with equal channels: step 9 gives sin(0.2 pi) = 0.588, an intensity of 149 and
    // the colour 0xff959595.
    const uint32_t colour = 0xff000000u | intensity << 16 | intensity << 8 | intensity;
    ScreenQuads::Rect rect = kPulsePlaces[0];
    rect.colour = colour;
    ScreenQuads::DrawRect(rect);
    if (pulseMode != 2) return;
    rect = kPulsePlaces[1];
    rect.colour = colour;
    ScreenQuads::DrawRect(rect);
}

// progressScreenPresent is not among these, as the constructor and destructor keep it. The
// companion entity itself is released in LeaveState.
void ResetProgressScreenGlobals() {
    progressScreenHandle.Clear();
    pulseMode = 0;
    pulseStep = 0;
    companionHandle.Clear();
    companionFailed = 0;
    finishSeconds = 0.0f;
    screenValue = kDefaultScreenValue;
    screenPointer = 0;
}
