#pragma once

// Objects an entity carries beside its attachment list: each has its class, the kind its record
// names and its owner. A successor takes over the ones of its source that its set-up names
// (Reown moves one to a new owner's list).

#include <cstdint>

#include "engine/world/entity.h"

class CarriedObject {
public:
    // The engine's class of carried objects a successor takes over whatever their kind.
    static ClassDescriptor* HandOverClass();

    virtual ~CarriedObject() = default;
    // Moves the object from its owner's list to the new owner's; the word is the engine's.
    virtual void Reown(WorldEntity* newOwner, int32_t word);

    const TypeRecord* typeRecord = nullptr;
    uint64_t typeHash = 0;
    uint64_t kind = 0;  // what the object's record names
    EntityHandle owner;
    uint32_t reowns = 0;
};

namespace CarriedObjects {

constexpr int32_t kCapacity = 16;
// Adds the object to the entity's list and makes the entity its owner; false when full.
bool Attach(WorldEntity* entity, CarriedObject* object);
int32_t Count(const WorldEntity* entity);
// The object at index i, or null past the list.
CarriedObject* At(const WorldEntity* entity, int32_t index);
// Takes the object off the entity's list; nothing when it is not there.
void Detach(const WorldEntity* entity, const CarriedObject* object);
// The entity left: its list goes (the objects are their makers').
void Release(const WorldEntity* entity);

}  // namespace CarriedObjects
