#pragma once

// The sub-graphs bound into an entity's animation graph, one per graph parameter: binding a
// second one replaces the first. Kept with the entity's other engine state and forgotten
// with it.

#include <cstdint>

class WorldEntity;

namespace Entity {
void BindSubGraph(const WorldEntity* entity, uint64_t parameter, uint64_t subGraph);
void UnbindSubGraph(const WorldEntity* entity, uint64_t parameter);
// The sub-graph bound to the parameter, 0 when none is.
uint64_t GetBoundSubGraph(const WorldEntity* entity, uint64_t parameter);
}  // namespace Entity
