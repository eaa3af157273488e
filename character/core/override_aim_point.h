#pragma once

// Where an active aim override points a character's item, and the socket points of an entity.

#include <cstdint>

#include "engine/world/transform.h"

struct AimOverride;
class WorldEntity;

enum class OverridePoint : uint8_t {
    kNone,           // no live entity and no transform
    kSocket,         // the socket under the override's key
    kMissingSocket,  // a key the entity's socket set does not file; out holds its body point
    kNamedPoint,     // no key: the entity's tracked-target point, else its body point
    kTransform,      // no live entity: the override's transform
};

// The position filed under `key` in the entity's socket set; false (out untouched) without a
// set or without the key.
bool FindSocketPoint(const WorldEntity* entity, uint64_t key, Vec4* out);
// The entity's named point: its own answer for a character, else the engine's; its position
// when neither has the name.
Vec4 GetEntityNamedPoint(const WorldEntity* entity, uint64_t name);
// Writes the override's point into out (untouched for kNone) and says where it came from.
OverridePoint FindOverrideAimPoint(const AimOverride& aim, Vec4* out);
