#pragma once

// The engine's lifecycle call: a character whose life ends hands the engine a value of its
// registry entry and the seconds since its last object spawn. The stand-in keeps the calls'
// count and the last call.

#include <cstdint>

#include "engine/world/entity.h"

namespace EngineLifecycle {

struct Call {
    EntityHandle entity;
    float value = 0.0f;
    double elapsedSeconds = 0.0;
};

void Notify(const WorldEntity* entity, float value, double elapsedSeconds);
uint64_t CallCount();
Call LastCall();
void Reset();

}  // namespace EngineLifecycle
