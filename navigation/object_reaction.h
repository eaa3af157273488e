#pragma once

// The reaction record of an object entity: what the object sets off when a character has dealt
// with it. Its named definition gives, for each state, the placed-object record to spawn; a
// record that has spawned its reaction is marked triggered.

#include <cstdint>

#include "engine/world/entity.h"

struct ObjectReactionDefinition {
    static constexpr int32_t kStateCount = 4;
    uint64_t name;
    uint64_t reactionRecords[kStateCount];  // data-record keys, 0 for no reaction in that state
};

struct ObjectReaction {
    EntityHandle object;
    const ObjectReactionDefinition* definition = nullptr;
    uint8_t triggered = 0;
    int32_t triggeredState = -1;
    EntityHandle spawned;  // the reaction last spawned

    // Spawns the reaction for `state` at the object and marks the record triggered; the
    // spawned entity, or null when the record, its object or the state's reaction is missing.
    static WorldEntity* Trigger(ObjectReaction* reaction, int32_t state);
};

// The reaction records of live objects, found by the object's handle.
namespace ObjectReactions {
constexpr int32_t kCapacity = 64;
// False when the table is full.
bool Attach(const ObjectReaction& reaction);
// The record of the entity, or null; records of objects that are gone are never found.
ObjectReaction* Find(const WorldEntity* object);
void Reset();
}  // namespace ObjectReactions
