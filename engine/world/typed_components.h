#pragma once

// The components an entity carries by type hash. Each has the identity the engine gave it when
// it was added (a 64-bit id and a 32-bit index) and takes named signals; the engine keeps them
// beside the entity by handle, so an entity that left the world carries none.

#include <cstdint>

#include "engine/world/messages.h"

class WorldEntity;

struct TypedComponent {
    uint64_t typeHash = 0;
    uint64_t id = 0;
    uint32_t index = 0;
    // What the component took: how many signals, and the last one with its argument.
    uint32_t signals = 0;
    uint64_t lastSignal = 0;
    TypedValue lastArgument;
};

namespace Entity {

// Gives the entity a component of the type (the one it has when called again); its id is
// unique in the process and its index counts the entity's components from 0. Null for null.
TypedComponent* AddTypedComponent(const WorldEntity* entity, uint64_t typeHash);
// The entity's component of the type, or null.
TypedComponent* FindComponentOfType(const WorldEntity* entity, uint64_t typeHash);
void ResetTypedComponents();

}  // namespace Entity

// The component's identity as one key value: the id in payload bytes 0-7 (what GetKey reads),
// the index in 8-11.
TypedValue MakeComponentIdentity(const TypedComponent* component);
// The engine's delivery of a named signal: the component keeps the count and the last one.
void SendComponentSignal(TypedComponent* component, uint64_t signal, const TypedValue& argument);
