/*
 * Keeps the game clock and runs the frame service built around it: speed, pause, fades, pending
 * transitions, pad input and the view entity. UpdateFrame decides the speed, advances the clock
 * with it, then steps the forced option, fade and transition, and decides pause last, so a new
 * pause stops the clock from the next update on. Fades run on game time and stand still while
 * paused, whereas the timers count real time. Pause and suppression are worked out anew each
 * update but applied on a change.
 */
#include "options/frame_state.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/core/assert.h"
#include "engine/core/phase_result.h"
#include "engine/core/random.h"
#include "engine/core/services.h"
#include "engine/core/startable_service.h"
#include "engine/core/time.h"
#include "engine/data/data_service.h"
#include "engine/data/engine_overrides.h"
#include "engine/data/profile_store.h"
#include "engine/jobs/global_job_counter.h"
#include "engine/memory/memory.h"
#include "engine/platform/group_requests.h"
#include "engine/platform/input_system.h"
#include "engine/platform/play_state.h"
#include "engine/platform/session.h"
#include "engine/render/view_state.h"
#include "engine/script/flow_system.h"
#include "engine/world/messages.h"
#include "engine/world/slot_registry.h"
#include "engine/world/template_service.h"
#include "engine/world/world.h"
#include "options/spring_damper.h"

StopwatchRef StopwatchRefs[kStopwatchCount] = {};

// A known key is overwritten in place even when the slot is full; only a new key can fail, and
// then nothing changes.
bool FrameValueSlot::Set(uint64_t key, uint64_t value) {
    for (int32_t i = 0; i < count; ++i) {
        if (keys[i] != key) continue;
        values[i] = value;
        return true;
    }
    if (count >= kCapacity) return false;
    keys[count] = key;
    values[count] = value;
    ++count;
    return true;
}

uint64_t FrameValueSlot::Get(uint64_t key, uint64_t fallback) const {
    for (int32_t i = 0; i < count; ++i) {
        if (keys[i] == key) return values[i];
    }
    return fallback;
}

namespace {

// An entity without a clock of its own lives by the engine's entity clock, which keeps the game
// clock's frame, time and step.
void KeepEntityClock(const FrameState* state) {
    EntityClock* clock = GetEntityClock();
    clock->frame = state->frameCounter;
    clock->now = state->time;
    clock->elapsed = state->timeStep;
    clock->rate = state->paused != 0 ? 0.0f : state->timeScale;
}

}  // namespace

FrameState* FrameState::Construct(void* block) {
    if (block == nullptr) return nullptr;
    FrameState* state = new (block) FrameState();
    // The entities a run spawns before its first frame stamp their times on this clock, not on
    // where an earlier game clock left it.
    KeepEntityClock(state);
    return state;
}

namespace {
// Destroy must free with the alignment Create allocated with, so both read this one constant.
constexpr size_t kFrameStateAlignment = 16384;
}  // namespace

FrameState* FrameState::Create(const HeapTag* tag) {
    return Construct(MemAllocTaggedAligned(sizeof(FrameState), tag, kFrameStateAlignment));
}

void FrameState::Destroy(FrameState* state, const HeapTag* tag) {
    if (state == nullptr) return;
    state->~FrameState();
    MemFreeTagged(state, sizeof(FrameState), tag, kFrameStateAlignment);
}

void FrameState::Start(FrameState* state) {
    state->started = 1;
}

GameTime FrameState::PlatformTime() {
    const uint64_t ticks = GetTicks();
    const uint64_t frequency = GetTickFrequency();
    // Whole seconds fill the upper 32 bits and the remainder becomes a 32-bit fraction: 25 ticks
    // at a frequency of 10 give 2 and 5 * 2^32 / 10, which is 2.5 seconds. Shifting the remainder
    // alone keeps the shift within 64 bits for any frequency up to 2^32. The frequency must not be
    // 0.
    const uint64_t seconds = ticks / frequency;
    const uint64_t fraction = ((ticks % frequency) << 32) / frequency;
    return static_cast<GameTime>((seconds << 32) + fraction);
}

