#pragma once

// Objects placed from the records of the data-record registry's first table (LookupDataRecord).

#include <cstddef>
#include <cstdint>

#include "character/class/character_type_ref.h"
#include "entities/types/typed_object_entity.h"

// A placed object's record: its key, then the spawn options at their places in the record.
struct TypedObjectRecord {
    uint64_t key;
    uint8_t reserved[17];
    uint8_t firstOption;  // the first of the five spawn option bytes
    uint8_t unused[2];
    float values[2];
    uint8_t options[4];  // the other four
};
static_assert(offsetof(TypedObjectRecord, firstOption) == 25);
static_assert(offsetof(TypedObjectRecord, values) == 28);
static_assert(offsetof(TypedObjectRecord, options) == 36);

// The record's two values and five option bytes into the description.
void TakeSpawnOptions(TypedObjectDescription* description, const TypedObjectRecord& record);
// Spawns the placed-object type at the description's transform into the stage world; the new
// object keeps the description. Null when the spawn is refused.
TypedObjectEntity* SpawnTypedObject(const TypedObjectDescription& description);
