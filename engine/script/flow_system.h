#pragma once

// The engine's flow system as the game asks it: a state byte (non-zero while a flow holds the
// game at normal speed) and the handle of the entity the active flow runs on.

#include <cstdint>

#include "engine/world/entity.h"

struct FlowSystem {
    uint8_t stateByte;
    EntityHandle activeHandle;
    uint8_t activeBlocking;  // the blocking byte of the entity the active flow runs on

    static FlowSystem* Get();
    static uint8_t GetStateByte(const FlowSystem* system);
    static EntityHandle* GetActiveHandle(const FlowSystem* system, EntityHandle* out, int32_t a, int32_t b,
                                         int32_t c);
    static void Reset(FlowSystem* system);
};