void FrameState::SetPaused(bool on) {
    paused = on ? 1 : 0;
}

// The real clock and the running timers advance even when paused. The game clock takes the scaled
// step, so 0.02 real seconds at a scale of 0.5 add 0.01; timeScale must therefore be set before
// the call.
void FrameState::UpdateScaled(float realSeconds) {
    realTimeStep = SecondsToTime(realSeconds);
    realTime += realTimeStep;
    for (ClockTimer& timer : timers) {
        if (timer.runningCount > 0) timer.currentTime += realTimeStep;
    }
    if (paused != 0) {
        frameStepSeconds = 0.0f;
        timeStep = 0;
    } else {
        frameStepSeconds = realSeconds * timeScale;
        timeStep = SecondsToTime(frameStepSeconds);
        time += timeStep;
    }
    KeepEntityClock(this);
}

FrameState* GetFrameState() {
    return ServiceLocator::GetAs<FrameState>(kFrameStateServiceId);
}

GameTime GetFrameTime() {
    const FrameState* clock = GetFrameState();
    return clock == nullptr ? 0 : clock->time;
}

void ResetClockTimers() {
    FrameState* state = GetFrameState();
    for (int32_t i = 0; i < kStopwatchCount; ++i) {
        if (state != nullptr) state->timers[kStopwatchTimerFirst + i] = ClockTimer{};
        StopwatchRefs[i] = StopwatchRef{};
    }
}

// ---- the frame-state service ----

OverrideVar FadeMirrorVariable{};
ForcedOption ForcedOptionKey = {};
uint8_t HalfSpeedOption = 0;
uint8_t SlowMotionOption = 0;
uint8_t PadExtraStepFlag = 0;
float SpinInputTuning = 0.0f;
uint8_t InputOverrideBytes[2] = {};
uint32_t SuppressionWords[4] = {};
FrameStepSettings FrameStepSettingsRecord = {1, 0};
EntityHandle ViewEntityHandle;

