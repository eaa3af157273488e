#pragma once

// The view system as the game asks it: the local player's view component and the entity it
// views.

#include <cstdint>

#include "engine/world/entity.h"

struct ViewComponent {
    EntityHandle viewed;

    // The viewed entity while it lives, else null.
    static WorldEntity* GetEntity(const ViewComponent* component);
};

struct ViewSystem {
    ViewComponent localView;
    uint8_t hasLocalView;

    static ViewSystem* Get();
    // The view component of a player (-1: the local player), or null.
    static const ViewComponent* GetViewComponent(const ViewSystem* system, int32_t player);
    static void SetLocalView(ViewSystem* system, const WorldEntity* viewed);
};
