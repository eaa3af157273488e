#pragma once

// What a character's navigation is sent toward: an entity, or an object with a value the
// object reads. Empty when cleared.

#include <cstdint>

#include "engine/world/entity.h"

struct NavigationTarget {
    EntityHandle entity;
    const void* object = nullptr;
    uint64_t value = 0;
    uint32_t refreshes = 0;  // navigation-state refreshes a new entity target asked for

    static void SetEntity(NavigationTarget* target, const EntityHandle& entity) {
        *target = NavigationTarget{entity, nullptr, 0, target->refreshes + 1};
    }
    static void SetObject(NavigationTarget* target, const void* object, uint64_t value) {
        *target = NavigationTarget{EntityHandle{}, object, value, target->refreshes};
    }
    static void Clear(NavigationTarget* target) {
        *target = NavigationTarget{{}, nullptr, 0, target->refreshes};
    }
    static bool IsEmpty(const NavigationTarget* target) {
        return !target->entity.IsSet() && target->object == nullptr;
    }
};