namespace {

constexpr uint64_t kForcedOptionGroupKey = 0xf1a2a766dcd55bac;
constexpr uint64_t kForcedOptionGroup[3] = {0xf1a2a766dcd55bac, 0x22a7db322b6d76a3, 0x94edbc0fcfe8e7d7};
constexpr uint64_t kSlowMotionOnMarker = 0x8a71b71de8670e42;
constexpr uint64_t kSlowMotionOffMarker = 0x5d69658faaf1fc24;
constexpr int32_t kEngineStartableServiceId = 2;
constexpr int32_t kNetworkPausePhase = 6;
constexpr uint32_t kLocalPlayerFlag2 = 0x2;
constexpr uint32_t kLocalPlayerFlag4 = 0x4;
// The two slow-motion factors (a slow-motion option or flag 0x4; the platform's state alone)
// and the spring stiffnesses towards them and back to normal speed.
constexpr float kSlowFactorFirst = 0.3f;
constexpr float kSlowFactorSecond = 0.6f;
constexpr float kSlowStiffnessActive = 8.0f;
constexpr float kSlowStiffnessIdle = 4.0f;
constexpr float kHalfSpeedFactor = 0.5f;
constexpr uint32_t kServiceSuppressionBit = 0x2;
constexpr uint32_t kSuppressionBit4 = 0x4;
constexpr int32_t kSuppressionGroups[3] = {-59179, 2, 40};
constexpr int32_t kEngineSuppressionGroup = -65;
constexpr uint32_t kSpinButtons = 0x1100;
constexpr uint32_t kSpinStopButton = 0x20000;
constexpr float kSpinRightX = 0.5f;
// The spin input's right stick maps the tuning value from [0, 1] onto [0, 1].
constexpr float kSpinTuningEnds[4] = {0.0f, 1.0f, 0.0f, 1.0f};

FramePlatformQueries g_platformQueries = {};

// An unregistered question is answered no: nothing above has said otherwise.
bool Ask(bool (*query)()) {
    return query != nullptr && query();
}

void SpawnMarker(uint64_t type) {
    SpawnParams params;
    SpawnParams::Construct(&params, type, 0, nullptr, nullptr);
    SpawnParams::Init(&params);
    SpawnEntity(&params);
}

// Message and target are cleared whether or not the target was live, so a message goes out at most
// once and a dead target's is dropped.
void SendFadeMessage(FrameState* service) {
    if (service->fadeMessage != 0 && EntityHandleIsLive(service->fadeTarget)) {
        TypedValue result;
        SendNamedMessage(&result, service->fadeTarget, service->fadeMessage, EntityHandle{});
    }
    service->fadeMessage = 0;
    service->fadeTarget.Clear();
}

void SetUpFadeVariables(float value) {
    FrameState* service = GetFrameState();
    if (service != nullptr) OverrideVar::InitFloat(&service->fadeVariable, value);
    OverrideVar::InitFloat(&FadeMirrorVariable, value);
}

// The speed the game runs at this frame, before the base scale and the factor.
float DecideSpeed(FrameState* service, float dt, bool holdNormal, bool flowRunning, bool flag2, bool flag4) {
    const auto* service2 = ServiceLocator::GetAs<EngineStartableService>(kEngineStartableServiceId);
    const FramePlatformQueries& queries = GetFramePlatformQueries();
    const bool mode = Ask(queries.mode);
    const bool state1 = Ask(queries.state1);
    const bool state1Player = Ask(queries.state1WithPlayer);
    if ((service2 != nullptr && service2->queryAnswers[0] != 0) || IsNetworkedSession() || holdNormal) {
        service->unscaled = 1;
        return 1.0f;
    }
    if (HalfSpeedOption != 0 || mode) service->timeScaleFactor = kHalfSpeedFactor;
    if (flowRunning) {
        service->unscaled = 1;
        return 1.0f;
    }
    service->unscaled = 0;
    const uint8_t wasActive = service->slowActive;
    const bool slowOption = SlowMotionOption != 0 && flag2;
    float target = 1.0f;
    float stiffness = kSlowStiffnessIdle;
    service->slowActive = 0;
    if (slowOption || state1Player || flag4) {
        service->slowActive = 1;
        // The option or flag 0x4 wins over the platform's state: with both, the target is 0.3, not
        // 0.6.
        target = slowOption || flag4 ? kSlowFactorFirst : kSlowFactorSecond;
        stiffness = kSlowStiffnessActive;
    }
    service->slowValue =
        SpringDamperStep(&service->slowVelocity, &service->slowValue, &target, dt, stiffness);
    // Markers follow the change of state, not the spring: one spawns when slow motion turns on or
    // off, not when the speed arrives.
    if (state1 && service->slowActive != wasActive)
        SpawnMarker(service->slowActive != 0 ? kSlowMotionOnMarker : kSlowMotionOffMarker);
    return service->slowValue;
}

// Called on every update, so a forced key is selected again if something else changed the set. A
// key of 0 forces nothing; the group key selects its three members, itself first.
void ApplyForcedOption(FrameState* service) {
    if (ForcedOptionKey.key == 0) return;
    OptionSet* set = &service->optionSets[0];
    if (ForcedOptionKey.key == kForcedOptionGroupKey) {
        for (uint64_t key : kForcedOptionGroup) OptionSet::SelectKey(set, key);
    } else {
        OptionSet::SelectKey(set, ForcedOptionKey.key);
    }
    OptionSet::SetPair(set, ForcedOptionKey.pair[0], ForcedOptionKey.pair[1]);
}

void FadeStep(FrameState* service) {
    if (service->fadeStart == kZeroTime && service->fadeEnd == kZeroTime) return;
    const GameTime span = service->fadeEnd - service->fadeStart;
    const GameTime elapsed = service->time - service->fadeStart;
    // Tested before the checks, so a fade of zero length ends here instead of dividing by a zero
    // span. The end value is set outright, since the last blended step need not have reached it.
    if (elapsed >= span) {
        SetUpFadeVariables(service->fadeTo);
        service->fadeStart = service->fadeEnd = kZeroTime;
        SendFadeMessage(service);
        return;
    }
    Check(span > kZeroDuration, "span > kZeroDuration", "a fade needs a positive span");
    Check(elapsed >= kZeroDuration, "elapsed >= kZeroDuration", "a fade cannot have started in the future");
    // A fade from 1 to 0 over 2 seconds has t = 0.25 after half a second, giving 0.75; an exponent
    // of 2 then makes it 0.5625. Values above 1 skip the exponent.
    const float t = std::clamp(static_cast<float>(TimeToSeconds(elapsed) / TimeToSeconds(span)), 0.0f, 1.0f);
    float value = (1.0f - t) * service->fadeFrom + t * service->fadeTo;
    if (service->fadeExponent != 1.0f && value <= 1.0f) value = std::pow(value, service->fadeExponent);
    service->fadeValue = value;
    OverrideVar::PushFloat(kFadeSource, &service->fadeVariable, &value, kFadePriority, 1.0f, 0, 0);
    OverrideVar::PushFloat(kFadeSource, &FadeMirrorVariable, &value, kFadePriority, 1.0f, 0, 0);
}

// A live target without a key keeps the transition waiting, and a refused activation is tried
// again on the next update, pre-step and keys included. A dead target ends it with nothing
// applied. Until it is cleared, UpdateFrame keeps deciding for pause.
void PendingTransitionStep(FrameState* service) {
    if (service->pendingTransition == 0) return;
    const bool live = EntityHandleIsLive(service->pendingTarget);
    if (live && service->pendingKey == 0) return;
    if (live) {
        RunTransitionPreStep();
        OptionSet* set = &service->optionSets[1];
        OptionSet::ApplyKeys(set, 1, 1, &service->pendingKey, 1, 2);
        if (!OptionSet::Activate(set, service->pendingKey)) return;
    }
    ClearPendingTransition(service);
}

void ApplyPauseAndSuppression(FrameState* service, bool paused, bool suppressed) {
    // An edge, not a state: true on the first update of a paused run, so the pause action fires at
    // most once per run.
    const bool turnedOn = paused && service->pauseDecision == 0;
    service->pauseDecision = paused ? 1 : 0;
    const bool heldByNetwork =
        IsNetworkedSession() && Session::GetPhase() != kNetworkPausePhase && !Session::IsAuthority();
    const bool pauseAction = turnedOn && AppInactiveFlag != 0 && ProfileStore::CanPauseAction();
    // This branch returns before the suppression update, so suppression keeps its last state while
    // the session holds the pause.
    if (heldByNetwork) {
        // The session's owner decides; this machine only lets the game run again.
        if (!paused && service->appliedPause != 0) {
            service->SetPaused(false);
            service->appliedPause = 0;
        }
        if (pauseAction && NetworkHoldCount == 0) ProfileStore::PauseAction();
        return;
    }
    // Compared with what was applied, not with last frame's decision, so a pause held back
    // by the session is applied once the hold ends.
    if ((service->appliedPause != 0) != paused) {
        service->SetPaused(paused);
        service->appliedPause = paused ? 1 : 0;
        if (pauseAction) ProfileStore::PauseAction();
    }
    if ((service->suppressed != 0) != suppressed) FrameState::SetSuppression(service, suppressed);
}

// Words 0 and 1 also start and stop their group, word 2 is requested alone, and word 3 goes to the
// engine group.
void RequestSuppressionWord(int32_t word, bool on) {
    if (word < 3) {
        const int32_t group = kSuppressionGroups[word];
        ServiceGroups::Request(group, on);
        if (word < 2) on ? ServiceGroups::Start(group) : ServiceGroups::Stop(group);
        return;
    }
    RequestEngineGroup(kEngineSuppressionGroup, on);
}

// Requests go out just when a word leaves or reaches zero. With bits 0x2 and 0x4 set the word is
// 6; clearing 0x2 leaves 4 and the group stays requested, and clearing 0x4 then releases it.
// Repeating a call changes nothing.
void SetSuppressionBit(int32_t word, uint32_t bit, bool on) {
    uint32_t& value = SuppressionWords[word];
    if (on) {
        if (value == 0) RequestSuppressionWord(word, true);
        value |= bit;
        return;
    }
    if (value == 0) return;
    value &= ~bit;
    if (value == 0) RequestSuppressionWord(word, false);
}

float DrawStickComponent() {
    return 2.0f * RandomFloat01() - 1.0f;
}

void DrawStick(bool randomise, float* x, float* y) {
    *x = 0.0f;
    *y = 0.0f;
    if (!randomise) return;
    // Draws again until the point lies within the unit circle, so the stick never exceeds full
    // deflection: (0.9, 0.8) has a length of about 1.2 and is rejected.
    do {
        *x = DrawStickComponent();
        *y = DrawStickComponent();
    } while (std::sqrt(*x * *x + *y * *y) > 1.0f);
}

// The old buttons must be saved before the new ones are stored, since both edges come from
// comparing them: going from 0x1100 to 0x0100 releases 0x1000 and presses nothing. A second call
// with the same buttons would erase the edges.
void SetButtons(PadState* pad, uint32_t current) {
    pad->previousButtons = pad->currentButtons;
    pad->currentButtons = current;
    pad->pressed = current & ~pad->previousButtons;
    pad->released = pad->previousButtons & ~current;
}

void SetSticks(PadState* pad, float leftX, float leftY, float rightX, float rightY) {
    for (float* block : pad->sticks) {
        block[0] = leftX;
        block[1] = leftY;
        block[2] = rightX;
        block[3] = rightY;
    }
}

}  // namespace

