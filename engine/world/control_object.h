#pragma once

// How an entity is controlled: the object that carries its control value (the first thing a
// caller asks of it) and the last two values the engine applied through it, and the entity that
// controls another one (a driver its carrier, say). A control owner is kept by handle, so an
// owner that left the world reads as none.

#include <cstdint>

#include "engine/world/entity.h"

class ControlObject {
public:
    virtual ~ControlObject() = default;
    virtual int32_t GetValue() const { return value; }
    // The engine hands the object the pair a networked follow message settled on.
    void ApplyValues(int32_t x, int32_t y) {
        applied[0] = x;
        applied[1] = y;
        ++applications;
    }

    int32_t value = 0;
    int32_t applied[2] = {};
    uint32_t applications = 0;
};

namespace Entity {
// Null when nothing controls the entity, or its owner is gone.
WorldEntity* GetControlOwner(const WorldEntity* entity);
// A null owner takes the entity's owner away; false when every place is taken.
bool SetControlOwner(const WorldEntity* entity, const WorldEntity* owner);
void ResetControlOwners();
}  // namespace Entity
