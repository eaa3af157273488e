#pragma once

// A character's reference-point record and the builders that set it from a transform, an
// entity, an object or a world object.

#include <cstdint>

#include "engine/interaction/world_object.h"
#include "engine/navigation/reference_point_builder.h"
#include "engine/world/entity.h"

struct ReferencePointRecord {
    static constexpr int32_t kPlainSource = 0;
    static constexpr int32_t kEntitySource = 4;

    LocationRef location;
    Transform transform;
    EngineReferenceStretch stretch;  // the engine builders' own; never copied here
    int32_t counter;
    int32_t value;
    uint64_t source;  // an entity's second id, an object pointer or a configured value; 0: none
    int32_t sourceKind;
    EntityHandle sourceHandle;
};

namespace ReferencePoint {

// The values a world object may configure for the reference points set from it.
constexpr uint64_t kRadiusValueKey = 0xc67d1e527661be4c;
constexpr uint64_t kSourceValueKey = 0xa10da1b0bc6e4cce;

void SetDefault(ReferencePointRecord* record);
void SetFromTransform(ReferencePointRecord* record, const Transform& transform, float radius);
void SetFromEntity(ReferencePointRecord* record, const EntityHandle& entity, float radius);
void SetFromEntity2(ReferencePointRecord* record, const EntityHandle& entity, float radius, float second);
void SetFromObject(ReferencePointRecord* record, const void* object);
void SetFromWorldObject(ReferencePointRecord* record, const WorldObject* object, float radius);
void UpdateRecord(ReferencePointRecord* record, float radius, uint64_t value);
// A different kind is stored and clears the source; the same kind changes nothing.
void SetKind(ReferencePointRecord* record, int32_t kind);

}  // namespace ReferencePoint
