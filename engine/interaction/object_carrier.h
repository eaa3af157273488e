#pragma once

// The entity an object spawned for someone is placed inside: made at the object's place with
// the spawner's data word, it holds the object and whom it was made for once they are attached.

#include <cstdint>

#include "engine/core/name_hash.h"
#include "engine/world/entity.h"

class ObjectCarrier : public WorldEntity {
public:
    static constexpr uint64_t kTypeHash = 0xf9e2d36ef032b1f0;
    // The spawn parameter that carries the spawner's data word.
    static constexpr uint64_t kSpawnDataKey = HashName64("objectCarrier.data");

    ObjectCarrier();
    static ClassDescriptor* Descriptor();
    static ObjectCarrier* Cast(WorldEntity* entity);
    static void* Create(void* context, void* memory);

    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;

    // Places the object in the carrier for its owner; false, and nothing kept, without a carrier.
    static bool Attach(ObjectCarrier* carrier, const EntityHandle& owner, const EntityHandle& object);

    uint64_t spawnData = 0;
    EntityHandle owner;
    EntityHandle object;
};
