#pragma once

// An object a task places in the world for a character to use: an entity that carries an
// interactive entity of type 2 at its own transform, known to the engine's object ids while the
// entity lives.

#include <cstdint>

#include "character/core/interactive_entity.h"
#include "engine/world/entity.h"

// What the data record of an object kind gives a placed object: its use time and action limit
// (seconds) and five flag bytes (the flag byte, then four the object keeps).
struct PlacedObjectData {
    float useTime = 0.0f;
    float actionLimit = 0.0f;
    uint8_t flags[5] = {};
};

class PlacedUseObject : public WorldEntity {
public:
    static constexpr uint64_t kTypeHash = HashTypeName("PlacedUseObject");
    static ClassDescriptor descriptor;

    ~PlacedUseObject() override;
    // Registers its interactive entity at the entity's transform.
    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;
    // The placed object the entity is, or null for any other entity.
    static PlacedUseObject* Cast(WorldEntity* entity);
    // The object kind's data: use time, action limit and the flag byte.
    static void ApplyData(PlacedUseObject* object, uint64_t kind, const PlacedObjectData& data);

    InteractiveEntity object;
    uint64_t kind = 0;
    uint8_t dataFlags[4] = {};
};
