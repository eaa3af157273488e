/*
 * Keeps the flow state in a function-local static built on the first Get; the other functions work
 * on whichever instance they are passed.
 */
#include "engine/script/flow_system.h"

FlowSystem* FlowSystem::Get() {
    static FlowSystem system{};
    return &system;
}

uint8_t FlowSystem::GetStateByte(const FlowSystem* system) {
    return system->stateByte;
}

EntityHandle* FlowSystem::GetActiveHandle(const FlowSystem* system, EntityHandle* out, int32_t, int32_t,
                                          int32_t) {
    *out = system->activeHandle;
    return out;
}

void FlowSystem::Reset(FlowSystem* system) {
    *system = FlowSystem{};
}
