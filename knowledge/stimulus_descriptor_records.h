#pragma once

// The stimulus descriptors of the start-up data: one record per stimulus type, keyed by the
// type's name hash, filed as that type's default descriptor until the data is released.

#include <cstdint>

class PropertyTree;

namespace StimulusDescriptorRecords {

// Reads one `stimulusDescriptors` record: `baseRange` (0 to 1000), `verticalLimit` (0 to 1000,
// 1000 by default), `distanceMode` (0, or 1 for the horizontal distance with the vertical
// limit), `category` and `kind` (0 to 63), `fixedRange` (true or false), `fixedRangeClass`
// (-1 to 3) and `classCap` (-1 for none, or 0 to 3). False, with the reason, for a record
// that cannot be used; nothing is filed then.
bool AddFromData(uint64_t key, const PropertyTree* record, const char** whyRefused);
// Unfiles every descriptor the data filed.
void Reset();

}  // namespace StimulusDescriptorRecords
