#pragma once

// The engine's registry of movers: one 64-byte entry for each entity that moves by itself and
// takes up room, with its flags and entity id. A snapshot copies the entries with a handle of
// each, so a walk over it holds no lock.

#include <cstdint>

#include "engine/world/entity.h"

struct MoverEntry {
    static constexpr uint8_t kActive = 0x01;
    static constexpr uint8_t kExcluded = 0x02;
    static constexpr uint8_t kCapsule = 0x08;  // a character with a capsule

    uint8_t flags = 0;
    int32_t entityId = 0;
    HandleSlot* slot = nullptr;
    uint8_t reserved[48] = {};
};
static_assert(sizeof(MoverEntry) == 64);

namespace MoverRegistry {

constexpr int32_t kCapacity = 256;

// Files the entity with the flags (again: its flags change); false when the registry is full.
bool Add(const WorldEntity* entity, uint8_t flags);
void Remove(const WorldEntity* entity);
// Copies up to `capacity` entries and a handle of each entity; returns how many.
int32_t Snapshot(MoverEntry* entries, EntityHandle* handles, int32_t capacity);
int32_t Count();
void Reset();

}  // namespace MoverRegistry
