#pragma once

// The engine's placement table: the placement flag bits it refuses for entities being placed
// in the world. Nothing is refused until the table says so.

#include <cstdint>

namespace PlacementTable {

// True when `flags` holds a refused bit.
bool Rejects(uint32_t flags);
void SetRefusedBits(uint32_t bits);

}  // namespace PlacementTable
