#pragma once

// The collision object a body's owner may have: the collision group its probes run in, which
// can be overridden for a while (a temporary group that holds until a time stamp), and the hit
// filter a probe run for the owner registers on it. An entity's collision owner is the entity
// whose body it moves with (a rider's is its carrier's). Bodies whose owner has an object meet
// no probe of their own non-zero group; group 0 meets everything.

#include <cstdint>
#include <source_location>

#include "engine/core/game_time.h"
#include "engine/spatial/swept_probe.h"
#include "engine/world/entity.h"

struct CollisionObject {
    // Past the override, the group is 0 instead of the default one.
    static constexpr uint32_t kNoDefaultGroup = 0x20;

    EntityHandle owner;
    uint16_t defaultGroup = 0;
    uint16_t overrideGroup = 0;
    GameTime overrideStamp = kNeverTime;  // the override holds while the owner's clock is at or before it
    uint32_t flags = 0;
    // The filter registered by the probe running for the owner; none between probes.
    ProbeHitFilter filter = nullptr;
    void* filterRecord = nullptr;
    uint8_t filterValue = 0;
    // Who asked for it (the maker's id and call site), and the footprint its owner stands on:
    // four corners, replaced whole on each update.
    uint64_t ownerId = 0;
    uint32_t madeAtLine = 0;
    Vec4 footprint[4] = {};
    uint32_t footprintUpdates = 0;
};

namespace CollisionObjects {

constexpr int32_t kCapacity = 64;

// The owner's object, made when it has none (its groups 0); null when every object is taken.
// An object whose owner is gone is free for another. The maker fills its default group and flags
// before the owner's first probe; later changes go through SetOverrideGroup, under the lock.
CollisionObject* Create(const WorldEntity* owner);
// The same, recording the maker's id and call site on the object.
CollisionObject* CreateFor(const WorldEntity* owner, uint64_t id,
                           std::source_location loc = std::source_location::current());
// The owner's object, or null.
CollisionObject* Find(const WorldEntity* owner);
void Destroy(const WorldEntity* owner);
void Reset();

// Copies of the object's group fields and filter, read under the table's lock.
bool Read(const WorldEntity* owner, CollisionObject* out);
// Sets the override group until `until`.
void SetOverrideGroup(const WorldEntity* owner, uint16_t group, GameTime until);
// Registers the filter on the owner's object for one probe; false without an object. Release
// clears it only while the record is still the one registered, so a probe that ran beside
// another for the same owner never leaves its record behind.
bool RegisterProbeFilter(const WorldEntity* owner, ProbeHitFilter filter, void* record, uint8_t value);
void ReleaseProbeFilter(const WorldEntity* owner, const void* record);
// Replaces the footprint of the owner's object; false without an object.
bool SetFootprint(const WorldEntity* owner, const Vec4 corners[4]);

}  // namespace CollisionObjects

// The override group while the owner's clock has not passed its stamp, afterwards the default
// group (0 when the object's kNoDefaultGroup flag is set).
uint16_t GetTimedValue16(const CollisionObject* object);

// The entity whose collision object stands for the entity's body.
WorldEntity* GetCollisionOwner(const WorldEntity* entity);