void RandomInputRecord::Step(RandomInputRecord* record, float dt, PadState* pad, InputDevice* device,
                             int32_t) {
    record->elapsed += dt;
    // Between draws the last sticks and buttons are held. Time beyond the interval is dropped, not
    // carried over, so a long step still makes a single draw.
    if (record->elapsed > record->interval) {
        record->elapsed = 0.0f;
        DrawStick(record->randomiseLeft != 0, &record->leftX, &record->leftY);
        DrawStick(record->randomiseRight != 0, &record->rightX, &record->rightY);
        uint32_t buttons = 0;
        do {
            // Drawn again while all the exclusive buttons are down together; a mask that lacks one
            // of them ends the loop at the first draw.
            buttons = RandomUInt() & record->buttonMask;
        } while ((buttons & kExclusiveButtons) == kExclusiveButtons);
        record->currentButtons = buttons;
    }
    SetSticks(pad, record->leftX, record->leftY, record->rightX, record->rightY);
    SetButtons(pad, record->currentButtons);
    pad->axis = -1.0f;
    for (float& value : pad->analogue) value = 0.0f;
    for (float& value : pad->triggers) value = 0.0f;
    InputDevice::Submit(device, pad);
}

PhaseResult* FrameState::BaseInit(FrameState*, PhaseResult* out) {
    *out = PhaseResult{};
    return out;
}

