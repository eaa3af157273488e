#pragma once

// Camera slots handed to the engine by the game build, the preset object and the level
// fields of the set-up record the presets fill.

#include <cstdint>

struct CameraSlot {
    int32_t id;
    const void* table;
    uint8_t values[80];
    int32_t counters[4];

    static CameraSlot* Construct(void* block);
};

// The camera's preset object handed to the engine with service 11's set-up record.
struct CameraPresets {
    int32_t levelCount;
};
CameraPresets* GetCameraPresets();

// Sets the record's two 32-bit level fields to zero; answers 0.
int32_t ClearPresetLevels(CameraPresets* presets, uint32_t* levels);
