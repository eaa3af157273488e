#pragma once

// The engine's registry of named state records: each is filed under a group and a name, holds
// the area object it stands for and a sphere of the world it covers, and carries two state
// bits the engine sets as the states hold. One record may be current. Records are filed as a
// level loads and stay until the registry is reset.

#include <cstdint>

#include "engine/world/transform.h"

struct StateRecord {
    uint64_t group = 0;
    uint64_t name = 0;
    const void* area = nullptr;
    Vec4 centre;
    float radius = 0.0f;
    uint8_t firstState = 0;
    uint8_t secondState = 0;

    // Whether the point lies within the record's sphere (x, y and z).
    static bool Contains(const StateRecord* record, const Vec4& point);
};

namespace StateRegistry {

constexpr int32_t kCapacity = 64;

// Files the record; false when the registry is full.
bool Add(const StateRecord& record);
// The first record of that name in any group, or null.
const StateRecord* Find(uint64_t name);
const StateRecord* FindAt(uint64_t group, uint64_t name);
// The current record, or null.
const StateRecord* Current();
// The area object of the first record of that name, or null.
const void* Resolve(uint64_t name);
// Makes the first record of that name current: its index, or -1 (and none is current).
int32_t Select(uint64_t name);
// The record to mark with a state bit, or null.
StateRecord* FindForUpdate(uint64_t name);
void Reset();

}  // namespace StateRegistry