void FrameState::BaseUpdate(FrameState* service, bool overlayActive) {
    service->overlayActive = overlayActive ? 1 : 0;
}

PhaseResult* FrameState::Init(FrameState* service, PhaseResult* out) {
    BaseInit(service, out);
    if (out->code >= 1) return out;
    service->fadeStart = service->fadeEnd = kZeroTime;
    service->fadeMessage = 0;
    service->fadeTarget.Clear();
    service->slowValue = 1.0f;
    service->slowVelocity = 0.0f;
    service->slowActive = 0;
    service->unscaled = 0;
    service->fadeFrom = service->fadeTo = service->fadeValue = service->fadeExponent = 1.0f;
    OverrideVar::InitFloat(&service->fadeVariable, 1.0f);
    OverrideVar::InitFloat(&FadeMirrorVariable, 1.0f);
    SetOverrideClock(&GetFrameTime);
    RegisterFrameCallback(&FrameState::ToggleViewEntity);
    *out = PhaseResult{};
    return out;
}

void FrameState::UpdateFrame(FrameState* service, float dt) {
    BaseUpdate(service,
               (StoreOverlayFlag != 0 || StoreSecondPlatformFlag != 0) && StoreThirdPlatformFlag != 0);
    const SlotRegistry* slots = SlotRegistry::Get();
    const bool queryA = SlotRegistry::QueryA(slots, 0);
    const bool queryB = SlotRegistry::QueryB(slots);
    const bool overlayHold = queryA || queryB;
    const bool holdNormal = SlotRegistry::QueryC(slots) || overlayHold;
    InputSystem::SetOverlayBlock(InputSystem::Get(), overlayHold);
    // Reset on every update because DecideSpeed writes nothing but the half-speed value; without
    // this the game would stay at half speed after the option went off.
    service->timeScaleFactor = 1.0f;
    const LocalPlayerRecord* player = GetLocalPlayerRecord();
    const bool flag4 = player != nullptr && (player->flags & kLocalPlayerFlag4) != 0;
    const bool flag2 = player != nullptr && (player->flags & kLocalPlayerFlag2) != 0;
    const bool flowRunning = FlowSystem::GetStateByte(FlowSystem::Get()) != 0;

    const float speed = DecideSpeed(service, dt, holdNormal, flowRunning, flag2, flag4);
    // UpdateScaled needs the new timeScale, and the expiry and the fade below measure against the
    // time it produces.
    service->timeScale = speed * service->baseTimeScale * service->timeScaleFactor;
    service->UpdateScaled(dt);
    OverrideVar::Expire(&service->fadeVariable, service->time);
    ExpireEngineOverrides(service->time);

    ApplyForcedOption(service);
    FadeStep(service);
    PendingTransitionStep(service);

    const auto* service2 = ServiceLocator::GetAs<EngineStartableService>(kEngineStartableServiceId);
    const bool held =
        service2 != nullptr && (service2->queryAnswers[0] != 0 || service2->queryAnswers[1] != 0);
    const bool blocked =
        PauseEnableFlag == 0 || (service->enableFlags & 1) == 0 || queryA || held || PlatformPauseFlag != 0;
    const bool paused = blocked || AppInactiveFlag != 0 || service->pendingTransition != 0;
    // Pause and suppression can part: going inactive while query B answers yes pauses without
    // suppressing, as does a transition with pendingKeep at 0, while a busy data service
    // suppresses without pausing.
    const bool suppressed =
        blocked || (AppInactiveFlag != 0 && !queryB) || service->pendingKeep != 0 || DataService::IsBusy();
    ApplyPauseAndSuppression(service, paused, suppressed);
}

