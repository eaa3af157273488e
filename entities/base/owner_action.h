#pragma once

// What an owner makes of a hit or an item that reaches it, evaluated at most a few times in a
// short window for each owner, so that a burst of hits costs one owner no more than its limit.

#include <cstdint>

class WorldEntity;

namespace OwnerAction {

// Evaluations an owner is given within one window, and the window's length (seconds, below
// the 60 that no window may exceed).
constexpr int32_t kDefaultLimit = 3;
constexpr float kWindowSeconds = 10.0f;
constexpr int32_t kOwnerCapacity = 64;

// Set: the hit paths evaluate no owner.
extern uint8_t gEvaluationSwitch;

// How many evaluations were made and refused since the last reset, over all owners.
uint64_t EvaluatedCount();
uint64_t RefusedCount();
void Reset();

}  // namespace OwnerAction

// 1 when the owner was evaluated for the record (an event or an item record), 0 when it has
// reached its limit in the current window or there is no owner. `flag` asks for the full
// evaluation, which only counts here.
uint64_t EvaluateOwnerAction(WorldEntity* owner, const void* record, bool flag);
