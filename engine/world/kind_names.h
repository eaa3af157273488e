#pragma once

// The one key table of entity kinds: a kind is a class (with every class derived from it) that
// has filed a key, and the names the game builds for an entity of that kind continue the key's
// hash over a name constant's text. An entity of no filed kind has no such names.

#include <cstdint>
#include <string_view>

class WorldEntity;

namespace KindNames {
constexpr int32_t kCapacity = 32;
// Files the class's key (key 0 removes it). False when the table is full or the class is not
// registered.
bool SetKey(uint64_t classTypeHash, uint64_t key);
void Reset();
}  // namespace KindNames

namespace Entity {
// The key of the entity's kind: the first filed class the entity is of, in filing order; 0
// for none.
uint64_t GetKind(const WorldEntity* entity);
// The kind's key continued over the constant's text; 0 without a kind.
uint64_t NameFor(const WorldEntity* entity, std::string_view constant);
}  // namespace Entity