void FrameState::UpdatePad(FrameState* service, PadState* pad, InputDevice* device, int32_t index) {
    if (index < 0 || index >= kPadCount) return;
    // The base's own question about a pad always answers yes.
    if (!InputDevice::Query(device)) {
        InputDevice::RunDefaultRoutine(device, pad, index);
        return;
    }
    // Spin and random input are separate switches, and the spin step does not end the call: a pad
    // with both on runs the spin step first, then the random one.
    if (service->spinInput[index] != 0) SpinInputStep(service, pad, device, index);
    RandomInputRecord* record = &service->randomInput[index];
    if (record->enabled != 0) {
        // The interval counts scaled game time, so random input slows with slow motion and draws
        // nothing new while paused.
        RandomInputRecord::Step(record, service->frameStepSeconds, pad, device, index);
        return;
    }
    InputDevice::RunDefaultSteps(device, pad, index, PadExtraStepFlag != 0);
}

void FrameState::UpdatePads(FrameState* service) {
    for (int32_t i = 0; i < kPadCount; ++i)
        UpdatePad(service, InputSystem::Pad(i), InputSystem::Device(i), i);
}

void FrameState::SpinInputStep(FrameState* service, PadState* pad, InputDevice* device, int32_t index) {
    InputOverrideBytes[0] = InputOverrideBytes[1] = 1;
    const float t = static_cast<float>(TimeToSeconds(service->time));
    const float rightY = -RemapClamped(kSpinTuningEnds[0], kSpinTuningEnds[1], kSpinTuningEnds[2],
                                       kSpinTuningEnds[3], SpinInputTuning);
    SetSticks(pad, std::cos(t), std::sin(t), kSpinRightX, rightY);
    const uint32_t previous = pad->currentButtons;
    SetButtons(pad, previous | kSpinButtons);
    // Looks at the buttons from before this step, so the stop button ends the spin after one last
    // submitted step.
    if ((previous & kSpinStopButton) != 0) service->spinInput[index] = 0;
    InputDevice::Submit(device, pad);
}

