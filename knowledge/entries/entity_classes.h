#pragma once

// The entity classes knowledge tells subjects apart by.

#include <cstdint>

#include "engine/world/entity.h"

namespace KnowledgeClasses {

// Whether the type record is of the registered class named by `typeHash`; false when no class
// has that name.
bool IsKindOf(const TypeRecord* record, uint64_t typeHash);

}  // namespace KnowledgeClasses

// Class Y: the subjects that are characters, which a character in mode 3 may always engage
// and whose alert never times out for sharing.
bool IsEntityClassY(const WorldEntity* entity);

// Class P: the class the script's class-P cast serves, set by the game at start-up; no entity
// is of it while none is set.
bool IsEntityClassP(const WorldEntity* entity);

// Class S: the subjects whose timed status is felt through its own curve. The game names the
// class at start-up; no entity is of it while none is named.
void SetEntityClassS(const ClassDescriptor* descriptor);
bool IsEntityClassS(const WorldEntity* entity);
