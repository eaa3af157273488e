#pragma once

// The tick profiles of the data, found by key: the event-flag definitions a character's spawn
// copies into its spawn flags.

#include <cstdint>

class PropertyTree;

// The record a spawn's tick-profile look-up finds: five byte values; d1 is not read.
struct EventFlagDefinition {
    uint8_t d[5];
};

namespace TickProfiles {

// Files the profile under key (replacing one already there); false for key 0.
bool Add(uint64_t key, const EventFlagDefinition& profile);
const EventFlagDefinition* Find(uint64_t key);
// The data's form {"flags": [d0, d1, d2, d3, d4]}, each 0 to 255; false (with the reason) for
// anything else.
bool AddFromData(uint64_t key, const PropertyTree* record, const char** whyRefused);
int32_t Count();
void Reset();

}  // namespace TickProfiles
