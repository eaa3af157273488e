#pragma once

// Entity lookups and queries of the world entity manager (declared with the manager), and
// small reads through a handle. Every query walks the pool under the world lock shared.

#include <cstdint>

#include "engine/entity.h"
#include "world/world_entity_manager.h"

class CharacterSnapshot;

// Proximity-query flags of WorldEntityManager::FindNearestCharacter.
namespace NearestFlag {
constexpr uint32_t KnowsQuery = 1;    // the candidate's knowledge holds a current entry about the query
constexpr uint32_t MayEngage = 2;     // the candidate's may-engage test holds
constexpr uint32_t VariantCOnly = 4;  // the candidate is a CharacterVariantC
constexpr uint32_t NoDistinguishedEntry = 8;  // the candidate holds no distinguished lookup entry
}  // namespace NearestFlag

namespace EntityHandles {
// out := the entity's name hash, or 0 when the handle does not resolve.
uint64_t* GetNameHash(const EntityHandle& handle, uint64_t* out);
// The id when the handle resolves, else 0.
int32_t GetValidId(const EntityHandle& handle);
// out := the entity's script id, or 0 when the handle does not resolve.
uint64_t* GetScriptId(const EntityHandle& handle, uint64_t* out);
// The entity's CharacterSnapshot controller, or null.
CharacterSnapshot* GetAttachedSnapshot(const EntityHandle& handle);
}  // namespace EntityHandles
