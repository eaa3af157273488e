#pragma once

// The engine's class K: an entity class the engine names by a class record alone. Entity
// types that belong to it register with its type hash as parent; knowledge and the
// coordinators tell their subjects apart by its class bit.

#include <cstdint>

#include "engine/world/entity.h"

namespace EngineClassK {

constexpr uint64_t kTypeHash = HashTypeName("EngineClassK");

// Registered under kTypeHash as a child of the entity root on first use.
ClassDescriptor* Descriptor();
// The entity's type record carries the class bit (false for null).
bool Is(const WorldEntity* entity);

}  // namespace EngineClassK
