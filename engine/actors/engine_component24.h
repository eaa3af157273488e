#pragma once

// The engine's own component of a character's slot 24, made by its factory.

#include "engine/world/entity.h"

class EngineComponent24 : public LogicComponent {
public:
    // A new component for the entity from the current heap, or null when memory ran out.
    static EngineComponent24* Create(WorldEntity* entity);
};
