#pragma once

// The engine's registry of what characters hold while a request takes them somewhere: each
// entry names its character and a 64-bit key (the point it goes to), under a 32-bit id the
// holder keeps and releases the entry by. A fixed table: filing never allocates.

#include <cstdint>

#include "engine/world/entity.h"

namespace CharacterEntryRegistry {

constexpr int32_t kCapacity = 128;
constexpr int32_t kNoEntry = -1;

// Files an entry for the character and returns its id: ids count up from 0 after a reset and
// are never negative; kNoEntry, filing nothing, for a null character or a full table.
int32_t File(const WorldEntity* character, uint64_t key);
// Frees the entry of the id; false for kNoEntry or an id not filed.
bool Release(int32_t id);
// The key of the id's entry and whose it is; false, both untouched, for an id not filed.
bool Find(int32_t id, uint64_t* key, EntityHandle* character);
int32_t Count();
void Reset();

}  // namespace CharacterEntryRegistry
