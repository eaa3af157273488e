#include "engine/platform/input_system.h"

InputSystem* InputSystem::Get() {
    static InputSystem system{};
    return &system;
}

void InputSystem::SetOverlayBlock(InputSystem* system, bool blocked) {
    system->overlayBlock = blocked ? 1 : 0;
}

bool InputDevice::Query(const InputDevice* device) {
    return device->queryAnswer != 0;
}

void InputDevice::Submit(InputDevice* device, const PadState* pad) {
    device->last = *pad;
    device->submits++;
}

void InputDevice::RunDefaultRoutine(InputDevice* device, PadState* pad, int32_t) {
    device->defaultRoutineRuns++;
    Submit(device, pad);
}

void InputDevice::RunDefaultSteps(InputDevice* device, PadState* pad, int32_t, bool extraStep) {
    Submit(device, pad);
    device->defaultSteps += extraStep ? 4 : 3;
}
