#pragma once

// The engine's approach requests: a character asked to walk up to an entity from one side. The
// engine keeps the requests in the order they came until they are cleared.

#include <cstdint>
#include <vector>

#include "engine/world/entity.h"

struct ApproachRequest {
    EntityHandle character;
    EntityHandle target;
    int32_t side = 0;
};

namespace ApproachRequests {
void Request(const WorldEntity* character, const WorldEntity* target, int32_t side);
std::vector<ApproachRequest> Taken();
void Reset();
}  // namespace ApproachRequests

// The process-wide placement flag: raised while a placement waits to be taken by the next
// character that enters the world, which clears it.
namespace PlacementFlag {
uint8_t Get();
void Set(uint8_t value);
}  // namespace PlacementFlag
