#pragma once

// Service 6, the data service: the engine's knowledge of the names it has loaded, and its
// update step.

#include <cstdint>

namespace DataService {
bool Knows(uint64_t nameKey);
void Learn(uint64_t nameKey);
void Update(int32_t mode);
int32_t UpdateCount();
// The busy test: the service is busy between a BeginWork and its EndWork. Our loads finish
// inside the call that asks for them, so between frames only a test holds it busy.
void BeginWork();
void EndWork();
bool IsBusy();
void ResetForTests();
}  // namespace DataService
