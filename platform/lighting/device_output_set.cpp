/*
 * Makes, starts, drives and destroys the three lighting outputs as one set. Creation fills the
 * slots and starts the outputs; after that the player's option, or a direct call, switches the set
 * between active and inactive, and the frame update advances the started outputs. Playing,
 * removing and clearing effects is passed on to the outputs, each with its own queue. The global
 * set and its sync record live here, and the menu actions act on that set. Destroy comes last: it
 * stops, frees and empties the slots, after which creation can fill them again.
 */
#include "platform/lighting/device_output_set.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/memory/memory.h"
#include "engine/menu/menu.h"
#include "engine/platform/store.h"
#include "engine/startup/engine_main.h"
#include "entities/appstate/app_state.h"
#include "options/frame_state.h"
#include "platform/lighting/device_output_a.h"
#include "platform/lighting/device_output_b.h"
#include "platform/lighting/device_output_c.h"

namespace {

const HeapTag kOutputTag = {5, 0};
// Refreshes asked for by device events allocate as the device's own event thread would.
constexpr int32_t kRefreshHeap = 16;
constexpr const char* kOutputNames[DeviceOutputSet::kOutputCount] = {"A", "B", "C"};

DeviceOutputSet g_set;
LightingSyncState g_syncState = {};
std::once_flag g_exitHookOnce;

// The program's run ends without a shutdown of the game build: the devices are still closed
// at exit, so none is left showing the game's colours.
void DestroyAtExit() {
    // If the set was already destroyed, its slots are empty and this only clears the active flag
    // again.
    DeviceOutputSet::Destroy(&g_set);
}

bool StillLoading() {
    return !EngineMain::IsLoadingEnded();
}

std::atomic<ActivationPulsePredicate> g_pulsePredicate{&StillLoading};

// A failed allocation gives null, which leaves the slot empty: set operations skip it, and a later
// CreateDeviceOutputs tries again.
template <typename T>
DeviceOutput* MakeOutput() {
    void* block = MemAllocTaggedAligned(sizeof(T), &kOutputTag, alignof(T));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(T));
    return new (block) T();
}

// T must be the type the block was made with, because the tagged free is given the same size and
// alignment as the allocation.
template <typename T>
void FreeOutput(DeviceOutput* output) {
    static_cast<T*>(output)->~T();
    MemFreeTagged(output, sizeof(T), &kOutputTag, alignof(T));
}

// The kind selects the concrete type that FreeOutput needs; a new back-end needs its own case here
// as well as a slot.
void DestroyOutput(DeviceOutput* output) {
    switch (output->kind) {
        case DeviceOutputA::kKind:
            return FreeOutput<DeviceOutputA>(output);
        case DeviceOutputB::kKind:
            return FreeOutput<DeviceOutputB>(output);
        case DeviceOutputC::kKind:
            return FreeOutput<DeviceOutputC>(output);
        default:
            return;
    }
}

template <typename Step>
void ForEachOutput(DeviceOutputSet* set, Step step) {
    for (DeviceOutput* output : set->outputs) {
        if (output != nullptr) step(output);
    }
}

// Without a clock the step is 0, so effects that advance by the step stand still.
float FrameStepSeconds() {
    const FrameState* clock = GetFrameState();
    return clock != nullptr ? static_cast<float>(TimeToSeconds(clock->timeStep)) : 0.0f;
}

void ActivateOutputs(DeviceOutputSet* set) {
    // The flag is raised before the outputs are told: outputs play nothing while it is clear, so
    // effects played during Activate would otherwise be lost.
    set->active.store(1);
    ForEachOutput(set, [](DeviceOutput* output) { output->Activate(); });
}

void ClearAndDisconnect(DeviceOutputSet* set) {
    set->active.store(0);
    ForEachOutput(set, [](DeviceOutput* output) { output->Deactivate(); });
}

void PlayOnEvent(int32_t event, int32_t index) {
    if (event == kMenuEventActivate) DeviceOutputSet::PlayAll(GetDeviceOutputSet(), index);
}

void OnPlayWave(MenuItem*, int32_t event) {
    PlayOnEvent(event, 2);
}
void OnPlayShortWave(MenuItem*, int32_t event) {
    PlayOnEvent(event, 4);
}
void OnPlaySweep(MenuItem*, int32_t event) {
    PlayOnEvent(event, 3);
}
void OnPlayPulse(MenuItem*, int32_t event) {
    PlayOnEvent(event, 1);
}
void OnPlayWarning(MenuItem*, int32_t event) {
    PlayOnEvent(event, 7);
}
void OnPlayRedBlink(MenuItem*, int32_t event) {
    PlayOnEvent(event, 5);
}
void OnPlayWhiteBlink(MenuItem*, int32_t event) {
    PlayOnEvent(event, 6);
}
void OnPlayIdle(MenuItem*, int32_t event) {
    PlayOnEvent(event, 0);
}
void OnReset(MenuItem*, int32_t event) {
    if (event != kMenuEventActivate) return;
    // The queue is emptied first; in the other order the idle effect would be cleared too.
    DeviceOutputSet::ClearAll(GetDeviceOutputSet());
    DeviceOutputSet::PlayAll(GetDeviceOutputSet(), kIdleEffect);
}

}  // namespace

const LightingAction kLightingActions[kLightingActionCount] = {
    &OnPlayWave,     &OnPlayShortWave,  &OnPlaySweep, &OnPlayPulse, &OnPlayWarning,
    &OnPlayRedBlink, &OnPlayWhiteBlink, &OnPlayIdle,  &OnReset};

DeviceOutputSet* GetDeviceOutputSet() {
    return &g_set;
}

LightingSyncState* GetLightingSyncState() {
    return &g_syncState;
}

