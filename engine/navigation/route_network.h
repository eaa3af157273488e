#pragma once

// A route network as registered in the name registry under its key: the route-carrying
// objects of the network in order, each with its goal and exit bytes.

#include <cstdint>

#include "engine/navigation/route_ref.h"

struct RouteNetworkEntry {
    const RouteCarrier* object;
    uint8_t noGoal;
    uint8_t exit;
};

struct RouteNetworkDefinition {
    int32_t count;
    const RouteNetworkEntry* entries;
};
