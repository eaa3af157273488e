#pragma once

// The bounding sphere of an entity's model (its posed skeleton's bounds in the world) and the
// engine's test of a sphere against a segment.

#include "engine/world/transform.h"

class WorldEntity;

struct ModelSphere {
    Vec4 centre{};
    float radius = 0.0f;
};

// False while the entity has no posed skeleton with bounds.
bool GetModelSphere(const WorldEntity* entity, ModelSphere* out);
// Whether the segment a..b comes within the radius of the centre (touching counts).
bool SegmentTouchesSphere(const ModelSphere& sphere, const Vec4& a, const Vec4& b);
