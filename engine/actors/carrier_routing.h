#pragma once

// The engine's routing of a rider's requests through the carrier it occupies: the carrier
// takes the request's code and byte. Keeps the last route and a count, so callers can see it.

#include <cstdint>

class WorldEntity;

namespace CarrierRouting {

struct Route {
    const WorldEntity* carrier = nullptr;
    int32_t code = 0;
    uint8_t argument = 0;
    uint32_t count = 0;
};

// True: a carrier takes every request routed through it.
bool Send(const WorldEntity* carrier, int32_t code, uint8_t argument);
Route LastRoute();
void Reset();

}  // namespace CarrierRouting
