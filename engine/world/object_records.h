#pragma once

// The engine's records of the world objects it builds from the start-up data, as the game's
// object filter sees them: a name, an id, a property table of named values, tags and an
// optional position. Also the engine's global filter pointer, the name texts of named
// values, switch records found by a pair of keys, and the positions of the views.

#include <cstdint>

#include "engine/world/transform.h"

struct ObjectProperty {
    uint64_t key;
    uint64_t value;
};

struct ObjectPropertyTable {
    const ObjectProperty* entries;
    int32_t count;
};

struct EngineObjectRecord {
    const char* name;
    uint64_t objectId;
    const ObjectPropertyTable* properties;  // may be null
    const uint64_t* tags;
    int32_t tagCount;
    const Vec4* position;  // null when the object has none
};

// The first property with `key` from entry `start` on, or null.
const ObjectProperty* FindProperty(const ObjectPropertyTable* table, uint64_t key, int32_t start);
uint64_t ReadPropertyValue(const ObjectProperty* property);
bool ObjectHasTag(const EngineObjectRecord* record, uint64_t tag);

// The filter the engine asks for each object record; null accepts every object.
using EngineObjectFilter = bool (*)(const EngineObjectRecord* record, uint32_t index);
EngineObjectFilter& GlobalObjectFilter();

// Name texts of named values; an unknown value has none.
namespace ObjectNames {
void Register(uint64_t value, const char* text);
const char* Text(uint64_t value);
void Reset();
}  // namespace ObjectNames

// Records with an on byte, found by a pair of keys.
struct NamedSwitchRecord {
    uint8_t on;
};

namespace NamedSwitchRecords {
void Register(uint64_t firstKey, uint64_t secondKey, NamedSwitchRecord* record);
// The record registered under the pair, or null.
NamedSwitchRecord* Resolve(uint64_t firstKey, uint64_t secondKey);
void Reset();
}  // namespace NamedSwitchRecords

// The positions of the views the frame renders from (0 to 3); others read as the origin.
namespace ViewPositions {
constexpr int32_t kViewCount = 4;
void Set(int32_t view, const Vec4& position);
Vec4 Get(int32_t view);
void Reset();
}  // namespace ViewPositions
