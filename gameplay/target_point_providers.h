#pragma once

// The target-point providers: registered with the engine at start-up with room for their
// entries, and shut down at the end of the run.

#include <cstdint>

namespace TargetPointProviders {

constexpr int32_t kReservedEntries = 250;

void SetUp();
void Shutdown();
bool IsRegistered();
int32_t ReservedEntries();

}  // namespace TargetPointProviders
