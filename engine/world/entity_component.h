#pragma once

// The engine's main component of an entity (WorldEntity::mainComponent when the entity has one):
// it keeps the entity's status value.

#include <cstdint>

struct EntityComponent {
    int32_t statusValue = 0;

    static int32_t GetStatusValue(const EntityComponent* component) { return component->statusValue; }
};
