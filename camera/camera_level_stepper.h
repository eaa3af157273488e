#pragma once

// The camera level stepper: once a frame it moves its level one step toward the level count
// of the camera's presets, so a preset change is eased in over frames.

#include <cstdint>

struct CameraLevelStepper {
    int32_t level;
    uint64_t steps;  // frames stepped

    static void Step();
};

// The one stepper of the camera.
CameraLevelStepper* GetCameraLevelStepper();
