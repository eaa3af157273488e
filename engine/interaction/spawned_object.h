#pragma once

// Objects that characters spawn and start (a thrown or placed thing that then goes its own
// way), and the one call through which every spawned object leaves the world.

#include <cstdint>

#include "engine/world/world.h"

struct ClassDescriptor;

class SpawnedObject : public WorldEntity {
public:
    // The kind of object a character places when its settings name none.
    static constexpr uint64_t kTypeHash = 0xed417f0ec4a41b7e;
    // The spawn description's values: the type of its settings record, the spawning owner,
    // the role and look-up keys the object is filed under, and the world value.
    static constexpr uint64_t kSettingsTypeKey = 0x5a7f3c1e00000001;
    static constexpr uint64_t kOwnerKey = 0x5a7f3c1e00000002;
    static constexpr uint64_t kRoleKey = 0x5a7f3c1e00000003;
    static constexpr uint64_t kLookupKey = 0x5a7f3c1e00000004;
    static constexpr uint64_t kWorldKey = 0x5a7f3c1e00000005;

    static ClassDescriptor* Descriptor();
    // The entity as a spawned object, or null when it is not one.
    static SpawnedObject* Cast(WorldEntity* entity);
    // Sets the object going from the position in the direction; `mode` and `extra` are the
    // engine's start options (0 and none here).
    static void Start(SpawnedObject* object, const Vec4& position, const Vec4& direction, int32_t mode,
                      const void* extra);
    // Takes the object out of the world; its handles go stale at once. Null does nothing.
    static void Despawn(WorldEntity* object) { Entity::Destroy(object); }
    // Objects started since start-up (or the last ResetCounts).
    static uint64_t StartedCount();
    static void ResetCounts();

    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;

    uint64_t settingsType = 0;
    EntityHandle spawnOwner;
    uint64_t roleKey = 0;
    uint64_t lookupKey = 0;
    uint64_t worldValue = 0;
    Vec4 startPosition{};
    Vec4 startDirection{};
    uint8_t started = 0;
};