void FrameState::StartFade(FrameState* service, float target, float seconds, float exponent,
                           const EntityHandle* handle, uint64_t message) {
    // A fade cut short by a new one still delivers its message, which must happen before message
    // and target are replaced below.
    if (service->fadeMessage != 0 && EntityHandleIsLive(service->fadeTarget)) SendFadeMessage(service);
    service->fadeStart = service->time;
    service->fadeEnd = service->fadeStart + static_cast<GameTime>(static_cast<double>(seconds) *
                                                                  static_cast<double>(kTimeUnitsPerSecond));
    service->fadeMessage = message;
    // Starting from the variable's present value lets a new fade take over from a running one
    // without a jump.
    service->fadeFrom = service->fadeValue = service->fadeVariable.AsFloat();
    service->fadeTo = target;
    service->fadeExponent = exponent;
    service->fadeTarget = handle != nullptr ? *handle : EntityHandle{};
}

void FrameState::ResetFade(FrameState* service) {
    service->fadeStart = service->fadeEnd = kZeroTime;
    service->fadeFrom = service->fadeTo = service->fadeValue = service->fadeExponent = 1.0f;
    OverrideVar::InitFloat(&service->fadeVariable, 1.0f);
    OverrideVar::InitFloat(&FadeMirrorVariable, 1.0f);
}

// Uses its own bit in all four words, so it cannot undo the 0x4 request that SetSuppressionBit4
// holds in word 0.
void FrameState::SetSuppression(FrameState* service, bool on) {
    service->suppressed = on ? 1 : 0;
    for (int32_t word = 0; word < 4; ++word) SetSuppressionBit(word, kServiceSuppressionBit, on);
}

// Reports the pause in effect, which can differ from the latest decision while the session holds a
// pause back.
uint8_t FrameState::GetStateByte(const FrameState* service) {
    return service->appliedPause;
}

namespace {

// The first of service 22's slots that holds no live entity or holds this one; null when none.
ViewSlot* FreeViewSlot(const WorldEntity* entity) {
    for (int32_t i = 0; i < ViewState::kSlotCount; ++i) {
        ViewSlot* slot = ViewState::Slot(i);
        const WorldEntity* holder = slot->entity.Resolve();
        if (holder == nullptr || holder == entity) return slot;
    }
    return nullptr;
}

void RegisterViewSlot(ViewEntity* entity) {
    ViewSlot* slot = FreeViewSlot(entity);
    if (slot == nullptr) return;
    // Read before the slot is overwritten: old first values that are equal and not zero, such as 1
    // and 1, select the alternative factor for the new contents.
    const bool repeated = slot->values[0] == slot->values[1] && slot->values[0] != 0.0f;
    const bool queryA = SlotRegistry::QueryA(SlotRegistry::Get(), 0);
    *slot = ViewSlot{GetFrameTime(),
                     {repeated ? kAlternativeSlotFactor : 1.0f, 60.0f, 1.0f},
                     1,
                     EntityHandle::FromEntity(entity),
                     static_cast<uint8_t>(queryA ? 0 : 1),
                     {6, 7}};
}

bool ShowViewEntity() {
    if (EntityHandleIsLive(ViewEntityHandle)) return false;
    ViewEntity* entity = ViewState::CreateNearSource();
    if (entity == nullptr) return false;
    entity->flags |= 16;
    NamedValueObject::Set(&entity->values, kViewEntityShownKey, 1, 0);
    NamedValueObject::Set(&entity->values, kViewEntitySecondKey, 0, 0);
    ViewEntityHandle = EntityHandle::FromEntity(entity);
    entity->active = 1;
    RegisterViewSlot(entity);
    return true;
}

}  // namespace

