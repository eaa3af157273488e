#pragma once

// Natives that place a transform along a route network: ahead of a transform, or along the
// best route between two transforms, which also moves a character onto the route it ends on.
// Each answers a new transform value, or its (first) transform argument itself when no network
// has the key; null when memory ran out or an argument names no transform.

#include <cstdint>

namespace RouteNative {

constexpr uint64_t kPlaceAheadHash = 0xd98c43ddd6ecfafa;
constexpr uint64_t kPlaceTowardsHash = 0xe41c6f13ed295683;

// (transform, float distance, network key)
uint64_t* PlaceAhead(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context);
// (from transform, to transform, float distance, network key, character name)
uint64_t* PlaceTowards(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context);

}  // namespace RouteNative
