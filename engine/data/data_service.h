#pragma once

// Service 6, the data service: the engine's knowledge of the names it has loaded, and its
// update step.

#include <cstdint>

namespace DataService {
bool Knows(uint64_t nameKey);
void Learn(uint64_t nameKey);
void Update(int32_t mode);
int32_t UpdateCount();
void ResetForTests();
}  // namespace DataService
