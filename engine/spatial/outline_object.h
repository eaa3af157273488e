#pragma once

// What the engine knows of an object's outline on the ground: its centre (the object's
// position moved by a local offset), its unit forward axis (its rotation's +z) and its number
// of parts. An object nothing has described is one part around its position.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

namespace OutlineObject {

// Describes the object: its centre offset in its own frame and its part count.
void Describe(const WorldEntity* object, const Vec4& centreOffset, int32_t partCount);
Vec4 GetCentre(const WorldEntity* object);
Vec4 GetAxis(const WorldEntity* object);
int32_t GetPartCount(const WorldEntity* object);
void Forget(const WorldEntity* object);
void Reset();

}  // namespace OutlineObject
