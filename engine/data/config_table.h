#pragma once

// Configuration tables the engine keeps ready by 64-bit key: a subsystem asks for a table
// once at set-up so that later reads of it find it loaded.

#include <cstdint>

namespace ConfigTable {

void Preload(uint64_t key);
bool IsPreloaded(uint64_t key);
void ResetForTests();

}  // namespace ConfigTable
