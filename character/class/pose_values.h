#pragma once

// The pose values of an entity's animation record, reached through its animation component:
// the pose scalar and three 64-bit values. Without a component the getter answers false and
// the setters do nothing.

#include <cstdint>

class WorldEntity;
struct PoseRecord;

bool GetEntityPoseScalar(const WorldEntity* entity, float* out);
// The pose record written, or null.
PoseRecord* SetEntityPoseScalar(const WorldEntity* entity, float value);
PoseRecord* SetEntityPoseScalarOne(const WorldEntity* entity);
void SetEntityPoseTriple(const WorldEntity* entity, uint64_t a, uint64_t b, uint64_t c);
