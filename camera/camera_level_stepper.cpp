/*
 * Holds the single stepper and moves its level by at most one per call.
 */
#include "camera/camera_level_stepper.h"

#include "camera/camera_slot.h"

namespace {
CameraLevelStepper g_stepper = {};
}  // namespace

void CameraLevelStepper::Step() {
    CameraLevelStepper* stepper = &g_stepper;
    const int32_t target = GetCameraPresets()->levelCount;
    ++stepper->steps;
    // Level 2 with target 5 becomes 3; at 5 neither test fires.
    if (stepper->level < target) ++stepper->level;
    if (stepper->level > target) --stepper->level;
}

CameraLevelStepper* GetCameraLevelStepper() {
    return &g_stepper;
}
