#pragma once

// A character's 128-byte navigation reference record, refreshed from the engine's current
// reference, and the limit on how many refreshes a record without a source may take.

#include <cstdint>

#include "navigation/nav_reference.h"

struct NavReferenceRecord {
    const void* source;      // the record's source, null when it has none
    int32_t counter;         // refreshes taken
    NavReference reference;  // what the character steers by
    uint8_t data[28];
    uint32_t last;  // cleared by every refresh
};
static_assert(sizeof(NavReferenceRecord) == 128);

// A record without a source is refreshed only while its counter is below this.
constexpr int32_t kReferenceCounterLimit = 4;

// The engine's current reference, copied into records on refresh.
NavReferenceRecord* GetCurrentNavReference();

// Refreshes the record's data from the engine's current reference (its source and counter
// are kept) and clears its last field.
void CopyGlobalRecord128(NavReferenceRecord* record);
