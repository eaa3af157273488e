/*
 * Builds a component in zeroed heap memory and ties it to its entity.
 */
#include "engine/actors/engine_component24.h"

#include <cstring>
#include <new>

#include "engine/memory/memory.h"

EngineComponent24* EngineComponent24::Create(WorldEntity* entity) {
    void* block = MemAlloc(sizeof(EngineComponent24));
    // Must come before the fill and the construction, which both write to the block.
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(EngineComponent24));
    auto* component = new (block) EngineComponent24;
    component->entity = entity;
    return component;
}
