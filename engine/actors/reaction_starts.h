#pragma once

// The engine's side of a character's reaction: the reaction start and the state change it is
// asked for, kept per entity so that a caller can read back what was asked.

#include <cstdint>
#include <source_location>

class WorldEntity;

namespace ReactionStarts {

constexpr int32_t kCapacity = 256;

struct Record {
    uint32_t starts = 0;
    uint32_t stateChanges = 0;
    int32_t state = 0;
    int32_t option = 0;
    uint32_t startLine = 0;  // the call site of the last start
};

void Start(const WorldEntity* entity, std::source_location loc = std::source_location::current());
void ChangeState(const WorldEntity* entity, int32_t state, int32_t option);
// What was asked for the entity; the empty record for one never asked about.
Record Get(const WorldEntity* entity);
// The entity leaves the world: its record goes (a later entity at its address starts afresh).
void Forget(const WorldEntity* entity);
void Reset();

}  // namespace ReactionStarts