bool IsLightingActive() {
    return g_set.active.load() != 0;
}

// Null brings back the default, so the stored predicate can be called without a check.
void SetActivationPulsePredicate(ActivationPulsePredicate predicate) {
    g_pulsePredicate.store(predicate != nullptr ? predicate : &StillLoading);
}

bool LightingActivationPulseWanted() {
    return g_pulsePredicate.load()();
}

bool IsLightingModeFlagSet() {
    return StorePlatform::IsHostFlagSet(ServiceLocator::GetAs<StorePlatform>(kStoreServiceId));
}

void CreateDeviceOutputs(DeviceOutputSet* set) {
    if (set->outputs[0] == nullptr) set->outputs[0] = MakeOutput<DeviceOutputA>();
    if (set->outputs[1] == nullptr) set->outputs[1] = MakeOutput<DeviceOutputB>();
    if (set->outputs[2] == nullptr) set->outputs[2] = MakeOutput<DeviceOutputC>();
    // Starts each filled slot, also those filled by an earlier call. A repeated call therefore
    // needs the outputs stopped first, since back-end C must not have its buffers when it starts.
    ForEachOutput(set, [](DeviceOutput* output) { output->Start(); });
    // Only the global set is closed at exit, and the hook is registered once however often the set
    // is created. Another set must be destroyed by its owner.
    if (set == &g_set) std::call_once(g_exitHookOnce, [] { std::atexit(&DestroyAtExit); });
}

// Acts on changes only: an active set with the option on, or an inactive one with it off, is left
// alone after the first completed call. The early returns do not mark the first call done, so it
// is put off until the mode flag is clear and the app state exists.
void DeviceOutputSet::SyncWithOption(DeviceOutputSet* set, LightingSyncState* state) {
    if (IsLightingModeFlagSet()) return;
    const AppState* app = AppState::Get();
    if (app == nullptr) return;
    if (app->lightingOption != 0) {
        if (set->active.load() == 0 && !IsLightingModeFlagSet()) ActivateOutputs(set);
    } else if (set->active.load() != 0 || state->firstCallDone == 0) {
        // On the first completed call this runs even if the set is inactive, so the outputs begin
        // from a known deactivated state when the option is off.
        ClearAndDisconnect(set);
    }
    state->firstCallDone = 1;
}

void DeviceOutputSet::Activate(DeviceOutputSet* set) {
    if (IsLightingModeFlagSet()) return;
    ActivateOutputs(set);
}

// Unlike Activate, this ignores the mode flag, so lighting can be switched off under it.
void DeviceOutputSet::Deactivate(DeviceOutputSet* set) {
    ClearAndDisconnect(set);
}

void DeviceOutputSet::UpdateAll(DeviceOutputSet* set) {
    const float dt = FrameStepSeconds();
    ForEachOutput(set, [dt](DeviceOutput* output) {
        if (output->TakeRefreshRequest()) {
            // The push and pop must stay paired around Refresh, or later allocations would come
            // from the refresh heap.
            HeapScope::Push(&kRefreshHeap);
            output->Refresh();
            HeapScope::Pop();
        }
        // The started flag is read after the refresh, so a change the refresh makes to it counts
        // in the same frame.
        if (output->started.load() != 0) output->Update(dt);
    });
}

void DeviceOutputSet::PlayAll(DeviceOutputSet* set, int32_t index) {
    ForEachOutput(set, [index](DeviceOutput* output) { output->Play(index); });
}

void DeviceOutputSet::RemoveAll(DeviceOutputSet* set, int32_t index) {
    ForEachOutput(set, [index](DeviceOutput* output) { output->RemoveEffect(index); });
}

void DeviceOutputSet::ClearAll(DeviceOutputSet* set) {
    ForEachOutput(set, [](DeviceOutput* output) { output->ClearQueue(); });
}

void DeviceOutputSet::RefreshAll(DeviceOutputSet* set) {
    ForEachOutput(set, [](DeviceOutput* output) { output->Refresh(); });
}

bool DeviceOutputSet::AnyCurrent(DeviceOutputSet* set, int32_t index) {
    for (DeviceOutput* output : set->outputs) {
        if (output != nullptr && output->started.load() != 0 && output->IsCurrent(index)) return true;
    }
    return false;
}

void DeviceOutputSet::UpdateWarningEffect(DeviceOutputSet* set, float value) {
    if (set->active.load() == 0 || std::isnan(value)) return;
    // Asking what is shown keeps the effect from being played again each frame: 0.2 plays it once,
    // another 0.2 does nothing, and 0.25 removes it.
    const bool shown = AnyCurrent(set, kWarningEffect);
    if (value < kWarningThreshold && !shown) {
        PlayAll(set, kWarningEffect);
    } else if (value >= kWarningThreshold && shown) {
        RemoveAll(set, kWarningEffect);
    }
}

void DeviceOutputSet::Destroy(DeviceOutputSet* set) {
    for (int32_t slot = 0; slot < kOutputCount; ++slot) {
        DeviceOutput* output = set->outputs[slot];
        if (output == nullptr) continue;
        int32_t front = -1;
        output->QueuedEntries(&front, 1);
        // The report reads the connection and the queue, so it has to come before Stop.
        LogToChannel(1, "lighting output %s: %s, effect %d in front after %llu frame updates",
                     kOutputNames[slot], output->connected.load() != 0 ? "connected" : "not connected", front,
                     static_cast<unsigned long long>(output->FrameUpdates()));
        output->Stop();
        DestroyOutput(output);
        // Emptying the slot makes a second Destroy harmless and lets creation fill it again.
        set->outputs[slot] = nullptr;
    }
    set->active.store(0);
}
