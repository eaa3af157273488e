#pragma once

// What an entity's look took from the game: material parameters, vector properties, the flag
// word of its mesh and the attachment record applied to it. The renderer is not here, so the
// engine keeps each for the entity and answers what it holds.

#include <cstdint>

#include "engine/world/transform.h"

class WorldEntity;

namespace Entity {

struct MaterialParameter {
    uint64_t key;
    uint64_t value;
    float blend;
    uint8_t flag;
};

// A key already set takes the new value, blend and flag.
void SetMaterialParameter(const WorldEntity* entity, uint64_t key, uint64_t value, float blend, uint8_t flag);
// False, out untouched, when the entity holds no parameter of that key.
bool FindMaterialParameter(const WorldEntity* entity, uint64_t key, MaterialParameter* out);
int32_t MaterialParameterCount(const WorldEntity* entity);
void SetVectorProperty(const WorldEntity* entity, int32_t property, const Vec4& value);
bool FindVectorProperty(const WorldEntity* entity, int32_t property, Vec4* out);
// The mesh's flag word: bits are only ever added.
void AddMeshFlags(const WorldEntity* entity, uint32_t bits);
uint32_t GetMeshFlags(const WorldEntity* entity);
// The attachment record last applied (not owned), or null.
void ApplyAttachmentRecord(const WorldEntity* entity, const void* record);
const void* GetAppliedAttachmentRecord(const WorldEntity* entity);
// The entity's look is forgotten (an entity that leaves the world, or a test's end).
void ForgetLook(const WorldEntity* entity);

}  // namespace Entity
