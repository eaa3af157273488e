#pragma once

// The objects world points belong to, as point tests read them: an id, a transform, a grade
// and whether the engine still counts the object as valid. Points name their object by id.

#include <cstdint>

#include "engine/world/transform.h"

struct PointObject {
    uint64_t id;
    Transform transform;
    int32_t grade;
    uint8_t valid;

    static bool IsValid(const PointObject* object) { return object != nullptr && object->valid != 0; }
    static Vec4 GetPosition(const PointObject* object) { return object->transform.position; }
    // The object's facing: its rotation applied to the forward axis (+z).
    static Vec4 Facing(const PointObject* object);
};

namespace PointObjects {
constexpr int32_t kCapacity = 64;
// Files the object under its id; false when full or the id is 0.
bool Add(const PointObject& object);
// The object of the id, or null.
const PointObject* Find(uint64_t id);
void Reset();
}  // namespace PointObjects
