#pragma once

// The engine's animated model of an entity, as look code asks it: the model's parameter set,
// its skeleton and the offset its transform carries for entities of the offset class. The
// engine keeps the model beside the entity; the entity's spawn (or a test) attaches it.

#include "engine/world/transform.h"

struct ClassDescriptor;
struct EntityParameterSet;
struct Skeleton;
class WorldEntity;

struct EntityModel {
    const EntityParameterSet* parameters = nullptr;
    const Skeleton* skeleton = nullptr;
    Vec4 transformOffset{};  // in the entity's own frame
};

namespace Entity {

// The entity's animated model (not owned), or null when it has none.
const EntityModel* GetModel(const WorldEntity* entity);
// Null detaches the model.
void SetModel(const WorldEntity* entity, const EntityModel* model);
// The class whose entities carry a transform offset; none while it is not set.
void SetOffsetClass(const ClassDescriptor* descriptor);
bool IsOfOffsetClass(const WorldEntity* entity);
// The entity's transform offset (the zero vector without a model).
Vec4 GetTransformOffset(const WorldEntity* entity);

}  // namespace Entity
