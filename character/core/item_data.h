#pragma once

// What an item's type says about it: its projectile record (the first type key says how the
// item is thrown: 0 for the projectile its type names, the throw key for the item itself,
// any other key for no throw), the configured launch speed and the projectile its type
// names. Records are filed by the item's type name; an item of a type with none has no data.

#include <cstdint>

#include "engine/world/transform.h"

class InventoryItem;

struct ItemProjectileRecord {
    uint64_t typeKeys[2];
};

struct ItemData {
    uint64_t typeName;
    ItemProjectileRecord projectile;
    float launchSpeedSquared;  // the launch speed is its square root
    uint64_t projectileType;   // the projectile an item of this type fires; 0 for none
    // Where a use leaves the item, in the holder's frame, and how far it reaches (negative:
    // without limit); how many units one use takes.
    Transform muzzle{};
    float maxRange = -1.0f;
    int32_t count = 1;
};

namespace Item {

// The data of the item's type; null for a null item or a type without data.
const ItemData* GetData(const InventoryItem* item);
// Files the record under its type name, replacing one filed before; false when the table is full.
bool FileData(const ItemData& data);
// Takes out the record filed under the type name; nothing when there is none.
void UnfileData(uint64_t typeName);
void ResetDataForTests();
// The reach of the item's type; negative (no limit) without data.
float GetMaxRange(const InventoryItem* item);
const Transform* GetTransform(const ItemData* data);

}  // namespace Item
