#pragma once

// The engine's motion-preset calls: a preset chosen for an argument (or another entity) with
// two values the caller picks. The engine counts what it chose.

#include <cstdint>

class WorldEntity;

// The argument a preset was chosen for (the other entity's id for ChooseFor) and its values.
struct MotionPreset {
    uint64_t arg = 0;
    float first = 0.0f;
    float second = 0.0f;
};

namespace MotionPresets {
MotionPreset* Choose(uint64_t arg, MotionPreset* out, float first, float second);
MotionPreset* ChooseFor(const WorldEntity* other, MotionPreset* out, float first, float second);
uint64_t Chosen();
}  // namespace MotionPresets
