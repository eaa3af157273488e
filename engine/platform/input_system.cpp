/*
 * Holds the pads and their devices in two arrays that share one index, next to a single input
 * system with the overlay flag. Pad routines end in a submission, which stores the state on the
 * device and bumps counters for callers to read.
 */
#include "engine/platform/input_system.h"

#include <atomic>

namespace {

PadState g_pads[kInputPadCount] = {};
InputDevice g_devices[kInputPadCount] = {};

bool ValidPad(int32_t index) {
    return index >= 0 && index < kInputPadCount;
}

}  // namespace

InputSystem* InputSystem::Get() {
    static InputSystem system{};
    return &system;
}

bool IsPlayerInputLocked() {
    // Relaxed order is enough for a flag that stands alone; a reader must not take it as a sign
    // that other data is ready.
    return std::atomic_ref<uint8_t>(InputSystem::Get()->overlayBlock).load(std::memory_order_relaxed) != 0;
}

void InputSystem::SetOverlayBlock(InputSystem* system, bool blocked) {
    // Characters on the frame's workers read it (IsPlayerInputLocked).
    std::atomic_ref<uint8_t>(system->overlayBlock).store(blocked ? 1 : 0, std::memory_order_relaxed);
}

PadState* InputSystem::Pad(int32_t index) {
    return ValidPad(index) ? &g_pads[index] : nullptr;
}

InputDevice* InputSystem::Device(int32_t index) {
    return ValidPad(index) ? &g_devices[index] : nullptr;
}

void InputSystem::ResetPads() {
    for (int32_t i = 0; i < kInputPadCount; ++i) {
        g_pads[i] = PadState{};
        g_devices[i] = InputDevice{};
    }
}

bool InputDevice::Query(const InputDevice* device) {
    return device->queryAnswer != 0;
}

void InputDevice::Submit(InputDevice* device, const PadState* pad) {
    // Stored by value, so the caller may reuse or change the pad record afterwards.
    device->last = *pad;
    device->submits++;
}

void InputDevice::RunDefaultRoutine(InputDevice* device, PadState* pad, int32_t) {
    device->defaultRoutineRuns++;
    // One run therefore raises both defaultRoutineRuns and submits by one.
    Submit(device, pad);
}

void InputDevice::RunDefaultSteps(InputDevice* device, PadState* pad, int32_t, bool extraStep) {
    Submit(device, pad);
    // The submission is counted in submits, not here: two further steps and the last make 3, and
    // the extra step makes 4.
    device->defaultSteps += extraStep ? 4 : 3;
}
