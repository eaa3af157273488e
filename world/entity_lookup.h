#pragma once

// Entity lookups and queries of the world entity manager (declared with the manager), and
// small reads through a handle. Every query walks the pool under the world lock shared.

#include <cstdint>
#include <source_location>

#include "engine/world/entity.h"
#include "world/world_entity_manager.h"
#include "world/world_snapshot.h"

class CharacterSnapshot;

// Proximity-query flags of WorldEntityManager::FindNearestCharacter.
namespace NearestFlag {
constexpr uint32_t KnowsQuery = 1;    // the candidate's knowledge holds a current entry about the query
constexpr uint32_t MayEngage = 2;     // the candidate's may-engage test holds
constexpr uint32_t VariantCOnly = 4;  // the candidate is a CharacterVariantC
constexpr uint32_t NoDistinguishedEntry = 8;  // the candidate holds no distinguished lookup entry
}  // namespace NearestFlag

// Entity handles gathered under the world lock and acted on after it is released: an
// entity's operation may enter or remove entities, which takes the lock exclusive.
struct PoolHandleList {
    EntityHandle handles[kEntityPoolCapacity];
    uint32_t count = 0;

    // False once the list is full.
    bool Add(const WorldEntity* entity) {
        handles[count++] = entity->GetHandle();
        return count < kEntityPoolCapacity;
    }
    // The list of every entity that passes `filter`, in pool order.
    static void Collect(PoolHandleList* list, WorldEntityManager* manager, uint32_t filter,
                        std::source_location loc = std::source_location::current());
    // act(entity) for every listed handle that still resolves; the entity is touched.
    template <typename Act>
    void ForEach(Act&& act) const {
        for (uint32_t i = 0; i < count; ++i) {
            if (WorldEntity* entity = handles[i].ResolveAndTouch()) act(entity);
        }
    }
};

// The step of the recent-ring shares that gives up one handle, and the floor the carried
// value must never fall below.
constexpr float kRecentRingStep = 1.0f;
constexpr float kRecentRingValueFloor = 0.0f;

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
