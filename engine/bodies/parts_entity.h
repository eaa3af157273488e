#pragma once

// An engine entity made of physics parts: it keeps where its spawn put it and the point key its
// spawn request named, counts the messages it is handed, and may join one of the world's lists
// (left again when it goes).

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/world_lists.h"

class PartsEntity : public WorldEntity {
public:
    static constexpr uint64_t kTypeHash = 0x71d65b0839eac45d;
    // Spawn values its classes hand its initialise: the point key the request names.
    static constexpr uint64_t kPointKeyKey = HashTypeName("SpawnPointKey");

    PartsEntity();
    ~PartsEntity() override;
    static ClassDescriptor* Descriptor();
    static PartsEntity* Cast(WorldEntity* entity);

    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;
    void HandleMessage(NamedMessage* message) override;
    // The list-registration operation: joins the list (null joins none), leaving any earlier one.
    virtual void RegisterInList(WorldEntityList* list, int32_t zero);

    Transform spawnTransform;
    uint64_t spawnPointKey = 0;
    uint32_t messagesTaken = 0;
    uint64_t lastMessage = 0;
    WorldEntityList* list = nullptr;
};

namespace Entity {
// Puts every physics part of the entity back to rest at its pose; nothing without parts.
void ResetParts(WorldEntity* entity);
}  // namespace Entity
