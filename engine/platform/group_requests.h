#pragma once

// Requests to switch engine groups on and off: the groups of service 11 (with their start and
// stop calls) and the engine's own group request. Headless, each group keeps its state and
// the number of start and stop calls it received.

#include <cstdint>

struct GroupRequestState {
    uint8_t on;
    int32_t starts;
    int32_t stops;
};

namespace ServiceGroups {
void Request(int32_t group, bool on);
void Start(int32_t group);
void Stop(int32_t group);
GroupRequestState Get(int32_t group);
void Reset();
}  // namespace ServiceGroups

// The engine's own group request (the game sends (-65, on) and (-65, off)).
void RequestEngineGroup(int32_t group, bool on);
bool IsEngineGroupOn(int32_t group);
