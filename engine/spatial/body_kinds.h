#pragma once

// The kind of body each entity of the spatial index stands for (the engine's body kinds: 6 is
// a free body), and the index's query by kind and radius.

#include <cstdint>

#include "engine/spatial/spatial_index.h"

namespace BodyKinds {

void Set(const WorldEntity* entity, int32_t kind);
// -1 for an entity given no kind.
int32_t Get(const WorldEntity* entity);
void Forget(const WorldEntity* entity);
void Reset();

}  // namespace BodyKinds

// Up to capacity live bodies of the kind registered in the index whose sphere meets the query
// sphere, in registration order; returns how many were written.
int32_t QueryBodiesOfKind(SpatialIndex* index, int32_t kind, const QuerySphere& sphere, WorldEntity** out,
                          int32_t capacity);
