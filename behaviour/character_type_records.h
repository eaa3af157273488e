#pragma once

// The character type records of the start-up data, filed under their type keys in the third
// table of the data-record registry, where a character's spawn looks its type definition up.

#include <cstdint>

#include "character/class/character_type_ref.h"

class PropertyTree;

namespace CharacterTypeRecords {

// Files a copy of the record and its module list under key (replacing one already there) and
// registers the registry when no other is; false for key 0.
bool Add(uint64_t key, const CharacterTypeRecord& record);
// The data's form {"modules": [slot, ...], "typeCode": n, "level": n, "poseScale": x,
// "stampFlag": b, "carrier": {...}, "movementBody": {"extents": [x, y, z]}}; a type with a
// movement body has the engine size one for each of its characters. False, with the reason, for a module slot
// out of range or a value of the wrong kind.
bool AddFromData(uint64_t key, const PropertyTree* data, const char** whyRefused);
int32_t Count();
// Forgets every record and every movement body size; the registry is unfiled once none of its tables holds
// one.
void Reset();

}  // namespace CharacterTypeRecords
