#pragma once

// The player's two result sinks: the interaction system hands the player's character a result
// set of a request, to the first sink when the requester is of the player's own kind, else to
// the second. A sink marks the set with its number.

#include <cstdint>

class WorldEntity;
struct InteractionResultSet;

namespace PlayerResultSinks {
constexpr uint64_t kFirstSinkKey = 1;
constexpr uint64_t kSecondSinkKey = 2;

void TakeFirst(WorldEntity* player, InteractionResultSet* set);
void TakeSecond(WorldEntity* player, InteractionResultSet* set);
// How many sets each sink took.
uint64_t FirstCount();
uint64_t SecondCount();
void Reset();
}  // namespace PlayerResultSinks
