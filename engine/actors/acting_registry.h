#pragma once

// The engine's registry of acting entities: who acts in the world now, whether each passes its
// act gate, and the point it acts at. Walkers hold the registry's lock shared.

#include <cstdint>

#include "engine/sync/sync.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct ActingEntry {
    EntityHandle entity;
    Vec4 point;
    uint8_t passesGate;
    uint8_t hasPoint;
};

struct ActingRegistry {
    static constexpr int32_t kCapacity = 64;

    // False, nothing added, once the registry is full.
    static bool Add(ActingRegistry* registry, const ActingEntry& entry);
    static void Reset(ActingRegistry* registry);
    // The entry's point when its entity lives, passes its gate and has one.
    static bool GetPoint(const ActingEntry* entry, Vec4* out);

    RwLock lock;
    ActingEntry entries[kCapacity];
    int32_t count;
};

ActingRegistry* GetActingRegistry();
