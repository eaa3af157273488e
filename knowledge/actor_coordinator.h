#pragma once

// Actor coordinators and their registry: each coordinator keeps a relation table of
// entity handles that must follow an entity when it is replaced.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/sync/sync.h"

struct RelationTable {
    static constexpr int32_t kCapacity = 32;

    RwLock lock;
    EntityHandle handles[kCapacity];
    int32_t count = 0;

    // Under the table's lock (exclusive) every record holding `oldHandle` holds `newHandle`.
    static void ReplaceHandle(RelationTable* table, const EntityHandle& newHandle,
                              const EntityHandle& oldHandle);
};

struct ActorCoordinator {
    RelationTable relations;
};

// Up to 64 coordinators, taken in the order of the set bits of the occupancy word.
struct CoordinatorRegistry {
    static constexpr int32_t kCapacity = 64;

    uint64_t occupancy = 0;
    ActorCoordinator* slots[kCapacity] = {};

    // Puts the coordinator in the lowest free slot; -1 when all 64 are taken.
    static int32_t Add(CoordinatorRegistry* registry, ActorCoordinator* coordinator);
    // Empties every slot (the coordinators are not the registry's).
    static void Clear(CoordinatorRegistry* registry);
};

CoordinatorRegistry* GetCoordinatorRegistry();
