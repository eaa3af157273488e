#pragma once

// What a networked session sends its peers of the events that reach a character: direct hits,
// impacts and area events, each record by its address. Headless there are no peers; the
// stand-in counts what it was handed of each kind and keeps the last record, so callers and
// tests can see it.

#include <cstdint>

class WorldEntity;

namespace EventReplication {

struct Counts {
    uint64_t direct = 0;
    uint64_t impact = 0;
    uint64_t area = 0;
    const void* last = nullptr;  // the last record handed over
};

void SendDirect(const void* record);
void SendImpact(const void* record);
void SendArea(const void* record, const WorldEntity* character, int32_t zero);
Counts Read();
void Reset();

}  // namespace EventReplication
