#pragma once

// The follow camera's settings records of the start-up data: each is the tuned record with
// the data's values read over it, filed in the name registry under its profile key until
// Reset.

#include <cstdint>

class PropertyTree;

namespace FollowCameraSettingsRecords {

constexpr int32_t kCapacity = 16;

// False, with the reason, for a key something is filed under already or when the records
// are full; the registry keeps what it had.
bool AddFromData(uint64_t key, const PropertyTree* record, const char** whyRefused);
// Every record filed here leaves the registry.
void Reset();
int32_t Count();

}  // namespace FollowCameraSettingsRecords
