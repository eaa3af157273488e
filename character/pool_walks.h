#pragma once

// Walks of the world pool's characters: the world holds its characters as entities, and these
// visit the ones that are characters.

#include "character/character_fwd.h"
#include "world/entity_lookup.h"
#include "world/world_entity_manager.h"

// act(character) for every listed handle that still resolves to a character, touched.
template <typename Act>
void ForEachCharacter(const PoolHandleList& list, Act&& act) {
    list.ForEach([&](WorldEntity* entity) {
        if (Character* character = CastToCharacter(entity)) act(character);
    });
}

// visit(character) for every character of the pool; `lock` null walks under the caller's hold.
template <typename Visit>
void WalkCharacters(WorldEntityManager* manager, SharedMutex* lock, Visit&& visit) {
    WalkEntityPool(&manager->entityPool, lock, EntityFilter::All, [&](WorldEntity* entity) {
        if (Character* character = CastToCharacter(entity)) visit(character);
        return true;
    });
}