bool FrameState::ToggleViewEntity(bool on) {
    Check(IsToggleViewReady(), "IsToggleViewReady()", "the view toggle needs a live view source");
    if (on) return ShowViewEntity();
    // The slots are cleared while the entity's pointer is still good, hence before the release.
    // With nothing shown, switching off still answers true.
    if (WorldEntity* entity = ViewEntityHandle.Resolve()) {
        ViewState::ClearSlotsOf(entity);
        TemplateService::ReleaseEntity(entity);
        ViewEntityHandle.Clear();
    }
    return true;
}

void FrameState::WaitForJobs() {
    WaitForGlobalJobCounter();
}

void SetFramePlatformQueries(const FramePlatformQueries& queries) {
    g_platformQueries = queries;
}

const FramePlatformQueries& GetFramePlatformQueries() {
    return g_platformQueries;
}

void SetSuppressionBit4(bool on) {
    SetSuppressionBit(0, kSuppressionBit4, on);
}

// Replaces a transition still waiting; `target` must not be null. With `flag` false the transition
// also asks for suppression until it is cleared, with true it only pauses.
void SetPendingTransition(FrameState* service, const EntityHandle* target, uint64_t key, bool flag) {
    service->pendingTransition = 1;
    service->pendingKeep = flag ? 0 : 1;
    service->pendingTarget = *target;
    service->pendingKey = key;
}

void ClearPendingTransition(FrameState* service) {
    service->pendingTransition = 0;
    service->pendingKeep = 0;
    service->pendingTarget.Clear();
    service->pendingKey = 0;
}

// The ends may run either way. Mapping 10..0 onto 0..1 turns 2.5 into -7.5 / -10 = 0.75, and the
// clamped ends swap to match, so 12 gives 0. When x0 equals x1 one of the two clamps answers, so
// the division does not meet a zero width.
float RemapClamped(float x0, float x1, float y0, float y1, float v) {
    const float lo = std::min(x0, x1);
    const float hi = std::max(x0, x1);
    if (v <= lo) return x0 <= x1 ? y0 : y1;
    if (v >= hi) return x0 <= x1 ? y1 : y0;
    return y0 + (v - x0) / (x1 - x0) * (y1 - y0);
}

bool EntityHandleIsLive(const EntityHandle& handle) {
    return handle.Resolve() != nullptr;
}

bool IsToggleViewReady() {
    return EntityHandleIsLive(*ViewState::SourceHandle());
}

void SendEventToEntity(const EntityHandleHolder* holder, uint64_t a, uint64_t b, uint64_t c) {
    const WorldEntity* entity = holder->handle.Resolve();
    if (entity == nullptr) return;
    // Flag 0x40 lets the event through even when the view state refuses it. The three values serve
    // that question alone; the posted event carries a fixed key and entries.
    if (!ViewState::AcceptsEvent(entity, a, b, c) && (entity->flags & 0x40) == 0) return;
    ViewState::PostEvent(kHolderEventKey, holder->handle, kHolderEventEntries);
}

void ClearHandles(EntityHandle (&handles)[32]) {
    for (EntityHandle& handle : handles) handle.Clear();
}

void ClearHandle(EntityHandle* handle) {
    handle->Clear();
}

void ClearByte(uint8_t* out) {
    *out = 0;
}

EntityHandle HandleOfEntity(const WorldEntity* entity) {
    return EntityHandle::FromEntity(entity);
}

bool IsFrameStepAllowed() {
    const FrameState* service = GetFrameState();
    const FrameStepSettings& settings = FrameStepSettingsRecord;
    // A machine without authority whose service has a hold value of 0 needs just `block` clear;
    // every other case, a null service included, also needs `permit`. With both at 0 the first may
    // step and the authority may not.
    if (!Session::IsAuthority() && service != nullptr && service->frameHoldValue == 0)
        return settings.block == 0;
    return settings.permit != 0 && settings.block == 0;
}
