#pragma once

// The logic component through which the engine ticks an entity: operations table, the
// entity served and the creation argument; a class may add words behind them.

#include <new>

#include "engine/memory/memory.h"
#include "engine/world/entity.h"

class ComponentBase : public LogicComponent {
public:
    ComponentBase() = default;
    ~ComponentBase() override = default;

    // The creation rule of every component class: a new T from the current heap holding
    // the argument, or null when the allocation fails (nothing is written then).
    template <typename T>
    static T* Create(void* argument) {
        void* block = MemAlloc(sizeof(T));
        if (block == nullptr) return nullptr;
        T* component = new (block) T();
        component->argument = argument;
        return component;
    }

    // The served entity's frame work, then the engine's base step; classes reorder as their
    // own frame work needs.
    void Tick() override;
};
