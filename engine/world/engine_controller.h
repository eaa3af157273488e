#pragma once

// The engine's controller base: an object attached to an entity (its owner) that carries a
// type record of its own, so checked casts work on it as on entities, and that the world
// tells of its events.

#include "engine/world/entity.h"

class EngineController {
public:
    // Built first by every controller class, with the owning entity.
    explicit EngineController(WorldEntity* owner) : owner(owner) {}
    virtual ~EngineController() = default;
    EngineController(const EngineController&) = delete;
    EngineController& operator=(const EngineController&) = delete;

    // Told of a world event that reaches the owner's family.
    virtual void Notify() {}
    // The engine's activity test of the controller.
    virtual bool IsActive() const { return false; }

    const TypeRecord* typeRecord = nullptr;
    WorldEntity* owner = nullptr;
};
