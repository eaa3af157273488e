#pragma once

// Entity family A's registry of up to 512 entities: an occupancy bitset, the handle of each
// registered entity, the object attached to it that takes world notifications, and the
// bounding sphere of those that have a physics body.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/sync/sync.h"
#include "engine/world/transform.h"

// The object a registered entity carries that the world notifies of its events.
class FamilyAAttachedObject {
public:
    virtual ~FamilyAAttachedObject() = default;
    virtual void Notify() {}
};

struct FamilyAEntry {
    EntityHandle handle;
    FamilyAAttachedObject* attached = nullptr;
    uint8_t hasBody = 0;
    Vec4 sphereCentre{};
    float sphereRadius = 0.0f;
};

struct EntityFamilyARegistry {
    static constexpr int32_t kCapacity = 512;
    static constexpr int32_t kWordCount = kCapacity / 64;

    RwLock lock;  // walkers take it shared
    Mutex mutex;  // guards changes
    uint64_t occupancy[kWordCount] = {};
    FamilyAEntry entries[kCapacity];

    // The lowest free slot holds the entry; -1 when all 512 are taken.
    static int32_t Add(EntityFamilyARegistry* registry, const FamilyAEntry& entry);
    // Empties the registry under its mutex.
    static void Reset(EntityFamilyARegistry* registry);
    static bool IsOccupied(const EntityFamilyARegistry* registry, int32_t slot) {
        return (registry->occupancy[slot / 64] >> (slot % 64) & 1u) != 0;
    }
};

EntityFamilyARegistry* GetEntityFamilyARegistry();
