#pragma once

// The engine's reference-point builders: a location and transform with a radius, from which
// the game's reference-point records copy what they keep.

#include <cstdint>

#include "engine/world/location_ref.h"
#include "engine/world/transform.h"

// What the builders fill beside the location and transform: the radii they were given.
struct EngineReferenceStretch {
    float radius;
    float second;
    uint64_t updateValue;
};

struct EngineReferencePoint {
    LocationRef location;
    Transform transform;
    EngineReferenceStretch stretch;
    int32_t counter;
    int32_t value;
};

namespace ReferencePoint {

EngineReferencePoint* MakeDefault(EngineReferencePoint* out);
EngineReferencePoint* FromTransform(EngineReferencePoint* out, const Transform& transform, float radius);
EngineReferencePoint* FromTransformPair(EngineReferencePoint* out, const Transform& transform, float radius,
                                        float second);
// An object's reference point stands at the origin until the object says more.
EngineReferencePoint* FromObject(EngineReferencePoint* out, const void* object);
// Takes the radius and value into the record's stretch and counts the update.
template <typename Record>
void Update(Record* record, float radius, int32_t /*zero*/, uint64_t value) {
    record->stretch.radius = radius;
    record->stretch.updateValue = value;
    ++record->counter;
}

}  // namespace ReferencePoint
