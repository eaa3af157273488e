#pragma once

// The 8-byte id by which the engine names a tracked object: its engine key.

#include <cstdint>

class WorldEntity;

namespace ReferenceId {

// The id of the object; 0 for null.
uint64_t Of(const WorldEntity* object);
// The live object with the id; null for 0 or when none has it.
WorldEntity* Resolve(uint64_t id);

}  // namespace ReferenceId
