#pragma once

// What the engine keeps of an entity's final class: the class's constant record and the three
// type names the entity answers to.

#include <cstdint>

struct EntityClassNames {
    const void* classRecord = nullptr;
    uint64_t typeNames[3] = {};
};

namespace Entity {
void SetClassRecord(EntityClassNames* names, const void* record);
void SetTypeNames(EntityClassNames* names, uint64_t first, uint64_t second, uint64_t third);
}  // namespace Entity
