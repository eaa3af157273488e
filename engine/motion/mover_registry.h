#pragma once

// The engine's registry of movers: one 64-byte entry for each entity that moves by itself and
// takes up room, with its flags and entity id. A snapshot copies what a walk reads of each
// entry, so the walk holds no lock.

#include <cstdint>

#include "engine/world/entity.h"

struct MoverEntry {
    static constexpr uint8_t kActive = 0x01;
    static constexpr uint8_t kExcluded = 0x02;
    static constexpr uint8_t kCapsule = 0x08;  // a character with a capsule

    uint8_t flags = 0;
    int32_t entityId = 0;
    HandleSlot* slot = nullptr;
    Vec4 motion{};  // per second, as its mover last told it
    uint8_t reserved[32] = {};
};
static_assert(sizeof(MoverEntry) == 64);

// An entry as a snapshot holds it: plain data, so a walk's array of them costs no fill.
struct MoverView {
    uint8_t flags;
    int32_t entityId;
    HandleSlot* slot;

    EntityHandle Handle() const { return EntityHandle{slot, entityId}; }
};

// Where a mover is and where it will be a moment ahead, as the gathering answers it.
struct MoverPath {
    Vec4 position;
    Vec4 predicted;
};

namespace MoverRegistry {

constexpr int32_t kCapacity = 256;
// How far ahead, in seconds, a gathered mover's predicted position lies along its motion.
constexpr float kGatherLookAhead = 1.0f;

// Files the entity with the flags (again: its flags change); false when the registry is full.
bool Add(const WorldEntity* entity, uint8_t flags);
void Remove(const WorldEntity* entity);
// Copies up to `capacity` entries in registry order; returns how many. With `version`, also
// the version the copy was taken at.
int32_t Snapshot(MoverView* views, int32_t capacity, uint64_t* version = nullptr);
// Records the mover's motion (per second); nothing for an entity not filed.
void SetMotion(const WorldEntity* entity, const Vec4& motion);
// Writes up to `capacity` paths of the active movers that are neither excluded nor characters
// (a character's capsule is gathered as a character), in registry order, skipping those whose
// entity is gone; returns how many. `flags` is the engine's filter word, 0 for all of them.
int32_t Gather(MoverPath* out, int32_t capacity, uint32_t flags);
int32_t Count();
// Renewed by every add, remove and reset: a snapshot taken at one version stays the registry's.
uint64_t Version();
void Reset();

}  // namespace MoverRegistry
